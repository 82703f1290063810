// prCardCZAddCha and prCarCZDel: the fuel-card top-ups (tCardCZ) and the
// card's balance JE, its topped-up total LJJE and the balance after each
// top-up YE. Each runs in one transaction (procedures::call); the card moves
// by relative updates (JE = JE + amount), never by a balance computed
// elsewhere, so a refuelling or top-up saved at the same time on another
// desk is kept.
//
// prCardCZAddCha — parameters by position, all as text:
//   1 op      the current-month test of the top-up's date: "1" inside the
//             current month, "-1" outside, "-2" unreadable
//   2 N       "0" adds a top-up; otherwise the key id of the top-up to change
//   3 Card    the card's key tCard.ID
//   4 DT      the date ("yyyy-MM-dd", optionally with a time)
//   5 Inje    the amount (db::money: more decimals round to cents, half
//             away from zero; more than 13 whole digits are refused)
//   6 JBR     the handler's staff code
//   7 Remark  the remark
//   8 Loaded  optional, a change only: the amount the caller showed when it
//             loaded the top-up
// Rules:
//   - Adding (N "0"), whatever op says: the card is credited (JE and LJJE
//     grow by the amount) and the new row's YE is the card's balance that
//     credit produced. A back-dated top-up (op "-1") therefore still
//     credits the card, as a top-up that happened.
//   - Changing with op "1": the amount becomes Inje; the difference new -
//     old moves JE and LJJE and this row's YE; handler and remark change.
//   - Changing with another op (the top-up lies outside the current month
//     or its date cannot be read): the amount, the card and YE stay; only
//     the handler and the remark change.
//   - A change never moves the top-up to another date or card (the form
//     keeps both).
//   - YE is the balance right after that top-up: the YE of later top-ups is
//     not recomputed when an earlier one changes or goes.
//   - Refused (nothing written): an unknown op, a key that is no number, a
//     card key that names no card (or, on a change, another card than the
//     top-up's), an unreadable date or amount.
//   - A change with the loaded amount given is refused with the message
//     procedures::staleRecord() when the top-up holds another amount by
//     now: another desk changed it since the caller loaded it, and saving
//     what the caller shows would put the old amount back (and move the
//     card by the difference).
//   - Refused with a message for the user (procedures::refusal): an amount
//     of zero or below where it is written (adding, or changing it), an
//     amount or balance beyond the bound, a top-up that is gone (another
//     desk deleted it), a lower amount that would take the card's balance
//     below zero (the message gives the balance, as the refuelling's).
//   Result: one row, column id: the top-up's key.
//
// prCarCZDel — parameters by position, as text:
//   1 op  "1" (the form deletes only inside the current month); another op
//         is refused
//   2 ID  the top-up's key
// The top-up is deleted and its amount taken back off the card's JE and
// LJJE (the card may be gone meanwhile: then only the top-up goes). Refused
// with a message: a top-up that is gone, a balance that would go below zero.
//
// Two desks: every path takes the top-up's row first (the change reads it
// with a row lock, Dialect::lockingRows; the delete deletes it) and the
// card's row after it, so two saves of one top-up wait for each other and
// never deadlock; the second reads what the first wrote. SQLite's write
// transaction holds the whole database from its start.
#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"

namespace {

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QDateTime readDate(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return {};
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  QTime t(0, 0, 0);
  if (!m.captured(4).isEmpty()) t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!d.isValid() || !t.isValid()) return {};
  return QDateTime(d, t);
}

bool refuse(QString* error, const QString& message) { return fail(error, db::procedures::refusal(message)); }

