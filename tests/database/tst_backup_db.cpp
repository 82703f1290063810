// Backup and restore of the program's database on either engine: the
// service (round trip, failures that must leave the database working) and
// the main window's 数据备份 / 数据恢复 commands around it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/session.h"
#include "database/sql.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "database/backup.h"
#include "core/dm.h"
#include "core/optionstore.h"
#include "database/schema.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "core/dbinstall.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "fixtures.h"
#include "testdb.h"
#include "testfiles.h"

namespace {

QStringList departments() {
  QStringList out;
  QSqlQuery q(Db());
  // Each department reads as code=name, e.g. 0001=办公室, in code order; a query error returns a
  // single "<error>" entry rather than an empty list, so a failure never equals an expected empty
  // result.
  if (!db::run(q, QStringLiteral("SELECT cCode, cName FROM tBase WHERE cCCode='01' ORDER BY cCode"))) return {"<error>"};
  while (q.next()) out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
  return out;
}

// Departments are tBase rows of category 01; std::nullopt leaves addBase's last parameter unset.
bool addDepartment(const QString& code, const QString& name) {
  return Fixture::addBase(QStringLiteral("01"), code, name, std::nullopt);
}

using TestFiles::readAll;
using TestFiles::writeAll;

// Every table's row count and the departments: what a refused restore must
// leave exactly as it was.
QStringList fingerprint() {
  // Starting from the departments means a changed name shows, not only a changed row count.
  QStringList out = departments();
  for (const db::schema::Table& t : db::schema::tables()) {
    bool ok = false;
    // ok starts false, so the entry reads name=<error> unless the count is known to have
    // succeeded; e.g. tBase=3 or tUser=<error>.
    const QVariant n = db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + t.name, {}, &ok);
    out << t.name + QLatin1Char('=') + (ok ? n.toString() : QStringLiteral("<error>"));
  }
  return out;
}

mode_t modeOf(const QString& file) {
  struct stat st {};
  // Only the permission bits count, e.g. 0600; a failed stat returns 07777, all bits set, which
  // matches no mode a test expects.
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

// Another program holding the database: a second connection in a write
// transaction (SQLite) or a superuser session holding a lock on a table of
// the program (PostgreSQL), until released.
class LockHolder {
 public:
  // With SQLite, BEGIN IMMEDIATE takes the write lock and the no-op UPDATE makes the transaction a
  // writing one. With PostgreSQL, a session of the admin login from the environment locks tbase:
  // ACCESS EXCLUSIVE blocks even reads, while ACCESS SHARE blocks only what needs an exclusive
  // lock, such as dropping the table. held_ is true only if every step succeeded.
  explicit LockHolder(const db::Params& p, bool exclusive = false) {
    if (p.engine == db::Engine::SQLite) {
      // A named connection of its own leaves the program's connection untouched; the name is
      // fixed, so two holders alive at once would share it.
      QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
      d.setDatabaseName(p.sqliteFile);
      held_ = d.open() && QSqlQuery(d).exec(QStringLiteral("BEGIN IMMEDIATE")) &&
              QSqlQuery(d).exec(QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion"));
    } else {
      const PgAdmin a = PgAdmin::fromEnv();
      QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
      d.setHostName(a.host);
      d.setPort(a.port);
      d.setUserName(a.user);
      d.setPassword(a.password);
      d.setDatabaseName(p.dbName);
      // tbase is lower case because PostgreSQL folds the unquoted tBase of the program's SQL to
      // that name.
      held_ = d.open() && QSqlQuery(d).exec(QStringLiteral("BEGIN")) &&
              QSqlQuery(d).exec(exclusive ? QStringLiteral("LOCK TABLE tbase IN ACCESS EXCLUSIVE MODE")
                                          : QStringLiteral("LOCK TABLE tbase IN ACCESS SHARE MODE"));
    }
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  // Rolls back whatever the connection holds, which ends the lock, then removes the connection. A
  // second call, e.g. the destructor after an explicit release, returns at once because the name
  // is gone.
  void release() {
    if (!QSqlDatabase::contains(name_)) return;
    {
      QSqlDatabase d = QSqlDatabase::database(name_, false);
      QSqlQuery(d).exec(QStringLiteral("ROLLBACK"));
      d.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }

 private:
  QString name_ = QStringLiteral("lock_holder");
  bool held_ = false;
};

// A file that a running backup or restore holds: open with its lock taken.
class HeldFile {
 public:
  // Creates the file if needed, readable and writable by the owner only, and takes an exclusive
  // flock that lasts until the destructor closes the descriptor; leftoversCleanedAtNextStart
  // checks that the clean-up leaves such a locked file alone.
  explicit HeldFile(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The pending list a PostgreSQL restore of the database of `p` keeps while
// it runs (its databases named by `suffix`): a file of this user's, naming
// the server and the database.
QString pendingList(const QString& suffix) {
  // The folder is the current user's generic data location; the suffix is the same one the
  // restore's databases carry after _new_ or _old_ in the tests below.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/carrow/.restore-pending-") + suffix;
}
// Three lines (host, port, database name), each ending in a newline; pendingListsOf compares file
// contents byte for byte with this text, so even a different port makes no match.
QByteArray pendingText(const db::Params& p) {
  return (p.host + QLatin1Char('\n') + QString::number(p.port) + QLatin1Char('\n') + p.dbName + QLatin1Char('\n'))
      .toUtf8();
}
// The pending lists that name the database of `p`.
QStringList pendingListsOf(const db::Params& p) {
  QStringList out;
  // The suffix x serves only to get the folder that every pending list lives in.
  const QDir dir(QFileInfo(pendingList(QStringLiteral("x"))).absolutePath());
  // QDir::Hidden is needed because the list names start with a dot.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    QFile f(dir.filePath(name));
    // A file that cannot be opened is skipped; the result holds bare file names, not paths.
    if (f.open(QIODevice::ReadOnly) && f.readAll() == pendingText(p)) out << name;
  }
  return out;
}

// A backup archive of a scratch database made by `statements`: on an empty
// database, or (fromGood) on a copy of the good backup's content.
QString scratchArchive(const QString& target, const QString& good, bool fromGood, const QStringList& statements,
                       QString* error) {
  // For SQLite an archive is a database file: a copy of the good backup or an empty file, changed
  // in place by the statements through a connection of its own.
  if (!TestDb::usePg()) {
    // QFile::copy does not overwrite an existing file, so the target must not exist yet.
    if (fromGood ? !QFile::copy(good, target) : !writeAll(target, QByteArray())) {
      *error = QStringLiteral("cannot create ") + target;
      return {};
    }
    const QString conn = QStringLiteral("scratch_db");
    bool ok = true;
    {
      QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
      f.setDatabaseName(target);
      // If the open or installSqliteExtensions fails, ok is already false and no statement runs.
      ok = f.open() && db::installSqliteExtensions(f);
      for (const QString& st : statements) {
        QSqlQuery q(f);
        // After the first failing statement the rest are skipped, and error names that statement
        // together with the driver's message.
        if (ok && !q.exec(st)) {
          ok = false;
          *error = st + QStringLiteral(": ") + q.lastError().text();
        }
      }
      f.close();
    }
    // The connection can be removed only after the handle's scope has ended.
    QSqlDatabase::removeDatabase(conn);
    return ok ? target : QString();
  }
  // For PostgreSQL the archive is a pg_dump custom-format dump of a scratch database. Its name
  // carries the process id, so parallel runs do not collide, and a leftover from an earlier run is
  // dropped first.
  const QString scratch = QStringLiteral("carrow_scratch_%1").arg(QCoreApplication::applicationPid());
  PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + scratch);
  if (!PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + scratch, error)) return {};
  const PgAdmin a = PgAdmin::fromEnv();
  // Runs a client tool found by Backup::pgTool with the admin login's host, port and user, passing
  // the password through PGPASSWORD rather than on the command line. Success needs a normal exit
  // with code 0 within 120 s; otherwise error gets the tool's name and its stderr.
  const auto tool = [&](const QString& name, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), a.password);
    p.setProcessEnvironment(env);
    p.start(Backup::pgTool(name), QStringList{QStringLiteral("--host"), a.host, QStringLiteral("--port"),
                                              QString::number(a.port), QStringLiteral("--username"), a.user} +
                                      args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) *error = name + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    return ok;
  };
  // With fromGood the good backup is first restored into the scratch database; --no-owner makes
  // the connecting admin login the owner of the restored objects instead of the dump's owners.
  bool ok = !fromGood || tool(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("--dbname"),
                                                             scratch, good});
  // Each statement runs only while everything before it has succeeded.
  for (const QString& st : statements)
    if (ok) ok = PgAdmin::exec(scratch, st, error);
  if (ok) ok = tool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"), target,
                                                QStringLiteral("--dbname"), scratch});
  // The scratch database is dropped whether or not the dump was made.
  PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + scratch);
  return ok ? target : QString();
}

}  // namespace

