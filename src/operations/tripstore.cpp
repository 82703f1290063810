/*
 * Runs the trip (tCSCB) and repair (tWXB) statements: finding or creating dispatch reasons in
 * tBase category 17, checking a departure reading against the last return or dInit, loading dialog
 * rows and open-record keys, and recording or clearing returns and pick-ups. Each of the four
 * writers opens its own db::Transaction, locks the record with lockRecord, judges by the stored
 * state rather than by the caller's first flag or carId, updates the row, moves the vehicle with
 * VehicleStatus::settle and commits last. The clears call secondOpen after locking and before
 * updating. A hook set through setFailureHook can fail a named step, which then returns like a
 * failed statement.
 */
#include "operations/tripstore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "core/costledger.h"
#include "core/vehiclestatus.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/dialect.h"
#include "platform/pinyin.h"

namespace Trips {
namespace {

// A function-local static, so the hook is built on first use; it stays empty until setFailureHook
// assigns one.
std::function<bool(const QString&)>& hook() {
  static std::function<bool(const QString&)> h;
  return h;
}
// True only when a hook is set and it answers true for this step name; with no hook no step is
// ever failed.
bool injected(const QString& step) { return hook() && hook()(step); }

// Carries only the message; ok and key keep the defaults of Daily::Outcome.
Daily::Outcome fail(const QString& message) {
  Daily::Outcome o;
  o.message = message;
  return o;
}
// The success outcome; each writer passes back the key it was called with.
Daily::Outcome done(qint64 key) {
  Daily::Outcome o;
  o.ok = true;
  o.key = key;
  return o;
}

const QString kTripFailure = QStringLiteral("更新出车表错误!");
const QString kRepairFailure = QStringLiteral("更新维修表错误!");

QVariant money(qint64 cents) { return db::money::param(cents); }

QString shortest(qint64 cents) { return db::money::shortest(cents); }

// Reads only the first row. Field names are lowercased, so callers look columns up in lower case
// whatever case the driver reports. A failed statement and a missing row both give an empty map.
QVariantMap rowOf(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db);
  QVariantMap m;
  if (!db::run(q, sql, binds) || !q.next()) return m;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) m.insert(rec.fieldName(i).toLower(), q.value(i));
  return m;
}

// Gives -1 for a failed statement, no row or a NULL key; *ok tells a failure apart, so -1 with *ok
// true means the vehicle has no such record.
qint64 keyOf(const QSqlDatabase& db, const QString& sql, qint64 carId, bool* ok) {
  bool good = false;
  const QVariant v = db::scalar(db, sql, {carId}, &good);
  if (ok) *ok = good;
  return good && v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

}  // namespace

void setFailureHook(std::function<bool(const QString&)> h) { hook() = std::move(h); }

// An empty or blank name needs no code and queries nothing. When several entries share the name,
// ORDER BY cCode returns the lowest code.
Reason resolveReason(const QSqlDatabase& db, const QString& name) {
  Reason r;
  const QString t = name.trimmed();
  if (t.isEmpty()) {
    r.ok = true;
    return r;
  }
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT cCode FROM tBase WHERE cCCode='17' AND cName=? ORDER BY cCode"), {t})) return r;
  if (q.next()) {
    r.code = q.value(0).toString().trimmed();
    r.ok = true;
    return r;
  }
  // Releases the lookup's result set before the next statement runs on the same connection.
  q.finish();
  bool ok = false;
  const QVariant max = db::scalar(db, QStringLiteral("SELECT MAX(cCode) FROM tBase WHERE cCCode='17'"), {}, &ok);
  if (!ok) return r;
  // The next code is the numeric maximum plus one, zero-padded to four digits: a maximum of "0042"
  // gives "0043", and an empty category gives "0001".
  r.code = max.isNull() || !max.isValid() ? QStringLiteral("0001")
                                          : QStringLiteral("%1").arg(max.toString().trimmed().toLongLong() + 1, 4, 10,
                                                                     QLatin1Char('0'));
  // An injected failure returns here with the code set but ok and created false, the same shape as
  // a failed insert, so the callers' notice paths can be driven.
  if (injected(QStringLiteral("reason"))) return r;
  r.ok = db::exec(db, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('17',?,?,?)"),
                  {r.code, t, Pinyin::initials(t)});
  // created is true only for a code inserted now, never for one that was found.
  r.created = r.ok;
  return r;
}

