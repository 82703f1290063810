#include "reports/engine/textfit.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "reports/engine/reportrender.h"
#include "reports/engine/reporttemplate.h"

namespace rpt {

namespace {
constexpr double kRefPixels = 1000;  // the pixel size advances are taken at
constexpr double kDpi = 600;         // the resolution other metrics are taken at
constexpr double kEps = 1e-6;
double mmOf(double px600) { return px600 * 25.4 / kDpi; }
}  // namespace

struct TextMeasure::Font {
  QFont font;
  double points = 9;
  QRawFont raw;                 // invalid: every advance through the metrics
  QImage device{1, 1, QImage::Format_Mono};
  std::optional<QFontMetricsF> fm;
  // mm per UTF-16 unit, -1 not yet taken: in blocks of 256 units, each
  // made when one of its units is first measured (a report uses a few).
  std::vector<std::unique_ptr<float[]>> advance;
  double lineHeight = 0;        // mm
  float& advanceOf(char16_t u) {
    std::unique_ptr<float[]>& block = advance[u >> 8];
    if (!block) {
      block = std::make_unique<float[]>(256);
      std::fill_n(block.get(), 256, -1.f);
    }
    return block[u & 0xFF];
  }
};

TextMeasure::TextMeasure(const ReportTemplate& tpl) : tpl_(tpl) {
  QHash<QString, int> seen;
  for (const ReportObject& o : tpl.objects) {
    const FontSpec& s = o.font;
    const QString key = QStringLiteral("%1|%2|%3%4%5").arg(s.family).arg(s.size).arg(s.bold).arg(s.italic).arg(s.underline);
    auto it = seen.constFind(key);
    if (it == seen.constEnd()) {
      it = seen.insert(key, int(fonts_.size()));
      auto f = std::make_unique<Font>();
      f->font = makeFont(s);
      f->points = s.size;
      fonts_.push_back(std::move(f));
    }
    fontIndex_.append(it.value());
  }
}

TextMeasure::~TextMeasure() = default;

TextMeasure::Font& TextMeasure::fontOf(int object) {
  Font& f = *fonts_[size_t(fontIndex_[object])];
  if (!f.fm) {
    const int dpm = int(std::lround(kDpi / 0.0254));
    f.device.setDotsPerMeterX(dpm);
    f.device.setDotsPerMeterY(dpm);
    f.fm.emplace(f.font, &f.device);
    f.lineHeight = mmOf(f.fm->height());
    if (!f.font.italic()) {
      f.raw = QRawFont::fromFont(f.font);
      if (f.raw.isValid()) f.raw.setPixelSize(kRefPixels);
    }
    f.advance.resize(0x100);
  }
  return f;
}

double TextMeasure::charsAdvance(Font& f, QStringView text, bool breakEnds) {
  double w = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (breakEnds && c == QLatin1Char('\n')) return -1;
    if (c.isHighSurrogate() && i + 1 < text.size()) {
      w += mmOf(f.fm->horizontalAdvance(text.mid(i, 2).toString()));
      ++i;
      continue;
    }
    w += unitAdvance(f, c.unicode());
  }
  return w;
}

// mm one UTF-16 unit (not a surrogate of a pair) takes, taken once per unit.
float TextMeasure::unitAdvance(Font& f, char16_t unit) {
  float& a = f.advanceOf(unit);
  if (a < 0) {
    const double perPixel = f.points / 72.0 * 25.4 / kRefPixels;  // mm per reference pixel
    const QChar c(unit);
    quint32 glyph = 0;
    if (f.raw.isValid()) {
      const QList<quint32> g = f.raw.glyphIndexesForString(QString(c));
      glyph = g.value(0);
      if (glyph != 0) a = float(f.raw.advancesForGlyphIndexes(g).value(0).x() * perPixel);
    }
    if (glyph == 0) a = float(mmOf(f.fm->horizontalAdvance(QString(c))));
  }
  return a;
}

