#include "reports/export/xlsxexport.h"

#include <xlsxwriter.h>

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <sys/stat.h>

#include "reports/engine/fieldsizes.h"
#include "reports/engine/valueformat.h"

namespace XlsxExport {
namespace {

constexpr int kTitleRow = 0;    // Excel row 1
constexpr int kHeaderRow = 2;   // Excel row 3
constexpr int kFirstDataRow = 3;  // Excel row 4
constexpr int kMaxCellText = 32767;  // characters in one cell
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString dateTimeText(const QDateTime& dt) {
  if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// 'YYYY-MM-DD HH:MM:SS': how the embedded database stores dates.
bool isStoredDate(const QString& s) {
  if (s.size() != 19) return false;
  for (int i = 0; i < 19; ++i) {
    const QChar c = s.at(i);
    switch (i) {
      case 4:
      case 7:
        if (c != QLatin1Char('-')) return false;
        break;
      case 10:
        if (c != QLatin1Char(' ')) return false;
        break;
      case 13:
      case 16:
        if (c != QLatin1Char(':')) return false;
        break;
      default:
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
  }
  return true;
}

QString numberText(double d) {
  if (std::isfinite(d) && std::fabs(d) < kExactIntegerLimit && d == std::floor(d))
    return QString::number(static_cast<qint64>(d));
  return QString::number(d, 'g', 15);
}

// Text that is written into one cell: at most the cell's limit.
QByteArray cellText(const QString& text) {
  if (text.size() <= kMaxCellText) return text.toUtf8();
  int n = kMaxCellText;
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n).toUtf8();
}

// The advance widths of the printable ASCII characters in the sheet's
// default font (Calibri 11, and Carlito, which has its metrics), in
// hundredths of the width of "0", the unit of a column's width: "W" takes
// 1.76 of them, "i" 0.45.
constexpr unsigned char kAsciiWidth[95] = {
    45,  64,  79,  98,  100, 141, 135, 44,  60,  60,  98,  98,  49,  60,  50,  76,  100, 100, 100,
    100, 100, 100, 100, 100, 100, 100, 53,  53,  98,  98,  98,  91,  176, 114, 107, 105, 121, 96,
    91,  124, 123, 50,  63,  103, 83,  169, 127, 131, 102, 133, 107, 91,  96,  127, 112, 176, 102,
    96,  92,  61,  76,  61,  98,  98,  57,  95,  104, 83,  104, 98,  60,  93,  104, 45,  47,  90,
    45,  158, 104, 104, 104, 104, 69,  77,  66,  104, 89,  141, 85,  89,  78,  62,  91,  62,  98};

// One character's width in hundredths of "0": a Chinese (or other
// full-width) character two; another letter outside ASCII as a wide one.
int charWidth(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x20 && u < 0x7F) return kAsciiWidth[u - 0x20];
  if (u >= 0x2E80) return 200;
  if (u == 0xB7) return 50;                 // the middle dot of names (欧阳·买买提江)
  if (u >= 0xA0 && u < 0x250) return 110;   // accented Latin letters
  if (c.isLowSurrogate()) return 0;         // counted with its high half
  return 150;
}

// The width a text takes in a sheet, in characters of the default font
// (to the nearest: the column's margin takes the rest); a text of several
// lines is as wide as its widest line.
int textWidth(const QString& s) {
  int w = 0, line = 0;
  for (const QChar c : s) {
    if (c == QLatin1Char('\n')) {
      line = 0;
      continue;
    }
    line += charWidth(c);
    w = qMax(w, line);
  }
  return (w + 50) / 100;
}

// Where a line may break after a character: after a blank, and after and
// before a full-width character (Chinese text breaks anywhere).
bool breaksAfter(QChar c) { return c == QLatin1Char(' ') || c.unicode() >= 0x2E80; }

// The lines a text takes wrapped in a column `width` characters wide, as a
// spreadsheet breaks it: at its line breaks, after blanks and around
// Chinese characters, a word wider than the line broken inside.
int wrappedLines(const QString& s, int width) {
  const int room = qMax(1, width) * 100;
  int lines = 1, line = 0, word = 0;  // widths of the line so far and of its last unbroken word
  for (const QChar c : s) {
    if (c == QLatin1Char('\n')) {
      ++lines;
      line = word = 0;
      continue;
    }
    const int w = charWidth(c);
    if (line + w > room && c != QLatin1Char(' ')) {
      ++lines;
      if (c.unicode() < 0x2E80 && word > 0 && word < line && word + w <= room)
        line = word + w;  // the word so far moves to the new line whole
      else
        line = w;  // broken before this character (inside a word wider than the line)
      word = breaksAfter(c) ? 0 : line;
      continue;
    }
    line += w;
    word = breaksAfter(c) ? 0 : word + w;
  }
  return lines;
}

// The width of a number in a sheet's General format, from its integer
// digits, sign and (for a fraction) the point and two decimals.
int numberWidth(double d) {
  if (!std::isfinite(d)) return 4;
  const double a = std::fabs(d);
  int w = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
  if (d < 0) ++w;
  if (a != std::floor(a)) w += 3;
  return qMin(w, 15);
}

// Column widths: the widest value plus a margin, never narrower than the
// default. A text column is at most kTextWidth characters wide: a longer
// text (a remark, an address) wraps inside its cell over more lines.
constexpr double kMinColumnWidth = LXW_DEF_COL_WIDTH;
constexpr int kTextWidth = 30;
constexpr int kMargin = 2;
constexpr int kDateWidth = 10;      // yyyy-mm-dd
// A wrapped cell's row is as tall as its lines (kLineHeight points each, a
// Chinese line in the fallback font included) up to the tallest row a sheet
// has; a text of more lines than that at kTextWidth widens its column
// until it fits, up to kMaxWrapWidth characters (a column prints whole on
// a page: no wider than a portrait page's printable width less a repeated
// first column). What does not fit even then continues in the rows below.
constexpr double kLineHeight = 16;
constexpr double kMaxRowHeight = 409;
constexpr int kMaxLines = int((kMaxRowHeight - 4) / kLineHeight);
constexpr int kMaxWrapWidth = 90;
constexpr int kDateTimeWidth = 19;  // yyyy-mm-dd hh:mm:ss

// Printing: the columns are fitted to the page width only while that keeps
// the sheet at kMinFitScale of its size or more; a wider sheet prints at
// its size over several pages across, its first columns on every page.
constexpr double kMinFitScale = 0.6;
constexpr double kSideMargin = 0.4;  // inches, left and right
// The printable width of A4 in pixels at 96 per inch, as a spreadsheet
// reckons a column's width (seven pixels a character of the default font,
// five more for the cell's padding).
int printableWidthPx(bool landscape) {
  const double paper = landscape ? 11.69 : 8.27;
  return int((paper - 2 * kSideMargin) * 96);
}
int columnWidthPx(double width) { return int(width * 7 + 0.5) + 5; }

// The largest amount a number cell shows to the cent in every spreadsheet
// program: 15 significant digits, less the last unit before 10^13, which
// one program shows rounded up (9999999999999.98 as 10000000000000.00).
constexpr double kLargestShownAmount = 9999999999999.0;

// A column of amounts of money, judged from its header as the grid's money
// columns are named: its numbers show two decimals ("1015.30", "0.00").
bool isMoneyHeader(const QString& header) {
  static const char16_t* const words[] = {u"金额", u"费", u"价", u"款", u"余额", u"合计", u"小计",
                                          u"总额", u"累计", u"收入", u"支出", u"充值"};
  for (const char16_t* w : words)
    if (header.contains(QString::fromUtf16(w))) return true;
  const QString lower = header.toLower();
  return lower == QLatin1String("je") || lower == QLatin1String("ye") || lower == QLatin1String("dmoney") ||
         lower == QLatin1String("cardje") || lower == QLatin1String("cardye");
}

// An amount as exact decimal text ("314099900699469.33", a sum of more
// digits than a spreadsheet shows of a number).
bool isDecimalText(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^-?\\d{1,17}\\.\\d{2}$"));
  return re.match(s).hasMatch();
}

// The lines of a wrapped text and the width it wraps at: kTextWidth, or
// wider while its lines would not fit the tallest row.
struct Wrap {
  int width = kTextWidth;
  int lines = 1;
};
Wrap wrapOf(const QString& s) {
  Wrap w;
  w.lines = wrappedLines(s, w.width);
  while (w.lines > kMaxLines && w.width < kMaxWrapWidth) {
    w.width = qMin(kMaxWrapWidth, w.width + 20);
    w.lines = wrappedLines(s, w.width);
  }
  return w;
}

// The longest beginning of a text that fits the tallest row at the widest
// column, ending after a line break or a break opportunity where it can.
int fittingPart(const QString& s) {
  int lo = 1, hi = int(s.size());  // wrappedLines(s.left(lo)) fits; s.left(hi + 1) may not
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (wrappedLines(s.left(mid), kMaxWrapWidth) <= kMaxLines) lo = mid;
    else hi = mid - 1;
  }
  if (lo < s.size() && s.at(lo - 1).isHighSurrogate()) --lo;
  for (int at = lo; at > lo / 2; --at)
    if (s.at(at - 1) == QLatin1Char('\n') || breaksAfter(s.at(at - 1))) return at;
  return lo;
}

double rowHeight(int lines) { return qMin(kMaxRowHeight, lines * kLineHeight + 4); }

// One workbook being written under a temporary name.
class Writer {
 public:
  ~Writer() {
    if (wb_) workbook_close(wb_);
  }

