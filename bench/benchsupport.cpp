/*
 * Gives the benchmarks their databases and their floor: a SQLite file or a per-process PostgreSQL
 * database installed with the program's schema, a median, and a raw sqlite3 or libpq connection.
 * Floor opens one connection at construction. Floor::prepare turns a db::Stmt into a
 * FloorStatement: Impl's cache prepares each distinct SQL text once, and the binds are converted.
 * FloorStatement::run times only Impl::step, which folds every value it reads into the volatile
 * floorSink. A FloorStatement keeps a raw pointer to its Floor's Impl, which finalizes every
 * statement and closes the connection when the Floor is destroyed.
 */
#include "benchsupport.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/dbinstall.h"
#include "database/dbsetup.h"
#include "database/sql.h"
#include "database/zhsqlite.h"

namespace Bench {

// A port of 0, which qEnvironmentVariableIntValue also gives for an unset or non-numeric variable,
// skips PostgreSQL. The name joins bench and process id, e.g. bench_trips in process 4242 gives
// carrow_bench_trips_4242, so runs in different processes on a shared server do not collide.
bool PgServer::installedFromEnv(const char* bench, PgServer* server, QString* name, db::Params* out) {
  *server = fromEnv();
  if (server->port == 0) {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
    return false;
  }
  *name = QStringLiteral("carrow_%1_%2").arg(QLatin1String(bench)).arg(QCoreApplication::applicationPid());
  QString error;
  if (!server->createInstalled(*name, out, &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return false;
  }
  return true;
}

// Installs the program's schema into file; out, when given, is reset and filled with SQLite params
// naming that file, otherwise only the file is made.
bool installedSqlite(const QString& file, db::Params* out) {
  QString error;
  if (!DbSetup::installSqliteFile(file, DbInstall::options(), &error)) {
    std::printf("cannot create the database: %s\n", qPrintable(error));
    return false;
  }
  if (out) {
    *out = db::Params();
    out->engine = db::Engine::SQLite;
    out->sqliteFile = file;
    out->dbName = QStringLiteral("carrow");
  }
  return true;
}

PgServer PgServer::fromEnv() {
  PgServer s;
  s.host = qEnvironmentVariable("CARROW_TEST_PGHOST", QStringLiteral("127.0.0.1"));
  s.port = qEnvironmentVariableIntValue("CARROW_TEST_PGPORT");
  s.user = qEnvironmentVariable("CARROW_TEST_PGUSER", QStringLiteral("postgres"));
  s.password = qEnvironmentVariable("CARROW_TEST_PGPASSWORD");
  return s;
}

QString PgServer::address() const { return host + QLatin1Char(':') + QString::number(port); }

db::Params PgServer::admin() const {
  db::Params p;
  p.engine = db::Engine::PostgreSQL;
  p.host = host;
  p.port = port;
  p.dbName = QStringLiteral("postgres");
  p.user = user;
  p.password = password;
  return p;
}

// Creates the database with role sa and a fixed password, then installs the schema through params
// built from host:port and that password; false with error set at either step.
bool PgServer::createInstalled(const QString& name, db::Params* out, QString* error) const {
  if (!DbSetup::createPgDatabase(host, port, user, password, name, QStringLiteral("sa"), QStringLiteral("bench-pw"),
                                 error))
    return false;
  *out = db::Params::fromConfig(address(), name, QStringLiteral("bench-pw"), QString());
  return DbSetup::install(*out, DbInstall::options(), error);
}

// False when the admin connection to the postgres database fails; WITH (FORCE) ends other sessions
// still attached so the drop can go ahead.
bool PgServer::drop(const QString& name, QString* error) const {
  db::ScopedConnection c(admin(), error);
  return c.isOpen() &&
         db::exec(c.db(), QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"), {}, error);
}

// Takes v by value and sorts the copy; for an even count it picks the upper middle, e.g. four
// samples give index 2, and an empty list gives 0.
double median(QList<double> v) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  return v.at(v.size() / 2);
}

#ifdef CARROW_BENCH_LIBPQ
// Opens a libpq connection the caller owns and must PQfinish; on failure it retries once as the
// environment's administrator when one is named and differs from p.user, then prints the last
// error and returns nullptr.
PGconn* connectLibpq(const db::Params& p) {
  const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                  .arg(p.host)
                                  .arg(p.port)
                                  .arg(p.dbName, p.user, p.password)
                                  .toUtf8();
  PGconn* c = PQconnectdb(conninfo.constData());
  if (PQstatus(c) == CONNECTION_OK) return c;
  // The role may have been given another password meanwhile (roles belong to
  // the whole server, which other runs share): the same database as the
  // server's administrator.
  const PgServer server = PgServer::fromEnv();
  if (server.port != 0 && server.user != p.user) {
    PQfinish(c);
    const QByteArray admin = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                 .arg(p.host)
                                 .arg(p.port)
                                 .arg(p.dbName, server.user, server.password)
                                 .toUtf8();
    c = PQconnectdb(admin.constData());
    if (PQstatus(c) == CONNECTION_OK) return c;
  }
  std::printf("libpq: %s\n", PQerrorMessage(c));
  PQfinish(c);
  return nullptr;
}
#endif

}  // namespace Bench

// ---- The floor ---------------------------------------------------------------

namespace Bench {

// Each step adds its folded sum here; being volatile, the store cannot be dropped, so the value
// reads feeding it stay in the timed code.
volatile qint64 floorSink = 0;

namespace {

// '?' outside quoted text becomes $1, $2, ... (libpq numbers its parameters).
QByteArray numberedPlaceholders(const QByteArray& sql) {
  QByteArray out;
  out.reserve(sql.size() + 16);
  int n = 0;
  char quote = 0;
  // Only the quote character that opened a quoted run closes it, e.g. SELECT ? WHERE a='?' AND b=?
  // becomes SELECT $1 WHERE a='?' AND b=$2.
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$' + QByteArray::number(++n);
    } else {
      out += c;
    }
  }
  return out;
}

// Converts binds once, before any timing: invalid or null becomes Null, integral types Integer,
// floating types Real, the rest UTF-8 Text. Numbers also keep a text form because libpq sends
// parameters as text while SQLite binds i or f.
QList<FloorValue> boundValues(const QVariantList& binds) {
  QList<FloorValue> out;
  for (const QVariant& v : binds) {
    FloorValue b;
    if (!v.isValid() || v.isNull()) {
      b.kind = FloorValue::Null;
    } else {
      switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
          b.kind = FloorValue::Integer;
          b.i = v.toLongLong();
          b.text = QByteArray::number(b.i);
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          b.kind = FloorValue::Real;
          b.f = v.toDouble();
          // Seventeen significant digits let the text parse back to the same double; 99999.0
          // becomes 99999.
          b.text = QByteArray::number(b.f, 'g', 17);
          break;
        default:
          b.kind = FloorValue::Text;
          b.text = v.toString().toUtf8();
      }
    }
    out.append(b);
  }
  return out;
}

}  // namespace