// QtTest runs the private slots in declaration order, runs each row of a _data slot separately,
// and calls init before and cleanup after every run.
class TestBackup : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void proposedName();
  void roundTripRestoresEarlierContent_data();
  void roundTripRestoresEarlierContent();
  void backupReplacesExistingFile();
  void backupToUnwritablePlaceFails_data();
  void backupToUnwritablePlaceFails();
  void restoreFromBadFileKeepsDatabase_data();
  void restoreFromBadFileKeepsDatabase();
  void restoreRefusesOtherSchemaVersion();
  void restoreUpgradesOlderBackup_data();
  void restoreUpgradesOlderBackup();
  void backupRefusesLiveDatabaseFile_data();
  void backupRefusesLiveDatabaseFile();
  void backupAndRestoredFilesArePrivate();
  void backupWaitsForLocksWithALimit();
  void leftoversCleanedAtNextStart();
  void startLooksOnTheServerOnlyWhenListed();
  void interruptedSwapGivesTheNameBack();
  void restoreKilledMidwayLeavesNothingBehind();
  void pgRestoreFailingMidwayRollsBack();

  void backupCommandDialogAndMessages_data();
  void backupCommandDialogAndMessages();
  void backupCommandOverwriteQuestion_data();
  void backupCommandOverwriteQuestion();
  void restoreCommandOutcomes_data();
  void restoreCommandOutcomes();
  void restoreCommandMaintenanceUnavailable();
  void backupCommandRefusesLiveDatabaseFile();

 private:
  // usePgSwapRole creates a role and reopens the program's connection under it; dropSwapRole,
  // called from cleanup, removes the role again.
  bool usePgSwapRole();
  void dropSwapRole();

  TestDb db_;
  // A new temporary folder for each test, deleted with its contents when reset in cleanup.
  std::unique_ptr<QTemporaryDir> files_;
  // Empty unless usePgSwapRole made a role during this test.
  QString swapRole_;
};

void TestBackup::initTestCase() {
  // The whole case is skipped on PostgreSQL without both client tools, because the backups and
  // scratch archives there run through them.
  if (TestDb::usePg() && (Backup::pgTool(QStringLiteral("pg_dump")).isEmpty() ||
                          Backup::pgTool(QStringLiteral("pg_restore")).isEmpty()))
    QSKIP("pg_dump / pg_restore are not installed");
}

void TestBackup::init() {
  QVERIFY(db_.setUp());
  files_ = std::make_unique<QTemporaryDir>();
  QVERIFY(files_->isValid());
  // Auto lets Backup choose the PostgreSQL restore method; lastPgMethod later reports which one it
  // took.
  Backup::setPgMethod(Backup::PgMethod::Auto);
  // The session poses as the logged-in administrator, and CurDBName names the test database.
  TestSession().CurUserCode = QStringLiteral("Admin");
  TestSession().CurUserName = QStringLiteral("系统管理员");
  TestSession().CurDBName = db_.dbName();
}

void TestBackup::cleanup() {
  // Clears every hook a test may have installed, so the next test's TfrmMain and Backup see none
  // of them.
  TfrmMain::setFileChooser({});
  TfrmMain::setProgramEnder({});
  Modal::setHook({});
  Clock::set({});
  Backup::setPgMethod(Backup::PgMethod::Auto);
  // 15000 ms is put back because several tests shorten the lock wait to make a refusal come
  // quickly.
  Backup::setLockWaitMs(15000);
  db_.tearDown();
  // The role is dropped after tearDown has released the database; this does nothing when no role
  // was made.
  dropSwapRole();
  files_.reset();
}

// A login that may create databases (member of sa, so it may read and rename
// sa's database), for the swap restore. The shared role sa is left as it is.
bool TestBackup::usePgSwapRole() {
  // The process id in the name gives every test run its own role; a leftover role of the same name
  // is dropped first.
  swapRole_ = QStringLiteral("carrow_bkswap_%1").arg(QCoreApplication::applicationPid());
  const QString pw = QStringLiteral("swap-pw");
  PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS ") + swapRole_);
  QString err;
  if (!PgAdmin::exec(QStringLiteral("postgres"),
                     QStringLiteral("CREATE ROLE ") + swapRole_ + QStringLiteral(" LOGIN CREATEDB PASSWORD ") +
                         db::quote(pw),
                     &err) ||
      !PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("GRANT sa TO ") + swapRole_, &err)) {
    qWarning("%s", qPrintable(err));
    return false;
  }
  // The program's connection is reopened with its own parameters but under the new login, so later
  // backups and restores act as that login.
  db::Params p = TestSession().adoCon->params();
  p.user = swapRole_;
  p.password = pw;
  return TestSession().adoCon->open(p, &err);
}

void TestBackup::dropSwapRole() {
  if (swapRole_.isEmpty()) return;
  PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS ") + swapRole_);
  swapRole_.clear();
}

void TestBackup::proposedName() {
  // The name is a fixed prefix plus yyyyMMddhhmm: 2024-05-15 09:07:59 gives 202405150907, so the
  // seconds are dropped, not rounded.
  QCOMPARE(Backup::proposedFileName(QDateTime(QDate(2024, 5, 15), QTime(9, 7, 59))),
           QStringLiteral("QRX_VAVA_BK202405150907"));
  QCOMPARE(Backup::proposedFileName(QDateTime(QDate(2024, 12, 31), QTime(23, 59))),
           QStringLiteral("QRX_VAVA_BK202412312359"));
  // With no folder chosen, backups start in the user's home folder.
  QCOMPARE(Backup::defaultFolder(), QDir::homePath());
}

void TestBackup::roundTripRestoresEarlierContent_data() {
  QTest::addColumn<int>("method");
  QTest::addColumn<QString>("expectedMethod");
  QTest::newRow("default") << int(Backup::PgMethod::Auto) << QStringLiteral("in place");
  // Both rows use Auto. The swap row differs only in running under the role that may create
  // databases, with which Auto is expected to pick the swap, as lastPgMethod checks later.
  if (TestDb::usePg()) QTest::newRow("swap into a new database") << int(Backup::PgMethod::Auto) << QStringLiteral("swap");
}

