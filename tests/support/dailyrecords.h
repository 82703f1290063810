#pragma once
// Trip and repair records as the dispatch and repair forms hand them to the
// store (Daily::Record), for tests that add them through the store.
#include <QDate>
#include <QString>

#include "core/dailystore.h"

namespace DailyRecords {

// A trip of a vehicle leaving at 08:30 of a day at an odometer reading,
// driven by `driver`, to 机场, with no return expected yet.
Daily::Record trip(qint64 car, const QDate& d, double odometer, const QString& driver = QStringLiteral("D01"));
// A repair of a vehicle sent on a day (刹车, handled by 张三 at unit U02).
Daily::Record repair(qint64 car, const QDate& d);

}  // namespace DailyRecords
