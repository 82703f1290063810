#pragma once
// What the benchmarks share: the PostgreSQL test server that scripts/test
// names in its environment, databases made and dropped on it, the raw libpq
// connection the layer is measured against, and the median of runs.
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

#include "database/connection.h"
#include "database/sql.h"

#ifdef CARROW_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

namespace Bench {

// The server of CARROW_TEST_PGHOST/PORT/USER/PASSWORD; port 0 when none is named.
struct PgServer {
  QString host;
  int port = 0;
  QString user;
  QString password;
  static PgServer fromEnv();
  // "host:port", as the connection file names a server.
  QString address() const;
  // The maintenance database "postgres" as the server's administrator.
  db::Params admin() const;
  // A new database `name` owned by "sa" (password "bench-pw") with the schema
  // installed; its parameters in *out. False with the reason in *error.
  bool createInstalled(const QString& name, db::Params* out, QString* error) const;
  // Drops the database, closing its sessions; false with the reason.
  bool drop(const QString& name, QString* error = nullptr) const;
  // A benchmark's PostgreSQL part: the server CARROW_TEST_PGPORT names and on
  // it a new installed database "carrow_<bench>_<pid>" (its name in *name,
  // its parameters in *out). False, after printing "PostgreSQL skipped: …",
  // without a server or when the database cannot be made.
  static bool installedFromEnv(const char* bench, PgServer* server, QString* name, db::Params* out);
};

// A benchmark's SQLite part: a new database file with the schema installed,
// its parameters (the embedded engine, the file, the name "carrow") in *out
// when asked. False after printing "cannot create the database: …".
bool installedSqlite(const QString& file, db::Params* out = nullptr);

// The middle value of the runs (0 for none).
double median(QList<double> v);

#ifdef CARROW_BENCH_LIBPQ
// A libpq connection to the database of p; nullptr (after printing why) on failure.
PGconn* connectLibpq(const db::Params& p);
#endif

// ---- The floor ---------------------------------------------------------------
// Every benchmark measures the program against the floor: the best single
// statement for the same result, written by hand in the benchmark with the
// indexes it needs named there (the program's own statement only where it is
// that best), run through the engine's own C API (sqlite3 / libpq), prepared
// once, every row stepped and each value read in its type (integer, real,
// text bytes; on PostgreSQL the text of each value converted by its column
// type), with no Qt class in between. A Floor opens its own handle on the
// program's database: on SQLite the file, with the ZH collation and
// add_months() registered as the program's connections register them
// (zh::sqlite::registerAll) and the program's pragmas; on PostgreSQL a libpq
// connection with the same host, port, database and user.
//
//   Bench::Floor floor(session.db());                // or Bench::Floor floor(params)
//   const db::Stmt st = store.gridStatement(key);    // the program's own statement and binds
//   Bench::FloorRun r = floor.run(st);               // r.ms, r.rows (r.ok, r.error)
//   double ms = floor.median(st, 5).ms;              // median of 5 runs
//   Bench::FloorStatement p = floor.prepare(st);     // for tight loops (rights checks):
//   for (...) p.run();                               //   bind once, step, reset
//   floor.runEach(insertSql, rowsOfValues);          // bulk insert in one transaction
//   floor.exec("BEGIN");                             // plain statements (transactions)
//
// The statement is prepared once per SQL text and kept; run() times binding,
// stepping every row and reading every value, not the preparation (the
// program keeps its prepared statements too). '?' placeholders are numbered
// ($1, $2, ...) for libpq; bound values are sent as text, NULL for a null or
// invalid QVariant.
struct FloorRun {
  bool ok = false;
  double ms = 0;
  qint64 rows = 0;
  QString error;
};

class FloorStatement;

// One bound value, converted before any run: SQLite binds it in its type (as
// the program's driver does), libpq sends its text.
struct FloorValue {
  enum Kind { Null, Integer, Real, Text } kind = Null;
  qint64 i = 0;
  double f = 0;
  QByteArray text;
};

class Floor {
 public:
  explicit Floor(const db::Params& p);
  // The database the program's connection d has open (its own handle, not d's).
  explicit Floor(const QSqlDatabase& d);
  ~Floor();
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  bool isOpen() const;
  QString error() const;

  FloorRun run(const db::Stmt& st);
  FloorRun run(const QString& sql) { return run(db::Stmt{sql, {}}); }
  // The median of `runs` runs (ms and the rows of the last; ok when all were).
  FloorRun median(const db::Stmt& st, int runs);
  // A statement prepared once with its values bound, for loops of short runs.
  FloorStatement prepare(const db::Stmt& st);
  // One statement run once per list of values (bulk inserts), in one
  // transaction: the values are converted before the clock starts; the time
  // covers BEGIN, every run and COMMIT.
  FloorRun runEach(const QString& sql, const QList<QVariantList>& rows);
  // A statement without values or rows (BEGIN, COMMIT, PRAGMA ...).
  bool exec(const char* sql);

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
  friend class FloorStatement;
};

class FloorStatement {
 public:
  FloorStatement() = default;
  // One run: the bound values' statement stepped to its end, every value read.
  FloorRun run();
  // Rows of the last run without timing it (for loops timing many calls).
  qint64 step();
  bool isValid() const { return floor_ != nullptr && index_ >= 0; }

 private:
  friend class Floor;
  Floor::Impl* floor_ = nullptr;
  int index_ = -1;
  QList<FloorValue> values_;
};

// Keeps values read by the floor and by the measured side from being
// optimised away (sum of what was read; printed by nobody).
extern volatile qint64 floorSink;

}  // namespace Bench
