/*
 * Implements the refuelling rules on amounts held as qint64 hundredths. It proposes the previous
 * reading and the last price of a grade, derives quantity, amount, distance and consumption, and
 * looks up fuel cards. steps() returns a Daily::Steps whose beforeAdd, beforeEdit and afterRemove
 * lambdas adjust a Daily::Record through setValue and dropValue. The same lambdas move the card
 * balance with debit and credit on the given connection. Each lambda returns empty text when it
 * succeeds, or the message to show.
 */
#include "core/refuelling.h"

#include <QSqlQuery>
#include <cmath>
#include <cstdlib>

#include "core/monthlock.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/sql.h"
#include "platform/clock.h"

namespace Refuel {
namespace {

// a / b rounded half away from zero (b != 0).
qint64 divRound(qint64 a, qint64 b) {
  // The signs are removed before dividing so the integer division truncates positive values only.
  // For example, a=7, b=2 gives (14+2)/4 = 4, and a=-7, b=2 gives -4.
  const bool negative = (a < 0) != (b < 0);
  const qint64 ua = std::llabs(a), ub = std::llabs(b);
  const qint64 q = (2 * ua + ub) / (2 * ub);
  return negative ? -q : q;
}

// Column names match without regard to case. An existing entry is overwritten in place; otherwise
// the pair is appended.
void setValue(Daily::Record& r, const QString& column, const QVariant& v) {
  for (auto& e : r.values)
    if (e.first.compare(column, Qt::CaseInsensitive) == 0) {
      e.second = v;
      return;
    }
  r.values.append({column, v});
}

void dropValue(Daily::Record& r, const QString& column) {
  // Removes every entry of the column, in any case, so the record carries no value for it.
  r.values.removeIf([&](const QPair<QString, QVariant>& e) { return e.first.compare(column, Qt::CaseInsensitive) == 0; });
}

QVariant money(qint64 hundredths) { return db::money::param(hundredths); }

enum class Debit { Done, Short, NoCard, Failed };

// JE = JE - amount on the card, only while JE covers it; *after the balance
// the statement produced, or on Short the balance it found.
Debit debit(const QSqlDatabase& db, qint64 cardId, qint64 amount, qint64* balance) {
  QSqlQuery q(db);
  // The balance check JE>=? and the debit are one statement, so both see the same balance.
  // RETURNING yields a row only when the card matched: JE 50.00 less 30.00 returns 20.00, while JE
  // 20.00 returns nothing.
  if (!db::run(q, QStringLiteral("UPDATE tCard SET JE=ROUND(JE-?,2) WHERE ID=? AND JE>=? RETURNING JE"),
               {money(amount), cardId, money(amount)}))
    return Debit::Failed;
  if (q.next()) {
    *balance = hundredthsOf(q.value(0));
    // finish() ends the open result before the next statement runs on the same connection.
    q.finish();
    return Debit::Done;
  }
  q.finish();
  bool ok = false;
  // No row was updated, so JE is read again. A value means the balance was short; an invalid value
  // is taken as no card.
  const QVariant je = db::scalar(db, QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {cardId}, &ok);
  if (!ok) return Debit::Failed;
  if (!je.isValid()) return Debit::NoCard;
  *balance = hundredthsOf(je);
  return Debit::Short;
}

bool credit(const QSqlDatabase& db, qint64 cardId, qint64 amount) {
  return db::exec(db, QStringLiteral("UPDATE tCard SET JE=ROUND(JE+?,2) WHERE ID=?"), {money(amount), cardId});
}

const QString kCardBalanceFailure = QStringLiteral("更新加油卡余额失败!");
const QString kCardDeltaFailure = QStringLiteral("更新加油卡金额表失败!");
const QString kDeleteFailure = QStringLiteral("删除加油数据失败!");
// A negative amount would credit the paying card: refused whoever asks.
const QString kNegativeAmount = QStringLiteral("金额不能为负数!");

}  // namespace

QString shortest(qint64 h) { return db::money::shortest(h); }

QString twoDecimals(qint64 h) { return db::money::text(h); }

qint64 hundredthsOf(const QVariant& v) { return db::money::centsOf(v); }

Previous previous(const QSqlDatabase& db, qint64 carId) {
  Previous p;
  QSqlQuery q(db);
  // Undated fills sort last, then later dates come first, with ties broken by the higher AutoID.
  // LIMIT 1 keeps the first row.
  if (!db::run(q, QStringLiteral("SELECT dDQLC,dQuantity FROM tJYB WHERE iCarID=? "
                                 "ORDER BY CASE WHEN dtDate IS NULL THEN 1 ELSE 0 END,dtDate DESC,AutoID DESC LIMIT 1"),
               {carId})) {
    p.ok = false;
    p.failure = QStringLiteral("打开加油表失败!");
    return p;
  }
  if (q.next()) {
    p.fromFill = true;
    p.reading = hundredthsOf(q.value(0));
    p.quantity = hundredthsOf(q.value(1));
    return p;
  }
  q.finish();
  bool ok = false;
  // With no fill, the vehicle's dInit becomes the reading, fromFill stays false and quantity stays
  // empty.
  const QVariant init = db::scalar(db, QStringLiteral("SELECT dInit FROM tCar WHERE AutoID=?"), {carId}, &ok);
  if (!ok) {
    p.ok = false;
    p.failure = QStringLiteral("打开车辆表失败!");
    return p;
  }
  p.reading = hundredthsOf(init);
  return p;
}

std::optional<qint64> lastPrice(const QSqlDatabase& db, const QString& grade, bool* ok) {
  const QVariant v = db::scalar(
      db, QStringLiteral("SELECT dPrice FROM tJYB WHERE cPZ=? "
                     "ORDER BY CASE WHEN dtDate IS NULL THEN 1 ELSE 0 END,dtDate DESC,AutoID DESC LIMIT 1"), {grade}, ok);
  // An invalid value gives nullopt; *ok, filled by db::scalar, tells whether the statement ran.
  if (!v.isValid()) return std::nullopt;
  return hundredthsOf(v);
}

QString quantityFor(qint64 amount, qint64 price) {
  if (price == 0) return {};
  // Multiplying by 100 keeps hundredths. Amount 30000 (300.00) at price 750 (7.50) gives
  // 3000000/750 = 4000, shown as "40.00".
  return twoDecimals(divRound(amount * 100, price));
}

// Price 750 times quantity 4010 is 3007500, which divided by 100 gives 30075, or 300.75.
qint64 amountFor(qint64 price, qint64 quantity) { return divRound(price * quantity, 100); }

Derived derive(qint64 odometer, qint64 previousReading, qint64 previousQuantity) {
  const qint64 distance = odometer - previousReading;
  Derived d;
  d.distance = shortest(distance);
  // Quantity 4000 (40.00) over distance 50000 (500.00) gives 4000*10000/50000 = 800, shown as
  // "8.00" per 100.
  d.consumption = distance == 0 ? QStringLiteral("0") : twoDecimals(divRound(previousQuantity * 100 * 100, distance));
  return d;
}

std::optional<Card> loadCard(const QSqlDatabase& db, qint64 id) {
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT a.ID,a.Card,a.GSYZ,b.cName,a.JE FROM tCard a "
                                 "LEFT OUTER JOIN tUnit b ON a.GSYZ=b.cCode WHERE a.ID=?"),
               {id}) ||
      !q.next())
    return std::nullopt;
  Card c;
  c.id = q.value(0).toLongLong();
  c.number = q.value(1).toString().trimmed();
  c.station = q.value(2).toString().trimmed();
  c.stationName = q.value(3).toString().trimmed();
  c.balance = hundredthsOf(q.value(4));
  return c;
}

