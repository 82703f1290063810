// carrowdb as an administrator runs it, and the standard sqlite3 shell
// reading our database file through the carrowzh extension.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/configfile.h"
#include "core/dbinstall.h"
#include "core/password.h"
#include "database/dbsetup.h"
#include "database/schema.h"
#include "database/sql.h"
#include "testdb.h"
#include "testfiles.h"

namespace {

// Outcome of one child process: the exit code, or -1 when the process never started or did not
// exit normally, plus its decoded standard output and error. all() joins the two so that a failed
// check prints everything the program said.
struct Run {
  int code = -1;
  QString out;
  QString err;
  QString all() const { return out + err; }
};

// Folder holding carrowdb and the carrowzh extension. It is CARROW_BIN_DIR when that is set and
// non-empty; otherwise it is ../bin beside the test executable.
QString binDir() {
  const QString dir = qEnvironmentVariable("CARROW_BIN_DIR");
  return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir;
}

// Runs program to completion with input on stdin. It allows 10 s to start and 60 s to finish, and
// kills the process after that. A start failure returns code -1 with the reason in err.
Run runProgram(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  Run r;
  if (!p.waitForStarted(10000)) {
    r.err = QStringLiteral("cannot start ") + program;
    return r;
  }
  // Closing stdin after writing lets a program that reads a password line see end of input instead
  // of waiting; an empty input simply closes at once.
  p.write(input);
  p.closeWriteChannel();
  // On timeout the process is killed, which gives a crash exit status, so the code below becomes
  // -1 and no test mistakes it for 0 or 1.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Each carrowdb invocation goes through runProgram with the binary from binDir().
Run carrowdb(const QStringList& args, const QByteArray& input = {}) {
  return runProgram(binDir() + QStringLiteral("/carrowdb"), args, input);
}

// Permission bits only, e.g. 0600 for owner read and write. It returns 0 when stat fails, so a
// missing file never matches an expected mode.
unsigned modeOf(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Names under dir relative to it, hidden ones included, each folder before its contents, e.g.
// "data" then "data/carrow.db". Used to prove a refused command created nothing.
QStringList filesUnder(const QString& dir) {
  QStringList out;
  QDir d(dir);
  for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    out << f.fileName();
    if (f.isDir())
      for (const QString& s : filesUnder(f.filePath())) out << f.fileName() + QLatin1Char('/') + s;
  }
  return out;
}

}  // namespace

class TestCarrowdb : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // Path where the tests expect carrowdb to place the embedded database inside the temporary
  // folder.
  QString file() const { return dir.filePath(QStringLiteral("data/carrow.db")); }
  // Arguments that point each carrowdb run at the temporary folder instead of a real installation.
  QStringList at() const { return {QStringLiteral("--dir"), dir.path()}; }

 private slots:
  // Runs before every test so that each one starts with no database and no connection file. Under
  // PostgreSQL the folder is left alone, because TestDb prepares that case.
  void init() {
    if (TestDb::usePg()) return;
    // removeRecursively deletes the folder itself, so it is made again before carrowdb is pointed
    // at it.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
  }

