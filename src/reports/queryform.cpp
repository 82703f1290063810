/*
 * Builds a query form from a Def: generated filter controls become a WHERE fragment, the screen
 * statement fills a flat ResultModel, and a FilterProxy narrows it by the column filters picked
 * from the grid header. A one-row footer under the grid shows the row count and cent-exact sums of
 * the rows the proxy lets through, and keeps its column widths in step with the grid. Print and
 * export reuse the same conditions plus the column filters turned into SQL (printWhere). Print
 * reads lazily through PrintRows or takes a routine's result; export reads the UNION statement
 * from printStatement and rewrites its total row. Choices load before the Def's defaults, and only
 * after that does shown_ let control signals run the query.
 */
#include "reports/queryform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/session.h"
#include "database/dates.h"
#include "database/listrows.h"
#include "database/money.h"
#include "database/rowreader.h"
#include "platform/apppaths.h"
#include "reports/dateedits.h"
#include "reports/engine/report.h"
#include "reports/designer/reportdesigner.h"
#include "reports/export/exportdialog.h"
#include "reports/frmprint.h"
#include "reports/printrows.h"
#include "ui_queryform.h"
#include "widgets/listmodel.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace QueryReports {
namespace {

// Wraps an alias in SQL's double-quoted identifier form, so captions such as Chinese titles work
// as column names and an outer select can name them as u."alias".
QString quoted(const QString& alias) { return QLatin1Char('"') + alias + QLatin1Char('"'); }

// The total row's expression for one print column. It is evaluated as an aggregate over the same
// FROM and WHERE as the data rows. A column without a total gives NULL, so both sides of the UNION
// have the same number of columns.
QString totalExpr(const PrintColumn& c) {
  if (c.total.isEmpty()) return QStringLiteral("NULL");
  // A count column's total is text, e.g. 120 matching rows give '总计:120条'.
  if (c.total == QLatin1String("count"))
    return QStringLiteral("'总计:' || CAST(COUNT(1) AS TEXT) || '条'");
  // Summed columns hold cents: the sum is rounded to them, so that a sum of
  // the embedded engine's doubles is the exact amount (777.02, not
  // 777.0200000000001) in print and in a spreadsheet's number cell.
  if (c.total == QLatin1String("sum")) return QStringLiteral("ROUND(SUM(COALESCE(") + c.expr + QStringLiteral(",0)),2)");
  // Any other total is used as written, as an aggregate expression over the rows (e.g. a ratio of
  // two SUMs).
  return c.total;
}

}  // namespace

// Selects each column's expression (or its field when no expression is set) under the quoted field
// name, so the grid's columns and the model's field names agree. "WHERE 1=1" lets every condition
// from conditions() start with " AND ". Example: field cName with no expression gives cName AS
// "cName".
QString screenSql(const Def& def, const QString& where) {
  QStringList items;
  for (const Column& c : def.columns)
    items << (c.expr.isEmpty() ? c.field : c.expr) + QStringLiteral(" AS ") + quoted(c.field);
  QString sql = QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + def.from +
                QStringLiteral(" WHERE 1=1") + where;
  if (!def.screenOrder.isEmpty()) sql += QStringLiteral(" ORDER BY ") + def.screenOrder;
  return sql;
}

// Builds one statement holding the data rows (zrow_ 0) and, by UNION ALL, one total row (zrow_ 1)
// aggregated over the same FROM and WHERE. The outer select lists the aliases in column order, so
// record column i is print column i.
db::Stmt printStatement(const QList<PrintColumn>& columns, const QString& from, const db::Stmt& where,
                        const QStringList& order) {
  QStringList outer, data, total;
  for (const PrintColumn& c : columns) {
    outer << QStringLiteral("u.") + quoted(c.alias);
    data << c.expr + QStringLiteral(" AS ") + quoted(c.alias);
    total << totalExpr(c);
  }
  // Sorting on zrow_ first puts the total row after every data row, whatever the print order is.
  QStringList orderBy{QStringLiteral("u.zrow_")};
  // An order entry with a parenthesis is taken as an expression and used as is. Any other entry is
  // an alias of the derived table, e.g. 车牌号 becomes u."车牌号".
  for (const QString& o : order) orderBy << (o.contains(QLatin1Char('(')) ? o : QStringLiteral("u.") + quoted(o));
  db::Stmt st;
  st.sql = QStringLiteral("SELECT ") + outer.join(QLatin1Char(',')) + QStringLiteral(" FROM (SELECT 0 AS zrow_,") +
           data.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from + where.sql +
           QStringLiteral(" UNION ALL SELECT 1,") + total.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from +
           where.sql + QStringLiteral(") u ORDER BY ") + orderBy.join(QLatin1Char(','));
  // The WHERE text appears once in each branch of the UNION, and placeholders are positional, so
  // its binds are needed twice in the same order.
  st.binds = where.binds + where.binds;
  return st;
}

// Maps each field whose expression differs from the field name to that expression in parentheses.
// A grid filter on a screen alias can then be written against the print statement's base tables,
// and the parentheses keep a compound expression such as a+b intact before a comparison.
GridFilter::FieldMap fieldMap(const Def& def) {
  GridFilter::FieldMap map;
  for (const Column& c : def.columns)
    if (!c.expr.isEmpty() && c.expr != c.field) map.insert(c.field, QLatin1Char('(') + c.expr + QLatin1Char(')'));
  return map;
}

// Turns a value read from the database into the form the grid holds for the column's kind. A null
// or invalid value becomes an invalid QVariant.
QVariant screenValue(const QVariant& raw, Kind kind) {
  if (raw.isNull() || !raw.isValid()) return {};
  switch (kind) {
    case Kind::Date: {
      // Fast path for the text form: dashes at positions 4 and 7 mark 'YYYY-MM-DD', and a text of
      // 19 or more characters also carries the time.
      if (raw.typeId() == QMetaType::QString) {
        // The embedded database's 'YYYY-MM-DD HH:MM:SS', read without a
        // time-zone lookup per value (the grid shows and compares the
        // date and time as they are written).
        const QString s = raw.toString();
        if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) {
          // Example: "2024-05-01 08:30:00" gives that date and time. An impossible date such as
          // month 13 fails isValid and falls through to dates::parse.
          const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
          QTime t(0, 0);
          if (s.size() >= 19) t = QTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
          // Dates are held as UTC with the written wall time, so no conversion moves them and two
          // grid dates compare by what they show.
          if (d.isValid() && t.isValid()) return QDateTime(d, t, Qt::UTC);
        }
      }
      // Any other value by the date and time it shows, held as the texts'
      // are (one kind of value in every grid, whatever the engine).
      const QDateTime dt = dates::parse(raw);
      // The parsed date and time are re-stamped as UTC, so every date in the grid is held the same
      // way as the fast path's.
      return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC)) : QVariant();
    }
    case Kind::Number: {
      const int t = raw.typeId();
      // Values already numeric keep their type. Anything else is read from its text: "12.5" gives
      // 12.5, and "abc" gives an invalid value, which shows as an empty cell.
      if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double) return raw;
      bool ok = false;
      const double d = raw.toString().toDouble(&ok);
      return ok ? QVariant(d) : QVariant();
    }
    case Kind::Text:
      return raw.toString();
  }
  return raw;
}

// Formats a held value for display. An empty value gives an empty text.
QString displayText(const QVariant& v, Kind kind, const QString& format) {
  if (v.isNull() || !v.isValid()) return {};
  switch (kind) {
    case Kind::Date: {
      const QDateTime dt = v.toDateTime();
      // A date at exactly midnight shows only its day, e.g. "2024-05-01"; any other time shows
      // down to the second.
      return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                       : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Kind::Number: {
      const double d = v.toDouble();
      if (format == QLatin1String("0.00")) return QString::number(d, 'f', 2);
      if (format == QLatin1String("0")) return QString::number(d, 'f', 0);
      // With no fixed format, integers print as they are. Doubles print with 15 significant
      // digits, so 0.1+0.2 shows as 0.3 rather than with a trailing 4.
      if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toString();
      return QString::number(d, 'g', 15);
    }
    case Kind::Text:
      return v.toString();
  }
  return v.toString();
}

// Footer text of a column sum. An integer-only sum shows its whole total. A sum with reals is
// taken from its whole cents when the format allows, so it never shows a drifting double.
QString sumText(const db::ColumnSum& sum, const QString& format) {
  if (!sum.real) return displayText(qlonglong(sum.whole), Kind::Number, format);
  if (format == QLatin1String("0.00")) return db::money::text(sum.cents);
  if (format == QLatin1String("0")) {
    // Rounds cents to whole units, half away from zero. 250 cents gives (250+50)/100 = 3, 249
    // gives 2, and -250 gives (-300)/100 = -3.
    const qint64 whole = (sum.cents >= 0 ? sum.cents + 50 : sum.cents - 50) / 100;  // half away from zero
    return QString::number(whole);
  }
  return displayText(sum.exact(), Kind::Number, format);
}

// index_ maps each lower-cased field to its column, so columnOf finds a field whatever its case.
ResultModel::ResultModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
  for (int i = 0; i < columns_.size(); ++i) index_.insert(columns_[i].field.toLower(), i);
}

