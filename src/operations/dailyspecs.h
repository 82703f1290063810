#pragma once
// The record kinds of the daily record forms: table, view with its total row,
// cost kind, authority code and messages of each, and the rules of a kind that
// read the database (the maintenance mileage rule).
#include <QSqlDatabase>
#include <optional>

#include "core/dailystore.h"

namespace DailySpecs {

Daily::Spec maintenance();  // tBYB, vBYB, F3, 0205
Daily::Spec fees();         // tGFB, vGFB, the fee's category, 0203
Daily::Range feePeriod();   // iJFZQ: 0-1200 months
Daily::Spec violations();   // tWZB, vWZB, F4 (driver, no unit), 0206
Daily::Spec inspections();  // tNJB, vNJB, F5, 0207
Daily::Spec insurance();    // tBXB, vBXB, F6, 0208
Daily::Spec dispatch();     // tCSCB, vCSCB (21 columns), no ledger, claims "02", 0201
Daily::Spec repairs();      // tWXB, vWXB (16 columns), F2 removed on delete only, claims "03", 0204
Daily::Spec refuelling();   // tJYB, vJYB, F1, 0202, the card steps (core/refuelling.h)

// The latest maintenance mileage of a vehicle (latest date, on the same date
// the higher reading), in hundredths; nullopt without a record. *ok false
// when the statement fails.
std::optional<qint64> latestMileage(const QSqlDatabase& db, qint64 carId, bool* ok);

}  // namespace DailySpecs
