/*
 * Wraps an rpt::Report and an rpt::ReportView that sits inside the scroll area. The report loads a
 * template, takes memo text and data, and lays out pages; the view shows whatever document the
 * report last produced. Callers go loadTemplate, then setMemoText and setData, then prepare;
 * prepare, and exportPdf when it prepares, hand the document to the view. fitWidth_ is shared by
 * the zoom buttons, prepare, exportPdf and the viewport resize filter, so fit-width keeps
 * following the viewport width until 100% is chosen. updateControls reads only the view's page
 * state and runs on every pageChanged; PrintReport runs the whole sequence and shows the window
 * modally.
 */
#include "shell/frmprint.h"

#include "shell/dm.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>

#include "platform/dialogs.h"
#include "platform/modal.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/reportview.h"
#include "ui_frmprint.h"

TFrmPrint::TFrmPrint(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmPrint>()) {
  ui_->setupUi(this);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

  // Created without a parent; setWidget below reparents it to the scroll area, which then owns and
  // deletes it.
  view_ = new rpt::ReportView;
  view_->setObjectName(QStringLiteral("viewPage"));
  ui_->scrPreview->setWidget(view_);
  ui_->scrPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui_->scrPreview->setBackgroundRole(QPalette::Dark);
  // The viewport is watched so that a resize can recompute the fit-width zoom in eventFilter.
  ui_->scrPreview->viewport()->installEventFilter(this);
  // Matches the initial fitWidth_ = true, so the checked button and the zoom mode agree from the
  // start.
  ui_->btnFitWidth->setChecked(true);

  connect(ui_->btnFirst, &QToolButton::clicked, this, &TFrmPrint::firstPage);
  connect(ui_->btnPrev, &QToolButton::clicked, this, &TFrmPrint::prevPage);
  connect(ui_->btnNext, &QToolButton::clicked, this, &TFrmPrint::nextPage);
  connect(ui_->btnLast, &QToolButton::clicked, this, &TFrmPrint::lastPage);
  connect(ui_->btnFitWidth, &QToolButton::clicked, this, &TFrmPrint::zoomFitWidth);
  connect(ui_->btnZoom100, &QToolButton::clicked, this, &TFrmPrint::zoom100);
  connect(ui_->btnPrint, &QPushButton::clicked, this, &TFrmPrint::printWithDialog);
  connect(ui_->btnExportPdf, &QPushButton::clicked, this, &TFrmPrint::exportPdfWithDialog);
  // Keeps the page label and the navigation buttons in step with the view, whether the page was
  // changed by a button, a shortcut or setCurrentPage.
  connect(view_, &rpt::ReportView::pageChanged, this, [this] { updateControls(); });

  new QShortcut(QKeySequence(Qt::Key_PageDown), this, this, &TFrmPrint::nextPage);
  new QShortcut(QKeySequence(Qt::Key_PageUp), this, this, &TFrmPrint::prevPage);
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, this, &TFrmPrint::firstPage);
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, this, &TFrmPrint::lastPage);
  new QShortcut(QKeySequence::Print, this, this, &TFrmPrint::printWithDialog);
  // Run once so the buttons reflect the view before any report has been prepared.
  updateControls();
}

TFrmPrint::~TFrmPrint() = default;

bool TFrmPrint::loadTemplate(const QString& fileName) {
  // Detached first, so the view no longer shows pages of a previous template while the report
  // reloads or after the load fails.
  view_->setDocument(nullptr);
  if (!report_.load(fileName)) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  // The title uses the name without its folder and last suffix: "rpt/车辆加油记录单.rmf" gives "打印预览 -
  // 车辆加油记录单".
  setWindowTitle(QStringLiteral("打印预览 - %1").arg(QFileInfo(fileName).completeBaseName()));
  return true;
}

bool TFrmPrint::hasMemo(const QString& name) const { return report_.hasMemo(name); }

void TFrmPrint::setMemoText(const QString& name, const QString& text) { report_.setMemoText(name, text); }

void TFrmPrint::setData(rpt::DataSource data) { report_.setData(std::move(data)); }

bool TFrmPrint::prepare() {
  if (!report_.prepare()) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  view_->setDocument(report_.document());
  // A new document can have a different page width, so fit-width is recomputed; in 100% mode the
  // zoom stays at 1.0.
  if (fitWidth_) zoomFitWidth();
  updateControls();
  return true;
}

bool TFrmPrint::exportPdf(const QString& path) {
  if (!report_.exportPdf(path)) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  // report_.exportPdf may have prepared the report itself, giving a document the view does not
  // show yet; it is attached and refitted only then.
  if (view_->document() != report_.document()) {
    view_->setDocument(report_.document());
    if (fitWidth_) zoomFitWidth();
  }
  return true;
}

// Before prepare, the report has no page count of its own, so the view's count is used.
int TFrmPrint::pageCount() const { return report_.isPrepared() ? report_.pageCount() : view_->pageCount(); }

int TFrmPrint::currentPage() const { return view_->currentPage(); }