// A flat table: only the invisible root has rows, and no index has children.
int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// DisplayRole gives the formatted text and EditRole the held value. Number columns are
// right-aligned.
QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const QVariant& v = value(index.row(), index.column());
  const Column& c = columns_[index.column()];
  if (role == Qt::DisplayRole) return displayText(v, c.kind, c.format);
  if (role == Qt::EditRole) return v;
  if (role == Qt::TextAlignmentRole && c.kind == Kind::Number)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size()) return columns_[section].caption;
  return QAbstractTableModel::headerData(section, o, role);
}

namespace {

// Each distinct date text of a column read once into the value the grid
// holds (a day's rows repeat it).
class DateCells {
 public:
  // One cache per column, sized by the column count given. The column index passed to operator()
  // must be below that count.
  explicit DateCells(int columns) : known_(static_cast<size_t>(columns)) {}
  QVariant operator()(int column, QByteArrayView bytes) {
    QHash<QByteArray, QVariant>& known = known_[static_cast<size_t>(column)];
    // The lookup wraps the reader's bytes without copying them. The inserted key is a real copy,
    // because the view's bytes change with the next row read.
    const auto found = known.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (found != known.constEnd()) return *found;
    // The cache is emptied once it reaches 4096 distinct texts, which bounds its memory on a
    // result with many different timestamps.
    if (known.size() >= 4096) known.clear();
    const QVariant v = screenValue(QString::fromUtf8(bytes), Kind::Date);
    known.insert(QByteArray(bytes.data(), bytes.size()), v);
    return v;
  }

 private:
  std::vector<QHash<QByteArray, QVariant>> known_;
};

// A value read as the driver gives it, as the grid holds it (a text column
// keeps the driver's text as it is).
QVariant cellOf(QVariant v, Kind kind) {
  // A text column keeps the driver's QString as it is; every other value goes through screenValue.
  if (kind == Kind::Text && v.typeId() == QMetaType::QString) return v;
  return screenValue(v, kind);
}

// A NULL as the driver's null text reads (a text column keeps it as text).
QVariant nullCell(Kind kind) { return kind == Kind::Text ? QVariant(QMetaType::fromType<QString>()) : QVariant(); }

}  // namespace

// Opens a model reset and appends each row's cells one after another, columns_.size() per row,
// until next() returns false. It leaves the reset open: every caller must call endResetModel,
// either directly or through finishLoad.
template <typename Next, typename Cell>
void ResultModel::fill(Next next, Cell cell) {
  beginResetModel();
  cells_.clear();
  rows_ = 0;
  // One flat list of cells (no list per row).
  const int n = int(columns_.size());
  while (next()) {
    for (int i = 0; i < n; ++i) cells_.emplace_back(cell(i, columns_[i].kind));
    ++rows_;
  }
}

// The query must already have been run. Every remaining row is read, then the reset is closed.
void ResultModel::load(QSqlQuery& query) {
  fill([&query] { return query.next(); }, [&query](int i, Kind kind) { return cellOf(query.value(i), kind); });
  endResetModel();
}

// Bind texts refused by textRefusal clear the model and return the refusal. Otherwise the embedded
// reader is tried first; it reads typed values without building a QVariant for each one and reads
// date texts through the per-column cache.
bool ResultModel::load(const QSqlDatabase& db, const db::Stmt& st, QString* error) {
  if (const QString refusal = db::textRefusal(st.binds); !refusal.isEmpty()) {
    if (error) *error = refusal;
    clear();
    return false;
  }
  const int n = int(columns_.size());
  db::EmbeddedRows rows;
  // If the embedded reader cannot open the statement, or returns a different number of columns
  // than the model has, it is closed and the generic reader takes over.
  if (!rows.open(db.driver(), st.sql, st.binds) || rows.columnCount() != n) {
    rows.close();
    // Any other engine, or a statement that path does not take (its failure
    // then reported as every statement's).
    return loadRows(db, st, error);
  }
  DateCells dates(n);
  fill([&rows] { return rows.next(); }, [&](int i, Kind kind) -> QVariant {
    const db::EmbeddedRows::Kind held = rows.kind(i);
    if (held == db::EmbeddedRows::Null) return nullCell(kind);
    // An integer in a number column is held as qlonglong, so displayText prints it without
    // decimals unless a format says otherwise.
    if (kind == Kind::Number && held == db::EmbeddedRows::Integer) return qlonglong(rows.integer(i));
    if (kind == Kind::Number && held == db::EmbeddedRows::Real) return rows.real(i);
    if (kind == Kind::Date && held == db::EmbeddedRows::Text) return dates(i, rows.utf8(i));
    return cellOf(rows.value(i), kind);
  });
  // A read error met while stepping through rows empties the model here, so the view never keeps a
  // partial result.
  return finishLoad(rows.error(), error);
}

bool ResultModel::loadRows(const QSqlDatabase& db, const db::Stmt& st, QString* error) {
  // A server's whole result in one round trip (db::RowReader), each value
  // converted from its text in its column's type without the driver's
  // QVariant for it where the grid's kind allows; else the driver's values.
  db::RowReader rows;
  if (!rows.run(db, st.sql, st.binds, error)) {
    clear();
    return false;
  }
  DateCells dates(int(columns_.size()));
  // One db::SharedTexts per column, kept for the whole load and called on each text cell of its
  // column.
  std::vector<db::SharedTexts> texts(columns_.size());
  fill([&rows] { return rows.next(); }, [&](int i, Kind kind) -> QVariant {
    const db::RowReader::Held held = rows.held(i);
    if (held == db::RowReader::Null) return nullCell(kind);
    if (kind == Kind::Number && held == db::RowReader::Real) return rows.real(i);
    const QByteArrayView text = rows.text(i);
    // Only texts of 10 or 19 characters use the date cache. Any other length goes through cellOf
    // and dates::parse.
    if (kind == Kind::Date && held == db::RowReader::DateText && (text.size() == 10 || text.size() == 19))
      return dates(i, text);  // a day, or to the second
    if (kind == Kind::Text && held == db::RowReader::Text) return texts[size_t(i)](text);
    return cellOf(rows.value(i), kind);
  });
  return finishLoad(rows.failed() ? rows.error() : QString(), error);
}

// Closes the reset that fill opened, after dropping any rows read when a failure text is given. An
// empty failure means success.
bool ResultModel::finishLoad(const QString& failed, QString* error) {
  if (!failed.isEmpty()) {
    cells_.clear();
    rows_ = 0;
  }
  endResetModel();
  if (!failed.isEmpty()) {
    if (error) *error = failed;
    return false;
  }
  return true;
}

// Fills the model from a routine's result. Columns are matched by field name, ignoring case.
void ResultModel::load(const db::ProcResult& result) {
  beginResetModel();
  cells_.clear();
  rows_ = 0;
  QList<int> from;
  for (const Column& c : columns_) {
    int at = -1;
    for (int i = 0; i < result.columns.size(); ++i)
      if (result.columns[i].compare(c.field, Qt::CaseInsensitive) == 0) at = i;
    from << at;
  }
  for (const QVariantList& row : result.rows) {
    for (int i = 0; i < columns_.size(); ++i)
      cells_.emplace_back(from[i] < 0 || from[i] >= row.size() ? QVariant() : screenValue(row[from[i]], columns_[i].kind));
    ++rows_;
  }
  endResetModel();
}

