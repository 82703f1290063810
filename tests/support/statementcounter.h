#pragma once
// Counts the statements SQLite runs on a connection while the counter lives
// (nothing on another engine: active() is false there), and keeps their
// texts with the bound values written in (sqlite3_expanded_sql).
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>

class StatementCounter {
 public:
  explicit StatementCounter(const QSqlDatabase& d) {
    const QVariant h = d.driver() ? d.driver()->handle() : QVariant();
    if (qstrcmp(h.typeName(), "sqlite3*") == 0) db_ = *static_cast<sqlite3* const*>(h.constData());
    if (db_) sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCounter::traced, this);
  }
  ~StatementCounter() {
    if (db_) sqlite3_trace_v2(db_, 0, nullptr, nullptr);
  }
  StatementCounter(const StatementCounter&) = delete;
  StatementCounter& operator=(const StatementCounter&) = delete;
  bool active() const { return db_ != nullptr; }
  int count() const { return count_; }
  const QStringList& texts() const { return texts_; }

 private:
  static int traced(unsigned, void* self, void* stmt, void*) {
    auto* me = static_cast<StatementCounter*>(self);
    ++me->count_;
    if (char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
      me->texts_ << QString::fromUtf8(text);
      sqlite3_free(text);
    }
    return 0;
  }
  sqlite3* db_ = nullptr;
  int count_ = 0;
  QStringList texts_;
};
