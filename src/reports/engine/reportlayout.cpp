#include "reports/engine/reportlayout.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "database/money.h"
#include "platform/clock.h"
#include "reports/engine/rowsource.h"
#include "reports/engine/textfit.h"
#include "reports/engine/valueformat.h"

namespace rpt {

namespace {

struct CompiledPart {
  TextPart::Kind kind = TextPart::Literal;
  QString text;
  QString format;  // effective format: the reference's own, else the memo's
  int column = -1;
};

struct CompiledMemo {
  bool isStatic = true;  // same text everywhere: staticText
  bool pageRefs = false;
  bool skip = false;     // nothing to draw
  QString staticText;
  QList<CompiledPart> parts;
};

struct Accumulator {
  int column = -1;
  bool shown = false;  // the pages show the column too: its value is read once, with the row
  double sum = 0;
  // The sum again in cents while every value is a whole number of cents
  // (integers, amounts): SUM is then exact at any size, as money is.
  qint64 cents = 0;
  bool inCents = true;
  bool whole = true;  // integers only
  qint64 numbers = 0;   // non-NULL numeric values
  qint64 nonEmpty = 0;  // non-NULL, non-empty values
  double min = std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::lowest();
};

// How far one pass over the rows has come: the state between two pages.
struct Walker {
  int page = 0;            // the page it lays out next
  qint64 rowNo = 0;        // 1-based number of the row in row (0: none read yet)
  bool have = false;       // `row` is read and not yet placed
  bool started = false;    // the first row has been asked for
  bool summaryPlaced = false;
  bool finished = false;   // the last page is done
  qint64 sourceAt = 0;     // where the row source stands for it (RowSource::position())
  QVariantList row;        // the row about to be placed; after the last, the last row
  // Only the columns the bands besides the data band show are read into
  // `row` (Impl::fixedUsed): counting reads the data band's cells straight
  // from the source, which stands on the row. Never so between two pages.
  bool partial = false;
  QVariantList lastRow;    // the row placed last: what a page footer shows
  qint64 lastRowNo = 0;
  qint64 placed = 0;       // rows placed so far
  // A row too tall for a page that goes on over the next: per data memo
  // (Impl::dataMemos), the next of its lines to place. Empty between rows.
  QList<int> lineAt;
  bool breakBefore = false;  // `row` begins a new page (RowSource::startsPage)
  // After the last page of rows: the continuation pages of the boxes that
  // could not hold their text (Impl::carries); per carry, the next line.
  bool carrying = false;
  QList<int> carryAt;
};

constexpr int kCachedPages = 8;

// What is known of a data band memo before any row, so that counting the
// pages measures only the cells whose text may need more than one line.
struct RowMemo {
  int object = -1;
  double room = 0;        // mm for the text inside the padding
  bool tallLine = false;  // one line of its font is taller than the box: any text grows it
  double staticNeed = -1; // a text the same in every row: mm it needs beyond the box (-1: not so)
  // A number alone (a field or the line number), shown through a number
  // pattern or as a plain integer, or a date shown through a pattern of
  // numeric parts: its width has a bound without formatting it: the
  // pattern's other characters, then at most so many of the widest of the
  // characters a number is written with.
  bool number = false;
  bool date = false;
  int column = -1;        // the field; -1: the line number
  QString format;
  int zeros = 0, fraction = 0;  // '0's of the pattern; digits it may show after the point
  bool grouping = false;
  int dateChars = 0;      // characters a date's numeric parts take at most
  double literals = 0;    // mm the pattern's other characters take
  double digit = 0;       // mm the widest of "0123456789,.-" takes
  // A field shown as it is (no pattern): a text value is the memo's text.
  bool plain = false;
  // The heights the texts that needed more than one look take, each text
  // measured once: rows repeat their texts.
  struct Need {
    double height = 0;
    bool figureBroken = false;  // a figure of the text breaks over lines (TextFit::figureBroken)
  };
  QHash<QString, Need> needs;
};

constexpr qsizetype kKeptNeeds = 4096;  // texts remembered per memo, at most

}  // namespace

struct ReportDocument::Impl {
  LayoutInput in;
  const ReportTemplate* tpl = nullptr;
  QDateTime now;
  QHash<QString, int> columns;
  QStringList columnNames;
  int columnCount = 0;
  std::vector<int> used;  // columns whose values the pages show
  std::vector<int> fixedUsed;      // of them, those a band besides the data band shows: read with every row
  std::vector<int> rowOnly;        // the others: counting reads them only for a cell that needs its text
  std::vector<char> fixedColumn;   // per column: in fixedUsed
  std::vector<Accumulator> accumulators;
  QHash<int, int> accumulatorOf;  // column -> index into accumulators
  QList<CompiledMemo> memos;

  // Geometry.
  QRectF content;
  double limit = 0;
  double dataH = 0;
  double laterBody = 0;  // mm between the headers and the footer of a page after the first
  bool hasData = false;
  // The data band's memos (in drawing order) and their texts for the row
  // being measured; the measure gives the height each row needs.
  std::unique_ptr<TextMeasure> measure;
  QList<int> dataMemos;
  QList<RowMemo> rowMemos;  // per data memo
  double baseH = 0;         // the band's height, or more for a memo the same in every row
  QStringList rowTexts;
  QList<double> rowNeeds;  // mm each memo needs beyond its own height (0: none)
  bool rowGrew = false;    // a memo of the row measured last needed more than its box
  QList<int> rowBroken;    // the memos (by their index in dataMemos) whose figure the row breaks
  int keyMemo = -1;        // the data memo naming a row in a message: its first field from the left

  // The counting pass: starts with row 0 and goes to the end; it also
  // lays out the pages that are asked for while it passes them.
  Walker counter;
  QList<qint64> pageStarts;  // rows placed before each page found so far
  QHash<int, QList<int>> pageLines;  // page -> Walker::lineAt, for a page that starts inside a row
  bool counted = false;
  qint64 totalRows = 0;
  bool broken = false;        // the rows could not be read again
  // A pass started at a page the counter passed already.
  Walker side;
  bool sideValid = false;

  QList<QPair<int, std::shared_ptr<const Page>>> cache;  // most recent first
  bool keepAll = false;  // rows that can be read only once: every page is kept
  QList<std::shared_ptr<const Page>> allPages;
  QString error;
  bool changed = false;

  // Boxes of the bands printed once (the title, the summary) that cannot
  // hold their text at a legible size: the box shows its first lines at the
  // memo's own size and the rest goes on over continuation pages after the
  // last page, under the form's heading and the record's key.
  struct Carry {
    int object = -1;
    int caption = -1;     // the memo naming the box, just left of it (-1: none)
    QStringList lines;    // all its lines at its own size
    int shown = 0;        // how many of them the box itself shows
    double lineH = 0;     // mm
  };
  QList<Carry> carries;
  QHash<int, int> carryOf;      // object -> index into carries
  QList<int> heading;           // title objects repeated on every continuation page
  QHash<int, QString> headingTexts;
  double headingBottom = 0;     // mm below the content's top
  QString recordKey;            // the record the form shows, as its key row reads
  QHash<int, QList<int>> pageCarry;  // page -> Walker::carryAt, for a continuation page
  QList<PlacementProblem> problems;
  QSet<int> problemObjects;

  ReportDocument* doc = nullptr;

  // ---- setup ----------------------------------------------------------

