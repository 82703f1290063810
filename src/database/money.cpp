/*
 * Converts amounts between typed text, stored values and whole cents. parse() reads text by a
 * regular expression into cents, text() and shortest() format cents back, and exactCents() and
 * centsOf() turn whatever a query returns into cents, passing texts through parse(). inRange()
 * bounds every parsed amount, while roundToCents() applies kLimit to doubles. The refusal texts
 * build on shortest() and kWholeDigits.
 */
#include "database/money.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

namespace db::money {

Parsed parse(const QString& text, qint64* cents) {
  static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
  const QString t = text.trimmed();
  const auto m = re.match(t);
  // A lone sign, "." or "-." match the expression but hold no digit, so they are NotNumber; ".5"
  // and "5." are accepted.
  if (t.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return Parsed::NotNumber;
  QString whole = m.captured(2);
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  if (whole.size() > kWholeDigits) return Parsed::TooLarge;
  const QString frac = m.captured(3);
  // Cents from the first two decimals; the third decides the rounding.
  qint64 c = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + (frac + QStringLiteral("00")).left(2).toLongLong();
  // Rounding works on the magnitude and the sign comes after, so "-10.005" becomes -1001.
  if (frac.size() > 2 && frac.at(2) >= QLatin1Char('5')) ++c;
  // "9999999999999.995" passes the digit count but rounds up to 10^15 cents and is refused here.
  if (!inRange(c)) return Parsed::TooLarge;
  *cents = m.captured(1) == QLatin1String("-") ? -c : c;
  return Parsed::Ok;
}

QString text(qint64 cents) {
  // The sign is added in front of the magnitude, so -50 prints as "-0.50".
  const qint64 a = std::llabs(cents);
  const QString t =
      QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
  return cents < 0 ? QLatin1Char('-') + t : t;
}

QVariant param(qint64 cents) { return text(cents); }

bool isNumber(const QVariant& v) { return isNumberType(v.typeId()); }

bool isNumberType(int metaTypeId) {
  switch (metaTypeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
  }
}

bool exactCents(const QVariant& v, qint64* cents) {
  if (!v.isValid() || v.isNull()) return false;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      // Beyond what a qint64 of cents holds no rounding is defined.
      const double c = v.toDouble() * 100.0;
      if (!std::isfinite(c) || std::fabs(c) >= 9.2e18) return false;
      *cents = std::llround(c);
      return true;
    }
    case QMetaType::QString:
      // PostgreSQL's numeric, read as text, and typed amounts: exact.
      return parse(v.toString(), cents) == Parsed::Ok;
    default: break;
  }
  if (!isNumber(v)) return false;
  *cents = v.toLongLong() * 100;
  return true;
}

qint64 centsOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  qint64 c = 0;
  if (exactCents(v, &c)) return c;
  return std::llround(v.toDouble() * 100.0);
}

QString shortest(qint64 cents) {
  QString t = text(cents);
  // text() always has two decimals: 30000 gives "300.00" and then "300", and 30050 gives "300.50"
  // and then "300.5".
  if (t.endsWith(QLatin1String(".00"))) return t.chopped(3);
  if (t.endsWith(QLatin1Char('0'))) t.chop(1);
  return t;
}

QString cardBalanceRefusal(const QString& number, qint64 balanceCents) {
  return QStringLiteral("对不起加油卡: ") + number.trimmed() + QStringLiteral(" 当前余额:") + shortest(balanceCents) +
         QStringLiteral(" 元.");
}

QString negativeCardBalance(const QString& number) {
  return QStringLiteral("对不起加油卡: ") + number.trimmed() + QStringLiteral(" 当前金额不能小于0!");
}

QString tooLarge() {
  return QStringLiteral("对不起,金额超出范围(整数部分最多%1位)!").arg(kWholeDigits);
}

bool roundToCents(double value, double* rounded) {
  if (!std::isfinite(value)) return false;
  const double r = std::round(value * 100.0) / 100.0;
  // The bound is checked after rounding, so 9999999999999.999 rounds to 1e13 and is refused.
  if (!std::isfinite(r) || std::fabs(r) >= kLimit) return false;
  *rounded = r;
  return true;
}

}  // namespace db::money
