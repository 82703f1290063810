/*
 * Turns a Filter tree of conditions and nested groups into three results: the display text, a
 * parenthesised SQL condition with bound values, and a test of one row in memory. Every path walks
 * the tree recursively and looks operators up in kOps for their word, SQL keyword and value count.
 * Each path first passes a condition through effectiveOp, so a lone NULL value under Equal or
 * NotEqual acts as IsNull or IsNotNull. toSql checks value counts and column names and appends
 * binds in the same order as the '?' placeholders. matches follows SQL rules: a comparison with
 * NULL, or between values that cannot be compared, is never true.
 */
#include "core/gridfilter.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include "database/dates.h"
#include "database/money.h"

namespace GridFilter {
namespace {

// One operator's display word, SQL keyword and value count (0, 1, 2, or -1 for one or more);
// checkValues and both switch statements branch on the count.
struct OpInfo {
  Op op;
  const char16_t* word;
  const char* sql;
  int values;
};

// Every one of the 14 Op enumerators has a row; info() finds them by a linear search, so the row
// order does not matter.
const OpInfo kOps[] = {
    {Op::Equal, u"等于", "=", 1},
    {Op::NotEqual, u"不等于", "<>", 1},
    {Op::Less, u"小于", "<", 1},
    {Op::LessEqual, u"小于等于", "<=", 1},
    {Op::Greater, u"大于", ">", 1},
    {Op::GreaterEqual, u"大于等于", ">=", 1},
    {Op::Like, u"相似", "LIKE", 1},
    {Op::NotLike, u"不相似", "NOT LIKE", 1},
    {Op::Between, u"在...之间", "BETWEEN", 2},
    {Op::NotBetween, u"不在...之间", "NOT BETWEEN", 2},
    {Op::In, u"包含", "IN", -1},
    {Op::NotIn, u"不包含", "NOT IN", -1},
    {Op::IsNull, u"为 NULL", "IS NULL", 0},
    {Op::IsNotNull, u"不为 NULL", "IS NOT NULL", 0},
};

// Falls back to the Equal row only for a value outside the enum, since every enumerator is listed.
const OpInfo& info(Op op) {
  for (const OpInfo& i : kOps)
    if (i.op == op) return i;
  return kOps[0];
}

// Equal / NotEqual with a NULL value mean "is (not) null", as the text form does.
Op effectiveOp(const Condition& c) {
  // Only a single NULL value is rewritten: Equal with {NULL, 5} stays Equal, and checkValues then
  // refuses it because Equal takes one value.
  if (c.values.size() == 1 && c.values.first().isNull()) {
    if (c.op == Op::Equal) return Op::IsNull;
    if (c.op == Op::NotEqual) return Op::IsNotNull;
  }
  return c.op;
}

// Display only: numbers appear bare, dates go through dates::literal, and other text goes through
// db::quote. The SQL path never uses this and binds values instead.
QString valueText(const QVariant& v) {
  if (v.isNull()) return QStringLiteral("NULL");
  if (v.typeId() == QMetaType::QDate) return dates::literal(v.toDate());
  if (v.typeId() == QMetaType::QDateTime) return dates::literal(v.toDateTime());
  if (db::money::isNumber(v)) return v.toString();
  return db::quote(v.toString());
}

// Dates are converted with dates::param for binding; anything else, NULL included, is bound as it
// is.
QVariant bindValue(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return dates::param(v.toDate());
  if (v.typeId() == QMetaType::QDateTime) return dates::param(v.toDateTime());
  return v;
}

// A column name the statement may hold as it is: letters (any script),
// digits and '_', optionally qualified by one table name.
bool isPlainColumn(const QString& name) {
  // Examples: "a.cName" passes, "a.b.c" has three parts and fails, "1col" starts with a digit and
  // fails, and "cName;" fails on ';'. An empty name splits into one empty part and fails.
  const QStringList parts = name.split(QLatin1Char('.'));
  if (parts.size() > 2) return false;
  for (const QString& p : parts) {
    if (p.isEmpty() || p.front().isDigit()) return false;
    for (const QChar ch : p)
      if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_'))) return false;
  }
  return true;
}

bool checkValues(const Condition& c, Op op, QString* error) {
  const int wanted = info(op).values;
  // When effectiveOp turned a lone NULL into IsNull, given counts as 0, which fits the 0 values
  // wanted; otherwise it is the real count.
  const int given = op == c.op ? int(c.values.size()) : 0;
  const bool fits = wanted < 0 ? given >= 1 : given == wanted;
  if (fits) return true;
  // The message names the operator as written (c.op) and the real value count, not the rewritten
  // ones.
  if (error)
    *error = QStringLiteral("filter on %1: %2 takes %3 value(s), %4 given")
                 .arg(c.field, operatorWord(c.op), wanted < 0 ? QStringLiteral("1+") : QString::number(wanted))
                 .arg(c.values.size());
  return false;
}

QString conditionText(const Condition& c, const QHash<QString, QString>& captions) {
  const Op op = effectiveOp(c);
  // Fields without a caption show their own name.
  const QString field = captions.value(c.field, c.field);
  const QString word = operatorWord(op);
  // No count is checked here: a missing value is read as an invalid QVariant, which valueText
  // shows as NULL. The default branch covers operators with one value.
  switch (info(op).values) {
    case 0:
      return field + QLatin1Char(' ') + word;
    case 2:
      return field + QLatin1Char(' ') + word + QLatin1Char(' ') + valueText(c.values.value(0)) + QLatin1Char(' ') +
             joinWord(Join::And) + QLatin1Char(' ') + valueText(c.values.value(1));
    case -1: {
      QStringList items;
      for (const QVariant& v : c.values) items << valueText(v);
      return field + QLatin1Char(' ') + word + QStringLiteral(" (") + items.join(QStringLiteral(", ")) +
             QLatin1Char(')');
    }
    default:
      return field + QLatin1Char(' ') + word + QLatin1Char(' ') + valueText(c.values.value(0));
  }
}

// Example: an And filter with condition A and an Or group {B, C} gives "A 并且 (B 或者 C)". A nested
// group with a single part gets no parentheses, and the top level never does.
QString groupText(const Filter& f, const QHash<QString, QString>& captions, bool nested) {
  QStringList parts;
  for (const Condition& c : f.conditions) parts << conditionText(c, captions);
  for (const Filter& g : f.groups)
    if (!g.isEmpty()) parts << groupText(g, captions, true);
  const QString text = parts.join(QLatin1Char(' ') + joinWord(f.join) + QLatin1Char(' '));
  return nested && parts.size() > 1 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

// Unlike groupText, this wraps every group in parentheses, even the top level or a group with one
// part. Binds follow the order of the placeholders: this group's conditions first, then each
// nested group's binds in turn. toSql never passes an empty filter, and empty nested groups are
// skipped, so "()" is never produced.
bool groupSql(const Filter& f, const FieldMap& map, db::Stmt* out, QString* error) {
  QStringList parts;
  for (const Condition& c : f.conditions) {
    const Op op = effectiveOp(c);
    if (!checkValues(c, op, error)) return false;
    const auto mapped = map.constFind(c.field);
    // The map is looked up with the field as written, and a mapped column is used without any
    // check. Only the trimmed fallback has to pass isPlainColumn.
    const QString column = mapped != map.constEnd() ? *mapped : c.field.trimmed();
    if (mapped == map.constEnd() && !isPlainColumn(column)) {
      if (error) *error = QStringLiteral("filter field is not a column name: ") + c.field;
      return false;
    }
    const OpInfo& i = info(op);
    QString part = column + QLatin1Char(' ') + QLatin1String(i.sql);
    switch (i.values) {
      case 0:
        break;
      case 2:
        part += QStringLiteral(" ? AND ?");
        // at(0) and at(1) cannot go out of range because checkValues has already confirmed two
        // values. Likewise below, IN has at least one value and the default branch exactly one.
        out->binds << bindValue(c.values.at(0)) << bindValue(c.values.at(1));
        break;
      case -1:
        // One placeholder per value, e.g. three values give "IN (?,?,?)".
        part += QStringLiteral(" (") + QStringList(c.values.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                QLatin1Char(')');
        for (const QVariant& v : c.values) out->binds << bindValue(v);
        break;
      default:
        part += QStringLiteral(" ?");
        out->binds << bindValue(c.values.first());
        break;
    }
    parts << part;
  }
  for (const Filter& g : f.groups) {
    if (g.isEmpty()) continue;
    db::Stmt inner;
    // The first refusal ends the whole build. toSql then returns nullopt, so binds appended so far
    // are dropped with st.
    if (!groupSql(g, map, &inner, error)) return false;
    parts << inner.sql;
    out->binds << inner.binds;
  }
  out->sql = QLatin1Char('(') +
             parts.join(f.join == Join::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
             QLatin1Char(')');
  return true;
}

}  // namespace

// Recursive: conditions anywhere in the tree make it non-empty, and groups that hold only empty
// groups do not.
bool Filter::isEmpty() const {
  if (!conditions.isEmpty()) return false;
  for (const Filter& g : groups)
    if (!g.isEmpty()) return false;
  return true;
}

QString operatorWord(Op op) { return QString::fromUtf16(info(op).word); }

QString joinWord(Join join) { return join == Join::And ? QStringLiteral("并且") : QStringLiteral("或者"); }

int valueCount(Op op) { return info(op).values; }

QString displayText(const Filter& filter, const QHash<QString, QString>& captions) {
  if (filter.isEmpty()) return {};
  return groupText(filter, captions, false);
}

// An empty filter gives a Stmt with empty sql and no binds rather than nullopt, so a caller can
// tell "no condition" from "refused".
std::optional<db::Stmt> toSql(const Filter& filter, const FieldMap& map, QString* error) {
  db::Stmt st;
  if (filter.isEmpty()) return st;
  if (!groupSql(filter, map, &st, error)) return std::nullopt;
  return st;
}

QString mapFieldsInText(const QString& text, const FieldMap& map) {
  if (map.isEmpty()) return text;
  // Digits count as name characters, so a name is read as one whole run such as "cNameEx". A map
  // key "cName" therefore never matches a part of it.
  const auto isNameChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); };
  // The callback returns 0 when no name starts at this character; otherwise it writes the mapped
  // or unchanged name to out and returns the number of characters it read.
  return db::rewriteOutsideQuotes(text, [&](const QString& t, qsizetype at, QString& out) -> qsizetype {
    if (!isNameChar(t.at(at))) return 0;
    qsizetype end = at;
    while (end < t.size() && isNameChar(t.at(end))) ++end;
    const QString name = t.mid(at, end - at);
    // A qualified name (a.cName) is a name of the statement already.
    const bool qualified = at > 0 && t.at(at - 1) == QLatin1Char('.');
    const auto mapped = map.constFind(name);
    out += (!qualified && mapped != map.constEnd()) ? *mapped : name;
    return end - at;
  });
}

}  // namespace GridFilter

namespace GridFilter {
namespace {

// Null also covers an invalid QVariant.
enum class Kind { Null, Number, Date, Text };

Kind kindOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return Kind::Null;
  // Numbers are checked before dates, so a value that db::money::isNumber accepts is never treated
  // as a date.
  if (db::money::isNumber(v)) return Kind::Number;
  if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) return Kind::Date;
  return Kind::Text;
}

QDateTime asDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  return dates::parse(v.toString());
}

