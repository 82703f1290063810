#pragma once
// The print preview window every report and voucher is shown in ("打印预览",
// maximised): a tool bar with the zoom list (25/50/100/200 per cent), 放大
// and 缩小, page navigation, 设置 (page setup, then the report is laid out
// again), 打印 through the system print dialog, 导出PDF and 退出, above the
// page view.
//
//   TFrmPrint frm(this);
//   if (!frm.loadTemplate(QStringLiteral("车辆加油记录单.rmf"))) return;
//   if (frm.hasMemo(QStringLiteral("memCompanyName"))) frm.setMemoText(QStringLiteral("memCompanyName"), unit);
//   frm.setData(query);
//   if (frm.prepare()) Modal::exec(&frm);
#include <QDialog>
#include <QMap>
#include <QString>
#include <memory>

#include "reports/engine/report.h"

class QTimer;

namespace Ui {
class FrmPrint;
}
namespace rpt {
class ReportView;
}

class TFrmPrint : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPrint(QWidget* parent = nullptr);
  ~TFrmPrint() override;

  // A name under rpt/ beside the program, or an absolute path. On failure
  // shows the reason with Dlg::info and returns false.
  bool loadTemplate(const QString& fileName);
  bool hasMemo(const QString& name) const;
  // Fills a named memo (when the template has one); shown as given.
  void setMemoText(const QString& name, const QString& text);
  void setData(rpt::DataSource data);
  // Lays out page 1 and shows it; the pages are counted a slice at a time
  // while the window waits for input (the label shows "…" for the count
  // until then). On failure shows the reason with Dlg::info and returns false.
  // A value the paper cannot show whole at a legible size is named first
  // (problemsMessage()).
  bool prepare();
  // Writes the prepared report (preparing it when needed) as a PDF file.
  // On failure shows the reason with Dlg::info and returns false.
  bool exportPdf(const QString& path);

  // Counts the pages when the count is not done yet.
  int pageCount();
  int currentPage() const;  // 1-based
  void setCurrentPage(int page);
  // Per cent of the real size (100 at the start).
  double zoom() const { return zoom_; }
  void setZoom(double percent);
  QString errorString() const { return report_.errorString(); }
  rpt::Report& report() { return report_; }
  rpt::ReportView* view() const { return view_; }

 public slots:
  void firstPage();
  void prevPage();
  void nextPage();
  void lastPage();
  // 设置: the page-setup dialog on a printer set up like the report's page;
  // on OK the chosen paper, orientation and margins become the report's and
  // it is laid out again (staying on the current page where it still exists).
  void pageSetupWithDialog();
  // 打印: the system print dialog, then the chosen pages to the chosen printer.
  void printWithDialog();
  // 导出PDF: asks for a file name, then exportPdf().
  void exportPdfWithDialog();

  // The tool bar's handlers.
  void ComboBox1Change();  // the chosen zoom, when one is chosen
  void btnZoomInClick();   // doubles the zoom while it is below 400
  void btnZoomOutClick();  // halves the zoom while it is above 10
  void btnFirstClick();
  void btnPrevClick();
  void btnNextClick();
  void btnLastClick();
  void btnSetupClick();
  void btnPrintClick();
  void btnExportPdfClick();
  void btnExitClick();

 private:
  void updateControls();
  void showDocument();  // the report's current pages in the view, counting them on
  void countSome();     // one slice of the count

  QTimer* countTimer_ = nullptr;

  std::unique_ptr<Ui::FrmPrint> ui_;
  rpt::Report report_;
  rpt::ReportView* view_ = nullptr;
  double zoom_ = 100;  // per cent
};

// The message naming the values a report cannot print whole at a legible
// size (empty when there are none): which field of which record, and the value.
QString problemsMessage(const QList<rpt::PlacementProblem>& problems);

// The print preview window while one exists (the last one opened).
extern TFrmPrint* FrmPrint;

// Shows a report in TFrmPrint: loads the template, puts companyName into
// memCompanyName and the other memos by name (those the template has), lays
// the report out and shows the window modally. False (after a message) when
// the template or the data cannot be used.
// memoFields: memos whose new text is template text, read with its field
// references ("[\"金额\"]").
bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos,
                 const QString& companyName, QWidget* parent = nullptr,
                 const QMap<QString, QString>& memoFields = {});
