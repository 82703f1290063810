// carrowzh: the ZH collation and add_months() as a loadable SQLite
// extension, so that the standard sqlite3 shell can read, check and repair
// the programs' database file:
//
//   sqlite3 data/carrow.db
//   sqlite> .load /path/to/carrowzh
//   sqlite> PRAGMA integrity_check;
#include <sqlite3ext.h>

#include <string>

#include "database/zhcollation.h"

SQLITE_EXTENSION_INIT1

namespace {

int zhCompare(void*, int lenA, const void* a, int lenB, const void* b) {
  return zh::compare(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

void addMonthsFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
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

}  // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_carrowzh_init(sqlite3* db, char** errorMessage,
                                                                             const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)errorMessage;
  int rc = sqlite3_create_collation_v2(db, "ZH", SQLITE_UTF8, nullptr, zhCompare, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "add_months", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, addMonthsFunc,
                                    nullptr, nullptr, nullptr);
  return rc;
}
