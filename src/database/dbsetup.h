#pragma once
// Installing, upgrading and checking the database (what carrowdb does): the
// PostgreSQL role and database, the schema of db::schema with its version
// stamp and the seed rows. The two programs only check (diagnose); they
// never create or alter the schema.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "database/connection.h"

namespace DbSetup {

enum class SchemaState { Current, Empty, Older, Newer };
// The state of the database's schema; *found receives the stamped version.
SchemaState schemaState(const QSqlDatabase& db, int* found = nullptr);

// The command that installs the database, and the one that upgrades it, for messages.
QString fixCommand();
QString upgradeCommand();

// What the programs find when they reach the database.
enum class Health {
  Ready,         // the schema of this program's version, writable
  CannotOpen,    // missing file or database, no permission, server unreachable or login refused
  ReadOnly,      // opens but cannot be written
  Damaged,       // not a database, or its pages are damaged
  NotInstalled,  // reachable but without the program's tables
  Older,         // an older schema: carrowdb upgrade
  Newer,         // a schema newer than this program
};
struct Diagnosis {
  Health health = Health::CannotOpen;
  int version = 0;  // the stamped version (Older, Newer, Ready)
  QString where;    // the file, or host:port/database
  QString detail;   // the engine's own words, for logs and carrowdb
};
// Opens a connection of its own and says what the database is like.
Diagnosis diagnose(const db::Params& p);
// The same on a connection that is already open.
Diagnosis diagnose(const QSqlDatabase& db, const db::Params& p);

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

// Creates the tables, indexes, views and seed rows of an empty database in
// one transaction. A database already at this version is left alone; an
// older one is refused (upgrade() brings it up), as is a newer one.
bool install(const QSqlDatabase& db, const Options& options, QString* error);
// The schema as it was at an earlier version (tests of the upgrade).
bool installVersion(const QSqlDatabase& db, const Options& options, int version, QString* error);

// Opens the database of p (an SQLite file is created when missing, private
// to its owner) on a connection of its own and installs into it.
bool install(const db::Params& p, const Options& options, QString* error);
// SQLite: creates the file when missing and installs into it.
bool installSqliteFile(const QString& file, const Options& options, QString* error);

// Brings an older database up to this program's version one version at a
// time, each step in a transaction of its own that writes the new version
// last. `progress` (optional) hears each version reached. A database at
// this version is left alone; an empty or newer one is refused.
bool upgrade(const QSqlDatabase& db, QString* error, const std::function<void(int version)>& progress = {});

// Sets the stored password of "Admin" (the value made by the caller).
// False when there is no such user.
bool setAdminPassword(const QSqlDatabase& db, const QString& storedHash, QString* error);

// The engine's consistency check (SQLite: PRAGMA integrity_check) and the
// schema check (version, every table and index of it); the problems found,
// empty when sound. A check that cannot run is reported as a problem. On
// PostgreSQL each index is checked against its table (amcheck's
// bt_index_check with every row looked up) where the amcheck extension is
// installed or this user can create it; otherwise *notes says the index
// check was skipped.
QStringList check(const QSqlDatabase& db, QString* error, QStringList* notes = nullptr);

}  // namespace DbSetup
