/*
 * Fills the hooks of AdminListForm for roles: clearDetail and loadDetail show one role's code and
 * name, the three tool buttons add, edit and save, and mayDelete, deleteEntry and openAuthority
 * serve the base's delete and double-click. 添加 and 编辑 enter edit mode through startEditing with
 * kAdding or "编辑", and 保存 compares editMode_ with kAdding to choose insert or update. Codes always
 * come from AdminStore::nextRoleCode, and the code box is never enabled. The registration makes
 * the form available under the name "TfrmRole".
 */
#include "shell/frmrole.h"

#include "core/adminstore.h"
#include "core/dm.h"
#include "core/session.h"
#include "shell/frmroleauth.h"
#include "ui_frmrole.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/modal.h"
#include "widgets/rights.h"

namespace {
// Both the mode set by 添加 and the comparison in 保存 use this one constant; if they differed, every
// save would run as an update.
const QString kAdding = QStringLiteral("增加");

// Registered at static initialisation; the factory builds a new TfrmRole on the given session and
// parent.
Commands::Registration reg(QStringLiteral("TfrmRole"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmRole(s, o); });
}  // namespace

// The base gets the delete right "060103", its confirmation question, and its failure and success
// messages.
TfrmRole::TfrmRole(Session& session, QWidget* parent)
    : AdminListForm(session, AdminStore::Grantee::Role,
                    {QStringLiteral("060103"), QStringLiteral("请确认是否删除当前所选角色"),
                     QStringLiteral("删除角色数据失败!"), QStringLiteral("删除角色数据成功!")},
                    parent),
      ui(std::make_unique<Ui::TfrmRole>()) {
  ui->setupUi(this);
  setFixedSize(size());
  ui->rzedtCode->setEnabled(false);  // the code is always generated
  init({ui->rzlstCard, ui->edtLocate, ui->rzedtCode, ui->RzGroupBox1, ui->ToolButton6, ui->ToolButton1,
        ui->ToolButton8});
  // Enter in the name box moves on (to 保存, which Enter then presses).
  EnterMovesOn::install(ui->RzGroupBox2);
  connect(ui->ToolButton4, &QToolButton::clicked, this, &TfrmRole::ToolButton4Click);
  connect(ui->ToolButton5, &QToolButton::clicked, this, &TfrmRole::ToolButton5Click);
  connect(ui->ToolButton2, &QToolButton::clicked, this, &TfrmRole::ToolButton2Click);
}

TfrmRole::~TfrmRole() = default;

// Between edits the name box is read-only, so browsing cannot change a shown role.
void TfrmRole::clearDetail() {
  ui->rzedtCode->clear();
  ui->rzedtName->clear();
  ui->rzedtName->setReadOnly(true);
}

// Answers false only when the lookup fails; a code that is not found answers true with *found
// false and leaves the boxes as they were.
bool TfrmRole::loadDetail(const QString& code, bool* found) {
  AdminStore::Entry r;
  if (!AdminStore::findRole(session_.db(), code, &r, found)) return false;
  if (!*found) return true;
  ui->rzedtCode->setText(r.code);
  ui->rzedtName->setText(r.name);
  return true;
}

void TfrmRole::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("060101"), true, this)) return;
  // An empty next code means the role table could not be read, and it is reported as such.
  const QString next = AdminStore::nextRoleCode(session_.db());
  if (next.isEmpty()) {
    Dlg::info(openFailedText(), this);
    return;
  }
  ui->rzedtCode->setText(next);
  ui->rzedtName->clear();
  ui->rzedtName->setReadOnly(false);
  startEditing(kAdding, ui->rzedtName);
}

void TfrmRole::ToolButton5Click() {
  if (!HasRight(session_, QStringLiteral("060102"), true, this)) return;
  // Editing needs a role on display with a code; after a clear or on an empty list there is none.
  if (!shownRow_ || ui->rzedtCode->text().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
    return;
  }
  ui->rzedtName->setReadOnly(false);
  startEditing(QStringLiteral("编辑"), ui->rzedtName);
}

void TfrmRole::ToolButton2Click() {
  // Outside 添加 or 编辑 the save button does nothing.
  if (editMode_.isEmpty()) return;
  QString code = ui->rzedtCode->text().trimmed();
  const QString name = ui->rzedtName->text().trimmed();
  if (refusesText({code, name})) return;
  if (code.isEmpty()) {
    Dlg::info(QStringLiteral("角色编码不能为空!"), this);
    return;
  }
  if (name.isEmpty()) {
    Dlg::info(QStringLiteral("角色名称不能为空!"), this);
    return;
  }
  // Three-way answer: negative when the table cannot be read, 0 when the code is free, positive
  // when it is taken.
  const int exists = AdminStore::roleExists(session_.db(), code);
  if (exists < 0) {
    Dlg::info(openFailedText(), this);
    return;
  }
  const bool adding = editMode_ == kAdding;
  if (adding && exists > 0) {
    // Another user added a role meanwhile: take the next code, silently.
    code = AdminStore::nextRoleCode(session_.db());
    if (code.isEmpty()) {
      Dlg::info(openFailedText(), this);
      return;
    }
    ui->rzedtCode->setText(code);
  }
  // A role deleted by someone else while being edited is not recreated by the update.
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
  // Uses the code actually written, which may be the renewed one from above.
  savedAs(code);
}

// CheckDataInUse answers "正常" when no tUserRole row has this role in cRCode; any other answer is
// the message shown, and the delete stops.
bool TfrmRole::mayDelete(const QString& code) {
  const QString inUse = CheckDataInUse(session_.db(), QStringLiteral("tUserRole"), QStringLiteral("cRCode"), code);
  if (inUse == QStringLiteral("正常")) return true;
  Dlg::info(inUse, this);
  return false;
}

bool TfrmRole::deleteEntry(const QString& code, QString*) { return AdminStore::deleteRole(session_.db(), code); }

// RoleAuthCode is what the authority form's startCode returns, so the form opens on this role.
void TfrmRole::openAuthority(const QString& code) {
  TfrmRoleAuth form(session_, this);
  form.RoleAuthCode = code;
  Modal::exec(&form);
}