// Holds at most one live connection: open returns after the SQLite branch, so lite and pg are
// never both set. prepared only grows, so an index from bySql stays valid for the Floor's life.
struct Floor::Impl {
  sqlite3* lite = nullptr;
#ifdef CARROW_BENCH_LIBPQ
  PGconn* pg = nullptr;
#endif
  QString error;
  struct Prepared {
    QByteArray sql;
    sqlite3_stmt* lite = nullptr;
    QByteArray pgName;
    QList<int> pgTypes;  // result column types after the first run
  };
  QList<Prepared> prepared;
  QHash<QByteArray, int> bySql;

  // Statements are finalized before the connection closes, since sqlite3_close refuses a
  // connection that still has unfinalized statements.
  ~Impl() {
    for (Prepared& p : prepared)
      if (p.lite) sqlite3_finalize(p.lite);
    if (lite) sqlite3_close(lite);
#ifdef CARROW_BENCH_LIBPQ
    if (pg) PQfinish(pg);
#endif
  }

  void open(const db::Params& p) {
    if (p.engine == db::Engine::SQLite) {
      // The flags omit SQLITE_OPEN_CREATE, so the file must already exist. sqlite3_open_v2 can set
      // lite even on failure, which is why the message is read before it is closed and nulled,
      // leaving isOpen false.
      if (sqlite3_open_v2(QFile::encodeName(p.sqliteFile).constData(), &lite, SQLITE_OPEN_READWRITE, nullptr) !=
              SQLITE_OK ||
          zh::sqlite::registerAll(lite) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(lite));
        sqlite3_close(lite);
        lite = nullptr;
        return;
      }
      // As the program's connections: busy timeout, no foreign keys, WAL,
      // the file read through memory mapping (the SQLite dialect's afterOpen).
      sqlite3_busy_timeout(lite, 5000);
      sqlite3_exec(lite, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
      sqlite3_exec(lite, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      sqlite3_exec(lite, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
      return;
    }
#ifdef CARROW_BENCH_LIBPQ
    pg = connectLibpq(p);
    if (!pg) error = QStringLiteral("libpq: cannot connect");
#else
    error = QStringLiteral("built without libpq");
#endif
  }

  // The index of the prepared statement for sql, preparing it on first use; -1 on failure.
  int prepare(const QString& sqlText) {
    // The cache key is the UTF-8 text, so a repeated statement reuses its handle, while a failed
    // prepare is not cached and is tried again on the next call.
    const QByteArray sql = sqlText.toUtf8();
    const auto it = bySql.constFind(sql);
    if (it != bySql.constEnd()) return *it;
    Prepared p;
    p.sql = sql;
    if (lite) {
      if (sqlite3_prepare_v3(lite, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &p.lite, nullptr) !=
          SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(lite));
        return -1;
      }
    }
#ifdef CARROW_BENCH_LIBPQ
    else if (pg) {
      // The server-side name uses the index the statement is about to take, e.g. the third one
      // prepared becomes floor2; no parameter types are given, so the server infers them.
      p.pgName = "floor" + QByteArray::number(prepared.size());
      PGresult* r = PQprepare(pg, p.pgName.constData(), numberedPlaceholders(sql).constData(), 0, nullptr);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      if (!ok) error = QString::fromUtf8(PQresultErrorMessage(r));
      PQclear(r);
      if (!ok) return -1;
    }
#endif
    else {
      return -1;
    }
    prepared.append(p);
    bySql.insert(sql, int(prepared.size() - 1));
    return int(prepared.size() - 1);
  }

  // Binds, steps every row and reads every value; the rows, or -1 with error set.
  qint64 step(int index, const QList<FloorValue>& values) {
    Prepared& p = prepared[index];
    qint64 rows = 0, sum = 0;
    if (p.lite) {
      sqlite3_stmt* s = p.lite;
      // Parameters are 1-based in sqlite3. SQLITE_STATIC means the text bytes are not copied, so
      // values must outlive the step; the bindings are cleared before step returns.
      for (int i = 0; i < values.size(); ++i) {
        const FloorValue& b = values.at(i);
        switch (b.kind) {
          case FloorValue::Null: sqlite3_bind_null(s, i + 1); break;
          case FloorValue::Integer: sqlite3_bind_int64(s, i + 1, b.i); break;
          case FloorValue::Real: sqlite3_bind_double(s, i + 1, b.f); break;
          case FloorValue::Text: sqlite3_bind_text(s, i + 1, b.text.constData(), int(b.text.size()), SQLITE_STATIC);
        }
      }
      const int columns = sqlite3_column_count(s);
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
          switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(s, c); break;
            case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT:
              if (const unsigned char* t = sqlite3_column_text(s, c)) sum += t[0] + sqlite3_column_bytes(s, c);
              break;
            case SQLITE_BLOB:
              if (const void* b = sqlite3_column_blob(s, c)) sum += sqlite3_column_bytes(s, c) + (b != nullptr);
              break;
            default: break;
          }
        }
      }
      // Reset and clear run on every path, so the cached statement is ready for its next use even
      // after an error.
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(lite));
        return -1;
      }
    }
