/*
 * A print-preview window for a report: PrintReport loads a template into a TFrmPrint, fills its
 * memos and data, lays the pages out with prepare and then runs the window modally. Pages show in
 * a ReportView inside the scroll area, and the label and buttons follow the view's current page
 * and known page count through updateControls. A long report is counted in short slices by a
 * zero-interval single-shot timer while page 1 is already on screen. Page setup lays the report
 * out again on the new paper and restores the old page setup when that fails. Printing and PDF
 * export use the same prepared document.
 */
#include "reports/frmprint.h"

#include <QRegularExpression>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/toolbarkeys.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/textfit.h"
#include "reports/engine/reportview.h"
#include "ui_frmprint.h"

// Points at the most recently constructed window; the destructor clears it only while it still
// points at that window, so destroying an older window leaves a newer one's pointer in place.
TFrmPrint* FrmPrint = nullptr;

TFrmPrint::TFrmPrint(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmPrint>()) {
  ui_->setupUi(this);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setWindowState(windowState() | Qt::WindowMaximized);
  FrmPrint = this;

  view_ = new rpt::ReportView;
  view_->setObjectName(QStringLiteral("viewPage"));
  // zoom_ is a percentage, while the view takes a factor: 100 becomes 1.0.
  view_->setZoom(zoom_ / 100);
  ui_->RMPreview1->setWidget(view_);
  ui_->RMPreview1->setBackgroundRole(QPalette::Dark);

  // activated: also when the text already shown is chosen again (after 放大/缩小).
  connect(ui_->ComboBox1, &QComboBox::activated, this, &TFrmPrint::ComboBox1Change);
  connect(ui_->btnZoomIn, &QToolButton::clicked, this, &TFrmPrint::btnZoomInClick);
  connect(ui_->btnZoomOut, &QToolButton::clicked, this, &TFrmPrint::btnZoomOutClick);
  connect(ui_->btnFirst, &QToolButton::clicked, this, &TFrmPrint::btnFirstClick);
  connect(ui_->btnPrev, &QToolButton::clicked, this, &TFrmPrint::btnPrevClick);
  connect(ui_->btnNext, &QToolButton::clicked, this, &TFrmPrint::btnNextClick);
  connect(ui_->btnLast, &QToolButton::clicked, this, &TFrmPrint::btnLastClick);
  connect(ui_->btnSetup, &QToolButton::clicked, this, &TFrmPrint::btnSetupClick);
  connect(ui_->btnPrint, &QToolButton::clicked, this, &TFrmPrint::btnPrintClick);
  connect(ui_->btnExportPdf, &QToolButton::clicked, this, &TFrmPrint::btnExportPdfClick);
  connect(ui_->btnExit, &QToolButton::clicked, this, &TFrmPrint::btnExitClick);
  connect(view_, &rpt::ReportView::pageChanged, this, [this] { updateControls(); });
  // Single-shot with interval 0: each timeout runs one counting slice once pending events are
  // handled, and countSome starts it again until counting is done, so the window stays responsive.
  countTimer_ = new QTimer(this);
  countTimer_->setSingleShot(true);
  countTimer_->setInterval(0);
  connect(countTimer_, &QTimer::timeout, this, &TFrmPrint::countSome);

  // Every button by its key, shown in its tooltip.
  namespace K = ToolbarKeys;
  const QList<QPair<QToolButton*, unsigned>> keys = {
      {ui_->btnZoomIn, K::ZoomIn},     {ui_->btnZoomOut, K::ZoomOut},   {ui_->btnFirst, K::FirstPage},
      {ui_->btnPrev, K::PreviousPage}, {ui_->btnNext, K::NextPage},     {ui_->btnLast, K::LastPage},
      {ui_->btnSetup, K::PageSetup},   {ui_->btnPrint, K::Print},       {ui_->btnExportPdf, K::Export},
      {ui_->btnExit, K::Exit}};
  for (const auto& k : keys) K::bind(k.first, k.second);
  updateControls();
}

TFrmPrint::~TFrmPrint() {
  if (FrmPrint == this) FrmPrint = nullptr;
}

bool TFrmPrint::loadTemplate(const QString& fileName) {
  // The view is detached before the load, so it holds no pages of the template being replaced,
  // even when the load fails.
  view_->setDocument(nullptr);
  if (!report_.load(fileName)) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  return true;
}

