// The versioned schema on the engine under test: a new database has every
// declared table and index, an older one is upgraded step by step (a failed
// step leaves it as it was), a newer one is refused; the programs' diagnosis
// tells unusable databases apart; queries use their indexes; two
// connections run the same store on one database.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "core/dbinstall.h"
#include "core/session.h"
#include "core/optionstore.h"
#include "database/dates.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "database/sql.h"
#include "queries.h"
#include "testdb.h"
#include "testfiles.h"

namespace {

// A database with nothing in it, on the engine under test, dropped afterwards.
class EmptyDb {
 public:
  explicit EmptyDb(const TestDb& t) {
    if (!TestDb::usePg()) {
      params.engine = db::Engine::SQLite;
      params.sqliteFile = dir.filePath(QStringLiteral("data/empty.db"));
      ok = true;
      return;
    }
    static int serial = 0;
    pgName_ = QStringLiteral("carrow_e_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + pgName_);
    ok = PgAdmin::exec(QStringLiteral("postgres"),
                       db::Dialect::of(db::Engine::PostgreSQL).createDatabaseSql(pgName_, QStringLiteral("sa")));
    params = db::Params::fromConfig(t.dbServer(), pgName_, t.password(), dir.path());
  }
  ~EmptyDb() {
    if (!pgName_.isEmpty())
      PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + pgName_ +
                                                    QStringLiteral(" WITH (FORCE)"));
  }
  QTemporaryDir dir;
  db::Params params;
  bool ok = false;

 private:
  QString pgName_;
};

// Makes the next write of tDBVersion fail, as a step that breaks midway.
bool blockVersionStamp(const QSqlDatabase& d) {
  if (db::engineOf(d) == db::Engine::PostgreSQL)
    return db::exec(d, QStringLiteral("CREATE FUNCTION block_stamp() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN RAISE EXCEPTION 'blocked'; END $$")) &&
           db::exec(d, QStringLiteral("CREATE TRIGGER block_stamp BEFORE INSERT ON tDBVersion FOR EACH ROW "
                                      "EXECUTE FUNCTION block_stamp()"));
  return db::exec(d, QStringLiteral("CREATE TRIGGER block_stamp BEFORE INSERT ON tDBVersion "
                                    "BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
}

// add_months() as the programs up to schema version 5 installed it on
// PostgreSQL: a result beyond the timestamp range fails the statement.
const char* const kRaisingPgAddMonths =
    "CREATE OR REPLACE FUNCTION add_months(d timestamp without time zone, n numeric) "
    "RETURNS timestamp(0) without time zone LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
    "AS 'SELECT d + make_interval(months => trunc(n)::integer)'";

// A fee paid on 15 March 2024 for `months` months, straight into the table.
bool insertFee(const QSqlDatabase& d, qint64 months, QString* error = nullptr) {
  return db::exec(d,
                  QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) VALUES (1,?,'F8',10,?,?)"),
                  {dates::param(QDate(2024, 3, 15)), QStringLiteral("周期付"), months}, error);
}

// Each fee's period and due date ("" for none), by period.
QStringList feeDueDates(const QSqlDatabase& d) {
  QSqlQuery q(d);
  QStringList out;
  if (!db::run(q, QStringLiteral("SELECT iJFZQ, ") + db::schema::feeDueExpression(db::engineOf(d)) +
                      QStringLiteral(" FROM tGFB ORDER BY iJFZQ")))
    return {QStringLiteral("query failed: ") + q.lastError().text()};
  while (q.next()) {
    const QDateTime due = q.value(1).isNull() ? QDateTime() : dates::parse(q.value(1));
    out << q.value(0).toString() + QLatin1Char(':') +
               (due.isValid() ? due.toString(QStringLiteral("yyyy-MM-dd")) : QString());
  }
  return out;
}

// A fee of `months` months paid on `day` for vehicle 1.
bool insertFeeOn(const QSqlDatabase& d, const QDate& day, qint64 months, QString* error = nullptr) {
  return db::exec(d,
                  QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) VALUES (1,?,'F8',10,?,?)"),
                  {dates::param(day), QStringLiteral("周期付"), months}, error);
}

// The keys of the fees a condition on the due date (DUE) finds, read through
// the fee's due-date index `index` (`throughIndex`: on PostgreSQL with
// sequential scans off) or through the table alone; with the plan when read
// through the index.
QStringList feesFound(const QSqlDatabase& d, const QString& where, const QVariantList& binds, const QString& index,
                      bool throughIndex, QString* plan) {
  const bool pg = db::engineOf(d) == db::Engine::PostgreSQL;
  const QString due = db::schema::feeDueExpression(db::engineOf(d));
  QString sql = QStringLiteral("SELECT AutoID FROM tGFB");
  if (!pg) sql += throughIndex ? QStringLiteral(" INDEXED BY ") + index : QStringLiteral(" NOT INDEXED");
  sql += QStringLiteral(" WHERE ") + QString(where).replace(QStringLiteral("DUE"), QLatin1Char('(') + due + QLatin1Char(')')) +
         QStringLiteral(" ORDER BY AutoID");
  if (pg) {
    // Through the index: the other indexes of the table gone for the read
    // (in a transaction rolled back after it), sequential scans off.
    db::exec(d, QStringLiteral("BEGIN"));
    if (throughIndex)
      for (const QString& other : Query::values(d, QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename='tgfb' "
                                                                   "AND indexname<>lower(?) AND indexname NOT LIKE '%pkey'"),
                                                {index}))
        db::exec(d, QStringLiteral("DROP INDEX ") + other);
    const char* const settings[] = {"enable_seqscan", "enable_indexscan", "enable_bitmapscan", "enable_indexonlyscan"};
    for (int i = 0; i < 4; ++i)
      db::exec(d, QStringLiteral("SET LOCAL %1 = %2")
                      .arg(QLatin1String(settings[i]), (i == 0) == throughIndex ? QStringLiteral("off") : QStringLiteral("on")));
  }
  if (throughIndex && plan) {
    QSqlQuery q(d);
    plan->clear();
    // EXPLAIN takes no bound values on PostgreSQL: the values written in.
    QString explained = sql;
    QVariantList explainBinds = binds;
    if (pg) {
      for (const QVariant& v : binds) explained.replace(explained.indexOf(QLatin1Char('?')), 1, db::quote(v.toString()));
      explainBinds.clear();
    }
    if (db::run(q, (pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + explained, explainBinds))
      while (q.next()) *plan += q.value(pg ? 0 : 3).toString() + QLatin1Char('\n');
  }
  QStringList out = Query::values(d, sql, binds);
  if (pg) db::exec(d, QStringLiteral("ROLLBACK"));
  return out;
}

}  // namespace

