#pragma once
// The rows of a list statement for a grid that shows a few of them at a
// time: the statement runs once, which gives the row count, the last rows
// and (when asked) the first row whose key column begins with a text; the
// values of any other row are read when a grid asks for them, a block at a
// time. Nothing converts a value that no one looks at, so opening a list of
// 100,000 rows costs little more than the engine's own run of the statement.
//
//   db::ListRows rows;
//   if (!rows.open(db, "SELECT * FROM vPerson WHERE 1=1 ORDER BY cPCode", {}, "cPCode", locate, &error)) ...
//   rows.count(); rows.locatedRow(); rows.value(rows.count() - 1, rows.columnIndex("cPName"));
//
// The statement must end with its ORDER BY and have no LIMIT: blocks are read
// by appending " LIMIT ? OFFSET ?" to it.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <memory>

namespace db {

class ListRows {
 public:
  ListRows();
  ~ListRows();
  ListRows(const ListRows&) = delete;
  ListRows& operator=(const ListRows&) = delete;

  // Runs the statement. locateColumn/locatePrefix: find the first row whose
  // trimmed value in that column begins with the trimmed prefix (compared
  // without regard to case); an empty prefix locates nothing. False (with the
  // driver's message) when the statement fails; the rows are then empty.
  bool open(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
            const QString& locateColumn = QString(), const QString& locatePrefix = QString(),
            QString* error = nullptr);
  void clear();

  int count() const { return count_; }
  // The first row that matched the locate prefix, or -1.
  int locatedRow() const { return located_; }
  QStringList columns() const { return columns_; }
  // Index of a column by name, without regard to case; -1 when absent.
  int columnIndex(const QString& name) const;

  // A value (NULL as an invalid QVariant); reads its block when needed.
  QVariant value(int row, int column) const;
  // Trimmed text of a value.
  QString text(int row, const QString& column) const;

  // Rows read in blocks of this many.
  static constexpr int kBlock = 128;
  // The rows at the end kept from the first run.
  static constexpr int kTail = 128;

 private:
  using Row = QVector<QVariant>;
  bool runSqlite(const QString& locateColumn, const QString& locatePrefix, QString* error);
  bool runOther(const QString& locateColumn, const QString& locatePrefix, QString* error);
  void loadBlock(int block) const;

  QSqlDatabase db_;
  QString sql_;
  QVariantList binds_;
  bool sqlite_ = false;
  int count_ = 0;
  int located_ = -1;
  QStringList columns_;
  mutable QHash<int, Row> cache_;
  mutable QHash<int, bool> loadedBlocks_;
  // PostgreSQL keeps the whole result on the client: values are read from it.
  std::unique_ptr<QSqlQuery> query_;
};

}  // namespace db
