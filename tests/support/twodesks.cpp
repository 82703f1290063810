/*
 * Simulates a second workstation that contends with this desk's connection Db(). HeldChange makes
 * the other desk's change in its own transaction on a worker thread. It keeps the change
 * uncommitted until it sees this desk wait: through the busy handler on SQLite, or
 * pg_blocking_pids on PostgreSQL. Then it commits. start must come before this desk's write, and
 * finish after it. behindHeld swaps the roles: this desk's open transaction holds back the other
 * desk's use.
 */
#include "twodesks.h"

#include <sqlite3.h>

#include "database/dialect.h"
#include "database/sql.h"
#include "testdb.h"

namespace TwoDesks {
namespace {

// This desk's busy handler while another desk holds the write lock: notes
// that it waits, and waits as the connection's busy time would (about 10 s).
int noteBusy(void* flag, int calls) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  // Returning 0 ends the wait with SQLITE_BUSY. At 10 ms per call, 1000 calls come to about 10 s.
  if (calls > 1000) return 0;
  sqlite3_sleep(10);
  return 1;
}

}  // namespace

Desk::Desk(const db::Params& p) { c.open(p, &error); }
Desk::~Desk() { db::forgetStatements(c.name()); }

HeldChange::HeldChange(const db::Params& params, std::function<bool(const QSqlDatabase&)> change)
    : params_(params), change_(std::move(change)) {}

HeldChange::~HeldChange() {
  if (thread_) thread_->wait();
  // Setting a busy timeout replaces the noteBusy handler that start installed, which points at
  // busy_ in this object.
  if (!TestDb::usePg()) sqlite3_busy_timeout(db::Dialect::of(Db()).embeddedHandle(Db()), 5000);
}

bool HeldChange::start() {
  const bool pg = TestDb::usePg();
  if (pg)
    waiterPid_ = db::scalar(Db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
  else
    sqlite3_busy_handler(db::Dialect::of(Db()).embeddedHandle(Db()), noteBusy, &busy_);
  thread_.reset(QThread::create([this, pg] {
    {
      db::ScopedConnection c(params_, &error_);
      if (!c.isOpen()) {
        // ready_ is set on every exit path, so start stops waiting at once. made_ stays false
        // here.
        ready_ = true;
        return;
      }
      {
        db::Transaction tx(c.db());
        made_ = tx.ok() && change_(c.db());
        ready_ = true;
        if (!made_) return;
        // Until this desk waits for the held change (bounded).
        for (int i = 0; i < 1000 && !waited_; ++i) {
          QThread::msleep(10);
          if (pg)
            waited_ = db::scalar(c.db(), QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"), {waiterPid_})
                          .toInt() > 0;
          else
            waited_ = busy_.load();
        }
        committed_ = tx.commit();
      }
      db::forgetStatements(c.db().connectionName());
    }
  }));
  thread_->start();
  // Waits at most 30 s (3000 × 10 ms) for the worker to report whether the change was made.
  for (int i = 0; i < 3000 && !ready_; ++i) QThread::msleep(10);
  return made_;
}

bool HeldChange::finish() {
  if (!thread_ || !thread_->wait(60000)) return false;
  return made_ && waited_ && committed_;
}

bool behindHeld(const db::Params& params, std::unique_ptr<db::Transaction>& hold,
                const std::function<void(const QSqlDatabase&)>& use) {
  std::atomic<bool> waiting{false};
  std::unique_ptr<QThread> desk(QThread::create([&] {
    db::ScopedConnection c(params);
    if (!c.isOpen()) return;
    waiting = true;
    use(c.db());
  }));
  desk->start();
  // Until the other desk waits for this one's transaction (bounded).
  for (int i = 0; i < 300 && !waiting; ++i) QThread::msleep(10);
  // waiting only marks the connection as open, before use starts. This fixed pause is what gives
  // use time to reach the lock.
  QThread::msleep(300);
  const bool committed = hold->commit();
  // hold is reset whether the commit worked or not.
  hold.reset();
  return desk->wait(30000) && committed;
}

}  // namespace TwoDesks
