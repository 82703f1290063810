#pragma once
// The database content that carrowdb installs: every table, declared once,
// with the schema version that the programs check when they connect.
#include <QList>
#include <QString>
#include <QStringList>

#include "database/connection.h"

namespace db::schema {

// Raised whenever a table, view or routine changes shape.
constexpr int kVersion = 1;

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
};

struct Table {
  QString name;
  QList<Column> columns;
  QStringList primaryKey;  // empty for tables keyed by an identity column
};

struct View {
  QString name;
  QString sqlite;      // SELECT text for SQLite
  QString postgresql;  // SELECT text for PostgreSQL (empty: same as sqlite)
};

const QList<Table>& tables();
// Views are added by the areas that read them; each registers its text here.
const QList<View>& views();
void registerView(const View& v);

// Secondary indexes, added by the areas whose look-ups need them.
struct Index {
  QString name;
  QString table;
  QString columns;  // "iPID" or "cCode,AutoID"
};
const QList<Index>& indexes();
void registerIndex(const Index& i);

QString createTableSql(const Table& t, Engine e);
QString columnType(Type t, Engine e);

}  // namespace db::schema
