#include "reports/printrows.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/money.h"
#include "database/schema.h"

namespace QueryReports {
namespace {

QString quoted(const QString& alias) { return QLatin1Char('"') + alias + QLatin1Char('"'); }

bool isPlainName(const QString& expr) {
  static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return name.match(expr).hasMatch();
}

bool mentions(const QString& expr, const QString& name) {
  return expr.contains(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                              QStringLiteral("\\b"),
                                          QRegularExpression::CaseInsensitiveOption));
}

// A total of its own: neither empty, "count" nor "sum".
bool ownTotal(const PrintColumn& c) {
  return !c.total.isEmpty() && c.total != QLatin1String("count") && c.total != QLatin1String("sum");
}

}  // namespace

PrintRows::PrintRows(const QSqlDatabase& db, QList<PrintColumn> columns, QString from, db::Stmt where,
                     QStringList order, QString vehicleColumn)
    : db_(db),
      columns_(std::move(columns)),
      from_(std::move(from)),
      where_(std::move(where)),
      order_(std::move(order)),
      vehicleColumn_(std::move(vehicleColumn)) {
  QStringList data;
  for (const PrintColumn& c : columns_) data << c.expr + QStringLiteral(" AS ") + quoted(c.alias);
  // Plate first, then columns of the record: read vehicle by vehicle.
  QStringList within;
  byVehicle_ = !vehicleColumn_.isEmpty() && !order_.isEmpty() && order_.first() == QStringLiteral("车牌号");
  for (qsizetype i = 1; byVehicle_ && i < order_.size(); ++i) {
    const QString& o = order_.at(i);
    const auto c = std::find_if(columns_.cbegin(), columns_.cend(), [&o](const PrintColumn& p) { return p.alias == o; });
    if (c == columns_.cend()) {
      byVehicle_ = false;
      break;
    }
    within << c->expr;
    keyColumns_ << int(c - columns_.cbegin());
  }
  if (byVehicle_) {
    vehicleHead_ = QStringLiteral("SELECT ") + data.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from_ +
                   where_.sql + QStringLiteral(" AND ") + vehicleColumn_ + QStringLiteral("=?");
    keyExprs_ = within;
    vehicleTail_ = within.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + within.join(QLatin1Char(','));
    dataSql_ = vehicleHead_ + vehicleTail_;
    // In the records' own order, a vehicle's first page's worth is read on
    // its own (LIMIT), the rest only when the pages go on, from after the
    // last record read (its key in that order): a vehicle with thousands of
    // records does not hold up the first page, and a record added or
    // deleted meanwhile moves nothing read twice or skipped.
    if (!within.isEmpty()) dataSql_ += QStringLiteral(" LIMIT ?");
    const QString head =
        QStringLiteral("SELECT ") + data.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from_ + where_.sql;
    orphanSql_ = head + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tCar zc WHERE zc.AutoID=") + vehicleColumn_ +
                 QLatin1Char(')') + vehicleTail_;
  } else {
    QStringList outer, orderBy;
    for (const PrintColumn& c : columns_) outer << QStringLiteral("u.") + quoted(c.alias);
    for (const QString& o : order_) orderBy << (o.contains(QLatin1Char('(')) ? o : QStringLiteral("u.") + quoted(o));
    dataSql_ = QStringLiteral("SELECT ") + outer.join(QLatin1Char(',')) + QStringLiteral(" FROM (SELECT ") +
               data.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from_ + where_.sql + QStringLiteral(") u");
    if (!orderBy.isEmpty()) dataSql_ += QStringLiteral(" ORDER BY ") + orderBy.join(QLatin1Char(','));
  }
}

QStringList PrintRows::columnNames() const {
  QStringList out;
  for (const PrintColumn& c : columns_) out << c.alias;
  return out;
}