// -1, 0, 1; nullopt when the two cannot be compared (then no comparison holds).
std::optional<int> compare(const QVariant& a, const QVariant& b) {
  const Kind ka = kindOf(a);
  const Kind kb = kindOf(b);
  if (ka == Kind::Null || kb == Kind::Null) return std::nullopt;
  if (ka == Kind::Number || kb == Kind::Number) {
    bool okA = true;
    bool okB = true;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (!okA || !okB) return std::nullopt;
    // Amounts carry two decimals: equal to the cent.
    if (qAbs(x - y) < 0.0000001) return 0;
    return x < y ? -1 : 1;
  }
  if (ka == Kind::Date || kb == Kind::Date) {
    // By the date and time as written, whatever time zone a value carries.
    const QDateTime x = asDateTime(a);
    const QDateTime y = asDateTime(b);
    if (!x.isValid() || !y.isValid()) return std::nullopt;
    // A QDate becomes midnight, so it equals a QDateTime only at exactly 00:00:00.000.
    const auto key = [](const QDateTime& dt) {
      return std::pair(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
    };
    const auto kx = key(x);
    const auto ky = key(y);
    return kx == ky ? 0 : (kx < ky ? -1 : 1);
  }
  const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// SQL LIKE: '%' any run, '_' one character, letters without regard to case.
bool like(const QString& text, const QString& pattern) {
  const QString t = text.toCaseFolded();
  const QString p = pattern.toCaseFolded();
  qsizetype ti = 0, pi = 0, starP = -1, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p.at(pi) == QLatin1Char('_') || (p.at(pi) != QLatin1Char('%') && p.at(pi) == t.at(ti)))) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p.at(pi) == QLatin1Char('%')) {
      starP = pi++;
      starT = ti;
    } else if (starP >= 0) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p.at(pi) == QLatin1Char('%')) ++pi;
  return pi == p.size();
}