class TestSchema : public QObject {
  Q_OBJECT
  TestDb t;

 private slots:
  void init() { QVERIFY(t.setUp()); }
  void cleanup() { t.tearDown(); }

  void declarationsAreConsistent() {
    QSet<QString> names;
    for (const auto& table : db::schema::tables()) {
      QVERIFY2(table.since >= 1 && table.since <= db::schema::kVersion, qPrintable(table.name));
      for (const auto& c : table.columns) QVERIFY2(c.since >= table.since && c.since <= db::schema::kVersion, qPrintable(c.name));
    }
    for (const auto& i : db::schema::indexes()) {
      QVERIFY2(!names.contains(i.name().toLower()), qPrintable(i.name()));
      names.insert(i.name().toLower());
      QVERIFY2(i.since >= 1 && i.since <= db::schema::kVersion, qPrintable(i.name()));
      // Every indexed column exists in its table from the index's version on.
      const auto table = std::find_if(db::schema::tables().begin(), db::schema::tables().end(),
                                      [&](const db::schema::Table& x) { return x.name == i.table; });
      QVERIFY2(table != db::schema::tables().end(), qPrintable(i.table));
      for (const QString& c : i.columns) {
        const auto col = std::find_if(table->columns.begin(), table->columns.end(),
                                      [&](const db::schema::Column& x) { return x.name == c; });
        QVERIFY2(col != table->columns.end() && col->since <= i.since, qPrintable(i.name()));
      }
    }
    for (const auto& v : db::schema::views()) QVERIFY2(v.since >= 1 && v.since <= db::schema::kVersion, qPrintable(v.name));
  }

