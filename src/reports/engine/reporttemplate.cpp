/*
 * Turns the line-based UTF-8 template text into a ReportTemplate, and turns a ReportTemplate back
 * into that text. load() reads the file and hands its bytes to parse(). parse() resets the
 * template and then reads it line by line. A "[Page]" or "[Band kind]" header chooses which
 * section the following lines belong to. Object lines are split by splitAttributes(), checked by
 * the small parse* helpers, and memo text is split into TextPart pieces by parseMemoText(). Object
 * fonts are resolved only after the last line, so the [Page] default font applies wherever it is
 * written. writeTemplate() writes a canonical text that parse() reads back, leaving out values
 * that equal the defaults.
 */
#include "reports/engine/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>
#include <cmath>

namespace rpt {

// Landscape swaps the two sides of the paper; for example, A4 (210 x 297) in landscape gives 297 x
// 210 mm.
QSizeF PageSetup::pageSize() const { return landscape ? paperSize.transposed() : paperSize; }

// Gives the printable area inside the margins, in mm, measured from the paper's top-left corner.
// For example, A4 portrait with margins 10,15,10,15 gives (10, 15, 190, 267). Margins that are too
// large give a zero or negative size, and parse() rejects that.
QRectF PageSetup::contentRect() const {
  const QSizeF s = pageSize();
  return QRectF(margins.left(), margins.top(), s.width() - margins.left() - margins.right(),
                s.height() - margins.top() - margins.bottom());
}

// These names serve both directions: bandFromName() matches them when reading "[Band …]" headers,
// and writeTemplate() writes them out, so a band kind round-trips. A value outside the enum gives
// an empty string.
QString bandKindName(BandKind kind) {
  switch (kind) {
    case BandKind::Title: return QStringLiteral("Title");
    case BandKind::PageHeader: return QStringLiteral("PageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case BandKind::Data: return QStringLiteral("Data");
    case BandKind::Summary: return QStringLiteral("Summary");
    case BandKind::PageFooter: return QStringLiteral("PageFooter");
  }
  return {};
}

// Looks only at Memo objects, ignores case, and returns the first match. An empty name returns -1,
// so unnamed memos never match.
int ReportTemplate::memoIndex(const QString& name) const {
  if (name.isEmpty()) return -1;
  for (int i = 0; i < objects.size(); ++i) {
    const ReportObject& o = objects[i];
    if (o.kind == ReportObject::Memo && o.name.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// The line number is 1-based, the same as parse() counts it, so the message points at the line an
// editor shows.
QString ReportTemplate::lineMessage(int line, const QString& text) const {
  return QStringLiteral("报表模板 %1 第 %2 行：%3").arg(fileName_).arg(line).arg(text);
}

bool ReportTemplate::load(const QString& path, QString* error) {
  const QFileInfo fi(path);
  // Both names are set before any check, so lineMessage() and the messages below name the file
  // even when it cannot be read.
  fileName_ = fi.fileName();
  filePath_ = fi.absoluteFilePath();
  if (!fi.exists()) {
    if (error) *error = QStringLiteral("找不到报表模板文件：%1").arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
    return false;
  }
  QFile f(path);
  if (fi.isDir() || !f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("无法读取报表模板文件：%1（%2）")
                   .arg(QDir::toNativeSeparators(fi.absoluteFilePath()),
                        fi.isDir() ? QStringLiteral("这是一个文件夹") : f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  const QString name = fileName_;
  const QString full = filePath_;
  // parse() clears filePath_, so the absolute path is set aside and restored afterwards, whether
  // parsing succeeded or not.
  const bool ok = parse(bytes, name, error);
  filePath_ = full;
  return ok;
}

namespace {

// Only "\n" (newline) and "\\" (backslash) are escapes; a backslash before any other character, or
// at the very end, stays as written. This undoes escapeText(): for example, "a\\nb" as written
// reads back as a, a newline, then b.
QString unescapeText(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('\\') && i + 1 < s.size()) {
      const QChar n = s[i + 1];
      if (n == QLatin1Char('n')) {
        out += QLatin1Char('\n');
        ++i;
        continue;
      }
      if (n == QLatin1Char('\\')) {
        out += QLatin1Char('\\');
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// A number as templates write it: finite ("nan" and "inf" are no lengths).
bool parseNumber(const QString& text, double* out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Needs exactly `count` comma-separated finite numbers, so "1,2,3" fails for a count of 4. The
// list is cleared only after the count check, so on a failing item it holds the numbers read so
// far.
bool parseNumbers(const QString& text, int count, QList<double>* out) {
  const QStringList items = text.split(QLatin1Char(','));
  if (items.size() != count) return false;
  out->clear();
  for (const QString& it : items) {
    double v = 0;
    if (!parseNumber(it, &v)) return false;
    out->append(v);
  }
  return true;
}

// Accepts yes/true/1/on and no/false/0/off, in any case. Any other value returns false and leaves
// *out unchanged.
bool parseBool(const QString& v, bool* out) {
  const QString s = v.trimmed().toLower();
  if (s == QLatin1String("yes") || s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("on")) {
    *out = true;
    return true;
  }
  if (s == QLatin1String("no") || s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("off")) {
    *out = false;
    return true;
  }
  return false;
}

// A font as written: unset parts come from the template's default font.
struct FontWritten {
  QString family;
  // 0 means no size was written, so the default size stays.
  double size = 0;
  bool bold = false, italic = false, underline = false;
  // Set as soon as a font= value has been read. An object without it keeps the default font
  // unchanged.
  bool given = false;
};

// The first item is the family; an empty one, as in ",12", keeps the default family. The remaining
// items are a size or style words, in any order, and a later size replaces an earlier one. For
// example, "SimSun,12,bold" gives SimSun, 12, bold. Style flags are only ever set, never cleared;
// "normal" is accepted but changes nothing.
bool parseFont(const QString& v, FontWritten* f, QString* why) {
  const QStringList items = v.split(QLatin1Char(','));
  f->given = true;
  f->family = items.value(0).trimmed();
  for (int i = 1; i < items.size(); ++i) {
    const QString it = items[i].trimmed();
    if (it.isEmpty()) continue;
    bool ok = false;
    const double size = it.toDouble(&ok);
    if (ok) {
      if (!(size > 0 && size <= 500)) {  // also refuses nan
        *why = QStringLiteral("字号“%1”不在 1～500 之间").arg(it);
        return false;
      }
      f->size = size;
      continue;
    }
    const QString w = it.toLower();
    if (w == QLatin1String("bold")) f->bold = true;
    else if (w == QLatin1String("italic")) f->italic = true;
    else if (w == QLatin1String("underline")) f->underline = true;
    else if (w != QLatin1String("normal")) {
      *why = QStringLiteral("无法识别的字体设置“%1”（可用：字号、bold、italic、underline）").arg(it);
      return false;
    }
  }
  return true;
}

// Commas and blanks both separate words. Each word sets either the horizontal or the vertical
// part, and the last word of each kind wins. A part that is not given stays left or middle. For
// example, "top" gives AlignLeft|AlignTop, and "right bottom" gives AlignRight|AlignBottom.
bool parseAlign(const QString& v, Qt::Alignment* out, QString* why) {
  Qt::Alignment h = Qt::AlignLeft, vert = Qt::AlignVCenter;
  QString s = v;
  s.replace(QLatin1Char(','), QLatin1Char(' '));
  const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) {
    *why = QStringLiteral("align 的值为空");
    return false;
  }
  for (const QString& word : words) {
    const QString w = word.toLower();
    if (w == QLatin1String("left")) h = Qt::AlignLeft;
    else if (w == QLatin1String("center")) h = Qt::AlignHCenter;
    else if (w == QLatin1String("right")) h = Qt::AlignRight;
    else if (w == QLatin1String("justify")) h = Qt::AlignJustify;
    else if (w == QLatin1String("top")) vert = Qt::AlignTop;
    else if (w == QLatin1String("middle")) vert = Qt::AlignVCenter;
    else if (w == QLatin1String("bottom")) vert = Qt::AlignBottom;
    else {
      *why = QStringLiteral("无法识别的对齐方式“%1”（可用：left、center、right、justify、top、middle、bottom）").arg(word);
      return false;
    }
  }
  *out = h | vert;
  return true;
}

// Side words are OR-ed together, and "none" clears everything before it, so "all none left" gives
// only the left side. An empty value gives FrameNone without an error, unlike align.
bool parseFrame(const QString& v, int* out, QString* why) {
  int f = FrameNone;
  QString s = v;
  s.replace(QLatin1Char(','), QLatin1Char(' '));
  const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& word : words) {
    const QString w = word.toLower();
    if (w == QLatin1String("all")) f |= FrameAll;
    else if (w == QLatin1String("none")) f = FrameNone;
    else if (w == QLatin1String("left")) f |= FrameLeft;
    else if (w == QLatin1String("top")) f |= FrameTop;
    else if (w == QLatin1String("right")) f |= FrameRight;
    else if (w == QLatin1String("bottom")) f |= FrameBottom;
    else {
      *why = QStringLiteral("无法识别的边框“%1”（可用：all、none、left、top、right、bottom）").arg(word);
      return false;
    }
  }
  *out = f;
  return true;
}

// An empty value or "none" gives an invalid QColor, meaning no colour. The fill= attribute accepts
// that, while color= refuses it further down. Any other value goes through QColor::fromString(),
// for example "#ff0000" or "red".
bool parseColor(const QString& v, QColor* out) {
  const QString s = v.trimmed();
  if (s.isEmpty() || s.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
    *out = QColor();
    return true;
  }
  const QColor c = QColor::fromString(s);
  if (!c.isValid()) return false;
  *out = c;
  return true;
}

// A named paper is matched without regard to case, and the canonical spelling is stored. Otherwise
// the value is "width x height" in mm, with x, × or * between the two, and each side must be
// 10–5000. For example, "100*150" gives 100 x 150 and keeps "100*150" as the paper name. Sizes are
// stored portrait; the orientation is applied by pageSize().
bool parsePaper(const QString& v, PageSetup* page) {
  const QString s = v.trimmed();
  struct Named {
    const char* name;
    double w, h;
  };
  static const Named named[] = {{"A3", 297, 420}, {"A4", 210, 297},       {"A5", 148, 210},
                                {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
  for (const Named& n : named) {
    if (s.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
      page->paper = QLatin1String(n.name);
      page->paperSize = QSizeF(n.w, n.h);
      return true;
    }
  }
  QString t = s.toLower();
  t.replace(QChar(0x00D7), QLatin1Char('x'));  // ×
  t.replace(QLatin1Char('*'), QLatin1Char('x'));
  const QStringList wh = t.split(QLatin1Char('x'));
  if (wh.size() != 2) return false;
  double w = 0, h = 0;
  if (!parseNumber(wh[0], &w) || !parseNumber(wh[1], &h) || w < 10 || h < 10 || w > 5000 || h > 5000) return false;
  page->paper = s;
  page->paperSize = QSizeF(w, h);
  return true;
}

// Blanks are removed and case is ignored, so "page header" matches PageHeader.
bool bandFromName(const QString& name, BandKind* out) {
  QString n = name;
  n.remove(QLatin1Char(' '));
  for (int i = 0; i < kBandKindCount; ++i) {
    const auto k = static_cast<BandKind>(i);
    if (n.compare(bandKindName(k), Qt::CaseInsensitive) == 0) {
      *out = k;
      return true;
    }
  }
  return false;
}

// Used for the list of valid kinds in error messages, joined with the ideographic comma.
QString bandNameList() {
  QStringList names;
  for (int i = 0; i < kBandKindCount; ++i) names << bandKindName(static_cast<BandKind>(i));
  return names.join(QStringLiteral("、"));
}

// Splits one object line after the ':' into its '|' separated parts.
// "text=" takes the rest of the line, '|' included.
QStringList splitAttributes(const QString& rest) {
  QStringList segs;
  int pos = 0;
  for (;;) {
    const int bar = rest.indexOf(QLatin1Char('|'), pos);
    const QString seg = rest.mid(pos, bar < 0 ? -1 : bar - pos);
    // The first segment is the geometry and is never taken as text. The first segment from then on
    // that starts with "text=" takes the rest of the line, bars included. For example, "0,0,10,5 |
    // text=a|b" gives ["0,0,10,5 ", " text=a|b"]. Any attribute written after text= therefore
    // becomes part of the text.
    if (!segs.isEmpty() && seg.trimmed().startsWith(QLatin1String("text="), Qt::CaseInsensitive)) {
      segs << rest.mid(pos);
      break;
    }
    segs << seg;
    if (bar < 0) break;
    pos = bar + 1;
  }
  return segs;
}

}  // namespace

// Splits memo text into literal runs and bracketed references, keeping their order. "[[" gives a
// literal "["; a "]" on its own is plain literal text. For example, "Total: [SUM(Amount):0.00]"
// gives the Literal "Total: " and then a Sum part with the text "Amount" and the format "0.00".
// Consecutive literal characters are collected into one part by flush().
bool parseMemoText(const QString& text, QList<TextPart>* parts, QString* error) {
  parts->clear();
  QString literal;
  auto flush = [&] {
    if (literal.isEmpty()) return;
    parts->append({TextPart::Literal, literal, {}});
    literal.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('[')) {
      literal += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
      literal += c;
      ++i;
      continue;
    }
    // The first ']' after the '[' closes the reference, so a reference cannot contain ']'.
    const int close = text.indexOf(QLatin1Char(']'), i + 1);
    if (close < 0) {
      *error = QStringLiteral("“[”之后缺少“]”：%1").arg(text.mid(i));
      return false;
    }
    QString ref = text.mid(i + 1, close - i - 1).trimmed();
    i = close;
    // An optional display format after the first ':'.
    QString format;
    // The format starts after the first colon and is not trimmed, so "[TIME:hh:mm]" gives the
    // reference TIME and the format "hh:mm".
    const int colon = ref.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
      format = ref.mid(colon + 1);
      ref = ref.left(colon).trimmed();
    }
    if (ref.isEmpty()) {
      *error = QStringLiteral("方括号中没有字段名");
      return false;
    }
    TextPart part;
    part.format = format;
    const QString up = ref.toUpper();
    // Special names are matched in upper case, so [page#] and [Page#] are the same. COUNT is in
    // both tables: "[COUNT]" is the special, while "[COUNT(x)]" is the aggregate.
    static const QHash<QString, TextPart::Kind> specials = {
        {QStringLiteral("PAGE#"), TextPart::Page},   {QStringLiteral("TOTALPAGES"), TextPart::TotalPages},
        {QStringLiteral("DATE"), TextPart::Date},    {QStringLiteral("TIME"), TextPart::Time},
        {QStringLiteral("LINE#"), TextPart::LineNo}, {QStringLiteral("COUNT"), TextPart::Count}};
    static const QHash<QString, TextPart::Kind> aggregates = {
        {QStringLiteral("SUM"), TextPart::Sum}, {QStringLiteral("AVG"), TextPart::Avg},
        {QStringLiteral("MIN"), TextPart::Min}, {QStringLiteral("MAX"), TextPart::Max},
        {QStringLiteral("COUNT"), TextPart::Count}};
    // open > 0 requires a name before '('. A reference like "Price(net)", whose name before '(' is
    // no aggregate, stays a plain field. For "Sum( Qty )", the name before '(' is SUM and the
    // field is "Qty", keeping its original case.
    const int open = ref.indexOf(QLatin1Char('('));
    if (specials.contains(up)) {
      part.kind = specials.value(up);
    } else if (open > 0 && aggregates.contains(up.left(open).trimmed())) {
      if (!ref.endsWith(QLatin1Char(')'))) {
        *error = QStringLiteral("“[%1]”缺少右括号“)”").arg(ref);
        return false;
      }
      part.kind = aggregates.value(up.left(open).trimmed());
      part.text = ref.mid(open + 1, ref.size() - open - 2).trimmed();
      if (part.text.isEmpty()) {
        *error = QStringLiteral("“[%1]”的括号中没有字段名").arg(ref);
        return false;
      }
    } else {
      part.kind = TextPart::Field;
      // ["name"] is the same reference as [name] (the form a program writes
      // when the name may hold blanks or brackets).
      if (ref.size() >= 2 && ref.startsWith(QLatin1Char('"')) && ref.endsWith(QLatin1Char('"'))) ref = ref.mid(1, ref.size() - 2);
      part.text = ref;
    }
    // The pending literal is flushed before the reference is appended, so the parts keep the order
    // of the text.
    flush();
    parts->append(part);
  }
  flush();
  return true;
}

// Every member is reset first, so the same template object can parse another text. On failure the
// method returns at the first error, with a message naming that line.
bool ReportTemplate::parse(const QByteArray& utf8, const QString& fileName, QString* error) {
  fileName_ = fileName;
  filePath_.clear();
  page = PageSetup();
  defaultFont = FontSpec();
  bands = {};
  objects.clear();

  enum class Section { None, Page, Band };
  Section section = Section::None;
  int currentBand = -1;
  bool pageSeen = false;
  int marginsLine = 0;
  // Object names must be unique across the whole template, not just within a band, and case is
  // ignored.
  QHash<QString, int> nameLines;  // lower-case name -> line
  // Kept parallel to `objects`: entry i holds the font= value written for object i.
  QList<FontWritten> memoFonts;   // per object, applied after the whole file is read
  // Records which bands gave Height=; after the last line, every present band must have one.
  QHash<int, bool> bandHasHeight;

  auto fail = [&](int line, const QString& text) {
    if (error) *error = lineMessage(line, text);
    return false;
  };

  // The text is split on '\n' bytes. The '\r' of a CRLF line ending is removed by the
  // trailing-blank chop below, because it counts as a space.
  const QList<QByteArray> rawLines = utf8.split('\n');
  for (int n = 0; n < rawLines.size(); ++n) {
    const int lineNo = n + 1;
    QByteArray raw = rawLines[n];
    // The UTF-8 byte order mark is allowed only at the start of the file.
    if (n == 0 && raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    // A fresh decoder for each line ties an encoding error to the line that contains it.
    QStringDecoder dec(QStringDecoder::Utf8);
    QString line = dec.decode(raw);
    if (dec.hasError()) return fail(lineNo, QStringLiteral("不是有效的 UTF-8 文本（模板文件须以 UTF-8 编码保存）"));
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    const QString trimmed = line.trimmed();
    // Only whole lines starting with '#' or ';' are comments; a '#' later in a line is kept.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))) continue;

    // Section headers.
    if (trimmed.startsWith(QLatin1Char('['))) {
      if (!trimmed.endsWith(QLatin1Char(']')))
        return fail(lineNo, QStringLiteral("节标题“%1”缺少“]”").arg(trimmed));
      const QString inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
      if (inner.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
        if (pageSeen) return fail(lineNo, QStringLiteral("[Page] 节重复"));
        pageSeen = true;
        section = Section::Page;
        continue;
      }
      // "Band" must be followed by a blank or by nothing, so "[Bandx]" is reported as an unknown
      // section rather than a band.
      if (inner.startsWith(QLatin1String("Band"), Qt::CaseInsensitive) &&
          (inner.size() == 4 || inner[4].isSpace())) {
        const QString bandName = inner.mid(4).trimmed();
        BandKind kind;
        if (bandName.isEmpty()) return fail(lineNo, QStringLiteral("[Band] 后缺少带类型（可用：%1）").arg(bandNameList()));
        if (!bandFromName(bandName, &kind))
          return fail(lineNo, QStringLiteral("未知的带类型“%1”（可用：%2）").arg(bandName, bandNameList()));
        // Bands are stored by kind, so each kind can appear at most once; a repeated header fails,
        // naming the first one's line.
        Band& b = bands[static_cast<int>(kind)];
        if (b.present)
          return fail(lineNo, QStringLiteral("带 %1 重复（第 %2 行已定义）").arg(bandKindName(kind)).arg(b.line));
        b.present = true;
        b.line = lineNo;
        section = Section::Band;
        currentBand = static_cast<int>(kind);
        continue;
      }
      return fail(lineNo, QStringLiteral("未知的节“[%1]”（可用：[Page]、[Band 类型]）").arg(inner));
    }

    // Objects: "Kind [name]: geometry | attr=value | ... | text=..."
    static const QRegularExpression wordEnd(QStringLiteral("[\\s:=]"));
    // The first word ends at a blank, ':' or '='. So both "Memo Title: …" and "memo=…" give
    // "memo".
    const QString firstWord = trimmed.section(wordEnd, 0, 0).toLower();
    static const QHash<QString, ReportObject::Kind> kinds = {{QStringLiteral("memo"), ReportObject::Memo},
                                                             {QStringLiteral("line"), ReportObject::Line},
                                                             {QStringLiteral("rect"), ReportObject::Rect},
                                                             {QStringLiteral("picture"), ReportObject::Picture}};
    const int eq = trimmed.indexOf(QLatin1Char('='));
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    // A kind word with no ':', or with '=' before the ':', is an object line missing its colon.
    // For example, "Memo x=1: …" fails with a hint about the expected form instead of "unknown
    // setting".
    if (kinds.contains(firstWord) && (colon < 0 || (eq >= 0 && eq < colon)))
      return fail(lineNo, QStringLiteral("对象行应写作“%1 名称: 左,上,宽,高 | 属性=值 …”，缺少“:”")
                              .arg(trimmed.section(QLatin1Char(' '), 0, 0)));
    if (kinds.contains(firstWord)) {
      if (section != Section::Band)
        return fail(lineNo, QStringLiteral("对象只能写在带（[Band ...]）中"));
      ReportObject o;
      o.kind = kinds.value(firstWord);
      o.line = lineNo;
      o.band = currentBand;
      // The text before the colon holds the kind word and, optionally, one name.
      const QStringList head = trimmed.left(colon).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (head.size() > 2)
        return fail(lineNo, QStringLiteral("对象名称中不能有空格：“%1”").arg(trimmed.left(colon).trimmed()));
      if (head.size() == 2) {
        o.name = head[1];
        const QString key = o.name.toLower();
        if (nameLines.contains(key))
          return fail(lineNo, QStringLiteral("名称“%1”重复（第 %2 行已使用）").arg(o.name).arg(nameLines.value(key)));
        nameLines.insert(key, lineNo);
      }
      // splitAttributes() always returns at least one segment, so segs[0] (the geometry) exists
      // even for "Memo:".
      const QStringList segs = splitAttributes(trimmed.mid(colon + 1));
      QList<double> g;
      if (!parseNumbers(segs[0], 4, &g)) {
        return fail(lineNo, o.kind == ReportObject::Line
                                ? QStringLiteral("线的位置应写作“x1,y1,x2,y2”（毫米），实际为“%1”").arg(segs[0].trimmed())
                                : QStringLiteral("位置应写作“左,上,宽,高”（毫米），实际为“%1”").arg(segs[0].trimmed()));
      }
      if (o.kind == ReportObject::Line) {
        // The two end points are kept as given, without normalising, so left/top/right/bottom give
        // back x1,y1,x2,y2 exactly as writeTemplate() writes them; a line may run in any
        // direction.
        o.rect = QRectF(QPointF(g[0], g[1]), QPointF(g[2], g[3]));
      } else {
        // Boxes, unlike lines, need a width and height of zero or more.
        if (g[2] < 0 || g[3] < 0) return fail(lineNo, QStringLiteral("宽和高不能为负数"));
        o.rect = QRectF(g[0], g[1], g[2], g[3]);
      }
      // Collects every font= on the line. A later one replaces the family, replaces the size when
      // it gives one, and adds its style flags to the earlier ones.
      FontWritten font;
      for (int s = 1; s < segs.size(); ++s) {
        const QString seg = segs[s];
        const int e = seg.indexOf(QLatin1Char('='));
        // A segment without '=' is allowed only when it is blank, such as the part after a
        // trailing "|".
        if (e < 0) {
          if (seg.trimmed().isEmpty()) continue;
          return fail(lineNo, QStringLiteral("“%1”应写作“属性=值”").arg(seg.trimmed()));
        }
        const QString key = seg.left(e).trimmed().toLower();
        // The untrimmed value is used only for text=, so blanks at the start of the text are kept.
        const QString rawValue = seg.mid(e + 1);
        const QString value = rawValue.trimmed();
        // Lists which attribute keys each object kind accepts. An unknown key and a known key on
        // the wrong kind get different messages.
        static const QHash<QString, QList<int>> allowed = {
            {QStringLiteral("text"), {ReportObject::Memo}},
            {QStringLiteral("font"), {ReportObject::Memo}},
            {QStringLiteral("align"), {ReportObject::Memo}},
            {QStringLiteral("frame"), {ReportObject::Memo}},
            {QStringLiteral("format"), {ReportObject::Memo}},
            {QStringLiteral("wrap"), {ReportObject::Memo}},
            {QStringLiteral("fill"), {ReportObject::Memo, ReportObject::Rect}},
            {QStringLiteral("color"), {ReportObject::Memo, ReportObject::Line, ReportObject::Rect}},
            {QStringLiteral("linewidth"), {ReportObject::Memo, ReportObject::Line, ReportObject::Rect}},
            {QStringLiteral("file"), {ReportObject::Picture}},
            {QStringLiteral("stretch"), {ReportObject::Picture}}};
        if (!allowed.contains(key))
          return fail(lineNo, QStringLiteral("未知的属性“%1”").arg(seg.left(e).trimmed()));
        if (!allowed.value(key).contains(o.kind))
          return fail(lineNo, QStringLiteral("%1 不能使用属性“%2”").arg(head[0], key));
        QString why;
        if (key == QLatin1String("text")) {
          o.text = unescapeText(rawValue);
        } else if (key == QLatin1String("font")) {
          if (!parseFont(value, &font, &why)) return fail(lineNo, why);
        } else if (key == QLatin1String("align")) {
          if (!parseAlign(value, &o.align, &why)) return fail(lineNo, why);
        } else if (key == QLatin1String("frame")) {
          if (!parseFrame(value, &o.frame, &why)) return fail(lineNo, why);
        } else if (key == QLatin1String("format")) {
          o.format = value;
        } else if (key == QLatin1String("wrap")) {
          if (!parseBool(value, &o.wrap)) return fail(lineNo, QStringLiteral("wrap 的值应为 yes 或 no"));
        } else if (key == QLatin1String("stretch")) {
          if (!parseBool(value, &o.stretch)) return fail(lineNo, QStringLiteral("stretch 的值应为 yes 或 no"));
        } else if (key == QLatin1String("fill")) {
          if (!parseColor(value, &o.fill)) return fail(lineNo, QStringLiteral("无法识别的颜色“%1”").arg(value));
        } else if (key == QLatin1String("color")) {
          // Unlike fill=, color= needs a real colour, so "none" is refused here.
          if (!parseColor(value, &o.color) || !o.color.isValid())
            return fail(lineNo, QStringLiteral("无法识别的颜色“%1”").arg(value));
        } else if (key == QLatin1String("linewidth")) {
          if (!parseNumber(value, &o.penWidth) || o.penWidth < 0 || o.penWidth > 20)
            return fail(lineNo, QStringLiteral("线宽“%1”应为 0～20 之间的毫米数").arg(value));
        } else if (key == QLatin1String("file")) {
          o.file = value;
        }
      }
      // Memo text is parsed while its line is known, so a bad reference is reported at that line.
      // Aggregates are accepted only in the Summary band.
      if (o.kind == ReportObject::Memo) {
        QString why;
        if (!parseMemoText(o.text, &o.parts, &why)) return fail(lineNo, why);
        for (const TextPart& p : o.parts) {
          const bool aggregate = p.kind == TextPart::Sum || p.kind == TextPart::Avg || p.kind == TextPart::Min ||
                                 p.kind == TextPart::Max || p.kind == TextPart::Count;
          if (aggregate && currentBand != static_cast<int>(BandKind::Summary))
            return fail(lineNo, QStringLiteral("汇总（SUM、AVG、MIN、MAX、COUNT）只能用在 Summary 带中"));
        }
      }
      if (o.kind == ReportObject::Picture && o.file.isEmpty())
        return fail(lineNo, QStringLiteral("Picture 缺少 file=图片文件"));
      // A font entry is added for every object kind, which keeps memoFonts at the same index as
      // objects.
      memoFonts.append(font);
      // The band stores object indices; objects.size() is taken before the append, so it is the
      // new object's index.
      bands[currentBand].objects.append(objects.size());
      objects.append(o);
      continue;
    }

    // key=value settings.
    if (eq <= 0) return fail(lineNo, QStringLiteral("无法识别的行：“%1”").arg(trimmed));
    const QString key = trimmed.left(eq).trimmed().toLower();
    const QString value = trimmed.mid(eq + 1).trimmed();
    if (section == Section::None)
      return fail(lineNo, QStringLiteral("“%1”应写在 [Page] 或 [Band ...] 节中").arg(trimmed.left(eq).trimmed()));
    if (section == Section::Page) {
      if (key == QLatin1String("paper")) {
        if (!parsePaper(value, &page))
          return fail(lineNo, QStringLiteral("无法识别的纸张“%1”（可用：A3、A4、A5、B5、Letter、Legal 或 宽x高 毫米）").arg(value));
      } else if (key == QLatin1String("orientation")) {
        const QString v = value.toLower();
        // The English words ignore case, while the Chinese words are compared with the value
        // exactly as written.
        if (v == QLatin1String("portrait") || value == QStringLiteral("纵向")) page.landscape = false;
        else if (v == QLatin1String("landscape") || value == QStringLiteral("横向")) page.landscape = true;
        else return fail(lineNo, QStringLiteral("纸张方向应为 Portrait 或 Landscape，实际为“%1”").arg(value));
      } else if (key == QLatin1String("margins")) {
        QList<double> m;
        // One number sets all four sides; otherwise four numbers are read in the order left, top,
        // right, bottom.
        if (parseNumbers(value, 1, &m)) m = {m[0], m[0], m[0], m[0]};
        else if (!parseNumbers(value, 4, &m))
          return fail(lineNo, QStringLiteral("页边距应写作“左,上,右,下”（毫米），实际为“%1”").arg(value));
        for (double d : m)
          if (d < 0) return fail(lineNo, QStringLiteral("页边距不能为负数"));
        page.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        // Remembered so that margins too large for the paper can be reported at this line once the
        // whole file is read.
        marginsLine = lineNo;
      } else if (key == QLatin1String("font")) {
        FontWritten f;
        QString why;
        if (!parseFont(value, &f, &why)) return fail(lineNo, why);
        // Family and size change only when they are given, but the style flags are replaced each
        // time. So "Font=SimSun,10" after "Font=SimSun,12,bold" drops the bold.
        if (!f.family.isEmpty()) defaultFont.family = f.family;
        if (f.size > 0) defaultFont.size = f.size;
        defaultFont.bold = f.bold;
        defaultFont.italic = f.italic;
        defaultFont.underline = f.underline;
      } else {
        return fail(lineNo, QStringLiteral("[Page] 中未知的设置“%1”（可用：Paper、Orientation、Margins、Font）")
                                .arg(trimmed.left(eq).trimmed()));
      }
      continue;
    }
    // Band settings.
    if (key == QLatin1String("height")) {
      double h = 0;
      if (!parseNumber(value, &h) || h <= 0 || h > 5000)
        return fail(lineNo, QStringLiteral("带高度应为大于 0 的毫米数，实际为“%1”").arg(value));
      // Band heights are in mm, must be above 0 and at most 5000.
      bands[currentBand].height = h;
      bandHasHeight.insert(currentBand, true);
    } else {
      return fail(lineNo, QStringLiteral("带中未知的设置“%1”（可用：Height；对象以 Memo、Line、Rect、Picture 开头）")
                              .arg(trimmed.left(eq).trimmed()));
    }
  }

  // Band heights and the content area are checked only after the last line, because [Page] and the
  // bands may come in any order.
  bool anyBand = false;
  for (int i = 0; i < kBandKindCount; ++i) {
    if (!bands[i].present) continue;
    anyBand = true;
    if (!bandHasHeight.value(i))
      return fail(bands[i].line, QStringLiteral("带 %1 缺少 Height=高度（毫米）").arg(bandKindName(static_cast<BandKind>(i))));
  }
  if (!anyBand) {
    if (error) *error = QStringLiteral("报表模板 %1 中没有任何带（[Band ...]）").arg(fileName_);
    return false;
  }
  const QRectF content = page.contentRect();
  if (content.width() <= 0 || content.height() <= 0)
    return fail(marginsLine > 0 ? marginsLine : 1, QStringLiteral("页边距超出了纸张大小"));

  // Each object starts from the default font and takes whatever its own font= gave. Flags are
  // OR-ed, so an object can add a style but cannot remove a default one. For example, a default of
  // "10,bold" with an object font "Arial,12" gives Arial 12 bold.
  for (int i = 0; i < objects.size(); ++i) {
    ReportObject& o = objects[i];
    const FontWritten& f = memoFonts[i];
    o.font = defaultFont;
    if (!f.given) continue;
    if (!f.family.isEmpty()) o.font.family = f.family;
    if (f.size > 0) o.font.size = f.size;
    o.font.bold = o.font.bold || f.bold;
    o.font.italic = o.font.italic || f.italic;
    o.font.underline = o.font.underline || f.underline;
  }
  return true;
}

// ---- writing ---------------------------------------------------------------

namespace {

// Lengths to 0.0001 mm, in plain decimal notation.
QString writeNumber(double v) {
  // Rounds to 0.0001 mm. The 'f' format with FloatingPointShortest gives the shortest plain
  // decimal without an exponent, so 12.30004 is written as "12.3".
  double r = std::round(v * 10000) / 10000;
  // A value such as -0.00001 rounds to -0, which would otherwise be written as "-0".
  if (r == 0) r = 0;  // no "-0"
  return QString::number(r, 'f', QLocale::FloatingPointShortest);
}

// flags is false for the [Page] font: style flags live in each object's resolved font instead.
QString writeFont(const FontSpec& f, bool flags) {
  QString s = f.family + QLatin1Char(',') + writeNumber(f.size);
  if (flags && f.bold) s += QLatin1String(",bold");
  if (flags && f.italic) s += QLatin1String(",italic");
  if (flags && f.underline) s += QLatin1String(",underline");
  return s;
}

// An opaque colour is written as #rrggbb and any other as #aarrggbb; QColor::fromString() in
// parseColor() reads both.
QString writeColor(const QColor& c) { return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }

// AlignHCenter is tested before right and justify. The defaults, left and middle, are left out
// when the other part can stand alone. So left|top gives "top", right|top gives "right,top", and
// left|middle gives "left". parseAlign() fills the omitted parts back in with the same defaults.
QString writeAlign(Qt::Alignment a) {
  QString h = QStringLiteral("left");
  if (a & Qt::AlignHCenter) h = QStringLiteral("center");
  else if (a & Qt::AlignRight) h = QStringLiteral("right");
  else if (a & Qt::AlignJustify) h = QStringLiteral("justify");
  QString v;  // middle, the default, is not written
  if (a & Qt::AlignTop) v = QStringLiteral("top");
  else if (a & Qt::AlignBottom) v = QStringLiteral("bottom");
  if (v.isEmpty()) return h;
  if (h == QLatin1String("left")) return v;  // left, the default, neither
  return h + QLatin1Char(',') + v;
}

QString writeFrame(int f) {
  // An empty string comes back for FrameNone; writeTemplate() does not write a frame in that case.
  if ((f & FrameAll) == FrameAll) return QStringLiteral("all");
  QStringList sides;
  if (f & FrameLeft) sides << QStringLiteral("left");
  if (f & FrameTop) sides << QStringLiteral("top");
  if (f & FrameRight) sides << QStringLiteral("right");
  if (f & FrameBottom) sides << QStringLiteral("bottom");
  return sides.join(QLatin1Char(','));
}

// Escapes text so that unescapeText() reverses it: a backslash is doubled and a newline becomes
// "\n". '\r' is dropped, and trailing blanks are cut, because parse() chops them from every line
// anyway.
QString escapeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
    else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
    else if (c != QLatin1Char('\r')) out += c;
  }
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

// Compares exactly, with the size as a double, so any difference from the default font makes the
// object write its own font=.
bool sameFont(const FontSpec& a, const FontSpec& b) {
  return a.family == b.family && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline;
}

// A paper is written by name only when both the name and the size match a known paper. Anything
// else, including a custom "100*150", is written as "100x150", which reads back to the same size.
QString writePaper(const PageSetup& page) {
  static const struct {
    const char* name;
    double w, h;
  } named[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
               {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
  for (const auto& n : named)
    if (page.paper.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0 && page.paperSize == QSizeF(n.w, n.h))
      return QLatin1String(n.name);
  return writeNumber(page.paperSize.width()) + QLatin1Char('x') + writeNumber(page.paperSize.height());
}

}  // namespace

// Writes [Page] with all four settings, then each present band in enum order, with its objects in
// the order of `objects`. Attributes equal to what parse() assumes when they are missing are left
// out.
QByteArray writeTemplate(const ReportTemplate& tpl) {
  QString out;
  QTextStream ts(&out);
  // The default font is written without flags. After parse(), flags live in each object's own
  // font, so every object whose resolved font differs from this one, flags included, gets its own
  // font=.
  const FontSpec written{tpl.defaultFont.family, tpl.defaultFont.size, false, false, false};
  const QMarginsF& m = tpl.page.margins;
  ts << "[Page]\n"
     << "Paper=" << writePaper(tpl.page) << '\n'
     << "Orientation=" << (tpl.page.landscape ? "Landscape" : "Portrait") << '\n'
     << "Margins=" << writeNumber(m.left()) << ',' << writeNumber(m.top()) << ',' << writeNumber(m.right()) << ','
     << writeNumber(m.bottom()) << '\n'
     << "Font=" << writeFont(written, false) << '\n';
  for (int b = 0; b < kBandKindCount; ++b) {
    const Band& band = tpl.bands[b];
    if (!band.present) continue;
    ts << "\n[Band " << bandKindName(static_cast<BandKind>(b)) << "]\n"
       << "Height=" << writeNumber(band.height) << '\n';
    for (const ReportObject& o : tpl.objects) {
      if (o.band != b) continue;
      static const char* const kinds[] = {"Memo", "Line", "Rect", "Picture"};
      ts << kinds[o.kind];
      if (!o.name.isEmpty()) ts << ' ' << o.name;
      ts << ": ";
      // Lines write their end points, matching the two-point QRectF that parse() builds for them.
      if (o.kind == ReportObject::Line)
        ts << writeNumber(o.rect.left()) << ',' << writeNumber(o.rect.top()) << ',' << writeNumber(o.rect.right())
           << ',' << writeNumber(o.rect.bottom());
      else
        ts << writeNumber(o.rect.x()) << ',' << writeNumber(o.rect.y()) << ',' << writeNumber(o.rect.width()) << ','
           << writeNumber(o.rect.height());
      auto attr = [&](const char* key, const QString& value) { ts << " | " << key << '=' << value; };
      // Every kind except Picture has a pen, so linewidth and color are written only for those
      // kinds.
      const bool pen = o.kind != ReportObject::Picture;
      switch (o.kind) {
        case ReportObject::Memo:
          if (!sameFont(o.font, written)) attr("font", writeFont(o.font, true));
          if (o.align != (Qt::AlignLeft | Qt::AlignVCenter)) attr("align", writeAlign(o.align));
          if (o.frame != FrameNone) attr("frame", writeFrame(o.frame));
          break;
        case ReportObject::Picture:
          attr("file", o.file);
          if (o.stretch) attr("stretch", QStringLiteral("yes"));
          break;
        default:
          break;
      }
      // A width of exactly 0.2 is left out, as black is for color below.
      if (pen && o.penWidth != 0.2) attr("linewidth", writeNumber(o.penWidth));
      if (o.kind == ReportObject::Memo) {
        if (!o.format.isEmpty()) attr("format", o.format);
        if (o.wrap) attr("wrap", QStringLiteral("yes"));
      }
      if (pen && o.color.isValid() && o.color != QColor(Qt::black)) attr("color", writeColor(o.color));
      if ((o.kind == ReportObject::Memo || o.kind == ReportObject::Rect) && o.fill.isValid())
        attr("fill", writeColor(o.fill));
      // text= is always written, and always last, because splitAttributes() lets it take the rest
      // of the line; any '|' inside the text therefore needs no escape.
      if (o.kind == ReportObject::Memo) attr("text", escapeText(o.text));
      ts << '\n';
    }
  }
  ts.flush();
  // Written as UTF-8 without a byte order mark; parse() accepts the text with or without one.
  return out.toUtf8();
}

}  // namespace rpt
