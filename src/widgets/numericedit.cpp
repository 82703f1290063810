/*
 * Holds a line edit's typing to a number pattern that updateValidator() rebuilds whenever the
 * decimals, the whole-digit bound or the sign rule change, so each setter clamps its value and
 * then replaces the validator. Reading goes through value() or textOrZero() on the trimmed text.
 * Writing goes through setValue(), which formats with shortestText() at the box's decimals.
 */
#include "widgets/numericedit.h"

#include <QRegularExpressionValidator>
#include <cmath>

#include "database/money.h"

TNumericEdit::TNumericEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  updateValidator();
}

void TNumericEdit::setDecimals(int decimals) {
  // A value outside 0–6 is clamped, so setDecimals(9) keeps 6.
  decimals_ = qBound(0, decimals, 6);
  updateValidator();
}

int TNumericEdit::integerDigits() const {
  if (integerDigits_ > 0) return integerDigits_;
  // integerDigits_ 0 means no bound was set; a box with decimals then takes the money bound and an
  // integer box takes 10.
  return decimals_ > 0 ? db::money::kWholeDigits : 10;
}

void TNumericEdit::setIntegerDigits(int digits) {
  // The bound is clamped to 1–15, so an explicit bound can never fall back to the default 0.
  integerDigits_ = qBound(1, digits, 15);
  updateValidator();
}

void TNumericEdit::setAllowNegative(bool on) {
  allowNegative_ = on;
  updateValidator();
}

void TNumericEdit::updateValidator() {
  QString re = allowNegative_ ? QStringLiteral("-?") : QString();
  // A box with decimals at the default bound keeps every digit (the save
  // refuses beyond the bound); any other box takes no digit beyond its own.
  const bool keepsBeyond = integerDigits_ == 0 && decimals_ > 0;
  // The defaults (2 decimals, no sign, no bound set) give ^\s*\d*(\.\d{0,2})?\s*$; after
  // setDecimals(0) the pattern is ^\s*\d{0,10}\s*$.
  re += keepsBeyond ? QStringLiteral("\\d*") : QStringLiteral("\\d{0,%1}").arg(integerDigits());
  if (decimals_ > 0) re += QStringLiteral("(\\.\\d{0,%1})?").arg(decimals_);
  // Blanks around the number are allowed while typing; they are trimmed.
  re = QStringLiteral("\\s*") + re + QStringLiteral("\\s*");
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^") + re + QStringLiteral("$")), this));
}

double TNumericEdit::value(bool* ok) const {
  const QString t = text().trimmed();
  if (t.isEmpty()) {
    if (ok) *ok = true;
    return 0;
  }
  bool good = false;
  // A text that is not a number returns 0 just as a blank box does, but sets *ok to false.
  const double v = t.toDouble(&good);
  if (ok) *ok = good;
  return good ? v : 0;
}

void TNumericEdit::setValue(double v) { setText(shortestText(v, decimals_)); }

QString TNumericEdit::textOrZero() const {
  const QString t = text().trimmed();
  return t.isEmpty() ? QStringLiteral("0") : t;
}

QString TNumericEdit::shortestText(double v, int decimals) {
  // For example, 12345.6 − 12000.2 is about 345.39999; times 100 it rounds to 34540, and over 100
  // it is 345.4. "345.40" then loses its trailing zero. With 0 decimals, "120" has no point and
  // keeps its zeros.
  const double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  // −0.0 compares equal to 0, so this assignment turns it into +0 and −0.001 prints "0", not "-0".
  if (r == 0) r = 0;  // no "-0"
  QString s = QString::number(r, 'f', decimals);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s;
}

QString TNumericEdit::twoDecimals(double v) {
  // This is the same rounding at 2 decimals, but the zeros are kept: 3 gives "3.00".
  double r = std::round(v * 100.0) / 100.0;
  if (r == 0) r = 0;
  return QString::number(r, 'f', 2);
}
