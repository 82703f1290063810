// The database layer on the engine under test: text order and comparison,
// dates, amounts, keys, transactions, batches and the routine registry.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlQueryModel>
#include <QSqlDriver>
#include <QTest>
#include <memory>
#include <sqlite3.h>

#include "core/session.h"
#include "database/connection.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/procedures.h"
#include "database/schema.h"
#include "database/listrows.h"
#include "database/sql.h"
#include "core/dbinstall.h"
#include "database/dbsetup.h"
#include "core/dm.h"
#include "testdb.h"

// The fixture t is rebuilt for every test and data row through init and cleanup, so each test
// starts on a freshly installed schema.
class TestDbLayer : public QObject {
  Q_OBJECT
  TestDb t;

 private slots:
  void init() { QVERIFY(t.setUp()); }
  void cleanup() { t.tearDown(); }

  void schemaIsCurrentAndNamesIgnoreCase() {
    // A freshly set-up database must report the version this build expects.
    QCOMPARE(DbSetup::schemaState(Db()), DbSetup::SchemaState::Current);
    for (const auto& table : db::schema::tables()) {
      bool ok = false;
      // Each table is queried by its upper-cased name; ok stays false if the engine rejects that
      // spelling.
      db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table.name.toUpper(), {}, &ok);
      QVERIFY2(ok, qPrintable(table.name));
    }
    // The table and column names are spelled in mixed case on purpose, and the seeded base row
    // with code 30 must be present after installation.
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tbase WHERE ccCode='30'")));
    // Installing again keeps the data and the version.
    QString error;
    // A second install on an existing current database must succeed without recreating anything.
    QVERIFY2(DbSetup::install(Db(), DbInstall::options(), &error), qPrintable(error));
    // The seeded user is still the only user, so reinstalling neither duplicated nor wiped the
    // seed data.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tUser")).toInt(), 1);
  }

  void newerSchemaIsRefused() {
    // Sets the stored version one above what this build knows, as a newer program would leave it.
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=?"), {db::schema::kVersion + 1}));
    QCOMPARE(DbSetup::schemaState(Db()), DbSetup::SchemaState::Newer);
    QString error;
    // Install must refuse rather than downgrade, and its error text must mention "newer".
    QVERIFY(!DbSetup::install(Db(), DbInstall::options(), &error));
    QVERIFY(error.contains(QLatin1String("newer")));
  }

  void textComparesWithoutCaseAndSortsInPinyinOrder() {
    // The first name holds two spaces between its characters; the expected order puts that total
    // row last.
    const QStringList names = {QStringLiteral("总  计"), QStringLiteral("粤B2"), QStringLiteral("京A1"),
                               QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("浙C3"),
                               QStringLiteral("沪D4")};
    // The codes are zero-padded to width 4, so i=3 gives "0003"; every row goes in category 05,
    // which no other test row uses.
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
    // Equality ignores case: 'ABC' finds the stored "abc".
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tBase WHERE cName='ABC'")));
    // LIKE ignores case too: '%bd%' finds "ABD".
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tBase WHERE cName LIKE '%bd%'")));
    // Case-insensitive matching also applies to bound parameters, not only to literals.
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tUser WHERE cUCode=?"), {QStringLiteral("admin")}));
  }

  void likePatternsMatchSpecialCharactersLiterally() {
    // The names hold the LIKE wildcards % and _, an apostrophe, brackets and a backslash.
    const QStringList names = {QStringLiteral("100%"), QStringLiteral("a_b"), QStringLiteral("O'Neil"),
                               QStringLiteral("[x]"), QStringLiteral("back\\slash"), QStringLiteral("plain")};
    for (int i = 0; i < names.size(); ++i)
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('07',?,?)"),
                       {QString::number(i), names[i]}));
    // Each name, wrapped by containsPattern and run with the dialect's ESCAPE clause, must match
    // exactly its own row; an unescaped wildcard could match other rows as well.
    for (const QString& n : names) {
      const QVariant c = db::scalar(
          Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode='07' AND cName LIKE ?") + db::likeEscape(),
          {db::containsPattern(n)});
      QCOMPARE(c.toInt(), 1);
    }
    // quote() must double the apostrophe, so the literal matches O'Neil exactly once in the whole
    // table.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName=") +
                                  db::quote(QStringLiteral("O'Neil")))
                 .toInt(),
             1);
  }

  void datesRoundTripAndCompareChronologically() {
    const QDateTime a(QDate(2024, 1, 31), QTime(0, 0));
    const QDateTime b(QDate(2024, 1, 31), QTime(8, 0));
    // insertReturningKey returns the new AutoID; keys that increase show both rows were inserted
    // and the keys were read back.
    qint64 k1 = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"),
                                       {dates::param(a)}, QStringLiteral("AutoID"));
    qint64 k2 = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"),
                                       {dates::param(b)}, QStringLiteral("AutoID"));
    QVERIFY(k1 > 0 && k2 > k1);
    QSqlQuery q(Db());
    // Both bounds are date literals at midnight, so the upper bound is the very start of 31
    // January.
    QVERIFY(db::run(q, QStringLiteral("SELECT dtDate FROM tNJB WHERE dtDate BETWEEN ") +
                           dates::literal(QDate(2024, 1, 1)) + QStringLiteral(" AND ") +
                           dates::literal(QDate(2024, 1, 31))));
    QVERIFY(q.next());
    // The stored midnight value must parse back to exactly the same QDateTime.
    QCOMPARE(dates::parse(q.value(0)), a);
    QVERIFY(!q.next());  // 08:00 on the end day lies outside, as with midnight bounds
  }

  void addMonthsClampsToTheMonthsEnd_data() {
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDateTime>("expected");
    const QTime midnight(0, 0);
    // In 2024, 31 January plus one month falls on 29 February, because February is shorter.
    QTest::newRow("31 Jan + 1, leap year") << QDateTime(QDate(2024, 1, 31), midnight) << 1
                                           << QDateTime(QDate(2024, 2, 29), midnight);
    // In 2023, which is not a leap year, the same step ends on 28 February.
    QTest::newRow("31 Jan + 1") << QDateTime(QDate(2023, 1, 31), midnight) << 1 << QDateTime(QDate(2023, 2, 28), midnight);
    // Going back one month from 31 March clamps the same way, to 29 February 2024.
    QTest::newRow("31 Mar - 1") << QDateTime(QDate(2024, 3, 31), midnight) << -1 << QDateTime(QDate(2024, 2, 29), midnight);
    // 13 months from 15 January 2024 gives 15 February 2025, and the time of day 08:30:05 is kept.
    QTest::newRow("time kept, + 13") << QDateTime(QDate(2024, 1, 15), QTime(8, 30, 5)) << 13
                                     << QDateTime(QDate(2025, 2, 15), QTime(8, 30, 5));
    // Adding zero months must leave a month-end date unchanged.
    QTest::newRow("31 Oct + 0") << QDateTime(QDate(2024, 10, 31), midnight) << 0 << QDateTime(QDate(2024, 10, 31), midnight);
  }
  // The same function on both engines, on a stored date and on a bound one.
  void addMonthsClampsToTheMonthsEnd() {
    QFETCH(QDateTime, from);
    QFETCH(int, months);
    QFETCH(QDateTime, expected);
    // The dialect builds the engine-specific expression for adding months.
    const db::Dialect& d = db::Dialect::of(Db());
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tNJB (iCarID,dtDate) VALUES (1,?)"), {dates::param(from)}));
    // The date comes from a stored column and the month count from a bound parameter.
    QCOMPARE(dates::parse(db::scalar(Db(), QStringLiteral("SELECT ") + d.addMonths(QStringLiteral("dtDate"), QStringLiteral("?")) +
                                               QStringLiteral(" FROM tNJB"),
                                     {months})),
             expected);
    // Both the date and the month count are bound, so the expression must also work on parameters
    // with no column type.
    QCOMPARE(dates::parse(db::scalar(Db(), QStringLiteral("SELECT ") + d.addMonths(QStringLiteral("?"), QStringLiteral("?")),
                                     {dates::param(from), months})),
             expected);
    // The row's dtNext was never set, so the expression must give NULL rather than a date or an
    // error.
    QVERIFY(db::scalar(Db(), QStringLiteral("SELECT ") + d.addMonths(QStringLiteral("dtNext"), QStringLiteral("1")) +
                                 QStringLiteral(" FROM tNJB"))
                .isNull());
  }

  // Every statement is one statement: what follows a ';' outside quoted
  // text and comments is refused before the engine sees any of it, with and
  // without bound values, on every path.
  void stackedStatementsAreRefused_data() {
    // The statement text under test.
    QTest::addColumn<QString>("sql");
    // Whether the row binds one value, so the check also runs on the bound-parameter path.
    QTest::addColumn<bool>("binds");
    QTest::newRow("select; delete") << "SELECT 1; DELETE FROM tRole" << false;
    QTest::newRow("select; delete, bound") << "SELECT 1 FROM tRole WHERE cRCode=?; DELETE FROM tRole" << true;
    QTest::newRow("delete; delete") << "DELETE FROM tUser WHERE cUCode='x';DELETE FROM tRole" << false;
    QTest::newRow("after a comment") << "SELECT 1 /* ; */; DELETE FROM tRole" << false;
    // The first semicolon is inside a string literal; the second one really separates two
    // statements.
    QTest::newRow("after a quote") << "SELECT 'a;b'; DELETE FROM tRole --" << false;
    QTest::newRow("ddl") << "CREATE TABLE tX (a INTEGER); DROP TABLE tRole" << false;
    // After the first statement there is an empty statement and then a DELETE; the text is still
    // refused.
    QTest::newRow("after a final ;") << "SELECT 1;\n; DELETE FROM tRole" << false;
  }
  void stackedStatementsAreRefused() {
    QFETCH(QString, sql);
    QFETCH(bool, binds);
    sql.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // One role row is seeded, so a DELETE FROM tRole that got through would show up in the count
    // that follows.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','r')")));
    const QVariantList values = binds ? QVariantList{QStringLiteral("0001")} : QVariantList{};
    QString error;
    // The error text must say "one statement", so the refusal comes from the single-statement
    // check and not from the engine.
    QVERIFY(!db::exec(Db(), sql, values, &error));
    QVERIFY2(error.contains(QLatin1String("one statement")), qPrintable(error));
    // ok starts true, so the call must set it to false itself for the check below to pass.
    bool ok = true;
    db::scalar(Db(), sql, values, &ok);
    QVERIFY(!ok);
    db::hasRow(Db(), sql, values, &ok);
    QVERIFY(!ok);
    QSqlQuery q(Db());
    QVERIFY(!db::run(q, sql, values));
    QVERIFY(!db::runBatch(Db(), {{sql, values}}));
    QSqlQueryModel model;
    QVERIFY(!db::setModelQuery(model, Db(), sql, values));
    db::ListRows rows;
    QVERIFY(!rows.open(Db(), sql, values, QString(), QString(), &error));
    // The seeded role is still there on every path, so no DELETE reached the engine.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), 1);
    // The model's path still runs one statement, bound values and all.
    QVERIFY(db::setModelQuery(model, Db(), QStringLiteral("SELECT cRName FROM tRole WHERE cRCode=?;"),
                              {QStringLiteral("0001")}));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("r"));
    // The tUser row survives too, which covers the row that tried to delete from two tables.
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tUser")));
  }

  void oneStatementMayHoldSemicolonsInTextAndEnd_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // A final semicolon followed by a line comment still counts as one statement.
    QTest::newRow("final ;") << "SELECT 'a' ; -- done" << "a";
    QTest::newRow("quoted ;") << "SELECT 'a;b'" << "a;b";
    // A doubled quote inside the literal keeps it open, so the semicolon is text and the value
    // reads it's;.
    QTest::newRow("doubled quote") << "SELECT 'it''s;'" << "it's;";
    // A line comment runs to the newline, so the DELETE inside it is never a statement.
    QTest::newRow("comment") << "SELECT 'x' -- ; DELETE FROM tRole\n" << "x";
    QTest::newRow("block comment") << "SELECT /* ; */ 'y'" << "y";
    // A semicolon inside a double-quoted column name is not a separator either.
    QTest::newRow("quoted name") << "SELECT 'z' AS \"a;b\"" << "z";
  }
  void oneStatementMayHoldSemicolonsInTextAndEnd() {
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    sql.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    bool ok = false;
    // The statement runs on the engine and returns the expected text.
    QCOMPARE(db::scalar(Db(), sql, {}, &ok).toString(), expected);
    QVERIFY(ok);
    QString error;
    // singleStatement returns non-empty text for accepted SQL and leaves the error empty.
    QVERIFY(!db::singleStatement(sql, &error).isEmpty());
    QVERIFY(error.isEmpty());
  }

  void engineTextThatHoldsSemicolonsIsOneStatement() {
    // PostgreSQL's dollar-quoted and E'' texts, SQLite's trigger bodies.
    for (const char* sql : {"CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $$ SELECT 1; $$",
                            "CREATE FUNCTION g() RETURNS int LANGUAGE sql AS $body$ SELECT 1; $body$;",
                            "SELECT E'a\\';b'",
                            "CREATE TRIGGER t BEFORE INSERT ON tRole BEGIN SELECT CASE WHEN 1 THEN 1 END; "
                            "SELECT 2; END;"})
      QVERIFY2(!db::singleStatement(QString::fromLatin1(sql)).isEmpty(), sql);
    // In each of these, the engine-specific quoting or the trigger body closes first and a second
    // statement follows, so the check must find where each construct really ends.
    for (const char* sql : {"SELECT $$a$$; DELETE FROM tRole", "SELECT E'a\\'';'; DELETE FROM tRole",
                            "SELECT ARRAY['x]', 'y']; DELETE FROM tRole",
                            "CREATE TRIGGER t BEFORE INSERT ON tRole BEGIN SELECT 1; END; DELETE FROM tRole"})
      QVERIFY2(db::singleStatement(QString::fromLatin1(sql)).isEmpty(), sql);
  }

  // The rewrite sees only what stands outside literals: a step may replace
  // any number of characters, and a doubled quote keeps the literal open.
  void rewritingLeavesQuotedLiteralsAlone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Every "ab" outside quotes is replaced, including the one at the start of "abc", which
    // becomes "Xc".
    QTest::newRow("outside") << "ab = abc" << "X = Xc";
    QTest::newRow("inside") << "ab = 'ab'" << "X = 'ab'";
    // The doubled quote keeps 'it''ab' as one literal, so only the final ab is rewritten.
    QTest::newRow("doubled quote") << "'it''ab' ab" << "'it''ab' X";
    // 'x' and 'ab' are two separate literals; each ab between or after them is outside quotes and
    // is rewritten.
    QTest::newRow("after literal") << "'x'ab'ab'ab" << "'x'X'ab'X";
    // An unclosed quote runs to the end of the text, so nothing after it is rewritten.
    QTest::newRow("unbalanced") << "ab 'ab" << "X 'ab";
    QTest::newRow("empty") << "" << "";
  }
  void rewritingLeavesQuotedLiteralsAlone() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The step returns how many characters it consumed and appends their replacement to out; going
    // by the expected rows, a zero return leaves the current character to be copied unchanged.
    const auto step = [](const QString& t, qsizetype at, QString& out) -> qsizetype {
      if (!QStringView(t).mid(at).startsWith(u"ab")) return 0;
      out += QLatin1Char('X');
      return 2;
    };
    QCOMPARE(db::rewriteOutsideQuotes(text, step), expected);
  }

  // A repeated statement is prepared once per connection and lent to one
  // call at a time; closing the connection drops what it kept.
  void preparedStatementsAreKeptPerConnection() {
    const QString insert = QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)");
    // Other statements may already be kept on this connection, so the count is compared with this
    // starting value.
    const int before = db::keptStatements(Db());
    // 50 inserts with codes 0000 to 0049 all share one text.
    for (int i = 0; i < 50; ++i)
      QVERIFY(db::exec(Db(), insert, {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("r")}));
    // Fifty runs of the same text add exactly one kept statement.
    QCOMPARE(db::keptStatements(Db()), before + 1);
    // The same text while a caller still reads another result of it. (On
    // PostgreSQL a forward-only result is streamed: no other statement may
    // run on the connection until it has been read.)
    const QString byCode = QStringLiteral("SELECT cRCode FROM tRole WHERE cRCode>=? ORDER BY cRCode");
    QSqlQuery outer(Db());
    // Codes 0040 to 0049 give the outer query 10 rows to step through.
    QVERIFY(db::run(outer, byCode, {QStringLiteral("0040")}));
    QStringList seen;
    while (outer.next()) {
      seen << outer.value(0).toString();
      if (TestDb::usePg()) continue;
      // The same text runs while the outer result is open; it must return 0045 without disturbing
      // the outer cursor.
      QCOMPARE(db::scalar(Db(), byCode, {QStringLiteral("0045")}).toString(), QStringLiteral("0045"));
      // From the code just read, the count is 50 minus its number: for 0042 the rows are 0042 to
      // 0049, so 8.
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole WHERE cRCode>=?"), {seen.last()}).toInt(),
               50 - seen.last().toInt());
    }
    // The outer query still yields all 10 rows, so the nested runs did not reset or reuse its
    // statement.
    QCOMPARE(seen.size(), 10);
    QCOMPARE(db::scalar(Db(), byCode, {QStringLiteral("0045")}).toString(), QStringLiteral("0045"));
    // The caller's own query runs its statement again with new values.
    QVERIFY(db::run(outer, byCode, {QStringLiteral("0048")}));
    QVERIFY(outer.next());
    QCOMPARE(outer.value(0).toString(), QStringLiteral("0048"));
    // A kept statement with fewer values is not reused with stale ones.
    QVERIFY(!db::exec(Db(), insert, {QStringLiteral("0099")}));
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0099'")));

    // A statement whose table changed shape is prepared again.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT * FROM tRole WHERE cRCode=?"), {QStringLiteral("0001")}).toString(),
             QStringLiteral("0001"));
    QVERIFY(db::exec(Db(), QStringLiteral("ALTER TABLE tRole ADD COLUMN cExtra INTEGER")));
    bool ok = false;
    // After the column was added, the same text still returns the code and ok is true, so the
    // statement was prepared again for the new shape.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT * FROM tRole WHERE cRCode=?"), {QStringLiteral("0001")}, &ok)
                 .toString(),
             QStringLiteral("0001"));
    QVERIFY(ok);

    // Closing the connection must drop every kept statement.
    TestSession().adoCon->close();
    QCOMPARE(db::keptStatements(Db()), 0);
    QVERIFY(TestSession().adoCon->reopen());
    // After reopening, the insert is prepared again and works: 50 earlier rows plus 0100 makes 51.
    QVERIFY(db::exec(Db(), insert, {QStringLiteral("0100"), QStringLiteral("r")}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), 51);
  }

  // A list opened again with its statement (another vehicle's records, a
  // refresh) binds and runs the statement it prepared before; the rows past
  // the first block, the located row and the count are those of the new run.
  void listRowsRunTheirStatementAgain_data() {
    // Whether the list keeps its last rows as well as its top block; the whole test runs in both
    // modes.
    QTest::addColumn<bool>("tailKept");
    QTest::newRow("opens on its top") << false;
    QTest::newRow("keeps its last rows") << true;
  }
  void listRowsRunTheirStatementAgain() {
    QFETCH(bool, tailKept);
    // Three full blocks plus 5 rows, so the data spans four blocks and the last one is partial.
    const int n = int(db::ListRows::kBlock) * 3 + 5;
    {
      // The rows go in inside one transaction that is committed, with codes 0000 up to n-1.
      db::Transaction tr(Db());
      for (int i = 0; i < n; ++i)
        QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                         {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("角色%1").arg(i)}));
      QVERIFY(tr.commit());
    }
    const QString sql = QStringLiteral("SELECT cRCode,cRName FROM tRole WHERE cRCode>=? ORDER BY cRCode");
    // The server's prepared statements of that text (PostgreSQL).
    const auto prepared = [] {
      return db::scalar(Db(),
                        QStringLiteral("SELECT string_agg(name,',') FROM pg_prepared_statements WHERE statement LIKE ?"),
                        {QStringLiteral("%FROM tRole WHERE cRCode>=$1 ORDER BY cRCode")})
          .toString();
    };
    db::ListRows rows;
    rows.setTailKept(tailKept);
    QString error;
    // Locating code 0300 gives row 300, because the codes start at 0000 in row order.
    QVERIFY2(rows.open(Db(), sql, {QStringLiteral("0000")}, QStringLiteral("cRCode"), QStringLiteral("0300"), &error),
             qPrintable(error));
    QCOMPARE(rows.count(), n);
    QCOMPARE(rows.locatedRow(), 300);
    const QString first = TestDb::usePg() ? prepared() : QString();
    // After the first open exactly one server statement exists: string_agg output without a comma
    // holds one name.
    if (TestDb::usePg()) QVERIFY(!first.isEmpty() && !first.contains(QLatin1Char(',')));
    for (const QString& from : {QStringLiteral("0010"), QStringLiteral("0002")}) {
      QVERIFY2(rows.open(Db(), sql, {from}, QStringLiteral("cRCode"), QStringLiteral("0300"), &error), qPrintable(error));
      // The starting code is also the number of rows left out; for 0010 that gives n-10 rows, with
      // 0300 located at row 290.
      const int skipped = from.toInt();
      QCOMPARE(rows.count(), n - skipped);
      QCOMPARE(rows.locatedRow(), 300 - skipped);
      // Rows of every block, read as a grid scrolls down and back up.
      for (const int row : {0, 5, int(db::ListRows::kBlock) + 3, n - skipped - 1, 2 * int(db::ListRows::kBlock), 1})
        QCOMPARE(rows.text(row, QStringLiteral("cRName")), QStringLiteral("角色%1").arg(row + skipped));
      // Reopening left the server with the same single prepared statement, so the earlier one was
      // reused rather than prepared again.
      if (TestDb::usePg()) QCOMPARE(prepared(), first);
    }
    // After the connection was opened again the list still opens.
    TestSession().adoCon->close();
    QVERIFY(TestSession().adoCon->reopen());
    // An empty locate column and value open the list without looking for a row.
    QVERIFY2(rows.open(Db(), sql, {QStringLiteral("0100")}, QString(), QString(), &error), qPrintable(error));
    QCOMPARE(rows.count(), n - 100);
    // From 0100 the last row is index n-101, and it holds the highest code n-1, zero-padded to
    // four digits.
    QCOMPARE(rows.text(n - 101, QStringLiteral("cRCode")), QStringLiteral("%1").arg(n - 1, 4, 10, QLatin1Char('0')));
  }

  // A list reads every value as the driver's own query gives it (type and
  // value: whole numbers, amounts, date-times, texts, NULLs), with values
  // bound in every type the program binds, whichever way the engine's rows
  // reach it (on PostgreSQL the list reads the engine's whole result itself);
  // a result the driver still streams is no obstacle.
  void listRowsReadValuesAsTheDriver() {
    // Every few rows a value is left out: dMoney when i is a multiple of 3, dtDate for multiples
    // of 4, iDays for multiples of 5, and an empty QString memo when i is even. Each code ends in
    // a blank.
    for (int i = 0; i < 400; ++i)
      QVERIFY(db::exec(Db(),
                       QStringLiteral("INSERT INTO tCar (cCode,dMoney,dtDate,iDays,cMemo,cStatus) VALUES (?,?,?,?,?,?)"),
                       {QStringLiteral("京A%1 ").arg(i, 4, 10, QLatin1Char('0')), i % 3 ? QVariant(i * 1.25 - 7) : QVariant(),
                        i % 4 ? dates::param(QDateTime(QDate(2024, 2, 29).addDays(i), QTime(i % 24, 5, 7))) : QVariant(),
                        i % 5 ? QVariant(i - 50) : QVariant(), i % 2 ? QStringLiteral("备注 %1").arg(i) : QString(),
                        QStringLiteral("01")}));
    // The window columns repeat the same count and sum on every row. The filters drop rows with no
    // date (COALESCE gives 2000-01-01), and the row with i=1, whose money is -5.75 and so below
    // -5.5.
    const QString sql = QStringLiteral(
        "SELECT AutoID,cCode,dMoney,dtDate,iDays,cMemo,COUNT(*) OVER () AS n,SUM(iDays) OVER () AS s,"
        "iDays-100 AS negative,CAST(dMoney AS REAL) AS r FROM tCar "
        "WHERE AutoID>=? AND cCode LIKE ? AND COALESCE(dMoney,0)>=? AND COALESCE(dtDate,?)>=? AND cStatus=? "
        "ORDER BY AutoID");
    // One value of each bound type: a 64-bit integer, text, a double and two dates.
    const QVariantList binds = {qlonglong(2), QStringLiteral("京A%"), -5.5, dates::param(QDate(2000, 1, 1)),
                                dates::param(QDate(2024, 1, 1)), QStringLiteral("01")};
    QSqlQuery q(Db());
    QVERIFY(db::run(q, sql, binds));
    QList<QVariantList> expected;
    while (q.next()) {
      QVariantList row;
      // NULLs are stored as invalid QVariants, so the comparison below is about nullness and not
      // about a driver's typed null value.
      for (int c = 0; c < q.record().count(); ++c) row << (q.isNull(c) ? QVariant() : q.value(c));
      expected << row;
    }
    // More than two blocks of rows, so the list has to read beyond its first block.
    QVERIFY(expected.size() > 2 * db::ListRows::kBlock);
    // A query left streaming on the connection (read in part).
    QSqlQuery pending(Db());
    QVERIFY(db::run(pending, QStringLiteral("SELECT AutoID FROM tCar ORDER BY AutoID")));
    // The query is left on its first row, so its result is still open while the list opens.
    QVERIFY(pending.next());
    for (const bool tailKept : {false, true}) {
      db::ListRows rows;
      rows.setTailKept(tailKept);
      QString error;
      // The locate value uses a lowercase a and no trailing blank.
      QVERIFY2(rows.open(Db(), sql, binds, QStringLiteral("cCode"), QStringLiteral("京a0150"), &error), qPrintable(error));
      QCOMPARE(rows.count(), expected.size());
      // The located row's text reads 京A0150, so locating ignored the case, and no trailing blank
      // shows in text().
      QCOMPARE(rows.text(rows.locatedRow(), QStringLiteral("cCode")), QStringLiteral("京A0150"));
      for (int r = 0; r < expected.size(); ++r) {
        for (int c = 0; c < expected.at(r).size(); ++c) {
          const QVariant want = expected.at(r).at(c);
          const QVariant got = rows.value(r, c);
          const QByteArray where = QByteArray::number(r) + "," + rows.columns().at(c).toUtf8() + ": " +
                                   want.toString().toUtf8() + " / " + got.toString().toUtf8();
          // Nullness must agree before anything else; for a NULL cell there is nothing more to
          // compare.
          QVERIFY2(got.isValid() == want.isValid(), where.constData());
          if (!want.isValid()) continue;
          // The type id must match too, so an amount or a date read as text fails even when its
          // printed form is the same.
          QVERIFY2(got.typeId() == want.typeId(), (where + " " + got.typeName() + " " + want.typeName()).constData());
          QVERIFY2(got == want, where.constData());
        }
      }
    }
  }

  // The dialect's text operand lets an integer key, an amount and a date be
  // searched like text, and keeps text columns' case-insensitive LIKE.
  void anyColumnComparesAsText() {
    // The car row has an integer key, an amount and a date, which asText must all turn into
    // searchable text.
    const qint64 car = db::insertReturningKey(
        Db(), QStringLiteral("INSERT INTO tCar (cCode,dMoney,dtDate) VALUES (?,?,?)"),
        {QStringLiteral("京A12345"), 1234.5, dates::param(QDate(2024, 5, 6))}, QStringLiteral("AutoID"));
    QVERIFY(car > 0);
    const db::Dialect& d = db::Dialect::of(Db());
    // Each column is searched for a substring: the key as its decimal number, the code in
    // lowercase, the amount as 1234.5 and the date as yyyy-mm-dd.
    for (const auto& [column, pattern] : QList<QPair<QString, QString>>{
             {QStringLiteral("AutoID"), QString::number(car)},
             {QStringLiteral("cCode"), QStringLiteral("京a123")},
             {QStringLiteral("dMoney"), QStringLiteral("1234.5")},
             {QStringLiteral("dtDate"), QStringLiteral("2024-05-06")}}) {
      QVERIFY2(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tCar WHERE ") + d.asText(column) +
                                    QStringLiteral(" LIKE ?") + db::likeEscape(),
                          {db::containsPattern(pattern)}),
               qPrintable(column));
    }
  }

  void upsertInsertsOrUpdates() {
    const db::Dialect& d = db::Dialect::of(Db());
    // Builds an insert-or-update for tRole that writes both columns and uses cRCode as the
    // conflict key.
    const QString sql = d.upsert(QStringLiteral("tRole"), {QStringLiteral("cRCode"), QStringLiteral("cRName")},
                                 {QStringLiteral("cRCode")});
    QVERIFY(db::exec(Db(), sql, {QStringLiteral("0001"), QStringLiteral("a")}));
    // The second run with the same key must update the name instead of failing on the duplicate.
    QVERIFY(db::exec(Db(), sql, {QStringLiteral("0001"), QStringLiteral("b")}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cRName FROM tRole")).toString(), QStringLiteral("b"));
    // Still one row, and its name is now b.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), 1);
  }

  void databaseNamesArePlainFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("good");
    QTest::newRow("default") << "carrow" << true;
    QTest::newRow("digits, _ - .") << "fleet_2024-a.b" << true;
    QTest::newRow("Chinese") << "车队" << true;
    QTest::newRow("slash") << "../x" << false;
    QTest::newRow("folder") << "data/x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("dot dot") << "a..b" << false;
    QTest::newRow("hidden") << ".x" << false;
    QTest::newRow("option") << "-x" << false;
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("quote") << "a'b" << false;
    QTest::newRow("empty") << "" << false;
    // Sixty-four characters is already over the length limit.
    QTest::newRow("too long") << QString(64, QLatin1Char('a')) << false;
  }
  void databaseNamesArePlainFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, good);
    // An empty problem text means the name is acceptable.
    QCOMPARE(db::databaseNameProblem(name).isEmpty(), good);
  }

  void amountsKeepTwoDecimalsAndDivideAsDecimals() {
    // 400.0 is bound as a double and 3 as an int; dMoney is 12.34.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tJYB (iCarID,dSCYL,dSCXC,dMoney) VALUES (1,?,?,?)"),
                     {400.0, 3, 12.34}));
    // The arithmetic must be decimal: 400*100/3 = 13333.33 after rounding, while integer division
    // would give 13333.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT ROUND(SUM(dSCYL)*100/SUM(dSCXC),2) FROM tJYB")).toDouble(),
             13333.33);
    // Cardid was not given, so the column's default of 0 applies.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT Cardid FROM tJYB")).toInt(), 0);
    // The amount comes back as exactly 12.34, with no binary rounding error.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tJYB")).toDouble(), 12.34);
  }

  void transactionRollsBackUnlessCommitted() {
    {
      // Never committed, so the transaction rolls back when it goes out of scope.
      db::Transaction tr(Db());
      QVERIFY(tr.ok());
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','a')")));
    }
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole")));
    QString error;
    // The second statement fails on a missing table, so the whole batch must fail and undo the
    // first insert.
    QVERIFY(!db::runBatch(Db(),
                          {{QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','a')"), {}},
                           {QStringLiteral("INSERT INTO tNoSuchTable VALUES (1)"), {}}},
                          &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole")));
    // Both statements succeed, so the batch commits both rows.
    QVERIFY(db::runBatch(Db(), {{QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                 {QStringLiteral("0001"), QStringLiteral("a")}},
                                {QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                 {QStringLiteral("0002"), QStringLiteral("b")}}}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), 2);
  }

  // A transaction that cannot begin (another connection holds SQLite's write
  // lock past the busy wait) refuses every statement of its connection while
  // it lives, even once the lock is free: nothing runs in autocommit. A
  // transaction opened inside it begins nothing either; batches and routines
  // write nothing; the busy failure stays the last one. Afterwards the
  // connection works as before.
  void transactionThatCannotBeginRefusesStatements() {
    if (TestDb::usePg()) QSKIP("BEGIN takes no lock on PostgreSQL");
    // Registers a routine that inserts a role from its two arguments, so routine calls can be
    // tested on the blocked connection.
    db::procedures::add(QStringLiteral("prTestInsert"),
                        [](const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
                          return db::exec(d, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                          {args.value(0), args.value(1)}, error);
                        });
    const QString insert = QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)");
    // Row counts taken before the attempt; nothing done while blocked may change them.
    const int roles = db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt();
    const int cars = db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCar")).toInt();
    // A second connection to the same database with the fixture's parameters.
    db::ScopedConnection other(t.params());
    QVERIFY(other.isOpen());
    // A 50 ms busy wait, so the blocked BEGIN gives up quickly.
    QVERIFY(db::exec(Db(), QStringLiteral("PRAGMA busy_timeout=50")));
    {
      auto hold = std::make_unique<db::Transaction>(other.db());
      QVERIFY(hold->ok());
      db::Transaction tr(Db());
      // The transaction failed to begin, so it is neither ok nor usable.
      QVERIFY(!tr.ok());
      QVERIFY(!tr.usable());
      QVERIFY(db::lastFailureBusy(Db()));
      hold.reset();  // the other program is done: the database is free
      QString error;
      // This fails even though the lock is now free: no statement runs while the failed
      // transaction lives.
      QVERIFY(!db::exec(Db(), insert, {QStringLiteral("0001"), QStringLiteral("a")}, &error));
      QVERIFY(!error.isEmpty());
      QSqlQuery q(Db());
      QVERIFY(!db::run(q, insert, {QStringLiteral("0002"), QStringLiteral("b")}));
      // A negative key means the insert was refused.
      QVERIFY(db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCar (cCode) VALUES ('X')"), {},
                                     QStringLiteral("AutoID")) < 0);
      {
        // A nested transaction on the same connection must refuse as well.
        db::Transaction inner(Db());
        QVERIFY(!inner.ok());
        QVERIFY(!inner.usable());
      }
      QVERIFY(!db::runBatch(Db(), {{insert, {QStringLiteral("0003"), QStringLiteral("c")}}}));
      // A registered routine with valid arguments writes nothing either.
      QVERIFY(!db::procedures::call(Db(), QStringLiteral("prTestInsert"), {QStringLiteral("0004"), QStringLiteral("d")}));
      // The refusals above did not replace the recorded busy failure.
      QVERIFY(db::lastFailureBusy(Db()));
      // The message given is the busy text instead of the caller's fallback text.
      QCOMPARE(db::failureMessage(Db(), QStringLiteral("操作失败!")), db::busyText());
    }
    db::forgetStatements(other.db().connectionName());
    // Neither table changed, so nothing ran in autocommit.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), roles);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCar")).toInt(), cars);
    // Once the failed transaction is gone, a batch on the same connection commits again.
    QVERIFY(db::runBatch(Db(), {{insert, {QStringLiteral("0005"), QStringLiteral("e")}}}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tRole")).toInt(), roles + 1);
  }

  // A save behind another program's write fails after one wait, with the
  // busy text: a kept statement that failed busy is not prepared and run a
  // second time (which waited twice as long). SQLite: a busy handler counts
  // its wait episodes; PostgreSQL: the statement counts its runs itself.
  void busyStatementWaitsOnce() {
    const bool pg = TestDb::usePg();
    // On PostgreSQL, nextval in the WHERE clause advances the busy_runs sequence on each run of
    // the update, so the sequence counts how often it ran.
    const QString sql = pg ? QStringLiteral("UPDATE tRole SET cRName=? WHERE cRCode=? AND nextval('busy_runs')>0")
                           : QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)");
    // Row 0101 exists before any lock is taken.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0101','a')")));
    if (pg) QVERIFY(db::exec(Db(), QStringLiteral("CREATE SEQUENCE busy_runs")));
    const auto runs = [] { return db::scalar(Db(), QStringLiteral("SELECT last_value FROM busy_runs")).toInt(); };
    // Once with success: the statement is kept.
    QVERIFY(db::exec(Db(), sql, pg ? QVariantList{QStringLiteral("b"), QStringLiteral("0101")}
                                   : QVariantList{QStringLiteral("0102"), QStringLiteral("b")}));
    QVERIFY(db::keptStatements(Db()) > 0);
    db::ScopedConnection other(t.params());
    QVERIFY(other.isOpen());
    sqlite3* handle = nullptr;
    int episodes = 0;
    int runsBefore = 0;
    auto hold = std::make_unique<db::Transaction>(other.db());
    QVERIFY(hold->ok());
    if (pg) {
      // The other connection updates row 0101 inside its open transaction and keeps the row
      // locked.
      QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tRole SET cRName='held' WHERE cRCode='0101'")));
      // A 100 ms lock timeout makes our update fail rather than wait indefinitely.
      QVERIFY(db::exec(Db(), QStringLiteral("SET lock_timeout = '100ms'")));
      runsBefore = runs();
    } else {
      // A write inside the held transaction gives the other connection SQLite's write lock.
      QVERIFY(db::exec(other.db(), QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0103','held')")));
      handle = db::Dialect::of(Db()).embeddedHandle(Db());
      QVERIFY(handle);
      // The handler replaces the connection's busy timeout; SQLite passes the number of earlier
      // calls for the same lock event.
      sqlite3_busy_handler(
          handle,
          [](void* counter, int tries) {
            if (tries == 0) ++*static_cast<int*>(counter);  // a new wait begins
            return 0;                                        // and gives up at once
          },
          &episodes);
    }
    QString error;
    // The save must fail because the lock is still held.
    QVERIFY(!db::exec(Db(), sql, pg ? QVariantList{QStringLiteral("c"), QStringLiteral("0101")}
                                    : QVariantList{QStringLiteral("0104"), QStringLiteral("c")},
                      &error));
    QVERIFY(db::lastFailureBusy(Db()));
    // The busy text replaces the fallback message "保存失败!".
    QCOMPARE(db::failureMessage(Db(), QStringLiteral("保存失败!")), db::busyText());
    hold.reset();
    if (pg) {
      // Exactly one run: the kept statement was not prepared and run a second time.
      QCOMPARE(runs() - runsBefore, 1);
      // Runs the dialect's statement that sets the lock wait back to its normal value.
      QVERIFY(db::exec(Db(), db::Dialect::of(Db()).lockWaitSql()));
    } else {
      // One wait episode: the failed statement was not retried.
      QCOMPARE(episodes, 1);
      // Setting a busy timeout removes the counting handler and gives the connection a 5000 ms
      // wait again.
      sqlite3_busy_timeout(handle, 5000);
    }
    // The database free again, the kept statement saves.
    QVERIFY2(db::exec(Db(), sql, pg ? QVariantList{QStringLiteral("d"), QStringLiteral("0101")}
                                    : QVariantList{QStringLiteral("0105"), QStringLiteral("d")},
                      &error),
             qPrintable(error));
  }

  // The statistics only read: each runs behind another program's held write
  // and returns its figures, and (SQLite) another desk's save goes through
  // while it runs, its write lock not taken by the statistics.
  void statisticsReadBehindAWriter_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QVariantList>("args");
    const QString from = QStringLiteral("2024-05-01"), to = QStringLiteral("2024-05-31");
    // The range is all of May 2024; the empty strings leave the other arguments blank.
    QTest::newRow("sp_FYTJwithoutTotal") << "sp_FYTJwithoutTotal" << QVariantList{QString(), from, to, QString()};
    QTest::newRow("sp_FYTJ") << "sp_FYTJ" << QVariantList{QString(), from, to, QString()};
    QTest::newRow("prCarMonth") << "prCarMonth"
                                << QVariantList{0, from, QStringLiteral("2024-06-01"), QStringLiteral("2024-01-01"),
                                                QStringLiteral("0"), QString()};
    QTest::newRow("prdepttj") << "prdepttj" << QVariantList{0, QString(), from, to, QString()};
  }
  void statisticsReadBehindAWriter() {
    QFETCH(QString, routine);
    QFETCH(QVariantList, args);
    // Every reading routine is a row of this table.
    QStringList reading;
    // Lower-cased and sorted names of every registered routine marked as read-only, compared with
    // this table's four rows.
    for (const QString& n : db::procedures::names())
      if (db::procedures::accessOf(n) == db::procedures::Access::Reads) reading << n.toLower();
    reading.sort();
    QCOMPARE(reading, QStringList({QStringLiteral("prcarmonth"), QStringLiteral("prdepttj"), QStringLiteral("sp_fytj"),
                                   QStringLiteral("sp_fytjwithouttotal")}));
    const qint64 car = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCar (cCode,cDepCode) VALUES ('京S1','D1')"),
                                              {}, QStringLiteral("AutoID"));
    QVERIFY(car > 0);
    // 3 May lies inside every row's date range.
    const QVariant day = dates::param(QDate(2024, 5, 3));
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','D1','车队')")));
    // The expense row and the fuel row (2 × 6.25) both come to 12.5, the figure the statistics
    // must report.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (1,?,?,'F1',12.5)"),
                     {car, day}));
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dPrice,dMoney) VALUES (?,?,2,6.25,12.5)"),
                     {car, day}));
    // Accepts the figure written as 12.5 or as 12.50, whichever way the routine formats it.
    const auto hasFigure = [](const db::ProcResult& r) {
      for (const QVariantList& row : r.rows)
        for (const QVariant& v : row)
          if (v.toString() == QLatin1String("12.5") || v.toString() == QLatin1String("12.50")) return true;
      return false;
    };
    db::ScopedConnection other(t.params());
    QVERIFY(other.isOpen());
    {
      // The other connection holds an open write transaction that touches only cHandler, not the
      // amounts.
      db::Transaction hold(other.db());
      QVERIFY(hold.ok());
      QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tFYMX SET cHandler='x'")));
      db::ProcResult r;
      QString error;
      // The routine must finish while the writer still holds its transaction, and it must report
      // the figures.
      QVERIFY2(db::procedures::call(Db(), routine, args, &r, &error), qPrintable(error));
      QVERIFY2(hasFigure(r), qPrintable(routine));
    }
    if (TestDb::usePg()) return;  // a read takes no lock there to begin with
    // While the routine's statements run, the other desk saves without waiting.
    QVERIFY(db::exec(other.db(), QStringLiteral("PRAGMA busy_timeout=0")));
    // State shared with the progress callback: the connection to save on, how often the callback
    // ran, and the outcome of the save.
    struct During {
      QSqlDatabase other;
      int tried = 0;
      bool saved = false;
      QString error;
    } during{other.db(), 0, false, {}};
    sqlite3* handle = db::Dialect::of(Db()).embeddedHandle(Db());
    QVERIFY(handle);
    // Calls the callback every virtual machine instruction while the routine's statements run on
    // this connection; returning 0 lets them continue.
    sqlite3_progress_handler(
        handle, 1,
        [](void* p) {
          auto* d = static_cast<During*>(p);
          // Only the first call attempts the save; later calls just count.
          if (d->tried++ > 0) return 0;
          // A whole transaction on the other connection, committed during the routine, must
          // succeed.
          db::Transaction save(d->other);
          d->saved = save.ok() &&
                     db::exec(d->other, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0201','saved')"), {},
                              &d->error) &&
                     save.commit();
          return 0;
        },
        &during);
    db::ProcResult r;
    QString error;
    const bool ran = db::procedures::call(Db(), routine, args, &r, &error);
    // The handler is removed before the checks, so the later queries run without it.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    QVERIFY2(ran, qPrintable(error));
    QVERIFY(during.tried > 0);
    // The save succeeded while the routine was running, so the routine had not taken the write
    // lock.
    QVERIFY2(during.saved, qPrintable(during.error));
    // This connection also sees the row the other connection committed.
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0201'")));
    QVERIFY(hasFigure(r));
  }

  void proceduresRunInTheCallersTransaction() {
    db::procedures::add(QStringLiteral("prTestInsert"),
                        [](const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
                          return db::exec(d, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                                          {args.value(0), args.value(1)}, error);
                        });
    QString error;
    // An unknown name fails, and its error text names the routine.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prNoSuch"), {}, nullptr, &error));
    QVERIFY(error.contains(QLatin1String("prNoSuch")));
    // Found under an upper-cased name, so the registry ignores case here too.
    QVERIFY(db::procedures::call(Db(), QStringLiteral("PRTESTINSERT"), {QStringLiteral("0009"), QStringLiteral("x")}));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0009'")));
    {
      // Not committed: the routine's insert ran inside this transaction and is undone with it.
      db::Transaction tr(Db());
      QVERIFY(db::procedures::call(Db(), QStringLiteral("prTestInsert"), {QStringLiteral("0010"), QStringLiteral("y")}));
    }  // rolled back with the caller's transaction
    QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tRole WHERE cRCode='0010'")));
  }
};

// Generates main() with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_dblayer_db.moc"
