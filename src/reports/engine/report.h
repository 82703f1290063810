#pragma once
// A report to be shown, printed or saved: template + named memo texts +
// data rows, laid out into pages by prepare(). Messages are returned, not
// shown; the print preview window shows them.
#include <QHash>
#include <QString>
#include <memory>

#include "reports/engine/reportlayout.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/reporttemplate.h"
#include "reports/engine/rowsource.h"

class QPrinter;

namespace rpt {

// pt: the least size a figure of a numbered series (the cost statistics'
// amounts) is printed at; narrower columns go on over a further page.
inline constexpr double kLegibleFigure = 6.0;

class Report {
 public:
  Report() = default;

  // The file a template name stands for: an absolute path as it is, else
  // a name under the program's rpt/ folder.
  static QString templatePath(const QString& fileName);

  // Reads the template; false with errorString() when missing or broken.
  bool load(const QString& fileName);
  bool isLoaded() const { return tpl_ != nullptr; }
  std::shared_ptr<const ReportTemplate> reportTemplate() const { return tpl_; }

  // Named memos: the text set here is shown as it is, in place of the
  // template's text. Setting a memo the template does not have does nothing
  // and returns false.
  bool hasMemo(const QString& name) const;
  bool setMemoText(const QString& name, const QString& text);
  // Replaces a named memo's template text: field references in it are read
  // as in the template ("[金额]", "[\"金额\"]"). False when the template has
  // no such memo or the text is malformed (errorString()).
  bool setMemoTemplateText(const QString& name, const QString& text);

  // A row of columns the program fills by number (memCaption0, memData0,
  // memCaption1, ...): when the data has more columns than the template has
  // memos, the series are laid out again over the same width, `count` memos
  // each, the last memo of a series copied for the ones it lacks. A value too
  // wide for its narrower box then shrinks (see textfit.h). When the
  // template has more memos than `count`, those beyond are not printed (no
  // empty framed columns after the last). Prefixes the template has no memo
  // "<prefix>0" of are passed over.
  void spreadMemoSeries(const QStringList& prefixes, int count);

  // After setData() and the memos' texts: where the numbered data memos
  // (a series of `prefixes` in the data band, each showing one field)
  // cannot hold their widest figures at kLegibleFigure points, the columns
  // go on over further pages of columns, as a spreadsheet prints a wide
  // sheet: every row is printed once per page of columns, with the memos
  // left of the series (the plate) repeated and the series' captions (its
  // memos in the column header) naming that page's columns; the last page
  // shows the last columns, so that no slot is empty. The column
  // header grows so that the captions keep the memo's own size. Needs rows
  // that can be read again; does nothing without such a series.
  void pageMemoSeries(const QStringList& prefixes);

  void setData(DataSource data);

  // Replaces the page setup of the loaded template (paper, orientation,
  // margins); the next prepare() lays the report out on the new page.
  void setPageSetup(const PageSetup& page);

  // Checks the template against the data and lays out page 1; further
  // pages are laid out when they are asked for. False with errorString()
  // on failure. Preparing again reads the rows again from the start.
  bool prepare();
  bool isPrepared() const { return doc_ != nullptr && !dirty_ && !pageChanged_; }
  std::shared_ptr<const ReportDocument> document() const { return doc_; }
  // Counts the pages when they are not counted yet.
  int pageCount() const { return doc_ ? doc_->pageCount() : 0; }

  // Writes the report as PDF (preparing it first when needed), page by
  // page straight to the file.
  bool exportPdf(const QString& path, int partsFrom = kPdfPartsFrom);
  // Prints pages from..to (1-based, inclusive; 0 = the last page) on the
  // template's paper and orientation, which it gives the printer itself
  // (setUpPrinter); FitToPaper shrinks the page onto the printer's paper.
  bool print(QPrinter* printer, int fromPage = 1, int toPage = 0, PrintScale scale = PrintScale::AsIs);

  QString errorString() const { return error_; }

 private:
  bool ensurePrepared();

  std::shared_ptr<const ReportTemplate> tpl_;
  QHash<QString, QString> memoTexts_;  // lower-case name -> text
  DataSource data_;
  std::shared_ptr<const ReportDocument> doc_;
  PageSetup docPage_;         // the page doc_ was laid out on
  bool pageChanged_ = false;  // the template's page differs from docPage_
  bool dirty_ = true;
  QString error_;
};

}  // namespace rpt