  bool compile(QString* err) {
    RowSource* src = in.rows.get();
    if (src) {
      const QString problem = src->problem();
      if (!problem.isEmpty()) {
        *err = QStringLiteral("报表 %1：%2").arg(tpl->fileName(), problem);
        return false;
      }
      const QStringList names = src->columnNames();
      columnCount = static_cast<int>(names.size());
      for (int c = 0; c < names.size(); ++c) {
        QStringList all = QStringList{names[c]} + src->columnAliases(c);
        for (const QString& n : all) {
          const QString key = n.trimmed().toLower();
          if (!key.isEmpty() && !columns.contains(key)) columns.insert(key, c);
        }
      }
      columnNames = names;
    }
    memos.resize(tpl->objects.size());
    for (int i = 0; i < tpl->objects.size(); ++i) {
      const ReportObject& o = tpl->objects[i];
      if (o.kind != ReportObject::Memo) continue;
      CompiledMemo& m = memos[i];
      const auto set = in.memoTexts.constFind(o.name.toLower());
      if (!o.name.isEmpty() && set != in.memoTexts.constEnd()) {
        m.staticText = set.value();
      } else {
        for (const TextPart& p : o.parts) {
          CompiledPart cp;
          cp.kind = p.kind;
          cp.text = p.text;
          cp.format = p.format.isEmpty() ? o.format : p.format;
          const bool needsColumn = p.kind == TextPart::Field || p.kind == TextPart::Sum || p.kind == TextPart::Avg ||
                                   p.kind == TextPart::Min || p.kind == TextPart::Max ||
                                   (p.kind == TextPart::Count && !p.text.isEmpty());
          if (needsColumn) {
            cp.column = columns.value(p.text.toLower(), -1);
            if (cp.column < 0) {
              *err = missingField(o, p.text);
              return false;
            }
            if (p.kind == TextPart::Field) {
              if (std::find(used.begin(), used.end(), cp.column) == used.end()) used.push_back(cp.column);
              if (o.band != int(BandKind::Data) &&
                  std::find(fixedUsed.begin(), fixedUsed.end(), cp.column) == fixedUsed.end())
                fixedUsed.push_back(cp.column);
            } else if (!accumulatorOf.contains(cp.column)) {
              accumulatorOf.insert(cp.column, int(accumulators.size()));
              Accumulator a;
              a.column = cp.column;
              accumulators.push_back(a);
            }
          }
          if (p.kind == TextPart::Page || p.kind == TextPart::TotalPages) m.pageRefs = true;
          if (p.kind != TextPart::Literal && p.kind != TextPart::Date && p.kind != TextPart::Time &&
              p.kind != TextPart::Page && p.kind != TextPart::TotalPages)
            m.isStatic = false;
          m.parts.append(cp);
        }
        if (m.isStatic) m.staticText = build(m, -1, {});
      }
      m.skip = m.isStatic && m.staticText.isEmpty() && o.frame == FrameNone && !o.fill.isValid();
    }
    for (Accumulator& a : accumulators) a.shown = std::find(used.begin(), used.end(), a.column) != used.end();
    fixedColumn.assign(size_t(qMax(columnCount, 0)), 0);
    for (int c : fixedUsed) fixedColumn[size_t(c)] = 1;
    for (int c : used)
      if (!fixedColumn[size_t(c)]) rowOnly.push_back(c);
    content = tpl->page.contentRect();
    limit = content.bottom() - height(BandKind::PageFooter) + 1e-6;
    dataH = height(BandKind::Data);
    laterBody = limit - content.top() - height(BandKind::PageHeader) - height(BandKind::ColumnHeader);
    hasData = tpl->band(BandKind::Data).present;
    measure = std::make_unique<TextMeasure>(*tpl);
    for (int idx : tpl->band(BandKind::Data).objects)
      if (tpl->objects[idx].kind == ReportObject::Memo && !memos[idx].skip) dataMemos.append(idx);
    baseH = dataH;
    for (int idx : dataMemos) rowMemos.append(rowMemo(idx));
    for (int idx : std::as_const(dataMemos)) {
      const CompiledMemo& m = memos[idx];
      const bool field = std::any_of(m.parts.begin(), m.parts.end(), [](const CompiledPart& p) { return p.kind == TextPart::Field; });
      if (m.isStatic || !field) continue;
      const QRectF& r = tpl->objects[idx].rect;
      if (keyMemo < 0 || r.left() < tpl->objects[keyMemo].rect.left() - 0.01 ||
          (qAbs(r.left() - tpl->objects[keyMemo].rect.left()) <= 0.01 && r.top() < tpl->objects[keyMemo].rect.top()))
        keyMemo = idx;
    }
    return true;
  }

