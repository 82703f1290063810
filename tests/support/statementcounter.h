#pragma once
// Counts the statements SQLite runs on a connection while the counter lives
// (nothing on another engine: active() is false there).
#include <QSqlDatabase>
#include <QSqlDriver>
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

 private:
  static int traced(unsigned, void* self, void*, void*) {
    ++static_cast<StatementCounter*>(self)->count_;
    return 0;
  }
  sqlite3* db_ = nullptr;
  int count_ = 0;
};
