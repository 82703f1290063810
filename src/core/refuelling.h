#pragma once
// The rules of a refuelling shared by the full and the quick refuelling
// forms, without widgets: the proposals (previous reading and quantity, the
// price of a fuel grade), the derived figures (quantity from amount and
// price, amount from price and quantity, distance and consumption), the fuel
// card (load, find by number, the balance refusal) and the card statements
// that run inside the record's transaction (Daily::Steps).
//
// Amounts, prices, quantities and readings travel as hundredths (qint64):
// the columns hold two decimals, and the arithmetic stays exact.
//
// Card rules, all inside the record's transaction:
//   add     the card pays by JE = JE - amount, only while JE >= amount (the
//           balance read again in the transaction, so a top-up or refuelling
//           saved meanwhile on another desk counts); CardYe is the balance
//           that statement produced. Without a card: Cardid 0, CardYe the
//           negative amount.
//   edit    the stored card (never the one on the screen) moves by the
//           difference new - old amount while the record's date lies in the
//           current month; an increase must be covered by the card's JE.
//           An amount change outside the month is refused.
//   delete  refused outside the current month; the stored amount goes back
//           onto the stored card.
// A negative amount is refused on add and edit ("金额不能为负数!"): paid by
// card it would credit the card.
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "core/dailystore.h"

namespace Refuel {

// 30000 -> "300", 30050 -> "300.5", -1 -> "-0.01".
QString shortest(qint64 hundredths);
// 30000 -> "300.00".
QString twoDecimals(qint64 hundredths);
// A stored decimal (double, text or numeric) in hundredths.
qint64 hundredthsOf(const QVariant& v);

// The previous refuelling of a vehicle: the latest fill (by date, then the
// higher key) gives its reading and quantity; without one the vehicle's
// initial reading dInit (0 when the vehicle is not found) and no quantity.
struct Previous {
  bool ok = true;          // false: a statement failed (failure names the message)
  QString failure;         // "打开加油表失败!" or "打开车辆表失败!"
  bool fromFill = false;
  qint64 reading = 0;
  std::optional<qint64> quantity;
};
Previous previous(const QSqlDatabase& db, qint64 carId);

// The price of the latest refuelling of a fuel grade by any vehicle
// (hundredths); nullopt when there is none; *ok false when the statement fails.
std::optional<qint64> lastPrice(const QSqlDatabase& db, const QString& grade, bool* ok);

// Quantity = amount / price as "0.00" text; empty for a price of 0.
QString quantityFor(qint64 amount, qint64 price);
// Amount = price x quantity, rounded to hundredths.
qint64 amountFor(qint64 price, qint64 quantity);
// Distance since the previous refuelling (shortest text) and the previous
// fill's consumption per 100 km ("0.00"; "0" when the distance is 0).
struct Derived {
  QString distance;
  QString consumption;
};
Derived derive(qint64 odometer, qint64 previousReading, qint64 previousQuantity);

// A fuel card (CardResult): number, the station that sold it and its balance.
struct Card {
  qint64 id = 0;
  QString number;
  QString station;      // GSYZ
  QString stationName;  // its name, empty when the station is unknown
  qint64 balance = 0;   // JE
};
// The card of a key; nullopt when there is none or the statement fails.
std::optional<Card> loadCard(const QSqlDatabase& db, qint64 id);
// BackCardID: the key of the card with this number (trimmed; compared
// without regard to case); 0 when there is none or the statement fails.
qint64 cardIdOf(const QSqlDatabase& db, const QString& number);

// "对不起加油卡: " + number + " 当前余额:" + balance + " 元."
QString balanceRefusal(const QString& number, qint64 balance);
// "对不起卡号不存在,请选创建卡号: " + number + " "
QString unknownCard(const QString& number);
// "对不起,当前加油记录已月结不能删除!"
QString lockedDelete();

// The values of a refuelling record the steps read and write: the card's
// key (Record::extra "cardId"; 0: no card) and number ("card"). A record
// without "cardId" (the quick form) writes no card columns at all.
Daily::Steps steps();

}  // namespace Refuel
