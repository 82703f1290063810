#include "widgets/vehiclelistpanel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QSqlQuery>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/session.h"
#include "database/listrows.h"
#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/listitems.h"
#include "widgets/recordgrid.h"

void HiddenKeyListModel::resetColumns(db::TextColumn texts, db::TextColumn keys) {
  beginResetModel();
  texts_ = std::move(texts);
  keys_ = std::move(keys);
  rowByKey_.clear();
  scanned_ = false;
  endResetModel();
}

void HiddenKeyListModel::reset(const QStringList& texts, const QStringList& keys) {
  const auto column = [](const QStringList& list) {
    db::TextColumn c;
    for (const QString& t : list) {
      c.chars += t;
      c.ends.append(c.chars.size());
    }
    return c;
  };
  resetColumns(column(texts), column(keys));
}

int HiddenKeyListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

QVariant HiddenKeyListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !inRange(index.row())) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ListItems::itemText(text(index.row()), key(index.row()));
    case Qt::UserRole:
      return key(index.row());
    case Qt::UserRole + 1:
      return text(index.row());
    default:
      return {};
  }
}

int HiddenKeyListModel::rowOfKey(const QString& key) const {
  const QString k = key.trimmed();
  if (rowByKey_.isEmpty() && keys_.size() > 0) {
    // The first look-up after a refill (the form opening on its first
    // record) scans; the index is built only when another one follows.
    if (!scanned_) {
      scanned_ = true;
      for (qsizetype i = 0; i < keys_.size(); ++i)
        if (keys_.at(i) == k) return static_cast<int>(i);
      return -1;
    }
    rowByKey_.reserve(keys_.size());
    for (qsizetype i = keys_.size() - 1; i >= 0; --i) rowByKey_.insert(keys_.at(i).toString(), static_cast<int>(i));
  }
  return rowByKey_.value(k, -1);
}

namespace {

// An item is drawn by the style as its whole text would be: the name, the
// padding and, the text being wider than the list, "…" where the room ends.
// What lies past the room is never seen, so the style is handed only the
// name and as much padding as more than fills the item: the same drawing,
// without laying out the rest of the hundred-byte text and its key for
// every item painted. A plain item (text alone, left to right, one line)
// has its background, selection and focus frame drawn by the style without
// the text, which would otherwise be laid out again for every part's place,
// and its text cut where the style cuts it and drawn where the style puts
// it, laid out once.
class PaddedItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString shown = index.data(Qt::UserRole + 1).toString();
    const qsizetype name = shown.size();
    const int space = qMax(1, opt.fontMetrics.horizontalAdvance(QLatin1Char(' ')));
    const int room = opt.rect.width() - opt.fontMetrics.horizontalAdvance(shown);
    const qsizetype kept = name + qMax(0, room) / space + 2;
    const bool cut = opt.textElideMode == Qt::ElideRight && kept < opt.text.size() &&
                     opt.text.mid(name, kept - name).trimmed().isEmpty();
    if (cut) opt.text.truncate(kept);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    if (!cut || !plain(opt)) {
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
      return;
    }
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    const QString text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width());
    // The text wider than the item fills it: its selection and focus frame
    // span the item as the decoration's would.
    opt.text.clear();
    opt.showDecorationSelected = true;
    const bool focus = opt.state & QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    drawText(painter, opt, textRect, text);
    // The focus frame last, above the text, as the style draws it.
    if (focus) {
      QStyleOptionFocusRect frame;
      frame.QStyleOption::operator=(opt);
      frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, w);
      const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
      frame.backgroundColor =
          opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, w);
    }
  }

 private:
  static void drawText(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& textRect,
                       const QString& text) {
    if (text.isEmpty()) return;
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QRect at = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                         QSize(textRect.width(), int(line.height())), textRect);
    const QPalette::ColorGroup group = RecordGrid::cellColorGroup(opt);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), at.top()));
    painter->restore();
  }

  // Text alone on one line, left to right, cut on the right (its padding,
  // cut to the room, still fills the item).
  static bool plain(const QStyleOptionViewItem& opt) {
    return opt.textElideMode == Qt::ElideRight && opt.direction == Qt::LeftToRight &&
           !(opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                             QStyleOptionViewItem::HasDecoration)) &&
           !(opt.state & QStyle::State_Editing) && opt.backgroundBrush.style() == Qt::NoBrush &&
           opt.decorationPosition == QStyleOptionViewItem::Left;
  }
};

}  // namespace

VehicleListPanel::Source VehicleListPanel::vehicles() {
  return {QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"), QStringLiteral("cCode"),
          QStringLiteral("打开车辆表失败!"), QStringLiteral("对不起，没有车牌号为“%1”的车辆!")};
}

VehicleListPanel::Source VehicleListPanel::drivers() {
  return {QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
          QStringLiteral("cName,cCode"), QStringLiteral("打开驾驶员表失败!"),
          QStringLiteral("对不起，没有名为“%1”的驾驶员!")};
}

VehicleListPanel::Source VehicleListPanel::cards() {
  return {QStringLiteral("tCard"), QStringLiteral("ID"), QStringLiteral("Card"), QStringLiteral("Card DESC"),
          QStringLiteral("加载加油卡失败!"),
          QStringLiteral("对不起，没有卡号为“%1”的加油卡!")};
}