QString reasonFailureNotice(const QString& name) {
  const QString t = name.trimmed();
  return QStringLiteral("创建基础表出车原因：\"") + t + QStringLiteral("\" 失败\r\n提示：出车原因 \"") + t +
         QStringLiteral("\" 可能不能保存！");
}

QString reasonFailureQuestion(const QString& name) {
  const QString t = name.trimmed();
  return QStringLiteral("创建基础表出车原因：\"") + t + QStringLiteral("\" 失败,是否保存数据?\r\n提示：出车原因 \"") + t +
         QStringLiteral("\" 可能不能保存！");
}

// Only returned trips count, those with dtSCDate set. The stored reading is turned into hundredths
// by rounding: 1234.567 becomes 123457. The result is nullopt both when no trip is returned and
// when the statement fails; *ok separates the two.
std::optional<qint64> lastReturnReading(const QSqlDatabase& db, qint64 carId, bool* ok) {
  bool good = false;
  const QVariant v = db::scalar(
      db, QStringLiteral("SELECT MAX(dSCLC) FROM tCSCB WHERE dtSCDate IS NOT NULL AND iCarID=?"), {carId}, &good);
  if (ok) *ok = good;
  if (!good || !v.isValid() || v.isNull()) return std::nullopt;
  return std::llround(v.toDouble() * 100.0);
}

// nullopt only when the statement failed; a vehicle with no returned trip gets initCents.
std::optional<qint64> proposedReading(const QSqlDatabase& db, qint64 carId, qint64 initCents, bool* ok) {
  bool good = false;
  const auto last = lastReturnReading(db, carId, &good);
  if (ok) *ok = good;
  if (!good) return std::nullopt;
  return last ? *last : initCents;
}

// When a returned trip exists, its reading is the only bound and dInit is not read; dInit bounds
// only a vehicle never returned. Equal readings pass: with a last return of 1200050 hundredths,
// 1200050 passes and 1200000 is refused, with that reading quoted in the text.
QString departureRefusal(const QSqlDatabase& db, qint64 carId, qint64 cents) {
  const QString failure = QStringLiteral("打开出车表失败!");
  bool ok = false;
  const auto last = lastReturnReading(db, carId, &ok);
  if (!ok) return failure;
  if (last) {
    if (cents < *last) return QStringLiteral("出车里程不能小于上次收车里程：") + shortest(*last) + QStringLiteral("!");
    return {};
  }
  // Read only when no trip has been returned yet; its failure gives the same failure text as a
  // failed return query.
  const VehicleStatus::Vehicle v = VehicleStatus::read(db, carId);
  if (v.outcome == VehicleStatus::Vehicle::Outcome::Failed) return failure;
  if (cents < v.initCents) return QStringLiteral("出车里程不能小于初始里程：") + shortest(v.initCents) + QStringLiteral("!");
  return {};
}

QVariantMap tripRow(const QSqlDatabase& db, qint64 tripKey) {
  return rowOf(db, QStringLiteral("SELECT * FROM vCSCB WHERE AutoID=?"), {tripKey});
}

QVariantMap repairRow(const QSqlDatabase& db, qint64 repairKey) {
  return rowOf(db, QStringLiteral("SELECT * FROM vWXB WHERE AutoID=?"), {repairKey});
}

// Open means no return date. Trips with a departure date come first, newest date first and then
// highest AutoID; open trips without a date come last. keyOf takes the first row.
qint64 latestOpenTrip(const QSqlDatabase& db, qint64 carId, bool* ok) {
  return keyOf(db,
               QStringLiteral("SELECT AutoID FROM tCSCB WHERE iCarID=? AND dtSCDate IS NULL "
                              "ORDER BY CASE WHEN dtCCDate IS NULL THEN 1 ELSE 0 END,dtCCDate DESC,AutoID DESC"),
               carId, ok);
}

