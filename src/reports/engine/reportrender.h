#pragma once
// The one paint path of the reports: the same page painting serves the
// preview, the printer and PDF files.
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <memory>

#include "reports/engine/reportlayout.h"

class QPainter;
class QPrinter;

namespace rpt {

// The families a template font is drawn with: the family itself when it is
// installed, then a CJK face of the same kind ("宋体"/SimSun -> Noto Serif
// CJK SC, "黑体"/SimHei/"微软雅黑" -> Noto Sans CJK SC), then further fallbacks.
QStringList fontFamilies(const QString& family);
QFont makeFont(const FontSpec& spec);

// Paper size and orientation of a template, without printer margins.
QPageLayout pageLayout(const PageSetup& setup);

// A memo whose text did not fit its box on a painted page even at the
// smallest size it may shrink to: the text is clipped to the box, so part
// of it is missing from the page.
struct CutCell {
  int page = 0;        // 0-based
  qint32 object = 0;   // index into ReportTemplate::objects
  int line = 0;        // the template line of the memo
  QString text;        // the text as it was to be shown
  QSizeF need;         // mm the text takes (one line: its advance and height)
  QSizeF room;         // mm the box offers inside its padding
};

class TextMeasure;

class PageRenderer {
 public:
  // The fonts are resolved once here, for every page painted after.
  // waitForCount false: a page count not yet known shows as "…" instead
  // of being counted first (the preview, while the count goes on).
  explicit PageRenderer(const ReportDocument& doc, bool waitForCount = true);
  ~PageRenderer();
  // Paints page `index` (0-based), laying it out when needed. The
  // painter's origin is the paper's top-left corner; one painter unit is
  // one device pixel at the device's logical resolution (scale the painter
  // to zoom). False when the page cannot be laid out.
  bool paint(QPainter& painter, int index) const;
  // Paints a page laid out before as page `index`. With setTotalPages the
  // document is not consulted while painting, so that pages can be painted
  // in another thread while the document lays out the next ones.
  void paintPage(QPainter& painter, const Page& page, int index) const;
  void setTotalPages(int pages) { totalPages_ = pages; }
  // The distinct fonts of the template.
  const QList<QFont>& fonts() const { return fonts_; }
  // The cells cut on the pages painted so far (the first kMaxCutCells of
  // them; cutCellCount() counts them all).
  static constexpr int kMaxCutCells = 200;
  QList<CutCell> cutCells() const { return cut_; }
  qint64 cutCellCount() const { return cutCount_; }

 private:
  struct Metrics;
  QString text(const DrawItem& item, int index) const;

  const ReportDocument& doc_;
  bool waitForCount_;
  int totalPages_ = -1;
  QList<QFont> fonts_;     // distinct fonts
  QList<int> fontOf_;      // per template object: index into fonts_
  std::unique_ptr<Metrics> metrics_;  // per font, for the device last painted on
  std::unique_ptr<TextMeasure> measure_;  // where text breaks and how small it is drawn
  mutable QList<CutCell> cut_;
  mutable qint64 cutCount_ = 0;
};

// From this many pages on, a PDF is painted by a few threads at once, each
// into a part of its own, and the parts are joined (more memory for the
// threads' fonts, a fraction of the time).
inline constexpr int kPdfPartsFrom = 5000;

// Keeps freed memory in the process's heap instead of handing it back to the
// system after every page (once per process; the PDF and print paths call it).
void keepHeapAcrossPages();

// Writes the whole report as a PDF file, page by page straight to the file
// (an older file of that name stays until the new one is complete). False
// with a message on failure.
bool writePdf(const ReportDocument& doc, const QString& path, QString* error, int partsFrom = kPdfPartsFrom);
// ---- printers ----------------------------------------------------------

// Gives the printer the template's paper size and orientation, each setter's
// result checked (not through one page layout with margins, which a printer
// with hardware margins refuses whole), and prints on the full page: the
// template's own margins place the page inside the printable area. False
// with a message when the printer does not take them.
bool setUpPrinter(QPrinter* printer, const PageSetup& page, QString* error);

// How a report's page meets a printer set up by setUpPrinter().
struct PrinterFit {
  bool paperOffered = true;   // the printer offers the template's paper
  bool marginsInside = true;  // every template margin is at least the printer's
  QString paper;              // the template's paper, e.g. "A4 横向（297 x 210 毫米）"
  QStringList offered;        // names of the papers the printer offers
  QMarginsF printerMargins;   // mm: what the printer cannot print on, at this orientation
  bool fits() const { return paperOffered && marginsInside; }
};
PrinterFit printerFit(QPrinter* printer, const PageSetup& page);

enum class PrintScale {
  AsIs,        // the template's paper, size 1:1
  FitToPaper,  // the printer's paper (its own when it lacks the template's),
               // the page shrunk to its printable area and centred
};

// Prints pages from..to (1-based, inclusive; 0 = to the last page) after
// setUpPrinter(). A job for a CUPS printer is written as PDF here, its text
// maps mended as in writePdf(), and handed to the print server with the
// printer's options (copies, collation, sides, the dialog's options).
bool printDocument(const ReportDocument& doc, QPrinter* printer, int fromPage, int toPage, QString* error,
                   PrintScale scale = PrintScale::AsIs);

// Text extraction from our PDFs: Qt names each glyph in a font's ToUnicode
// map by the lowest code point that uses it, so CJK ideographs whose glyph
// a radical shares (车 and ⻋) read back as the radical. Rewrites such
// entries to the ideograph, in place and without changing the file's length.
// Returns the number of entries changed.
int fixToUnicodeMaps(QByteArray* pdf, const QList<QFont>& fonts);

}  // namespace rpt
