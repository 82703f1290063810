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
  // A change: the amount the form showed when it loaded the top-up (cents
  // text). The change is refused when the top-up holds another amount by
  // now (another desk changed it), with db::procedures::staleRecord().
  QString loadedAmount;
};
// What a save or delete came to: the top-up's key (a save), or the message
// to show when it was refused or failed (a refusal of the routine, the busy
// text when the database was busy, else "操作失败!").
struct Outcome {
  bool ok = false;
  qint64 key = -1;
  QString message;
};
Outcome save(const QSqlDatabase& db, const Values& v);
// Deletes the top-up and takes its amount off the card.
Outcome remove(const QSqlDatabase& db, const QString& key);

}  // namespace TopUp