  RowMemo rowMemo(int idx) {
    const ReportObject& o = tpl->objects[idx];
    const CompiledMemo& m = memos[idx];
    RowMemo rm;
    rm.object = idx;
    rm.room = o.rect.width() - 2 * kMemoPadding;
    rm.tallLine = measure->lineHeight(idx) > o.rect.height() + 1e-6;
    if (m.isStatic) {
      const double need = m.staticText.isEmpty() ? 0 : measure->neededHeight(idx, m.staticText);
      rm.staticNeed = need > o.rect.height() ? need - o.rect.height() : 0;
      if (rm.staticNeed > 0) baseH = qMax(baseH, o.rect.top() + need + qMax(0.0, dataH - o.rect.bottom()));
      return rm;
    }
    if (m.parts.size() != 1 || rm.tallLine) return rm;
    const CompiledPart& p = m.parts.first();
    for (QChar c : QStringLiteral("0123456789,.-")) rm.digit = qMax(rm.digit, measure->advance(idx, QStringView(&c, 1)));
    if (p.kind == TextPart::Field && isDateTimeFormat(p.format)) {
      // Only numeric parts (no names of months or days, no AM/PM, nothing quoted).
      QString others;
      int chars = 0;
      for (qsizetype i = 0; i < p.format.size(); ++i) {
        const QChar c = p.format[i];
        if (c == QLatin1Char('\'')) return rm;
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))) {
          others += c;
          continue;
        }
        qsizetype run = 1;
        while (i + run < p.format.size() && p.format[i + run] == c) ++run;
        i += run - 1;
        switch (c.unicode()) {
          case u'y':
            if (run != 2 && run != 4) return rm;
            chars += int(run) + 1;  // a sign before the year
            break;
          case u'M': case u'd': case u'h': case u'H': case u'm': case u's':
            if (run > 2) return rm;
            chars += 2;
            break;
          case u'z':
            if (run != 1 && run != 3) return rm;
            chars += 3;
            break;
          default: return rm;
        }
      }
      rm.date = true;
      rm.column = p.column;
      rm.format = p.format;
      rm.dateChars = chars;
      rm.literals = measure->advance(idx, others);
      return rm;
    }
    const bool pattern = p.format.contains(QLatin1Char('0')) || p.format.contains(QLatin1Char('#'));
    if (!(p.kind == TextPart::Field || p.kind == TextPart::LineNo) || !(pattern || p.format.isEmpty())) return rm;
    rm.number = true;
    rm.column = p.kind == TextPart::Field ? p.column : -1;
    rm.format = p.format;
    rm.plain = p.kind == TextPart::Field && p.format.isEmpty();
    QString others;
    for (QChar c : p.format) {
      if (c == QLatin1Char('0')) ++rm.zeros;
      else if (c == QLatin1Char('#')) ++rm.fraction;
      else if (c == QLatin1Char(',')) rm.grouping = true;
      else if (c != QLatin1Char('.')) others += c;
    }
    rm.fraction += rm.zeros;
    rm.literals = measure->advance(idx, others);
    return rm;
  }

  // True when the memo's value certainly shows on one line of its box,
  // found without formatting it: a number or a date whose widest form fits.
  bool surelyOneLine(const RowMemo& rm, qint64 rowNo, const QVariantList& row) {
    if (rm.date) {
      const QVariant& v = row.at(rm.column);
      if (isNullValue(v)) return true;
      const double dateW = rm.literals + rm.dateChars * rm.digit;
      switch (v.metaType().id()) {
        case QMetaType::QString: {
          // Shown as a date when it reads as one (a year of four digits), else as it is.
          const QString& s = *static_cast<const QString*>(v.constData());
          if (dateW > rm.room + 1e-6) return false;
          const double w = measure->lineAdvance(rm.object, s);
          return (w >= 0 && w <= rm.room + 1e-6) || readsAsDateTime(s);
        }
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
          const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
          return d.isValid() && qAbs(d.year()) <= 9999 && dateW <= rm.room + 1e-6;
        }
        default: return false;
      }
    }
    if (!rm.number) return false;
    double d = 0;
    int type = QMetaType::LongLong;
    if (rm.column < 0) {
      d = double(qMax<qint64>(rowNo, 0));
    } else {
      const QVariant& v = row.at(rm.column);
      if (isNullValue(v)) return true;  // shows nothing
      type = v.typeId();
      // Without a pattern only integers are written plainly (digits and a sign).
      if (rm.format.isEmpty() ? (!isNumericType(type) || type == QMetaType::Double || type == QMetaType::Float)
                              : !(isNumericType(type) || type == QMetaType::Bool))
        return false;
      switch (type) {  // the common types read directly, the others converted
        case QMetaType::Double: d = *static_cast<const double*>(v.constData()); break;
        case QMetaType::LongLong: d = double(*static_cast<const qlonglong*>(v.constData())); break;
        case QMetaType::Int: d = *static_cast<const int*>(v.constData()); break;
        default: d = v.toDouble();
      }
    }
    return numberFits(rm, d, type);
  }

  // Whether number `d` of the value type `type` surely fits the line of a
  // number memo (RowMemo::number), found from its digits alone.
  static bool numberFits(const RowMemo& rm, double d, int type) {
    const double a = std::fabs(d);
    if (!(a < 1e15)) return false;
    // The integer part's digits, one more where rounding may carry into a new one.
    int digits = type == QMetaType::Double || type == QMetaType::Float ? 2 : 1;
    for (double ten = 10; a >= ten; ten *= 10) ++digits;
    const int whole = qMax(rm.zeros, digits);
    const int chars = (d < 0 ? 1 : 0) + whole + (rm.grouping ? whole / 3 : 0) + (rm.fraction > 0 ? 1 + rm.fraction : 0);
    return rm.literals + chars * rm.digit <= rm.room + 1e-6;
  }

  // surelyOneLine for a row counting has read only in part (Walker::partial):
  // the cell read from the source in its type, no QVariant made. True when
  // the memo's text certainly takes one line of its box: a number or date
  // that surelyOneLine would find so, or a text shown as it is that is
  // empty or no wider than the box. False when that takes the text itself.
  bool cellOneLine(const RowMemo& rm, const Walker& w) {
    if (rm.number && rm.column < 0) return surelyOneLine(rm, w.rowNo, w.row);  // the line number
    if (!rm.number && !rm.date) return false;
    const Cell c = in.rows->cell(rm.column);
    switch (c.kind) {
      case Cell::Null: return true;  // shows nothing
      case Cell::Integer: return rm.number && numberFits(rm, double(c.integer), QMetaType::LongLong);
      case Cell::Real: return rm.number && !rm.format.isEmpty() && numberFits(rm, c.real, QMetaType::Double);
      case Cell::Text: {
        if (rm.date) {
          // Shown as a date when it reads as one, else as it is.
          if (rm.literals + rm.dateChars * rm.digit > rm.room + 1e-6) return false;
          if (readsAsDateTime(c.utf8)) return true;
        } else if (!rm.plain) {
          return false;  // a text through a number pattern
        } else if (c.utf8.isEmpty()) {
          return true;
        }
        const double width = measure->lineAdvance(rm.object, c.utf8);
        return width >= 0 && width <= rm.room + 1e-6;
      }
      case Cell::None: break;
    }
    return false;
  }

  QString missingField(const ReportObject& o, const QString& field) const {
    if (!in.rows) return tpl->lineMessage(o.line, QStringLiteral("报表没有数据，无法使用字段“[%1]”").arg(field));
    QStringList shown = columnNames.mid(0, 30);
    QString list = shown.join(QStringLiteral("、"));
    if (columnNames.size() > shown.size()) list += QStringLiteral("……");
    return tpl->lineMessage(o.line, QStringLiteral("数据中没有字段“[%1]”（数据的列：%2）").arg(field, list));
  }

  void loadImages() {
    for (const ReportObject& o : tpl->objects) {
      if (o.kind != ReportObject::Picture || doc->images.contains(o.file)) continue;
      const QString path = QFileInfo(o.file).isAbsolute() ? o.file : QDir(in.imageDir).filePath(o.file);
      QImageReader reader(path);
      reader.setAutoTransform(true);
      doc->images.insert(o.file, reader.read());  // a missing picture stays a null image and is not drawn
    }
  }

  double height(BandKind kind) const {
    const Band& b = tpl->band(kind);
    return b.present ? b.height : 0;
  }

  // ---- texts ----------------------------------------------------------

  // The memo's text for a row (rowNo < 0: no row involved).
  QString build(const CompiledMemo& m, qint64 rowNo, const QVariantList& row) const {
    QString s;
    for (const CompiledPart& p : m.parts) {
      switch (p.kind) {
        case TextPart::Literal: s += p.text; break;
        case TextPart::Field: s += formatValue(row.value(p.column), p.format); break;
        case TextPart::Page: s += QChar(kPageMarker); break;
        case TextPart::TotalPages: s += QChar(kTotalPagesMarker); break;
        case TextPart::Date:
          s += formatValue(now.date(), isDateTimeFormat(p.format) ? p.format : QStringLiteral("yyyy-MM-dd"));
          break;
        case TextPart::Time:
          s += formatValue(now, isDateTimeFormat(p.format) ? p.format : QStringLiteral("hh:mm:ss"));
          break;
        case TextPart::LineNo: s += formatValue(qMax<qint64>(rowNo, 0), p.format); break;
        case TextPart::Count:
          if (p.column < 0) s += formatValue(totalRows, p.format);
          else s += formatValue(accumulator(p.column).nonEmpty, p.format);
          break;
        case TextPart::Sum: {
          const Accumulator& a = accumulator(p.column);
          if (a.numbers > 0 && a.inCents)
            s += formatValue(a.whole ? QVariant(qlonglong(a.cents / 100)) : QVariant(db::money::shortest(a.cents)),
                             p.format);
          else
            s += formatValue(a.sum, p.format);
          break;
        }
        case TextPart::Avg: {
          const Accumulator& a = accumulator(p.column);
          if (a.numbers > 0) s += formatValue(a.sum / double(a.numbers), p.format);
          break;
        }
        case TextPart::Min: {
          const Accumulator& a = accumulator(p.column);
          if (a.numbers > 0) s += formatValue(a.min, p.format);
          break;
        }
        case TextPart::Max: {
          const Accumulator& a = accumulator(p.column);
          if (a.numbers > 0) s += formatValue(a.max, p.format);
          break;
        }
      }
    }
    return s;
  }

  const Accumulator& accumulator(int column) const { return accumulators[size_t(accumulatorOf.value(column))]; }

  // ---- the pass over the rows --------------------------------------------

  void place(Page* page, BandKind kind, double y, qint64 rowNo, const QVariantList& row) const {
    if (!page) return;
    const Band& b = tpl->band(kind);
    if (!b.present) return;
    const float x = static_cast<float>(content.left());
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      DrawItem it;
      it.object = idx;
      it.x = x;
      it.y = static_cast<float>(y);
      if (o.kind == ReportObject::Memo) {
        const CompiledMemo& m = memos[idx];
        if (m.skip) continue;
        it.text = m.isStatic ? m.staticText : build(m, rowNo, row);
        it.pageRefs = m.pageRefs;
        const auto c = carryOf.constFind(idx);
        if (c != carryOf.constEnd()) {
          // The lines the box holds; the rest is on the continuation pages.
          const Carry& carry = carries[c.value()];
          it.text = carry.lines.mid(0, carry.shown).join(QLatin1Char('\n'));
          it.flowing = true;
        }
      } else if (o.kind == ReportObject::Picture && doc->images.value(o.file).isNull()) {
        continue;
      }
      page->items.append(std::move(it));
    }
  }

  // ---- boxes that keep their size ------------------------------------------

  // The static memo just left of a box, at its height: its caption ("出车说明").
  int captionOf(int idx) const {
    const ReportObject& o = tpl->objects[idx];
    for (int other : tpl->band(BandKind(o.band)).objects) {
      const ReportObject& c = tpl->objects[other];
      if (other == idx || c.kind != ReportObject::Memo || !memos[other].isStatic) continue;
      if (qAbs(c.rect.right() - o.rect.left()) < 0.5 && qAbs(c.rect.top() - o.rect.top()) < 0.5) return other;
    }
    return -1;
  }

  static QString squeezed(QString s) {
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x3000));
    s.replace(QLatin1Char('\n'), QString());
    return s;
  }

  // What a box holds, for a message: its caption, else its field, else its name.
  QString fieldName(int idx) const {
    const int caption = captionOf(idx);
    if (caption >= 0 && !squeezed(memos[caption].staticText).isEmpty()) return squeezed(memos[caption].staticText);
    const ReportObject& o = tpl->objects[idx];
    for (const TextPart& p : o.parts)
      if (p.kind == TextPart::Field) return p.text;
    return o.name.isEmpty() ? QStringLiteral("第 %1 行的文本框").arg(o.line) : o.name;
  }

  // What a data cell holds, for a message: the column header's caption
  // above it (of two captions one above the other, the one in the same
  // place as the cell), else its field or its name.
  QString columnCaption(int idx) const {
    const ReportObject& o = tpl->objects[idx];
    const Band& header = tpl->band(BandKind::ColumnHeader);
    const double x = o.rect.center().x();
    const double at = dataH > 0 ? o.rect.center().y() / dataH : 0;
    int best = -1;
    double bestOff = 0;
    for (int other : header.objects) {
      const ReportObject& c = tpl->objects[other];
      if (c.kind != ReportObject::Memo || !memos[other].isStatic || squeezed(memos[other].staticText).isEmpty()) continue;
      if (x < c.rect.left() || x > c.rect.right()) continue;
      const double off = qAbs((header.height > 0 ? c.rect.center().y() / header.height : 0) - at);
      if (best < 0 || off < bestOff) {
        best = other;
        bestOff = off;
      }
    }
    return best >= 0 ? squeezed(memos[best].staticText) : fieldName(idx);
  }

  // Which record a data row shows, for a message about its cell `idx`: its
  // number in the list and its first field ("第 3 行 车牌号 粤B12345").
  QString rowKey(int idx, qint64 rowNo, const QVariantList& row) const {
    QString key = QStringLiteral("第 %1 行").arg(rowNo);
    if (keyMemo < 0 || keyMemo == idx) return key;
    const QString value = build(memos[keyMemo], rowNo, row).simplified();
    if (value.isEmpty()) return key;
    const QString caption = columnCaption(keyMemo);
    return key + QLatin1Char(' ') + (caption == value ? value : caption + QLatin1Char(' ') + value);
  }

  // The figures the row measured last breaks (drawn whole at the legible
  // size, over lines): each named as a problem of the page it starts on.
  void noteBroken(Walker& w) {
    completeRow(w);
    for (int k : std::as_const(rowBroken)) {
      const int idx = dataMemos[k];
      problems << PlacementProblem{w.page, idx, columnCaption(idx), rowKey(idx, w.rowNo, w.row), rowTexts.value(k), true, true};
    }
  }

  // The title's heading and first row of framed cells (the record's key):
  // what every continuation page repeats.
  void findHeading(qint64 rowNo, const QVariantList& row) {
    const Band& b = tpl->band(BandKind::Title);
    if (!b.present) return;
    double firstTop = std::numeric_limits<double>::max();
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      if (o.kind == ReportObject::Memo && o.frame != FrameNone) firstTop = qMin(firstTop, o.rect.top());
    }
    double keyBottom = 0;
    QList<int> keyRow;
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      if (o.kind == ReportObject::Memo && o.frame != FrameNone && qAbs(o.rect.top() - firstTop) < 0.01) {
        keyBottom = qMax(keyBottom, o.rect.bottom());
        keyRow << idx;
      }
    }
    if (keyRow.isEmpty()) {
      // No cells: the heading is what lies above the first box that goes on.
      keyBottom = std::numeric_limits<double>::max();
      for (const Carry& c : std::as_const(carries))
        if (tpl->objects[c.object].band == int(BandKind::Title)) keyBottom = qMin(keyBottom, tpl->objects[c.object].rect.top());
      if (keyBottom == std::numeric_limits<double>::max()) keyBottom = 0;
    }
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      const double top = qMin(o.rect.top(), o.rect.bottom()), bottom = qMax(o.rect.top(), o.rect.bottom());
      if (top >= keyBottom - 0.01 || carryOf.contains(idx)) continue;
      if (o.kind == ReportObject::Memo && memos[idx].skip) continue;
      if (o.kind == ReportObject::Picture && doc->images.value(o.file).isNull()) continue;
      heading << idx;
      headingBottom = qMax(headingBottom, bottom);
      if (o.kind == ReportObject::Memo) headingTexts.insert(idx, memos[idx].isStatic ? memos[idx].staticText : build(memos[idx], rowNo, row));
    }
    std::sort(keyRow.begin(), keyRow.end(), [&](int a, int b) { return tpl->objects[a].rect.left() < tpl->objects[b].rect.left(); });
    QStringList key;
    for (int idx : std::as_const(keyRow)) {
      const QString t = memos[idx].isStatic ? squeezed(memos[idx].staticText) : build(memos[idx], rowNo, row).simplified();
      if (!t.isEmpty()) key << t;
    }
    recordKey = key.join(QLatin1Char(' '));
  }

  // Measures the memos of a band that keeps its boxes (done once, by the
  // counting pass): a text its box cannot hold at a legible size goes on
  // over continuation pages where it can (a text of lines in a band printed
  // once), else it is noted as a problem.
  void noteFixed(BandKind kind, int pageIndex, qint64 rowNo, const QVariantList& row) {
    const Band& b = tpl->band(kind);
    if (!b.present) return;
    const bool once = kind == BandKind::Title || kind == BandKind::Summary;
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      if (o.kind != ReportObject::Memo || memos[idx].skip || carryOf.contains(idx) || problemObjects.contains(idx)) continue;
      const CompiledMemo& m = memos[idx];
      if (m.pageRefs) continue;
      const QString text = m.isStatic ? m.staticText : build(m, rowNo, row);
      if (text.isEmpty()) continue;
      const TextFit f = measure->fit(idx, text, o.rect.width(), o.rect.height(), false);
      if (f.fits && !f.small) continue;
      if (once && (o.wrap || text.contains(QLatin1Char('\n')))) {
        Carry c;
        c.object = idx;
        c.caption = captionOf(idx);
        c.lines = measure->breakLines(idx, text, o.rect.width() - 2 * kMemoPadding, 1.0);
        c.lineH = measure->lineHeight(idx);
        c.shown = qBound(0, int(std::floor((o.rect.height() - 1.0 + 1e-6) / c.lineH)), int(c.lines.size()));
        if (c.shown < c.lines.size()) {
          carryOf.insert(idx, int(carries.size()));
          carries << c;
          continue;
        }
      }
      problemObjects.insert(idx);
      problems << PlacementProblem{pageIndex, idx, fieldName(idx), QString(), text, f.fits};
    }
  }

  // One continuation page: the heading, then the boxes' further lines, each
  // under its caption marked "（续）", as many as the page holds.
  void carryPage(Walker& w, Page* out) {
    if (out) out->firstRow = w.placed;
    const float x = static_cast<float>(content.left());
    const double top = content.top();
    if (out)
      for (int idx : std::as_const(heading)) {
        DrawItem it;
        it.object = idx;
        it.x = x;
        it.y = static_cast<float>(top);
        it.text = headingTexts.value(idx);
        it.pageRefs = tpl->objects[idx].kind == ReportObject::Memo && memos[idx].pageRefs;
        out->items.append(std::move(it));
      }
    double y = top + (heading.isEmpty() ? 0 : headingBottom + 2);
    place(out, BandKind::PageHeader, y, w.lastRowNo, w.lastRow);
    y += height(BandKind::PageHeader);
    bool placedAny = false;
    for (int k = 0; k < carries.size(); ++k) {
      const Carry& c = carries[k];
      const int left = int(c.lines.size()) - w.carryAt[k];
      if (left <= 0) continue;
      int fit = int(std::floor((limit - y - 1.0 + 1e-6) / c.lineH));
      if (fit < 1) {
        if (placedAny) break;
        fit = 1;  // not one line fits a page: one all the same, so that it ends
      }
      const int take = qMin(fit, left);
      const ReportObject& o = tpl->objects[c.object];
      double h = take * c.lineH + 1.0;
      if (c.caption >= 0) h = qMax(h, qMin(tpl->objects[c.caption].rect.height(), limit - y));
      if (out) {
        if (c.caption >= 0) {
          const ReportObject& co = tpl->objects[c.caption];
          DrawItem it;
          it.object = c.caption;
          it.x = x;
          it.y = static_cast<float>(y - co.rect.top());
          it.grow = static_cast<float>(h - co.rect.height());
          it.text = squeezed(memos[c.caption].staticText) + QStringLiteral("（续）");
          out->items.append(std::move(it));
        }
        DrawItem it;
        it.object = c.object;
        it.x = x;
        it.y = static_cast<float>(y - o.rect.top());
        it.grow = static_cast<float>(h - o.rect.height());
        it.text = c.lines.mid(w.carryAt[k], take).join(QLatin1Char('\n'));
        it.flowing = true;
        out->items.append(std::move(it));
      }
      w.carryAt[k] += take;
      y += h;
      placedAny = true;
      if (take < left) break;
    }
    place(out, BandKind::PageFooter, content.bottom() - height(BandKind::PageFooter), w.lastRowNo, w.lastRow);
    if (out) out->endRow = w.placed;
    ++w.page;
    bool more = false;
    for (int k = 0; k < carries.size(); ++k) more = more || w.carryAt[k] < carries[k].lines.size();
    if (!more) {
      w.carrying = false;
      w.finished = true;
    }
  }

  // The texts of the data band's memos for a row (into rowTexts) and the
  // height the row takes: the band's height, or more where a memo needs
  // more lines than its box holds. A text on one line that its box holds is
  // not measured further; with `texts` false (counting pages) a number
  // that surely fits is not even formatted, and rowTexts holds only the
  // texts measured further (the others' entries are left as they were).
  double measureRow(Walker& w, bool texts) {
    const qint64 rowNo = w.rowNo;
    const QVariantList& row = w.row;
    double h = baseH;
    const int n = int(dataMemos.size());
    rowTexts.resize(n);
    if (rowGrew || rowNeeds.size() != n) rowNeeds.fill(0.0, n);
    rowGrew = false;
    if (!rowBroken.isEmpty()) rowBroken.clear();
    for (int k = 0; k < n; ++k) {
      const RowMemo& rm = rowMemos[k];
      const int idx = rm.object;
      const CompiledMemo& m = memos[idx];
      if (m.isStatic) {
        if (texts || rm.staticNeed > 0) rowTexts[k] = m.staticText;
        rowNeeds[k] = rm.staticNeed;
        continue;
      }
      if (!texts && w.partial) {
        if (cellOneLine(rm, w)) continue;
        completeRow(w);  // the text itself is needed
      }
      if (!texts && surelyOneLine(rm, rowNo, row)) continue;
      // A text value shown as it is is the memo's text; counting keeps it
      // only when it is measured further.
      const bool asIs = rm.plain && row.at(rm.column).typeId() == QMetaType::QString;
      const QString& text =
          asIs ? *static_cast<const QString*>(row.at(rm.column).constData()) : (rowTexts[k] = build(m, rowNo, row));
      if (asIs && texts) rowTexts[k] = text;
      if (text.isEmpty()) continue;
      if (!rm.tallLine) {
        const double width = measure->lineAdvance(idx, text);
        if (width >= 0 && width <= rm.room + 1e-6) continue;  // one line, as wide as the box at most: the box holds it
      }
      if (asIs && !texts) rowTexts[k] = text;
      const ReportObject& o = tpl->objects[idx];
      bool broken = false;
      const double need = neededHeight(k, text, &broken);
      if (broken) rowBroken << k;
      if (need > o.rect.height()) {
        rowGrew = true;
        rowNeeds[k] = need - o.rect.height();
        h = qMax(h, o.rect.top() + need + qMax(0.0, dataH - o.rect.bottom()));
      }
    }
    return h;
  }

  // The height data memo `k` needs for the text (TextMeasure::neededHeight),
  // measured once per text; *figureBroken: a figure of it breaks.
  double neededHeight(int k, const QString& text, bool* figureBroken) {
    RowMemo& rm = rowMemos[k];
    const auto known = rm.needs.constFind(text);
    if (known != rm.needs.constEnd()) {
      *figureBroken = known->figureBroken;
      return known->height;
    }
    RowMemo::Need need;
    need.height = measure->neededHeight(rm.object, text, &need.figureBroken);
    if (rm.needs.size() >= kKeptNeeds) rm.needs.clear();
    rm.needs.insert(text, need);
    *figureBroken = need.figureBroken;
    return need.height;
  }

  // Places the data band for the row measured last, `rowH` high: every
  // object that reaches the band's bottom takes the row's height, so the
  // cells' frames stay aligned; a memo above the bottom that needs more
  // lines grows by what it needs.
  void placeRow(Page* page, double y, double rowH) const {
    const Band& b = tpl->band(BandKind::Data);
    const double delta = rowH - dataH;
    const double bottom = dataH - 0.01;
    const float x = static_cast<float>(content.left());
    int k = 0;
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      DrawItem it;
      it.object = idx;
      it.x = x;
      it.y = static_cast<float>(y);
      double own = 0;  // what a memo needs for its own lines
      if (o.kind == ReportObject::Memo) {
        const CompiledMemo& m = memos[idx];
        if (m.skip) continue;
        own = rowNeeds.value(k);
        it.text = rowTexts.value(k++);
        it.pageRefs = m.pageRefs;
      } else if (o.kind == ReportObject::Picture && doc->images.value(o.file).isNull()) {
        continue;
      }
      // Cut off with the row at the footer when the row is.
      if (own > 0) it.grow = static_cast<float>(qMin(own, rowH - o.rect.bottom()));
      if (delta > 1e-9) {
        if (o.kind == ReportObject::Line) {
          const double y1 = o.rect.top(), y2 = o.rect.bottom();
          if (qMin(y1, y2) >= bottom) it.y = static_cast<float>(y + delta);
          else if (qMax(y1, y2) >= bottom) it.grow = static_cast<float>(delta);
        } else if (o.kind != ReportObject::Picture && o.rect.bottom() >= bottom) {
          it.grow = static_cast<float>(qMax(double(it.grow), delta));
        }
      }
      page->items.append(std::move(it));
    }
  }

  // One page's part of a row taller than a page, measured last by
  // measureRow: it starts at `y` with `room` mm left above the footer. The
  // memos that need more than their boxes (the flowing ones) give it as many
  // of their lines as fit and keep the rest for the next page, where they
  // carry on at the top. Returns true when the row ends on this page;
  // *partH: the height the part takes.
  bool flowRow(Walker& w, Page* out, double y, double room, double* partH) {
    completeRow(w);
    const bool first = w.lineAt.isEmpty();
    const int n = int(dataMemos.size());
    QList<int> at = first ? QList<int>(n, 0) : w.lineAt;
    QList<int> take(n, 0);
    QList<TextFit> fits(n);
    for (int k = 0; k < n; ++k) {
      if (rowNeeds.value(k) <= 0) continue;  // its box holds it: placed with the row's first part
      const int idx = dataMemos[k];
      const ReportObject& o = tpl->objects[idx];
      fits[k] = measure->fit(idx, rowTexts[k], o.rect.width(), o.rect.height(), true);
      const double lineH = fits[k].lineHeight;
      const int left = qMax(0, int(fits[k].lines.size()) - at[k]);
      // Above the lines: the box's place in the band (first part only);
      // below them: the band below the box; half a millimetre each side.
      const double above = first ? o.rect.top() : 0;
      const double below = first ? qMax(0.0, dataH - o.rect.bottom()) : 0;
      const double fit = lineH > 0 ? std::floor((room - above - below - 1.0 + 1e-6) / lineH) : left;
      take[k] = qBound(0, int(fit), left);
    }
    auto leftOver = [&] {
      for (int k = 0; k < n; ++k)
        if (at[k] + take[k] < fits[k].lines.size()) return true;
      return false;
    };
    bool more = leftOver();
    if (more && !first && std::all_of(take.begin(), take.end(), [](int t) { return t == 0; })) {
      // Not one line fits a whole page: one line each all the same, so that
      // the row comes to an end (the painter reports what it cuts).
      for (int k = 0; k < n; ++k)
        if (at[k] < fits[k].lines.size()) take[k] = 1;
      more = leftOver();
    }
    // Every part at least the band's height: a later part shows the row's key too.
    double need = dataH;
    for (int k = 0; k < n; ++k) {
      if (take[k] == 0) continue;
      const ReportObject& o = tpl->objects[dataMemos[k]];
      const double above = first ? o.rect.top() : 0;
      const double below = first ? qMax(0.0, dataH - o.rect.bottom()) : 0;
      need = qMax(need, above + take[k] * fits[k].lineHeight + 1.0 + below);
    }
    const double h = more ? room : need;
    if (out) placePart(out, y, h, first, at, take, fits);
    w.lastRow = w.row;
    w.lastRowNo = w.rowNo;
    *partH = h;
    if (!more) {
      w.lineAt.clear();
      return true;
    }
    for (int k = 0; k < n; ++k) at[k] += take[k];
    w.lineAt = at;
    return false;
  }

  // Places one part of a row split over pages, `h` high at `y`. The first
  // part holds every object of the band as placeRow does; a later part holds
  // what goes down to the band's bottom (cells' frames, rectangles, rules),
  // spanning the whole part, and the flowing memos' next lines.
  void placePart(Page* page, double y, double h, bool first, const QList<int>& at, const QList<int>& take,
                 const QList<TextFit>& fits) const {
    const Band& b = tpl->band(BandKind::Data);
    const double bottom = dataH - 0.01;
    const float x = static_cast<float>(content.left());
    // The row's key: the cells left of the first that goes on (the plate,
    // the date), shown again on every later part so that the lines there
    // say whose they are.
    double keyRight = std::numeric_limits<double>::max();
    for (int j = 0; j < fits.size(); ++j)
      if (!fits[j].lines.isEmpty()) keyRight = qMin(keyRight, tpl->objects[dataMemos[j]].rect.left() + 0.01);
    int k = 0;
    for (int idx : b.objects) {
      const ReportObject& o = tpl->objects[idx];
      DrawItem it;
      it.object = idx;
      it.x = x;
      it.y = static_cast<float>(y);
      const double top = qMin(o.rect.top(), o.rect.bottom());  // a line may run upwards
      const double low = qMax(o.rect.top(), o.rect.bottom());
      const bool reaches = low >= bottom;
      double boxH = -1;  // the height it takes in this part (-1: as in the template)
      if (o.kind == ReportObject::Memo) {
        const CompiledMemo& m = memos[idx];
        if (m.skip) continue;
        const int mk = k++;
        it.pageRefs = m.pageRefs;
        it.flowing = true;
        const TextFit& f = fits[mk];
        if (!f.lines.isEmpty()) {
          if (!first && take[mk] == 0 && !reaches) continue;
          it.text = f.lines.mid(at[mk], take[mk]).join(QLatin1Char('\n'));
          it.scale = static_cast<float>(f.scale);
          const double own = take[mk] > 0 ? take[mk] * f.lineHeight + 1.0 : 0;
          if (reaches) boxH = h - (first ? o.rect.top() : 0);
          else boxH = first ? qMax(o.rect.height(), own) : own;
        } else if (first) {
          it.text = rowTexts.value(mk);
          if (reaches) boxH = h - o.rect.top();
        } else if (reaches) {
          boxH = h;  // the cell's frame goes on, empty but for the row's key
          if (o.rect.right() <= keyRight) it.text = rowTexts.value(mk);
        } else {
          continue;
        }
      } else if (o.kind == ReportObject::Picture) {
        if (!first || doc->images.value(o.file).isNull()) continue;
      } else if (o.kind == ReportObject::Line && top >= bottom) {
        // A rule along the band's bottom closes every part.
        it.y = static_cast<float>(y + h - dataH);
      } else if (reaches) {
        boxH = h - (first ? top : 0);
      } else if (!first) {
        continue;
      }
      if (boxH >= 0) {
        if (!first) it.y = static_cast<float>(y - top);
        it.grow = static_cast<float>(boxH - (low - top));
      }
      page->items.append(std::move(it));
    }
  }

  // Reads the source's current row into the walker's: every column the
  // pages show (`whole`), else those the bands besides the data band show.
  void readRow(Walker& w, bool whole) const {
    w.partial = !whole && !rowOnly.empty();
    for (int c : w.partial ? fixedUsed : used) w.row[c] = in.rows->value(c);
  }

  // Reads the rest of a row read in part; the source stands on it.
  void completeRow(Walker& w) {
    if (!w.partial) return;
    w.partial = false;
    RowSource* src = in.rows.get();
    if (src->position() != w.sourceAt && !(w.sourceAt > 0 && src->moveTo(w.sourceAt - 1) && src->read())) {
      fail();
      return;
    }
    for (int c : rowOnly) w.row[c] = src->value(c);
  }

  void accumulate(const Walker& w) {
    for (Accumulator& a : accumulators) {
      // A number as the source holds it; anything else as a value.
      const Cell c = in.rows->cell(a.column);
      if (c.kind == Cell::Null) continue;
      if (c.kind == Cell::Integer) {
        addNumber(a, double(c.integer), &c.integer);
        continue;
      }
      if (c.kind == Cell::Real) {
        addNumber(a, c.real);
        continue;
      }
      const bool inRow = a.shown && (!w.partial || fixedColumn[size_t(a.column)]);
      const QVariant read = inRow ? QVariant() : in.rows->value(a.column);
      const QVariant& v = inRow ? w.row.at(a.column) : read;
      if (isNullValue(v)) continue;
      double d;
      if (toNumber(v, &d)) {
        const int type = v.metaType().id();
        const bool integer = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                             type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Long;
        const qint64 whole = integer ? qint64(v.toLongLong()) : 0;
        addNumber(a, d, integer ? &whole : nullptr, type == QMetaType::QString ? &v : nullptr);
      } else if (!v.toString().isEmpty()) {
        ++a.nonEmpty;
      }
    }
  }

  // Adds number `d` to the accumulator: `whole` its value when it is of an
  // integer type, `text` the value when it is a text.
  static void addNumber(Accumulator& a, double d, const qint64* whole = nullptr, const QVariant* text = nullptr) {
    ++a.nonEmpty;
    a.sum += d;
    if (a.inCents) addCents(a, d, whole, text);
    ++a.numbers;
    a.min = qMin(a.min, d);
    a.max = qMax(a.max, d);
  }

  // Adds a value to the sum in cents, or ends it there for a value that is
  // no whole number of cents.
  static void addCents(Accumulator& a, double d, const qint64* whole, const QVariant* text) {
    qint64 c = 0;
    bool ok = true;
    if (whole) {
      ok = !__builtin_mul_overflow(*whole, qint64(100), &c);
    } else {
      a.whole = false;
      constexpr double kExactCents = 9007199254740992.0;  // 2^53
      const double scaled = d * 100.0;
      ok = std::isfinite(scaled) && std::fabs(scaled) < kExactCents;
      if (ok) {
        c = std::llround(scaled);
        ok = double(c) / 100.0 == d;
      }
      if (ok && text) {
        // Text: at most two decimals, else it is no amount.
        const QString t = text->toString().trimmed();
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        ok = dot < 0 || t.size() - dot - 1 <= 2;
        if (ok) ok = db::money::parse(t, &c) == db::money::Parsed::Ok;
      }
    }
    if (!ok || __builtin_add_overflow(a.cents, c, &a.cents)) a.inCents = false;
  }

  // Reads the walker's next row. False at the end, or with `broken` set
  // when the source could not be put back where the walker stood.
  // With `whole` false only the columns the bands besides the data band show
  // are read into the walker's row (Walker::partial).
  bool nextRow(Walker& w, bool accumulating, bool whole = true) {
    RowSource* src = in.rows.get();
    if (!src) return false;
    if (src->position() != w.sourceAt && !src->moveTo(w.sourceAt)) {
      fail();
      return false;
    }
    if (!src->read()) return false;
    w.sourceAt = src->position();
    ++w.rowNo;
    w.breakBefore = src->startsPage();
    readRow(w, whole);
    if (accumulating) accumulate(w);
    return true;
  }

  void fail() {
    broken = true;
    const QString why = in.rows ? in.rows->rewindProblem() : QString();
    error = why.isEmpty() ? QStringLiteral("报表 %1 的数据只能读取一次，请重新提供数据").arg(tpl->fileName())
                          : QStringLiteral("报表 %1 的数据无法再次读取：%2").arg(tpl->fileName(), why);
  }

  // Lays out the walker's next page into `out` (null: only find where it
  // ends). The counting pass accumulates the summary's values as it goes.
  void walkPage(Walker& w, Page* out, bool counting) {
    walkRows(w, out, counting);
    // The row the next page begins with is read whole before anything else
    // moves the source; after the last row the row is the last one's.
    if (w.have && !broken) completeRow(w);
    else w.partial = false;
  }

  void walkRows(Walker& w, Page* out, bool counting) {
    const bool first = w.page == 0;
    if (!w.started) {
      w.started = true;
      w.row.resize(qMax(columnCount, 0));
      w.lastRow.resize(w.row.size());
      w.have = nextRow(w, counting);
    }
    if (w.carrying) {
      carryPage(w, out);
      return;
    }
    if (counting && first) {
      for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader})
        noteFixed(k, 0, w.rowNo, w.row);
      findHeading(w.rowNo, w.row);
    }
    if (out) out->firstRow = w.placed;
    double y = content.top();
    // Headers show the row about to be placed (the first row of the page).
    if (first) {
      place(out, BandKind::Title, y, w.rowNo, w.row);
      y += height(BandKind::Title);
    }
    place(out, BandKind::PageHeader, y, w.rowNo, w.row);
    y += height(BandKind::PageHeader);
    place(out, BandKind::ColumnHeader, y, w.rowNo, w.row);
    y += height(BandKind::ColumnHeader);
    // Once y is past this the page holds more than its headers (the title counts).
    const double bodyTop = first ? y - height(BandKind::Title) : y;
    auto endPage = [&] {
      place(out, BandKind::PageFooter, content.bottom() - height(BandKind::PageFooter), w.lastRowNo, w.lastRow);
      if (out) out->endRow = w.placed;
      ++w.page;
    };
    while (w.have) {
      if (w.breakBefore && y > bodyTop + 1e-6) {
        endPage();
        return;
      }
      if (hasData) {
        double rowH = measureRow(w, out != nullptr);
        if (!w.lineAt.isEmpty() || y + rowH > limit) {
          // A row that does not fit goes to the next page. One taller than a
          // whole page starts here when the band's own height fits and goes
          // on over the next pages; so does one begun on a page before.
          const bool onward = !w.lineAt.isEmpty();
          const double room = limit - y;
          if (!onward && y > bodyTop + 1e-6 && (rowH <= laterBody || room < dataH)) {
            endPage();
            return;
          }
          if (counting && !onward && !rowBroken.isEmpty()) noteBroken(w);
          if (!onward && room < dataH) {
            // The band alone is taller than the page: it runs into the footer.
            if (out) placeRow(out, y, dataH);
            y += dataH;
          } else {
            double partH = 0;
            const bool done = flowRow(w, out, y, room, &partH);
            y += partH;
            if (!done) {
              endPage();
              return;
            }
          }
        } else {
          if (counting && !rowBroken.isEmpty()) noteBroken(w);
          if (out) placeRow(out, y, rowH);
          y += rowH;
        }
      }
      ++w.placed;
      // The placed row becomes the last row, and its list takes the next
      // row's values (no copy of the row per row); after the last row it
      // stays the row too.
      w.lastRow.swap(w.row);
      w.lastRowNo = w.rowNo;
      // A page only counted reads the data band's cells as it measures them.
      w.have = nextRow(w, counting, out != nullptr || first);
      if (!w.have) w.row = w.lastRow;
      if (broken) return;
    }
    if (counting && !counted) {
      counted = true;
      totalRows = w.placed;
    }
    // The summary shows the last row's fields.
    if (tpl->band(BandKind::Summary).present && !w.summaryPlaced) {
      if (y + height(BandKind::Summary) > limit && y > bodyTop + 1e-6) {
        endPage();
        return;
      }
      if (counting) noteFixed(BandKind::Summary, w.page, w.lastRowNo, w.lastRow);
      place(out, BandKind::Summary, y, w.lastRowNo, w.lastRow);
      w.summaryPlaced = true;
    }
    if (counting && first) noteFixed(BandKind::PageFooter, 0, w.lastRowNo, w.lastRow);
    endPage();
    if (!carries.isEmpty()) {
      w.carrying = true;
      w.carryAt.clear();
      for (const Carry& c : std::as_const(carries)) w.carryAt << c.shown;
    } else {
      w.finished = true;
    }
  }

  // The counter lays out its next page (kept when `keep`), noting where it starts.
  std::shared_ptr<Page> countPage(bool keep) {
    if (counter.finished || broken) return nullptr;
    if (pageStarts.size() <= counter.page) {
      pageStarts.append(counter.placed);
      if (!counter.lineAt.isEmpty()) pageLines.insert(counter.page, counter.lineAt);
      if (counter.carrying) pageCarry.insert(counter.page, counter.carryAt);
    }
    auto page = keep || keepAll ? std::make_shared<Page>() : nullptr;
    walkPage(counter, page.get(), true);
    if (broken) return nullptr;
    if (counter.finished) counted = true;
    if (keepAll) allPages.append(page);
    return page;
  }

  // Page `index` from a pass that starts where the counter found it starts.
  std::shared_ptr<Page> sidePage(int index) {
    if (!sideValid || side.page != index || side.finished) {
      // Start where the page starts: the row before it is what a footer
      // shows when the page holds no rows of its own.
      const qint64 start = pageStarts.value(index);
      side = Walker();
      side.page = index;
      side.started = true;
      side.row.resize(qMax(columnCount, 0));
      side.lastRow.resize(side.row.size());
      side.placed = start;
      side.summaryPlaced = false;
      if (in.rows && start > 0) {
        side.sourceAt = start - 1;
        side.rowNo = start - 1;
        if (!nextRow(side, false)) {
          if (!broken) noteChanged();
          return nullptr;
        }
        side.lastRow = side.row;
        side.lastRowNo = side.rowNo;
      }
      side.have = nextRow(side, false);
      if (broken) return nullptr;
      side.lineAt = pageLines.value(index);
      side.carrying = pageCarry.contains(index);
      side.carryAt = pageCarry.value(index);
      sideValid = true;
    }
    auto page = std::make_shared<Page>();
    walkPage(side, page.get(), false);
    if (broken) {
      sideValid = false;
      return nullptr;
    }
    // The count says where this page ends; rows added or removed since show here.
    const qint64 end = index + 1 < pageStarts.size() ? pageStarts[index + 1] : totalRows;
    if (page->firstRow != pageStarts.value(index) || page->endRow != end ||
        (counted && index + 1 == pageStarts.size() && side.have))
      noteChanged();
    return page;
  }

  void noteChanged() {
    changed = true;
    error = QStringLiteral("报表 %1 的数据在输出过程中发生了变化，请重新打开报表").arg(tpl->fileName());
  }

  void remember(int index, const std::shared_ptr<const Page>& page) {
    cache.prepend({index, page});
    while (cache.size() > kCachedPages) cache.removeLast();
  }

  // Whether page `index` exists, counting only as far as needed: once a
  // page is done and the pass not finished, another page follows.
  bool countTo(int index) {
    while (!broken && !counter.finished && counter.page < index) countPage(false);
    return index < counter.page || (!counter.finished && !broken && index == counter.page);
  }

  bool countAll() {
    while (!broken && !counter.finished) countPage(false);
    return counter.finished;
  }
};

