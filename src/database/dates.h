#pragma once
// Dates cross into SQL in one form only: 'YYYY-MM-DD HH:MM:SS'.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
}

namespace dates {
// 'YYYY-MM-DD HH:MM:SS', zero-padded, a blank between date and time.
QString toSqlText(const QDateTime& dt);
QString toSqlText(const QDate& d);
// The same, quoted as an SQL literal: '2024-01-31 00:00:00'.
QString literal(const QDateTime& dt);
QString literal(const QDate& d);
// Reads a value from either engine (QDateTime, QDate or stored text).
QDateTime parse(const QVariant& v);
QDateTime parse(const QString& text);
// The day of a value as "yyyy-MM-dd" (QDateTime, QDate or text in the
// stored form, read from its digits without a local-time conversion); empty
// when it is not a date.
QString dayText(const QVariant& v);
// A value as a grid shows it: a date without a time of day as the date alone
// ("2026-12-12"), one with a time as "2026-12-12 08:30:00" (QDateTime, QDate
// or text in the stored form); any other value unchanged.
QVariant displayValue(const QVariant& v);
// The value to bind as a parameter (NULL for an invalid date).
QVariant param(const QDateTime& dt);
QVariant param(const QDate& d);
}  // namespace dates
