#pragma once
// The sum of one column as the statement's SUM(COALESCE(column,0)) gives it,
// taken from the values while they are read: integers stay integers, real
// amounts are added in cents (two decimals, as stored), so no sum of doubles
// drifts. No value at all leaves it empty, as SUM over no rows.
#include <QVariant>

namespace db {

struct ColumnSum {
  int column = -1;
  bool shown = false;  // the caller's: a summed column (else only read by an expression)
  bool seen = false;
  bool real = false;
  qint64 whole = 0;  // integer values
  qint64 cents = 0;  // amounts in cents (two decimals)
  void add(const QVariant& v);
  void addInteger(qint64 v);
  void addReal(double v);
  QVariant value() const;
};

}  // namespace db