  // A4, the template's orientation, the header row on every page, the
  // title in the page header. How the columns meet the page width is
  // settled at close, when their widths are known.
  bool printSetup(const QString& title, const PrintSetup& print) {
    worksheet_set_paper(ws_, 9);  // A4
    landscape_ = print.landscape;
    if (print.landscape) worksheet_set_landscape(ws_);
    else worksheet_set_portrait(ws_);
    worksheet_set_margins(ws_, kSideMargin, kSideMargin, 0.6, 0.6);
    if (!check(worksheet_repeat_rows(ws_, kHeaderRow, kHeaderRow))) return false;
    // "&" starts a code in a page header: the title's own are doubled; the
    // header holds at most 255 characters.
    QString header = QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (header.size() > 200) header = header.left(200);
    const QByteArray h = (QStringLiteral("&C") + header).toUtf8();
    if (!check(worksheet_set_header(ws_, h.constData()))) return false;
    return check(worksheet_set_footer(ws_, QStringLiteral("&C第 &P 页 / 共 &N 页").toUtf8().constData()));
  }

  bool open(const QString& path, const QStringList& headers, QString* error) {
    const int columns = int(headers.size());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(path);
    wb_ = workbook_new_opt(name.constData(), &options);
    if (!wb_) {
      setError(error, QStringLiteral("cannot start the workbook"));
      return false;
    }
    ws_ = workbook_add_worksheet(wb_, nullptr);
    blue_ = workbook_add_format(wb_);
    if (!ws_ || !blue_) {
      setError(error, QStringLiteral("cannot add the worksheet"));
      return false;
    }
    format_set_font_color(blue_, LXW_COLOR_BLUE);
    date_ = workbook_add_format(wb_);
    dateTime_ = workbook_add_format(wb_);
    wrapped_ = workbook_add_format(wb_);
    money_ = workbook_add_format(wb_);
    moneyText_ = workbook_add_format(wb_);
    title_ = workbook_add_format(wb_);
    if (!date_ || !dateTime_ || !wrapped_ || !money_ || !moneyText_ || !title_) {
      setError(error, QStringLiteral("cannot add the date formats"));
      return false;
    }
    format_set_font_color(date_, LXW_COLOR_BLUE);
    format_set_num_format(date_, "yyyy-mm-dd");
    format_set_font_color(dateTime_, LXW_COLOR_BLUE);
    format_set_num_format(dateTime_, "yyyy-mm-dd hh:mm:ss");
    // A long or multi-line text wraps inside its column, from the cell's top.
    format_set_font_color(wrapped_, LXW_COLOR_BLUE);
    format_set_text_wrap(wrapped_);
    format_set_align(wrapped_, LXW_ALIGN_VERTICAL_TOP);
    // Amounts with their two decimals; one beyond a number's 15 digits as
    // its exact text, right-aligned as the numbers.
    format_set_font_color(money_, LXW_COLOR_BLUE);
    format_set_num_format(money_, "0.00");
    format_set_font_color(moneyText_, LXW_COLOR_BLUE);
    format_set_align(moneyText_, LXW_ALIGN_RIGHT);
    // The title over the table's columns, wrapped there when it is wider.
    format_set_font_color(title_, LXW_COLOR_BLUE);
    format_set_text_wrap(title_);
    format_set_align(title_, LXW_ALIGN_LEFT);
    format_set_align(title_, LXW_ALIGN_VERTICAL_TOP);
    // The exported columns blue, their empty cells included. (Styling all
    // 16384 columns would widen the sheet's used range to XFD, which some
    // readers take as the data's width.)
    // One entry per column (the widths set at close replace them one by one).
    for (int c = 0; c < qMax(columns, 1); ++c)
      worksheet_set_column(ws_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), LXW_DEF_COL_WIDTH, blue_);
    widths_ = QList<int>(qMax(columns, 1), 0);
    // Each column's kind, judged from its header as the report templates
    // judge a field: a date-time column (出车时间) shows the time in every
    // cell; the plate and the names are the columns that name a row.
    kinds_.clear();
    money_columns_.clear();
    for (const QString& h : headers) {
      kinds_ << rpt::fieldSize(h).kind;
      money_columns_ << isMoneyHeader(h);
    }
    headers_ = headers;
    return true;
  }

