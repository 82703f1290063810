#pragma once
// An exported .xlsx read back for its print setup, column widths and cell
// formats: the file is a zip of XML parts (libzip reads them).
#include <QByteArray>
#include <QMap>
#include <QString>

namespace SheetFile {

// One part of the file ("xl/worksheets/sheet1.xml"); empty when absent.
QByteArray part(const QString& file, const QString& name);

struct Print {
  bool ok = false;
  bool fitToPage = false;  // <pageSetUpPr fitToPage="1"/>
  int fitToWidth = 0;      // pages across when fitted (1 when not written)
  int scale = 100;         // <pageSetup scale=...> (100 when not written)
  bool acrossFirst = false;  // pageOrder="overThenDown"
  bool landscape = false;
  QString printTitles;     // _xlnm.Print_Titles: "Sheet1!$A:$A,Sheet1!$3:$3"
  QMap<int, double> widths;  // column (1-based) -> width as written (characters and the padding: 30 -> 30.71)
};
Print print(const QString& file);
// The share of its size the sheet prints at when fitted to the page width
// (1 or more: it fits as it is): A4 less the sheet's side margins of 0.4",
// columns of seven pixels a character and five for the padding, 96 a inch.
double fitScale(const Print& p);

// The format of one cell ("D7"): its number format code ("" for General)
// and whether its text wraps.
struct CellFormat {
  bool found = false;
  QString numberFormat;
  bool wraps = false;
};
CellFormat cellFormat(const QString& file, const QString& ref);

}  // namespace SheetFile
