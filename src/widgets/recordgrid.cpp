/*
 * Draws, sizes and formats the cells and headers of read-only record grids. TextCellDelegate
 * paints a cell that carries only text by itself: fill, text from a cache of shaped glyphs or
 * elided, then the focus frame. Any other cell goes to QStyledItemDelegate. FormatDelegate
 * supplies that text as money, dates or trimmed values per column field. RowNumberHeader and
 * TitleHeader keep their size hint with the HeaderLook it was measured under, and measure again
 * only when the sections or that look change. setUp puts both headers, the delegate and the
 * selection rules on a view, and shownText reads a cell back with the same formatting.
 */
#include "widgets/recordgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

#include "database/dates.h"
#include "widgets/listmodel.h"
#include "widgets/numericedit.h"

namespace RecordGrid {

QString TextCellDelegate::cellText(const QModelIndex& index, const QStyleOptionViewItem& option,
                                   Qt::Alignment* align) const {
  // The model's alignment replaces the view's only when it gives one; otherwise *align keeps what
  // the caller passed in (paint passes option.displayAlignment).
  const QVariant a = index.data(Qt::TextAlignmentRole);
  if (a.isValid()) *align = Qt::Alignment(a.toInt());
  const QVariant v = index.data(Qt::DisplayRole);
  // A cell with no display data yields an empty string, and paint then draws no text for it.
  return v.isValid() ? displayText(v, option.locale) : QString();
}

const QPalette& TextCellDelegate::cellPalette(const QStyleOptionViewItem& option, const QModelIndex&,
                                              QBrush*) const {
  // The default leaves *background as Qt::NoBrush, so an unselected cell is not filled and the
  // view's own background shows.
  return option.palette;
}

bool TextCellDelegate::textAlone(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // With plainCells_ the decoration, check-state and font roles are not asked for, which saves
  // three data() calls per cell.
  return !(option.features & (QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator |
                               QStyleOptionViewItem::HasDecoration)) &&
         !index.data(Qt::BackgroundRole).isValid() && !index.data(Qt::ForegroundRole).isValid() &&
         (plainCells_ || (!index.data(Qt::DecorationRole).isValid() && !index.data(Qt::CheckStateRole).isValid() &&
                          !index.data(Qt::FontRole).isValid()));
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!textAlone(option, index)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QWidget* w = option.widget;
  const QStyle* style = w ? w->style() : QApplication::style();
  Qt::Alignment align = option.displayAlignment;
  const QString text = cellText(index, option, &align);
  QBrush background;
  const QPalette& palette = cellPalette(option, index, &background);
  const QPalette::ColorGroup group = cellColorGroup(option);
  const bool selected = option.state & QStyle::State_Selected;
  // The selection fill takes precedence over a subclass's background brush.
  if (selected)
    painter->fillRect(option.rect, palette.brush(group, QPalette::Highlight));
  else if (background.style() != Qt::NoBrush)
    painter->fillRect(option.rect, background);
  if (!text.isEmpty()) {
    // The text is inset on each side by the focus-frame margin plus one pixel; a metric of 2
    // leaves 3 pixels per side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect r = option.rect.adjusted(margin, 0, -margin, 0);
    // save/restore keeps this font and pen from carrying over to whatever the painter draws next.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QStaticText& glyphs = shaped(text, option.font);
    const QSizeF size = glyphs.size();
    // Only text that fits whole uses the glyph cache; elided strings change with the column width
    // and never enter it.
    if (size.width() <= r.width()) {
      qreal x = r.left();
      // With r.left() = 10 and r.width() = 100, a 40-wide text starts at x = 70 when right-aligned
      // and at x = 40 when centred.
      if (align & Qt::AlignRight)
        x = r.left() + r.width() - size.width();
      else if (align & Qt::AlignHCenter)
        x = r.left() + (r.width() - size.width()) / 2;
      // Without AlignTop or AlignBottom the text is centred; a 16-high text in a 24-high rect gets
      // y = top + 4.
      qreal y = r.top();
      if (align & Qt::AlignBottom)
        y = r.top() + r.height() - size.height();
      else if (!(align & Qt::AlignTop))
        y = r.top() + (r.height() - size.height()) / 2;
      painter->drawStaticText(QPointF(x, y), glyphs);
    } else {
      painter->drawText(r, int(align) | Qt::TextSingleLine,
                        option.fontMetrics.elidedText(text, option.textElideMode, r.width()));
    }
    painter->restore();
  }
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Copies only the QStyleOption base part (state, rect, palette, font) into the focus option.
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect;
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.palette = palette;
    // The background colour tells the style what the frame is drawn over: the highlight for a
    // selected cell, the window colour otherwise.
    focus.backgroundColor = palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
  }
}