void TestBackup::roundTripRestoresEarlierContent() {
  QFETCH(int, method);
  QFETCH(QString, expectedMethod);
  if (expectedMethod == QLatin1String("swap")) QVERIFY(usePgSwapRole());
  Backup::setPgMethod(static_cast<Backup::PgMethod>(method));

  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  // The apostrophe checks that quoted text survives the backup and the restore unchanged.
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队 O'Neil")));
  const QStringList before = departments();
  QCOMPARE(before.size(), 2);
  // The file is named the way proposedFileName would name it.
  const QString file = files_->filePath(QStringLiteral("QRX_VAVA_BK202405150907"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
  QVERIFY(QFileInfo(file).size() > 0);
  // No leftovers beside the backup.
  QCOMPARE(QDir(files_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  QVERIFY(addDepartment(QStringLiteral("0003"), QStringLiteral("后加的部门")));
  // Adding 0003 and removing 0001 makes the content differ from the backup in both directions, so
  // the restore must both add and remove rows.
  QVERIFY(db::exec(Db(), QStringLiteral("DELETE FROM tBase WHERE cCCode='01' AND cCode='0001'")));
  QVERIFY(departments() != before);

  bool reopened = false;
  // reopened reports whether the program's connection was opened again after the restore.
  QCOMPARE(Backup::restore(*TestSession().adoCon, file, &error, &reopened), Backup::Outcome::Restored);
  // An error text is accepted only together with a reopened connection; the next line then
  // requires the reopen in any case.
  QVERIFY2(error.isEmpty() || reopened, qPrintable(error));
  QVERIFY(reopened);
  QVERIFY(TestSession().adoCon->isOpen());
  QCOMPARE(departments(), before);
  // The restored database is fully usable: written to and read back.
  QVERIFY(addDepartment(QStringLiteral("0004"), QStringLiteral("恢复后新增")));
  QCOMPARE(departments().size(), 3);
  if (TestDb::usePg())
    QCOMPARE(Backup::lastPgMethod(),
             expectedMethod == QLatin1String("swap") ? Backup::PgMethod::Swap : Backup::PgMethod::InPlace);
  // A finished restore leaves no pending list behind.
  if (TestDb::usePg()) QCOMPARE(pendingListsOf(TestSession().adoCon->params()), QStringList());
  // The admin login still works against the restored data, the text columns
  // still compare without regard to case, and the views are back.
  QVERIFY(CheckUserRight(Db(), QStringLiteral("Admin"), QStringLiteral("0701")));
  QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tUser WHERE cUCode='admin'")));
  bool ok = false;
  // The count itself is not used; only a successful query shows that the view exists again.
  db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM vFB"), {}, &ok);
  QVERIFY(ok);
}

void TestBackup::backupReplacesExistingFile() {
  const QString file = files_->filePath(QStringLiteral("old-backup"));
  // The check below is that the file no longer starts with this text, i.e. that the old content
  // was replaced as a whole.
  QVERIFY(writeAll(file, "an older file that the user agreed to overwrite"));
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
  QVERIFY(!readAll(file).startsWith("an older file"));
  QVERIFY(db::exec(Db(), QStringLiteral("DELETE FROM tBase WHERE cCCode='01'")));
  // restoreFrom answers with a bool, whereas restore reports an Outcome.
  QVERIFY2(Backup::restoreFrom(*TestSession().adoCon, file, &error), qPrintable(error));
  QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
}

void TestBackup::backupToUnwritablePlaceFails_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("missing folder") << QStringLiteral("missing");
  QTest::newRow("folder is a file") << QStringLiteral("file");
  QTest::newRow("read-only folder") << QStringLiteral("readonly");
  QTest::newRow("target is a folder") << QStringLiteral("dir");
}

void TestBackup::backupToUnwritablePlaceFails() {
  QFETCH(QString, kind);
  QString target;
  // Four ways a target cannot be written: a missing chain of folders, a path through a plain file,
  // a folder without write permission, and a target that is itself a folder.
  if (kind == QLatin1String("missing")) {
    target = files_->filePath(QStringLiteral("no/such/folder/bk"));
  } else if (kind == QLatin1String("file")) {
    QVERIFY(writeAll(files_->filePath(QStringLiteral("plain")), "x"));
    target = files_->filePath(QStringLiteral("plain/bk"));
  } else if (kind == QLatin1String("readonly")) {
    // root ignores permission bits, so the read-only case cannot fail there.
    if (geteuid() == 0) QSKIP("permissions do not bind root");
    const QString ro = files_->filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(ro));
    // The owner may read and enter the folder but not write to it, so no file can be created
    // inside.
    QVERIFY(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    target = ro + QStringLiteral("/bk");
  } else {
    target = files_->filePath(QStringLiteral("adir"));
    QVERIFY(QDir().mkpath(target));
  }
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  QString error;
  QVERIFY(!Backup::backupTo(*TestSession().adoCon, target, &error));
  QVERIFY2(!error.isEmpty(), "a failed backup says why");
  // isFile rather than exists: in the folder case the target exists as a folder and must not have
  // become a file.
  QVERIFY(!QFileInfo(target).isFile());
  // The database keeps working.
  QVERIFY(TestSession().adoCon->isOpen());
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  QCOMPARE(departments().size(), 2);
  // The write bit is given back so that QTemporaryDir can delete the folder; this is skipped when
  // a check above fails, because QVERIFY returns from the test.
  if (kind == QLatin1String("readonly"))
    QFile::setPermissions(files_->filePath(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestBackup::restoreFromBadFileKeepsDatabase_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("expected");
  // Any damaged or foreign file must come back as NotABackup with the database untouched. A
  // missing file has its own outcome, a held lock gives Busy, and on SQLite a different page size
  // is not damage and restores.
  QTest::newRow("garbage") << QStringLiteral("garbage") << int(Backup::Outcome::NotABackup);
  QTest::newRow("empty file") << QStringLiteral("empty") << int(Backup::Outcome::NotABackup);
  QTest::newRow("truncated backup") << QStringLiteral("truncated") << int(Backup::Outcome::NotABackup);
  QTest::newRow("damaged backup") << QStringLiteral("damaged") << int(Backup::Outcome::NotABackup);
  QTest::newRow("other database") << QStringLiteral("foreign") << int(Backup::Outcome::NotABackup);
  QTest::newRow("missing file") << QStringLiteral("missing") << int(Backup::Outcome::MissingFile);
  QTest::newRow("version table only") << QStringLiteral("version only") << int(Backup::Outcome::NotABackup);
  QTest::newRow("a table of the schema missing") << QStringLiteral("table missing") << int(Backup::Outcome::NotABackup);
  QTest::newRow("held lock") << QStringLiteral("held lock") << int(Backup::Outcome::Busy);
  if (TestDb::usePg()) {
    QTest::newRow("held lock, swap") << QStringLiteral("held lock swap") << int(Backup::Outcome::Busy);
  } else {
    QTest::newRow("index pages damaged") << QStringLiteral("bad index") << int(Backup::Outcome::NotABackup);
    QTest::newRow("other page size: restored") << QStringLiteral("page size") << int(Backup::Outcome::Restored);
  }
}

void TestBackup::restoreFromBadFileKeepsDatabase() {
  QFETCH(QString, kind);
  QFETCH(int, expected);
  // The swap variant of the held lock needs the login that may create databases.
  if (kind == QLatin1String("held lock swap")) QVERIFY(usePgSwapRole());
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  QString error;
  const QString good = files_->filePath(QStringLiteral("good"));
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, good, &error), qPrintable(error));
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  // Snapshot taken after the good backup plus one more department: exactly what a refused restore
  // must leave.
  const QStringList current = fingerprint();

  const QString bad = files_->filePath(QStringLiteral("bad"));
  const QByteArray goodBytes = readAll(good);
  QString file = bad;
  // The current schema version as text, stamped into the version-only archive.
  const QString version = QString::number(db::schema::kVersion);
  std::unique_ptr<LockHolder> holder;
  if (kind == QLatin1String("garbage")) {
    QByteArray junk;
    // 20000 bytes of a fixed pattern, (i * 7919) mod 251: e.g. 0, 138 and 25 for i = 0, 1 and 2.
    // Starting with a zero byte, it cannot begin like a SQLite file or a custom-format dump.
    for (int i = 0; i < 20000; ++i) junk += char((i * 7919) % 251);
    QVERIFY(writeAll(bad, junk));
  } else if (kind == QLatin1String("empty")) {
    QVERIFY(writeAll(bad, QByteArray()));
  } else if (kind == QLatin1String("truncated")) {
    // The first half of a good backup: a valid start with its content cut off.
    QVERIFY(writeAll(bad, goodBytes.left(goodBytes.size() / 2)));
  } else if (kind == QLatin1String("damaged")) {
    // XOR with 0x5A on every third byte from offset 200 onward; e.g. a zero byte at offset 200
    // becomes 0x5A.
    QByteArray b = goodBytes;
    // Keep the header, scramble the rest.
    for (int i = 200; i < b.size(); i += 3) b[i] = char(b[i] ^ 0x5A);
    QVERIFY(writeAll(bad, b));
  } else if (kind == QLatin1String("foreign")) {
    if (TestDb::usePg()) {
      // For PostgreSQL the file is a plain SQL script, not a custom-format archive.
      QVERIFY(writeAll(bad, "-- a plain SQL script\nCREATE TABLE t (a int);\n"));
    } else {
      const QString conn = QStringLiteral("foreign_db");
      {
        // For SQLite the file is a valid database with a tBase table, but with none of the
        // schema's other tables and no version stamp.
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        f.setDatabaseName(bad);
        QVERIFY(f.open());
        QSqlQuery q(f);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE tBase (cCCode TEXT, cCode TEXT, cName TEXT)")));
        f.close();
      }
      QSqlDatabase::removeDatabase(conn);
    }
  } else if (kind == QLatin1String("missing")) {
    // A path that was never created.
    file = files_->filePath(QStringLiteral("nothing-here"));
  } else if (kind == QLatin1String("version only")) {
    // Only the stamp: restored, nobody could log in again.
    QVERIFY2(!scratchArchive(bad, good, false,
                             {QStringLiteral("CREATE TABLE tDBVersion (iVersion INT)"),
                              QStringLiteral("INSERT INTO tDBVersion VALUES (%1)").arg(version)},
                             &error)
                  .isEmpty(),
             qPrintable(error));
  } else if (kind == QLatin1String("table missing")) {
    // A copy of the good backup without tUser; on PostgreSQL CASCADE also drops whatever depends
    // on that table.
    QVERIFY2(!scratchArchive(bad, good, true,
                             {TestDb::usePg() ? QStringLiteral("DROP TABLE tuser CASCADE")
                                              : QStringLiteral("DROP TABLE tUser")},
                             &error)
                  .isEmpty(),
             qPrintable(error));
  } else if (kind == QLatin1String("bad index")) {
    // A readable file whose index disagrees with its table: only a full
    // integrity check finds it.
    QVERIFY2(!scratchArchive(bad, good, true,
                             {QStringLiteral("PRAGMA writable_schema=ON"),
                              QStringLiteral("CREATE INDEX ix_probe ON tBase (cName)"),
                              QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX ix_probe ON tBase (cCode)' "
                                             "WHERE name='ix_probe'")},
                             &error)
                  .isEmpty(),
             qPrintable(error));
  } else if (kind == QLatin1String("page size")) {
    // In rollback-journal mode VACUUM rebuilds the file with 16384-byte pages (a WAL database
    // keeps its page size). The live database's page size is checked to be different, so the
    // restore must accept a file with another page size.
    QVERIFY2(!scratchArchive(bad, good, true,
                             {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA page_size=16384"),
                              QStringLiteral("VACUUM")},
                             &error)
                  .isEmpty(),
             qPrintable(error));
    QVERIFY(db::scalar(Db(), QStringLiteral("PRAGMA page_size")).toInt() != 16384);
  } else if (kind.startsWith(QLatin1String("held lock"))) {
    // The good backup is restored under a held lock, so only the lock stands in the way; a
    // one-second wait keeps the test short.
    file = good;
    holder = std::make_unique<LockHolder>(TestSession().adoCon->params());
    QVERIFY(holder->held());
    Backup::setLockWaitMs(1000);
  }
  bool reopened = false;
  error.clear();
  // Compared as int because the data column holds the outcome as an int.
  QCOMPARE(int(Backup::restore(*TestSession().adoCon, file, &error, &reopened)), expected);
  if (holder) {
    // The restore came back while the lock is still held: the wait has its
    // limit; and the answer says why.
    QVERIFY(holder->held());
    QVERIFY2(error.contains(QStringLiteral("另一工作站或程序正在使用数据库")), qPrintable(error));
    holder.reset();
  }
  // Every outcome, refusals included, leaves the program's connection opened again.
  QVERIFY(reopened);
  QVERIFY(TestSession().adoCon->isOpen());
  if (expected == int(Backup::Outcome::Restored)) {
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
    QVERIFY(CheckUserRight(Db(), QStringLiteral("Admin"), QStringLiteral("0701")));
    QCOMPARE(db::scalar(Db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    return;
  }
  QVERIFY(!error.isEmpty());
  // A refusal must leave every table's row count and the departments exactly as they were.
  QCOMPARE(fingerprint(), current);
  // The reason must name the missing table.
  if (kind == QLatin1String("table missing")) QVERIFY2(error.contains(QLatin1String("tUser")), qPrintable(error));
  if (kind == QLatin1String("bad index")) QVERIFY2(error.contains(QLatin1String("damaged")), qPrintable(error));
  // The database is still writable after the refusal; this 0003 row then goes away with the good
  // restore below.
  QVERIFY(addDepartment(QStringLiteral("0003"), QStringLiteral("仍可写入")));
  // The good backup still restores after the refusal.
  QVERIFY2(Backup::restoreFrom(*TestSession().adoCon, good, &error), qPrintable(error));
  QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
}

void TestBackup::restoreRefusesOtherSchemaVersion() {
  // The live database is stamped one version ahead, so the backup made from it claims a newer
  // schema; the stamp is put back before the restore.
  QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion+1")));
  const QString file = files_->filePath(QStringLiteral("newer"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
  QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion-1")));
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  int version = 0;
  // version receives the version read from the file, here kVersion + 1; reopened is not needed, so
  // nullptr is passed.
  QCOMPARE(Backup::restore(*TestSession().adoCon, file, &error, nullptr, &version), Backup::Outcome::OtherVersion);
  QCOMPARE(version, db::schema::kVersion + 1);
  QVERIFY(error.contains(QLatin1String("version")));
  QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
}

void TestBackup::restoreUpgradesOlderBackup_data() {
  QTest::addColumn<bool>("swap");
  QTest::newRow("default") << false;
  if (TestDb::usePg()) QTest::newRow("swap into a new database") << true;
}

// A backup made before an upgrade: restored by bringing the checked copy (or
// the new database) up step by step before it replaces the live database.
// A PostgreSQL restore in place has no such stage and refuses it, naming
// both versions, with nothing changed.
void TestBackup::restoreUpgradesOlderBackup() {
  QFETCH(bool, swap);
  if (swap) QVERIFY(usePgSwapRole());
  // One version behind the program's schema.
  const int older = db::schema::kVersion - 1;
  const QString file = files_->filePath(QStringLiteral("older"));
  {
    QTemporaryDir dir;
    // A separate database built at the older version: a scratch PostgreSQL database created for
    // sa, or a SQLite file in a temporary folder that goes away when the scope ends.
    db::Params p = TestSession().adoCon->params();
    QString pgName;
    if (TestDb::usePg()) {
      pgName = QStringLiteral("carrow_old_%1").arg(QCoreApplication::applicationPid());
      PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + pgName);
      QVERIFY(PgAdmin::exec(QStringLiteral("postgres"),
                            db::Dialect::of(db::Engine::PostgreSQL).createDatabaseSql(pgName, QStringLiteral("sa"))));
      p.dbName = pgName;
    } else {
      p.sqliteFile = dir.filePath(QStringLiteral("old.db"));
    }
    QString error;
    {
      // The connection closes when its scope ends, before Backup opens its own Connection to the
      // same database.
      db::ScopedConnection c(p, &error, true);
      QVERIFY2(c.isOpen(), qPrintable(error));
      // installVersion builds the schema as of the older version; one department row marks the old
      // content.
      QVERIFY2(DbSetup::installVersion(c.db(), DbInstall::options(), older, &error), qPrintable(error));
      QVERIFY(db::exec(c.db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0007','旧部门')")));
    }
    {
      db::Connection old;
      QVERIFY2(old.open(p, &error), qPrintable(error));
      QVERIFY2(Backup::backupTo(old, file, &error), qPrintable(error));
    }
    if (!pgName.isEmpty())
      PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + pgName + QStringLiteral(" WITH (FORCE)"));
  }
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));

  TfrmMain w(TestSession());
  // The file dialog is replaced by a chooser that returns the old backup; the program ender only
  // counts its calls.
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest&) { return file; });
  int ended = 0;
  TfrmMain::setProgramEnder([&] { ++ended; });
  Dlg::clearShown();
  QVERIFY(w.RunCommand(QStringLiteral("数据恢复")));
  QVERIFY(TestSession().adoCon->isOpen());
  // The in-place PostgreSQL restore cannot upgrade: the expected message fills in the older
  // version first and kVersion second, the program keeps running, and the department is unchanged.
  if (TestDb::usePg() && !swap) {
    // Both versions, and the two ways to restore it.
    QCOMPARE(Dlg::shownTexts(),
             QStringList{QStringLiteral("数据恢复失败!\n备份的数据库版本(%1)低于程序的版本(%2)。数据库未作改动。\n"
                                        "数据库登录帐户不能创建数据库,恢复时无法升级该备份。可任选其一:\n"
                                        "1. 允许该登录帐户创建数据库(CREATEDB)后再恢复,恢复时将逐版升级该备份;\n"
                                        "2. 用制作该备份的程序版本恢复,再运行 carrowdb upgrade 升级数据库。")
                             .arg(older)
                             .arg(db::schema::kVersion)});
    QCOMPARE(ended, 0);
    QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
    return;
  }
  // A success shows one message, ends the program once and brings back the old department on a
  // schema that checks as current.
  QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("数据恢复成功,请重新运行程序!")});
  QCOMPARE(ended, 1);
  QCOMPARE(departments(), QStringList{QStringLiteral("0007=旧部门")});
  QString error;
  // check returns an empty list, i.e. it reports nothing amiss on the upgraded database.
  QCOMPARE(DbSetup::check(Db(), &error), QStringList());
  int version = 0;
  QCOMPARE(DbSetup::schemaState(Db(), &version), DbSetup::SchemaState::Current);
  QVERIFY(CheckUserRight(Db(), QStringLiteral("Admin"), QStringLiteral("0701")));
}

