#include "database/listrows.h"

#include "database/dialect.h"
#include "database/enginestatement.h"
#include "database/schema.h"
#include "database/sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStringDecoder>
#include <cstring>
#include <string>
#include <vector>
#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {
namespace {

// SQLite's own connection under the Qt connection (the fast path), when the
// dialect has one.
sqlite3* sqliteHandle(const QSqlDatabase& d) { return Dialect::of(d).embeddedHandle(d); }

// A prepared SQLite statement, finalized when it goes.
struct Stmt3 {
  sqlite3_stmt* s = nullptr;
  ~Stmt3() {
    if (s) sqlite3_finalize(s);
  }
};

bool prepare(sqlite3* h, const QString& sql, const QVariantList& binds, Stmt3& st, QString* error) {
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st.s, nullptr) != SQLITE_OK) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
    return false;
  }
  if (!engine::bindSqlite(st.s, binds, engine::SqliteBinds::Any)) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
    return false;
  }
  return true;
}

QVariant columnValue(sqlite3_stmt* s, int c) {
  switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(s, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(s, c));
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      return QString::fromUtf8(p, sqlite3_column_bytes(s, c));
    }
  }
}

// One row's values as the engine gave them, copied without conversion into
// one buffer that keeps its capacity from row to row.
struct RawRow {
  std::vector<int> types;
  std::vector<qint64> ints;
  std::vector<double> reals;
  std::vector<int> ends;  // end of each column's text in buf
  std::string buf;

  void init(int columns) {
    types.assign(size_t(columns), SQLITE_NULL);
    ints.assign(size_t(columns), 0);
    reals.assign(size_t(columns), 0);
    ends.assign(size_t(columns), 0);
  }
  void take(sqlite3_stmt* s, int columns) {
    buf.clear();
    for (int c = 0; c < columns; ++c) {
      const int t = sqlite3_column_type(s, c);
      types[size_t(c)] = t;
      if (t == SQLITE_INTEGER) {
        ints[size_t(c)] = sqlite3_column_int64(s, c);
      } else if (t == SQLITE_FLOAT) {
        reals[size_t(c)] = sqlite3_column_double(s, c);
      } else if (t != SQLITE_NULL) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        buf.append(p, size_t(sqlite3_column_bytes(s, c)));
      }
      ends[size_t(c)] = int(buf.size());
    }
  }
  QVector<QVariant> values() const {
    QVector<QVariant> out(int(types.size()));
    int begin = 0;
    for (size_t c = 0; c < types.size(); ++c) {
      switch (types[c]) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out[int(c)] = QVariant(qlonglong(ints[c])); break;
        case SQLITE_FLOAT: out[int(c)] = QVariant(reals[c]); break;
        default: out[int(c)] = QString::fromUtf8(buf.data() + begin, ends[c] - begin);
      }
      begin = ends[c];
    }
    return out;
  }
};

// The value's text begins with the prefix (both trimmed; ASCII letters
// compared without regard to case).
bool beginsWith(const char* p, int n, const QByteArray& prefix) {
  while (n > 0 && (*p == ' ' || *p == '\t')) {
    ++p;
    --n;
  }
  if (n < prefix.size()) return false;
  return qstrnicmp(p, prefix.constData(), prefix.size()) == 0;
}


// ---- PostgreSQL through libpq ----------------------------------------------

// The connection's own libpq handle under the Qt connection, when it has one.
PGconn* pgHandle(const QSqlDatabase& d) { return Dialect::of(d).serverHandle(d); }

}  // namespace

void ListRows::PgResultFree::operator()(pg_result* r) const { PQclear(r); }

// ---- EmbeddedRows -------------------------------------------------------------

EmbeddedRows::EmbeddedRows() = default;
EmbeddedRows::~EmbeddedRows() { close(); }

void EmbeddedRows::close() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  columns_ = 0;
  ended_ = false;
  texts_.clear();
}

