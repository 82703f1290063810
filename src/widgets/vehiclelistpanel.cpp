#include "widgets/vehiclelistpanel.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "core/session.h"
#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/listitems.h"

namespace {
// The trimmed shown text of an item, kept beside its padded text.
constexpr int kTextRole = Qt::UserRole + 1;
}  // namespace

VehicleListPanel::Source VehicleListPanel::vehicles() {
  return {QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"), QStringLiteral("cCode"),
          QStringLiteral("打开车辆表失败!")};
}

VehicleListPanel::Source VehicleListPanel::drivers() {
  return {QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
          QStringLiteral("cName,cCode"), QStringLiteral("打开驾驶员表失败!")};
}

VehicleListPanel::Source VehicleListPanel::cards() {
  return {QStringLiteral("tCard"), QStringLiteral("ID"), QStringLiteral("Card"), QStringLiteral("Card DESC"),
          QStringLiteral("加载加油卡失败!")};
}

VehicleListPanel::VehicleListPanel(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  group_ = new QGroupBox(QStringLiteral("查询："), this);
  group_->setObjectName(QStringLiteral("RzGroupBox1"));
  auto* inner = new QVBoxLayout(group_);
  locate_ = new QLineEdit(group_);
  locate_->setObjectName(QStringLiteral("edtLocate"));
  list_ = new QListWidget(group_);
  list_->setObjectName(QStringLiteral("rzlstCard"));
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  inner->addWidget(locate_);
  inner->addWidget(list_, 1);
  outer->addWidget(group_);
  connect(locate_, &QLineEdit::returnPressed, this, &VehicleListPanel::locate);
  connect(list_, &QListWidget::itemClicked, this, &VehicleListPanel::itemClicked);
}

void VehicleListPanel::setSource(Session& session, const Source& source, LocateMode mode) {
  session_ = &session;
  source_ = source;
  mode_ = mode;
}

bool VehicleListPanel::load(const QString& sql, const QVariantList& binds) {
  if (!session_) return false;
  QSqlQuery q(session_->db());
  q.setForwardOnly(true);
  if (!db::run(q, sql, binds)) {
    Dlg::info(source_.openFailure, window());
    return false;
  }
  QStringList texts;
  QStringList keys;
  while (q.next()) {
    keys << q.value(0).toString().trimmed();
    texts << q.value(1).toString().trimmed();
  }
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (int i = 0; i < keys.size(); ++i) ListItems::add(list_, texts.at(i), keys.at(i))->setData(kTextRole, texts.at(i));
  list_->setCurrentRow(-1);
  list_->clearSelection();
  list_->setUpdatesEnabled(true);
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
    for (int i = 0; i < list_->count(); ++i) {
      if (textAt(i).compare(t, Qt::CaseInsensitive) == 0) {
        list_->setCurrentRow(i);
        clickRow(i);
        return;
      }
    }
    return;
  }
  if (!refillMatching(t)) return;
  chooseFirst();
}

bool VehicleListPanel::chooseFirst() {
  if (list_->count() == 0) {
    selectedKey_ = QString::fromLatin1(kNone);
    emit chosen(selectedKey_);
    return false;
  }
  list_->setCurrentRow(0);
  selectedKey_ = keyAt(0);
  emit chosen(selectedKey_);
  return true;
}

void VehicleListPanel::clickRow(int row) {
  if (!browsing_ || row < 0 || row >= list_->count()) return;
  list_->setCurrentRow(row);
  selectedKey_ = keyAt(row);
  emit chosen(selectedKey_);
}

void VehicleListPanel::itemClicked(QListWidgetItem* item) {
  if (!item) return;
  clickRow(list_->row(item));
}

bool VehicleListPanel::selectKey(const QString& key) {
  const int i = ListItems::indexOfKey(list_, key);
  if (i < 0) return false;
  list_->setCurrentRow(i);
  list_->scrollToItem(list_->item(i));
  return true;
}

QString VehicleListPanel::currentKey() const {
  const QListWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected()) return {};
  return ListItems::keyOf(item);
}

QString VehicleListPanel::currentText() const {
  const int row = list_->currentRow();
  if (row < 0 || !list_->item(row)->isSelected()) return {};
  return textAt(row);
}

bool VehicleListPanel::hasSelection() const { return !currentKey().isEmpty(); }

int VehicleListPanel::count() const { return list_->count(); }

QString VehicleListPanel::keyAt(int row) const { return ListItems::keyOf(list_->item(row)); }

QString VehicleListPanel::textAt(int row) const {
  const QListWidgetItem* item = list_->item(row);
  if (!item) return {};
  return item->data(kTextRole).toString();
}

void VehicleListPanel::setBrowsing(bool browsing) {
  browsing_ = browsing;
  group_->setEnabled(browsing);
}