  // The title in A1, spanning the table's columns (merged): it neither
  // widens the first column nor runs past the table onto another page; a
  // title wider than the table wraps there, its row as tall as its lines.
  bool title(const QString& t) {
    if (t.isEmpty()) return true;
    const QByteArray utf8 = cellText(t);
    int width = 0;  // the table at least: each column as wide as its header
    for (const QString& h : headers_) width += qMax(int(kMinColumnWidth), textWidth(h) + kMargin);
    const int lines = wrappedLines(t, qMax(1, width - kMargin));
    if (lines > 1 && !check(worksheet_set_row(ws_, kTitleRow, rowHeight(lines), nullptr))) return false;
    if (headers_.size() > 1)
      return check(worksheet_merge_range(ws_, kTitleRow, 0, kTitleRow, static_cast<lxw_col_t>(headers_.size() - 1),
                                         utf8.constData(), title_));
    return check(worksheet_write_string(ws_, kTitleRow, 0, utf8.constData(), title_));
  }

  // After a row's cells: its height from the most lines a wrapped cell of
  // it takes (a spreadsheet shows and prints no more of a cell than its
  // row's height holds).
  bool endRow(int row) {
    const int lines = rowLines_;
    rowLines_ = 1;
    if (lines <= 1) return true;
    return check(worksheet_set_row(ws_, static_cast<lxw_row_t>(row), rowHeight(lines), nullptr));
  }