void TFrmPrint::setCurrentPage(int page) {
  view_->setCurrentPage(page);
  // Each page change scrolls back to the top so the new page is seen from its start.
  ui_->scrPreview->verticalScrollBar()->setValue(0);
}

double TFrmPrint::zoom() const { return view_->zoom(); }

void TFrmPrint::firstPage() { setCurrentPage(1); }
void TFrmPrint::prevPage() { setCurrentPage(currentPage() - 1); }
void TFrmPrint::nextPage() { setCurrentPage(currentPage() + 1); }
// Uses the view's count, the same one updateControls shows in the label.
void TFrmPrint::lastPage() { setCurrentPage(view_->pageCount()); }

void TFrmPrint::zoomFitWidth() {
  fitWidth_ = true;
  ui_->btnFitWidth->setChecked(true);
  view_->setZoom(view_->zoomToFitWidth(ui_->scrPreview->viewport()->width()));
}

void TFrmPrint::zoom100() {
  fitWidth_ = false;
  ui_->btnZoom100->setChecked(true);
  view_->setZoom(1.0);
}

// Resizes only change the zoom in fit-width mode; the event is always passed on, so the viewport
// still handles it.
bool TFrmPrint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->scrPreview->viewport() && event->type() == QEvent::Resize && fitWidth_)
    view_->setZoom(view_->zoomToFitWidth(ui_->scrPreview->viewport()->width()));
  return QDialog::eventFilter(watched, event);
}

// With page 1 of 3, 首页 and 上一页 are disabled and 下一页 and 末页 enabled; with no pages, 打印 and 导出PDF
// are disabled too.
void TFrmPrint::updateControls() {
  const int count = view_->pageCount();
  const int page = view_->currentPage();
  ui_->lblPage->setText(QStringLiteral("第 %1 / %2 页").arg(page).arg(count));
  ui_->btnFirst->setEnabled(page > 1);
  ui_->btnPrev->setEnabled(page > 1);
  ui_->btnNext->setEnabled(page < count);
  ui_->btnLast->setEnabled(page < count);
  ui_->btnPrint->setEnabled(count > 0);
  ui_->btnExportPdf->setEnabled(count > 0);
}

void TFrmPrint::printWithDialog() {
  // Prepares on demand; a failed prepare has already shown its message.
  if (!report_.isPrepared() && !prepare()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(rpt::pageLayout(report_.reportTemplate()->page));
  printer.setDocName(QFileInfo(report_.reportTemplate()->fileName()).completeBaseName());
  QPrintDialog dlg(&printer, this);
  dlg.setWindowTitle(QStringLiteral("打印"));
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  // The page range the dialog offers is limited to 1 through the prepared page count.
  dlg.setMinMax(1, report_.pageCount());
  if (Modal::exec(&dlg) != QDialog::Accepted) return;
  // Default is every page. For a range, a "to" of 0 means to the end: from 2 with to 0 on a 5-page
  // report prints 2 to 5. 当前页 prints only the page shown.
  int from = 1, to = report_.pageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage() > 0 ? printer.toPage() : to;
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = currentPage();
  }
  if (!report_.print(&printer, from, to)) Dlg::info(report_.errorString(), this);
}

void TFrmPrint::exportPdfWithDialog() {
  // The default file name comes from the loaded template's name, so nothing is offered before a
  // template is loaded.
  if (!report_.isLoaded()) return;
  // The dialog starts in the user's documents folder, or the home folder when there is none.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  const QString base = QFileInfo(report_.reportTemplate()->fileName()).completeBaseName();
  QFileDialog dlg(this, QStringLiteral("导出PDF"), QDir(dir).filePath(base + QStringLiteral(".pdf")),
                  QStringLiteral("PDF 文件 (*.pdf)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("pdf"));
  if (Modal::exec(&dlg) != QDialog::Accepted) return;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return;
  QString path = files.first();
  // A name typed without a suffix gets ".pdf": "月报" becomes "月报.pdf"; a name with any other suffix
  // is kept as typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  if (exportPdf(path)) Dlg::info(QStringLiteral("已导出PDF文件：%1").arg(QDir::toNativeSeparators(path)), this);
}

// companyName is set before the loop, so an entry for "memCompanyName" in memos replaces it. Memos
// the template lacks are skipped silently.
bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos,
                 const QString& companyName, QWidget* parent) {
  TFrmPrint frm(parent);
  if (!frm.loadTemplate(templateName)) return false;
  const QString company = QStringLiteral("memCompanyName");
  if (frm.hasMemo(company)) frm.setMemoText(company, companyName);
  for (auto it = memos.constBegin(); it != memos.constEnd(); ++it)
    if (frm.hasMemo(it.key())) frm.setMemoText(it.key(), it.value());
  frm.setData(std::move(data));
  if (!frm.prepare()) return false;
  // The result of the window is not looked at: true means the report was shown, not that it was
  // printed or exported.
  Modal::exec(&frm);
  return true;
}

bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos,
                 QWidget* parent) {
  return PrintReport(templateName, std::move(data), memos, UseUnitName, parent);
}
