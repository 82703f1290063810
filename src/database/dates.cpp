#include "database/dates.h"

namespace dates {

QString toSqlText(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString toSqlText(const QDate& d) { return toSqlText(QDateTime(d, QTime(0, 0))); }
QString literal(const QDateTime& dt) { return QLatin1Char('\'') + toSqlText(dt) + QLatin1Char('\''); }
QString literal(const QDate& d) { return literal(QDateTime(d, QTime(0, 0))); }

QDateTime parse(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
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

QVariant displayValue(const QVariant& v) {
  const auto shown = [](const QDateTime& dt) -> QVariant {
    return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  switch (v.typeId()) {
    case QMetaType::QDateTime: return v.isNull() ? v : shown(v.toDateTime());
    case QMetaType::QDate: return v.isNull() ? v : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QString: {
      // Only text in the stored form "yyyy-MM-dd HH:mm:ss" is taken for a date.
      const QString t = v.toString();
      if (t.size() != 19 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') ||
          (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')) || t.at(13) != QLatin1Char(':'))
        return v;
      const QDateTime dt = parse(t);
      return dt.isValid() ? shown(dt) : v;
    }
    default: return v;
  }
}

QVariant param(const QDateTime& dt) {
  if (!dt.isValid()) return QVariant(QMetaType(QMetaType::QString));
  return toSqlText(dt);
}
QVariant param(const QDate& d) { return d.isValid() ? param(QDateTime(d, QTime(0, 0))) : param(QDateTime()); }

}  // namespace dates
