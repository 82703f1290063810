/*
 * Converts between dates and the single SQL text form "yyyy-MM-dd HH:mm:ss". Reading goes first
 * through split, which checks each character at its fixed position and fills Parts without any
 * local-time conversion. Only text that split refuses falls back to QDateTime::fromString over a
 * list of formats. dayText and displayValue use the same Parts, so stored text is reformatted
 * without a conversion. param turns an invalid date into a typed null string for binding.
 */
#include "database/dates.h"

namespace dates {

QString toSqlText(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
// A date is taken at midnight: 2024-01-31 becomes "2024-01-31 00:00:00".
QString toSqlText(const QDate& d) { return toSqlText(QDateTime(d, QTime(0, 0))); }
QString literal(const QDateTime& dt) { return QLatin1Char('\'') + toSqlText(dt) + QLatin1Char('\''); }
QString literal(const QDate& d) { return literal(QDateTime(d, QTime(0, 0))); }

namespace {

// The parts of a date in the stored form, read straight from its digits (no
// QDateTime, whose local time asks the C library for the time zone):
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" with ' ' or 'T'
// before the time and an optional ".zzz". False for anything else or a day
// or time that does not exist.
struct Parts {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  bool hasTime = false;
  QDate date() const { return QDate(y, mo, d); }
  QTime time() const { return QTime(h, mi, s, ms); }
};

// The caller must ensure that at+n lies within t; split does this through its length check. On the
// first non-digit the function returns false and leaves *out unchanged.
bool digits(QStringView t, qsizetype at, int n, int* out) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = t[at + i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  *out = v;
  return true;
}

bool split(QStringView t, Parts* p) {
  const qsizetype n = t.size();
  // The four lengths are the four accepted forms: day only, minutes, seconds, and seconds with
  // milliseconds.
  if (n != 10 && n != 16 && n != 19 && n != 23) return false;
  if (!digits(t, 0, 4, &p->y) || t[4] != u'-' || !digits(t, 5, 2, &p->mo) || t[7] != u'-' || !digits(t, 8, 2, &p->d))
    return false;
  if (n > 10) {
    if ((t[10] != u' ' && t[10] != u'T') || !digits(t, 11, 2, &p->h) || t[13] != u':' || !digits(t, 14, 2, &p->mi))
      return false;
    // n >= 19 covers both the seconds form and the millisecond form.
    if (n >= 19 && (t[16] != u':' || !digits(t, 17, 2, &p->s))) return false;
    if (n == 23 && (t[19] != u'.' || !digits(t, 20, 3, &p->ms))) return false;
    // Only the blank separator is accepted in the minutes form: "2024-01-31T08:30" is refused,
    // while "2024-01-31 08:30" is accepted.
    if (n == 16 && t[10] == u'T') return false;
    p->hasTime = true;
  }
  // Well-formed digits can still name no real day or time. "2023-02-29" and "24:00" both fail
  // here.
  return QDate::isValid(p->y, p->mo, p->d) && QTime::isValid(p->h, p->mi, p->s, p->ms);
}

QString dayText(const Parts& p) {
  return QStringLiteral("%1-%2-%3")
      .arg(p.y, 4, 10, QLatin1Char('0'))
      .arg(p.mo, 2, 10, QLatin1Char('0'))
      .arg(p.d, 2, 10, QLatin1Char('0'));
}

}  // namespace

QDateTime parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  // The fallback formats are tried in order, and the first valid result is returned. If none
  // matches, the result is an invalid QDateTime.
  if (Parts p; split(t, &p)) return QDateTime(p.date(), p.time());
  static const char* formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                  "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
  for (const char* f : formats) {
    QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
    if (dt.isValid()) return dt;
  }
  return {};
}

QDateTime parse(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return parse(v.toString());
}

QString dayText(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: break;
  }
  const QString t = v.toString().trimmed();
  if (Parts p; split(t, &p)) return dayText(p);
  // Text that neither split nor parse reads gives an invalid QDate, whose toString is empty.
  return parse(t).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant displayValue(const QVariant& v) {
  const auto shown = [](const QDateTime& dt) -> QVariant {
    // A stored time of exactly 00:00:00 is shown the same way as a date-only value.
    return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  switch (v.typeId()) {
    case QMetaType::QDateTime: return v.isNull() ? v : shown(v.toDateTime());
    case QMetaType::QDate: return v.isNull() ? v : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QString: {
      // Only text in the stored form "yyyy-MM-dd HH:mm:ss" is taken for a date.
      const QString t = v.toString();
      Parts p;
      // Only the 19-character form is rewritten. "2026-12-12T08:30:00" becomes "2026-12-12
      // 08:30:00", and "2026-12-12 00:00:00" becomes "2026-12-12". Any other text, such as the
      // millisecond form, is returned unchanged.
      if (t.size() != 19 || !split(t, &p)) return v;
      if (p.h == 0 && p.mi == 0 && p.s == 0) return dayText(p);
      if (t.at(10) == QLatin1Char(' ')) return t;
      QString out = t;
      out[10] = QLatin1Char(' ');
      return out;
    }
    default: return v;
  }
}

QVariant param(const QDateTime& dt) {
  // A QVariant of type QString with no value is null, so the parameter binds as NULL typed as
  // text.
  if (!dt.isValid()) return QVariant(QMetaType(QMetaType::QString));
  return toSqlText(dt);
}
// An invalid date goes through the invalid QDateTime branch, so it binds as NULL in the same way.
QVariant param(const QDate& d) { return d.isValid() ? param(QDateTime(d, QTime(0, 0))) : param(QDateTime()); }

}  // namespace dates