// Replaces the columns, rebuilds the field index and drops all rows inside one reset, so views
// never see cells that do not match the columns.
void ResultModel::setColumns(QList<Column> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  index_.clear();
  for (int i = 0; i < columns_.size(); ++i) index_.insert(columns_[i].field.toLower(), i);
  cells_.clear();
  rows_ = 0;
  endResetModel();
}

void ResultModel::clear() {
  beginResetModel();
  cells_.clear();
  rows_ = 0;
  endResetModel();
}

// Returns -1 for a field the model does not have.
int ResultModel::columnOf(const QString& field) const { return index_.value(field.toLower(), -1); }

// invalidateFilter makes the proxy run filterAcceptsRow again on every source row.
void FilterProxy::setGridFilter(const GridFilter::Filter& filter) {
  filter_ = filter;
  invalidateFilter();
}

// An empty filter accepts every row. The source model is taken to be a ResultModel. A field the
// filter names but the model lacks reads as null.
bool FilterProxy::filterAcceptsRow(int row, const QModelIndex&) const {
  if (filter_.isEmpty()) return true;
  const auto* m = static_cast<const ResultModel*>(sourceModel());
  return GridFilter::matches(filter_, [m, row](const QString& field) {
    const int c = m->columnOf(field);
    return c < 0 ? QVariant() : m->value(row, c);
  });
}

namespace {

// The grid's header with a filter button at the right of each filterable
// section; a press on it emits filterRequested.
class FilterHeader : public QHeaderView {
 public:
  FilterHeader(const QList<Column>& columns, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), columns_(columns) {
    // Sections must be clickable so that presses reach mousePressEvent, where the filter button is
    // tested.
    setSectionsClickable(true);
  }
  // Called with the logical column whose button was pressed.
  std::function<void(int)> onFilter;
  // Logical columns that currently have a filter; their arrow is drawn blue instead of dark gray.
  QSet<int> active;

 protected:
  // A filterable section is as wide as its title and the button beside it.
  QSize sectionSizeFromContents(int logical) const override {
    // sizing_ keeps the title in the style option while the base class measures, so the measured
    // width includes the text before the button room is added.
    sizing_ = true;
    QSize s = QHeaderView::sectionSizeFromContents(logical);
    sizing_ = false;
    if (hasButton(logical)) s.rwidth() += kButtonRoom;
    return s;
  }
  // The section is drawn without its title, which is then drawn in the part
  // left of the button: the button never covers it.
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override {
    QHeaderView::initStyleOptionForIndex(option, logical);
    // While painting, the base class draws the section without its title; paintSection then draws
    // the title in the narrower rect.
    if (!sizing_ && hasButton(logical)) option->text.clear();
  }
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    // save/restore around each drawing step keeps one step's pen or clip from changing the next.
    p->save();
    QHeaderView::paintSection(p, rect, logical);
    p->restore();
    if (!hasButton(logical)) return;
    QStyleOptionHeader label;
    initStyleOption(&label);
    // Calls the base class's option setup directly instead of the override, so the label keeps its
    // text.
    QHeaderView::initStyleOptionForIndex(&label, logical);
    label.rect = rect.adjusted(0, 0, -kButtonRoom, 0);
    p->save();
    style()->drawControl(QStyle::CE_HeaderLabel, &label, p, this);
    p->restore();
    const QRect b = buttonRect(rect);
    p->save();
    p->setPen(active.contains(logical) ? Qt::blue : Qt::darkGray);
    p->drawText(b, Qt::AlignCenter, QStringLiteral("▼"));
    p->restore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int logical = logicalIndexAt(e->position().toPoint());
    if (logical >= 0 && hasButton(logical)) {
      // The section's rect in viewport coordinates, used to test whether the press falls on the
      // button.
      const QRect r(sectionViewportPosition(logical), 0, sectionSize(logical), height());
      if (buttonRect(r).contains(e->position().toPoint())) {
        // A press on the button is consumed, so it neither sorts nor selects the column.
        if (onFilter) onFilter(logical);
        return;
      }
    }
    QHeaderView::mousePressEvent(e);
  }

 private:
  static constexpr int kButton = 14;
  // 18 pixels: the 14-pixel button and a 4-pixel gap.
  static constexpr int kButtonRoom = kButton + 4;  // the button and a gap before it
  bool hasButton(int logical) const { return logical < columns_.size() && columns_[logical].filter; }
  // A square of kButton at the section's right edge, centered vertically. For a 24-pixel-high
  // section its top is 5 pixels down.
  static QRect buttonRect(const QRect& section) {
    return QRect(section.right() - kButton, section.top() + (section.height() - kButton) / 2, kButton, kButton);
  }
  QList<Column> columns_;
  mutable bool sizing_ = false;  // measuring a section: its title counts
};

// The custom filter of one column: two conditions joined by "并且" / "或者".
class CustomFilterDialog : public QDialog {
 public:
  // Two condition rows, each an operator box and a value edit, placed at grid rows 0 and 2 with
  // the And/Or choice on row 1 between them.
  CustomFilterDialog(const QString& caption, Kind kind, QVariant sample, QWidget* parent)
      : QDialog(parent), kind_(kind), sample_(std::move(sample)) {
    setObjectName(QStringLiteral("frmCustomFilter"));
    setWindowTitle(QStringLiteral("自定义过滤"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("显示 %1 满足以下条件的行：").arg(caption), this));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
      ops_[i] = new QComboBox(this);
      ops_[i]->setObjectName(QStringLiteral("cmbOp%1").arg(i + 1));
      // The blank first entry carries -1, meaning "no condition on this row".
      ops_[i]->addItem(QString(), -1);
      for (GridFilter::Op op : operators()) ops_[i]->addItem(GridFilter::operatorWord(op), int(op));
      values_[i] = new QLineEdit(this);
      values_[i]->setObjectName(QStringLiteral("edtValue%1").arg(i + 1));
      grid->addWidget(ops_[i], i * 2, 0);
      grid->addWidget(values_[i], i * 2, 1);
    }
    and_ = new QRadioButton(GridFilter::joinWord(GridFilter::Join::And), this);
    and_->setObjectName(QStringLiteral("rbAnd"));
    or_ = new QRadioButton(GridFilter::joinWord(GridFilter::Join::Or), this);
    or_->setObjectName(QStringLiteral("rbOr"));
    and_->setChecked(true);
    auto* joins = new QHBoxLayout;
    joins->addWidget(and_);
    joins->addWidget(or_);
    grid->addLayout(joins, 1, 0, 1, 2);
    lay->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The dialog closes only when both rows read without error; otherwise it stays open with focus
    // on the bad value.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (readConditions()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
  }

  // Texts compare by LIKE too; numbers and dates only by value (LIKE on
  // them is not the same on both engines).
  QList<GridFilter::Op> operators() const {
    using GridFilter::Op;
    // Comparisons and the null tests are offered for every kind; Like and NotLike only for text.
    QList<Op> ops{Op::Equal, Op::NotEqual, Op::Less, Op::LessEqual, Op::Greater, Op::GreaterEqual};
    if (kind_ == Kind::Text) ops << Op::Like << Op::NotLike;
    ops << Op::IsNull << Op::IsNotNull;
    return ops;
  }

  GridFilter::Filter result;

 private:
  // Rebuilds result from scratch on each try. A row left blank is skipped, so with both rows blank
  // the result has no conditions.
  bool readConditions() {
    result = {};
    result.join = or_->isChecked() ? GridFilter::Join::Or : GridFilter::Join::And;
    for (int i = 0; i < 2; ++i) {
      const int op = ops_[i]->currentData().toInt();
      if (op < 0) continue;
      GridFilter::Condition c;
      c.op = GridFilter::Op(op);
      // Operators taking one value read the typed text against sample_. Text that is empty or
      // cannot be read gives a message chosen by the column's kind.
      if (GridFilter::valueCount(c.op) == 1) {
        const auto v = GridFilter::valueOfKind(values_[i]->text(), sample_);
        if (!v || values_[i]->text().trimmed().isEmpty()) {
          Dlg::info(kind_ == Kind::Number ? QStringLiteral("请输入数字!")
                    : kind_ == Kind::Date ? QStringLiteral("请输入日期，如 2024-05-01!")
                                          : QStringLiteral("请输入过滤的值!"),
                    this);
          values_[i]->setFocus();
          return false;
        }
        c.values << *v;
      }
      result.conditions << c;
    }
    return true;
  }

  Kind kind_;
  QVariant sample_;
  QComboBox* ops_[2];
  QLineEdit* values_[2];
  QRadioButton* and_;
  QRadioButton* or_;
};

