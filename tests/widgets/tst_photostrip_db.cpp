// The photograph page of the driver and vehicle archives: add, replace and
// delete with their rights, questions and messages; files that are no
// complete JPEG refused with the record intact; decoding off the window's thread.
#include <QBuffer>
#include <QLabel>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include "core/photostore.h"
#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "testdb.h"
#include "testfiles.h"
#include "widgets/dialogs.h"
#include "widgets/photostrip.h"

namespace {

// Tests the photograph strip of the vehicle and driver archives against a fresh database, with
// dialogs scripted so their texts are recorded and answers can be queued. The file chooser is
// replaced by a lambda returning m_file, so a test sets m_file before addPhoto or replacePhoto,
// and an empty m_file acts as a cancelled chooser. This helper encodes a solid-colour image as
// JPEG bytes in memory; the tests encode the same colour and size again and compare the result
// with the stored bytes. photoCount counts the rows of a photograph table, so each test checks
// both the messages shown and what was written. One test hooks the worker steps to show reading
// and decoding run on another thread while rebuild returns at once.
QByteArray jpeg(QColor colour, QSize size = QSize(64, 48)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// The table name is joined into the SQL text, so only the fixed table names of these tests are
// passed.
int photoCount(const QString& table) {
  return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}  // namespace

class TestPhotoStrip : public QObject {
  Q_OBJECT
  TestDb m_db;
  // Files written by write() go into this temporary directory.
  QTemporaryDir m_dir;
  QString m_file;

  // verifyWriteAll checks the write, and the full path returned is what the chooser hands back.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    TestFiles::verifyWriteAll(path, bytes);
    return path;
  }

 private slots:
  // Scripted dialogs are set once for the whole test case; init only clears the texts recorded.
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    // The Admin user is used so the rights checks let the operations through, until a test
    // switches user.
    TestSession().CurUserCode = QStringLiteral("Admin");
    m_file.clear();
    // The lambda captures this, so cleanup removes it before the object goes.
    PhotoStrip::setFileChooser([this](QWidget*) { return m_file; });
  }
  void cleanup() {
    PhotoStrip::setFileChooser({});
    m_db.tearDown();
  }

