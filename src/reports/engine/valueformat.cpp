#include "reports/engine/valueformat.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "database/money.h"

namespace rpt {
namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The fast way to fixedDigits: the value scaled and rounded as an integer.
// Where that is not sure to agree with rounding the 15-digit decimal form
// (the scaled value has more than 12 digits, or lies within 0.001 of a
// half), returns false. With at most 12 digits the 15-digit form differs
// from the value by under 0.0005 of the last kept digit, and the scaling
// by far less, so away from halves both round the same way.
bool fixedDigitsFast(double a, int decimals, QString* out) {
  if (decimals < 0 || decimals > 9) return false;
  const double m = a * kPow10[decimals];
  if (!(m < 1e12)) return false;
  const double whole = std::floor(m);
  const double frac = m - whole;
  if (std::fabs(frac - 0.5) <= 1e-3) return false;
  const auto r = static_cast<qint64>(whole) + (frac > 0.5 ? 1 : 0);
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, r).ptr;
  int n = int(end - buf);
  char text[40];
  int len = 0;
  const int intDigits = n > decimals ? n - decimals : 0;
  if (intDigits == 0) text[len++] = '0';
  for (int i = 0; i < intDigits; ++i) text[len++] = buf[i];
  if (decimals > 0) {
    text[len++] = '.';
    for (int i = n; i < decimals; ++i) text[len++] = '0';  // leading zeros of the decimals
    for (int i = intDigits; i < n; ++i) text[len++] = buf[i];
  }
  *out = QString::fromLatin1(text, len);
  return true;
}

// The digits of a decimal form rounded to `decimals` decimals, half away
// from zero: `digits` without a point, `point` of them before it (at least
// one). Returns the integer part without leading zeros and the decimals.
QString roundDigits(QString digits, int point, int decimals) {
  if (point <= 0) {
    digits.prepend(QString(1 - point, QLatin1Char('0')));
    point = 1;
  }
  const int keep = point + decimals;
  if (keep < digits.size()) {
    const bool up = digits[keep] >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
          digits[i] = QLatin1Char('0');
        } else {
          digits[i] = QChar(digits[i].unicode() + 1);
          break;
        }
      }
      if (i < 0) {
        digits.prepend(QLatin1Char('1'));
        ++point;
      }
    }
  } else {
    digits += QString(keep - digits.size(), QLatin1Char('0'));
  }
  QString intPart = digits.left(point);
  while (intPart.size() > 1 && intPart[0] == QLatin1Char('0')) intPart.remove(0, 1);
  if (decimals <= 0) return intPart;
  return intPart + QLatin1Char('.') + digits.mid(point, decimals);
}

// Fifteen significant digits hold every amount below 10^13 to the cent
// (13 whole digits and two decimals); from there on a value's decimal form
// is the shortest one that reads back as it (16 or 17 digits), so that the
// cents of 40,000,000,010,877.86 stay what they are.
constexpr double kFifteenDigitsUpTo = 1e13;

// |value| with exactly `decimals` decimals, rounded half away from zero on
// the value's decimal form: its 15 significant digits below 10^13, its
// shortest exact form from there on.
QString fixedDigits(double a, int decimals, bool fast = true) {
  a = std::fabs(a);
  if (a == 0 || !std::isfinite(a)) {
    QString z = QStringLiteral("0");
    if (decimals > 0) z += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return z;
  }
  QString quick;
  if (fast && fixedDigitsFast(a, decimals, &quick)) return quick;
  QString e;  // d.ddddde±XX
  if (a < kFifteenDigitsUpTo) {
    e = QString::number(a, 'e', 14);
  } else {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    e = QString::fromLatin1(buf, int(res.ptr - buf));
  }
  const int ePos = e.indexOf(QLatin1Char('e'));
  const int exp = e.mid(ePos + 1).toInt();
  QString digits = e.left(ePos);
  digits.remove(QLatin1Char('.'));
  return roundDigits(digits, exp + 1, decimals);
}

