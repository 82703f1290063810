#include "widgets/recordgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QHeaderView>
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
  // every switch to its page. Anything else is the style's.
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
      const QString shown = option.fontMetrics.horizontalAdvance(text) <= r.width()
                                ? text
                                : option.fontMetrics.elidedText(text, option.textElideMode, r.width());
      painter->drawText(r, int(align) | Qt::TextSingleLine, shown);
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
  ListModel* model_;
  QStringList money_;
  QStringList dates_;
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
