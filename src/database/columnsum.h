#pragma once
// The sum of one column as the statement's SUM(COALESCE(column,0)) gives it,
// taken from the values while they are read: integers stay integers, real
// amounts are added in cents (two decimals, as stored), so no sum of doubles
// drifts. No value at all leaves it empty, as SUM over no rows.
#include <QVariant>

namespace db {

// An amount of whole cents as a value to show, print or export: a double
// while it has at most 15 significant digits (below 10^13 in magnitude: the
// double nearest to it shows it to the cent, in a sheet's number cell too),
// otherwise its exact decimal text ("314099900699469.33"), which no double
// holds.
QVariant exactAmount(qint64 cents);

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
  // value(), a sum of amounts as exactAmount() gives it.
  QVariant exact() const;
};

}  // namespace db
