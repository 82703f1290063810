#pragma once
// Reading one named sheet of a spreadsheet as rows of texts: `.xls`
// workbooks through FreeXL, `.xlsx` packages through libzip and Qt's XML
// stream reader, both behind one small interface. The kind is told by the
// file's content, not its name.
//
// Cells become trimmed texts: text as it stands; whole numbers without ".0"
// or exponent (up to 15 digits, beyond which a spreadsheet number is not
// exact); other numbers in their shortest form; dates as 'yyyy-MM-dd', dates
// with a time of day as 'yyyy-MM-dd HH:mm:ss', times as 'HH:mm:ss'; booleans
// as 1 or 0; empty and error cells as the empty text.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace Sheets {

// A sheet: every row up to the last that holds a cell, each padded to the
// sheet's column count.
using Rows = QList<QStringList>;

class SheetReader {
 public:
  virtual ~SheetReader() = default;
  // Reads the sheet of that name (compared without regard to case). False,
  // with a reason in *error, when the file or the sheet cannot be read.
  virtual bool read(const QString& path, const QString& sheet, Rows* rows, QString* error) = 0;
  // The sheet names of the workbook in order; empty when it cannot be read.
  virtual QStringList sheetNames(const QString& path) = 0;
};

std::unique_ptr<SheetReader> makeXlsReader();
std::unique_ptr<SheetReader> makeXlsxReader();
// The reader for the file's content (an OLE2 compound file or a zip
// package); nullptr when it is neither (or cannot be opened).
std::unique_ptr<SheetReader> readerFor(const QString& path);

// Reads the named sheet with the reader its content needs.
bool readSheet(const QString& path, const QString& sheet, Rows* rows, QString* error);

// The text of a number cell by the rule above.
QString numberText(double value);
// The text of a spreadsheet date serial (days since 1899-12-30, or since
// 1904-01-01 in the 1904 date system), by the rule above.
QString serialDateText(double serial, bool dateOnly, bool date1904 = false);

}  // namespace Sheets
