#include "database/columnsum.h"

#include <cmath>

#include "database/money.h"

namespace db {

void ColumnSum::addInteger(qint64 v) {
  seen = true;
  whole += v;
  cents += v * 100;
}

void ColumnSum::addReal(double v) {
  seen = true;
  real = true;
  cents += std::llround(v * 100.0);
}

void ColumnSum::add(const QVariant& v) {
  if (v.isNull() || !v.isValid()) {
    seen = true;  // COALESCE(x,0): a record without a value still makes the sum 0
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
      addInteger(v.toLongLong());
      break;
    default:
      addReal(v.toDouble());
  }
}

QVariant exactAmount(qint64 cents) {
  constexpr qint64 kShownExactly = 1000000000000000LL;  // 10^15 cents: 15 digits
  if (cents > -kShownExactly && cents < kShownExactly) return QVariant(double(cents) / 100.0);
  return QVariant(money::text(cents));
}

QVariant ColumnSum::exact() const {
  if (!seen || !real) return value();
  return exactAmount(cents);
}

QVariant ColumnSum::value() const {
  if (!seen) return QVariant();  // no records: the sums stay empty, as SUM over no rows
  if (real) return QVariant(double(cents) / 100.0);
  return QVariant(qlonglong(whole));
}

}  // namespace db
