#include "operations/reminderstore.h"

#include <QSqlQuery>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/schema.h"

namespace Reminder {
namespace {

struct Due {
  QString view;
  QString source;  // where every due date of a key is found (the view's own table when it has the columns)
  QString key;     // the vehicle (or driver) column
  QString due;     // the due date; %1 is the alias ("v.", "x.")
  QString extra;   // a further condition on the listed rows
  QString order;   // ties listed in this order after the due date
  // The condition "due date <op> bound" over alias %1, in the form an index
  // serves (empty: the due date compared as it is).
  QString compared;  // %1 alias, %2 operator, %3 bound
};

Due dueOf(const db::Dialect& d, db::Engine e, Tab tab) {
  switch (tab) {
    case Tab::Insurance:
      return {QStringLiteral("vBXB"), QStringLiteral("tBXB"), QStringLiteral("iCarID"), QStringLiteral("%1dtCBDate"), {},
              QStringLiteral("AutoID"), {}};
    case Tab::Inspection:
      return {QStringLiteral("vNJB"), QStringLiteral("tNJB"), QStringLiteral("iCarID"), QStringLiteral("%1dtNext"), {},
              QStringLiteral("AutoID"), {}};
    case Tab::Licence:
      return {QStringLiteral("vrptNSB"), QStringLiteral("tNSB"), QStringLiteral("cCode"), QStringLiteral("%1dtYXDate"), {},
              QStringLiteral("AutoID"), {}};
    case Tab::Fee:
      // The schema indexes this very expression (by vehicle and by itself).
      return {QStringLiteral("vGFB"), QStringLiteral("tGFB"), QStringLiteral("iCarID"),
              db::schema::feeDueExpression(e, QStringLiteral("%1")), QStringLiteral(" AND v.cJFFS='周期付'"),
              QStringLiteral("AutoID"), {}};
    case Tab::Maintenance:
      // 保养日期 + (周期 - 1) days compared with a bound is 保养日期 compared
      // with the bound less (周期 - 1) days: a range on the maintenance date.
      return {QStringLiteral("vrptBYTX"), QStringLiteral("vrptBYTX"), QStringLiteral("\"车牌号\""),
              d.addDays(QStringLiteral("%1\"保养日期\""), QStringLiteral("%1\"保养周期(天)\"-1")), {},
              QStringLiteral("AutoID"),
              QStringLiteral("%1\"保养日期\"%2") + d.addDays(QStringLiteral("%3"), QStringLiteral("1-%1\"保养周期(天)\""))};
  }
  return {};
}

// "due date <op> bound" for the rows of alias.
QString compare(const Due& due, const QString& alias, const QString& op, const QString& bound) {
  if (due.compared.isEmpty()) return due.due.arg(alias) + op + bound;
  return QString(due.compared).replace(QStringLiteral("%1"), alias).replace(QStringLiteral("%2"), op).replace(
      QStringLiteral("%3"), bound);
}

}  // namespace

QString lookAheadDays(const QSqlDatabase& db, bool* ok) {
  QSqlQuery q(db);
  const bool ran = db::run(q, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='19' ORDER BY cCode"));
  if (ok) *ok = ran;
  if (!ran) return {};
  const QString days = q.next() ? q.value(0).toString().trimmed() : QString();
  return days.isEmpty() ? QStringLiteral("0") : days;
}

db::Stmt dueStatement(const QSqlDatabase& db, Tab tab, int days, const QDate& today) {
  const db::Dialect& d = db::Dialect::of(db);
  const Due due = dueOf(d, db::engineOf(db), tab);
  const QString outer = due.due.arg(QStringLiteral("v."));
  // The rows of the view whose due date lies in [today - 7, today + days]
  // (the upper bound exclusive at the next midnight, so times of day on the
  // last day count) and whose key has no due date on a later day: the rows
  // on each key's latest due day, when that day is in the window. Both
  // tests are ranges of the due-date indexes (by date, and by key and date).
  if (tab == Tab::Maintenance && d.latestByGrouping()) {
    // Each plate's latest due day by one grouping over the view, joined
    // back, where the engine does that better than probing per listed row.
    const QString inner = due.due.arg(QString());
    db::Stmt s;
    s.sql = QStringLiteral("SELECT v.* FROM %1 v JOIN (SELECT %2 AS k,MAX(%3) AS d FROM %1 GROUP BY %2) m "
                           "ON m.k=v.%2 AND m.d=%4 WHERE %5>=? AND %5<? ORDER BY %5,v.%2,v.%6")
                .arg(due.view, due.key, d.dayOf(inner), d.dayOf(outer), outer, due.order);
    s.binds = {dates::param(today.addDays(-7)), dates::param(today.addDays(qint64(days) + 1))};
    return s;
  }
  const QString param = d.pick(QStringLiteral("?"), QStringLiteral("CAST(? AS timestamp)"));
  // The day after a listed row's due day. SQLite takes its step as a bound
  // modifier, so the probe of each row does not build the text anew;
  // PostgreSQL folds the constant itself.
  const QString nextDay = d.pick(QStringLiteral("datetime(%1,?)").arg(d.dayOf(outer)),
                                 d.addDays(d.dayOf(outer), QStringLiteral("1")));
  db::Stmt s;
  s.sql = QStringLiteral("SELECT v.* FROM %1 v WHERE %2 AND %3 AND v.%4 IS NOT NULL%5 AND NOT EXISTS "
                         "(SELECT 1 FROM %6 x WHERE x.%4=v.%4 AND %7) ORDER BY %8,v.%4,v.%9")
              .arg(due.view, compare(due, QStringLiteral("v."), QStringLiteral(">="), param),
                   compare(due, QStringLiteral("v."), QStringLiteral("<"), param), due.key, due.extra, due.source,
                   compare(due, QStringLiteral("x."), QStringLiteral(">="), nextDay), outer, due.order);
  s.binds = {dates::param(today.addDays(-7)), dates::param(today.addDays(qint64(days) + 1))};
  if (nextDay.contains(QLatin1Char('?'))) s.binds << QStringLiteral("+1 day");
  return s;
}

// One row per vehicle: by plate, then by vehicle (the order of the plate
// index, so nothing is sorted).
db::Stmt mileageStatement() {
  return {QStringLiteral("SELECT cCode AS \"车牌号\",dtDate AS \"保养日期\",cLBName AS \"保养类别\",dMoney AS \"保养费用\","
                         "dBYLC AS \"上次保养里程\",dBYJGLC AS \"保养间隔里程\",dSCLC AS \"当前里程\",cHandler AS \"经办人\","
                         "cUName AS \"保养点\",cBYXM AS \"保养项目\",cMemo AS \"备注\",AutoID FROM vBYLCDQ "
                         "WHERE dBYJGLC>0 AND dBYLC+dBYJGLC<=dSCLC ORDER BY cCode,iCarID"),
          {}};
}

QString openFailure(Tab tab) {
  switch (tab) {
    case Tab::Licence: return QStringLiteral("打开年审表失败!");
    case Tab::Maintenance: return QStringLiteral("打开保养表失败!");
    case Tab::Inspection: return QStringLiteral("打开年检表失败!");
    case Tab::Fee: return QStringLiteral("打开规费表失败!");
    case Tab::Insurance: return QStringLiteral("打开保险表失败!");
  }
  return {};
}

QString caption(Tab tab) {
  switch (tab) {
    case Tab::Licence: return QStringLiteral("驾证年审到期");
    case Tab::Maintenance: return QStringLiteral("保养到期");
    case Tab::Inspection: return QStringLiteral("年检到期");
    case Tab::Fee: return QStringLiteral("规费到期");
    case Tab::Insurance: return QStringLiteral("保险到期");
  }
  return {};
}

}  // namespace Reminder
