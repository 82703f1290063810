#include "database/sql.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <optional>
#include <unordered_map>
#include <vector>

#include "database/dialect.h"

namespace db {

QString quote(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString quoteIdent(const QString& name) { return Dialect::quoteIdent(name); }

QString textRefusal(const QString& text) {
  if (!text.contains(QChar(u'\0'))) return {};
  return QStringLiteral("对不起,输入的内容含有不能保存的字符 NUL (U+0000),请删除后再保存!");
}

QString textRefusal(const QVariantList& values) {
  for (const QVariant& v : values) {
    if (v.typeId() == QMetaType::QString) {
      if (QString m = textRefusal(v.toString()); !m.isEmpty()) return m;
    } else if (v.typeId() == QMetaType::QStringList) {
      for (const QString& t : v.toStringList())
        if (QString m = textRefusal(t); !m.isEmpty()) return m;
    }
  }
  return {};
}

QString likeEscaped(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString likeEscape() { return QStringLiteral(" ESCAPE '\\'"); }

QString containsPattern(const QString& text) { return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%'); }

QString rewriteOutsideQuotes(const QString& text, const RewriteStep& step) {
  QString out;
  out.reserve(text.size());
  bool inQuote = false;
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\'')) inQuote = !inQuote;
    const qsizetype used = inQuote || c == QLatin1Char('\'') ? 0 : step(text, i, out);
    if (used > 0) {
      i += used;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

QString singleStatement(const QString& sql, QString* error) {
  const int n = sql.size();
  auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
  int i = 0;
  int end = -1;  // the ';' that ends the statement
  // An SQLite trigger holds statements between BEGIN and its END: there a
  // ';' separates them (CASE ... END nests inside).
  const QStringList words = sql.simplified().left(40).toUpper().split(QLatin1Char(' '));
  const bool trigger = words.value(0) == QLatin1String("CREATE") &&
                       (words.value(1) == QLatin1String("TRIGGER") ||
                        ((words.value(1) == QLatin1String("TEMP") || words.value(1) == QLatin1String("TEMPORARY")) &&
                         words.value(2) == QLatin1String("TRIGGER")));
  int depth = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (trigger && end < 0 && (c.isLetter() || c == QLatin1Char('_')) && (i == 0 || !identChar(sql.at(i - 1)))) {
      int j = i;
      while (j < n && identChar(sql.at(j))) ++j;
      const QString word = sql.mid(i, j - i).toUpper();
      if (word == QLatin1String("BEGIN") && depth == 0)
        depth = 1;
      else if (depth > 0 && word == QLatin1String("CASE"))
        ++depth;
      else if (depth > 0 && word == QLatin1String("END"))
        --depth;
      i = j;
      continue;
    }
    if (c == QLatin1Char(';') && depth > 0) {
      ++i;
      continue;
    }
    if (end >= 0) {
      // After the ';' only blanks and comments may follow.
      if (c.isSpace()) {
        ++i;
        continue;
      }
      if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
        while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
        continue;
      }
      if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
        const int close = sql.indexOf(QLatin1String("*/"), i + 2);
        i = close < 0 ? n : close + 2;
        continue;
      }
      if (error) *error = QStringLiteral("only one statement may be run at a time");
      return {};
    }
    if (c == QLatin1Char('\'')) {
      // E'...' takes backslash escapes (PostgreSQL).
      const bool escapes = i > 0 && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e')) &&
                           (i < 2 || !identChar(sql.at(i - 2)));
      ++i;
      while (i < n) {
        const QChar d = sql.at(i);
        if (escapes && d == QLatin1Char('\\')) {
          i += 2;
          continue;
        }
        if (d == QLatin1Char('\'')) {
          if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == QLatin1Char('"')) {
      // A quoted name ("" inside stands for one quote and closes and
      // reopens, which needs no special case). Other name quotes of SQLite
      // ([...], `...`) are not read as quotes: a ';' in them is refused.
      ++i;
      while (i < n && sql.at(i) != c) ++i;
      ++i;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      // PostgreSQL nests block comments.
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (sql.at(i) == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
          ++depth;
          i += 2;
        } else if (sql.at(i) == QLatin1Char('*') && i + 1 < n && sql.at(i + 1) == QLatin1Char('/')) {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else if (c == QLatin1Char('$') && (i == 0 || !identChar(sql.at(i - 1)))) {
      // A dollar-quoted text $tag$...$tag$ (PostgreSQL); $1 is a parameter.
      int j = i + 1;
      while (j < n && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_') ||
                       (j > i + 1 && sql.at(j).isDigit())))
        ++j;
      if (j < n && sql.at(j) == QLatin1Char('$')) {
        const QString tag = sql.mid(i, j - i + 1);
        const int close = sql.indexOf(tag, j + 1);
        i = close < 0 ? n : close + tag.size();
      } else {
        ++i;
      }
    } else if (c == QLatin1Char(';')) {
      end = i;
      ++i;
    } else {
      ++i;
    }
  }
  return end >= 0 ? sql.left(end) : sql;
}

namespace {

// Statements kept per connection name, by their text, each with the number
// of values it was run with (a statement is reused only with as many).
struct Kept {
  QSqlQuery query;
  int binds = 0;
};

constexpr int kMaxKeptPerConnection = 256;

struct TextHash {
  size_t operator()(const QString& s) const { return qHash(s); }
};
// QSqlQuery moves but is not meant to be copied: standard containers.
using KeptBySql = std::unordered_map<QString, std::vector<Kept>, TextHash>;
using KeptByConnection = std::unordered_map<QString, KeptBySql, TextHash>;

struct StatementCache {
  QMutex mutex;
  KeptByConnection byConnection;
  std::unordered_map<QString, int, TextHash> counts;
  bool enabled = true;
};

StatementCache& cache() {
  // Never destroyed: kept statements must not outlive their drivers at
  // exit; the post routine drops them while the application still exists.
  static StatementCache* c = [] {
    auto* made = new StatementCache;
    if (QCoreApplication::instance())
      qAddPostRoutine([] {
        StatementCache& sc = cache();
        KeptByConnection gone;
        {
          QMutexLocker lock(&sc.mutex);
          gone.swap(sc.byConnection);
          sc.counts.clear();
        }
      });
    return made;
  }();
  return *c;
}

std::optional<Kept> take(const QSqlDatabase& db, const QString& sql, int binds) {
  StatementCache& c = cache();
  std::optional<Kept> found;
  std::optional<Kept> staleOne;
  KeptBySql stale;
  {
    QMutexLocker lock(&c.mutex);
    if (!c.enabled) return std::nullopt;
    const QString name = db.connectionName();
    auto conn = c.byConnection.find(name);
    if (conn == c.byConnection.end()) return std::nullopt;
    auto it = conn->second.find(sql);
    if (it == conn->second.end()) return std::nullopt;
    std::vector<Kept>& list = it->second;
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i].binds != binds) continue;
      found = std::move(list[i]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      --c.counts[name];
      break;
    }
    if (list.empty()) conn->second.erase(it);
    // A statement of another (closed and reopened) connection of that name.
    if (found && found->query.driver() != db.driver()) {
      staleOne = std::move(found);
      found.reset();
      stale.swap(conn->second);
      c.byConnection.erase(conn);
      c.counts.erase(name);
    }
  }
  return found;  // stale statements are freed outside the lock
}

void give(const QSqlDatabase& db, const QString& sql, Kept&& kept) {
  kept.query.finish();  // reset: no read lock or open cursor is kept
  StatementCache& c = cache();
  KeptBySql dropped;
  {
    QMutexLocker lock(&c.mutex);
    if (!c.enabled) return;
    const QString name = db.connectionName();
    int& count = c.counts[name];
    if (count >= kMaxKeptPerConnection) {
      dropped.swap(c.byConnection[name]);
      count = 0;
    }
    c.byConnection[name][sql].push_back(std::move(kept));
    ++count;
  }
}

void bindAll(QSqlQuery& q, const QVariantList& binds) {
  for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
}

void fail(QString* error, const QString& text) {
  if (error) *error = text;
}

// Whether the last failure on a connection (keyed by its driver, which each
// open connection has of its own) was the database being busy.
struct LastFailures {
  QMutex mutex;
  QHash<const void*, bool> busy;
};
LastFailures& lastFailures() {
  static LastFailures f;
  return f;
}
void noteFailure(const QSqlDriver* driver, const QSqlError& e) {
  if (!driver) return;
  const bool busy = Dialect::of(driver).classify(e) == Failure::Busy;
  LastFailures& f = lastFailures();
  QMutexLocker lock(&f.mutex);
  f.busy.insert(driver, busy);
}

// The connections (by driver, as above) on which a db::Transaction that
// could not begin is alive: their statements are refused meanwhile.
struct Refusing {
  QMutex mutex;
  QHash<const void*, int> count;
};
Refusing& refusing() {
  static Refusing r;
  return r;
}
void setRefusing(const QSqlDriver* driver, bool on) {
  Refusing& r = refusing();
  QMutexLocker lock(&r.mutex);
  int& n = r.count[driver];
  n += on ? 1 : -1;
  if (n <= 0) r.count.remove(driver);
}
bool isRefusing(const QSqlDriver* driver) {
  Refusing& r = refusing();
  QMutexLocker lock(&r.mutex);
  return r.count.value(driver) > 0;
}
const QString kRefused = QStringLiteral("the transaction could not begin: no statement runs");

// Runs one statement on a kept (or newly prepared) query of the connection
// and hands it to `use` while it holds the result.
template <typename Use>
bool runKept(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error, Use&& use) {
  if (isRefusing(db.driver())) {
    fail(error, kRefused);
    return false;
  }
  if (const QString refusal = textRefusal(binds); !refusal.isEmpty()) {
    fail(error, refusal);
    return false;
  }
  // A kept statement passed the checks below when it was first prepared; it
  // is kept under the text as the caller wrote it.
  std::optional<Kept> kept = take(db, sql, binds.size());
  if (!kept) {
    QString why;
    const QString one = singleStatement(sql, &why);
    if (one.isEmpty() && !why.isEmpty()) {
      fail(error, why);
      return false;
    }
    if (!Dialect::of(db).canPrepare(one)) {
      if (!binds.isEmpty()) {
        fail(error, QStringLiteral("this statement cannot take bound values"));
        return false;
      }
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (!q.exec(one)) {
        noteFailure(db.driver(), q.lastError());
        fail(error, q.lastError().text());
        return false;
      }
      use(q);
      return true;
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = kept.has_value();
    if (!reused) {
      kept.emplace();
      kept->query = QSqlQuery(db);
      kept->query.setForwardOnly(true);
      kept->binds = binds.size();
      if (!kept->query.prepare(singleStatement(sql))) {
        noteFailure(db.driver(), kept->query.lastError());
        fail(error, kept->query.lastError().text());
        return false;
      }
    }
    bindAll(kept->query, binds);
    if (kept->query.exec()) {
      use(kept->query);
      give(db, sql, std::move(*kept));
      return true;
    }
    // A kept statement may have gone stale (its table changed shape on
    // PostgreSQL): prepare it once more, unless a transaction is open, where
    // the failure has already ended what the transaction did, or the database
    // was busy: the statement has waited its time once, and the caller says so.
    if (!reused || inTransaction(db) || Dialect::of(db).classify(kept->query.lastError()) == Failure::Busy) {
      noteFailure(db.driver(), kept->query.lastError());
      fail(error, kept->query.lastError().text());
      // Still a sound prepared statement (freeing it now would fail in an
      // aborted PostgreSQL transaction): kept for the next call.
      give(db, sql, std::move(*kept));
      return false;
    }
    kept.reset();
  }
  return false;
}

}  // namespace

namespace {
bool runOn(QSqlQuery& q, const QString& sql, const QVariantList& binds, QString* error, bool forwardOnly) {
  if (isRefusing(q.driver())) {
    fail(error, kRefused);
    return false;
  }
  if (const QString refusal = textRefusal(binds); !refusal.isEmpty()) {
    fail(error, refusal);
    return false;
  }
  QString why;
  const QString one = singleStatement(sql, &why);
  if (one.isEmpty() && !why.isEmpty()) {
    fail(error, why);
    return false;
  }
  q.setForwardOnly(forwardOnly);
  const Dialect& dialect = Dialect::of(q.driver());
  bool ok;
  if (!dialect.canPrepare(one)) {
    if (!binds.isEmpty()) {
      fail(error, QStringLiteral("this statement cannot take bound values"));
      return false;
    }
    ok = q.exec(one);
  } else {
    // The same text prepared on this query before: bind and run again.
    ok = q.lastQuery() == one && q.boundValues().size() == binds.size() && !q.lastError().isValid();
    if (ok) q.finish();
    if (!ok) ok = q.prepare(one);
    if (ok) {
      bindAll(q, binds);
      ok = q.exec();
    }
  }
  if (!ok) {
    noteFailure(q.driver(), q.lastError());
    fail(error, q.lastError().text());
  }
  return ok;
}
}  // namespace

bool run(QSqlQuery& q, const QString& sql, const QVariantList& binds, QString* error) {
  return runOn(q, sql, binds, error, true);
}

bool runScrollable(QSqlQuery& q, const QString& sql, const QVariantList& binds, QString* error) {
  return runOn(q, sql, binds, error, false);
}

bool setModelQuery(QSqlQueryModel& model, const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
                   QString* error) {
  QSqlQuery q(db);
  if (!runOn(q, sql, binds, error, false)) return false;
  model.setQuery(std::move(q));
  return true;
}

bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error) {
  return runKept(db, sql, binds, error, [](QSqlQuery&) {});
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool* ok) {
  QVariant v;
  const bool r = runKept(db, sql, binds, nullptr, [&v](QSqlQuery& q) {
    if (q.next()) v = q.value(0);
  });
  if (ok) *ok = r;
  return v;
}

bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool* ok) {
  bool row = false;
  const bool r = runKept(db, sql, binds, nullptr, [&row](QSqlQuery& q) { row = q.next(); });
  if (ok) *ok = r;
  return r && row;
}

bool runBatch(const QSqlDatabase& db, const QList<Stmt>& stmts, QString* error) {
  // Inside the caller's transaction when one is open, else in our own.
  Transaction t(db);
  if (!t.usable()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  for (const Stmt& s : stmts) {
    if (!exec(db, s.sql, s.binds, error)) {
      t.rollback();
      return false;
    }
  }
  return !t.ok() || t.commit();
}

qint64 insertReturningKey(const QSqlDatabase& db, const QString& insertSql, const QVariantList& binds,
                          const QString& keyColumn, QString* error) {
  qint64 key = -1;
  bool returned = false;
  const QString sql = Dialect::of(db).returningKey(insertSql, keyColumn);
  if (!runKept(db, sql, binds, error, [&](QSqlQuery& q) {
        if (!q.next()) return;
        returned = true;
        bool ok = false;
        key = q.value(0).toLongLong(&ok);
        if (!ok) key = -1;
      }))
    return -1;
  if (!returned && error) *error = QStringLiteral("no key returned");
  return returned ? key : -1;
}

void forgetStatements(const QString& connectionName) {
  StatementCache& c = cache();
  KeptBySql gone;
  {
    QMutexLocker lock(&c.mutex);
    auto it = c.byConnection.find(connectionName);
    if (it != c.byConnection.end()) {
      gone.swap(it->second);
      c.byConnection.erase(it);
    }
    c.counts.erase(connectionName);
  }
}

int keptStatements(const QSqlDatabase& db) {
  StatementCache& c = cache();
  QMutexLocker lock(&c.mutex);
  const auto it = c.counts.find(db.connectionName());
  return it == c.counts.end() ? 0 : it->second;
}

void setStatementCacheEnabled(bool on) {
  StatementCache& c = cache();
  KeptByConnection gone;
  {
    QMutexLocker lock(&c.mutex);
    c.enabled = on;
    if (!on) {
      gone.swap(c.byConnection);
      c.counts.clear();
    }
  }
}

bool statementCacheEnabled() {
  StatementCache& c = cache();
  QMutexLocker lock(&c.mutex);
  return c.enabled;
}

namespace {
// The connections with an open db::Transaction; each connection lives in one
// thread, but two threads may open transactions on their own connections.
struct OpenTransactions {
  QMutex mutex;
  QHash<QString, int> open;
  void set(const QString& name) {
    QMutexLocker lock(&mutex);
    open[name] = 1;
  }
  void clear(const QString& name) {
    QMutexLocker lock(&mutex);
    open.remove(name);
  }
  bool has(const QString& name) {
    QMutexLocker lock(&mutex);
    return open.value(name) > 0;
  }
};
OpenTransactions& openTransactions() {
  static OpenTransactions t;
  return t;
}
}  // namespace

bool inTransaction(const QSqlDatabase& db) { return openTransactions().has(db.connectionName()); }

Transaction::Transaction(const QSqlDatabase& db, Mode mode) : db_(db) {
  if (inTransaction(db_)) {  // no nesting: the outer transaction decides
    nested_ = true;
    return;
  }
  // Inside the scope of one that could not begin: nothing begins either,
  // and what that one met stays the last failure.
  if (!isRefusing(db_.driver())) {
    // A transaction that writes begins as the engine's write transaction (on
    // SQLite with the write lock, within the busy wait); one that only reads
    // takes no lock.
    clearLastFailure(db_);
    QSqlQuery begin(db_);
    const Dialect& dialect = Dialect::of(db_);
    began_ = db_.isOpen() && begin.exec(mode == Mode::Reading ? dialect.beginReadSql() : dialect.beginWriteSql());
    if (began_) {
      openTransactions().set(db_.connectionName());
      return;
    }
    if (db_.isOpen()) noteFailure(db_.driver(), begin.lastError());
  }
  refusing_ = true;
  setRefusing(db_.driver(), true);
}

Transaction::~Transaction() {
  if (began_ && !done_) rollback();
  if (refusing_) setRefusing(db_.driver(), false);
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  done_ = true;
  openTransactions().clear(db_.connectionName());
  if (db_.commit()) return true;
  noteFailure(db_.driver(), db_.lastError());
  db_.rollback();
  return false;
}

void Transaction::rollback() {
  if (began_ && !done_) {
    done_ = true;
    openTransactions().clear(db_.connectionName());
    db_.rollback();
  }
}

bool lastFailureBusy(const QSqlDatabase& db) {
  LastFailures& f = lastFailures();
  QMutexLocker lock(&f.mutex);
  return f.busy.value(db.driver(), false);
}

void clearLastFailure(const QSqlDatabase& db) {
  LastFailures& f = lastFailures();
  QMutexLocker lock(&f.mutex);
  f.busy.remove(db.driver());
}

QString busyText() { return QStringLiteral("另一工作站或程序正在使用数据库,请稍后再试!"); }

QString failureMessage(const QSqlDatabase& db, const QString& message) {
  return lastFailureBusy(db) ? busyText() : message;
}

QVariant field(const QSqlQuery& q, const QString& name) {
  const QSqlRecord r = q.record();
  const int i = r.indexOf(name);
  if (i >= 0) return q.value(i);
  for (int k = 0; k < r.count(); ++k)
    if (r.fieldName(k).compare(name, Qt::CaseInsensitive) == 0) return q.value(k);
  return {};
}

QString text(const QSqlQuery& q, const QString& name) { return field(q, name).toString(); }

}  // namespace db
