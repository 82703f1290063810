#pragma once
// The current-month lock of the refuelling and top-up forms (ChangeMoney):
// a record dated in the current calendar month may change its amount and be
// deleted; one dated in another month may not. The record's date at noon is
// tested against the first day of this month and the first day of the next
// month (1 January of the next year in December), both at 00:00:00 and both
// inclusive; a date at noon can never equal either bound, so the record is
// inside exactly when its date lies in today's month.
#include <QDate>

namespace MonthLock {

enum Result : int { Inside = 1, Outside = -1, Unreadable = -2 };

// The lock for a record's date (invalid: a date text that cannot be read)
// on the day `today`.
Result test(const QDate& recordDate, const QDate& today);

// Today's bounds: the first day of the month and of the next month.
QDate firstDay(const QDate& today);
QDate nextFirstDay(const QDate& today);

}  // namespace MonthLock
