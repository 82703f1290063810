#pragma once
// Writing a result to a spreadsheet file (.xlsx), without any window:
// the sheet of the report forms' export command.
//
//   row 1     cell A1: the title (company name + the form's caption),
//             merged across the table's columns and wrapped there
//   row 2     empty
//   row 3     one header cell per exported column (the field names)
//   row 4 ... one row per result row, in order; the last one is the total row
//
// Every cell has a blue font (the exported columns carry it, so cells typed
// into them later are blue too). Values are written in their plain, unformatted form:
// numbers as number cells (12.5, not the text "12.50"), text as text cells
// (codes such as "0001" keep their zeros), dates and times as date cells
// shown "yyyy-mm-dd" (with " hh:mm:ss" when the time is not midnight, and
// always in a date-time column such as 出车时间), so that they sort and
// filter as dates, NULL as an empty cell. A column of amounts (named like
// 金额, 费, 价, 余额, 合计, 累计) shows its numbers with two decimals
// ("1015.30", "0.00"); an amount of more than 15 digits, which no number
// cell shows to the cent (a total such as 314099900699469.33), is written
// as its exact text, right-aligned as the numbers. A column is as wide as
// its widest value, measured with the default font's letter widths (a VIN
// of W takes almost twice one of digits), a text column at most 30
// characters: a longer or multi-line text wraps inside its cell, and its
// row is as tall as its lines (a spreadsheet shows and prints no more of a
// cell than its row's height). A text of more lines than the tallest row
// holds (409 points) widens its column until it fits, up to 90 characters
// (a column prints whole on a page); what still does not fit continues in
// the same column of the rows below (their other cells empty), so a
// 3,000-character or 150-line text is shown and printed whole.
//
// The sheet prints as the report does: A4, turned to landscape when the
// report's template is, the header row repeated on every page, the title in
// the page header and the page number in the footer. It is fitted to one
// page wide where that keeps at least 60 % of its size; a wider sheet prints
// at its size over pages across (row by row of pages) with its first column
// repeated on each (the plate, or a name after a code).
//
// Rows stream through libxlsxwriter's constant-memory mode: memory stays
// flat whatever the number of rows. The file is assembled under a temporary
// name in the target folder and renamed over the target at the end, so a
// failed export never leaves a half-written file or spoils an older one.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QAbstractItemModel;
class QSqlQuery;

namespace XlsxExport {

// Fills `row` with the next row's values (one per header); false at the end.
using RowReader = std::function<bool(QVariantList& row)>;

// How the sheet is set up for printing.
struct PrintSetup {
  bool landscape = false;  // the report's template prints landscape
};

// Writes the sheet to fileName exactly (no extension added). False with a
// reason in *error when the file cannot be written (missing or read-only
// folder, the name is a folder, too many rows or columns). writeQuery and
// writeModel refuse more rows than a sheet holds before writing anything
// when the row count is known without reading the rows (a model, a
// scrollable query, a driver that gives the size); ExportDialog counts
// every query before it asks for the file.
bool write(const QString& fileName, const QString& title, const QStringList& headers, const RowReader& next,
           QString* error = nullptr, const PrintSetup& print = {});

// The rows of an open query from its first row on; the headers are the
// field names. The last `leaveOut` fields are not written (the trailing key
// or ordering columns of an export query). A forward-only query must still
// be before its first row; any other query is moved to its first row.
// Text in a numeric field (a numeric read with high precision) is written
// as a number. The query is left after its last row.
bool writeQuery(const QString& fileName, const QString& title, QSqlQuery& query, int leaveOut = 0,
                QString* error = nullptr);

// The rows of a model (EditRole values) with its horizontal header texts;
// a model that fetches lazily (QSqlQueryModel) is fetched to its end.
bool writeModel(const QString& fileName, const QString& title, QAbstractItemModel& model, int leaveOut = 0,
                QString* error = nullptr);

// The most data rows a sheet holds: its 1,048,576 rows less the title,
// the empty row and the header row.
inline constexpr qint64 kMaxDataRows = 1048576 - 3;

// The number of rows of an open query, its position kept: its size when the
// driver knows it, else counted (a forward-only query is run again, with
// its bound values, and stepped back to where it stood). -1 when the query
// cannot be counted.
qint64 countRows(QSqlQuery& query);
// The rows of a model, a lazily fetching one fetched to its end.
qint64 countRows(QAbstractItemModel& model);
// The message refusing `rows` data rows, or empty when a sheet holds them.
QString tooManyRowsMessage(qint64 rows);

// The title of cell A1: the trimmed company name directly followed by the
// trimmed caption.
QString title(const QString& unitName, const QString& caption);

// The name the file is written under: the chosen name, with ".xlsx" added
// unless it already ends in ".xlsx" (any case). Empty stays empty.
QString targetFileName(const QString& chosen);

// The value as it goes into its cell: a double for numbers, a QDateTime for
// dates and times (QDateTime, QDate, or the embedded database's stored
// 'YYYY-MM-DD HH:MM:SS' text), a QString for everything else, an invalid
// QVariant for NULL and empty text.
QVariant cellValue(const QVariant& value);
// The plain text form of a value (what the cell shows): "12.5", "0001",
// "2024-03-05", "" for NULL.
QString plainText(const QVariant& value);

}  // namespace XlsxExport
