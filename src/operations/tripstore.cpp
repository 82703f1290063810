#include "operations/tripstore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "core/costledger.h"
#include "core/vehiclestatus.h"
#include "database/dates.h"
#include "platform/pinyin.h"

namespace Trips {
namespace {

std::function<bool(const QString&)>& hook() {
  static std::function<bool(const QString&)> h;
  return h;
}
bool injected(const QString& step) { return hook() && hook()(step); }

Daily::Outcome fail(const QString& message) {
  Daily::Outcome o;
  o.message = message;
  return o;
}
Daily::Outcome done(qint64 key) {
  Daily::Outcome o;
  o.ok = true;
  o.key = key;
  return o;
}

const QString kTripFailure = QStringLiteral("更新出车表错误!");
const QString kRepairFailure = QStringLiteral("更新维修表错误!");

QVariant money(qint64 cents) { return static_cast<double>(cents) / 100.0; }

QString shortest(qint64 cents) {
  QString t = QString::number(static_cast<double>(cents) / 100.0, 'f', 2);
  while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
  return t;
}

QVariantMap rowOf(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db);
  QVariantMap m;
  if (!db::run(q, sql, binds) || !q.next()) return m;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) m.insert(rec.fieldName(i).toLower(), q.value(i));
  return m;
}

qint64 keyOf(const QSqlDatabase& db, const QString& sql, qint64 carId) {
  bool ok = false;
  const QVariant v = db::scalar(db, sql, {carId}, &ok);
  return ok && v.isValid() ? v.toLongLong() : -1;
}

}  // namespace

void setFailureHook(std::function<bool(const QString&)> h) { hook() = std::move(h); }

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
  q.finish();
  bool ok = false;
  const QVariant max = db::scalar(db, QStringLiteral("SELECT MAX(cCode) FROM tBase WHERE cCCode='17'"), {}, &ok);
  if (!ok) return r;
  r.code = max.isNull() || !max.isValid() ? QStringLiteral("0001")
                                          : QStringLiteral("%1").arg(max.toString().trimmed().toLongLong() + 1, 4, 10,
                                                                     QLatin1Char('0'));
  if (injected(QStringLiteral("reason"))) return r;
  r.ok = db::exec(db, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('17',?,?,?)"),
                  {r.code, t, Pinyin::initials(t)});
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

std::optional<qint64> lastReturnReading(const QSqlDatabase& db, qint64 carId, bool* ok) {
  bool good = false;
  const QVariant v = db::scalar(
      db, QStringLiteral("SELECT MAX(dSCLC) FROM tCSCB WHERE dtSCDate IS NOT NULL AND iCarID=?"), {carId}, &good);
  if (ok) *ok = good;
  if (!good || !v.isValid() || v.isNull()) return std::nullopt;
  return std::llround(v.toDouble() * 100.0);
}

std::optional<qint64> proposedReading(const QSqlDatabase& db, qint64 carId, qint64 initCents, bool* ok) {
  bool good = false;
  const auto last = lastReturnReading(db, carId, &good);
  if (ok) *ok = good;
  if (!good) return std::nullopt;
  return last ? *last : initCents;
}

QString departureRefusal(const QSqlDatabase& db, qint64 carId, qint64 cents) {
  const QString failure = QStringLiteral("打开出车表失败!");
  bool ok = false;
  const auto last = lastReturnReading(db, carId, &ok);
  if (!ok) return failure;
  if (last) {
    if (cents < *last) return QStringLiteral("出车里程不能小于上次收车里程：") + shortest(*last) + QStringLiteral("!");
    return {};
  }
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

qint64 latestOpenTrip(const QSqlDatabase& db, qint64 carId) {
  return keyOf(db,
               QStringLiteral("SELECT AutoID FROM tCSCB WHERE iCarID=? AND dtSCDate IS NULL "
                              "ORDER BY CASE WHEN dtCCDate IS NULL THEN 1 ELSE 0 END,dtCCDate DESC,AutoID DESC"),
               carId);
}

qint64 latestOpenRepair(const QSqlDatabase& db, qint64 carId) {
  return keyOf(db,
               QStringLiteral("SELECT AutoID FROM tWXB WHERE iCarID=? AND dtQCDate IS NULL "
                              "ORDER BY CASE WHEN dtSXDate IS NULL THEN 1 ELSE 0 END,dtSXDate DESC,AutoID DESC"),
               carId);
}

QString staffCodeByName(const QSqlDatabase& db, const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return {};
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT cPCode FROM tPerson WHERE cPName=? ORDER BY cPCode"), {t})) return {};
  if (!q.next()) return {};
  const QString code = q.value(0).toString().trimmed();
  return q.next() ? QString() : code;
}

Daily::Outcome recordReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId, bool first, const Return& r) {
  if (const QString refusal = db::textRefusal(QVariantList{r.place, r.memo}); !refusal.isEmpty()) return fail(refusal);
  db::Transaction tx(db);
  QSqlQuery u(db);
  if (!db::run(u, QStringLiteral("UPDATE tCSCB SET dtSCDate=?,dSCLC=?,cTFWZ=?,cMemo=? WHERE AutoID=?"),
               {dates::param(r.when), money(r.odometerCents), r.place.trimmed(), r.memo.trimmed(), tripKey}) ||
      injected(QStringLiteral("return")))
    return fail(kTripFailure);
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  if (first && (injected(QStringLiteral("return-status")) || !VehicleStatus::set(db, carId, VehicleStatus::kAvailable)))
    return fail(kTripFailure);
  if (!tx.commit()) return fail(kTripFailure);
  return done(tripKey);
}

