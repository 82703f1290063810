#pragma once
// The statements of the income form (tInMoney): the grid of a vehicle's
// income (or every vehicle's) in key order, and the single-statement add,
// change and delete, every value bound with its type (dates as dates,
// amounts in cents).
#include <QDate>
#include <QSqlDatabase>
#include <QString>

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
};
// The new key, or -1 when the statement fails.
qint64 add(const QSqlDatabase& db, const Values& v);
// True when the record of key was changed (false: failed, or gone: deleted
// by another workstation, *gone then true).
bool edit(const QSqlDatabase& db, qint64 key, const Values& v, bool* gone = nullptr);
// True when the record of key was deleted.
bool remove(const QSqlDatabase& db, qint64 key);

}  // namespace Income
