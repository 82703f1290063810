#pragma once
// The query and report forms: one framework, each report a definition.
//
// A report form is a modal window with a tool bar (统计, 打印, 导出, 设计,
// 退出), a filter area built from the report's filters, a read-only grid of
// the screen query with a footer (the count "总计：N条" under the first
// column and the sums of the summed columns) and a filter button on every
// filterable column header.
//
// Statements:
//  - screen:  SELECT <expr> AS "<field>", ... FROM <from> WHERE 1=1 <form conditions> ORDER BY <screen order>
//  - print and export: the print columns with their Chinese aliases, the
//    grid's column filter (built from its structured conditions, each screen
//    field replaced as a whole name by the expression the screen query reads
//    it from) and the form conditions, then the total row "总计:N条" with the
//    sums, always last, then the print order:
//      SELECT <aliases> FROM (SELECT 0 AS zrow_, <data> ... UNION ALL SELECT 1, <total> ...) u
//      ORDER BY zrow_, <print order>
// Every typed or picked value is bound; the grid filters the rows it holds
// with GridFilter::matches, which selects what the print statement selects.
//
// Defining a report: a QueryDef (reports/reportdefs.cpp) and a class that
// passes it to TQueryForm, registered by its class name; its template in rpt/.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "core/gridfilter.h"
#include "database/columnsum.h"
#include "database/connection.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "widgets/grefer.h"
#include "widgets/referencelookup.h"

class QComboBox;
class QGroupBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QSqlQuery;
class QTableView;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class Session;
class TDateFilterEdit;
class TReferenceEdit;
class TQueryForm;
namespace Ui {
class QueryForm;
}

