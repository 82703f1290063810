#include "shell/frmrole.h"

#include <QShowEvent>

#include "core/adminstore.h"
#include "core/dm.h"
#include "core/session.h"
#include "shell/frmroleauth.h"
#include "ui_frmrole.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/listitems.h"
#include "widgets/modal.h"
#include "widgets/rights.h"

namespace {
const QString kNone = QStringLiteral("-999");
const QString kOpenFailed = QStringLiteral("打开角色表失败!");

Commands::Registration reg(QStringLiteral("TfrmRole"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmRole(s, o); });
}  // namespace

TfrmRole::TfrmRole(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmRole>()) {
  ui->setupUi(this);
  setFixedSize(size());
  ui->rzedtCode->setEnabled(false);  // the code is always generated
  connect(ui->rzlstCard, &QListWidget::itemClicked, this, &TfrmRole::rzlstCardClick);
  connect(ui->rzlstCard, &QListWidget::itemDoubleClicked, this, &TfrmRole::rzlstCardDblClick);
  connect(ui->edtLocate, &QLineEdit::returnPressed, this, &TfrmRole::edtLocateKeyPress);
  connect(ui->ToolButton4, &QToolButton::clicked, this, &TfrmRole::ToolButton4Click);
  connect(ui->ToolButton5, &QToolButton::clicked, this, &TfrmRole::ToolButton5Click);
  connect(ui->ToolButton6, &QToolButton::clicked, this, &TfrmRole::ToolButton6Click);
  connect(ui->ToolButton2, &QToolButton::clicked, this, &TfrmRole::ToolButton2Click);
  connect(ui->ToolButton1, &QToolButton::clicked, this, &TfrmRole::ToolButton1Click);
  connect(ui->ToolButton8, &QToolButton::clicked, this, &TfrmRole::ToolButton8Click);
}

TfrmRole::~TfrmRole() = default;

void TfrmRole::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_) FormShow();
}

void TfrmRole::FormShow() {
  shown_ = true;
  fillList();
  setBrowsing(true);
  editMode_.clear();
  if (selected_.isEmpty() && ui->rzlstCard->count() > 0) selected_ = ListItems::keyOf(ui->rzlstCard->item(0));
  showDetail();
}

bool TfrmRole::fillList() {
  QList<AdminStore::Entry> rows;
  if (!AdminStore::listRoles(session_.db(), &rows)) {
    Dlg::info(kOpenFailed, this);
    return false;
  }
  ui->rzlstCard->clear();
  for (const auto& r : rows) ListItems::add(ui->rzlstCard, r.name, r.code);
  return true;
}

void TfrmRole::showDetail() {
  if (!selected_.isEmpty()) {
    const int i = ListItems::indexOfKey(ui->rzlstCard, selected_);
    if (i >= 0) ui->rzlstCard->setCurrentRow(i);
  }
  ui->rzedtCode->clear();
  ui->rzedtName->clear();
  ui->rzedtName->setReadOnly(true);
  ui->RzGroupBox1->setEnabled(true);
  shownRow_ = false;
  if (selected_.isEmpty()) return;
  AdminStore::Entry r;
  bool found = false;
  if (!AdminStore::findRole(session_.db(), selected_, &r, &found)) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  if (!found) return;
  shownRow_ = true;
  ui->rzedtCode->setText(r.code);
  ui->rzedtName->setText(r.name);
}

void TfrmRole::setBrowsing(bool browse) {
  SetButtonEnable(this, browse);
  ui->RzGroupBox1->setEnabled(browse);
}

void TfrmRole::rzlstCardClick() {
  if (ui->rzlstCard->count() == 0 || !ui->rzlstCard->currentItem() || !editMode_.isEmpty()) return;
  selected_ = ListItems::keyOf(ui->rzlstCard->currentItem());
  showDetail();
}

void TfrmRole::selectFirstOrNone() {
  if (ui->rzlstCard->count() == 0) {
    selected_ = kNone;
    showDetail();
    return;
  }
  ui->rzlstCard->setCurrentRow(0);
  rzlstCardClick();
}