void TestBackup::pgRestoreFailingMidwayRollsBack() {
  if (!TestDb::usePg()) QSKIP("PostgreSQL only: SQLite restores pages in one transaction of its own");
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  const QString file = files_->filePath(QStringLiteral("bk"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  // An object of another owner depends on a table: dropping it fails half-way.
  QVERIFY2(PgAdmin::exec(db_.dbName(), QStringLiteral("CREATE VIEW keep_me AS SELECT cName FROM tBase"), &error),
           qPrintable(error));
  // keep_me is created through the admin login, so the program's login cannot drop tBase beneath
  // it. The restore stops part-way, reports Failed, and must roll back to both departments.
  QCOMPARE(Backup::restore(*TestSession().adoCon, file, &error), Backup::Outcome::Failed);
  QVERIFY(!error.isEmpty());
  QVERIFY(TestSession().adoCon->isOpen());
  QCOMPARE(departments(), (QStringList{QStringLiteral("0001=办公室"), QStringLiteral("0002=车队")}));
  // The Admin user still being there shows that no table was left dropped.
  QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tUser WHERE cUCode='Admin'")));
}

void TestBackup::backupRefusesLiveDatabaseFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("the file itself") << QStringLiteral("itself");
  QTest::newRow("the same file by a longer path") << QStringLiteral("dots");
  QTest::newRow("a symbolic link to it") << QStringLiteral("symlink");
  QTest::newRow("a hard link to it") << QStringLiteral("hardlink");
  QTest::newRow("its write-ahead log") << QStringLiteral("wal");
  QTest::newRow("its journal's name, no such file yet") << QStringLiteral("journal");
  QTest::newRow("its journal's name through a linked folder") << QStringLiteral("linked folder");
}

// Renaming a backup over the live file lost every later save.
void TestBackup::backupRefusesLiveDatabaseFile() {
  if (TestDb::usePg()) QSKIP("SQLite only: a PostgreSQL database is no file of the program's");
  QFETCH(QString, kind);
  // Each row points the target at the live file, or at one of its side files, by a different
  // route.
  const QString live = TestSession().adoCon->params().sqliteFile;
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  QString target = live;
  if (kind == QLatin1String("dots")) {
    const QFileInfo info(live);
    // path/../folder/file, e.g. /d/data/../data/x.db for /d/data/x.db.
    target = info.absolutePath() + QStringLiteral("/../") + info.dir().dirName() + QLatin1Char('/') + info.fileName();
  } else if (kind == QLatin1String("symlink")) {
    target = files_->filePath(QStringLiteral("link.db"));
    QVERIFY(QFile::link(live, target));
  } else if (kind == QLatin1String("hardlink")) {
    target = files_->filePath(QStringLiteral("hard.db"));
    // A hard link cannot cross file systems, so the row is skipped there.
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(target).constData()) != 0)
      QSKIP("no hard link across these folders");
  } else if (kind == QLatin1String("wal")) {
    target = live + QStringLiteral("-wal");
    // The -wal file must already exist for this row to test a real side file.
    QVERIFY(QFileInfo::exists(target));
  } else if (kind == QLatin1String("journal")) {
    target = live + QStringLiteral("-journal");
    // The journal's name is refused even though no such file exists yet.
    QVERIFY(!QFileInfo::exists(target));
  } else if (kind == QLatin1String("linked folder")) {
    QVERIFY(QFile::link(QFileInfo(live).absolutePath(), files_->filePath(QStringLiteral("data-link"))));
    // The journal's name is reached through a symlinked folder, so only resolving that folder
    // reveals the live database.
    target = files_->filePath(QStringLiteral("data-link/")) + QFileInfo(live).fileName() + QStringLiteral("-journal");
  }
  QString error;
  QVERIFY(!Backup::backupTo(*TestSession().adoCon, target, &error));
  QVERIFY2(error.contains(QStringLiteral("正在使用的数据库文件")), qPrintable(error));
  // targetProblem gives the same text without doing anything, which lets the command refuse before
  // asking whether to overwrite.
  QCOMPARE(Backup::targetProblem(*TestSession().adoCon, target), error);
  if (kind == QLatin1String("journal") || kind == QLatin1String("linked folder"))
    QVERIFY(!QFileInfo::exists(live + QStringLiteral("-journal")));
  // Saves made afterwards are still there after the program starts again.
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  // Reopening stands for the next start: the department saved after the refusal must still be in
  // the file.
  QVERIFY(TestSession().adoCon->reopen(&error));
  QCOMPARE(departments(), (QStringList{QStringLiteral("0001=办公室"), QStringLiteral("0002=车队")}));
  QCOMPARE(db::scalar(Db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
  // A plain other file in the same folder is fine.
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, QFileInfo(live).absolutePath() + QStringLiteral("/copy.bak"), &error),
           qPrintable(error));
}