  void installsPrivateFileThenReportsItReady() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    // The first run on an empty folder installs, and the second must see the same file and only
    // report it ready.
    Run r = carrowdb(at());
    QVERIFY2(r.code == 0, qPrintable(r.all()));
    QVERIFY2(r.out.contains(QLatin1String("database installed")) && r.out.contains(file()), qPrintable(r.out));
    // The new database file must be readable and writable by its owner alone.
    QCOMPARE(modeOf(file()), 0600u);
    r = carrowdb(at());
    QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("database ready")), qPrintable(r.all()));
    r = carrowdb(QStringList{QStringLiteral("check")} + at());
    QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("sound")), qPrintable(r.all()));
  }

  // On an existing database the password of Admin is set, never silently kept.
  void adminPasswordOfAnExistingDatabaseIsSet() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    // An initial run installs, so the password option below meets a database that already exists.
    QVERIFY(carrowdb(at()).code == 0);
    // The password arrives on stdin with its newline, the way an administrator would pipe it in.
    const Run r = carrowdb(at() << QStringLiteral("--admin-password-stdin"), "s3cret\n");
    QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("password of Admin set")), qPrintable(r.all()));
    db::Params p;
    p.sqliteFile = file();
    db::ScopedConnection c(p);
    QVERIFY(c.isOpen());
    const QString stored =
        db::scalar(c.db(), QStringLiteral("SELECT cPWD FROM tUser WHERE cUCode='Admin'")).toString();
    QVERIFY(Password::verify(stored, QStringLiteral("s3cret")));
    // An empty password must not match the stored one.
    QVERIFY(!Password::verify(stored, QString()));
    // A database without Admin: refused, not reported as done.
    QVERIFY(db::exec(c.db(), QStringLiteral("DELETE FROM tUser")));
    const Run refused = carrowdb(at() << QStringLiteral("--admin-password-stdin"), "other\n");
    // The refusal exits with 1 and names Admin on stderr instead of printing a success line.
    QVERIFY2(refused.code == 1 && refused.err.contains(QLatin1String("Admin")), qPrintable(refused.all()));
  }

  // Each row is a database name that would place the file outside the data folder.
  void databaseNamesOutsideDataAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../evil";
    QTest::newRow("folder") << "sub/evil";
    QTest::newRow("absolute") << "/tmp/evil";
    QTest::newRow("backslash") << "..\\evil";
    QTest::newRow("dots") << "..";
  }
  void databaseNamesOutsideDataAreRefused() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    QFETCH(QString, name);
    const Run r = carrowdb(at() << QStringLiteral("--db") << name << QStringLiteral("--write-config"));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(name), qPrintable(r.err));
    // Nothing at all may appear, not even the data folder or a connection file.
    QCOMPARE(filesUnder(dir.path()), QStringList());
    // The absolute row must not have created a file outside the temporary folder either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.db")));
  }

  // --write-config never reports success while a connection file it cannot
  // read stays in place.
  void writeConfigRefusesAFileItCannotRead_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("unreadable") << true;  // a folder: no one can read it as a file, root included
    QTest::newRow("not a connection file") << false;
  }
  void writeConfigRefusesAFileItCannotRead() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    QFETCH(bool, folder);
    // Connection file that --write-config would write in the program folder.
    const QString sys = dir.filePath(QStringLiteral("Sys.dll"));
    // A folder stands in the file's place when folder is true; otherwise a file lacking what
    // carrowdb expects is written.
    if (folder)
      QVERIFY(QDir().mkpath(sys));
    else
      TestFiles::verifyWriteAll(sys, "DBServer=\r\nDBName=carrow\r\n");
    const Run r = carrowdb(at() << QStringLiteral("--write-config"));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("Sys.dll")) && r.err.contains(QLatin1String("not written")), qPrintable(r.err));
    // The refused file keeps its exact bytes, CR LF included.
    if (!folder) QCOMPARE(TestFiles::readAll(sys), QByteArray("DBServer=\r\nDBName=carrow\r\n"));
    // A readable file naming another database is kept, and said so.
    QDir(sys).removeRecursively();
    QFile::remove(sys);
    // A readable connection file naming database "other", different from the one carrowdb would
    // write.
    QVERIFY(WriteConfigEntries(sys, {{QStringLiteral("DBServer"), QString()}, {QStringLiteral("DBName"), QStringLiteral("other")}}, nullptr));
    const Run kept = carrowdb(at() << QStringLiteral("--write-config"));
    QVERIFY2(kept.code == 0 && kept.out.contains(QLatin1String("left unchanged")), qPrintable(kept.all()));
  }

  void upgradeBringsAnOlderDatabaseUp() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    {
      db::Params p;
      p.sqliteFile = file();
      db::ScopedConnection c(p, nullptr, true);
      QString error;
      // Installs schema version 1 so the file is older than db::schema::kVersion.
      QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), 1, &error), qPrintable(error));
    }
    // A plain run refuses an old database and tells the administrator which command to use.
    Run r = carrowdb(at());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("carrowdb upgrade")), qPrintable(r.err));
    r = carrowdb(QStringList{QStringLiteral("check")} + at());
    QCOMPARE(r.code, 1);
    r = carrowdb(QStringList{QStringLiteral("upgrade")} + at());
    // The success message names the current schema version.
    QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("upgraded to schema version %1").arg(db::schema::kVersion)),
             qPrintable(r.all()));
    r = carrowdb(QStringList{QStringLiteral("check")} + at());
    QVERIFY2(r.code == 0, qPrintable(r.all()));
    // A newer database is refused by every command.
    {
      db::Params p;
      p.sqliteFile = file();
      db::ScopedConnection c(p);
      // Version 99, which each command below must then refuse as newer.
      QVERIFY(db::exec(c.db(), QStringLiteral("UPDATE tDBVersion SET iVersion=99")));
    }
    for (const QString& command : {QStringLiteral("install"), QStringLiteral("upgrade"), QStringLiteral("check")}) {
      r = carrowdb(QStringList{command} + at());
      QCOMPARE(r.code, 1);
      QVERIFY2(r.err.contains(QLatin1String("newer")), qPrintable(r.err));
    }
  }

  // Cannot open, damaged and not installed are told apart, the file named,
  // and no statement text is dumped.
  void unusableDatabasesAreToldApart() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    // With no file present, check must fail as "cannot open" and name the path.
    Run r = carrowdb(QStringList{QStringLiteral("check")} + at());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("cannot open")) && r.err.contains(file()), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(file()));  // check creates nothing

    // 5400 bytes of text (18 characters repeated 300 times), creating the data folder, so the file
    // exists but is not a database.
    QVERIFY(TestFiles::writeAll(file(), QByteArray("no database here; ").repeated(300), TestFiles::Dirs::Create));
    for (const QString& command : {QStringLiteral("install"), QStringLiteral("check")}) {
      r = carrowdb(QStringList{command} + at());
      QCOMPARE(r.code, 1);
      QVERIFY2(r.err.contains(QLatin1String("damaged")) || r.err.contains(QLatin1String("not a database")),
               qPrintable(r.err));
      // The message must not carry the text of an SQL statement.
      QVERIFY2(!r.err.contains(QLatin1String("SELECT")) && !r.err.contains(QLatin1String("CREATE")), qPrintable(r.err));
    }
    // Neither install nor check altered the damaged file.
    QCOMPARE(TestFiles::readAll(file()), QByteArray("no database here; ").repeated(300));

    QFile::remove(file());
    // SQLite opens a zero-length file as an empty database, so upgrade finds none of the tables
    // and must say not installed.
    QVERIFY(TestFiles::writeAll(file(), {}));  // an empty file: a database without our tables
    r = carrowdb(QStringList{QStringLiteral("upgrade")} + at());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("not installed")), qPrintable(r.err));
  }

  // The standard shell reads, checks and sorts our file once it has loaded
  // the extension (the collation and add_months()).
  void sqliteShellChecksTheFileWithTheExtension() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    QVERIFY(carrowdb(at()).code == 0);
    {
      db::Params p;
      p.sqliteFile = file();
      db::ScopedConnection c(p);
      // Mixed case and Han names, so the order below depends on the collation and not on byte
      // values.
      for (const QString& name : {QStringLiteral("粤B"), QStringLiteral("京A"), QStringLiteral("abc"), QStringLiteral("ABD")})
        QVERIFY(db::exec(c.db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05',?,?)"),
                         {name, name}));
    }
    const QString shell = QStringLiteral("sqlite3");
    // The shell opens the file with no extension loaded.
    const Run without = runProgram(shell, {file(), QStringLiteral("PRAGMA integrity_check;")});
    // Without the extension the shell lacks what the schema names: the
    // collation, or add_months() of the fee due-date index.
    QVERIFY2(without.all().contains(QLatin1String("no such collation sequence: ZH")) ||
                 without.all().contains(QLatin1String("unknown function: add_months()")),
             qPrintable(without.all()));
    // .load is given the path without a suffix; SQLite then also tries the platform's
    // shared-library suffix.
    const Run with = runProgram(shell, {file(), QStringLiteral(".load ") + binDir() + QStringLiteral("/carrowzh"),
                                        QStringLiteral("PRAGMA integrity_check;"),
                                        QStringLiteral("SELECT cName FROM tBase WHERE cCCode='05' ORDER BY cName;"),
                                        QStringLiteral("SELECT add_months('2024-01-31', 1);")});
    QVERIFY2(with.code == 0, qPrintable(with.all()));
    // Expected lines: "ok", the names in collation order with Latin case folded and before Han,
    // and add_months('2024-01-31', 1). January 31 plus one month clamps to 2024-02-29, the last
    // day of February in a leap year.
    QCOMPARE(with.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("ok"), QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("京A"),
                          QStringLiteral("粤B"), QStringLiteral("2024-02-29 00:00:00")}));
  }

  // Under PRAGMA trusted_schema=OFF, which SQLite advises applications to
  // set, the schema's use of add_months() (the fee due-date index) still
  // works: on a handle with the loadable extension (the C API, as any tool
  // loads it) and on the programs' own connection. The check, a fee saved
  // (the index computes its due date) and names in ZH order.
  void untrustedSchemaStillWorks() {
    if (TestDb::usePg()) QSKIP("the embedded database");
    QVERIFY(carrowdb(at()).code == 0);
    const QString fee = QStringLiteral(
        "INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) VALUES (1,'2024-01-31 00:00:00','F8',10,'x',1)");
    const QString names = QStringLiteral("SELECT cName FROM tBase WHERE cCCode='05' ORDER BY cName");
    // Three names, because 粤B is not inserted in this test.
    const QStringList sorted{QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("京A")};

    sqlite3* h = nullptr;
    // Opened without SQLITE_OPEN_CREATE, since the install above already made the file.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file()).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Closes the handle if a failed check returns early; it is dismissed before the explicit close
    // so the handle is closed exactly once.
    auto closeHandle = qScopeGuard([&] { sqlite3_close(h); });
    QCOMPARE(sqlite3_enable_load_extension(h, 1), SQLITE_OK);
    char* message = nullptr;
    // On failure SQLite's message is shown by the check below.
    const int loaded = sqlite3_load_extension(h, QFile::encodeName(binDir() + QStringLiteral("/carrowzh")).constData(),
                                              nullptr, &message);
    QVERIFY2(loaded == SQLITE_OK, message);
    // Runs sql through sqlite3_exec and collects the first column of each row, with NULL as an
    // empty string. error is written only on failure, so one empty check covers every earlier
    // statement.
    const auto rows = [&](const QString& sql, QString* error) {
      QStringList out;
      char* err = nullptr;
      const int rc = sqlite3_exec(
          h, sql.toUtf8().constData(),
          [](void* list, int, char** values, char**) {
            static_cast<QStringList*>(list)->append(QString::fromUtf8(values[0] ? values[0] : ""));
            return 0;
          },
          &out, &err);
      if (rc != SQLITE_OK) *error = QString::fromUtf8(err ? err : "failed");
      // err is null when the statement succeeded, and sqlite3_free accepts a null pointer.
      sqlite3_free(err);
      return out;
    };
    QString error;
    rows(QStringLiteral("PRAGMA trusted_schema=OFF"), &error);
    QCOMPARE(rows(QStringLiteral("PRAGMA trusted_schema"), &error), QStringList{QStringLiteral("0")});
    // Inserted in reverse of the expected order, so the result order comes from ORDER BY and not
    // from insertion.
    for (const QString& name : {QStringLiteral("京A"), QStringLiteral("ABD"), QStringLiteral("abc")})
      rows(QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05','%1','%1')").arg(name), &error);
    rows(fee, &error);
    // A single check for all statements run so far, since rows only sets error on failure.
    QCOMPARE(error, QString());
    QCOMPARE(rows(QStringLiteral("PRAGMA integrity_check"), &error), QStringList{QStringLiteral("ok")});
    QCOMPARE(rows(names, &error), sorted);
    QCOMPARE(error, QString());
    closeHandle.dismiss();
    sqlite3_close(h);

    db::Params p;
    p.sqliteFile = file();
    db::ScopedConnection c(p);
    QVERIFY(c.isOpen());
    // The same restriction is applied on the programs' own connection.
    QVERIFY(db::exec(c.db(), QStringLiteral("PRAGMA trusted_schema=OFF")));
    QCOMPARE(db::scalar(c.db(), QStringLiteral("PRAGMA trusted_schema")).toInt(), 0);
    QVERIFY2(db::exec(c.db(), fee, {}, &error), qPrintable(error));
    QCOMPARE(db::scalar(c.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Two rows, one saved through each handle.
    QCOMPARE(db::scalar(c.db(), QStringLiteral("SELECT COUNT(*) FROM tGFB")).toInt(), 2);
    QStringList got;
    QSqlQuery q(c.db());
    QVERIFY(db::run(q, names));
    while (q.next()) got << q.value(0).toString();
    QCOMPARE(got, sorted);
  }

  // The only test that runs against a server; the others skip there.
  void checkOnPostgreSqlConnectsAndReadsTheVersion() {
    if (!TestDb::usePg()) QSKIP("a server");
    TestDb t;
    QVERIFY(t.setUp());
    // The password is read from stdin, so it never appears among the process arguments.
    const QStringList args{QStringLiteral("check"), QStringLiteral("--dir"), t.programDir(),
                           QStringLiteral("--server"), t.dbServer(), QStringLiteral("--db"), t.dbName(),
                           QStringLiteral("--password-stdin")};
    Run r = carrowdb(args, t.password().toUtf8() + '\n');
    QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("sound")), qPrintable(r.all()));
    r = carrowdb(args, "wrong-password\n");
    QCOMPARE(r.code, 1);
    // A wrong password is reported as "cannot open" with the database named.
    QVERIFY2(r.err.contains(QLatin1String("cannot open")) && r.err.contains(t.dbName()), qPrintable(r.err));
    // The rejected password must not be echoed back in the message.
    QVERIFY(!r.err.contains(QLatin1String("wrong-password")));
    // Lowers the stored version to 1 so the next check must point to the upgrade command.
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=1")));
    r = carrowdb(args, t.password().toUtf8() + '\n');
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("carrowdb upgrade")), qPrintable(r.err));
  }
};

// A test main without a GUI application, since only child processes and databases are used.
QTEST_GUILESS_MAIN(TestCarrowdb)
#include "tst_carrowdb_db.moc"
