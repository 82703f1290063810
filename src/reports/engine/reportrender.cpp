/*
 * Turns a laid-out ReportDocument into paint. PageRenderer maps each page's draw items from mm to
 * device pixels, and sets memo text either as raw glyphs or through Qt's text layout; frames are
 * gathered and stroked after all items. writePdf drives one renderer over every page into a file;
 * for a long report it instead has several threads paint striped parts, which are then joined.
 * printDocument paints a page range to a printer; on Unix other than macOS it writes the job as a
 * PDF and hands it to lp. Each PDF written here first goes through fixToUnicodeMaps, which
 * rewrites ToUnicode targets in place so that copied text reads back as written.
 */
#include "reports/engine/reportrender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <mutex>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "reports/engine/pdfmerge.h"
#include "reports/engine/textfit.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rpt {

// ---- fonts -------------------------------------------------------------

QStringList fontFamilies(const QString& family) {
  // The cache is keyed on the name exactly as passed, before trimming, so names that differ only
  // by surrounding spaces get separate entries holding the same list.
  static QHash<QString, QStringList> cache;
  const auto hit = cache.constFind(family);
  if (hit != cache.constEnd()) return hit.value();

  // Compared in lower case: a requested name in this set puts the serif CJK fallback before the
  // sans one, and any other name puts the sans first.
  static const QSet<QString> serif = {
      QStringLiteral("宋体"),     QStringLiteral("simsun"),    QStringLiteral("nsimsun"),
      QStringLiteral("新宋体"),   QStringLiteral("仿宋"),      QStringLiteral("fangsong"),
      QStringLiteral("仿宋_gb2312"), QStringLiteral("楷体"),   QStringLiteral("kaiti"),
      QStringLiteral("楷体_gb2312"), QStringLiteral("stsong"), QStringLiteral("华文宋体"),
      QStringLiteral("华文仿宋"), QStringLiteral("stfangsong"), QStringLiteral("华文楷体"),
      QStringLiteral("stkaiti"),  QStringLiteral("times new roman"), QStringLiteral("serif")};
  const QString serifCjk = QStringLiteral("Noto Serif CJK SC");
  const QString sansCjk = QStringLiteral("Noto Sans CJK SC");
  QStringList out;
  const QString f = family.trimmed();
  // The requested family leads the list only when it is installed, so an unknown name never heads
  // the chain.
  if (!f.isEmpty() && QFontDatabase::hasFamily(f)) out << f;
  if (serif.contains(f.toLower())) out << serifCjk << sansCjk;
  else out << sansCjk << serifCjk;
  out << QStringLiteral("Droid Sans Fallback") << QStringLiteral("WenQuanYi Micro Hei")
      << QStringLiteral("AR PL UMing CN");
  // removeDuplicates keeps the first occurrence, so a requested family that is also one of the
  // fallbacks stays at the front.
  out.removeDuplicates();
  cache.insert(family, out);
  return out;
}

