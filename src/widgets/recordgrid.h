#pragma once
// A read-only grid over a ListModel as the record tabs and the reminder show
// it: whole-row selection, amounts with two decimals ("0.00") aligned right,
// dates as yyyy-MM-dd (with their time of day, yyyy-MM-dd HH:mm:ss, when they
// have one), other values trimmed, empty values empty.
#include <QStringList>

class QTableView;
class ListModel;

namespace RecordGrid {

// Sets the view up over the model. Fields whose names begin with "dt" and
// the fields in dateColumns show as dates; moneyColumns as "0.00".
void setUp(QTableView* view, ListModel* model, const QStringList& moneyColumns,
           const QStringList& dateColumns = {});

// The text a cell shows (tests read the grid through it).
QString shownText(const QTableView* view, int row, int column);

}  // namespace RecordGrid