bool TFrmPrint::hasMemo(const QString& name) const { return report_.hasMemo(name); }

void TFrmPrint::setMemoText(const QString& name, const QString& text) { report_.setMemoText(name, text); }

void TFrmPrint::setData(rpt::DataSource data) { report_.setData(std::move(data)); }

// Problems are reported only after the document is shown, so the message appears over the first
// page.
bool TFrmPrint::prepare() {
  if (!report_.prepare()) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  showDocument();
  const QString problems = problemsMessage(report_.document()->problems(false));
  if (!problems.isEmpty()) Dlg::info(problems, this);
  return true;
}

// Lists at most 10 problems, each as page (1-based), field, record in parentheses when there is
// one, the value flattened to one line, and the reason; with 12 problems there are 10 lines plus
// "……共 12 处". Empty when there are none.
QString problemsMessage(const QList<rpt::PlacementProblem>& problems) {
  if (problems.isEmpty()) return QString();
  constexpr int kNamed = 10;
  QStringList lines;
  for (int i = 0; i < problems.size() && i < kNamed; ++i) {
    const rpt::PlacementProblem& p = problems[i];
    QString value = p.text.simplified();
    // A 50-character value shows its first 40 characters followed by "…".
    if (value.size() > 40) value = value.left(40) + QStringLiteral("…");
    // broken is checked before whole, so a problem with both flags set gets the "分行打印" text.
    const QString how = p.broken  ? QStringLiteral("%1 磅字也排不下一行，分行打印").arg(rpt::kShrinkFloor)
                        : p.whole ? QStringLiteral("字小于 %1 磅").arg(rpt::kShrinkFloor)
                                  : QStringLiteral("放不下，打印不完整");
    lines << QStringLiteral("第 %1 页 %2%3：%4（%5）")
                 .arg(p.page + 1)
                 .arg(p.field, p.record.isEmpty() ? QString() : QStringLiteral("（%1）").arg(p.record), value, how);
  }
  if (problems.size() > kNamed) lines << QStringLiteral("……共 %1 处").arg(problems.size());
  return QStringLiteral("下列内容在纸上放不下：\n") + lines.join(QLatin1Char('\n'));
}

namespace {
// How long one slice of the count may hold the window up.
constexpr int kCountSliceMs = 25;
// A report of so many pages at most is counted before page 1 shows; a
// longer one shows page 1 after its own rows and is counted while it is
// on the screen.
constexpr int kCountedAtOnce = 20;
}  // namespace

void TFrmPrint::showDocument() {
  const auto doc = report_.document();
  view_->setDocument(doc);
  // A short report is counted at once; a long one on in slices.
  if (doc && !doc->countFor(kCountSliceMs, kCountedAtOnce)) countTimer_->start();
  else countTimer_->stop();
  view_->countChanged();
  updateControls();
}

// Runs one slice of at most kCountSliceMs; it does nothing once the view has no document or that
// document is fully counted, and it refreshes the label after every slice so the count grows on
// screen.
void TFrmPrint::countSome() {
  const auto doc = view_->document();
  if (!doc || doc->isCounted()) return;
  if (doc->countFor(kCountSliceMs)) view_->countChanged();
  else countTimer_->start();
  updateControls();
}

bool TFrmPrint::exportPdf(const QString& path) {
  // The override cursor needs a QApplication; under a console-only application the export runs
  // without it.
  const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = report_.exportPdf(path);
  if (gui) QApplication::restoreOverrideCursor();
  if (!ok) {
    Dlg::info(report_.errorString(), this);
    return false;
  }
  // When the export left a document other than the one shown, that document is shown; otherwise
  // the view is told its count may have changed.
  if (view_->document() != report_.document()) showDocument();
  else view_->countChanged();
  return true;
}

// For a view not yet fully counted, its pageCount and countChanged are called for their effect
// before the count is read; the result comes from the report once it is prepared.
int TFrmPrint::pageCount() {
  if (!view_->isCounted()) {
    view_->pageCount();
    view_->countChanged();
  }
  return report_.isPrepared() ? report_.pageCount() : view_->pageCount();
}

int TFrmPrint::currentPage() const { return view_->currentPage(); }

