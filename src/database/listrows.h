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
// by appending " LIMIT ? OFFSET ?" to it. On PostgreSQL the rows come in one
// round trip on the connection's own libpq handle and the engine's result is
// kept: blocks are converted from it (to the values the Qt driver gives),
// with no further statement; the driver's query is the path only where that
// handle cannot run the statement.
//
// With a TotalRowSpec, one more row is shown after (or before) the
// statement's rows: the grid's total row, its sums taken from the values read
// in the one run of the statement (see database/totalrow.h).
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <vector>
#include <memory>

#include "database/columnsum.h"
#include "database/totalrow.h"

struct pg_result;  // libpq's PGresult
struct sqlite3_stmt;
class QSqlDriver;

namespace db {

// One column's texts made into values as they are read: rows often repeat
// a column's texts (a type, a name, a day), which are then shared instead
// of converted again. A column whose texts do not repeat stops keeping them.
// An empty text is an empty (not a null) QString.
class SharedTexts {
 public:
  QVariant operator()(QByteArrayView utf8);

 private:
  static constexpr qint64 kJudgedAfter = 4096;   // looks before a column may stop keeping texts
  static constexpr qsizetype kKeptTexts = 4096;  // texts kept, at most
  QHash<QByteArray, QVariant> known_;
  qint64 looks_ = 0, hits_ = 0;
  bool off_ = false;
};

// A statement's rows read forward on SQLite's own connection under a Qt
// connection (Dialect::embeddedHandle), for a reader that goes through many
// rows and looks at few of their values: each value is read in the type the
// engine holds it in, and a text becomes a QString only when asked for.
// value() gives what the Qt driver's query gives for the same row (the same
// QVariant types, NULL as a null text), so the two read alike.
//
//   db::EmbeddedRows rows;
//   if (rows.open(query.driver(), query.lastQuery(), query.boundValues()))
//     while (rows.next()) ... rows.value(0) ...
class EmbeddedRows {
 public:
  enum Kind { Null, Integer, Real, Text, Blob };

  EmbeddedRows();
  ~EmbeddedRows();
  EmbeddedRows(const EmbeddedRows&) = delete;
  EmbeddedRows& operator=(const EmbeddedRows&) = delete;

  // Prepares the statement on the driver's own SQLite connection and binds
  // the values as the Qt driver binds them. False when this path would not
  // run it as the driver does: no embedded connection (a server's driver),
  // named placeholders, a bound value of a type the driver binds its own way
  // (date-times, bytes, ...), a statement that is not one SELECT, or one the
  // engine refuses (then `error` says why). The caller then reads through
  // the driver.
  bool open(const QSqlDriver* driver, const QString& sql, const QVariantList& binds, QString* error = nullptr);
  bool isOpen() const { return stmt_ != nullptr; }
  // Whether a row is read (the statement is open and not past its last row).
  bool hasRow() const { return stmt_ && !ended_; }
  void close();
  // The next row; false after the last, or when the engine fails (error()).
  bool next();
  // Back before the first row: the next call of next() runs the statement
  // again with the same values.
  void rewind();
  int columnCount() const { return columns_; }
  // The current row's value in column c (0-based).
  Kind kind(int c) const;
  qint64 integer(int c) const;
  double real(int c) const;
  QByteArrayView utf8(int c) const;  // a text's bytes (valid until the next step)
  QVariant value(int c) const;
  // Why the last step failed; empty when the rows ended normally.
  QString error() const { return error_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int columns_ = 0;
  bool ended_ = false;  // the last step found no more rows
  QString error_;
  // The texts each column converted (see SharedTexts).
  mutable std::vector<SharedTexts> texts_;
};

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
  // total: the total row to add (nullptr: none).
  bool open(const QSqlDatabase& db, const QString& sql, const QVariantList& binds,
            const QString& locateColumn = QString(), const QString& locatePrefix = QString(),
            QString* error = nullptr, const TotalRowSpec* total = nullptr);
  void clear();
  // Whether a run keeps the last rows (kTail) as well as the first block
  // (default yes: forms that open on their last row). A grid that opens
  // on its top reads the tail, like any other block, when it is shown.
  void setTailKept(bool kept) { keepTail_ = kept; }

