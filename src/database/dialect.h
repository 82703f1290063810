#pragma once
// Everything that differs between the two engines, answered in one place.
//
// A Dialect is chosen once, from the engine of the connection parameters or
// from the driver of an open connection; callers ask it for the text or the
// settings they need and never test the engine themselves. Types of the
// schema, casts, date arithmetic, case-insensitive comparison, upsert,
// identifier quoting, returned keys, opening a connection, setting up a new
// database, classifying failures, the embedded engine's own handle, and the
// method, tools and arguments of backup and restore are all here.
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include "database/connection.h"

struct sqlite3;
struct pg_conn;

namespace Backup {
class Method;
}

namespace db {

namespace schema {
enum class Type;
}

// What a failed statement or connection means, whatever the engine said.
enum class Failure {
  None,
  NoSuchTable,  // the database lacks the program's tables (not installed)
  Damaged,      // the file or its pages are not a valid database
  ReadOnly,     // the database cannot be written
  CannotOpen,   // no access at all: missing, no permission, server refused or unreachable
  Busy,         // another program holds a lock
  Other,
};

class Dialect {
 public:
  virtual ~Dialect() = default;
  static const Dialect& of(Engine e);
  // From the driver of an open (or added) connection, or of a query.
  static const Dialect& of(const QSqlDatabase& db);
  static const Dialect& of(const QSqlDriver* driver);

  virtual Engine engine() const = 0;
  // The Qt driver name: "QSQLITE" or "QPSQL".
  virtual QString driverName() const = 0;

  // ---- types and expressions ----
  // Of two texts of one view or statement, the one for this engine (the
  // PostgreSQL text may be empty: then the SQLite text serves both).
  virtual QString pick(const QString& sqliteText, const QString& postgresqlText) const = 0;
  virtual QString columnType(schema::Type t) const = 0;
  // The expression as text, for LIKE or '=' against a bound text, keeping
  // the case-insensitive comparison of text columns: works for any column
  // type (integers, amounts, dates) on both engines.
  virtual QString asText(const QString& expr) const = 0;
  // The date moved by a number of months, clamped to the month's end
  // (31 January + 1 = 28/29 February); the same function on both engines.
  QString addMonths(const QString& dateExpr, const QString& monthsExpr) const;
  // The date and time moved by a whole number of days (negative: back).
  virtual QString addDays(const QString& dateExpr, const QString& daysExpr) const = 0;
  // The calendar day of a date and time, for grouping and comparing dates
  // by day (its type is the engine's: compare it only with another dayOf).
  virtual QString dayOf(const QString& dateExpr) const = 0;
  // The expression as a value the planner will not look up through an index
  // (SQLite: a unary plus; PostgreSQL: as it is), for a condition that an
  // aggregate should test while it reads its rows through the covering index
  // its grouping is ordered by, instead of a range search on another index
  // followed by a sort of every row.
  virtual QString unindexed(const QString& expr) const = 0;
  // A text column as the value to group rows by: SQLite groups the column
  // in its collation, as its indexes are ordered; PostgreSQL groups plain
  // text, whose hashing is cheaper than citext's (codes of one spelling).
  virtual QString groupingText(const QString& column) const = 0;
  // Whether each key's latest row in a view of computed values is better
  // found by one grouping joined back (PostgreSQL) than by probing the key's
  // index once per listed row (SQLite).
  virtual bool latestByGrouping() const = 0;
  // a = b without regard to case, for expressions that are not text columns
  // of the schema (which compare without case by themselves).
  virtual QString equalsIgnoringCase(const QString& a, const QString& b) const;
  // INSERT that updates the other columns when a row with the same key
  // exists; positional placeholders in column order.
  QString upsert(const QString& table, const QStringList& columns, const QStringList& keyColumns) const;
  // An amount as text with two decimals ("300.00"; NULL as "0.00"), for
  // texts built in a statement such as the card picker's names.
  virtual QString moneyText(const QString& expr) const = 0;
  // The whole number that a text of 1 to 18 digits (and nothing else)
  // stands for; NULL for any other text (blanks, signs, letters, empty).
  virtual QString digitsAsNumber(const QString& textExpr) const = 0;
  // The INSERT statement with the clause that returns the new key.
  QString returningKey(const QString& insertSql, const QString& keyColumn) const;
  // An identifier (database, role, table) in double quotes, inner quotes doubled.
  static QString quoteIdent(const QString& name);

