/*
 * Implements the shared browse, edit and delete cycle of the role and user maintenance forms. init
 * wires the list, the locate box and the toolbar to the slots, and the first show fills the list
 * and shows an entry. selected_ holds the key of the entry to show, editMode_ is empty only while
 * browsing, and shownRow_ records whether loadDetail found that key. Locate, save, delete and 放弃
 * all end in showDetail, which reselects selected_ and refills the boxes through the subclass
 * hooks. While editMode_ is set, clicks, double-clicks and locates are ignored.
 */
#include "shell/adminlistform.h"

#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>

#include "core/session.h"
#include "database/sql.h"
#include "shell/granteelist.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/listbinding.h"
#include "widgets/listitems.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {
// Put in selected_ when the list is empty: being non-empty, it still makes showDetail call
// loadDetail, whose found flag then sets shownRow_.
const QString kNone = QStringLiteral("-999");
}

AdminListForm::AdminListForm(Session& session, AdminStore::Grantee kind, DeleteTexts deleteTexts, QWidget* parent)
    : QDialog(parent), session_(session), kind_(kind), deleteTexts_(std::move(deleteTexts)) {}

// w_ is copied here and every other method dereferences its pointers, so none of them may run
// before init.
void AdminListForm::init(const Widgets& w) {
  w_ = w;
  // The entry under the cursor is the one shown, edited and deleted, however
  // the cursor got there (a click, the arrow keys, a locate).
  ListBinding::bind(w.list, [this](int) { rzlstCardClick(); });
  connect(w.list, &QListWidget::itemDoubleClicked, this, &AdminListForm::rzlstCardDblClick);
  connect(w.locate, &QLineEdit::returnPressed, this, &AdminListForm::edtLocateKeyPress);
  connect(w.remove, &QToolButton::clicked, this, &AdminListForm::ToolButton6Click);
  connect(w.cancel, &QToolButton::clicked, this, &AdminListForm::ToolButton1Click);
  connect(w.exit, &QToolButton::clicked, this, &AdminListForm::ToolButton8Click);
  // 添加, 编辑, 删除 (which asks first), 保存, 放弃 and 退出 by their keys.
  ToolbarKeys::install(this, ToolbarKeys::kDaily);
}

void AdminListForm::keyPressEvent(QKeyEvent* e) {
  // Enter on a toolbar button (where Enter in the last box leads) presses it.
  if (enterPressesButton(e, this)) return;
  QDialog::keyPressEvent(e);
}

void AdminListForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // FormShow runs on the first show only; showing the form again keeps the list and the selection
  // as they were.
  if (!shown_) FormShow();
}

QString AdminListForm::openFailedText() const { return GranteeList::openFailedText(kind_); }

// Each typed string becomes a QVariant so db::textRefusal checks them all at once; an empty
// refusal means every value can be stored.
bool AdminListForm::refusesText(const QStringList& typed) {
  QVariantList values;
  for (const QString& t : typed) values << t;
  const QString refusal = db::textRefusal(values);
  if (refusal.isEmpty()) return false;
  Dlg::info(refusal, this);
  return true;
}

// A selected_ set before the first show is kept; only when it is empty does the first row's key
// take its place, and an empty list leaves it empty, so the boxes stay blank.
void AdminListForm::FormShow() {
  shown_ = true;
  fillList();
  setBrowsing(true);
  editMode_.clear();
  if (selected_.isEmpty() && w_.list->count() > 0) selected_ = ListItems::keyOf(w_.list->item(0));
  showDetail();
}

// std::nullopt: no locate filter, so the whole list is loaded.
bool AdminListForm::fillList() { return GranteeList::fill(w_.list, session_.db(), kind_, std::nullopt, this); }

void AdminListForm::showDetail() {
  if (!selected_.isEmpty()) {
    const int i = ListItems::indexOfKey(w_.list, selected_);
    ListBinding::Quiet quiet(w_.list);
    if (i >= 0) w_.list->setCurrentRow(i);
  }
  // The boxes are cleared and shownRow_ reset before the read, so an empty key, a failed read or a
  // missing entry all leave blank boxes and make 删除 refuse.
  clearDetail();
  w_.detail->setEnabled(true);
  shownRow_ = false;
  if (selected_.isEmpty()) return;
  bool found = false;
  // A failed read shows the kind's open-failed text; shownRow_ stays false both then and when the
  // read succeeds without finding the entry.
  if (!loadDetail(selected_, &found)) {
    Dlg::info(openFailedText(), this);
    return;
  }
  shownRow_ = found;
}