// The daily forms' text for a record another desk deleted meanwhile.
QString gone() { return QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!"); }
QString notPositive() { return QStringLiteral("对不起充值金额必须大于0!"); }

enum class Move { Done, NoCard, Short, Failed };

// Moves the card's JE and LJJE by an amount (negative: takes it back), only
// while the balance stays at zero or above and within the bound. *balance:
// the JE it produced, or on Short the JE found; *number the card's number.
Move moveCard(const QSqlDatabase& db, qint64 card, qint64 cents, qint64* balance, QString* number, QString* error) {
  QSqlQuery q(db);
  const QVariant amount = db::money::param(cents);
  QString sql = QStringLiteral("UPDATE tCard SET JE=ROUND(COALESCE(JE,0)+?,2),LJJE=ROUND(COALESCE(LJJE,0)+?,2) WHERE ID=?");
  QVariantList binds{amount, amount, card};
  if (cents < 0) {  // taking money off: only what the balance covers
    sql += QStringLiteral(" AND COALESCE(JE,0)+?>=0");
    binds << amount;
  }
  if (!db::run(q, sql + QStringLiteral(" RETURNING JE,LJJE"), binds, error)) return Move::Failed;
  if (q.next()) {
    *balance = db::money::centsOf(q.value(0));
    const qint64 total = db::money::centsOf(q.value(1));
    q.finish();
    if (!db::money::inRange(*balance) || !db::money::inRange(total)) {
      refuse(error, db::money::tooLarge());
      return Move::Failed;
    }
    return Move::Done;
  }
  q.finish();
  if (!db::run(q, QStringLiteral("SELECT Card,JE FROM tCard WHERE ID=?"), {card}, error)) return Move::Failed;
  if (!q.next()) return Move::NoCard;
  *number = q.value(0).toString();
  *balance = db::money::centsOf(q.value(1));
  q.finish();
  return Move::Short;
}

// The amount text in cents; false (with the error) when it cannot be read
// or lies beyond the bound.
bool readAmount(const QString& text, qint64* cents, QString* error) {
  switch (db::money::parse(text, cents)) {
    case db::money::Parsed::Ok: return true;
    case db::money::Parsed::TooLarge: return refuse(error, db::money::tooLarge());
    case db::money::Parsed::NotNumber: break;
  }
  return fail(error, QStringLiteral("prCardCZAddCha: the amount is no number"));
}

bool cardCzAddCha(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() != 7 && args.size() != 8) return fail(error, QStringLiteral("prCardCZAddCha takes 7 or 8 parameters"));
  auto arg = [&](int i) { return args.at(i).toString().trimmed(); };
  const QString op = arg(0);
  if (op != QLatin1String("1") && op != QLatin1String("-1") && op != QLatin1String("-2"))
    return fail(error, QStringLiteral("prCardCZAddCha: unknown op"));
  bool ok = false;
  const qint64 n = arg(1).toLongLong(&ok);
  if (!ok || n < 0) return fail(error, QStringLiteral("prCardCZAddCha: the top-up key is no number"));
  const qint64 card = arg(2).toLongLong(&ok);
  if (!ok) return fail(error, QStringLiteral("prCardCZAddCha: the card key is no number"));
  const QDateTime dt = readDate(arg(3));
  if (!dt.isValid()) return fail(error, QStringLiteral("prCardCZAddCha: the date is no date"));
  qint64 cents = 0;
  if (!readAmount(arg(4), &cents, error)) return false;
  std::optional<qint64> loaded;
  if (args.size() == 8 && n != 0) {
    qint64 l = 0;
    if (db::money::parse(arg(7), &l) != db::money::Parsed::Ok)
      return fail(error, QStringLiteral("prCardCZAddCha: the loaded amount is no number"));
    loaded = l;
  }

  qint64 key = n;
  qint64 balance = 0;
  QString number;
  if (n == 0) {
    if (cents <= 0) return refuse(error, notPositive());
    switch (moveCard(db, card, cents, &balance, &number, error)) {
      case Move::Done: break;
      case Move::NoCard:
      case Move::Short: return fail(error, QStringLiteral("prCardCZAddCha: no card with this key"));
      case Move::Failed: return false;
    }
    key = db::insertReturningKey(db, QStringLiteral("INSERT INTO tCardCZ (Card,dt,JBR,JE,YE,Remark) VALUES (?,?,?,?,?,?)"),
                                 {card, dates::param(dt), arg(5), db::money::param(cents), db::money::param(balance),
                                  arg(6)},
                                 QStringLiteral("id"), error);
    if (key < 0) return false;
  } else {
    // The top-up's row first, locked until the end: a second desk changing
    // or deleting it waits here and then reads what this one wrote.
    QSqlQuery q(db);
    if (!db::run(q, db::Dialect::of(db).lockingRows(QStringLiteral("SELECT Card,JE FROM tCardCZ WHERE id=?")), {n},
                 error))
      return false;
    if (!q.next()) return refuse(error, gone());
    const qint64 storedCard = q.value(0).toLongLong();
    const qint64 old = db::money::centsOf(q.value(1));
    q.finish();
    if (storedCard != card) return fail(error, QStringLiteral("prCardCZAddCha: the top-up belongs to another card"));
    if (loaded && *loaded != old) return refuse(error, db::procedures::staleRecord());
    QString sql;
    QVariantList binds;
    if (op == QLatin1String("1") && cents != old) {
      if (cents <= 0) return refuse(error, notPositive());
      switch (moveCard(db, card, cents - old, &balance, &number, error)) {
        case Move::Done:
        case Move::NoCard:  // the card deleted since: only the top-up changes
          break;
        case Move::Short: return refuse(error, db::money::cardBalanceRefusal(number, balance));
        case Move::Failed: return false;
      }
      sql = QStringLiteral("UPDATE tCardCZ SET JE=?,YE=ROUND(COALESCE(YE,0)+?,2),JBR=?,Remark=? WHERE id=?");
      binds = {db::money::param(cents), db::money::param(cents - old), arg(5), arg(6), n};
    } else {
      sql = QStringLiteral("UPDATE tCardCZ SET JBR=?,Remark=? WHERE id=?");
      binds = {arg(5), arg(6), n};
    }
    if (!db::run(q, sql, binds, error)) return false;
    if (q.numRowsAffected() != 1) return refuse(error, gone());
  }
  if (result) {
    result->columns = {QStringLiteral("id")};
    result->rows = {{key}};
  }
  return true;
}

bool carCzDel(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() != 2) return fail(error, QStringLiteral("prCarCZDel takes 2 parameters"));
  if (args.at(0).toString().trimmed() != QLatin1String("1")) return fail(error, QStringLiteral("prCarCZDel: unknown op"));
  bool ok = false;
  const qint64 id = args.at(1).toString().trimmed().toLongLong(&ok);
  if (!ok) return fail(error, QStringLiteral("prCarCZDel: the key is no number"));
  // The top-up's row first (the delete locks it), the card's after it.
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM tCardCZ WHERE id=? RETURNING Card,JE"), {id}, error)) return false;
  if (!q.next()) return refuse(error, gone());
  const qint64 card = q.value(0).toLongLong();
  const qint64 cents = db::money::centsOf(q.value(1));
  q.finish();
  qint64 balance = 0;
  QString number;
  switch (moveCard(db, card, -cents, &balance, &number, error)) {
    case Move::Done:
    case Move::NoCard: break;
    case Move::Short: return refuse(error, db::money::cardBalanceRefusal(number, balance));
    case Move::Failed: return false;
  }
  if (result) *result = {};
  return true;
}

[[maybe_unused]] const bool registered = [] {
  db::procedures::add(QStringLiteral("prCardCZAddCha"), cardCzAddCha);
  db::procedures::add(QStringLiteral("prCarCZDel"), carCzDel);
  return true;
}();

}  // namespace