  bool text(int row, int col, const QString& whole) {
    if (whole.isEmpty()) return true;
    QString s = whole;
    lxw_format* format = blue_;
    const int width = textWidth(s);
    if (width > kTextWidth || s.contains(QLatin1Char('\n'))) {
      Wrap w = wrapOf(s);
      if (w.lines > kMaxLines && row > kHeaderRow) {
        // More than the tallest row holds: the rest in the rows below.
        const int part = fittingPart(s);
        QString rest = s.mid(part);
        if (rest.startsWith(QLatin1Char('\n'))) rest.remove(0, 1);
        if (!rest.isEmpty()) rest_.insert(col, rest);
        s.truncate(part);
        while (s.endsWith(QLatin1Char('\n'))) s.chop(1);
        w = wrapOf(s);
      }
      widen(col, w.width);
      rowLines_ = qMax(rowLines_, w.lines);
      format = wrapped_;
    } else {
      widen(col, width);
    }
    const QByteArray utf8 = cellText(s);
    return check(worksheet_write_string(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                        utf8.constData(), format));
  }

  // The texts of the last row that did not fit its tallest row: written on
  // in the rows below, column by column, until none is left. Returns the
  // next free row.
  bool continueTexts(int* row) {
    while (!rest_.isEmpty()) {
      const QMap<int, QString> pending = std::exchange(rest_, {});
      ++*row;
      if (*row >= int(LXW_ROW_MAX)) return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
      for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
        if (!text(*row, it.key(), it.value())) return false;
      if (!endRow(*row)) return false;
    }
    return true;
  }