QFont makeFont(const FontSpec& spec) {
  QFont f;
  // The whole fallback chain is given to the font, so Qt can look up a character missing from one
  // face in the next family.
  f.setFamilies(fontFamilies(spec.family));
  f.setPointSizeF(spec.size);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  // Same text width at every zoom and on every device.
  f.setHintingPreference(QFont::PreferNoHinting);
  // Plain character-to-glyph mapping where the script allows it: Noto CJK's
  // 'locl' would otherwise swap digits after Latin letters ("京A00001") for
  // glyphs that no character maps to, and they would be lost from PDF text.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

// QPageSize gets the portrait size and the orientation carries the turn. For example, a 297 x 210
// mm setup becomes a 210 x 297 size with Landscape. FuzzyMatch lets a size that is close to a
// standard paper be named as that paper.
QPageLayout pageLayout(const PageSetup& setup) {
  const QSizeF s = setup.pageSize();
  const bool wide = s.width() > s.height();
  const QSizeF upright = wide ? s.transposed() : s;
  const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

// ---- painting ----------------------------------------------------------

struct PageRenderer::Metrics {
  // Caches that hold while the painter's device and its logical DPI stay the same; paintPage
  // clears them when any of these changes.
  const QPaintDevice* device = nullptr;
  int dpiX = 0, dpiY = 0;
  // Indexed like fonts_ (the values in fontOf_) and filled on first use.
  std::vector<std::optional<QFontMetricsF>> byFont;
  // The font's face at the device's size, for glyphs placed directly;
  // invalid where text must go through Qt's text layout (a slanted face
  // Qt would make up, or a face it cannot give).
  std::vector<std::optional<QRawFont>> raw;
};

namespace {
// Glyphs of one face and colour gathered over a page, drawn in one go.
struct GlyphBatch {
  // Index into fonts_; positions holds each glyph's baseline point in device pixels.
  int font = -1;
  QColor color;
  QList<quint32> glyphs;
  QList<QPointF> positions;
};
}  // namespace

// Each distinct font spec becomes a QFont once. fontOf_ maps every template object, by its index,
// to that font's place in fonts_, so objects with the same family, size and style share one QFont
// and one set of cached metrics.
PageRenderer::PageRenderer(const ReportDocument& doc, bool waitForCount)
    : doc_(doc),
      waitForCount_(waitForCount),
      metrics_(std::make_unique<Metrics>()),
      measure_(std::make_unique<TextMeasure>(*doc.tpl)) {
  QHash<QString, int> seen;  // font key -> index
  fontOf_.reserve(doc.tpl->objects.size());
  for (const ReportObject& o : doc.tpl->objects) {
    const FontSpec& f = o.font;
    const QString key = QStringLiteral("%1|%2|%3%4%5").arg(f.family).arg(f.size).arg(f.bold).arg(f.italic).arg(f.underline);
    auto it = seen.constFind(key);
    if (it == seen.constEnd()) {
      it = seen.insert(key, int(fonts_.size()));
      fonts_.append(makeFont(f));
    }
    fontOf_.append(it.value());
  }
}

PageRenderer::~PageRenderer() = default;

// Fetching the page may lay it out now. A null page (past the end, or rows that cannot be read)
// returns false and draws nothing.
bool PageRenderer::paint(QPainter& p, int index) const {
  const std::shared_ptr<const Page> page = doc_.page(index);
  if (!page) return false;
  paintPage(p, *page, index);
  return true;
}

QString PageRenderer::text(const DrawItem& item, int index) const {
  // While no total is known (negative), the document fills in the markers and counts first if
  // waitForCount_ asks for it. Once a total is set, the markers are filled in here: page index 2
  // with a total of 17 gives "3" and "17".
  if (totalPages_ < 0 || !item.pageRefs) return doc_.itemText(item, index, waitForCount_);
  QString s = item.text;
  s.replace(QChar(kPageMarker), QString::number(index + 1));
  s.replace(QChar(kTotalPagesMarker), QString::number(totalPages_));
  return s;
}

void PageRenderer::paintPage(QPainter& p, const Page& page, int index) const {
  const ReportTemplate& tpl = *doc_.tpl;
  QPaintDevice* dev = p.device();
  // Pixels per mm on this device: at 600 dpi, sx = 600 / 25.4 ≈ 23.6.
  const double sx = dev->logicalDpiX() / 25.4;
  const double sy = dev->logicalDpiY() / 25.4;
  auto px = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
  auto pt = [&](const QPointF& q) { return QPointF(q.x() * sx, q.y() * sy); };

  // The pen, font and hints set below stay inside this save/restore pair and do not reach the
  // caller's painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setBrush(Qt::NoBrush);

  Metrics& metrics = *metrics_;
  // Metrics measured for one device or DPI would be wrong on another, so every cached entry is
  // dropped here.
  if (metrics.device != dev || metrics.dpiX != dev->logicalDpiX() || metrics.dpiY != dev->logicalDpiY()) {
    metrics.device = dev;
    metrics.dpiX = dev->logicalDpiX();
    metrics.dpiY = dev->logicalDpiY();
    metrics.byFont.assign(fonts_.size(), std::nullopt);
    metrics.raw.assign(fonts_.size(), std::nullopt);
  }
  QList<GlyphBatch> batches;
  auto rawFont = [&](int font) -> const QRawFont& {
    auto& raw = metrics.raw[size_t(font)];
    if (!raw) {
      const QFont& f = fonts_[font];
      // Italic fonts get an invalid raw font, so their text goes through Qt's text layout. The
      // pixel size is points × dpi / 72: for example, 10.5 pt at 600 dpi is 87.5 px.
      QRawFont r = f.italic() ? QRawFont() : QRawFont::fromFont(f);
      if (r.isValid()) r.setPixelSize(f.pointSizeF() * dev->logicalDpiY() / 72.0);
      raw.emplace(r);
    }
    return *raw;
  };
  // Places one line of text with its baseline starting at (x, y) when every
  // character has a glyph in the face; false otherwise.
  QList<quint32> glyphs;
  // Glyph index 0 is the missing glyph. If any character has no glyph in this face, the caller
  // falls back to Qt's layout, which can use the fallback families. On success the glyph list
  // stays in `glyphs` for addGlyphs.
  auto glyphsFit = [&](int font, const QString& text, double* advance) {
    const QRawFont& raw = rawFont(font);
    if (!raw.isValid()) return false;
    glyphs = raw.glyphIndexesForString(text);
    for (quint32 g : std::as_const(glyphs))
      if (g == 0) return false;
    double w = 0;
    for (const QPointF& a : raw.advancesForGlyphIndexes(glyphs)) w += a.x();
    *advance = w;
    return true;
  };
  // Appends the glyphs now in `glyphs` to the batch for this font and colour, one position per
  // glyph, each advancing by the previous glyph's width. Nothing is drawn until every item has
  // been gone through.
  auto addGlyphs = [&](int font, const QColor& color, double x, double y) {
    GlyphBatch* batch = nullptr;
    for (GlyphBatch& b : batches)
      if (b.font == font && b.color == color) batch = &b;
    if (!batch) {
      batches.append(GlyphBatch{font, color, {}, {}});
      batch = &batches.last();
    }
    const QList<QPointF> advances = rawFont(font).advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < glyphs.size(); ++i) {
      batch->glyphs.append(glyphs[i]);
      batch->positions.append(QPointF(x, y));
      x += advances[i].x();
    }
  };
  // The font last set on the painter, so that memos sharing a font skip setFont.
  int fontNow = -1;
  QPen pen;
  // The pen changes only when it differs from the current one. Text uses width 0, which is Qt's
  // cosmetic one-pixel pen; only its colour matters.
  auto usePen = [&](const QColor& color, double widthMm, Qt::PenCapStyle cap) {
    const QPen want(color, widthMm * sx, Qt::SolidLine, cap, Qt::MiterJoin);
    if (want != pen) {
      pen = want;
      p.setPen(pen);
    }
  };
  // Horizontal inset of memo text, 0.5 mm on each side, in device pixels.
  const double pad = 0.5 * sx;
  struct FrameGroup {
    QColor color;
    double width;
    QList<QRectF> rects;
    QList<QLineF> lines;
  };
  QList<FrameGroup> frames;

  for (const DrawItem& item : page.items) {
    const ReportObject& o = tpl.objects[item.object];
    // itemRect already includes the height the item's row grew by, so fills, text and frames all
    // use the grown box.
    const QRectF mm = doc_.itemRect(item);
    switch (o.kind) {
      case ReportObject::Memo: {
        const QRectF r = px(mm);
        if (o.fill.isValid()) p.fillRect(r, o.fill);
        const QString text = this->text(item, index);
        if (!text.isEmpty()) {
          const int font = fontOf_[item.object];
          if (fontNow != font) {
            p.setFont(fonts_[font]);
            fontNow = font;
          }
          usePen(o.color, 0, Qt::FlatCap);
          const QRectF tr = r.adjusted(pad, 0, -pad, 0);
          // Device metrics for this font, made on first use and kept for the whole page run.
          auto& fm = metrics.byFont[size_t(font)];
          if (!fm) fm.emplace(fonts_[font], dev);
          // Where the text breaks and how small it is drawn, in mm: the
          // layout measured the data rows' heights the same way.
          TextFit fit;
          // A flowing part comes with its lines already broken and joined by '\n'. For example, a
          // 4 mm line height at scale 0.8 gives 3.2 mm per line, so 3 lines take 9.6 mm.
          if (item.scale > 0) {
            // A part of a row going on over pages: its lines as the layout broke them.
            fit.lines = text.split(QLatin1Char('\n'));
            fit.scale = item.scale;
            fit.lineHeight = measure_->lineHeight(item.object) * item.scale;
            fit.height = fit.lineHeight * fit.lines.size();
          } else {
            // Measured in mm, the same way the layout measured row heights, so the lines break
            // where the layout expected.
            fit = measure_->fit(item.object, text, mm.width(), mm.height(), o.band == int(BandKind::Data));
          }
          // Plain means one line at full size. Only this case is measured with the device's own
          // metrics; every other case uses the mm-based fit.
          const bool plain = fit.lines.size() == 1 && fit.scale == 1;
          double advance = 0;
          bool overflow = !fit.fits;
          bool direct = false;  // placed as glyphs, without Qt's text layout
          if (plain) {
            direct = glyphsFit(font, text, &advance);
            if (!direct) advance = fm->horizontalAdvance(text);
            // A half-pixel slack keeps rounding alone from counting as overflow.
            overflow = overflow || advance > tr.width() + 0.5 || fm->height() > tr.height() + 0.5;
          } else {
            overflow = overflow || fit.height * sy > tr.height() + 0.5;
          }
          // Lines: each placed by the memo's alignment; the block of lines
          // sits at the top, the middle or the bottom of the box.
          QFont scaled;
          QRawFont scaledRaw;
          // Lines that are not plain are drawn with a copy of the font, and of its raw face,
          // shrunk by fit.scale.
          if (!plain) {
            scaled = fonts_[font];
            scaled.setPointSizeF(fonts_[font].pointSizeF() * fit.scale);
            const QRawFont& base = rawFont(font);
            if (base.isValid()) {
              scaledRaw = base;
              scaledRaw.setPixelSize(base.pixelSize() * fit.scale);
            }
          }
          // Pixels per line: the device font height for plain text, otherwise the fitted mm line
          // height times sy.
          const double lineH = plain ? fm->height() : fit.lineHeight * sy;
          const double ascent = fm->ascent() * (plain ? 1.0 : fit.scale);
          double top;
          const double block = lineH * fit.lines.size();
          // Vertical placement of the whole block. For example, a box 20 px tall holding a 12 px
          // block centred gives top = tr.top() + 4.
          if (item.flowing) top = tr.top() + kMemoPadding * sy;  // a row going on over pages: from the top
          else if (o.align & Qt::AlignTop) top = tr.top();
          else if (o.align & Qt::AlignBottom) top = tr.bottom() - block;
          else top = tr.top() + (tr.height() - block) / 2;
          // A block taller than the box would start above it when centred or bottom-aligned; it is
          // moved down so its first lines show.
          if (overflow && top < tr.top()) top = tr.top();  // what shows of a text too long: its start
          // Each line's glyphs (empty: through Qt's text layout) and advance.
          struct LineRun {
            QList<quint32> glyphs;
            double width = 0;
          };
          // One run per line. For plain text the glyphs found above are reused, and an empty glyph
          // list marks a line that goes through Qt's layout.
          QList<LineRun> runs(fit.lines.size());
          for (int l = 0; l < fit.lines.size(); ++l) {
            const QString& line = fit.lines[l];
            LineRun& run = runs[l];
            if (plain) {
              run.width = advance;
              if (direct) run.glyphs = glyphs;
              continue;
            }
            // If any character in the line has no glyph, the line's glyph list is cleared and the
            // line falls back to drawText.
            if (scaledRaw.isValid() && !line.isEmpty()) {
              run.glyphs = scaledRaw.glyphIndexesForString(line);
              for (quint32 g : std::as_const(run.glyphs))
                if (g == 0) run.glyphs.clear();
            }
            if (!run.glyphs.isEmpty())
              for (const QPointF& a : scaledRaw.advancesForGlyphIndexes(run.glyphs)) run.width += a.x();
            else
              run.width = fm->horizontalAdvance(line) * fit.scale;
            // A line wider than the box makes the whole memo count as overflowing, even when the
            // fit reported success.
            if (run.width > tr.width() + 0.5) overflow = true;
          }
          // Only the first kMaxCutCells overflowing cells are kept with their text and their
          // needed and available sizes in mm. cutCount_ counts every one.
          if (overflow) {
            if (cut_.size() < kMaxCutCells) {
              double needW = 0;
              for (const LineRun& run : std::as_const(runs)) needW = qMax(needW, run.width);
              const double needH = plain ? fm->height() : fit.height * sy;
              cut_.append(CutCell{index, item.object, o.line, text, QSizeF(needW / sx, needH / sy),
                                  QSizeF(tr.width() / sx, tr.height() / sy)});
            }
            ++cutCount_;
          }
          // The scaled font is set only for lines drawn through drawText; glyph runs carry their
          // own raw font.
          if (!plain) p.setFont(scaled);
          for (int l = 0; l < fit.lines.size(); ++l) {
            QString line = fit.lines[l];
            LineRun run = runs[l];
            if (line.isEmpty()) continue;
            if (overflow) {
              // Only what lies inside the box is drawn (nothing hidden
              // under a clip): whole lines, each as far as it goes.
              if (top + lineH * (l + 1) > r.bottom() + 0.5) break;
              const QFontMetricsF& m = *fm;
              const double k = plain ? 1.0 : fit.scale;
              while (!line.isEmpty() && m.horizontalAdvance(line) * k > tr.width() + 0.5) line.chop(1);
              if (line.isEmpty()) continue;
              // The rebuilt run has no glyphs, so the shortened line is drawn through Qt's layout.
              run = LineRun{{}, m.horizontalAdvance(line) * k};
            }
            double x = tr.left();
            if (o.align & Qt::AlignRight) x = tr.right() - run.width;
            else if (o.align & Qt::AlignHCenter) x = tr.left() + (tr.width() - run.width) / 2;
            // Baseline of line l: its top in the block plus the ascent. The ascent is scaled like
            // the font, so shrunk lines keep their proportions.
            const double y = top + lineH * l + ascent;
            // Overflowing text and lines without glyphs use drawText. Plain lines join the
            // page-wide batch. Other lines with glyphs are drawn now as a run, with positions
            // worked out from their advances.
            if (overflow || run.glyphs.isEmpty()) {
              p.drawText(QPointF(x, y), line);
            } else if (plain) {
              glyphs = run.glyphs;
              addGlyphs(font, o.color, x, y);
            } else {
              QGlyphRun glyphRun;
              glyphRun.setRawFont(scaledRaw);
              glyphRun.setGlyphIndexes(run.glyphs);
              QList<QPointF> at;
              double gx = x;
              for (const QPointF& a : scaledRaw.advancesForGlyphIndexes(run.glyphs)) {
                at.append(QPointF(gx, y));
                gx += a.x();
              }
              glyphRun.setPositions(at);
              glyphRun.setUnderline(scaled.underline());
              // Positions are already absolute device points, so the run is drawn at origin (0,
              // 0).
              p.drawGlyphRun(QPointF(0, 0), glyphRun);
            }
          }
          // The unscaled font is set back so that fontNow still matches the painter.
          if (!plain) p.setFont(fonts_[font]);
        }
        if (o.frame != FrameNone) {
          // Frames are drawn together at the end of the page, one pen at a time.
          FrameGroup* group = nullptr;
          // Groups are matched on colour and pen width, so all frames with the same pen are
          // stroked in one call.
          for (FrameGroup& g : frames)
            if (g.color == o.color && g.width == o.penWidth) group = &g;
          if (!group) {
            frames.append(FrameGroup{o.color, o.penWidth, {}, {}});
            group = &frames.last();
          }
          // A full frame is kept as one rectangle; any other combination becomes separate side
          // lines.
          if (o.frame == FrameAll) {
            group->rects.append(r);
          } else {
            if (o.frame & FrameLeft) group->lines.append(QLineF(r.topLeft(), r.bottomLeft()));
            if (o.frame & FrameTop) group->lines.append(QLineF(r.topLeft(), r.topRight()));
            if (o.frame & FrameRight) group->lines.append(QLineF(r.topRight(), r.bottomRight()));
            if (o.frame & FrameBottom) group->lines.append(QLineF(r.bottomLeft(), r.bottomRight()));
          }
        }
        break;
      }
      // For a line, itemRect's top-left and bottom-right are its two ends. SquareCap extends each
      // end by half the pen width.
      case ReportObject::Line:
        usePen(o.color, o.penWidth, Qt::SquareCap);
        p.drawLine(pt(mm.topLeft()), pt(mm.bottomRight()));
        break;
      case ReportObject::Rect: {
        const QRectF r = px(mm);
        if (o.fill.isValid()) p.fillRect(r, o.fill);
        // A rectangle with zero pen width is only filled, with no outline.
        if (o.penWidth > 0) {
          usePen(o.color, o.penWidth, Qt::SquareCap);
          p.drawRect(r);
        }
        break;
      }
      // Pictures are looked up by file name as the template writes it; a name with no loaded image
      // draws nothing.
      case ReportObject::Picture: {
        const QImage img = doc_.images.value(o.file);
        if (img.isNull()) break;
        QRectF r = px(mm);
        // The aspect ratio is kept and the picture is centred. For example, a 400 x 200 image in a
        // 100 x 100 box is drawn 100 x 50, starting 25 px down.
        if (!o.stretch) {
          const QSizeF fit = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
          r = QRectF(r.x() + (r.width() - fit.width()) / 2, r.y() + (r.height() - fit.height()) / 2, fit.width(),
                     fit.height());
        }
        p.drawImage(r, img);
        break;
      }
    }
  }
  // Batched glyphs are drawn after every item, so this text lies over any fill, rectangle or
  // picture on the page. Frames then go over everything.
  for (const GlyphBatch& b : std::as_const(batches)) {
    QGlyphRun run;
    // Set already, because every batched glyph came through rawFont for this font index.
    run.setRawFont(*metrics.raw[size_t(b.font)]);
    run.setGlyphIndexes(b.glyphs);
    run.setPositions(b.positions);
    run.setUnderline(fonts_[b.font].underline());
    usePen(b.color, 0, Qt::FlatCap);
    p.drawGlyphRun(QPointF(0, 0), run);
  }
  for (const FrameGroup& g : std::as_const(frames)) {
    usePen(g.color, g.width, Qt::SquareCap);
    if (!g.rects.isEmpty()) p.drawRects(g.rects.constData(), int(g.rects.size()));
    if (!g.lines.isEmpty()) p.drawLines(g.lines.constData(), int(g.lines.size()));
  }
  p.restore();
}

// ---- PDF ---------------------------------------------------------------

namespace {

// For one font family: radical code point -> the ideograph drawn with the same glyph.
QHash<char16_t, char16_t> radicalsOf(const QString& family) {
  // Per family: a map from each radical code point in U+2E80..U+2FDF to the first ideograph in
  // U+4E00..U+9FFF that the face draws with the same glyph index. It is built once per family and
  // cached.
  static QHash<QString, QHash<char16_t, char16_t>> cache;
  const auto hit = cache.constFind(family);
  if (hit != cache.constEnd()) return hit.value();
  QHash<char16_t, char16_t> map;
  QFont font(family);
  // No merging, so glyph indexes come from this face alone and are not mixed with fallback faces.
  font.setStyleStrategy(QFont::NoFontMerging);
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
  if (raw.isValid()) {
    QString ideographs;
    ideographs.reserve(0xA000 - 0x4E00);
    for (char16_t u = 0x4E00; u < 0xA000; ++u) ideographs += QChar(u);
    const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
    QHash<quint32, char16_t> byGlyph;
    for (int i = 0; i < glyphs.size(); ++i)
      if (glyphs[i] != 0 && !byGlyph.contains(glyphs[i])) byGlyph.insert(glyphs[i], char16_t(0x4E00 + i));
    QString radicals;
    for (char16_t u = 0x2E80; u < 0x2FE0; ++u) radicals += QChar(u);
    const QList<quint32> rg = raw.glyphIndexesForString(radicals);
    for (int i = 0; i < rg.size(); ++i) {
      const auto it = byGlyph.constFind(rg[i]);
      if (rg[i] != 0 && it != byGlyph.constEnd()) map.insert(char16_t(0x2E80 + i), it.value());
    }
  }
  // A family with no usable raw font caches an empty map, so it is not probed again.
  cache.insert(family, map);
  return map;
}

// Reads n hex digits in either case and returns -1 on any other character; for example, "4E00"
// gives 19968.
int hexValue(const char* s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const char c = s[i];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= c - '0';
    else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
    else return -1;
  }
  return v;
}

}  // namespace

