// The fuel-card form through its buttons: add, edit and delete through
// prCardAddCha and the direct delete, the checks and messages, the
// relocate after a save, the rights, and the list's exact locate.
#include <QListView>
#include <QToolButton>
#include <QTableView>
#include <QtTest>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmjyk.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

namespace {

// Turns editing off, loads the card list, then calls ShowData with an empty number before any card
// is picked.
std::unique_ptr<TFrmJYK> openForm() {
  auto f = std::make_unique<TFrmJYK>(TestSession());
  f->Enable_false();
  f->loadCard();
  f->ShowData(QString());
  return f;
}

void typeBox(TFrmJYK& f, const char* name, const QString& text) { RecordForms::type(&f, name, text); }

int cards() { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCard")).toInt(); }

}  // namespace

// init stores person P1 and unit U1, which addCard picks through the two reference boxes. The
// clock is fixed at 2024-05-06, which becomes the card date.
class TestFuelCards : public QObject {
  Q_OBJECT
  TestDb m_db;

  // The reference boxes are filled with setReference, code and shown name, rather than typed.
  void addCard(TFrmJYK& f, const QString& number, const QString& balance = QStringLiteral("10.5")) {
    QVERIFY(RecordForms::click(&f, "ToolButton4"));
    typeBox(f, "EJYK", number);
    typeBox(f, "INJE", balance);
    f.findChild<TReferenceEdit*>(QStringLiteral("ejbr"))->setReference(QStringLiteral("P1"), QStringLiteral("王五"));
    f.findChild<TReferenceEdit*>(QStringLiteral("ejyz"))->setReference(QStringLiteral("U1"), QStringLiteral("中石化"));
    QVERIFY(RecordForms::click(&f, "ToolButton2"));
  }

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName) VALUES ('P1','王五')")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U1"), QStringLiteral("中石化"), QStringLiteral("ZSH"), QStringLiteral("01")));
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // The number keeps its quote and percent. After the save the mode is empty and every box shows
  // the saved card, dated today. The same number again is refused in add mode, and one row
  // remains.
  void addShowsTheCardAndRefusesADuplicateNumber() {
    auto f = openForm();
    addCard(*f, QStringLiteral("12'%"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("12'%"));
    QCOMPARE(RecordForms::box(f.get(), "ejbr"), QStringLiteral("王五"));
    QCOMPARE(RecordForms::box(f.get(), "ejyz"), QStringLiteral("中石化"));
    QCOMPARE(RecordForms::box(f.get(), "INJE"), QStringLiteral("10.5"));
    QCOMPARE(RecordForms::box(f.get(), "edt"), QStringLiteral("2024-05-06"));
    QCOMPARE(f->findChild<QListView*>(QStringLiteral("Card"))->model()->rowCount(), 1);
    Dlg::clearShown();
    addCard(*f, QStringLiteral("12'%"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起卡号:\"12'%\"已存在!")});
    QCOMPARE(f->EditMode, QStringLiteral("增加"));
    QCOMPARE(cards(), 1);
  }

  // The grid shows 办卡日期 as the date alone and sizes its columns to their
  // texts: neither the long card number nor the date is cut or wrapped.
  void gridShowsDateAloneAndWholeTexts() {
    // The date column must be wider than the date's text in the grid's font, and the number column
    // wider than the 19-digit number's text.
    auto f = openForm();
    const QString number = QStringLiteral("9001000099990000500");
    addCard(*f, number);
    auto* grid = f->findChild<QTableView*>(QStringLiteral("rzdbgrdJYB"));
    QVERIFY(grid);
    f->show();
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("2024-05-06"));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), number);
    QVERIFY(!grid->wordWrap());
    const QFontMetrics fm(grid->font());
    QVERIFY2(grid->columnWidth(0) > fm.horizontalAdvance(number),
             qPrintable(QStringLiteral("%1 <= %2").arg(grid->columnWidth(0)).arg(fm.horizontalAdvance(number))));
    QVERIFY(grid->columnWidth(1) > fm.horizontalAdvance(QStringLiteral("2024-05-06")));
  }

  // A blank number counts as empty. 2023-02-30 is no real date, and an emptied date gets the same
  // text.
  void saveChecks_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty number") << QStringLiteral("  ") << QStringLiteral("2024-01-01") << QStringLiteral("对不起卡号不能为空!");
    QTest::newRow("impossible date") << QStringLiteral("9") << QStringLiteral("2023-02-30") << QStringLiteral("对不起充值日期不正确!");
    QTest::newRow("emptied date") << QStringLiteral("9") << QString() << QStringLiteral("对不起充值日期不正确!");
  }
  void saveChecks() {
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, message);
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton4"));
    typeBox(*f, "EJYK", number);
    typeBox(*f, "edt", date);
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QCOMPARE(f->EditMode, QStringLiteral("增加"));
    QCOMPARE(cards(), 0);
  }

  void editChangesTheShownCardAndKeepsTheNumber() {
    // 123 exists when 12 is saved, so showing 12 needs an exact relocate. The edit disables the
    // number box and changes only card 12; card 123 keeps 10.5.
    auto f = openForm();
    addCard(*f, QStringLiteral("123"));
    addCard(*f, QStringLiteral("12"));
    // The saved card is shown, not the first card that begins with its number.
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("12"));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(!f->findChild<QLineEdit*>(QStringLiteral("EJYK"))->isEnabled());
    typeBox(*f, "INJE", QStringLiteral("99"));
    typeBox(*f, "eremark", QStringLiteral("换卡"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE Card='12'")).toDouble(), 99.0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCard WHERE Card='12'")).toString(), QStringLiteral("换卡"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE Card='123'")).toDouble(), 10.5);
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("12"));
  }

  void editOrDeleteWithoutACardIsRefused() {
    auto f = openForm();
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("当前无数据,不能编辑!"), QStringLiteral("当前无数据,不能删除!")}));
    QCOMPARE(f->EditMode, QString());
  }

  void deleteWithoutQuestionThenFirstCard() {
    // The delete asks no question, only reports success, and the first remaining card, A1, is
    // shown. After an outside delete, removing nothing gives the failure text.
    auto f = openForm();
    addCard(*f, QStringLiteral("A1"));
    addCard(*f, QStringLiteral("B2"));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(cards(), 1);
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("A1"));
    QCOMPARE(f->findChild<QListView*>(QStringLiteral("Card"))->model()->rowCount(), 1);
    // Deleted meanwhile by another workstation: nothing removed is a failure.
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCard")));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作失败!")});
  }

  void editOfACardDeletedMeanwhileFails() {
    // The card is removed outside the form while it is being edited. The save reports that, leaves
    // edit mode and writes nothing back.
    auto f = openForm();
    addCard(*f, QStringLiteral("A1"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton5"));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCard")));
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton2"));
    // Said so, and the stored cards shown again.
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!")});
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(cards(), 0);
  }

  void exactLocateInTheList() {
    // The last card saved, AB1, is current. Locating ab12 finds AB12 regardless of case. AB names
    // no card exactly, and AB12 stays shown.
    auto f = openForm();
    addCard(*f, QStringLiteral("AB12"));
    addCard(*f, QStringLiteral("AB1"));
    auto* panel = f->findChild<VehicleListPanel*>(QStringLiteral("CardPanel"));
    panel->locateBox()->setText(QStringLiteral("ab12"));
    panel->locate();
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("AB12"));
    panel->locateBox()->setText(QStringLiteral("AB"));
    panel->locate();
    QCOMPARE(RecordForms::box(f.get(), "EJYK"), QStringLiteral("AB12"));
  }

  void everyButtonTestsItsCode() {
    // C1 is inserted directly, so edit and delete have a card to act on. Each of the three buttons
    // refuses for u1, and the card and the mode are untouched.
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("甲")}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C1',0,0)")));
    TestSession().CurUserCode = QStringLiteral("u1");
    auto f = openForm();
    for (const char* b : {"ToolButton4", "ToolButton5", "ToolButton6"}) QVERIFY(RecordForms::click(f.get(), b));
    QCOMPARE(Dlg::shownTexts(), QStringList(3, QStringLiteral("对不起，您无该项操作权限，请与管理员联系!")));
    QCOMPARE(cards(), 1);
    QCOMPARE(f->EditMode, QString());
  }

  void quitEndsWithNo() {
    // ToolButton8 closes the form with Rejected.
    auto f = openForm();
    f->show();
    QVERIFY(RecordForms::click(f.get(), "ToolButton8"));
    QCOMPARE(f->result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(TestFuelCards)
#include "tst_fuelcards_db.moc"