double TextMeasure::lineAdvance(int object, QByteArrayView utf8) {
  Font& f = fontOf(object);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const qsizetype n = utf8.size();
  double w = 0;
  for (qsizetype i = 0; i < n;) {
    const unsigned b = p[i];
    char16_t u = 0;
    if (b < 0x80) {
      u = char16_t(b);
      i += 1;
    } else if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      u = char16_t(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      u = char16_t(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
      // Overlong, a surrogate or a byte-order mark: as the QString has it.
      if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFEFF) return charsAdvance(f, QString::fromUtf8(utf8), true);
    } else {
      // Beyond the first plane, or not UTF-8: as the QString has it.
      return charsAdvance(f, QString::fromUtf8(utf8), true);
    }
    if (u == u'\n') return -1;
    const float* block = f.advance[u >> 8].get();
    const float known = block ? block[u & 0xFF] : -1.f;
    w += known >= 0 ? known : unitAdvance(f, u);
  }
  return w;
}

double TextMeasure::advance(int object, QStringView text) { return charsAdvance(fontOf(object), text); }
double TextMeasure::lineAdvance(int object, QStringView text) { return charsAdvance(fontOf(object), text, true); }

double TextMeasure::lineHeight(int object) { return fontOf(object).lineHeight; }

namespace {

bool figureChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || u == u'.' || u == u':' || u == u'-' || u == u'/' || u == u',' || u == u'+' ||
         u == u'%' || u == u';';
}
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
// A letter of a word written in an alphabet (not CJK): digits glued to it
// belong to the word (a VIN, "Golf7"), which may break where it must.
bool wordLetter(QChar c) { return c.isLetter() && c.unicode() < 0x2E80; }

}  // namespace

QList<QPair<qsizetype, qsizetype>> TextMeasure::figures(QStringView text) {
  QList<QPair<qsizetype, qsizetype>> out;
  const qsizetype n = text.size();
  // Whether the digits at `at` (after a joiner) go on the figure begun at
  // `start`: a group of thousands after a comma ("9,999,999.99"), the day
  // or month after a slash in a short date ("2026/12/08", "12/08"). Other
  // runs joined by , / ; are several figures ("13800138000/13900139000"),
  // each kept whole, with a break after the joiner.
  auto digitsAt = [&](qsizetype at) {
    qsizetype e = at;
    while (e < n && isDigit(text[e])) ++e;
    return e - at;
  };
  auto continues = [&](qsizetype start, qsizetype joiner) {
    const QChar j = text[joiner];
    const qsizetype next = digitsAt(joiner + 1);
    QStringView before = text.mid(start, joiner - start);
    if (!before.isEmpty() && (before.front() == u'-' || before.front() == u'+')) before = before.mid(1);
    if (j == u',') {
      // The head 1-3 digits, every group after it 3.
      const QList<QStringView> groups = before.split(u',');
      if (groups.isEmpty() || groups.front().size() < 1 || groups.front().size() > 3) return false;
      for (const QStringView& g : groups) {
        for (QChar c : g)
          if (!isDigit(c)) return false;
        if (&g != &groups.front() && g.size() != 3) return false;
      }
      return next == 3;
    }
    if (j == u'/') {
      const QList<QStringView> parts = before.split(u'/');
      if (parts.size() > 2 || next < 1 || next > 4) return false;
      for (const QStringView& part : parts) {
        if (part.isEmpty() || part.size() > 4) return false;
        for (QChar c : part)
          if (!isDigit(c)) return false;
      }
      return true;
    }
    return false;  // ';' always ends a figure
  };
  qsizetype i = 0;
  while (i < n) {
    if (!figureChar(text[i])) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < n && figureChar(text[end])) ++end;
    // The run in pieces that each read as one figure: a joiner between two
    // of them stays with the first, where the line may break.
    qsizetype from = i;
    while (from < end) {
      qsizetype to = from;
      while (to < end) {
        const QChar c = text[to];
        if ((c == u',' || c == u'/' || c == u';') && to > from && to + 1 < end && isDigit(text[to + 1]) &&
            isDigit(text[to - 1]) && !continues(from, to)) {
          ++to;  // the joiner ends this piece
          break;
        }
        ++to;
      }
      // The figure runs from its first digit (a sign just before it
      // included) to its last (a per cent sign or a joiner just after it
      // included).
      qsizetype a = from, b = to;
      const bool joined = to < end;
      while (a < b && !isDigit(text[a])) ++a;
      while (b > a && !isDigit(text[b - 1])) --b;
      if (a < b) {
        if (a > from && (text[a - 1] == u'-' || text[a - 1] == u'+')) --a;
        if (b < to && text[b] == u'%') ++b;
        const bool glued = (a > 0 && wordLetter(text[a - 1])) || (to >= end && b < n && wordLetter(text[b]));
        if (joined && b < to) ++b;  // the joiner
        if (!glued && b - a > 1) out.append({a, b});
      }
      from = to;
    }
    i = end;
  }
  return out;
}