// Rewrites ToUnicode targets in a PDF's bytes. A target that names a radical is replaced by the
// ideograph drawn with the same glyph, and TAB is replaced by space. Returns how many 4-digit
// targets were changed.
int fixToUnicodeMaps(QByteArray* pdf, const QList<QFont>& fonts) {
  QHash<char16_t, char16_t> map;
  map.insert(0x0009, 0x0020);  // the space glyph is first reached through TAB
  QSet<QString> seen;
  for (const QFont& f : fonts) {
    for (const QString& fam : f.families()) {
      if (seen.contains(fam)) continue;
      seen.insert(fam);
      if (!QFontDatabase::hasFamily(fam)) continue;
      const auto m = radicalsOf(fam);
      // When several families map the same radical, the first family in font order keeps it.
      for (auto it = m.begin(); it != m.end(); ++it)
        if (!map.contains(it.key())) map.insert(it.key(), it.value());
    }
  }
  int changed = 0;
  // Edits happen in place and each replacement is exactly four hex digits, so the PDF's length and
  // every byte offset in it stay valid.
  char* data = pdf->data();
  const qsizetype size = pdf->size();
  qsizetype from = 0;
  for (;;) {
    const qsizetype begin = pdf->indexOf("begincmap", from);
    if (begin < 0) break;
    const qsizetype end = pdf->indexOf("endcmap", begin);
    if (end < 0) break;
    from = end;
    // Tracks whether the current line sits inside a bfrange or a bfchar section of this cmap.
    enum { None, Range, Char } state = None;
    qsizetype pos = begin;
    while (pos < end) {
      qsizetype eol = pdf->indexOf('\n', pos);
      if (eol < 0 || eol > end) eol = end;
      const QByteArray line = QByteArray::fromRawData(data + pos, eol - pos);
      if (line.contains("beginbfrange")) state = Range;
      else if (line.contains("beginbfchar")) state = Char;
      else if (line.contains("endbfrange") || line.contains("endbfchar")) state = None;
      else if (state != None) {
        // Token positions (offsets of the hex digits) and lengths on this line.
        QList<QPair<qsizetype, int>> tokens;
        // Each "<...>" token is recorded by the offset of its first hex digit (in the whole PDF)
        // and its digit count.
        for (qsizetype i = 0; i < line.size(); ++i) {
          if (line[i] != '<') continue;
          const qsizetype close = line.indexOf('>', i);
          if (close < 0) break;
          tokens.append({pos + i + 1, int(close - i - 1)});
          i = close;
        }
        // In a bfchar line the target is token 1. In a bfrange line with an array, targets start
        // at token 2. A plain range "<lo> <hi> <dst>" is rewritten only when lo equals hi: "<0003>
        // <0003> <2E8C>" gets token 2 checked, while "<0003> <0005> ..." gets firstTarget = token
        // count and is skipped.
        int firstTarget;
        if (state == Char) firstTarget = 1;
        else if (line.contains('[')) firstTarget = 2;
        else firstTarget = (tokens.size() == 3 && tokens[0].second == tokens[1].second &&
                            hexValue(data + tokens[0].first, tokens[0].second) ==
                                hexValue(data + tokens[1].first, tokens[1].second))
                               ? 2
                               : int(tokens.size());
        for (int t = firstTarget; t < tokens.size(); ++t) {
          // Only 4-digit targets, one UTF-16 unit each, are considered; longer targets are left as
          // they are.
          if (tokens[t].second != 4 || tokens[t].first + 4 > size) continue;
          const int code = hexValue(data + tokens[t].first, 4);
          const auto it = map.constFind(char16_t(code));
          if (code < 0 || it == map.constEnd()) continue;
          // Upper-case hex padded to four digits, so it fills exactly the four bytes it replaces.
          const QByteArray hex = QByteArray::number(int(it.value()), 16).toUpper().rightJustified(4, '0');
          memcpy(data + tokens[t].first, hex.constData(), 4);
          ++changed;
        }
      }
      pos = eol + 1;
    }
  }
  return changed;
}