QString likeText(const QVariant& v) {
  // Dates are matched in this fixed form, so a pattern like '%-05-%' tests the month; numbers use
  // QVariant's own text.
  if (kindOf(v) == Kind::Date) return asDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return v.toString();
}

// For a NULL row value only IsNull and IsNotNull can hold. Every other operator gives false,
// including NotEqual, NotLike, NotBetween and NotIn.
bool conditionHolds(const Condition& c, const QVariant& v) {
  const Op op = effectiveOp(c);
  const bool null = kindOf(v) == Kind::Null;
  switch (op) {
    case Op::IsNull: return null;
    case Op::IsNotNull: return !null;
    default: break;
  }
  if (null) return false;
  const auto cmp = [&](int i) { return compare(v, c.values.value(i)); };
  switch (op) {
    case Op::Equal: { auto r = cmp(0); return r && *r == 0; }
    case Op::NotEqual: { auto r = cmp(0); return r && *r != 0; }
    case Op::Less: { auto r = cmp(0); return r && *r < 0; }
    case Op::LessEqual: { auto r = cmp(0); return r && *r <= 0; }
    case Op::Greater: { auto r = cmp(0); return r && *r > 0; }
    case Op::GreaterEqual: { auto r = cmp(0); return r && *r >= 0; }
    case Op::Like:
    case Op::NotLike: {
      // A missing pattern reads as an invalid QVariant, which counts as null, so both Like and
      // NotLike are false.
      if (c.values.value(0).isNull()) return false;
      const bool m = like(likeText(v), c.values.value(0).toString());
      return op == Op::Like ? m : !m;
    }
    case Op::Between:
    case Op::NotBetween: {
      const auto lo = cmp(0);
      const auto hi = cmp(1);
      if (!lo || !hi) return false;
      // Both ends are inclusive. Example: 5 with {1, 10} gives lo=1 and hi=-1, so it is in; 10
      // gives hi=0, also in. If either bound cannot be compared, NotBetween is false too.
      const bool in = *lo >= 0 && *hi <= 0;
      return op == Op::Between ? in : !in;
    }
    case Op::In:
    case Op::NotIn: {
      bool found = false;
      bool unknown = false;
      for (qsizetype i = 0; i < c.values.size(); ++i) {
        const auto r = cmp(int(i));
        if (!r) unknown = true;
        else if (*r == 0) found = true;
      }
      if (op == Op::In) return found;
      return !found && !unknown;  // NOT IN with a NULL in the list is never true
    }
    default:
      return false;
  }
}

