/*
 * Builds the SQL for tInMoney's income records and runs their add, change and delete. The grid
 * statement joins names onto each record. add and edit each open a db::Transaction and first lock
 * a row: the vehicle for add, the record itself for edit. remove deletes with one plain statement.
 * binds() gives add and edit the same nine values, so add puts the vehicle key in front of them
 * and edit puts the record key after them.
 */
#include "operations/incomestore.h"

#include <QSqlQuery>

#include "database/dates.h"
#include "database/loadedrow.h"
#include "database/money.h"

namespace Income {
namespace {
QVariant money(qint64 cents) { return db::money::param(cents); }
// The nine values, in the column order both SQL texts use after iCarID, with dates and amounts
// passed through the typed parameter helpers; a change of order here must follow both statements.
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
  // A blank key lists every vehicle; a key that is not a number still adds the filter but binds -1
  // instead of the text.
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

qint64 add(const QSqlDatabase& db, const Values& v, bool* vehicleGone) {
  if (vehicleGone) *vehicleGone = false;
  db::Transaction tx(db);
  if (!tx.usable()) return -1;
  // The vehicle read with its lock: a delete of it waits for this record, or
  // this finds the vehicle gone.
  switch (db::loaded::held(db, QStringLiteral("tCar"), {QStringLiteral("AutoID=?"), {v.carId}})) {
    // Only an unchanged vehicle row lets the insert go on; any other state returns -1 and leaves
    // *vehicleGone false.
    case db::loaded::State::Unchanged: break;
    case db::loaded::State::Gone:
      if (vehicleGone) *vehicleGone = true;
      return -1;
    default: return -1;
  }
  QVariantList b{v.carId};
  b << binds(v);
  const qint64 key =
      db::insertReturningKey(db,
                             QStringLiteral("INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,cHandler,JBDT,cDWBH,Driver,"
                                            "DriverSR,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                             b, QStringLiteral("AutoID"));
  // The commit is tried only when the transaction reports ok; a negative key or a failed commit
  // returns -1.
  if (key < 0 || (tx.ok() && !tx.commit())) return -1;
  return key;
}

QStringList columns() {
  return {QStringLiteral("dtDate"),  QStringLiteral("cFB"),   QStringLiteral("dMoney"),
          QStringLiteral("cHandler"), QStringLiteral("JBDT"), QStringLiteral("cDWBH"),
          QStringLiteral("Driver"),  QStringLiteral("DriverSR"), QStringLiteral("cMemo")};
}

bool edit(const QSqlDatabase& db, qint64 key, const Values& v, bool* gone, QString* refusal) {
  if (gone) *gone = false;
  const QString failure = QStringLiteral("操作失败!");
  // Every refusal returns false; *gone is derived from the message, so only db::loaded's deleted
  // text marks the record gone.
  auto refuse = [&](const QString& message) {
    if (gone) *gone = message == db::loaded::deletedText();
    if (refusal) *refusal = message;
    return false;
  };
  db::Transaction tx(db);
  if (!tx.usable()) return refuse(db::failureMessage(db, failure));
  // The record locked, and refused when another workstation changed or
  // deleted it since it was loaded.
  if (const QString stale = db::loaded::refusal(db, QStringLiteral("tInMoney"), {QStringLiteral("AutoID=?"), {key}},
                                                v.loaded, failure);
      !stale.isEmpty())
    return refuse(stale);
  QVariantList b = binds(v);
  b << key;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("UPDATE tInMoney SET dtDate=?,cFB=?,dMoney=?,cHandler=?,JBDT=?,cDWBH=?,Driver=?,"
                                 "DriverSR=?,cMemo=? WHERE AutoID=?"),
               b))
    return refuse(db::failureMessage(db, failure));
  // No row updated is reported with the deleted text, so *gone becomes true.
  if (q.numRowsAffected() < 1) return refuse(db::loaded::deletedText());
  if (tx.ok() && !tx.commit()) return refuse(db::failureMessage(db, failure));
  return true;
}

bool remove(const QSqlDatabase& db, qint64 key) {
  QSqlQuery q(db);
  // No transaction here: a key with no record deletes nothing and returns false.
  if (!db::run(q, QStringLiteral("DELETE FROM tInMoney WHERE AutoID=?"), {key})) return false;
  return q.numRowsAffected() > 0;
}

}  // namespace Income
