/*
 * Proposes new codes from one MAX query over the codes made only of digits, optionally within a
 * column = value scope whose value is bound. largest yields -1 when there is no such code. The two
 * next functions turn -1 into 1 and otherwise add one.
 */
#include "widgets/codeproposal.h"

#include "database/sql.h"

namespace CodeProposal {

qlonglong largest(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope,
                  bool* ok) {
  // Trimming all digits leaves an empty text only for a code made of digits; the <> '' test
  // excludes the empty code, which would also trim to empty.
  QString sql = QStringLiteral("SELECT MAX(CAST(") + column + QStringLiteral(" AS NUMERIC)) FROM ") + table +
                QStringLiteral(" WHERE ") + column + QStringLiteral(" <> '' AND TRIM(") + column +
                QStringLiteral(", '0123456789') = ''");
  QVariantList binds;
  if (!scope.column.isEmpty()) {
    sql += QStringLiteral(" AND ") + scope.column + QStringLiteral("=?");
    binds << scope.value;
  }
  bool good = false;
  const QVariant v = db::scalar(db, sql, binds, &good);
  if (ok) *ok = good;
  if (!good || v.isNull()) return -1;
  // NUMERIC comes back as text on some drivers and as a number on others.
  bool isNumber = false;
  // The text is cut at the first '.', so "10" and "10.0" both give 10.
  const qlonglong n = v.toString().section(QLatin1Char('.'), 0, 0).toLongLong(&isNumber);
  return isNumber ? n : -1;
}

QString nextFourDigit(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope,
                      bool* ok) {
  bool good = false;
  const qlonglong n = largest(db, table, column, scope, &good);
  if (ok) *ok = good;
  if (!good) return {};
  // Largest 10 gives "0011", none gives "0001", and 9999 gives "10000", since rightJustified pads
  // but never cuts.
  return QString::number(n < 0 ? 1 : n + 1).rightJustified(4, QLatin1Char('0'));
}

QString nextInteger(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope,
                    bool* ok) {
  bool good = false;
  const qlonglong n = largest(db, table, column, scope, &good);
  if (ok) *ok = good;
  if (!good) return {};
  return QString::number(n < 0 ? 1 : n + 1);
}

}  // namespace CodeProposal
