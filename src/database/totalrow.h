#pragma once
// The statement of every record grid that ends (or starts) with a total row:
// the rows of a view, optionally for one value of a filter column, and one
// row with -1 as key, the sums of the summed columns, a label in the label
// column and NULL elsewhere. The total row's place is fixed by a hidden sort
// key (column iTotalRow: 0 for records, 1 for the total row; or the other
// way round when it comes first), never by collation or NULL order.
//
//   db::TotalRowSpec s{"vBYB", {"AutoID", ..., "cCode"}, {"dMoney"}};
//   db::Stmt st = db::totalRowQuery(s, carId);   // invalid QVariant: every row
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include "database/sql.h"

namespace db {

struct TotalRowSpec {
  QString view;
  QStringList columns;                            // the view's columns, in its order
  QStringList summed;                             // columns summed in the total row
  // Columns whose total-row value is an expression of their own (column,
  // SQL over the view's columns), such as a fixed 0 or a ratio of two sums.
  QList<QPair<QString, QString>> computed;
  QString labelColumn = QStringLiteral("cCode");  // where the label goes
  QString label = QStringLiteral("总  计");
  QString filterColumn = QStringLiteral("iCarID");
  QStringList orderBy = {QStringLiteral("cCode"), QStringLiteral("dtDate"), QStringLiteral("AutoID")};
  bool totalFirst = false;
};

// The hidden sort key's column name.
QString totalRowKeyColumn();

// The grid statement; filterValue invalid: every row of the view.
Stmt totalRowQuery(const TotalRowSpec& spec, const QVariant& filterValue = QVariant());

}  // namespace db
