#pragma once
// Reading the test database back: what a statement returns, as texts a test
// compares with QCOMPARE.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Query {

// The first column of every row, as stored (not trimmed); a single
// "<failed: message>" when the statement fails.
QStringList values(const QSqlDatabase& db, const QString& statement, const QVariantList& binds = {});
QStringList values(const QString& statement, const QVariantList& binds = {});  // on Db()

// Every row as its trimmed cells joined with '|', date-times as the engine's
// text ("2024-01-10 00:00:00"); a single "<failed: message>" when the
// statement fails. A NULL cell is empty, or "NULL" with Nulls::Named.
enum class Nulls { Empty, Named };
QStringList rows(const QString& statement, const QVariantList& binds = {}, Nulls nulls = Nulls::Empty);

// COUNT(*) of a table of Db(); -1 when the statement fails.
int count(const QString& table);

}  // namespace Query
