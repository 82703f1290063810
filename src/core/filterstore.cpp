/*
 * Turns the base-data filter dialog's entries into a WHERE fragment with its bound values. A fixed
 * table maps each list kind to its code and name labels and its columns. build looks the kind up,
 * then appends a code range, a name match and a pinyin match, each starting with " AND " so the
 * caller can join it onto its own condition. An unknown kind yields an empty condition with no
 * binds.
 */
#include "core/filterstore.h"


#include "database/sql.h"

namespace BaseFilter {
namespace {

struct Entry {
  const char16_t* kind;
  const char16_t* codeLabel;
  const char16_t* nameLabel;
  const char* codeColumn;
  const char* nameColumn;
};

// The kinds of list the dialog filters, with their labels and columns.
const Entry kEntries[] = {
    {u"部门信息", u"部门编码：", u"部门名称：", "cCode", "cName"},
    {u"职员信息", u"职员编码：", u"职员姓名：", "cPCode", "cPName"},
    {u"民族信息", u"民族编码：", u"民族名称：", "cCode", "cName"},
    {u"籍贯信息", u"籍贯编码：", u"籍贯名称：", "cCode", "cName"},
    {u"车辆品牌", u"品牌编码：", u"品牌名称：", "cCode", "cName"},
    {u"车辆型号", u"型号编码：", u"型号名称：", "cCode", "cName"},
    {u"车辆类型", u"类型编码：", u"类型名称：", "cCode", "cName"},
    {u"油料品种", u"油品编码：", u"油品名称：", "cCode", "cName"},
    {u"维修类别", u"类别编码：", u"类别名称：", "cCode", "cName"},
    {u"保养类别", u"类别编码：", u"类别名称：", "cCode", "cName"},
    {u"违章类别", u"类别编码：", u"类别名称：", "cCode", "cName"},
    {u"保险类别", u"类别编码：", u"类别名称：", "cCode", "cName"},
    {u"费类信息", u"类别编码：", u"类别名称：", "cCode", "cName"},
    {u"往来单位", u"单位编码：", u"单位名称：", "cCode", "cName"},
    {u"目的地信息", u"地点编码：", u"地点名称：", "cCode", "cName"},
    {u"出车原因", u"原因编码：", u"出车原因：", "cCode", "cName"},
};

// The SQL test "this code is made of digits only", on both engines.
QString digitsTest(const QString& column) {
  return column + QStringLiteral(" <> '' AND TRIM(") + column + QStringLiteral(", '0123456789') = ''");
}

// One code comparison: op is ">=", "<=" or "BETWEEN" (two bounds).
void appendCodePart(Condition& c, const QString& column, const QString& op, const QStringList& bounds,
                    bool numeric) {
  // The text form compares codes as strings, and it is also the ELSE branch for codes that are not
  // all digits.
  auto textForm = [&] {
    if (bounds.size() == 2) return column + QStringLiteral(" BETWEEN ? AND ?");
    return column + op + QStringLiteral("?");
  };
  if (!numeric) {
    c.where += QStringLiteral(" AND ") + textForm();
    for (const QString& b : bounds) c.binds << b;
    return;
  }
  // CASE keeps the cast away from codes that are not numbers on both engines
  // (PostgreSQL does not promise to evaluate AND from left to right).
  const QString number = QStringLiteral("CAST(") + column + QStringLiteral(" AS NUMERIC)");
  QString numericForm;
  if (bounds.size() == 2)
    numericForm = number + QStringLiteral(" BETWEEN CAST(? AS NUMERIC) AND CAST(? AS NUMERIC)");
  else
    numericForm = number + op + QStringLiteral("CAST(? AS NUMERIC)");
  c.where += QStringLiteral(" AND (CASE WHEN ") + digitsTest(column) + QStringLiteral(" THEN ") + numericForm +
             QStringLiteral(" ELSE ") + textForm() + QStringLiteral(" END)");
  // The bounds appear once in each CASE branch, so they are bound twice; bounds 10 and 200 give
  // the binds 10, 200, 10, 200.
  for (const QString& b : bounds) c.binds << b;
  for (const QString& b : bounds) c.binds << b;
}

}  // namespace

QString defaultCodeLabel() { return QStringLiteral("用户编码："); }
QString defaultNameLabel() { return QStringLiteral("用户名称："); }

std::optional<Kind> kindOf(const QString& baseFilterKind) {
  for (const Entry& e : kEntries) {
    if (baseFilterKind == QString::fromUtf16(e.kind)) {
      return Kind{QString::fromUtf16(e.codeLabel), QString::fromUtf16(e.nameLabel),
                  QString::fromLatin1(e.codeColumn), QString::fromLatin1(e.nameColumn)};
    }
  }
  return std::nullopt;
}

// Lists the kinds in table order.
QStringList kinds() {
  QStringList out;
  for (const Entry& e : kEntries) out << QString::fromUtf16(e.kind);
  return out;
}

// Only ASCII 0 to 9 count, and an empty text is not digits.
bool isDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text)
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
  return true;
}

Condition build(const QString& baseFilterKind, const QString& codeStart, const QString& codeEnd,
                const QString& name, const QString& pinyin, CodeOrder order) {
  Condition c;
  const std::optional<Kind> kind = kindOf(baseFilterKind);
  if (!kind) return c;
  const QString s = codeStart.trimmed();
  const QString e = codeEnd.trimmed();
  const QString n = name.trimmed();
  const QString p = pinyin.trimmed();

  // An end bound alone gives <=, a start bound alone gives >=, both give BETWEEN, and neither adds
  // no code part.
  QStringList bounds;
  QString op;
  if (s.isEmpty() && !e.isEmpty()) {
    bounds << e;
    op = QStringLiteral("<=");
  } else if (!s.isEmpty() && e.isEmpty()) {
    bounds << s;
    op = QStringLiteral(">=");
  } else if (!s.isEmpty() && !e.isEmpty()) {
    bounds << s << e;
    op = QStringLiteral("BETWEEN");
  }
  if (!bounds.isEmpty()) {
    // Numbers are compared only when the order asks for it and every bound is all digits; a single
    // bound such as A1 makes the whole comparison textual.
    bool numeric = order == CodeOrder::NumbersWhenDigits;
    for (const QString& b : bounds) numeric = numeric && isDigits(b);
    appendCodePart(c, kind->codeColumn, op, bounds, numeric);
  }
  // The name and pinyin tests each add a LIKE test with its escape clause and one bound pattern
  // built from the trimmed text; an empty text adds nothing.
  if (!n.isEmpty()) {
    c.where += QStringLiteral(" AND ") + kind->nameColumn + QStringLiteral(" LIKE ?") + db::likeEscape();
    c.binds << db::containsPattern(n);
  }
  if (!p.isEmpty()) {
    c.where += QStringLiteral(" AND ") + QLatin1String(kPinyinColumn) + QStringLiteral(" LIKE ?") + db::likeEscape();
    c.binds << db::containsPattern(p);
  }
  return c;
}

}  // namespace BaseFilter
