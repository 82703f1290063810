#pragma once
// The print preview window every report and voucher is shown in: page
// navigation, zoom, 打印 through the system print dialog and 导出PDF.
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
  // Lays out the pages and shows page 1. On failure shows the reason with
  // Dlg::info and returns false.
  bool prepare();
  // Writes the prepared report (preparing it when needed) as a PDF file.
  // On failure shows the reason with Dlg::info and returns false.
  bool exportPdf(const QString& path);

  int pageCount() const;
  int currentPage() const;  // 1-based
  void setCurrentPage(int page);
  double zoom() const;
  QString errorString() const { return report_.errorString(); }
  rpt::Report& report() { return report_; }
  rpt::ReportView* view() const { return view_; }

 public slots:
  void firstPage();
  void prevPage();
  void nextPage();
  void lastPage();
  void zoomFitWidth();
  void zoom100();
  // 打印: the system print dialog, then the chosen pages to the chosen printer.
  void printWithDialog();
  // 导出PDF: asks for a file name, then exportPdf().
  void exportPdfWithDialog();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateControls();

  std::unique_ptr<Ui::FrmPrint> ui_;
  rpt::Report report_;
  rpt::ReportView* view_ = nullptr;
  bool fitWidth_ = true;
};

// Shows a report in TFrmPrint: loads the template, puts companyName into
// memCompanyName and the other memos by name (those the template has), lays
// the report out and shows the window modally. False (after a message) when
// the template or the data cannot be used.
bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos,
                 const QString& companyName, QWidget* parent = nullptr);
// The same with the company name of the running program (UseUnitName).
bool PrintReport(const QString& templateName, rpt::DataSource data, const QMap<QString, QString>& memos = {},
                 QWidget* parent = nullptr);
