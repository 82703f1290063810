#pragma once
// A list report's template laid out for its content: one column per field,
// each as wide as the widest value it realistically holds (fieldsizes.h),
// text that may wrap given the lines it needs, the font made smaller and
// the page turned to landscape only where the columns need it. The layout
// rule of docs/report-format.md, as code.
#include <QList>
#include <QString>

namespace rpt {

struct ListColumn {
  QString field;    // the field the data cell shows
  QString heading;  // the printed heading; empty: the field name
};

struct ListSpec {
  QString title;                  // printed under the company name
  QList<ListColumn> columns;
  bool totalRowFirstColumn = true;  // the first column also holds "总计:N条"
};

// The template text (A4, margins 10 mm, font 宋体 at 8 pt or less). Empty
// when the columns cannot fit a landscape A4 page even at 6 pt.
QString listTemplate(const ListSpec& spec);

// The display format a list column gets for a field: day, date-time, "0.00"
// for amounts, "0" for whole numbers; empty for the rest.
QString listFormat(const QString& field);

}  // namespace rpt
