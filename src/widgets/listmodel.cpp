/*
 * Shows the rows of a db::ListRows through the columns a form chose, mapping each shown column to
 * its statement column by field name. setColumns and open rebuild that mapping inside a model
 * reset and empty the date cache, so cells from an earlier statement or column list are never
 * shown. fitColumnsToContents and shownTextSize share a file-level pointer: while one grid's
 * columns are being fitted, each text in the first cell's font is measured only once.
 */
#include "widgets/listmodel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtMath>
#include <utility>

#include "database/dates.h"

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListModel::setColumns(const QList<Column>& columns) {
  beginResetModel();
  shown_.clear();
  columns_ = columns;
  sourceColumns_.clear();
  // data() answers nothing for a column whose index is below zero or missing.
  for (const Column& c : columns_) sourceColumns_ << rows_.columnIndex(c.field);
  endResetModel();
}

bool ListModel::open(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
                     const QString& locateColumn, const QString& locatePrefix, QString* error,
                     const db::TotalRowSpec* total) {
  beginResetModel();
  shown_.clear();
  const bool ok = rows_.open(db, sql, binds, locateColumn, locatePrefix, error, total);
  sourceColumns_.clear();
  // The mapping is rebuilt because the new statement may place its fields at other positions.
  for (const Column& c : columns_) sourceColumns_ << rows_.columnIndex(c.field);
  endResetModel();
  return ok;
}

void ListModel::clear() {
  beginResetModel();
  shown_.clear();
  rows_.clear();
  endResetModel();
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.count(); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const int source = sourceColumns_.value(index.column(), -1);
  if (source < 0) return {};
  // Shown: a date without a time of day as the date alone.
  if (role != Qt::DisplayRole) return rows_.value(index.row(), source);
  // The key packs the row above the low 16 bits and the source column into them: row 3, column 5
  // gives 3·65536+5 = 196613. Keys stay distinct while source columns are below 65536.
  const qint64 cell = (qint64(index.row()) << 16) | source;
  if (const auto it = shown_.constFind(cell); it != shown_.constEnd()) return *it;
  const QVariant v = rows_.value(index.row(), source);
  // Only values that may be dates are converted (and kept).
  if (v.typeId() != QMetaType::QString ? v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate
                                       : v.toString().size() != 19)
    return v;
  // Once the cache holds more than 65536 entries it is emptied as a whole, not trimmed.
  if (shown_.size() > 64 * 1024) shown_.clear();
  return *shown_.insert(cell, dates::displayValue(v));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Vertical header sections are numbered from 1, so row 0 shows 1.
  if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_.at(section).title : QVariant();
  return section + 1;
}

namespace {

// The widths of the texts measured by the fitting under way in the font of
// its first cell, or null.
struct FitWidths {
  QFont font;
  bool started = false;
  QHash<QString, int> widths;
};
// Non-null only while fitColumnsToContents runs; it then points to that call's local table.
FitWidths* fitWidths = nullptr;

int measured(const QStyleOptionViewItem& option, const QString& text) {
  return qCeil(QFontMetricsF(option.font).horizontalAdvance(text));
}

}  // namespace

void fitColumnsToContents(QTableView* grid) {
  if (!grid || !grid->model()) return;
  grid->setWordWrap(false);
  // Only the first kFitRows rows are measured.
  grid->horizontalHeader()->setResizeContentsPrecision(kFitRows);
  FitWidths widths;
  // The earlier pointer is put back afterwards, so a nested fitting uses its own table and leaves
  // the outer one in place.
  FitWidths* const outer = std::exchange(fitWidths, &widths);
  // The delegates' size hints call shownTextSize during this call, which is how they reach the
  // table.
  grid->resizeColumnsToContents();
  fitWidths = outer;
}

QSize shownTextSize(const QStyleOptionViewItem& option, const QString& text) {
  const QWidget* w = option.widget;
  const QStyle* style = w ? w->style() : QApplication::style();
  // For example, with a focus-frame margin of 2 the margin is 3, so a text 50 px wide needs 56 px.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, w) + 1;
  if (fitWidths && !fitWidths->started) {
    fitWidths->started = true;
    fitWidths->font = option.font;
  }
  // Outside a fitting, or for a cell in a font other than the first cell's, the text is measured
  // again on each call.
  if (!fitWidths || !(option.font == fitWidths->font))
    return QSize(measured(option, text) + 2 * margin, option.fontMetrics.height());
  // While a grid's columns are fitted each text is measured once: its
  // columns repeat their texts (a vehicle's plate, a category, a handler on
  // every row).
  auto it = fitWidths->widths.constFind(text);
  // The table is keyed by text alone, which is enough because every cached text was measured in
  // the one font.
  if (it == fitWidths->widths.constEnd()) it = fitWidths->widths.insert(text, measured(option, text));
  return QSize(*it + 2 * margin, option.fontMetrics.height());
}