void TFrmPrint::setCurrentPage(int page) {
  view_->setCurrentPage(page);
  // The page is shown from its top, whatever position the previous page was scrolled to.
  ui_->RMPreview1->verticalScrollBar()->setValue(0);
}

void TFrmPrint::setZoom(double percent) {
  // The negated comparison also rejects NaN, as well as zero and negative values.
  if (!(percent > 0)) return;
  zoom_ = percent;
  view_->setZoom(percent / 100);
}

void TFrmPrint::firstPage() { setCurrentPage(1); }
void TFrmPrint::prevPage() { setCurrentPage(currentPage() - 1); }
void TFrmPrint::nextPage() { setCurrentPage(currentPage() + 1); }
// Reaching the last page of an uncounted report may take long, hence the wait cursor.
void TFrmPrint::lastPage() {
  if (!view_->isCounted()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setCurrentPage(pageCount());
    QApplication::restoreOverrideCursor();
    return;
  }
  setCurrentPage(view_->pageCount());
}

void TFrmPrint::ComboBox1Change() {
  const QString text = ui_->ComboBox1->currentText();
  // Text that does not parse, such as "100%", gives 0, which setZoom ignores.
  if (!text.isEmpty()) setZoom(text.toDouble());
}

void TFrmPrint::btnZoomInClick() {
  // From 100 the steps are 200 and 400, then no further; from 300 a single step reaches 600.
  if (zoom_ < 400) setZoom(zoom_ * 2);
}

void TFrmPrint::btnZoomOutClick() {
  // From 100 the steps are 50, 25, 12.5 and then 6.25, since 12.5 is still above 10.
  if (zoom_ > 10) setZoom(zoom_ / 2);
}

void TFrmPrint::btnFirstClick() { firstPage(); }
void TFrmPrint::btnPrevClick() { prevPage(); }
void TFrmPrint::btnNextClick() { nextPage(); }
void TFrmPrint::btnLastClick() { lastPage(); }
void TFrmPrint::btnSetupClick() { pageSetupWithDialog(); }
void TFrmPrint::btnPrintClick() { printWithDialog(); }
void TFrmPrint::btnExportPdfClick() { exportPdfWithDialog(); }
void TFrmPrint::btnExitClick() { close(); }

// Until counting ends, the label shows "…" and Last stays enabled even on the last known page,
// because more pages may follow; Setup, Print and Export need at least one known page.
void TFrmPrint::updateControls() {
  const bool counted = view_->isCounted();
  const int count = view_->knownPageCount();  // all of them once counted
  const int page = view_->currentPage();
  ui_->lblPage->setText(QStringLiteral("第 %1 / %2 页").arg(page).arg(counted ? QString::number(count) : QStringLiteral("…")));
  ui_->btnFirst->setEnabled(page > 1);
  ui_->btnPrev->setEnabled(page > 1);
  ui_->btnNext->setEnabled(page < count);
  ui_->btnLast->setEnabled(page < count || !counted);
  ui_->btnSetup->setEnabled(count > 0);
  ui_->btnPrint->setEnabled(count > 0);
  ui_->btnExportPdf->setEnabled(count > 0);
}

namespace {

// The report's paper as the page-setup dialog shows it: its size and
// orientation, and its margins measured from the paper's edges.
QPageLayout pageSetupLayout(const rpt::PageSetup& page) {
  // Full-page mode makes the margins count from the paper's edges rather than from the printable
  // area.
  QPageLayout layout = rpt::pageLayout(page);
  layout.setMode(QPageLayout::FullPageMode);
  layout.setMargins(page.margins);
  return layout;
}

// The paper names templates use, for the sizes the page-setup dialog offers.
QString paperName(const QPageSize& size) {
  switch (size.id()) {
    case QPageSize::A3: return QStringLiteral("A3");
    case QPageSize::A4: return QStringLiteral("A4");
    case QPageSize::A5: return QStringLiteral("A5");
    case QPageSize::B5: return QStringLiteral("B5");
    case QPageSize::Letter: return QStringLiteral("Letter");
    case QPageSize::Legal: return QStringLiteral("Legal");
    default: break;
  }
  // Any other size is named by its millimetres, for example "241x279.4".
  const QSizeF mm = size.size(QPageSize::Millimeter);
  return QStringLiteral("%1x%2").arg(mm.width()).arg(mm.height());
}

// The report's page with what was chosen in the page-setup dialog.
rpt::PageSetup chosenPage(const rpt::PageSetup& old, const QPageLayout& before, const QPageLayout& chosen) {
  rpt::PageSetup page = old;
  const bool landscape = chosen.orientation() == QPageLayout::Landscape;
  if (chosen.pageSize().isEquivalentTo(before.pageSize())) {
    // Same paper: keep its size as the template gives it (a custom size may
    // only be close to the one the dialog shows) and turn it as chosen.
    const bool wide = old.paperSize.width() > old.paperSize.height();
    page.landscape = wide != landscape;
  } else {
    page.paper = paperName(chosen.pageSize());
    page.paperSize = chosen.pageSize().size(QPageSize::Millimeter);
    page.landscape = landscape;
  }
  page.margins = chosen.margins(QPageLayout::Millimeter);
  return page;
}

}  // namespace

