#pragma once
// A read-only grid over a ListModel as the record tabs and the reminder show
// it: whole-row selection, amounts with two decimals ("0.00") aligned right,
// dates as yyyy-MM-dd (with their time of day, yyyy-MM-dd HH:mm:ss, when they
// have one), other values trimmed, empty values empty; and the Tab key
// leaving every grid of a form.
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QStaticText>
#include <QStringList>
#include <QStyledItemDelegate>

class QTableView;
class QWidget;
class ListModel;

namespace RecordGrid {

// A delegate for grids whose cells are text alone: a cell is drawn as the
// style draws it (the selection's background, the text in its margins on one
// line, cut with "…" when it does not fit, the focus frame) without laying
// the item out for an icon or a check box it does not have, and a text that
// fits from its glyphs shaped once (the same texts come back on every
// repaint: a switch back to the page, a scroll). A cell with a colour, an
// icon, a check box or its own font, and alternating rows, are the style's.
// Its size hint is the style's.
class TextCellDelegate : public QStyledItemDelegate {
 public:
  // plainCells: the model gives no icon, check box or font (fewer questions
  // per cell).
  explicit TextCellDelegate(QObject* parent = nullptr, bool plainCells = false)
      : QStyledItemDelegate(parent), plainCells_(plainCells) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // The text a cell shows and its alignment (*align starts as the view's).
  virtual QString cellText(const QModelIndex& index, const QStyleOptionViewItem& option, Qt::Alignment* align) const;
  // The palette a text cell's text, selection and focus frame are drawn in,
  // and its background (*background starts empty: the view's own). By
  // default the view's palette: a grid with row stripes gives each row its
  // own.
  virtual const QPalette& cellPalette(const QStyleOptionViewItem& option, const QModelIndex& index,
                                      QBrush* background) const;

 private:
  bool textAlone(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // A text's glyphs in a font, shaped once; the texts of the last few
  // thousand cells drawn are kept (a grid shows a page of them).
  const QStaticText& shaped(const QString& text, const QFont& font) const;
  bool plainCells_;
  mutable QHash<QString, QStaticText> shaped_;
  mutable QFont shapedFont_;
};

// What a header's measure depends on besides its sections (font, style,
// model): kept with the measure and compared before it is used again.
struct HeaderLook {
  QFont font;
  const QStyle* style = nullptr;
  const QAbstractItemModel* model = nullptr;
  bool same(const QHeaderView& h) const { return h.style() == style && h.model() == model && h.font() == font; }
  void take(const QHeaderView& h) {
    font = h.font();
    style = h.style();
    model = h.model();
  }
};

// The row-number header of a grid whose rows are numbered 1, 2, ... n (a
// ListModel's vertical header, or any model whose row headers are the
// default ones). Its width is the one the plain header measures over the
// first and the last hundred numbers, found by measuring the widest of them
// alone, and kept while the row count, the font and the style stay the same:
// a list reopened with as many rows (a tab shown again) measures nothing.
// With hidden rows it measures as the plain header does.
class RowNumberHeader : public QHeaderView {
 public:
  explicit RowNumberHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Vertical, parent) {}
  QSize sizeHint() const override;

 private:
  mutable QSize hint_;
  mutable int count_ = -1;
  mutable HeaderLook look_;
};

// The title row of a grid over a ListModel: its size as the plain header
// measures it, kept while the titles, the sort indicator, the font and the
// style stay the same (a list reopened under the same columns measures no
// title again). Over another model, or with hidden columns, it measures as
// the plain header does.
class TitleHeader : public QHeaderView {
 public:
  explicit TitleHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}
  QSize sizeHint() const override;

 private:
  mutable QSize hint_;
  mutable QStringList titles_;
  mutable int sort_ = -1;
  mutable HeaderLook look_;
};

// The palette group an item view's cell is drawn in (disabled, active or
// inactive window), as the style picks it for an item's text and selection.
QPalette::ColorGroup cellColorGroup(const QStyleOption& option);

// Sets the view up over the model (with a RowNumberHeader and a TitleHeader). Fields whose names begin with "dt" and
// the fields in dateColumns show as dates; moneyColumns as "0.00".
void setUp(QTableView* view, ListModel* model, const QStringList& moneyColumns,
           const QStringList& dateColumns = {});

// The text a cell shows (tests read the grid through it).
QString shownText(const QTableView* view, int row, int column);

// Tab and Shift+Tab leave every grid under root (root included) as they
// leave any box; the arrow keys move inside a grid. Every form calls it once
// its grids exist (a table view otherwise walks its cells with Tab and
// never lets the focus out).
void letTabLeave(QWidget* root);

}  // namespace RecordGrid
