/*
 * Runs the export command around the sheet writer. It clears the last error and asks for a file
 * name through the replaceable chooser. It then adds the extension and builds the title, writes
 * under a wait cursor and reports the outcome in a message box. The query and model entry points
 * first count the rows and refuse an oversized set before the dialog opens. The chooser and the
 * last error text are function-local statics shared by every call.
 */
#include "reports/export/exportdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QSqlQuery>

#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace ExportDialog {
namespace {

// The chooser stays empty until setChooser gives one, and chooseFile falls back to the save dialog
// while it is empty.
Chooser& chooser() {
  static Chooser c;
  return c;
}

QString& lastErrorText() {
  static QString e;
  return e;
}

QString defaultChoose(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // an existing file is replaced without asking
  // A rejected dialog, or one that returns no selection, gives an empty name, which run treats as
  // Cancelled.
  if (Modal::exec(&dialog) != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

// Writes with the chosen name; the message tells the outcome.
// failed: the form's own text for a failed write (empty: failedMessage()).
Outcome run(QWidget* form, const QString& companyName,
            const std::function<bool(const QString& file, const QString& title, QString* error)>& write,
            const QString& failed = {}) {
  lastErrorText().clear();
  const QString chosen = chooseFile(form);
  // A name made only of blanks counts as a cancel too: nothing is written and no message is shown.
  if (chosen.trimmed().isEmpty()) return Outcome::Cancelled;
  const QString file = XlsxExport::targetFileName(chosen);
  const QString title = XlsxExport::title(companyName, form ? form->windowTitle() : QString());
  QString error;
  bool ok;
  {
    // The cursor is only touched when the application is a QApplication, so a run under a plain
    // QCoreApplication still writes without a GUI.
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
    ok = write(file, title, &error);
    if (gui) QApplication::restoreOverrideCursor();
  }
  if (!ok) {
    // Kept for lastError(); after a success it stays as cleared at the start of the run.
    lastErrorText() = error;
    Dlg::info(failed.isEmpty() ? failedMessage() : failed, form);
    return Outcome::Failed;
  }
  Dlg::info(savedMessage(), form);
  return Outcome::Saved;
}

}  // namespace

void setChooser(Chooser c) { chooser() = std::move(c); }

QString chooseFile(QWidget* parent) {
  if (chooser()) return chooser()(parent);
  return defaultChoose(parent);
}

QString savedMessage() { return QStringLiteral("Excel 文件保存成功!"); }
QString failedMessage() { return QStringLiteral("Excel 文件保存失败!"); }
QString lastError() { return lastErrorText(); }

Outcome exportRows(QWidget* form, const QString& companyName, const QStringList& headers, const XlsxExport::RowReader& next,
                   const QString& failed, const XlsxExport::PrintSetup& print) {
  return run(
      form, companyName,
      [&](const QString& file, const QString& title, QString* error) {
        return XlsxExport::write(file, title, headers, next, error, print);
      },
      failed);
}

namespace {
// Refuses, before anything is asked or written, more rows than a sheet holds.
bool refuseTooMany(QWidget* form, qint64 rows) {
  const QString message = XlsxExport::tooManyRowsMessage(rows);
  if (message.isEmpty()) return false;
  lastErrorText() = message;
  Dlg::info(message, form);
  return true;
}
}  // namespace

Outcome exportQuery(QWidget* form, const QString& companyName, QSqlQuery& dataset, int leaveOut) {
  lastErrorText().clear();
  // The error is cleared here as well because a refusal returns before run would clear it.
  // Counting may read the whole query and leaves it where it stood.
  if (refuseTooMany(form, XlsxExport::countRows(dataset))) return Outcome::TooManyRows;
  return run(form, companyName, [&](const QString& file, const QString& title, QString* error) {
    return XlsxExport::writeQuery(file, title, dataset, leaveOut, error);
  });
}

Outcome exportModel(QWidget* form, const QString& companyName, QAbstractItemModel& model, int leaveOut) {
  lastErrorText().clear();
  if (refuseTooMany(form, XlsxExport::countRows(model))) return Outcome::TooManyRows;
  return run(form, companyName, [&](const QString& file, const QString& title, QString* error) {
    return XlsxExport::writeModel(file, title, model, leaveOut, error);
  });
}

}  // namespace ExportDialog

ExportDialog::Outcome WriteDatasetToExcel(QWidget* form, const QString& companyName, QSqlQuery& dataset, int leaveOut) {
  return ExportDialog::exportQuery(form, companyName, dataset, leaveOut);
}