namespace {

// Passes what is written on to the file until told to hold the rest back,
// so that the end of a PDF (its fonts) can be mended before it is written.
class TailHoldingDevice : public QIODevice {
 public:
  // Streams a PDF straight to the file until holdFromNowOn; after that, everything written is kept
  // in held(), so it can be rewritten before being written out.
  explicit TailHoldingDevice(QIODevice* out) : out_(out) {}
  void holdFromNowOn() { holding_ = true; }
  QByteArray& held() { return held_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    if (holding_) {
      held_.append(data, len);
      return len;
    }
    // A short write is reported as -1, so the PDF writer sees the failure.
    return out_->write(data, len) == len ? len : -1;
  }

 private:
  QIODevice* out_;
  bool holding_ = false;
  QByteArray held_;
};

}  // namespace

namespace {

// With 3 parts, pages 0–7 go to part 0, 8–15 to part 1, 16–23 to part 2, and 24–31 go back to part
// 0.
constexpr int kStripe = 8;  // pages in a row that go to the same part
// A part can have at most this many pages waiting; push blocks beyond that, which limits how far
// layout runs ahead of painting.
constexpr int kQueuedPages = 2 * kStripe;

QString cannotWriteMessage(const QString& path, const QString& why) {
  return QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), why);
}

void setUpWriter(QPdfWriter& writer, const ReportDocument& doc) {
  // 600 dpi device units; the page layout comes from the template with zero margins, so items land
  // at their mm positions.
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("carrow"));
  writer.setTitle(QFileInfo(doc.tpl->fileName()).completeBaseName());
  writer.setPageLayout(pageLayout(doc.tpl->page));
}

