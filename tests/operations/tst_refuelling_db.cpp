// Refuelling through the real forms on both engines: the full form with and
// without a fuel card (the card's balance after add, edit and delete), the
// month lock, the derived figures, the card key that follows the card box,
// the checks, failures at each statement (nothing changes), the voucher
// printed to PDF, the quick form, and vJYB with its total row.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "core/dailystore.h"
#include "core/monthlock.h"
#include "core/refuelling.h"
#include "core/session.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "fixtures.h"
#include "testwidgets.h"
#include "operations/dailyspecs.h"
#include "operations/frmjygl.h"
#include "operations/frmjyglquick.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "reports/frmprint.h"
#include "testdb.h"
#include "testfiles.h"
#include "twodesks.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/grefer.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

using namespace RecordForms;

namespace {

TReferenceEdit* ref(QWidget* f, const char* name) { return f->findChild<TReferenceEdit*>(QLatin1String(name)); }
TNumericEdit* num(QWidget* f, const char* name) { return f->findChild<TNumericEdit*>(QLatin1String(name)); }

double cardBalance(qint64 id) { return db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {id}).toDouble(); }
int count(const QString& table) { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

struct Stored {
  qint64 key = -1;
  qint64 card = -1;
  double money = 0, cardJe = 0, cardYe = 0, distance = 0, consumption = 0, prevReading = 0, prevQuantity = 0;
};
Stored lastRecord() {
  Stored s;
  QSqlQuery q(Db());
  if (!db::run(q, QStringLiteral("SELECT AutoID,Cardid,dMoney,CardJe,CardYe,dSCXC,dSCYH,dSCLC,dSCYL FROM tJYB ORDER BY AutoID DESC")) ||
      !q.next())
    return s;
  s.key = q.value(0).toLongLong();
  s.card = q.value(1).toLongLong();
  s.money = q.value(2).toDouble();
  s.cardJe = q.value(3).toDouble();
  s.cardYe = q.value(4).toDouble();
  s.distance = q.value(5).toDouble();
  s.consumption = q.value(6).toDouble();
  s.prevReading = q.value(7).toDouble();
  s.prevQuantity = q.value(8).toDouble();
  return s;
}

qint64 addCard(const QString& number, double balance) {
  return db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES (?,?,?,?,?,0,'')"),
                                {number, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("P01"), QStringLiteral("U01"), balance},
                                QStringLiteral("ID"));
}

// A stored refuelling of a vehicle, written directly.
qint64 addFill(qint64 car, const QDate& date, double odometer, double quantity, double money = 100, qint64 card = 0) {
  return db::insertReturningKey(
      Db(),
      QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,dSCXC,dSCYL,"
                     "dSCYH,Cardid,CardJe,CardYe,cMemo) VALUES (?,?,'01',?,7.5,?,'张三','U01',?,0,0,0,0,?,?,0,'')"),
      {car, QStringLiteral("%1 00:00:00").arg(date.toString(QStringLiteral("yyyy-MM-dd"))), quantity, money, odometer, card,
       money},
      QStringLiteral("AutoID"));
}

using TestWidgets::answerPicker;

// The stored refuelling's vehicle and figures: "car:reading:quantity:distance:consumption".
QString storedFigures() {
  QSqlQuery q(Db());
  if (!db::run(q, QStringLiteral("SELECT iCarID,dSCLC,dSCYL,dSCXC,dSCYH FROM tJYB ORDER BY AutoID DESC")) || !q.next())
    return QStringLiteral("<none>");
  return QStringLiteral("%1:%2:%3:%4:%5")
      .arg(q.value(0).toString(), QString::number(q.value(1).toDouble()), QString::number(q.value(2).toDouble()),
           QString::number(q.value(3).toDouble()), QString::number(q.value(4).toDouble(), 'f', 2));
}

}  // namespace

