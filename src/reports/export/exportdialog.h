#pragma once
// The export command of the report forms (WriteDatasetToExcel): asks for
// the file name, writes the sheet (reports/export/xlsxexport.h) and tells
// the outcome:
//   - the file dialog cancelled or no name: nothing written, nothing shown;
//   - written: "Excel 文件保存成功!";
//   - not written (read-only or missing folder, ...): "Excel 文件保存失败!".
// The title of the sheet is Trim(companyName) (the session's UseUnitName) + Trim(the form's caption).
// The chosen name gets ".xlsx" unless it already ends in it.
#include <QString>
#include <QStringList>
#include <functional>

#include "reports/export/xlsxexport.h"

class QAbstractItemModel;
class QSqlQuery;
class QWidget;

namespace ExportDialog {

// TooManyRows: more rows than a sheet holds; said before the file is asked
// for (the message gives the row count), nothing written.
enum class Outcome { Cancelled, Saved, Failed, TooManyRows };

// Asks for the file to write; empty when cancelled. The default shows a
// save dialog (object name "SaveDialog1", no filter, no default extension)
// through Modal::exec.
using Chooser = std::function<QString(QWidget* parent)>;
void setChooser(Chooser chooser);  // tests; an empty function restores the dialog
QString chooseFile(QWidget* parent);

QString savedMessage();   // "Excel 文件保存成功!"
QString failedMessage();  // "Excel 文件保存失败!"

// The whole command over any rows: the form gives the caption and parents
// the dialogs; failed, when given, replaces failedMessage() (a form that
// names its own sheet); `print`: how the sheet is set up for printing (the
// report's orientation).
Outcome exportRows(QWidget* form, const QString& companyName, const QStringList& headers, const XlsxExport::RowReader& next,
                   const QString& failed = {}, const XlsxExport::PrintSetup& print = {});
// An open query (see XlsxExport::writeQuery); the last leaveOut fields are
// not written.
Outcome exportQuery(QWidget* form, const QString& companyName, QSqlQuery& dataset, int leaveOut = 0);
// A model, such as a grid's QSqlQueryModel.
Outcome exportModel(QWidget* form, const QString& companyName, QAbstractItemModel& model, int leaveOut = 0);

// Why the last export failed (empty after a success).
QString lastError();

}  // namespace ExportDialog

// The report forms' export: writes the open print query, total row included.
// leaveOut: 0 for reports 01, 12, 15; 2 for 02 (its ordering columns);
// 1 for the others (their trailing key).
ExportDialog::Outcome WriteDatasetToExcel(QWidget* form, const QString& companyName, QSqlQuery& dataset, int leaveOut = 0);
