#include "database/totalrow.h"

#include "database/dialect.h"

namespace db {

QString totalRowKeyColumn() { return QStringLiteral("iTotalRow"); }

namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The plate leads the order and the filter column holds the vehicle's key.
bool vehicleOrdered(const TotalRowSpec& spec) {
  return !spec.plateColumn.isEmpty() && !spec.orderBy.isEmpty() && same(spec.orderBy.first(), spec.plateColumn) &&
         same(spec.filterColumn, QStringLiteral("iCarID"));
}

}  // namespace

QString totalRowComputed(const TotalRowSpec& spec, const QString& column) {
  for (const auto& e : spec.computed)
    if (same(e.first, column)) return e.second;
  return {};
}

Stmt gridRecordsQuery(const TotalRowSpec& spec, const QVariant& filterValue, Engine engine) {
  Stmt s;
  if (filterValue.isValid()) {
    // One vehicle: its plate is the same on every row, so the order is the
    // rest of the keys, which the (vehicle, date) index gives.
    QStringList order = spec.orderBy;
    if (vehicleOrdered(spec)) order.removeFirst();
    s.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                .arg(spec.columns.join(QLatin1Char(',')), spec.view, spec.filterColumn);
    if (!order.isEmpty()) s.sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    s.binds = {filterValue};
    return s;
  }
  if (!vehicleOrdered(spec)) {
    s.sql = QStringLiteral("SELECT %1 FROM %2").arg(spec.columns.join(QLatin1Char(',')), spec.view);
    if (!spec.orderBy.isEmpty()) s.sql += QStringLiteral(" ORDER BY ") + spec.orderBy.join(QLatin1Char(','));
    return s;
  }
  // Every vehicle: the vehicles in plate order, each vehicle's records in
  // the rest of the order; how, without sorting the records by their
  // plates, is the engine's (Dialect::byVehiclePlate).
  QStringList cols, then;
  for (const QString& c : spec.columns) cols << QStringLiteral("v.") + c;
  for (int i = 1; i < spec.orderBy.size(); ++i) then << QStringLiteral("v.") + spec.orderBy.at(i);
  s.sql = QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) +
          Dialect::of(engine).byVehiclePlate(spec.view, spec.filterColumn, then);
  return s;
}

QVariant totalRowValue(const TotalRowSpec& spec, const QString& column) {
  if (!totalRowComputed(spec, column).isEmpty()) return QVariant();
  if (same(column, spec.keyColumn)) return QVariant(qlonglong(-1));
  if (spec.summed.contains(column, Qt::CaseInsensitive)) return QVariant();
  if (same(column, spec.labelColumn)) return spec.label;
  return QVariant();
}

Stmt totalRowQuery(const TotalRowSpec& spec, const QVariant& filterValue) {
  const bool filtered = filterValue.isValid();
  const QString where = filtered ? QStringLiteral(" WHERE %1=?").arg(spec.filterColumn) : QString();
  const QString key = totalRowKeyColumn();
  const int recordKey = spec.totalFirst ? 1 : 0;

  QStringList records, total;
  for (const QString& c : spec.columns) {
    records << c;
    if (const QString e = totalRowComputed(spec, c); !e.isEmpty())
      total << e;
    else if (same(c, spec.keyColumn))
      total << QStringLiteral("-1");
    else if (spec.summed.contains(c, Qt::CaseInsensitive))
      total << QStringLiteral("SUM(COALESCE(%1,0))").arg(c);
    else if (same(c, spec.labelColumn))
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
  if (filtered) s.binds = {filterValue};
  if (filtered) s.binds << filterValue;
  return s;
}

}  // namespace db
