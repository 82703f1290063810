#include "operations/reminderstore.h"

#include <QSqlQuery>

#include "database/dates.h"
#include "database/dialect.h"

namespace Reminder {
namespace {

struct Due {
  QString view;
  QString source;  // where the latest due day per key is found (the view's own table when it has the columns)
  QString key;    // the vehicle (or driver) column
  QString due;    // the due date; %1 is the alias of the view ("v.")
  QString extra;  // a further condition on the listed rows
  QString order;  // ties listed in this order after the due date
};

Due dueOf(const db::Dialect& d, Tab tab) {
  switch (tab) {
    case Tab::Insurance:
      return {QStringLiteral("vBXB"), QStringLiteral("tBXB"), QStringLiteral("iCarID"), QStringLiteral("%1dtCBDate"), {}, QStringLiteral("AutoID")};
    case Tab::Inspection:
      return {QStringLiteral("vNJB"), QStringLiteral("tNJB"), QStringLiteral("iCarID"), QStringLiteral("%1dtNext"), {}, QStringLiteral("AutoID")};
    case Tab::Licence:
      return {QStringLiteral("vrptNSB"), QStringLiteral("tNSB"), QStringLiteral("cCode"), QStringLiteral("%1dtYXDate"), {}, QStringLiteral("AutoID")};
    case Tab::Fee:
      return {QStringLiteral("vGFB"), QStringLiteral("tGFB"), QStringLiteral("iCarID"),
              d.addDays(d.addMonths(QStringLiteral("%1dtDate"), QStringLiteral("COALESCE(%1iJFZQ,0)")), QStringLiteral("-1")),
              QStringLiteral(" AND v.cJFFS='周期付'"), QStringLiteral("AutoID")};
    case Tab::Maintenance:
      return {QStringLiteral("vrptBYTX"), QStringLiteral("vrptBYTX"), QStringLiteral("\"车牌号\""),
              d.addDays(QStringLiteral("%1\"保养日期\""), QStringLiteral("%1\"保养周期(天)\"-1")), {},
              QStringLiteral("AutoID")};
  }
  return {};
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
  const Due due = dueOf(d, tab);
  const QString inner = due.due.arg(QString());
  const QString outer = due.due.arg(QStringLiteral("v."));
  // The latest due day per key, then the rows of the view on that day whose
  // due date lies in [today - 7, today + days] (the upper bound exclusive at
  // the next midnight, so times of day on the last day count).
  db::Stmt s;
  s.sql = QStringLiteral("SELECT v.* FROM %1 v JOIN (SELECT %2 AS k,MAX(%3) AS d FROM %8 GROUP BY %2) m "
                         "ON m.k=v.%2 AND m.d=%4 WHERE %5>=? AND %5<?%6 ORDER BY %5,v.%2,v.%7")
              .arg(due.view, due.key, d.dayOf(inner), d.dayOf(outer), outer, due.extra, due.order, due.source);
  s.binds = {dates::param(today.addDays(-7)), dates::param(today.addDays(qint64(days) + 1))};
  return s;
}

db::Stmt mileageStatement() {
  return {QStringLiteral("SELECT cCode AS \"车牌号\",dtDate AS \"保养日期\",cLBName AS \"保养类别\",dMoney AS \"保养费用\","
                         "dBYLC AS \"上次保养里程\",dBYJGLC AS \"保养间隔里程\",dSCLC AS \"当前里程\",cHandler AS \"经办人\","
                         "cUName AS \"保养点\",cBYXM AS \"保养项目\",cMemo AS \"备注\",AutoID FROM vBYLCDQ "
                         "WHERE dBYJGLC>0 AND dBYLC+dBYJGLC<=dSCLC ORDER BY cCode,AutoID"),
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
