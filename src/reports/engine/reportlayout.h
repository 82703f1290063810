#pragma once
// The layout: a template plus rows become pages of positioned draw items.
// Pages are laid out when they are asked for, not all at once: page 1 is
// ready as soon as its rows are read, whatever the number of rows. The page
// count comes from a counting pass that lays pages out without keeping
// them (it remembers only the row each page starts with), run on demand or
// a slice at a time. Only a few recently used pages are kept, so memory
// does not grow with the number of rows. Items refer to their template
// object for size and style and carry only their position and resolved text.
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

#include "reports/engine/reporttemplate.h"

namespace rpt {

class RowSource;

// Stand-ins in item text for the page number and the page count, which are
// only known when the page is drawn.
inline constexpr char16_t kPageMarker = 0xE000;
inline constexpr char16_t kTotalPagesMarker = 0xE001;

struct DrawItem {
  qint32 object = 0;   // index into ReportTemplate::objects
  float x = 0;         // mm: where the object's band origin lies on the page
  float y = 0;
  // mm a grown data row adds to the object: a memo or rectangle that reaches
  // the band's bottom gets taller by it, a line's lower end moves down by it
  // (a line along the band's bottom moves down whole: y holds that).
  float grow = 0;
  bool pageRefs = false;  // text holds page markers
  // Part of a data row too tall for one page, which goes on over the next
  // pages: the memo's lines start at the top of its box (below the padding
  // a grown cell keeps), so that a cell read down the pages carries on where
  // it stopped, whatever the memo's vertical alignment.
  bool flowing = false;
  // A flowing part of a data row: the size (against the memo's own) its
  // lines were broken at, which the painter draws them at as they are;
  // 0: the painter fits the text itself.
  float scale = 0;
  QString text;           // memos: the text to show
};

struct Page {
  QList<DrawItem> items;
  qint64 firstRow = 0;  // rows placed before this page
  qint64 endRow = 0;    // rows placed up to the end of this page (a row that
                        // goes on over the next page is not counted yet)
};

// A value the paper cannot show whole at a legible size: in a box that
// keeps its size and whose text cannot go on over a continuation, printed
// smaller than an office reads, or not whole; in a data row, a number, date
// or time wider than its column even at kShrinkFloor, printed whole at that
// size but broken over lines. The preview and the printing name it before
// anything prints.
struct PlacementProblem {
  int page = 0;      // 0-based
  qint32 object = 0; // index into ReportTemplate::objects
  QString field;     // what the box holds: the caption left of (or, in a data row, above) it, its field or its name
  QString record;    // which record: the key the form shows (e.g. "车牌号 粤B12345"), for a data row
                     // its number in the list and its first field ("第 3 行 车牌号 粤B12345")
  QString text;      // the value
  bool whole = false; // shown whole, only smaller than kShrinkFloor (or broken)
  bool broken = false; // a figure shown whole at kShrinkFloor, broken over lines
};

struct LayoutInput {
  std::shared_ptr<const ReportTemplate> tpl;
  QHash<QString, QString> memoTexts;  // lower-case memo name -> text set by the program
  std::shared_ptr<RowSource> rows;    // may be null: a report without data rows
  QString imageDir;                   // folder that relative picture paths are under
};

class ReportDocument {
 public:
  // Checks the template against the data and lays out page 1. Null on
  // failure, with a message that names the template file and line (e.g. a
  // field the data does not have). The document shares the row source.
  static std::shared_ptr<ReportDocument> create(const LayoutInput& in, QString* error);
  ~ReportDocument();
  ReportDocument(const ReportDocument&) = delete;
  ReportDocument& operator=(const ReportDocument&) = delete;

  std::shared_ptr<const ReportTemplate> tpl;
  QHash<QString, QImage> images;  // pictures by file name as written

  // The number of pages and rows, counting them first when not yet known.
  int pageCount() const;
  qint64 rowCount() const;
  bool isCounted() const;
  // Counts on for about `ms` milliseconds (at least one page), and no
  // further than `pages` pages when given; true once the count is complete
  // or cannot go on.
  bool countFor(int ms, int pages = -1) const;
  // Whether page `index` (0-based) exists; counts only as far as needed.
  bool hasPage(int index) const;

  // Page `index` (0-based), laid out now unless it was laid out recently.
  // Null past the last page, or when the rows cannot be read again
  // (errorString() says why).
  std::shared_ptr<const Page> page(int index) const;

  // The item's text with the page markers filled in for page `pageIndex`
  // (0-based). The page count is counted first when needed, unless
  // countIfNeeded is false: then "…" stands for a count not yet known.
  QString itemText(const DrawItem& item, int pageIndex, bool countIfNeeded = true) const;
  // The item's rectangle on the page in mm (for a line: from topLeft to
  // bottomRight), grown with its row.
  QRectF itemRect(const DrawItem& item) const;

  // The values that cannot be placed whole at a legible size, counting the
  // pages first when `count` (else those of the pages counted so far: the
  // title's are known with page 1).
  QList<PlacementProblem> problems(bool count = true) const;

  // Why the last page could not be laid out, or that the rows changed
  // between the counting pass and a later page; empty when all is well.
  QString errorString() const;
  // True when a page laid out after the count did not start or end on the
  // row the count found (the data changed meanwhile).
  bool dataChanged() const;

 private:
  ReportDocument();
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace rpt
