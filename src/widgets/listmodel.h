#pragma once
// The read-only model of a record list grid: the columns a form shows (field
// and title, left to right) over the rows of its list statement, read as the
// grid scrolls (db::ListRows).
#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "database/listrows.h"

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
};