bool EmbeddedRows::open(const QSqlDriver* driver, const QString& sql, const QVariantList& binds, QString* error) {
  close();
  error_.clear();
  sqlite3* h = Dialect::of(driver).embeddedHandle(driver);
  if (!h) return false;
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return false;
  }
  Stmt3 own;
  own.s = st;
  // One statement that gives rows and writes nothing.
  if (!st || sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) return false;
  for (const char* p = tail; p && *p; ++p)
    if (!QChar::isSpace(uchar(*p)) && *p != ';') return false;
  // Positional placeholders only, one value each, bound as the driver binds them.
  if (sqlite3_bind_parameter_count(st) != binds.size()) return false;
  for (int i = 0; i < binds.size(); ++i)
    if (sqlite3_bind_parameter_name(st, i + 1)) return false;
  if (!engine::bindSqlite(st, binds, engine::SqliteBinds::Driver)) return false;
  stmt_ = own.s;
  own.s = nullptr;
  columns_ = sqlite3_column_count(stmt_);
  texts_.assign(size_t(columns_), SharedTexts());
  return true;
}

bool EmbeddedRows::next() {
  if (!stmt_ || ended_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  // At the end the statement lets go of what it read (the reading lock).
  sqlite3_reset(stmt_);
  ended_ = true;
  return false;
}

void EmbeddedRows::rewind() {
  error_.clear();
  ended_ = false;
  if (stmt_) sqlite3_reset(stmt_);
}

EmbeddedRows::Kind EmbeddedRows::kind(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER: return Integer;
    case SQLITE_FLOAT: return Real;
    case SQLITE_TEXT: return Text;
    case SQLITE_BLOB: return Blob;
    default: return Null;
  }
}

qint64 EmbeddedRows::integer(int c) const { return sqlite3_column_int64(stmt_, c); }
double EmbeddedRows::real(int c) const { return sqlite3_column_double(stmt_, c); }

QByteArrayView EmbeddedRows::utf8(int c) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  return QByteArrayView(p, sqlite3_column_bytes(stmt_, c));
}

QVariant EmbeddedRows::value(int c) const {
  if (!stmt_ || ended_ || c < 0 || c >= columns_) return {};
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt_, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, c));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
      return QByteArray(p, sqlite3_column_bytes(stmt_, c));
    }
    default: break;
  }
  return texts_[size_t(c)](utf8(c));
}

QVariant SharedTexts::operator()(QByteArrayView bytes) {
  if (bytes.isEmpty()) {
    static const QVariant empty{QString(QLatin1String(""))};
    return empty;
  }
  if (off_) return QString::fromUtf8(bytes);
  ++looks_;
  const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
  const auto found = known_.constFind(key);
  if (found != known_.constEnd()) {
    ++hits_;
    return *found;
  }
  // Judged after enough rows for a column's texts to come round again.
  if (looks_ >= kJudgedAfter && hits_ * 4 < looks_) {
    off_ = true;
    known_ = {};
    return QString::fromUtf8(bytes);
  }
  QVariant v(QString::fromUtf8(bytes));
  if (known_.size() >= kKeptTexts) known_.clear();
  known_.insert(QByteArray(bytes.data(), bytes.size()), v);
  return v;
}

namespace {
}  // namespace

ListRows::ListRows() = default;
ListRows::~ListRows() { forgetPgStatement(); }

void ListRows::forgetPgStatement() {
  // The server's statement goes with its list, when its connection is still
  // the one it was prepared on and free for a statement.
  if (!pgName_.isEmpty() && pgDriver_ == db_.driver()) {
    PGconn* conn = pgHandle(db_);
    if (conn && conn == pgConnection_ && PQstatus(conn) == CONNECTION_OK &&
        PQtransactionStatus(conn) == PQTRANS_IDLE) {
      PQclear(PQexec(conn, ("DEALLOCATE " + pgName_).constData()));
    }
  }
  pgName_.clear();
  pgPrepared_.clear();
  pgConnection_ = nullptr;
  pgDriver_ = nullptr;
}

