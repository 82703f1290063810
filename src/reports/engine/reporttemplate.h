#pragma once
// A report template: page setup, bands and the objects drawn in them, as
// read from a .rmf file (the text format described in docs/report-format.md).
// Every object keeps the line it was defined on so that later checks (a
// field the data does not have) can point the user at the right place.
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>

namespace rpt {

struct PageSetup {
  QString paper = QStringLiteral("A4");  // as written: A3/A4/A5/B5/Letter or WxH
  QSizeF paperSize{210, 297};            // mm, width x height as upright (portrait) paper
  bool landscape = false;
  QMarginsF margins{10, 10, 10, 10};     // mm: left, top, right, bottom

  QSizeF pageSize() const;     // mm, after the orientation
  QRectF contentRect() const;  // mm, the page inside the margins
  // The same page on paper (the paper's name as written aside).
  bool samePage(const PageSetup& other) const {
    return paperSize == other.paperSize && landscape == other.landscape && margins == other.margins;
  }
};

enum class BandKind { Title, PageHeader, ColumnHeader, Data, Summary, PageFooter };
inline constexpr int kBandKindCount = 6;
QString bandKindName(BandKind kind);  // the name used in "[Band ...]"

struct FontSpec {
  QString family = QStringLiteral("宋体");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

enum FrameSide : int { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// One piece of a memo's text: literal text or a reference in square brackets.
struct TextPart {
  enum Kind : quint8 { Literal, Field, Page, TotalPages, Date, Time, LineNo, Sum, Avg, Min, Max, Count };
  Kind kind = Literal;
  QString text;    // the literal text, or the referenced column (empty for plain COUNT)
  QString format;  // "[field:format]"; empty = the memo's format
};

struct ReportObject {
  enum Kind : quint8 { Memo, Line, Rect, Picture };
  Kind kind = Memo;
  QString name;   // memos may be named; unique within the template (case-insensitive)
  QRectF rect;    // mm, relative to the band's top-left corner; a line runs topLeft -> bottomRight
  int line = 0;   // line of the template that defines it
  int band = 0;   // index of the band (BandKind) it belongs to

  // memo
  QString text;             // as written, escapes resolved
  QList<TextPart> parts;    // text split into literals and references
  QString format;           // display format for its references
  FontSpec font;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  int frame = FrameNone;
  bool wrap = false;
  QColor fill;              // invalid: transparent

  // memo, line, rect: pen
  double penWidth = 0.2;    // mm
  QColor color = Qt::black;

  // picture
  QString file;             // relative to the program's image/ folder, or absolute
  bool stretch = false;     // false: keep the aspect ratio inside rect
};

struct Band {
  bool present = false;
  double height = 0;  // mm
  int line = 0;       // the "[Band ...]" line
  QList<int> objects; // indexes into ReportTemplate::objects, in drawing order
};

class ReportTemplate {
 public:
  // Reads a template file. On failure returns false and a message that
  // names the file (and the line, for syntax errors).
  bool load(const QString& path, QString* error);
  // Parses template text; fileName is used in messages only.
  bool parse(const QByteArray& utf8, const QString& fileName, QString* error);

  QString fileName() const { return fileName_; }  // without folder, for messages
  QString filePath() const { return filePath_; }

  PageSetup page;
  FontSpec defaultFont;
  std::array<Band, kBandKindCount> bands;
  QList<ReportObject> objects;

  const Band& band(BandKind kind) const { return bands[static_cast<int>(kind)]; }
  // Index of the memo with this name (case-insensitive), or -1.
  int memoIndex(const QString& name) const;
  bool hasMemo(const QString& name) const { return memoIndex(name) >= 0; }
  // "<file> 第 N 行：<text>" — how every message about a template line reads.
  QString lineMessage(int line, const QString& text) const;

 private:
  QString fileName_;
  QString filePath_;
};

// The template as the text of a .rmf file: what parse() reads back into the
// same page setup, bands and objects (lengths to 0.0001 mm). Attributes at
// their defaults are left out. The [Page] font is written without bold,
// italic or underline; the memos that inherit them name them themselves.
// Memo text keeps its written form ("[[" stays "[["); line breaks are
// written as \n, backslashes as \\, and trailing blanks are dropped (the
// format cannot keep them). Objects are written band by band in the order
// of ReportTemplate::objects.
QByteArray writeTemplate(const ReportTemplate& tpl);

// Splits memo text into literals and [references]. On a malformed
// reference returns false with the reason in *error.
bool parseMemoText(const QString& text, QList<TextPart>* parts, QString* error);

}  // namespace rpt
