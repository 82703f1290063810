#include "database/sqliteext.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QVariant>
#include <mutex>

#include "database/dates.h"

namespace sqliteext {
namespace {

UCollator* zhCollator() {
  static UCollator* coll = [] {
    UErrorCode status = U_ZERO_ERROR;
    char localeId[64] = {0};
    int32_t parsed = 0;
    uloc_forLanguageTag("zh-u-kr-latn-hani", localeId, sizeof localeId, &parsed, &status);
    status = U_ZERO_ERROR;
    UCollator* c = ucol_open(localeId, &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      c = ucol_open("zh", &status);
    }
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
  }();
  return coll;
}

std::mutex& collMutex() {
  static std::mutex m;
  return m;
}

int zhCompare(void*, int lenA, const void* a, int lenB, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  std::lock_guard<std::mutex> lock(collMutex());
  const UCollationResult r = ucol_strcollUTF8(zhCollator(), static_cast<const char*>(a), lenA,
                                              static_cast<const char*>(b), lenB, &status);
  if (U_FAILURE(status)) {
    const int n = std::min(lenA, lenB);
    const int c = memcmp(a, b, n);
    return c != 0 ? c : lenA - lenB;
  }
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// add_months(date text, n): the date moved by n months, clamped to the
// month's end; NULL when the date cannot be read.
void addMonthsFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  const QDateTime dt = dates::parse(text);
  if (!dt.isValid()) {
    sqlite3_result_null(ctx);
    return;
  }
  const int months = sqlite3_value_int(argv[1]);
  const QByteArray out = dates::toSqlText(QDateTime(dt.date().addMonths(months), dt.time())).toUtf8();
  sqlite3_result_text(ctx, out.constData(), out.size(), SQLITE_TRANSIENT);
}

}  // namespace

int compareZh(const QString& a, const QString& b) {
  const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
  return zhCompare(nullptr, ua.size(), ua.constData(), ub.size(), ub.constData());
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
