/*
 * Stores the vehicle archive, the driver archive and drivers' annual reviews (tNSB) on a
 * QSqlDatabase. Each save first refuses text the database cannot hold. Then, inside one
 * db::Transaction, it checks the row against the values loaded with it (reporting stale), holds
 * the referenced driver and dictionary rows, tests for duplicates, and inserts or updates every
 * column through bindsOf. Deletions go through db::loaded::removeHeld, which repeats the in-use
 * test inside. The whole-number helpers read and write accounting-style text with comma groups and
 * parentheses for negatives.
 */
#include "masterdata/archivestore.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "core/dailystore.h"
#include "core/dm.h"
#include "database/dates.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "widgets/codeproposal.h"

namespace Archives {

// An empty text is 0 with ok true. "(1,234)" gives -1234 and "-12" gives -12. "1,23", "--5" and
// "(-5)" fail. Plain digits are limited to 15, grouped digits by the magnitude check, so results
// lie within ±2147483647.
qlonglong parseWholeNumber(const QString& text, bool* ok) {
  QString t = text.trimmed();
  *ok = true;
  if (t.isEmpty()) return 0;
  bool negative = false;
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    negative = true;
    t = t.mid(1, t.size() - 2).trimmed();
  } else if (t.startsWith(QLatin1Char('-'))) {
    negative = true;
    t = t.mid(1).trimmed();
  }
  static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})*$"));
  static const QRegularExpression plain(QStringLiteral("^\\d{1,15}$"));
  if (!plain.match(t).hasMatch() && !grouped.match(t).hasMatch()) {
    *ok = false;
    return 0;
  }
  t.remove(QLatin1Char(','));
  const qlonglong v = t.toLongLong(ok);
  if (!*ok || v > 2147483647LL) {
    *ok = false;
    return 0;
  }
  return negative ? -v : v;
}

// The inverse of parseWholeNumber: the English locale adds comma groups, so -1234 becomes
// "(1,234)".
QString formatWholeNumber(qlonglong value) {
  const QString digits = QLocale(QLocale::English).toString(value < 0 ? -value : value);
  return value < 0 ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

// Field names are lower-cased to match trimmedText. The map is empty both when the query fails (ok
// false) and when no row matches (ok true).
QVariantMap loadRow(const QSqlDatabase& db, const QString& view, const QString& keyColumn, const QVariant& key,
                    bool* ok) {
  QVariantMap out;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  *ok = db::run(q, QStringLiteral("SELECT * FROM ") + view + QStringLiteral(" WHERE ") + keyColumn +
                       QStringLiteral("=?"),
                {key});
  if (!*ok || !q.next()) return out;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) out.insert(rec.fieldName(i).toLower(), q.value(i));
  return out;
}

namespace {

// Binds in the order of columns so that they line up with the placeholders built from the same
// list. Doubles are rounded to the cent: 3.14159 becomes 314.159, rounds to 314 and ends as 3.14.
QVariantList bindsOf(const QStringList& columns, const QVariantMap& values) {
  QVariantList b;
  for (const QString& c : columns) {
    const QVariant v = values.value(c);
    if (v.typeId() == QMetaType::QDate) {
      b << dates::param(v.toDate());
    } else if (v.typeId() == QMetaType::Double) {
      b << std::round(v.toDouble() * 100.0) / 100.0;
    } else {
      b << v;
    }
  }
  return b;
}

// Stops at the first answer other than "正常" and returns it.
QString inUse(const QSqlDatabase& db, const QList<QPair<QString, QString>>& checks, const QString& value) {
  for (const auto& [table, column] : checks) {
    const QString answer = CheckDataInUse(db, table, column, value);
    if (answer != QStringLiteral("正常")) return answer;
  }
  return QStringLiteral("正常");
}

// An in-use answer as db::loaded::removeHeld takes it: empty for "正常".
QString unlessNormal(const QString& answer) { return answer == QStringLiteral("正常") ? QString() : answer; }

// Returns -1 when the statement fails, 1 when any row changed and 0 when none did. Callers read 0
// as a row that is no longer there.
int affected(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db);
  if (!db::run(q, sql, binds)) return -1;
  return q.numRowsAffected() > 0 ? 1 : 0;
}

}  // namespace

