#include "operations/incomestore.h"

#include <QSqlQuery>

#include "database/dates.h"
#include "database/money.h"

namespace Income {
namespace {
QVariant money(qint64 cents) { return db::money::param(cents); }
QVariantList binds(const Values& v) {
  return {dates::param(v.date), v.kind, money(v.cents), v.handler, dates::param(v.handled), v.unit, v.driver,
          money(v.commission), v.memo};
}
}  // namespace

db::Stmt gridStatement(const QString& carKey) {
  db::Stmt s;
  s.sql = QStringLiteral(
      "SELECT a.AutoID,a.iCarID,a.dtDate,a.cFB,a.dMoney,a.cHandler,a.JBDT,a.cDWBH,a.Driver,a.DriverSR,a.cMemo,b.cCode,"
      "c.cName AS SJNC,d.cPName AS ZYNC,e.cName AS DWNC,f.cName AS FBNC "
      "FROM tInMoney a LEFT OUTER JOIN tCar b ON a.iCarID=b.AutoID "
      "LEFT OUTER JOIN tDriver c ON a.Driver=c.cCode "
      "LEFT OUTER JOIN tPerson d ON a.cHandler=d.cPCode "
      "LEFT OUTER JOIN tUnit e ON a.cDWBH=e.cCode AND e.cLB='05' "
      "LEFT OUTER JOIN tBase f ON a.cFB=f.cCode AND f.cCCode='13'");
  const QString k = carKey.trimmed();
  if (!k.isEmpty()) {
    bool ok = false;
    const qint64 id = k.toLongLong(&ok);
    s.sql += QStringLiteral(" WHERE a.iCarID=?");
    s.binds = {ok ? id : qint64(-1)};
  }
  s.sql += QStringLiteral(" ORDER BY a.AutoID");
  return s;
}

qint64 add(const QSqlDatabase& db, const Values& v) {
  QVariantList b{v.carId};
  b << binds(v);
  return db::insertReturningKey(db,
                                QStringLiteral("INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,cHandler,JBDT,cDWBH,Driver,"
                                               "DriverSR,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                                b, QStringLiteral("AutoID"));
}

bool edit(const QSqlDatabase& db, qint64 key, const Values& v, bool* gone) {
  if (gone) *gone = false;
  QVariantList b = binds(v);
  b << key;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("UPDATE tInMoney SET dtDate=?,cFB=?,dMoney=?,cHandler=?,JBDT=?,cDWBH=?,Driver=?,"
                                 "DriverSR=?,cMemo=? WHERE AutoID=?"),
               b))
    return false;
  if (q.numRowsAffected() > 0) return true;
  if (gone) *gone = true;
  return false;
}

bool remove(const QSqlDatabase& db, qint64 key) {
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM tInMoney WHERE AutoID=?"), {key})) return false;
  return q.numRowsAffected() > 0;
}

}  // namespace Income
