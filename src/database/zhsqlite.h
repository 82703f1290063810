#pragma once
// The ZH collation and add_months() registered on an SQLite handle: one
// text for the programs' connections and for the loadable extension
// carrowzh. Include it after <sqlite3.h> (programs) or after <sqlite3ext.h>
// and SQLITE_EXTENSION_INIT1 (the extension), whose macros then route the
// calls below; it includes neither itself.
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

// SQLITE_OK when both are registered on the handle. add_months() is
// deterministic and has no side effects: marked innocuous, the schema's
// index over it stays usable under PRAGMA trusted_schema=OFF. (Collations
// are not subject to that pragma.)
int registerAll(sqlite3* db) {
  int rc = sqlite3_create_collation_v2(db, "ZH", SQLITE_UTF8, nullptr, collate, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "add_months", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, addMonths, nullptr, nullptr, nullptr);
  return rc;
}

}  // namespace
}  // namespace zh::sqlite
