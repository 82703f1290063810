// The fuel-card routine prCardAddCha: create, change, and what it refuses.
#include <QSqlQuery>
#include <QtTest>

#include "database/procedures.h"
#include "database/sql.h"
#include "testdb.h"

namespace {
// Builds the seven parameters in the order the routine takes them: key, card, date, JBR, GSYZ,
// balance and remark; a key of "0" creates a card and an existing ID changes that card.
QVariantList args(const QString& n, const QString& card, const QString& dt, const QString& je) {
  return {n, card, dt, QStringLiteral("P1"), QStringLiteral("U1"), je, QStringLiteral("备注")};
}
}  // namespace

// Each test starts from TestDb::setUp, so tCard is empty at the start and the row counts below are
// exact.
class TestProcCard : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() { QVERIFY(m_db.setUp()); }
  void cleanup() { m_db.tearDown(); }

  void createThenChangeKeepsTheTotal() {
    db::ProcResult r;
    QString error;
    // Key "0" creates the card; the card text contains spaces, a quote and a percent sign, and the
    // balance 100.456 has one decimal too many.
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prCardAddCha"),
                                  args(QStringLiteral("0"), QStringLiteral(" 12'% "), QStringLiteral("2024-02-29"),
                                       QStringLiteral("100.456")),
                                  &r, &error),
             qPrintable(error));
    // The routine returns one row whose first value is the new card's ID.
    QCOMPARE(r.rows.size(), 1);
    const qint64 id = r.rows.at(0).at(0).toLongLong();
    QVERIFY(id > 0);
    // A new card has topped up nothing yet: its opening balance is no top-up.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {id}).toDouble(), 100.46);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT LJJE FROM tCard WHERE ID=?"), {id}).toDouble(), 0.0);
    // LJJE is set directly so the change can be seen to leave it as it is.
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tCard SET LJJE=500 WHERE ID=?"), {id}));
    // Called with the routine name in lower case and the card's own ID as the key, so this is a
    // change; the empty balance tests how a missing amount is stored.
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prcardaddcha"),
                                 args(QString::number(id), QStringLiteral("12'%"), QStringLiteral("2024-03-01"),
                                      QStringLiteral("")),
                                 nullptr, &error));
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT Card,JE,LJJE,JBR,GSYZ,Remark,DT FROM tCard WHERE ID=?"), {id}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("12'%"));
    // The empty balance is stored as 0, not refused.
    QCOMPARE(q.value(1).toDouble(), 0.0);
    // The change keeps the total set above, even though the balance changed.
    QCOMPARE(q.value(2).toDouble(), 500.0);
    QCOMPARE(q.value(3).toString(), QStringLiteral("P1"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("U1"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("备注"));
    // Checked by prefix only, as the engine may return the date with a time part.
    QVERIFY(q.value(6).toString().startsWith(QStringLiteral("2024-03-01")));
    // The change updated the card in place; no second row was added.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCard")).toInt(), 1);
  }

  // The balance is rounded to cents, never truncated.
  void balanceRoundsToCents_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("third decimal up") << "100.456" << 100.46;
    QTest::newRow("third decimal down") << "100.454" << 100.45;
    QTest::newRow("carries into the whole") << "2.999" << 3.0;
    QTest::newRow("half a cent rounds away from zero") << "10.005" << 10.01;
    // Thirteen whole digits and two decimals are the most the balance may hold; one more whole
    // digit is refused in refusals.
    QTest::newRow("largest amount") << "9999999999999.99" << 9999999999999.99;
    // -0.004 rounds to 0 and so is accepted, whereas -0.005 rounds to -0.01 and is refused as
    // below zero.
    QTest::newRow("below zero by less than half a cent") << "-0.004" << 0.0;
  }
  void balanceRoundsToCents() {
    QFETCH(QString, typed);
    QFETCH(double, stored);
    db::ProcResult r;
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prCardAddCha"),
                                  args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), typed), &r,
                                  &error),
             qPrintable(error));
    // The card is read back by the ID the routine returned.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {r.rows.at(0).at(0)}).toDouble(),
             stored);
  }

  void refusals_data() {
    QTest::addColumn<QVariantList>("values");
    // No card has ID 4711 because tCard starts empty, so the change has nothing to find.
    QTest::newRow("unknown card") << args(QStringLiteral("4711"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("1"));
    QTest::newRow("empty key") << args(QString(), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("1"));
    // A key with SQL text in it is refused as not a number rather than being run.
    QTest::newRow("key no number") << args(QStringLiteral("1 OR 1=1"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("1"));
    // A card of spaces only counts as empty.
    QTest::newRow("empty number") << args(QStringLiteral("0"), QStringLiteral(" "), QStringLiteral("2024-01-01"), QStringLiteral("1"));
    // 2023 is not a leap year, so February 29 does not exist.
    QTest::newRow("impossible date") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2023-02-29"), QStringLiteral("1"));
    QTest::newRow("balance no number") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("1,5x"));
    // Amounts the money columns cannot hold, refused alike on both engines.
    QTest::newRow("balance 1e308") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("1e308"));
    QTest::newRow("balance Infinity") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("Infinity"));
    QTest::newRow("balance of 16 whole digits") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("-1000000000000000"));
    QTest::newRow("balance of 14 whole digits") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("10000000000000"));
    // Rounding to cents gives 10000000000000.00, which has fourteen whole digits, so the rounded
    // value is what gets checked.
    QTest::newRow("balance rounding up to 14 whole digits") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("9999999999999.995"));
    QTest::newRow("balance beyond 2^53 cents") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("90071992547409.93"));
    // A card never holds less than nothing.
    QTest::newRow("balance below zero") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("-7.126"));
    QTest::newRow("balance a cent below zero") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("-0.005"));
    QTest::newRow("largest negative balance") << args(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("-9999999999999.99"));
    // Two parameters where the routine takes seven.
    QTest::newRow("too few parameters") << QVariantList{QStringLiteral("0"), QStringLiteral("1")};
  }
  void refusals() {
    QFETCH(QVariantList, values);
    QString error;
    // Each refusal returns false, gives a message and writes no card.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCardAddCha"), values, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCard")).toInt(), 0);
  }
};

QTEST_MAIN(TestProcCard)
#include "tst_proccard_db.moc"
