/*
 * Runs one SQL statement and streams its rows along one of three paths: SQLite's C API on an
 * embedded handle, libpq with a server-side prepared statement kept per reader, or a forward-only
 * QSqlQuery. run takes the path from the handles the Dialect exposes. When a native path declines
 * without setting handled, it falls back to the driver so the failure is reported the driver's
 * way. next advances the row, and the column getters read the current row on whichever path is
 * active, giving null or zero for columns out of range. Errors met while stepping are kept in
 * failed_ and error_, not returned.
 */
#include "database/rowreader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "database/dialect.h"
#include "database/enginestatement.h"
#include "database/sql.h"

namespace db {

// Holds one row's values, converted when next steps, so text can return a view into bytes this
// struct owns.
struct RowReader::Driver {
  QSqlQuery query;
  std::vector<char> nulls;
  std::vector<qint64> ints;
  std::vector<QByteArray> texts;
  std::vector<QVariant> values;
  explicit Driver(const QSqlDatabase& db) : query(db) {}
};

RowReader::RowReader() = default;
// finish releases this reader's own result before the server statement is deallocated on the
// connection.
RowReader::~RowReader() {
  finish();
  forgetPgStatement();
}

void RowReader::forgetPgStatement() {
  // The server's statement goes with its reader, when its connection is
  // still the one it was prepared on and free for a statement.
  const QSqlDatabase db = pgName_.isEmpty() || !QSqlDatabase::contains(connection_)
                              ? QSqlDatabase()
                              : QSqlDatabase::database(connection_, false);
  // Comparing the driver object guards against a connection reopened under the same name.
  if (db.isValid() && db.driver() == pgDriver_) {
    auto* conn = static_cast<PGconn*>(Dialect::of(db).serverHandle(db));
    // The PGconn must also be the session the statement was prepared on; a different one never
    // knew the name.
    if (conn && conn == pgConnection_ && PQstatus(conn) == CONNECTION_OK) {
      if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult* pending = PQgetResult(conn)) PQclear(pending);
      // DEALLOCATE runs only when the session is idle, so it never enters a caller's open
      // transaction; in any other state the server keeps the statement until its session ends.
      if (PQtransactionStatus(conn) == PQTRANS_IDLE) PQclear(PQexec(conn, ("DEALLOCATE " + pgName_).constData()));
    }
  }
  pgName_.clear();
  pgPrepared_.clear();
  pgConnection_ = nullptr;
  pgDriver_ = nullptr;
}

// The prepared statement's name and signature survive finish, so a later run on the same
// connection can reuse them. failed_ and error_ also survive, so a caller can read them after next
// returns false.
void RowReader::finish() {
  if (stmt_) sqlite3_finalize(static_cast<sqlite3_stmt*>(stmt_));
  if (result_) PQclear(static_cast<PGresult*>(result_));
  stmt_ = nullptr;
  result_ = nullptr;
  handle_ = nullptr;
  driver_.reset();
  path_ = Path::None;
  columns_ = 0;
  row_ = -1;
  rows_ = 0;
  pgKinds_.clear();
}

bool RowReader::run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error) {
  // Clearing first means a reader can be reused; each run drops the previous result.
  finish();
  failed_ = false;
  error_.clear();
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (const QString refusal = textRefusal(binds); !refusal.isEmpty()) return fail(refusal);
  QString why;
  const QString one = singleStatement(sql, &why);
  if (one.isEmpty()) return fail(why);
  const Dialect& dialect = Dialect::of(db);
  connection_ = db.connectionName();
  driverOf_ = db.driver();
  bool handled = false;
  bool ok = false;
  // The embedded handle is tried before the server handle; a connection exposing neither goes
  // straight to the driver.
  if (sqlite3* h = dialect.embeddedHandle(db))
    ok = runSqlite(h, one, binds, error, &handled);
  else if (PGconn* c = dialect.serverHandle(db))
    ok = runPg(c, one, binds, error, &handled);
  if (handled) return ok;
  // Releases a statement the SQLite path prepared but could not bind before the driver takes over.
  finish();
  return runDriver(db, one, binds, error);
}

// handled stays false on a prepare or bind failure, so run retries through the driver. For
// example, two placeholders with three values fall back, and the driver reports the mismatch.
bool RowReader::runSqlite(void* handle, const QString& sql, const QVariantList& binds, QString*, bool* handled) {
  auto* h = static_cast<sqlite3*>(handle);
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* s = nullptr;
  // A statement that does not prepare or bind here fails (or runs) through
  // the driver, which notes the failure as every statement's.
  if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  // stmt_ is stored before binding so that finish in run finalises it if binding fails.
  stmt_ = s;
  handle_ = h;
  if (sqlite3_bind_parameter_count(s) != binds.size() ||
      !engine::bindSqlite(s, binds, engine::SqliteBinds::Numbers))
    return false;
  *handled = true;
  path_ = Path::Sqlite;
  columns_ = sqlite3_column_count(s);
  return true;
}