QList<QPair<qsizetype, qsizetype>> TextMeasure::codes(QStringView text) {
  QList<QPair<qsizetype, qsizetype>> out;
  const qsizetype n = text.size();
  auto alnum = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  };
  for (qsizetype i = 0; i < n;) {
    if (!alnum(text[i])) {
      ++i;
      continue;
    }
    qsizetype end = i;
    bool letter = false;
    for (; end < n && alnum(text[end]); ++end)
      if (!isDigit(text[end])) letter = true;
    if (letter && end - i > 1 && end - i <= kCodeLength) out.append({i, end});
    i = end;
  }
  return out;
}

double TextMeasure::widestFigure(int object, QStringView text) {
  Font& f = fontOf(object);
  double w = 0;
  for (const auto& span : figures(text)) w = qMax(w, charsAdvance(f, text.mid(span.first, span.second - span.first)));
  return w;
}

QStringList TextMeasure::breakLines(int object, const QString& text, double width, double scale, bool* brokeCode,
                                    FigureBreak figureBreak, bool* brokeFigure) {
  Font& f = fontOf(object);
  if (brokeCode) *brokeCode = false;
  if (brokeFigure) *brokeFigure = false;
  const double room = width / scale + kEps;  // compared at the font's own size
  QStringList out;
  auto trimmedEnd = [](QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace()) --n;
    return s.left(n);
  };
  for (const QString& para : text.split(QLatin1Char('\n'))) {
    if (para.isEmpty()) {
      out << QString();
      continue;
    }
    // Where a line may end: the line-break opportunities, and after every
    // blank; never inside a number, a date or a time.
    const QList<QPair<qsizetype, qsizetype>> spans = figures(para);
    QList<bool> inside(para.size() + 1, false);  // no break before this position
    for (const auto& span : spans)
      for (qsizetype k = span.first + 1; k < span.second; ++k) inside[k] = true;
    // The characters a word wider than the line keeps together: a figure's,
    // but not those of a figure that may break because it is wider than the
    // line itself. Such a figure breaks after a group separator
    // ("9,999,999," "999,999.99"), else where the line is full.
    QList<bool> glued = inside;
    QList<qsizetype> openings;  // after the group separators of a figure that breaks
    if (figureBreak == FigureBreak::WhenWider) {
      for (const auto& span : spans) {
        if (charsAdvance(f, QStringView(para).mid(span.first, span.second - span.first)) <= room) continue;
        if (brokeFigure) *brokeFigure = true;
        for (qsizetype k = span.first + 1; k < span.second; ++k) {
          glued[k] = false;
          if (para[k - 1] == u',') {
            inside[k] = false;
            openings << k;
          }
        }
      }
    }
    QList<bool> inCode(para.size() + 1, false);  // a break before this position breaks a code
    for (const auto& span : codes(para))
      for (qsizetype k = span.first + 1; k < span.second; ++k) inCode[k] = true;
    QList<qsizetype> cuts;
    {
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, para);
      QList<bool> at(para.size() + 1, false);
      for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) at[to] = true;
      for (qsizetype k = 1; k < para.size(); ++k)
        if (para[k - 1].isSpace() && !para[k].isSpace()) at[k] = true;
      at[para.size()] = true;
      // After the joiner between two figures ("13800138000/" "13900139000").
      for (const auto& span : spans) {
        const QChar last = para[span.second - 1];
        if (last == u',' || last == u'/' || last == u';') at[span.second] = true;
      }
      for (qsizetype k : std::as_const(openings)) at[k] = true;
      for (qsizetype k = 1; k <= para.size(); ++k)
        if (at[k] && !inside[k]) cuts << k;
    }
    QString line;
    double lineW = 0;
    qsizetype from = 0;
    for (qsizetype to : std::as_const(cuts)) {
      QStringView piece = QStringView(para).mid(from, to - from);
      const qsizetype pieceAt = from;
      from = to;
      const double pieceW = charsAdvance(f, trimmedEnd(piece));
      if (!line.isEmpty() && lineW + pieceW <= room) {
        line += piece;
        lineW += charsAdvance(f, piece);
        continue;
      }
      if (!line.isEmpty()) {
        out << trimmedEnd(line).toString();
        line.clear();
        lineW = 0;
      }
      if (pieceW <= room) {
        line = piece.toString();
        lineW = charsAdvance(f, piece);
        continue;
      }
      // A word wider than the line: broken where the line is full, but a
      // number, date or time inside it stays whole (wider than the line,
      // it stands alone and the caller draws the text smaller).
      for (qsizetype i = 0; i < piece.size();) {
        qsizetype n = (piece[i].isHighSurrogate() && i + 1 < piece.size()) ? 2 : 1;
        while (i + n < piece.size() && glued[pieceAt + i + n]) ++n;
        const QStringView unit = piece.mid(i, n);
        const double w = charsAdvance(f, unit);
        if (!line.isEmpty() && lineW + w > room && !unit.front().isSpace()) {
          if (brokeCode && inCode[pieceAt + i]) *brokeCode = true;
          out << line;
          line.clear();
          lineW = 0;
        }
        line += unit;
        lineW += w;
        i += n;
      }
    }
    out << trimmedEnd(line).toString();
  }
  return out;
}

