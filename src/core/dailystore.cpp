/*
 * Adds, edits and deletes one kind of daily record, as described by spec_. Each of add, edit and
 * remove opens a db::Transaction and locks the rows it depends on: the vehicle, the stored record
 * and the referenced rows. It then writes the record and keeps the cost ledger and the vehicle
 * status in step before committing. refusal() stops bad input before any statement runs. The
 * spec_.steps hooks add checks or writes at fixed points. A process-wide hook can fail named
 * steps.
 */
#include "core/dailystore.h"

#include "database/dialect.h"
#include "database/money.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

#include "core/costledger.h"
#include "core/vehiclestatus.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/loadedrow.h"
#include "database/sql.h"

namespace Daily {
namespace {

std::function<bool(const QString&)>& hook() {
  // A single hook shared by every Store in the process.
  static std::function<bool(const QString&)> h;
  return h;
}

// An empty hook never fails a step; otherwise it decides by step name, for example "record",
// "ledger", "status", "delete-record", "delete-ledger" and "delete-status".
bool injected(const QString& step) { return hook() && hook()(step); }

Outcome fail(const QString& message) {
  Outcome o;
  o.message = message;
  return o;
}

}  // namespace

QString modeText(Mode m) {
  switch (m) {
    case Mode::Add: return QStringLiteral("增加");
    case Mode::Edit: return QStringLiteral("编辑");
    default: return QString();
  }
}

QString goneMessage() { return QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!"); }
QString ledgerFailure() { return QStringLiteral("更新费用明细表错误!"); }
QString savedMessage() { return QStringLiteral("操作成功!"); }
QString vehicleGone() { return QStringLiteral("对不起，您输入的车牌号不存在!"); }

QString statusRefusal(const QString& status, const QString& plate) { return VehicleStatus::refusal(status, plate); }

namespace {
QVariant dateParam(const Record& r) {
  // Without a valid time, or without a valid date, only the date is bound; with both valid they
  // are combined into one timestamp.
  if (!r.time.isValid() || !r.date.isValid()) return dates::param(r.date);
  return dates::param(QDateTime(r.date, r.time));
}
}  // namespace

qint64 parseCents(const QString& text, bool* ok) {
  qint64 cents = 0;
  // Any result other than Ok, TooLarge included, gives 0 with *ok false, so callers must check ok
  // to tell a failure from a real zero.
  const bool good = db::money::parse(text, &cents) == db::money::Parsed::Ok;
  if (ok) *ok = good;
  return good ? cents : 0;
}

bool tooLarge(const QString& text) {
  qint64 cents = 0;
  // Tells the too-large case apart from other parse failures.
  return db::money::parse(text, &cents) == db::money::Parsed::TooLarge;
}

bool isWholeNumber(const QString& text) {
  // One to nine digits with an optional sign, after trimming: "+123456789" passes, while
  // "1234567890" and "1.5" fail. Nine digits always fit in a 32-bit int.
  static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,9}$"));
  return re.match(text.trimmed()).hasMatch();
}

QString Range::refusal(const QString& text) const {
  static const QRegularExpression re(QStringLiteral("^([+-]?)0*(\\d*)$"));
  const QRegularExpressionMatch m = re.match(text.trimmed());
  // Text that is not a sign and digits, and a blank or lone sign, is left to other checks and
  // passes here.
  if (!m.hasMatch() || text.trimmed().isEmpty() || text.trimmed() == QLatin1String("+") ||
      text.trimmed() == QLatin1String("-"))
    return {};
  const QString digits = m.captured(2);  // without leading zeros: any length
  if (digits.isEmpty()) return {};       // zero
  // Leading zeros are stripped first, so "-000" is zero and passes, while "-5" is refused as
  // negative.
  if (m.captured(1) == QLatin1String("-")) return QStringLiteral("%1不能为负数!").arg(label);
  // Over 18 significant digits is refused before toLongLong could overflow. With max 500, "0501"
  // strips to "501" and is refused.
  if (digits.size() > 18 || digits.toLongLong() > max)
    return QStringLiteral("%1不能超过%2%3!").arg(label).arg(max).arg(unit);
  return {};
}

db::Stmt Store::gridRecords(const QSqlDatabase& db, const QString& selectedCarId) const {
  const db::Engine e = db::Dialect::of(db).engine();
  const QString k = selectedCarId.trimmed();
  if (k.isEmpty()) return db::gridRecordsQuery(spec_.grid, QVariant(), e);
  bool ok = false;
  const qint64 id = k.toLongLong(&ok);
  // A selected id that is not a number is passed as -999 instead of being dropped; an empty one
  // passes a null key.
  return db::gridRecordsQuery(spec_.grid, ok ? id : qint64(-999), e);
}

db::Stmt Store::gridStatement(const QString& selectedCarId) const {
  const QString k = selectedCarId.trimmed();
  if (k.isEmpty()) return db::totalRowQuery(spec_.grid);
  bool ok = false;
  const qint64 id = k.toLongLong(&ok);
  // The total row follows the same rule as gridRecords.
  return db::totalRowQuery(spec_.grid, ok ? id : qint64(-999));
}

QString holdReference(const QSqlDatabase& db, const Reference& ref, const QString& key, const QString& failure) {
  const QString k = key.trimmed();
  // Blank keys and keys listed in fixedKeys need no row.
  if (k.isEmpty() || ref.fixedKeys.contains(k)) return {};
  db::loaded::Row row{ref.keyColumn + QStringLiteral("=?"), {k}};
  if (!ref.scopeColumn.isEmpty()) {
    // The scope condition goes first and its bind is prepended, so the binds keep the order of the
    // placeholders.
    row.where = ref.scopeColumn + QStringLiteral("=? AND ") + row.where;
    row.binds.prepend(ref.scopeValue);
  }
  // db::loaded::held reads the row with its lock, so it cannot be deleted before this transaction
  // ends. A missing row gives ref.gone, and a database error gives the failure message.
  switch (db::loaded::held(db, ref.table, row)) {
    case db::loaded::State::Unchanged: return {};
    case db::loaded::State::Gone: return ref.gone;
    default: return db::failureMessage(db, failure);
  }
}

Reference dictionaryItem(const char* column, const char* category, const QString& gone) {
  // A reference into tBase by cCode, limited to rows whose cCCode equals the category.
  return {QString::fromLatin1(column), QStringLiteral("tBase"), QStringLiteral("cCode"), gone,
          QStringLiteral("cCCode"), QString::fromLatin1(category)};
}

QString holdChanged(const QSqlDatabase& db, const QList<Reference>& refs, const QVariantMap& values,
                    const QVariantMap& loaded, const QString& failure) {
  for (const Reference& ref : refs) {
    const QVariant value = values.value(ref.column);
    bool unchanged = false;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
      if (it.key().compare(ref.column, Qt::CaseInsensitive) == 0)
        unchanged = it.value().toString().trimmed() == value.toString().trimmed();
    if (unchanged) continue;
    // The first reference that is no longer there stops the loop with its message.
    if (const QString gone = holdReference(db, ref, value.toString(), failure); !gone.isEmpty()) return gone;
  }
  return {};
}

namespace {
// The loaded value of a column (names without regard to case).
const QVariant* loadedValue(const QVariantMap& loaded, const QString& column) {
  for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
    if (it.key().compare(column, Qt::CaseInsensitive) == 0) return &it.value();
  return nullptr;
}
}  // namespace

QString Store::holdReferences(const QSqlDatabase& db, const Record& r, const QVariantMap& stored) const {
  for (const Reference& ref : spec_.references)
    for (const auto& v : r.values) {
      if (v.first.compare(ref.column, Qt::CaseInsensitive) != 0) continue;
      // Unchanged by the change: the stored record (locked) names it already.
      if (const QVariant* was = loadedValue(stored, ref.column); was && db::loaded::same(*was, v.second)) continue;
      QString key = v.second.toString();
      // For byName references the key is the code the form picked, or handlerKey for the handler
      // column when the handler is stored by name.
      if (ref.byName)
        key = ref.column.compare(spec_.handlerColumn, Qt::CaseInsensitive) == 0 && !spec_.handlerIsCode
                  ? r.handlerKey
                  : r.picked.value(ref.column).toString();
      if (const QString gone = holdReference(db, ref, key, spec_.updateFailure); !gone.isEmpty()) return gone;
    }
  return {};
}

// A fixed costKind in the spec wins over the record's own kind.
QString Store::kindOf(const Record& r) const { return spec_.costKind.isEmpty() ? r.kind : spec_.costKind; }

// Typed text that cannot be stored stops the save before any statement.
static QString textRefusalOf(const Record& r) {
  // Handler, unit and kind text are checked along with every written value.
  QVariantList texts{r.handlerKey, r.handlerName, r.unitKey, r.kind};
  for (const auto& v : r.values) texts << v.second;
  return db::textRefusal(texts);
}

QString Store::refusal(const Record& r, bool adding) const {
  if (const QString text = textRefusalOf(r); !text.isEmpty()) return text;
  // The form looks typed references up before it saves; a record that still
  // reaches the store without its vehicle or its cost kind is refused here.
  if (adding && r.carId <= 0) return QStringLiteral("车牌号不能为空!");
  // This applies only when the kind comes from the record and the spec has a kind column; without
  // a specific message, updateFailure is used.
  if (spec_.costKind.isEmpty() && !spec_.kindColumn.isEmpty() && r.kind.trimmed().isEmpty())
    return spec_.kindMissing.isEmpty() ? spec_.updateFailure : spec_.kindMissing;
  for (const auto& v : r.values) {
    for (const Range& range : spec_.ranges)
      if (range.column == v.first)
        if (const QString no = range.refusal(v.second.toString()); !no.isEmpty()) return no;
    if (spec_.integerColumns.contains(v.first) && !isWholeNumber(v.second.toString())) return spec_.updateFailure;
  }
  return {};
}

Outcome Store::add(const QSqlDatabase& db, const Record& given) const {
  if (const QString no = refusal(given, true); !no.isEmpty()) return fail(no);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, spec_.updateFailure));
  Record r = given;
  // The vehicle read with its lock: a delete of it waits for this record
  // (and then finds it in use), or this finds the vehicle gone.
  switch (db::loaded::held(db, QStringLiteral("tCar"), {QStringLiteral("AutoID=?"), {r.carId}})) {
    case db::loaded::State::Unchanged: break;
    case db::loaded::State::Gone: return fail(vehicleGone());
    default: return fail(db::failureMessage(db, spec_.updateFailure));
  }
  if (const QString gone = holdReferences(db, r, {}); !gone.isEmpty()) return fail(gone);
  if (spec_.steps.beforeAdd)
    if (const QString refused = spec_.steps.beforeAdd(db, r); !refused.isEmpty()) return fail(db::failureMessage(db, refused));
  // The columns are iCarID, the date column, then the record's values in their given order. Two
  // values give four placeholders.
  QStringList cols{QStringLiteral("iCarID"), spec_.dateColumn};
  QVariantList binds{r.carId, dateParam(r)};
  for (const auto& v : r.values) {
    cols << v.first;
    binds << v.second;
  }
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(spec_.table, cols.join(QLatin1Char(',')),
                               QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
  QString error;
  // A negative key means the insert failed. The new AutoID is needed by the status claim and by
  // the ledger row.
  const qint64 key = db::insertReturningKey(db, sql, binds, QStringLiteral("AutoID"), &error);
  if (key < 0 || injected(QStringLiteral("record"))) return fail(db::failureMessage(db, spec_.updateFailure));
  if (!spec_.claimStatus.isEmpty()) {
    // The vehicle's status moves to claimStatus, tied to the new record's key.
    const VehicleStatus::Move m = VehicleStatus::claim(db, r.carId, spec_.claimStatus, spec_.updateFailure, key);
    if (!m.ok) return fail(m.message);
    if (injected(QStringLiteral("status"))) return fail(db::failureMessage(db, spec_.updateFailure));
  }
  if (spec_.ledgerOnSave) {
    Ledger::Row row{key, r.date, kindOf(r), r.cents, r.carId, r.handlerKey, r.unitKey, spec_.writesUnit};
    if (injected(QStringLiteral("ledger")) || !Ledger::insert(db, row, &error)) return fail(db::failureMessage(db, ledgerFailure()));
  }
  // Every earlier failure returns before this commit; a failed commit fails the whole save.
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, spec_.updateFailure));
  Outcome o;
  o.ok = true;
  o.key = key;
  return o;
}

