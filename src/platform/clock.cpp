/*
 * Serves the current time from the system clock, unless a valid fixed time was set, which then
 * wins.
 */
#include "platform/clock.h"

namespace Clock {
namespace {
QDateTime& fixedTime() {
  static QDateTime t;
  return t;
}
}  // namespace
QDateTime now() { return fixedTime().isValid() ? fixedTime() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void set(const QDateTime& fixed) { fixedTime() = fixed; }
}  // namespace Clock