qint64 cardIdOf(const QSqlDatabase& db, const QString& number) {
  const QString n = number.trimmed();
  if (n.isEmpty()) return 0;
  bool ok = false;
  // ORDER BY ID picks the lowest key when several cards share a number.
  const QVariant v = db::scalar(db, QStringLiteral("SELECT ID FROM tCard WHERE Card=? ORDER BY ID"), {n}, &ok);
  // A result of 0 stands both for no card and for a failed statement.
  return ok && v.isValid() ? v.toLongLong() : 0;
}

QString balanceRefusal(const QString& number, qint64 balance) { return db::money::cardBalanceRefusal(number, balance); }

QString unknownCard(const QString& number) {
  return QStringLiteral("对不起卡号不存在,请选创建卡号: ") + number.trimmed() + QStringLiteral(" ");
}

QString lockedDelete() { return QStringLiteral("对不起,当前加油记录已月结不能删除!"); }

Daily::Steps steps() {
  Daily::Steps s;
  // These are the stored values the edit and remove steps read: the card, the amount and the date.
  s.storedColumns = {QStringLiteral("Cardid"), QStringLiteral("dMoney"), QStringLiteral("dtDate")};

  s.beforeAdd = [](const QSqlDatabase& db, Daily::Record& r) -> QString {
    if (r.cents < 0) return kNegativeAmount;
    // The quick form writes no card columns: the schema's defaults (0) apply.
    if (!r.extra.contains(QStringLiteral("cardId"))) return {};
    const qint64 cardId = r.extra.value(QStringLiteral("cardId")).toLongLong();
    // With cardId 0 no card is touched, and CardYe stores the negated amount, for example -30000
    // for 300.00.
    qint64 balanceAfter = -r.cents;  // no card: the negative amount
    if (cardId != 0) {
      if (Daily::Store::failing(QStringLiteral("card"))) return kCardBalanceFailure;
      qint64 balance = 0;
      switch (debit(db, cardId, r.cents, &balance)) {
        case Debit::Done: balanceAfter = balance; break;
        // Short carries the balance the debit found, for example 20.00 against an amount of 30.00.
        case Debit::Short: return balanceRefusal(r.extra.value(QStringLiteral("card")).toString(), balance);
        case Debit::NoCard: return unknownCard(r.extra.value(QStringLiteral("card")).toString());
        case Debit::Failed: return kCardBalanceFailure;
      }
    }
    // All three card columns are written even when no card pays.
    setValue(r, QStringLiteral("Cardid"), cardId);
    setValue(r, QStringLiteral("CardJe"), money(r.cents));
    setValue(r, QStringLiteral("CardYe"), money(balanceAfter));
    return {};
  };

  s.beforeEdit = [](const QSqlDatabase& db, qint64, Daily::Record& r, const QVariantMap& stored) -> QString {
    if (r.cents < 0) return kNegativeAmount;
    // The stored card stays; CardYe stays as the insert wrote it.
    dropValue(r, QStringLiteral("Cardid"));
    dropValue(r, QStringLiteral("CardYe"));
    setValue(r, QStringLiteral("CardJe"), money(r.cents));
    const qint64 cardId = stored.value(QStringLiteral("Cardid")).toLongLong();
    const qint64 old = hundredthsOf(stored.value(QStringLiteral("dMoney")));
    // A stored 300.00 edited to 350.00 debits 5000, and edited to 250.00 credits 5000 back.
    const qint64 delta = r.cents - old;
    // An unchanged amount skips the month check, so other fields of an old record can still be
    // edited.
    if (delta == 0) return {};
    const QDate date = dates::parse(stored.value(QStringLiteral("dtDate"))).date();
    if (MonthLock::test(date, Clock::today()) != MonthLock::Inside)
      return QStringLiteral("对不起,当前加油记录已月结不能修改金额!");
    if (cardId == 0) return {};
    if (Daily::Store::failing(QStringLiteral("card"))) return kCardDeltaFailure;
    // A decrease is credited back with no balance check.
    if (delta < 0) return credit(db, cardId, -delta) ? QString() : kCardDeltaFailure;
    qint64 balance = 0;
    switch (debit(db, cardId, delta, &balance)) {
      case Debit::Done:
      case Debit::NoCard:  // a card deleted since: nothing left to charge
        return {};
      case Debit::Short: {
        const auto card = loadCard(db, cardId);
        // The refusal names the stored card's current number, falling back to the number on the
        // screen when the card cannot be loaded.
        return balanceRefusal(card ? card->number : r.extra.value(QStringLiteral("card")).toString(), balance);
      }
      case Debit::Failed: return kCardDeltaFailure;
    }
    return {};
  };

  s.afterRemove = [](const QSqlDatabase& db, qint64, const QVariantMap& stored) -> QString {
    const QDate date = dates::parse(stored.value(QStringLiteral("dtDate"))).date();
    // The month check runs before the credit, so a locked record moves no balance.
    if (MonthLock::test(date, Clock::today()) != MonthLock::Inside) return lockedDelete();
    const qint64 cardId = stored.value(QStringLiteral("Cardid")).toLongLong();
    if (cardId == 0) return {};
    if (Daily::Store::failing(QStringLiteral("card"))) return kDeleteFailure;
    // The whole stored dMoney goes back onto the stored card.
    return credit(db, cardId, hundredthsOf(stored.value(QStringLiteral("dMoney")))) ? QString() : kDeleteFailure;
  };
  return s;
}

}  // namespace Refuel