bool PrintRows::start(QString* error) {
  query_ = QSqlQuery(db_);
  query_.setForwardOnly(true);
  query_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  problem_.clear();
  if (byVehicle_) {
    // The vehicles in plate order, as the record grids list them.
    QSqlQuery cars(db_);
    cars.setForwardOnly(true);
    QString why;
    if (!db::run(cars, QStringLiteral("SELECT AutoID FROM tCar ORDER BY cCode,AutoID"), {}, &why)) {
      problem_ = why;
      if (error) *error = why;
      return false;
    }
    vehicles_.clear();
    while (cars.next()) vehicles_ << cars.value(0).toLongLong();
  }
  if (rewind()) return true;
  if (error) *error = problem_;
  return false;
}

bool PrintRows::rewind() {
  problem_.clear();
  vehicle_ = -1;
  inQuery_ = 0;
  limit_ = kAllRows;
  running_ = false;
  onTotal_ = false;
  done_ = false;
  rows_ = 0;
  total_.clear();
  sums_.clear();
  for (int c = 0; c < columns_.size(); ++c) {
    bool named = false;
    if (isPlainName(columns_.at(c).expr))
      for (const PrintColumn& o : columns_)
        if (ownTotal(o) && mentions(o.total, columns_.at(c).expr)) named = true;
    if (columns_.at(c).total == QLatin1String("sum") || named) {
      db::ColumnSum s;
      s.column = c;
      sums_ << s;
    }
  }
  if (byVehicle_) return true;
  QString why;
  if (!db::run(query_, dataSql_, where_.binds, &why)) {
    problem_ = why;
    return false;
  }
  running_ = true;
  return true;
}

// A value read, to be bound again: a date in the form dates cross into SQL.
QVariant PrintRows::keyValue(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return dates::param(v.toDateTime());
  if (v.typeId() == QMetaType::QDate) return dates::param(v.toDate());
  return v;
}

bool PrintRows::runVehicle() {
  QVariantList binds = where_.binds;
  binds << vehicles_.at(vehicle_);
  const bool paged = !keyExprs_.isEmpty();
  if (paged) binds << kFirstRows;
  limit_ = paged ? kFirstRows : kAllRows;
  inQuery_ = 0;
  QString why;
  if (!db::run(query_, dataSql_, binds, &why)) {
    problem_ = why;
    return false;
  }
  running_ = true;
  return true;
}

bool PrintRows::runVehicleRest() {
  // After the last key read in the order (k1, k2, ...): k1 after its value,
  // or k1 the same and k2 after its value, and so on. An empty value sorts
  // first on one engine and last on the other.
  const bool nullsFirst = db::Dialect::of(db_).nullsSortFirst();
  QStringList anyOf, same;
  QVariantList binds = where_.binds;
  binds << vehicles_.at(vehicle_);
  QVariantList sameBinds;
  for (qsizetype i = 0; i < keyExprs_.size(); ++i) {
    const QString& k = keyExprs_.at(i);
    const QVariant v = lastKey_.value(i);
    const bool null = !v.isValid() || v.isNull();
    QString after;
    QVariantList afterBinds;
    if (null) {
      if (nullsFirst) after = k + QStringLiteral(" IS NOT NULL");
    } else {
      after = nullsFirst ? k + QStringLiteral(">?") : QStringLiteral("(%1>? OR %1 IS NULL)").arg(k);
      afterBinds << v;
    }
    if (!after.isEmpty()) {
      anyOf << QLatin1Char('(') + (same + QStringList{after}).join(QStringLiteral(" AND ")) + QLatin1Char(')');
      binds << sameBinds << afterBinds;
    }
    same << (null ? k + QStringLiteral(" IS NULL") : k + QStringLiteral("=?"));
    if (!null) sameBinds << v;
  }
  limit_ = kAllRows;
  inQuery_ = 0;
  if (anyOf.isEmpty()) return true;  // nothing can come after the last record
  QString why;
  if (!db::run(query_, vehicleHead_ + QStringLiteral(" AND (") + anyOf.join(QStringLiteral(" OR ")) + QLatin1Char(')') +
                           vehicleTail_,
               binds, &why)) {
    problem_ = why;
    return false;
  }
  running_ = true;
  return true;
}

