/*
 * Builds Daily::Record values with fixed field maps for tests: trip fills a dispatch record and
 * repair a repair record, each keyed by the vehicle id and day given.
 */
#include "dailyrecords.h"

#include <QTime>
#include <QVariant>

namespace DailyRecords {

Daily::Record trip(qint64 car, const QDate& d, double odometer, const QString& driver) {
  Daily::Record r;
  r.carId = car;
  r.date = d;
  // Only a trip gets a departure time; repair leaves r.time as the Record default.
  r.time = QTime(8, 30);
  // The odometer reading is stored as a double under dCCLC, and dtYJHCDate holds an invalid
  // QVariant rather than a string, so no return date is set.
  r.values = {{QStringLiteral("cDriver"), driver},     {QStringLiteral("cYCR"), QStringLiteral("王五")},
              {QStringLiteral("cSXRY"), QString()},    {QStringLiteral("cCCYY"), QString()},
              {QStringLiteral("cCCSM"), QString()},    {QStringLiteral("cMDD"), QStringLiteral("机场")},
              {QStringLiteral("dCCLC"), odometer},     {QStringLiteral("dtYJHCDate"), QVariant()},
              {QStringLiteral("cDCode"), QString()}};
  return r;
}

Daily::Record repair(qint64 car, const QDate& d) {
  Daily::Record r;
  r.carId = car;
  r.date = d;
  // dtYJDate is left as an invalid QVariant, as the trip leaves its return date.
  r.values = {{QStringLiteral("cSXYY"), QStringLiteral("刹车")},
              {QStringLiteral("cHandler"), QStringLiteral("张三")},
              {QStringLiteral("cDWBH"), QStringLiteral("U02")},
              {QStringLiteral("dtYJDate"), QVariant()}};
  return r;
}

}  // namespace DailyRecords
