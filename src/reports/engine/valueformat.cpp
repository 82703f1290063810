#include "reports/engine/valueformat.h"

#include <QDateTime>
#include <cmath>

namespace rpt {
namespace {

// |value| with exactly `decimals` decimals, rounded half away from zero on
// the value's 15-significant-digit decimal form.
QString fixedDigits(double a, int decimals) {
  a = std::fabs(a);
  if (a == 0 || !std::isfinite(a)) {
    QString z = QStringLiteral("0");
    if (decimals > 0) z += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return z;
  }
  const QString e = QString::number(a, 'e', 14);  // d.dddddddddddddde±XX
  const int ePos = e.indexOf(QLatin1Char('e'));
  const int exp = e.mid(ePos + 1).toInt();
  QString digits = e.left(ePos);
  digits.remove(QLatin1Char('.'));
  int point = exp + 1;  // digits before the decimal point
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

bool allZeroDigits(const QString& s) {
  for (QChar c : s)
    if (c.isDigit() && c != QLatin1Char('0')) return false;
  return true;
}

QString defaultNumber(double v) {
  if (!std::isfinite(v)) return QString::number(v);
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  const double a = std::fabs(v);
  const int intDigits = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 0;
  QString s = fixedDigits(a, qMax(0, 15 - intDigits));
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (v < 0 && !allZeroDigits(s)) s.prepend(QLatin1Char('-'));
  return s;
}

bool isNumberPattern(const QString& f) { return f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#')); }

QDateTime toDateTime(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QTime: return QDateTime(QDate(2000, 1, 1), v.toTime());
    default: break;
  }
  QString s = v.toString().trimmed();
  if (s.isEmpty()) return {};
  s.replace(QLatin1Char('/'), QLatin1Char('-'));
  if (s.size() <= 10) {
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    const QDate loose = QDate::fromString(s, QStringLiteral("yyyy-M-d"));
    if (loose.isValid()) return QDateTime(loose, QTime(0, 0));
  }
  s.replace(QLatin1Char(' '), QLatin1Char('T'));
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  return dt;
}

}  // namespace

bool isNumericType(int metaTypeId) {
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
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

bool toNumber(const QVariant& value, double* out) {
  if (!value.isValid() || value.isNull()) return false;
  const int type = value.metaType().id();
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

QString formatNumber(double value, const QString& pattern) {
  static const QString patternChars = QStringLiteral("#0,.");
  int first = -1, last = -1;
  for (int i = 0; i < pattern.size(); ++i) {
    if (!patternChars.contains(pattern[i])) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0 || !isNumberPattern(pattern)) return defaultNumber(value);
  const QString prefix = pattern.left(first);
  const QString suffix = pattern.mid(last + 1);
  const QString core = pattern.mid(first, last - first + 1);
  const int dot = core.indexOf(QLatin1Char('.'));
  const QString intPat = dot < 0 ? core : core.left(dot);
  const QString fracPat = dot < 0 ? QString() : core.mid(dot + 1);
  const bool grouping = intPat.contains(QLatin1Char(','));
  const int intMin = intPat.count(QLatin1Char('0'));
  const int fracMin = fracPat.count(QLatin1Char('0'));
  const int fracMax = fracMin + fracPat.count(QLatin1Char('#'));

  const QString fixed = fixedDigits(value, fracMax);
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
  const bool negative = value < 0 && !allZeroDigits(number);
  return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

bool isDateTimeFormat(const QString& format) {
  if (format.isEmpty() || isNumberPattern(format)) return false;
  static const QString letters = QStringLiteral("yMdhHmszAa");
  for (QChar c : format)
    if (letters.contains(c)) return true;
  return false;
}

QString formatValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  if (!format.isEmpty()) {
    if (isNumberPattern(format)) {
      double d;
      if (toNumber(value, &d)) return formatNumber(d, format);
    } else if (isDateTimeFormat(format)) {
      const QDateTime dt = toDateTime(value);
      if (dt.isValid()) return dt.toString(format);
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