void AdminListForm::setBrowsing(bool browse) {
  SetButtonEnable(this, browse);
  w_.detail->setEnabled(browse);
}

void AdminListForm::startEditing(const QString& mode, QWidget* first) {
  setBrowsing(false);
  editMode_ = mode;
  EnterMovesOn::enter(first);
}

// selected_ is set only after the reload, and editMode_ is cleared before showDetail, so the saved
// entry is found among the fresh rows and shown while browsing.
void AdminListForm::savedAs(const QString& code) {
  Dlg::info(QStringLiteral("操作成功!"), this);
  setBrowsing(true);
  w_.locate->clear();
  fillList();
  selected_ = code;
  editMode_.clear();
  showDetail();
}

void AdminListForm::rzlstCardClick() {
  // Ignored while editing, so moving in the list cannot swap out the entry being edited, and
  // ignored when no row is current.
  if (w_.list->count() == 0 || !w_.list->currentItem() || !editMode_.isEmpty()) return;
  selected_ = ListItems::keyOf(w_.list->currentItem());
  showDetail();
}

// With no rows, kNone keeps showDetail's lookup going; otherwise row 0 is made current under the
// binding's Quiet guard and then loaded by calling rzlstCardClick directly.
void AdminListForm::selectFirstOrNone() {
  if (w_.list->count() == 0) {
    selected_ = kNone;
    showDetail();
    return;
  }
  {
    ListBinding::Quiet quiet(w_.list);
    w_.list->setCurrentRow(0);
  }
  rzlstCardClick();
}

// Example: code "R01" whose row reads "Managers   R01" gives "R01  Managers"; a code missing from
// the list gives just "R01", since the empty name is dropped by removeAll.
QString AdminListForm::namedEntry(const QString& code) const {
  // The question names the entry: its code and the name the list shows.
  QString name;
  const int i = ListItems::indexOfKey(w_.list, code);
  if (i >= 0) {
    name = w_.list->item(i)->text();
    if (name.endsWith(code)) name.chop(code.size());
    name = name.trimmed();
  }
  QStringList parts{code, name};
  parts.removeAll(QString());
  return parts.join(QStringLiteral("  "));
}

// Locating works only while browsing; a failed fill returns before any row is selected.
void AdminListForm::edtLocateKeyPress() {
  if (!editMode_.isEmpty()) return;
  if (!GranteeList::fill(w_.list, session_.db(), kind_, w_.locate->text(), this)) return;
  selectFirstOrNone();
}

void AdminListForm::ToolButton6Click() {
  if (!HasRight(session_, deleteTexts_.right, true, this)) return;
  // The shown row's key: the code box can hold another code (a staff member
  // picked while browsing rewrites it).
  const QString code = shownRow_ ? selected_.trimmed() : QString();
  if (code.isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
    return;
  }
  // The checks run in this order: the authority, a shown entry, the subclass's refusal, then the
  // question; only after all four is anything deleted.
  if (!mayDelete(code)) return;
  if (!Dlg::confirm(deleteTexts_.confirm + QLatin1Char('\n') + namedEntry(code), this)) return;
  QString refusal;
  if (!deleteEntry(code, &refusal)) {
    // Without a refusal from deleteEntry, the message comes from db::failureMessage with the
    // configured failure text.
    Dlg::info(refusal.isEmpty() ? db::failureMessage(session_.db(), deleteTexts_.failed) : refusal, this);
    return;
  }
  Dlg::info(deleteTexts_.done, this);
  editMode_.clear();
  w_.locate->clear();
  // The deleted entry is gone, so the list is reloaded unfiltered and its first entry, or none, is
  // shown.
  fillList();
  selectFirstOrNone();
}

// 放弃 leaves the edit mode and rereads selected_ into the boxes, dropping whatever was typed.
void AdminListForm::ToolButton1Click() {
  setBrowsing(true);
  editMode_.clear();
  showDetail();
}

void AdminListForm::ToolButton8Click() { close(); }

// Opens the authority form only while browsing and only for a current row.
void AdminListForm::rzlstCardDblClick() {
  if (w_.list->count() == 0 || !w_.list->currentItem() || !editMode_.isEmpty()) return;
  openAuthority(ListItems::keyOf(w_.list->currentItem()));
}
