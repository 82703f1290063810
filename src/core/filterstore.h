#pragma once
// The dictionary filter's condition: which columns a list kind filters on,
// and the condition built from a code range, a part of the name and a part
// of the pinyin initials. No widgets here: the filter dialog
// (TfrmBaseFilter) and the tests share it.
//
// A condition is statement text with positional '?' placeholders plus the
// values to bind to them, in order. The text is empty (no filter) or one or
// more parts, each beginning with " AND ". The caller appends the text to
// its list statement and binds the values after the statement's own ones:
//
//   QString sql = "SELECT ... FROM tPerson WHERE 1=1" + cond.where + " ORDER BY cPCode";
//   QVariantList binds = ownBinds + cond.binds;
//   db::run(q, sql, binds);
//
// The columns are written bare (cCode, cName, cPCode, cPName, cPYCode), so
// the statement must have them unambiguous where the text is appended.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace BaseFilter {

// Labels and columns of one list kind.
struct Kind {
  QString codeLabel;   // "部门编码：" ...
  QString nameLabel;   // "部门名称：" ...
  QString codeColumn;  // cCode, or cPCode for staff
  QString nameColumn;  // cName, or cPName for staff
};

// The pinyin column, the same for every kind.
inline constexpr const char* kPinyinColumn = "cPYCode";
// The labels' texts for a kind the dialog does not know.
QString defaultCodeLabel();  // "用户编码："
QString defaultNameLabel();  // "用户名称："

// The kind's labels and columns; nullopt for a kind that builds no condition.
std::optional<Kind> kindOf(const QString& baseFilterKind);
// Every kind that builds a condition, in the order of the dialog's table.
QStringList kinds();

// How the bounds of the code range compare with the codes.
enum class CodeOrder {
  // When every given bound is made of digits only, codes made of digits only
  // compare as numbers (so 2..10 holds 2, 3, ... 10 and "0002"); other codes,
  // and every code when a bound holds anything else, compare as text.
  NumbersWhenDigits,
  // Every code compares as text in the column's collation (2..10 holds none).
  Text,
};

struct Condition {
  QString where;       // "" or parts each beginning with " AND ", '?' placeholders
  QVariantList binds;  // one value per '?', in order
  bool isEmpty() const { return where.isEmpty(); }
};

// The condition for the trimmed texts of the four fields (they are trimmed
// here as well). An unknown kind, or four empty fields, give an empty
// condition. Name and pinyin parts match as substrings with '%' and '_'
// taken literally.
Condition build(const QString& baseFilterKind, const QString& codeStart, const QString& codeEnd,
                const QString& name, const QString& pinyin, CodeOrder order = CodeOrder::NumbersWhenDigits);

// True when text is not empty and holds ASCII digits only.
bool isDigits(const QString& text);

}  // namespace BaseFilter
