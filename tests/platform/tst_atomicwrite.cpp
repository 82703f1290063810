// Replacing a file in one step: content and permissions, and failures that
// leave the old file and no temporary file behind (a write cut short by a
// file size limit stands for a full disk).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

#include "platform/atomicwrite.h"
#include "testfiles.h"

class TestAtomicWrite : public QObject {
  Q_OBJECT

 private slots:
  // Writes the same path twice. The second write must keep the owner-only permissions set between
  // the writes. It must also leave only the target in the folder, hidden files included, so no
  // temporary file outlives a successful write.
  void writesAndKeepsPermissions() {
    QTemporaryDir dir;
    // A name outside ASCII shows that the path reaches the file system without being mangled.
    const QString path = dir.filePath(QStringLiteral("模板.rmf"));
    QString error;
    QVERIFY2(AtomicWrite::write(path, "first", &error), qPrintable(error));
    QCOMPARE(TestFiles::readAll(path), QByteArray("first"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY2(AtomicWrite::write(path, "second", &error), qPrintable(error));
    QCOMPARE(TestFiles::readAll(path), QByteArray("second"));
    const QFile::Permissions ownerGroupOther(0x7077);  // not the "user" bits, which depend on who runs the test
    QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("模板.rmf")});
  }

  // Secrets: private to the owner, even over a file others could read.
  void ownerOnlyMakesTheFilePrivate() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sys.dll"));
    QString error;
    QVERIFY2(AtomicWrite::write(path, "open", &error), qPrintable(error));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // The fourth argument asks for owner-only permissions, so the group and other read bits set
    // just before must be gone afterwards.
    QVERIFY2(AtomicWrite::write(path, "secret", &error, true), qPrintable(error));
    QCOMPARE(TestFiles::readAll(path), QByteArray("secret"));
    const QFile::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
  }

  void failuresKeepTheOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("write cut short") << "short";
    QTest::newRow("folder in the way") << "folder";
    QTest::newRow("missing folder") << "missing";
  }
  // Each row aims a failing write at the same folder. It then checks that the original file still
  // holds "old" and is the only file there.
  void failuresKeepTheOldFile() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    TestFiles::verifyWriteAll(path, "old");
    QString target = path;
    // "folder" targets the directory itself, which a file cannot replace; "missing" targets a path
    // whose parent folder does not exist.
    if (how == QLatin1String("folder")) target = dir.path();
    if (how == QLatin1String("missing")) target = dir.filePath(QStringLiteral("no/a.txt"));
    QString error;
    bool ok;
    if (how == QLatin1String("short")) {
      // With SIGXFSZ ignored, a write past the size limit returns an error instead of killing the
      // test process.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      // A 10-byte limit cuts the 5000-byte write short. The old limit is put back straight after,
      // so the checks below and later tests can write freely.
      small.rlim_cur = 10;
      QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
      ok = AtomicWrite::write(target, QByteArray(5000, 'x'), &error);
      setrlimit(RLIMIT_FSIZE, &old);
    } else {
      ok = AtomicWrite::write(target, "new", &error);
    }
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(TestFiles::readAll(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
  }
};

QTEST_MAIN(TestAtomicWrite)
#include "tst_atomicwrite.moc"
