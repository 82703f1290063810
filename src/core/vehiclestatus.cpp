#include "core/vehiclestatus.h"

#include <QSqlQuery>
#include <cmath>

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
  if (s == kOut)
    return QStringLiteral("对不起，车牌号：") + plate.trimmed() + QStringLiteral(" 当前处于出车状态,不存进行登记操作!");
  if (s == kInRepair)
    return QStringLiteral("对不起，车牌号：") + plate.trimmed() + QStringLiteral(" 当前处于维修状态,不存进行登记操作!");
  return {};
}

Vehicle lookupPlate(const QSqlDatabase& db, const QString& text, bool adding) {
  const QString t = text.trimmed();
  QSqlQuery q(db);
  if (!db::run(q,
               kColumns + QStringLiteral("WHERE cCode LIKE ?") + db::likeEscape() +
                   QStringLiteral(" ORDER BY CASE WHEN cCode=? THEN 0 ELSE 1 END,cCode,AutoID"),
               {db::containsPattern(t), t}))
    return failed(Vehicle::Outcome::Failed, QStringLiteral("打开车辆表失败!"));
  if (!q.next()) return failed(Vehicle::Outcome::NotFound, QStringLiteral("对不起，您输入的车牌号不存在!"));
  Vehicle v = fromRow(q);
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

Move claim(const QSqlDatabase& db, qint64 carId, const QString& to, const QString& failureMessage) {
  Move m;
  if (!db::inTransaction(db)) {
    m.message = failureMessage;
    return m;
  }
  QSqlQuery q(db);
  if (!db::run(q,
               QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=? AND COALESCE(TRIM(cStatus),'') NOT IN ('02','03')"),
               {to, carId})) {
    m.message = failureMessage;
    return m;
  }
  if (q.numRowsAffected() == 1) {
    m.ok = true;
    return m;
  }
  // Claimed meanwhile (or gone): the refusal of what is there now.
  const Vehicle v = read(db, carId);
  m.message = v.outcome == Vehicle::Outcome::Found ? refusal(v.status, v.plate) : failureMessage;
  if (m.message.isEmpty()) m.message = failureMessage;
  return m;
}

bool set(const QSqlDatabase& db, qint64 carId, const QString& to, QString* error) {
  if (!db::inTransaction(db)) {
    if (error) *error = QStringLiteral("no transaction");
    return false;
  }
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=?"), {to, carId}, error)) return false;
  if (q.numRowsAffected() != 1) {
    if (error) *error = QStringLiteral("vehicle %1 not found").arg(carId);
    return false;
  }
  return true;
}

}  // namespace VehicleStatus
