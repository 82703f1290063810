// `.xls` workbooks through FreeXL.
#include <freexl.h>

#include <QFile>

#include "reports/import/sheetreader.h"

namespace Sheets {
namespace {

// Owns one FreeXL handle for the length of one call and closes it on destruction. Copying is
// removed so the handle is closed only once.
class Handle {
 public:
  explicit Handle(const QString& path) {
    ok_ = freexl_open(QFile::encodeName(path).constData(), &h_) == FREEXL_OK;
  }
  ~Handle() {
    if (h_) freexl_close(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return ok_ && h_; }
  const void* get() const { return h_; }

 private:
  const void* h_ = nullptr;
  bool ok_ = false;
};

// A name FreeXL cannot give is kept as an empty entry, so list positions stay equal to the
// worksheet indices passed to freexl_select_active_worksheet.
QStringList names(const Handle& h) {
  QStringList out;
  unsigned int count = 0;
  if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return out;
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK || !name) {
      out << QString();
      continue;
    }
    out << QString::fromUtf8(name);
  }
  return out;
}

// INT cells need no numberText. Date and time cells arrive as text from FreeXL and are kept as
// given, only trimmed.
QString cellText(const FreeXL_CellValue& c) {
  switch (c.type) {
    case FREEXL_CELL_INT: return QString::number(c.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberText(c.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME: return c.value.text_value ? QString::fromUtf8(c.value.text_value).trimmed() : QString();
    case FREEXL_CELL_DATETIME: {
      // 'YYYY-MM-DD HH:MM:SS'; midnight is a plain date.
      QString t = c.value.text_value ? QString::fromUtf8(c.value.text_value).trimmed() : QString();
      // Nine characters are chopped: the space and 00:00:00.
      if (t.endsWith(QLatin1String(" 00:00:00"))) t.chop(9);
      return t;
    }
    default: return {};
  }
}

class XlsReader : public SheetReader {
 public:
  QStringList sheetNames(const QString& path) override {
    Handle h(path);
    return h.ok() ? names(h) : QStringList();
  }

  bool read(const QString& path, const QString& sheet, Rows* rows, QString* error) override {
    Handle h(path);
    if (!h.ok()) {
      if (error) *error = QStringLiteral("cannot open the workbook");
      return false;
    }
    const QStringList all = names(h);
    int index = -1;
    // Both names are trimmed and compared without regard to case, and the first match is chosen.
    for (int i = 0; i < all.size() && index < 0; ++i)
      if (all.at(i).trimmed().compare(sheet.trimmed(), Qt::CaseInsensitive) == 0) index = i;
    if (index < 0) {
      if (error) *error = QStringLiteral("no sheet named ") + sheet;
      return false;
    }
    unsigned int nrows = 0;
    unsigned short ncols = 0;
    if (freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h.get(), &nrows, &ncols) != FREEXL_OK) {
      if (error) *error = QStringLiteral("cannot read the sheet");
      return false;
    }
    Rows out;
    out.reserve(static_cast<int>(nrows));
    // Holds the index of the last row with a non-empty cell; -1 keeps no row at all.
    int lastFilled = -1;
    for (unsigned int r = 0; r < nrows; ++r) {
      QStringList row;
      row.reserve(ncols);
      bool any = false;
      for (unsigned short c = 0; c < ncols; ++c) {
        FreeXL_CellValue v;
        const QString t = freexl_get_cell_value(h.get(), r, c, &v) == FREEXL_OK ? cellText(v) : QString();
        // Text is trimmed, so a cell holding only spaces counts as empty here.
        any = any || !t.isEmpty();
        row << t;
      }
      if (any) lastFilled = out.size();
      out << row;
    }
    // Trailing empty rows are dropped. Every row kept, empty ones in between included, has ncols
    // entries.
    out = out.mid(0, lastFilled + 1);
    if (rows) *rows = out;
    return true;
  }
};

}  // namespace

std::unique_ptr<SheetReader> makeXlsReader() { return std::make_unique<XlsReader>(); }

}  // namespace Sheets
