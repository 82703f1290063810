#pragma once
// The statements of the expiry reminder: licence reviews, maintenance (by
// mileage and by period), inspections, periodic fees and insurance.
//
// Rule of every dated tab: per vehicle (per driver for licences) only the
// rows whose due date falls on the latest due day among all that vehicle's
// rows count (ties list several rows); such a row is listed when its due
// day lies from seven days before today up to `days` days after today.
// Today comes from the caller (the program's Clock); the bounds are bound
// dates, never text in the statement. Due dates:
//   insurance    dtCBDate              inspection  dtNext
//   licence      dtYXDate              maintenance 保养日期 + 保养周期(天) - 1 days
//   fee          dtDate + iJFZQ months (clamped to the month's end) - 1 day;
//                the latest is taken over all fee rows, only "周期付" rows are listed.
// Maintenance by mileage lists every vehicle whose current odometer has
// reached its last maintenance reading plus its interval (no days).
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "database/sql.h"

namespace Reminder {

enum class Tab { Licence, Maintenance, Inspection, Fee, Insurance };

// The look-ahead in days as the settings hold it: the trimmed name of the
// first category "19" row; "0" when there is none or it is empty. *ok false
// when the statement fails.
QString lookAheadDays(const QSqlDatabase& db, bool* ok);

// The statement of a dated tab (for Maintenance: by period) for a look-ahead
// of `days` days (0 or more) as of `today`.
db::Stmt dueStatement(const QSqlDatabase& db, Tab tab, int days, const QDate& today);
// Maintenance by mileage.
db::Stmt mileageStatement();

// "打开保险表失败!" and the like.
QString openFailure(Tab tab);
// The tab's caption ("驾证年审到期" ...).
QString caption(Tab tab);

}  // namespace Reminder