void ListRows::startTotal(const TotalRowSpec* total) {
  hasTotal_ = total != nullptr;
  totalFirst_ = total && total->totalFirst;
  sums_.clear();
  totalValues_.clear();
  computed_.clear();
  if (!total) return;
  totalValues_.resize(columns_.size());
  QString expressions;
  for (int c = 0; c < columns_.size(); ++c) {
    const QString e = totalRowComputed(*total, columns_.at(c));
    if (!e.isEmpty()) {
      computed_.append({c, e});
      expressions += e + QLatin1Char(' ');
    }
  }
  for (int c = 0; c < columns_.size(); ++c) {
    totalValues_[c] = totalRowValue(*total, columns_.at(c));
    const bool summed = total->summed.contains(columns_.at(c), Qt::CaseInsensitive);
    const bool read = !computed_.isEmpty() &&
                      expressions.contains(QRegularExpression(QStringLiteral("\\b") +
                                                              QRegularExpression::escape(columns_.at(c)) +
                                                              QStringLiteral("\\b"),
                                                              QRegularExpression::CaseInsensitiveOption));
    if (summed || read) {
      Sum s;
      s.column = c;
      s.shown = summed;
      sums_.push_back(s);
    }
  }
}

void ListRows::finishTotal() {
  for (const Sum& s : sums_)
    if (s.shown) totalValues_[s.column] = s.value();
  if (computed_.isEmpty()) return;
  // The computed columns: their expressions over one row holding the sums
  // (no row without records, as the aggregate over no records gives).
  const Dialect& d = Dialect::of(db_);
  QStringList exprs, sums;
  QVariantList binds;
  for (const auto& [column, e] : computed_) exprs << e;
  for (const Sum& s : sums_) {
    const QVariant v = s.value();
    sums << QStringLiteral("CAST(? AS %1) AS %2")
                .arg(d.columnType(s.real || !v.isValid() ? schema::Type::Money : schema::Type::Int), columns_.at(s.column));
    binds << v;
  }
  if (sums.isEmpty()) sums << QStringLiteral("1 AS one");
  const QString sql =
      QStringLiteral("SELECT %1 FROM (SELECT %2) t").arg(exprs.join(QLatin1Char(',')), sums.join(QLatin1Char(',')));
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  // An expression without an aggregate gives no row over no records: then
  // it is taken over the row of (empty) sums.
  if (!db::run(q, sql + QStringLiteral(" WHERE ?=1"), binds + QVariantList{count_ > 0 ? 1 : 0}) || !q.next()) {
    if (!db::run(q, sql, binds) || !q.next()) return;
  }
  for (int i = 0; i < computed_.size(); ++i) {
    const QVariant v = q.value(i);
    totalValues_[computed_.at(i).first] = v.isNull() ? QVariant() : v;
  }
}

int ListRows::sourceRow(int row) const {
  if (!hasTotal_) return row;
  if (totalFirst_) return row - 1;
  return row == count_ ? -1 : row;
}

void ListRows::clear() {
  hasTotal_ = false;
  totalFirst_ = false;
  sums_.clear();
  totalValues_.clear();
  computed_.clear();
  count_ = 0;
  located_ = -1;
  columns_.clear();
  cache_.clear();
  loadedBlocks_.clear();
  scrollable_ = false;
  pgResult_.reset();
  pgKinds_.clear();
  // The kept queries stay prepared for the next run; their rows go (when
  // their connection is still there).
  if (query_ && query_->driver()) query_->finish();
  if (blockQuery_ && blockQuery_->driver()) blockQuery_->finish();
}

int ListRows::columnIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool ListRows::open(const QSqlDatabase& d, const QString& sql, const QVariantList& binds,
                    const QString& locateColumn, const QString& locatePrefix, QString* error,
                    const TotalRowSpec* total) {
  clear();
  db_ = d;
  // Exactly one statement, as on every other path.
  sql_ = db::singleStatement(sql, error);
  if (sql_.isEmpty()) return false;
  binds_ = binds;
  sqlite_ = sqliteHandle(d) != nullptr;
  bool ok;
  if (sqlite_) {
    ok = runSqlite(locateColumn, locatePrefix.trimmed(), error, total);
  } else {
    bool handled = false;
    ok = runPg(locateColumn, locatePrefix.trimmed(), error, total, &handled);
    if (!handled) {
      clear();
      if (error) error->clear();
      ok = runOther(locateColumn, locatePrefix.trimmed(), error, total);
    }
  }
  if (!ok) {
    clear();
    return false;
  }
  finishTotal();
  // A located row counts in the grid's rows (the total row may come first).
  if (located_ >= 0 && totalFirst_) ++located_;
  return true;
}