// Lays the report out first when needed, because the dialog starts from the template's page;
// nothing changes when the dialog is cancelled or the page is left as it was.
void TFrmPrint::pageSetupWithDialog() {
  if (!report_.isLoaded()) return;
  if (!report_.isPrepared() && !prepare()) return;
  const rpt::PageSetup old = report_.reportTemplate()->page;
  const QPageLayout before = pageSetupLayout(old);
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setPageLayout(before);
  printer.setDocName(QFileInfo(report_.reportTemplate()->fileName()).completeBaseName());
  QPageSetupDialog dlg(&printer, this);
  dlg.setWindowTitle(QStringLiteral("页面设置"));
  if (Modal::exec(&dlg) != QDialog::Accepted) return;

  const rpt::PageSetup page = chosenPage(old, before, printer.pageLayout());
  if (page.samePage(old)) return;
  const QRectF content = page.contentRect();
  // Margins that leave no content area are refused before any layout is attempted.
  if (content.width() <= 0 || content.height() <= 0) {
    Dlg::info(QStringLiteral("页边距超出了纸张大小"), this);
    return;
  }
  // The page number is kept across the new layout; on other paper the same number may hold
  // different content.
  const int page0 = currentPage();
  report_.setPageSetup(page);
  if (!report_.prepare()) {
    report_.setPageSetup(old);  // the pages laid out before stay as they were
    Dlg::info(report_.errorString(), this);
    return;
  }
  showDocument();
  setCurrentPage(page0);
  updateControls();
}

// Placement problems are confirmed before the print dialog opens; the printer is set to the
// report's paper again after the dialog, and a mismatch is confirmed before printing.
void TFrmPrint::printWithDialog() {
  if (!report_.isPrepared() && !prepare()) return;
  const rpt::PageSetup page = report_.reportTemplate()->page;
  QPrinter printer(QPrinter::HighResolution);
  // The dialog opens on the report's paper and orientation.
  rpt::setUpPrinter(&printer, page, nullptr);
  printer.setDocName(QFileInfo(report_.reportTemplate()->fileName()).completeBaseName());
  QPrintDialog dlg(&printer, this);
  dlg.setWindowTitle(QStringLiteral("打印"));
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  dlg.setMinMax(1, report_.pageCount());
  // What cannot be printed whole is said before anything prints.
  const QString problems = problemsMessage(report_.document()->problems());
  if (!problems.isEmpty() &&
      !Dlg::okCancel(problems + QStringLiteral("\n按“确定”仍然打印，按“取消”不打印。"), QStringLiteral("打印"), this))
    return;
  if (Modal::exec(&dlg) != QDialog::Accepted) return;
  // A page range with from 3 and to 0 on a 12-page report prints pages 3 to 12; otherwise every
  // page prints, or only the current page when that was chosen.
  int from = 1, to = report_.pageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage() > 0 ? printer.toPage() : to;
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = currentPage();
  }
  // The chosen printer gets the report's paper again (choosing a printer in
  // the dialog gives it the driver's default); where it cannot take the page
  // as it is, the user decides before anything prints.
  QString why;
  rpt::PrintScale scale = rpt::PrintScale::AsIs;
  const bool setUp = rpt::setUpPrinter(&printer, page, &why);
  const rpt::PrinterFit fit = rpt::printerFit(&printer, page);
  // Without the report's paper, the only way left to print is to shrink it to the printer's paper.
  if (!setUp || !fit.paperOffered) {
    const QString offered = fit.offered.isEmpty() ? QStringLiteral("（未知）") : fit.offered.join(QStringLiteral("、"));
    if (!Dlg::okCancel(QStringLiteral("打印机“%1”没有报表所用的纸张 %2，它提供的纸张：%3。\n"
                                      "按“确定”缩小到打印机的纸张上打印，按“取消”不打印。")
                           .arg(printer.printerName(), fit.paper, offered),
                       QStringLiteral("打印"), this))
      return;
    scale = rpt::PrintScale::FitToPaper;
  } else if (!fit.marginsInside) {
    const QMarginsF& hw = fit.printerMargins;
    if (!Dlg::okCancel(QStringLiteral("报表的页边距小于打印机“%1”不能打印的页边（左 %2、上 %3、右 %4、下 %5 毫米），"
                                      "按原尺寸打印会裁掉页边的内容。\n"
                                      "按“确定”缩小到可打印的范围内打印，按“取消”不打印。")
                           .arg(printer.printerName())
                           .arg(hw.left(), 0, 'f', 1)
                           .arg(hw.top(), 0, 'f', 1)
                           .arg(hw.right(), 0, 'f', 1)
                           .arg(hw.bottom(), 0, 'f', 1),
                       QStringLiteral("打印"), this))
      return;
    scale = rpt::PrintScale::FitToPaper;
  }
  if (!report_.print(&printer, from, to, scale)) Dlg::info(report_.errorString(), this);
}