Outcome Store::edit(const QSqlDatabase& db, qint64 key, const Record& given) const {
  if (const QString no = refusal(given, false); !no.isEmpty()) return fail(no);
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, spec_.updateFailure));
  Record r = given;
  // Changed or deleted by another workstation since the form loaded it:
  // refused before anything is written (the row is locked from here on).
  if (!r.loaded.isEmpty())
    if (const QString stale = db::loaded::refusal(db, spec_.table, {QStringLiteral("AutoID=?"), {key}}, r.loaded,
                                                  spec_.updateFailure);
        !stale.isEmpty())
      return fail(stale);
  // The stored record, locked until the transaction ends (a second
  // workstation saving or deleting it waits and then reads this one's
  // outcome): it must still exist; its kind finds the ledger row and its
  // handler tells whether the handler was changed.
  const QString kindCol =
      spec_.costKind.isEmpty() && !spec_.kindColumn.isEmpty() ? spec_.kindColumn : QStringLiteral("NULL");
  const QString handlerCol = spec_.handlerColumn.isEmpty() ? QStringLiteral("NULL") : spec_.handlerColumn;
  QSqlQuery q(db);
  QString further;
  for (const QString& c : spec_.steps.storedColumns) further += QLatin1Char(',') + c;
  for (const Reference& ref : spec_.references) further += QLatin1Char(',') + ref.column;
  if (!db::run(q,
               db::Dialect::of(db).lockingRows(QStringLiteral("SELECT %1,%2,iCarID%3 FROM %4 WHERE AutoID=?")
                                                   .arg(kindCol, handlerCol, further, spec_.table)),
               {key}))
    return fail(db::failureMessage(db, spec_.updateFailure));
  if (!q.next()) return fail(goneMessage());
  // The kind exactly as stored (NULL included): the ledger row is found by it.
  const QVariant storedKind = spec_.costKind.isEmpty() ? q.value(0) : QVariant(spec_.costKind);
  const QString storedHandler = q.value(1).toString().trimmed();
  // The ledger row takes the vehicle from the stored record, not from the form.
  const qint64 carId = q.value(2).toLongLong();
  QVariantMap stored;
  for (int i = 0; i < spec_.steps.storedColumns.size(); ++i) stored.insert(spec_.steps.storedColumns.at(i), q.value(3 + i));
  // What the record names now (locked): a change holds only what it changes.
  QVariantMap named;
  for (int i = 0; i < spec_.references.size(); ++i)
    named.insert(spec_.references.at(i).column, q.value(3 + int(spec_.steps.storedColumns.size()) + i));
  // Releases the result before more statements run on the same connection.
  q.finish();
  if (const QString gone = holdReferences(db, r, named); !gone.isEmpty()) return fail(gone);
  if (spec_.steps.beforeEdit)
    if (const QString refused = spec_.steps.beforeEdit(db, key, r, stored); !refused.isEmpty()) return fail(db::failureMessage(db, refused));

  // iCarID is not in the SET list; only the date column and the record's values change.
  QStringList sets{spec_.dateColumn + QStringLiteral("=?")};
  QVariantList binds{dateParam(r)};
  for (const auto& v : r.values) {
    sets << v.first + QStringLiteral("=?");
    binds << v.second;
  }
  binds << key;
  QSqlQuery u(db);
  if (!db::run(u, QStringLiteral("UPDATE %1 SET %2 WHERE AutoID=?").arg(spec_.table, sets.join(QLatin1Char(','))),
               binds) ||
      injected(QStringLiteral("record")))
    return fail(db::failureMessage(db, spec_.updateFailure));
  // Zero affected rows is reported as the record being gone, not as a failure.
  if (u.numRowsAffected() < 1) return fail(goneMessage());

  // Without a ledger, the record alone is committed, and the stored kind and handler are not used.
  if (!spec_.ledgerOnSave) {
    if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, spec_.updateFailure));
    Outcome o;
    o.ok = true;
    o.key = key;
    return o;
  }
  // A by-name handler without a resolved code keeps the ledger's cHandler when its name matches
  // the stored one, for example stored "X" and typed " X " with an empty handlerKey.
  const bool keepHandler = !spec_.handlerIsCode && r.handlerKey.isEmpty() && !r.handlerName.isEmpty() &&
                           r.handlerName.trimmed() == storedHandler;
  Ledger::Row row{key, r.date, kindOf(r), r.cents, carId, r.handlerKey, r.unitKey, spec_.writesUnit};
  QString error;
  if (injected(QStringLiteral("ledger")) || !Ledger::update(db, row, storedKind, keepHandler, &error))
    return fail(db::failureMessage(db, ledgerFailure()));
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, spec_.updateFailure));
  Outcome o;
  o.ok = true;
  o.key = key;
  return o;
}

