#pragma once
// A statement's rows read one after another through the engine's own
// interface, each value as the engine holds it: an integer, or the bytes of
// its text (UTF-8), with no QVariant or QString made for it. For a view that
// compares what it shows with what it reads now and converts only what
// changed (the status board's refresh).
//
//   db::RowReader r;
//   if (!r.run(db, "SELECT cCode,cStatus,AutoID FROM tCar ORDER BY AutoID", {}, &error)) ...
//   while (r.next()) { r.text(0); r.isNull(1); r.integer(2); }
//   if (r.failed()) ... r.error()
//
// SQLite's statement is stepped on the connection's own handle; PostgreSQL's
// whole result comes in one round trip on the connection's own libpq handle,
// the statement prepared on the server once per reader and connection (a
// reader kept for the next run runs it again without preparing it anew).
// Where neither handle can run it (another driver, a value of a type the
// path does not send, a failure outside a transaction), the driver's query
// reads the rows and its values are turned into the same integers and texts,
// so that a failure reads as on every other path.
#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

namespace db {

class RowReader {
 public:
  RowReader();
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // Runs the statement (one statement, '?' placeholders, bound values as
  // db::run takes them). False with the message when it fails; no rows then.
  bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}, QString* error = nullptr);
  // The next row; false after the last one or when the engine failed on the
  // way (failed()).
  bool next();
  // The statement's columns.
  int columns() const { return columns_; }
  // A value of the current row: NULL; as an integer (a text that is not a
  // whole number gives 0); the bytes of its text, good until next().
  bool isNull(int column) const;
  qint64 integer(int column) const;
  QByteArrayView text(int column) const;
  // How the engine holds a value of the current row, for a reader that
  // converts it itself: a whole number (integer()), a real (real()), a text
  // (text()), a date or date-time whose text()'s is "YYYY-MM-DD" or
  // "YYYY-MM-DD HH:MM:SS" and more (the server's own date types), or any
  // other (value()).
  enum Held { Null, Integer, Real, Text, DateText, Other };
  Held held(int column) const;
  double real(int column) const;
  // The value as the Qt driver's query gives it for the same row (the same
  // QVariant types; NULL as an invalid QVariant).
  QVariant value(int column) const;
  // The engine failed after run() (the rows read so far are not all).
  bool failed() const { return failed_; }
  QString error() const { return error_; }
  // Frees the statement's rows (run() and the destructor do too).
  void finish();

 private:
  enum class Path { None, Sqlite, Pg, Driver };
  bool runSqlite(void* handle, const QString& sql, const QVariantList& binds, QString* error, bool* handled);
  bool runPg(void* handle, const QString& sql, const QVariantList& binds, QString* error, bool* handled);
  bool runDriver(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString* error);

  void forgetPgStatement();

  QString connection_;              // the connection of the last run, by name
  const void* driverOf_ = nullptr;  // and its driver then
  QByteArray pgName_;               // the statement prepared on the server
  QByteArray pgPrepared_;           // its text and the types of its values
  const void* pgConnection_ = nullptr;  // the PGconn it was prepared on
  const void* pgDriver_ = nullptr;      // and the driver that held it
  Path path_ = Path::None;
  int columns_ = 0;
  bool failed_ = false;
  QString error_;
  void* handle_ = nullptr;  // sqlite3* of the stepped statement
  void* stmt_ = nullptr;    // sqlite3_stmt*
  void* result_ = nullptr;  // PGresult*
  int row_ = -1;            // the current row of result_
  int rows_ = 0;
  struct Driver;
  std::unique_ptr<Driver> driver_;
  std::vector<int> pgKinds_;  // how each column of result_ converts (engine::PgKind)
};

}  // namespace db
