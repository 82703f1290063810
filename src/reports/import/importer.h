#pragma once
// The spreadsheet import of drivers and vehicles without its form: read the
// sheet, check its titles, collect the rows into batches and hand each batch
// to prSavetoDriver or prSavetoCar, all inside one transaction of the
// connection, so that every row is stored or none.
//
// Batches: a batch is sent as soon as it holds 20 rows or at least as many
// rows as remain unread (20 rows: 10, 5, 3, 1, 1). Values are passed as
// lists, one value per row, so text holding "##" or line breaks reaches the
// routine unchanged. A leading apostrophe is removed from 身份证号 only.
// Rows that are blank in every column are passed over; the log numbers rows
// as the sheet does (blank rows counted; the first row under the titles is 1).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "reports/import/sheetreader.h"

namespace Import {

enum class Kind { Driver, Car };

// The column titles in the routine's parameter order (the pinyin initials of
// the drivers' routine are computed from 姓名 and have no column).
QStringList titles(Kind kind);
QString procedureName(Kind kind);
// The batch sizes the rule gives for a number of rows.
QList<int> batchSizes(int rows);

// What the form shows while the upload runs.
struct Sink {
  std::function<void(const QString&)> log;
  std::function<void(const QString&)> status;
  std::function<void(int position, int maximum)> progress;
};

enum class Outcome {
  Ok,          // committed: "数据在上传成功!"
  OpenFailed,  // file or sheet unreadable: "打开数据表失败!"
  NoData,      // no data rows: "对不起没有数据可导入!"
  Failed,      // rolled back: "数据在上传失败!"
};

// Reads and uploads the sheet.
Outcome upload(const QSqlDatabase& db, const QString& path, const QString& sheet, Kind kind, const Sink& sink = {});
// Uploads rows already read (first row: the titles).
Outcome uploadRows(const QSqlDatabase& db, const Sheets::Rows& rows, Kind kind, const Sink& sink = {});

// The message the form shows for an outcome.
QString outcomeText(Outcome outcome);

}  // namespace Import
