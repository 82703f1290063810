#pragma once
// A grid's filter as structured conditions (field, operator, values),
// joined by "and" / "or" in groups, and the two things made from it:
//
//  - the filter text the user sees, in the Chinese operator words
//    ("车牌号 相似 '%京A%' 并且 金额 大于 100");
//  - the SQL condition for a print or export statement, with every value
//    bound ('?' placeholders) and the screen fields replaced by their print
//    columns through a whole-name field map.
//
// Typed values never become statement text here. FilterTextToSQL (dm.h)
// stays only for a filter that exists as text alone.
//
//   GridFilter::Filter f;
//   f.add({"cCode", GridFilter::Op::Like, {"%京A%"}});
//   f.add({"nJe", GridFilter::Op::Between, {100, 200}});
//   QString error;
//   const auto cond = GridFilter::toSql(f, {{"cCode", "a.cCode"}}, &error);
//   // cond->sql: "(a.cCode LIKE ? AND nJe BETWEEN ? AND ?)", cond->binds: the three values
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

#include "database/sql.h"

namespace GridFilter {

enum class Op {
  Equal,         // 等于      =    (a NULL value: IS NULL)
  NotEqual,      // 不等于    <>   (a NULL value: IS NOT NULL)
  Less,          // 小于      <
  LessEqual,     // 小于等于  <=
  Greater,       // 大于      >
  GreaterEqual,  // 大于等于  >=
  Like,          // 相似      LIKE, the value a pattern ('%' any text, '_' one character)
  NotLike,       // 不相似    NOT LIKE
  Between,       // 在...之间   BETWEEN, two values
  NotBetween,    // 不在...之间 NOT BETWEEN, two values
  In,            // 包含      IN, one or more values
  NotIn,         // 不包含    NOT IN, one or more values
  IsNull,        // 为 NULL   no value
  IsNotNull,     // 不为 NULL no value
};

enum class Join { And, Or };

struct Condition {
  QString field;        // the screen field (the grid column's field name)
  Op op = Op::Equal;
  QVariantList values;  // text, numbers, QDate / QDateTime
};

// Conditions and nested groups, all joined by one word.
struct Filter {
  Join join = Join::And;
  QList<Condition> conditions;
  QList<Filter> groups;

  Filter& add(const Condition& c) {
    conditions.append(c);
    return *this;
  }
  Filter& add(const Filter& group) {
    groups.append(group);
    return *this;
  }
  // No condition anywhere (empty groups count as nothing).
  bool isEmpty() const;
};

// Screen field -> print column (or expression), matched on the whole field
// name: "cName" never touches "cNameEx". Written by the program only.
using FieldMap = QHash<QString, QString>;

// The Chinese word of an operator and of a join, as the filter text shows them.
QString operatorWord(Op op);
QString joinWord(Join join);
// How many values the operator takes: 0, 1, 2, or -1 for one or more.
int valueCount(Op op);

// The filter text: "<field> <word> <value>", text values quoted (quotes
// doubled), nested groups in parentheses, parts joined by "并且" / "或者".
// Fields show their caption when `captions` has one.
QString displayText(const Filter& filter, const QHash<QString, QString>& captions = {});

// The SQL condition, in parentheses, with one '?' per bound value; an empty
// filter gives an empty statement. Refused (nullopt, with the reason in
// *error) when a condition has the wrong number of values for its operator,
// or when a field that the map does not name is not a plain column name.
std::optional<db::Stmt> toSql(const Filter& filter, const FieldMap& map = {}, QString* error = nullptr);

// For a filter that exists only as text (the FilterTextToSQL fallback): every
// name outside the quoted values that the map holds as a whole name is
// replaced by its print column; quoted values and longer names that merely
// begin with a mapped name are left alone.
QString mapFieldsInText(const QString& text, const FieldMap& map);

}  // namespace GridFilter

namespace GridFilter {

// The value of a field in the row being tested (the screen field name).
using FieldValue = std::function<QVariant(const QString& field)>;

// True when the row passes the filter as the database would select it with
// toSql(): text compared without regard to case, LIKE with '%' and '_',
// numbers and dates by value, NULL matching only 为 NULL / 不为 NULL (any
// other comparison with NULL is not true, so the row is left out).
bool matches(const Filter& filter, const FieldValue& value);

// A typed text read as a value of the kind of `sample` (a number for a
// number column, a date for a date column, text otherwise); nullopt when the
// text is not such a value ("abc" for a number column).
std::optional<QVariant> valueOfKind(const QString& text, const QVariant& sample);

}  // namespace GridFilter