  // ---- statements ----
  // The statement that opens a transaction that is going to write. SQLite's
  // takes the write lock at once ("BEGIN IMMEDIATE"), waiting the connection's
  // busy time for another program's write to end; a transaction that read
  // first and took the lock only when it wrote would fail at once instead.
  virtual QString beginWriteSql() const = 0;
  // The statement that opens a transaction that only reads: it takes no
  // write lock and never waits for another program's write, and all its
  // statements see the database as it was at its first read (SQLite's
  // deferred transaction reads a snapshot in WAL mode; PostgreSQL's
  // read-only repeatable read).
  QString beginReadSql() const;
  // Whether NULL sorts before every value in ascending order (SQLite) or
  // after them (PostgreSQL).
  bool nullsSortFirst() const;
  // The statement that bounds how long the program's own connection
  // (db::Connection) waits for another session's lock, as long as SQLite's
  // busy wait (5 s); empty where the connection's options already do (SQLite,
  // for every connection). Other connections (backup, set-up, maintenance)
  // keep their own setting.
  virtual QString lockWaitSql() const = 0;
  // The SELECT with the clause that locks the rows it reads until the
  // transaction ends (PostgreSQL's FOR UPDATE), so that a second workstation
  // saving the same record waits and then reads what the first one wrote.
  // SQLite locks the whole database from the start of a write transaction:
  // the statement stays as it is.
  virtual QString lockingRows(const QString& selectSql) const = 0;
  // Whether the engine can prepare this (single) statement and run it again
  // with new values; statements it cannot prepare run directly (and never
  // carry bound values).
  virtual bool canPrepare(const QString& sql) const = 0;

  // ---- connections ----
  // Adds the Qt connection for the parameters (not yet opened).
  virtual QSqlDatabase addConnection(const Params& p, const QString& connectionName) const = 0;
  // Checks made before opening (an SQLite file must exist unless it is to
  // be created: then it is created private to its owner).
  virtual bool beforeOpen(const Params& p, bool create, QString* error) const = 0;
  // Registers functions and sets the session options on a newly opened
  // connection. SQLite also reads the file through memory mapping and brings
  // the planner's statistics up to date where they are missing or stale
  // (PRAGMA optimize=0x10002, bounded by analysis_limit).
  virtual bool afterOpen(QSqlDatabase& db, QString* error) const = 0;
  // Work done on an open connection just before it closes: SQLite gathers
  // the statistics its planner lacks for what the connection queried
  // (PRAGMA optimize), so that plans stay good as the data grows, after an
  // upgrade and after a large import. Never fails: statistics are a hint.
  virtual void beforeClose(QSqlDatabase& db) const = 0;
  // True when the database is plainly absent (an SQLite file that does not
  // exist); a server's database cannot be told from a refused login.
  virtual bool missing(const Params& p) const = 0;
  // Where the database is, for messages: the file, or host:port/name.
  virtual QString location(const Params& p) const = 0;
  // The embedded engine's own connection under an open Qt connection, for
  // work through SQLite's interface (page copies, fast list reading);
  // nullptr for a server's connection.
  sqlite3* embeddedHandle(const QSqlDatabase& db) const { return embeddedHandle(db.driver()); }
  // The same under a query's driver (QSqlQuery::driver()).
  virtual sqlite3* embeddedHandle(const QSqlDriver* driver) const = 0;
  // The server's own connection (libpq) under an open Qt connection, for
  // reading a list's whole result at once; nullptr for the embedded engine.
  virtual pg_conn* serverHandle(const QSqlDatabase& db) const = 0;

  // The functions of the set-up statements whose body the step to `version`
  // changes: that step rebuilds every index over them in its transaction (an
  // index keeps what the old body computed, and would miss rows or find
  // wrong ones).
  virtual QStringList functionsChangedAt(int version) const = 0;