  int count() const { return count_ + (hasTotal_ ? 1 : 0); }
  // The first row that matched the locate prefix, or -1.
  int locatedRow() const { return located_; }
  QStringList columns() const { return columns_; }
  // Index of a column by name, without regard to case; -1 when absent.
  int columnIndex(const QString& name) const;

  // A value (NULL as an invalid QVariant) of a grid row (the total row
  // included); reads its block when needed.
  QVariant value(int row, int column) const;
  // Trimmed text of a value.
  QString text(int row, const QString& column) const;

  // Rows read in blocks of this many.
  static constexpr int kBlock = 128;
  // The rows at the end kept from the first run.
  static constexpr int kTail = 128;

 private:
  using Row = QVector<QVariant>;
  bool runSqlite(const QString& locateColumn, const QString& locatePrefix, QString* error, const TotalRowSpec* total);
  bool runOther(const QString& locateColumn, const QString& locatePrefix, QString* error, const TotalRowSpec* total);
  // PostgreSQL through libpq on the connection's own handle: the whole
  // result in one round trip, kept, each value converted when a grid asks
  // for it. False with *handled false when this path cannot run the
  // statement (then runOther does).
  bool runPg(const QString& locateColumn, const QString& locatePrefix, QString* error, const TotalRowSpec* total,
             bool* handled);
  void takePgRows(int first, int last) const;
  void loadBlock(int block) const;
  // Sums of the summed columns, kept while the rows are read.
  using Sum = ColumnSum;
  void startTotal(const TotalRowSpec* total);
  void finishTotal();
  // The statement's row shown at a grid row (-1: the total row).
  int sourceRow(int row) const;

  QSqlDatabase db_;
  QString sql_;
  QVariantList binds_;
  bool sqlite_ = false;
  bool keepTail_ = true;
  int count_ = 0;
  int located_ = -1;
  QStringList columns_;
  mutable QHash<int, Row> cache_;
  mutable QHash<int, bool> loadedBlocks_;
  // A server's rows (PostgreSQL). A grid that opens on its top reads the
  // result once, forward only, and later blocks with LIMIT/OFFSET
  // (blockQuery_); one that keeps its last rows holds the whole result on the
  // client and reads every block from it. Both queries outlive a run, so
  // that the next run of the same statement (another vehicle's records, a
  // refresh) binds and runs it again without preparing it anew.
  std::unique_ptr<QSqlQuery> query_;
  mutable std::unique_ptr<QSqlQuery> blockQuery_;
  QString queryConnection_;  // the connection the kept queries belong to
  bool scrollable_ = false;  // query_ holds the whole result of the last run
  // PostgreSQL's own result of the last run (runPg) and how each column is
  // converted; the statement stays prepared on the server under pgName_ for
  // the next run on the same connection.
  struct PgResultFree {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, PgResultFree> pgResult_;
  std::vector<int> pgKinds_;
  QByteArray pgName_;
  QByteArray pgPrepared_;          // the text and parameter types prepared under pgName_
  const void* pgConnection_ = nullptr;  // the PGconn it was prepared on
  const void* pgDriver_ = nullptr;      // and the driver that held it
  void forgetPgStatement();
  // The total row, when asked for.
  bool hasTotal_ = false;
  bool totalFirst_ = false;
  std::vector<Sum> sums_;
  QVector<QVariant> totalValues_;
  QList<QPair<int, QString>> computed_;  // column, expression over the sums
};

// One column's texts of every row, held in one buffer (no string per value):
// row r's text is at(r).
struct TextColumn {
  QString chars;          // the rows' texts one after another
  QList<qsizetype> ends;  // where row r's text ends (it begins where row r-1's ends)
  qsizetype size() const { return ends.size(); }
  QStringView at(qsizetype row) const {
    const qsizetype begin = row > 0 ? ends.at(row - 1) : 0;
    return QStringView(chars).mid(begin, ends.at(row) - begin);
  }
};

// Every row of a short list statement (a chooser's keys and names) as the
// trimmed texts of its first columns: (*texts)[c] holds column c of every
// row, in order. SQLite's rows are read through its own interface, without
// a driver's cached copy of each row; other engines through the driver.
// False (with the driver's message) when the statement fails; the texts are
// then empty.
bool readTexts(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, int columns,
               QList<TextColumn>* texts, QString* error = nullptr);

}  // namespace db
