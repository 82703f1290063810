/*
 * Drives the shared authority forms: the list of roles or users, the AuthTree over the tree
 * widget, and the four buttons. FormShow fills the list, builds the tree from the catalogue and
 * selects the start entry; rzlstCardClick resets the labels and the tree, then loads that entry's
 * grants and extra data. catalogueOk_ and grantsOk_ record whether those two reads succeeded, and
 * 保存 passes the tree's grants to save only when both did.
 */
#include "shell/authform.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

#include "core/session.h"
#include "platform/gbk.h"
#include "shell/granteelist.h"
#include "widgets/authtree.h"
#include "widgets/dialogs.h"
#include "widgets/listitems.h"

AuthFormBase::AuthFormBase(Session& session, AdminStore::Grantee kind, QWidget* parent)
    : QDialog(parent), session_(session), kind_(kind) {}

void AuthFormBase::init(const Widgets& w) {
  w_ = w;
  tree_ = new AuthTree(w.tree);
  // Only a click on an item loads it from the list; FormShow and the locate box call
  // rzlstCardClick themselves.
  connect(w.list, &QListWidget::itemClicked, this, &AuthFormBase::rzlstCardClick);
  connect(w.locate, &QLineEdit::returnPressed, this, &AuthFormBase::edtLocateKeyPress);
  connect(w.all, &QPushButton::clicked, this, &AuthFormBase::RzBitBtn1Click);
  connect(w.none, &QPushButton::clicked, this, &AuthFormBase::RzBitBtn2Click);
  connect(w.save, &QPushButton::clicked, this, &AuthFormBase::RzBitBtn3Click);
  connect(w.exit, &QPushButton::clicked, this, &AuthFormBase::RzBitBtn4Click);
}

QString AuthFormBase::loadedCode() const { return w_.code->text().trimmed(); }

void AuthFormBase::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_) FormShow();
}

// false lists every entry; true filters the list by the locate box's text.
bool AuthFormBase::fillList(bool locate) {
  return GranteeList::fill(w_.list, session_.db(), kind_, locate ? std::optional(w_.locate->text()) : std::nullopt, this);
}

void AuthFormBase::FormShow() {
  shown_ = true;
  // shown_ is already set, so a refused show is not retried on a later show.
  if (!prepareShow()) return;
  fillList(false);
  QList<AdminStore::AuthRow> rows;
  // A failed catalogue read leaves an empty tree and catalogueOk_ false, which keeps grants out of
  // every later save.
  catalogueOk_ = AdminStore::catalogue(session_.db(), &rows);
  if (catalogueOk_) {
    tree_->build(rows);
  } else {
    tree_->clear();
    Dlg::info(QStringLiteral("打开权限表失败!"), this);
  }
  // An empty start code falls back to the first row; a code that is not in the list selects
  // nothing and leaves the labels empty.
  QString code = startCode().trimmed();
  if (code.isEmpty() && w_.list->count() > 0) code = ListItems::keyOf(w_.list->item(0));
  const int i = ListItems::indexOfKey(w_.list, code);
  if (i >= 0) {
    w_.list->setCurrentRow(i);
    rzlstCardClick();
  }
}

void AuthFormBase::rzlstCardClick() {
  // Everything is cleared and grantsOk_ reset first, so an early return or a failed grant read
  // leaves nothing that could be saved as the entry's grants.
  w_.code->clear();
  w_.name->clear();
  tree_->setAll(Qt::Unchecked);
  clearExtra();
  grantsOk_ = false;
  QListWidgetItem* item = w_.list->currentItem();
  if (w_.list->count() == 0 || !item) return;
  const QString code = ListItems::keyOf(item);
  w_.code->setText(code);
  // The name is the row text cut to its first ListItems::kWidth bytes in GBK, decoded back, so it
  // counts bytes rather than characters.
  w_.name->setText(Gbk::decode(Gbk::encode(item->text().trimmed()).left(ListItems::kWidth)).trimmed());
  QHash<QString, int> states;
  if (AdminStore::loadGrants(session_.db(), kind_, code, &states)) {
    tree_->load(states);
    grantsOk_ = true;
  } else {
    Dlg::info(kind_ == AdminStore::Grantee::Role ? QStringLiteral("打开角色权限表失败!")
                                                 : QStringLiteral("打开用户权限表失败!"),
              this);
  }
  // Runs even when the grant read failed.
  loadExtra(code);
}

void AuthFormBase::selectFirstOrNone() {
  if (w_.list->count() == 0) {
    // Row -1 leaves no current item, so rzlstCardClick only clears.
    w_.list->setCurrentRow(-1);
    rzlstCardClick();  // nothing loaded, every node unchecked
    return;
  }
  w_.list->setCurrentRow(0);
  rzlstCardClick();
}

void AuthFormBase::edtLocateKeyPress() {
  if (!fillList(true)) return;
  selectFirstOrNone();
}

void AuthFormBase::RzBitBtn1Click() { tree_->setAll(Qt::Checked); }

void AuthFormBase::RzBitBtn2Click() { tree_->setAll(Qt::Unchecked); }

void AuthFormBase::RzBitBtn3Click() {
  const QString code = loadedCode();
  if (code.isEmpty()) return;  // nothing selected: nothing to write
  std::optional<QList<AdminStore::Grant>> grants;
  // A tree with fewer than two nodes also yields no grants; save is still called, with nullopt,
  // for whatever else the subclass writes.
  if (catalogueOk_ && grantsOk_ && tree_->nodeCount() >= 2) grants = tree_->grants();
  save(code, grants);
}

void AuthFormBase::RzBitBtn4Click() { close(); }
