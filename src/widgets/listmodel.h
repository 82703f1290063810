#pragma once
// The read-only model of a record list grid: the columns a form shows (field
// and title, left to right) over the rows of its list statement, read as the
// grid scrolls (db::ListRows).
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include "database/listrows.h"

class QTableView;
class QStyleOptionViewItem;

class ListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString field;
    QString title;
  };
  explicit ListModel(QObject* parent = nullptr);

  void setColumns(const QList<Column>& columns);
  const QList<Column>& columns() const { return columns_; }

  // Runs the list statement (see db::ListRows::open); the model shows no rows
  // when it fails.
  // total: the grid's total row, added while the rows are read (nullptr: none).
  bool open(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, const QString& locateColumn,
            const QString& locatePrefix, QString* error = nullptr, const db::TotalRowSpec* total = nullptr);
  void clear();
  // See db::ListRows::setTailKept (a grid that opens on its top row).
  void setTailKept(bool kept) { rows_.setTailKept(kept); }
  const db::ListRows& rows() const { return rows_; }
  // Trimmed text of a field of a row (any column of the statement).
  QString text(int row, const QString& field) const { return rows_.text(row, field); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<Column> columns_;
  QList<int> sourceColumns_;
  db::ListRows rows_;
  // Dates as shown, converted once per cell (drawing and fitting ask again).
  mutable QHash<qint64, QVariant> shown_;
};

// Sizes a grid's columns to their titles and texts, no text wrapped or cut
// (a date with its time, a card number). Only the first rows are measured
// (kFitRows), so a long list is not read to its end for it.
constexpr int kFitRows = 100;
void fitColumnsToContents(QTableView* grid);
// The size a grid cell needs for text on one line in option.font, as the
// style sizes a text-only cell: the text's advance rounded up (a cell whose
// room falls short of its text by a fraction of a pixel is drawn cut, "京A100…")
// and the style's margins. No text layout, no style option filled per cell:
// the record grids' delegates answer sizeHint with it.
QSize shownTextSize(const QStyleOptionViewItem& option, const QString& text);
