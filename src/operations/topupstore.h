#pragma once
// The statements of the top-up form (tCardCZ): the grid of one card's
// top-ups or of all of them, and the add, change and delete through the
// routines prCardCZAddCha and prCarCZDel (database/proc_cardcz.cpp, where
// their rules are written).
#include <QSqlDatabase>
#include <QString>

#include "database/sql.h"

namespace TopUp {

// Every top-up (cardKey empty) or those of one card, with the card's number
// (Card), its key (Carid) and the handler's name (cPName), by date and key.
db::Stmt gridStatement(const QString& cardKey);

struct Values {
  QString op;      // the month lock of the date: "1", "-1" or "-2"
  QString key;     // "0" adds; else the top-up's id
  QString card;    // tCard.ID
  QString date;    // the date box's text
  QString amount;  // the amount box's text
  QString handler; // staff code
  QString remark;
};
// The top-up's key, or -1 when the routine refuses or fails.
qint64 save(const QSqlDatabase& db, const Values& v);
// True when the top-up was deleted (and its amount taken off the card).
bool remove(const QSqlDatabase& db, const QString& key);

}  // namespace TopUp
