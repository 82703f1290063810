/*
 * Reads vehicles from tCar and moves their status column cStatus against open trips in tCSCB and
 * open repairs in tWXB. lookupPlate and read fill a Vehicle through fromRow, or return a failure
 * outcome with a message. claim changes the status only while it is neither '02' nor '03', then
 * checks for open records; refusedClaim explains a claim that did not take. claim, set and
 * lockVehicle need an open transaction. settle locks the row and derives the status from whichever
 * record is still open.
 */
#include "core/vehiclestatus.h"

#include <QSqlQuery>
#include <cmath>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/sql.h"

namespace VehicleStatus {
namespace {

const QString kColumns = QStringLiteral("SELECT AutoID,cCode,cStatus,dInit FROM tCar ");

Vehicle fromRow(const QSqlQuery& q) {
  Vehicle v;
  v.outcome = Vehicle::Outcome::Found;
  v.key = q.value(0).toLongLong();
  v.plate = q.value(1).toString().trimmed();
  v.status = q.value(2).toString().trimmed();
  // dInit is read as a double and rounded to the nearest hundredth, so 1234.5 becomes 123450.
  v.initCents = std::llround(q.value(3).toDouble() * 100.0);
  return v;
}

Vehicle failed(Vehicle::Outcome o, const QString& message) {
  Vehicle v;
  v.outcome = o;
  v.message = message;
  return v;
}

}  // namespace

QString refusal(const QString& status, const QString& plate) {
  const QString s = status.trimmed();
  // Only kOut and kInRepair give a refusal; any other status, empty included, gives empty text.
  if (s == kOut)
    return QStringLiteral("对不起，车牌号：") + plate.trimmed() + QStringLiteral(" 当前处于出车状态,不存进行登记操作!");
  if (s == kInRepair)
    return QStringLiteral("对不起，车牌号：") + plate.trimmed() + QStringLiteral(" 当前处于维修状态,不存进行登记操作!");
  return {};
}

Vehicle lookupPlate(const QSqlDatabase& db, const QString& text, bool adding) {
  const QString t = text.trimmed();
  QSqlQuery q(db);
  // The plate is matched as a substring, with an exact match sorted first, then by plate and key;
  // only the first row is used. Typing "A12" finds "A12" before "XA123".
  if (!db::run(q,
               kColumns + QStringLiteral("WHERE cCode LIKE ?") + db::likeEscape() +
                   QStringLiteral(" ORDER BY CASE WHEN cCode=? THEN 0 ELSE 1 END,cCode,AutoID"),
               {db::containsPattern(t), t}))
    return failed(Vehicle::Outcome::Failed, QStringLiteral("打开车辆表失败!"));
  if (!q.next()) return failed(Vehicle::Outcome::NotFound, QStringLiteral("对不起，您输入的车牌号不存在!"));
  Vehicle v = fromRow(q);
  // Only an add is refused for a vehicle that is out or in repair; any other lookup returns it as
  // found.
  if (adding) {
    const QString r = refusal(v.status, v.plate);
    if (!r.isEmpty()) {
      v.outcome = Vehicle::Outcome::Refused;
      v.message = r;
    }
  }
  return v;
}

Vehicle read(const QSqlDatabase& db, qint64 carId) {
  QSqlQuery q(db);
  if (!db::run(q, kColumns + QStringLiteral("WHERE AutoID=?"), {carId}))
    return failed(Vehicle::Outcome::Failed, QStringLiteral("打开车辆表失败!"));
  if (!q.next()) return failed(Vehicle::Outcome::NotFound, QStringLiteral("对不起，您输入的车牌号不存在!"));
  return fromRow(q);
}

Move claim(const QSqlDatabase& db, qint64 carId, const QString& to, const QString& failureMessage,
           qint64 claimedBy) {
  Move m;
  // Without a transaction no statement runs, and failureMessage is returned with ok false.
  if (!db::inTransaction(db)) {
    m.message = failureMessage;
    return m;
  }
  QSqlQuery q(db);
  // The status guard sits inside the UPDATE, so the check and the change act on the same row in
  // one statement.
  if (!db::run(q,
               QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=? AND COALESCE(TRIM(cStatus),'') NOT IN ('02','03')"),
               {to, carId})) {
    m.message = db::failureMessage(db, failureMessage);
    return m;
  }
  // Exactly one row changed means the claim took.
  if (q.numRowsAffected() == 1) {
    // A negative claimedBy skips the open-record check.
    if (claimedBy >= 0 && (to == kOut || to == kInRepair)) {
      // The vehicle's row is locked by the update: its open records are
      // final. Any open trip or repair but the new record refuses it, whatever
      // the status said ("04" included).
      const Kind kind = to == kOut ? Kind::Trip : Kind::Repair;
      const Kind otherKind = to == kOut ? Kind::Repair : Kind::Trip;
      for (const Kind k : {kind, otherKind}) {
        bool ok = false;
        // For the claimed kind the new record claimedBy is excluded; for the other kind -1 is
        // passed. Claiming kOut for trip 57 first looks for open trips other than 57, then for any
        // open repair.
        const OpenRecord other = openRecord(db, carId, k, k == kind ? claimedBy : -1, &ok);
        if (!ok) {
          m.message = db::failureMessage(db, failureMessage);
          return m;
        }
        if (other.key >= 0) {
          const Vehicle v = read(db, carId);
          m.message = openRefusal(v.plate, k, other, Action::Add);
          return m;
        }
      }
    }
    m.ok = true;
    return m;
  }
  // Claimed meanwhile (or gone): the refusal of what is there now.
  return refusedClaim(db, carId, failureMessage);
}

Move refusedClaim(const QSqlDatabase& db, qint64 carId, const QString& failureMessage) {
  Move m;
  const Vehicle v = read(db, carId);
  switch (v.outcome) {
    case Vehicle::Outcome::Found:
      m.message = refusal(v.status, v.plate);
      // Moved on again by another workstation since (back to "01", say).
      if (m.message.isEmpty()) m.message = movedMeanwhile(v.plate);
      break;
    case Vehicle::Outcome::NotFound: m.message = v.message; break;
    // A failed read falls back to the connection's failure message.
    default: m.message = db::failureMessage(db, failureMessage); break;
  }
  return m;
}

QString movedMeanwhile(const QString& plate) {
  return QStringLiteral("对不起，车牌号：") + plate.trimmed() +
         QStringLiteral(" 的状态已被其他用户更改,请刷新后再操作!");
}

bool set(const QSqlDatabase& db, qint64 carId, const QString& to, QString* error) {
  if (!db::inTransaction(db)) {
    if (error) *error = QStringLiteral("no transaction");
    return false;
  }
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=?"), {to, carId}, error)) return false;
  // Any count other than one is an error, a missing vehicle included.
  if (q.numRowsAffected() != 1) {
    if (error) *error = QStringLiteral("vehicle %1 not found").arg(carId);
    return false;
  }
  return true;
}

bool lockVehicle(const QSqlDatabase& db, qint64 carId, Vehicle* v) {
  if (!db::inTransaction(db)) return false;
  QSqlQuery q(db);
  // The select is passed through the connection dialect's lockingRows before it runs.
  if (!db::run(q, db::Dialect::of(db).lockingRows(kColumns + QStringLiteral("WHERE AutoID=?")), {carId})) return false;
  if (!q.next()) return false;
  if (v) *v = fromRow(q);
  return true;
}

OpenRecord openRecord(const QSqlDatabase& db, qint64 carId, Kind kind, qint64 except, bool* ok) {
  const bool trip = kind == Kind::Trip;
  const QString date = trip ? QStringLiteral("dtCCDate") : QStringLiteral("dtSXDate");
  // Trips count as open while dtSCDate is null and are dated by dtCCDate. Repairs count as open
  // while dtQCDate is null and are dated by dtSXDate. Undated records sort last.
  const QString sql =
      QStringLiteral("SELECT AutoID,%1 FROM %2 WHERE iCarID=? AND %3 IS NULL AND AutoID<>? "
                     "ORDER BY CASE WHEN %1 IS NULL THEN 1 ELSE 0 END,%1 DESC,AutoID DESC")
          .arg(date, trip ? QStringLiteral("tCSCB") : QStringLiteral("tWXB"),
               trip ? QStringLiteral("dtSCDate") : QStringLiteral("dtQCDate"));
  OpenRecord r;
  QSqlQuery q(db);
  const bool ran = db::run(q, sql, {carId, except});
  // *ok false means the statement failed. When nothing is open, r keeps its defaults.
  if (ok) *ok = ran;
  if (ran && q.next()) {
    r.key = q.value(0).toLongLong();
    r.when = dates::parse(q.value(1));
  }
  return r;
}

QString openRefusal(const QString& plate, Kind kind, const OpenRecord& open, Action action) {
  const bool trip = kind == Kind::Trip;
  QString t = QStringLiteral("对不起，车牌号：") + plate.trimmed() +
              (action == Action::Add ? QStringLiteral(" 已有") : QStringLiteral(" 另有")) +
              (trip ? QStringLiteral("未收车的出车记录") : QStringLiteral("未取车的维修记录"));
  // The time is added only for a valid date: trips show date and time, repairs only the date.
  if (open.when.isValid())
    t += trip ? QStringLiteral("（出车时间：") + open.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QStringLiteral("）")
              : QStringLiteral("（送修日期：") + open.when.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("）");
  switch (action) {
    case Action::Add: return t + QStringLiteral("，不能进行登记操作!");
    case Action::ClearReturn: return t + QStringLiteral("，不能删除收车信息!");
    case Action::ClearPickup: return t + QStringLiteral("，不能删除取车信息!");
  }
  return t;
}

bool settle(const QSqlDatabase& db, qint64 carId, const QString& none, qint64 exceptTrip, qint64 exceptRepair,
            QString* error) {
  // Settling requires the row lock, which in turn needs an open transaction.
  if (!lockVehicle(db, carId)) {
    if (error) *error = QStringLiteral("vehicle %1 not locked").arg(carId);
    return false;
  }
  bool ok = false;
  // An open trip outranks an open repair, so with both open the status becomes kOut, and with
  // neither it becomes none. ok is checked only after a miss, since a failed statement also
  // returns no key.
  if (openRecord(db, carId, Kind::Trip, exceptTrip, &ok).key >= 0) return set(db, carId, kOut, error);
  if (!ok) return false;
  if (openRecord(db, carId, Kind::Repair, exceptRepair, &ok).key >= 0) return set(db, carId, kInRepair, error);
  if (!ok) return false;
  return set(db, carId, none, error);
}

}  // namespace VehicleStatus
