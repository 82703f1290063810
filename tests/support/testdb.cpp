/*
 * Gives each test a fresh database, on SQLite or, when CARROW_TEST_ENGINE is "pg", on PostgreSQL.
 * Each database is copied from a template built once per process, so the schema install runs only
 * the first time. setUp tears down the previous state, makes a temporary program directory, copies
 * the template, writes the connection settings and opens a new TDM and Session. It then records
 * itself as current(), which Db() and TestSession() read. tearDown reverses this and drops the
 * PostgreSQL copy, and the destructor calls it.
 */
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "core/configfile.h"
#include "core/dbinstall.h"
#include "database/dbsetup.h"
#include "core/dm.h"
#include "core/session.h"

namespace {
// The password the role "sa" is created with, and that every test database is opened with.
const QString kSaPassword = QStringLiteral("sa-test-pw");

// The SQLite template's path, empty until the first setUp builds it.
QString& sqliteTemplate() {
  static QString f;
  return f;
}
QString& pgTemplate() {
  static QString n;
  return n;
}
// Owns the folder holding the SQLite template, kept for the life of the process.
std::unique_ptr<QTemporaryDir>& templateDir() {
  static std::unique_ptr<QTemporaryDir> d;
  return d;
}
// Counts the setUp calls of the process, so each PostgreSQL test database gets a new name.
int g_serial = 0;

// The TestDb last set up and not yet torn down, or null.
TestDb*& current() {
  static TestDb* c = nullptr;
  return c;
}

bool adminExec(const QString& sql, QString* error) {
  // Administrative statements connect to "postgres", since PostgreSQL cannot drop a database from
  // a connection to it.
  return PgAdmin::exec(QStringLiteral("postgres"), sql, error);
}

// Drops this process's template database while the application (and so
// the database drivers) still exist.
void dropPgTemplate() {
  if (!pgTemplate().isEmpty()) adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgTemplate(), nullptr);
  // The name is cleared even when the drop fails, so a second call does nothing.
  pgTemplate().clear();
}
}  // namespace

PgAdmin PgAdmin::fromEnv() {
  PgAdmin a;
  a.host = qEnvironmentVariable("CARROW_TEST_PGHOST", QStringLiteral("127.0.0.1"));
  // The call gives 0 when the variable is unset or not a number, which falls back to 5432.
  a.port = qEnvironmentVariableIntValue("CARROW_TEST_PGPORT");
  if (a.port == 0) a.port = 5432;
  a.user = qEnvironmentVariable("CARROW_TEST_PGUSER", QStringLiteral("postgres"));
  a.password = qEnvironmentVariable("CARROW_TEST_PGPASSWORD", QStringLiteral("postgres"));
  return a;
}

bool PgAdmin::exec(const QString& database, const QString& sql, QString* error) {
  const PgAdmin a = fromEnv();
  db::Params p;
  p.engine = db::Engine::PostgreSQL;
  p.host = a.host;
  p.port = a.port;
  p.dbName = database;
  p.user = a.user;
  p.password = a.password;
  // Each call opens its own connection and closes it when c goes out of scope.
  db::ScopedConnection c(p, error);
  return c.isOpen() && db::exec(c.db(), sql, {}, error);
}

QSqlDatabase Db() { return current() ? current()->session().db() : QSqlDatabase(); }

Session& TestSession() {
  static Session none;
  return current() ? current()->session() : none;
}

bool TestDb::dropTable(const QString& table) {
  // PostgreSQL refuses to drop a table other objects depend on without CASCADE, and SQLite's DROP
  // TABLE takes no such clause.
  return db::exec(Db(), QStringLiteral("DROP TABLE ") + table + (usePg() ? QStringLiteral(" CASCADE") : QString()));
}

bool TestDb::usePg() { return qEnvironmentVariable("CARROW_TEST_ENGINE") == QLatin1String("pg"); }

TestDb::TestDb() = default;
TestDb::~TestDb() { tearDown(); }

QString TestDb::programDir() const { return dir_ ? dir_->path() : QString(); }

QString TestDb::dbServer() const {
  if (params_.engine == db::Engine::SQLite) return {};
  return params_.host + QLatin1Char(':') + QString::number(params_.port);
}
QString TestDb::dbName() const { return params_.dbName; }
QString TestDb::password() const { return params_.password; }