// A value of the kind's type, passed to the dialog as the sample its typed values are read
// against.
QVariant sampleOf(Kind kind) {
  switch (kind) {
    case Kind::Number: return QVariant(0.0);
    case Kind::Date: return QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    case Kind::Text: return QVariant(QString());
  }
  return {};
}

}  // namespace
}  // namespace QueryReports

using namespace QueryReports;

TQueryForm::TQueryForm(Session& session, const Def& def, QWidget* parent)
    : QDialog(parent), session_(session), def_(def), ui_(std::make_unique<Ui::QueryForm>()) {
  // The fixed skeleton comes from queryform.ui; the filter controls of the
  // report are generated into RzGroupBox1 and the grid bound to its columns.
  ui_->setupUi(this);
  // Applied before any control is added to the form.
  RecordGrid::letTabLeave(this);
  setObjectName(def.className);
  setWindowTitle(def.caption);
  // Only a form of group B keeps deletion on close; any other form survives closing.
  if (!def.groupB) setAttribute(Qt::WA_DeleteOnClose, false);
  connect(ui_->ToolButton4, &QToolButton::clicked, this, &TQueryForm::ToolButton4Click);
  connect(ui_->ToolButton5, &QToolButton::clicked, this, &TQueryForm::ToolButton5Click);
  connect(ui_->ToolButton6, &QToolButton::clicked, this, &TQueryForm::ToolButton6Click);
  connect(ui_->ToolButton2, &QToolButton::clicked, this, &TQueryForm::ToolButton2Click);
  connect(ui_->ToolButton1, &QToolButton::clicked, this, &TQueryForm::ToolButton1Click);
  ToolbarKeys::bind(ui_->ToolButton4, ToolbarKeys::Run);
  ToolbarKeys::bind(ui_->ToolButton5, ToolbarKeys::Print);
  ToolbarKeys::bind(ui_->ToolButton6, ToolbarKeys::Export);
  ToolbarKeys::bind(ui_->ToolButton2, ToolbarKeys::Design);
  ToolbarKeys::bind(ui_->ToolButton1, ToolbarKeys::Exit);

  filterBox_ = ui_->RzGroupBox1;
  // The filter controls must exist before the Def's defaults or conditions() look them up by name.
  buildFilters();

  model_ = new ResultModel(def.columns, this);
  proxy_ = new FilterProxy(this);
  proxy_->setSourceModel(model_);
  grid_ = ui_->cxGrid1DBTableView1;
  auto* header = new FilterHeader(def.columns, grid_);
  // The menu opens under the left edge of the pressed section. It is deleted later, once exec has
  // returned.
  header->onFilter = [this](int column) {
    if (QMenu* m = columnFilterMenu(column)) {
      const QHeaderView* h = grid_->horizontalHeader();
      m->exec(h->mapToGlobal(QPoint(h->sectionViewportPosition(column), h->height())));
      m->deleteLater();
    }
  };
  grid_->setHorizontalHeader(header);
  // The grid shows the proxy, so column filters hide rows without reloading them.
  grid_->setModel(proxy_);
  // Cells of text alone, drawn without a layout per cell (a statistics grid
  // of 2,000 rows by 13 columns repaints a page of them on every run).
  grid_->setItemDelegate(new RecordGrid::TextCellDelegate(grid_));
  // A column with an empty caption is hidden in both the grid and the footer, which keeps their
  // columns aligned.
  for (int i = 0; i < def.columns.size(); ++i)
    if (def.columns[i].caption.isEmpty()) grid_->setColumnHidden(i, true);
  footer_ = ui_->footer;
  footer_->setColumnCount(int(def.columns.size()));
  // No row numbers: the footer's cells stay under the grid's columns
  // whatever the number of rows.
  grid_->verticalHeader()->hide();
  footer_->verticalHeader()->hide();
  for (int i = 0; i < def.columns.size(); ++i)
    if (def.columns[i].caption.isEmpty()) footer_->setColumnHidden(i, true);
  // The footer follows every width change and every horizontal scroll of the grid; the footer
  // never drives the grid.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFooterWidths(); });
  connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
          &QScrollBar::setValue);
  filterLabel_ = ui_->lblGridFilter;
  clearFilter_ = ui_->btnClearGridFilter;
  connect(clearFilter_, &QToolButton::clicked, this, &TQueryForm::clearColumnFilters);
  // Fills the footer for the empty model, so the count row shows from the start.
  updateFooter();
}

TQueryForm::~TQueryForm() = default;

// Lays out the controls three label/control pairs to a grid row. Example: the fourth filter goes
// to row 1, grid columns 0 and 1.
void TQueryForm::buildFilters() {
  auto* g = new QGridLayout(filterBox_);
  int row = 0;
  int col = 0;
  const auto place = [&](const QString& label, QWidget* w) {
    auto* l = new QLabel(label, filterBox_);
    l->setBuddy(w);
    g->addWidget(l, row, col * 2);
    g->addWidget(w, row, col * 2 + 1);
    // After the third pair on a row, placement wraps to the next row.
    if (++col == 3) {
      col = 0;
      ++row;
    }
  };
  for (const Filter& f : def_.filters) {
    switch (f.type) {
      case Filter::Like:
      case Filter::Key:
      case Filter::KeyLike: {
        auto* e = new TReferenceEdit(filterBox_);
        e->setObjectName(f.name);
        e->setSession(&session_);
        if (f.picker) e->setPicker(*f.picker);
        // Picking from the picker runs the query at once.
        connect(e, &TReferenceEdit::picked, this, &TQueryForm::ToolButton4Click);
        // Watched for focus-out, which resolves typed text and runs the query in eventFilter.
        e->installEventFilter(this);
        controls_.insert(f.name, e);
        place(f.label, e);
        break;
      }
      case Filter::Plain: {
        auto* e = new QLineEdit(filterBox_);
        e->setObjectName(f.name);
        // shown_ keeps control signals from running the query while the form is built and while
        // the defaults are applied.
        connect(e, &QLineEdit::textChanged, this, [this] {
          if (shown_) ToolButton4Click();
        });
        controls_.insert(f.name, e);
        place(f.label, e);
        break;
      }
      case Filter::Choice: {
        auto* c = new QComboBox(filterBox_);
        c->setObjectName(f.name);
        // Index 0 is "全部" with code "-1". conditions() adds a condition only when a later entry is
        // chosen.
        c->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
        for (const auto& [text, code] : f.choices) c->addItem(text, code);
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
          if (shown_) ToolButton4Click();
        });
        controls_.insert(f.name, c);
        place(f.label, c);
        break;
      }
      case Filter::DatePair:
      case Filter::DateTimePair: {
        auto* box = new QWidget(filterBox_);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        const bool runs = f.runs;
        const auto date = [&](const QString& name) {
          auto* d = new TDateFilterEdit(box);
          d->setObjectName(name);
          // Date changes run the query only when the filter's runs flag is set.
          connect(d, &TDateFilterEdit::valueChanged, this, [this, runs] {
            if (shown_ && runs) ToolButton4Click();
          });
          controls_.insert(name, d);
          h->addWidget(d);
        };
        const auto time = [&](const QString& name, QTime t) {
          auto* te = new QTimeEdit(t, box);
          te->setObjectName(name);
          te->setDisplayFormat(QStringLiteral("HH:mm:ss"));
          // Time changes run the query once the form is shown, whatever the runs flag.
          connect(te, &QTimeEdit::timeChanged, this, [this] {
            if (shown_) ToolButton4Click();
          });
          controls_.insert(name, te);
          h->addWidget(te);
        };
        date(f.name);
        // The start time defaults to 00:00:00 and the end time to 23:59:59, so a date-time pair
        // covers whole days until changed.
        if (f.type == Filter::DateTimePair) time(f.startTime, QTime(0, 0, 0));
        h->addWidget(new QLabel(QStringLiteral("至"), box));
        date(f.end);
        if (f.type == Filter::DateTimePair) time(f.endTime, QTime(23, 59, 59));
        place(f.label, box);
        break;
      }
      // Editable and registered by name, but conditions() adds nothing for it.
      case Filter::Combo: {
        auto* c = new QComboBox(filterBox_);
        c->setObjectName(f.name);
        c->setEditable(true);
        for (const auto& item : f.choices) c->addItem(item.first, item.second);
        controls_.insert(f.name, c);
        place(f.label, c);
        break;
      }
    }
  }
}

