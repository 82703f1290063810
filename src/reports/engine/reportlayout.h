#pragma once
// The layout pass: a template plus rows become pages of positioned draw
// items. Items refer to their template object for size and style and carry
// only their position and resolved text, so a 10,000-row report stays small.
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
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
  bool pageRefs = false;  // text holds page markers
  QString text;           // memos: the text to show
};

struct Page {
  QList<DrawItem> items;
};

class ReportDocument {
 public:
  std::shared_ptr<const ReportTemplate> tpl;
  QList<Page> pages;
  QHash<QString, QImage> images;  // pictures by file name as written
  int rowCount = 0;

  int pageCount() const { return static_cast<int>(pages.size()); }
  // The item's text with the page markers filled in for page `pageIndex` (0-based).
  QString itemText(const DrawItem& item, int pageIndex) const;
  // The item's rectangle on the page in mm (for a line: from topLeft to bottomRight).
  QRectF itemRect(const DrawItem& item) const;
};

struct LayoutInput {
  std::shared_ptr<const ReportTemplate> tpl;
  QHash<QString, QString> memoTexts;  // lower-case memo name -> text set by the program
  RowSource* rows = nullptr;          // may be null: a report without data rows
  QString imageDir;                   // folder that relative picture paths are under
};

// Lays out the whole report. On failure returns false with a message that
// names the template file and line (e.g. a field the data does not have).
bool layoutReport(const LayoutInput& in, ReportDocument* out, QString* error);

}  // namespace rpt