void TfrmRole::edtLocateKeyPress() {
  if (!editMode_.isEmpty()) return;
  QList<AdminStore::Entry> rows;
  if (!AdminStore::locateRoles(session_.db(), ui->edtLocate->text(), &rows)) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  ui->rzlstCard->clear();
  for (const auto& r : rows) ListItems::add(ui->rzlstCard, r.name, r.code);
  selectFirstOrNone();
}

void TfrmRole::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("060101"), true, this)) return;
  const QString next = AdminStore::nextRoleCode(session_.db());
  if (next.isEmpty()) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  ui->rzedtCode->setText(next);
  ui->rzedtName->clear();
  ui->rzedtName->setReadOnly(false);
  setBrowsing(false);
  editMode_ = QStringLiteral("增加");
  ui->rzedtName->setFocus();
}

void TfrmRole::ToolButton5Click() {
  if (!HasRight(session_, QStringLiteral("060102"), true, this)) return;
  if (!shownRow_ || ui->rzedtCode->text().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
    return;
  }
  ui->rzedtName->setReadOnly(false);
  setBrowsing(false);
  editMode_ = QStringLiteral("编辑");
  ui->rzedtName->setFocus();
}

void TfrmRole::ToolButton2Click() {
  if (editMode_.isEmpty()) return;
  QString code = ui->rzedtCode->text().trimmed();
  const QString name = ui->rzedtName->text().trimmed();
  if (code.isEmpty()) {
    Dlg::info(QStringLiteral("角色编码不能为空!"), this);
    return;
  }
  if (name.isEmpty()) {
    Dlg::info(QStringLiteral("角色名称不能为空!"), this);
    return;
  }
  const int exists = AdminStore::roleExists(session_.db(), code);
  if (exists < 0) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  const bool adding = editMode_ == QStringLiteral("增加");
  if (adding && exists > 0) {
    // Another user added a role meanwhile: take the next code, silently.
    code = AdminStore::nextRoleCode(session_.db());
    if (code.isEmpty()) {
      Dlg::info(kOpenFailed, this);
      return;
    }
    ui->rzedtCode->setText(code);
  }
  if (!adding && exists == 0) {
    Dlg::info(QStringLiteral("对不起,待编辑的数据不存在!"), this);
    return;
  }
  const AdminStore::Entry role{code, name};
  const bool ok = adding ? AdminStore::insertRole(session_.db(), role) : AdminStore::updateRole(session_.db(), role);
  if (!ok) {
    Dlg::info(QStringLiteral("更新角色表错误!"), this);
    return;
  }
  Dlg::info(QStringLiteral("操作成功!"), this);
  setBrowsing(true);
  ui->edtLocate->clear();
  fillList();
  selected_ = code;
  editMode_.clear();
  showDetail();
}

void TfrmRole::ToolButton6Click() {
  if (!HasRight(session_, QStringLiteral("060103"), true, this)) return;
  const QString code = ui->rzedtCode->text().trimmed();
  if (!shownRow_ || code.isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
    return;
  }
  const QString inUse = CheckDataInUse(session_.db(), QStringLiteral("tUserRole"), QStringLiteral("cRCode"), code);
  if (inUse != QStringLiteral("正常")) {
    Dlg::info(inUse, this);
    return;
  }
  if (!Dlg::confirm(QStringLiteral("请确认是否删除当前所选角色"), this)) return;
  if (!AdminStore::deleteRole(session_.db(), code)) {
    Dlg::info(QStringLiteral("删除角色数据失败!"), this);
    return;
  }
  Dlg::info(QStringLiteral("删除角色数据成功!"), this);
  editMode_.clear();
  ui->edtLocate->clear();
  fillList();
  selectFirstOrNone();
}

void TfrmRole::ToolButton1Click() {
  setBrowsing(true);
  editMode_.clear();
  showDetail();
}

void TfrmRole::ToolButton8Click() { close(); }

void TfrmRole::rzlstCardDblClick() {
  if (ui->rzlstCard->count() == 0 || !ui->rzlstCard->currentItem() || !editMode_.isEmpty()) return;
  TfrmRoleAuth form(session_, this);
  form.RoleAuthCode = ListItems::keyOf(ui->rzlstCard->currentItem());
  Modal::exec(&form);
}
