// The fuel-card top-up form with its two routines, and the income form, on
// both engines: balances after add, change and delete; the month lock; the
// checks and their messages; the grid positioned on the exact key; the fuel
// card form's balance edit that refuses to overwrite a balance another desk
// changed; amounts at the bound of the money columns, exact on both
// engines; refusals below zero, of amounts of zero or less, of a change at a
// month's end; the message when another program holds the database.
#include <QListView>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <sqlite3.h>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/dialect.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/cardstore.h"
#include "masterdata/frmjyk.h"
#include "operations/frmcardcz.h"
#include "operations/dailyspecs.h"
#include "operations/frminmoney.h"
#include "operations/incomestore.h"
#include "operations/topupstore.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

using namespace RecordForms;

namespace {

TReferenceEdit* ref(QWidget* f, const char* name) { return f->findChild<TReferenceEdit*>(QLatin1String(name)); }

struct CardState {
  double je = 0, ljje = 0;
};
CardState card(qint64 id) {
  QSqlQuery q(Db());
  CardState s;
  if (db::run(q, QStringLiteral("SELECT JE,LJJE FROM tCard WHERE ID=?"), {id}) && q.next()) {
    s.je = q.value(0).toDouble();
    s.ljje = q.value(1).toDouble();
  }
  return s;
}
double topUpYe(qint64 id) { return db::scalar(Db(), QStringLiteral("SELECT YE FROM tCardCZ WHERE id=?"), {id}).toDouble(); }
int count(const QString& table) { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

qint64 addCard(const QString& number, double balance) {
  return db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES (?,?,'P01','',?,0,'')"),
                                {number, QStringLiteral("2024-01-01 00:00:00"), balance}, QStringLiteral("ID"));
}

std::unique_ptr<TFrmCardCZ> openTopUps() {
  auto f = std::make_unique<TFrmCardCZ>(TestSession());
  f->Enable_false();
  f->loadCard();
  f->ShowData(QString(), QString());
  f->show();
  return f;
}

void chooseCard(TFrmCardCZ* f, const QString& number) {
  auto* panel = f->findChild<VehicleListPanel*>(QStringLiteral("CardPanel"));
  panel->locateBox()->setText(number);
  panel->locate();
}

QVariantList topUpArgs(const QString& op, qint64 key, qint64 card, const QString& date, const QString& amount) {
  return {op, QString::number(key), QString::number(card), date, amount, QStringLiteral("P01"), QString()};
}
qint64 cents(const QVariant& v) { return db::money::centsOf(v); }
qint64 topUpCents(qint64 id) { return cents(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCardCZ WHERE id=?"), {id})); }
qint64 cardCents(qint64 id) { return cents(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {id})); }
QString lastShown() {
  const QStringList shown = Dlg::shownTexts();
  return shown.isEmpty() ? QString() : shown.last();
}
qint64 lastTopUp() { return db::scalar(Db(), QStringLiteral("SELECT MAX(id) FROM tCardCZ")).toLongLong(); }

}  // namespace

class TestTopUpIncome : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::clearShown();
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));  // the grade refuelled
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // Add, change and delete in the current month: JE, LJJE and the row's YE
  // stay consistent; the grid stays on the saved top-up, by its exact key.
  void topUpAddChangeDelete() {
    const qint64 c = addCard(QStringLiteral("C001"), 100);
    addCard(QStringLiteral("C002"), 0);
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C001"));
    QCOMPARE(f->cardKey(), QString::number(c));
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("0"));
    QCOMPARE(box(f.get(), "EDT"), QStringLiteral("2024-03-15"));
    type(f.get(), "INJE", QStringLiteral("50.5"));
    ref(f.get(), "ejbr")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    type(f.get(), "eremark", QStringLiteral("第一次"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    const qint64 first = db::scalar(Db(), QStringLiteral("SELECT MAX(id) FROM tCardCZ")).toLongLong();
    QCOMPARE(card(c).je, 150.5);
    QCOMPARE(card(c).ljje, 50.5);
    QCOMPARE(topUpYe(first), 150.5);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCardCZ WHERE id=?"), {first}).toString(), QStringLiteral("第一次"));

    // Ten more top-ups, so that keys 1 and 1x exist: the grid must come back
    // to the exact key of the one changed.
    for (int i = 0; i < 10; ++i)
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                   {QStringLiteral("1"), QStringLiteral("0"), QString::number(c), QStringLiteral("2024-03-16"),
                                    QStringLiteral("1"), QStringLiteral("P01"), QString()}));
    QCOMPARE(card(c).je, 160.5);
    f->ShowData(QString::number(c), QString::number(first));
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(writable(f.get(), "INJE"));
    type(f.get(), "INJE", QStringLiteral("20"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 130.0);
    QCOMPARE(card(c).ljje, 30.0);
    QCOMPARE(topUpYe(first), 120.0);
    QCOMPARE(f->gridModel()->text(f->currentRow(), QStringLiteral("id")), QString::number(first));

    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 110.0);
    QCOMPARE(card(c).ljje, 10.0);
    QCOMPARE(count(QStringLiteral("tCardCZ")), 10);
  }

  // A top-up dated last month: its amount is read-only on edit (a change
  // keeps it) and it cannot be deleted. A new one dated last month is sent
  // with op "-1" and still credits the card.
  void topUpMonthLock() {
    const qint64 c = addCard(QStringLiteral("C010"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                 {QStringLiteral("-1"), QStringLiteral("0"), QString::number(c), QStringLiteral("2024-02-10"),
                                  QStringLiteral("80"), QStringLiteral("P01"), QString()}));
    QCOMPARE(card(c).je, 80.0);
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C010"));
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(!writable(f.get(), "INJE"));
    type(f.get(), "eremark", QStringLiteral("补记"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(card(c).je, 80.0);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,当前充值记录已月结不能删除!"));
    QCOMPARE(count(QStringLiteral("tCardCZ")), 1);

    // The routine ignores an amount sent with another op than "1".
    const QString id = db::scalar(Db(), QStringLiteral("SELECT id FROM tCardCZ")).toString();
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                 {QStringLiteral("-1"), id, QString::number(c), QStringLiteral("2024-02-10"),
                                  QStringLiteral("999"), QStringLiteral("P01"), QStringLiteral("x")}));
    QCOMPARE(card(c).je, 80.0);

    // A back-dated new top-up through the form.
    QVERIFY(click(f.get(), "ToolButton4"));
    f->findChild<TNullableDateEdit*>(QStringLiteral("EDT"))->setDate(QDate(2024, 2, 20));
    type(f.get(), "INJE", QStringLiteral("20"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 100.0);
    QCOMPARE(card(c).ljje, 100.0);
  }

  // A card without top-ups chosen after another card's top-up was shown:
  // nothing can be deleted or changed (the other card's top-up stays).
  void topUpOfAnotherCardUntouched() {
    const qint64 c1 = addCard(QStringLiteral("C050"), 0);
    addCard(QStringLiteral("C060"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                 {QStringLiteral("1"), QStringLiteral("0"), QString::number(c1), QStringLiteral("2024-03-10"),
                                  QStringLiteral("30"), QString(), QString()}));
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C050"));
    chooseCard(f.get(), QStringLiteral("C060"));
    QCOMPARE(box(f.get(), "EJYK"), QStringLiteral("C060"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("当前无数据,不能删除!"));
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(count(QStringLiteral("tCardCZ")), 1);
    QCOMPARE(card(c1).je, 30.0);
    // A top-up added now goes to the card shown.
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "INJE", QStringLiteral("5"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE Card='C060'")).toDouble(), 5.0);
  }

  // The save's checks, in order; a failing routine keeps the mode.
  void topUpChecks_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("no date") << true << "" << "10" << "对不起充值日期不能为空!";
    QTest::newRow("bad date") << true << "2024-02-30" << "10" << "对不起充值日期不正确!";
    QTest::newRow("no amount") << true << "2024-03-15" << "" << "对不起充值金额不能为空!";
    QTest::newRow("zero refused") << true << "2024-03-15" << "0" << "对不起充值金额必须大于0!";
    QTest::newRow("negative refused") << true << "2024-03-15" << "-1500" << "对不起充值金额必须大于0!";
    QTest::newRow("letters refused") << true << "2024-03-15" << "12a" << "对不起充值金额不正确!";
    QTest::newRow("14 whole digits refused") << true << "2024-03-15" << "10000000000000"
                                             << "对不起,金额超出范围(整数部分最多13位)!";
    QTest::newRow("rounds up to the bound, refused") << true << "2024-03-15" << "9999999999999.995"
                                                     << "对不起,金额超出范围(整数部分最多13位)!";
    QTest::newRow("saved") << true << "2024-03-15" << "7.25" << "操作成功!";
    QTest::newRow("third decimal rounds half up") << true << "2024-03-15" << "10.005" << "操作成功!";
    // Amounts whose nearest double lies just below the cent.
    QTest::newRow("0.29") << true << "2024-03-15" << "0.29" << "操作成功!";
    QTest::newRow("1.15") << true << "2024-03-15" << "1.15" << "操作成功!";
    QTest::newRow("4.35") << true << "2024-03-15" << "4.35" << "操作成功!";
    QTest::newRow("100.29") << true << "2024-03-15" << "100.29" << "操作成功!";
  }
  void topUpChecks() {
    QFETCH(bool, chosen);
    QFETCH(QString, date);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    const qint64 c = addCard(QStringLiteral("C020"), 10);
    auto f = openTopUps();
    if (chosen) chooseCard(f.get(), QStringLiteral("C020"));
    QVERIFY(click(f.get(), "ToolButton4"));
    f->findChild<QLineEdit*>(QStringLiteral("EDT"))->setText(date);
    // Set, not typed: the box's own checks keep a sign, a third decimal and
    // an eleventh whole digit out while typing; the save checks again.
    f->findChild<QLineEdit*>(QStringLiteral("INJE"))->setText(amount);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), message);
    if (message == QStringLiteral("操作成功!")) {
      qint64 typed = 0;
      QCOMPARE(db::money::parse(amount, &typed), db::money::Parsed::Ok);
      QCOMPARE(cardCents(c), 1000 + typed);
      QCOMPARE(topUpCents(lastTopUp()), typed);
      // The balance after the top-up, as the routine worked it out.
      QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT YE FROM tCardCZ WHERE id=?"), {lastTopUp()})), 1000 + typed);
      QCOMPARE(f->EditMode, QString());
    } else {
      QCOMPARE(f->EditMode, QStringLiteral("增加"));
      QCOMPARE(count(QStringLiteral("tCardCZ")), 0);
    }
  }

  // 添加 with no card shown (none chosen, no top-ups loaded) is refused at
  // once, as the record forms refuse 添加 without a vehicle: the card box
  // is never typed into, so the entry could never be saved.
  void topUpAddNeedsACard() {
    addCard(QStringLiteral("C021"), 10);
    auto f = openTopUps();
    QCOMPARE(box(f.get(), "EJYK"), QString());
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(lastShown(), QStringLiteral("对不起卡号不能为空!"));
    QCOMPARE(f->EditMode, QString());
    QVERIFY(!writable(f.get(), "INJE"));
    chooseCard(f.get(), QStringLiteral("C021"));
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(f->EditMode, QStringLiteral("增加"));
  }

  // The routines refuse what the form refuses: an amount of zero or below,
  // a change under another card's key; 10.005 is 10.01, never 10.00.
  void topUpRoutineRefusals_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("change");      // change the existing top-up, else add
    QTest::addColumn<bool>("otherCard");   // under the other card's key
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal");  // empty: a failure without a message
    QTest::addColumn<qint64>("stored");    // the top-up's amount after; -1 no new one
    QTest::newRow("add negative") << "1" << false << false << "-1500" << "对不起充值金额必须大于0!" << qint64(-1);
    QTest::newRow("add zero") << "1" << false << false << "0.00" << "对不起充值金额必须大于0!" << qint64(-1);
    QTest::newRow("add back-dated negative") << "-1" << false << false << "-3" << "对不起充值金额必须大于0!" << qint64(-1);
    QTest::newRow("change to negative") << "1" << true << false << "-20" << "对不起充值金额必须大于0!" << qint64(5000);
    QTest::newRow("change under another card") << "1" << true << true << "60" << "" << qint64(5000);
    QTest::newRow("add 10.005") << "1" << false << false << "10.005" << "" << qint64(1001);
    QTest::newRow("change to 10.005") << "1" << true << false << "10.005" << "" << qint64(1001);
    QTest::newRow("add 14 whole digits") << "1" << false << false << "12345678901234" << db::money::tooLarge() << qint64(-1);
  }
  void topUpRoutineRefusals() {
    QFETCH(QString, op);
    QFETCH(bool, change);
    QFETCH(bool, otherCard);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    QFETCH(qint64, stored);
    const qint64 c = addCard(QStringLiteral("C070"), 0);
    const qint64 other = addCard(QStringLiteral("C071"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", "50")));
    const qint64 existing = lastTopUp();
    QString error;
    const bool ok = db::procedures::call(
        Db(), QStringLiteral("prCardCZAddCha"),
        topUpArgs(op, change ? existing : 0, otherCard ? other : c, QStringLiteral("2024-03-12"), amount), nullptr, &error);
    const bool saved = refusal.isEmpty() && stored > 0 && !otherCard;
    QCOMPARE(ok, saved);
    if (!ok) QCOMPARE(db::procedures::refusalOf(error), refusal);
    QCOMPARE(cardCents(other), qint64(0));
    if (change) {
      QCOMPARE(topUpCents(existing), stored);
      QCOMPARE(cardCents(c), stored);
    } else if (saved) {
      QCOMPARE(topUpCents(lastTopUp()), stored);
      QCOMPARE(cardCents(c), 5000 + stored);
    } else {
      QCOMPARE(lastTopUp(), existing);
      QCOMPARE(cardCents(c), qint64(5000));
    }
  }

  // Amounts at the bound of the money columns (13 whole digits) are stored
  // and read back to the cent on both engines, on every path that writes
  // money: the top-up, the card's balance, income, a refuelling with its
  // ledger row. One cent more is refused, never rounded.
  void amountAtTheBound() {
    const qint64 bound = 999999999999999;  // 9,999,999,999,999.99
    const QString text = QStringLiteral("9999999999999.99");
    qint64 parsed = 0;
    QCOMPARE(db::money::parse(text, &parsed), db::money::Parsed::Ok);
    QCOMPARE(parsed, bound);
    QCOMPARE(db::money::parse(QStringLiteral("-") + text, &parsed), db::money::Parsed::Ok);
    QCOMPARE(db::money::parse(QStringLiteral("10000000000000"), &parsed), db::money::Parsed::TooLarge);
    QCOMPARE(db::money::parse(QStringLiteral("90071992547409.93"), &parsed), db::money::Parsed::TooLarge);
    QCOMPARE(db::money::parse(QStringLiteral("0009999999999999.99"), &parsed), db::money::Parsed::Ok);

    // The top-up and the card it credits.
    const qint64 c = addCard(QStringLiteral("C080"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", text)));
    QCOMPARE(topUpCents(lastTopUp()), bound);
    QCOMPARE(cardCents(c), bound);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT ") + db::Dialect::of(Db()).moneyText(QStringLiteral("JE")) +
                                  QStringLiteral(" FROM tCard WHERE ID=?"), {c}).toString(),
             text);
    // A top-up the card's balance could no longer hold is refused.
    QString error;
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", "0.01"),
                                  nullptr, &error));
    QCOMPARE(db::procedures::refusalOf(error), db::money::tooLarge());
    QCOMPARE(cardCents(c), bound);

    // The card's own balance (never below zero).
    db::ProcResult r;
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardAddCha"),
                                 {QStringLiteral("0"), QStringLiteral("C081"), QStringLiteral("2024-01-01"), QString(),
                                  QString(), text, QString()}, &r));
    QCOMPARE(cardCents(r.rows.at(0).at(0).toLongLong()), bound);

    // Income and its commission.
    const qint64 car = Fixture::addCar(QStringLiteral("京A080"));
    Income::Values v;
    v.carId = car;
    v.date = QDate(2024, 3, 1);
    v.handled = v.date;
    v.kind = QStringLiteral("31");
    v.cents = bound;
    v.commission = bound - 1;
    const qint64 income = Income::add(Db(), v);
    QVERIFY(income > 0);
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tInMoney WHERE AutoID=?"), {income})), bound);
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT DriverSR FROM tInMoney WHERE AutoID=?"), {income})), bound - 1);

    // A refuelling without a card, and its ledger row.
    Daily::Record rec;
    rec.carId = car;
    rec.date = QDate(2024, 3, 15);
    bool ok = false;
    rec.cents = Daily::parseCents(text, &ok);
    QVERIFY(ok);
    rec.values = {{QStringLiteral("cPZ"), QStringLiteral("01")}, {QStringLiteral("dMoney"), db::money::param(rec.cents)}};
    const Daily::Outcome saved = Daily::Store(DailySpecs::refuelling()).add(Db(), rec);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tJYB WHERE AutoID=?"), {saved.key})), bound);
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tFYMX WHERE iPID=? AND cFB='F1'"), {saved.key})),
             bound);
    Daily::parseCents(QStringLiteral("10000000000000.00"), &ok);
    QVERIFY(!ok);
    QVERIFY(Daily::tooLarge(QStringLiteral("10000000000000.00")));

    // The income form refuses one cent beyond, with the message.
    auto f = std::make_unique<TFrmInMoney>(TestSession());
    f->show();
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    QVERIFY(click(f.get(), "ToolButton4"));
    ref(f.get(), "SRFB")->setReference(QStringLiteral("31"), QStringLiteral("运费"));
    f->findChild<QLineEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("10000000000000"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), db::money::tooLarge());
    QCOMPARE(count(QStringLiteral("tInMoney")), 1);
  }

  // Deleting a top-up, or lowering it, by more than the card still holds
  // (the money was spent) is refused with the card's balance, as a
  // refuelling the balance does not cover is; within the balance it goes.
  void topUpBelowZeroRefused() {
    const qint64 c = addCard(QStringLiteral("C090"), 0);
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C090"));
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "INJE", QStringLiteral("500"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    const qint64 id = lastTopUp();
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=JE-399.5 WHERE ID=?"), {c}));  // spent: 100.50 left
    const QString refusal = QStringLiteral("对不起加油卡: C090 当前余额:100.5 元.");

    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), refusal);
    QCOMPARE(topUpCents(id), qint64(50000));
    QCOMPARE(cardCents(c), qint64(10050));

    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "INJE", QStringLiteral("399.49"));  // takes 100.51 off
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), refusal);
    QCOMPARE(f->EditMode, QStringLiteral("编辑"));
    QCOMPARE(topUpCents(id), qint64(50000));
    QCOMPARE(cardCents(c), qint64(10050));

    type(f.get(), "INJE", QStringLiteral("399.5"));  // takes exactly 100.50 off
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(topUpCents(id), qint64(39950));
    QCOMPARE(cardCents(c), qint64(0));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT LJJE FROM tCard WHERE ID=?"), {c})), qint64(39950));
  }

  // Editing began on the 31st at 23:59 with the amount writable; the save
  // comes at 00:01 on the 1st, when the top-up lies in the month before: the
  // change of amount is refused (never "操作成功!" for an amount that stays),
  // the mode and the typed amount stay. A change of the remark alone goes.
  void topUpMonthEndChangeRefused() {
    Clock::set(QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
    const qint64 c = addCard(QStringLiteral("C100"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-31", "1000")));
    const qint64 id = lastTopUp();
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C100"));
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(writable(f.get(), "INJE"));
    type(f.get(), "INJE", QStringLiteral("777"));
    Clock::set(QDateTime(QDate(2024, 4, 1), QTime(0, 1)));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,当前充值记录已月结不能修改金额!")});
    QCOMPARE(f->EditMode, QStringLiteral("编辑"));
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("777"));
    QCOMPARE(topUpCents(id), qint64(100000));
    QCOMPARE(cardCents(c), qint64(100000));

    type(f.get(), "INJE", QStringLiteral("1000"));
    type(f.get(), "eremark", QStringLiteral("月末补注"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCardCZ WHERE id=?"), {id}).toString(),
             QStringLiteral("月末补注"));
    QCOMPARE(topUpCents(id), qint64(100000));
  }

  // Another program holds the database (a long write) while a save waits:
  // the save fails with the busy text rather than "操作失败!" or a table's
  // failure text, and writes nothing.
  void busyDatabase_data() {
    QTest::addColumn<QString>("save");
    QTest::newRow("top-up change") << "top-up";
    QTest::newRow("top-up delete") << "top-up delete";
    QTest::newRow("income") << "income";
    QTest::newRow("refuelling with a card") << "refuelling";
  }
  void busyDatabase() {
    QFETCH(QString, save);
    const qint64 c = addCard(QStringLiteral("C110"), 100);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", "40")));
    const qint64 topUp = lastTopUp();
    const qint64 car = Fixture::addCar(QStringLiteral("京A110"));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    Income::Values v;
    v.carId = car;
    v.date = v.handled = QDate(2024, 3, 1);
    v.kind = QStringLiteral("31");
    v.cents = 1000;
    QVERIFY(Income::add(Db(), v) > 0);
    const bool pg = TestDb::usePg();
    // This desk waits a short while for locks (the program's wait, made short).
    if (pg)
      QVERIFY(db::exec(Db(), QStringLiteral("SET lock_timeout = 300")));
    else
      sqlite3_busy_timeout(db::Dialect::of(Db()).embeddedHandle(Db()), 300);

    // The other program's long write: on the rows the saves need.
    QString openError;
    db::ScopedConnection other(m_db.params(), &openError);
    QVERIFY2(other.isOpen(), qPrintable(openError));
    auto hold = std::make_unique<db::Transaction>(other.db());
    QVERIFY(hold->ok());
    QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tCard SET Remark='x' WHERE ID=?"), {c}));
    QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tCardCZ SET Remark='x' WHERE id=?"), {topUp}));
    QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tInMoney SET cMemo='x'")));

    Dlg::clearShown();
    if (save.startsWith(QLatin1String("top-up"))) {
      auto f = openTopUps();
      chooseCard(f.get(), QStringLiteral("C110"));
      if (save == QLatin1String("top-up")) {
        QVERIFY(click(f.get(), "ToolButton5"));
        type(f.get(), "INJE", QStringLiteral("45"));
        QVERIFY(click(f.get(), "ToolButton2"));
      } else {
        QVERIFY(click(f.get(), "ToolButton6"));
      }
    } else if (save == QLatin1String("income")) {
      auto f = std::make_unique<TFrmInMoney>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton5"));
      type(f.get(), "rznedtMoney", QStringLiteral("12"));
      QVERIFY(click(f.get(), "ToolButton2"));
    } else {
      Daily::Record rec;
      rec.carId = car;
      rec.date = QDate(2024, 3, 15);
      rec.cents = 1000;
      rec.values = {{QStringLiteral("cPZ"), QStringLiteral("01")}, {QStringLiteral("dMoney"), db::money::param(1000)}};
      rec.extra = {{QStringLiteral("cardId"), c}, {QStringLiteral("card"), QStringLiteral("C110")}};
      const Daily::Outcome o = Daily::Store(DailySpecs::refuelling()).add(Db(), rec);
      QVERIFY(!o.ok);
      Dlg::info(o.message);
    }
    QCOMPARE(lastShown(), QStringLiteral("另一工作站或程序正在使用数据库,请稍后再试!"));
    QCOMPARE(lastShown(), db::busyText());
    hold->rollback();
    hold.reset();
    db::forgetStatements(other.db().connectionName());
    QCOMPARE(topUpCents(topUp), qint64(4000));
    QCOMPARE(cardCents(c), qint64(14000));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tInMoney"))), qint64(1000));
    QCOMPARE(count(QStringLiteral("tJYB")), 0);
    // Once the other program is done, the same save goes through.
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", topUp, c, "2024-03-10", "45")));
    QCOMPARE(cardCents(c), qint64(14500));
  }

  // An income record another workstation deleted while this one was
  // changing it: the save says so (no row was changed), nothing comes back.
  void incomeChangedAfterOtherDeskDeleted() {
    const qint64 car = Fixture::addCar(QStringLiteral("京A120"));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    Income::Values v;
    v.carId = car;
    v.date = v.handled = QDate(2024, 3, 1);
    v.kind = QStringLiteral("31");
    v.cents = 1000;
    const qint64 key = Income::add(Db(), v);
    QVERIFY(key > 0);
    auto f = std::make_unique<TFrmInMoney>(TestSession());
    f->show();
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rznedtMoney", QStringLiteral("12"));
    QString openError;
    db::ScopedConnection other(m_db.params(), &openError);
    QVERIFY2(other.isOpen(), qPrintable(openError));
    QVERIFY(Income::remove(other.db(), key));
    db::forgetStatements(other.db().connectionName());
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!"));
    QCOMPARE(count(QStringLiteral("tInMoney")), 0);
    bool gone = false;
    QVERIFY(!Income::edit(Db(), key, v, &gone));
    QVERIFY(gone);
  }

  // A routine that fails (the card deleted meanwhile): "操作失败!", the
  // mode and entries stay, nothing is written.
  void topUpFailureKeepsMode() {
    const qint64 c = addCard(QStringLiteral("C030"), 10);
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C030"));
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "INJE", QStringLiteral("10"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET Card='C031' WHERE ID=?"), {c}));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起卡号不存在,请选创建卡号: C030 "));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET Card='C030' WHERE ID=?"), {c}));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCard WHERE ID=?"), {c}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C030',0,0)")));
    // The form names the card by its number, so the new card with that number gets it.
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    // Unknown keys and ops are refused by the routines.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCarCZDel"), {QStringLiteral("1"), QStringLiteral("999")}));
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCarCZDel"), {QStringLiteral("2"), QStringLiteral("1")}));
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                  {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("999"), QStringLiteral("2024-03-01"),
                                   QStringLiteral("5"), QString(), QString()}));
  }

  // The fuel-card form writes a balance typed on the screen only while the
  // card still holds the balance it showed; a top-up saved meanwhile is kept
  // and the edit refused with its message.
  void cardFormBalanceEditIsConditional() {
    const qint64 c = addCard(QStringLiteral("C040"), 100);
    auto f = std::make_unique<TFrmJYK>(TestSession());
    f->Enable_false();
    f->loadCard();
    f->ShowData(QString());
    f->show();
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "INJE", QStringLiteral("90"));
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                 {QStringLiteral("1"), QStringLiteral("0"), QString::number(c), QStringLiteral("2024-03-15"),
                                  QStringLiteral("50"), QString(), QString()}));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,该加油卡的余额已被其他用户修改,请核对后重新编辑!"));
    QCOMPARE(card(c).je, 150.0);
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("150"));
    // Now loaded afresh: the edit goes through.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "INJE", QStringLiteral("140"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 140.0);
    // A change of the remark alone leaves a balance changed meanwhile alone.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "eremark", QStringLiteral("换备注"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=JE-40 WHERE ID=?"), {c}));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 100.0);
  }

  // A stored amount read back in cents rounds to the nearest cent: the
  // doubles of these amounts lie just below the cent (0.29 is
  // 0.28999999999999998...). Read as the engine gives it back, and as a
  // double.
  void storedAmountsReadToTheCent_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("want");
    QTest::newRow("0.29") << "0.29" << qint64(29);
    QTest::newRow("1.15") << "1.15" << qint64(115);
    QTest::newRow("4.35") << "4.35" << qint64(435);
    QTest::newRow("100.29") << "100.29" << qint64(10029);
    QTest::newRow("-0.29") << "-0.29" << qint64(-29);
    QTest::newRow("-100.29") << "-100.29" << qint64(-10029);
    QTest::newRow("the largest amount") << "9999999999999.99" << qint64(999999999999999);
  }
  void storedAmountsReadToTheCent() {
    QFETCH(QString, amount);
    QFETCH(qint64, want);
    QCOMPARE(db::money::centsOf(QVariant(amount.toDouble())), want);
    const qint64 c = addCard(QStringLiteral("C200"), 0);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=? WHERE ID=?"), {amount, c}));
    QCOMPARE(cardCents(c), want);
    QCOMPARE(db::money::centsOf(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {c}).toDouble()),
             want);
  }

  // Desk A shows a top-up of 1000; desk B, on its own connection, changes it
  // to 800. A's save (a new remark, or a new amount) is refused with the
  // stale-record message and writes nothing: B's 800 stays and the card is
  // credited with 800 alone. B's change either was committed before A saved
  // or is committed while A's save waits for it.
  void topUpChangedByAnotherDesk_data() {
    QTest::addColumn<bool>("whileWaiting");
    QTest::addColumn<QString>("amountOnA");  // empty: A changes the remark only
    QTest::newRow("remark only") << false << "";
    QTest::newRow("amount too") << false << "900";
    QTest::newRow("same amount typed again") << false << "1000";
    QTest::newRow("remark only, B commits while A waits") << true << "";
  }
  void topUpChangedByAnotherDesk() {
    QFETCH(bool, whileWaiting);
    QFETCH(QString, amountOnA);
    const qint64 c = addCard(QStringLiteral("C210"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", "1000")));
    const qint64 id = lastTopUp();
    auto f = openTopUps();
    chooseCard(f.get(), QStringLiteral("C210"));
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("1000"));
    type(f.get(), "eremark", QStringLiteral("A的备注"));
    if (!amountOnA.isEmpty()) type(f.get(), "INJE", amountOnA);

    const db::Params params = m_db.params();
    const bool pg = TestDb::usePg();
    QString openError, onB;
    std::atomic<bool> held{false}, waiting{false};
    std::atomic<qint64> backendA{0};
    if (pg) backendA = db::scalar(Db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    // Desk B: the change to 800, committed at once or held until A waits.
    auto deskB = [&] {
      db::ScopedConnection other(params, &openError);
      if (!other.isOpen()) {
        held = true;
        return;
      }
      {
        db::Transaction t(other.db());
        TopUp::Values v;
        v.op = QStringLiteral("1");
        v.key = QString::number(id);
        v.card = QString::number(c);
        v.date = QStringLiteral("2024-03-10");
        v.amount = QStringLiteral("800");
        v.handler = QStringLiteral("P01");
        v.remark = QStringLiteral("B的备注");
        v.loadedAmount = QStringLiteral("1000");
        const TopUp::Outcome o = TopUp::save(other.db(), v);
        onB = o.ok ? QStringLiteral("ok") : o.message;
        held = true;
        // Until A waits for this desk (bounded).
        for (int i = 0; whileWaiting && i < 1000 && !waiting; ++i) {
          QThread::msleep(10);
          if (pg)
            waiting = db::scalar(other.db(), QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"),
                                 {qlonglong(backendA)})
                          .toInt() > 0;
        }
        if (o.ok) t.commit();
      }
      db::forgetStatements(other.db().connectionName());
    };
    std::unique_ptr<QThread> b(QThread::create(deskB));
    if (whileWaiting) {
      if (!pg)
        sqlite3_busy_handler(
            db::Dialect::of(Db()).embeddedHandle(Db()),
            [](void* flag, int calls) -> int {
              static_cast<std::atomic<bool>*>(flag)->store(true);
              if (calls > 1000) return 0;
              sqlite3_sleep(10);
              return 1;
            },
            &waiting);
      b->start();
      while (!held) QThread::msleep(5);
    } else {
      b->start();
      QVERIFY(b->wait(30000));
    }
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));  // A's save
    QVERIFY(b->wait(30000));
    if (whileWaiting && !pg) sqlite3_busy_timeout(db::Dialect::of(Db()).embeddedHandle(Db()), 5000);
    QVERIFY2(openError.isEmpty(), qPrintable(openError));
    QCOMPARE(onB, QStringLiteral("ok"));
    if (whileWaiting) QVERIFY(waiting);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,该记录已被其他用户修改,请刷新后再操作!")});
    QCOMPARE(topUpCents(id), qint64(80000));
    QCOMPARE(cardCents(c), qint64(80000));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT LJJE FROM tCard WHERE ID=?"), {c})), qint64(80000));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT YE FROM tCardCZ WHERE id=?"), {id})), qint64(80000));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCardCZ WHERE id=?"), {id}).toString(),
             QStringLiteral("B的备注"));
    // The form shows the top-up as it is now; changed again from there, it saves.
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("800"));
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "eremark", QStringLiteral("A的备注"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(topUpCents(id), qint64(80000));
    QCOMPARE(cardCents(c), qint64(80000));
  }

  // The routine itself: a change under a loaded amount the top-up no longer
  // holds is refused, whatever it changes; under the amount it holds, it goes.
  void topUpRoutineStaleAmount_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("after");
    QTest::newRow("loaded as stored") << "1" << "50" << "60" << false << qint64(6000);
    QTest::newRow("loaded as stored, other spelling") << "1" << "50.000" << "60" << false << qint64(6000);
    QTest::newRow("loaded stale, amount kept") << "1" << "40" << "40" << true << qint64(5000);
    QTest::newRow("loaded stale, amount changed") << "1" << "40" << "60" << true << qint64(5000);
    QTest::newRow("loaded stale, last month") << "-1" << "40" << "40" << true << qint64(5000);
  }
  void topUpRoutineStaleAmount() {
    QFETCH(QString, op);
    QFETCH(QString, loaded);
    QFETCH(QString, amount);
    QFETCH(bool, refused);
    QFETCH(qint64, after);
    const qint64 c = addCard(QStringLiteral("C220"), 0);
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), topUpArgs("1", 0, c, "2024-03-10", "50")));
    const qint64 id = lastTopUp();
    QVariantList args = topUpArgs(op, id, c, "2024-03-10", amount);
    args[6] = QStringLiteral("新备注");
    args << loaded;
    QString error;
    QCOMPARE(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"), args, nullptr, &error), !refused);
    if (refused) QCOMPARE(db::procedures::refusalOf(error), db::procedures::staleRecord());
    QCOMPARE(topUpCents(id), after);
    QCOMPARE(cardCents(c), after);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCardCZ WHERE id=?"), {id}).toString(),
             refused ? QString() : QStringLiteral("新备注"));
  }

  // The fuel-card form and its routine refuse a balance below zero where it
  // would be written (a new card, a balance changed on the screen), with the
  // card's message; nothing is written. A card that holds a balance below
  // zero already keeps it through a change of its remark.
  void cardBalanceBelowZeroRefused_data() {
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("refused");
    QTest::newRow("new card, -100") << true << "-100" << true;
    QTest::newRow("new card, -0.01") << true << "-0.01" << true;
    QTest::newRow("new card, 0") << true << "0" << false;
    QTest::newRow("edited to -100") << false << "-100" << true;
    QTest::newRow("edited to 0") << false << "0" << false;
  }
  void cardBalanceBelowZeroRefused() {
    QFETCH(bool, adding);
    QFETCH(QString, balance);
    QFETCH(bool, refused);
    const qint64 existing = addCard(QStringLiteral("C300"), 50);
    auto f = std::make_unique<TFrmJYK>(TestSession());
    f->Enable_false();
    f->loadCard();
    f->ShowData(QString());
    f->show();
    QVERIFY(click(f.get(), adding ? "ToolButton4" : "ToolButton5"));
    if (adding) type(f.get(), "EJYK", QStringLiteral("C301"));
    type(f.get(), "INJE", balance);
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    const QString number = adding ? QStringLiteral("C301") : QStringLiteral("C300");
    if (refused) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起加油卡: ") + number + QStringLiteral(" 当前金额不能小于0!")});
      QCOMPARE(f->EditMode, adding ? QStringLiteral("增加") : QStringLiteral("编辑"));
      QCOMPARE(box(f.get(), "INJE"), balance);
      QCOMPARE(count(QStringLiteral("tCard")), 1);
      QCOMPARE(cardCents(existing), qint64(5000));
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
      QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE Card=?"), {number})), qint64(0));
    }

    // The routine, called as the form calls it: create, change with and
    // without the loaded balance.
    QString error;
    db::ProcResult r;
    const bool created = db::procedures::call(
        Db(), QStringLiteral("prCardAddCha"),
        {QStringLiteral("0"), QStringLiteral("C302"), QStringLiteral("2024-01-01"), QString(), QString(), balance, QString()},
        &r, &error);
    QCOMPARE(created, !refused);
    if (refused) QCOMPARE(db::procedures::refusalOf(error), QStringLiteral("对不起加油卡: C302 当前金额不能小于0!"));
    for (const QVariantList& change :
         {QVariantList{QString::number(existing), QStringLiteral("C300"), QStringLiteral("2024-01-01"), QString(), QString(),
                       balance, QString()},
          QVariantList{QString::number(existing), QStringLiteral("C300"), QStringLiteral("2024-01-01"), QString(), QString(),
                       balance, QString(), QStringLiteral("50")}}) {
      error.clear();
      QCOMPARE(db::procedures::call(Db(), QStringLiteral("prCardAddCha"), change, nullptr, &error), !refused);
      if (refused) {
        QCOMPARE(db::procedures::refusalOf(error), QStringLiteral("对不起加油卡: C300 当前金额不能小于0!"));
        QCOMPARE(cardCents(existing), qint64(5000));
      }
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=50 WHERE ID=?"), {existing}));
    }

    // A balance below zero already stored (older data) stays through a
    // change of the remark alone.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=-12.5 WHERE ID=?"), {existing}));
    if (!f->EditMode.isEmpty()) QVERIFY(click(f.get(), "ToolButton1"));
    f->ShowData(QString());
    f->cardChosen(QString::number(existing));
    QCOMPARE(box(f.get(), "EJYK"), QStringLiteral("C300"));
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("-12.5"));
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "eremark", QStringLiteral("旧卡"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(cardCents(existing), qint64(-1250));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Remark FROM tCard WHERE ID=?"), {existing}).toString(),
             QStringLiteral("旧卡"));
  }

  // --- by keys alone: the grid's cursor is the record -----------------------

  // Top-ups 1000, 300 and 500 of one card. Tab into the grid, Down: the
  // detail shows the row under the cursor; F2 enters the amount with its
  // text selected, so 350 typed replaces 300 on that top-up only, and 1000
  // typed over 1000 stays 1000. 放弃 after typing 3501000 into a new one
  // shows the stored top-up again: F2 + Ctrl+S then writes nothing typed.
  // 删除 after Down deletes the top-up under the cursor.
  void topUpByKeys() {
    const qint64 c = addCard(QStringLiteral("C001"), 0);
    for (const char* amount : {"1000", "300", "500"})
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                   topUpArgs(QStringLiteral("1"), 0, c, QStringLiteral("2024-03-10"), QLatin1String(amount))));
    auto f = openTopUps();
    QVERIFY(TestWidgets::activate(f.get()));
    chooseCard(f.get(), QStringLiteral("C001"));
    auto* grid = f->findChild<QTableView*>(QStringLiteral("rzdbgrdJYB"));
    const auto rowKey = [&] { return f->gridModel()->text(f->currentRow(), QStringLiteral("id")); };
    const auto rowCents = [&] { return topUpCents(rowKey().toLongLong()); };
    const auto shownCents = [&] {
      qint64 v = 0;
      db::money::parse(box(f.get(), "INJE"), &v);
      return v;
    };
    grid->setFocus(Qt::TabFocusReason);
    const QString first = rowKey();
    TestWidgets::key(Qt::Key_Down);
    QVERIFY(rowKey() != first);
    QCOMPARE(ref(f.get(), "EJYK")->helpKeyword(), rowKey());
    QCOMPARE(shownCents(), rowCents());
    const QString moved = rowKey();
    const qint64 firstCents = topUpCents(first.toLongLong());

    TestWidgets::key(Qt::Key_F2);
    auto* amount = f->findChild<QLineEdit*>(QStringLiteral("INJE"));
    QCOMPARE(TestWidgets::focused(), amount);
    QCOMPARE(amount->selectedText(), amount->text());
    TestWidgets::typeText(QStringLiteral("350"));
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(topUpCents(moved.toLongLong()), qint64(35000));
    QCOMPARE(topUpCents(first.toLongLong()), firstCents);

    // The 1000 top-up by keys; 1000 typed over 1000.
    grid->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3 && rowCents() != 100000; ++i) TestWidgets::key(Qt::Key_Up);
    QCOMPARE(rowCents(), qint64(100000));
    QCOMPARE(shownCents(), qint64(100000));
    const QString thousand = rowKey();
    TestWidgets::key(Qt::Key_F2);
    TestWidgets::typeText(QStringLiteral("1000"));
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(topUpCents(thousand.toLongLong()), qint64(100000));
    QCOMPARE(cardCents(c), qint64(185000));

    // 放弃 of a typed new top-up shows the stored one again.
    const int topUps = count(QStringLiteral("tCardCZ"));
    TestWidgets::key(Qt::Key_N, Qt::ControlModifier);
    for (int i = 0; i < 10 && TestWidgets::focused() != amount; ++i) TestWidgets::key(Qt::Key_Tab);
    TestWidgets::typeText(QStringLiteral("3501000"));
    TestWidgets::key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(ref(f.get(), "EJYK")->helpKeyword(), rowKey());
    QCOMPARE(shownCents(), rowCents());
    TestWidgets::key(Qt::Key_F2);
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(count(QStringLiteral("tCardCZ")), topUps);
    QCOMPARE(cardCents(c), qint64(185000));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCardCZ WHERE JE>3000")).toInt(), 0);

    // 删除 after Down: the top-up under the cursor goes.
    grid->setFocus(Qt::TabFocusReason);
    const QString shownBefore = rowKey();
    TestWidgets::key(shownBefore == f->gridModel()->text(0, QStringLiteral("id")) ? Qt::Key_Down : Qt::Key_Up);
    const QString gone = rowKey();
    QVERIFY(gone != shownBefore);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCardCZ WHERE id=?"), {gone}).toInt(), 0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCardCZ WHERE id=?"), {shownBefore}).toInt(), 1);
  }

  // Incomes 1200 (with driver, commission and handler), 800 and 500 of one
  // vehicle. Down, F2, 850 into the amount: that income alone becomes 850.
  // 放弃 after typing 999 into a new one shows the stored income again, and
  // F2 + Ctrl+S keeps it whole. 删除 after Down deletes the one under the cursor.
  void incomeByKeys() {
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("租车收入")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    for (int i = 0; i < 3; ++i) {
      Income::Values v;
      v.carId = car;
      v.date = QDate(2024, 3, 1 + i);
      v.kind = QStringLiteral("31");
      v.cents = QList<qint64>{120000, 80000, 50000}.at(i);
      v.handler = QStringLiteral("P01");
      v.handled = v.date;
      v.driver = QStringLiteral("D01");
      v.commission = 8000;
      v.memo = QStringLiteral("半天");
      QVERIFY(Income::add(Db(), v) > 0);
    }
    auto f = std::make_unique<TFrmInMoney>(TestSession());
    QVERIFY(TestWidgets::activate(f.get()));
    auto* grid = f->findChild<QTableView*>(QStringLiteral("rzdbgrdsrb"));
    auto* money = f->findChild<QLineEdit*>(QStringLiteral("rznedtMoney"));
    const auto rowKey = [&] { return f->gridModel()->text(f->currentRow(), QStringLiteral("AutoID")).toLongLong(); };
    const auto stored = [&](qint64 key) {
      return db::money::centsOf(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tInMoney WHERE AutoID=?"), {key}));
    };
    const auto shownCents = [&] {
      qint64 v = 0;
      db::money::parse(money->text(), &v);
      return v;
    };
    grid->setFocus(Qt::TabFocusReason);
    const qint64 first = rowKey();
    TestWidgets::key(Qt::Key_Down);
    const qint64 moved = rowKey();
    QVERIFY(moved != first);
    QCOMPARE(f->shownKey(), moved);
    QCOMPARE(shownCents(), stored(moved));
    const qint64 firstCents = stored(first);
    TestWidgets::key(Qt::Key_F2);
    for (int i = 0; i < 10 && TestWidgets::focused() != money; ++i) TestWidgets::key(Qt::Key_Tab);
    TestWidgets::typeText(QStringLiteral("850"));
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(stored(moved), qint64(85000));
    QCOMPARE(stored(first), firstCents);

    // 放弃 of a typed new income: the stored one is shown again, and kept.
    const qint64 shown = f->shownKey();
    TestWidgets::key(Qt::Key_N, Qt::ControlModifier);
    for (int i = 0; i < 10 && TestWidgets::focused() != money; ++i) TestWidgets::key(Qt::Key_Tab);
    TestWidgets::typeText(QStringLiteral("999"));
    TestWidgets::key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f->EditMode, QString());
    QCOMPARE(f->shownKey(), shown);
    QCOMPARE(shownCents(), stored(shown));
    QCOMPARE(ref(f.get(), "rzdriver")->helpKeyword(), QStringLiteral("D01"));
    TestWidgets::key(Qt::Key_F2);
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT dMoney,Driver,DriverSR,cHandler FROM tInMoney WHERE AutoID=?"), {shown}));
    QVERIFY(q.next());
    QCOMPARE(db::money::centsOf(q.value(0)), qint64(85000));
    QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("D01"));
    QCOMPARE(db::money::centsOf(q.value(2)), qint64(8000));
    QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("P01"));
    q.finish();
    QCOMPARE(count(QStringLiteral("tInMoney")), 3);

    // 删除 after a move: the income under the cursor goes.
    grid->setFocus(Qt::TabFocusReason);
    const qint64 before = rowKey();
    TestWidgets::key(f->currentRow() == 0 ? Qt::Key_Down : Qt::Key_Up);
    const qint64 gone = rowKey();
    QVERIFY(gone != before);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tInMoney WHERE AutoID=?"), {gone}).toInt(), 0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tInMoney WHERE AutoID=?"), {before}).toInt(), 1);
  }

  // Fuel cards 备用卡 100, 公用卡 200 and 三号卡 300: the grid shows the
  // balances as money and 办卡日期 cannot be typed while browsing. Down, F2
  // (the handler entered with its text selected), 1490 into 当前金额: the
  // card under the cursor alone gets it. 放弃 shows the stored card again.
  // 删除 after a move deletes the card under the cursor.
  void fuelCardByKeys() {
    for (const auto& [number, balance] : {std::pair{"备用卡", 100}, {"公用卡", 200}, {"三号卡", 300}})
      QVERIFY(addCard(QString::fromUtf8(number), balance) > 0);
    auto f = std::make_unique<TFrmJYK>(TestSession());
    f->Enable_false();
    f->loadCard();
    f->ShowData(QString());
    QVERIFY(TestWidgets::activate(f.get()));
    auto* grid = f->findChild<QTableView*>(QStringLiteral("rzdbgrdJYB"));
    const auto columnOf = [&](const QString& field) {
      for (int i = 0; i < f->gridModel()->columns().size(); ++i)
        if (f->gridModel()->columns().at(i).field == field) return i;
      return -1;
    };
    const int je = columnOf(QStringLiteral("JE")), ljje = columnOf(QStringLiteral("LJJE"));
    QVERIFY(je >= 0 && ljje >= 0);
    for (int r = 0; r < 3; ++r) {
      QVERIFY(RecordGrid::shownText(grid, r, je).endsWith(QStringLiteral("00.00")));
      QCOMPARE(RecordGrid::shownText(grid, r, ljje), QStringLiteral("0.00"));
    }
    QVERIFY(!writable(f.get(), "edt") || !f->findChild<QWidget*>(QStringLiteral("edt"))->isEnabled());
    const auto rowKey = [&] { return f->gridModel()->text(f->currentRow(), QStringLiteral("ID")); };
    const auto balance = [&](const QString& key) { return cardCents(key.toLongLong()); };
    grid->setFocus(Qt::TabFocusReason);
    const QString first = rowKey();
    TestWidgets::key(Qt::Key_Down);
    const QString moved = rowKey();
    QVERIFY(moved != first);
    QCOMPARE(f->shownKey(), moved);
    QCOMPARE(box(f.get(), "EJYK"), f->gridModel()->text(f->currentRow(), QStringLiteral("Card")));
    const qint64 firstCents = balance(first);
    TestWidgets::key(Qt::Key_F2);
    auto* handler = f->findChild<QLineEdit*>(QStringLiteral("ejbr"));
    QCOMPARE(TestWidgets::focused(), handler);
    QCOMPARE(handler->selectedText(), handler->text());
    QVERIFY(f->findChild<QWidget*>(QStringLiteral("edt"))->isEnabled());
    auto* amount = f->findChild<QLineEdit*>(QStringLiteral("INJE"));
    for (int i = 0; i < 10 && TestWidgets::focused() != amount; ++i) TestWidgets::key(Qt::Key_Tab);
    TestWidgets::typeText(QStringLiteral("1490"));
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(balance(moved), qint64(149000));
    QCOMPARE(balance(first), firstCents);
    QVERIFY(!f->findChild<QWidget*>(QStringLiteral("edt"))->isEnabled());

    // 放弃 of a typed balance shows the stored card again.
    TestWidgets::key(Qt::Key_F2);
    for (int i = 0; i < 10 && TestWidgets::focused() != amount; ++i) TestWidgets::key(Qt::Key_Tab);
    TestWidgets::typeText(QStringLiteral("5"));
    TestWidgets::key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f->shownKey(), moved);
    QCOMPARE(amount->text(), QStringLiteral("1490"));
    TestWidgets::key(Qt::Key_F2);
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(balance(moved), qint64(149000));

    // 删除 after a move: the card under the cursor goes.
    grid->setFocus(Qt::TabFocusReason);
    const QString before = rowKey();
    TestWidgets::key(f->currentRow() == 0 ? Qt::Key_Down : Qt::Key_Up);
    const QString gone = rowKey();
    QVERIFY(gone != before);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCard WHERE ID=?"), {gone}).toInt(), 0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCard WHERE ID=?"), {before}).toInt(), 1);
  }

  // 放弃 in the top-up, income and fuel-card forms, after typing into a new
  // record or into the shown one: the detail shows the stored record again,
  // and F2 + Ctrl+S then stores it as it was (nothing abandoned is written).
  void abandonedTypingIsNeverSaved_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("adding");
    for (const char* form : {"top-up", "income", "fuel card"}) {
      QTest::addRow("%s, new", form) << QString::fromLatin1(form) << true;
      QTest::addRow("%s, changed", form) << QString::fromLatin1(form) << false;
    }
  }
  void abandonedTypingIsNeverSaved() {
    QFETCH(QString, form);
    QFETCH(bool, adding);
    std::unique_ptr<QDialog> f;
    QString table, amountBox, amountSql;
    if (form == QLatin1String("top-up")) {
      const qint64 c = addCard(QStringLiteral("C001"), 0);
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                   topUpArgs(QStringLiteral("1"), 0, c, QStringLiteral("2024-03-10"), QStringLiteral("1000"))));
      auto t = openTopUps();
      chooseCard(t.get(), QStringLiteral("C001"));
      f = std::move(t);
      table = QStringLiteral("tCardCZ");
      amountBox = QStringLiteral("INJE");
      amountSql = QStringLiteral("SELECT SUM(JE) FROM tCardCZ");
    } else if (form == QLatin1String("income")) {
      const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
      QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("租车收入")));
      QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
      Income::Values v;
      v.carId = car;
      v.date = QDate(2024, 3, 1);
      v.kind = QStringLiteral("31");
      v.cents = 80000;
      v.handler = QStringLiteral("P01");
      v.handled = v.date;
      v.driver = QStringLiteral("D01");
      v.commission = 8000;
      QVERIFY(Income::add(Db(), v) > 0);
      f = std::make_unique<TFrmInMoney>(TestSession());
      table = QStringLiteral("tInMoney");
      amountBox = QStringLiteral("rznedtMoney");
      amountSql = QStringLiteral("SELECT SUM(dMoney) FROM tInMoney");
    } else {
      QVERIFY(addCard(QStringLiteral("备用卡"), 100) > 0);
      auto j = std::make_unique<TFrmJYK>(TestSession());
      j->Enable_false();
      j->loadCard();
      j->ShowData(QString());
      f = std::move(j);
      table = QStringLiteral("tCard");
      amountBox = QStringLiteral("INJE");
      amountSql = QStringLiteral("SELECT SUM(JE) FROM tCard");
    }
    QVERIFY(TestWidgets::activate(f.get()));
    const QString stored = box(f.get(), amountBox.toLatin1().constData());
    const qint64 cents = db::money::centsOf(db::scalar(Db(), amountSql));
    auto* amount = f->findChild<QLineEdit*>(amountBox);
    TestWidgets::key(adding ? Qt::Key_N : Qt::Key_F2, Qt::KeyboardModifiers(adding ? Qt::ControlModifier : Qt::NoModifier));
    for (int i = 0; i < 10 && TestWidgets::focused() != amount; ++i) TestWidgets::key(Qt::Key_Tab);
    QCOMPARE(TestWidgets::focused(), amount);
    amount->selectAll();
    TestWidgets::typeText(QStringLiteral("3501000"));
    TestWidgets::key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f->property("EditMode").toString(), QString());
    QCOMPARE(box(f.get(), amountBox.toLatin1().constData()), stored);
    if (form == QLatin1String("income")) QCOMPARE(ref(f.get(), "rzdriver")->helpKeyword(), QStringLiteral("D01"));
    TestWidgets::key(Qt::Key_F2);
    TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(count(table), 1);
    QCOMPARE(db::money::centsOf(db::scalar(Db(), amountSql)), cents);
    if (form == QLatin1String("income")) {
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Driver FROM tInMoney")).toString().trimmed(), QStringLiteral("D01"));
      QCOMPARE(db::money::centsOf(db::scalar(Db(), QStringLiteral("SELECT DriverSR FROM tInMoney"))), qint64(8000));
    }
  }

  // F2 enters its box with the whole text selected, as Enter and Tab do, so
  // that what is typed replaces it: the top-up's amount (1000 typed over
  // 1000 stays 1000), the income's date, the fuel card's handler.
  void f2SelectsTheBoxsText_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("top-up") << QStringLiteral("top-up");
    QTest::newRow("income") << QStringLiteral("income");
    QTest::newRow("fuel card") << QStringLiteral("fuel card");
  }
  void f2SelectsTheBoxsText() {
    QFETCH(QString, form);
    std::unique_ptr<QDialog> f;
    qint64 topUp = 0;
    if (form == QLatin1String("top-up")) {
      const qint64 c = addCard(QStringLiteral("C001"), 0);
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                   topUpArgs(QStringLiteral("1"), 0, c, QStringLiteral("2024-03-10"), QStringLiteral("1000"))));
      topUp = lastTopUp();
      auto t = openTopUps();
      chooseCard(t.get(), QStringLiteral("C001"));
      f = std::move(t);
    } else if (form == QLatin1String("income")) {
      Income::Values v;
      v.carId = Fixture::addCar(QStringLiteral("京A001"));
      v.date = QDate(2024, 3, 1);
      v.kind = QStringLiteral("31");
      v.cents = 80000;
      v.handled = v.date;
      QVERIFY(Income::add(Db(), v) > 0);
      f = std::make_unique<TFrmInMoney>(TestSession());
    } else {
      QVERIFY(addCard(QStringLiteral("备用卡"), 100) > 0);
      auto j = std::make_unique<TFrmJYK>(TestSession());
      j->Enable_false();
      j->loadCard();
      j->ShowData(QString());
      f = std::move(j);
    }
    QVERIFY(TestWidgets::activate(f.get()));
    TestWidgets::key(Qt::Key_F2);
    auto* box = qobject_cast<QLineEdit*>(TestWidgets::focused());
    QVERIFY(box && !box->text().isEmpty());
    QCOMPARE(box->selectedText(), box->text());
    if (topUp) {
      TestWidgets::typeText(QStringLiteral("1000"));
      TestWidgets::key(Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
      QCOMPARE(topUpCents(topUp), qint64(100000));
    }
  }

  // Income: add (amount 0, several-line remark), the checks with their
  // focus, edit keeping the row, delete without a question.
  void income() {
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U05"), QStringLiteral("客户甲"), QString(), QStringLiteral("05")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    auto f = std::make_unique<TFrmInMoney>(TestSession());
    f->show();
    QCOMPARE(box(f.get(), "rzbedtCode"), QStringLiteral("京A001"));
    QVERIFY(click(f.get(), "ToolButton4"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,收入费别无效!"));
    QCOMPARE(f->focusWidget() ? f->focusWidget()->objectName() : QString(), QStringLiteral("SRFB"));
    ref(f.get(), "SRFB")->setReference(QStringLiteral("31"), QStringLiteral("运费"));
    f->findChild<QLineEdit*>(QStringLiteral("rzdtpJYDate"))->setText(QStringLiteral("2024-02-31"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,收入日期无效!"));
    f->findChild<QLineEdit*>(QStringLiteral("rzdtpJYDate"))->setText(QStringLiteral("2024-03-01"));
    f->findChild<QLineEdit*>(QStringLiteral("JBDT"))->setText(QStringLiteral("昨天"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,经办日期无效!"));
    f->findChild<QLineEdit*>(QStringLiteral("JBDT"))->setText(QStringLiteral("2024-03-02"));
    ref(f.get(), "rzdriver")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    ref(f.get(), "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    ref(f.get(), "rzbedtUnit")->setReference(QStringLiteral("U05"), QStringLiteral("客户甲"));
    type(f.get(), "SJTC", QStringLiteral("12.5"));
    f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(QStringLiteral("第一行\n第二行"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT iCarID,dMoney,cHandler,Driver,DriverSR,cMemo,cDWBH,cFB,dtDate,JBDT FROM tInMoney")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), car);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toString(), QStringLiteral("P01"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("D01"));
    QCOMPARE(q.value(4).toDouble(), 12.5);
    QCOMPARE(q.value(5).toString(), QStringLiteral("第一行\n第二行"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("U05"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("31"));
    q.finish();
    QCOMPARE(f->gridModel()->text(0, QStringLiteral("SJNC")), QStringLiteral("李四"));
    QCOMPARE(f->gridModel()->text(0, QStringLiteral("ZYNC")), QStringLiteral("张三"));
    QCOMPARE(f->gridModel()->text(0, QStringLiteral("DWNC")), QStringLiteral("客户甲"));
    QCOMPARE(f->gridModel()->text(0, QStringLiteral("FBNC")), QStringLiteral("运费"));

    // Two more; edit the middle one: the row stays where it was.
    for (int i = 0; i < 2; ++i) {
      QVERIFY(click(f.get(), "ToolButton4"));
      ref(f.get(), "SRFB")->setReference(QStringLiteral("31"), QStringLiteral("运费"));
      type(f.get(), "rznedtMoney", QString::number(100 + i));
      QVERIFY(click(f.get(), "ToolButton2"));
    }
    QCOMPARE(f->gridModel()->rowCount(), 3);
    f->gridClick(1);
    const qint64 middle = f->shownKey();
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rznedtMoney", QStringLiteral("555"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(f->currentRow(), 1);
    QCOMPARE(f->shownKey(), middle);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tInMoney WHERE AutoID=?"), {middle}).toDouble(), 555.0);

    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("删除数据成功!")});
    QCOMPARE(count(QStringLiteral("tInMoney")), 2);
  }
};

QTEST_MAIN(TestTopUpIncome)
#include "tst_topupincome_db.moc"