void TestBackup::backupCommandRefusesLiveDatabaseFile() {
  if (TestDb::usePg()) QSKIP("SQLite only: a PostgreSQL database is no file of the program's");
  const QString live = TestSession().adoCon->params().sqliteFile;
  const QByteArray before = readAll(live);
  TfrmMain w(TestSession());
  // The chooser returns the live database file itself.
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest&) { return live; });
  QVERIFY(w.RunCommand(QStringLiteral("数据备份")));
  // Refused before the overwrite question, with the reason.
  QCOMPARE(Dlg::shownTexts(),
           QStringList{QStringLiteral("数据备份失败!\n不能备份到正在使用的数据库文件本身,请另选文件。")});
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
}

void TestBackup::backupAndRestoredFilesArePrivate() {
  // A backup holds the users' password digests: owner only, also when it
  // replaces a file that others could read.
  const QString file = files_->filePath(QStringLiteral("bk"));
  QVERIFY(writeAll(file, "old"));
  // Group and others may read the old file; the backup must narrow that to 0600.
  QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther));
  // With umask 0 nothing masks the mode the backup asks for, so 0600 shows that the mode is set
  // explicitly; the old mask is restored straight after.
  const mode_t oldMask = ::umask(0);
  QString error;
  const bool ok = Backup::backupTo(*TestSession().adoCon, file, &error);
  ::umask(oldMask);
  QVERIFY2(ok, qPrintable(error));
  QCOMPARE(modeOf(file), mode_t(0600));
  if (TestDb::usePg()) return;
  // The restored database file too.
  const QString live = TestSession().adoCon->params().sqliteFile;
  // The live file is widened to 0644 first, so the 0600 seen after the restore comes from the
  // restore itself.
  QVERIFY(::chmod(QFile::encodeName(live).constData(), 0644) == 0);
  QVERIFY2(Backup::restoreFrom(*TestSession().adoCon, file, &error), qPrintable(error));
  QCOMPARE(modeOf(live), mode_t(0600));
}

