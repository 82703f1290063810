/*
 * Reads the test database back as text for QCOMPARE. Each function runs its statement through
 * db::run. On failure, values and rows return a one-item list holding the driver's error, so a
 * comparison shows the message instead of an empty list.
 */
#include "queries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "database/dates.h"
#include "database/sql.h"
#include "testdb.h"

namespace Query {
namespace {

QStringList failed(const QSqlQuery& q) { return {QStringLiteral("<failed: %1>").arg(q.lastError().text())}; }

}  // namespace

QStringList values(const QSqlDatabase& db, const QString& statement, const QVariantList& binds) {
  QSqlQuery q(db);
  if (!db::run(q, statement, binds)) return failed(q);
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  return out;
}

QStringList values(const QString& statement, const QVariantList& binds) { return values(Db(), statement, binds); }

QStringList rows(const QString& statement, const QVariantList& binds, Nulls nulls) {
  QSqlQuery q(Db());
  if (!db::run(q, statement, binds)) return failed(q);
  QStringList out;
  while (q.next()) {
    QStringList cells;
    for (int i = 0; i < q.record().count(); ++i) {
      const QVariant v = q.value(i);
      // Date-times go through dates::toSqlText rather than QVariant::toString, so they match the
      // engine's text form. Other cells are trimmed, so stored trailing blanks don't count.
      if (v.isNull()) cells << (nulls == Nulls::Named ? QStringLiteral("NULL") : QString());
      else if (v.typeId() == QMetaType::QDateTime) cells << dates::toSqlText(v.toDateTime());
      else cells << v.toString().trimmed();
    }
    // For example, a row (1, NULL, 'ab ') gives "1||ab" with Nulls::Empty and "1|NULL|ab" with
    // Nulls::Named.
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

int count(const QString& table) {
  QSqlQuery q(Db());
  // A failed statement and a missing result row both give -1. The table name is concatenated into
  // the statement, not bound.
  if (!db::run(q, QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) return -1;
  return q.value(0).toInt();
}

}  // namespace Query
