#pragma once
// Running statements on a connection: bound parameters, batches inside one
// transaction, new keys through RETURNING, and the one quoting function.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace db {

// The only way typed text may enter statement text: as a quoted literal
// with inner quotes doubled.
QString quote(const QString& text);
// An identifier (database, role) in double quotes, inner quotes doubled.
QString quoteIdent(const QString& name);
// The pattern text for LIKE '%...%' with '%', '_' and the escape character
// itself matched literally; use with likeEscape() after the pattern.
QString likeEscaped(const QString& text);
// " ESCAPE '\'" — the clause that goes after a pattern made by likeEscaped.
QString likeEscape();
// '%' + likeEscaped(text) + '%', ready to bind.
QString containsPattern(const QString& text);

// Rewrites the statement text that stands outside single-quoted literals.
// At each position outside them `step(text, at, out)` may append its own
// text to `out` and return how many characters that replaces; 0 copies the
// character as it is. Quoted literals are copied unchanged (a doubled quote
// toggles twice and stays inside).
using RewriteStep = std::function<qsizetype(const QString& text, qsizetype at, QString& out)>;
QString rewriteOutsideQuotes(const QString& text, const RewriteStep& step);

// One statement with positional ('?') bound values.
struct Stmt {
  QString sql;
  QVariantList binds;
};

// Every statement of the program runs through one path: it must be exactly
// one statement (text after a ';' that is not a quoted value or a comment
// is refused before anything reaches the engine), and it is prepared, its
// values bound and run. What the engine cannot prepare (DDL and session
// commands on PostgreSQL) runs directly and takes no bound values.
//
// exec/scalar/hasRow/insertReturningKey/runBatch keep the prepared
// statements of each connection, keyed by their text, and prepare a
// repeated statement once: each is lent to one call at a time and reset
// before it is kept again. The cache of a connection is cleared when the
// connection closes (db::Connection, db::ScopedConnection).

// Text holding NUL (U+0000) is refused before any statement: PostgreSQL
// rejects it and SQLite would keep or cut it unseen. The message names the
// character (Chinese, for the user); empty when the text may be stored.
QString textRefusal(const QString& text);
// The same for every text among bound values (other types pass). Every
// statement of the one path checks its values with it, and fails with this
// message, before it is prepared.
QString textRefusal(const QVariantList& values);

// The statement without a final ';' when it is exactly one statement; else
// the empty text, with the reason in *error.
QString singleStatement(const QString& sql, QString* error = nullptr);

// Prepares and runs a statement on the caller's query. Returns false (and
// the driver's message in *error) when it fails. The query stays positioned
// before the first row. A query that ran the same text before is run again
// without preparing it anew.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);
// The same on a scrollable query (the whole result kept by the driver, read
// in any order).
bool runScrollable(QSqlQuery& q, const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);
// The same for a list model: the statement is run through the one path on a
// scrollable query that the model then reads as it is scrolled. False (the
// model left as it was) when it fails.
bool setModelQuery(QSqlQueryModel& model, const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {},
                   QString* error = nullptr);

// Runs a statement that returns no rows.
bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);
// First column of the first row, or an invalid QVariant (no row / error; *ok says which).
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}, bool* ok = nullptr);
// True when the statement returns at least one row; *ok false when it failed.
bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}, bool* ok = nullptr);

// Runs the statements in order inside one transaction; commits when all
// succeed, otherwise rolls back and reports the first failure.
bool runBatch(const QSqlDatabase& db, const QList<Stmt>& stmts, QString* error = nullptr);

// INSERT ... RETURNING key: the new key on the same connection (-1 on failure).
qint64 insertReturningKey(const QSqlDatabase& db, const QString& insertSql, const QVariantList& binds,
                          const QString& keyColumn, QString* error = nullptr);

// The connection's kept statements are dropped (before it closes).
void forgetStatements(const QString& connectionName);
// Number of statements kept for the connection (tests, benchmarks).
int keptStatements(const QSqlDatabase& db);
// Keeping statements can be switched off (benchmarks compare both ways).
void setStatementCacheEnabled(bool on);
bool statementCacheEnabled();

// True while a db::Transaction is open on the connection. Open every
// transaction through db::Transaction so that routines can tell.
bool inTransaction(const QSqlDatabase& db);

// Transaction that rolls back unless committed. It begins as a write
// transaction (Dialect::beginWriteSql): on SQLite it holds the write lock
// from the start, waiting up to the busy time for another program's write;
// ok() is false when the lock could not be had. Opened while another
// Transaction is open on the connection it begins nothing (ok() false) and
// its statements belong to the outer one.
//
// A transaction that could not begin refuses every statement of its
// connection while it lives (db::exec, db::run and the rest fail at once,
// and lastFailureBusy() keeps what the BEGIN met): a write path whose
// transaction failed to begin can never write in autocommit.
//
// A Transaction opened as Reading begins a transaction that only reads
// (Dialect::beginReadSql): it takes no write lock, so it neither waits for
// another program's write nor holds up another desk's save.
class Transaction {
 public:
  enum class Mode { Writing, Reading };
  explicit Transaction(const QSqlDatabase& db, Mode mode = Mode::Writing);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // This transaction began (it is the one to commit).
  bool ok() const { return began_; }
  // Statements may run: this transaction began, or an outer one is open.
  // Every write path tests it first and, when false, fails with
  // failureMessage() (the busy text when another program held the database).
  bool usable() const { return began_ || nested_; }
  bool commit();
  void rollback();

 private:
  QSqlDatabase db_;
  bool began_ = false;
  bool nested_ = false;
  bool refusing_ = false;
  bool done_ = false;
};

// Busy: another workstation or program held the database longer than a
// statement waits (SQLite "database is locked", PostgreSQL's lock timeout or
// deadlock). The database layer notes, per connection, whether the last
// statement that failed (or the transaction that could not begin or commit)
// failed for that reason; each write transaction begins with it cleared.
bool lastFailureBusy(const QSqlDatabase& db);
void clearLastFailure(const QSqlDatabase& db);
// "另一工作站或程序正在使用数据库,请稍后再试!" — the one text for it.
QString busyText();
// The message of a save whose statement failed: busyText() when the
// database was busy, else the save's own message.
QString failureMessage(const QSqlDatabase& db, const QString& message);

// Column value by name, case-insensitive (PostgreSQL folds unquoted names).
QVariant field(const QSqlQuery& q, const QString& name);
QString text(const QSqlQuery& q, const QString& name);

}  // namespace db