  // One value into its cell, as cellValue describes it, written straight
  // from the value's own type: numbers and the stored date texts go to
  // their cells without a detour through another QVariant or a QDateTime.
  bool value(int row, int col, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(col);
    switch (v.typeId()) {
      case QMetaType::Double:
        return number(r, c, *static_cast<const double*>(v.constData()), v);
      case QMetaType::Int:
        return number(r, c, *static_cast<const int*>(v.constData()), v);
      case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (isStoredDate(s)) {
          const QChar* p = s.constData();
          const auto num = [p](int at, int len) {
            int n = 0;
            for (int i = at; i < at + len; ++i) n = n * 10 + (p[i].unicode() - '0');
            return n;
          };
          const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
          if (QDate::isValid(y, mo, d) && QTime::isValid(h, mi, se)) {
            lxw_datetime dt{y, mo, d, h, mi, double(se)};
            return dateCell(r, c, &dt, (h | mi | se) != 0);
          }
          break;  // not a real date: written as its text below
        }
        if (isMoney(col) && isDecimalText(s)) return moneyText(r, c, s);
        return text(row, col, s);
      }
      default:
        break;
    }
    const QVariant cell = cellValue(v);
    if (!cell.isValid()) return true;
    if (cell.typeId() == QMetaType::QDateTime) {
      const QDateTime dt = cell.toDateTime();
      lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                     double(dt.time().second())};
      return dateCell(r, c, &d, dt.time() != QTime(0, 0));
    }
    if (cell.typeId() == QMetaType::Double) return number(r, c, cell.toDouble(), v);
    return text(row, col, cell.toString());
  }

  // Writes the file; the workbook is gone afterwards. Each column is as
  // wide as its widest header or value (a text at most kTextWidth; the
  // values stay as written), and the print fits them to the page width or
  // spreads them over pages across.
  bool close(QString* error) {
    QList<double> widths;
    for (int c = 0; c < widths_.size(); ++c) {
      const double width = qMax(kMinColumnWidth, double(widths_.at(c) + kMargin));
      worksheet_set_column(ws_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, blue_);
      widths << width;
    }
    if (!fitToPageWidth(widths)) {
      setError(error, lastError());
      return false;
    }
    const lxw_error e = workbook_close(wb_);
    wb_ = nullptr;
    if (e != LXW_NO_ERROR) {
      setError(error, QString::fromUtf8(lxw_strerror(e)));
      return false;
    }
    return true;
  }

  QString lastError() const { return QString::fromUtf8(lxw_strerror(err_)); }

 private:
  void widen(int col, int width) {
    if (col >= 0 && col < widths_.size() && width > widths_.at(col)) widths_[col] = width;
  }

  // A date cell: with its time in a date-time column (midnight included) or
  // when the time is not midnight, as the day alone otherwise.
  bool dateCell(lxw_row_t r, lxw_col_t c, lxw_datetime* dt, bool hasTime) {
    const bool withTime = hasTime || (int(c) < kinds_.size() && kinds_.at(int(c)) == rpt::FieldKind::DateTime);
    widen(int(c), withTime ? kDateTimeWidth : kDateWidth);
    return check(worksheet_write_datetime(ws_, r, c, dt, withTime ? dateTime_ : date_));
  }

  // Fitted to one page wide (as many pages down as it takes) when that
  // keeps kMinFitScale or more; otherwise printed at its size across
  // pages, row by row of pages, the columns naming a row (the plate, a
  // name) repeated on each.
  bool fitToPageWidth(const QList<double>& widths) {
    const int page = printableWidthPx(landscape_);
    int sheet = 0;
    for (double w : widths) sheet += columnWidthPx(w);
    if (sheet <= 0 || double(page) / sheet >= kMinFitScale) {
      worksheet_fit_to_pages(ws_, 1, 0);
      return true;
    }
    worksheet_set_print_scale(ws_, 100);
    worksheet_print_across(ws_);
    // The first column, and the second too where it is the one that names
    // the row (a plate or a person after a code); never more than a third
    // of the page.
    int repeated = 1;
    const auto names = [this](int c) {
      return c < kinds_.size() && (kinds_.at(c) == rpt::FieldKind::Plate || kinds_.at(c) == rpt::FieldKind::Person);
    };
    if (widths.size() > 2 && !names(0) && names(1)) repeated = 2;
    int repeatedPx = 0;
    for (int c = 0; c < repeated; ++c) repeatedPx += columnWidthPx(widths.at(c));
    if (repeated == 2 && repeatedPx * 3 > page) {
      repeated = 1;
      repeatedPx = columnWidthPx(widths.at(0));
    }
    if (repeatedPx * 3 > page) return true;
    return check(worksheet_repeat_columns(ws_, 0, static_cast<lxw_col_t>(repeated - 1)));
  }

  bool isMoney(int col) const { return col >= 0 && col < money_columns_.size() && money_columns_.at(col); }

  // A number cell; in a money column with two decimals, and an amount of
  // more digits than a number cell shows (15) as its exact text.
  bool number(lxw_row_t r, lxw_col_t c, double d, const QVariant& v) {
    if (!std::isfinite(d)) return text(int(r), int(c), v.toString());
    if (!isMoney(int(c))) {
      widen(int(c), numberWidth(d));
      return check(worksheet_write_number(ws_, r, c, d, blue_));
    }
    if (std::fabs(d) >= kLargestShownAmount) return moneyText(r, c, QString::number(d, 'f', 2));
    widen(int(c), numberWidth(std::trunc(d)) + 3);
    return check(worksheet_write_number(ws_, r, c, d, money_));
  }

  bool moneyText(lxw_row_t r, lxw_col_t c, const QString& s) {
    widen(int(c), textWidth(s));
    const QByteArray utf8 = s.toUtf8();
    return check(worksheet_write_string(ws_, r, c, utf8.constData(), moneyText_));
  }

  bool check(lxw_error e) {
    if (e == LXW_NO_ERROR) return true;
    err_ = e;
    return false;
  }

  lxw_workbook* wb_ = nullptr;
  lxw_worksheet* ws_ = nullptr;
  lxw_format* blue_ = nullptr;
  lxw_format* date_ = nullptr;      // blue, yyyy-mm-dd
  lxw_format* dateTime_ = nullptr;  // blue, yyyy-mm-dd hh:mm:ss
  lxw_format* wrapped_ = nullptr;   // blue, wrapped, from the top
  lxw_format* money_ = nullptr;     // blue, 0.00
  lxw_format* moneyText_ = nullptr;  // blue, right-aligned text
  lxw_format* title_ = nullptr;     // blue, wrapped, from the top left
  int rowLines_ = 1;                // the most lines of a wrapped cell in the row being written
  QMap<int, QString> rest_;         // column -> the text that continues in the next row
  QList<bool> money_columns_;       // each column: amounts of money
  QStringList headers_;
  lxw_error err_ = LXW_NO_ERROR;
  bool landscape_ = false;
  QList<int> widths_;  // the widest text of each column so far (a text at most kTextWidth)
  QList<rpt::FieldKind> kinds_;  // each column's kind, judged from its header
};

