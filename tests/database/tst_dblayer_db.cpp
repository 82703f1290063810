// The database layer on the engine under test: text order and comparison,
// dates, amounts, keys, transactions, batches and the routine registry.
#include <QSqlQuery>
#include <QTest>

#include "database/dates.h"
#include "database/procedures.h"
#include "database/schema.h"
#include "database/sql.h"
#include "core/dbinstall.h"
#include "database/dbsetup.h"
#include "core/dm.h"
#include "testdb.h"

class TestDbLayer : public QObject {
  Q_OBJECT
  TestDb t;

 private slots:
  void init() { QVERIFY(t.setUp()); }
  void cleanup() { t.tearDown(); }

  void schemaIsCurrentAndNamesIgnoreCase() {
    QCOMPARE(DbSetup::schemaState(Db()), DbSetup::SchemaState::Current);
    for (const auto& table : db::schema::tables()) {
      bool ok = false;
      db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table.name.toUpper(), {}, &ok);
      QVERIFY2(ok, qPrintable(table.name));
    }
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tbase WHERE ccCode='30'")));
    // Installing again keeps the data and the version.
    QString error;
    QVERIFY2(DbSetup::install(Db(), DbInstall::options(), &error), qPrintable(error));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tUser")).toInt(), 1);
  }

  void newerSchemaIsRefused() {
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=?"), {db::schema::kVersion + 1}));
    QCOMPARE(DbSetup::schemaState(Db()), DbSetup::SchemaState::Newer);
    QString error;
    QVERIFY(!DbSetup::install(Db(), DbInstall::options(), &error));
    QVERIFY(error.contains(QLatin1String("newer")));
  }

  void textComparesWithoutCaseAndSortsInPinyinOrder() {
    const QStringList names = {QStringLiteral("总  计"), QStringLiteral("粤B2"), QStringLiteral("京A1"),
                               QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("浙C3"),
                               QStringLiteral("沪D4")};
    for (int i = 0; i < names.size(); ++i)
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05',?,?)"),
                       {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), names[i]}));
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='05' ORDER BY cName")));
    QStringList got;
    while (q.next()) got << q.value(0).toString();
    // Latin before Chinese; Chinese in pinyin order; the total row last.
    QCOMPARE(got, (QStringList{QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("沪D4"),
                               QStringLiteral("京A1"), QStringLiteral("粤B2"), QStringLiteral("浙C3"),
                               QStringLiteral("总  计")}));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tBase WHERE cName='ABC'")));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tBase WHERE cName LIKE '%bd%'")));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tUser WHERE cUCode=?"), {QStringLiteral("admin")}));
  }

  void likePatternsMatchSpecialCharactersLiterally() {
    const QStringList names = {QStringLiteral("100%"), QStringLiteral("a_b"), QStringLiteral("O'Neil"),
                               QStringLiteral("[x]"), QStringLiteral("back\\slash"), QStringLiteral("plain")};
    for (int i = 0; i < names.size(); ++i)
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('07',?,?)"),
                       {QString::number(i), names[i]}));
    for (const QString& n : names) {
      const QVariant c = db::scalar(
          Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode='07' AND cName LIKE ?") + db::likeEscape(),
          {db::containsPattern(n)});
      QCOMPARE(c.toInt(), 1);
    }
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName=") +
                                  db::quote(QStringLiteral("O'Neil")))
                 .toInt(),
             1);
  }

  void datesRoundTripAndCompareChronologically() {
    const QDateTime a(QDate(2024, 1, 31), QTime(0, 0));
    const QDateTime b(QDate(2024, 1, 31), QTime(8, 0));
    qint64 k1 = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"),
                                       {dates::param(a)}, QStringLiteral("AutoID"));
    qint64 k2 = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"),
                                       {dates::param(b)}, QStringLiteral("AutoID"));
    QVERIFY(k1 > 0 && k2 > k1);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT dtDate FROM tNJB WHERE dtDate BETWEEN ") +
                           dates::literal(QDate(2024, 1, 1)) + QStringLiteral(" AND ") +
                           dates::literal(QDate(2024, 1, 31))));
    QVERIFY(q.next());
    QCOMPARE(dates::parse(q.value(0)), a);
    QVERIFY(!q.next());  // 08:00 on the end day lies outside, as with midnight bounds
  }

  void addMonthsClampsToTheMonthsEnd() {
    const QString expr = Db().driverName() == QLatin1String("QPSQL")
                             ? QStringLiteral("SELECT dtDate + 1 * INTERVAL '1 month' FROM tNJB")
                             : QStringLiteral("SELECT add_months(dtDate,1) FROM tNJB");
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"),
                     {dates::param(QDate(2024, 1, 31))}));
    QCOMPARE(dates::parse(db::scalar(Db(), expr)).date(), QDate(2024, 2, 29));
  }

  void amountsKeepTwoDecimalsAndDivideAsDecimals() {
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tJYB (iCarID,dSCYL,dSCXC,dMoney) VALUES (1,?,?,?)"),
                     {400.0, 3, 12.34}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT ROUND(SUM(dSCYL)*100/SUM(dSCXC),2) FROM tJYB")).toDouble(),
             13333.33);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Cardid FROM tJYB")).toInt(), 0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tJYB")).toDouble(), 12.34);
  }

  void transactionRollsBackUnlessCommitted() {
    {
      db::Transaction tr(Db());
      QVERIFY(tr.ok());
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','a')")));
    }
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole")));
    QString error;
    QVERIFY(!db::runBatch(Db(),
                          {{QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','a')"), {}},
                           {QStringLiteral("INSERT INTO tNoSuchTable VALUES (1)"), {}}},
                          &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole")));
    QVERIFY(db::runBatch(Db(), {{QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                 {QStringLiteral("0001"), QStringLiteral("a")}},
                                {QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                 {QStringLiteral("0002"), QStringLiteral("b")}}}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), 2);
  }

  void proceduresRunInTheCallersTransaction() {
    db::procedures::add(QStringLiteral("prTestInsert"),
                        [](const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
                          return db::exec(d, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                          {args.value(0), args.value(1)}, error);
                        });
    QString error;
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prNoSuch"), {}, nullptr, &error));
    QVERIFY(error.contains(QLatin1String("prNoSuch")));
    QVERIFY(db::procedures::call(Db(), QStringLiteral("PRTESTINSERT"), {QStringLiteral("0009"), QStringLiteral("x")}));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0009'")));
    {
      db::Transaction tr(Db());
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prTestInsert"), {QStringLiteral("0010"), QStringLiteral("y")}));
    }  // rolled back with the caller's transaction
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0010'")));
  }
};

QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_dblayer_db.moc"