bool RowReader::runPg(void* handle, const QString& sql, const QVariantList& binds, QString* error, bool* handled) {
  auto* conn = static_cast<PGconn*>(handle);
  if (PQstatus(conn) != CONNECTION_OK) return false;
  // A forward-only result the driver still streams (the end of a statement
  // it ran, or a query read only in part) is discarded first, as the driver
  // does before any statement.
  if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
    while (PGresult* pending = PQgetResult(conn)) PQclear(pending);
  const PGTransactionStatusType state = PQtransactionStatus(conn);
  // Any other state, such as a failed transaction, leaves the statement to the driver.
  if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS) return false;
  engine::PgStatement st;
  if (!st.set(sql, binds)) return false;
  // The statement is prepared on the server once per reader and connection
  // (and again when its text or the types of its values change).
  const QByteArray signature = st.signature();
  // On another session or driver the cached name means nothing there, so it is dropped without
  // DEALLOCATE.
  if (pgConnection_ != conn || pgDriver_ != driverOf_) {
    pgName_.clear();
    pgPrepared_.clear();
  }
  // Returns nullptr once the statement is prepared and recorded, or the failing result, which the
  // status check below reports.
  const auto prepare = [&]() -> PGresult* {
    forgetPgStatement();
    static std::atomic<int> counter{0};  // names unique in the process
    const QByteArray name = "carrow_rows_" + QByteArray::number(++counter);
    PGresult* p = PQprepare(conn, name.constData(), st.text.constData(), st.count, st.types.data());
    if (PQresultStatus(p) != PGRES_COMMAND_OK) return p;
    PQclear(p);
    pgName_ = name;
    pgPrepared_ = signature;
    pgConnection_ = conn;
    pgDriver_ = driverOf_;
    return nullptr;
  };
  const auto execute = [&] {
    return PQexecPrepared(conn, pgName_.constData(), st.count, st.values.data(), nullptr, nullptr, 0);
  };
  // Running the same text with the same value types twice prepares it only once.
  PGresult* r = pgPrepared_ == signature ? nullptr : prepare();
  if (!r) {
    r = execute();
    const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // The retry happens only when idle; inside a transaction the failed execute has already
    // aborted it, so a second try could not succeed.
    if (state == PQTRANS_IDLE && code && qstrcmp(code, "26000") == 0) {
      // A statement the server no longer knows (the session was replaced
      // under an equal handle): prepared anew once.
      PQclear(r);
      pgName_.clear();
      pgPrepared_.clear();
      r = prepare();
      if (!r) r = execute();
    }
  }
  // Also catches a failed prepare, whose result reaches here without an execute.
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    // Outside a transaction the driver runs it again, so that the failure
    // reads (and is noted as busy or not) as on every other path.
    if (state == PQTRANS_IDLE) return false;
    *handled = true;
    // Falls back to the connection's message when the result carries none.
    if (error) *error = message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : message;
    return false;
  }
  *handled = true;
  // The whole result is held client-side; row_ starts at -1 so the first next moves to row 0.
  result_ = r;
  path_ = Path::Pg;
  columns_ = PQnfields(r);
  rows_ = PQntuples(r);
  row_ = -1;
  pgKinds_.resize(size_t(columns_));
  // Each column's type is mapped once per result, not once per read.
  for (int c = 0; c < columns_; ++c) pgKinds_[size_t(c)] = engine::pgKind(PQftype(r, c));
  return true;
}

bool RowReader::runDriver(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error) {
  driver_ = std::make_unique<Driver>(db);
  driver_->query.setForwardOnly(true);
  driver_->query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);  // numerics as the server's path reads them
  if (!db::run(driver_->query, sql, binds, error)) {
    driver_.reset();
    return false;
  }
  path_ = Path::Driver;
  columns_ = driver_->query.record().count();
  // Every column reads as null until the first next fills the caches.
  driver_->nulls.assign(size_t(columns_), 1);
  driver_->ints.assign(size_t(columns_), 0);
  driver_->texts.assign(size_t(columns_), QByteArray());
  driver_->values.assign(size_t(columns_), QVariant());
  return true;
}

bool RowReader::next() {
  switch (path_) {
    case Path::None: return false;
    case Path::Sqlite: {
      auto* s = static_cast<sqlite3_stmt*>(stmt_);
      // Stepping past the last row finalises the statement, so later getters see Path::None and
      // read null or zero.
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) {
        failed_ = true;
        error_ = QString::fromUtf8(sqlite3_errmsg(static_cast<sqlite3*>(handle_)));
      }
      sqlite3_finalize(s);
      stmt_ = nullptr;
      path_ = Path::None;
      return false;
    }
    case Path::Pg:
      // With rows_ = 2, row_ goes -1 → 0 (true), 1 (true), then 2, which ends the result and frees
      // it.
      if (++row_ < rows_) return true;
      finish();
      return false;
    case Path::Driver: {
      QSqlQuery& q = driver_->query;
      if (!q.next()) {
        // A valid lastError separates a failed fetch from the plain end of rows.
        if (q.lastError().isValid()) {
          failed_ = true;
          error_ = q.lastError().text();
        }
        finish();
        return false;
      }
      // Every column is converted on each step, including the text copied as UTF-8, whether or not
      // it is read.
      for (int c = 0; c < columns_; ++c) {
        const QVariant v = q.value(c);
        driver_->nulls[size_t(c)] = v.isNull();
        driver_->ints[size_t(c)] = v.toLongLong();
        driver_->texts[size_t(c)] = v.isNull() ? QByteArray() : v.toString().toUtf8();
        driver_->values[size_t(c)] = v.isNull() ? QVariant() : v;
      }
      return true;
    }
  }
  return false;
}