// Each accessor returns nullptr when the name is unknown or the control is of another type.
// conditions() uses the result without checking, so a filter's name must map to the control its
// own type built.
TReferenceEdit* TQueryForm::buttonEdit(const QString& name) const {
  return qobject_cast<TReferenceEdit*>(controls_.value(name));
}
QLineEdit* TQueryForm::plainEdit(const QString& name) const { return qobject_cast<QLineEdit*>(controls_.value(name)); }
QComboBox* TQueryForm::choice(const QString& name) const { return qobject_cast<QComboBox*>(controls_.value(name)); }
TDateFilterEdit* TQueryForm::dateEdit(const QString& name) const {
  return qobject_cast<TDateFilterEdit*>(controls_.value(name));
}
QTimeEdit* TQueryForm::timeEdit(const QString& name) const { return qobject_cast<QTimeEdit*>(controls_.value(name)); }

bool TQueryForm::eventFilter(QObject* watched, QEvent* event) {
  // Acts only on focus leaving a reference edit while the form is visible.
  if (event->type() == QEvent::FocusOut && isVisible()) {
    if (auto* e = qobject_cast<TReferenceEdit*>(watched)) {
      // Leaving a button edit runs the query, changed or not.
      const auto* fe = static_cast<QFocusEvent*>(event);
      // Focus lost to a popup (such as the picker) or to another window runs nothing.
      if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason) {
        const Filter* filter = nullptr;
        for (const Filter& f : def_.filters)
          if (f.name == e->objectName()) filter = &f;
        // An edit with no matching filter always runs. If several filters share the name, the last
        // one found is used.
        const bool runs = !filter || filter->runs;
        if (filter && filter->lookup) {
          // Looked up as the run would (nothing to say for a box that runs nothing on leaving).
          if (runs && resolveTyped(*filter)) ToolButton4Click();
        } else {
          resolveKey(e);
          if (runs) ToolButton4Click();
        }
      }
    }
  }
  // The event always goes on to the base class, so the edit still handles its own focus-out.
  return QDialog::eventFilter(watched, event);
}

// A key filter whose text was typed (its key dropped): the first entry of
// the picker's list with that name gives the key, so that the filter follows
// the text shown rather than an older pick or no pick at all.
void TQueryForm::resolveKey(TReferenceEdit* edit) {
  for (const Filter& f : def_.filters) {
    if (f.name != edit->objectName() || (f.type != Filter::Key && f.type != Filter::KeyLike) || !f.picker) continue;
    const QString text = edit->text().trimmed();
    // Nothing to resolve when the box is empty or already holds a key from a pick.
    if (text.isEmpty() || !edit->helpKeyword().isEmpty()) return;
    const GRefer::Settings& s = *f.picker;
    bool ok = false;
    // Takes the smallest code among entries with that exact name. The picker's where text is
    // appended after the name test, so it must begin with its own " AND".
    const QVariant key =
        db::scalar(session_.db(),
                   QStringLiteral("SELECT ") + s.codeField + QStringLiteral(" FROM ") + s.table +
                       QStringLiteral(" WHERE ") + s.nameField + QStringLiteral("=?") + s.where +
                       QStringLiteral(" ORDER BY ") + s.codeField + QStringLiteral(" LIMIT 1"),
                   {text}, &ok);
    // On a failed query or no match the key stays empty; a Key filter then binds an empty key.
    if (ok && !key.isNull()) edit->setHelpKeyword(key.toString().trimmed());
    return;
  }
}

// Returns true to go on. False means a message was shown and focus was put back on the edit.
bool TQueryForm::resolveTyped(const Filter& f) {
  TReferenceEdit* e = buttonEdit(f.name);
  if (!e || !f.lookup) return true;
  const QString text = e->text().trimmed();
  if (text.isEmpty()) {
    // A cleared box also clears its key, so an earlier pick no longer filters.
    e->setHelpKeyword(QString());
    return true;
  }
  // A pick (or an earlier look-up) whose text was not typed over.
  if (!e->helpKeyword().trimmed().isEmpty()) return true;
  if (const QString refusal = db::textRefusal(text); !refusal.isEmpty()) {
    Dlg::info(refusal, this);
    e->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // Found sets both key and shown name. NotFound and Failed each show their own message.
  const ReferenceLookup::Result r = f.lookup->lookup(session_.db(), text);
  switch (r.outcome) {
    case ReferenceLookup::Outcome::Found:
      e->setReference(r.key, r.name);
      return true;
    case ReferenceLookup::Outcome::NotFound:
      Dlg::info(f.notFound, this);
      break;
    case ReferenceLookup::Outcome::Failed:
      Dlg::info(f.lookup->openFailureMessage(), this);
      break;
  }
  e->setFocus(Qt::OtherFocusReason);
  return false;
}

// Collects the current text of every line edit and combo box among the controls, subclasses
// included, for textRefusal. Then the Def's own check runs. An empty result means the filters may
// be run.
QString TQueryForm::checkMessage() const {
  QVariantList texts;
  for (QWidget* w : controls_) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
      texts << e->text();
    else if (const auto* c = qobject_cast<const QComboBox*>(w))
      texts << c->currentText();
  }
  if (QString refusal = db::textRefusal(texts); !refusal.isEmpty()) return refusal;
  return def_.check ? def_.check(*this) : QString();
}

bool TQueryForm::resolveTypedKeys() {
  for (const Filter& f : def_.filters)
    if (f.lookup && !resolveTyped(f)) return false;
  return true;
}

// Builds " AND ..." fragments, with binds appended in the same order as their placeholders.
db::Stmt TQueryForm::conditions() const {
  db::Stmt st;
  // One LIKE per column with a contains-pattern bind each, joined by OR in parentheses when there
  // are several. Example: two columns and text "张" give " AND (c1 LIKE ? ... OR c2 LIKE ? ...)"
  // with two binds.
  const auto like = [&](const QStringList& cols, const QString& text) {
    QStringList parts;
    for (const QString& c : cols) {
      parts << c + QStringLiteral(" LIKE ?") + db::likeEscape();
      st.binds << db::containsPattern(text);
    }
    st.sql += QStringLiteral(" AND ") +
              (parts.size() > 1 ? QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')')
                                : parts.first());
  };
  // Both ends give BETWEEN, which includes both. One end gives >= or <=. Neither end adds nothing.
  const auto range = [&](const QString& col, const QVariant& from, const QVariant& to) {
    if (!from.isNull() && !to.isNull()) {
      st.sql += QStringLiteral(" AND ") + col + QStringLiteral(" BETWEEN ? AND ?");
      st.binds << from << to;
    } else if (!from.isNull()) {
      st.sql += QStringLiteral(" AND ") + col + QStringLiteral(">=?");
      st.binds << from;
    } else if (!to.isNull()) {
      st.sql += QStringLiteral(" AND ") + col + QStringLiteral("<=?");
      st.binds << to;
    }
  };
  for (const Filter& f : def_.filters) {
    switch (f.type) {
      case Filter::Like: {
        const QString text = buttonEdit(f.name)->text().trimmed();
        if (!text.isEmpty()) like(f.columns, text);
        break;
      }
      case Filter::Plain: {
        const QString text = plainEdit(f.name)->text().trimmed();
        if (!text.isEmpty()) like(f.columns, text);
        break;
      }
      case Filter::Key:
      case Filter::KeyLike: {
        const TReferenceEdit* e = buttonEdit(f.name);
        // An empty box adds nothing. Key compares the first column to the picked key exactly;
        // KeyLike matches the key as a contained pattern.
        if (e->text().trimmed().isEmpty()) break;
        if (f.type == Filter::Key) {
          st.sql += QStringLiteral(" AND ") + f.columns.first() + QStringLiteral("=?");
          st.binds << e->helpKeyword().trimmed();
        } else {
          like(f.columns, e->helpKeyword().trimmed());
        }
        break;
      }
      case Filter::Choice: {
        const QComboBox* c = choice(f.name);
        // Index 0 is "全部" and filters nothing; any other entry binds its code.
        if (c->currentIndex() > 0) {
          st.sql += QStringLiteral(" AND ") + f.columns.first() + QStringLiteral("=?");
          st.binds << c->currentData().toString();
        }
        break;
      }
      case Filter::DatePair: {
        // Whole days: from the start day's midnight to before the day after
        // the end, so that a record made late on the last day counts.
        const QDate a = dateEdit(f.name)->value();
        const QDate b = dateEdit(f.end)->value();
        if (a.isValid()) {
          st.sql += QStringLiteral(" AND ") + f.columns.first() + QStringLiteral(">=?");
          st.binds << dates::param(a);
        }
        if (b.isValid()) {
          st.sql += QStringLiteral(" AND ") + f.columns.first() + QStringLiteral("<?");
          // An end day D gives < midnight of D+1, so a record at 23:59:59 on D still counts.
          st.binds << dates::param(b.addDays(1));
        }
        break;
      }
      case Filter::Combo:
        break;
      // Inclusive on both ends, each date joined with its time edit's time.
      case Filter::DateTimePair: {
        const QDate a = dateEdit(f.name)->value();
        const QDate b = dateEdit(f.end)->value();
        range(f.columns.first(), a.isValid() ? dates::param(QDateTime(a, timeEdit(f.startTime)->time())) : QVariant(),
              b.isValid() ? dates::param(QDateTime(b, timeEdit(f.endTime)->time())) : QVariant());
        break;
      }
    }
  }
  return st;
}

void TQueryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only on the first show; later shows do nothing.
  if (!shown_) FormShow();
}

// Order matters: choices first, then the Def's defaults while shown_ is still false so their
// change signals run nothing, then shown_, then the optional first run. If choices fail to load,
// the form is marked shown but applies no defaults and runs nothing.
void TQueryForm::FormShow() {
  if (shown_) return;
  loadChoices();
  if (!choicesOk_) {
    shown_ = true;
    return;
  }
  if (def_.defaults) def_.defaults(*this);
  shown_ = true;
  if (def_.runAtShow) ToolButton4Click();
}

void TQueryForm::loadChoices() {
  for (const Filter& f : def_.filters) {
    if (f.type != Filter::Choice || f.choiceSql.isEmpty()) continue;
    QComboBox* c = choice(f.name);
    // Blocking signals keeps the refill from firing currentIndexChanged, which would otherwise run
    // the query.
    const QSignalBlocker block(c);
    c->clear();
    c->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
    QSqlQuery q(session_.db());
    // The first statement that fails shows its message and stops; later choice filters are not
    // filled.
    if (!db::run(q, f.choiceSql)) {
      Dlg::info(f.choiceError, this);
      choicesOk_ = false;
      return;
    }
    while (q.next()) c->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
    c->setCurrentIndex(0);
  }
}

void TQueryForm::ToolButton4Click() {
  // Only group B forms check this right before running.
  if (def_.groupB && !HasRight(session_, QStringLiteral("04") + def_.rr + QStringLiteral("04"), true, this)) return;
  if (const QString m = checkMessage(); !m.isEmpty()) {
    Dlg::info(m, this);
    return;
  }
  if (def_.routine) {
    runRoutine();
    return;
  }
  const db::Stmt where = conditions();
  // Updates stay off while the rows load and the columns are fitted, and are turned on again on
  // both the failure and success paths.
  grid_->setUpdatesEnabled(false);
  if (!model_->load(session_.db(), {screenSql(def_, where.sql), where.binds})) {
    grid_->setUpdatesEnabled(true);
    updateFooter();
    Dlg::info(def_.openError, this);
    emit queried(false);
    return;
  }
  // Columns sized to their titles and texts (the footer follows each width).
  fitColumnsToContents(grid_);
  grid_->setUpdatesEnabled(true);
  updateFooter();
  emit queried(true);
}

// op 0 calls the screen routine, op 1 the print routine. An empty optional with an empty error
// means the form has already told the user why.
std::optional<db::ProcResult> TQueryForm::routineRows(int op, QString* error) {
  if (error) error->clear();
  if (!def_.routine || !def_.routine->args) return std::nullopt;
  if (!resolveTypedKeys()) return std::nullopt;  // the form said why
  auto args = def_.routine->args(*this, op);
  if (!args) return std::nullopt;  // the form said why
  QString why;
  if (def_.routine->passFilter) {
    // Only the print call passes the column filters; the screen call passes an empty filter, its
    // rows being filtered in the grid.
    const auto cond = GridFilter::toSql(op == 1 ? gridFilter() : GridFilter::Filter(), {}, &why);
    if (!cond) {
      if (error) *error = why;
      return std::nullopt;
    }
    *args << cond->sql;
    *args << cond->binds;
  }
  db::ProcResult result;
  if (!db::procedures::call(session_.db(), op == 0 ? def_.routine->screen : def_.routine->print, *args, &result,
                            &why)) {
    // Gives a non-empty error even when the driver says nothing, so the caller shows its message.
    if (error) *error = why.isEmpty() ? QStringLiteral("failed") : why;
    return std::nullopt;
  }
  return result;
}

void TQueryForm::runRoutine() {
  QString error;
  const auto rows = routineRows(0, &error);
  if (!rows) {
    // Nothing to show: the form has already explained.
    if (error.isEmpty()) return;
    model_->clear();
    updateFooter();
    Dlg::info(def_.openError, this);
    emit queried(false);
    return;
  }
  grid_->setUpdatesEnabled(false);
  // Every value from the fourth column on must be null or numeric. Otherwise the grid is cleared
  // and "其它错误!" is shown.
  if (def_.dynamicColumns) {
    // Amount columns from the fourth on must hold numbers.
    for (const QVariantList& r : rows->rows)
      for (int i = 3; i < r.size(); ++i) {
        const int t = r[i].typeId();
        if (!r[i].isNull() && t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong) {
          grid_->setUpdatesEnabled(true);
          model_->clear();
          updateFooter();
          Dlg::info(QStringLiteral("其它错误!"), this);
          emit queried(false);
          return;
        }
      }
    setDynamicColumns(*rows);
  }
  model_->load(*rows);
  grid_->setUpdatesEnabled(true);
  updateFooter();
  emit queried(true);
}

// The first three result columns become text columns with fixed widths. Every later one becomes a
// summed number column, formatted 0.00 and 88 pixels wide. No dynamic column gets a filter button.
void TQueryForm::setDynamicColumns(const db::ProcResult& result) {
  static const int widths[] = {82, 125, 87};
  QList<Column> cols;
  for (int i = 0; i < result.columns.size(); ++i) {
    Column c;
    c.field = result.columns[i];
    c.caption = result.columns[i];
    c.kind = i < 3 ? Kind::Text : Kind::Number;
    if (i >= 3) {
      c.format = QStringLiteral("0.00");
      c.sum = true;
    }
    c.filter = false;
    cols << c;
  }
  model_->setColumns(cols);
  footer_->setColumnCount(int(cols.size()));
  for (int i = 0; i < cols.size(); ++i) {
    grid_->setColumnHidden(i, false);
    footer_->setColumnHidden(i, false);
    grid_->setColumnWidth(i, i < 3 ? widths[i] : 88);
  }
}

int TQueryForm::shownRows() const { return proxy_->rowCount(); }