bool ListRows::runSqlite(const QString& locateColumn, const QString& prefix, QString* error,
                         const TotalRowSpec* total) {
  sqlite3* h = sqliteHandle(db_);
  Stmt3 st;
  if (!prepare(h, sql_, binds_, st, error)) return false;
  const int columns = sqlite3_column_count(st.s);
  for (int c = 0; c < columns; ++c) columns_ << QString::fromUtf8(sqlite3_column_name(st.s, c));
  startTotal(total);
  const int locateAt = prefix.isEmpty() ? -1 : columnIndex(locateColumn);
  const QByteArray prefixBytes = prefix.toUtf8();

  // The last kTail rows in a ring, copied as they are; converted at the end.
  std::vector<RawRow> ring(kTail);
  for (RawRow& r : ring) r.init(columns);
  int rc;
  int n = 0;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    if (locateAt >= 0 && located_ < 0 && sqlite3_column_type(st.s, locateAt) != SQLITE_NULL) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.s, locateAt));
      if (beginsWith(p, sqlite3_column_bytes(st.s, locateAt), prefixBytes)) {
        located_ = n;
        Row r(columns);
        for (int c = 0; c < columns; ++c) r[c] = columnValue(st.s, c);
        cache_.insert(n, r);
      }
    }
    // The first block is kept as well: a grid shows its top first, and
    // reading it again would run the statement a second time.
    if (n < kBlock && n != located_) {
      Row r(columns);
      for (int c = 0; c < columns; ++c) r[c] = columnValue(st.s, c);
      cache_.insert(n, r);
    }
    if (keepTail_) ring[size_t(n % kTail)].take(st.s, columns);
    for (Sum& sum : sums_) {
      switch (sqlite3_column_type(st.s, sum.column)) {
        case SQLITE_NULL: sum.seen = true; break;
        case SQLITE_INTEGER: sum.addInteger(sqlite3_column_int64(st.s, sum.column)); break;
        default: sum.addReal(sqlite3_column_double(st.s, sum.column));
      }
    }
    ++n;
  }
  if (rc != SQLITE_DONE) {
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
    return false;
  }
  count_ = n;
  if (keepTail_)
    for (int i = qMax(kBlock, n - kTail); i < n; ++i) cache_.insert(i, ring[size_t(i % kTail)].values());
  loadedBlocks_.insert(0, true);
  return true;
}

