/*
 * Implements the sources a report reads rows from: an in-memory table, an executed QSqlQuery and
 * an item model. RowSource::read and moveTo track position_, the number of rows read since the
 * start. moveTo tries a source's jump first, else rewinds and reads forward. On its first next(),
 * QuerySource may hand reading to db::EmbeddedRows, after which value, cell and columnNames come
 * from it. Otherwise a forward-only query is run again on rewind and steps back to the row it
 * first stood on. DataSource wraps any of these in a shared pointer, or in none for a null query
 * or model.
 */
#include "reports/engine/rowsource.h"

#include "database/listrows.h"

#include <QAbstractItemModel>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace rpt {

// ---- RowSource ---------------------------------------------------------

bool RowSource::read() {
  if (!next()) return false;
  // position_ advances only on a successful next(), so it counts the rows actually read.
  ++position_;
  return true;
}

bool RowSource::moveTo(qint64 row) {
  if (row < 0) return false;
  if (row == position_) return true;
  if (jump(row)) {
    position_ = row;
    return true;
  }
  // Going back without a jump needs a rewind. A failed rewind returns false and leaves position_
  // unchanged.
  if (row < position_) {
    if (!rewind()) return false;
    position_ = 0;
  }
  // Example: with position_ 2 and row 5, three rows are read. If the rows run out, false is
  // returned, with position_ at the rows read.
  while (position_ < row)
    if (!read()) return false;
  return true;
}

// ---- TableSource -------------------------------------------------------

TableSource::TableSource(QStringList columns, QList<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

bool TableSource::rewind() {
  pos_ = -1;
  return true;
}

bool TableSource::next() {
  // pos_ stops at rows_.size(), so further calls keep returning false.
  if (pos_ < rows_.size()) ++pos_;
  return pos_ < rows_.size();
}

bool TableSource::jump(qint64 row) {
  // A row equal to the row count is accepted. Example: with 3 rows, jump(3) sets pos_ to 2, and
  // the next() that follows returns false.
  if (row > rows_.size()) return false;
  pos_ = row - 1;
  return true;
}

QVariant TableSource::value(int column) const {
  if (pos_ < 0 || pos_ >= rows_.size()) return {};
  return rows_[pos_].value(column);
}

// ---- QuerySource -------------------------------------------------------

QuerySource::QuerySource(QSqlQuery&& query) : own_(std::move(query)), query_(&own_) {}
// A null pointer falls back to the unexecuted own_, so problem() reports it and next() returns
// false.
QuerySource::QuerySource(QSqlQuery* query) : query_(query ? query : &own_) {}
QuerySource::~QuerySource() = default;

bool QuerySource::takeOver() {
  // Marked first, so a failed takeover is never tried again.
  triedEmbedded_ = true;
  if (!query_->isActive() || !query_->isSelect()) return false;
  // A forward-only query the caller has already read from keeps its place.
  if (query_->isForwardOnly() && query_->at() != QSql::BeforeFirstRow) return false;
  // Amounts stay as the driver's precision gives them (double).
  const QSql::NumericalPrecisionPolicy precision = query_->numericalPrecisionPolicy();
  if (precision != QSql::HighPrecision && precision != QSql::LowPrecisionDouble) return false;
  auto rows = std::make_unique<db::EmbeddedRows>();
  if (!rows->open(query_->driver(), query_->lastQuery(), query_->boundValues())) return false;
  names_ = columnNames();
  // The names are read from the query's record before embedded_ is set, since columnNames()
  // returns names_ from then on.
  if (names_.size() != rows->columnCount()) return false;
  embedded_ = std::move(rows);
  // Once the embedded statement holds the rows, the driver's query is finished and never read
  // again.
  query_->finish();
  return true;
}

QStringList QuerySource::columnNames() const {
  if (embedded_) return names_;
  QStringList out;
  const QSqlRecord rec = query_->record();
  for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i);
  return out;
}

QString QuerySource::problem() const {
  if (embedded_) return {};
  if (!query_->isActive()) {
    const QString err = query_->lastError().text().trimmed();
    return err.isEmpty() ? QStringLiteral("报表的数据查询没有执行") : QStringLiteral("报表的数据查询没有执行：%1").arg(err);
  }
  if (!query_->isSelect()) return QStringLiteral("报表的数据查询不返回记录");
  return {};
}

bool QuerySource::rewind() {
  rewindProblem_.clear();
  // Before the first next() the source is already at its start.
  if (!started_) return true;
  if (embedded_) {
    embedded_->rewind();
    // row_ is bumped so the cell cache, keyed by row_, hands out no cells of the row read before
    // the rewind.
    ++row_;
    started_ = false;
    return true;
  }
  if (query_->isForwardOnly()) {
    // Run it again: a prepared query with the values bound to it, any other
    // by its text.
    const bool ok = query_->boundValues().isEmpty() ? query_->exec(query_->lastQuery()) : query_->exec();
    if (!ok) {
      rewindProblem_ = query_->lastError().text().trimmed();
      return false;
    }
    // Steps back to where the query first stood. Example: firstAt_ -1 needs no step, and firstAt_
    // 2 needs three. The next() that follows then finds the query on that row and returns true.
    for (int i = 0; i <= firstAt_; ++i) {
      if (!query_->next()) {
        rewindProblem_ = QStringLiteral("数据的行数已变化");
        return false;
      }
    }
  }
  started_ = false;
  return true;
}