// A number written as text without exponent or groups ("-12.05",
// "39999999999999.96"): its digits as they are, |value| with exactly
// `decimals` decimals. False for other text.
bool fixedDigitsOfText(const QString& text, int decimals, QString* out, bool* negative) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  *negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) *negative = s[i++] == u'-';
  QString digits;
  int point = -1;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.unicode() >= u'0' && c.unicode() <= u'9') {
      digits += c;
    } else if (c == u'.' && point < 0) {
      point = int(digits.size());
    } else {
      return false;
    }
  }
  if (digits.isEmpty()) return false;
  if (point < 0) point = int(digits.size());
  *out = roundDigits(digits, point, decimals);
  return true;
}

bool allZeroDigits(const QString& s) {
  for (QChar c : s)
    if (c.isDigit() && c != QLatin1Char('0')) return false;
  return true;
}

QString defaultNumber(double v, bool fast = true) {
  if (!std::isfinite(v)) return QString::number(v);
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  if (std::fabs(v) >= kFifteenDigitsUpTo) {
    // The shortest text that reads back as the value, as it is.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec == std::errc()) return QString::fromLatin1(buf, int(res.ptr - buf));
  }
  if (fast) {
    // The shortest text that reads back as the value: when it has at most
    // 15 significant digits it is the 15-digit form with its zeros dropped
    // (15-digit steps are wider than the span of texts that read back as
    // the value, so only one of them lies in it).
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec == std::errc()) {
      int significant = 0;
      bool leading = true;
      for (const char* c = buf; c != res.ptr; ++c) {
        if (*c < '0' || *c > '9') continue;
        if (leading && *c == '0') continue;
        leading = false;
        ++significant;
      }
      // Below 1 the form has 15 decimals rather than 15 digits.
      const char* point = std::find(buf, res.ptr, '.');
      const long decimals = point == res.ptr ? 0 : long(res.ptr - point - 1);
      if (significant <= 15 && decimals <= 15) return QString::fromLatin1(buf, int(res.ptr - buf));
    }
  }
  const double a = std::fabs(v);
  const int intDigits = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 0;
  QString s = fixedDigits(a, qMax(0, 15 - intDigits), fast);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (v < 0 && !allZeroDigits(s)) s.prepend(QLatin1Char('-'));
  return s;
}