bool ListRows::runOther(const QString& locateColumn, const QString& prefix, QString* error,
                        const TotalRowSpec* total) {
  // Kept queries of another connection, or of this name's connection before
  // it was closed and opened again (a new driver), are not run again.
  if (queryConnection_ != db_.connectionName() || (query_ && query_->driver() != db_.driver())) {
    query_.reset();
    blockQuery_.reset();
    queryConnection_ = db_.connectionName();
  }
  scrollable_ = keepTail_;
  const auto run = [this](QString* why) {
    return scrollable_ ? db::runScrollable(*query_, sql_, binds_, why) : db::run(*query_, sql_, binds_, why);
  };
  const bool kept = query_ != nullptr;
  if (!query_) query_ = std::make_unique<QSqlQuery>(db_);
  QString why;
  bool ok = run(&why);
  if (!ok && kept) {
    // A statement kept from before the connection was opened again: prepare it anew.
    query_ = std::make_unique<QSqlQuery>(db_);
    blockQuery_.reset();
    why.clear();
    ok = run(&why);
  }
  if (!ok) {
    if (error) *error = why;
    return false;
  }
  const QSqlRecord rec = query_->record();
  const int columns = rec.count();
  for (int c = 0; c < columns; ++c) columns_ << rec.fieldName(c);
  startTotal(total);
  const int locateAt = prefix.isEmpty() ? -1 : columnIndex(locateColumn);
  // One pass over the rows: the count, the sums, the located row and (read
  // forward only) the first block, each value converted only when used.
  int n = 0;
  while (query_->next()) {
    if (locateAt >= 0 && located_ < 0 &&
        query_->value(locateAt).toString().trimmed().startsWith(prefix, Qt::CaseInsensitive))
      located_ = n;
    if (!scrollable_ && (n < kBlock || n == located_)) {
      Row r(columns);
      for (int c = 0; c < columns; ++c) {
        const QVariant v = query_->value(c);
        if (!v.isNull()) r[c] = v;  // NULL stays an invalid QVariant, as on SQLite
      }
      cache_.insert(n, r);
    }
    for (Sum& sum : sums_) sum.add(query_->value(sum.column));
    ++n;
  }
  if (query_->lastError().isValid()) {
    if (error) *error = query_->lastError().text();
    return false;
  }
  count_ = n;
  if (!scrollable_) {
    query_->finish();
    loadedBlocks_.insert(0, true);
  }
  return true;
}

bool ListRows::runPg(const QString& locateColumn, const QString& prefix, QString* error, const TotalRowSpec* total,
                     bool* handled) {
  *handled = false;
  PGconn* conn = pgHandle(db_);
  if (!conn || PQstatus(conn) != CONNECTION_OK) return false;
  engine::PgStatement st;
  if (!st.set(sql_, binds_)) return false;
  if (const QString refusal = textRefusal(binds_); !refusal.isEmpty()) {
    *handled = true;
    if (error) *error = refusal;
    return false;
  }
  // A forward-only result the driver still streams (a query read only in
  // part) is discarded first, as the driver does before any statement.
  if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
    while (PGresult* pending = PQgetResult(conn)) PQclear(pending);
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) return false;
  }
  // The statement is prepared once per list and connection (and again when
  // its text or the types of its values change).
  const QByteArray signature = st.signature();
  if (pgConnection_ != conn || pgDriver_ != db_.driver()) {
    pgName_.clear();
    pgPrepared_.clear();
  }
  const bool idle = PQtransactionStatus(conn) == PQTRANS_IDLE;
  const auto prepare = [&]() -> bool {
    if (!pgName_.isEmpty()) forgetPgStatement();
    static std::atomic<int> next{0};  // names unique in the process (lists on workers' connections too)
    pgName_ = "carrow_list_" + QByteArray::number(++next);
    std::unique_ptr<pg_result, PgResultFree> r(PQprepare(conn, pgName_.constData(), st.text.constData(), st.count, st.types.data()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      if (error) *error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
      pgName_.clear();
      return false;
    }
    pgPrepared_ = signature;
    pgConnection_ = conn;
    pgDriver_ = db_.driver();
    return true;
  };
  const auto execute = [&] {
    pgResult_.reset(PQexecPrepared(conn, pgName_.constData(), st.count, st.values.data(), nullptr, nullptr, 0));
    return PQresultStatus(pgResult_.get()) == PGRES_TUPLES_OK;
  };
  bool ok = (pgPrepared_ == signature || prepare()) && execute();
  if (!ok && pgResult_ && idle) {
    // A statement the server no longer knows (the session was replaced
    // under an equal handle): prepared anew once.
    const char* state = PQresultErrorField(pgResult_.get(), PG_DIAG_SQLSTATE);
    if (state && qstrcmp(state, "26000") == 0) {
      pgName_.clear();
      pgPrepared_.clear();
      ok = prepare() && execute();
    }
  }
  if (!ok) {
    pgResult_.reset();
    // Outside a transaction the driver runs the statement again, so the
    // failure reads (and is noted as busy or not) as on every other path;
    // inside one its message is the server's.
    if (idle) return false;
    *handled = true;
    if (error && error->isEmpty()) *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return false;
  }
  *handled = true;
  const PGresult* r = pgResult_.get();
  const int columns = PQnfields(r);
  pgKinds_.resize(size_t(columns));
  for (int c = 0; c < columns; ++c) {
    columns_ << QString::fromUtf8(PQfname(r, c));
    pgKinds_[size_t(c)] = engine::pgKind(PQftype(r, c));
  }
  startTotal(total);
  const int rows = PQntuples(r);
  // The located row: the first whose trimmed text begins with the prefix.
  const int locateAt = prefix.isEmpty() ? -1 : columnIndex(locateColumn);
  if (locateAt >= 0) {
    for (int row = 0; row < rows && located_ < 0; ++row) {
      if (PQgetisnull(r, row, locateAt)) continue;
      if (engine::pgValue(r, row, locateAt, pgKinds_[size_t(locateAt)]).toString().trimmed().startsWith(prefix, Qt::CaseInsensitive))
        located_ = row;
    }
  }
  // The sums, from the values' text in their columns' types.
  for (Sum& sum : sums_) {
    const int c = sum.column;
    const int kind = pgKinds_[size_t(c)];
    for (int row = 0; row < rows; ++row) {
      if (PQgetisnull(r, row, c)) {
        sum.seen = true;
        continue;
      }
      const char* p = PQgetvalue(r, row, c);
      const int len = PQgetlength(r, row, c);
      if (kind == engine::PgInt || kind == engine::PgLongLong)
        sum.addInteger(engine::integerOf(p, len));
      else if (kind == engine::PgReal)
        sum.addReal(engine::realOf(p, len));
      else
        sum.add(engine::pgValue(r, row, c, kind));
    }
  }
  count_ = rows;
  return true;
}

