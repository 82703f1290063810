// The engine differences that need no database: the backup tools' command
// lines keep the password out, which statements PostgreSQL can prepare, and
// the date arithmetic shared by the connections and the carrowzh extension.
#include <QTest>

#include "database/dialect.h"
#include "database/zhcollation.h"

class TestDialect : public QObject {
  Q_OBJECT

 private slots:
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
    qputenv("PGPASSFILE", "/somewhere/.pgpass");
    const QProcessEnvironment env = pg.toolEnvironment(&p, 60000);
    QCOMPARE(env.value(QStringLiteral("PGPASSWORD")), p.password);
    QVERIFY(!env.contains(QStringLiteral("PGPASSFILE")));
    QCOMPARE(env.value(QStringLiteral("PGOPTIONS")), QStringLiteral("-c lock_timeout=60000"));
    QCOMPARE(pg.maintenanceDatabase(), QStringLiteral("postgres"));
  }

  void postgresPreparesQueriesAndDataChangesOnly_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("select") << "SELECT 1" << true;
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
    QVERIFY(db::Dialect::of(db::Engine::SQLite).canPrepare(sql));
  }

  void addMonthsReadsTheStoredDateForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("expected");  // empty: not a date
    QTest::newRow("date only") << "2024-01-31" << 1 << "2024-02-29 00:00:00";
    QTest::newRow("date and time") << "2023-12-31 23:59:58" << 2 << "2024-02-29 23:59:58";
    QTest::newRow("T and milliseconds") << "2024-05-31T08:00:00.250" << -3 << "2024-02-29 08:00:00";
    QTest::newRow("minutes only, blanks") << "  2024-03-15 07:05 " << 12 << "2025-03-15 07:05:00";
    QTest::newRow("back over a year") << "2024-01-10" << -13 << "2022-12-10 00:00:00";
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
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    const bool ok = zh::addMonths(utf8.constData(), static_cast<int>(utf8.size()), months, &out);
    QCOMPARE(ok, !expected.isEmpty());
    if (ok) QCOMPARE(QString::fromStdString(out), expected);
  }

  void zhOrdersLatinBeforePinyinWithoutCase() {
    auto cmp = [](const char* a, const char* b) {
      return zh::compare(a, static_cast<int>(strlen(a)), b, static_cast<int>(strlen(b)));
    };
    QVERIFY(cmp("abc", "ABD") < 0);
    QCOMPARE(cmp("ABC", "abc"), 0);
    QVERIFY(cmp("zzz", "啊") < 0);
    QVERIFY(cmp("北京", "上海") < 0);  // bei before shang
  }
};

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
