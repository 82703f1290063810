#pragma once
// A record changed or deleted by another workstation since a form loaded it
// is never written over. The form keeps the record's stored values as it
// loaded them (every column its save writes); the store, inside its write
// transaction, locks the stored row and compares those values with it before
// it writes anything. One mechanism for every store with a changing save.
//
//   db::Transaction tx(db);
//   ...
//   if (const QString stale = db::loaded::refusal(db, "tInMoney", {"AutoID=?", {key}}, loaded, failure);
//       !stale.isEmpty()) return stale;   // nothing written, the form reloads
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace db {
class ListRows;
}

namespace db::loaded {

// The values of a record's columns as loaded: column name -> value (a NULL
// as a null or invalid QVariant). Names compare without regard to case.
using Values = QVariantMap;

// The row a change is about: a condition that selects exactly it.
struct Row {
  QString where;       // "AutoID=?", "cCCode=? AND cCode=?"
  QVariantList binds;  // its bound values
};

// "对不起,该记录已被其他用户修改,请刷新后再操作!"
QString changedText();
// "对不起,该记录已被其他用户删除,请刷新后再操作!"
QString deletedText();

enum class State {
  Unchanged,  // the stored row holds the loaded values (now locked)
  Changed,    // another workstation changed it
  Gone,       // another workstation deleted it
  Failed,     // the statement failed (busy, say)
};

// Inside the caller's transaction: reads the row with its lock
// (Dialect::lockingRows: a workstation saving it at the same moment waits,
// and this one then reads what that one committed) and compares each loaded
// column with the stored value. Empty `values` check only that the row exists.
State check(const QSqlDatabase& db, const QString& table, const Row& row, const Values& values);

// The message for the check's answer: empty when unchanged, the changed or
// deleted text (`gone` instead where a form has its own words for a record
// deleted meanwhile), or failureMessage(db, failure) when the statement failed.
// *stale (when given) says whether the record was changed or deleted, so
// that the form shows the stored record again.
QString refusal(const QSqlDatabase& db, const QString& table, const Row& row, const Values& values,
                const QString& failure, const QString& gone = QString(), bool* stale = nullptr);

// Whether a stored value is the loaded one: NULL only equals NULL (an empty
// text is not NULL); numbers compare to the cent (a whole number stored as
// 100 equals 100.00); dates and times by their value; anything else as the
// exact text.
bool same(const QVariant& loaded, const QVariant& stored);

// The stored values of these columns of the row (for a form that loads its
// record from the table rather than from its grid). *found false when there
// is no such row, *ok false when the statement failed.
Values read(const QSqlDatabase& db, const QString& table, const Row& row, const QStringList& columns,
            bool* found = nullptr, bool* ok = nullptr);

// The values of these columns from a row read by name (the grid's row, a
// view's row): a column missing from the row is left out, which the check
// then does not compare; `complete` says whether every column was there.
Values pick(const QVariantMap& row, const QStringList& columns, bool* complete = nullptr);

// Deleting a record that others may be starting to use: in one write
// transaction that holds the row, the row must still be there (else
// deletedText()), `inUse` runs under its lock and refuses with its answer
// (empty: not in use), then the row is deleted. A workstation that starts to
// use the record reads it with its lock first (held()), so it either comes
// before the delete (and the delete is refused) or finds the record gone.
// Empty when deleted; else the message (failureMessage(db, failure) when a
// statement failed).
QString removeHeld(const QSqlDatabase& db, const QString& table, const Row& row,
                   const std::function<QString()>& inUse, const QString& failure);

// A record about to be referenced by a new row, read with its lock inside
// the caller's transaction (a delete of it waits for this transaction, or
// this waits for the delete and finds it gone): Unchanged when it is there.
State held(const QSqlDatabase& db, const QString& table, const Row& row);

// Every column of a grid's row as the grid read it (the record a form shows).
Values ofRow(const ListRows& rows, int row);

}  // namespace db::loaded