VehicleListPanel::VehicleListPanel(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  group_ = new QGroupBox(QStringLiteral("查询："), this);
  group_->setObjectName(QStringLiteral("RzGroupBox1"));
  auto* inner = new QVBoxLayout(group_);
  locate_ = new QLineEdit(group_);
  locate_->setObjectName(QStringLiteral("edtLocate"));
  list_ = new QListView(group_);
  list_->setObjectName(QStringLiteral("rzlstCard"));
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The item texts carry their padding and hidden key past the visible name.
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setItemDelegate(new PaddedItemDelegate(list_));
  model_ = new HiddenKeyListModel(this);
  list_->setModel(model_);
  inner->addWidget(locate_);
  inner->addWidget(list_, 1);
  outer->addWidget(group_);
  connect(locate_, &QLineEdit::returnPressed, this, &VehicleListPanel::locate);
  setRole(ListBinding::Role::Chooser);
}

void VehicleListPanel::setRole(ListBinding::Role role) {
  // An item is chosen however it became current: a click, the arrow keys.
  ListBinding::bind(list_, [this](int row) { choose(row); }, role);
}

void VehicleListPanel::choose(int row) {
  if (!browsing_ || row < 0 || row >= count()) return;
  selectedKey_ = keyAt(row);
  emit chosen(selectedKey_);
}

void VehicleListPanel::setSource(Session& session, const Source& source, LocateMode mode) {
  session_ = &session;
  source_ = source;
  mode_ = mode;
}

bool VehicleListPanel::load(const QString& sql, const QVariantList& binds) {
  if (!session_) return false;
  QList<db::TextColumn> read;  // keys, shown texts
  if (!db::readTexts(session_->db(), sql, binds, 2, &read)) {
    Dlg::info(source_.openFailure, window());
    return false;
  }
  ListBinding::Quiet quiet(list_);
  model_->resetColumns(std::move(read[1]), std::move(read[0]));
  list_->setCurrentIndex(QModelIndex());
  list_->clearSelection();
  return true;
}

bool VehicleListPanel::fill() {
  return load(QStringLiteral("SELECT ") + source_.keyColumn + QLatin1Char(',') + source_.textColumn +
                  QStringLiteral(" FROM ") + source_.table + QStringLiteral(" ORDER BY ") + source_.orderBy,
              {});
}

bool VehicleListPanel::refillMatching(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return fill();
  return load(QStringLiteral("SELECT ") + source_.keyColumn + QLatin1Char(',') + source_.textColumn +
                  QStringLiteral(" FROM ") + source_.table + QStringLiteral(" WHERE ") + source_.textColumn +
                  QStringLiteral(" LIKE ?") + db::likeEscape() + QStringLiteral(" ORDER BY ") + source_.orderBy,
              {db::containsPattern(t)});
}

void VehicleListPanel::locate() {
  if (!browsing_) return;
  const QString t = locate_->text().trimmed();
  if (mode_ == LocateMode::Exact) {
    for (int i = 0; i < count(); ++i) {
      if (textAt(i).compare(t, Qt::CaseInsensitive) == 0) {
        clickRow(i);
        return;
      }
    }
    if (t.isEmpty()) return;
    list_->setCurrentIndex(QModelIndex());
    list_->clearSelection();
    Dlg::info(source_.notFound.arg(t), window());
    locate_->setFocus();
    locate_->selectAll();
    return;
  }
  if (!refillMatching(t)) return;
  chooseFirst();
}

bool VehicleListPanel::chooseFirst() {
  if (count() == 0) {
    selectedKey_ = QString::fromLatin1(kNone);
    emit chosen(selectedKey_);
    return false;
  }
  {
    ListBinding::Quiet quiet(list_);
    list_->setCurrentIndex(model_->index(0));
  }
  selectedKey_ = keyAt(0);
  emit chosen(selectedKey_);
  return true;
}

void VehicleListPanel::clickRow(int row) {
  if (!browsing_ || row < 0 || row >= count()) return;
  {
    ListBinding::Quiet quiet(list_);
    list_->setCurrentIndex(model_->index(row));
  }
  choose(row);
}

int VehicleListPanel::currentRow() const {
  const QModelIndex i = list_->currentIndex();
  if (!i.isValid() || !list_->selectionModel()->isSelected(i)) return -1;
  return i.row();
}

bool VehicleListPanel::selectKey(const QString& key) {
  const int i = model_->rowOfKey(key);
  if (i < 0) return false;
  // The form positions the list on the item it shows: nothing is chosen anew.
  ListBinding::Quiet quiet(list_);
  list_->setCurrentIndex(model_->index(i));
  list_->scrollTo(model_->index(i));
  return true;
}

QString VehicleListPanel::currentKey() const {
  const int row = currentRow();
  return row < 0 ? QString() : keyAt(row);
}

QString VehicleListPanel::currentText() const {
  const int row = currentRow();
  return row < 0 ? QString() : textAt(row);
}

bool VehicleListPanel::hasSelection() const { return !currentKey().isEmpty(); }

int VehicleListPanel::count() const { return model_->rowCount(); }

QString VehicleListPanel::keyAt(int row) const { return model_->key(row); }

QString VehicleListPanel::textAt(int row) const { return model_->text(row); }

void VehicleListPanel::setBrowsing(bool browsing) {
  browsing_ = browsing;
  group_->setEnabled(browsing);
}