// One part of a long PDF: the pages handed to it, painted in a thread of
// its own into a temporary file beside the target.
struct PdfPart {
  // The temporary file lies in the target's folder. The renderer is given the total, so page
  // markers are filled in from it rather than from the document.
  PdfPart(const ReportDocument& doc, int totalPages, const QString& folder)
      : doc(doc), renderer(doc), file(QDir(folder).filePath(QStringLiteral(".carrow-pdf-XXXXXX"))) {
    renderer.setTotalPages(totalPages);
  }

  // Runs on the part's own thread. It takes pages off the queue until the queue is empty and
  // closed; after an abort, pages still queued are dropped.
  void run(const std::atomic<bool>& abort) {
    QPdfWriter writer(&file);
    setUpWriter(writer, doc);
    QPainter p;
    // Any thread waiting in push is woken, so it sees `failed` and stops waiting.
    if (!p.begin(&writer)) {
      failed = true;
      QMutexLocker lock(&mutex);
      changed.wakeAll();
      return;
    }
    bool first = true;
    for (;;) {
      std::pair<int, std::shared_ptr<const Page>> next;
      {
        QMutexLocker lock(&mutex);
        while (queue.empty() && !closed && !abort) changed.wait(&mutex);
        if (queue.empty() || abort) break;
        next = std::move(queue.front());
        queue.pop_front();
        // Taking a page makes room in the queue, so a blocked push is woken.
        changed.wakeAll();
      }
      // Starts a new page before every page but the first, because the writer opens with one blank
      // page.
      if (!first) writer.newPage();
      first = false;
      renderer.paintPage(p, *next.second, next.first);
      // A write error stops this part; the main thread sees `failed` before its next push.
      if (file.error() != QFileDevice::NoError) {
        failed = true;
        break;
      }
    }
    p.end();
    if (file.error() != QFileDevice::NoError) failed = true;
    // Whoever waits to hand pages over must not wait for ever.
    QMutexLocker lock(&mutex);
    changed.wakeAll();
  }

