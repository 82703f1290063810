// The fuel-card top-up form with its two routines, and the income form, on
// both engines: balances after add, change and delete; the month lock; the
// checks and their messages; the grid positioned on the exact key; the fuel
// card form's balance edit that refuses to overwrite a balance another desk
// changed.
#include <QListView>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/cardstore.h"
#include "masterdata/frmjyk.h"
#include "operations/frmcardcz.h"
#include "operations/frminmoney.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 130.0);
    QCOMPARE(card(c).ljje, 30.0);
    QCOMPARE(topUpYe(first), 120.0);
    QCOMPARE(f->gridModel()->text(f->currentRow(), QStringLiteral("id")), QString::number(first));

    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,当前充值记录已月结不能删除!"));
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("当前无数据,不能删除!"));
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
    QTest::newRow("no card") << false << "2024-03-15" << "10" << "对不起卡号不能为空!";
    QTest::newRow("no date") << true << "" << "10" << "对不起充值日期不能为空!";
    QTest::newRow("bad date") << true << "2024-02-30" << "10" << "对不起充值日期不正确!";
    QTest::newRow("no amount") << true << "2024-03-15" << "" << "对不起充值金额不能为空!";
    QTest::newRow("zero saved") << true << "2024-03-15" << "0" << "操作成功!";
    QTest::newRow("negative saved") << true << "2024-03-15" << "-5" << "操作成功!";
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
    type(f.get(), "INJE", amount);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), message);
    if (message == QStringLiteral("操作成功!")) {
      QCOMPARE(card(c).je, 10.0 + amount.toDouble());
      QCOMPARE(f->EditMode, QString());
    } else {
      QCOMPARE(f->EditMode, QStringLiteral("增加"));
      QCOMPARE(count(QStringLiteral("tCardCZ")), 0);
    }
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起卡号不存在,请选创建卡号: C030 "));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET Card='C030' WHERE ID=?"), {c}));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCard WHERE ID=?"), {c}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C030',0,0)")));
    // The form names the card by its number, so the new card with that number gets it.
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,该加油卡的余额已被其他用户修改,请核对后重新编辑!"));
    QCOMPARE(card(c).je, 150.0);
    QCOMPARE(box(f.get(), "INJE"), QStringLiteral("150"));
    // Now loaded afresh: the edit goes through.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "INJE", QStringLiteral("140"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 140.0);
    // A change of the remark alone leaves a balance changed meanwhile alone.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "eremark", QStringLiteral("换备注"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCard SET JE=JE-40 WHERE ID=?"), {c}));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(card(c).je, 100.0);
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
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,收入费别无效!"));
    QCOMPARE(f->focusWidget() ? f->focusWidget()->objectName() : QString(), QStringLiteral("SRFB"));
    ref(f.get(), "SRFB")->setReference(QStringLiteral("31"), QStringLiteral("运费"));
    f->findChild<QLineEdit*>(QStringLiteral("rzdtpJYDate"))->setText(QStringLiteral("2024-02-31"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,收入日期无效!"));
    f->findChild<QLineEdit*>(QStringLiteral("rzdtpJYDate"))->setText(QStringLiteral("2024-03-01"));
    f->findChild<QLineEdit*>(QStringLiteral("JBDT"))->setText(QStringLiteral("昨天"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,经办日期无效!"));
    f->findChild<QLineEdit*>(QStringLiteral("JBDT"))->setText(QStringLiteral("2024-03-02"));
    ref(f.get(), "rzdriver")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    ref(f.get(), "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    ref(f.get(), "rzbedtUnit")->setReference(QStringLiteral("U05"), QStringLiteral("客户甲"));
    type(f.get(), "SJTC", QStringLiteral("12.5"));
    f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(QStringLiteral("第一行\n第二行"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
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
