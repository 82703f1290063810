#include "database/totalrow.h"

namespace db {

QString totalRowKeyColumn() { return QStringLiteral("iTotalRow"); }

Stmt totalRowQuery(const TotalRowSpec& spec, const QVariant& filterValue) {
  const bool filtered = filterValue.isValid();
  const QString where = filtered ? QStringLiteral(" WHERE %1=?").arg(spec.filterColumn) : QString();
  const QString key = totalRowKeyColumn();
  const int recordKey = spec.totalFirst ? 1 : 0;

  QStringList records, total;
  auto computed = [&spec](const QString& c) -> QString {
    for (const auto& e : spec.computed)
      if (e.first.compare(c, Qt::CaseInsensitive) == 0) return e.second;
    return {};
  };
  for (const QString& c : spec.columns) {
    records << c;
    if (const QString e = computed(c); !e.isEmpty())
      total << e;
    else if (c.compare(QLatin1String("AutoID"), Qt::CaseInsensitive) == 0)
      total << QStringLiteral("-1");
    else if (spec.summed.contains(c, Qt::CaseInsensitive))
      total << QStringLiteral("SUM(COALESCE(%1,0))").arg(c);
    else if (c.compare(spec.labelColumn, Qt::CaseInsensitive) == 0)
      total << quote(spec.label);
    else
      total << QStringLiteral("NULL");
  }
  Stmt s;
  s.sql = QStringLiteral("SELECT * FROM (SELECT %1 AS %2,%3 FROM %4%5 UNION ALL SELECT %6,%7 FROM %4%5) t ORDER BY %2,%8")
              .arg(recordKey)
              .arg(key, records.join(QLatin1Char(',')), spec.view, where)
              .arg(1 - recordKey)
              .arg(total.join(QLatin1Char(',')), spec.orderBy.join(QLatin1Char(',')));
  if (filtered) s.binds = {filterValue, filterValue};
  return s;
}

}  // namespace db