  // Hands a page over, waiting while the part is behind.
  void push(int index, std::shared_ptr<const Page> page, const std::atomic<bool>& abort) {
    QMutexLocker lock(&mutex);
    while (queue.size() >= kQueuedPages && !abort && !failed) changed.wait(&mutex);
    queue.emplace_back(index, std::move(page));
    changed.wakeAll();
  }

  void close() {
    QMutexLocker lock(&mutex);
    closed = true;
    changed.wakeAll();
  }

  const ReportDocument& doc;
  PageRenderer renderer;
  QTemporaryFile file;
  QMutex mutex;
  QWaitCondition changed;
  std::deque<std::pair<int, std::shared_ptr<const Page>>> queue;
  bool closed = false;
  // Atomic because the laying-out thread reads it without the mutex.
  std::atomic<bool> failed = false;
};

// A long report: the pages laid out here, in order, and painted by a few
// threads at once, each into a part of its own (stripes of pages in turn);
// the parts are then joined into the file.
bool writePdfInParts(const ReportDocument& doc, int pages, const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString folder = QFileInfo(path).absolutePath();
  // Two to four parts, whatever the number of cores.
  const int count = qBound(2, QThread::idealThreadCount(), 4);
  std::vector<std::unique_ptr<PdfPart>> parts;
  for (int i = 0; i < count; ++i) {
    parts.push_back(std::make_unique<PdfPart>(doc, pages, folder));
    // This returns before any thread starts; the temporary files opened so far are removed with
    // their parts.
    if (!parts.back()->file.open())
      return fail(cannotWriteMessage(path, parts.back()->file.errorString()));
  }
  std::atomic<bool> abort = false;
  std::vector<std::thread> threads;
  for (auto& part : parts) threads.emplace_back([&part, &abort] { part->run(abort); });
  // For each page in document order: its part and its place within that part. With 3 parts, page
  // 20 is in part (20 / 8) % 3 = 2 as that part's fifth page, giving (2, 4). The joiner uses this
  // to restore the order.
  QList<QPair<int, int>> order;
  QList<int> inPart(count, 0);
  QString why;
  // Pages are laid out here, one at a time and in order, while the parts paint what they were
  // given.
  for (int i = 0; i < pages && !abort; ++i) {
    std::shared_ptr<const Page> page = doc.page(i);
    // A page that cannot be laid out, or rows that changed since counting, stops the whole file.
    if (!page || doc.dataChanged()) {
      why = doc.errorString();
      abort = true;
      break;
    }
    const int part = (i / kStripe) % count;
    if (parts[size_t(part)]->failed) {
      abort = true;
      break;
    }
    order.append({part, inPart[part]++});
    parts[size_t(part)]->push(i, std::move(page), abort);
  }
  for (auto& part : parts) part->close();
  // Parts waiting on an empty queue are woken so they see the abort and leave.
  if (abort)
    for (auto& part : parts) part->changed.wakeAll();
  for (std::thread& t : threads) t.join();
  for (auto& part : parts)
    if (part->failed && why.isEmpty()) why = cannotWriteMessage(path, part->file.errorString());
  if (abort || !why.isEmpty()) return fail(why.isEmpty() ? doc.errorString() : why);

  // QSaveFile replaces the target only on commit, so a failed join leaves any earlier file
  // untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(cannotWriteMessage(path, file.errorString()));
  PdfJoiner joiner(&file);
  for (auto& part : parts) {
    part->file.seek(0);
    QByteArray data = part->file.readAll();
    part->file.close();
    // Each part is mended on its own with its renderer's fonts before joining; lengths do not
    // change, so the part's offsets stay good.
    fixToUnicodeMaps(&data, part->renderer.fonts());
    if (!joiner.addPart(data)) break;
  }
  if (!joiner.finish(order) || !file.commit()) {
    file.cancelWriting();
    return fail(joiner.errorString().isEmpty() ? cannotWriteMessage(path, file.errorString())
                                               : cannotWriteMessage(path, joiner.errorString()));
  }
  return true;
}

}  // namespace

