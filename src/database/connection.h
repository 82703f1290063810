#pragma once
// The database connection of one running program, on either engine:
// SQLite (the embedded default) or PostgreSQL (a shared server).
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace db {

enum class Engine { SQLite, PostgreSQL };

struct Params {
  Engine engine = Engine::SQLite;
  QString sqliteFile;      // SQLite: the database file
  QString host;            // PostgreSQL
  int port = 5432;
  QString dbName;          // PostgreSQL database name (also kept for SQLite)
  QString user = QStringLiteral("sa");
  QString password;

  // The connection file's entries: DBServer empty means the embedded
  // database data/<DBName>.db under programDir; otherwise host[:port].
  static Params fromConfig(const QString& dbServer, const QString& dbName, const QString& password,
                           const QString& programDir);
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the database. SQLite never creates a missing file here.
  bool open(const Params& p, QString* error = nullptr);
  // Closes it, leaving the planner's statistics up to date (Dialect::beforeClose).
  void close();
  bool isOpen() const;
  bool reopen(QString* error = nullptr);

  QSqlDatabase db() const;
  Engine engine() const { return params_.engine; }
  const Params& params() const { return params_; }
  QString name() const { return name_; }

 private:
  QString name_;
  Params params_;
};

// Opens a second, independent connection (the caller closes it with
// QSqlDatabase::removeDatabase(name)). Registers our SQLite extensions.
bool openRaw(const Params& p, const QString& connectionName, QString* error, bool createSqliteFile = false);

// A second connection for one piece of work (setup, restore, an admin
// statement): opened under a name of its own, closed and removed when it
// goes out of scope. Take db() copies only after constructing it, so they
// are gone before it is.
class ScopedConnection {
 public:
  ScopedConnection(const Params& p, QString* error = nullptr, bool createSqliteFile = false);
  ~ScopedConnection();
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  bool isOpen() const { return open_; }
  QSqlDatabase db() const;

 private:
  QString name_;
  bool open_ = false;
};

// Registers the ZH collation and helper functions on an open SQLite connection.
bool installSqliteExtensions(QSqlDatabase& db);

Engine engineOf(const QSqlDatabase& db);

}  // namespace db
