#include "database/sqliteext.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>
#include <string>

#include "database/zhcollation.h"

namespace sqliteext {
namespace {

int zhCompare(void*, int lenA, const void* a, int lenB, const void* b) {
  return zh::compare(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

// add_months(date text, n): the date moved by n months, clamped to the
// month's end; NULL when the date cannot be read.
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

int compareZh(const QString& a, const QString& b) {
  const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
  return zh::compare(ua.constData(), static_cast<int>(ua.size()), ub.constData(), static_cast<int>(ub.size()));
}

bool readOnly(const QSqlDatabase& db) {
  const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return false;
  sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
  return handle && sqlite3_db_readonly(handle, "main") == 1;
}

bool install(QSqlDatabase& db) {
  const QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return false;
  sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
  if (!handle) return false;
  if (sqlite3_create_collation_v2(handle, "ZH", SQLITE_UTF8, nullptr, zhCompare, nullptr) != SQLITE_OK) return false;
  if (sqlite3_create_function_v2(handle, "add_months", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, addMonthsFunc,
                                 nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  return true;
}

}  // namespace sqliteext