// One footer row: for each summed column, the sum over the rows the proxy shows, and the row count
// in the first captioned column when it holds text.
void TQueryForm::updateFooter() {
  const int rows = proxy_->rowCount();
  int first = -1;
  const QList<Column>& columns = model_->columns();
  footer_->clearContents();
  for (int i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    if (first < 0 && !c.caption.isEmpty()) first = i;
    QString text;
    if (c.sum) {
      // The column sum the print and the export take too: amounts added in
      // whole cents, so no sum of doubles drifts.
      db::ColumnSum total;
      // With no grid filter, proxy row r is read as source row r and no mapping is needed.
      const bool all = proxy_->gridFilter().isEmpty();
      for (int r = 0; r < rows; ++r) {
        const int source = all ? r : proxy_->mapToSource(proxy_->index(r, 0)).row();
        total.add(model_->value(source, i));
      }
      // The format chosen: sumFormat first, then the column's format, then "0.00".
      const QString format = !c.sumFormat.isEmpty() ? c.sumFormat : c.format.isEmpty() ? QStringLiteral("0.00") : c.format;
      text = sumText(total, format);
    }
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footer_->setItem(0, i, item);
  }
  // The count overwrites whatever that first column's footer held, e.g. "总计：35条".
  if (first >= 0 && columns[first].kind == Kind::Text) {
    auto* item = new QTableWidgetItem(QStringLiteral("总计：%1条").arg(rows));
    footer_->setItem(0, first, item);
  }
  // A column is at least as wide as its footer's text, so that neither a sum
  // nor the count is cut ("4…" for 40.00); the grid's column grows and the
  // footer follows it.
  for (int i = 0; i < columns.size(); ++i) {
    if (grid_->isColumnHidden(i) || !footer_->item(0, i) || footer_->item(0, i)->text().isEmpty()) continue;
    // One more pixel when grid lines are shown, the line's share of the cell.
    const int need = footer_->sizeHintForIndex(footer_->model()->index(0, i)).width() + (footer_->showGrid() ? 1 : 0);
    if (grid_->columnWidth(i) < need) grid_->setColumnWidth(i, need);
  }
  syncFooterWidths();
}

// The footer text under a field, or empty when the field is unknown or its cell is empty.
QString TQueryForm::footerText(const QString& field) const {
  const int c = model_->columnOf(field);
  if (c < 0 || !footer_->item(0, c)) return {};
  return footer_->item(0, c)->text();
}

void TQueryForm::syncFooterWidths() {
  for (int i = 0; i < model_->columns().size(); ++i) footer_->setColumnWidth(i, grid_->columnWidth(i));
}

// An empty group removes the column's filter. A new field goes to the end of filterOrder_, and
// setting an existing field again keeps its place.
void TQueryForm::setColumnFilter(const QString& field, const GridFilter::Filter& group) {
  if (group.isEmpty()) {
    columnFilters_.remove(field);
    filterOrder_.removeAll(field);
  } else {
    if (!columnFilters_.contains(field)) filterOrder_ << field;
    columnFilters_.insert(field, group);
  }
  applyGridFilter();
}

void TQueryForm::clearColumnFilters() {
  columnFilters_.clear();
  filterOrder_.clear();
  applyGridFilter();
}

// Combines the column filters in the order they were first set. A group with no sub-groups, whose
// conditions are one or joined by And, is added condition by condition; any other group (an Or of
// two conditions) is added whole.
GridFilter::Filter TQueryForm::gridFilter() const {
  GridFilter::Filter f;
  for (const QString& field : filterOrder_) {
    const GridFilter::Filter& g = columnFilters_.value(field);
    if (g.groups.isEmpty() && (g.conditions.size() == 1 || g.join == GridFilter::Join::And))
      for (const GridFilter::Condition& c : g.conditions) f.add(c);
    else
      f.add(g);
  }
  return f;
}

// Shows the filter with column captions instead of field names.
QString TQueryForm::gridFilterText() const {
  QHash<QString, QString> captions;
  for (const Column& c : def_.columns) captions.insert(c.field, c.caption);
  return GridFilter::displayText(gridFilter(), captions);
}

// Updates in turn the proxy, the header's blue arrows, the filter label, the clear button (shown
// only while a filter exists) and the footer sums over the rows now visible.
void TQueryForm::applyGridFilter() {
  proxy_->setGridFilter(gridFilter());
  auto* h = static_cast<FilterHeader*>(grid_->horizontalHeader());
  h->active.clear();
  for (const QString& f : filterOrder_) h->active.insert(model_->columnOf(f));
  h->viewport()->update();
  filterLabel_->setText(gridFilterText());
  clearFilter_->setVisible(!filterOrder_.isEmpty());
  updateFooter();
}

// Returns nullptr for a column without a filter button; the caller deletes the menu.
QMenu* TQueryForm::columnFilterMenu(int column) {
  if (column < 0 || column >= def_.columns.size() || !def_.columns[column].filter) return nullptr;
  const Column c = def_.columns[column];
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnuColumnFilter"));
  const auto set = [this, field = c.field](GridFilter::Filter g) { setColumnFilter(field, g); };
  menu->addAction(QStringLiteral("(全部)"), this, [set] { set({}); });
  menu->addAction(QStringLiteral("(自定义...)"), this, [this, column] { customFilter(column); });
  menu->addAction(QStringLiteral("(空白)"), this, [set, field = c.field] {
    GridFilter::Filter g;
    g.add({field, GridFilter::Op::IsNull, {}});
    set(g);
  });
  menu->addAction(QStringLiteral("(非空白)"), this, [set, field = c.field] {
    GridFilter::Filter g;
    g.add({field, GridFilter::Op::IsNotNull, {}});
    set(g);
  });
  menu->addSeparator();
  // The values the rows hold, under the other columns' filters, in order.
  QList<QVariant> values;
  QSet<QString> seen;
  GridFilter::Filter others;
  // The other columns' filters, so the list offers only values that can still appear together with
  // them.
  for (const QString& f : filterOrder_)
    if (f != c.field) others.add(columnFilters_.value(f));
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (!GridFilter::matches(others, [this, r](const QString& f) {
          const int i = model_->columnOf(f);
          return i < 0 ? QVariant() : model_->value(r, i);
        }))
      continue;
    const QVariant& v = model_->value(r, column);
    if (v.isNull()) continue;
    // Text keys are case-folded, so "ABC" and "abc" appear once as the first one met. Other kinds
    // compare by their display text.
    const QString key = c.kind == Kind::Text ? v.toString().toCaseFolded() : displayText(v, c.kind, {});
    if (seen.contains(key)) continue;
    seen.insert(key);
    values << v;
    // The cap counts distinct values in row order before sorting, so a long column offers its
    // first 1000 distinct values.
    if (values.size() >= 1000) break;
  }
  std::sort(values.begin(), values.end(), [](const QVariant& a, const QVariant& b) {
    // Pairs that QVariant cannot order are treated as not less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
  });
  for (const QVariant& v : values) {
    const QString text = displayText(v, c.kind, c.format);
    // Each entry filters by equality with the exact held value, not its display text.
    menu->addAction(text, this, [set, field = c.field, v] {
      GridFilter::Filter g;
      g.add({field, GridFilter::Op::Equal, {v}});
      set(g);
    });
  }
  return menu;
}

void TQueryForm::customFilter(int column) {
  const Column& c = def_.columns[column];
  CustomFilterDialog dlg(c.caption, c.kind, sampleOf(c.kind), this);
  if (Modal::exec(&dlg) != QDialog::Accepted) return;
  // The dialog leaves the field empty; each condition gets the column's field here.
  for (GridFilter::Condition& cond : dlg.result.conditions) cond.field = c.field;
  setColumnFilter(c.field, dlg.result);
}

// "WHERE 1=1" is followed by the column filters, turned into SQL on the base expressions through
// fieldMap, and then the form's conditions, binds in the same order. Empty when the column filters
// cannot be written as SQL; the error then says why.
std::optional<db::Stmt> TQueryForm::printWhere(QString* error) const {
  db::Stmt where;
  where.sql = QStringLiteral(" WHERE 1=1");
  const auto grid = GridFilter::toSql(gridFilter(), fieldMap(def_), error);
  if (!grid) return std::nullopt;
  if (!grid->sql.isEmpty()) {
    where.sql += QStringLiteral(" AND ") + grid->sql;
    where.binds << grid->binds;
  }
  const db::Stmt conds = conditions();
  where.sql += conds.sql;
  where.binds << conds.binds;
  return where;
}

std::optional<db::Stmt> TQueryForm::printStatement(bool forExport, QString* error) const {
  const auto where = printWhere(error);
  if (!where) return std::nullopt;
  // Export uses its own column list when the Def has one.
  const QList<PrintColumn>& cols = forExport && !def_.exportColumns.isEmpty() ? def_.exportColumns : def_.print;
  return QueryReports::printStatement(cols, def_.from, *where, def_.printOrder);
}

std::shared_ptr<QueryReports::PrintRows> TQueryForm::printRows() const {
  const auto where = printWhere();
  // No reader when the column filters cannot be written as SQL.
  if (!where) return nullptr;
  return std::make_shared<QueryReports::PrintRows>(session_.db(), def_.print, def_.from, *where, def_.printOrder,
                                                   def_.printVehicle);
}

