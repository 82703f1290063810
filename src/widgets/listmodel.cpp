#include "widgets/listmodel.h"

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListModel::setColumns(const QList<Column>& columns) {
  beginResetModel();
  columns_ = columns;
  sourceColumns_.clear();
  for (const Column& c : columns_) sourceColumns_ << rows_.columnIndex(c.field);
  endResetModel();
}

bool ListModel::open(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
                     const QString& locateColumn, const QString& locatePrefix, QString* error,
                     const db::TotalRowSpec* total) {
  beginResetModel();
  const bool ok = rows_.open(db, sql, binds, locateColumn, locatePrefix, error, total);
  sourceColumns_.clear();
  for (const Column& c : columns_) sourceColumns_ << rows_.columnIndex(c.field);
  endResetModel();
  return ok;
}

void ListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.count(); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const int source = sourceColumns_.value(index.column(), -1);
  if (source < 0) return {};
  return rows_.value(index.row(), source);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_.at(section).title : QVariant();
  return section + 1;
}