void ListRows::takePgRows(int first, int last) const {
  const PGresult* r = pgResult_.get();
  const int columns = int(pgKinds_.size());
  for (int row = first; row < last; ++row) {
    Row values(columns);
    for (int c = 0; c < columns; ++c) values[c] = engine::pgValue(r, row, c, pgKinds_[size_t(c)]);
    cache_.insert(row, values);
  }
}

void ListRows::loadBlock(int block) const {
  loadedBlocks_.insert(block, true);
  // Keep the memory bounded: a grid only ever shows a few blocks.
  if (cache_.size() > 64 * kBlock) {
    cache_.clear();
    loadedBlocks_.clear();
    loadedBlocks_.insert(block, true);
  }
  const int first = block * kBlock;
  const int last = qMin(count_, first + kBlock);
  const int columns = int(columns_.size());
  if (pgResult_) {
    takePgRows(first, last);
    return;
  }
  if (!sqlite_) {
    if (!query_) return;
    const auto take = [&](QSqlQuery& q, int i) {
      Row r(columns);
      for (int c = 0; c < columns; ++c) {
        const QVariant v = q.value(c);
        if (!v.isNull()) r[c] = v;  // NULL stays an invalid QVariant, as on SQLite
      }
      cache_.insert(i, r);
    };
    if (scrollable_) {
      for (int i = first; i < last && query_->seek(i); ++i) take(*query_, i);
      return;
    }
    if (!blockQuery_) blockQuery_ = std::make_unique<QSqlQuery>(db_);
    QVariantList binds = binds_;
    binds << qlonglong(kBlock) << qlonglong(first);
    if (!db::run(*blockQuery_, sql_ + QStringLiteral(" LIMIT ? OFFSET ?"), binds)) return;
    for (int i = first; i < last && blockQuery_->next(); ++i) take(*blockQuery_, i);
    blockQuery_->finish();
    return;
  }
  sqlite3* h = sqliteHandle(db_);
  if (!h) return;
  Stmt3 st;
  QVariantList binds = binds_;
  binds << qlonglong(kBlock) << qlonglong(first);
  if (!prepare(h, sql_ + QStringLiteral(" LIMIT ? OFFSET ?"), binds, st, nullptr)) return;
  int i = first;
  while (i < last && sqlite3_step(st.s) == SQLITE_ROW) {
    Row r(columns);
    for (int c = 0; c < columns; ++c) r[c] = columnValue(st.s, c);
    cache_.insert(i++, r);
  }
}

