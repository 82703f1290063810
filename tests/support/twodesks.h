#pragma once
// Two workstations on the test database: another desk's connection, and
// another desk's change held open in its transaction until this desk's
// connection (Db()) waits for it, then committed (SQLite: this desk's busy
// handler is called; PostgreSQL: this desk's session is blocked by it).
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "database/connection.h"
#include "database/sql.h"

namespace TwoDesks {

// Another workstation's connection (its kept statements dropped at the end).
struct Desk {
  db::Connection c;
  QString error;
  explicit Desk(const db::Params& p);
  ~Desk();
  QSqlDatabase db() const { return c.db(); }
};

// Another desk's change in a transaction of its own, on its own thread:
//   HeldChange other(m_db.params(), [&](const QSqlDatabase& d) { return db::exec(d, ...); });
//   QVERIFY(other.start());          // made, not committed
//   ... this desk's save, which waits for it ...
//   QVERIFY(other.finish());         // this desk waited, the change committed
class HeldChange {
 public:
  HeldChange(const db::Params& params, std::function<bool(const QSqlDatabase&)> change);
  ~HeldChange();
  // Returns once the change is made inside the open transaction (false when
  // it could not be made).
  bool start();
  // Waits for the other desk: true when its change was made, this desk
  // waited for it, and it committed.
  bool finish();
  QString error() const { return error_; }

 private:
  db::Params params_;
  std::function<bool(const QSqlDatabase&)> change_;
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> made_{false}, ready_{false}, waited_{false}, committed_{false};
  std::atomic<bool> busy_{false};  // SQLite: this desk's busy handler ran
  qint64 waiterPid_ = 0;
  QString error_;
};

// Another desk's use run on its own connection while this desk's open
// transaction `hold` keeps it waiting: started, given time to reach the
// wait, then `hold` committed (and reset) and the other desk waited for.
// False when `hold` could not commit or the other desk did not end.
bool behindHeld(const db::Params& params, std::unique_ptr<db::Transaction>& hold,
                const std::function<void(const QSqlDatabase&)>& use);

}  // namespace TwoDesks
