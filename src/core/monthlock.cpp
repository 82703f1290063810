/*
 * Builds this month's bounds from today and tests the record's date at noon against them. An
 * invalid date on either side gives Unreadable before any comparison.
 */
#include "core/monthlock.h"

#include <QDateTime>

namespace MonthLock {

QDate firstDay(const QDate& today) { return QDate(today.year(), today.month(), 1); }

QDate nextFirstDay(const QDate& today) { return firstDay(today).addMonths(1); }

Result test(const QDate& recordDate, const QDate& today) {
  if (!recordDate.isValid() || !today.isValid()) return Unreadable;
  const QDateTime noon(recordDate, QTime(12, 0, 0));
  const QDateTime lower(firstDay(today), QTime(0, 0, 0));
  const QDateTime upper(nextFirstDay(today), QTime(0, 0, 0));
  return (lower <= noon && noon <= upper) ? Inside : Outside;
}

}  // namespace MonthLock
