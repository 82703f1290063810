/*
 * Builds and runs the SQL for one master-data list from its Spec: the list query, the code
 * proposal, the save, the in-use checks and the delete. Statements limit themselves to the Spec's
 * fixed scope column through bound conditions, mostly built by scopeWhere. save trims the typed
 * record, checks it step by step and writes one INSERT or UPDATE inside a transaction. checkInUse
 * is used both before the delete question and again inside remove's transaction, so a record that
 * became referenced meanwhile is still refused.
 */
#include "widgets/masterstore.h"

#include <QSqlQuery>

#include "core/authcatalogue.h"
#include "core/dm.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "platform/pinyin.h"
#include "widgets/codeproposal.h"

namespace Master {

namespace {
// The record being changed was deleted meanwhile.
const QString kEditedGone = QStringLiteral("对不起,待编辑的数据不存在!");
}  // namespace

QString modeText(Mode m) {
  switch (m) {
    // Browse maps to an empty text, so EditMode reads empty while browsing.
    case Mode::Browse: return QString();
    case Mode::Add: return QStringLiteral("增加");
    case Mode::Edit: return QStringLiteral("编辑");
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

void Spec::setBaseCategory(const QString& category) {
  // A tBase category writes to and lists from tBase, with each statement limited to cCCode equal
  // to the category.
  table = QStringLiteral("tBase");
  listFrom = QStringLiteral("tBase");
  scopeColumn = QStringLiteral("cCCode");
  scopeValue = category;
}

void Spec::setRights(const QString& command) {
  addCode = Auth::op(command, Auth::kAdd);
  editCode = Auth::op(command, Auth::kEdit);
  deleteCode = Auth::op(command, Auth::kDelete);
}

// Appends the scope value to binds and returns its condition, or an always-true condition when
// there is no scope column, so callers can always append AND clauses. The bind is added at call
// time, so callers call it where its ? falls among the statement's binds.
QString MasterStore::scopeWhere(QVariantList& binds) const {
  if (spec_.scopeColumn.isEmpty()) return QStringLiteral("1=1");
  binds << spec_.scopeValue;
  return spec_.scopeColumn + QStringLiteral("=?");
}

db::Stmt MasterStore::listStatement(const BaseFilter::Condition& filter) const {
  db::Stmt st;
  // The filter's where text follows the scope condition after only a space, so a non-empty one
  // starts with its own connector; its binds follow the scope bind, in the order of the ?s.
  st.sql = QStringLiteral("SELECT ") + spec_.listSelect + QStringLiteral(" FROM ") + spec_.listFrom +
           QStringLiteral(" WHERE ") + scopeWhere(st.binds) + QLatin1Char(' ') + filter.where +
           QStringLiteral(" ORDER BY ") + spec_.codeColumn;
  st.binds += filter.binds;
  return st;
}

QString MasterStore::proposeCode(const QSqlDatabase& db, bool* ok) const {
  const CodeProposal::Scope scope{spec_.scopeColumn, spec_.scopeValue};
  // Integer and four-digit codes come from different CodeProposal routines, both given the scope.
  if (spec_.codeKind == CodeKind::Integer)
    return CodeProposal::nextInteger(db, spec_.table, spec_.codeColumn, scope, ok);
  return CodeProposal::nextFourDigit(db, spec_.table, spec_.codeColumn, scope, ok);
}

bool MasterStore::isDuplicateName(const QSqlDatabase& db, const Record& record) const {
  // Looks for another row with the same trimmed name in the same scope and duplicateScope values;
  // excluding the record's own code keeps an edit that keeps its name from matching itself.
  QVariantList binds{record.value(spec_.nameColumn).trimmed()};
  QString sql = QStringLiteral("SELECT ") + spec_.nameColumn + QStringLiteral(" FROM ") + spec_.table +
                QStringLiteral(" WHERE ") + spec_.nameColumn + QStringLiteral("=?");
  if (!spec_.scopeColumn.isEmpty()) {
    sql += QStringLiteral(" AND ") + spec_.scopeColumn + QStringLiteral("=?");
    binds << spec_.scopeValue;
  }
  for (const QString& c : spec_.duplicateScope) {
    sql += QStringLiteral(" AND ") + c + QStringLiteral("=?");
    binds << record.value(c).trimmed();
  }
  sql += QStringLiteral(" AND ") + spec_.codeColumn + QStringLiteral("<>?");
  binds << record.value(spec_.codeColumn).trimmed();
  return CheckRecordExists(db, sql, binds, 0);
}

bool MasterStore::codeExists(const QSqlDatabase& db, const QString& code, bool* ok) const {
  QVariantList binds;
  const QString sql = QStringLiteral("SELECT 1 FROM ") + spec_.table + QStringLiteral(" WHERE ") +
                      scopeWhere(binds) + QStringLiteral(" AND ") + spec_.codeColumn + QStringLiteral("=?");
  // The code bind goes after the scope bind, matching the ?s in the statement.
  binds << code.trimmed();
  return db::hasRow(db, sql, binds, ok);
}

QString integerText(const QString& code) {
  // Only codes made wholly of ASCII digits change; the loop stops one character short, so at least
  // one digit remains: "0120" gives "120".
  if (code.isEmpty()) return code;
  for (const QChar c : code)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return code;
  qsizetype zeros = 0;
  while (zeros < code.size() - 1 && code.at(zeros) == QLatin1Char('0')) ++zeros;
  return code.mid(zeros);
}

QStringList MasterStore::writtenColumns() const {
  // Name, pinyin, then the data columns: the columns an UPDATE sets, and those picked from the
  // loaded row to detect a change made meanwhile.
  QStringList columns{spec_.nameColumn, spec_.pinyinColumn};
  columns << spec_.dataColumns;
  return columns;
}

SaveResult MasterStore::save(const QSqlDatabase& db, Mode mode, const Record& typed, const QVariantMap& loaded) const {
  SaveResult r;
  // Typed text that cannot be stored stops the save before any statement.
  for (const QString& value : typed)
    if (r.message = db::textRefusal(value); !r.message.isEmpty()) return r;
  // The stale check, every check below and the write all run in this one transaction.
  db::Transaction tx(db);
  if (!tx.usable()) {
    r.message = db::failureMessage(db, spec_.updateFailure);
    return r;
  }
  if (mode == Mode::Edit && !loaded.isEmpty()) {
    // A change only onto the record as loaded (its row locked from here).
    QVariantList binds;
    const QString where = scopeWhere(binds) + QStringLiteral(" AND ") + spec_.codeColumn + QStringLiteral("=?");
    binds << typed.value(spec_.codeColumn).trimmed();
    // r.stale is set by the refusal so the form reloads instead of letting the user retry.
    r.message = db::loaded::refusal(db, spec_.table, {where, binds}, loaded, spec_.updateFailure, kEditedGone,
                                    &r.stale);
    if (!r.message.isEmpty()) return r;
  }
  Record rec;
  // Values are trimmed once here; later checks and the write use rec, and typed only supplies the
  // untrimmed name for the duplicate message.
  for (auto it = typed.constBegin(); it != typed.constEnd(); ++it) rec.insert(it.key(), it.value().trimmed());
  QString code = rec.value(spec_.codeColumn);
  const QString name = rec.value(spec_.nameColumn);
  if (mode == Mode::Add && spec_.codeKind == CodeKind::Integer) {
    // A number code is kept as its integer text ("007" is "7"), so that one
    // number cannot be stored under two codes; the box shows what is saved.
    const QString number = integerText(code);
    if (number != code) {
      code = number;
      rec.insert(spec_.codeColumn, code);
      r.newCode = code;
    }
  }

  // Checks run in this order: name rule, code, name, then further required columns in list order;
  // the first failure becomes the message.
  if (spec_.nameRule) {
    const QString refusal = spec_.nameRule(name);
    if (!refusal.isEmpty()) {
      r.message = refusal;
      return r;
    }
  }
  if (code.isEmpty()) {
    r.message = spec_.codeRequired;
    return r;
  }
  if (name.isEmpty()) {
    r.message = spec_.nameRequired;
    return r;
  }
  for (const auto& req : spec_.furtherRequired) {
    if (rec.value(req.first).isEmpty()) {
      r.message = req.second;
      return r;
    }
  }

  // Writes its own message into r and answers true when the trimmed name is already used under
  // another code.
  auto duplicate = [&]() -> bool {
    if (!spec_.testDuplicateName || !isDuplicateName(db, rec)) return false;
    const QString shown = spec_.duplicateShowsTypedName ? typed.value(spec_.nameColumn) : name;
    r.message = spec_.duplicatePrefix + shown + QStringLiteral(" 已存在，请查证!");
    return true;
  };
  // existenceBeforeDuplicate only moves this test after the code-existence query; with it false, a
  // duplicate name is reported even when that query would fail.
  if (!spec_.existenceBeforeDuplicate && duplicate()) return r;

  bool ok = false;
  const bool exists = codeExists(db, code, &ok);
  if (!ok) {
    r.message = spec_.openFailure;
    return r;
  }
  if (spec_.existenceBeforeDuplicate && duplicate()) return r;

  // An add whose code is taken is either refused with codeTakenMessage or given the next proposed
  // code, which is then written and returned in both newCode and code.
  if (mode == Mode::Add && exists) {
    if (!spec_.codeTakenMessage.isEmpty()) {
      r.message = spec_.codeTakenMessage;
      return r;
    }
    const QString next = proposeCode(db, &ok);
    if (!ok) {
      r.message = spec_.renumberFailure.isEmpty() ? spec_.openFailure : spec_.renumberFailure;
      return r;
    }
    code = next;
    r.newCode = next;
    rec.insert(spec_.codeColumn, code);
  }
  // An edit whose code no longer exists in the scope is reported as deleted meanwhile.
  if (mode == Mode::Edit && !exists) {
    r.message = kEditedGone;
    return r;
  }
  if (!spec_.references.isEmpty()) {
    QVariantMap named;
    // Each reference column's trimmed value goes to Daily::holdChanged, with the loaded row only
    // for an edit; a non-empty answer stops the save.
    for (const Daily::Reference& ref : spec_.references) named.insert(ref.column, rec.value(ref.column));
    r.message = Daily::holdChanged(db, spec_.references, named, mode == Mode::Edit ? loaded : QVariantMap(),
                                   spec_.updateFailure);
    if (!r.message.isEmpty()) return r;
  }

  // Pinyin is derived here from the trimmed name; the record carries none.
  const QString pinyin = Pinyin::initials(name).toUpper();
  QVariantList binds;
  QString sql;
  // INSERT columns: scope (if any), code, name, pinyin, then data columns, with one ? each; a
  // scope and two data columns make six.
  if (mode == Mode::Add) {
    QStringList cols;
    if (!spec_.scopeColumn.isEmpty()) {
      cols << spec_.scopeColumn;
      binds << spec_.scopeValue;
    }
    cols << spec_.codeColumn << spec_.nameColumn << spec_.pinyinColumn;
    binds << code << name << pinyin;
    for (const QString& c : spec_.dataColumns) {
      cols << c;
      binds << rec.value(c);
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    sql = QStringLiteral("INSERT INTO ") + spec_.table + QStringLiteral(" (") + cols.join(QLatin1Char(',')) +
          QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
  } else {
    // The UPDATE never writes the code or the scope; binds run set values, then the scope bind
    // added by scopeWhere, then the code, matching the ?s.
    QStringList sets{spec_.nameColumn + QStringLiteral("=?"), spec_.pinyinColumn + QStringLiteral("=?")};
    binds << name << pinyin;
    for (const QString& c : spec_.dataColumns) {
      sets << c + QStringLiteral("=?");
      binds << rec.value(c);
    }
    sql = QStringLiteral("UPDATE ") + spec_.table + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
          QStringLiteral(" WHERE ") + scopeWhere(binds) + QStringLiteral(" AND ") + spec_.codeColumn +
          QStringLiteral("=?");
    binds << code;
  }
  // Commit runs only when tx.ok() is true; a failed exec or commit answers updateFailure through
  // db::failureMessage.
  if (!db::exec(db, sql, binds) || (tx.ok() && !tx.commit())) {
    r.message = db::failureMessage(db, spec_.updateFailure);
    return r;
  }
  r.saved = true;
  r.code = code;
  return r;
}

QString MasterStore::checkInUse(const QSqlDatabase& db, const QString& code) const {
  const QString ok = QStringLiteral("正常");
  QString name;
  bool nameRead = false;
  // Checks run in order and the first answer other than "正常" is returned. A byName check tests the
  // record's stored name instead of its code; the name is read once, on the first such check, and
  // a failed read answers an open-failure text naming the table.
  for (const InUse& u : spec_.inUse) {
    QString value = code.trimmed();
    if (u.byName) {
      if (!nameRead) {
        QVariantList binds;
        const QString sql = QStringLiteral("SELECT ") + spec_.nameColumn + QStringLiteral(" FROM ") + spec_.table +
                            QStringLiteral(" WHERE ") + scopeWhere(binds) + QStringLiteral(" AND ") +
                            spec_.codeColumn + QStringLiteral("=?");
        binds << code.trimmed();
        bool good = false;
        name = db::scalar(db, sql, binds, &good).toString().trimmed();
        if (!good) return QStringLiteral("打开") + spec_.table + QStringLiteral("表失败!");
        nameRead = true;
      }
      if (name.isEmpty()) continue;  // a nameless record is stored by no one
      value = name;
    }
    const QString answer = CheckDataInUse(db, u.table, u.column, value);
    if (answer != ok) return answer;
  }
  return ok;
}

QString MasterStore::remove(const QSqlDatabase& db, const QString& code) const {
  QVariantList binds;
  // The row condition is built as in save's stale check; checkInUse reruns inside removeHeld with
  // "正常" mapped to empty, so a record referenced meanwhile is refused.
  const QString where = scopeWhere(binds) + QStringLiteral(" AND ") + spec_.codeColumn + QStringLiteral("=?");
  binds << code.trimmed();
  return db::loaded::removeHeld(db, spec_.table, {where, binds},
                                [&] {
                                  const QString answer = checkInUse(db, code);
                                  return answer == QStringLiteral("正常") ? QString() : answer;
                                },
                                spec_.deleteFailure);
}

}  // namespace Master