void TestBackup::backupWaitsForLocksWithALimit() {
  if (!TestDb::usePg()) QSKIP("PostgreSQL only: a SQLite backup reads beside writers");
  // ACCESS EXCLUSIVE, which blocks even the reads of a dump.
  LockHolder holder(TestSession().adoCon->params(), true);
  QVERIFY(holder.held());
  // Half a second, so the wait runs out while the lock is still held.
  Backup::setLockWaitMs(500);
  const QString file = files_->filePath(QStringLiteral("bk"));
  QString error;
  // It comes back while the lock is still held: the wait has its limit.
  QVERIFY(!Backup::backupTo(*TestSession().adoCon, file, &error));
  QVERIFY(holder.held());
  QVERIFY2(error.contains(QStringLiteral("另一工作站或程序正在使用数据库")), qPrintable(error));
  QVERIFY(!QFileInfo::exists(file));
  // Not even a work file is left in the folder.
  QCOMPARE(QDir(files_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  holder.release();
  // Once the lock is released, the same backup goes through.
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
}

// A run killed half-way leaves its work files; the next start removes them,
// but not those a running program holds nor other files.
void TestBackup::leftoversCleanedAtNextStart() {
  // The folder is saved as the backup path; the clean-up at start looks in it.
  const QString folder = files_->filePath(QStringLiteral("backups"));
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(OptionStore::saveBackupPath(Db(), folder));
  // Work files take the form .<name>.part-<12 hex digits>; nobody holds this one.
  const QString abandonedPart = folder + QStringLiteral("/.QRX_VAVA_BK202405150907.part-0123456789ab");
  // Same form, but HeldFile keeps it locked below, as a running backup would.
  const QString heldPart = folder + QStringLiteral("/.other.part-ba9876543210");
  // Kept: the finished backup, a .part- suffix that is not 12 hex digits, and a name without the
  // leading dot.
  QStringList kept{folder + QStringLiteral("/QRX_VAVA_BK202405150907"),
                         folder + QStringLiteral("/.notes.part-xyz"), folder + QStringLiteral("/x.part-0123456789ab")};
  // SQLite's side files of a partial backup go with it (or alone, when it is
  // gone); those of a running backup stay.
  const QStringList abandonedSides{abandonedPart + QStringLiteral("-journal"), abandonedPart + QStringLiteral("-wal"),
                                   folder + QStringLiteral("/.gone.part-00112233aabb-journal")};
  // The side files of the held part, of a name outside the form, and of the finished backup must
  // stay.
  kept << heldPart + QStringLiteral("-journal") << folder + QStringLiteral("/.notes.part-xyz-journal")
       << folder + QStringLiteral("/QRX_VAVA_BK202405150907-journal");
  for (const QString& f : kept + QStringList{abandonedPart} + abandonedSides) QVERIFY(writeAll(f, "x"));
  HeldFile running(heldPart);
  QVERIFY(running.ok());

  QStringList abandoned = QStringList{abandonedPart} + abandonedSides;
  QStringList keptDatabases;
  std::unique_ptr<LockHolder> heldSwap;
  std::unique_ptr<HeldFile> runningList;
  const QString name = db_.dbName();
  if (!TestDb::usePg()) {
    // SQLite: restore copies in the database folder take the form .restore-<12 hex>.db, with side
    // files, and count as abandoned; .restore-mine.db does not fit the form and stays.
    const QString data = QFileInfo(TestSession().adoCon->params().sqliteFile).absolutePath();
    const QString copy = data + QStringLiteral("/.restore-0123456789ab.db");
    abandoned << copy << copy + QStringLiteral("-wal") << data + QStringLiteral("/.restore-0123456789ac.db-journal");
    for (const QString& f : abandoned) QVERIFY(writeAll(f, "x"));
    kept << data + QStringLiteral("/.restore-mine.db");
    QVERIFY(writeAll(kept.last(), "x"));
  } else {
    // PostgreSQL: databases named <test db>_new_ or _old_ plus 12 hex digits. ...ab and ...ac are
    // leftovers, ...ad belongs to a restore still running, and _new_notmine does not fit the form.
    for (const QString& db : {name + QStringLiteral("_new_0123456789ab"), name + QStringLiteral("_old_0123456789ac"),
                              name + QStringLiteral("_new_notmine"), name + QStringLiteral("_new_0123456789ad")})
      QVERIFY(PgAdmin::exec(QStringLiteral("postgres"),
                            QStringLiteral("CREATE DATABASE ") + db::quoteIdent(db) + QStringLiteral(" OWNER sa")));
    keptDatabases << name + QStringLiteral("_new_0123456789ad") << name + QStringLiteral("_new_notmine");
    // The interrupted restores listed theirs; the running one holds its list.
    QVERIFY(QDir().mkpath(QFileInfo(pendingList(QStringLiteral("x"))).absolutePath()));
    // Each suffix gets a pending list naming this database; the running restore's list is also
    // held locked below.
    for (const char* suffix : {"0123456789ab", "0123456789ac", "0123456789ad"})
      QVERIFY(writeAll(pendingList(QLatin1String(suffix)), pendingText(TestSession().adoCon->params())));
    runningList = std::make_unique<HeldFile>(pendingList(QStringLiteral("0123456789ad")));
  }
  // A restore still running elsewhere holds its databases (PostgreSQL).
  QSqlDatabase other;
  const QString otherConn = QStringLiteral("running_restore");
  if (TestDb::usePg()) {
    const PgAdmin a = PgAdmin::fromEnv();
    other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), otherConn);
    other.setHostName(a.host);
    other.setPort(a.port);
    other.setUserName(a.user);
    other.setPassword(a.password);
    other.setDatabaseName(QStringLiteral("postgres"));
    QVERIFY(other.open());
    // The running restore is also marked by a session-level advisory lock keyed on a hash of a
    // name that carries its suffix; this connection holds it until it closes.
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("SELECT pg_advisory_lock(hashtextextended('carrow-restore-0123456789ad', 0))")));
  }

  // An empty string means the start connected without error.
  QCOMPARE(Startup::connect(TestSession()), QString());
  QVERIFY(TestSession().adoCon->isOpen());
  for (const QString& f : abandoned) QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
  QVERIFY(QFileInfo::exists(heldPart));
  for (const QString& f : kept) QVERIFY2(QFileInfo::exists(f), qPrintable(f));
  if (TestDb::usePg()) {
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? ORDER BY datname"),
                    {name + QStringLiteral("\\_%")}));
    QStringList left;
    while (q.next()) left << q.value(0).toString();
    QCOMPARE(left, keptDatabases);
    // The lists of what is gone go too; the running restore's stays.
    QCOMPARE(pendingListsOf(TestSession().adoCon->params()), QStringList{QStringLiteral(".restore-pending-0123456789ad")});
    // The kept lists and databases are removed by hand once checked.
    QFile::remove(pendingList(QStringLiteral("0123456789ad")));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(otherConn);
    for (const QString& db : keptDatabases)
      PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdent(db));
  }
  // The next backup into the folder clears what a killed backup left there,
  // its journal included.
  QVERIFY(writeAll(abandonedPart, "x"));
  QVERIFY(writeAll(abandonedPart + QStringLiteral("-journal"), "x"));
  QString error;
  // bk2 goes into the same folder, so this backup sweeps that folder before it writes.
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, folder + QStringLiteral("/bk2"), &error), qPrintable(error));
  QVERIFY(!QFileInfo::exists(abandonedPart));
  QVERIFY(!QFileInfo::exists(abandonedPart + QStringLiteral("-journal")));
  QVERIFY(QFileInfo::exists(heldPart));
  QVERIFY(QFileInfo::exists(heldPart + QStringLiteral("-journal")));
}

// A start whose database opens looks for a restore's databases on the
// server only when a pending list of this machine names that database (no
// second connection otherwise); the full clean-up still finds them.
void TestBackup::startLooksOnTheServerOnlyWhenListed() {
  if (!TestDb::usePg()) QSKIP("PostgreSQL only: databases on the server");
  const db::Params p = TestSession().adoCon->params();
  const QString left = db_.dbName() + QStringLiteral("_new_0123456789ae");
  QVERIFY(PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + db::quoteIdent(left) +
                                                        QStringLiteral(" OWNER sa")));
  const auto exists = [&] {
    return db::hasRow(Db(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {left});
  };
  QVERIFY(QDir().mkpath(QFileInfo(pendingList(QStringLiteral("x"))).absolutePath()));
  // Unlisted, or listed for another database: left alone at the start.
  db::Params other = p;
  other.dbName += QStringLiteral("x");
  QVERIFY(writeAll(pendingList(QStringLiteral("0123456789ae")), pendingText(other)));
  QCOMPARE(Startup::connect(TestSession()), QString());
  QVERIFY(exists());
  QVERIFY(QFileInfo::exists(pendingList(QStringLiteral("0123456789ae"))));
  // Listed for this database: dropped, and the list with it.
  QVERIFY(writeAll(pendingList(QStringLiteral("0123456789ae")), pendingText(p)));
  QCOMPARE(Startup::connect(TestSession()), QString());
  QVERIFY(!exists());
  QVERIFY(!QFileInfo::exists(pendingList(QStringLiteral("0123456789ae"))));
  // Unlisted, the full clean-up finds it.
  QVERIFY(PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + db::quoteIdent(left) +
                                                        QStringLiteral(" OWNER sa")));
  QCOMPARE(Startup::connect(TestSession()), QString());
  QVERIFY(exists());
  // The full clean-up, unlike the start, finds the unlisted database and drops it.
  QVERIFY(!Backup::cleanLeftovers(p));
  QVERIFY(!exists());
}

