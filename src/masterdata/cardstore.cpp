/*
 * Builds the fuel-card statements and runs them: the grid query, a count by number, the
 * create-or-change through prCardAddCha, and the delete by ID. save opens a write transaction and
 * compares the loaded values inside it. It then calls the routine with the trimmed values and
 * returns the key from the routine's first row.
 */
#include "masterdata/cardstore.h"

#include <QSqlQuery>

#include "database/loadedrow.h"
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

QStringList columns() {
  return {QStringLiteral("Card"), QStringLiteral("DT"), QStringLiteral("JBR"), QStringLiteral("GSYZ"),
          QStringLiteral("Remark")};
}

qint64 save(const QSqlDatabase& db, const QString& key, const Values& v, QString* refusal) {
  // Key "0" after trimming creates a card; any other key changes one.
  const bool changing = key.trimmed() != QLatin1String("0");
  db::Transaction tx(db);
  if (!tx.usable()) return -1;
  if (changing && !v.loaded.isEmpty()) {
    bool ok = false;
    const qlonglong id = key.trimmed().toLongLong(&ok);
    if (const QString stale = db::loaded::refusal(db, QStringLiteral("tCard"), {QStringLiteral("ID=?"), {ok ? id : -1}},
                                                  v.loaded, QString());
        !stale.isEmpty()) {
      // A busy database leaves *refusal untouched, so only the -1 reports it.
      if (refusal && !db::lastFailureBusy(db)) *refusal = stale;
      return -1;
    }
  }
  db::ProcResult r;
  QVariantList args{key.trimmed(),         v.number.trimmed(),  v.date.trimmed(), v.handler.trimmed(),
                    v.station.trimmed(),   v.balance.trimmed(), v.remark.trimmed()};
  // The routine gets seven arguments, or eight when a change carries the loaded balance.
  if (changing && !v.loadedBalance.trimmed().isEmpty()) args << v.loadedBalance.trimmed();
  QString error;
  if (!db::procedures::call(db, QStringLiteral("prCardAddCha"), args, &r, &error)) {
    if (refusal) *refusal = db::procedures::refusalOf(error);
    // An error ending in the stale-balance marker gives kStaleBalance (-2); any other failure
    // gives -1.
    return error.endsWith(QLatin1String(db::procedures::kStaleBalance)) ? kStaleBalance : -1;
  }
  if (r.rows.isEmpty()) return -1;
  if (tx.ok() && !tx.commit()) return -1;
  return r.rows.first().value(0).toLongLong();
}

int remove(const QSqlDatabase& db, const QString& key) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  // A key that isn't a number deletes nothing and returns 0 without running a statement.
  if (!ok) return 0;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM tCard WHERE ID=?"), {id})) return -1;
  return q.numRowsAffected() > 0 ? 1 : 0;
}

}  // namespace Cards
