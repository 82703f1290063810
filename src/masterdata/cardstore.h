#pragma once
// The statements of the fuel-card form (tCard): the grid, the number check,
// create and change through prCardAddCha, and the delete.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace Cards {

// The grid: every card with its handler's and station's names, by number
// descending.
QString gridStatement();
// CheckCard: the number of cards with this number (trimmed, compared
// without regard to case); -2 when the statement fails.
int CheckCard(const QSqlDatabase& db, const QString& number);

struct Values {
  QString number;   // Card
  QString date;     // DT, as typed
  QString handler;  // JBR: staff code
  QString station;  // GSYZ: unit code
  QString balance;  // JE, the box's text
  QString remark;
};
// InsertServer with prCardAddCha: key "0" creates the card, otherwise the
// card with that key is changed. The card's key, or -1 when it fails.
qint64 save(const QSqlDatabase& db, const QString& key, const Values& v);
// Deletes the card: 1 deleted, 0 no such card, -1 the statement failed.
int remove(const QSqlDatabase& db, const QString& key);

}  // namespace Cards
