#pragma once
// What the benchmarks share: the PostgreSQL test server that scripts/test
// names in its environment, databases made and dropped on it, the raw libpq
// connection the layer is measured against, and the median of runs.
#include <QList>
#include <QString>

#include "database/connection.h"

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
};

// The middle value of the runs (0 for none).
double median(QList<double> v);

#ifdef CARROW_BENCH_LIBPQ
// A libpq connection to the database of p; nullptr (after printing why) on failure.
PGconn* connectLibpq(const db::Params& p);
#endif

}  // namespace Bench
