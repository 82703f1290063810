// The vehicle archive through its buttons: add, edit, delete with the in-use
// refusal, duplicate plates, status, numbers with thousands separators,
// numbers beyond the bound of the number columns, the locate, the record
// tabs by their codes, and the photographs page.
#include <QBuffer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/archivestore.h"
#include "masterdata/frmcar.h"
#include "recordforms.h"
#include "statementcounter.h"
#include "testdb.h"
#include "testfiles.h"
#include "widgets/dialogs.h"
#include "widgets/nullabledateedit.h"
#include "widgets/photostrip.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

namespace {

// Builds the vehicle form on the test session and loads it with FormShow. Returning it in a
// unique_ptr destroys the form when the test function returns, which is before cleanup tears the
// database down.
std::unique_ptr<TfrmCar> openForm() {
  auto f = std::make_unique<TfrmCar>(TestSession());
  f->FormShow();
  return f;
}

// Looks the list panel up by its object name. Callers dereference the result without a null check,
// so the form must contain a child named CarPanel.
VehicleListPanel* panel(TfrmCar& f) { return f.findChild<VehicleListPanel*>(QStringLiteral("CarPanel")); }

// The column name is pasted into the SQL text, so it must be a literal column from the test. The
// plate is bound as a parameter, so a quote, percent or underscore in it is matched literally, as
// with 粤B1'%_.
QVariant carValue(const QString& plate, const QString& column) {
  return db::scalar(Db(), QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tCar WHERE cCode=?"), {plate});
}

int carCount() { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCar")).toInt(); }

}  // namespace

// Every test starts on a freshly set-up database with an empty message record. It drives the form
// through its toolbar buttons and checks the recorded message texts and the stored rows.
class TestVehicles : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // Scripted dialogs are set once for the whole case. Message texts are recorded for
  // Dlg::shownTexts instead of being shown, and questions take the answers queued with
  // Dlg::queueAnswer.
  void initTestCase() { Dlg::setScripted(true); }
  // Clearing the recorded texts lets each test compare only its own messages. Admin is the default
  // user; the permission tests replace it with u1 before they open the form.
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  // The chooser is reset here because photographsOfTheShownVehicle installs one that returns a
  // file in its temporary directory. Later tests must not pick up that file.
  void cleanup() {
    PhotoStrip::setFileChooser({});
    m_db.tearDown();
  }

  // Each row gives the typed text, whether it is accepted, and the value. For example, "(1,000)"
  // reads as -1000 and a blank reads as 0. Rejected texts are expected to give 0.
  void wholeNumbersWithSeparators_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("grouped") << QStringLiteral("1,000") << true << 1000LL;
    QTest::newRow("brackets negative") << QStringLiteral("(1,000)") << true << -1000LL;
    QTest::newRow("plain") << QStringLiteral(" 42 ") << true << 42LL;
    QTest::newRow("blank") << QString() << true << 0LL;
    QTest::newRow("bad grouping") << QStringLiteral("1,00") << false << 0LL;
    QTest::newRow("decimal") << QStringLiteral("1.5") << false << 0LL;
    QTest::newRow("sql") << QStringLiteral("1;DROP") << false << 0LL;
  }
  void wholeNumbersWithSeparators() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, value);
    bool parsed = false;
    QCOMPARE(Archives::parseWholeNumber(text, &parsed), value);
    QCOMPARE(parsed, ok);
    // The round trip is checked only for accepted texts with a comma. For example, 1000 must
    // format as "1,000" and -1000 as "(1,000)". Plain and blank texts carry no grouping to
    // reproduce.
    if (ok && !text.trimmed().isEmpty() && text.contains(QLatin1Char(',')))
      QCOMPARE(Archives::formatWholeNumber(value), text.trimmed());
  }

  // With no vehicle rows, edit, delete and adding a photograph on page 2 each refuse with exactly
  // one message, in this order, and nothing else is shown.
  void emptyArchive() {
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->setCurrentIndex(2);
    f->findChild<PhotoStrip*>(QStringLiteral("PhotoStrip1"))->addPhoto();
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("当前无数据,不能编辑!"), QStringLiteral("当前无数据,不能删除!"),
                                             QStringLiteral("请先选择车牌号!")}));
  }

  void addSavesWithItsOwnKeyAndDefaults() {
    // Adds the reference entry with code 0001 and text 解放 that the rzbedtPP field is set to below.
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("解放"), QStringLiteral("JF")));
    auto f = openForm();
    // Another workstation adds a vehicle meanwhile: the saved one is still shown.
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    // A new record starts as 可用, which is stored as "01".
    QCOMPARE(RecordForms::box(f.get(), "rzcmbStatus"), QStringLiteral("可用"));
    // The surrounding spaces are expected to be trimmed on save, leaving 粤B1'%_ as the stored
    // plate.
    RecordForms::type(f.get(), "rzedtCode", QStringLiteral(" 粤B1'%_ "));
    // "(1,000)" is stored as -1000 in iDays and shown back in the same bracketed form; "1,200" is
    // stored as 1200 in iZW.
    RecordForms::type(f.get(), "rznedtByZQ", QStringLiteral("(1,000)"));
    RecordForms::type(f.get(), "rznedtZW", QStringLiteral("1,200"));
    f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtPP"))->setReference(QStringLiteral("0001"), QStringLiteral("解放"));
    // This row is inserted after the form opened and before the save. The form must still select
    // the vehicle it saved by that vehicle's own key, not whichever row came last.
    QVERIFY(Fixture::addCar(QStringLiteral("京Z9")) > 0);
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    // An empty edit mode means the save left the form out of editing.
    QCOMPARE(f->editMode(), QString());
    const QString plate = QStringLiteral("粤B1'%_");
    QCOMPARE(f->curCarID(), carValue(plate, QStringLiteral("AutoID")).toString());
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), plate);
    QCOMPARE(RecordForms::box(f.get(), "rzbedtPP"), QStringLiteral("解放"));
    QCOMPARE(RecordForms::box(f.get(), "rznedtByZQ"), QStringLiteral("(1,000)"));
    QCOMPARE(carValue(plate, QStringLiteral("iDays")).toLongLong(), -1000LL);
    QCOMPARE(carValue(plate, QStringLiteral("iZW")).toLongLong(), 1200LL);
    QCOMPARE(carValue(plate, QStringLiteral("cStatus")).toString(), QStringLiteral("01"));
    // Fields that were never typed are stored as 0 for the amount and NULL for the date.
    QCOMPARE(carValue(plate, QStringLiteral("dMoney")).toDouble(), 0.0);
    QVERIFY(carValue(plate, QStringLiteral("dtDate")).isNull());
    QCOMPARE(panel(*f)->currentText(), plate);
  }

  // The number boxes keep every digit typed; one beyond 13 whole digits is
  // refused with the amount's message and nothing is saved; the largest
  // price is saved to the cent.
  void numbersBeyondTheBound_data() {
    // Each row gives the number box, the text typed into it, and whether the save is expected to
    // go through.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("price, 14 whole digits") << "rznedtMoney" << "12345678901234" << false;
    QTest::newRow("initial reading, 14 whole digits") << "rznedtInit" << "10000000000000.5" << false;
    QTest::newRow("price, the largest") << "rznedtMoney" << "9999999999999.99" << true;
  }
  void numbersBeyondTheBound() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    RecordForms::type(f.get(), "rzedtCode", QStringLiteral("京M1"));
    // The box is cleared and then typed into key by key, as a user would. The check after it
    // proves that the box neither truncates nor reformats long digit strings.
    auto* number = f->findChild<QLineEdit*>(box);
    number->clear();
    number->setFocus();
    QTest::keyClicks(number, typed);
    QCOMPARE(number->text(), typed);
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    // On refusal, only the amount message is shown, no row is stored, and the typed text stays in
    // the box for correction.
    if (!saved) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,金额超出范围(整数部分最多13位)!")});
      QCOMPARE(carCount(), 0);
      QCOMPARE(number->text(), typed);
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(carValue(QStringLiteral("京M1"), QStringLiteral("dMoney")).toDouble(), 9999999999999.99);
  }

  void duplicatePlatesAndEditKeepingThePlate() {
    const qint64 a = Fixture::addCar(QStringLiteral("粤B123"));
    QVERIFY(Fixture::addCar(QStringLiteral("粤B456")) > 0);
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    // The lower-case b still clashes with 粤B123, so the duplicate check ignores letter case. The
    // message repeats the plate as it was typed.
    RecordForms::type(f.get(), "rzedtCode", QStringLiteral("粤b123"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("车牌号:粤b123 已存在，请查证!")});
    // Cancelling the refused add leaves the two vehicles that were there before.
    QVERIFY(RecordForms::click(f.get(), "ToolButton1"));
    QCOMPARE(carCount(), 2);
    // Edit the first vehicle and keep its plate; change its status.
    panel(*f)->clickRow(0);
    QCOMPARE(f->curCarID(), QString::number(a));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    // Keeping its own plate does not trip the duplicate check. The status 维修 is stored as "03".
    RecordForms::choose(f.get(), "rzcmbStatus", QStringLiteral("维修"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(carValue(QStringLiteral("粤B123"), QStringLiteral("cStatus")).toString(), QStringLiteral("03"));
    // Renaming onto the other plate is refused.
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    RecordForms::type(f.get(), "rzedtCode", QStringLiteral("粤B456"));
    // After the refusal the form stays in 编辑 mode, so the other edits are not lost.
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("车牌号:粤B456 已存在，请查证!")});
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
  }

  void deleteRefusedWhileInUseThenDeletes() {
    const qint64 a = Fixture::addCar(QStringLiteral("粤B1"));
    QVERIFY(Fixture::addCar(QStringLiteral("粤B2")) > 0);
    // A single refuelling row for the first vehicle is enough to hold it back. The message names
    // tJYB.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dMoney) VALUES (?,1)"), {a}));
    auto f = openForm();
    QCOMPARE(f->curCarID(), QString::number(a));
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("该数据在 tJYB 表中已被使用,不能删除!")});
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tJYB")));
    Dlg::clearShown();
    // The queued No answers the first question, so nothing is deleted. With no answer queued, the
    // second question goes through, which is why the question text appears twice.
    Dlg::queueAnswer(Dlg::Answer::No);
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(carCount(), 2);
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    // The question names the vehicle it deletes.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否删除当前车牌号\n粤B1"), QStringLiteral("请确认是否删除当前车牌号\n粤B1"),
                                             QStringLiteral("删除车牌号成功!")}));
    QCOMPARE(carCount(), 1);
    // After the deletion the form moves to the remaining vehicle.
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), QStringLiteral("粤B2"));
  }

  // Every table that refers to a vehicle holds it back, one row at a time,
  // named in the answer; the photographs, income and ledger rows do not.
  void inUseByEveryTableThatRefersToAVehicle_data() {
    // Eight tables hold a vehicle back; tInMoney and tFYMX do not.
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("holds");
    for (const char* t : {"tCSCB", "tJYB", "tGFB", "tWXB", "tBYB", "tWZB", "tNJB", "tBXB"})
      QTest::newRow(t) << QString::fromLatin1(t) << true;
    QTest::newRow("tInMoney") << QStringLiteral("tInMoney") << false;
    QTest::newRow("tFYMX") << QStringLiteral("tFYMX") << false;
  }
  void inUseByEveryTableThatRefersToAVehicle() {
    QFETCH(QString, table);
    QFETCH(bool, holds);
    const qint64 a = Fixture::addCar(QStringLiteral("粤B1"));
    const qint64 other = Fixture::addCar(QStringLiteral("粤B2"));
    // Only iCarID is filled in, so each table must accept a row with just that column.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO %1 (iCarID) VALUES (?)").arg(table), {a}));
    // checkInUse returns the refusal text that names the table, or 正常 when the vehicle is free.
    // The check on the other vehicle shows that it looks only at the given key.
    QCOMPARE(Archives::Vehicles::checkInUse(Db(), QString::number(a)),
             holds ? QStringLiteral("该数据在 %1 表中已被使用,不能删除!").arg(table) : QStringLiteral("正常"));
    QCOMPARE(Archives::Vehicles::checkInUse(Db(), QString::number(other)), QStringLiteral("正常"));
  }

  void locateByPlate() {
    QVERIFY(Fixture::addCar(QStringLiteral("粤B123")) > 0);
    QVERIFY(Fixture::addCar(QStringLiteral("京A1")) > 0);
    auto f = openForm();
    // The lower-case partial text b12 finds 粤B123.
    panel(*f)->locateBox()->setText(QStringLiteral("b12"));
    panel(*f)->locate();
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), QStringLiteral("粤B123"));
    // When nothing matches, the current key becomes "-999" and the plate box is emptied.
    panel(*f)->locateBox()->setText(QStringLiteral("无"));
    panel(*f)->locate();
    QCOMPARE(f->curCarID(), QStringLiteral("-999"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), QString());
  }

  void recordTabsFollowTheirCodesAndButtonsTestTheirs() {
    QVERIFY(Fixture::addCar(QStringLiteral("粤B1")) > 0);
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("甲")}));
    // u1 gets only code 010204, which opens tab 4 and leaves tabs 3 and 10 closed.
    QVERIFY(Fixture::grant(QStringLiteral("u1"), QStringLiteral("010204"), Fixture::kToUser));
    TestSession().CurUserCode = QStringLiteral("u1");
    auto f = openForm();
    auto* tabs = f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QVERIFY(tabs->isTabEnabled(2));
    QVERIFY(!tabs->isTabEnabled(3));
    QVERIFY(tabs->isTabEnabled(4));
    QVERIFY(!tabs->isTabEnabled(10));
    // Each of add, edit and delete refuses with the permission message, giving three identical
    // texts.
    for (const char* b : {"ToolButton4", "ToolButton5", "ToolButton6"}) QVERIFY(RecordForms::click(f.get(), b));
    QCOMPARE(Dlg::shownTexts(), QStringList(3, QStringLiteral("对不起，您无该项操作权限，请与管理员联系!")));
    // After another vehicle is loaded, the tabs keep following the codes.
    f->ShowDetail();
    QVERIFY(!tabs->isTabEnabled(3));
    QVERIFY(tabs->isTabEnabled(4));
  }

  // The record tabs follow codes granted to the user and to the user's role,
  // read in one statement with the list and the vehicle's row.
  void openingReadsTheTabCodesInOneStatement() {
    QVERIFY(Fixture::addCar(QStringLiteral("粤B1")) > 0);
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("甲")}));
    QVERIFY(Fixture::addRole(QStringLiteral("r1"), QStringLiteral("调度")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("u1"), QStringLiteral("r1")));
    QVERIFY(Fixture::grant(QStringLiteral("u1"), QStringLiteral("010203"), Fixture::kToUser));
    // Following the 010204-to-tab-4 pattern, 010203 granted to the user opens tab 3, and 010210
    // granted through the role opens tab 10.
    QVERIFY(Fixture::grant(QStringLiteral("r1"), QStringLiteral("010210"), Fixture::kToRole));
    TestSession().CurUserCode = QStringLiteral("u1");
    TfrmCar f(TestSession());
    const StatementCounter counter(Db());
    f.FormShow();
    // The count is checked only when the counter can observe statements on this engine; otherwise
    // only the tab states are checked.
    if (counter.active()) QCOMPARE(counter.count(), 3);
    auto* tabs = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QList<bool> enabled;
    // The list covers tabs 3 to 10. Only the first and last are open, which matches the two
    // granted codes.
    for (int i = 3; i < tabs->count(); ++i) enabled << tabs->isTabEnabled(i);
    QCOMPARE(enabled, (QList<bool>{true, false, false, false, false, false, false, true}));
  }

  void photographsOfTheShownVehicle() {
    const qint64 a = Fixture::addCar(QStringLiteral("粤B1"));
    QTemporaryDir dir;
    // A small red JPEG is written to a temporary directory, and the chooser returns its path
    // instead of opening a file dialog.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(image.save(file, "JPG"));
    PhotoStrip::setFileChooser([file](QWidget*) { return file; });
    auto f = openForm();
    f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->setCurrentIndex(2);
    auto* strip = f->findChild<PhotoStrip*>(QStringLiteral("PhotoStrip1"));
    strip->addPhoto();
    // The confirmation question names the shown vehicle's plate, and the success message follows
    // it.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否增加车牌号：粤B1 的图片信息"),
                                             QStringLiteral("增加图像信息成功!")}));
    // The stored photograph row points at the vehicle through iPID.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iPID FROM tCarImg")).toLongLong(), a);
    QCOMPARE(strip->keys().size(), 1);
    // On the photographs page the add button is disabled.
    QVERIFY(!f->findChild<QWidget*>(QStringLiteral("ToolButton4"))->isEnabled());
  }
};

QTEST_MAIN(TestVehicles)
#include "tst_vehicles_db.moc"