namespace QueryReports {

class PrintRows;

// The kind of a screen column: how the grid shows, sums and filters it.
enum class Kind { Text, Number, Date };

struct Column {
  QString field;     // screen field name (the grid column's field)
  QString expr;      // what the screen query reads (empty: the field itself)
  QString caption;   // grid caption; empty: a hidden column
  Kind kind = Kind::Text;
  QString format;    // "0.00", "0" or empty (numbers as they are)
  bool sum = false;  // footer sum
  QString sumFormat;  // the footer sum's display; empty: format, else "0.00"
  bool filter = true;  // the header's filter button
};

// A column of the print and export statement.
struct PrintColumn {
  QString expr;   // source expression
  QString alias;  // field name of the template and header of the sheet
  // The total row's value: empty NULL; "count" the text "总计:N条"; "sum"
  // ROUND(SUM(COALESCE(expr,0)),2); anything else an SQL expression as written.
  QString total;
};

struct Filter {
  enum Type {
    Like,       // button edit, " AND <col> LIKE %text%" (any of `columns`, joined by OR)
    Key,        // button edit, " AND <col> = key" when the text is not empty
    KeyLike,    // button edit, " AND <col> LIKE %key%" when the text is not empty
    Plain,      // plain edit, LIKE, re-run at every change of the text
    Choice,     // drop-down list: "全部" first, then (text, code) items; " AND <col> = code"
    DatePair,   // two date edits on one column
    DateTimePair,  // two date edits with time edits on one column
    Combo,      // editable list of fixed items (no "全部"); passed by its text, runs nothing
  };
  Type type = Like;
  QString name;   // object name of the (first) control
  QString label;  // "车牌号："
  QStringList columns;
  std::optional<GRefer::Settings> picker;
  QString end;        // DatePair: the end edit's name
  QString startTime;  // DateTimePair: the time edits' names
  QString endTime;
  QList<QPair<QString, QString>> choices;  // Choice: fixed (text, code) items after "全部"
  QString choiceSql;  // Choice: "SELECT code, name ..." read when the form is shown
  QString choiceError;  // Choice: message when choiceSql cannot be read
  // Changing the dates or leaving the button edit runs the query (picking
  // through the find button always does).
  bool runs = true;
  // Key: a box whose key a routine takes. Text typed without a pick is looked
  // up by name before anything runs (the first entry found gives key and
  // name); text that names nothing shows notFound and runs nothing.
  std::optional<ReferenceLookup> lookup;
  QString notFound;
};

// A report whose rows a stored routine (db::procedures) computes instead of
// a statement of the definition: 统计 shows the rows of `screen` (op 0),
// 打印 and 导出 those of `print` (op 1, the total row last).
struct Routine {
  QString screen;
  QString print;
  // The routine's parameters for op 0 or 1; nullopt after the form said why
  // it cannot run.
  std::function<std::optional<QVariantList>(TQueryForm&, int op)> args;
  // Print and export pass the grid's filter after the parameters: a
  // condition over the result columns ('?' for each value), then its values.
  bool passFilter = false;
};

struct Def {
  QString rr;          // report number, "04" + rr + action are its codes
  QString className;
  QString caption;     // window caption, leading blank included
  QString templ;       // template file name under rpt/
  QString openError;
  bool groupB = false;
  QList<Filter> filters;
  QList<Column> columns;  // screen query and grid, in grid order
  QString from;
  QString screenOrder;
  QList<PrintColumn> print;
  QList<PrintColumn> exportColumns;  // empty: the print columns
  QStringList printOrder;  // after the total-row key: aliases of the print columns or SQL on u."alias"
  // The records' vehicle key (e.g. "a.iCarID") when the print order is the
  // plate, then columns of the record: 打印 then reads the rows vehicle by
  // vehicle in plate order, each through the (vehicle, date) index.
  QString printVehicle;
  int exportLeaveOut = 1;  // trailing columns the sheet leaves out
  // Defaults set when the form is shown, before the first query.
  std::function<void(TQueryForm&)> defaults;
  bool runAtShow = true;  // showing the form runs 统计
  // A routine's report (columns: the fields the grid reads from its result).
  std::optional<Routine> routine;
  // The grid's columns are the routine's result columns as they come: the
  // first three text (82, 125, 87 wide), the others amounts (88, "0.00").
  bool dynamicColumns = false;
  QString printError;   // open error of 打印 when it differs from openError
  QString exportError;  // open error of 导出 when it differs from openError
  QString exportFailed;  // a sheet that cannot be written, when not "Excel 文件保存失败!"
  // Checked before 统计, 打印 and 导出: a message stops them.
  std::function<QString(const TQueryForm&)> check;
  // Memos filled at print time besides memCompanyName, by the print columns:
  // texts shown as given, and texts read as template text (field references).
  std::function<QMap<QString, QString>(const TQueryForm&, const QStringList& columns)> memos;
  std::function<QMap<QString, QString>(const TQueryForm&, const QStringList& columns)> memoFields;
};

// The statements, without any window (tested and benchmarked on their own).
QString screenSql(const Def& def, const QString& where);
// The whole print statement over a where clause (" WHERE 1=1 ..."): its
// binds are the where clause's binds twice.
db::Stmt printStatement(const QList<PrintColumn>& columns, const QString& from, const db::Stmt& where,
                        const QStringList& order);
// Screen field -> the expression the screen query reads it from.
GridFilter::FieldMap fieldMap(const Def& def);
// The value a screen column holds, read from the database's value.
QVariant screenValue(const QVariant& raw, Kind kind);
// The grid's text of a value.
QString displayText(const QVariant& v, Kind kind, const QString& format);
// A column's sum (whole cents for amounts) as its footer shows it: to the
// cent in the "0.00" format, whatever its size.
QString sumText(const db::ColumnSum& sum, const QString& format);

// The rows of the screen query, held in memory.
class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultModel(QList<Column> columns, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  // Runs the screen statement and reads every row (columns in definition
  // order). False with the engine's message when it fails: no rows then.
  // The rows are read through the engine's own interface, each value in
  // the type the engine holds it (on the embedded engine texts that come
  // round again shared; each distinct date text read once); the values are
  // those the driver's query gives.
  bool load(const QSqlDatabase& db, const db::Stmt& st, QString* error = nullptr);
  // Reads every row of an executed query (columns in definition order).
  void load(QSqlQuery& query);
  // Takes a routine's rows, each column from the result column of its name.
  void load(const db::ProcResult& result);
  // New columns (the grid of a routine whose columns come with its result).
  void setColumns(QList<Column> columns);
  void clear();
  const QVariant& value(int row, int column) const { return cells_[qsizetype(row) * columns_.size() + column]; }
  const QList<Column>& columns() const { return columns_; }
  int columnOf(const QString& field) const;

 private:
  bool loadRows(const QSqlDatabase& db, const db::Stmt& st, QString* error);
  // Begins a reset and holds every row that next() reads, each cell as
  // cell(column, kind) makes it; the caller ends the reset (finishLoad).
  template <typename Next, typename Cell>
  void fill(Next next, Cell cell);
  bool finishLoad(const QString& failed, QString* error);
  QList<Column> columns_;
  QHash<QString, int> index_;
  QList<QVariant> cells_;  // row by row, one cell per column
  int rows_ = 0;
};

// The grid's column filter over a ResultModel.
class FilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setGridFilter(const GridFilter::Filter& filter);
  const GridFilter::Filter& gridFilter() const { return filter_; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  GridFilter::Filter filter_;
};

}  // namespace QueryReports

