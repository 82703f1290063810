// carrowzh: the ZH collation, add_months() and cents_sum() as a loadable SQLite
// extension, so that the standard sqlite3 shell can read, check and repair
// the programs' database file:
//
//   sqlite3 data/carrow.db
//   sqlite> .load /path/to/carrowzh
//   sqlite> PRAGMA integrity_check;
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "database/zhsqlite.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_carrowzh_init(sqlite3* db, char** errorMessage,
                                                                             const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)errorMessage;
  return zh::sqlite::registerAll(db);
}