bool isNumberPattern(const QString& f) { return f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#')); }

// One unit of a text: a QString's, or a byte of UTF-8 (where the forms
// below are ASCII, so that a byte beyond it matches none of their characters).
char16_t unitAt(const QString& s, qsizetype i) { return s[i].unicode(); }
char16_t unitAt(QByteArrayView s, qsizetype i) { return char16_t(uchar(s[i])); }

// Digits of s from `at`, `n` of them; -1 when one is not a digit.
template <typename Text>
int digitsAt(const Text& s, int at, int n) {
  int v = 0;
  for (int i = at; i < at + n; ++i) {
    const char16_t c = unitAt(s, i);
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" (or with 'T', or with ".zzz"): the
// forms the databases give, read without a pattern and without time zones.
template <typename Text>
bool quickDateTime(const Text& s, QDate* date, QTime* time) {
  const qsizetype n = s.size();
  if (n != 10 && n != 19 && n != 23) return false;
  if (unitAt(s, 4) != u'-' || unitAt(s, 7) != u'-') return false;
  const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
  if (y < 0 || mo < 0 || d < 0) return false;
  *date = QDate(y, mo, d);
  if (!date->isValid()) return false;
  *time = QTime(0, 0);
  if (n == 10) return true;
  if ((unitAt(s, 10) != u' ' && unitAt(s, 10) != u'T') || unitAt(s, 13) != u':' || unitAt(s, 16) != u':') return false;
  const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2), se = digitsAt(s, 17, 2);
  int ms = 0;
  if (n == 23) {
    if (unitAt(s, 19) != u'.') return false;
    ms = digitsAt(s, 20, 3);
  }
  if (h < 0 || mi < 0 || se < 0 || ms < 0) return false;
  *time = QTime(h, mi, se, ms);
  return time->isValid();
}

// A value as a date and time to be shown as it is: dates, and text, are
// read as UTC so that showing them never consults the time zone.
QDateTime toDateTime(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QTime: return QDateTime(QDate(2000, 1, 1), v.toTime(), Qt::UTC);
    default: break;
  }
  QString s = v.toString().trimmed();
  if (s.isEmpty()) return {};
  QDate qd;
  QTime qt;
  if (quickDateTime(s, &qd, &qt)) return QDateTime(qd, qt, Qt::UTC);
  s.replace(QLatin1Char('/'), QLatin1Char('-'));
  if (s.size() <= 10) {
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return QDateTime(d, QTime(0, 0), Qt::UTC);
    const QDate loose = QDate::fromString(s, QStringLiteral("yyyy-M-d"));
    if (loose.isValid()) return QDateTime(loose, QTime(0, 0), Qt::UTC);
  }
  s.replace(QLatin1Char(' '), QLatin1Char('T'));
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
  return dt;
}

// Formats the common patterns by hand, the others through Qt.
QString formatDateTime(const QDateTime& dt, const QString& format) {
  if (format == QLatin1String("yyyy-MM-dd") || format == QLatin1String("yyyy-MM-dd hh:mm:ss") ||
      format == QLatin1String("yyyy-MM-dd HH:mm:ss")) {
    const QDate d = dt.date();
    if (d.year() >= 1000 && d.year() <= 9999) {
      char buf[20];
      auto two = [](char* at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
      };
      const int y = d.year();
      buf[0] = char('0' + y / 1000);
      buf[1] = char('0' + y / 100 % 10);
      buf[2] = char('0' + y / 10 % 10);
      buf[3] = char('0' + y % 10);
      buf[4] = '-';
      two(buf + 5, d.month());
      buf[7] = '-';
      two(buf + 8, d.day());
      if (format.size() == 10) return QString::fromLatin1(buf, 10);
      const QTime t = dt.time();
      buf[10] = ' ';
      two(buf + 11, t.hour());
      buf[13] = ':';
      two(buf + 14, t.minute());
      buf[16] = ':';
      two(buf + 17, t.second());
      return QString::fromLatin1(buf, 19);
    }
  }
  return dt.toString(format);
}

}  // namespace

bool isNumericType(int metaTypeId) { return db::money::isNumberType(metaTypeId); }

bool toNumber(const QVariant& value, double* out) {
  if (isNullValue(value)) return false;
  const int type = value.metaType().id();
  if (type == QMetaType::Double) {  // the common case, read directly
    *out = *static_cast<const double*>(value.constData());
    return true;
  }
  if (isNumericType(type) || type == QMetaType::Bool) {
    *out = value.toDouble();
    return true;
  }
  const QString s = value.toString().trimmed();
  if (s.isEmpty()) return false;
  bool ok = false;
  double d = s.toDouble(&ok);
  if (!ok && s.contains(QLatin1Char(','))) d = QString(s).remove(QLatin1Char(',')).toDouble(&ok);
  if (ok) *out = d;
  return ok;
}

