#include "operations/topupstore.h"

#include "database/procedures.h"

namespace TopUp {

db::Stmt gridStatement(const QString& cardKey) {
  db::Stmt s;
  s.sql = QStringLiteral(
      "SELECT a.id,a.Card AS Carid,c.Card,a.dt,a.JBR,b.cPName,a.JE,a.YE,a.Remark FROM tCardCZ a "
      "LEFT OUTER JOIN tPerson b ON a.JBR=b.cPCode LEFT OUTER JOIN tCard c ON a.Card=c.ID");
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

qint64 save(const QSqlDatabase& db, const Values& v) {
  db::ProcResult r;
  if (!db::procedures::call(db, QStringLiteral("prCardCZAddCha"),
                            {v.op.trimmed(), v.key.trimmed(), v.card.trimmed(), v.date.trimmed(), v.amount.trimmed(),
                             v.handler.trimmed(), v.remark.trimmed()},
                            &r))
    return -1;
  return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toLongLong();
}

bool remove(const QSqlDatabase& db, const QString& key) {
  return db::procedures::call(db, QStringLiteral("prCarCZDel"), {QStringLiteral("1"), key.trimmed()});
}

}  // namespace TopUp
