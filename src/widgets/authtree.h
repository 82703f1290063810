#pragma once
// The tri-state check tree of the authority forms, over a QTreeWidget.
//
// Each node keeps its record (code, name, parent code). A click on a node's
// box sets the node and its whole subtree to checked or unchecked and
// recomputes every ancestor: unchecked when no child is checked, checked
// when all are, partly checked otherwise. States set by the program (loading
// grants, 全选/全消) are set node by node, without that propagation. A user
// can never click a node into "partly checked".
#include <QList>
#include <QObject>
#include <QString>

#include "core/adminstore.h"

class QTreeWidget;
class QTreeWidgetItem;

class AuthTree : public QObject {
  Q_OBJECT
 public:
  explicit AuthTree(QTreeWidget* tree);

  // Clears the tree and adds the root "权限列表" ("00", "根", "").
  void clear();
  // Builds the tree from catalogue rows in code order: a row whose parent is
  // "00" hangs under the root; any other under the last node added whose
  // code equals its parent; a row whose parent is not found is skipped.
  void build(const QList<AdminStore::AuthRow>& rows);
  // Number of nodes, the root included.
  int nodeCount() const;

  // Every node unchecked (or checked), the root included.
  void setAll(Qt::CheckState state);
  // Loaded grants (lower-cased code -> 1, 2 or 3), node by node, root included.
  void load(const QHash<QString, int>& states);
  // The nodes in state 2 or 3, in tree order (root first).
  QList<AdminStore::Grant> grants() const;

  // The node of a code (case-insensitive), or nullptr.
  QTreeWidgetItem* find(const QString& code) const;
  static QString codeOf(const QTreeWidgetItem* item);
  // 1 unchecked, 2 checked, 3 partly checked.
  static int stateOf(const QTreeWidgetItem* item);

  QTreeWidget* widget() const { return tree_; }

 private:
  void itemChanged(QTreeWidgetItem* item, int column);
  void setSubtree(QTreeWidgetItem* item, Qt::CheckState state);
  void updateAncestors(QTreeWidgetItem* item);
  QList<QTreeWidgetItem*> preorder() const;

  QTreeWidget* tree_;
  bool quiet_ = false;  // the program is setting states
};
