// What a clerk types by keyboard is what is saved, on both engines, with
// real key events through the real forms: a box entered by Enter, Tab or Shift+Tab has
// its whole text selected (a memo's kept remark too), so the typing replaces
// it; a unit price proposed when the grade is left is replaced by the price
// typed after it (full and quick refuelling form); an amount typed beyond
// the bound of the money columns (an amount, 收车's odometer) is kept whole
// in its box and refused by the save with the bound's message, never saved
// cut short; Enter in a memo starts a new line; the pick-up dialog
// opens on its first box to fill, and Enter passes over read-only boxes.
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/money.h"
#include "database/sql.h"
#include "dailyrecords.h"
#include "fixtures.h"
#include "formtests.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardcz.h"
#include "operations/frminmoney.h"
#include "operations/frmjygl.h"
#include "operations/frmclsc.h"
#include "operations/frmjyglquick.h"
#include "operations/frmwxqc.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/modal.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

using namespace RecordForms;

namespace {

using TestWidgets::activate;
using TestWidgets::focusName;
using TestWidgets::focused;
using TestWidgets::key;
using TestWidgets::typeText;

template <typename T>
T* child(const QWidget* w, const char* name) {
  return w->findChild<T*>(QLatin1String(name));
}

QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

QVariant scalar(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds); }

// Enters a box by a key: Enter or Tab from the box before it, Shift+Tab
// from the box after it (reached by Tab from the box itself). `left` runs
// once the box has been left, before it is entered again.
void enterBy(QWidget* form, const char* before, const char* box, Qt::Key k, const std::function<void()>& left = {}) {
  if (k == Qt::Key_Backtab) {
    child<QWidget>(form, box)->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Tab);
    if (left) left();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    return;
  }
  if (left) left();
  child<QWidget>(form, before)->setFocus(Qt::MouseFocusReason);
  key(k);
}
qint64 centsOf(const QString& sql) { return db::money::centsOf(scalar(sql)); }

}  // namespace