const QStaticText& TextCellDelegate::shaped(const QString& text, const QFont& font) const {
  // A QStaticText is prepared for one font, so a font change empties the cache. The cache is also
  // emptied once it holds more than 4096 texts, so it never grows past 4097 entries.
  if (shaped_.size() > 4096 || !(font == shapedFont_)) {
    shaped_.clear();
    shapedFont_ = font;
  }
  auto it = shaped_.find(text);
  if (it == shaped_.end()) {
    QStaticText glyphs(text);
    // PlainText keeps a text that looks like markup from being drawn as rich text.
    glyphs.setTextFormat(Qt::PlainText);
    // Lays the glyphs out now, so later drawStaticText calls only draw them.
    glyphs.prepare(QTransform(), font);
    it = shaped_.insert(text, glyphs);
  }
  // The returned reference is used by paint before shaped is called again, which may insert into
  // or clear the hash.
  return *it;
}

QPalette::ColorGroup cellColorGroup(const QStyleOption& option) {
  // Disabled is checked first; a disabled widget in the active window is still drawn with the
  // Disabled group.
  return !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
         : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                 : QPalette::Inactive;
}

QSize RowNumberHeader::sizeHint() const {
  const int n = count();
  // With no rows, no model or hidden rows, the plain measure is returned and nothing is cached.
  if (n == 0 || !model() || hiddenSectionCount() > 0) return QHeaderView::sizeHint();
  // A grid reopened with 250 rows under the same font, style and model returns hint_ without
  // measuring.
  if (n == count_ && look_.same(*this)) return hint_;
  // The plain header measures sections 0..99 and the last hundred, each
  // section's number (section + 1) in the header's font made bold. The
  // number drawn widest is the one whose digits' advances add up to the
  // most; the few that come within a pixel of it are measured as the
  // header measures them.
  QFont bold = font();
  bold.setBold(true);
  const QFontMetricsF fm(bold);
  qreal digit[10];
  for (int d = 0; d < 10; ++d) digit[d] = fm.horizontalAdvance(QChar(u'0' + d));
  const auto estimate = [&](int number) {
    qreal w = 0;
    // Sums the digit advances; 108 costs digit[8] + digit[0] + digit[1].
    for (; number > 0; number /= 10) w += digit[number % 10];
    return w;
  };
  const int firstEnd = std::min(100, n);
  // For n = 250, firstEnd = 100 and lastBegin = 150. For n = 150, both are 100 and every section
  // is visited. For n = 40, both are 40.
  const int lastBegin = std::max(firstEnd, n - 100);
  qreal widest = 0;
  // Steps from firstEnd - 1 straight to lastBegin; for n = 250, s runs 0..99 and then 150..249.
  for (int s = 0; s < n; s = (s + 1 == firstEnd ? lastBegin : s + 1)) widest = std::max(widest, estimate(s + 1));
  QSize hint(0, 0);
  int measured = 0;
  // Walks down from the last section, jumping from lastBegin to firstEnd - 1, so the numbers with
  // the most digits are met first. At most 8 sections are measured.
  for (int s = n - 1; s >= 0 && measured < 8; s = (s == lastBegin ? firstEnd - 1 : s - 1)) {
    if (estimate(s + 1) + 1 < widest) continue;
    // sectionSizeFromContents is the plain header's own measure, style margins included; the hint
    // takes the largest width and height among the candidates.
    hint = hint.expandedTo(sectionSizeFromContents(s));
    ++measured;
  }
  hint_ = hint;
  count_ = n;
  look_.take(*this);
  return hint_;
}

QSize TitleHeader::sizeHint() const {
  const auto* list = qobject_cast<const ListModel*>(model());
  if (!list || count() == 0 || hiddenSectionCount() > 0) return QHeaderView::sizeHint();
  // A ListModel's header gives its titles alone (no icon, font or size).
  QStringList titles;
  titles.reserve(count());
  for (int s = 0; s < count(); ++s) titles << list->headerData(s, Qt::Horizontal).toString();
  // The sort indicator is encoded as one int, compared like the titles. Section 3 ascending gives
  // 8 and descending gives 9; a hidden indicator gives 0.
  const int sort = isSortIndicatorShown() ? sortIndicatorSection() * 2 + int(sortIndicatorOrder()) + 2 : 0;
  // A default QSize is invalid, so the first call always measures.
  if (!hint_.isValid() || titles != titles_ || sort != sort_ || !look_.same(*this)) {
    hint_ = QHeaderView::sizeHint();
    titles_ = titles;
    sort_ = sort;
    look_.take(*this);
  }
  return hint_;
}

}  // namespace RecordGrid

