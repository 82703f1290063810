/*
 * Builds and runs the search that turns typed text into one row of a reference table. The static
 * factories fill in the table, key, name, searched columns and condition, and withValues and
 * withOpenFailureMessage then adjust that object and return it for chaining. statement turns the
 * text into SQL and binds, lookup runs it and reads only the first row, and find reduces that
 * Result to a key, a name and a failure flag.
 */
#include "widgets/referencelookup.h"

#include <QSqlQuery>

#include "widgets/grefer.h"

namespace {
const QString kBaseFailure = QStringLiteral("打开基础表失败!");
}

ReferenceLookup::ReferenceLookup(QString table, QString keyField, QString nameField, QStringList searchFields,
                                 QString condition, QString openFailureMessage)
    : table_(std::move(table)),
      keyField_(std::move(keyField)),
      nameField_(std::move(nameField)),
      searchFields_(std::move(searchFields)),
      condition_(std::move(condition)),
      openFailureMessage_(std::move(openFailureMessage)) {}

ReferenceLookup ReferenceLookup::dictionary(const QString& category) {
  return ReferenceLookup(QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         {QStringLiteral("cCode"), QStringLiteral("cName"), QStringLiteral("cPYCode")},
                         QStringLiteral("cCCode=") + db::quote(category), kBaseFailure);
}

ReferenceLookup ReferenceLookup::drivers() {
  return ReferenceLookup(QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         {QStringLiteral("cCode"), QStringLiteral("cName"), QStringLiteral("cPYCode")}, QString(),
                         QStringLiteral("打开驾驶员表失败!"));
}

// An empty category leaves the condition empty, so statement adds no filter and every unit is
// searched.
ReferenceLookup ReferenceLookup::units(const QString& category) {
  return ReferenceLookup(QStringLiteral("tUnit"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         {QStringLiteral("cCode"), QStringLiteral("cName"), QStringLiteral("cPYCode")},
                         category.isEmpty() ? QString() : QStringLiteral("cLB=") + db::quote(category),
                         QStringLiteral("打开对方单位表失败!"));
}

ReferenceLookup ReferenceLookup::staff() {
  return ReferenceLookup(QStringLiteral("tPerson"), QStringLiteral("cPCode"), QStringLiteral("cPName"),
                         {QStringLiteral("cPCode"), QStringLiteral("cPName"), QStringLiteral("cPYCode")}, QString(),
                         QStringLiteral("打开职员表失败!"));
}

ReferenceLookup ReferenceLookup::vehicles() {
  // The key is AutoID, but only the plate column cCode is searched, so a typed plate is matched
  // only against plates.
  return ReferenceLookup(QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                         {QStringLiteral("cCode")}, QString(), QStringLiteral("打开车辆表失败!"));
}

ReferenceLookup ReferenceLookup::feeCategories() {
  return ReferenceLookup(QStringLiteral("vFB"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         {QStringLiteral("cCode"), QStringLiteral("cName")}, QString(), kBaseFailure);
}

ReferenceLookup& ReferenceLookup::withValues(const QStringList& columns) {
  valueFields_ = columns;
  return *this;
}

ReferenceLookup& ReferenceLookup::withOpenFailureMessage(const QString& message) {
  openFailureMessage_ = message;
  return *this;
}

// Worked case: dictionary("05") with " ab " searches "ab" in three columns. That gives three LIKE
// binds, then two rank binds for cCode and cName (rank 0) and one for cPYCode (rank 1).
db::Stmt ReferenceLookup::statement(const QString& text, db::Engine engine) const {
  const QString t = text.trimmed();
  db::Stmt st;
  QStringList columns{keyField_, nameField_};
  columns += valueFields_;

  QStringList likes;
  for (const QString& f : searchFields_) {
    likes << GRefer::textOperand(f, engine) + QStringLiteral(" LIKE ?") + db::likeEscape();
    // Each LIKE gets its own bind, in the same order as the searched columns, because the
    // placeholders are positional.
    st.binds << db::containsPattern(t);
  }
  // Rank: 0 an exact key or name, 1 another exact column (pinyin initials),
  // 2 a substring only.
  QStringList exactMain;
  QStringList exactOther;
  QVariantList rankBinds;
  for (const QString& f : searchFields_) {
    const QString test = GRefer::textOperand(f, engine) + QStringLiteral(" = ?");
    // The comparison ignores case, so a searched column spelled differently from the key or name
    // field still ranks 0.
    const bool main = f.compare(keyField_, Qt::CaseInsensitive) == 0 || f.compare(nameField_, Qt::CaseInsensitive) == 0;
    (main ? exactMain : exactOther) << test;
  }
  QString rank = QStringLiteral("CASE");
  if (!exactMain.isEmpty()) {
    rank += QStringLiteral(" WHEN ") + exactMain.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN 0");
    for (int i = 0; i < exactMain.size(); ++i) rankBinds << t;
  }
  if (!exactOther.isEmpty()) {
    rank += QStringLiteral(" WHEN ") + exactOther.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN 1");
    for (int i = 0; i < exactOther.size(); ++i) rankBinds << t;
  }
  rank += QStringLiteral(" ELSE 2 END");

  st.sql = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table_ +
           QStringLiteral(" WHERE ");
  // The condition is pasted in before the LIKE terms. It must therefore hold no placeholders,
  // since the binds begin with the LIKE patterns.
  if (!condition_.trimmed().isEmpty()) st.sql += condition_ + QStringLiteral(" AND ");
  st.sql += QLatin1Char('(') + likes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  st.sql += QStringLiteral(" ORDER BY ") + rank + QLatin1Char(',') + nameField_ + QLatin1Char(',') + keyField_;
  // Rank binds go last because the ORDER BY placeholders come after every WHERE placeholder.
  st.binds += rankBinds;
  return st;
}

ReferenceLookup::Result ReferenceLookup::lookup(const QSqlDatabase& d, const QString& text) const {
  Result r;
  // Without searched columns the WHERE clause would be "()", so this case fails before any SQL is
  // built.
  if (!isValid() || searchFields_.isEmpty()) {
    r.outcome = Outcome::Failed;
    r.error = QStringLiteral("no look-up");
    return r;
  }
  const db::Stmt st = statement(text, db::engineOf(d));
  QSqlQuery q(d);
  if (!db::run(q, st.sql, st.binds, &r.error)) {
    r.outcome = Outcome::Failed;
    return r;
  }
  // Only the first row is read, so the ORDER BY ranking decides which match wins.
  if (!q.next()) {
    r.outcome = Outcome::NotFound;
    return r;
  }
  r.outcome = Outcome::Found;
  r.key = q.value(0).toString().trimmed();
  r.name = q.value(1).toString().trimmed();
  // Value i is read from column 2 + i, because columns start with the key and the name and then
  // follow valueFields_ in order.
  for (int i = 0; i < valueFields_.size(); ++i) r.values.insert(valueFields_.at(i), q.value(2 + i));
  return r;
}

bool ReferenceLookup::find(const QSqlDatabase& db, const QString& text, QString* key, QString* name,
                           bool* failed) const {
  const Result r = lookup(db, text);
  // *failed is written before the found test, so callers can tell a failed statement from a plain
  // miss. *key and *name stay untouched unless a row was found.
  if (failed) *failed = r.outcome == Outcome::Failed;
  if (!r.found()) return false;
  if (key) *key = r.key;
  if (name) *name = r.name;
  return true;
}
