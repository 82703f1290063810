#include "database/sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>

namespace db {

QString quote(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString likeEscaped(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString likeEscape() { return QStringLiteral(" ESCAPE '\\'"); }

QString containsPattern(const QString& text) { return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%'); }

bool run(QSqlQuery& q, const QString& sql, const QVariantList& binds, QString* error) {
  q.setForwardOnly(true);
  bool ok;
  if (binds.isEmpty()) {
    ok = q.exec(sql);
  } else {
    ok = q.prepare(sql);
    if (ok) {
      for (const QVariant& v : binds) q.addBindValue(v);
      ok = q.exec();
    }
  }
  if (!ok && error) *error = q.lastError().text();
  return ok;
}

bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error) {
  QSqlQuery q(db);
  return run(q, sql, binds, error);
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool* ok) {
  QSqlQuery q(db);
  const bool r = run(q, sql, binds);
  if (ok) *ok = r;
  if (r && q.next()) return q.value(0);
  return {};
}

bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool* ok) {
  QSqlQuery q(db);
  const bool r = run(q, sql, binds);
  if (ok) *ok = r;
  return r && q.next();
}

bool runBatch(const QSqlDatabase& db, const QList<Stmt>& stmts, QString* error) {
  // Inside the caller's transaction when one is open, else in our own.
  Transaction t(db);
  if (!t.ok() && !inTransaction(db)) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  for (const Stmt& s : stmts) {
    QSqlQuery q(db);
    if (!run(q, s.sql, s.binds, error)) {
      t.rollback();  // before the failed statement is released
      return false;
    }
  }
  return !t.ok() || t.commit();
}

qint64 insertReturningKey(const QSqlDatabase& db, const QString& insertSql, const QVariantList& binds,
                          const QString& keyColumn, QString* error) {
  QSqlQuery q(db);
  if (!run(q, insertSql + QStringLiteral(" RETURNING ") + keyColumn, binds, error)) return -1;
  if (!q.next()) {
    if (error) *error = QStringLiteral("no key returned");
    return -1;
  }
  bool ok = false;
  const qint64 key = q.value(0).toLongLong(&ok);
  return ok ? key : -1;
}

namespace {
QHash<QString, int>& openTransactions() {
  static QHash<QString, int> h;
  return h;
}
}  // namespace

bool inTransaction(const QSqlDatabase& db) { return openTransactions().value(db.connectionName()) > 0; }

Transaction::Transaction(const QSqlDatabase& db) : db_(db) {
  if (inTransaction(db_)) return;  // no nesting: the outer transaction decides
  began_ = db_.transaction();
  if (began_) openTransactions()[db_.connectionName()] = 1;
}

Transaction::~Transaction() {
  if (began_ && !done_) rollback();
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  done_ = true;
  openTransactions().remove(db_.connectionName());
  if (db_.commit()) return true;
  db_.rollback();
  return false;
}

void Transaction::rollback() {
  if (began_ && !done_) {
    done_ = true;
    openTransactions().remove(db_.connectionName());
    db_.rollback();
  }
}

QVariant field(const QSqlQuery& q, const QString& name) {
  const QSqlRecord r = q.record();
  const int i = r.indexOf(name);
  if (i >= 0) return q.value(i);
  for (int k = 0; k < r.count(); ++k)
    if (r.fieldName(k).compare(name, Qt::CaseInsensitive) == 0) return q.value(k);
  return {};
}

QString text(const QSqlQuery& q, const QString& name) { return field(q, name).toString(); }

}  // namespace db