// Counts the data rows with a plain COUNT over the same FROM and WHERE (no sort) and runs the
// UNION statement. A failure of either shows the open error. No data shows its own message.
// dataRows tells the caller which row read comes after the data, the total row.
bool TQueryForm::openPrintQuery(bool forExport, QSqlQuery& query, qint64* dataRows) {
  const auto where = printWhere();
  const auto st = printStatement(forExport);
  // The export's or the print's own error message, or the general open error when that one is
  // empty.
  const QString openError = (forExport ? def_.exportError : def_.printError).isEmpty()
                                ? def_.openError
                                : (forExport ? def_.exportError : def_.printError);
  if (!where || !st) {
    Dlg::info(openError, this);
    return false;
  }
  // The data rows besides the total row, counted without sorting them.
  bool ok = false;
  const QVariant count = db::scalar(
      session_.db(), QStringLiteral("SELECT COUNT(1) FROM ") + def_.from + where->sql, where->binds, &ok);
  query = QSqlQuery(session_.db());
  query.setForwardOnly(true);
  query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  if (!ok || !db::run(query, st->sql, st->binds)) {
    Dlg::info(openError, this);
    return false;
  }
  if (count.toLongLong() < 1) {
    Dlg::info(QStringLiteral("对不起，当前无数据!"), this);
    return false;
  }
  if (dataRows) *dataRows = count.toLongLong();
  return true;
}

bool TQueryForm::openPrintRows(bool forExport, db::ProcResult* rows) {
  QString error;
  auto r = routineRows(1, &error);
  if (!r) {
    if (!error.isEmpty()) {
      const QString m = forExport ? def_.exportError : def_.printError;
      Dlg::info(m.isEmpty() ? def_.openError : m, this);
    }
    return false;
  }
  // The total row alone (or nothing) is no data.
  if (r->rows.size() <= 1) {
    Dlg::info(QStringLiteral("对不起，当前无数据!"), this);
    return false;
  }
  *rows = std::move(*r);
  return true;
}

void TQueryForm::ToolButton5Click() {
  if (!HasRight(session_, QStringLiteral("04") + def_.rr + QStringLiteral("01"), true, this)) return;
  if (const QString m = checkMessage(); !m.isEmpty()) {
    Dlg::info(m, this);
    return;
  }
  if (def_.routine) {
    db::ProcResult rows;
    if (!openPrintRows(false, &rows)) return;
    // Memos and fields are built from the routine's column names before the report opens.
    const QMap<QString, QString> memos = def_.memos ? def_.memos(*this, rows.columns) : QMap<QString, QString>();
    const QMap<QString, QString> fields =
        def_.memoFields ? def_.memoFields(*this, rows.columns) : QMap<QString, QString>();
    const QStringList columns = rows.columns;
    PrintReport(def_.templ, rpt::DataSource(columns, rows.rows), memos, session_.UseUnitName, this, fields);
    return;
  }
  // The first page is shown as soon as its rows are read: no count and no
  // sort of every row first (the page count follows while the preview shows).
  const QString openError = def_.printError.isEmpty() ? def_.openError : def_.printError;
  const auto where = printWhere();
  const auto rows = printRows();
  if (!where || !rows) {
    Dlg::info(openError, this);
    return;
  }
  bool ok = false;
  // One existence test answers "no data" without counting or sorting. start() runs the first
  // statement even when no row matches.
  const bool any = QueryReports::hasPrintRows(session_.db(), def_.from, *where, &ok);
  if (!ok || !rows->start()) {
    Dlg::info(openError, this);
    return;
  }
  if (!any) {
    Dlg::info(QStringLiteral("对不起，当前无数据!"), this);
    return;
  }
  const QMap<QString, QString> memos = def_.memos ? def_.memos(*this, rows->columnNames()) : QMap<QString, QString>();
  // The report keeps the shared reader and asks it for rows as pages are laid out.
  PrintReport(def_.templ, rpt::DataSource(std::shared_ptr<rpt::RowSource>(rows)), memos, session_.UseUnitName, this);
}

namespace {
// The exported sheet prints turned as the report's template is.
XlsxExport::PrintSetup sheetPrintSetup(const QString& templateName) {
  XlsxExport::PrintSetup print;
  rpt::ReportTemplate tpl;
  QString ignored;
  // A template that is missing or fails to load leaves the setup as default-constructed; its error
  // text is not shown.
  if (!templateName.isEmpty() && tpl.load(rpt::Report::templatePath(templateName), &ignored))
    print.landscape = tpl.page.landscape;
  return print;
}
}  // namespace

void TQueryForm::ToolButton6Click() {
  if (!HasRight(session_, QStringLiteral("04") + def_.rr + QStringLiteral("02"), true, this)) return;
  if (const QString m = checkMessage(); !m.isEmpty()) {
    Dlg::info(m, this);
    return;
  }
  if (def_.routine) {
    db::ProcResult rows;
    if (!openPrintRows(true, &rows)) return;
    // The last exportLeaveOut columns are dropped from the headers and every row.
    const int columns = int(rows.columns.size()) - def_.exportLeaveOut;
    const QStringList headers = rows.columns.mid(0, columns);
    qsizetype next = 0;
    ExportDialog::exportRows(
        this, session_.UseUnitName, headers,
        [&rows, &next, columns](QVariantList& row) {
          // The generator hands out rows one at a time and returns false after the last.
          if (next >= rows.rows.size()) return false;
          row = rows.rows[next++].mid(0, columns);
          return true;
        },
        def_.exportFailed, sheetPrintSetup(def_.templ));
    return;
  }
  QSqlQuery q;
  qint64 rows = 0;
  if (!openPrintQuery(true, q, &rows)) return;
  // The data rows and the total row must fit a sheet: said before the file is asked for.
  const QString tooMany = XlsxExport::tooManyRowsMessage(rows + 1);
  if (!tooMany.isEmpty()) {
    Dlg::info(tooMany, this);
    return;
  }
  const int columns = q.record().count() - def_.exportLeaveOut;
  QStringList headers;
  // The headers are the statement's column names, which are the print aliases.
  for (int i = 0; i < columns; ++i) headers << q.record().fieldName(i);
  // The total row's sums are those the print takes: each summed column
  // added in whole cents from the rows written, not the statement's sum of
  // doubles.
  const QList<PrintColumn>& printed = def_.exportColumns.isEmpty() ? def_.print : def_.exportColumns;
  QList<db::ColumnSum> sums;
  // Record column i is print column i, because the outer select lists the aliases in order.
  for (int i = 0; i < columns && i < printed.size(); ++i)
    if (printed.at(i).total == QLatin1String("sum")) {
      db::ColumnSum s;
      s.column = i;
      sums << s;
    }
  qint64 read = 0;
  ExportDialog::exportRows(
      this, session_.UseUnitName, headers,
      [&q, columns, &sums, &read, rows](QVariantList& row) {
        if (!q.next()) return false;
        row.clear();
        for (int i = 0; i < columns; ++i) row << q.value(i);
        // The first rows values read are data rows and are added up. The next one is the total
        // row, whose summed cells are replaced. With 3 data rows, reads 0 to 2 are added and read
        // 3 gets the sums.
        if (read++ < rows) {
          for (db::ColumnSum& s : sums) s.add(row.at(s.column));
        } else {
          for (const db::ColumnSum& s : sums) row[s.column] = s.exact();
        }
        return true;
      },
      def_.exportFailed, sheetPrintSetup(def_.templ));
}

void TQueryForm::ToolButton2Click() {
  if (!HasRight(session_, QStringLiteral("04") + def_.rr + QStringLiteral("03"), true, this)) return;
  QStringList fields;
  // The designer is offered the print aliases as the report's field names.
  for (const PrintColumn& c : def_.print) fields << c.alias;
  ReportDesigner::open(AppPaths::programDir() + QStringLiteral("/rpt/") + def_.templ, fields, this);
}

void TQueryForm::ToolButton1Click() {
  if (def_.groupB) {
    // A group B form ends with result 7; any other form just closes.
    done(7);
    return;
  }
  close();
}

void TQueryForm::closeEvent(QCloseEvent* event) {
  // Closing a group B form another way, such as the window's close button, ends with the same
  // result as the exit button.
  if (def_.groupB && result() != 7) setResult(7);
  QDialog::closeEvent(event);
}
