/*
 * Builds the top-up grid query and runs save and delete through stored routines inside a
 * db::Transaction. Every failure becomes an Outcome whose message comes from failed().
 */
#include "operations/topupstore.h"

#include "database/procedures.h"

namespace TopUp {

db::Stmt gridStatement(const QString& cardKey) {
  db::Stmt s;
  s.sql = QStringLiteral(
      "SELECT a.id,a.Card AS Carid,c.Card,a.dt,a.JBR,b.cPName,a.JE,a.YE,a.Remark FROM tCardCZ a "
      "LEFT OUTER JOIN tPerson b ON a.JBR=b.cPCode LEFT OUTER JOIN tCard c ON a.Card=c.ID");
  // A key that is not a number filters with -1; ordering by date, then id, gives same-day top-ups
  // a fixed order.
  const QString k = cardKey.trimmed();
  if (!k.isEmpty()) {
    bool ok = false;
    const qint64 id = k.toLongLong(&ok);
    s.sql += QStringLiteral(" WHERE a.Card=?");
    s.binds = {ok ? id : qint64(-1)};
  }
  s.sql += QStringLiteral(" ORDER BY a.dt,a.id");
  return s;
}

namespace {
Outcome failed(const QSqlDatabase& db, const QString& error) {
  Outcome o;
  // The routine's own refusal text wins; when it gives none, an empty error included, the busy or
  // generic failure text is used.
  o.message = db::procedures::refusalOf(error);
  if (o.message.isEmpty()) o.message = db::failureMessage(db, QStringLiteral("操作失败!"));
  return o;
}
}  // namespace

// The routines run in this transaction: one that cannot begin (another
// program holding the database) writes nothing.
Outcome save(const QSqlDatabase& db, const Values& v) {
  db::Transaction t(db);
  if (!t.usable()) return failed(db, QString());
  db::ProcResult r;
  QString error;
  QVariantList args{v.op.trimmed(),     v.key.trimmed(),     v.card.trimmed(),  v.date.trimmed(),
                    v.amount.trimmed(), v.handler.trimmed(), v.remark.trimmed()};
  // Seven arguments for an add or an unchecked change; an eighth, the loaded amount, only for a
  // change that has one.
  if (v.key.trimmed() != QLatin1String("0") && !v.loadedAmount.trimmed().isEmpty()) args << v.loadedAmount.trimmed();
  if (!db::procedures::call(db, QStringLiteral("prCardCZAddCha"), args, &r, &error))
    return failed(db, error);
  Outcome o;
  // The key is the first column of the first returned row; with no row it is -1, and the save
  // fails with the generic message.
  o.key = r.rows.isEmpty() ? -1 : r.rows.first().value(0).toLongLong();
  if (o.key < 0) return failed(db, QString());
  if (t.ok() && !t.commit()) return failed(db, QString());
  o.ok = true;
  return o;
}

Outcome remove(const QSqlDatabase& db, const QString& key) {
  db::Transaction t(db);
  if (!t.usable()) return failed(db, QString());
  QString error;
  if (!db::procedures::call(db, QStringLiteral("prCarCZDel"), {QStringLiteral("1"), key.trimmed()}, nullptr, &error))
    return failed(db, error);
  if (t.ok() && !t.commit()) return failed(db, QString());
  Outcome o;
  o.ok = true;
  return o;
}

}  // namespace TopUp