void keepHeapAcrossPages() {
#if defined(__GLIBC__)
  static std::once_flag once;
  // call_once sets the allocator options once, however many callers start at the same time;
  // outside glibc this function does nothing.
  std::call_once(once, [] {
    // The PDF engine's page and compression buffers are freed after every
    // page: by default the C library hands such memory back to the system
    // (trimming the heap, unmapping large blocks) and faults it in again for
    // the next page, most of the time of a long PDF. Keep it instead: large
    // blocks come from the heap, and the heap is trimmed only beyond 128 MB
    // free, keeping 16 MB spare when it grows.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  });
#endif
}

// partsFrom is the least page count for the threaded path, and never below 16. For example,
// partsFrom 50 with 40 pages writes everything in one pass.
bool writePdf(const ReportDocument& doc, const QString& path, QString* error, int partsFrom) {
  keepHeapAcrossPages();
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const int pages = doc.pageCount();  // "共 N 页" is drawn on page 1
  if (!doc.errorString().isEmpty()) return fail(doc.errorString());
  // A single core gets no benefit from parts, so it always writes in one pass.
  if (pages >= qMax(partsFrom, 2 * kStripe) && QThread::idealThreadCount() > 1)
    return writePdfInParts(doc, pages, path, error);
  QSaveFile file(path);
  auto cannotWrite = [&] {
    file.cancelWriting();
    return fail(cannotWriteMessage(path, file.errorString()));
  };
  if (!file.open(QIODevice::WriteOnly)) return cannotWrite();
  // All output goes through the holding device, so the part before the tail is written to the file
  // as it is produced.
  TailHoldingDevice out(&file);
  out.open(QIODevice::WriteOnly);
  PageRenderer renderer(doc);
  {
    QPdfWriter writer(&out);
    setUpWriter(writer, doc);
    QPainter p;
    if (!p.begin(&writer)) {
      file.cancelWriting();
      return fail(QStringLiteral("无法生成 PDF"));
    }
    for (int i = 0; i < pages; ++i) {
      if (i > 0) writer.newPage();
      // Stops on a page that cannot be laid out, on rows that changed since counting, or on a
      // write error; the save file is cancelled, so the target stays as it was.
      if (!renderer.paint(p, i) || doc.dataChanged() || file.error() != QFileDevice::NoError) {
        p.end();
        if (file.error() != QFileDevice::NoError) return cannotWrite();
        file.cancelWriting();
        return fail(doc.errorString());
      }
    }
    // The last page and the fonts follow; their text maps are mended first.
    out.holdFromNowOn();
    p.end();
  }
  QByteArray& tail = out.held();
  fixToUnicodeMaps(&tail, renderer.fonts());
  // The mended tail is the same length as the held bytes, so it is appended as is and the file is
  // committed.
  if (file.write(tail) != tail.size() || !file.commit()) return cannotWrite();
  return true;
}

namespace {

// For example, paper A4 upright gives "A4 纵向（210 x 297 毫米）"; 'g' with 4 digits drops the trailing
// zeros.
QString paperText(const PageSetup& page) {
  const QSizeF s = page.pageSize();
  return QStringLiteral("%1 %2（%3 x %4 毫米）")
      .arg(page.paper, page.landscape ? QStringLiteral("横向") : QStringLiteral("纵向"))
      .arg(s.width(), 0, 'g', 4)
      .arg(s.height(), 0, 'g', 4);
}

QPageSize templatePaper(const PageSetup& page) { return pageLayout(page).pageSize(); }

// The printer's margins (mm) at its paper and orientation now.
QMarginsF printerMarginsMm(const QPrinter& printer) {
  // Converted to mm so it can be compared with the template's margins.
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  return layout.minimumMargins();
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);  // the dialog's CUPS options

// Hands a PDF file to the print server as a job for the printer.
bool submitToCups(const QPrinter& printer, const QString& pdf, const QString& title, QString* error) {
  // lp is searched for on PATH; without it nothing is submitted.
  const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
  if (lp.isEmpty()) {
    if (error) *error = QStringLiteral("无法打印：找不到打印命令 lp（Debian 软件包 cups-client）");
    return false;
  }
  QStringList args{QStringLiteral("-d"), printer.printerName(), QStringLiteral("-t"), title};
  // Copies and collation are passed only when more than one copy is asked for.
  if (printer.copyCount() > 1) {
    args << QStringLiteral("-n") << QString::number(printer.copyCount());
    if (printer.collateCopies()) args << QStringLiteral("-o") << QStringLiteral("collate=true");
  }
  // Any other duplex setting adds no option and leaves the choice to the server.
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: args << QStringLiteral("-o") << QStringLiteral("sides=two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: args << QStringLiteral("-o") << QStringLiteral("sides=two-sided-short-edge"); break;
    case QPrinter::DuplexNone: args << QStringLiteral("-o") << QStringLiteral("sides=one-sided"); break;
    default: break;
  }
  const QString media = printer.pageLayout().pageSize().key();
  if (!media.isEmpty()) args << QStringLiteral("-o") << QStringLiteral("media=") + media;
  const QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
  // The options come as key/value pairs; a trailing key without a value is not read.
  for (int i = 0; i + 1 < options.size(); i += 2) {
    // Pages are chosen here, and the page is turned in the PDF itself.
    const QString& key = options[i];
    if (key == QLatin1String("page-ranges") || key == QLatin1String("landscape") ||
        key == QLatin1String("orientation-requested"))
      continue;
    // An option without a value would reach the server as a bare name,
    // which it takes for a yes/no switch set to yes: left out.
    if (options[i + 1].isEmpty()) continue;
    args << QStringLiteral("-o") << key + QLatin1Char('=') + options[i + 1];
  }
  // "--" keeps a file name that starts with '-' from being read as an option.
  args << QStringLiteral("--") << pdf;
  QProcess p;
  p.start(lp, args);
  // Waits up to 30 seconds. A timeout, a crash or a non-zero exit fails the job, with lp's error
  // output in the message, and a process still running is killed.
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    const QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.state() != QProcess::NotRunning) p.kill();
    if (error)
      *error = QStringLiteral("无法把报表送到打印机 %1%2")
                   .arg(printer.printerName(), why.isEmpty() ? QString() : QStringLiteral("：") + why);
    return false;
  }
  return true;
}
#endif

// Paints pages from..to on a device whose painter is open, the template's
// page scaled and moved by `place` (identity: as is).
bool paintPages(const ReportDocument& doc, const PageRenderer& renderer, QPainter& p, int fromPage, int toPage,
                const QTransform& place, const std::function<bool()>& newPage) {
  // Page numbers here are 1-based; the renderer gets i - 1. The transform is set again before
  // every page.
  for (int i = fromPage; i <= toPage; ++i) {
    if (i > fromPage && !newPage()) return false;
    p.setTransform(place);
    if (!renderer.paint(p, i - 1) || doc.dataChanged()) return false;
  }
  return true;
}

}  // namespace

bool setUpPrinter(QPrinter* printer, const PageSetup& page, QString* error) {
  const QPageLayout want = pageLayout(page);
  // Full-page mode puts the painter's origin at the paper corner, matching the template's
  // zero-margin layout.
  printer->setFullPage(true);
  // The printer refuses paper or orientation it cannot use; the message names the printer and the
  // paper.
  if (!printer->setPageSize(want.pageSize())) {
    if (error) *error = QStringLiteral("打印机 %1 不能使用纸张 %2").arg(printer->printerName(), paperText(page));
    return false;
  }
  if (!printer->setPageOrientation(want.orientation())) {
    if (error) *error = QStringLiteral("打印机 %1 不能按%2打印").arg(printer->printerName(),
                                                                   page.landscape ? QStringLiteral("横向") : QStringLiteral("纵向"));
    return false;
  }
  return true;
}

