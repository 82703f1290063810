#include "database/enginestatement.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace db::engine {
namespace {

enum class Form { Null, Integer, Real, Text, Refused };

Form formOf(const QVariant& v, SqliteBinds accept) {
  if (v.isNull()) return Form::Null;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool: return Form::Integer;
    case QMetaType::UInt: return accept == SqliteBinds::Driver ? Form::Refused : Form::Integer;
    case QMetaType::Short:
    case QMetaType::UShort:
      switch (accept) {
        case SqliteBinds::Numbers: return Form::Integer;
        case SqliteBinds::Any: return Form::Text;
        case SqliteBinds::Driver: return Form::Refused;
      }
      return Form::Refused;
    case QMetaType::Double: return Form::Real;
    case QMetaType::QString: return Form::Text;
    default: return accept == SqliteBinds::Any ? Form::Text : Form::Refused;
  }
}

}  // namespace

bool bindSqlite(sqlite3_stmt* s, const QVariantList& binds, SqliteBinds accept) {
  for (int i = 0; i < binds.size(); ++i) {
    const QVariant& v = binds.at(i);
    int rc = SQLITE_OK;
    switch (formOf(v, accept)) {
      case Form::Refused: return false;
      case Form::Null: rc = sqlite3_bind_null(s, i + 1); break;
      case Form::Integer: rc = sqlite3_bind_int64(s, i + 1, v.toLongLong()); break;
      case Form::Real: rc = sqlite3_bind_double(s, i + 1, v.toDouble()); break;
      case Form::Text:
        if (accept == SqliteBinds::Driver) {
          const QString& t = *static_cast<const QString*>(v.constData());
          rc = sqlite3_bind_text16(s, i + 1, t.utf16(), int(t.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        } else {
          const QByteArray b = v.toString().toUtf8();
          rc = sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    if (rc != SQLITE_OK) return false;
  }
  return true;
}

QByteArray numbered(const QString& sql, int* count) {
  QString out;
  out.reserve(sql.size() + 8);
  QChar quote;
  int n = 0;
  for (const QChar c : sql) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char('?')) {
      out += QLatin1Char('$') + QString::number(++n);
      continue;
    }
    out += c;
  }
  *count = n;
  return out.toUtf8();
}

bool pgParam(const QVariant& v, QByteArray* text, Oid* type, bool* null) {
  *null = false;
  *type = 0;
  if (!v.isValid() || v.isNull()) {
    *null = true;
    return true;
  }
  switch (v.typeId()) {
    case QMetaType::Bool:
      *text = v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
      *type = 16;
      return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong: {
      const qlonglong i = v.toLongLong();
      *text = QByteArray::number(i);
      *type = i >= INT32_MIN && i <= INT32_MAX ? 23 : 20;
      return true;
    }
    case QMetaType::Double:
      if (!std::isfinite(v.toDouble())) return false;
      *text = QByteArray::number(v.toDouble(), 'g', 17);
      *type = 1700;
      return true;
    case QMetaType::QString:
      *text = v.toString().toUtf8();
      return true;
    case QMetaType::QDate:
      *text = v.toDate().toString(Qt::ISODate).toLatin1();
      return v.toDate().isValid();
    default: return false;  // date-times (the driver sends them in UTC), bytes, lists
  }
}

bool PgStatement::set(const QString& sql, const QVariantList& binds) {
  const int n = int(binds.size());
  texts.assign(size_t(n) + 1, QByteArray());
  types.assign(size_t(n) + 1, 0);
  values.assign(size_t(n) + 1, nullptr);
  count = n;
  for (int i = 0; i < n; ++i) {
    bool null = false;
    if (!pgParam(binds.at(i), &texts[size_t(i)], &types[size_t(i)], &null)) return false;
    values[size_t(i)] = null ? nullptr : texts[size_t(i)].constData();
  }
  int placeholders = 0;
  text = numbered(sql, &placeholders);
  return placeholders == n;
}

QByteArray PgStatement::signature() const {
  QByteArray out = text;
  for (int i = 0; i < count; ++i) out += ' ' + QByteArray::number(types[size_t(i)]);
  return out;
}

qint64 integerOf(const char* p, qsizetype n) {
  qint64 v = 0;
  std::from_chars(p, p + n, v);
  return v;
}

double realOf(const char* p, qsizetype n) {
  double v = 0;
  const auto r = std::from_chars(p, p + n, v);
  if (r.ec == std::errc()) return v;
  return QByteArray::fromRawData(p, n).toDouble();  // NaN, Infinity
}

}  // namespace db::engine
