// The engine differences that need no database: the backup tools' command
// lines keep the password out, which statements PostgreSQL can prepare, the
// date arithmetic shared by the connections and the carrowzh extension, and
// that no source file outside the dialect asks which engine it runs on.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "buildinfo.h"
#include "database/dialect.h"
#include "database/zhcollation.h"

namespace {

// Why a line of source tests the engine (or reaches for one engine's
// driver), empty when it does not. Naming an engine is allowed where
// parameters are built for it deliberately (`p.engine = Engine::SQLite`) or
// its dialect is asked for by name (`Dialect::of(Engine::PostgreSQL)`).
QString engineTest(QString line) {
  // Cuts the line at its first "//" so that a comment mentioning an engine is not counted, and
  // keeps a line with no "//" whole; "x = 1;  // unlike Engine::SQLite == y" becomes "x = 1;  ".
  line = line.left(line.indexOf(QLatin1String("//")) < 0 ? line.size() : line.indexOf(QLatin1String("//")));
  // Built once because the list is static; the first pattern that matches gives the reason
  // returned, so the order of entries decides which reason a line is reported with.
  static const QList<std::pair<QRegularExpression, QString>> forbidden = {
      {QRegularExpression(QStringLiteral("(==|!=)\\s*(db::)?Engine::|Engine::\\w+\\s*(==|!=)")), QStringLiteral("compares engines")},
      {QRegularExpression(QStringLiteral("\\bcase\\s+(db::)?Engine::")), QStringLiteral("switches on the engine")},
      {QRegularExpression(QStringLiteral("\"(QSQLITE|QPSQL)\"")), QStringLiteral("names a Qt driver")},
      {QRegularExpression(QStringLiteral("\\bdbmsType\\s*\\(|QSqlDriver::(SQLite|PostgreSQL)")), QStringLiteral("asks the driver's kind")},
      {QRegularExpression(QStringLiteral("driver\\(\\)\\s*->\\s*handle\\s*\\(")), QStringLiteral("takes the driver's native handle")},
  };
  for (const auto& [re, why] : forbidden)
    if (re.match(line).hasMatch()) return why;
  // This runs only when no forbidden pattern matched: any naming of an engine still left after the
  // allowed forms are cut out is flagged.
  static const QRegularExpression named(QStringLiteral("Engine::(SQLite|PostgreSQL)"));
  static const QRegularExpression allowed(
      QStringLiteral("\\bengine\\s*=(?!=)\\s*(db::)?Engine::|Dialect::of\\(\\s*(db::)?Engine::"));
  // Removing just the allowed prefix leaves the engine's bare name; "  Engine engine =
  // Engine::SQLite;" becomes "  Engine SQLite;", which no longer matches, while "const db::Engine
  // pg = db::Engine::PostgreSQL;" keeps its "Engine::PostgreSQL" and is flagged.
  QString rest = line;
  rest.remove(allowed);
  if (named.match(rest).hasMatch()) return QStringLiteral("uses an engine by name");
  return {};
}

}  // namespace

// Each private slot is run by QTest as a test, and a slot ending in _data supplies the rows for
// the slot of the same name.
class TestDialect : public QObject {
  Q_OBJECT

 private slots:
  // Builds PostgreSQL parameters with a known password and checks that the dump, restore and
  // in-place restore argument lists all carry host, port and --no-password but never the password.
  void toolsGetThePasswordOnlyThroughTheirEnvironment() {
    const db::Dialect& pg = db::Dialect::of(db::Engine::PostgreSQL);
    db::Params p;
    p.engine = db::Engine::PostgreSQL;
    p.host = QStringLiteral("dbhost");
    p.port = 5433;
    p.dbName = QStringLiteral("carrow");
    p.password = QStringLiteral("pw-secret-1");
    const QList<QStringList> commandLines = {pg.dumpArguments(p, QStringLiteral("/tmp/b")),
                                             pg.restoreArguments(p, QStringLiteral("carrow_new"), QStringLiteral("/tmp/b")),
                                             pg.restoreInPlaceArguments(p, QStringLiteral("/tmp/l"), QStringLiteral("/tmp/b"))};
    for (const QStringList& args : commandLines) {
      QVERIFY(args.contains(QStringLiteral("--no-password")));
      QVERIFY(args.contains(QStringLiteral("dbhost")) && args.contains(QStringLiteral("5433")));
      for (const QString& a : args) QVERIFY2(!a.contains(p.password), qPrintable(a));
    }
    // PGPASSFILE is set in this process first, so the test can show that the tool's environment
    // drops it.
    qputenv("PGPASSFILE", "/somewhere/.pgpass");
    // The 60000 passed here is expected back as the lock_timeout in PGOPTIONS.
    const QProcessEnvironment env = pg.toolEnvironment(&p, 60000);
    QCOMPARE(env.value(QStringLiteral("PGPASSWORD")), p.password);
    QVERIFY(!env.contains(QStringLiteral("PGPASSFILE")));
    QCOMPARE(env.value(QStringLiteral("PGOPTIONS")), QStringLiteral("-c lock_timeout=60000"));
    // A tool's session is known by the name given to it, never by an inherited one.
    qputenv("PGAPPNAME", "inherited");
    // Without a name argument, PGAPPNAME is absent even though this process has one set.
    QVERIFY(!pg.toolEnvironment(&p).contains(QStringLiteral("PGAPPNAME")));
    QCOMPARE(pg.toolEnvironment(&p, 0, QStringLiteral("carrow-restore-1")).value(QStringLiteral("PGAPPNAME")),
             QStringLiteral("carrow-restore-1"));
    // Both variables are cleared so they do not leak into the later tests in this process.
    qunsetenv("PGAPPNAME");
    qunsetenv("PGPASSFILE");
    QCOMPARE(pg.maintenanceDatabase(), QStringLiteral("postgres"));
  }

