#pragma once
// Amounts of money, the same on every engine: whole cents (qint64) from the
// typed text to the statement and back, never a double in between.
//
// The range: at most 13 whole digits and two decimals. SQLite keeps a money
// column as REAL, a double, which holds every amount of up to 15 significant
// digits exactly to the cent (below 2^53 cents, about 9.0 x 10^13); numeric
// (18,2) on PostgreSQL would hold more. One bound keeps the engines alike:
// an amount beyond it is refused, never rounded.
//
//   qint64 c;
//   if (db::money::parse(text, &c) != db::money::Parsed::Ok) refuse(db::money::refusal(...));
//   db::exec(db, "UPDATE t SET JE=? ...", {db::money::param(c)});
//   const qint64 back = db::money::centsOf(query.value(0));
#include <QString>
#include <QVariant>

namespace db::money {

constexpr int kWholeDigits = 13;
// Amounts are strictly below this in magnitude (10^13, in cents 10^15).
constexpr qint64 kLimitCents = 1000000000000000LL;
constexpr double kLimit = 1e13;

enum class Parsed { Ok, NotNumber, TooLarge };

// Typed text: [+-]digits[.digits], blanks around it trimmed. More than two
// decimals round to cents, half away from zero (10.005 -> 10.01). Empty
// text, letters, separators or exponents: NotNumber; more than 13 whole
// digits, or a value that rounds to 10^13: TooLarge.
Parsed parse(const QString& text, qint64* cents);
// Whether the amount lies within the bound.
inline bool inRange(qint64 cents) { return cents > -kLimitCents && cents < kLimitCents; }

// The value to bind for an amount: its decimal text ("-12.05"), which
// PostgreSQL's numeric takes exactly and SQLite's REAL column converts to
// the nearest double.
QVariant param(qint64 cents);
// Whether a value is held as a number (an integer of any width, a double or
// a float), as opposed to a text, a date or NULL; the same of a type.
bool isNumber(const QVariant& value);
bool isNumberType(int metaTypeId);
// The cents of a number or of a text holding one, exactly: an integer as it
// is, a double or float rounded to the cent, a text by parse() (a third
// decimal rounds half away from zero, as typed amounts do). False for NULL,
// a text that is no amount or lies beyond the bound, a value no finite number.
bool exactCents(const QVariant& value, qint64* cents);
// A stored amount (numeric text, double, integer; NULL: 0) in cents.
qint64 centsOf(const QVariant& stored);
// "12.05", "-0.50", "300.00": always two decimals.
QString text(qint64 cents);

// "300", "300.5", "-0.01": no trailing zeros.
QString shortest(qint64 cents);

// The message for an amount beyond the bound.
QString tooLarge();
// The refusal of a card move its balance does not cover:
// "对不起加油卡: " + number + " 当前余额:" + balance + " 元."
QString cardBalanceRefusal(const QString& number, qint64 balanceCents);
// The refusal of a card balance typed below zero (the fuel-card form and
// its routine): "对不起加油卡: " + number + " 当前金额不能小于0!"
QString negativeCardBalance(const QString& number);

// A double already computed (the spreadsheet import's numbers) rounded to
// cents (half away from zero); false for a value that is no finite number
// or lies beyond the bound.
bool roundToCents(double value, double* rounded);

}  // namespace db::money
