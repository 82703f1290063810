#include "database/connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "database/sqliteext.h"

namespace db {

Params Params::fromConfig(const QString& dbServer, const QString& dbName, const QString& password,
                          const QString& programDir) {
  Params p;
  p.dbName = dbName.trimmed();
  p.password = password;
  const QString server = dbServer.trimmed();
  if (server.isEmpty()) {
    p.engine = Engine::SQLite;
    const QString name = p.dbName.isEmpty() ? QStringLiteral("carrow") : p.dbName;
    p.sqliteFile = QDir(programDir).filePath(QStringLiteral("data/") + name + QStringLiteral(".db"));
  } else {
    p.engine = Engine::PostgreSQL;
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&ok) : 0;
    if (ok && port > 0) {
      p.host = server.left(colon);
      p.port = port;
    } else {
      p.host = server;
    }
  }
  return p;
}

bool installSqliteExtensions(QSqlDatabase& database) { return sqliteext::install(database); }

bool openRaw(const Params& p, const QString& connectionName, QString* error, bool createSqliteFile) {
  if (p.engine == Engine::SQLite) {
    if (!createSqliteFile && !QFileInfo::exists(p.sqliteFile)) {
      if (error) *error = QStringLiteral("database file missing: ") + p.sqliteFile;
      return false;
    }
    if (createSqliteFile) QDir().mkpath(QFileInfo(p.sqliteFile).absolutePath());
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    d.setDatabaseName(p.sqliteFile);
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d.open()) {
      if (error) *error = d.lastError().text();
      return false;
    }
    if (!installSqliteExtensions(d)) {
      if (error) *error = QStringLiteral("cannot register SQLite extensions");
      d.close();
      return false;
    }
    QSqlQuery q(d);
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return true;
  }
  QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
  d.setHostName(p.host);
  d.setPort(p.port);
  d.setDatabaseName(p.dbName);
  d.setUserName(p.user);
  d.setPassword(p.password);
  d.setConnectOptions(QStringLiteral("connect_timeout=5"));
  if (!d.open()) {
    if (error) *error = d.lastError().text();
    return false;
  }
  QSqlQuery q(d);
  q.exec(QStringLiteral("SET client_min_messages TO warning"));
  return true;
}

Engine engineOf(const QSqlDatabase& database) {
  return database.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

namespace {
QAtomicInt g_counter;
QAtomicInt g_scopedCounter;
}  // namespace

ScopedConnection::ScopedConnection(const Params& p, QString* error, bool createSqliteFile)
    : name_(QStringLiteral("carrow_scoped_%1").arg(g_scopedCounter.fetchAndAddRelaxed(1))) {
  open_ = openRaw(p, name_, error, createSqliteFile);
}

ScopedConnection::~ScopedConnection() {
  if (QSqlDatabase::contains(name_)) {
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
  }
}

QSqlDatabase ScopedConnection::db() const { return QSqlDatabase::database(name_, false); }

Connection::Connection() : name_(QStringLiteral("carrow_main_%1").arg(g_counter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() { close(); }

bool Connection::open(const Params& p, QString* error) {
  close();
  params_ = p;
  if (!openRaw(p, name_, error)) {
    QSqlDatabase::removeDatabase(name_);
    return false;
  }
  return true;
}

bool Connection::reopen(QString* error) { return open(params_, error); }

void Connection::close() {
  if (QSqlDatabase::contains(name_)) {
    {
      QSqlDatabase d = QSqlDatabase::database(name_, false);
      d.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
}

bool Connection::isOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::db() const { return QSqlDatabase::database(name_, false); }

}  // namespace db