ReportDocument::ReportDocument() : d_(std::make_unique<Impl>()) {}
ReportDocument::~ReportDocument() = default;

std::shared_ptr<ReportDocument> ReportDocument::create(const LayoutInput& in, QString* error) {
  std::shared_ptr<ReportDocument> doc(new ReportDocument());
  Impl& d = *doc->d_;
  d.doc = doc.get();
  d.in = in;
  d.tpl = in.tpl.get();
  doc->tpl = in.tpl;
  d.now = Clock::now();
  d.keepAll = in.rows && !in.rows->canReadAgain();
  auto failed = [&](const QString& why) {
    if (error) *error = why;
    return nullptr;
  };
  if (!d.tpl) return failed(QStringLiteral("没有载入报表模板"));
  QString err;
  if (!d.compile(&err)) return failed(err);
  d.loadImages();
  if (in.rows && !in.rows->moveTo(0)) d.fail();
  if (!d.broken) {
    // Page 1 now: it is what the preview shows first.
    auto first = d.countPage(true);
    if (first && !d.keepAll) d.remember(0, first);
  }
  if (d.broken) return failed(d.error);
  return doc;
}

int ReportDocument::pageCount() const {
  d_->countAll();
  return d_->counter.page;
}

qint64 ReportDocument::rowCount() const {
  d_->countAll();
  return d_->totalRows;
}

