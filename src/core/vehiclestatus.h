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
// The status agrees with the vehicle's open records (a trip without a return,
// a repair without a pick-up): a vehicle has at most one open record, a trip
// or a repair (never out and in repair at once), and every move that the records make is settled
// against what is still open (settle). Each move locks the record first and
// the vehicle's row next (lockVehicle), and reads the open records only
// under that lock: two workstations moving one vehicle take turns.
//
// The plate look-up of those forms (lookupPlate) finds the vehicle by plate
// and applies the same guard while adding. No widgets.
#include <QDateTime>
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
// fails or no transaction is open (the busy text when another program held
// the database). A vehicle found available again when read after a refused
// update (another workstation moved it meanwhile) is refused with
// movedMeanwhile(). With the new record's key (claimedBy), a vehicle that
// already has an open trip or an open repair (whatever its status says, "04"
// included) is refused too, with openRefusal(..., Action::Add) naming it.
Move claim(const QSqlDatabase& db, qint64 carId, const QString& to, const QString& failureMessage,
           qint64 claimedBy = -1);
// "对不起，车牌号：<plate> 的状态已被其他用户更改,请刷新后再操作!"
QString movedMeanwhile(const QString& plate);
// The refusal of a claim whose update found the vehicle not claimable: the
// vehicle read again, its status's refusal, movedMeanwhile() when another
// workstation has made it available again since, the plate's not-found text
// when it is gone, or failureMessage when the read fails. claim() ends so.
Move refusedClaim(const QSqlDatabase& db, qint64 carId, const QString& failureMessage);
// Sets the status whatever it is (a return, a pick-up, a cleared return or
// pick-up, a deleted open record). Exactly one row must change: a vehicle
// that is gone fails the move.
bool set(const QSqlDatabase& db, qint64 carId, const QString& to, QString* error = nullptr);

// ---- Open records ------------------------------------------------------------

enum class Kind { Trip, Repair };  // tCSCB without dtSCDate / tWXB without dtQCDate

struct OpenRecord {
  qint64 key = -1;  // -1: none
  QDateTime when;   // departure (trip) or send date (repair)
};

// Locks the vehicle's row until the transaction ends and reads it (*v).
// false when the statement fails, no transaction is open or the vehicle is gone.
bool lockVehicle(const QSqlDatabase& db, qint64 carId, Vehicle* v = nullptr);
// The vehicle's latest open record of a kind other than `except`; key -1
// when there is none. *ok false when the statement fails.
OpenRecord openRecord(const QSqlDatabase& db, qint64 carId, Kind kind, qint64 except, bool* ok);

// What the refused move would have done.
enum class Action { Add, ClearReturn, ClearPickup };
// The refusal naming the open record that a second one would join:
// "对不起，车牌号：<plate> 另有未收车的出车记录（出车时间：<when>），不能删除收车信息!"
// (未取车的维修记录, 送修日期 for a repair; "已有 …，不能进行登记操作!" when adding).
QString openRefusal(const QString& plate, Kind kind, const OpenRecord& open, Action action);

// Sets the status after a record moved, from the records still open: the
// vehicle's open trip gives "02", else its open repair "03", else `none`
// (the move's own status). Records `exceptTrip` / `exceptRepair` (the one
// being cleared) are not counted. Locks the vehicle first; false when a
// statement fails or the vehicle is gone.
bool settle(const QSqlDatabase& db, qint64 carId, const QString& none, qint64 exceptTrip, qint64 exceptRepair,
            QString* error = nullptr);

}  // namespace VehicleStatus