// The permissions a newly created file gets (0666 less the umask).
void giveDefaultPermissions(const QString& path, const QString& target) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
    ::chmod(name.constData(), st.st_mode & 07777);
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(name.constData(), 0666 & ~mask);
}

}  // namespace

qint64 countRows(QSqlQuery& query) {
  if (!query.isActive() || !query.isSelect()) return -1;
  if (query.size() >= 0) return query.size();
  const int at = query.at();
  if (!query.isForwardOnly()) {
    qint64 n = query.last() ? query.at() + 1 : 0;
    if (at >= 0) query.seek(at);
    else if (at == QSql::AfterLastRow) query.seek(query.at() + 1);  // past the last row again
    else query.seek(QSql::BeforeFirstRow);
    return n;
  }
  // Forward-only: read to the end, then run it again and step back to where it stood.
  qint64 n = at >= 0 ? at + 1 : 0;
  while (query.next()) ++n;
  const bool again = query.boundValues().isEmpty() ? query.exec(query.lastQuery()) : query.exec();
  if (!again) return -1;
  for (int i = 0; i <= at; ++i)
    if (!query.next()) break;
  return n;
}

qint64 countRows(QAbstractItemModel& model) {
  while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
  return model.rowCount();
}

QString tooManyRowsMessage(qint64 rows) {
  if (rows <= kMaxDataRows) return {};
  QLocale c = QLocale::c();
  c.setNumberOptions({});  // with the thousands groups: 1,048,576
  return QStringLiteral("共有 %1 行数据，超出了 Excel 工作表能容纳的 %2 行（其中 3 行为标题和列名），无法导出。"
                        "请缩小查询范围后分批导出。")
      .arg(c.toString(rows), c.toString(kMaxDataRows + 3));
}

