#pragma once
// Record grids that end (or start) with a total row: the rows of a view,
// optionally for one value of a filter column, and one row with -1 as key,
// the sums of the summed columns, a label in the label column and NULL
// elsewhere.
//
// The grids read the records with gridRecordsQuery() and let db::ListRows
// add the total row from the values it reads anyway (one pass over the
// records, nothing summed by a second scan of the view):
//
//   db::TotalRowSpec s{"vBYB", {"AutoID", ..., "cCode"}, {"dMoney"}};
//   db::Stmt st = db::gridRecordsQuery(s, carId, engine);   // invalid QVariant: every vehicle
//   rows.open(db, st.sql, st.binds, QString(), QString(), &error, &s);
//
// totalRowQuery() is the same grid as one statement (records and total row
// joined by UNION ALL, placed by a hidden sort key iTotalRow); it scans the
// view twice and sorts, so grids use the pair above. It stays for what
// needs the whole grid as one statement.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database/connection.h"
#include "database/sql.h"

namespace db {

struct TotalRowSpec {
  QString view;
  QStringList columns;                            // the view's columns, in its order
  QStringList summed;                             // columns summed in the total row
  // Columns whose total-row value is an expression of their own (column,
  // SQL over the view's columns), such as a fixed 0 or a ratio of two sums.
  // Grids read through db::ListRows evaluate it over the sums they took
  // while reading the rows (one row of sums, or none without records).
  QList<QPair<QString, QString>> computed;
  QString labelColumn = QStringLiteral("cCode");  // where the label goes
  QString label = QStringLiteral("总  计");
  QString filterColumn = QStringLiteral("iCarID");
  QStringList orderBy = {QStringLiteral("cCode"), QStringLiteral("dtDate"), QStringLiteral("AutoID")};
  bool totalFirst = false;
  // The key column of the total row (-1 there).
  QString keyColumn = QStringLiteral("AutoID");
  // When orderBy starts with this column and filterColumn holds the vehicle's
  // key, the column is the vehicle's plate: gridRecordsQuery() then reads
  // tCar through its plate index and the records through (vehicle, date), so
  // neither engine sorts. Empty: the view is read in orderBy as it is.
  QString plateColumn = QStringLiteral("cCode");
};

// The hidden sort key's column name (totalRowQuery only).
QString totalRowKeyColumn();

// The records of the grid in its order, without the total row (see above);
// filterValue invalid: every row of the view. Under every vehicle a record
// whose vehicle no longer exists is not listed (the vehicle table leads).
// The engine's form of the vehicle order comes from its dialect.
Stmt gridRecordsQuery(const TotalRowSpec& spec, const QVariant& filterValue, Engine engine);

// The expression of a computed total-row column, empty for none.
QString totalRowComputed(const TotalRowSpec& spec, const QString& column);

// The grid as one statement with its total row; filterValue invalid: every row of the view.
Stmt totalRowQuery(const TotalRowSpec& spec, const QVariant& filterValue = QVariant());

// The total row's value for a column (key -1, label, NULL elsewhere; the
// summed and computed columns' values are the caller's).
QVariant totalRowValue(const TotalRowSpec& spec, const QString& column);

}  // namespace db
