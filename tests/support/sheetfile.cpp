/*
 * Reads an exported workbook back with no spreadsheet library. part pulls one XML member out of
 * the zip with libzip. print matches the first sheet and the workbook against regular expressions
 * for page setup, print titles and column widths. cellFormat finds a cell's style index and
 * follows it through styles.xml to a number format and wrap flag. fitScale works from a Print
 * alone, turning column widths into pixels to compare with the printable A4 width. A missing part
 * leaves the results at their defaults (ok and found false).
 */
#include "sheetfile.h"

#include <zip.h>

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace SheetFile {

QByteArray part(const QString& file, const QString& name) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
  if (!z) return {};
  QByteArray out;
  zip_stat_t st;
  const QByteArray entry = name.toUtf8();
  // The size must be known to allocate the buffer. A missing entry, an unknown size or a short
  // read all give an empty array, the same as an absent part.
  if (zip_stat(z, entry.constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    if (zip_file_t* f = zip_fopen(z, entry.constData(), 0)) {
      out.resize(qsizetype(st.size));
      if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
      zip_fclose(f);
    }
  }
  // Once the open succeeded, the archive is closed on every path.
  zip_close(z);
  return out;
}

Print print(const QString& file) {
  Print p;
  const QString sheet = QString::fromUtf8(part(file, QStringLiteral("xl/worksheets/sheet1.xml")));
  const QString book = QString::fromUtf8(part(file, QStringLiteral("xl/workbook.xml")));
  if (sheet.isEmpty() || book.isEmpty()) return p;
  p.ok = true;
  // fitToPage sits on pageSetUpPr, not on pageSetup, so it is searched for in the whole sheet.
  p.fitToPage = sheet.contains(QLatin1String("fitToPage=\"1\""));
  static const QRegularExpression setupRe(QStringLiteral("<pageSetup ([^>]*)/>"));
  // Only the first pageSetup element is read, and only its self-closing form; attr searches its
  // attribute text.
  const QString setup = setupRe.match(sheet).captured(1);
  const auto attr = [&setup](const char* name, int fallback) {
    // \b keeps "scale" from matching the tail of a longer attribute name.
    const QRegularExpression re(QStringLiteral("\\b%1=\"(\\d+)\"").arg(QLatin1String(name)));
    const QRegularExpressionMatch m = re.match(setup);
    return m.hasMatch() ? m.captured(1).toInt() : fallback;
  };
  // Without fitToPage the page count is 0 whatever the file says; with it, a missing fitToWidth
  // means 1.
  p.fitToWidth = p.fitToPage ? attr("fitToWidth", 1) : 0;
  p.scale = attr("scale", 100);
  p.acrossFirst = setup.contains(QLatin1String("pageOrder=\"overThenDown\""));
  p.landscape = setup.contains(QLatin1String("orientation=\"landscape\""));
  static const QRegularExpression titles(QStringLiteral("name=\"_xlnm.Print_Titles\"[^>]*>([^<]*)<"));
  p.printTitles = titles.match(book).captured(1);
  static const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
  for (auto it = col.globalMatch(sheet); it.hasNext();) {
    const auto m = it.next();
    // A col range gives its width to each column it spans: min="2" max="4" width="10.71" sets
    // widths[2], [3] and [4] to 10.71.
    for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c) p.widths[c] = m.captured(3).toDouble();
  }
  return p;
}

double fitScale(const Print& p) {
  // The printable width in pixels: portrait (8.27 - 0.8) * 96 = 717.12, landscape (11.69 - 0.8) *
  // 96 = 1045.44.
  const double page = ((p.landscape ? 11.69 : 8.27) - 0.8) * 96;
  double sheet = 0;
  // The width written in the file holds the cell's padding already.
  for (double w : p.widths) sheet += int(w * 7 + 0.5);
  // For example, widths 30.71 and 10.71 round to 215 and 75 pixels, 290 in all; portrait gives
  // 717.12 / 290 ≈ 2.47. With no widths the scale is 1.
  return sheet > 0 ? page / sheet : 1;
}

CellFormat cellFormat(const QString& file, const QString& ref) {
  CellFormat out;
  const QString sheet = QString::fromUtf8(part(file, QStringLiteral("xl/worksheets/sheet1.xml")));
  // The closing quote after the ref keeps "D7" from matching "D70". A cell with no s attribute
  // uses style 0.
  const QRegularExpression cell(QStringLiteral("<c r=\"%1\"( s=\"(\\d+)\")?").arg(ref));
  const QRegularExpressionMatch m = cell.match(sheet);
  if (!m.hasMatch()) return out;
  const int style = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
  // The styles: number formats by id, the cell formats in order.
  QXmlStreamReader r(part(file, QStringLiteral("xl/styles.xml")));
  // Only numFmt entries written in the file are collected, so a built-in id such as General (0)
  // maps to "".
  QMap<int, QString> formats;
  struct Xf {
    int numFmt = 0;
    bool wraps = false;
  };
  QList<Xf> xfs;
  bool inCellXfs = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      if (r.name() == QLatin1String("numFmt")) {
        formats.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                       r.attributes().value(QLatin1String("formatCode")).toString());
      } else if (r.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && r.name() == QLatin1String("xf")) {
        // Only xf elements inside cellXfs are collected, in order, so the cell's s index picks its
        // entry; those in cellStyleXfs are skipped.
        xfs.append({r.attributes().value(QLatin1String("numFmtId")).toInt(), false});
      } else if (inCellXfs && r.name() == QLatin1String("alignment") && !xfs.isEmpty()) {
        // An alignment element sets the wrap flag of the xf read just before it.
        xfs.last().wraps = r.attributes().value(QLatin1String("wrapText")) == QLatin1String("1");
      }
    } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  // A style index past the list leaves found false.
  if (style >= xfs.size()) return out;
  out.found = true;
  out.numberFormat = formats.value(xfs.at(style).numFmt);
  out.wraps = xfs.at(style).wraps;
  return out;
}

}  // namespace SheetFile