// Same ordering as for trips, by the send date dtSXDate; a repair with no pick-up date is open.
qint64 latestOpenRepair(const QSqlDatabase& db, qint64 carId, bool* ok) {
  return keyOf(db,
               QStringLiteral("SELECT AutoID FROM tWXB WHERE iCarID=? AND dtQCDate IS NULL "
                              "ORDER BY CASE WHEN dtSXDate IS NULL THEN 1 ELSE 0 END,dtSXDate DESC,AutoID DESC"),
               carId, ok);
}

// A blank name or a failed statement gives an empty code, as does a name held by more than one
// person: a second row makes the match ambiguous.
QString staffCodeByName(const QSqlDatabase& db, const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return {};
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT cPCode FROM tPerson WHERE cPName=? ORDER BY cPCode"), {t})) return {};
  if (!q.next()) return {};
  const QString code = q.value(0).toString().trimmed();
  return q.next() ? QString() : code;
}

namespace {

const QString kAlreadyReturned = QStringLiteral("对不起,该出车记录已被其他用户收车,请刷新后再操作!");
const QString kReturnCleared = QStringLiteral("对不起,该出车记录的收车信息已被其他用户删除,请刷新后再操作!");
const QString kAlreadyPicked = QStringLiteral("对不起,该维修记录已被其他用户取车,请刷新后再操作!");
const QString kPickupCleared = QStringLiteral("对不起,该维修记录的取车信息已被其他用户删除,请刷新后再操作!");

// A trip or repair as stored, locked until the transaction ends: its vehicle
// and whether its return / pick-up is recorded.
struct Stored {
  // ran is false when the locking statement failed and found is false when the key has no row;
  // carId and closed are read only when found.
  bool ran = false;
  bool found = false;
  qint64 carId = -1;
  bool closed = false;
};
// The dialect wraps the select so that it locks the row, and the caller must already hold its
// transaction for the lock to last until commit. closed means the return or pick-up date is not
// NULL.
Stored lockRecord(const QSqlDatabase& db, VehicleStatus::Kind kind, qint64 key) {
  const bool trip = kind == VehicleStatus::Kind::Trip;
  Stored st;
  QSqlQuery q(db);
  st.ran = db::run(q,
                   db::Dialect::of(db).lockingRows(
                       trip ? QStringLiteral("SELECT iCarID,dtSCDate FROM tCSCB WHERE AutoID=?")
                            : QStringLiteral("SELECT iCarID,dtQCDate FROM tWXB WHERE AutoID=?")),
                   {key});
  if (st.ran && q.next()) {
    st.found = true;
    st.carId = q.value(0).toLongLong();
    st.closed = !q.value(1).isNull();
  }
  return st;
}

// Refuses a clear that would reopen a record while the vehicle has another
// open record: a second one of the kind, or one of the other kind (a vehicle
// is never out and in repair at once). Empty when none, else the refusal
// naming the open record (the failure, or the busy text, when a statement fails).
QString secondOpen(const QSqlDatabase& db, qint64 carId, VehicleStatus::Kind kind, qint64 key,
                   const QString& failure) {
  using VehicleStatus::Kind;
  VehicleStatus::Vehicle v;
  // Locks the vehicle row, which also supplies the plate for the refusal, before any record is
  // counted; a failure gives the text from db::failureMessage.
  if (!VehicleStatus::lockVehicle(db, carId, &v)) return db::failureMessage(db, failure);
  const auto action =
      kind == Kind::Trip ? VehicleStatus::Action::ClearReturn : VehicleStatus::Action::ClearPickup;
  const Kind otherKind = kind == Kind::Trip ? Kind::Repair : Kind::Trip;
  for (const Kind k : {kind, otherKind}) {
    bool ok = false;
    // For the record's own kind its key is passed, so only a second open record counts; for the
    // other kind -1 is passed and any open record refuses.
    const VehicleStatus::OpenRecord open = VehicleStatus::openRecord(db, carId, k, k == kind ? key : -1, &ok);
    if (!ok) return db::failureMessage(db, failure);
    // The same kind is checked first, so when both kinds are open the refusal names the second
    // record of the same kind.
    if (open.key >= 0) return VehicleStatus::openRefusal(v.plate, k, open, action);
  }
  return {};
}

}  // namespace