QString title(const QString& unitName, const QString& caption) { return unitName.trimmed() + caption.trimmed(); }

QString targetFileName(const QString& chosen) {
  if (chosen.isEmpty()) return chosen;
  if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".xlsx");
}

QVariant cellValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  const int type = value.typeId();
  // A bool is no number here: it is written as its text (True / False).
  if (rpt::isNumericType(type)) {
    bool ok = false;
    if (type == QMetaType::LongLong || type == QMetaType::ULongLong) {
      // Integers too large for a spreadsheet number keep every digit as text.
      const double d = value.toDouble();
      if (std::fabs(d) >= kExactIntegerLimit) return value.toString();
    }
    const double d = value.toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
    return value.toString();
  }
  // Dates and times as date cells, so that they sort and filter as dates.
  if (type == QMetaType::QDateTime) return value.toDateTime().isValid() ? value : QVariant();
  if (type == QMetaType::QDate)
    return value.toDate().isValid() ? QVariant(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC)) : QVariant();
  if (type == QMetaType::QString) {
    const QString s = value.toString();
    if (isStoredDate(s)) {
      const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
      const QTime t(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
      if (d.isValid() && t.isValid()) return QDateTime(d, t, Qt::UTC);  // components only: no zone lookup
    }
  }
  const QString text = plainText(value);
  if (text.isEmpty()) return {};
  return text;
}

QString plainText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::QDateTime:
      return dateTimeText(value.toDateTime());
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
      return numberText(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString: {
      // Read as text, not through QDateTime: that would consult the time
      // zone for every cell.
      const QString s = value.toString();
      if (isStoredDate(s) && s.endsWith(QLatin1String(" 00:00:00"))) return s.left(10);
      return s;
    }
    case QMetaType::QByteArray:
      return QString::fromUtf8(value.toByteArray());
    default:
      return value.toString();
  }
}