Daily::Outcome clearReturn(const QSqlDatabase& db, qint64 tripKey, qint64 carId) {
  db::Transaction tx(db);
  QSqlQuery u(db);
  if (!db::run(u, QStringLiteral("UPDATE tCSCB SET dtSCDate=NULL,dSCLC=NULL,cTFWZ=NULL,cMemo=NULL WHERE AutoID=?"),
               {tripKey}) ||
      injected(QStringLiteral("return")))
    return fail(kTripFailure);
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  if (injected(QStringLiteral("return-status")) || !VehicleStatus::set(db, carId, VehicleStatus::kOut))
    return fail(kTripFailure);
  if (!tx.commit()) return fail(kTripFailure);
  return done(tripKey);
}

Daily::Outcome recordPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId, bool first, const Pickup& p) {
  if (const QString refusal = db::textRefusal(QVariantList{p.category, p.items, p.materials, p.memo, p.handler, p.unit});
      !refusal.isEmpty())
    return fail(refusal);
  db::Transaction tx(db);
  QSqlQuery u(db);
  if (!db::run(u,
               QStringLiteral("UPDATE tWXB SET cWXLB=?,dtQCDate=?,cWXXM=?,cSYCL=?,dMoney=?,cMemo=? WHERE AutoID=?"),
               {p.category.trimmed(), dates::param(p.date), p.items.trimmed(), p.materials.trimmed(), money(p.cents),
                p.memo.trimmed(), repairKey}) ||
      injected(QStringLiteral("pickup")))
    return fail(kRepairFailure);
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  if (first && (injected(QStringLiteral("pickup-status")) || !VehicleStatus::set(db, carId, VehicleStatus::kAvailable)))
    return fail(kRepairFailure);
  // One "F2" row per repair: updated when there, written when missing (a
  // first pick-up saved twice from two workstations keeps one row).
  const Ledger::Row row{repairKey, p.sendDate, QStringLiteral("F2"), p.cents, carId, p.handler.trimmed(),
                        p.unit.trimmed(), true};
  if (injected(QStringLiteral("pickup-ledger")) || !Ledger::update(db, row, QStringLiteral("F2"), false))
    return fail(Daily::ledgerFailure());
  if (!tx.commit()) return fail(kRepairFailure);
  return done(repairKey);
}

Daily::Outcome clearPickup(const QSqlDatabase& db, qint64 repairKey, qint64 carId) {
  db::Transaction tx(db);
  QSqlQuery u(db);
  if (!db::run(u,
               QStringLiteral("UPDATE tWXB SET dtQCDate=NULL,cWXLB=NULL,cWXXM=NULL,cSYCL=NULL,dMoney=NULL,cMemo=NULL "
                              "WHERE AutoID=?"),
               {repairKey}) ||
      injected(QStringLiteral("pickup")))
    return fail(kRepairFailure);
  if (u.numRowsAffected() < 1) return fail(Daily::goneMessage());
  if (injected(QStringLiteral("pickup-ledger")) || !Ledger::remove(db, QStringLiteral("F2"), repairKey))
    return fail(kRepairFailure);
  if (injected(QStringLiteral("pickup-status")) || !VehicleStatus::set(db, carId, VehicleStatus::kInRepair))
    return fail(kRepairFailure);
  if (!tx.commit()) return fail(kRepairFailure);
  return done(repairKey);
}

db::Stmt useSheetStatement(qint64 tripKey) {
  return {QStringLiteral("SELECT cCode AS 车牌号,dtCCDate AS 出车时间,cDriverName AS 驾驶员,cYCR AS 用车人,"
                         "cSXRY AS 随行人员,cCCYYName AS 出车原因,cCCSM AS 出车说明,cMDD AS 目的地,"
                         "dtYJHCDate AS 预计收车时间,dCCLC AS 出车里程,cPCSJ AS 派车时间,cDCodeName AS 用车部门,AutoID "
                         "FROM vrptCSCB WHERE AutoID=?"),
          {tripKey}};
}

}  // namespace Trips
