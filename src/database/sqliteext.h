#pragma once
// Our SQLite connection extras: the ZH collation (pinyin order, case
// ignored, Latin before Chinese) and the add_months() date function.
#include <QSqlDatabase>

namespace sqliteext {
bool install(QSqlDatabase& db);
// True when the connection's main database was opened read-only (by request,
// or because the file cannot be written).
bool readOnly(const QSqlDatabase& db);
// Compares two UTF-8 texts as the ZH collation does (<0, 0, >0).
int compareZh(const QString& a, const QString& b);
}  // namespace sqliteext