bool TestDb::setUp() {
  // Tearing down first lets setUp be called again on the same object.
  tearDown();
  Dlg::setScripted(true);
  Clock::set({});
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) return false;
  AppPaths::setProgramDir(dir_->path());
  QString error;
  ++g_serial;
  if (!usePg()) {
    if (sqliteTemplate().isEmpty()) {
      templateDir() = std::make_unique<QTemporaryDir>();
      const QString f = templateDir()->filePath(QStringLiteral("template.db"));
      // Only the first setUp of the process installs the schema; later ones copy template.db.
      if (!DbSetup::installSqliteFile(f, DbInstall::options(), &error)) {
        qWarning("cannot create the SQLite template: %s", qPrintable(error));
        return false;
      }
      sqliteTemplate() = f;
    }
    QDir(dir_->path()).mkpath(QStringLiteral("data"));
    params_ = db::Params::fromConfig(QString(), QStringLiteral("carrow"), QString(), dir_->path());
    // QFile::copy neither overwrites nor creates folders, hence the fresh directory and the data
    // folder made just before.
    if (!QFile::copy(sqliteTemplate(), params_.sqliteFile)) return false;
  } else {
    const PgAdmin a = PgAdmin::fromEnv();
    if (pgTemplate().isEmpty()) {
      // The process id in the name keeps parallel test programs on separate templates, and a
      // leftover of the same name is dropped first.
      const QString name = QStringLiteral("carrow_tpl_%1").arg(QCoreApplication::applicationPid());
      adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + name, nullptr);
      // Test programs run in parallel and all set up the role "sa": retry
      // when another one changed it at the same moment.
      bool created = false;
      for (int attempt = 0; attempt < 20 && !created; ++attempt) {
        created = DbSetup::createPgDatabase(a.host, a.port, a.user, a.password, name, QStringLiteral("sa"),
                                            kSaPassword, &error);
        // Waits 100, 150, … up to 1050 ms between the 20 attempts.
        if (!created) QThread::msleep(100 + 50 * attempt);
      }
      if (!created) {
        qWarning("cannot create the PostgreSQL template: %s", qPrintable(error));
        return false;
      }
      db::Params p;
      p.engine = db::Engine::PostgreSQL;
      p.host = a.host;
      p.port = a.port;
      p.dbName = name;
      p.password = kSaPassword;
      if (!DbSetup::install(p, DbInstall::options(), &error)) {
        qWarning("cannot install the PostgreSQL template: %s", qPrintable(error));
        return false;
      }
      // No one may connect to the template, or copying it would fail.
      adminExec(QStringLiteral("ALTER DATABASE ") + name + QStringLiteral(" WITH ALLOW_CONNECTIONS false"), nullptr);
      pgTemplate() = name;
      // qAddPostRoutine runs dropPgTemplate when the QCoreApplication is destroyed.
      qAddPostRoutine(dropPgTemplate);
    }
    // For example, carrow_t_4321_3 for the third setUp of process 4321.
    pgDbName_ = QStringLiteral("carrow_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_serial);
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgDbName_, nullptr);
    bool created = false;
    for (int attempt = 0; attempt < 20 && !created; ++attempt) {
      // Cloning fails while any session is still connected to the template, so it is retried 20
      // times at 100 ms apart.
      created = adminExec(QStringLiteral("CREATE DATABASE ") + pgDbName_ + QStringLiteral(" TEMPLATE ") +
                              pgTemplate() + QStringLiteral(" OWNER sa"),
                          &error);
      if (!created) QThread::msleep(100);
    }
    if (!created) {
      qWarning("cannot create a test database: %s", qPrintable(error));
      return false;
    }
    params_ = db::Params::fromConfig(a.host + QLatin1Char(':') + QString::number(a.port), pgDbName_, kSaPassword,
                                     dir_->path());
  }
  if (!WriteConnectionSettings(ConnectionFilePath(), {dbServer(), params_.dbName, params_.password}, &error))
    return false;
  // The old session is released before the TDM it was made from is replaced.
  session_.reset();
  dm_ = std::make_unique<TDM>();
  session_ = std::make_unique<Session>(NewSession(*dm_));
  // current() is set before the open, so Db() refers to this object even when the open fails.
  current() = this;
  if (!dm_->adoCon.open(params_, &error)) {
    qWarning("cannot open the test database: %s", qPrintable(error));
    return false;
  }
  return true;
}

void TestDb::tearDown() {
  // current() is cleared only if it is this object, so another live TestDb stays current.
  if (current() == this) current() = nullptr;
  // The session is released before the TDM, the reverse of creation.
  session_.reset();
  dm_.reset();
  if (!pgDbName_.isEmpty()) {
    // WITH (FORCE) drops the database even while connections to it remain.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgDbName_ + QStringLiteral(" WITH (FORCE)"), nullptr);
    pgDbName_.clear();
  }
  dir_.reset();
}