  void newDatabaseHasTheLatestSchema() {
    QString error;
    QCOMPARE(DbSetup::check(Db(), &error), QStringList());
    int version = 0;
    QCOMPARE(DbSetup::schemaState(Db(), &version), DbSetup::SchemaState::Current);
    QCOMPARE(version, db::schema::kVersion);
    // Every view can be read.
    for (const auto& v : db::schema::views()) {
      bool ok = false;
      db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + v.name, {}, &ok);
      QVERIFY2(ok, qPrintable(v.name));
    }
    // The engines agree on add_months, which set-up gives PostgreSQL too.
    QCOMPARE(dates::parse(db::scalar(Db(), QStringLiteral("SELECT ") +
                                               db::Dialect::of(Db()).addMonths(QStringLiteral("?"), QStringLiteral("1")),
                                     {dates::param(QDate(2023, 1, 31))}))
                 .date(),
             QDate(2023, 2, 28));
  }

  void upgradeFromEveryOlderVersion() {
    for (int from = 1; from < db::schema::kVersion; ++from) {
      EmptyDb e(t);
      QVERIFY(e.ok);
      db::ScopedConnection c(e.params, nullptr, true);
      QVERIFY(c.isOpen());
      QString error;
      QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), from, &error), qPrintable(error));
      QVERIFY(db::exec(c.db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','kept')")));
      // The older database is told apart, and install() does not touch it.
      QCOMPARE(DbSetup::diagnose(c.db(), e.params).health, DbSetup::Health::Older);
      QVERIFY(!DbSetup::install(c.db(), DbInstall::options(), &error));
      QVERIFY2(error.contains(DbSetup::upgradeCommand()), qPrintable(error));

      QList<int> reached;
      QVERIFY2(DbSetup::upgrade(c.db(), &error, [&](int v) { reached << v; }), qPrintable(error));
      QList<int> expected;
      for (int v = from + 1; v <= db::schema::kVersion; ++v) expected << v;
      QCOMPARE(reached, expected);
      QCOMPARE(DbSetup::check(c.db(), &error), QStringList());
      QCOMPARE(Query::values(c.db(), QStringLiteral("SELECT cRName FROM tRole")), QStringList{QStringLiteral("kept")});
      QCOMPARE(DbSetup::diagnose(c.db(), e.params).health, DbSetup::Health::Ready);
      // Again: nothing to do.
      reached.clear();
      QVERIFY(DbSetup::upgrade(c.db(), &error, [&](int v) { reached << v; }));
      QVERIFY(reached.isEmpty());
    }
  }

  // A fee whose period runs past the calendar (999999999 months, saved
  // before the period had a bound) does not stop the upgrade: add_months()
  // gives no date on either engine, the fee's due-date index takes the row.
  // On PostgreSQL the database keeps the add_months() of its version until
  // the upgrade replaces it.
  void upgradeTakesAFeeBeyondTheCalendar_data() {
    QTest::addColumn<int>("from");
    QTest::newRow("schema 4") << 4;
    QTest::newRow("schema 5") << 5;
  }
  void upgradeTakesAFeeBeyondTheCalendar() {
    QFETCH(int, from);
    EmptyDb e(t);
    QVERIFY(e.ok);
    db::ScopedConnection c(e.params, nullptr, true);
    QVERIFY(c.isOpen());
    QString error;
    QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), from, &error), qPrintable(error));
    const bool pg = TestDb::usePg();
    if (pg) QVERIFY2(db::exec(c.db(), QString::fromLatin1(kRaisingPgAddMonths), {}, &error), qPrintable(error));
    QVERIFY2(insertFee(c.db(), 12, &error), qPrintable(error));
    // Schema 5 on PostgreSQL indexes the due date over the raising function:
    // such a fee could not be saved there.
    const bool heldBefore = !(pg && from >= 5);
    QCOMPARE(insertFee(c.db(), 999999999), heldBefore);
    QList<int> reached;
    QVERIFY2(DbSetup::upgrade(c.db(), &error, [&](int v) { reached << v; }), qPrintable(error));
    QCOMPARE(reached.last(), db::schema::kVersion);
    QCOMPARE(DbSetup::check(c.db(), &error), QStringList());
    // The programs connect anew to the upgraded database (a server session
    // keeps the index expressions it has read).
    db::ScopedConnection after(e.params);
    QVERIFY(after.isOpen());
    if (!heldBefore) QVERIFY2(insertFee(after.db(), 999999999, &error), qPrintable(error));
    QCOMPARE(feeDueDates(after.db()), (QStringList{QStringLiteral("12:2025-03-14"), QStringLiteral("999999999:")}));
  }

  // The fee's due-date indexes are built over add_months(), whose body the
  // step to version 6 changed on PostgreSQL (a date beyond the calendar
  // became no date): after the upgrade, from a schema-5 database or from one
  // an earlier program took to version 6 without rebuilding them, each index
  // finds exactly the fees the table finds.
  void upgradeRebuildsTheIndexesOverAChangedFunction_data() {
    QTest::addColumn<int>("from");
    QTest::newRow("schema 5") << 5;
    QTest::newRow("schema 6 by an earlier program") << 6;
  }
  void upgradeRebuildsTheIndexesOverAChangedFunction() {
    QFETCH(int, from);
    EmptyDb e(t);
    QVERIFY(e.ok);
    const bool pg = TestDb::usePg();
    {
      db::ScopedConnection c(e.params, nullptr, true);
      QVERIFY(c.isOpen());
      QString error;
      QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), from, &error), qPrintable(error));
      // The earlier programs' add_months() built the index entries.
      if (pg) QVERIFY2(db::exec(c.db(), QString::fromLatin1(kRaisingPgAddMonths), {}, &error), qPrintable(error));
      QVERIFY2(insertFeeOn(c.db(), QDate(2025, 1, 21), 1, &error), qPrintable(error));
      QVERIFY2(insertFeeOn(c.db(), QDate(2025, 1, 15), 96000, &error), qPrintable(error));
      QVERIFY2(insertFeeOn(c.db(), QDate(2025, 1, 10), -30000, &error), qPrintable(error));
      // An earlier program's step 6 gave the function its present body and
      // left the indexes as they were.
      if (pg && from == 6)
        for (const QString& s : db::Dialect::of(c.db()).setupStatements())
          QVERIFY2(db::exec(c.db(), s, {}, &error), qPrintable(error));
      QVERIFY2(DbSetup::upgrade(c.db(), &error), qPrintable(error));
    }
    db::ScopedConnection after(e.params);
    QVERIFY(after.isOpen());
    struct Case {
      const char* where;
      QVariantList binds;
      QStringList fees;  // the keys found (1: the month, 2: 96000 months, 3: -30000 months)
    };
    const QString byKey = QStringLiteral("ix_tGFB_iCarID_due"), byDue = QStringLiteral("ix_tGFB_due_iCarID");
    const QVariant feb1 = dates::param(QDate(2025, 2, 1)), feb28 = dates::param(QDate(2025, 2, 28));
    const QList<Case> cases = {
        {"iCarID=1 AND DUE IS NULL", {}, {QStringLiteral("2"), QStringLiteral("3")}},
        {"DUE IS NULL", {}, {QStringLiteral("2"), QStringLiteral("3")}},
        {"iCarID=1 AND DUE >= ?", {dates::param(QDate(9000, 1, 1))}, {}},
        {"DUE < ?", {dates::param(QDate(1000, 1, 1))}, {}},
        {"iCarID=1 AND DUE BETWEEN ? AND ?", {feb1, feb28}, {QStringLiteral("1")}},
        {"DUE BETWEEN ? AND ?", {feb1, feb28}, {QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
      QString plan;
      const QString where = QString::fromLatin1(c.where);
      const QString index = where.startsWith(QLatin1String("iCarID")) ? byKey : byDue;
      const QStringList byIndex = feesFound(after.db(), where, c.binds, index, true, &plan);
      const QStringList byTable = feesFound(after.db(), where, c.binds, index, false, nullptr);
      QVERIFY2(plan.contains(index, Qt::CaseInsensitive),
               qPrintable(where + QLatin1Char('\n') + plan));
      QCOMPARE(byTable, c.fees);
      QVERIFY2(byIndex == byTable, qPrintable(QStringLiteral("%1: index %2, table %3")
                                                  .arg(QLatin1String(c.where), byIndex.join(QLatin1Char(',')),
                                                       byTable.join(QLatin1Char(',')))));
    }
    QString error;
    QCOMPARE(DbSetup::check(after.db(), &error), QStringList());
  }

  // On PostgreSQL the check looks each index up against its table where
  // amcheck can run, and says when it cannot: an index left as the old body
  // of its function built it is never called sound.
  void checkFindsAStaleIndex() {
    if (!TestDb::usePg()) QSKIP("SQLite's integrity check covers the indexes");
    QString error;
    QVERIFY2(db::exec(Db(), QString::fromLatin1(kRaisingPgAddMonths), {}, &error), qPrintable(error));
    QVERIFY2(insertFeeOn(Db(), QDate(2025, 1, 15), 96000, &error), qPrintable(error));
    for (const QString& s : db::Dialect::of(Db()).setupStatements())
      QVERIFY2(db::exec(Db(), s, {}, &error), qPrintable(error));
    // The check runs in a session of its own, as carrowdb's (this one keeps
    // the index expressions with the body it read first).
    db::ScopedConnection fresh(t.params());
    QVERIFY(fresh.isOpen());
    // Without amcheck, and no right to create it: skipped, and said so.
    QStringList notes;
    QCOMPARE(DbSetup::check(fresh.db(), &error, &notes), QStringList());
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith(QLatin1String("the index check was skipped: ")), qPrintable(notes.first()));
    if (!PgAdmin::exec(t.dbName(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck"), &error))
      QSKIP(qPrintable(QStringLiteral("amcheck is not available: ") + error));
    QVERIFY2(PgAdmin::exec(t.dbName(), QStringLiteral("GRANT EXECUTE ON FUNCTION bt_index_check(regclass, boolean) TO sa"), &error),
             qPrintable(error));
    notes.clear();
    const QStringList problems = DbSetup::check(fresh.db(), &error, &notes);
    QCOMPARE(notes, QStringList());
    QCOMPARE(problems.size(), 2);
    for (const char* index : {"ix_tGFB_iCarID_due", "ix_tGFB_due_iCarID"})
      QVERIFY2(problems.filter(QStringLiteral("index %1 does not match its table").arg(QLatin1String(index))).size() == 1,
               qPrintable(problems.join(QLatin1Char('\n'))));
    // Rebuilt, the indexes are sound again.
    for (const db::schema::Index& i : db::schema::indexesOver(QStringLiteral("add_months"), db::Engine::PostgreSQL,
                                                              db::schema::kVersion))
      for (const QString& st : db::schema::rebuildIndexStatements(i, db::Engine::PostgreSQL))
        QVERIFY2(db::exec(fresh.db(), st, {}, &error), qPrintable(error));
    QCOMPARE(DbSetup::check(fresh.db(), &error, &notes), QStringList());
    QCOMPARE(notes, QStringList());
  }

  // The step that fails is named by what it makes: here the fee's due-date
  // index, over an add_months() that fails for a period past the calendar
  // (as the programs up to schema version 5 installed it on PostgreSQL,
  // given precedence over the replaced one by its integer months).
  void failedStepNamesItsObject() {
    if (!TestDb::usePg()) QSKIP("add_months() cannot fail on SQLite");
    EmptyDb e(t);
    QVERIFY(e.ok);
    db::ScopedConnection c(e.params, nullptr, true);
    QVERIFY(c.isOpen());
    QString error;
    QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), 4, &error), qPrintable(error));
    QVERIFY2(db::exec(c.db(),
                      QStringLiteral("CREATE FUNCTION add_months(d timestamp without time zone, n integer) "
                                     "RETURNS timestamp(0) without time zone LANGUAGE sql IMMUTABLE STRICT "
                                     "AS 'SELECT d + make_interval(months => n)'"),
                      {}, &error),
             qPrintable(error));
    QVERIFY(insertFee(c.db(), 999999999));
    QVERIFY(!DbSetup::upgrade(c.db(), &error));
    QVERIFY2(error.contains(QStringLiteral("the step to version 5 failed (the database stays at version 4): "
                                           "index ix_tGFB_due_iCarID on tGFB: ")) ||
                 error.contains(QStringLiteral("the step to version 5 failed (the database stays at version 4): "
                                               "index ix_tGFB_iCarID_due on tGFB: ")),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("timestamp out of range")), qPrintable(error));
  }

  // add_months() agrees on both engines, also at the ends of the calendar
  // (years 1-9999) and beyond them (no date), and cuts fractions of a second.
  void addMonthsAtTheBounds_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<qint64>("months");
    QTest::addColumn<QString>("expected");  // "" for NULL
    QTest::newRow("month end clamps") << "2024-01-31 00:00:00" << qint64(1) << "2024-02-29 00:00:00";
    QTest::newRow("last month of the calendar") << "9999-11-30 10:20:30" << qint64(1) << "9999-12-30 10:20:30";
    QTest::newRow("past the last month") << "9999-12-01 00:00:00" << qint64(1) << "";
    QTest::newRow("first month of the calendar") << "0001-02-28 00:00:00" << qint64(-1) << "0001-01-28 00:00:00";
    QTest::newRow("before the first month") << "0001-01-31 00:00:00" << qint64(-1) << "";
    QTest::newRow("a fee period far past it") << "2024-03-15 00:00:00" << qint64(999999999) << "";
    QTest::newRow("far before it") << "2024-03-15 00:00:00" << qint64(-999999999) << "";
    QTest::newRow("beyond any integer") << "2024-03-15 00:00:00" << qint64(9000000000000000000LL) << "";
    QTest::newRow("a hundred years") << "2024-03-15 23:59:59" << qint64(1200) << "2124-03-15 23:59:59";
    QTest::newRow("fraction of a second cut") << "2024-05-31 08:00:00.750" << qint64(0) << "2024-05-31 08:00:00";
  }
  void addMonthsAtTheBounds() {
    QFETCH(QString, date);
    QFETCH(qint64, months);
    QFETCH(QString, expected);
    bool ok = false;
    const QVariant v = db::scalar(Db(), QStringLiteral("SELECT ") + db::Dialect::of(Db()).addMonths(QStringLiteral("?"), QStringLiteral("?")),
                                  {date, months}, &ok);
    QVERIFY(ok);
    const QString got = v.isNull() ? QString() : dates::parse(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(got, expected);
    // "No date" is NULL in SQL, not a date the parser cannot show (the year
    // 10000 reads as empty).
    const QVariant isNull = db::scalar(Db(), QStringLiteral("SELECT CASE WHEN ") +
                                                 db::Dialect::of(Db()).addMonths(QStringLiteral("?"), QStringLiteral("?")) +
                                                 QStringLiteral(" IS NULL THEN 1 ELSE 0 END"),
                                       {date, months}, &ok);
    QVERIFY(ok);
    QCOMPARE(isNull.toInt() == 1, expected.isEmpty());
  }

  void failedStepLeavesTheDatabaseAsItWas() {
    EmptyDb e(t);
    QVERIFY(e.ok);
    db::ScopedConnection c(e.params, nullptr, true);
    QVERIFY(c.isOpen());
    QString error;
    QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), db::schema::kVersion - 1, &error), qPrintable(error));
    QVERIFY(blockVersionStamp(c.db()));
    const QStringList indexesBefore = Query::values(c.db(), db::Dialect::of(c.db()).listIndexesSql(), {QStringLiteral("tFYMX")});
    QVERIFY(!DbSetup::upgrade(c.db(), &error));
    QVERIFY2(error.contains(QString::number(db::schema::kVersion)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("table tDBVersion: ")), qPrintable(error));
    int version = 0;
    QCOMPARE(DbSetup::schemaState(c.db(), &version), DbSetup::SchemaState::Older);
    QCOMPARE(version, db::schema::kVersion - 1);
    QCOMPARE(Query::values(c.db(), db::Dialect::of(c.db()).listIndexesSql(), {QStringLiteral("tFYMX")}), indexesBefore);
    QVERIFY(db::hasRow(c.db(), QStringLiteral("SELECT 1 FROM vFB")));  // views dropped in the step are back
  }

  void newerDatabaseIsRefused() {
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=?"), {db::schema::kVersion + 1}));
    QString error;
    QVERIFY(!DbSetup::upgrade(Db(), &error));
    QVERIFY2(error.contains(QLatin1String("newer")), qPrintable(error));
    QVERIFY(!DbSetup::install(Db(), DbInstall::options(), &error));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iVersion FROM tDBVersion")).toInt(), db::schema::kVersion + 1);
    const DbSetup::Diagnosis d = DbSetup::diagnose(t.params());
    QCOMPARE(d.health, DbSetup::Health::Newer);
    QCOMPARE(d.version, db::schema::kVersion + 1);
  }

  void diagnosisTellsUnusableDatabasesApart() {
    // Not installed: reachable, without the program's tables.
    {
      EmptyDb e(t);
      QVERIFY(e.ok);
      db::ScopedConnection c(e.params, nullptr, true);
      QVERIFY(c.isOpen());
      const DbSetup::Diagnosis d = DbSetup::diagnose(c.db(), e.params);
      QCOMPARE(d.health, DbSetup::Health::NotInstalled);
      QVERIFY2(d.where.contains(TestDb::usePg() ? e.params.dbName : QStringLiteral("empty.db")), qPrintable(d.where));
    }
    // No such file (not installed) or database (cannot be told from a refused login).
    {
      db::Params p = t.params();
      p.dbName += QStringLiteral("_none");
      p.sqliteFile += QStringLiteral("_none");
      const DbSetup::Diagnosis d = DbSetup::diagnose(p);
      QCOMPARE(d.health, TestDb::usePg() ? DbSetup::Health::CannotOpen : DbSetup::Health::NotInstalled);
      QVERIFY2(d.where.contains(QStringLiteral("_none")), qPrintable(d.where));
    }
    // Cannot open: a folder where the file should be.
    if (!TestDb::usePg()) {
      db::Params p = t.params();
      p.sqliteFile += QStringLiteral("_folder");
      QVERIFY(QDir().mkpath(p.sqliteFile));
      const DbSetup::Diagnosis d = DbSetup::diagnose(p);
      QCOMPARE(d.health, DbSetup::Health::CannotOpen);
    }
    // Ready.
    QCOMPARE(DbSetup::diagnose(t.params()).health, DbSetup::Health::Ready);
  }

  void readOnlyDatabaseIsToldApart() {
    if (TestDb::usePg()) {
      QVERIFY(PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE ") + t.dbName() +
                                                            QStringLiteral(" SET default_transaction_read_only=on")));
      QCOMPARE(DbSetup::diagnose(t.params()).health, DbSetup::Health::ReadOnly);
      QVERIFY(PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE ") + t.dbName() +
                                                            QStringLiteral(" RESET default_transaction_read_only")));
      return;
    }
    // Tests may run as root, whom file modes do not stop: open read-only.
    const QString name = QStringLiteral("readonly");
    {
      QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      d.setDatabaseName(t.params().sqliteFile);
      d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
      QVERIFY(d.open());
      QVERIFY(db::installSqliteExtensions(d));
      QCOMPARE(DbSetup::diagnose(d, t.params()).health, DbSetup::Health::ReadOnly);
      db::forgetStatements(name);
      d.close();
    }
    QSqlDatabase::removeDatabase(name);
  }

  void damagedFileIsToldApart() {
    if (TestDb::usePg()) QSKIP("a damaged file is an SQLite case");
    TestSession().adoCon->close();
    const QString file = t.params().sqliteFile;
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    TestFiles::verifyWriteAll(file, QByteArray("this is not a database, only text that fills a page or so. ").repeated(80));
    const DbSetup::Diagnosis d = DbSetup::diagnose(t.params());
    QCOMPARE(d.health, DbSetup::Health::Damaged);
    QCOMPARE(d.where, file);
  }

  void newDatabaseFileIsPrivate() {
    if (TestDb::usePg()) QSKIP("an SQLite file");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data/new.db"));
    QString error;
    QVERIFY2(DbSetup::installSqliteFile(file, DbInstall::options(), &error), qPrintable(error));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
  }

  // With many rows, one vehicle's ledger, an in-use check and a one-day
  // range are searches through an index, not scans of the table.
  void queriesUseTheirIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("vehicle ledger") << "SELECT dtDate,cFB,dMoney FROM tFYMX WHERE iCarID=? ORDER BY dtDate"
                                    << "ix_tFYMX_iCarID_dtDate_AutoID";
    // 打印 by vehicle: a vehicle's first records in print order, then those
    // after the last one read; neither sorts.
    QTest::newRow("vehicle's first records") << "SELECT dtDate,cFB,dMoney FROM tFYMX WHERE iCarID=? "
                                                "ORDER BY dtDate,AutoID LIMIT 64"
                                             << "ix_tFYMX_iCarID_dtDate_AutoID";
    QTest::newRow("vehicle's records after one") << "SELECT dtDate,cFB,dMoney FROM tFYMX WHERE iCarID=? "
                                                    "AND ((dtDate>?) OR (dtDate=? AND AutoID>?)) ORDER BY dtDate,AutoID"
                                                 << "ix_tFYMX_iCarID_dtDate_AutoID";
    QTest::newRow("after one without a day") << "SELECT dtDate,cFB,dMoney FROM tFYMX WHERE iCarID=? "
                                                "AND ((dtDate IS NOT NULL) OR (dtDate IS NULL AND AutoID>?)) "
                                                "ORDER BY dtDate,AutoID"
                                             << "ix_tFYMX_iCarID_dtDate_AutoID";
    QTest::newRow("vehicle in use") << "SELECT 1 FROM tJYB WHERE iCarID=?" << "ix_tJYB_iCarID";
    QTest::newRow("driver in use") << "SELECT 1 FROM tCar WHERE cDriverCode=?" << "ix_tCar_cDriverCode";
    QTest::newRow("department in use") << "SELECT 1 FROM tPerson WHERE cDCode=?" << "ix_tPerson_cDCode";
    QTest::newRow("one day") << "SELECT iCarID,dMoney FROM tFYMX WHERE dtDate>=? AND dtDate<?" << "ix_tFYMX_dtDate";
    QTest::newRow("role members") << "SELECT 1 FROM tUserRole WHERE cRCode=?" << "ix_tUserRole_cRCode";
  }
  void queriesUseTheirIndexes() {
    if (TestDb::usePg()) QSKIP("EXPLAIN QUERY PLAN is SQLite's");
    QFETCH(QString, sql);
    QFETCH(QString, index);
    {
      db::Transaction tr(Db());
      for (int i = 0; i < 2000; ++i)
        QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID) VALUES (?,?,?,?,?)"),
                         {i, dates::param(QDate(2024, 1, 1).addDays(i % 300)), QStringLiteral("F8"), 1.5, i % 50}));
      QVERIFY(tr.commit());
    }
    QVERIFY(db::exec(Db(), QStringLiteral("ANALYZE")));
    const int marks = static_cast<int>(sql.count(QLatin1Char('?')));
    QVariantList binds;
    for (int i = 0; i < marks; ++i) binds << QStringLiteral("1");
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, binds));
    QStringList details;
    while (q.next()) details << db::text(q, QStringLiteral("detail"));
    const QString plan = details.join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(QStringLiteral("INDEX ") + index), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("SCAN")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
  }

  // Two workstations on one database: each connection sees what the other
  // committed through the same store.
  void twoConnectionsRunTheSameStore() {
    db::Connection second;
    QString error;
    QVERIFY2(second.open(t.params(), &error), qPrintable(error));
    QVERIFY(OptionStore::saveBackupPath(Db(), QStringLiteral("/first/"), &error));
    QString value;
    QVERIFY(OptionStore::readFirstValue(second.db(), OptionStore::kBackupCategory, &value));
    QCOMPARE(value, QStringLiteral("/first/"));
    QVERIFY(OptionStore::saveBackupPath(second.db(), QStringLiteral("/second/"), &error));
    QVERIFY(OptionStore::readFirstValue(Db(), OptionStore::kBackupCategory, &value));
    QCOMPARE(value, QStringLiteral("/second/"));
    // A transaction open on one connection is not seen by the other.
    {
      db::Transaction tr(second.db());
      QVERIFY(OptionStore::saveBackupPath(second.db(), QStringLiteral("/uncommitted/"), &error));
      QVERIFY(OptionStore::readFirstValue(Db(), OptionStore::kBackupCategory, &value));
      QCOMPARE(value, QStringLiteral("/second/"));
    }
    QVERIFY(OptionStore::readFirstValue(second.db(), OptionStore::kBackupCategory, &value));
    QCOMPARE(value, QStringLiteral("/second/"));
  }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema_db.moc"
