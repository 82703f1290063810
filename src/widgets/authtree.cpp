/*
 * Wraps a QTreeWidget as a check tree. Each node's code, name and parent code are kept in item
 * data roles. build hangs catalogue rows under the root or under earlier nodes, and load, setAll
 * and grants read or set states, mapped to 1, 2 and 3 through stateOf. The quiet_ flag is set
 * around every change the program makes, so itemChanged, which receives the widget's signal,
 * propagates only user clicks. It is also set during propagation, because each setCheckState there
 * emits itemChanged again.
 */
#include "widgets/authtree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {
// Roles from Qt::UserRole on stay clear of the roles Qt uses itself.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kParentRole = Qt::UserRole + 2;

QTreeWidgetItem* makeNode(const QString& caption, const AdminStore::AuthRow& r) {
  auto* item = new QTreeWidgetItem(QStringList{caption});
  item->setData(0, kCodeRole, r.code);
  item->setData(0, kNameRole, r.name);
  item->setData(0, kParentRole, r.parent);
  // User-checkable only: never Qt::ItemIsAutoTristate, whose recomputation
  // would disturb loaded states; propagation is ours.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  return item;
}
}  // namespace

AuthTree::AuthTree(QTreeWidget* tree) : QObject(tree), tree_(tree) {
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  connect(tree_, &QTreeWidget::itemChanged, this, &AuthTree::itemChanged);
  // The tree always holds at least the root, from construction on.
  clear();
}

void AuthTree::clear() {
  // Without quiet_, adding the checkable root would reach itemChanged.
  quiet_ = true;
  tree_->clear();
  tree_->addTopLevelItem(makeNode(QStringLiteral("权限列表"), {QStringLiteral("00"), QStringLiteral("根"), {}}));
  quiet_ = false;
}

void AuthTree::build(const QList<AdminStore::AuthRow>& rows) {
  clear();
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  QList<QTreeWidgetItem*> added;  // in the order added, root excluded
  quiet_ = true;
  for (const AdminStore::AuthRow& r : rows) {
    QTreeWidgetItem* parent = nullptr;
    // "00" is the root's own code.
    if (r.parent == QLatin1String("00")) {
      parent = root;
    } else {
      // The search runs backward, so the last node added with that code becomes the parent. A
      // parent listed after its child is not found: with rows "0101" (parent "01") then "01"
      // (parent "00"), "0101" is skipped. This comparison is case-sensitive, unlike find.
      for (int i = added.size() - 1; i >= 0; --i)
        if (codeOf(added.at(i)) == r.parent) {
          parent = added.at(i);
          break;
        }
    }
    if (!parent) continue;  // a parent that is not in the tree: the row is not shown
    QTreeWidgetItem* node = makeNode(r.name, r);
    parent->addChild(node);
    added.append(node);
  }
  quiet_ = false;
  root->setExpanded(true);
  tree_->setCurrentItem(root);
}

// Counted by walking the whole tree.
int AuthTree::nodeCount() const { return preorder().size(); }

QList<QTreeWidgetItem*> AuthTree::preorder() const {
  QList<QTreeWidgetItem*> out;
  QList<QTreeWidgetItem*> stack;
  // Children are pushed in reverse, so takeLast pops the first child first. For a root with
  // children a and b the order is root, a, a's subtree, then b.
  for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) stack.append(tree_->topLevelItem(i));
  while (!stack.isEmpty()) {
    QTreeWidgetItem* it = stack.takeLast();
    out.append(it);
    for (int i = it->childCount() - 1; i >= 0; --i) stack.append(it->child(i));
  }
  return out;
}

void AuthTree::setAll(Qt::CheckState state) {
  quiet_ = true;
  for (QTreeWidgetItem* it : preorder()) it->setCheckState(0, state);
  quiet_ = false;
}

void AuthTree::load(const QHash<QString, int>& states) {
  quiet_ = true;
  for (QTreeWidgetItem* it : preorder()) {
    // Keys must be lower-cased. A node with no entry keeps its current state, so callers that need
    // a reset call setAll first. Any value other than 2 or 3 gives Unchecked.
    const auto s = states.constFind(codeOf(it).toLower());
    if (s == states.constEnd()) continue;
    it->setCheckState(0, *s == 2 ? Qt::Checked : *s == 3 ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  quiet_ = false;
}

QList<AdminStore::Grant> AuthTree::grants() const {
  QList<AdminStore::Grant> out;
  for (QTreeWidgetItem* it : preorder()) {
    const int s = stateOf(it);
    // Unchecked nodes (1) are left out.
    if (s == 2 || s == 3) out.append({codeOf(it), s});
  }
  return out;
}

QTreeWidgetItem* AuthTree::find(const QString& code) const {
  for (QTreeWidgetItem* it : preorder())
    if (codeOf(it).compare(code, Qt::CaseInsensitive) == 0) return it;
  return nullptr;
}

QString AuthTree::codeOf(const QTreeWidgetItem* item) { return item ? item->data(0, kCodeRole).toString() : QString(); }

int AuthTree::stateOf(const QTreeWidgetItem* item) {
  switch (item->checkState(0)) {
    case Qt::Checked: return 2;
    case Qt::PartiallyChecked: return 3;
    default: return 1;
  }
}

void AuthTree::itemChanged(QTreeWidgetItem* item, int column) {
  // Signals raised while quiet_ is set come from the program or from this handler's own
  // propagation and are ignored.
  if (quiet_ || column != 0) return;
  quiet_ = true;
  // A click never leaves a node partly checked.
  const Qt::CheckState s = item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
  // The subtree is set first so the ancestors are computed from the new child states.
  setSubtree(item, s);
  updateAncestors(item);
  quiet_ = false;
}

void AuthTree::setSubtree(QTreeWidgetItem* item, Qt::CheckState state) {
  item->setCheckState(0, state);
  for (int i = 0; i < item->childCount(); ++i) setSubtree(item->child(i), state);
}

void AuthTree::updateAncestors(QTreeWidgetItem* item) {
  // The walk runs bottom-up, so each parent sees its child already updated. With 3 children, 2
  // checked and 1 unchecked, the parent is partly checked; with all 3 checked it is checked.
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
    int checked = 0;
    bool partial = false;
    for (int i = 0; i < p->childCount(); ++i) {
      const Qt::CheckState c = p->child(i)->checkState(0);
      if (c == Qt::Checked) ++checked;
      if (c == Qt::PartiallyChecked) partial = true;
    }
    Qt::CheckState s = Qt::PartiallyChecked;
    // Any partly checked child makes the parent partly checked.
    if (!partial && checked == 0) s = Qt::Unchecked;
    else if (!partial && checked == p->childCount()) s = Qt::Checked;
    p->setCheckState(0, s);
  }
}
