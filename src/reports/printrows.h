#pragma once
// The rows that 打印 hands to the report: the data rows in the print order,
// read as the pages ask for them, and the total row "总计:N条" with its sums
// after the last one, taken from the values read on the way.
//
// Nothing is counted or sorted before the first page:
//  - a report ordered by plate first (车牌号, then its date and key) whose
//    records name their vehicle (`vehicleColumn`, e.g. "a.iCarID") is read
//    vehicle by vehicle in plate order (tCar's plate index), each vehicle's
//    records by the (vehicle, date, key) index: no engine sorts anything,
//    and the first page costs the same for ten thousand records or a
//    million; a vehicle's records beyond its first page are read after the
//    last key read (not by their position), so a record another desk adds
//    or deletes meanwhile is neither printed twice nor makes one missed;
//  - any other report runs its statement in its print order once.
// Reading again from the start (the page count, a page laid out anew)
// starts the same reading over.
//
// The total row is the one the print statement's UNION gives: "总计:N条"
// for a "count" column, the sum of a "sum" column (in cents, as stored), -1
// as key, and an expression of its own (a ratio of two sums) evaluated over
// one row of the sums it names. Under the plate order the records whose
// vehicle no longer exists (ledger rows of a deleted vehicle) come last, as
// PostgreSQL places their empty plate (SQLite placed it first).
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>

#include "database/columnsum.h"
#include "database/sql.h"
#include "reports/engine/rowsource.h"
#include "reports/queryform.h"

namespace QueryReports {

class PrintRows : public rpt::RowSource {
 public:
  PrintRows(const QSqlDatabase& db, QList<PrintColumn> columns, QString from, db::Stmt where, QStringList order,
            QString vehicleColumn = {});
  // Runs the first statement; false with the driver's message.
  bool start(QString* error = nullptr);
  // Whether the reading goes vehicle by vehicle (tests).
  bool byVehicle() const { return byVehicle_; }
  // A vehicle's records read by its first statement: a page's worth; the
  // rest are read by a second one when the pages go on.
  static constexpr qint64 kFirstRows = 64;

  QStringList columnNames() const override;
  bool rewind() override;
  bool next() override;
  QVariant value(int column) const override;
  QString problem() const override { return problem_; }
  QString rewindProblem() const override { return problem_; }

 private:
  bool openVehicle();
  // Runs the vehicle's statement for its first kFirstRows records (all of
  // them when the report has no order within a vehicle).
  bool runVehicle();
  // Runs the statement for the vehicle's records after lastKey_.
  bool runVehicleRest();
  static QVariant keyValue(const QVariant& v);
  static constexpr qint64 kAllRows = std::numeric_limits<qint64>::max();
  bool nextData();
  void add();
  void finishTotal();

  QSqlDatabase db_;
  QList<PrintColumn> columns_;
  QString from_;
  db::Stmt where_;
  QStringList order_;
  QString vehicleColumn_;
  bool byVehicle_ = false;
  QString dataSql_;
  QString orphanSql_;  // by vehicle: the records whose vehicle is gone

  QSqlQuery query_;
  QList<qlonglong> vehicles_;
  qsizetype vehicle_ = -1;  // the vehicle whose records query_ reads
  qint64 limit_ = kAllRows;  // the records query_ was asked for
  QString vehicleHead_;      // by vehicle: the statement up to "vehicle=?"
  QString vehicleTail_;      // and its ORDER BY within the vehicle
  QStringList keyExprs_;     // the order within a vehicle: expressions
  QList<int> keyColumns_;    // and the columns that read them
  QVariantList lastKey_;     // their values in the last record read
  qint64 inQuery_ = 0;       // the records query_ gave so far
  bool running_ = false;    // query_ holds a result to read on
  bool onTotal_ = false;    // the current row is the total row
  bool done_ = false;       // after the total row
  qint64 rows_ = 0;
  QList<db::ColumnSum> sums_;
  QVariantList total_;
  QString problem_;
};

// Whether the report has any data row under the where clause (one row read,
// nothing counted); *ok false when the statement failed.
bool hasPrintRows(const QSqlDatabase& db, const QString& from, const db::Stmt& where, bool* ok);

}  // namespace QueryReports
