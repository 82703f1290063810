#pragma once
// The range of an amount in a money column, the same on every engine: at most
// 15 whole digits and two decimals. numeric(18,2) on PostgreSQL would hold a
// digit more, SQLite's REAL far more (up to Infinity); one bound keeps the
// engines alike. Daily::parseCents takes the same 15 digits from typed text.
#include <cmath>

namespace db::money {

constexpr double kLimit = 1e15;  // amounts are strictly below this in magnitude

// The amount rounded to cents (half away from zero); false for a value that
// is no finite number or that the money columns cannot hold (1e308, inf, nan).
inline bool roundToCents(double value, double* rounded) {
  if (!std::isfinite(value)) return false;
  const double r = std::round(value * 100.0) / 100.0;
  if (!std::isfinite(r) || std::fabs(r) >= kLimit) return false;
  *rounded = r;
  return true;
}

}  // namespace db::money