// A swap stopped between its renames left the database under the aside
// name only: the next start gives it its name back and works on.
void TestBackup::interruptedSwapGivesTheNameBack() {
  if (!TestDb::usePg()) QSKIP("PostgreSQL only: the swap restore");
  // The swap runs only for a login that may create databases.
  QVERIFY(usePgSwapRole());
  const db::Params p = TestSession().adoCon->params();
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  const QString name = db_.dbName();
  const QString aside = name + QStringLiteral("_old_0123456789ab");
  // The program's connection closes first, as PostgreSQL will not rename a database that has
  // sessions.
  TestSession().adoCon->close();
  QString error;
  QVERIFY2(PgAdmin::exec(QStringLiteral("postgres"),
                         QStringLiteral("ALTER DATABASE ") + db::quoteIdent(name) + QStringLiteral(" RENAME TO ") +
                             db::quoteIdent(aside),
                         &error),
           qPrintable(error));
  // A _new_ database with the same suffix stands for the half-built restore copy.
  QVERIFY(PgAdmin::exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") +
                                                        db::quoteIdent(name + QStringLiteral("_new_0123456789ab")) +
                                                        QStringLiteral(" OWNER sa")));
  // Under its own name the database is gone, so reopening fails until the clean-up gives the name
  // back.
  QVERIFY(!TestSession().adoCon->reopen());
  QVERIFY(Backup::cleanLeftovers(p));
  QVERIFY2(TestSession().adoCon->reopen(&error), qPrintable(error));
  QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
  QSqlQuery q(Db());
  // Neither the aside database nor the new one may remain.
  QVERIFY(db::run(q, QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname LIKE ?"), {name + QStringLiteral("\\_%")}));
  QVERIFY(q.next());
  QCOMPARE(q.value(0).toInt(), 0);
}

// A real interruption: another program's restore is killed while it waits
// for a lock. Nothing of it stays behind after the next start, and the
// database keeps its content.
void TestBackup::restoreKilledMidwayLeavesNothingBehind() {
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  const QString good = files_->filePath(QStringLiteral("good"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, good, &error), qPrintable(error));
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  const QStringList current = fingerprint();
  const db::Params p = TestSession().adoCon->params();
  const QString data = QFileInfo(p.sqliteFile).absolutePath();
  // What a running restore leaves visible: its sessions, by application name, on PostgreSQL, or
  // its .restore-* files in the database folder on SQLite.
  const auto workFiles = [&] {
    if (TestDb::usePg()) {
      // On a connection of the test's own: the restore ends the program's.
      QStringList out;
      {
        const PgAdmin a = PgAdmin::fromEnv();
        // A connection named watch to the postgres database, opened and removed again on every
        // poll.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("watch"));
        d.setHostName(a.host);
        d.setPort(a.port);
        d.setUserName(a.user);
        d.setPassword(a.password);
        d.setDatabaseName(QStringLiteral("postgres"));
        QSqlQuery q(d);
        if (d.open() && q.exec(QStringLiteral("SELECT application_name FROM pg_stat_activity "
                                              "WHERE application_name LIKE 'carrow-restore-%'")))
          while (q.next()) out << q.value(0).toString();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("watch"));
      return out;
    }
    return QDir(data).entryList({QStringLiteral(".restore-*")}, QDir::Files | QDir::Hidden);
  };

  // The lock is taken before the child starts, so that its restore blocks on it.
  LockHolder holder(p);
  QVERIFY(holder.held());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Seven lines, in this order: engine, SQLite file, host, port, database, password and backup
  // file; runChildRestore reads them back by position.
  env.insert(QStringLiteral("CARROW_BACKUP_CHILD"),
             QStringList{TestDb::usePg() ? QStringLiteral("pg") : QStringLiteral("sqlite"), p.sqliteFile, p.host,
                         QString::number(p.port), p.dbName, p.password, good}
                 .join(QLatin1Char('\n')));
  child.setProcessEnvironment(env);
  // The same executable: main sees the variable and runs the child restore instead of the tests.
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForStarted());
  // Wait until the restore is under way and waiting for the lock.
  QTRY_VERIFY_WITH_TIMEOUT(!workFiles().isEmpty(), 30000);
  QTest::qWait(500);
  QCOMPARE(child.state(), QProcess::Running);
  // Killed while waiting, so the restore gets no chance to clean up after itself.
  child.kill();
  QVERIFY(child.waitForFinished());
  holder.release();

  // The next start must remove the killed restore's work.
  QCOMPARE(Startup::connect(TestSession()), QString());
  QTRY_VERIFY_WITH_TIMEOUT(workFiles().isEmpty(), 10000);
  if (!TestDb::usePg())
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".restore-")), QStringList());
  QCOMPARE(fingerprint(), current);
  // Still so a moment later: nothing finishes the killed restore.
  QTest::qWait(1000);
  QCOMPARE(fingerprint(), current);
}

// ---- the main window's commands ----------------------------------------------

void TestBackup::backupCommandDialogAndMessages_data() {
  QTest::addColumn<QString>("backupPath");
  QTest::addColumn<QString>("expectedStart");
  // Blank spaces count as no folder: the dialog starts in home, and home becomes the saved path.
  QTest::newRow("no folder set: home") << QStringLiteral("   ") << QDir::homePath();
  // The trailing space is trimmed from the start folder.
  QTest::newRow("folder set") << QStringLiteral("<files> ") << QStringLiteral("<files>");
}

void TestBackup::backupCommandDialogAndMessages() {
  QFETCH(QString, backupPath);
  QFETCH(QString, expectedStart);
  backupPath.replace(QLatin1String("<files>"), files_->path());
  expectedStart.replace(QLatin1String("<files>"), files_->path());
  TestSession().BackupPath = backupPath;
  // The fixed clock sets the proposed name: 09:07:30 gives ...0907.
  Clock::set(QDateTime(QDate(2024, 5, 15), QTime(9, 7, 30)));
  TfrmMain w(TestSession());
  QList<TfrmMain::FileRequest> requests;
  const QString chosen = files_->filePath(QStringLiteral("QRX_VAVA_BK202405150907"));
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest& r) {
    requests << r;
    // Spaces around the chosen name must be trimmed before it is used.
    return QStringLiteral(" ") + chosen + QStringLiteral(" ");
  });
  QVERIFY(w.RunCommand(QStringLiteral("数据备份")));
  QCOMPARE(requests.size(), 1);
  QVERIFY(requests[0].save);
  QCOMPARE(requests[0].startDir, expectedStart);
  QCOMPARE(requests[0].proposedName, QStringLiteral("QRX_VAVA_BK202405150907"));
  // The folder used is stored back in the session.
  QCOMPARE(TestSession().BackupPath.trimmed(), expectedStart);
  QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("数据备份成功!")});
  QVERIFY(QFileInfo(chosen).size() > 0);

  // The restore dialog starts in the same folder.
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest& r) {
    requests << r;
    // An empty name stands for a cancelled dialog.
    return QString();
  });
  Dlg::clearShown();
  QVERIFY(w.RunCommand(QStringLiteral("数据恢复")));
  QCOMPARE(requests.size(), 2);
  QVERIFY(!requests[1].save);
  QCOMPARE(requests[1].startDir, expectedStart);
  QVERIFY2(Dlg::shownTexts().isEmpty(), "a cancelled dialog does nothing");

  // A backup that cannot be written says so, and the database keeps working.
  TfrmMain::setFileChooser(
      [&](QWidget*, const TfrmMain::FileRequest&) { return files_->filePath(QStringLiteral("none/such/bk")); });
  QVERIFY(w.RunCommand(QStringLiteral("数据备份")));
  // The Part's message, then the reason.
  QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("数据备份失败!\n文件夹 %1 不存在。")
                                              .arg(QDir::toNativeSeparators(files_->filePath(QStringLiteral("none/such"))))});
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
}