bool ReportDocument::isCounted() const { return d_->counter.finished; }

bool ReportDocument::countFor(int ms, int pages) const {
  QElapsedTimer t;
  t.start();
  do {
    d_->countPage(false);
  } while (!d_->counter.finished && !d_->broken && t.elapsed() < ms && (pages < 0 || d_->counter.page < pages));
  return d_->counter.finished || d_->broken;
}

bool ReportDocument::hasPage(int index) const { return index >= 0 && d_->countTo(index); }

std::shared_ptr<const Page> ReportDocument::page(int index) const {
  Impl& d = *d_;
  if (index < 0) return nullptr;
  if (index < d.allPages.size()) return d.allPages[index];
  for (int i = 0; i < d.cache.size(); ++i) {
    if (d.cache[i].first != index) continue;
    auto hit = d.cache[i].second;
    if (i > 0) d.cache.move(i, 0);
    return hit;
  }
  std::shared_ptr<const Page> page;
  if (index < d.counter.page) {
    page = d.sidePage(index);
  } else {
    // On with the counting pass up to the page, which it lays out.
    while (!d.broken && !d.counter.finished && d.counter.page < index) d.countPage(false);
    if (d.counter.page == index && !d.counter.finished) page = d.countPage(true);
  }
  if (page && !d.keepAll) d.remember(index, page);
  return page;
}

