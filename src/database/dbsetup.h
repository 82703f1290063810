#pragma once
// Installing the database content (what carrowdb does): the PostgreSQL role
// and database, the tables and views, the version stamp and the seed rows.
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "database/connection.h"

namespace DbSetup {

enum class SchemaState { Current, Empty, Older, Newer };
// The state of the database's schema; *found receives the stamped version.
SchemaState schemaState(const QSqlDatabase& db, int* found = nullptr);

// The command that installs or upgrades the database, for messages.
QString fixCommand();

// PostgreSQL: with a superuser login, creates the role "sa" (or updates its
// password) and the database with the Chinese ICU locale and citext.
bool createPgDatabase(const QString& host, int port, const QString& adminUser, const QString& adminPassword,
                      const QString& dbName, const QString& saUser, const QString& saPassword, QString* error);

// The seed rows that the layers above supply: the authority catalogue and
// the stored password of "Admin" (core's DbInstall::options builds both).
struct Authority {
  QString code;
  QString name;
  QString parent;
};
struct Options {
  QList<Authority> authorities;
  QString adminPasswordHash;  // stored cPWD of the user "Admin"; empty: none
};

// Creates the tables, views and seed rows of an empty database, or upgrades
// an older one. Refuses a database of a newer version.
bool install(const QSqlDatabase& db, const Options& options, QString* error);

// Opens the database of p (an SQLite file is created when missing) on a
// connection of its own and installs into it.
bool install(const db::Params& p, const Options& options, QString* error);
// SQLite: creates the file when missing and installs into it.
bool installSqliteFile(const QString& file, const Options& options, QString* error);

}  // namespace DbSetup