class TestTypingOver : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car = -1;

 private slots:
  void init() {
    QVERIFY(FormTests::setUp(m_db));
    // With the driver the trips name (DailyRecords::trip).
    car = FormTests::addDayRows();
    QVERIFY(car > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("0101"), QStringLiteral("租车收入")));
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U01"), QStringLiteral("中石化一站"), QString(), QStringLiteral("01")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
  }
  void cleanup() { FormTests::tearDown(m_db); }

  // The income form keeps the previous remark on 添加. Entering the memo by
  // Enter or Tab from the box before it, or by Shift+Tab from the one after
  // it, selects the kept remark, so that what is typed replaces it.
  void keptRemarkReplacedByTyping_data() {
    QTest::addColumn<int>("enteredBy");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
  }
  void keptRemarkReplacedByTyping() {
    QFETCH(int, enteredBy);
    TFrmInMoney f(TestSession());
    QVERIFY(activate(&f));
    QVERIFY(click(&f, "ToolButton4"));
    child<TReferenceEdit>(&f, "SRFB")->setReference(QStringLiteral("0101"), QStringLiteral("租车收入"));
    child<QPlainTextEdit>(&f, "rzmemMemo")->setPlainText(QStringLiteral("租车一天"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));

    key(Qt::Key_N, Qt::ControlModifier);  // 添加: the remark is kept
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    QCOMPARE(child<QPlainTextEdit>(&f, "rzmemMemo")->toPlainText(), QStringLiteral("租车一天"));
    child<TReferenceEdit>(&f, "SRFB")->setReference(QStringLiteral("0101"), QStringLiteral("租车收入"));
    enterBy(&f, "JBDT", "rzmemMemo", Qt::Key(enteredBy));
    QCOMPARE(focusName(), QStringLiteral("rzmemMemo"));
    typeText(QStringLiteral("半天"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(scalar(QStringLiteral("SELECT cMemo FROM tInMoney ORDER BY AutoID DESC")).toString(), QStringLiteral("半天"));
  }

  // Enter in the income form's remark starts a new line: "半天", Enter,
  // "租车" keeps both lines, and a second Enter neither leaves the remark
  // nor presses 保存. Ctrl+S saves both lines.
  void memoEnterStartsANewLine() {
    TFrmInMoney f(TestSession());
    QVERIFY(activate(&f));
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    child<TReferenceEdit>(&f, "SRFB")->setReference(QStringLiteral("0101"), QStringLiteral("租车收入"));
    auto* memo = child<QPlainTextEdit>(&f, "rzmemMemo");
    enterBy(&f, "JBDT", "rzmemMemo", Qt::Key_Tab);
    QCOMPARE(focused(), memo);
    typeText(QStringLiteral("半天"));
    key(Qt::Key_Return);
    typeText(QStringLiteral("租车"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("半天\n租车"));
    key(Qt::Key_Return);
    QCOMPARE(focused(), memo);
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tInMoney")).toInt(), 0);
    QCOMPARE(memo->toPlainText(), QStringLiteral("半天\n租车\n"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(scalar(QStringLiteral("SELECT cMemo FROM tInMoney")).toString().trimmed(), QStringLiteral("半天\n租车"));
  }

  // A line edit entered by Enter, Tab or Shift+Tab is wholly selected even
  // when part of its text was selected before: typing replaces the whole
  // amount.
  void amountBoxEnteredSelectsAll_data() {
    QTest::addColumn<int>("enteredBy");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
  }
  void amountBoxEnteredSelectsAll() {
    QFETCH(int, enteredBy);
    TFrmInMoney f(TestSession());
    QVERIFY(activate(&f));
    QVERIFY(click(&f, "ToolButton4"));
    child<TReferenceEdit>(&f, "SRFB")->setReference(QStringLiteral("0101"), QStringLiteral("租车收入"));
    auto* money = child<QLineEdit>(&f, "rznedtMoney");
    money->setText(QStringLiteral("1234"));
    enterBy(&f, "SRFB", "rznedtMoney", Qt::Key(enteredBy), [money] {
      money->setSelection(0, 2);  // "12" selected, as a mouse leaves it
    });
    QCOMPARE(focusName(), QStringLiteral("rznedtMoney"));
    typeText(QStringLiteral("56"));
    QCOMPARE(money->text(), QStringLiteral("56"));
  }

  // The grade typed and left by Enter: the price box takes the focus, then
  // the last price of the grade is proposed in it. A price typed now
  // replaces the proposal.
  void priceTypedOverTheProposal_data() {
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("typed");
    QTest::newRow("full form") << false << "7.6";
    QTest::newRow("full form, one digit") << false << "8";
    QTest::newRow("quick form") << true << "7.4";
  }
  void priceTypedOverTheProposal() {
    QFETCH(bool, quick);
    QFETCH(QString, typed);
    // The grade's last price: 7.57.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,dDQLC) "
                                        "VALUES (?,'2024-03-01 00:00:00','01',10,7.57,75.7,12000)"),
                         {car}));
    std::unique_ptr<QDialog> form;
    RefuelFields* fields = nullptr;
    if (quick) {
      auto q = std::make_unique<TfrmJYGLQuick>(TestSession());
      q->setVehicle(QString::number(car), QStringLiteral("京A001"));
      fields = &q->fields();
      form = std::move(q);
    } else {
      auto f = std::make_unique<TfrmJYGL>(TestSession());
      fields = &f->fields();
      form = std::move(f);
    }
    QVERIFY(activate(form.get()));
    if (!quick) QVERIFY(click(form.get(), "ToolButton4"));
    fields->plateLeft();
    fields->handler->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    fields->unit->setReference(QStringLiteral("U01"), QStringLiteral("中石化一站"));
    fields->grade->setFocus(Qt::MouseFocusReason);
    typeText(QStringLiteral("92"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("rznedtPrice"));
    QCOMPARE(fields->grade->helpKeyword(), QStringLiteral("01"));
    QCOMPARE(fields->price->text(), QStringLiteral("7.57"));  // proposed
    typeText(typed);
    QCOMPARE(fields->price->text(), typed);
    key(Qt::Key_Return);
    typeText(QStringLiteral("76"));  // the amount
    type(form.get(), "rznedtQuantity", QStringLiteral("10"));
    type(form.get(), "rznedtJYLC", QStringLiteral("12400"));
    QVERIFY(click(form.get(), quick ? "RzBitBtn1" : "ToolButton2"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tJYB")).toInt(), 2);
    qint64 want = 0;
    QCOMPARE(db::money::parse(typed, &want), db::money::Parsed::Ok);
    QCOMPARE(centsOf(QStringLiteral("SELECT dPrice FROM tJYB ORDER BY AutoID DESC")), want);
  }

  // An amount typed beyond 13 whole digits stays whole in its box; the save
  // refuses it with the amount's message and writes nothing. The largest
  // amount is saved to the cent.
  void amountsBeyondTheBound_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("top-up, 14 whole digits") << "top-up" << "10000000000000.00" << false;
    QTest::newRow("top-up, 16 whole digits") << "top-up" << "1234567890123456" << false;
    QTest::newRow("top-up, the largest amount") << "top-up" << "9999999999999.99" << true;
    QTest::newRow("top-up, 11 whole digits") << "top-up" << "12345678901.5" << true;
    QTest::newRow("income, 14 whole digits") << "income" << "10000000000000" << false;
    QTest::newRow("income, the largest amount") << "income" << "9999999999999.99" << true;
  }
  void amountsBeyondTheBound() {
    QFETCH(QString, form);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    std::unique_ptr<QDialog> f;
    QString table;
    if (form == QLatin1String("top-up")) {
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES ('C001','2024-01-01 00:00:00',0,0)")));
      auto t = std::make_unique<TFrmCardCZ>(TestSession());
      t->Enable_false();
      t->loadCard();
      t->ShowData(QString(), QString());
      QVERIFY(activate(t.get()));
      auto* panel = child<VehicleListPanel>(t.get(), "CardPanel");
      panel->locateBox()->setText(QStringLiteral("C001"));
      panel->locate();
      QVERIFY(click(t.get(), "ToolButton4"));
      f = std::move(t);
      table = QStringLiteral("tCardCZ");
    } else {
      auto i = std::make_unique<TFrmInMoney>(TestSession());
      QVERIFY(activate(i.get()));
      QVERIFY(click(i.get(), "ToolButton4"));
      child<TReferenceEdit>(i.get(), "SRFB")->setReference(QStringLiteral("0101"), QStringLiteral("租车收入"));
      f = std::move(i);
      table = QStringLiteral("tInMoney");
    }
    const char* boxName = form == QLatin1String("top-up") ? "INJE" : "rznedtMoney";
    child<QWidget>(f.get(), boxName)->setFocus(Qt::TabFocusReason);  // its "0" selected
    typeText(typed);
    QCOMPARE(box(f.get(), boxName), typed);
    key(Qt::Key_S, Qt::ControlModifier);
    const QString dMoney = form == QLatin1String("top-up") ? QStringLiteral("JE") : QStringLiteral("dMoney");
    if (!saved) {
      QCOMPARE(lastShown(), db::money::tooLarge());
      QCOMPARE(box(f.get(), boxName), typed);
      QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0);
      return;
    }
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    qint64 want = 0;
    QCOMPARE(db::money::parse(typed, &want), db::money::Parsed::Ok);
    QCOMPARE(centsOf(QStringLiteral("SELECT ") + dMoney + QStringLiteral(" FROM ") + table), want);
  }

  // 收车's odometer and 取车's cost typed beyond 13 whole digits: the save
  // says the bound (not "其它错误!", the bad date's text), the typing stays
  // in its box and nothing is written; 13 whole digits are saved exactly.
  void returnAndPickupBeyondTheBound_data() {
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("收车, 14 whole digits") << false << "12345678901234" << false;
    QTest::newRow("收车, 16 whole digits") << false << "1234567890123456.5" << false;
    QTest::newRow("收车, 13 whole digits") << false << "1234567890123.5" << true;
    QTest::newRow("取车, 14 whole digits") << true << "12345678901234" << false;
    QTest::newRow("取车, 13 whole digits") << true << "9999999999999.99" << true;
  }
  void returnAndPickupBeyondTheBound() {
    QFETCH(bool, pickup);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    const Daily::Outcome o = pickup ? Daily::Store(DailySpecs::repairs()).add(Db(), DailyRecords::repair(car, QDate(2024, 3, 10)))
                                    : Daily::Store(DailySpecs::dispatch()).add(Db(), DailyRecords::trip(car, QDate(2024, 3, 15), 1200));
    QVERIFY2(o.ok, qPrintable(o.message));
    const char* boxName = pickup ? "rznedtMoney" : "rznedtSCLC";
    QString kept;
    Modal::setHook([&](QDialog* d) -> int {
      if (!activate(d)) return 90;
      if (pickup) child<TReferenceEdit>(d, "rzbedtWXLB")->setReference(QStringLiteral("01"), QStringLiteral("大修"));
      child<QWidget>(d, boxName)->setFocus(Qt::TabFocusReason);  // its text selected
      typeText(typed);
      key(Qt::Key_S, Qt::ControlModifier);
      kept = box(d, boxName);
      if (d->isVisible()) d->reject();
      return d->result();
    });
    const int result = pickup ? TfrmWXQC::open(TestSession(), o.key, TfrmWXQC::Opener::Button, nullptr)
                              : TfrmCLSC::open(TestSession(), o.key, TfrmCLSC::Opener::Button, nullptr);
    const QString stored = pickup ? QStringLiteral("SELECT dMoney FROM tWXB") : QStringLiteral("SELECT dSCLC FROM tCSCB");
    if (!saved) {
      QCOMPARE(Dlg::shownTexts(), QStringList{db::money::tooLarge()});
      QCOMPARE(kept, typed);
      QCOMPARE(result, int(QDialog::Rejected));
      QVERIFY(scalar(pickup ? QStringLiteral("SELECT dtQCDate FROM tWXB") : QStringLiteral("SELECT dtSCDate FROM tCSCB"))
                  .isNull());
      return;
    }
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    qint64 want = 0;
    QCOMPARE(db::money::parse(typed, &want), db::money::Parsed::Ok);
    QCOMPARE(centsOf(stored), want);
  }

  // The pick-up dialog opens on 取车日期, its first box to fill (the plate,
  // the shop, the handler and the reason above it are read-only). Enter in
  // any read-only box, the reason's memo included, moves on to the next box
  // to fill.
  void pickupOpensOnItsFirstBoxToFill_data() {
    QTest::addColumn<QString>("from");   // the box the focus is put in; empty: as opened
    QTest::addColumn<QStringList>("steps");  // the focus after each Enter
    QTest::newRow("as opened") << QString() << QStringList{"rzdtpQCDate", "rzbedtWXLB"};
    QTest::newRow("from the plate") << "rzbedtCode" << QStringList{"rzbedtCode", "rzdtpQCDate"};
    QTest::newRow("from the shop") << "rzbedtUnit" << QStringList{"rzbedtUnit", "rzdtpQCDate"};
    QTest::newRow("from the reason's memo") << "rzmemSXYY" << QStringList{"rzmemSXYY", "rzdtpQCDate"};
  }
  void pickupOpensOnItsFirstBoxToFill() {
    QFETCH(QString, from);
    QFETCH(QStringList, steps);
    Daily::Record r;
    r.carId = car;
    r.date = QDate(2024, 3, 10);
    r.values = {{QStringLiteral("cSXYY"), QStringLiteral("刹车")},
                {QStringLiteral("cHandler"), QStringLiteral("张三")},
                {QStringLiteral("cDWBH"), QStringLiteral("U02")},
                {QStringLiteral("dtYJDate"), QVariant()}};
    const Daily::Outcome repair = Daily::Store(DailySpecs::repairs()).add(Db(), r);
    QVERIFY(repair.ok);
    QStringList seen;
    QString reason;
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmWXQC*>(d);
      if (!f || !activate(f)) return 90;
      if (!from.isEmpty()) child<QWidget>(f, qPrintable(from))->setFocus(Qt::MouseFocusReason);
      seen << focusName();
      key(Qt::Key_Return);
      seen << focusName();
      reason = child<QPlainTextEdit>(f, "rzmemSXYY")->toPlainText();
      f->reject();
      return f->result();
    });
    TfrmWXQC::open(TestSession(), repair.key, TfrmWXQC::Opener::Button, nullptr);
    QCOMPARE(seen, steps);
    QCOMPARE(reason, QStringLiteral("刹车"));  // Enter added no line to the read-only memo
  }
};

QTEST_MAIN(TestTypingOver)
#include "tst_typingover_db.moc"
