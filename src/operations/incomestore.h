#pragma once
// The statements of the income form (tInMoney): the grid of a vehicle's
// income (or every vehicle's) in key order, and the single-statement add,
// change and delete, every value bound with its type (dates as dates,
// amounts in cents).
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "database/sql.h"

namespace Income {

// The records with the names of driver (SJNC), handler (ZYNC), paying unit
// of category "05" (DWNC) and income category of dictionary category "13"
// (FBNC), and the plate (cCode), ordered by key.
db::Stmt gridStatement(const QString& carKey);

struct Values {
  qint64 carId = -1;
  QDate date;        // dtDate
  QString kind;      // cFB
  qint64 cents = 0;  // dMoney
  QString handler;   // cHandler: the staff code
  QDate handled;     // JBDT
  QString unit;      // cDWBH
  QString driver;    // Driver: the driver's code
  qint64 commission = 0;  // DriverSR, in cents
  QString memo;
  // A change: the written columns (columns()) as the form loaded them
  // (db::loaded); empty: written without that test.
  QVariantMap loaded;
};
// The columns a change writes, as the grid statement names them.
QStringList columns();
// The new key, or -1 when the statement fails or the vehicle is gone
// (*vehicleGone true; it is read with its lock first, so a delete of the
// vehicle waits for this record or this finds it deleted).
qint64 add(const QSqlDatabase& db, const Values& v, bool* vehicleGone = nullptr);
// True when the record of key was changed, in one transaction with the row
// locked. False: failed (*refusal the busy text when so), or refused:
// deleted by another workstation (*gone true) or changed since it was loaded
// (v.loaded), *refusal then db::loaded's text; nothing is written.
bool edit(const QSqlDatabase& db, qint64 key, const Values& v, bool* gone = nullptr, QString* refusal = nullptr);
// True when the record of key was deleted.
bool remove(const QSqlDatabase& db, qint64 key);

}  // namespace Income
