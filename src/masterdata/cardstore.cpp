#include "masterdata/cardstore.h"

#include <QSqlQuery>

#include "database/procedures.h"
#include "database/sql.h"

namespace Cards {

QString gridStatement() {
  return QStringLiteral(
      "SELECT a.ID,a.Card,a.DT,a.JBR,c.cPName,a.GSYZ,b.cName,a.JE,a.LJJE,a.Remark FROM tCard a "
      "LEFT OUTER JOIN tUnit b ON a.GSYZ=b.cCode LEFT OUTER JOIN tPerson c ON a.JBR=c.cPCode "
      "ORDER BY a.Card DESC,a.ID");
}

int CheckCard(const QSqlDatabase& db, const QString& number) {
  bool ok = false;
  const QVariant n =
      db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM tCard WHERE Card=?"), {number.trimmed()}, &ok);
  return ok ? n.toInt() : -2;
}

qint64 save(const QSqlDatabase& db, const QString& key, const Values& v, QString* refusal) {
  db::ProcResult r;
  QVariantList args{key.trimmed(),         v.number.trimmed(),  v.date.trimmed(), v.handler.trimmed(),
                    v.station.trimmed(),   v.balance.trimmed(), v.remark.trimmed()};
  if (key.trimmed() != QLatin1String("0") && !v.loadedBalance.trimmed().isEmpty()) args << v.loadedBalance.trimmed();
  QString error;
  if (!db::procedures::call(db, QStringLiteral("prCardAddCha"), args, &r, &error)) {
    if (refusal) *refusal = db::procedures::refusalOf(error);
    return error.endsWith(QLatin1String(db::procedures::kStaleBalance)) ? kStaleBalance : -1;
  }
  return r.rows.isEmpty() ? -1 : r.rows.first().value(0).toLongLong();
}

int remove(const QSqlDatabase& db, const QString& key) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  if (!ok) return 0;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM tCard WHERE ID=?"), {id})) return -1;
  return q.numRowsAffected() > 0 ? 1 : 0;
}

}  // namespace Cards
