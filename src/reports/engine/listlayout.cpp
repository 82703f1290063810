/*
 * Builds the text of a list-report template whose columns are as wide as their widest realistic
 * values. Metrics measures text with a QFontMetricsF bound to a one-pixel image set to 600 dpi,
 * converting pixels to mm. listTemplate tries portrait at 8 pt and then landscape from 8 pt down
 * to 6 pt, and keeps the first size whose minimum widths fit the content width. Spare width goes
 * first to the wrapping cells and the rest is shared out evenly. Row and header heights are then
 * measured at the chosen widths before the bands are written. listFormat supplies the format used
 * both in measuring and in the written data memos.
 */
#include "reports/engine/listlayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>
#include <optional>

#include "reports/engine/fieldsizes.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/valueformat.h"

namespace rpt {
namespace {

constexpr double kDpi = 600;            // the resolution the metrics are taken at (PDF output)
constexpr double kPad = 1.0;            // mm: the renderer's 0.5 mm on either side
constexpr double kSlack = 0.8;          // mm: room for rounding between devices
constexpr double kContentPortrait = 190;
constexpr double kContentLandscape = 277;

// Pixels at kDpi to mm: 600 px make 25.4 mm.
double mm(double px) { return px * 25.4 / kDpi; }
// Rounds up to a multiple of step; the 1e-9 keeps exact multiples where they are, e.g.
// ceilTo(12.0, 0.5) stays 12.0 while 12.1 gives 12.5.
double ceilTo(double v, double step) { return std::ceil(v / step - 1e-9) * step; }

// Number fields printed without decimals.
bool isWhole(const QString& field) {
  for (const char16_t* w : {u"扣分", u"行驶里程", u"上次行程", u"周期", u"座位"})
    if (field.contains(QString::fromUtf16(w))) return true;
  return false;
}
// Number fields printed with two decimals; a name holding 里程 never counts here, even with 费 in it,
// apart from the two exact stored names.
bool isMoney(const QString& field) {
  for (const char16_t* w : {u"金额", u"费", u"单价", u"价格", u"罚款", u"余额", u"数量", u"上次加油"})
    if (field.contains(QString::fromUtf16(w)) && !field.contains(QStringLiteral("里程"))) return true;
  return field == QLatin1String("CardJe") || field == QLatin1String("CardYe");
}

struct Measured {
  QString text;      // the widest value as printed
  double oneLine;    // mm its one line takes, with padding
  bool wraps;
  int maxLines;
  double minWidth;   // mm: narrowest width that holds it in maxLines lines
  double width = 0;  // chosen
};

class Metrics {
 public:
  // The dots per metre make the metrics measure as on a 600-dpi device: 600 / 0.0254 rounds to
  // 23622.
  explicit Metrics(double points) : image_(1, 1, QImage::Format_Mono) {
    const int dpm = int(std::lround(kDpi / 0.0254));
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
    FontSpec spec;
    spec.family = QStringLiteral("宋体");
    spec.size = points;
    font_ = makeFont(spec);
    // fm_ is emplaced only once the font and the image it measures for are set up.
    fm_.emplace(font_, &image_);
  }
  double advance(const QString& s) const { return mm(fm_->horizontalAdvance(s)); }
  double lineHeight() const { return mm(fm_->height()); }
  // mm the text takes when wrapped at `width` (mm, inside the padding).
  QSizeF wrapped(const QString& s, double width) const {
    // mm to pixels at kDpi.
    const double px = width / 25.4 * kDpi;
    // A 1e7 px tall box lets the height grow freely, so only the width limits the wrapping.
    const QRectF r = fm_->boundingRect(QRectF(0, 0, px, 1e7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
    return {mm(r.width()), mm(r.height())};
  }
  // Narrowest width (mm, with padding) that holds the text in `lines` lines.
  double narrowest(const QString& s, int lines) const {
    // Starts from an even split of the one-line advance over the lines plus padding and slack,
    // rounded up to 0.5 mm. It then widens in 0.5 mm steps until the wrapped text fits that width
    // and at most `lines` line heights (0.1 mm tolerance). E.g. a 30 mm text over 3 lines starts
    // at ceilTo(10 + 1 + 0.8) = 12 mm.
    double w = ceilTo(advance(s) / lines + kPad + kSlack, 0.5);
    while (w < 200) {
      const QSizeF need = wrapped(s, w - kPad - kSlack);
      if (need.width() <= w - kPad - kSlack + 1e-6 && need.height() <= lines * lineHeight() + 0.1) return w;
      w += 0.5;
    }
    // Past 200 mm the search stops and that width is returned even when the text still does not
    // fit.
    return w;
  }

 private:
  QImage image_;
  QFont font_;
  std::optional<QFontMetricsF> fm_;
};

}  // namespace

// The format comes from the name alone (fieldSize gets no format), and a name that is both whole
// and money gets "0", because isWhole is tested first.
QString listFormat(const QString& field) {
  const FieldSize size = fieldSize(field);
  switch (size.kind) {
    case FieldKind::DateTime: return QStringLiteral("yyyy-MM-dd hh:mm:ss");
    case FieldKind::Day: return QStringLiteral("yyyy-MM-dd");
    case FieldKind::Number:
      if (isWhole(field)) return QStringLiteral("0");
      if (isMoney(field)) return QStringLiteral("0.00");
      return {};
    default: return {};
  }
}

QString listTemplate(const ListSpec& spec) {
  const int n = int(spec.columns.size());
  // No columns give empty text, the same as a layout that cannot fit.
  if (n == 0) return {};
  struct Choice {
    double points = 0;
    bool landscape = false;
    QList<Measured> cells;
    QList<double> headMin;
  };
  std::optional<Choice> chosen;
  // Portrait comes before landscape and the sizes run from large to small, so the first fit found
  // is the largest font, in portrait where possible.
  for (const bool landscape : {false, true}) {
    const double room = landscape ? kContentLandscape : kContentPortrait;
    // Portrait only at the full size; landscape goes down to 6 pt.
    const QList<double> sizes = landscape ? QList<double>{8, 7.5, 7, 6.5, 6} : QList<double>{8};
    for (double pt : sizes) {
      const Metrics m(pt);
      Choice c{pt, landscape, {}, {}};
      double total = 0;
      for (int i = 0; i < n; ++i) {
        const QString& field = spec.columns[i].field;
        const QString heading = spec.columns[i].heading.isEmpty() ? field : spec.columns[i].heading;
        // Each value is measured as it will print, e.g. a money sample through "0.00" and a day
        // without its time.
        const QString format = listFormat(field);
        const FieldSize size = fieldSize(field, format);
        Measured cell;
        cell.text = formatValue(size.widest, format);
        cell.wraps = size.wraps;
        cell.maxLines = size.maxLines;
        double one = m.advance(cell.text);
        // With totals in the first column, that cell must also hold the widest total text.
        if (i == 0 && spec.totalRowFirstColumn) one = qMax(one, m.advance(widestTotalText()));
        cell.oneLine = ceilTo(one + kPad + kSlack, 0.5);
        // A wrapping cell may be narrower than its one line, down to the narrowest width that
        // holds it in maxLines lines, but never wider than oneLine.
        cell.minWidth = cell.wraps ? qMin(cell.oneLine, m.narrowest(cell.text, cell.maxLines)) : cell.oneLine;
        if (i == 0 && spec.totalRowFirstColumn) cell.minWidth = qMax(cell.minWidth, ceilTo(m.advance(widestTotalText()) + kPad + kSlack, 0.5));
        // A heading takes at most two lines.
        const double head = m.narrowest(heading, 2);
        c.headMin << head;
        cell.minWidth = qMax(cell.minWidth, head);
        cell.width = cell.minWidth;
        total += cell.minWidth;
        c.cells << cell;
      }
      // Columns wider in total than the content area rule out this size and orientation.
      if (total > room + 1e-6) continue;
      // What is left goes first to the cells that wrap, towards one line, then evenly.
      double left = room - total;
      // Each round gives every wrapping cell still below its one-line width an equal share, capped
      // at what it lacks; capped cells leave the rest for the next round. E.g. 10 mm left and two
      // cells lacking 2 and 20 mm: the first gets 2 and the second 5, then the second gets the
      // last 3. At most 50 rounds, and it stops below 0.05 mm.
      for (int round = 0; round < 50 && left > 0.05; ++round) {
        QList<int> want;
        for (int i = 0; i < n; ++i)
          if (c.cells[i].wraps && c.cells[i].width < c.cells[i].oneLine) want << i;
        if (want.isEmpty()) break;
        const double share = left / want.size();
        for (int i : want) {
          const double add = qMin(share, c.cells[i].oneLine - c.cells[i].width);
          c.cells[i].width += add;
          left -= add;
        }
      }
      // The remainder is spread evenly over all columns and each width is floored to 0.1 mm, so
      // rounding does not make the row wider than the content area.
      for (Measured& cell : c.cells) cell.width = std::floor((cell.width + left / n) * 10 + 1e-6) / 10;
      chosen = c;
      break;
    }
    if (chosen) break;
  }
  // Nothing fits even in landscape at 6 pt: empty text.
  if (!chosen) return {};

  // Metrics are built again at the chosen size; those of the search belong to its loop.
  const Metrics m(chosen->points);
  const double room = chosen->landscape ? kContentLandscape : kContentPortrait;
  // Heights: the lines each cell needs at its width.
  double rowHeight = m.lineHeight() + 1.5;
  double headHeight = m.lineHeight() + 1.5;
  for (int i = 0; i < n; ++i) {
    const Measured& cell = chosen->cells[i];
    if (cell.wraps) rowHeight = qMax(rowHeight, m.wrapped(cell.text, cell.width - kPad - kSlack).height() + 1.0);
    const QString heading = spec.columns[i].heading.isEmpty() ? spec.columns[i].field : spec.columns[i].heading;
    headHeight = qMax(headHeight, m.wrapped(heading, cell.width - kPad - kSlack).height() + 1.0);
  }
  // Heights are rounded up to 0.5 mm.
  rowHeight = ceilTo(rowHeight, 0.5);
  headHeight = ceilTo(headHeight, 0.5);

  // Numbers are written with one decimal, e.g. 12.34 as 12.3.
  auto num = [](double v) { return QString::number(std::round(v * 10) / 10, 'f', 1); };
  const QString pts = QString::number(chosen->points);
  QString t;
  t += QStringLiteral("# %1\n# 版式：各列按其最宽的值定宽（见 docs/report-format.md 的“版式规则”）。\n").arg(spec.title);
  t += QStringLiteral("[Page]\nPaper=A4\nOrientation=%1\nMargins=10,10,10,10\nFont=宋体,%2\n\n")
           .arg(chosen->landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"), pts);
  // The title band spans the whole content width; the company name memo is written with empty
  // text.
  t += QStringLiteral("[Band Title]\nHeight=18\n"
                      "Memo memCompanyName: 0,0,%1,8 | font=宋体,14,bold | align=center | text=\n"
                      "Memo memTitle: 0,9,%1,7 | font=宋体,12 | align=center | text=%2\n\n")
           .arg(num(room), spec.title);
  t += QStringLiteral("[Band ColumnHeader]\nHeight=%1\n").arg(num(headHeight));
  // x accumulates the widths, so each column starts where the one before it ends.
  double x = 0;
  for (int i = 0; i < n; ++i) {
    const double w = chosen->cells[i].width;
    const QString heading = spec.columns[i].heading.isEmpty() ? spec.columns[i].field : spec.columns[i].heading;
    t += QStringLiteral("Memo: %1,0,%2,%3 | frame=all | align=center | wrap=yes | text=%4\n")
             .arg(num(x), num(w), num(headHeight), heading);
    x += w;
  }
  t += QStringLiteral("\n[Band Data]\nHeight=%1\n").arg(num(rowHeight));
  x = 0;
  for (int i = 0; i < n; ++i) {
    const QString& field = spec.columns[i].field;
    const double w = chosen->cells[i].width;
    const QString format = listFormat(field);
    // Format and size are worked out as in the measuring loop, so the written properties match
    // what was measured.
    const FieldSize size = fieldSize(field, format);
    QString props = QStringLiteral("frame=all");
    // Number columns print right-aligned.
    if (size.kind == FieldKind::Number) props += QStringLiteral(" | align=right");
    if (!format.isEmpty()) props += QStringLiteral(" | format=") + format;
    if (size.wraps) props += QStringLiteral(" | wrap=yes");
    t += QStringLiteral("Memo: %1,0,%2,%3 | %4 | text=[%5]\n").arg(num(x), num(w), num(rowHeight), props, field);
    x += w;
  }
  // The page footer spans the content width with the page number, the page count and the print
  // date.
  t += QStringLiteral("\n[Band PageFooter]\nHeight=6\n"
                      "Memo: 0,0,%1,6 | align=center | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页    打印日期：[DATE]\n")
           .arg(num(room));
  return t;
}

}  // namespace rpt