Daily::Outcome recordReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId, bool first, const Return& r) {
  Q_UNUSED(carId);  // the trip's stored vehicle moves
  // Text fields are checked before the transaction opens, so a refusal touches nothing.
  if (const QString refusal = db::textRefusal(QVariantList{r.place, r.memo}); !refusal.isEmpty()) return fail(refusal);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, kTripFailure));
  // What is stored decides, not what the dialog was opened with: a return
  // recorded by another workstation meanwhile is not overwritten as a first
  // return, nor is a cleared one changed as if it were recorded.
  const Stored st = lockRecord(db, VehicleStatus::Kind::Trip, tripKey);
  if (!st.ran) return fail(db::failureMessage(db, kTripFailure));
  if (!st.found) return fail(Daily::goneMessage());
  if (first && st.closed) return fail(kAlreadyReturned);
  if (!first && !st.closed) return fail(kReturnCleared);
  QSqlQuery u(db);
  if (!db::run(u, QStringLiteral("UPDATE tCSCB SET dtSCDate=?,dSCLC=?,cTFWZ=?,cMemo=? WHERE AutoID=?"),
               {dates::param(r.when), money(r.odometerCents), r.place.trimmed(), r.memo.trimmed(), tripKey}) ||
      injected(QStringLiteral("return")))
    return fail(db::failureMessage(db, kTripFailure));
  // Zero affected rows after a successful lock is treated as a deleted record.
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  // The first return makes the vehicle available, unless it is in repair by now.
  if (first && (injected(QStringLiteral("return-status")) ||
                !VehicleStatus::settle(db, st.carId, VehicleStatus::kAvailable, tripKey, -1)))
    return fail(db::failureMessage(db, kTripFailure));
  // Committing is the last step; every earlier failure returns before it.
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, kTripFailure));
  return done(tripKey);
}

Daily::Outcome clearReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId) {
  Q_UNUSED(carId);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, kTripFailure));
  // Only a recorded return can be cleared; an open trip is refused with kReturnCleared.
  const Stored st = lockRecord(db, VehicleStatus::Kind::Trip, tripKey);
  if (!st.ran) return fail(db::failureMessage(db, kTripFailure));
  if (!st.found) return fail(Daily::goneMessage());
  if (!st.closed) return fail(kReturnCleared);
  // One open record per vehicle: not while a later trip is out or a repair open.
  if (const QString refused = secondOpen(db, st.carId, VehicleStatus::Kind::Trip, tripKey, kTripFailure);
      !refused.isEmpty())
    return fail(refused);
  QSqlQuery u(db);
  // All four return columns are cleared together, so the trip reads as never returned.
  if (!db::run(u, QStringLiteral("UPDATE tCSCB SET dtSCDate=NULL,dSCLC=NULL,cTFWZ=NULL,cMemo=NULL WHERE AutoID=?"),
               {tripKey}) ||
      injected(QStringLiteral("return")))
    return fail(db::failureMessage(db, kTripFailure));
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  // Out again, unless an open repair keeps the vehicle in repair.
  if (injected(QStringLiteral("return-status")) ||
      !VehicleStatus::settle(db, st.carId, VehicleStatus::kOut, tripKey, -1))
    return fail(db::failureMessage(db, kTripFailure));
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, kTripFailure));
  return done(tripKey);
}