namespace Vehicles {

// Insert and update both take this order. cCode is only a column here, because rows are keyed by
// AutoID.
QStringList columns() {
  return {QStringLiteral("cCode"),   QStringLiteral("cDescription"), QStringLiteral("cPPM"),
          QStringLiteral("cCXM"),    QStringLiteral("cLBM"),         QStringLiteral("cDriverCode"),
          QStringLiteral("dtDate"),  QStringLiteral("cUnitCode"),    QStringLiteral("dMoney"),
          QStringLiteral("dInit"),   QStringLiteral("cDepCode"),     QStringLiteral("dBYJGLC"),
          QStringLiteral("iDays"),   QStringLiteral("cPosition"),    QStringLiteral("cStatus"),
          QStringLiteral("dHYL"),    QStringLiteral("cFDJ"),         QStringLiteral("cCJH"),
          QStringLiteral("dZZ"),     QStringLiteral("iZW"),          QStringLiteral("cMemo")};
}

// The key is the AutoID as text. A non-numeric key gives an empty map.
QVariantMap loaded(const QSqlDatabase& db, const QString& key) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  if (!ok) return {};
  return db::loaded::read(db, QStringLiteral("tCar"), {QStringLiteral("AutoID=?"), {id}}, columns());
}

SaveResult save(const QSqlDatabase& db, bool adding, const QString& key, const QVariantMap& values,
                const QString& typedPlate, const QVariantMap& loadedValues) {
  SaveResult r;
  // Typed text that cannot be stored stops the save before any statement.
  if (r.message = db::textRefusal(QVariantList(values.values()) << typedPlate); !r.message.isEmpty()) return r;
  const QString plate = values.value(QStringLiteral("cCode")).toString().trimmed();
  bool keyOk = adding;
  // When adding, the id is -1, so the later "AutoID<>?" test excludes no row.
  const qlonglong id = adding ? -1 : key.trimmed().toLongLong(&keyOk);
  if (!keyOk) {
    r.message = QStringLiteral("当前无数据,不能编辑!");
    return r;
  }
  const QString failure = QStringLiteral("更新车辆表错误!");
  db::Transaction tx(db);
  if (!tx.usable()) {
    r.message = db::failureMessage(db, failure);
    return r;
  }
  // A change only onto the vehicle as it was loaded (its row locked from here).
  if (!adding && !loadedValues.isEmpty()) {
    r.message = db::loaded::refusal(db, QStringLiteral("tCar"), {QStringLiteral("AutoID=?"), {id}}, loadedValues, failure,
                                    QStringLiteral("对不起,待编辑的数据不存在!"), &r.stale);
    if (!r.message.isEmpty()) return r;
  }
  // The driver and the dictionary items it names, held.
  const QList<Daily::Reference> named{
      {QStringLiteral("cDriverCode"), QStringLiteral("tDriver"), QStringLiteral("cCode"),
       QStringLiteral("对不起，您输入的驾驶员信息不存在!")},
      Daily::dictionaryItem("cPPM", "05", QStringLiteral("对不起，您输入的车辆品牌不存在!")),
      Daily::dictionaryItem("cCXM", "06", QStringLiteral("对不起，您输入的车辆型号不存在!")),
      Daily::dictionaryItem("cLBM", "07", QStringLiteral("对不起，您输入的车辆类别不存在!")),
      Daily::dictionaryItem("cDepCode", "01", QStringLiteral("对不起，您输入的部门信息不存在!"))};
  // Given the stored row when editing and an empty map when adding.
  if (r.message = Daily::holdChanged(db, named, values, adding ? QVariantMap() : loaded(db, key), failure); !r.message.isEmpty())
    return r;
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT AutoID FROM tCar WHERE cCode=?"), {plate})) {
    r.message = db::failureMessage(db, QStringLiteral("打开车辆表失败!"));
    return r;
  }
  // Every row already holding the plate. Any row other than the edited one refuses the save.
  QList<qlonglong> holders;
  while (q.next()) holders << q.value(0).toLongLong();
  // This refusal names the plate exactly as typed.
  if (CheckRecordExists(db, QStringLiteral("SELECT cCode FROM tCar WHERE cCode=? AND AutoID<>?"), {plate, id}, 0)) {
    r.message = QStringLiteral("车牌号:") + typedPlate + QStringLiteral(" 已存在，请查证!");
    return r;
  }
  for (qlonglong h : holders)
    if (adding || h != id) {
      r.message = QStringLiteral("对不起,该车牌号已存在!");
      return r;
    }
  const QStringList cols = columns();
  QVariantList binds = bindsOf(cols, values);
  if (adding) {
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    // Gives the new AutoID, or a negative value on failure.
    const qint64 newKey = db::insertReturningKey(
        db, QStringLiteral("INSERT INTO tCar (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                marks.join(QLatin1Char(',')) + QLatin1Char(')'),
        binds, QStringLiteral("AutoID"));
    if (newKey < 0) {
      r.message = db::failureMessage(db, failure);
      return r;
    }
    r.key = QString::number(newKey);
  } else {
    QStringList sets;
    for (const QString& c : cols) sets << c + QStringLiteral("=?");
    // The id is bound last, for the WHERE.
    binds << id;
    const int done = affected(db, QStringLiteral("UPDATE tCar SET ") + sets.join(QLatin1Char(',')) +
                                      QStringLiteral(" WHERE AutoID=?"),
                              binds);
    if (done < 0) {
      r.message = db::failureMessage(db, failure);
      return r;
    }
    if (done == 0) {
      r.message = QStringLiteral("对不起,待编辑的数据不存在!");
      return r;
    }
    r.key = QString::number(id);
  }
  // The key is cleared on a failed commit, so the caller is not handed a row that was never
  // stored.
  if (tx.ok() && !tx.commit()) {
    r.message = db::failureMessage(db, failure);
    r.key.clear();
    return r;
  }
  r.saved = true;
  return r;
}

