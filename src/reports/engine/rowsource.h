#pragma once
// Where a report's data band gets its rows: a query, an item model or an
// in-memory table, read from the first row to the last. A report may read
// them again from the start (a forward-only query is run again) or jump to
// a row (models and tables), so that it never has to keep all rows.
#include <QByteArrayView>
#include <QList>
#include <QPointer>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace db {
class EmbeddedRows;
}

namespace rpt {

// A value of the current row as the engine holds it, read without making a
// QVariant: what counting pages needs of most cells is a number's size or a
// text's width. `None`: not to be had this way; value() gives it.
struct Cell {
  enum Kind { None, Null, Integer, Real, Text };
  Kind kind = None;
  qint64 integer = 0;
  double real = 0;
  QByteArrayView utf8;  // a text's bytes, good until the source moves
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Column names; the index is the column passed to value().
  virtual QStringList columnNames() const = 0;
  // Further names a column answers to (e.g. a model's field name beside its header).
  virtual QStringList columnAliases(int column) const {
    Q_UNUSED(column);
    return {};
  }
  // Goes back before the first row. False when the source can be read only once.
  virtual bool rewind() = 0;
  // Moves to the next row; false after the last.
  virtual bool next() = 0;
  virtual QVariant value(int column) const = 0;
  // The value of `column` as a Cell: the same value value() gives, where the
  // source holds it in one of the Cell's kinds (Null for what value() gives
  // as a null text); Cell::None otherwise.
  virtual Cell cell(int column) const {
    Q_UNUSED(column);
    return {};
  }
  // Why the source cannot deliver rows (e.g. a query that did not run); empty when fine.
  virtual QString problem() const { return {}; }
  // Positions the source so that next() gives row `row` (0-based) at once;
  // false when the source cannot jump (it is then rewound and read on).
  virtual bool jump(qint64 row) {
    Q_UNUSED(row);
    return false;
  }
  // Why the last rewind() failed; empty when there is no reason to give.
  virtual QString rewindProblem() const { return {}; }
  // False for rows that can be read only once: the report then keeps every
  // page it lays out instead of reading the rows again.
  virtual bool canReadAgain() const { return true; }
  // True when the current row begins a new page (a source that prints its
  // rows again for another page of columns).
  virtual bool startsPage() const { return false; }

  // Reading with a known position, as the report layout does.
  // The index of the row read() gives next (the rows read since the start).
  qint64 position() const { return position_; }
  // next(), keeping the position.
  bool read();
  // So that read() gives row `row` next: on from here when it lies ahead,
  // else from the start (or by a jump). False when the rows cannot be read
  // again or there are fewer rows.
  bool moveTo(qint64 row);

 private:
  qint64 position_ = 0;
};

// Column names and rows held in memory.
class TableSource : public RowSource {
 public:
  TableSource(QStringList columns, QList<QVariantList> rows);
  QStringList columnNames() const override { return columns_; }
  bool rewind() override;
  bool jump(qint64 row) override;
  bool next() override;
  QVariant value(int column) const override;

 private:
  QStringList columns_;
  QList<QVariantList> rows_;
  qsizetype pos_ = -1;
};

// An executed query. Going back to the start runs a forward-only query
// again (with its bound values) and steps past the rows the caller had
// already read, so that it starts on the same row as the first time.
// A query on the embedded engine that stands before its first row (or is
// scrollable) is read from its start through the engine's own statement
// (db::EmbeddedRows): the same rows and values, each converted only when
// the report asks for it; the driver's query then has done its part and is
// finished.
class QuerySource : public RowSource {
 public:
  explicit QuerySource(QSqlQuery&& query);  // takes the query over
  explicit QuerySource(QSqlQuery* query);   // the caller's query, which must outlive the report
  ~QuerySource() override;
  QuerySource(const QuerySource&) = delete;
  QuerySource& operator=(const QuerySource&) = delete;
  QStringList columnNames() const override;
  bool rewind() override;
  bool next() override;
  QVariant value(int column) const override;
  Cell cell(int column) const override;
  QString problem() const override;
  QString rewindProblem() const override { return rewindProblem_; }
  // Whether the rows are read through the engine's own statement (known
  // once the first row was asked for).
  bool readsEmbedded() const { return embedded_ != nullptr; }

 private:
  // Moves the reading to the engine's own statement when it can be.
  bool takeOver();

  QSqlQuery own_;
  QSqlQuery* query_;
  std::unique_ptr<db::EmbeddedRows> embedded_;
  bool triedEmbedded_ = false;
  QStringList names_;  // the query's column names, kept when its reading moved
  // The cells of the current row read so far (each read from the engine
  // once per row): per column, the cell and the row it was read on.
  mutable std::vector<Cell> cells_;
  mutable std::vector<quint64> cellRow_;
  quint64 row_ = 1;
  bool started_ = false;
  int firstAt_ = -1;  // where a forward-only query stood when first read (-1: before its first row)
  QString rewindProblem_;
};

// The rows of a table model (Qt::EditRole, else Qt::DisplayRole). Column
// names are the horizontal headers; a QSqlQueryModel's field names also work.
class ModelSource : public RowSource {
 public:
  explicit ModelSource(const QAbstractItemModel* model);
  QStringList columnNames() const override;
  QStringList columnAliases(int column) const override;
  bool rewind() override;
  bool jump(qint64 row) override;
  bool next() override;
  QVariant value(int column) const override;
  QString problem() const override;

 private:
  QPointer<const QAbstractItemModel> model_;
  int row_ = -1;
};

// What callers hand to a report as its data; converts from the usual row
// holders. An empty DataSource means a report without data rows.
class DataSource {
 public:
  DataSource() = default;
  DataSource(QSqlQuery&& query);                           // NOLINT(google-explicit-constructor)
  DataSource(QSqlQuery* query);  // NOLINT: the caller's query, which must outlive the report
  DataSource(const QAbstractItemModel* model);             // NOLINT(google-explicit-constructor)
  DataSource(const QStringList& columns, const QList<QVariantList>& rows);
  DataSource(std::shared_ptr<RowSource> source);           // NOLINT(google-explicit-constructor)

  RowSource* get() const { return source_.get(); }
  std::shared_ptr<RowSource> shared() const { return source_; }
  bool isNull() const { return !source_; }

 private:
  std::shared_ptr<RowSource> source_;
};

}  // namespace rpt