class TestRefuelling : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car = -1;

  std::unique_ptr<TfrmJYGL> open() {
    auto f = std::make_unique<TfrmJYGL>(TestSession());
    f->show();
    return f;
  }
  // Starts an add on the selected vehicle and fills a refuelling.
  void fillAdd(TfrmJYGL* f, const QString& price, const QString& quantity, const QString& money,
               const QString& odometer = QStringLiteral("12400")) {
    QVERIFY(click(f, "ToolButton4"));
    f->fields().plateLeft();
    ref(f, "rzbedtYLPZ")->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
    ref(f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    ref(f, "rzbedtUnit")->setReference(QStringLiteral("U01"), QStringLiteral("中石化一站"));
    type(f, "rznedtPrice", price);
    type(f, "rznedtQuantity", quantity);
    type(f, "rznedtMoney", money);
    type(f, "rznedtJYLC", odometer);
  }

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().UseUnitName = QStringLiteral("蓝鹊运输公司");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::clearShown();
    car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dInit=11500 WHERE AutoID=?"), {car}));
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U01"), QStringLiteral("中石化一站"), QString(), QStringLiteral("01")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
  }
  void cleanup() {
    Daily::Store::setFailureHook({});
    Modal::setHook({});
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // vJYB has the 22 columns in the order the grid's total row relies on,
  // and the total row sums and computes the overall consumption.
  void viewAndTotalRow() {
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT * FROM vJYB WHERE 1=0")));
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i).toLower();
    QCOMPARE(names.join(','), QStringLiteral("AutoID,iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,"
                                             "dSCXC,dSCYL,dSCYH,Cardid,CardJe,CardYe,cMemo,cName,cUName,Card,cCode")
                                  .toLower());
    const qint64 k1 = addFill(car, QDate(2024, 3, 1), 12000, 40, 300);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tJYB SET dSCXC=400,dSCYL=40 WHERE AutoID=?"), {k1}));
    const qint64 k2 = addFill(car, QDate(2024, 3, 2), 12300, 30, 225.5);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tJYB SET dSCXC=300,dSCYL=30 WHERE AutoID=?"), {k2}));
    auto f = open();
    const int rows = f->gridModel()->rowCount();
    QCOMPARE(rows, 3);
    QCOMPARE(f->gridModel()->text(rows - 1, QStringLiteral("cCode")), QStringLiteral("总  计"));
    QCOMPARE(f->gridModel()->text(rows - 1, QStringLiteral("AutoID")), QStringLiteral("-1"));
    auto value = [&](const char* c) { return f->gridModel()->rows().value(rows - 1, f->gridModel()->rows().columnIndex(QLatin1String(c))).toDouble(); };
    QCOMPARE(value("dMoney"), 525.5);
    QCOMPARE(value("dQuantity"), 70.0);
    QCOMPARE(value("dSCXC"), 700.0);
    QCOMPARE(value("dSCYH"), 10.0);
    QCOMPARE(value("CardJe"), 525.5);
    // The latest record (above the total row) is shown.
    QCOMPARE(f->shownKey(), k2);
    QCOMPARE(box(f.get(), "rznedtSCXC"), QStringLiteral("300"));
  }

  // The card pays: 300 on the card, 200 refuelled -> CardJe 200, CardYe 100,
  // card 100; 350 is refused with the balance; an edit to 150 gives 50 back;
  // the delete returns 150.
  void cardPaysThroughAddEditDelete() {
    const qint64 card = addCard(QStringLiteral("C001"), 300);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(card)));
    QCOMPARE(box(f.get(), "EJYK"), QStringLiteral("C001"));
    QCOMPARE(box(f.get(), "rznedtMoney"), QStringLiteral("300"));
    QCOMPARE(box(f.get(), "rzbedtUnit"), QStringLiteral("中石化一站"));
    type(f.get(), "rznedtMoney", QStringLiteral("350"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起加油卡: C001 当前余额:300 元."));
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    type(f.get(), "rznedtMoney", QStringLiteral("200"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    Stored s = lastRecord();
    QCOMPARE(s.card, card);
    QCOMPARE(s.cardJe, 200.0);
    QCOMPARE(s.cardYe, 100.0);
    QCOMPARE(cardBalance(card), 100.0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tFYMX WHERE cFB='F1' AND iPID=?"), {s.key}).toDouble(), 200.0);

    QCOMPARE(f->shownKey(), s.key);
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(!writable(f.get(), "EJYK"));
    QVERIFY(!f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->isEnabled());
    QVERIFY(writable(f.get(), "rznedtMoney"));
    type(f.get(), "rznedtMoney", QStringLiteral("150"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(cardBalance(card), 150.0);
    s = lastRecord();
    QCOMPARE(s.cardJe, 150.0);
    QCOMPARE(s.cardYe, 100.0);  // written by the insert only
    QCOMPARE(s.card, card);

    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("删除加油数据成功!"));
    QCOMPARE(cardBalance(card), 300.0);
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    QCOMPARE(count(QStringLiteral("tFYMX")), 0);
  }

  // An edit that raises a card-paid amount is tested against the card's
  // balance as stored now (another desk spent from it meanwhile).
  void editIncreaseTestedAgainstStoredBalance() {
    const qint64 card = addCard(QStringLiteral("C002"), 100);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(card)));
    type(f.get(), "rznedtMoney", QStringLiteral("50"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(cardBalance(card), 50.0);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=20 WHERE ID=?"), {card}));  // another desk
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rznedtMoney", QStringLiteral("80"));  // +30 > 20
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起加油卡: C002 当前余额:20 元."));
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
    QCOMPARE(lastRecord().money, 50.0);
    type(f.get(), "rznedtMoney", QStringLiteral("70"));  // +20 = 20
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(cardBalance(card), 0.0);
  }

  // A card refuelling of 100 (card 1000 -> 900); desks A and B press F2; B
  // saves 80 (card 920); A, still showing 100, changes only the remark: the
  // save is refused, B's 80 and the card's 920 stay, A's form shows 80.
  void staleEditRefused() {
    const qint64 card = addCard(QStringLiteral("C009"), 1000);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("20"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(card)));
    type(f.get(), "rznedtMoney", QStringLiteral("100"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(cardBalance(card), 900.0);
    const qint64 key = lastRecord().key;
    QVERIFY(click(f.get(), "ToolButton5"));  // A: F2
    {
      TwoDesks::Desk b(m_db.params());  // B's save of 80
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      db::Transaction tx(b.db());
      QVERIFY(tx.ok());
      QVERIFY(db::exec(b.db(), QStringLiteral("UPDATE tJYB SET dMoney=80,CardJe=80 WHERE AutoID=?"), {key}));
      QVERIFY(db::exec(b.db(), QStringLiteral("UPDATE tCard SET JE=920 WHERE ID=?"), {card}));
      QVERIFY(tx.commit());
    }
    type(f.get(), "rzedtMemo", QStringLiteral("甲的备注"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), db::loaded::changedText());
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(lastRecord().money, 80.0);
    QCOMPARE(cardBalance(card), 920.0);
    QCOMPARE(f->shownKey(), key);
    QCOMPARE(box(f.get(), "rznedtMoney").toDouble(), 80.0);
  }

  // Without a card: Cardid 0, CardYe the negative amount, no card changes,
  // and the delete is clean.
  void cashRefuelling() {
    const qint64 card = addCard(QStringLiteral("C003"), 300);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("300"));
    QVERIFY(click(f.get(), "ToolButton2"));
    const Stored s = lastRecord();
    QCOMPARE(s.card, qint64(0));
    QCOMPARE(s.cardJe, 300.0);
    QCOMPARE(s.cardYe, -300.0);
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    QCOMPARE(cardBalance(card), 300.0);
  }

  // The card charged is the card shown: an emptied card box pays nothing
  // (and its delete credits nothing); a number typed over a picked card
  // makes that number's card pay.
  void cardKeyFollowsTheBox() {
    const qint64 c1 = addCard(QStringLiteral("C010"), 300);
    const qint64 c2 = addCard(QStringLiteral("C020"), 500);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(c1)));
    type(f.get(), "EJYK", QString());
    f->EJYKExit();
    QCOMPARE(f->proposal(), qint64(0));
    type(f.get(), "rznedtMoney", QStringLiteral("50"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastRecord().card, qint64(0));
    QCOMPARE(cardBalance(c1), 300.0);
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(cardBalance(c1), 300.0);

    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(c1)));
    type(f.get(), "EJYK", QStringLiteral("c020"));  // typed, no exit run before the save
    type(f.get(), "rznedtMoney", QStringLiteral("400"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(lastRecord().card, c2);
    QCOMPARE(cardBalance(c1), 300.0);
    QCOMPARE(cardBalance(c2), 100.0);

    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("10"));
    type(f.get(), "EJYK", QStringLiteral("NOPE"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起卡号不存在,请选创建卡号: NOPE "));
    QCOMPARE(count(QStringLiteral("tJYB")), 1);
  }

  // The month lock: inside on the last day of the month, outside from the
  // first day of the next (January after December); outside the amount is
  // read-only on edit and the delete is refused in the "确认" OK box.
  void monthLock_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("record");
    QTest::addColumn<int>("expected");
    QTest::newRow("last day") << QDate(2024, 3, 31) << QDate(2024, 3, 31) << 1;
    QTest::newRow("first day") << QDate(2024, 3, 31) << QDate(2024, 3, 1) << 1;
    QTest::newRow("next month") << QDate(2024, 3, 31) << QDate(2024, 4, 1) << -1;
    QTest::newRow("last month") << QDate(2024, 4, 1) << QDate(2024, 3, 31) << -1;
    QTest::newRow("december") << QDate(2024, 12, 20) << QDate(2024, 12, 31) << 1;
    QTest::newRow("january next") << QDate(2024, 12, 20) << QDate(2025, 1, 1) << -1;
    QTest::newRow("unreadable") << QDate(2024, 12, 20) << QDate() << -2;
  }
  void monthLock() {
    QFETCH(QDate, today);
    QFETCH(QDate, record);
    QFETCH(int, expected);
    QCOMPARE(int(MonthLock::test(record, today)), expected);
    if (expected == -2) {
      Clock::set(QDateTime(today, QTime(9, 0)));
      auto f = open();
      QCOMPARE(f->ChangeMoney(QStringLiteral("2024-13-45")), -2);
      return;
    }
    const qint64 card = addCard(QStringLiteral("C100"), 0);
    const qint64 key = addFill(car, record, 12000, 40, 100, card);
    Clock::set(QDateTime(today, QTime(9, 0)));
    auto f = open();
    QCOMPARE(f->shownKey(), key);
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(writable(f.get(), "rznedtMoney"), expected == 1);
    QVERIFY(click(f.get(), "ToolButton1"));
    Dlg::clearShown();
    Dlg::queueAnswer(Dlg::Answer::No);
    QVERIFY(click(f.get(), "ToolButton6"));
    if (expected == 1) {
      QCOMPARE(Dlg::shown().last().text, QStringLiteral("请确认是否删除当前加油记录\n京A001  ") +
                                              record.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  100.00"));
      QCOMPARE(count(QStringLiteral("tJYB")), 1);
    } else {
      QCOMPARE(Dlg::shown().size(), 1);
      QCOMPARE(Dlg::shown().last().text, QStringLiteral("对不起,当前加油记录已月结不能删除!"));
      QCOMPARE(Dlg::shown().last().caption, QStringLiteral("确认"));
      QCOMPARE(count(QStringLiteral("tJYB")), 1);
      // The store refuses it too, whoever asks, and an amount change as well.
      const Daily::Store store(DailySpecs::refuelling());
      const Daily::Outcome o = store.remove(Db(), key);
      QVERIFY(!o.ok);
      QCOMPARE(o.message, QStringLiteral("对不起,当前加油记录已月结不能删除!"));
      Daily::Record r;
      r.carId = car;
      r.date = record;
      r.cents = 5000;
      r.values = {{QStringLiteral("dMoney"), 50.0}};
      const Daily::Outcome e = store.edit(Db(), key, r);
      QVERIFY(!e.ok);
      QCOMPARE(e.message, QStringLiteral("对不起,当前加油记录已月结不能修改金额!"));
      QCOMPARE(lastRecord().money, 100.0);
      QCOMPARE(count(QStringLiteral("tJYB")), 1);
      QCOMPARE(cardBalance(card), 0.0);
    }
  }

  // The amount-change lock tests the date stored, not the date the edit
  // sends: a February record keeps its amount although the edit sends a
  // March date; a March record sent with a February date changes, and its
  // card gets the difference back.
  void amountLockTestsStoredDate_data() {
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QDate>("sent");
    QTest::addColumn<bool>("changes");
    QTest::newRow("stored last month, sent this month") << QDate(2024, 2, 20) << QDate(2024, 3, 10) << false;
    QTest::newRow("stored this month, sent last month") << QDate(2024, 3, 10) << QDate(2024, 2, 20) << true;
  }
  void amountLockTestsStoredDate() {
    QFETCH(QDate, stored);
    QFETCH(QDate, sent);
    QFETCH(bool, changes);
    const qint64 card = addCard(QStringLiteral("C700"), 200);
    const qint64 key = addFill(car, stored, 12000, 40, 100, card);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                                        "VALUES (?,?,'F1',100,?,'','U01')"),
                         {key, stored.toString(QStringLiteral("yyyy-MM-dd 00:00:00")), car}));
    const Daily::Store store(DailySpecs::refuelling());
    Daily::Record r;
    r.carId = car;
    r.date = sent;
    r.cents = 6000;
    r.values = {{QStringLiteral("dMoney"), 60.0}};
    const Daily::Outcome o = store.edit(Db(), key, r);
    QVERIFY2(o.ok == changes, qPrintable(o.message));
    if (!changes) QCOMPARE(o.message, QStringLiteral("对不起,当前加油记录已月结不能修改金额!"));
    QCOMPARE(lastRecord().money, changes ? 60.0 : 100.0);
    QCOMPARE(cardBalance(card), changes ? 240.0 : 200.0);
  }

  // A back-dated new refuelling is accepted and pays from the card.
  void backDatedAddPays() {
    const qint64 card = addCard(QStringLiteral("C200"), 100);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("0"));
    f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->setDate(QDate(2024, 1, 5));
    QVERIFY(f->CardResult(QString::number(card)));
    type(f.get(), "rznedtMoney", QStringLiteral("40"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(cardBalance(card), 60.0);
  }

  // The previous reading: dInit for the first fill (no quantity, no
  // consumption), the higher key among fills of one date, and 12400 after
  // 12000 with 40 litres: 400 km and 10.00 per 100 km.
  void derivations() {
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("300"), QStringLiteral("12000"));
    QCOMPARE(box(f.get(), "rznedtSCLC"), QStringLiteral("11500"));
    QCOMPARE(box(f.get(), "rznedtSCJY"), QString());
    QVERIFY(click(f.get(), "ToolButton2"));
    Stored s = lastRecord();
    QCOMPARE(s.prevReading, 11500.0);
    QCOMPARE(s.prevQuantity, 0.0);
    QCOMPARE(s.distance, 500.0);
    QCOMPARE(s.consumption, 0.0);

    addFill(car, QDate(2024, 3, 15), 11900, 35);  // same date, lower key: not the previous one
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tJYB SET dDQLC=11900,dQuantity=35 WHERE AutoID=?"), {s.key}));
    const qint64 latest = addFill(car, QDate(2024, 3, 15), 12000, 40);
    QVERIFY(latest > s.key);
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("300"), QStringLiteral("12400"));
    QCOMPARE(box(f.get(), "rznedtSCLC"), QStringLiteral("12000"));
    QCOMPARE(box(f.get(), "rznedtSCJY"), QStringLiteral("40"));
    f->fields().odometerLeft();
    QCOMPARE(box(f.get(), "rznedtSCXC"), QStringLiteral("400"));
    QCOMPARE(box(f.get(), "rznedtSCHY"), QStringLiteral("10.00"));
    QVERIFY(click(f.get(), "ToolButton2"));
    s = lastRecord();
    QCOMPARE(s.distance, 400.0);
    QCOMPARE(s.consumption, 10.0);

    // Price proposal from the latest fill of the grade; quantity from amount / price.
    fillAdd(f.get(), QString(), QString(), QString(), QStringLiteral("12800"));
    f->fields().gradeLeft();
    QCOMPARE(box(f.get(), "rznedtPrice"), QStringLiteral("7.5"));
    type(f.get(), "rznedtMoney", QStringLiteral("200"));
    f->fields().priceOrMoneyLeft();
    QCOMPARE(box(f.get(), "rznedtQuantity"), QStringLiteral("26.67"));
  }

  // The previous reading and quantity belong to the vehicle saved, however
  // its plate came into the box after the first vehicle's proposal: picked
  // (the button takes no focus), typed and left, or typed and saved at once.
  // 京A001 last refuelled at 13000 km with 50 l; 京B002 at 37600 km with 30 l,
  // or (no fill) starts from its initial 5200 km. Full and quick form.
  void previousReadingFollowsVehicle_data() {
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("secondHasFill");
    for (const bool quick : {false, true})
      for (const char* how : {"pick", "typed and left", "typed and saved"})
        for (const bool fill : {true, false})
          QTest::addRow("%s, %s, %s", quick ? "quick" : "full", how, fill ? "with a fill" : "first fill")
              << quick << QString::fromLatin1(how) << fill;
  }
  void previousReadingFollowsVehicle() {
    QFETCH(bool, quick);
    QFETCH(QString, how);
    QFETCH(bool, secondHasFill);
    addFill(car, QDate(2024, 3, 2), 13000, 50);
    const qint64 car2 = Fixture::addCar(QStringLiteral("京B002"));
    QVERIFY(car2 > 0);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dInit=5200 WHERE AutoID=?"), {car2}));
    if (secondHasFill) addFill(car2, QDate(2024, 3, 5), 37600, 30);
    const QString odometer = secondHasFill ? QStringLiteral("38600") : QStringLiteral("5900");
    const QString expected = secondHasFill ? QStringLiteral("%1:37600:30:1000:3.00").arg(car2)
                                           : QStringLiteral("%1:5200:0:700:0.00").arg(car2);

    std::unique_ptr<QDialog> form;
    RefuelFields* fields = nullptr;
    if (quick) {
      auto q = std::make_unique<TfrmJYGLQuick>(TestSession());
      q->setVehicle(QString::number(car), QStringLiteral("京A001"));
      fields = &q->fields();
      form = std::move(q);
      form->show();
    } else {
      auto f = std::make_unique<TfrmJYGL>(TestSession());
      fields = &f->fields();
      form = std::move(f);
      form->show();
      QVERIFY(click(form.get(), "ToolButton4"));  // adding, on 京A001 (first in the list)
    }
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The first vehicle's proposal, as leaving its plate gives it.
    fields->plateLeft();
    QCOMPARE(box(form.get(), "rznedtSCLC"), QStringLiteral("13000"));
    QCOMPARE(box(form.get(), "rznedtSCJY"), QStringLiteral("50"));

    TReferenceEdit* plate = ref(form.get(), "rzbedtCode");
    if (how == QLatin1String("pick")) {
      answerPicker(QStringLiteral("京B002"));
      QTest::mouseClick(plate->pickButton(), Qt::LeftButton);
      Modal::setHook({});
      QCOMPARE(plate->helpKeyword(), QString::number(car2));
      // Proposed at once, not only by the save.
      QCOMPARE(box(form.get(), "rznedtSCLC"), secondHasFill ? QStringLiteral("37600") : QStringLiteral("5200"));
      QCOMPARE(box(form.get(), "rznedtSCJY"), secondHasFill ? QStringLiteral("30") : QString());
    } else {
      plate->setFocus(Qt::TabFocusReason);
      type(form.get(), "rzbedtCode", QStringLiteral("京b002"));
      if (how == QLatin1String("typed and left")) {
        num(form.get(), "rznedtJYLC")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QCOMPARE(plate->helpKeyword(), QString::number(car2));
      }
    }
    ref(form.get(), "rzbedtYLPZ")->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
    type(form.get(), "rznedtPrice", QStringLiteral("8"));
    type(form.get(), "rznedtMoney", QStringLiteral("240"));
    type(form.get(), "rznedtQuantity", QStringLiteral("30"));
    type(form.get(), "rznedtJYLC", odometer);
    Dlg::clearShown();
    QVERIFY(click(form.get(), quick ? "RzBitBtn1" : "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(storedFigures(), expected);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iCarID FROM tFYMX WHERE cFB='F1' ORDER BY iPID DESC")).toLongLong(), car2);
  }

  // The odometer check compares with the vehicle saved: below 京B002's last
  // reading is refused although it is above 京A001's.
  void odometerCheckedAgainstVehicleSaved() {
    addFill(car, QDate(2024, 3, 2), 13000, 50);
    const qint64 car2 = Fixture::addCar(QStringLiteral("京B002"));
    addFill(car2, QDate(2024, 3, 5), 37600, 30);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("8"), QStringLiteral("30"), QStringLiteral("240"), QStringLiteral("20000"));
    type(f.get(), "rzbedtCode", QStringLiteral("京B002"));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("本次加油里程不能小于上次加油里程!")});
    QCOMPARE(box(f.get(), "rznedtSCLC"), QStringLiteral("37600"));
    QCOMPARE(count(QStringLiteral("tJYB")), 2);
  }

  // The save checks by value, in order, each leaving the form adding.
  void checks_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("odometer");
    QTest::addColumn<QString>("message");
    QTest::newRow("price 0.0") << "0.0" << "40" << "300" << "12400" << "单价不能为空或零!";
    QTest::newRow("price blank") << "" << "40" << "300" << "12400" << "单价不能为空或零!";
    QTest::newRow("amount 0.00") << "7.5" << "40" << "0.00" << "12400" << "金额不能为空或零!";
    QTest::newRow("quantity 0") << "7.5" << "0" << "300" << "12400" << "数量不能为空或零!";
    QTest::newRow("letters") << "7.5" << "4o" << "300" << "12400" << "数量不能为空或零!";
    QTest::newRow("odometer down") << "7.5" << "40" << "300" << "11000" << "本次加油里程不能小于上次加油里程!";
    QTest::newRow("price below zero") << "-7.5" << "40" << "300" << "12400" << "单价不能为负数!";
    QTest::newRow("amount below zero") << "7.5" << "40" << "-300" << "12400" << "金额不能为负数!";
    QTest::newRow("quantity below zero") << "7.5" << "-40" << "300" << "12400" << "数量不能为负数!";
    QTest::newRow("a cent below zero") << "7.5" << "40" << "-0.01" << "12400" << "金额不能为负数!";
  }
  void checks() {
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, money);
    QFETCH(QString, odometer);
    QFETCH(QString, message);
    auto f = open();
    fillAdd(f.get(), price, quantity, money, odometer);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), message);
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
  }

  // A negative amount never credits a card: a holder of 020201 alone adding
  // a card-paid refuelling of -500, a holder of 020202 alone changing one to
  // -500, the quick form, and the store asked directly are all refused; the
  // card, the records and the ledger stay as they were.
  void negativeAmountNeverCreditsCard() {
    const qint64 card = addCard(QStringLiteral("C900"), 300);
    const qint64 paid = addFill(car, QDate(2024, 3, 10), 12000, 10, 80, card);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                                        "VALUES (?,'2024-03-10 00:00:00','F1',80,?,'','U01')"),
                         {paid, car}));
    QVERIFY(Fixture::addUser({QStringLiteral("U1"), QStringLiteral("加油员")}));
    QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020201"), Fixture::kToUser));
    QVERIFY(Fixture::addUser({QStringLiteral("U2"), QStringLiteral("改单员")}));
    QVERIFY(Fixture::grant(QStringLiteral("U2"), QStringLiteral("020202"), Fixture::kToUser));
    const auto unchanged = [&] {
      QCOMPARE(cardBalance(card), 300.0);
      QCOMPARE(count(QStringLiteral("tJYB")), 1);
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tJYB")).toDouble(), 80.0);
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT SUM(dMoney) FROM tFYMX")).toDouble(), 80.0);
    };

    TestSession().CurUserCode = QStringLiteral("U1");
    {
      auto f = open();
      fillAdd(f.get(), QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("0"));
      QVERIFY(f->CardResult(QString::number(card)));
      type(f.get(), "rznedtMoney", QStringLiteral("-500"));
      Dlg::clearShown();
      QVERIFY(click(f.get(), "ToolButton2"));
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("金额不能为负数!")});
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
      unchanged();
    }
    TestSession().CurUserCode = QStringLiteral("U2");
    {
      auto f = open();
      QCOMPARE(f->shownKey(), paid);
      QVERIFY(click(f.get(), "ToolButton5"));
      QVERIFY(writable(f.get(), "rznedtMoney"));
      type(f.get(), "rznedtMoney", QStringLiteral("-500"));
      Dlg::clearShown();
      QVERIFY(click(f.get(), "ToolButton2"));
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("金额不能为负数!")});
      QCOMPARE(f->editMode(), QStringLiteral("编辑"));
      unchanged();
    }
    {
      TfrmJYGLQuick q(TestSession());
      q.setVehicle(QString::number(car), QStringLiteral("京A001"));
      q.show();
      q.fields().plateLeft();
      ref(&q, "rzbedtYLPZ")->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
      type(&q, "rznedtPrice", QStringLiteral("5"));
      type(&q, "rznedtMoney", QStringLiteral("-500"));
      type(&q, "rznedtQuantity", QStringLiteral("100"));
      type(&q, "rznedtJYLC", QStringLiteral("12500"));
      Dlg::clearShown();
      QVERIFY(click(&q, "RzBitBtn1"));
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("金额不能为负数!")});
      QVERIFY(q.isVisible());
      unchanged();
    }
    // The store refuses it whoever asks: an add paid by the card and an edit.
    const Daily::Store store(DailySpecs::refuelling());
    Daily::Record r;
    r.carId = car;
    r.date = QDate(2024, 3, 15);
    r.cents = -50000;
    r.values = {{QStringLiteral("cPZ"), QStringLiteral("01")}, {QStringLiteral("dMoney"), -500.0}};
    r.extra.insert(QStringLiteral("cardId"), card);
    r.extra.insert(QStringLiteral("card"), QStringLiteral("C900"));
    const Daily::Outcome added = store.add(Db(), r);
    QVERIFY(!added.ok);
    QCOMPARE(added.message, QStringLiteral("金额不能为负数!"));
    r.extra.clear();
    const Daily::Outcome edited = store.edit(Db(), paid, r);
    QVERIFY(!edited.ok);
    QCOMPARE(edited.message, QStringLiteral("金额不能为负数!"));
    unchanged();
  }

  // An amount wider than the box's format cannot be entered (the save then
  // finds no amount); the widest one it takes is stored to the cent.
  void amountsStoredExactly() {
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("12345678901.999"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("金额不能为空或零!"));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    type(f.get(), "rznedtMoney", QStringLiteral("9999999999.99"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(lastRecord().money, 9999999999.99);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tFYMX")).toDouble(), 9999999999.99);
  }

  // A failure at any statement writes nothing: record, ledger and card
  // stay as they were, and the form keeps adding.
  void failureRollsBack_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    QTest::newRow("record") << "record" << "更新加油表错误!";
    QTest::newRow("ledger") << "ledger" << "更新费用明细表错误!";
    QTest::newRow("card") << "card" << "更新加油卡余额失败!";
  }
  void failureRollsBack() {
    QFETCH(QString, step);
    QFETCH(QString, message);
    const qint64 card = addCard(QStringLiteral("C300"), 300);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("0"));
    QVERIFY(f->CardResult(QString::number(card)));
    type(f.get(), "rznedtMoney", QStringLiteral("200"));
    Daily::Store::setFailureHook([step](const QString& s) { return s == step; });
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), message);
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    QCOMPARE(count(QStringLiteral("tFYMX")), 0);
    QCOMPARE(cardBalance(card), 300.0);
    Daily::Store::setFailureHook({});
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(cardBalance(card), 100.0);
    // The delete's refund fails: nothing is deleted.
    Daily::Store::setFailureHook([](const QString& s) { return s == QLatin1String("card"); });
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("删除加油数据失败!"));
    QCOMPARE(count(QStringLiteral("tJYB")), 1);
    QCOMPARE(count(QStringLiteral("tFYMX")), 1);
    QCOMPARE(cardBalance(card), 100.0);
  }

  // The voucher: every memo holds the text of its box; a template without
  // one of the memos is refused with the print failure.
  void voucher() {
    const QString shipped = QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt/车辆加油记录单.rmf");
    const QString installed = m_db.programDir() + QStringLiteral("/rpt/车辆加油记录单.rmf");
    QByteArray tpl = TestFiles::readAll(shipped);
    QVERIFY(!tpl.isEmpty());
    QVERIFY(TestFiles::writeAll(installed, tpl, TestFiles::Dirs::Create));
    const qint64 card = addCard(QStringLiteral("C400"), 500);
    auto f = open();
    fillAdd(f.get(), QStringLiteral("7.5"), QStringLiteral("40"), QStringLiteral("0"), QStringLiteral("12400"));
    QVERIFY(f->CardResult(QString::number(card)));
    type(f.get(), "rznedtMoney", QStringLiteral("300"));
    f->findChild<QLineEdit*>(QStringLiteral("rzedtMemo"))->setText(QStringLiteral("备注文字"));
    QVERIFY(click(f.get(), "ToolButton2"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("voucher.pdf"));
    bool shown = false;
    Modal::setHook([&](QDialog* d) {
      auto* p = qobject_cast<TFrmPrint*>(d);
      shown = p && p->exportPdf(pdf);
      return int(QDialog::Accepted);
    });
    QVERIFY(click(f.get(), "ToolButton9"));
    QVERIFY(shown);
    const QString text = TestFiles::pdfText(pdf);
    for (const QString& v : {QStringLiteral("京A001"), QStringLiteral("C400"), QStringLiteral("92号汽油"),
                             QStringLiteral("2024-03-15"), QStringLiteral("300"), QStringLiteral("7.5"),
                             QStringLiteral("张三"), QStringLiteral("40"), QStringLiteral("12400"),
                             QStringLiteral("900"), QStringLiteral("中石化一站"), QStringLiteral("备注文字"),
                             QStringLiteral("蓝鹊运输公司"), QStringLiteral("车辆加油记录单")})
      QVERIFY2(text.contains(v), qPrintable(v + QStringLiteral(" not in: ") + text));

    // The total row and an empty grid cannot be printed.
    f->setCurrentRow(f->gridModel()->rowCount() - 1);
    QVERIFY(click(f.get(), "ToolButton9"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,不能打印合计行!"));

    // A template without MJYLC.
    tpl.replace("Memo MJYLC:", "Memo MJYLX:");
    TestFiles::verifyWriteAll(installed, tpl);
    f->setCurrentRow(0);
    shown = false;
    QVERIFY(click(f.get(), "ToolButton9"));
    QVERIFY(!shown);
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("打印失败,请退出后重试!"));
  }

  // The quick form: proposals for the preset vehicle, the odometer checked
  // always, the record with no card (Cardid 0) that the full form deletes.
  void quickForm() {
    addFill(car, QDate(2024, 3, 1), 12000, 40);
    const qint64 card = addCard(QStringLiteral("C500"), 300);
    auto q = std::make_unique<TfrmJYGLQuick>(TestSession());
    q->setVehicle(QString::number(car), QStringLiteral("京A001"));
    q->show();
    q->fields().plateLeft();
    QCOMPARE(box(q.get(), "rznedtSCLC"), QStringLiteral("12000"));
    QCOMPARE(box(q.get(), "rznedtSCJY"), QStringLiteral("40"));
    QVERIFY(!q->findChild<QWidget*>(QStringLiteral("EJYK")));
    ref(q.get(), "rzbedtYLPZ")->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
    q->fields().gradeLeft();
    QCOMPARE(box(q.get(), "rznedtPrice"), QStringLiteral("7.5"));
    type(q.get(), "rznedtMoney", QStringLiteral("300"));
    q->fields().priceOrMoneyLeft();
    QCOMPARE(box(q.get(), "rznedtQuantity"), QStringLiteral("40.00"));
    type(q.get(), "rznedtJYLC", QStringLiteral("11999"));
    QVERIFY(click(q.get(), "RzBitBtn1"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("本次加油里程不能小于上次加油里程!"));
    QCOMPARE(count(QStringLiteral("tJYB")), 1);
    type(q.get(), "rznedtJYLC", QStringLiteral("12400"));
    QVERIFY(click(q.get(), "RzBitBtn1"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(q->result(), int(QDialog::Accepted));
    const Stored s = lastRecord();
    QCOMPARE(s.card, qint64(0));
    QCOMPARE(s.cardJe, 0.0);
    QCOMPARE(s.cardYe, 0.0);
    QCOMPARE(s.distance, 400.0);
    QCOMPARE(s.consumption, 10.0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cHandler FROM tFYMX WHERE iPID=? AND cFB='F1'"), {s.key}).toString(), QString());
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car}).toString(), QStringLiteral("01"));

    auto f = open();
    QCOMPARE(f->shownKey(), s.key);
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("删除加油数据成功!"));
    QCOMPARE(count(QStringLiteral("tJYB")), 1);
    QCOMPARE(cardBalance(card), 300.0);
  }

  // The card picker lists "卡号:<number> 余额:<two decimals> 部门:<station>",
  // a card without a station with an empty name, on both engines.
  void cardPicker() {
    const qint64 c1 = addCard(QStringLiteral("C001"), 300);
    addCard(QStringLiteral("C002"), 12.5);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET GSYZ=NULL WHERE Card='C002'")));
    auto f = open();
    QVERIFY(click(f.get(), "ToolButton4"));
    GRefer::Settings seen;
    Modal::setHook([&](QDialog*) {
      seen = GRefer::Settings::current();
      return int(QDialog::Rejected);
    });
    ref(f.get(), "EJYK")->pickButton()->click();
    Modal::setHook({});
    QSqlQuery q(Db());
    QVERIFY2(db::run(q, GRefer::listStatement(seen)), qPrintable(GRefer::listStatement(seen)));
    QStringList names;
    QStringList keys;
    while (q.next()) {
      keys << q.value(0).toString();
      names << q.value(1).toString();
    }
    QCOMPARE(names, (QStringList{QStringLiteral("卡号:C001 余额:300.00 部门:中石化一站"), QStringLiteral("卡号:C002 余额:12.50 部门:")}));
    QCOMPARE(keys.first(), QString::number(c1));
    // The picker's search compares the name expression as text.
    const db::Stmt search = GRefer::searchStatement(seen, QString(), QStringLiteral("余额:12.5"), TestDb::usePg() ? db::Engine::PostgreSQL : db::Engine::SQLite);
    QVERIFY(db::run(q, search.sql, search.binds));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("卡号:C002 余额:12.50 部门:"));
  }

  // The quick form opens by its class name (the status board's way).
  void quickFormRegistered() {
    QVERIFY(Commands::hasForm(QStringLiteral("TfrmJYGLQuick")));
    QVERIFY(Commands::hasForm(QStringLiteral("TfrmJYGL")));
  }
};

QTEST_MAIN(TestRefuelling)
#include "tst_refuelling_db.moc"