// And returns at the first false part. Or evaluates every part and returns whether any held. Each
// condition fetches its value through value(c.field) with the screen field name.
bool groupHolds(const Filter& f, const FieldValue& value) {
  const bool all = f.join == Join::And;
  bool any = false;
  for (const Condition& c : f.conditions) {
    const bool h = conditionHolds(c, value(c.field));
    if (all && !h) return false;
    any = any || h;
  }
  for (const Filter& g : f.groups) {
    if (g.isEmpty()) continue;
    const bool h = groupHolds(g, value);
    if (all && !h) return false;
    any = any || h;
  }
  return all ? true : any;
}

}  // namespace

// An empty filter lets every row pass, just as toSql adds no condition for it.
bool matches(const Filter& filter, const FieldValue& value) {
  if (filter.isEmpty()) return true;
  return groupHolds(filter, value);
}

std::optional<QVariant> valueOfKind(const QString& text, const QVariant& sample) {
  const QString t = text.trimmed();
  switch (kindOf(sample)) {
    case Kind::Number: {
      bool ok = false;
      const double d = t.toDouble(&ok);
      if (!ok) return std::nullopt;
      return QVariant(d);
    }
    case Kind::Date: {
      // dates::parse is tried first, then each format in turn, first as a date and time and then
      // as a date alone; a date alone becomes midnight.
      QDateTime dt = dates::parse(t);
      if (!dt.isValid())
        for (const char* f : {"yyyy/M/d", "yyyy.M.d", "yyyyMMdd", "yyyy-M-d", "yyyy/M/d H:mm:ss", "yyyy-M-d H:mm"}) {
          dt = QDateTime::fromString(t, QLatin1String(f));
          if (dt.isValid()) break;
          const QDate d = QDate::fromString(t, QLatin1String(f));
          if (d.isValid()) {
            dt = QDateTime(d, QTime(0, 0));
            break;
          }
        }
      if (!dt.isValid()) return std::nullopt;
      return QVariant(dt);
    }
    default:
      // A null or text sample keeps the trimmed text as it is.
      return QVariant(t);
  }
}

}  // namespace GridFilter
