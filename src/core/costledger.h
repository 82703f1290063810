#pragma once
// The cost ledger tFYMX: one row per cost-bearing record, identified by the
// record's key (iPID) and its cost kind (cFB). Every statement here runs
// inside the caller's transaction (db::Transaction) and refuses to run
// outside one, so a record and its ledger row change together or not at all.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace Ledger {

struct Row {
  qint64 pid = -1;      // the record's AutoID
  QDate date;           // the cost's date
  QString kind;         // F1..F9 or a fee category of dictionary category "13"
  qint64 cents = 0;     // the amount in cents
  qint64 carId = -1;    // tCar AutoID
  QString handler;      // staff code (driver code for F4); empty for none
  QString unit;         // partner unit code; empty for none
  bool writesUnit = true;  // false for F4: cDWBH is not written
};

// Inserts the row. False (driver message in *error) on failure or outside a transaction.
bool insert(const QSqlDatabase& db, const Row& row, QString* error = nullptr);

// Updates the row of (storedKind, row.pid): date, amount, handler, unit (when
// the kind writes one) and the kind itself when row.kind differs (a fee whose
// category changed). keepHandler leaves cHandler as stored. A missing ledger
// row is inserted, so the record never stays without one.
// storedKind is the kind exactly as the record holds it: a NULL kind finds
// the row of a NULL kind.
bool update(const QSqlDatabase& db, const Row& row, const QVariant& storedKind, bool keepHandler,
            QString* error = nullptr);

// Deletes the row of (kind, pid), the kind matched exactly (NULL included).
bool remove(const QSqlDatabase& db, const QVariant& kind, qint64 pid, QString* error = nullptr);

}  // namespace Ledger
