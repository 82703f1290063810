// The driver archive through its buttons: code proposal, add, edit, delete
// with the in-use refusals, duplicate names (and the workstation's rule),
// the empty code, the licence reviews with their own toolbar, the
// violation tab's code and the photographs page.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmdriver.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/photostrip.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

namespace {

// Workstation rules are set before FormShow, which loads the list. Passing true gives the
// duplicate-name acceptance and code ordering checked in
// workstationSavesSharedNamesAndListsByCode.
std::unique_ptr<TfrmDriver> openForm(bool workstation = false) {
  auto f = std::make_unique<TfrmDriver>(TestSession());
  f->setWorkstationRules(workstation);
  f->FormShow();
  return f;
}

VehicleListPanel* panel(TfrmDriver& f) { return f.findChild<VehicleListPanel*>(QStringLiteral("DriverPanel")); }
QTabWidget* tabs(TfrmDriver& f) { return f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1")); }
int count(const QString& table) {
  return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}  // namespace

// Dlg is scripted for the whole case, so questions take the default answer unless Dlg::queueAnswer
// queued another. The clock is fixed at 2024-03-01 09:00, which makes the proposed review dates
// fixed. Each test starts as Admin on a fresh database.
class TestDrivers : public QObject {
  Q_OBJECT
  TestDb m_db;

  // Types only the name, so the saved code is the one the form proposed.
  void add(TfrmDriver& f, const QString& name) {
    QVERIFY(RecordForms::click(&f, "ToolButton4"));
    RecordForms::type(&f, "rzedtName", name);
    QVERIFY(RecordForms::click(&f, "ToolButton2"));
  }

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // With no driver, edit, delete, adding a review and adding a photo each refuse with one text,
  // four texts in that order.
  void emptyArchive() {
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    f->ToolButton12Click();
    f->findChild<PhotoStrip*>(QStringLiteral("PhotoStrip1"))->addPhoto();
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("当前无数据,不能编辑!"), QStringLiteral("当前无数据,不能删除!"),
                                             QStringLiteral("请先选择驾驶员!"), QStringLiteral("请先选择驾驶员!")}));
  }

  // An empty table proposes code 1 and sex 男. The pinyin ZS comes from 张三 with ' and % skipped,
  // while the name is stored with them. An untouched birthday is stored as NULL. With 1, 9 and 10
  // present the proposal is 11, so codes are compared as numbers: as text "9" would be the
  // highest.
  void addProposesCodesAndSavesWithPinyin() {
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), QStringLiteral("1"));
    QCOMPARE(RecordForms::box(f.get(), "rzcmbSex"), QStringLiteral("男"));
    RecordForms::type(f.get(), "rzedtName", QStringLiteral("张三'%"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtPYCode"), QStringLiteral("ZS"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(f->curDriverCode(), QStringLiteral("1"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cName FROM tDriver WHERE cCode='1'")).toString(), QStringLiteral("张三'%"));
    QVERIFY(db::scalar(Db(), QStringLiteral("SELECT dtBirthday FROM tDriver WHERE cCode='1'")).isNull());
    QVERIFY(Fixture::addDriver(QStringLiteral("9"), QStringLiteral("甲")));
    QVERIFY(Fixture::addDriver(QStringLiteral("10"), QStringLiteral("乙")));
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtCode"), QStringLiteral("11"));
  }

  // The blank name is trimmed to empty, and the duplicate's blanks are trimmed before the compare.
  // The message keeps the form's spacing. Code 3 is taken by the fixture driver.
  void saveRefusals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty code") << QString() << QStringLiteral("新人") << QStringLiteral("驾驶员编号不能为空!");
    QTest::newRow("empty name") << QStringLiteral("5") << QStringLiteral("  ") << QStringLiteral("驾驶员姓名不能为空!");
    QTest::newRow("duplicate name") << QStringLiteral("5") << QStringLiteral(" 李四 ") << QStringLiteral("驾驶员: 李四  已存在，请查证!");
    QTest::newRow("code taken") << QStringLiteral("3") << QStringLiteral("新人") << QStringLiteral("对不起,当前驾驶员编号已存在!");
  }
  // Every refusal keeps add mode and leaves only the fixture's driver in tDriver.
  void saveRefusals() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QVERIFY(Fixture::addDriver(QStringLiteral("3"), QStringLiteral("李四")));
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    RecordForms::type(f.get(), "rzedtCode", code);
    RecordForms::type(f.get(), "rzedtName", name);
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(count(QStringLiteral("tDriver")), 1);
  }

  // In workstation mode the list is ordered by code, so 1 comes first though 2 was added first,
  // and a second 甲 is accepted. The hub form's list orders differently: its first row is 甲.
  void workstationSavesSharedNamesAndListsByCode() {
    QVERIFY(Fixture::addDriver(QStringLiteral("2"), QStringLiteral("甲")));
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("乙")));
    auto f = openForm(true);
    QCOMPARE(panel(*f)->keyAt(0), QStringLiteral("1"));
    add(*f, QStringLiteral("甲"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(count(QStringLiteral("tDriver")), 3);
    auto hub = openForm(false);
    QCOMPARE(panel(*hub)->textAt(0), QStringLiteral("甲"));
  }

  // Editing keeps the code box read-only and saves only the changed phone. The delete guards
  // answer one table at a time, tNSB before tCar, and the confirmation comes only once both are
  // cleared. Afterwards the current driver follows the panel's first row.
  void editKeepsTheCodeAndDeleteRefusedWhileInUse() {
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("甲")));
    QVERIFY(Fixture::addDriver(QStringLiteral("2"), QStringLiteral("乙")));
    auto f = openForm();
    QCOMPARE(f->curDriverCode(), panel(*f)->keyAt(0));
    const QString code = f->curDriverCode();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(!RecordForms::writable(f.get(), "rzedtCode"));
    RecordForms::type(f.get(), "rzedtPhone", QStringLiteral("123"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cPhone FROM tDriver WHERE cCode=?"), {code}).toString(), QStringLiteral("123"));
    const qint64 car = Fixture::addCar(QStringLiteral("粤B1"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cDriverCode=? WHERE AutoID=?"), {code, car}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tNSB (cCode) VALUES (?)"), {code}));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("该数据在 tNSB 表中已被使用,不能删除!")});
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tNSB")));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("该数据在 tCar 表中已被使用,不能删除!")});
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCar")));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    // The question names the driver it deletes: code and name.
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否删除当前驾驶员\n1  甲"), QStringLiteral("删除驾驶员成功!")}));
    QCOMPARE(count(QStringLiteral("tDriver")), 1);
    QCOMPARE(f->curDriverCode(), panel(*f)->keyAt(0));
  }

  // Tab 2 holds the reviews. ToolButton12 starts a review with the driver's name, today as review
  // date and one year less a day as valid-until (2024-03-01 gives 2025-02-28), and it disables tab
  // 0 meanwhile. ToolButton16 saves: an earlier valid-until is refused, an empty one is refused,
  // and the same day is accepted.
  void reviews() {
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("甲")));
    auto f = openForm();
    tabs(*f)->setCurrentIndex(2);
    f->ToolButton12Click();
    QCOMPARE(f->nsEditMode(), QStringLiteral("增加"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtDriverCode"), QStringLiteral("甲"));
    QCOMPARE(RecordForms::box(f.get(), "rzdtpNSDate"), QStringLiteral("2024-03-01"));
    QCOMPARE(RecordForms::box(f.get(), "rzdtpYXDate"), QStringLiteral("2025-02-28"));
    QVERIFY(!tabs(*f)->isTabEnabled(0));
    // An earlier valid-until date is refused; the same day is accepted.
    RecordForms::type(f.get(), "rzdtpYXDate", QStringLiteral("2024-02-29"));
    f->ToolButton16Click();
    RecordForms::type(f.get(), "rzdtpYXDate", QString());
    f->ToolButton16Click();
    RecordForms::type(f.get(), "rzdtpYXDate", QStringLiteral("2024-03-01"));
    f->ToolButton16Click();
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("年审到期不能小于年审日期!"), QStringLiteral("年审到期不能为空!"),
                                             QStringLiteral("操作成功!")}));
    QCOMPARE(f->nsEditMode(), QString());
    QCOMPARE(f->reviewModel()->rowCount(), 1);
    QVERIFY(!f->reviewKey().isEmpty());
    // Edit the remark, then delete (No keeps it).
    Dlg::clearShown();
    // ToolButton13 edits and ToolButton14 deletes. The first text expected below is this remark
    // save. The queued No keeps the row; the next delete has no queued answer, asks the same
    // question and removes it.
    f->ToolButton13Click();
    f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(QStringLiteral("换证"));
    f->ToolButton16Click();
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cMemo FROM tNSB")).toString(), QStringLiteral("换证"));
    Dlg::queueAnswer(Dlg::Answer::No);
    f->ToolButton14Click();
    QCOMPARE(count(QStringLiteral("tNSB")), 1);
    f->ToolButton14Click();
    // The question names the review: the driver and the review's date.
    const QString ask = QStringLiteral("请确认是否删除当前年审记录!\n甲  2024-03-01");
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("操作成功!"), ask, ask, QStringLiteral("删除年审数据成功!")}));
    QCOMPARE(count(QStringLiteral("tNSB")), 0);
    Dlg::clearShown();
    // With the only review gone, review edit and delete each refuse.
    f->ToolButton13Click();
    f->ToolButton14Click();
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("当前无数据,不能编辑!"), QStringLiteral("当前无数据,不能删除!")}));
  }

  void violationTabAndReviewButtonsFollowTheCodes() {
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("甲")));
    // u1 has no grants: the violation tab 3 stays disabled on every page, and all six buttons
    // refuse with the same text. After 050604 is granted, the tab is enabled once ShowDetail runs.
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("甲")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    auto f = openForm();
    QVERIFY(!tabs(*f)->isTabEnabled(3));
    tabs(*f)->setCurrentIndex(2);
    QVERIFY(!tabs(*f)->isTabEnabled(3));
    for (const char* b : {"ToolButton4", "ToolButton5", "ToolButton6", "ToolButton12", "ToolButton13", "ToolButton14"})
      QVERIFY(RecordForms::click(f.get(), b));
    QCOMPARE(Dlg::shownTexts(), QStringList(6, QStringLiteral("对不起，您无该项操作权限，请与管理员联系!")));
    QVERIFY(Fixture::grant(QStringLiteral("u1"), QStringLiteral("050604"), Fixture::kToUser));
    f->ShowDetail();
    QVERIFY(tabs(*f)->isTabEnabled(3));
  }

  void locateByName() {
    // Locate matches part of the name, with the underscore taken literally. The text 2, though it
    // is 李四_'s code, matches no name: the current code becomes -999 and the name box empties.
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("张三")));
    QVERIFY(Fixture::addDriver(QStringLiteral("2"), QStringLiteral("李四_")));
    auto f = openForm();
    panel(*f)->locateBox()->setText(QStringLiteral("四_"));
    panel(*f)->locate();
    QCOMPARE(RecordForms::box(f.get(), "rzedtName"), QStringLiteral("李四_"));
    panel(*f)->locateBox()->setText(QStringLiteral("2"));
    panel(*f)->locate();
    QCOMPARE(f->curDriverCode(), QStringLiteral("-999"));
    QCOMPARE(RecordForms::box(f.get(), "rzedtName"), QString());
  }
};

QTEST_MAIN(TestDrivers)
#include "tst_drivers_db.moc"
