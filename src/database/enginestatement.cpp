/*
 * Converts bound QVariants into what SQLite's and libpq's own interfaces take, and libpq's result
 * text back into the QVariant types the Qt driver gives. On SQLite, formOf sorts each value into a
 * storage form under the caller's SqliteBinds set, and bindSqlite binds it or gives up at the
 * first refused value. On PostgreSQL, PgStatement::set converts each value with pgParam into
 * parallel vectors and numbers the '?' placeholders; signature() then identifies what a statement
 * was prepared for. pgKind and pgValue read a result column by its type oid, trying quick digit
 * parsers before Qt's general ISO parser.
 */
#include "database/enginestatement.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace db::engine {
namespace {

enum class Form { Null, Integer, Real, Text, Refused };

// NULL wins over every type. Unsigned int is refused only under Driver; short and unsigned short
// are whole numbers under Numbers, text under Any and refused under Driver; every other type is
// text only under Any.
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
      // Reached only when accept holds a value outside the enum.
      return Form::Refused;
    case QMetaType::Double: return Form::Real;
    case QMetaType::QString: return Form::Text;
    default: return accept == SqliteBinds::Any ? Form::Text : Form::Refused;
  }
}

// Digits at p[0..n) as a number; false when any is not a digit.
bool digits(const char* p, int n, int* out) {
  // At most four digits are read by callers, so v cannot overflow: "2024" gives 2024.
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *out = v;
  return true;
}

// "YYYY-MM-DD" at p: the date, or an invalid one.
QDate isoDate(const char* p, int n) {
  // Only the separators and digit fields are checked; QDate itself rejects a day such as
  // "2024-02-30". Longer text passes, so callers check its length.
  int y, m, d;
  if (n < 10 || p[4] != '-' || p[7] != '-' || !digits(p, 4, &y) || !digits(p + 5, 2, &m) || !digits(p + 8, 2, &d))
    return {};
  return QDate(y, m, d);
}

}  // namespace

// Placeholders are numbered from 1. A failure leaves the values bound before it in place.
// SQLITE_TRANSIENT makes SQLite copy the text, which the UTF-8 case needs because b dies at the
// end of its block.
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
          // Under Driver, Text arises only from a QString, so the cast reads it in place; the
          // length is in bytes, two per QChar.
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

// A quote character opens text that ends at the same character; a doubled quote closes and reopens
// it. For example, "a=? AND b='?'" becomes "a=$1 AND b='?'" with count 1.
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

// The type is left 0 for text, so the server infers it. A non-finite double and an invalid date
// give false.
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

// Each vector has one spare slot, so data() points at storage even with no values. values points
// into texts, so texts is sized before the loop and never resized after it.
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
  // False when, for example, "a=? AND b=?" comes with one value.
  return placeholders == n;
}

// For example, "SELECT $1" with the value 5 gives "SELECT $1 23".
QByteArray PgStatement::signature() const {
  QByteArray out = text;
  for (int i = 0; i < count; ++i) out += ' ' + QByteArray::number(types[size_t(i)]);
  return out;
}

// from_chars reads the leading digits and stops: "12abc" gives 12 and "3.5" gives 3; text it
// cannot read leaves 0.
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

PgKind pgKind(Oid type) {
  switch (type) {
    case 21: case 23: case 26: case 24: case 28: case 29: return PgInt;  // int2 int4 oid regproc xid cid
    case 20: return PgLongLong;
    case 700: case 701: case 1700: return PgReal;
    case 1082: return PgDate;
    case 1114: return PgTimestamp;
    case 1184: return PgOtherDateTime;
    case 1083: case 1266: return PgTime;
    case 16: return PgBool;
    case 17: return PgBytes;
    default: return PgText;
  }
}

QVariant pgValue(const PGresult* r, int row, int c, int kind) {
  if (PQgetisnull(r, row, c)) return QVariant();  // NULL: an invalid QVariant, as on SQLite
  const char* p = PQgetvalue(r, row, c);
  const int n = PQgetlength(r, row, c);
  switch (kind) {
    // Values of these types fit in an int only within its range; wider ones are cut off.
    case PgInt: return QVariant(int(engine::integerOf(p, n)));
    case PgLongLong: {
      // As the driver reads int8: unsigned when not negative.
      const qint64 v = engine::integerOf(p, n);
      // For example, "5" gives qulonglong 5 and "-5" gives qlonglong -5.
      return v < 0 ? QVariant(qlonglong(v)) : QVariant(qulonglong(v));
    }
    case PgReal: return QVariant(engine::realOf(p, n));
    case PgDate: {
      const QDate d = isoDate(p, n);
      // The length is checked because isoDate also accepts longer text.
      if (n == 10 && d.isValid()) return d;
      return QDate::fromString(QString::fromLatin1(p, n), Qt::ISODate);
    }
    case PgTimestamp: {
      // "YYYY-MM-DD HH:MM:SS" read from its digits (a fraction of a second,
      // a year past 9999 or BC by the general parser).
      int h, mi, sec;
      if (n == 19 && p[10] == ' ' && p[13] == ':' && p[16] == ':' && digits(p + 11, 2, &h) && digits(p + 14, 2, &mi) &&
          digits(p + 17, 2, &sec)) {
        const QDate d = isoDate(p, n);
        if (d.isValid()) return QDateTime(d, QTime(h, mi, sec));
      }
      return QDateTime::fromString(QString::fromLatin1(p, n), Qt::ISODate);
    }
    case PgOtherDateTime: {
      QString t = QString::fromLatin1(p, n);
      // A zone given in hours alone ("+08") in the form ISO dates take.
      if (t.size() > 10 && (t.at(t.size() - 3) == QLatin1Char('+') || t.at(t.size() - 3) == QLatin1Char('-')))
        t += QLatin1String(":00");
      return QDateTime::fromString(t, Qt::ISODate);
    }
    case PgTime: return QTime::fromString(QString::fromLatin1(p, n), Qt::ISODate);
    // Any text but one starting with 't' reads as false.
    case PgBool: return QVariant(p[0] == 't');
    case PgBytes: {
      size_t len = 0;
      // libpq allocates the unescaped bytes; they are copied into the QByteArray before PQfreemem
      // releases them.
      unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
      const QByteArray out(reinterpret_cast<const char*>(b), qsizetype(len));
      PQfreemem(b);
      return out;
    }
    default: return QString::fromUtf8(p, n);
  }
}

}  // namespace db::engine