PrinterFit printerFit(QPrinter* printer, const PageSetup& page) {
  PrinterFit fit;
  fit.paper = paperText(page);
  const QPageSize paper = templatePaper(page);
  if (printer->outputFormat() == QPrinter::NativeFormat) {
    const QPrinterInfo info(*printer);
    if (!info.isNull()) {
      const QList<QPageSize> sizes = info.supportedPageSizes();
      // A printer that lists no sizes, or that takes custom sizes, counts as offering the paper.
      // Otherwise a listed size must be equivalent, or within 1 mm each way.
      bool found = sizes.isEmpty() || info.supportsCustomPageSizes();
      for (const QPageSize& s : sizes) {
        fit.offered << s.name();
        if (s.isEquivalentTo(paper) ||
            (qAbs(s.size(QPageSize::Millimeter).width() - paper.size(QPageSize::Millimeter).width()) < 1 &&
             qAbs(s.size(QPageSize::Millimeter).height() - paper.size(QPageSize::Millimeter).height()) < 1))
          found = true;
      }
      // Left at its default for non-native output, or when no printer info is found.
      fit.paperOffered = found;
    }
  }
  fit.printerMargins = printerMarginsMm(*printer);
  const QMarginsF& m = page.margins;
  const QMarginsF& hw = fit.printerMargins;
  constexpr double kTolerance = 0.05;  // mm
  // Inside when every template margin is at least the printer's, within 0.05 mm; for example, 4.98
  // mm against the printer's 5.0 counts as inside.
  fit.marginsInside = m.left() + kTolerance >= hw.left() && m.top() + kTolerance >= hw.top() &&
                      m.right() + kTolerance >= hw.right() && m.bottom() + kTolerance >= hw.bottom();
  return fit;
}

bool printDocument(const ReportDocument& doc, QPrinter* printer, int fromPage, int toPage, QString* error,
                   PrintScale scale) {
  keepHeapAcrossPages();
  const int last = doc.pageCount();
  // A from-page below 1 starts at page 1; a to-page below 1 or past the end runs to the last page.
  if (fromPage < 1) fromPage = 1;
  if (toPage < 1 || toPage > last) toPage = last;
  if (fromPage > toPage) {
    if (error) *error = QStringLiteral("没有要打印的页");
    return false;
  }
  const PageSetup& page = doc.tpl->page;
  if (!setUpPrinter(printer, page, error)) {
    // Only fit-to-paper may fall back to the printer's default paper; the error setUpPrinter wrote
    // is then cleared.
    if (scale != PrintScale::FitToPaper) return false;
    // The printer's own paper, turned as the template's.
    const QPrinterInfo info(*printer);
    if (info.isNull() || !printer->setPageSize(info.defaultPageSize()) ||
        !printer->setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait))
      return false;
    if (error) error->clear();
  }
  if (printer->docName().isEmpty())
    printer->setDocName(QFileInfo(doc.tpl->fileName()).completeBaseName());

  // Where the template's page goes on the paper: as it is, or shrunk into
  // the printable area and centred there.
  QTransform place;
  if (scale == PrintScale::FitToPaper) {
    const int dpi = printer->resolution();
    QPageLayout layout = printer->pageLayout();
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(layout.minimumMargins());
    const QRectF room = layout.paintRectPixels(dpi);
    const QSizeF pageMm = page.pageSize();
    const QSizeF pagePx(pageMm.width() / 25.4 * dpi, pageMm.height() / 25.4 * dpi);
    // Only ever shrinks (f ≤ 1). For example, a 297 mm side at 600 dpi is 7015.7 px, so printable
    // room of 6800 px gives f ≈ 0.969, and the page is centred in the room.
    const double f = qMin(1.0, qMin(room.width() / pagePx.width(), room.height() / pagePx.height()));
    place.translate(room.x() + (room.width() - pagePx.width() * f) / 2, room.y() + (room.height() - pagePx.height() * f) / 2);
    place.scale(f, f);
  }

  PageRenderer renderer(doc);
  const QString title = printer->docName();
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty()) {
    // The job as a PDF of our own, so that its text reads back as written.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("carrow-print-XXXXXX.pdf")));
    if (!file.open()) {
      if (error) *error = cannotWriteMessage(file.fileName(), file.errorString());
      return false;
    }
    {
      QPdfWriter writer(&file);
      // Matches the printer's resolution, so `place`, which is in printer pixels, also fits the
      // PDF.
      writer.setResolution(printer->resolution());
      writer.setCreator(QStringLiteral("carrow"));
      writer.setTitle(title);
      QPageLayout layout = printer->pageLayout();
      layout.setMode(QPageLayout::FullPageMode);
      if (!writer.setPageLayout(layout)) {
        if (error) *error = QStringLiteral("无法生成打印任务");
        return false;
      }
      QPainter p;
      if (!p.begin(&writer)) {
        if (error) *error = QStringLiteral("无法生成打印任务");
        return false;
      }
      const bool ok = paintPages(doc, renderer, p, fromPage, toPage, place, [&] { return writer.newPage(); });
      p.end();
      if (!ok) {
        if (error) *error = doc.errorString();
        return false;
      }
    }
    file.seek(0);
    QByteArray pdf = file.readAll();
    fixToUnicodeMaps(&pdf, renderer.fonts());
    // The temporary file is emptied and rewritten with the mended bytes before lp reads it.
    if (!file.resize(0) || !file.seek(0) || file.write(pdf) != pdf.size() || !file.flush()) {
      if (error) *error = cannotWriteMessage(file.fileName(), file.errorString());
      return false;
    }
    // lp has finished by the time this returns, and the temporary file is removed when it goes out
    // of scope.
    return submitToCups(*printer, file.fileName(), title, error);
  }
#endif
  QPainter p;
  if (!p.begin(printer)) {
    if (error) *error = QStringLiteral("无法开始打印，请检查打印机是否可用");
    return false;
  }
  if (!paintPages(doc, renderer, p, fromPage, toPage, place, [&] { return printer->newPage(); })) {
    // Aborting drops the half-built job instead of printing the pages that were painted.
    printer->abort();
    p.end();
    if (error) *error = doc.errorString();
    return false;
  }
  p.end();
  // "Print to file" writes PDF: give it the same readable text as 导出PDF.
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
    QFile file(printer->outputFileName());
    if (file.open(QIODevice::ReadWrite)) {
      QByteArray pdf = file.readAll();
      // Written back only when something changed. The mended PDF is the same length as the
      // original, so overwriting from the start replaces it exactly.
      if (fixToUnicodeMaps(&pdf, renderer.fonts()) > 0 && file.seek(0)) file.write(pdf);
    }
  }
  return true;
}

}  // namespace rpt
