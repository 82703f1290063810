#pragma once
// A vehicle's status (tCar.cStatus): "01" available, "02" out on a trip,
// "03" in repair, "04" other. The dispatch and repair records move it, always
// inside the transaction of the record that causes the move (db::Transaction
// of the caller; every move here refuses to run outside one).
//
// Adding a trip or a repair claims the vehicle with one conditional update,
// ... WHERE AutoID=? AND cStatus NOT IN ('02','03'), that must change exactly
// one row: of two workstations adding for the same available vehicle at
// once, one claims it and the other gets the refusal text of the status it
// finds. Status "04" (and an empty status) passes.
//
// The plate look-up of those forms (lookupPlate) finds the vehicle by plate
// and applies the same guard while adding. No widgets.
#include <QSqlDatabase>
#include <QString>

namespace VehicleStatus {

inline const QString kAvailable = QStringLiteral("01");
inline const QString kOut = QStringLiteral("02");
inline const QString kInRepair = QStringLiteral("03");

// The refusal for a vehicle that is out ("02") or in repair ("03"):
// "对不起，车牌号：<plate> 当前处于出车状态,不存进行登记操作!" (or 维修状态);
// empty for every other status.
QString refusal(const QString& status, const QString& plate);

struct Vehicle {
  enum class Outcome { Found, NotFound, Refused, Failed };
  Outcome outcome = Outcome::NotFound;
  qint64 key = -1;
  QString plate;
  QString status;
  qint64 initCents = 0;  // dInit, the initial odometer reading, in hundredths
  QString message;       // the text to show when not Found
};

// The plate look-up: the typed text (trimmed, bound) as a part of a plate, an
// equal plate first, then in plate order. Not found: "对不起，您输入的车牌号不存在!";
// failure: "打开车辆表失败!"; adding: a vehicle out or in repair is Refused
// with refusal().
Vehicle lookupPlate(const QSqlDatabase& db, const QString& text, bool adding);
// The vehicle of a key, read now (status, plate, dInit); NotFound when gone.
Vehicle read(const QSqlDatabase& db, qint64 carId);

struct Move {
  bool ok = false;
  QString message;  // the refusal or failure when not ok
};

// Claims an available vehicle for a new trip ("02") or repair ("03"): the
// conditional update above. Refused (with refusal() of the status found) when
// the vehicle is out or in repair by now; failureMessage when the statement
// fails or no transaction is open.
Move claim(const QSqlDatabase& db, qint64 carId, const QString& to, const QString& failureMessage);
// Sets the status whatever it is (a return, a pick-up, a cleared return or
// pick-up, a deleted open record). Exactly one row must change: a vehicle
// that is gone fails the move.
bool set(const QSqlDatabase& db, qint64 carId, const QString& to, QString* error = nullptr);

}  // namespace VehicleStatus
