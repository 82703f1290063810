#pragma once
// How a value from the data shows in a memo: with a display format such as
// "#,##0.00", "0.00", "0.0元" or "yyyy-MM-dd", or in a plain default form.
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace rpt {

// A number pattern uses '0' (a digit always shown), '#' (a digit shown when
// not zero), ',' (thousands groups) and '.' (decimal point); other text
// before or after the pattern is kept. Halves round away from zero on the
// number's decimal form (1.005 -> "1.01"): its 15 significant digits below
// 10^13, where they hold every cent; from there on the shortest form that
// reads back as the value (40000000010877.86 keeps its cents).
QString formatNumber(double value, const QString& pattern);
// The same, always through the value's decimal form: slow, the yardstick
// the quick ways of formatNumber are checked against.
QString formatNumberExact(double value, const QString& pattern);

// True when the format is a date/time pattern (y, M, d, h, H, m, s, z, AP)
// rather than a number pattern.
bool isDateTimeFormat(const QString& format);

// The display text of a value. A number pattern on decimal text ("-12.05",
// money as the database layer carries it) or on a whole number works on its
// digits as they are, never through a double. Empty format: numbers without needless
// decimals, dates as yyyy-MM-dd, date-times as yyyy-MM-dd hh:mm:ss, NULL as "".
// A number pattern on text that is not a number, or a date pattern on text
// that is not a date, leaves the text as it is.
QString formatValue(const QVariant& value, const QString& format);

// True for text in a form the databases give a date in ("yyyy-MM-dd",
// "yyyy-MM-dd hh:mm:ss", with 'T' or ".zzz"), holding a valid date and
// time: a date pattern shows it as a date (of a year below 10000). False
// says nothing: formatValue may still read the text as a date.
bool readsAsDateTime(const QString& text);
bool readsAsDateTime(QByteArrayView utf8);

// True for the integer and floating-point types (QMetaType ids); bool is
// not one of them.
bool isNumericType(int metaTypeId);

// NULL or no value at all (!isValid() || isNull()), told without a call
// into Qt for the types rows usually hold.
inline bool isNullValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::QString: return value.data_ptr().is_null;
    default: return !value.isValid() || value.isNull();
  }
}

// Reads a value as a number; false for NULL and text that is not a number.
// A bool reads as 1 or 0.
bool toNumber(const QVariant& value, double* out);

}  // namespace rpt
