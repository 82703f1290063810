#pragma once
// The one paint path of the reports: the same page painting serves the
// preview, the printer and PDF files.
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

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

class PageRenderer {
 public:
  explicit PageRenderer(const ReportDocument& doc);
  // Paints page `index` (0-based). The painter's origin is the paper's
  // top-left corner; one painter unit is one device pixel at the device's
  // logical resolution (scale the painter to zoom).
  void paint(QPainter& painter, int index) const;
  const QList<QFont>& fonts() const { return fonts_; }

 private:
  const ReportDocument& doc_;
  QList<QFont> fonts_;  // per template object
};

// Writes the whole report as a PDF file. False with a message on failure.
bool writePdf(const ReportDocument& doc, const QString& path, QString* error);
// Prints pages from..to (1-based, inclusive; 0 = to the last page).
bool printDocument(const ReportDocument& doc, QPrinter* printer, int fromPage, int toPage, QString* error);

// Text extraction from our PDFs: Qt names each glyph in a font's ToUnicode
// map by the lowest code point that uses it, so CJK ideographs whose glyph
// a radical shares (车 and ⻋) read back as the radical. Rewrites such
// entries to the ideograph, in place and without changing the file's length.
// Returns the number of entries changed.
int fixToUnicodeMaps(QByteArray* pdf, const QList<QFont>& fonts);

}  // namespace rpt
