/*
 * Reads and writes option rows of tBase, where cCCode is the category, cCode the code and cName
 * the value. readCategory returns a category's rows ordered by code, and readFirstValue builds on
 * it. Each save builds a list of DELETE and INSERT statements and passes it to db::runBatch as one
 * batch. The single-value saves go through replaceCategory with one "0001" row. saveSwitches
 * either replaces the whole switch category or replaces its rows one code at a time.
 */
#include "core/optionstore.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "database/sql.h"

namespace OptionStore {

bool readCategory(const QSqlDatabase& db, const QString& category, QList<Row>* rows, QString* error) {
  QSqlQuery q(db);
  // SELECT * fetches every column, but only cCode and cName are taken from each row.
  if (!db::run(q, QStringLiteral("SELECT * FROM tBase WHERE cCCode=? ORDER BY cCode"), {category}, error))
    return false;
  QList<Row> out;
  while (q.next()) out.append({db::text(q, QStringLiteral("cCode")), db::text(q, QStringLiteral("cName"))});
  // The caller's list is written only after every row has been read. When the statement fails, the
  // function returns earlier and the list is left as it was.
  if (rows) *rows = out;
  return true;
}

bool readFirstValue(const QSqlDatabase& db, const QString& category, QString* value, QString* error) {
  QList<Row> rows;
  if (!readCategory(db, category, &rows, error)) return false;
  // An empty category still returns true with an empty value, so a missing row and an empty stored
  // value look the same to the caller.
  if (value) *value = rows.isEmpty() ? QString() : rows.first().value.trimmed();
  return true;
}

bool parseSwitch(const QString& text, bool* value) {
  const QString t = text.trimmed();
  bool on = false;
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    on = true;
  } else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    on = false;
  } else {
    // A plain decimal number; "inf", "nan" and hexadecimal forms are not numbers here.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // For example, "1" and "-2e3" give true and "0.0" gives false, while "yes", "inf" or "" return
    // false.
    if (!number.match(t).hasMatch()) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return false;
    on = d != 0.0;
  }
  // *value is written only on success, so on false the caller's default stands.
  if (value) *value = on;
  return true;
}

QString switchText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

bool replaceCategory(const QSqlDatabase& db, const QString& category, const QList<Row>& rows, QString* error) {
  QList<db::Stmt> stmts;
  // The DELETE runs first so the inserts never sit beside old rows of the category. An empty rows
  // list simply clears the category.
  stmts.append({QStringLiteral("DELETE FROM tBase WHERE cCCode=?"), {category}});
  for (const Row& r : rows)
    stmts.append({QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES (?,?,?)"), {category, r.code, r.value}});
  return db::runBatch(db, stmts, error);
}

bool saveReminderDays(const QSqlDatabase& db, const QString& days, QString* error) {
  // The value becomes the category's only row, under code "0001", which readFirstValue later
  // returns trimmed.
  return replaceCategory(db, kReminderCategory, {{QStringLiteral("0001"), days}}, error);
}

bool saveBackupPath(const QSqlDatabase& db, const QString& path, QString* error) {
  return replaceCategory(db, kBackupCategory, {{QStringLiteral("0001"), path}}, error);
}

bool saveSwitches(const QSqlDatabase& db, const Switches& s, bool withAutostart, QString* error) {
  QList<Row> rows{{kPrintSheetCode, switchText(s.printSheet)}, {kReminderFormCode, switchText(s.reminderForm)}};
  if (withAutostart) {
    rows.append({kAutostartCode, switchText(s.autostart)});
    return replaceCategory(db, kSwitchCategory, rows, error);
  }
  // Without the autostart box (carrowdesk) only the two options shown are
  // replaced: the autostart row stays as carrowhub wrote it.
  QList<db::Stmt> stmts;
  // Each code gets its own DELETE and then INSERT. Other codes in category "30" survive, and
  // duplicate rows of these two codes collapse to one.
  for (const Row& r : rows) {
    stmts.append({QStringLiteral("DELETE FROM tBase WHERE cCCode=? AND cCode=?"), {kSwitchCategory, r.code}});
    stmts.append({QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES (?,?,?)"), {kSwitchCategory, r.code, r.value}});
  }
  return db::runBatch(db, stmts, error);
}

}  // namespace OptionStore