// The eight tables that refer to a vehicle by iCarID. The first one in use gives the answer.
QString checkInUse(const QSqlDatabase& db, const QString& key) {
  QList<QPair<QString, QString>> checks;
  for (const char* t : {"tCSCB", "tJYB", "tGFB", "tWXB", "tBYB", "tWZB", "tNJB", "tBXB"})
    checks.append({QString::fromLatin1(t), QStringLiteral("iCarID")});
  return inUse(db, checks, key);
}

QString remove(const QSqlDatabase& db, const QString& key, const QString& failure) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  // A key that is not a number is answered as an already deleted record.
  if (!ok) return db::loaded::deletedText();
  return db::loaded::removeHeld(db, QStringLiteral("tCar"), {QStringLiteral("AutoID=?"), {id}},
                                [&] { return unlessNormal(checkInUse(db, key)); }, failure);
}

}  // namespace Vehicles

namespace Drivers {

// cCode must stay first: the update drops the first column and its bind.
QStringList columns() {
  return {QStringLiteral("cCode"),    QStringLiteral("cName"),   QStringLiteral("cPYCode"),  QStringLiteral("cSex"),
          QStringLiteral("cCardNo"),  QStringLiteral("dtBirthday"), QStringLiteral("cMZ"),  QStringLiteral("cJG"),
          QStringLiteral("cPhone"),   QStringLiteral("cEMail"),  QStringLiteral("cDepCode"), QStringLiteral("cJZH"),
          QStringLiteral("cLB"),      QStringLiteral("cFZJG"),   QStringLiteral("dtFZRQ"),   QStringLiteral("cAddress"),
          QStringLiteral("cGZJL")};
}

QString proposeCode(const QSqlDatabase& db, bool* ok) {
  return CodeProposal::nextInteger(db, QStringLiteral("tDriver"), QStringLiteral("cCode"), {}, ok);
}

QVariantMap loaded(const QSqlDatabase& db, const QString& code) {
  return db::loaded::read(db, QStringLiteral("tDriver"), {QStringLiteral("cCode=?"), {code.trimmed()}}, columns());
}

SaveResult save(const QSqlDatabase& db, bool adding, const QVariantMap& values, const QString& typedName,
                bool checkDuplicateName, const QVariantMap& loadedValues) {
  SaveResult r;
  if (r.message = db::textRefusal(QVariantList(values.values()) << typedName); !r.message.isEmpty()) return r;
  const QString code = values.value(QStringLiteral("cCode")).toString().trimmed();
  const QString name = values.value(QStringLiteral("cName")).toString().trimmed();
  const QString failure = QStringLiteral("更新驾驶员表错误!");
  db::Transaction tx(db);
  if (!tx.usable()) {
    r.message = db::failureMessage(db, failure);
    return r;
  }
  // A change only onto the driver as loaded (the row locked from here).
  if (!adding && !loadedValues.isEmpty()) {
    r.message =
        db::loaded::refusal(db, QStringLiteral("tDriver"), {QStringLiteral("cCode=?"), {code}}, loadedValues, failure,
                            QStringLiteral("对不起,待编辑的数据不存在!"), &r.stale);
    if (!r.message.isEmpty()) return r;
  }
  const QList<Daily::Reference> named{
      Daily::dictionaryItem("cMZ", "03", QStringLiteral("对不起，您输入的民族信息不存在!")),
      Daily::dictionaryItem("cJG", "04", QStringLiteral("对不起，您输入的籍贯信息不存在!")),
      Daily::dictionaryItem("cDepCode", "01", QStringLiteral("对不起，您输入的部门信息不存在!"))};
  if (r.message = Daily::holdChanged(db, named, values, adding ? QVariantMap() : loaded(db, code), failure); !r.message.isEmpty())
    return r;
  bool ok = false;
  // A failed query gives a fixed message, without db::failureMessage.
  const bool exists = db::hasRow(db, QStringLiteral("SELECT 1 FROM tDriver WHERE cCode=?"), {code}, &ok);
  if (!ok) {
    r.message = QStringLiteral("打开驾驶员表失败!");
    return r;
  }
  // Runs only when asked. The driver's own code is excluded, so keeping one's own name passes.
  if (checkDuplicateName &&
      CheckRecordExists(db, QStringLiteral("SELECT cName FROM tDriver WHERE cName=? AND cCode<>?"), {name, code}, 0)) {
    r.message = QStringLiteral("驾驶员:") + typedName + QStringLiteral(" 已存在，请查证!");
    return r;
  }
  if (adding && exists) {
    r.message = QStringLiteral("对不起,当前驾驶员编号已存在!");
    return r;
  }
  if (!adding && !exists) {
    r.message = QStringLiteral("对不起,待编辑的驾驶员编号不存在!");
    return r;
  }
  const QStringList cols = columns();
  QVariantList binds = bindsOf(cols, values);
  QString sql;
  if (adding) {
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    sql = QStringLiteral("INSERT INTO tDriver (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
          marks.join(QLatin1Char(',')) + QLatin1Char(')');
  } else {
    QStringList sets;
    // The code is the key and is never rewritten. Its bind is removed and appended again for the
    // WHERE.
    for (const QString& c : cols.mid(1)) sets << c + QStringLiteral("=?");
    binds.removeFirst();
    binds << code;
    sql = QStringLiteral("UPDATE tDriver SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE cCode=?");
  }
  // The commit runs only after the statement succeeds. Either failure gives the same message.
  if (!db::exec(db, sql, binds) || (tx.ok() && !tx.commit())) {
    r.message = db::failureMessage(db, failure);
    return r;
  }
  r.saved = true;
  r.key = code;
  return r;
}

// Five tables refer to a driver by code. The first one in use gives the answer.
QString checkInUse(const QSqlDatabase& db, const QString& code) {
  return inUse(db,
               {{QStringLiteral("tDriverImg"), QStringLiteral("cCode")},
                {QStringLiteral("tNSB"), QStringLiteral("cCode")},
                {QStringLiteral("tCar"), QStringLiteral("cDriverCode")},
                {QStringLiteral("tCSCB"), QStringLiteral("cDriver")},
                {QStringLiteral("tWZB"), QStringLiteral("cDriver")}},
               code);
}

QString remove(const QSqlDatabase& db, const QString& code, const QString& failure) {
  return db::loaded::removeHeld(db, QStringLiteral("tDriver"), {QStringLiteral("cCode=?"), {code.trimmed()}},
                                [&] { return unlessNormal(checkInUse(db, code)); }, failure);
}

QString checkReview(const QString& driverText, const QString& reviewedText, const QString& validText,
                    const QDate& reviewed, const QDate& validTo) {
  if (driverText.trimmed().isEmpty()) return QStringLiteral("驾驶员不能为空!");
  if (reviewedText.trimmed().isEmpty()) return QStringLiteral("年审日期不能为空!");
  if (validText.trimmed().isEmpty()) return QStringLiteral("年审到期不能为空!");
  // Checked only when both dates are valid. A validity end on the review day itself passes.
  if (reviewed.isValid() && validTo.isValid() && reviewed > validTo) return QStringLiteral("年审到期不能小于年审日期!");
  return {};
}

QStringList reviewColumns() {
  return {QStringLiteral("dtNSDate"), QStringLiteral("dtYXDate"), QStringLiteral("cMemo")};
}

SaveResult saveReview(const QSqlDatabase& db, const QString& key, const Review& r, const QVariantMap& loadedValues) {
  SaveResult out;
  if (out.message = db::textRefusal(QVariantList{r.driver, r.memo}); !out.message.isEmpty()) return out;
  const QString failure = QStringLiteral("更新年审表错误!");
  // An empty key means a new review.
  const bool adding = key.trimmed().isEmpty();
  bool keyOk = adding;
  const qlonglong id = adding ? -1 : key.trimmed().toLongLong(&keyOk);
  if (!keyOk) {
    out.message = QStringLiteral("当前无数据,不能编辑!");
    return out;
  }
  db::Transaction tx(db);
  if (!tx.usable()) {
    out.message = db::failureMessage(db, failure);
    return out;
  }
  if (adding) {
    // The driver read with its lock: a delete of him waits for this review
    // (and then finds it), or this finds him gone.
    switch (db::loaded::held(db, QStringLiteral("tDriver"), {QStringLiteral("cCode=?"), {r.driver.trimmed()}})) {
      case db::loaded::State::Unchanged: break;
      case db::loaded::State::Gone: out.message = QStringLiteral("对不起，您输入的驾驶员信息不存在!"); return out;
      default: out.message = db::failureMessage(db, failure); return out;
    }
    // No key is returned, so out.key stays empty after adding.
    if (!db::exec(db, QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate,cMemo) VALUES (?,?,?,?)"),
                  {r.driver.trimmed(), dates::param(r.reviewed), dates::param(r.validTo), r.memo.trimmed()})) {
      out.message = db::failureMessage(db, failure);
      return out;
    }
  } else {
    // Only onto the review as loaded (its row locked from here).
    if (!loadedValues.isEmpty()) {
      out.message = db::loaded::refusal(db, QStringLiteral("tNSB"), {QStringLiteral("AutoID=?"), {id}}, loadedValues,
                                        failure, QStringLiteral("对不起,待编辑的数据不存在!"), &out.stale);
      if (!out.message.isEmpty()) return out;
    }
    const int done = affected(db, QStringLiteral("UPDATE tNSB SET dtNSDate=?,dtYXDate=?,cMemo=? WHERE AutoID=?"),
                              {dates::param(r.reviewed), dates::param(r.validTo), r.memo.trimmed(), id});
    if (done < 0) {
      out.message = db::failureMessage(db, failure);
      return out;
    }
    if (done == 0) {
      out.message = QStringLiteral("对不起,待编辑的数据不存在!");
      // Zero rows means the review vanished after loading, so it is reported as stale.
      out.stale = true;
      return out;
    }
    out.key = QString::number(id);
  }
  if (tx.ok() && !tx.commit()) {
    out.message = db::failureMessage(db, failure);
    out.key.clear();
    return out;
  }
  out.saved = true;
  return out;
}

// Runs outside any transaction. It gives 0 for a non-numeric key and otherwise affected()'s -1, 0
// or 1.
int removeReview(const QSqlDatabase& db, const QString& key) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  if (!ok) return 0;
  return affected(db, QStringLiteral("DELETE FROM tNSB WHERE AutoID=?"), {id});
}

// One year less a day: a review on 2024-03-15 is valid to 2025-03-14.
QDate proposedValidTo(const QDate& reviewed) { return reviewed.addYears(1).addDays(-1); }

}  // namespace Drivers

}  // namespace Archives