bool write(const QString& fileName, const QString& title, const QStringList& headers, const RowReader& next,
           QString* error, const PrintSetup& print) {
  if (fileName.isEmpty()) {
    setError(error, QStringLiteral("no file name"));
    return false;
  }
  if (headers.size() > LXW_COL_MAX) {
    setError(error, QStringLiteral("more columns than a sheet holds"));
    return false;
  }
  const QFileInfo target(fileName);
  if (target.isDir()) {
    setError(error, QStringLiteral("%1 is a folder").arg(fileName));
    return false;
  }
  const QString folder = target.absolutePath();
  if (!QFileInfo(folder).isDir()) {
    setError(error, QStringLiteral("the folder %1 does not exist").arg(folder));
    return false;
  }

  // Reserve the temporary name in the target folder; this also finds a
  // read-only folder before any row is read.
  QString tempPath;
  {
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".carrow-export-XXXXXX.xlsx")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
      setError(error, QStringLiteral("cannot write in %1: %2").arg(folder, temp.errorString()));
      return false;
    }
    tempPath = temp.fileName();
  }
  auto removeTemp = qScopeGuard([&] { QFile::remove(tempPath); });

  Writer w;
  if (!w.open(tempPath, headers, error)) return false;
  bool ok = w.printSetup(title, print);
  ok = ok && w.title(title);
  for (int c = 0; ok && c < headers.size(); ++c) ok = w.text(kHeaderRow, c, headers.at(c));
  ok = ok && w.endRow(kHeaderRow);
  int row = kFirstDataRow;
  QVariantList values;
  while (ok && next) {
    values.clear();
    if (!next(values)) break;
    if (row >= LXW_ROW_MAX) {
      setError(error, QStringLiteral("more rows than a sheet holds"));
      return false;
    }
    const int n = qMin(int(values.size()), int(headers.size()));
    for (int c = 0; ok && c < n; ++c) ok = w.value(row, c, values.at(c));
    ok = ok && w.endRow(row) && w.continueTexts(&row);
    ++row;
  }
  if (!ok) {
    setError(error, w.lastError());
    return false;
  }
  if (!w.close(error)) return false;

  giveDefaultPermissions(tempPath, fileName);
  if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(fileName).constData()) != 0) {
    setError(error, QStringLiteral("cannot write %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  removeTemp.dismiss();
  return true;
}

bool writeQuery(const QString& fileName, const QString& title, QSqlQuery& query, int leaveOut, QString* error) {
  if (!query.isActive() || !query.isSelect()) {
    setError(error, QStringLiteral("the query is not open"));
    return false;
  }
  if (!query.isForwardOnly() || query.size() >= 0) {
    const QString tooMany = tooManyRowsMessage(countRows(query));
    if (!tooMany.isEmpty()) {
      setError(error, tooMany);
      return false;
    }
  }
  const QSqlRecord rec = query.record();
  const int columns = qMax(0, int(rec.count()) - qMax(0, leaveOut));
  QStringList headers;
  QList<bool> numeric;
  for (int i = 0; i < columns; ++i) {
    headers << rec.fieldName(i);
    numeric << rpt::isNumericType(rec.field(i).metaType().id());
  }
  bool started = false;
  auto next = [&](QVariantList& row) {
    bool has;
    if (!started) {
      started = true;
      if (query.at() == QSql::BeforeFirstRow)
        has = query.next();
      else if (!query.isForwardOnly())
        has = query.first();
      else
        has = query.isValid();
    } else {
      has = query.next();
    }
    if (!has) return false;
    for (int i = 0; i < columns; ++i) {
      QVariant v = query.value(i);
      if (numeric.at(i) && v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok) v = d;
      }
      row << v;
    }
    return true;
  };
  return write(fileName, title, headers, next, error);
}

bool writeModel(const QString& fileName, const QString& title, QAbstractItemModel& model, int leaveOut,
                QString* error) {
  const QString tooMany = tooManyRowsMessage(countRows(model));
  if (!tooMany.isEmpty()) {
    setError(error, tooMany);
    return false;
  }
  const int columns = qMax(0, model.columnCount() - qMax(0, leaveOut));
  QStringList headers;
  for (int i = 0; i < columns; ++i) headers << model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
  int r = 0;
  auto next = [&](QVariantList& row) {
    while (r >= model.rowCount() && model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
    if (r >= model.rowCount()) return false;
    for (int c = 0; c < columns; ++c) row << model.data(model.index(r, c), Qt::EditRole);
    ++r;
    return true;
  };
  return write(fileName, title, headers, next, error);
}

}  // namespace XlsxExport
