/*
 * Guards a form's save against records changed or deleted elsewhere. check() builds a SELECT of
 * the loaded columns with select(), has the dialect add its row lock, runs it with the row's binds
 * and compares each column by same(), which hands numbers to money and times to dates. refusal()
 * and held() turn check()'s State into a message or pass it on, and removeHeld() runs check(), the
 * caller's inUse test and the DELETE in one Transaction. read(), pick() and ofRow() gather the
 * Values a form keeps for that later check, and none of them takes a lock.
 */
#include "database/loadedrow.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/listrows.h"
#include "database/money.h"
#include "database/sql.h"

namespace db::loaded {
namespace {

// An invalid QVariant and a null one both count as NULL, so a map entry holding QVariant() matches
// a NULL column.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isTime(const QVariant& v) {
  const int t = v.typeId();
  return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// With no columns the query selects the constant 1, so it only tests that the condition still
// matches a row; columns {JE,Remark} give "SELECT JE,Remark FROM t WHERE AutoID=?".
QString select(const QString& table, const Row& row, const QStringList& columns) {
  return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
      .arg(columns.isEmpty() ? QStringLiteral("1") : columns.join(QLatin1Char(',')), table, row.where);
}

}  // namespace

QString changedText() { return QStringLiteral("对不起,该记录已被其他用户修改,请刷新后再操作!"); }
QString deletedText() { return QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!"); }

bool same(const QVariant& loaded, const QVariant& stored) {
  const bool n1 = isNull(loaded), n2 = isNull(stored);
  if (n1 || n2) return n1 == n2;
  // A number on either side makes both compare as cents, so a loaded text "100.00" matches a
  // stored integer 100; a side that yields no exact cents, such as the text "abc", makes them
  // differ.
  if (money::isNumber(loaded) || money::isNumber(stored)) {
    qint64 a = 0, b = 0;
    return money::exactCents(loaded, &a) && money::exactCents(stored, &b) && a == b;
  }
  if (isTime(loaded) || isTime(stored)) return dates::parse(loaded) == dates::parse(stored);
  return loaded.toString() == stored.toString();
}

State check(const QSqlDatabase& db, const QString& table, const Row& row, const Values& values) {
  // keys() comes in map order and the SELECT lists the columns in that same order, so q.value(i)
  // is compared with the loaded value of the same name.
  const QStringList columns = values.keys();
  QSqlQuery q(db);
  if (!db::run(q, Dialect::of(db).lockingRows(select(table, row, columns)), row.binds)) return State::Failed;
  if (!q.next()) return State::Gone;
  for (int i = 0; i < columns.size(); ++i)
    if (!same(values.value(columns.at(i)), q.value(i))) return State::Changed;
  return State::Unchanged;
}

QString refusal(const QSqlDatabase& db, const QString& table, const Row& row, const Values& values,
                const QString& failure, const QString& gone, bool* stale) {
  const State state = check(db, table, row, values);
  // Failed leaves *stale false, because a failed statement says nothing about the record.
  if (stale) *stale = state == State::Changed || state == State::Gone;
  switch (state) {
    case State::Unchanged: return {};
    case State::Changed: return changedText();
    case State::Gone: return gone.isEmpty() ? deletedText() : gone;
    case State::Failed: break;
  }
  return failureMessage(db, failure);
}

Values read(const QSqlDatabase& db, const QString& table, const Row& row, const QStringList& columns, bool* found,
            bool* ok) {
  Values out;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const bool ran = db::run(q, select(table, row, columns), row.binds);
  if (ok) *ok = ran;
  const bool there = ran && q.next();
  if (found) *found = there;
  if (!there) return out;
  // The keys are the requested names; column i comes from select position i.
  for (int i = 0; i < columns.size(); ++i) out.insert(columns.at(i), q.value(i));
  return out;
}

Values pick(const QVariantMap& row, const QStringList& columns, bool* complete) {
  Values out;
  bool all = true;
  for (const QString& c : columns) {
    auto it = row.constFind(c);
    if (it == row.constEnd()) {
      // Falls back to a case-insensitive scan, so a row key "autoid" answers a request for
      // "AutoID"; the first match in key order wins.
      it = row.constBegin();
      while (it != row.constEnd() && it.key().compare(c, Qt::CaseInsensitive) != 0) ++it;
    }
    if (it == row.constEnd()) {
      all = false;
      continue;
    }
    // The result is keyed by the requested spelling, not the row's.
    out.insert(c, it.value());
  }
  if (complete) *complete = all;
  return out;
}

QString removeHeld(const QSqlDatabase& db, const QString& table, const Row& row,
                   const std::function<QString()>& inUse, const QString& failure) {
  Transaction tx(db);
  if (!tx.usable()) return failureMessage(db, failure);
  // With empty Values the check only locks the row and confirms it exists, so Changed cannot come
  // back and default covers Failed.
  switch (check(db, table, row, {})) {
    case State::Unchanged: break;
    case State::Gone: return deletedText();
    default: return failureMessage(db, failure);
  }
  if (inUse)
    if (const QString answer = inUse(); !answer.isEmpty()) return answer;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, row.where), row.binds))
    return failureMessage(db, failure);
  // No row deleted after the locked check is still reported as deleted elsewhere.
  if (q.numRowsAffected() < 1) return deletedText();
  if (tx.ok() && !tx.commit()) return failureMessage(db, failure);
  return {};
}

State held(const QSqlDatabase& db, const QString& table, const Row& row) { return check(db, table, row, {}); }

Values ofRow(const ListRows& rows, int row) {
  Values out;
  // An out-of-range row gives empty Values, which check() treats as an existence test only.
  if (row < 0 || row >= rows.count()) return out;
  const QStringList columns = rows.columns();
  for (int c = 0; c < columns.size(); ++c) out.insert(columns.at(c), rows.value(row, c));
  return out;
}

}  // namespace db::loaded
