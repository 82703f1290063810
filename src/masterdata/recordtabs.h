#pragma once
// The read-only record tabs of the vehicle archive (dispatch, refuelling,
// repairs, fees, maintenance, violations, inspections, insurance) and the
// driver archive's violation tab: per tab the view's rows for one vehicle
// (or driver) with one total row over the whole history (the records read
// with db::gridRecordsQuery, the total row added while reading them); the
// grid's columns and the tab's open failure.
//
// Placement: every tab shows its total row last, except refuelling, whose
// total row (label in cMemo, no plate) comes first with the overall
// consumption per 100 km: ROUND(Σ dSCYL × 100 / Σ dSCXC, 2), 0 when no
// distance was driven. The driver tab labels cDriver and cPName.
#include <QList>
#include <QString>
#include <QStringList>

#include "database/totalrow.h"
#include "widgets/listmodel.h"

class QTableView;
class QSqlDatabase;

namespace RecordTabs {

struct Tab {
  QString grid;                      // the grid's object name (rzdbgrdJYB ...)
  db::TotalRowSpec statement;        // view, columns, sums, label and order
  QList<ListModel::Column> columns;  // grid columns (field, title)
  QStringList moneyColumns;          // shown as "0.00"
  QString openFailure;
};

// The vehicle archive's eight record tabs in tab order.
const QList<Tab>& vehicleTabs();
// The driver archive's violation tab.
const Tab& driverViolations();

// Loads the tab's rows for the key (vehicle key or driver code) into the
// grid, setting the grid up on first use; a statement that fails shows the
// tab's message and leaves the grid empty. Returns whether it loaded.
bool load(const QSqlDatabase& db, QTableView* grid, const Tab& tab, const QVariant& key, QWidget* form);

}  // namespace RecordTabs
