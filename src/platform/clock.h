#pragma once
// The programs' one source of the current time. Tests set it.
#include <QDateTime>

namespace Clock {
QDateTime now();
QDate today();
// Fix the time (tests); an invalid value returns to the system clock.
void set(const QDateTime& fixed);
}  // namespace Clock