bool PrintRows::openVehicle() {
  // The rest of the vehicle's records when its first part filled its limit.
  if (vehicle_ >= 0 && vehicle_ < vehicles_.size() && inQuery_ == limit_ && limit_ < kAllRows)
    return runVehicleRest();
  // Each vehicle in turn, then the records whose vehicle is gone.
  if (++vehicle_ < vehicles_.size()) return runVehicle();
  if (vehicle_ == vehicles_.size()) {
    QString why;
    const bool ok = db::run(query_, orphanSql_, where_.binds, &why);
    inQuery_ = 0;
    limit_ = kAllRows;
    if (!ok) {
      problem_ = why;
      return false;
    }
    running_ = true;
    return true;
  }
  return false;
}

bool PrintRows::nextData() {
  for (;;) {
    if (running_ && query_.next()) {
      ++inQuery_;
      // The key of a vehicle's record, where the rest of its records follow.
      if (limit_ < kAllRows) {
        lastKey_.resize(keyColumns_.size());
        for (qsizetype i = 0; i < keyColumns_.size(); ++i) lastKey_[i] = keyValue(query_.value(keyColumns_.at(i)));
      }
      return true;
    }
    running_ = false;
    if (!byVehicle_ || !problem_.isEmpty() || !openVehicle()) return false;
  }
}

void PrintRows::add() {
  ++rows_;
  for (db::ColumnSum& s : sums_) s.add(query_.value(s.column));
}

void PrintRows::finishTotal() {
  total_ = QVariantList(columns_.size());
  QStringList own;
  for (int c = 0; c < columns_.size(); ++c) {
    const PrintColumn& col = columns_.at(c);
    if (col.total == QLatin1String("count"))
      total_[c] = QStringLiteral("总计:%1条").arg(rows_);
    else if (ownTotal(col))
      own << col.total;
  }
  // Amounts as decimal text from their cents: a sum beyond what a double
  // holds to the cent prints exactly.
  for (const db::ColumnSum& s : sums_)
    if (columns_.at(s.column).total == QLatin1String("sum"))
      total_[s.column] = s.real && s.seen ? QVariant(db::money::shortest(s.cents)) : s.value();
  if (own.isEmpty()) return;
  // The totals of their own, over one row holding the sums they name (the
  // aggregate of one row is its value).
  const db::Dialect& d = db::Dialect::of(db_);
  QStringList sums;
  QVariantList binds;
  for (const db::ColumnSum& s : sums_) {
    const QString& name = columns_.at(s.column).expr;
    if (!isPlainName(name)) continue;
    const QVariant v = s.value();
    sums << QStringLiteral("CAST(? AS %1) AS %2")
                .arg(d.columnType(s.real || !v.isValid() ? db::schema::Type::Money : db::schema::Type::Int), name);
    binds << v;
  }
  if (sums.isEmpty()) sums << QStringLiteral("1 AS one");
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  if (!db::run(q, QStringLiteral("SELECT %1 FROM (SELECT %2) t").arg(own.join(QLatin1Char(',')), sums.join(QLatin1Char(','))),
               binds) ||
      !q.next())
    return;
  int i = 0;
  for (int c = 0; c < columns_.size(); ++c)
    if (ownTotal(columns_.at(c))) total_[c] = q.value(i++);
}

bool PrintRows::next() {
  if (done_) return false;
  if (onTotal_) {
    onTotal_ = false;
    done_ = true;
    return false;
  }
  if (nextData()) {
    add();
    return true;
  }
  if (!problem_.isEmpty()) {
    done_ = true;
    return false;
  }
  finishTotal();
  onTotal_ = true;
  return true;
}

QVariant PrintRows::value(int column) const {
  if (onTotal_) return total_.value(column);
  return query_.value(column);
}

bool hasPrintRows(const QSqlDatabase& db, const QString& from, const db::Stmt& where, bool* ok) {
  return db::hasRow(db, QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM ") + from + where.sql + QLatin1Char(')'),
                    where.binds, ok);
}

}  // namespace QueryReports
