#pragma once
// What the database layer's readers share when they run a statement through
// the engine's own interface (sqlite3 / libpq) rather than the Qt driver:
// values bound to an SQLite statement, '?' placeholders numbered for libpq,
// a bound value as libpq takes it, and a value's text read as a number.
// For the readers in src/database only.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace db::engine {

// The values a caller binds on SQLite's handle itself.
enum class SqliteBinds {
  // Only values the Qt driver binds alike: NULL, int, long long, bool, real,
  // and text (in UTF-16, as the driver hands it over). Any other type gives
  // false, and the caller leaves the statement to the driver.
  Driver,
  // NULL, whole numbers of every width (bool too), reals and texts (in
  // UTF-8). Any other type gives false.
  Numbers,
  // Every value: NULL, int, long long, unsigned int and bool as whole
  // numbers, reals, and any other value as its text.
  Any,
};

// Binds the values to the statement's placeholders 1..n. False for a value
// the set does not take, or when the engine refuses one (its message is
// then sqlite3_errmsg's).
bool bindSqlite(sqlite3_stmt* s, const QVariantList& binds, SqliteBinds accept);

// '?' placeholders outside quoted text and names numbered for libpq ($1,
// $2 ...); *count is how many there were.
QByteArray numbered(const QString& sql, int* count);

// A bound value as libpq takes it: its text and the type the Qt driver's
// literal for it would have (0: left to the server, as a quoted literal).
// False for a value this path does not send.
bool pgParam(const QVariant& v, QByteArray* text, Oid* type, bool* null);

// A statement with '?' placeholders and its values as libpq takes them.
struct PgStatement {
  QByteArray text;                  // the placeholders numbered
  std::vector<QByteArray> texts;    // each value's text
  std::vector<Oid> types;           // each value's type (0: the server's choice)
  std::vector<const char*> values;  // each value's text, nullptr for NULL
  int count = 0;                    // how many values

  // False when a value is one this path does not send, or the placeholders
  // are not one per value.
  bool set(const QString& sql, const QVariantList& binds);
  // The text and the types of the values: what a prepared statement is
  // prepared for.
  QByteArray signature() const;
};

// A value's text read as a whole number (0 when it is none) or as a real
// (NaN and Infinity too).
qint64 integerOf(const char* p, qsizetype n);
double realOf(const char* p, qsizetype n);

// How a PostgreSQL column's text is turned into the value the Qt driver
// gives for its type (the same QVariant types), so that every path reads
// alike: the kind of a column's type, and a value of the result in it
// (NULL as an invalid QVariant).
enum PgKind { PgText, PgInt, PgLongLong, PgReal, PgDate, PgTimestamp, PgBool, PgBytes, PgTime, PgOtherDateTime };
PgKind pgKind(Oid type);
QVariant pgValue(const PGresult* r, int row, int c, int kind);

}  // namespace db::engine