namespace {

// A number pattern taken apart once.
struct NumberPattern {
  QString source;
  bool valid = false;
  QString prefix, suffix;
  bool grouping = false;
  int intMin = 0, fracMin = 0, fracMax = 0;
};

NumberPattern parsePattern(const QString& pattern) {
  NumberPattern np;
  np.source = pattern;
  static const QString patternChars = QStringLiteral("#0,.");
  int first = -1, last = -1;
  for (int i = 0; i < pattern.size(); ++i) {
    if (!patternChars.contains(pattern[i])) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0 || !isNumberPattern(pattern)) return np;
  np.valid = true;
  np.prefix = pattern.left(first);
  np.suffix = pattern.mid(last + 1);
  const QString core = pattern.mid(first, last - first + 1);
  const int dot = core.indexOf(QLatin1Char('.'));
  const QString intPat = dot < 0 ? core : core.left(dot);
  const QString fracPat = dot < 0 ? QString() : core.mid(dot + 1);
  np.grouping = intPat.contains(QLatin1Char(','));
  np.intMin = int(intPat.count(QLatin1Char('0')));
  np.fracMin = int(fracPat.count(QLatin1Char('0')));
  np.fracMax = np.fracMin + int(fracPat.count(QLatin1Char('#')));
  return np;
}

// The pattern last used (a report uses few, over and over).
const NumberPattern& cachedPattern(const QString& pattern) {
  thread_local NumberPattern last;
  if (last.source.isNull() || last.source != pattern) last = parsePattern(pattern);
  return last;
}

// The pattern applied to |value| given with exactly np.fracMax decimals.
QString applyPatternTo(const QString& fixed, bool negativeValue, const NumberPattern& np) {
  const QString& prefix = np.prefix;
  const QString& suffix = np.suffix;
  const bool grouping = np.grouping;
  const int intMin = np.intMin;
  const int fracMin = np.fracMin;

  const int p = fixed.indexOf(QLatin1Char('.'));
  QString intPart = p < 0 ? fixed : fixed.left(p);
  QString frac = p < 0 ? QString() : fixed.mid(p + 1);
  while (frac.size() > fracMin && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
  if (intPart == QLatin1String("0") && intMin == 0) intPart.clear();
  if (intPart.size() < intMin) intPart.prepend(QString(intMin - intPart.size(), QLatin1Char('0')));
  if (grouping && intPart.size() > 3) {
    QString g;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) g += QLatin1Char(',');
      g += intPart[i];
    }
    intPart = g;
  }
  QString number = intPart;
  if (!frac.isEmpty()) number += QLatin1Char('.') + frac;
  const bool negative = negativeValue && !allZeroDigits(number);
  if (!negative && prefix.isEmpty() && suffix.isEmpty()) return number;
  return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

QString applyPattern(double value, const NumberPattern& np, bool fast) {
  if (!np.valid) return defaultNumber(value, fast);
  return applyPatternTo(fixedDigits(value, np.fracMax, fast), value < 0, np);
}

}  // namespace

QString formatNumber(double value, const QString& pattern) { return applyPattern(value, cachedPattern(pattern), true); }

QString formatNumberExact(double value, const QString& pattern) {
  return applyPattern(value, parsePattern(pattern), false);
}

bool isDateTimeFormat(const QString& format) {
  if (format.isEmpty() || isNumberPattern(format)) return false;
  static const QString letters = QStringLiteral("yMdhHmszAa");
  for (QChar c : format)
    if (letters.contains(c)) return true;
  return false;
}

bool readsAsDateTime(const QString& text) {
  QDate d;
  QTime t;
  return quickDateTime(text, &d, &t);
}

bool readsAsDateTime(QByteArrayView utf8) {
  QDate d;
  QTime t;
  return quickDateTime(utf8, &d, &t);
}

QString formatValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  if (!format.isEmpty()) {
    if (isNumberPattern(format)) {
      // Money carried exactly (decimal text, whole numbers) is formatted
      // from its own digits, never through a double.
      const int type = value.metaType().id();
      if (type == QMetaType::QString || type == QMetaType::LongLong || type == QMetaType::ULongLong ||
          type == QMetaType::Int || type == QMetaType::UInt) {
        const NumberPattern& np = cachedPattern(format);
        QString fixed;
        bool negative = false;
        if (np.valid && fixedDigitsOfText(value.toString(), np.fracMax, &fixed, &negative))
          return applyPatternTo(fixed, negative, np);
      }
      double d;
      if (toNumber(value, &d)) return formatNumber(d, format);
    } else if (isDateTimeFormat(format)) {
      const QDateTime dt = toDateTime(value);
      if (dt.isValid()) return formatDateTime(dt, format);
    }
  }
  switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return defaultNumber(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray: return {};
    default: return value.toString();
  }
}

}  // namespace rpt