QVariant ListRows::value(int shownRow, int column) const {
  if (shownRow < 0 || shownRow >= count() || column < 0 || column >= columns_.size()) return {};
  const int row = sourceRow(shownRow);
  if (row < 0) return totalValues_.value(column);
  auto it = cache_.constFind(row);
  if (it == cache_.constEnd()) {
    const int block = row / kBlock;
    if (!loadedBlocks_.contains(block)) loadBlock(block);
    it = cache_.constFind(row);
    if (it == cache_.constEnd()) return {};
  }
  return it->value(column);
}

QString ListRows::text(int row, const QString& column) const {
  return value(row, columnIndex(column)).toString().trimmed();
}

namespace {

// The text appended to the column, trimmed as QString::trimmed trims.
void appendTrimmed(TextColumn& column, qsizetype from) {
  QChar* data = column.chars.data();
  qsizetype begin = from, end = column.chars.size();
  while (begin < end && data[begin].isSpace()) ++begin;
  while (end > begin && data[end - 1].isSpace()) --end;
  if (begin > from) std::memmove(data + from, data + begin, (end - begin) * sizeof(QChar));
  column.chars.truncate(from + (end - begin));
  column.ends.append(column.chars.size());
}

void appendUtf8(TextColumn& column, QStringDecoder& decode, const char* text, int bytes) {
  const qsizetype from = column.chars.size();
  if (bytes > 0) {
    // UTF-16 takes no more units than UTF-8 takes bytes.
    column.chars.resize(from + bytes);
    QChar* end = decode.appendToBuffer(column.chars.data() + from, QByteArrayView(text, bytes));
    column.chars.truncate(end - column.chars.constData());
  }
  appendTrimmed(column, from);
}

void appendNumber(TextColumn& column, qint64 value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  quint64 v = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (value < 0) *--p = '-';
  column.chars.append(QLatin1StringView(p, end - p));
  column.ends.append(column.chars.size());
}

}  // namespace

bool readTexts(const QSqlDatabase& d, const QString& sql, const QVariantList& binds, int columns,
               QList<TextColumn>* texts, QString* error) {
  texts->clear();
  const QString one = db::singleStatement(sql, error);
  if (one.isEmpty()) return false;
  QList<TextColumn> out(columns);
  if (sqlite3* h = sqliteHandle(d)) {
    if (const QString refusal = textRefusal(binds); !refusal.isEmpty()) {
      if (error) *error = refusal;
      return false;
    }
    Stmt3 st;
    if (!prepare(h, one, binds, st, error)) return false;
    const int have = qMin(columns, sqlite3_column_count(st.s));
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        TextColumn& column = out[c];
        const int type = c < have ? sqlite3_column_type(st.s, c) : SQLITE_NULL;
        switch (type) {
          case SQLITE_NULL:
            column.ends.append(column.chars.size());
            break;
          case SQLITE_INTEGER:
            appendNumber(column, sqlite3_column_int64(st.s, c));
            break;
          case SQLITE_FLOAT: {
            const qsizetype from = column.chars.size();
            column.chars.append(QVariant(sqlite3_column_double(st.s, c)).toString());
            appendTrimmed(column, from);
            break;
          }
          default:
            appendUtf8(column, decode, reinterpret_cast<const char*>(sqlite3_column_text(st.s, c)),
                       sqlite3_column_bytes(st.s, c));
        }
      }
    }
    if (rc != SQLITE_DONE) {
      if (error) *error = QString::fromUtf8(sqlite3_errmsg(h));
      return false;
    }
  } else {
    QSqlQuery q(d);
    if (!db::run(q, one, binds, error)) return false;
    while (q.next())
      for (int c = 0; c < columns; ++c) {
        const qsizetype from = out[c].chars.size();
        out[c].chars.append(q.value(c).toString());
        appendTrimmed(out[c], from);
      }
  }
  *texts = std::move(out);
  return true;
}

}  // namespace db