  // The check below must see the ways a file could test the engine.
  void engineTestsAreRecognised_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("testsEngine");
    QTest::newRow("compare") << "if (con.engine() == db::Engine::SQLite) {" << true;
    QTest::newRow("compare, engine first") << "return Engine::PostgreSQL != engineOf(d) ? a : b;" << true;
    QTest::newRow("params compare") << "  if (p.engine==Engine::SQLite) return;" << true;
    QTest::newRow("switch") << "    case db::Engine::PostgreSQL: return 1;" << true;
    QTest::newRow("driver name") << "if (d.driverName() == QLatin1String(\"QPSQL\"))" << true;
    QTest::newRow("driver kind") << "d.driver()->dbmsType() == QSqlDriver::PostgreSQL" << true;
    QTest::newRow("native handle") << "const QVariant v = d.driver()->handle();" << true;
    // A handle() call on anything other than driver() is not flagged, because the pattern needs
    // "driver()->" before it.
    QTest::newRow("a file's handle") << "if (::fsync(tmp.handle()) != 0) return false;" << false;
    QTest::newRow("engine kept aside") << "const db::Engine pg = db::Engine::PostgreSQL;" << true;
    QTest::newRow("params built") << "  p.engine = db::Engine::PostgreSQL;" << false;
    // The allowed "engine =" form strips "engine = Engine::" here, so a default member value is
    // accepted.
    QTest::newRow("default member") << "  Engine engine = Engine::SQLite;" << false;
    QTest::newRow("dialect by name") << "const db::Dialect& d = db::Dialect::of(db::Engine::PostgreSQL);" << false;
    QTest::newRow("dialect asked") << "db::Dialect::of(d).embeddedHandle(d)" << false;
    // The comparison sits after "//" and is cut off before matching.
    QTest::newRow("comment") << "x = 1;  // unlike Engine::SQLite == y" << false;
  }
  void engineTestsAreRecognised() {
    QFETCH(QString, line);
    QFETCH(bool, testsEngine);
    // Only whether a reason comes back is checked, not which reason.
    QCOMPARE(!engineTest(line).isEmpty(), testsEngine);
  }

  // Only the dialect (and the SQLite functions it registers) tells the
  // engines apart; every other file asks it.
  void noFileOutsideTheDialectTestsTheEngine() {
    // Scans the real source tree named by CARROW_SOURCE_DIR, so the test fails as soon as any file
    // outside the exempt list tests the engine.
    const QDir root(QStringLiteral(CARROW_SOURCE_DIR));
    // Paths are relative to the source root with forward slashes, the form relativeFilePath
    // returns.
    const QStringList exempt = {QStringLiteral("src/database/dialect.h"), QStringLiteral("src/database/dialect.cpp"),
                                QStringLiteral("src/database/sqliteext.cpp")};
    QStringList found;
    int files = 0;
    for (const QString& top : {QStringLiteral("src"), QStringLiteral("apps")}) {
      QDirIterator it(root.filePath(top), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        if (exempt.contains(rel)) continue;
        QFile f(path);
        // A file that cannot be read fails the test with its path, instead of being skipped
        // silently.
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        // Splitting on '\n' makes i + 1 the 1-based line number in the report; a trailing '\r'
        // stays on the line and does not affect the patterns.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Each hit is recorded as "path:line reason: trimmed text".
        for (int i = 0; i < lines.size(); ++i)
          if (const QString why = engineTest(lines.at(i)); !why.isEmpty())
            found << QStringLiteral("%1:%2 %3: %4").arg(rel).arg(i + 1).arg(why, lines.at(i).trimmed());
      }
    }
    // Guards against a wrong root that finds no files and so passes with nothing found.
    QVERIFY(files > 100);
    // Every hit is listed in one failure message, not only the first.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  void postgresPreparesQueriesAndDataChangesOnly_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("select") << "SELECT 1" << true;
    // A leading comment, whitespace and lower case still count as a query that can be prepared.
    QTest::newRow("comment first") << "-- list\n  select 1" << true;
    QTest::newRow("parenthesis") << "(SELECT 1) UNION (SELECT 2)" << true;
    QTest::newRow("with") << "WITH a AS (SELECT 1) SELECT * FROM a" << true;
    QTest::newRow("insert") << "insert into tRole values ('a','b')" << true;
    QTest::newRow("create") << "CREATE TABLE t (a int)" << false;
    QTest::newRow("set") << "SET client_min_messages TO warning" << false;
    QTest::newRow("alter database") << "ALTER DATABASE a RENAME TO b" << false;
  }
  void postgresPreparesQueriesAndDataChangesOnly() {
    QFETCH(QString, sql);
    QFETCH(bool, prepared);
    QCOMPARE(db::Dialect::of(db::Engine::PostgreSQL).canPrepare(sql), prepared);
    // SQLite prepares every statement in the table, including the DDL and SET rows.
    QVERIFY(db::Dialect::of(db::Engine::SQLite).canPrepare(sql));
  }

  void addMonthsReadsTheStoredDateForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("expected");  // empty: not a date
    // January 31 plus one month lands on the last day of February, the 29th in 2024, and a date
    // alone gains time 00:00:00.
    QTest::newRow("date only") << "2024-01-31" << 1 << "2024-02-29 00:00:00";
    QTest::newRow("date and time") << "2023-12-31 23:59:58" << 2 << "2024-02-29 23:59:58";
    // Going back three months from May 31 also lands on February 29; the 'T' separator is accepted
    // and the milliseconds are dropped from the output.
    QTest::newRow("T and milliseconds") << "2024-05-31T08:00:00.250" << -3 << "2024-02-29 08:00:00";
    // Surrounding blanks are ignored, and a time given without seconds gains ":00".
    QTest::newRow("minutes only, blanks") << "  2024-03-15 07:05 " << 12 << "2025-03-15 07:05:00";
    QTest::newRow("back over a year") << "2024-01-10" << -13 << "2022-12-10 00:00:00";
    QTest::newRow("last day of the calendar") << "9999-11-30 23:59:59" << 1 << "9999-12-30 23:59:59";
    // 9999-12-01 plus one month falls past the last representable year, so the call fails and does
    // not wrap.
    QTest::newRow("past the calendar") << "9999-12-01" << 1 << "";
    QTest::newRow("before the calendar") << "0001-01-31" << -1 << "";
    // A huge month count fails rather than overflowing into some valid date.
    QTest::newRow("a fee period far past it") << "2024-03-15" << 999999999 << "";
    QTest::newRow("far before it") << "2024-03-15" << -999999999 << "";
    // An impossible day is rejected, not rolled into March.
    QTest::newRow("30 February") << "2024-02-30" << 1 << "";
    QTest::newRow("hour 24") << "2024-02-01 24:00:00" << 1 << "";
    QTest::newRow("words") << "tomorrow" << 1 << "";
    QTest::newRow("trailing text") << "2024-02-01 10:00:00x" << 1 << "";
    QTest::newRow("empty") << "" << 1 << "";
  }
  void addMonthsReadsTheStoredDateForms() {
    QFETCH(QString, text);
    QFETCH(int, months);
    QFETCH(QString, expected);
    // addMonths takes a byte pointer and a byte length, so the text is passed as UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    const bool ok = zh::addMonths(utf8.constData(), static_cast<int>(utf8.size()), months, &out);
    // The call must fail exactly when the expected text is empty, and the output is compared only
    // on success.
    QCOMPARE(ok, !expected.isEmpty());
    if (ok) QCOMPARE(QString::fromStdString(out), expected);
  }

  void zhOrdersLatinBeforePinyinWithoutCase() {
    // strlen gives byte lengths, which is what zh::compare takes alongside the pointers.
    auto cmp = [](const char* a, const char* b) {
      return zh::compare(a, static_cast<int>(strlen(a)), b, static_cast<int>(strlen(b)));
    };
    // Letters compare without regard to case, so "abc" comes before "ABD" because c < d.
    QVERIFY(cmp("abc", "ABD") < 0);
    QCOMPARE(cmp("ABC", "abc"), 0);
    // Any Latin text sorts before Chinese characters, even "zzz".
    QVERIFY(cmp("zzz", "啊") < 0);
    QVERIFY(cmp("北京", "上海") < 0);  // bei before shang
  }
};

// Builds main without a GUI application object; the moc include below is needed because Q_OBJECT
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