#ifdef CARROW_BENCH_LIBPQ
    else if (pg) {
      const int n = int(values.size());
      std::vector<const char*> v(size_t(n) + 1);
      std::vector<int> len(size_t(n) + 1);
      for (int i = 0; i < n; ++i) {
        const FloorValue& b = values.at(i);
        v[size_t(i)] = b.kind == FloorValue::Null ? nullptr : b.text.constData();
        len[size_t(i)] = int(b.text.size());
      }
      // A null pointer sends SQL NULL; the final 0 asks for text results, which the loop below
      // parses.
      PGresult* r = PQexecPrepared(pg, p.pgName.constData(), n, v.data(), len.data(), nullptr, 0);
      const ExecStatusType status = PQresultStatus(r);
      // TUPLES_OK covers row-returning statements such as INSERT ... RETURNING, COMMAND_OK the
      // rest; rows is PQntuples, so an UPDATE counts 0 rows here, as it does on the SQLite branch.
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return -1;
      }
      const int columns = PQnfields(r);
      const int count = PQntuples(r);
      // Column types: int2/4/8, oid, float4/8, numeric, bool; the rest read as text.
      std::vector<int> kind(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        switch (PQftype(r, c)) {
          case 20: case 21: case 23: case 26: kind[size_t(c)] = 1; break;
          case 700: case 701: case 1700: kind[size_t(c)] = 2; break;
          case 16: kind[size_t(c)] = 3; break;
          default: kind[size_t(c)] = 0;
        }
      }
      for (int row = 0; row < count; ++row) {
        for (int c = 0; c < columns; ++c) {
          if (PQgetisnull(r, row, c)) continue;
          const char* t = PQgetvalue(r, row, c);
          // Kinds are 1 integer, 2 real, 3 bool and 0 text; a bool adds 1 for 't'.
          switch (kind[size_t(c)]) {
            case 1: sum += std::strtoll(t, nullptr, 10); break;
            case 2: sum += qint64(std::strtod(t, nullptr)); break;
            case 3: sum += t[0] == 't'; break;
            default: sum += t[0] + PQgetlength(r, row, c);
          }
        }
      }
      rows = count;
      PQclear(r);
    }
#endif
    floorSink = floorSink + sum;
    return rows;
  }
};

