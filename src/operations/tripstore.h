#pragma once
// The statements and rules of trips (tCSCB) and repairs (tWXB) beyond the
// daily record kit: the dispatch reason found or created, the departure
// odometer proposal and check, the return and the pick-up (record, change,
// clear) with their status moves and the repair's ledger row, the rows the
// return and pick-up dialogs are loaded from, and the vehicle-use sheet's
// statement. No widgets; every write runs in one transaction of its own and
// moves the vehicle's status inside it (core/vehiclestatus.h); a transaction
// that cannot begin writes nothing and the move fails with db::busyText()
// when another program held the database.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "core/dailystore.h"
#include "database/sql.h"

namespace Trips {

// ---- Dispatch reason (dictionary category "17") -------------------------

struct Reason {
  bool ok = false;  // the trip may be saved with it
  QString code;     // the code found or created (kept even when its creation failed)
  bool created = false;
};
// The trimmed name, bound and compared whole (ignoring case like every name):
// the code of the first equal name; none: the next four-digit code ("0001"
// for the first) is created at once with the name's pinyin initials. An empty
// name: ok with no code.
Reason resolveReason(const QSqlDatabase& db, const QString& name);
// The notices when the creation failed: the quick form's (the save goes on)
// and the dispatch form's question.
QString reasonFailureNotice(const QString& name);
QString reasonFailureQuestion(const QString& name);

// ---- Departure odometer -------------------------------------------------

// The highest return reading of the vehicle's returned trips (hundredths);
// nullopt without one. *ok false when the statement fails.
std::optional<qint64> lastReturnReading(const QSqlDatabase& db, qint64 carId, bool* ok);
// The proposal on leaving the plate: the last return reading, else dInit.
std::optional<qint64> proposedReading(const QSqlDatabase& db, qint64 carId, qint64 initCents, bool* ok);
// The check of a new trip's departure reading, read now (dInit and the
// returns of the vehicle): the refusal text, empty when it passes;
// "打开出车表失败!" when the statements fail.
QString departureRefusal(const QSqlDatabase& db, qint64 carId, qint64 cents);

// ---- Rows the dialogs are loaded from -----------------------------------

// A row of vCSCB (trip) or vWXB (repair) by key; empty when gone or failed.
QVariantMap tripRow(const QSqlDatabase& db, qint64 tripKey);
QVariantMap repairRow(const QSqlDatabase& db, qint64 repairKey);
// The vehicle's latest open trip / repair (latest date, then key); -1: none
// (*ok false when the statement failed).
qint64 latestOpenTrip(const QSqlDatabase& db, qint64 carId, bool* ok = nullptr);
qint64 latestOpenRepair(const QSqlDatabase& db, qint64 carId, bool* ok = nullptr);
// The staff code of a handler's name: the one tPerson row of that exact
// name; empty when none or several match.
QString staffCodeByName(const QSqlDatabase& db, const QString& name);

// ---- Return --------------------------------------------------------------

// Every move below locks the record first and then its vehicle, and decides
// by the record as stored (carId names the vehicle the dialog shows; the
// record's own vehicle is the one moved). A record deleted meanwhile is
// refused with Daily::goneMessage().

struct Return {
  QDateTime when;
  qint64 odometerCents = 0;
  QString place;
  QString memo;
};
// Records the return of a trip. The first return (first) needs an open trip
// ("对不起,该出车记录已被其他用户收车,请刷新后再操作!" otherwise) and makes the
// vehicle available ("01"), or leaves it in repair ("03") when it has an open
// repair. A changed return needs a returned trip ("…的收车信息已被其他用户删除…"
// otherwise) and moves no status.
Daily::Outcome recordReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId, bool first, const Return& r);
// Clears a recorded return: the trip is open again, the vehicle out ("02").
// Refused while the vehicle has another open trip or an open repair
// (VehicleStatus::openRefusal names it).
Daily::Outcome clearReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId);

// ---- Pick-up -------------------------------------------------------------

struct Pickup {
  QDate date;
  QString category;   // dictionary "09" code
  QString items;
  QString materials;
  qint64 cents = 0;
  QString memo;
  QDate sendDate;     // the ledger row's date
  QString handler;    // the ledger row's staff code
  QString unit;       // the repair shop's code
};
// Records the pick-up of a repair and its ledger row "F2" (one row per
// repair: written when missing, else updated). The first pick-up needs an
// open repair ("对不起,该维修记录已被其他用户取车,请刷新后再操作!" otherwise) and
// makes the vehicle available ("01"), or leaves it out ("02") when it has an
// open trip; a changed pick-up needs a recorded one and moves no status.
Daily::Outcome recordPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId, bool first, const Pickup& p);
// Clears a recorded pick-up: its columns NULL, the "F2" row deleted, the
// vehicle in repair ("03"). Refused while the vehicle has another open
// repair or an open trip.
Daily::Outcome clearPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId);

// ---- The vehicle-use sheet -------------------------------------------------

// The sheet's one row for a trip, with the template's field names: 车牌号,
// 出车时间, 驾驶员, 用车人, 随行人员, 出车原因, 出车说明, 目的地, 预计收车时间,
// 出车里程, 派车时间, 用车部门, AutoID.
db::Stmt useSheetStatement(qint64 tripKey);

// Tests: a failure injected at a named step ("return", "return-status",
// "pickup", "pickup-status", "pickup-ledger", "reason").
void setFailureHook(std::function<bool(const QString& step)> hook);

}  // namespace Trips