class TQueryForm : public QDialog {
  Q_OBJECT
 public:
  TQueryForm(Session& session, const QueryReports::Def& def, QWidget* parent = nullptr);
  ~TQueryForm() override;

  const QueryReports::Def& def() const { return def_; }
  Session& session() { return session_; }

  // The filter controls by object name.
  TReferenceEdit* buttonEdit(const QString& name) const;
  QLineEdit* plainEdit(const QString& name) const;
  QComboBox* choice(const QString& name) const;
  QComboBox* combo(const QString& name) const { return choice(name); }
  TDateFilterEdit* dateEdit(const QString& name) const;
  QTimeEdit* timeEdit(const QString& name) const;

  // The grid.
  QTableView* grid() const { return grid_; }
  QueryReports::ResultModel* model() const { return model_; }
  QueryReports::FilterProxy* proxy() const { return proxy_; }
  int shownRows() const;
  // The footer's text under a screen field ("总计：3条", "12.50"); empty for none.
  QString footerText(const QString& field) const;

  // The grid's column filter: one group per column, joined by "并且".
  // An empty group removes the column's filter.
  void setColumnFilter(const QString& field, const GridFilter::Filter& group);
  void clearColumnFilters();
  GridFilter::Filter gridFilter() const;
  // The filter text in the Chinese operator words, as the form shows it.
  QString gridFilterText() const;
  // The menu of a column's filter button (built fresh each time): (全部),
  // (自定义...), (空白), (非空白), then the column's values.
  QMenu* columnFilterMenu(int column);

  // The form's conditions as they stand (" AND ..." with their binds).
  db::Stmt conditions() const;
  // The print statement's where clause: " WHERE 1=1", the grid's column
  // filter, then the form's conditions (nullopt when the grid filter cannot
  // be made into SQL, with the reason).
  std::optional<db::Stmt> printWhere(QString* error = nullptr) const;
  // The print or export statement as 打印 / 导出 would run it.
  std::optional<db::Stmt> printStatement(bool forExport, QString* error = nullptr) const;
  // The rows 打印 hands to its report, not yet started (see printrows.h);
  // null when the grid's filter cannot be made into SQL.
  std::shared_ptr<QueryReports::PrintRows> printRows() const;
  // A routine's report: the routine's rows for op 0 (screen) or 1 (print and
  // export, the grid's filter passed on when the definition says so).
  // nullopt after a message: the arguments could not be made.
  std::optional<db::ProcResult> routineRows(int op, QString* error = nullptr);

 public slots:
  void FormShow();
  void ToolButton4Click();  // 统计
  void ToolButton5Click();  // 打印
  void ToolButton6Click();  // 导出
  void ToolButton2Click();  // 设计
  void ToolButton1Click();  // 退出

 signals:
  // 统计 ran (ok: the query opened).
  void queried(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFilters();
  void loadChoices();
  void updateFooter();
  void applyGridFilter();
  void customFilter(int column);
  void syncFooterWidths();
  // Builds, opens and checks the print statement; false after the message.
  // *dataRows: the rows besides the total row.
  bool openPrintQuery(bool forExport, QSqlQuery& query, qint64* dataRows);
  // A routine's print rows; false after the message (open error, no data).
  bool openPrintRows(bool forExport, db::ProcResult* rows);
  void runRoutine();
  void setDynamicColumns(const db::ProcResult& result);
  // Why 统计, 打印 or 导出 cannot run: typed filter text no statement takes
  // (db::textRefusal), then the report's own check.
  QString checkMessage() const;
  void resolveKey(TReferenceEdit* edit);
  // Looks typed text up for a filter with a look-up (Filter::lookup); false
  // after the message (text that names nothing, cannot be looked up or holds
  // a character no statement takes).
  bool resolveTyped(const QueryReports::Filter& filter);
  bool resolveTypedKeys();

  Session& session_;
  QueryReports::Def def_;
  std::unique_ptr<Ui::QueryForm> ui_;
  QHash<QString, QWidget*> controls_;
  QGroupBox* filterBox_ = nullptr;
  QTableView* grid_ = nullptr;
  QTableWidget* footer_ = nullptr;
  QLabel* filterLabel_ = nullptr;
  QToolButton* clearFilter_ = nullptr;
  QueryReports::ResultModel* model_ = nullptr;
  QueryReports::FilterProxy* proxy_ = nullptr;
  QHash<QString, GridFilter::Filter> columnFilters_;
  QStringList filterOrder_;  // the columns in the order their filters were set
  bool shown_ = false;
  bool choicesOk_ = true;
};