TextFit TextMeasure::fit(int object, const QString& text, double width, double height, bool grow) {
  const ReportObject& o = tpl_.objects[object];
  Font& f = fontOf(object);
  const double room = width - 2 * kMemoPadding;
  const bool multi = o.wrap || text.contains(QLatin1Char('\n'));
  const double legible = qMin(kShrinkFloor, f.points);  // pt: the least an office reads
  TextFit r;
  r.lineHeight = f.lineHeight;
  const double one = multi ? 0 : charsAdvance(f, text);
  // The largest scale at which every number, date and time of the text
  // fits the line whole: they shrink rather than break (measured only for
  // text that does not fit one line).
  auto figureScale = [&] {
    const double figure = widestFigure(object, text);
    return figure > room && figure > 0 ? qMax(room, 0.0) / figure : 1.0;
  };
  // The scale at which every code of the text fits the line whole, but no
  // smaller than the legible size: a code wider still breaks.
  auto codeScale = [&] {
    double w = 0;
    for (const auto& span : codes(text)) w = qMax(w, charsAdvance(f, QStringView(text).mid(span.first, span.second - span.first)));
    return w > room ? qMax(qMax(room, 0.0) / w, legible / f.points) : 1.0;
  };
  double widest = 0;  // mm the widest line of the last wrapping takes
  bool broke = false; // the last wrapping broke a code
  auto done = [&]() -> TextFit& {
    r.small = r.scale * f.points < legible - kEps;
    return r;
  };
  auto oneLine = [&](double scale) {
    r.lines = QStringList{text};
    r.scale = scale;
    r.lineHeight = f.lineHeight * scale;
    r.height = r.lineHeight;
  };
  auto wrapped = [&](double scale, FigureBreak figureBreak = FigureBreak::Never) {
    r.lines = breakLines(object, text, room, scale, &broke, figureBreak, &r.figureBroken);
    r.scale = scale;
    r.lineHeight = f.lineHeight * scale;
    r.height = r.lineHeight * r.lines.size();
    widest = 0;
    for (const QString& l : std::as_const(r.lines)) widest = qMax(widest, charsAdvance(f, l) * scale);
  };
  auto inBox = [&] { return r.height <= height + kEps && widest <= room + kEps; };
  if (!multi && one <= room + kEps) {
    oneLine(1);
    if (grow || r.height <= height + kEps) return done();
  } else if (multi && !text.contains(QLatin1Char('\n')) && charsAdvance(f, text) <= room + kEps) {
    oneLine(1);
    if (grow || r.height <= height + kEps) return done();
  } else {
    if (grow) {
      // One line a little smaller, else lines at the memo's own size (or
      // smaller, down to the legible size, where a number or a code would
      // not fit a line whole). A number wider than the line even at the
      // legible size breaks there: never smaller, never outside the box.
      const double scale = multi || one <= 0 ? 0 : room / one;
      if (!multi && scale * f.points >= legible - kEps) {
        oneLine(scale);
      } else {
        const double least = legible / f.points;
        const double whole = qMin(figureScale(), codeScale());
        if (whole >= least - kEps) wrapped(whole);
        else wrapped(least, FigureBreak::WhenWider);
      }
      return done();
    }
    if (multi) {
      wrapped(1);
      if (inBox() && !broke) return done();
    }
  }
  // A box that keeps its size: the largest font the text fits at, on one
  // line while the font stays legible, else over lines (a code broken only
  // at the legible size).
  for (double pt = f.points - 0.25; pt >= legible - kEps; pt -= 0.25) {
    const double scale = pt / f.points;
    if (!multi && one * scale <= room + kEps && f.lineHeight * scale <= height + kEps) {
      oneLine(scale);
      return done();
    }
    if (multi) {
      wrapped(scale);
      if (inBox() && (!broke || pt - 0.25 < legible - kEps)) return done();
    }
  }
  // Not at a legible size: smaller (TextFit::small), a text in a box that
  // cannot go on elsewhere, down to kShrinkLeast.
  for (double pt = legible - 0.25; pt >= kShrinkLeast - kEps; pt -= 0.25) {
    const double scale = pt / f.points;
    if (!multi && one * scale <= room + kEps && f.lineHeight * scale <= height + kEps &&
        f.lineHeight * scale * 2 > height) {
      oneLine(scale);
      return done();
    }
    wrapped(scale);
    if (inBox()) return done();
  }
  // A number still too wide at the least size: smaller still, never broken.
  if (const double least = figureScale(); least * f.points < kShrinkLeast) {
    wrapped(least);
    if (inBox()) return done();
  }
  // Not even so: the lines at the least size, of which the box shows what
  // it holds; the caller says what is missing.
  wrapped(qMin(1.0, kShrinkLeast / f.points));
  r.fits = false;
  return done();
}

double TextMeasure::neededHeight(int object, const QString& text, bool* figureBroken) {
  const ReportObject& o = tpl_.objects[object];
  const TextFit r = fit(object, text, o.rect.width(), o.rect.height(), true);
  if (figureBroken) *figureBroken = r.figureBroken;
  if (r.lines.size() <= 1 && r.height <= o.rect.height() + kEps) return o.rect.height();
  // Half a millimetre above and below the lines of a cell that grows.
  return qMax(o.rect.height(), r.height + 1.0);
}

}  // namespace rpt
