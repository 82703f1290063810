#include "widgets/recordgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>

#include "database/dates.h"
#include "widgets/listmodel.h"
#include "widgets/numericedit.h"

namespace {

class FormatDelegate : public QStyledItemDelegate {
 public:
  FormatDelegate(ListModel* model, QStringList money, QStringList dates, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), money_(std::move(money)), dates_(std::move(dates)) {}

  QString textOf(const QModelIndex& index, Qt::Alignment* align = nullptr) const {
    const QString field = model_->columns().value(index.column()).field;
    const QVariant v = index.data();
    if (v.isNull() || !v.isValid()) return {};
    if (money_.contains(field, Qt::CaseInsensitive)) {
      if (align) *align = Qt::AlignRight | Qt::AlignVCenter;
      return TNumericEdit::twoDecimals(v.toDouble());
    }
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

  // A cell of text alone is drawn here as the style draws it (the selection's
  // background, the text in its margins on one line, cut with "…" when it
  // does not fit, the focus frame), without laying the item out for an icon
  // or a check box it does not have; a grid repaints many such cells on
  // every switch to its page. A text that fits is drawn from its glyphs
  // shaped once (the same texts come back on every repaint, a switch back
  // to the page, a scroll); one cut short is laid out as before. Anything
  // else is the style's.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QWidget* w = option.widget;
    const QStyle* style = w ? w->style() : QApplication::style();
    if (option.features & (QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator |
                           QStyleOptionViewItem::HasDecoration) ||
        index.data(Qt::BackgroundRole).isValid() || index.data(Qt::ForegroundRole).isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    Qt::Alignment align = option.displayAlignment;
    const QString text = textOf(index, &align);
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    if (!text.isEmpty()) {
      const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
      const QRect r = option.rect.adjusted(margin, 0, -margin, 0);
      painter->save();
      painter->setFont(option.font);
      painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
      const QStaticText& glyphs = shaped(text, option.font);
      const QSizeF size = glyphs.size();
      if (size.width() <= r.width()) {
        qreal x = r.left();
        if (align & Qt::AlignRight)
          x = r.left() + r.width() - size.width();
        else if (align & Qt::AlignHCenter)
          x = r.left() + (r.width() - size.width()) / 2;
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
      focus.QStyleOption::operator=(option);
      focus.rect = option.rect;
      focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
    }
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    Qt::Alignment align = option->displayAlignment;
    option->text = textOf(index, &align);
    option->displayAlignment = align;
  }

 private:
  // A cell text's glyphs in the grid's font, shaped once; the texts of the
  // last few thousand cells drawn are kept (a grid shows a page of them).
  const QStaticText& shaped(const QString& text, const QFont& font) const {
    if (shaped_.size() > 4096 || !(font == shapedFont_)) {
      shaped_.clear();
      shapedFont_ = font;
    }
    auto it = shaped_.find(text);
    if (it == shaped_.end()) {
      QStaticText glyphs(text);
      glyphs.setTextFormat(Qt::PlainText);
      glyphs.prepare(QTransform(), font);
      it = shaped_.insert(text, glyphs);
    }
    return *it;
  }

  ListModel* model_;
  QStringList money_;
  QStringList dates_;
  mutable QHash<QString, QStaticText> shaped_;
  mutable QFont shapedFont_;
};

}  // namespace

namespace RecordGrid {

void setUp(QTableView* view, ListModel* model, const QStringList& moneyColumns, const QStringList& dateColumns) {
  view->setModel(model);
  view->setItemDelegate(new FormatDelegate(model, moneyColumns, dateColumns, view));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  letTabLeave(view);
}

void letTabLeave(QWidget* root) {
  if (!root) return;
  if (auto* view = qobject_cast<QAbstractItemView*>(root)) view->setTabKeyNavigation(false);
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) view->setTabKeyNavigation(false);
}

QString shownText(const QTableView* view, int row, int column) {
  const auto* d = dynamic_cast<const FormatDelegate*>(view->itemDelegate());
  const QModelIndex index = view->model()->index(row, column);
  return d ? d->textOf(index) : index.data().toString().trimmed();
}

}  // namespace RecordGrid