namespace {

// The record grids' cells: amounts, dates and trimmed texts formatted from
// the model's values (the fields named by the columns).
class FormatDelegate : public RecordGrid::TextCellDelegate {
 public:
  // plainCells is true: the model's cells give no icon, check box or font.
  FormatDelegate(ListModel* model, QStringList money, QStringList dates, QObject* parent)
      : RecordGrid::TextCellDelegate(parent, true), model_(model), money_(std::move(money)), dates_(std::move(dates)) {}

  QString textOf(const QModelIndex& index, Qt::Alignment* align = nullptr) const {
    const QString field = model_->columns().value(index.column()).field;
    const QVariant v = index.data();
    // A null value shows nothing, so an empty amount is not drawn as 0.00.
    if (v.isNull() || !v.isValid()) return {};
    // Money is tested before dates, and field names match in any case; field "Amount" matches a
    // listed "amount".
    if (money_.contains(field, Qt::CaseInsensitive)) {
      if (align) *align = Qt::AlignRight | Qt::AlignVCenter;
      return TNumericEdit::twoDecimals(v.toDouble());
    }
    // "DtStart" counts as a date field by its prefix, without being listed.
    if (field.startsWith(QLatin1String("dt"), Qt::CaseInsensitive) || dates_.contains(field, Qt::CaseInsensitive)) {
      // The date alone, or with its time of day when it has one.
      return dates::displayValue(v).toString().trimmed();
    }
    return v.toString().trimmed();
  }
  // Column fitting measures the shown text alone in the grid's font (one
  // line, no layout, no style option filled for it).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return shownTextSize(option, textOf(index));
  }

 protected:
  // The fast paint path gets the same text and alignment as shownText and sizeHint.
  QString cellText(const QModelIndex& index, const QStyleOptionViewItem&, Qt::Alignment* align) const override {
    return textOf(index, align);
  }
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // Cells left to the style's full paint also show the formatted text and the money's right
    // alignment.
    QStyledItemDelegate::initStyleOption(option, index);
    Qt::Alignment align = option->displayAlignment;
    option->text = textOf(index, &align);
    option->displayAlignment = align;
  }

 private:
  ListModel* model_;
  QStringList money_;
  QStringList dates_;
};

// The settings a header put in place of the view's plain one keeps from it
// (the view's own and those the form's layout gave it).
void keepSettings(const QHeaderView* plain, QHeaderView* header) {
  header->setSectionsClickable(plain->sectionsClickable());
  header->setHighlightSections(plain->highlightSections());
  header->setSectionsMovable(plain->sectionsMovable());
  header->setStretchLastSection(plain->stretchLastSection());
  header->setSortIndicatorShown(plain->isSortIndicatorShown());
  // A form that hid the row numbers keeps them hidden after the swap.
  header->setHidden(plain->isHidden());
}

}  // namespace

namespace RecordGrid {

void setUp(QTableView* view, ListModel* model, const QStringList& moneyColumns, const QStringList& dateColumns) {
  // A view already set up keeps its header, so a second setUp call does not lose the cached hint.
  if (!dynamic_cast<RowNumberHeader*>(view->verticalHeader())) {
    auto* header = new RowNumberHeader(view);
    keepSettings(view->verticalHeader(), header);
    view->setVerticalHeader(header);
  }
  if (!dynamic_cast<TitleHeader*>(view->horizontalHeader())) {
    auto* header = new TitleHeader(view);
    keepSettings(view->horizontalHeader(), header);
    view->setHorizontalHeader(header);
  }
  view->setModel(model);
  view->setItemDelegate(new FormatDelegate(model, moneyColumns, dateColumns, view));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // Row height is the font height plus 6; a 17-pixel font gives 23-pixel rows.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  letTabLeave(view);
}

void letTabLeave(QWidget* root) {
  if (!root) return;
  // findChildren does not return root itself, so root is checked on its own first.
  if (auto* view = qobject_cast<QAbstractItemView*>(root)) view->setTabKeyNavigation(false);
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) view->setTabKeyNavigation(false);
}

QString shownText(const QTableView* view, int row, int column) {
  const auto* d = dynamic_cast<const FormatDelegate*>(view->itemDelegate());
  const QModelIndex index = view->model()->index(row, column);
  // A view without a FormatDelegate falls back to the raw display text, trimmed.
  return d ? d->textOf(index) : index.data().toString().trimmed();
}

}  // namespace RecordGrid