void TestBackup::backupCommandOverwriteQuestion_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("No keeps the file") << false;
  QTest::newRow("Yes overwrites") << true;
}

void TestBackup::backupCommandOverwriteQuestion() {
  QFETCH(bool, yes);
  const QString file = files_->filePath(QStringLiteral("exists"));
  QVERIFY(writeAll(file, "keep me"));
  TestSession().BackupPath = files_->path();
  TfrmMain w(TestSession());
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest&) { return file; });
  // The queued answer replies to the overwrite question shown next.
  Dlg::queueAnswer(yes ? Dlg::Answer::Yes : Dlg::Answer::No);
  QVERIFY(w.RunCommand(QStringLiteral("数据备份")));
  const auto shown = Dlg::shown();
  QVERIFY(!shown.isEmpty());
  QCOMPARE(shown[0].text, QStringLiteral("文件已存在,请确认是否覆盖"));
  QCOMPARE(shown[0].caption, QStringLiteral("确认"));
  QCOMPARE(shown[0].kind, QStringLiteral("question"));
  if (yes) {
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, QStringLiteral("数据备份成功!"));
    QVERIFY(readAll(file) != "keep me");
  } else {
    QCOMPARE(shown.size(), 1);
    QCOMPARE(readAll(file), QByteArray("keep me"));
  }
}

void TestBackup::restoreCommandOutcomes_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("ends");
  // Only the good backup ends the program; every other row keeps it running with its own message.
  QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("对不起,文件不存在,不能恢复!") << false;
  QTest::newRow("damaged file") << QStringLiteral("damaged") << QStringLiteral("数据恢复失败,请重新运行程序!")
                                << false;
  QTest::newRow("good backup") << QStringLiteral("good") << QStringLiteral("数据恢复成功,请重新运行程序!") << true;
  QTest::newRow("newer backup") << QStringLiteral("newer")
                                << QStringLiteral("数据恢复失败!\n备份的数据库版本(%1)高于程序的版本(%2)。数据库未作改动。")
                                       .arg(db::schema::kVersion + 1)
                                       .arg(db::schema::kVersion)
                                << false;
  QTest::newRow("database held elsewhere")
      << QStringLiteral("held") << QStringLiteral("数据恢复失败!\n另一工作站或程序正在使用数据库,请稍后再试!数据库未作改动。")
      << false;
}

void TestBackup::restoreCommandOutcomes() {
  QFETCH(QString, file);
  QFETCH(QString, message);
  QFETCH(bool, ends);
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  const QString good = files_->filePath(QStringLiteral("good"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, good, &error), qPrintable(error));
  QVERIFY(writeAll(files_->filePath(QStringLiteral("damaged")), "not a backup at all"));
  // The newer backup is made while the database is stamped one version ahead; the stamp is put
  // back afterwards.
  QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion+1")));
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, files_->filePath(QStringLiteral("newer")), &error), qPrintable(error));
  QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion-1")));
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));

  int ended = 0;
  TfrmMain::setProgramEnder([&] { ++ended; });
  TfrmMain w(TestSession());
  // The programEnding signal count must match the ender's calls.
  QSignalSpy ending(&w, &TfrmMain::programEnding);
  w.show();
  const bool held = file == QLatin1String("held");
  // The held row restores the good backup while LockHolder holds the database.
  TfrmMain::setFileChooser(
      [&](QWidget*, const TfrmMain::FileRequest&) { return files_->filePath(held ? QStringLiteral("good") : file); });
  std::unique_ptr<LockHolder> holder;
  if (held) {
    holder = std::make_unique<LockHolder>(TestSession().adoCon->params());
    QVERIFY(holder->held());
    Backup::setLockWaitMs(500);
  }
  Dlg::clearShown();
  w.RunCommand(QStringLiteral("数据恢复"));
  // The lock is released before the checks below read the database.
  holder.reset();
  // No exit question: a successful restore ends the program by itself.
  QCOMPARE(Dlg::shownTexts(), QStringList{message});
  QCOMPARE(ended, ends ? 1 : 0);
  QCOMPARE(ending.count(), ends ? 1 : 0);
  // A successful restore hides the window; every other outcome leaves it shown.
  QCOMPARE(w.isVisible(), !ends);
  QVERIFY(TestSession().adoCon->isOpen());
  // Success brings back the backup's single department; otherwise both departments stay.
  if (ends)
    QCOMPARE(departments(), QStringList{QStringLiteral("0001=办公室")});
  else
    QCOMPARE(departments().size(), 2);
}

void TestBackup::restoreCommandMaintenanceUnavailable() {
  if (!TestDb::usePg()) QSKIP("PostgreSQL only: SQLite needs no maintenance connection");
  QVERIFY(usePgSwapRole());
  QVERIFY(addDepartment(QStringLiteral("0001"), QStringLiteral("办公室")));
  const QString file = files_->filePath(QStringLiteral("bk"));
  QString error;
  QVERIFY2(Backup::backupTo(*TestSession().adoCon, file, &error), qPrintable(error));
  QVERIFY(addDepartment(QStringLiteral("0002"), QStringLiteral("车队")));
  // The open connection stays logged in; any new login of the role fails.
  QVERIFY(PgAdmin::exec(QStringLiteral("postgres"),
                        QStringLiteral("ALTER ROLE ") + swapRole_ + QStringLiteral(" PASSWORD 'changed-meanwhile'")));
  TfrmMain w(TestSession());
  TfrmMain::setFileChooser([&](QWidget*, const TfrmMain::FileRequest&) { return file; });
  int ended = 0;
  TfrmMain::setProgramEnder([&] { ++ended; });
  QVERIFY(w.RunCommand(QStringLiteral("数据恢复")));
  // The failed maintenance login gives this message and does not end the program.
  QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("打开Master表失败!")});
  QCOMPARE(ended, 0);
  // Once the login works again the database is as it was.
  QVERIFY(PgAdmin::exec(QStringLiteral("postgres"),
                        QStringLiteral("ALTER ROLE ") + swapRole_ + QStringLiteral(" PASSWORD 'swap-pw'")));
  // Either the connection stayed open or it reopens now that the original password is back.
  QVERIFY(TestSession().adoCon->isOpen() || TestSession().adoCon->reopen(&error));
  QCOMPARE(departments(), (QStringList{QStringLiteral("0001=办公室"), QStringLiteral("0002=车队")}));
}

// Child mode (see restoreKilledMidwayLeavesNothingBehind): restores the
// backup into the database and waits as long as another program holds it.
int runChildRestore() {
  // A core application only: the child shows no windows.
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  const QStringList args = qEnvironmentVariable("CARROW_BACKUP_CHILD").split(QLatin1Char('\n'));
  // Exit codes: 2 for a malformed variable, 3 when the database will not open, 1 for a failed
  // restore, 0 for success.
  if (args.size() != 7) return 2;
  db::Params p;
  p.engine = args[0] == QLatin1String("pg") ? db::Engine::PostgreSQL : db::Engine::SQLite;
  p.sqliteFile = args[1];
  p.host = args[2];
  p.port = args[3].toInt();
  p.dbName = args[4];
  p.password = args[5];
  db::Connection con;
  if (!con.open(p)) return 3;
  // A ten-minute wait keeps the child blocked on the lock until the parent kills it.
  Backup::setLockWaitMs(10 * 60 * 1000);
  return Backup::restoreFrom(con, args[6]) ? 0 : 1;
}

int main(int argc, char** argv) {
  // Child mode is chosen before any QApplication exists.
  if (qEnvironmentVariableIsSet("CARROW_BACKUP_CHILD")) return runChildRestore();
  QApplication app(argc, argv);
  // Treats every screen as 96 DPI, so that layouts do not vary with the display.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TestBackup tc;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&tc, argc, argv);
}
#include "tst_backup_db.moc"