Floor::Floor(const db::Params& p) : d_(std::make_unique<Impl>()) { d_->open(p); }

namespace {
// QPSQL connections map to PostgreSQL params, with port 5432 when none is set; any other driver is
// taken as SQLite with the database name as the file.
db::Params paramsOf(const QSqlDatabase& d) {
  db::Params p;
  if (d.driverName() == QLatin1String("QPSQL")) {
    p.engine = db::Engine::PostgreSQL;
    p.host = d.hostName();
    p.port = d.port() > 0 ? d.port() : 5432;
    p.dbName = d.databaseName();
    p.user = d.userName();
    p.password = d.password();
  } else {
    p.engine = db::Engine::SQLite;
    p.sqliteFile = d.databaseName();
  }
  return p;
}
}  // namespace

Floor::Floor(const QSqlDatabase& d) : Floor(paramsOf(d)) {}
Floor::~Floor() = default;

bool Floor::isOpen() const {
#ifdef CARROW_BENCH_LIBPQ
  if (d_->pg) return true;
#endif
  return d_->lite != nullptr;
}

QString Floor::error() const { return d_->error; }

// An unopened Floor returns a default statement. Otherwise the SQL is prepared or found in the
// cache and the binds converted here, so FloorStatement::run times neither.
FloorStatement Floor::prepare(const db::Stmt& st) {
  FloorStatement s;
  if (!isOpen()) return s;
  s.floor_ = d_.get();
  s.index_ = d_->prepare(st.sql);
  s.values_ = boundValues(st.binds);
  return s;
}

// Prepares through the cache on every call, so only the first call for a text pays the prepare,
// and that cost is never inside ms.
FloorRun Floor::run(const db::Stmt& st) {
  FloorStatement s = prepare(st);
  if (!s.isValid()) {
    FloorRun r;
    r.error = isOpen() ? d_->error : QStringLiteral("not open: ") + d_->error;
    return r;
  }
  return s.run();
}

// ok holds only if every run succeeded and runs is positive; rows and error come from the last
// run, and ms is the median.
FloorRun Floor::median(const db::Stmt& st, int runs) {
  QList<double> times;
  FloorRun last;
  bool ok = true;
  for (int i = 0; i < runs; ++i) {
    last = run(st);
    ok = ok && last.ok;
    times << last.ms;
  }
  last.ok = ok && runs > 0;
  last.ms = Bench::median(times);
  return last;
}

// Converts every row before the clock starts, then times BEGIN, one step per row and the end. A
// failing row counts no rows and turns the COMMIT into a ROLLBACK; the remaining rows are still
// stepped.
FloorRun Floor::runEach(const QString& sql, const QList<QVariantList>& rows) {
  FloorRun r;
  const int index = isOpen() ? d_->prepare(sql) : -1;
  if (index < 0) {
    r.error = d_->error;
    return r;
  }
  std::vector<QList<FloorValue>> values;
  values.reserve(size_t(rows.size()));
  for (const QVariantList& row : rows) values.push_back(boundValues(row));
  QElapsedTimer t;
  t.start();
  bool ok = exec("BEGIN");
  for (const QList<FloorValue>& v : values) {
    const qint64 n = d_->step(index, v);
    if (n < 0) ok = false;
    r.rows += n < 0 ? 0 : n;
  }
  // exec is called before && ok so the transaction is always ended, and a failed COMMIT makes the
  // run fail.
  ok = exec(ok ? "COMMIT" : "ROLLBACK") && ok;
  r.ms = double(t.nsecsElapsed()) / 1e6;
  r.ok = ok;
  if (!ok) r.error = d_->error;
  return r;
}

bool Floor::exec(const char* sql) {
  if (d_->lite) {
    char* msg = nullptr;
    const bool ok = sqlite3_exec(d_->lite, sql, nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok) d_->error = QString::fromUtf8(msg);
    sqlite3_free(msg);
    return ok;
  }
#ifdef CARROW_BENCH_LIBPQ
  if (d_->pg) {
    PGresult* r = PQexec(d_->pg, sql);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) d_->error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return ok;
  }
#endif
  return false;
}

// Times only Impl::step; a negative row count means failure, reported as ok false with 0 rows and
// the Impl's error.
FloorRun FloorStatement::run() {
  FloorRun r;
  if (!isValid()) {
    r.error = floor_ ? floor_->error : QStringLiteral("no statement");
    return r;
  }
  QElapsedTimer t;
  t.start();
  const qint64 rows = floor_->step(index_, values_);
  r.ms = double(t.nsecsElapsed()) / 1e6;
  r.ok = rows >= 0;
  r.rows = rows < 0 ? 0 : rows;
  if (!r.ok) r.error = floor_->error;
  return r;
}

qint64 FloorStatement::step() { return isValid() ? floor_->step(index_, values_) : -1; }

}  // namespace Bench
