/*
 * Role version of AuthFormBase: the base builds the list and grant tree from the handed widgets
 * and, on save, calls save with the selected role's code and the grants read from the tree. save
 * checks the role save right, writes the grants through AdminStore and reports the result,
 * answering whether it was saved.
 */
#include "shell/frmroleauth.h"

#include "core/authcatalogue.h"
#include "core/session.h"
#include "ui_frmroleauth.h"
#include "widgets/dialogs.h"
#include "widgets/rights.h"

TfrmRoleAuth::TfrmRoleAuth(Session& session, QWidget* parent)
    : AuthFormBase(session, AdminStore::Grantee::Role, parent), ui(std::make_unique<Ui::TfrmRoleAuth>()) {
  ui->setupUi(this);
  init({ui->edtLocate, ui->rzlstCard, ui->rzlblCode, ui->rzlblName, ui->rztrvGoodsType, ui->RzBitBtn1, ui->RzBitBtn2,
        ui->RzBitBtn3, ui->RzBitBtn4});
}

TfrmRoleAuth::~TfrmRoleAuth() = default;

bool TfrmRoleAuth::save(const QString& code, const std::optional<QList<AdminStore::Grant>>& grants) {
  if (!HasRight(session_, QString::fromLatin1(Auth::kRoleSaveRights), true, this)) return false;
  if (!grants) return false;  // the tree was not built or the grants not read
  // The role's grants are written for Grantee::Role under the given code; failure shows its own
  // message.
  if (!AdminStore::saveGrants(session_.db(), AdminStore::Grantee::Role, code, grants, std::nullopt)) {
    Dlg::info(QStringLiteral("更新角色权限表失败!"), this);
    return false;
  }
  Dlg::info(QStringLiteral("设置当前角色权限成功!"), this);
  return true;
}