void TFrmPrint::exportPdfWithDialog() {
  if (!report_.isLoaded()) return;
  // The dialog opens in the Documents folder, or in the home folder when there is none, on the
  // template's base name with ".pdf".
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
  // ".pdf" is added only when the name has no suffix: "月报" becomes "月报.pdf", while "a.b" stays
  // "a.b".
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  if (exportPdf(path)) Dlg::info(QStringLiteral("已导出PDF文件：%1").arg(QDir::toNativeSeparators(path)), this);
}

// Returns false, and the window is never shown, when the template fails to load, a memo field's
// text is refused or the layout fails; otherwise it returns true after the window closes.
bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos,
                 const QString& companyName, QWidget* parent, const QMap<QString, QString>& memoFields) {
  TFrmPrint frm(parent);
  if (!frm.loadTemplate(templateName)) return false;
  // Columns numbered beyond the template's (memCaption12 where it stops at
  // 11): every numbered series spread over its width to hold them all.
  QStringList prefixes;
  {
    // Splits a trailing number off a key: "memCaption12" gives prefix "memCaption" and number 12;
    // a prefix counts only if the template has its memo numbered 0.
    static const QRegularExpression numbered(QStringLiteral("^(.*\\D)(\\d+)$"));
    int count = 0;
    for (const QStringList& keys : {memos.keys(), memoFields.keys()})
      for (const QString& key : keys) {
        const QRegularExpressionMatch m = numbered.match(key);
        if (!m.hasMatch() || !frm.hasMemo(m.captured(1) + QLatin1Char('0'))) continue;
        if (!prefixes.contains(m.captured(1))) prefixes << m.captured(1);
        // count is one past the highest number: keys up to memCaption12 give 13.
        count = qMax(count, m.captured(2).toInt() + 1);
      }
    if (!prefixes.isEmpty()) frm.report().spreadMemoSeries(prefixes, count);
  }
  const QString company = QStringLiteral("memCompanyName");
  if (frm.hasMemo(company)) frm.setMemoText(company, companyName.trimmed());
  for (auto it = memos.constBegin(); it != memos.constEnd(); ++it)
    if (frm.hasMemo(it.key())) frm.setMemoText(it.key(), it.value());
  for (auto it = memoFields.constBegin(); it != memoFields.constEnd(); ++it)
    if (frm.hasMemo(it.key()) && !frm.report().setMemoTemplateText(it.key(), it.value())) {
      // The window is not shown yet, so the error goes to the parent.
      Dlg::info(frm.errorString(), parent);
      return false;
    }
  frm.setData(std::move(data));
  // Numbered amount columns too narrow for their figures go on over a
  // further page of columns.
  if (!prefixes.isEmpty()) frm.report().pageMemoSeries(prefixes);
  if (!frm.prepare()) return false;
  // Blocks until the preview window is closed.
  Modal::exec(&frm);
  return true;
}