QString ReportDocument::itemText(const DrawItem& item, int pageIndex, bool countIfNeeded) const {
  if (!item.pageRefs) return item.text;
  QString s = item.text;
  s.replace(QChar(kPageMarker), QString::number(pageIndex + 1));
  if (s.contains(QChar(kTotalPagesMarker))) {
    const QString total =
        countIfNeeded || isCounted() ? QString::number(pageCount()) : QStringLiteral("…");
    s.replace(QChar(kTotalPagesMarker), total);
  }
  return s;
}

QRectF ReportDocument::itemRect(const DrawItem& item) const {
  const ReportObject& o = tpl->objects[item.object];
  QRectF r = o.rect.translated(item.x, item.y);
  if (item.grow != 0) {
    if (o.kind != ReportObject::Line || r.bottom() >= r.top()) r.setBottom(r.bottom() + item.grow);
    else r.setTop(r.top() + item.grow);
  }
  return r;
}

QList<PlacementProblem> ReportDocument::problems(bool count) const {
  if (count) d_->countAll();
  QList<PlacementProblem> out = d_->problems;
  for (PlacementProblem& p : out)
    if (p.record.isEmpty()) p.record = d_->recordKey;
  return out;
}

QString ReportDocument::errorString() const { return d_->error; }

bool ReportDocument::dataChanged() const { return d_->changed; }

}  // namespace rpt
