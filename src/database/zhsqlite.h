#pragma once
// The ZH collation, add_months() and cents_sum() registered on an SQLite handle: one
// text for the programs' connections and for the loadable extension
// carrowzh. Include it after <sqlite3.h> (programs) or after <sqlite3ext.h>
// and SQLITE_EXTENSION_INIT1 (the extension), whose macros then route the
// calls below; it includes neither itself.
#include <cmath>
#include <string>

#include "database/zhcollation.h"

namespace zh::sqlite {
namespace {

int collate(void*, int lenA, const void* a, int lenB, const void* b) {
  return zh::compare(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

// add_months(date text, n): the date moved by n months, clamped to the
// month's end; NULL when the date cannot be read.
void addMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int len = sqlite3_value_bytes(argv[0]);
  std::string out;
  if (!text || !zh::addMonths(text, len, sqlite3_value_int64(argv[1]), &out)) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// cents_sum(amount): the sum of amounts kept to the cent (money columns
// hold each amount as the double nearest to it), in whole cents: each
// value is taken to its cent, as stored, and added as an integer, so the
// sum is exact whatever the number and size of the amounts (a sum of the
// doubles is not: 217 amounts, one of 9,999,999,999,999.99, lose a cent).
// It costs what SUM does (one aggregate step per row, no function or cast
// evaluated per row). NULL values are skipped; NULL when there is none (as
// SUM); an error when the sum leaves the 64-bit range.
struct CentsSum {
  __int128 cents;
  bool seen;
};

void centsSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return;
  auto* acc = static_cast<CentsSum*>(sqlite3_aggregate_context(ctx, sizeof(CentsSum)));
  if (!acc) return;
  acc->seen = true;
  if (type == SQLITE_INTEGER) {
    acc->cents += static_cast<__int128>(sqlite3_value_int64(argv[0])) * 100;
    return;
  }
  const double c = sqlite3_value_double(argv[0]) * 100.0;
  if (!(std::fabs(c) < 9.0e18)) {
    sqlite3_result_error(ctx, "cents_sum: amount out of range", -1);
    return;
  }
  acc->cents += std::llround(c);
}

void centsSumFinal(sqlite3_context* ctx) {
  auto* acc = static_cast<CentsSum*>(sqlite3_aggregate_context(ctx, 0));
  if (!acc || !acc->seen) {
    sqlite3_result_null(ctx);
    return;
  }
  constexpr __int128 kMax = static_cast<__int128>(static_cast<sqlite3_int64>(0x7fffffffffffffffLL));
  if (acc->cents > kMax || acc->cents < -kMax) {
    sqlite3_result_error(ctx, "cents_sum: integer overflow", -1);
    return;
  }
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(acc->cents));
}

// SQLITE_OK when all are registered on the handle. add_months() is
// deterministic and has no side effects: marked innocuous, the schema's
// index over it stays usable under PRAGMA trusted_schema=OFF. (Collations
// are not subject to that pragma.)
int registerAll(sqlite3* db) {
  int rc = sqlite3_create_collation_v2(db, "ZH", SQLITE_UTF8, nullptr, collate, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "add_months", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, addMonths, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "cents_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, nullptr, centsSumStep, centsSumFinal, nullptr);
  return rc;
}

}  // namespace
}  // namespace zh::sqlite
