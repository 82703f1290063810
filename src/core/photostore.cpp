/*
 * Keeps photographs as database blobs in per-owner tables described by a Table. drivers() and
 * vehicles() give the table name, the owner column and whether the owner is numeric. ownerValue
 * turns the owner text into the bound value. keys lists the AutoIDs of an owner's photographs,
 * bytes fetches one blob, and add, replace and remove each write a single row. Table and column
 * names are pasted into the SQL; owner, key and bytes are bound.
 */
#include "core/photostore.h"

#include <QSqlQuery>

#include "database/sql.h"

namespace Photos {
namespace {

QVariant ownerValue(const Table& t, const QString& owner, bool* ok) {
  const QString o = owner.trimmed();
  if (!t.ownerIsNumber) {
    *ok = true;
    return o;
  }
  // For a numeric owner, toLongLong sets *ok false on empty or non-numeric text such as "A12".
  // Text like " 42 " is trimmed first and gives 42.
  return o.toLongLong(ok);
}

int affected(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db);
  if (!db::run(q, sql, binds)) return -1;
  // Any positive row count becomes 1, and a failed statement gives -1.
  return q.numRowsAffected() > 0 ? 1 : 0;
}

}  // namespace

Table drivers() { return {QStringLiteral("tDriverImg"), QStringLiteral("cCode"), false}; }
Table vehicles() { return {QStringLiteral("tCarImg"), QStringLiteral("iPID"), true}; }

QList<qint64> keys(const QSqlDatabase& db, const Table& t, const QString& owner, bool* ok) {
  QList<qint64> out;
  bool valid = false;
  const QVariant o = ownerValue(t, owner, &valid);
  if (!valid) {  // "-999" or an empty key: no owner, no photographs
    if (ok) *ok = true;
    return out;
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const bool ran = db::run(q,
                           QStringLiteral("SELECT AutoID FROM ") + t.table +
                               QStringLiteral(" WHERE oleImg IS NOT NULL AND ") + t.ownerColumn +
                               QStringLiteral("=? ORDER BY AutoID"),
                           {o});
  // *ok only reports whether the statement ran. An owner with no photographs gives an empty list
  // with *ok true.
  if (ok) *ok = ran;
  while (ran && q.next()) out << q.value(0).toLongLong();
  return out;
}

QByteArray bytes(const QSqlDatabase& db, const Table& t, qint64 key, bool* ok) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const bool ran =
      db::run(q, QStringLiteral("SELECT oleImg FROM ") + t.table + QStringLiteral(" WHERE AutoID=?"), {key});
  // A missing row and a failed statement both give empty bytes with *ok false.
  if (!ran || !q.next()) {
    if (ok) *ok = false;
    return {};
  }
  if (ok) *ok = true;
  return q.value(0).toByteArray();
}

qint64 add(const QSqlDatabase& db, const Table& t, const QString& owner, const QByteArray& jpeg) {
  bool valid = false;
  const QVariant o = ownerValue(t, owner, &valid);
  // An invalid owner or empty bytes returns -1 before any statement runs. Otherwise the new AutoID
  // comes from db::insertReturningKey.
  if (!valid || jpeg.isEmpty()) return -1;
  return db::insertReturningKey(db,
                                QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + t.ownerColumn +
                                    QStringLiteral(",oleImg) VALUES (?,?)"),
                                {o, jpeg}, QStringLiteral("AutoID"));
}

int replace(const QSqlDatabase& db, const Table& t, qint64 key, const QByteArray& jpeg) {
  // Empty bytes are refused with -1 before any statement, so replace never blanks a stored
  // picture.
  if (jpeg.isEmpty()) return -1;
  return affected(db, QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET oleImg=? WHERE AutoID=?"),
                  {jpeg, key});
}

int remove(const QSqlDatabase& db, const Table& t, qint64 key) {
  return affected(db, QStringLiteral("DELETE FROM ") + t.table + QStringLiteral(" WHERE AutoID=?"), {key});
}

}  // namespace Photos