Outcome Store::remove(const QSqlDatabase& db, qint64 key) const {
  db::Transaction tx(db);
  if (!tx.usable()) return fail(db::failureMessage(db, spec_.deleteFailure));
  // The record locked until the transaction ends: the kind exactly as stored
  // (NULL included) finds the ledger row, with the kind's stored columns.
  // Trips carry no cost kind and no ledger row.
  const bool hasKind = !spec_.costKind.isEmpty() || !spec_.kindColumn.isEmpty();
  QVariant kind = spec_.costKind;
  QVariantMap stored;
  // The locking read is skipped only when there is no kind and no stored column. Its first column
  // is a NULL literal when the kind is fixed, so stored columns always start at index 1.
  if (hasKind || !spec_.steps.storedColumns.isEmpty()) {
    QStringList columns{hasKind && spec_.costKind.isEmpty() ? spec_.kindColumn : QStringLiteral("NULL")};
    columns << spec_.steps.storedColumns;
    QSqlQuery q(db);
    if (!db::run(q,
                 db::Dialect::of(db).lockingRows(
                     QStringLiteral("SELECT %1 FROM %2 WHERE AutoID=?").arg(columns.join(QLatin1Char(',')), spec_.table)),
                 {key}))
      return fail(db::failureMessage(db, spec_.deleteFailure));
    if (!q.next()) return fail(goneMessage());
    if (hasKind && spec_.costKind.isEmpty()) kind = q.value(0);
    for (int i = 0; i < spec_.steps.storedColumns.size(); ++i) stored.insert(spec_.steps.storedColumns.at(i), q.value(1 + i));
    q.finish();
  }
  // An open trip or repair gives its vehicle back (read under the record's
  // lock: a return saved meanwhile is seen).
  qint64 freedCar = -1;
  if (!spec_.openColumn.isEmpty()) {
    QSqlQuery s(db);
    if (!db::run(s,
                 db::Dialect::of(db).lockingRows(
                     QStringLiteral("SELECT iCarID,%1 FROM %2 WHERE AutoID=?").arg(spec_.openColumn, spec_.table)),
                 {key}))
      return fail(db::failureMessage(db, spec_.deleteFailure));
    if (!s.next()) return fail(goneMessage());
    // A NULL open column means the trip or repair is still open, so its vehicle is freed after the
    // delete.
    if (s.value(1).isNull()) freedCar = s.value(0).toLongLong();
  }
  QSqlQuery d(db);
  if (!db::run(d, QStringLiteral("DELETE FROM %1 WHERE AutoID=?").arg(spec_.table), {key}) ||
      injected(QStringLiteral("delete-record")))
    return fail(db::failureMessage(db, spec_.deleteFailure));
  // Zero rows deleted is reported as the record being gone.
  if (d.numRowsAffected() < 1) return fail(goneMessage());
  QString error;
  if (hasKind && (injected(QStringLiteral("delete-ledger")) || !Ledger::remove(db, kind, key, &error)))
    return fail(db::failureMessage(db, spec_.deleteFailure));
  // Available, unless the vehicle's other open trip or repair says otherwise.
  if (freedCar >= 0 && (injected(QStringLiteral("delete-status")) ||
                        !VehicleStatus::settle(db, freedCar, VehicleStatus::kAvailable, -1, -1, &error)))
    return fail(db::failureMessage(db, spec_.deleteFailure));
  // afterRemove receives the stored columns read before the delete.
  if (spec_.steps.afterRemove)
    if (const QString refused = spec_.steps.afterRemove(db, key, stored); !refused.isEmpty()) return fail(db::failureMessage(db, refused));
  if (tx.ok() && !tx.commit()) return fail(db::failureMessage(db, spec_.deleteFailure));
  Outcome o;
  o.ok = true;
  o.key = key;
  // Only remove returns a message with success; add and edit return none.
  o.message = spec_.deleteSuccess;
  return o;
}

QStringList Store::writtenColumns(const Record& r) const {
  // The date column and then each value column, matching the SET list built in edit.
  QStringList columns{spec_.dateColumn};
  for (const auto& v : r.values) columns << v.first;
  return columns;
}

// Replaces the hook for every Store; an empty function switches failure injection off.
void Store::setFailureHook(std::function<bool(const QString&)> hook_) { hook() = std::move(hook_); }

// Lets a record type's steps consult the same hook by name.
bool Store::failing(const QString& step) { return injected(step); }

}  // namespace Daily
