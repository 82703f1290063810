/*
 * Turns configuration entries into connection parameters and opens named Qt SQL connections
 * through the engine's Dialect, which is called before opening, after opening and before closing.
 * Connection holds the program's long-lived connection under a name unique to the instance; it
 * keeps the Params so reopen() can repeat them, and it runs the dialect's lock-wait statement
 * after each open. ScopedConnection opens a connection under a name of its own and removes it in
 * its destructor. Both call forgetStatements with their name before closing, and the atomic
 * counters keep names distinct across instances and threads.
 */
#include "database/connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "database/dialect.h"
#include "database/sql.h"
#include "database/sqliteext.h"

namespace db {

// Example: "srv:5433" gives host "srv" and port 5433. "srv:abc" fails toInt, so the host keeps the
// whole text and the port stays at its default 5432.
Params Params::fromConfig(const QString& dbServer, const QString& dbName, const QString& password,
                          const QString& programDir) {
  Params p;
  p.dbName = dbName.trimmed();
  p.password = password;
  const QString server = dbServer.trimmed();
  if (server.isEmpty()) {
    p.engine = Engine::SQLite;
    // An empty DBName falls back to "carrow", so the file is data/carrow.db under programDir.
    const QString name = p.dbName.isEmpty() ? QStringLiteral("carrow") : p.dbName;
    p.sqliteFile = QDir(programDir).filePath(QStringLiteral("data/") + name + QStringLiteral(".db"));
  } else {
    p.engine = Engine::PostgreSQL;
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // Only a colon after the first character is taken as a port separator. ":5433" keeps the whole
    // text as the host.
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
  const Dialect& dialect = Dialect::of(p.engine);
  // A refusal here comes before any connection is registered, so there is nothing to remove.
  if (!dialect.beforeOpen(p, createSqliteFile, error)) return false;
  QSqlDatabase d = dialect.addConnection(p, connectionName);
  if (!d.open()) {
    if (error) *error = d.lastError().text();
    return false;
  }
  // A failed afterOpen closes the connection but leaves it registered; the caller removes it.
  if (!dialect.afterOpen(d, error)) {
    d.close();
    return false;
  }
  return true;
}

Engine engineOf(const QSqlDatabase& database) { return Dialect::of(database).engine(); }

namespace {
QAtomicInt g_counter;
QAtomicInt g_scopedCounter;
}  // namespace

ScopedConnection::ScopedConnection(const Params& p, QString* error, bool createSqliteFile)
    : name_(QStringLiteral("carrow_scoped_%1").arg(g_scopedCounter.fetchAndAddRelaxed(1))) {
  open_ = openRaw(p, name_, error, createSqliteFile);
}

ScopedConnection::~ScopedConnection() {
  forgetStatements(name_);
  if (QSqlDatabase::contains(name_)) {
    {
      QSqlDatabase d = QSqlDatabase::database(name_, false);
      if (d.isOpen()) Dialect::of(d).beforeClose(d);
      d.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
}

QSqlDatabase ScopedConnection::db() const { return QSqlDatabase::database(name_, false); }

Connection::Connection() : name_(QStringLiteral("carrow_main_%1").arg(g_counter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() { close(); }

bool Connection::open(const Params& p, QString* error) {
  // Closing first lets the same name be opened again with new parameters.
  close();
  params_ = p;
  if (!openRaw(p, name_, error)) {
    // openRaw may have registered the name before failing. Removing it keeps isOpen() false and
    // leaves the name free for the next open.
    QSqlDatabase::removeDatabase(name_);
    return false;
  }
  // The program's connection waits for other sessions' locks no longer than
  // the busy wait.
  if (const QString wait = Dialect::of(p.engine).lockWaitSql(); !wait.isEmpty()) {
    QSqlQuery q(db());
    if (!db::run(q, wait, {}, error)) {
      close();
      return false;
    }
  }
  return true;
}

// Before any open, params_ holds the defaults: SQLite with an empty file name.
bool Connection::reopen(QString* error) { return open(params_, error); }

void Connection::close() {
  forgetStatements(name_);
  if (QSqlDatabase::contains(name_)) {
    {
      QSqlDatabase d = QSqlDatabase::database(name_, false);
      if (d.isOpen()) Dialect::of(d).beforeClose(d);
      d.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
}

bool Connection::isOpen() const {
  // contains() is tested first, so a closed Connection never looks up a name that is not
  // registered.
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::db() const { return QSqlDatabase::database(name_, false); }

}  // namespace db