  void addReplaceDeleteVehiclePhotos() {
    const qint64 car = Fixture::addCar(QStringLiteral("粤B1"));
    PhotoStrip strip;
    strip.setSpec(TestSession(), PhotoStrip::vehicleSpec());
    strip.setOwner(QString::number(car), QStringLiteral("粤B1"));
    // With no photographs yet, rebuild succeeds and leaves no keys.
    QVERIFY(strip.rebuild());
    QVERIFY(strip.keys().isEmpty());

    m_file = write(QStringLiteral("red.jpg"), jpeg(Qt::red));
    strip.addPhoto();
    m_file = write(QStringLiteral("blue.jpg"), jpeg(Qt::blue, QSize(800, 600)));
    strip.addPhoto();
    // Each add asks for confirmation and then reports success; with no answer queued the
    // confirmation lets the add go ahead.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否增加车牌号：粤B1 的图片信息"),
                                             QStringLiteral("增加图像信息成功!"),
                                             QStringLiteral("请确认是否增加车牌号：粤B1 的图片信息"),
                                             QStringLiteral("增加图像信息成功!")}));
    QCOMPARE(strip.keys().size(), 2);
    // waitUntilShown waits for the background decoding; after it the first key is the current one.
    QVERIFY(strip.waitUntilShown());
    QCOMPARE(strip.currentKey(), strip.keys().first());
    QVERIFY(strip.thumbnailReady(strip.keys().at(1)));
    // JPEG is lossy, so the red photograph is checked by a red channel above 200 rather than an
    // exact pixel.
    QVERIFY(qRed(strip.largeImage().pixel(5, 5)) > 200);
    // The stored bytes are the file's bytes, unchanged.
    bool ok = false;
    // Comparing with a fresh encoding of the same image shows the file was stored without being
    // decoded and encoded again.
    QCOMPARE(Photos::bytes(Db(), Photos::vehicles(), strip.keys().at(1), &ok), jpeg(Qt::blue, QSize(800, 600)));

    // Replace the second: it becomes green.
    strip.showPhoto(strip.keys().at(1));
    Dlg::clearShown();
    m_file = write(QStringLiteral("green.jpg"), jpeg(Qt::green));
    strip.replacePhoto();
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否修改车牌号：粤B1 的图片信息"),
                                             QStringLiteral("修改图像信息成功!")}));
    QCOMPARE(Photos::bytes(Db(), Photos::vehicles(), strip.keys().at(1), &ok), jpeg(Qt::green));

    // Delete the first (shown after the rebuild); answering No keeps it.
    Dlg::clearShown();
    // The queued No answers only the first delete prompt; the second prompt uses the default and
    // deletes.
    Dlg::queueAnswer(Dlg::Answer::No);
    strip.deletePhoto();
    QCOMPARE(photoCount(QStringLiteral("tCarImg")), 2);
    strip.deletePhoto();
    // The prompt appears twice and the success message once.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否删除当前图像信息"),
                                             QStringLiteral("请确认是否删除当前图像信息"),
                                             QStringLiteral("删除图像成功!")}));
    QCOMPARE(strip.keys().size(), 1);
    QCOMPARE(photoCount(QStringLiteral("tCarImg")), 1);
  }

  void badFilesAreRefusedAndNothingChanges_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("message");
    const QByteArray good = jpeg(Qt::red, QSize(200, 200));
    const QString notJpeg = QStringLiteral("对不起，您选择的文件不是有效的JPG图像!");
    QByteArray png;
    {
      QBuffer b(&png);
      b.open(QIODevice::WriteOnly);
      QImage(10, 10, QImage::Format_RGB32).save(&b, "PNG");
    }
    // The chooser returns a path in the directory where no file was written.
    QTest::newRow("missing file") << QByteArray() << true << QStringLiteral("对不起，您选择的图像文件不存在!");
    QTest::newRow("png") << png << false << notJpeg;
    QTest::newRow("text") << QByteArray("hello") << false << notJpeg;
    QTest::newRow("empty") << QByteArray() << false << notJpeg;
    // Half of a valid JPEG must be refused, so a start marker alone does not pass the check.
    QTest::newRow("truncated jpeg") << good.left(good.size() / 2) << false << notJpeg;
    // A valid start and the end marker FF D9 around garbage must also be refused, so checking the
    // first and last bytes alone does not pass.
    QTest::newRow("jpeg head, garbage") << (good.left(20) + QByteArray(500, 'x') + QByteArray::fromHex("ffd9"))
                                        << false << notJpeg;
  }
  void badFilesAreRefusedAndNothingChanges() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, missing);
    QFETCH(QString, message);
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("张三")));
    // A photograph added beforehand, whose bytes and count must survive the refused files.
    const qint64 kept = Photos::add(Db(), Photos::drivers(), QStringLiteral("1"), jpeg(Qt::red));
    QVERIFY(kept > 0);
    PhotoStrip strip;
    strip.setSpec(TestSession(), PhotoStrip::driverSpec());
    strip.setOwner(QStringLiteral("1"), QStringLiteral("张三"));
    QVERIFY(strip.rebuild());
    m_file = missing ? m_dir.filePath(QStringLiteral("none.jpg")) : write(QStringLiteral("bad.jpg"), bytes);
    strip.addPhoto();
    strip.replacePhoto();
    // Both add and replace refuse the file with the same message, and each message appears once.
    QCOMPARE(Dlg::shownTexts(), (QStringList{message, message}));
    bool ok = false;
    QCOMPARE(Photos::bytes(Db(), Photos::drivers(), kept, &ok), jpeg(Qt::red));
    QCOMPARE(photoCount(QStringLiteral("tDriverImg")), 1);
  }

  void preconditionsRightsAndCancel() {
    PhotoStrip strip;
    strip.setSpec(TestSession(), PhotoStrip::driverSpec());
    // Owner -999 with no name: no driver is selected, which rebuild still accepts.
    strip.setOwner(QStringLiteral("-999"), QString());
    QVERIFY(strip.rebuild());
    m_file = write(QStringLiteral("red.jpg"), jpeg(Qt::red));
    strip.addPhoto();
    strip.replacePhoto();
    strip.deletePhoto();
    // Without an owner, adding asks for a driver first, and replace and delete find nothing to act
    // on.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请先选择驾驶员!"), QStringLiteral("当前无数据,不能编辑!"),
                                             QStringLiteral("当前无数据,不能删除!")}));
    // A cancelled file dialog does nothing.
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("张三")));
    strip.setOwner(QStringLiteral("1"), QStringLiteral("张三"));
    Dlg::clearShown();
    // An empty m_file is a cancelled chooser: nothing happens and no message is shown.
    m_file.clear();
    strip.addPhoto();
    QVERIFY(Dlg::shownTexts().isEmpty());
    // Without the rights: the refusal, nothing written.
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("甲")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    m_file = write(QStringLiteral("red.jpg"), jpeg(Qt::red));
    strip.addPhoto();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起，您无该项操作权限，请与管理员联系!")});
    QCOMPARE(photoCount(QStringLiteral("tDriverImg")), 0);
  }

  void aBlobThatIsNoPictureShowsAnEmptyFrame() {
    const qint64 car = Fixture::addCar(QStringLiteral("粤B2"));
    // A blob that is not a picture comes first, so it is the one shown after the rebuild.
    QVERIFY(Photos::add(Db(), Photos::vehicles(), QString::number(car), QByteArray("not a picture")) > 0);
    QVERIFY(Photos::add(Db(), Photos::vehicles(), QString::number(car), jpeg(Qt::red)) > 0);
    PhotoStrip strip;
    strip.setSpec(TestSession(), PhotoStrip::vehicleSpec());
    strip.setOwner(QString::number(car), QStringLiteral("粤B2"));
    QVERIFY(strip.rebuild());
    QVERIFY(strip.waitUntilShown());
    QCOMPARE(strip.keys().size(), 2);
    // The blob that fails to decode gives a null large image instead of an error, and the strip
    // still lists both keys.
    QVERIFY(strip.largeImage().isNull());
    strip.showPhoto(strip.keys().at(1));
    QVERIFY(strip.waitUntilShown());
    QVERIFY(!strip.largeImage().isNull());
  }

  // The photographs are read and decoded by a worker, never by the window's
  // thread: every read and decode runs elsewhere, and rebuild() has returned
  // (the window answers) while the worker is still held at its first read.
  void photographsReadAndDecodedOffTheWindowThread() {
    const qint64 car = Fixture::addCar(QStringLiteral("粤B3"));
    // A 1600x1200 patterned image encoded at quality 95 gives a large JPEG to read and decode.
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) line[x] = qRgb((x * 7 + y) & 255, (x ^ y) & 255, (y * 3) & 255);
    }
    QByteArray big;
    QBuffer buffer(&big);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    QVERIFY(Photos::add(Db(), Photos::vehicles(), QString::number(car), big) > 0);
    QVERIFY(Photos::add(Db(), Photos::vehicles(), QString::number(car), jpeg(Qt::red)) > 0);

    // The mutex guards steps, which the worker threads append to.
    QMutex mutex;
    QStringList steps;      // "read 5", "decode 5", ... in the order the workers ran them
    std::atomic<bool> onWindowThread{false};
    QSemaphore release;
    std::atomic<bool> held{false};
    QThread* const windowThread = QThread::currentThread();
    // The hook runs at each worker step: on the window's thread it only sets the flag; elsewhere
    // exchange lets just the first step block, for up to 60 seconds, until the test releases the
    // semaphore.
    PhotoStrip::setWorkerHook([&](const QString& step, qint64 key) {
      if (QThread::currentThread() == windowThread)
        onWindowThread = true;
      else if (!held.exchange(true))
        release.tryAcquire(1, 60000);  // the worker's first step waits for the test
      QMutexLocker lock(&mutex);
      steps << step + QLatin1Char(' ') + QString::number(key);
    });
    PhotoStrip strip;
    strip.setSpec(TestSession(), PhotoStrip::vehicleSpec());
    strip.setOwner(QString::number(car), QStringLiteral("粤B3"));
    // If rebuild read or decoded on this thread it would set onWindowThread, or wait here until
    // the 60 second timeout.
    const bool rebuilt = strip.rebuild();  // returns while the worker waits
    // keys().value(0) gives 0 rather than asserting when the list is empty; nothing may be ready
    // while the worker is held.
    const bool shownEarly = strip.largeReady() || strip.thumbnailReady(strip.keys().value(0));
    // Releasing the semaphore lets the held first step go on.
    release.release();
    const bool shown = strip.waitUntilShown(60000);
    // The hook is removed before the checks, since a failing QVERIFY returns from the test at
    // once.
    PhotoStrip::setWorkerHook({});
    QVERIFY(rebuilt);
    QVERIFY(!shownEarly);
    QVERIFY(shown);
    QVERIFY(!onWindowThread);
    const QList<qint64> keys = strip.keys();
    QCOMPARE(keys.size(), 2);
    // Locked while reading steps, in case a worker step is still appending.
    QMutexLocker lock(&mutex);
    for (qint64 key : keys) {
      QVERIFY2(steps.contains(QStringLiteral("read %1").arg(key)), qPrintable(steps.join(QLatin1Char(','))));
      // For each key, its read is recorded before its decode.
      QVERIFY(steps.indexOf(QStringLiteral("read %1").arg(key)) < steps.indexOf(QStringLiteral("decode %1").arg(key)));
      QVERIFY(strip.thumbnailReady(key));
    }
    // The large picture of the first photograph was decoded too (a second decode of its key).
    QCOMPARE(steps.count(QStringLiteral("decode %1").arg(keys.first())), 2);
    QVERIFY(strip.largeReady());
    QCOMPARE(strip.largeImage().isNull(), false);
  }
};

QTEST_MAIN(TestPhotoStrip)
#include "tst_photostrip_db.moc"
