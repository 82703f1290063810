#pragma once
// How a memo's text sits in its box: the lines it breaks into and the size
// its font is drawn at. The layout asks for the height a data row needs and
// the painter for what to draw; both get the same answer from the same
// measure (glyph advances in millimetres, taken once per character).
//
// A memo in the data band never loses text: a wrapping memo breaks into as
// many lines as it needs (at blanks, and inside a word wider than the box)
// and its row grows; a memo that does not wrap shrinks its font down to
// kShrinkFloor points and, below that, wraps too. A number, a date or a
// time does not break: where it is wider than its line, the text is drawn
// smaller until it fits, down to the floor; one wider than its line even
// there is the one exception, broken over lines at the floor (after its
// group separators where it has them) rather than drawn smaller or outside
// its box, and the layout names it to the user (TextFit::figureBroken); a
// date and time breaks at its blank, the day on one line and the time on
// the next. A code
// (letters and digits, see codes()) is drawn smaller, down to the floor,
// before it breaks. A memo in any other band keeps its box (a form on
// pre-printed paper keeps its geometry): what does not fit there is drawn
// smaller down to the floor; below it the layout takes over (a text of
// lines goes on over continuation pages, anything else is drawn smaller
// still and named to the user: TextFit::small, TextFit::fits).
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

namespace rpt {

class ReportTemplate;

inline constexpr double kMemoPadding = 0.5;  // mm left and right of a memo's text
inline constexpr double kShrinkFloor = 5.0;  // pt: the least a data cell's font shrinks to
inline constexpr double kShrinkLeast = 3.0;  // pt: the least a figure too wide for its box shrinks to
// A code (letters and digits without a blank: a VIN, a card or policy
// number) of at most so many characters is one word: drawn smaller, down
// to kShrinkFloor, before it breaks.
inline constexpr int kCodeLength = 20;

struct TextFit {
  QStringList lines;      // the lines to draw, in order
  double scale = 1;       // font size against the memo's own
  double lineHeight = 0;  // mm from one line to the next, at the scale
  double height = 0;      // mm the lines take
  bool fits = true;       // false: the box cannot show the text whole even so
  bool small = false;     // drawn below kShrinkFloor (or the memo's own size when smaller)
  // A growing box: a number, date or time wider than the line even at
  // kShrinkFloor is broken over lines there (the text is whole, but the
  // figure no longer reads as one).
  bool figureBroken = false;
};

// Whether breakLines() may break a number, a date or a time.
enum class FigureBreak {
  Never,      // a figure stands alone on a line, even when wider than it
  WhenWider,  // a figure wider than the line breaks: after a group separator, else where the line is full
};

class TextMeasure {
 public:
  explicit TextMeasure(const ReportTemplate& tpl);
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // mm the text takes on one line in the object's font at its own size.
  double advance(int object, QStringView text);
  // The same for a text without a line break; -1 for one with a break ('\n').
  double lineAdvance(int object, QStringView text);
  // The same for a text given as UTF-8 (as an engine holds it), without
  // making a QString of it.
  double lineAdvance(int object, QByteArrayView utf8);
  // mm from one line to the next in the object's font at its own size.
  double lineHeight(int object);
  // The lines the text breaks into at `width` mm (inside the padding) in
  // the object's font at `scale`: at blanks and line-break opportunities,
  // and inside a word that is wider than the line on its own; never inside
  // a number, a date or a time (see figures()), which stands alone on a
  // line even when wider than it.
  // *brokeCode (when given) tells whether a code (see codes()) was broken;
  // with FigureBreak::WhenWider a figure wider than the line breaks too, and
  // *brokeFigure (when given) tells whether one did.
  QStringList breakLines(int object, const QString& text, double width, double scale = 1, bool* brokeCode = nullptr,
                         FigureBreak figureBreak = FigureBreak::Never, bool* brokeFigure = nullptr);
  // How the object's text sits in a box of `width` x `height` mm. `grow`:
  // the box may grow downwards (a data row), so only its width binds.
  TextFit fit(int object, const QString& text, double width, double height, bool grow);
  // The numbers, dates and times of the text that never break, as
  // [begin, end) positions: runs of digits joined by . : - / , (a sign
  // before, a per cent sign after), not glued to the letters of a word (a
  // VIN's digits belong to the VIN). A run reads as one figure only while
  // its joiners are those of one number, date or time: a comma before a
  // group of three digits, the slashes of a short date; elsewhere a , / ;
  // between digits ends a figure and stays with it, and the line may break
  // after it ("13800138000/" "13900139000").
  static QList<QPair<qsizetype, qsizetype>> figures(QStringView text);
  // The codes of the text: runs of Latin letters and digits with at least
  // one letter, 2 to kCodeLength characters long.
  static QList<QPair<qsizetype, qsizetype>> codes(QStringView text);
  // mm the widest of them takes in the object's font at its own size (0: none).
  double widestFigure(int object, QStringView text);
  // The height (mm) a data-band object needs for the text, at least its own;
  // *figureBroken (when given): a figure of it is broken over lines.
  double neededHeight(int object, const QString& text, bool* figureBroken = nullptr);

 private:
  struct Font;
  Font& fontOf(int object);
  double charsAdvance(Font& f, QStringView text, bool breakEnds = false);
  float unitAdvance(Font& f, char16_t unit);

  const ReportTemplate& tpl_;
  std::vector<std::unique_ptr<Font>> fonts_;
  QList<int> fontIndex_;  // per object
};

}  // namespace rpt