  // ---- set-up of a new database ----
  // Statements that a new database and each upgrade run first (idempotent):
  // extensions and the functions the schema's views and queries use.
  virtual QStringList setupStatements() const = 0;
  virtual QString dropViewSql(const QString& view) const = 0;
  // " FROM ... ORDER BY ..." of the rows of `source` (alias v) for every
  // vehicle: in plate order (the vehicles' table tCar, alias c, joined on
  // v.<carColumn> = c.AutoID), then by `then` (columns of v). Neither engine
  // sorts the rows by their plates: SQLite reads tCar through its plate index
  // and each vehicle's rows through (vehicle, date), so nothing is sorted;
  // PostgreSQL numbers the vehicles in plate order (a sort of the vehicles
  // alone) and sorts the rows by that number, never comparing plates per row.
  QString byVehiclePlate(const QString& source, const QString& carColumn, const QStringList& then) const;
  virtual QString createIndexSql(const QString& name, const QString& table, const QStringList& columns,
                                 bool unique) const;
  // Drops an index (one no longer declared, or one built anew).
  QString dropIndexSql(const QString& index) const;
  // The check of one index against its table (bound: the index's name):
  // every row of the table has its entry and the entries are in order. Empty
  // when the engine's consistency check covers the indexes (SQLite). On
  // PostgreSQL it needs the amcheck extension: indexCheckSetupSql() creates
  // it (superuser only) and indexCheckReadySql() returns a row when it is there.
  QString indexCheckSql() const;
  QString indexCheckSetupSql() const;
  QString indexCheckReadySql() const;
  // A statement returning one row per index name of the table (column 0).
  virtual QString listIndexesSql() const = 0;
  // A statement returning one row when the named table exists (bound: name).
  virtual QString tableExistsSql() const = 0;
  // The engine's own consistency check: rows of text, "ok" alone when sound;
  // empty when the engine has none (the schema check is then all).
  virtual QString integrityCheckSql() const = 0;

  // ---- failures ----
  virtual Failure classify(const QSqlError& e) const = 0;
  // Whether the program could write to the (installed) database, found out
  // without changing anything: None when it can.
  virtual Failure writeCheck(const QSqlDatabase& db, QString* detail) const = 0;

  // ---- server administration (PostgreSQL; empty or false on SQLite) ----
  virtual bool hasServer() const = 0;
  // The database an administrator connects to for creating, renaming and
  // dropping databases.
  virtual QString maintenanceDatabase() const = 0;
  virtual QString createDatabaseSql(const QString& name, const QString& owner) const = 0;
  virtual QString createRoleSql(const QString& role, const QString& password) const = 0;
  virtual QString alterRolePasswordSql(const QString& role, const QString& password) const = 0;
  virtual QString renameDatabaseSql(const QString& from, const QString& to) const = 0;
  // Drops the database if it exists, ending the sessions on it.
  virtual QString dropDatabaseSql(const QString& name) const = 0;

  // ---- backup and restore ----
  // How this engine's database is backed up and restored (backup.h).
  virtual const Backup::Method& backupMethod() const = 0;

  // ---- backup and restore tools (PostgreSQL) ----
  virtual QString dumpTool() const = 0;
  virtual QString restoreTool() const = 0;
  // The login arguments of the tools; the password is never among them.
  virtual QStringList toolLoginArguments(const Params& p) const = 0;
  // A dump of the database into `file`; lockWaitMs > 0 bounds how long the
  // dump waits for the locks it needs.
  virtual QStringList dumpArguments(const Params& p, const QString& file, int lockWaitMs = 0) const = 0;
  // Reads the whole archive, writing nothing: fails on a damaged or truncated file.
  virtual QStringList archiveReadArguments(const QString& file) const = 0;
  // Writes the rows of one table of the archive to standard output, as text.
  virtual QStringList archiveTableDataArguments(const QString& file, const QString& table) const = 0;
  // Writes the archive's table of contents to standard output, one entry a
  // line; the lines (some left out) make the list file of an in-place restore.
  virtual QStringList archiveListArguments(const QString& file) const = 0;
  // A restore into a new (empty) database, in one transaction.
  virtual QStringList restoreArguments(const Params& p, const QString& targetDb, const QString& file) const = 0;
  // A restore over the existing database in one transaction, dropping what
  // the archive holds first, with only the entries of listFile (pg_restore --list).
  virtual QStringList restoreInPlaceArguments(const Params& p, const QString& listFile, const QString& file) const = 0;
  // The environment of a tool: the password in it, other login settings
  // removed; lockTimeoutMs > 0 bounds how long its statements wait for locks;
  // its sessions carry appName (when given) as their application name.
  virtual QProcessEnvironment toolEnvironment(const Params* login, int lockTimeoutMs = 0,
                                              const QString& appName = {}) const = 0;
};

// The rule for a database name (DBName): a plain file name of letters,
// digits, '_', '-', '.' (and other letters such as Chinese), not starting
// with '.' or '-', no '/', '\', '..', blanks or control characters, at most
// 63 bytes. Returns the empty text when the name is good, else why not
// (a Chinese sentence for messages).
QString databaseNameProblem(const QString& name);

}  // namespace db
