/*
 * Reaches the SQLite handle behind a Qt connection to register the ZH extras and test read-only
 * state; the calls that take a connection return false on any other driver.
 */
#include "database/sqliteext.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

#include "database/zhcollation.h"
#include "database/zhsqlite.h"

namespace sqliteext {
namespace {

sqlite3* handleOf(const QSqlDatabase& db) {
  const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
  // Only a handle typed "sqlite3*" is read; any other driver's handle, or none, yields nullptr.
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

}  // namespace

int compareZh(const QString& a, const QString& b) {
  const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
  return zh::compare(ua.constData(), static_cast<int>(ua.size()), ub.constData(), static_cast<int>(ub.size()));
}

bool readOnly(const QSqlDatabase& db) {
  sqlite3* handle = handleOf(db);
  // sqlite3_db_readonly gives -1 for an unknown schema name, so only 1 counts.
  return handle && sqlite3_db_readonly(handle, "main") == 1;
}

bool install(QSqlDatabase& db) {
  sqlite3* handle = handleOf(db);
  return handle && zh::sqlite::registerAll(handle) == SQLITE_OK;
}

}  // namespace sqliteext
