#pragma once
// The database content that carrowdb installs, declared once: every table,
// column, index and view with the schema version it arrived in. A new
// database gets the latest version; an older one is brought up one version
// at a time (DbSetup::upgrade). The texts of the statements come from these
// declarations through the dialect.
//
// To change the schema: raise kVersion, and give what is new that version —
//   a table:   append it to the tables (schema.cpp) with `since` = the version;
//   a column:  append it to its table with that `since`;
//   an index:  add an entry to the indexes (schema.cpp);
//   a view:    add an entry to the views (schema_views.cpp); views are
//              dropped and created again by every step, so a changed view
//              text only needs the version raised;
//   a data change: a migration for the version (schema.cpp, migrations()).
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "database/connection.h"

namespace db::schema {

// The version this program writes and expects.
//  1  the first release: tables, vFB
//  2  indexes on the key, code, vehicle, driver, department, unit, card and
//     date columns; add_months() on PostgreSQL
//  3  vPerson (the staff with their department's name); drivers by name;
//     vDriver, vNSB, vrptCar and vrptDriver (the archives and their reports);
//     photographs and reviews by their owner; vBYB, vGFB, vWZB, vNJB and vBXB
//     (the daily records)
//  4  vJYB (the refuelling records); vrptNSB, vBYLCDQ and vrptBYTX (the
//     expiry reminder); vCSCB, vrptCSCB (trips and the vehicle-use sheet)
//     and vWXB (repairs)
//  5  covering indexes for the statistics: the ledger by (vehicle, kind,
//     date, amount), the refuellings' quantities and the trips' readings
//     by (vehicle, date); vrptCSCB on PostgreSQL with the columns it has on
//     SQLite (no helper column before cPCSJ)
//     and the expiry reminder's due dates indexed by key and by date (the fee's
//     computed due date as an expression); the odometer readings by
//     vehicle; violations by driver and date; vBYLCDQ reads each vehicle's
//     readings once
//  6  add_months() on PostgreSQL gives NULL outside the years 1-9999 (as on
//     SQLite) instead of failing the statement; (maintenance by mileage)
//     vBYLCDQ on PostgreSQL finds each vehicle's
//     latest maintenance in a lateral subquery through the (vehicle, date,
//     reading) index
//  7  the indexes over add_months() on PostgreSQL rebuilt (step 6 of earlier
//     programs changed the function and left them as the old body built
//     them); a vehicle's records by (vehicle, date, key) in place of
//     (vehicle, date): a vehicle's first records in print order, and those
//     after a given one, read through the index alone with no sort
constexpr int kVersion = 7;

enum class Type {
  Text,      // names and codes: case-insensitive, pinyin order
  Date,      // date and time
  Money,     // amounts, quantities, readings: two decimals
  Int,
  Bit,       // 0/1
  Identity,  // generated integer key
  Blob,
};

struct Column {
  QString name;
  Type type;
  QString defaultValue;  // SQL literal or empty
  int since = 1;
};

struct Table {
  QString name;
  QList<Column> columns;
  QStringList primaryKey;  // empty for tables keyed by an identity column
  int since = 1;
};

struct Index {
  QString table;
  QStringList columns;
  int since = 1;
  bool unique = false;
  // An indexed expression besides the columns (nullptr: none): its text on
  // the engine, placed before columns[expressionAt] and named expressionName.
  QString (*expression)(Engine) = nullptr;
  int expressionAt = 0;
  QString expressionName;
  // The version whose step drops it (0: kept), when a later index serves all
  // it served.
  int until = 0;
  // Whether a database of `version` has it.
  bool liveAt(int version) const { return since <= version && (until == 0 || until > version); }
  // ix_<table>_<column>[_<column>...] (the expression by its name)
  QString name() const;
  // The indexed terms in order: the columns with the expression in its place.
  QStringList terms(Engine e) const;
};

// The due date of a periodic fee row: dtDate moved by iJFZQ months (clamped
// to the month's end, no months when empty) less one day. alias: "" or "v."
// The reminder's statements and the index over it use this one text, so the
// planner recognises the indexed expression.
QString feeDueExpression(Engine e, const QString& alias = QString());

struct View {
  QString name;
  int since = 1;
  QString sqlite;      // SELECT text for SQLite
  QString postgresql;  // SELECT text for PostgreSQL (empty: same as sqlite)
  QString text(Engine e) const;
};

// A step's own work beyond creating what is declared (moving data, say).
struct Migration {
  int version;  // runs in the step that reaches this version
  std::function<bool(const QSqlDatabase& db, QString* error)> run;
};

const QList<Table>& tables();
const QList<Index>& indexes();
// In creation order: a view may read the views before it.
const QList<View>& views();
const QList<Migration>& migrations();
// The indexes of a database of version `version` built over the function.
QList<Index> indexesOver(const QString& function, Engine e, int version);

// The statements that create the schema of a version (normally the latest)
// in an empty database: set-up statements, tables, indexes, views.
QStringList createStatements(Engine e, int version = kVersion);
// The statements that bring a database of version `to` - 1 to `to`: set-up
// statements, views dropped, indexes over a changed function rebuilt, new
// tables, columns and indexes, indexes no longer declared dropped, views
// created.
// Migrations of `to` run between the indexes and the views.
QStringList dropViewStatements(Engine e);
QStringList stepStatements(int to, Engine e);
// The statements that build an index anew from its declaration (an index
// over a function whose body changed).
QStringList rebuildIndexStatements(const Index& i, Engine e);
QStringList createViewStatements(int version, Engine e);

QString createTableSql(const Table& t, Engine e, int version = kVersion);
QString columnType(Type t, Engine e);

}  // namespace db::schema