bool RowReader::isNull(int c) const {
  if (c < 0 || c >= columns_) return true;
  switch (path_) {
    case Path::Sqlite: return sqlite3_column_type(static_cast<sqlite3_stmt*>(stmt_), c) == SQLITE_NULL;
    case Path::Pg: return PQgetisnull(static_cast<const PGresult*>(result_), row_, c);
    case Path::Driver: return driver_->nulls[size_t(c)];
    case Path::None: break;
  }
  return true;
}

qint64 RowReader::integer(int c) const {
  if (c < 0 || c >= columns_) return 0;
  switch (path_) {
    case Path::Sqlite: return sqlite3_column_int64(static_cast<sqlite3_stmt*>(stmt_), c);
    case Path::Pg: {
      const auto* r = static_cast<const PGresult*>(result_);
      return engine::integerOf(PQgetvalue(r, row_, c), PQgetlength(r, row_, c));
    }
    case Path::Driver: return driver_->ints[size_t(c)];
    case Path::None: break;
  }
  return 0;
}

// The view points into SQLite's, libpq's or the Driver's memory, so it should be copied before the
// reader steps or runs again.
QByteArrayView RowReader::text(int c) const {
  if (c < 0 || c >= columns_) return {};
  switch (path_) {
    case Path::Sqlite: {
      auto* s = static_cast<sqlite3_stmt*>(stmt_);
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      return p ? QByteArrayView(p, sqlite3_column_bytes(s, c)) : QByteArrayView();
    }
    case Path::Pg: {
      const auto* r = static_cast<const PGresult*>(result_);
      return QByteArrayView(PQgetvalue(r, row_, c), PQgetlength(r, row_, c));
    }
    case Path::Driver: return driver_->texts[size_t(c)];
    case Path::None: break;
  }
  return {};
}

// The driver path tells only Null from Other, since it does not inspect the QVariant's type;
// SQLite blobs are also Other.
RowReader::Held RowReader::held(int c) const {
  if (c < 0 || c >= columns_) return Null;
  switch (path_) {
    case Path::Sqlite:
      switch (sqlite3_column_type(static_cast<sqlite3_stmt*>(stmt_), c)) {
        case SQLITE_NULL: return Null;
        case SQLITE_INTEGER: return Integer;
        case SQLITE_FLOAT: return Real;
        case SQLITE_TEXT: return Text;
        default: return Other;
      }
    case Path::Pg:
      if (PQgetisnull(static_cast<const PGresult*>(result_), row_, c)) return Null;
      switch (pgKinds_[size_t(c)]) {
        case engine::PgInt:
        case engine::PgLongLong: return Integer;
        case engine::PgReal: return Real;
        case engine::PgText: return Text;
        case engine::PgDate:
        case engine::PgTimestamp: return DateText;
        default: return Other;
      }
    case Path::Driver: return driver_->nulls[size_t(c)] ? Null : Other;
    case Path::None: break;
  }
  return Null;
}

// On the driver path a value that is not numeric converts to 0.
double RowReader::real(int c) const {
  if (c < 0 || c >= columns_) return 0;
  switch (path_) {
    case Path::Sqlite: return sqlite3_column_double(static_cast<sqlite3_stmt*>(stmt_), c);
    case Path::Pg: {
      const auto* r = static_cast<const PGresult*>(result_);
      return engine::realOf(PQgetvalue(r, row_, c), PQgetlength(r, row_, c));
    }
    case Path::Driver: return driver_->values[size_t(c)].toDouble();
    case Path::None: break;
  }
  return 0;
}

// SQLite text is decoded as UTF-8 and blobs are copied, while SQL NULL gives an invalid QVariant;
// the server path decodes with the kinds mapped in runPg.
QVariant RowReader::value(int c) const {
  if (c < 0 || c >= columns_) return {};
  switch (path_) {
    case Path::Sqlite: {
      auto* s = static_cast<sqlite3_stmt*>(stmt_);
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(s, c));
        case SQLITE_FLOAT: return sqlite3_column_double(s, c);
        case SQLITE_TEXT: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
          return QString::fromUtf8(p, sqlite3_column_bytes(s, c));
        }
        case SQLITE_BLOB: {
          const auto* p = static_cast<const char*>(sqlite3_column_blob(s, c));
          return QByteArray(p, sqlite3_column_bytes(s, c));
        }
        default: return {};
      }
    }
    case Path::Pg: return engine::pgValue(static_cast<const PGresult*>(result_), row_, c, pgKinds_[size_t(c)]);
    case Path::Driver: return driver_->values[size_t(c)];
    case Path::None: break;
  }
  return {};
}

}  // namespace db
