#pragma once
// The statements of the fuel-card form (tCard): the grid, the number check,
// create and change through prCardAddCha, and the delete.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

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
  // A change: the balance the form showed when it loaded the card (empty:
  // written as typed, unconditionally).
  QString loadedBalance;
  // A change: the card's other written columns (columns()) as the form
  // loaded them (db::loaded); empty: written without that test.
  QVariantMap loaded;
};
// The columns of a change compared with the loaded values: the balance
// apart, which the routine itself compares (loadedBalance).
QStringList columns();
// InsertServer with prCardAddCha: key "0" creates the card, otherwise the
// card with that key is changed; its balance only when it was changed on the
// screen and the card still holds the loaded balance. The card's key, -1
// when it fails, kStaleBalance when another desk changed the balance since
// it was loaded (nothing is written then). A failure the routine explains to
// the user (a balance below zero) leaves its message in *refusal, as does a
// card changed or deleted by another workstation since it was loaded
// (db::loaded's texts; v.loaded compared under the card's lock, in the same
// transaction as the routine).
constexpr qint64 kStaleBalance = -2;
qint64 save(const QSqlDatabase& db, const QString& key, const Values& v, QString* refusal = nullptr);
// Deletes the card: 1 deleted, 0 no such card, -1 the statement failed.
int remove(const QSqlDatabase& db, const QString& key);

}  // namespace Cards
