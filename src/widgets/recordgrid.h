#pragma once
// A read-only grid over a ListModel as the record tabs and the reminder show
// it: whole-row selection, amounts with two decimals ("0.00") aligned right,
// dates as yyyy-MM-dd (with their time of day, yyyy-MM-dd HH:mm:ss, when they
// have one), other values trimmed, empty values empty; and the Tab key
// leaving every grid of a form.
#include <QStringList>

class QTableView;
class QWidget;
class ListModel;

namespace RecordGrid {

// Sets the view up over the model. Fields whose names begin with "dt" and
// the fields in dateColumns show as dates; moneyColumns as "0.00".
void setUp(QTableView* view, ListModel* model, const QStringList& moneyColumns,
           const QStringList& dateColumns = {});

// The text a cell shows (tests read the grid through it).
QString shownText(const QTableView* view, int row, int column);

// Tab and Shift+Tab leave every grid under root (root included) as they
// leave any box; the arrow keys move inside a grid. Every form calls it once
// its grids exist (a table view otherwise walks its cells with Tab and
// never lets the focus out).
void letTabLeave(QWidget* root);

}  // namespace RecordGrid
