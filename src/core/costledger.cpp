/*
 * Writes rows of the tFYMX cost ledger. insert, update and remove each first ask inside() whether
 * the connection is in a transaction and refuse otherwise, then run one parameterized statement.
 * update falls back to insert when no row matched, so it also repairs a record whose ledger row is
 * missing. Amounts go through db::money::param and dates through dates::param, which decide their
 * stored form.
 */
#include "core/costledger.h"

#include <QSqlQuery>

#include "database/dates.h"
#include "database/money.h"
#include "database/sql.h"

namespace Ledger {
namespace {

bool inside(const QSqlDatabase& db, QString* error) {
  if (db::inTransaction(db)) return true;
  // *error is set only on refusal; inside a transaction it is left alone.
  if (error) *error = QStringLiteral("cost ledger written outside a transaction");
  return false;
}

QVariant money(qint64 cents) { return db::money::param(cents); }

}  // namespace

bool insert(const QSqlDatabase& db, const Row& r, QString* error) {
  if (!inside(db, error)) return false;
  // When writesUnit is false, cDWBH is left out of the column list entirely instead of being
  // written as empty.
  if (r.writesUnit)
    return db::exec(db,
                    QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                                   "VALUES (?,?,?,?,?,?,?)"),
                    {r.pid, dates::param(r.date), r.kind, money(r.cents), r.carId, r.handler, r.unit}, error);
  return db::exec(db, QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler) VALUES (?,?,?,?,?,?)"),
                  {r.pid, dates::param(r.date), r.kind, money(r.cents), r.carId, r.handler}, error);
}

bool update(const QSqlDatabase& db, const Row& r, const QVariant& storedKind, bool keepHandler, QString* error) {
  if (!inside(db, error)) return false;
  QString sql = QStringLiteral("UPDATE tFYMX SET dtDate=?,dMoney=?,cFB=?");
  QVariantList binds{dates::param(r.date), money(r.cents), r.kind};
  if (!keepHandler) {
    sql += QStringLiteral(",cHandler=?");
    binds << r.handler;
  }
  if (r.writesUnit) {
    sql += QStringLiteral(",cDWBH=?");
    binds << r.unit;
  }
  // IS NOT DISTINCT FROM lets a NULL storedKind find a NULL cFB, which "=" never would. The row is
  // found by its old kind while "cFB=?" sets the new one, so a changed fee category updates in
  // place.
  sql += QStringLiteral(" WHERE iPID=? AND cFB IS NOT DISTINCT FROM ?");
  binds << r.pid << storedKind;
  QSqlQuery q(db);
  if (!db::run(q, sql, binds, error)) return false;
  if (q.numRowsAffected() > 0) return true;
  // No ledger row for the record (written before the ledger existed, or
  // removed by hand): write it now.
  return insert(db, r, error);
}

bool remove(const QSqlDatabase& db, const QVariant& kind, qint64 pid, QString* error) {
  if (!inside(db, error)) return false;
  // The kind is matched as in update, so a NULL kind deletes the row whose cFB is NULL.
  return db::exec(db, QStringLiteral("DELETE FROM tFYMX WHERE cFB IS NOT DISTINCT FROM ? AND iPID=?"), {kind, pid}, error);
}

}  // namespace Ledger