bool QuerySource::next() {
  // The takeover is tried when reading begins, and only once.
  if (!started_ && !triedEmbedded_) takeOver();
  if (embedded_) {
    started_ = true;
    ++row_;  // the cells read are the last row's
    return embedded_->next();
  }
  if (!query_->isActive()) return false;
  if (!started_) {
    started_ = true;
    const int at = query_->at();
    // firstAt_ is set only on the first start, for rewind to return to.
    if (firstAt_ < 0 && at >= 0 && query_->isForwardOnly()) firstAt_ = at;
    if (at >= 0) {
      // Already on a row: a forward-only query keeps it as the first row.
      if (query_->isForwardOnly()) return true;
      // A scrollable query already on a row starts again from its first row.
      return query_->first();
    }
    if (at == QSql::AfterLastRow) return query_->isForwardOnly() ? false : query_->first();
    return query_->next();
  }
  return query_->next();
}

QVariant QuerySource::value(int column) const {
  return embedded_ ? embedded_->value(column) : query_->value(column);
}

Cell QuerySource::cell(int column) const {
  // Only embedded reading fills Cells. Other sources, and columns out of range, give None.
  if (!embedded_ || !embedded_->hasRow() || column < 0 || column >= embedded_->columnCount()) return {};
  if (cells_.size() != size_t(embedded_->columnCount())) {
    cells_.assign(size_t(embedded_->columnCount()), Cell());
    // cellRow_ starts at 0 and row_ at 1, and row_ only grows, so a fresh slot never counts as
    // read.
    cellRow_.assign(cells_.size(), 0);
  }
  Cell& out = cells_[size_t(column)];
  if (cellRow_[size_t(column)] == row_) return out;
  cellRow_[size_t(column)] = row_;
  out = Cell();
  switch (embedded_->kind(column)) {
    case db::EmbeddedRows::Null: out.kind = Cell::Null; break;
    case db::EmbeddedRows::Integer:
      out.kind = Cell::Integer;
      out.integer = embedded_->integer(column);
      break;
    case db::EmbeddedRows::Real:
      out.kind = Cell::Real;
      out.real = embedded_->real(column);
      break;
    case db::EmbeddedRows::Text:
      out.kind = Cell::Text;
      out.utf8 = embedded_->utf8(column);
      break;
    // A blob stays None, so the caller takes it through value().
    case db::EmbeddedRows::Blob: break;
  }
  return out;
}

// ---- ModelSource -------------------------------------------------------

ModelSource::ModelSource(const QAbstractItemModel* model) : model_(model) {}

QStringList ModelSource::columnNames() const {
  QStringList out;
  if (!model_) return out;
  for (int c = 0; c < model_->columnCount(); ++c)
    out << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  return out;
}

QStringList ModelSource::columnAliases(int column) const {
  if (const auto* sql = qobject_cast<const QSqlQueryModel*>(model_.data())) {
    const QString name = sql->record().fieldName(column);
    if (!name.isEmpty()) return {name};
  }
  return {};
}

QString ModelSource::problem() const {
  if (!model_) return QStringLiteral("报表的数据表格已不存在");
  return {};
}

bool ModelSource::rewind() {
  row_ = -1;
  return true;
}

bool ModelSource::jump(qint64 row) {
  if (!model_) return false;
  auto* m = const_cast<QAbstractItemModel*>(model_.data());
  while (row > m->rowCount() && m->canFetchMore({})) m->fetchMore({});
  if (row > m->rowCount()) return false;
  row_ = int(row) - 1;
  return true;
}

bool ModelSource::next() {
  if (!model_) return false;
  ++row_;
  auto* m = const_cast<QAbstractItemModel*>(model_.data());
  while (row_ >= m->rowCount() && m->canFetchMore({})) m->fetchMore({});
  return row_ < m->rowCount();
}

QVariant ModelSource::value(int column) const {
  if (!model_ || row_ < 0) return {};
  const QModelIndex idx = model_->index(row_, column);
  QVariant v = model_->data(idx, Qt::EditRole);
  if (!v.isValid()) v = model_->data(idx, Qt::DisplayRole);
  return v;
}

// ---- DataSource --------------------------------------------------------

DataSource::DataSource(QSqlQuery&& query) : source_(std::make_shared<QuerySource>(std::move(query))) {}
// A null query or model gives an empty DataSource, so isNull() reports it.
DataSource::DataSource(QSqlQuery* query) : source_(query ? std::make_shared<QuerySource>(query) : nullptr) {}
DataSource::DataSource(const QAbstractItemModel* model)
    : source_(model ? std::make_shared<ModelSource>(model) : nullptr) {}
DataSource::DataSource(const QStringList& columns, const QList<QVariantList>& rows)
    : source_(std::make_shared<TableSource>(columns, rows)) {}
DataSource::DataSource(std::shared_ptr<RowSource> source) : source_(std::move(source)) {}

}  // namespace rpt