Daily::Outcome recordPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId, bool first, const Pickup& p) {
  Q_UNUSED(carId);  // the repair's stored vehicle moves
  // All six text fields are checked before the transaction begins.
  if (const QString refusal = db::textRefusal(QVariantList{p.category, p.items, p.materials, p.memo, p.handler, p.unit});
      !refusal.isEmpty())
    return fail(refusal);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, kRepairFailure));
  const Stored st = lockRecord(db, VehicleStatus::Kind::Repair, repairKey);
  if (!st.ran) return fail(db::failureMessage(db, kRepairFailure));
  if (!st.found) return fail(Daily::goneMessage());
  if (first && st.closed) return fail(kAlreadyPicked);
  if (!first && !st.closed) return fail(kPickupCleared);
  // The repair kind read with its lock: a delete of it sees this repair, or
  // this finds the kind gone.
  const Daily::Reference kind =
      Daily::dictionaryItem("cWXLB", "09", QStringLiteral("对不起，您输入的维修类别不存在!"));
  // Any non-empty text from holdReference ends the pick-up before the update runs.
  if (const QString gone = Daily::holdReference(db, kind, p.category, kRepairFailure); !gone.isEmpty())
    return fail(gone);
  QSqlQuery u(db);
  if (!db::run(u,
               QStringLiteral("UPDATE tWXB SET cWXLB=?,dtQCDate=?,cWXXM=?,cSYCL=?,dMoney=?,cMemo=? WHERE AutoID=?"),
               {p.category.trimmed(), dates::param(p.date), p.items.trimmed(), p.materials.trimmed(), money(p.cents),
                p.memo.trimmed(), repairKey}) ||
      injected(QStringLiteral("pickup")))
    return fail(db::failureMessage(db, kRepairFailure));
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  // The first pick-up makes the vehicle available, unless it is out by now;
  // a changed pick-up moves nothing.
  if (first && (injected(QStringLiteral("pickup-status")) ||
                !VehicleStatus::settle(db, st.carId, VehicleStatus::kAvailable, -1, repairKey)))
    return fail(db::failureMessage(db, kRepairFailure));
  // One "F2" row per repair: updated when there, written when missing.
  const Ledger::Row row{repairKey, p.sendDate, QStringLiteral("F2"), p.cents, st.carId, p.handler.trimmed(),
                        p.unit.trimmed(), true};
  // A ledger failure reports Daily::ledgerFailure() rather than the repair-table text.
  if (injected(QStringLiteral("pickup-ledger")) || !Ledger::update(db, row, QStringLiteral("F2"), false))
    return fail(db::failureMessage(db, Daily::ledgerFailure()));
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, kRepairFailure));
  return done(repairKey);
}

Daily::Outcome clearPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId) {
  Q_UNUSED(carId);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, kRepairFailure));
  const Stored st = lockRecord(db, VehicleStatus::Kind::Repair, repairKey);
  if (!st.ran) return fail(db::failureMessage(db, kRepairFailure));
  if (!st.found) return fail(Daily::goneMessage());
  if (!st.closed) return fail(kPickupCleared);
  // One open record per vehicle: not while a later repair is open or a trip out.
  if (const QString refused = secondOpen(db, st.carId, VehicleStatus::Kind::Repair, repairKey, kRepairFailure);
      !refused.isEmpty())
    return fail(refused);
  QSqlQuery u(db);
  if (!db::run(u,
               QStringLiteral("UPDATE tWXB SET dtQCDate=NULL,cWXLB=NULL,cWXXM=NULL,cSYCL=NULL,dMoney=NULL,cMemo=NULL "
                              "WHERE AutoID=?"),
               {repairKey}) ||
      injected(QStringLiteral("pickup")))
    return fail(db::failureMessage(db, kRepairFailure));
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  // The F2 row goes with the pick-up: it is removed after the columns are cleared and before the
  // status moves, all in this transaction.
  if (injected(QStringLiteral("pickup-ledger")) || !Ledger::remove(db, QStringLiteral("F2"), repairKey))
    return fail(db::failureMessage(db, kRepairFailure));
  // In repair again, unless the vehicle is out on a trip meanwhile.
  if (injected(QStringLiteral("pickup-status")) ||
      !VehicleStatus::settle(db, st.carId, VehicleStatus::kInRepair, -1, repairKey))
    return fail(db::failureMessage(db, kRepairFailure));
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, kRepairFailure));
  return done(repairKey);
}

// The column aliases are the template's field names. The statement is only returned here;
// UseSheet::print runs it.
db::Stmt useSheetStatement(qint64 tripKey) {
  return {QStringLiteral("SELECT cCode AS 车牌号,dtCCDate AS 出车时间,cDriverName AS 驾驶员,cYCR AS 用车人,"
                         "cSXRY AS 随行人员,cCCYYName AS 出车原因,cCCSM AS 出车说明,cMDD AS 目的地,"
                         "dtYJHCDate AS 预计收车时间,dCCLC AS 出车里程,cPCSJ AS 派车时间,cDCodeName AS 用车部门,AutoID "
                         "FROM vrptCSCB WHERE AutoID=?"),
          {tripKey}};
}

}  // namespace Trips
