/*
 * Overrides AuthFormBase's hooks for a user's authority: prepareShow loads the role grid,
 * clearExtra and loadExtra reset and read one user's memberships, and save writes grants and
 * memberships. The role grid is a read-only query model over tRole. The membership list shows role
 * names and keeps each role code as a hidden key through ListItems. The four toolbar slots move
 * roles between grid and list. rolesOk_ records whether the current user's memberships were read,
 * and save writes the list back only when they were.
 */
#include "shell/frmuserauth.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQueryModel>

#include "core/authcatalogue.h"
#include "core/session.h"
#include "ui_frmuserauth.h"
#include "widgets/dialogs.h"
#include "widgets/authtree.h"
#include "widgets/listitems.h"
#include "widgets/recordgrid.h"
#include "widgets/rights.h"

TfrmUserAuth::TfrmUserAuth(Session& session, QWidget* parent)
    : AuthFormBase(session, AdminStore::Grantee::User, parent),
      ui(std::make_unique<Ui::TfrmUserAuth>()),
      roles_(new QSqlQueryModel(this)) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  init({ui->edtLocate, ui->rzlstCard, ui->rzlblCode, ui->rzlblName, ui->rztrvGoodsType, ui->RzBitBtn1, ui->RzBitBtn2,
        ui->RzBitBtn3, ui->RzBitBtn4});
  // The grid is only a source to pick from: no header, whole single rows, no editing.
  ui->rzdbgrdRole->setModel(roles_);
  ui->rzdbgrdRole->horizontalHeader()->hide();
  ui->rzdbgrdRole->verticalHeader()->hide();
  ui->rzdbgrdRole->horizontalHeader()->setStretchLastSection(true);
  ui->rzdbgrdRole->setSelectionBehavior(QAbstractItemView::SelectRows);
  ui->rzdbgrdRole->setSelectionMode(QAbstractItemView::SingleSelection);
  ui->rzdbgrdRole->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double-click adds the role just as Move Right does.
  connect(ui->rzdbgrdRole, &QTableView::doubleClicked, this, &TfrmUserAuth::RzToolbarButton1Click);
  connect(ui->RzToolbarButton1, &QToolButton::clicked, this, &TfrmUserAuth::RzToolbarButton1Click);
  connect(ui->RzToolbarButton2, &QToolButton::clicked, this, &TfrmUserAuth::RzToolbarButton2Click);
  connect(ui->RzToolbarButton3, &QToolButton::clicked, this, &TfrmUserAuth::RzToolbarButton3Click);
  connect(ui->RzToolbarButton4, &QToolButton::clicked, this, &TfrmUserAuth::RzToolbarButton4Click);
}

TfrmUserAuth::~TfrmUserAuth() = default;

bool TfrmUserAuth::prepareShow() {
  roles_->setQuery(QStringLiteral("SELECT cRCode,cRName FROM tRole ORDER BY cRCode"), session_.db());
  if (roles_->lastError().isValid()) {
    Dlg::info(QStringLiteral("打开角色表失败!"), this);
    return false;
  }
  while (roles_->canFetchMore()) roles_->fetchMore();
  // Column 0 holds cRCode; it stays readable through index(row, 0) while only the name shows.
  ui->rzdbgrdRole->hideColumn(0);
  if (roles_->rowCount() > 0) ui->rzdbgrdRole->selectRow(0);
  return true;
}

void TfrmUserAuth::clearExtra() {
  ui->rzlstRole->clear();
  // Reset so that a later failed read cannot let save overwrite the stored memberships with an
  // empty list.
  rolesOk_ = false;
}

void TfrmUserAuth::loadExtra(const QString& code) {
  QList<AdminStore::Entry> rows;
  if (!AdminStore::userRoles(session_.db(), code, &rows)) {
    Dlg::info(QStringLiteral("打开用户角色表失败!"), this);
    // rolesOk_ stays false here, so save keeps this user's stored memberships.
    return;
  }
  for (const auto& r : rows) addRole(r.code, r.name);
  rolesOk_ = true;
}

void TfrmUserAuth::addRole(const QString& code, const QString& name) {
  // The same width must be used by keyOf in roleCodes, or the stored keys would not read back.
  ListItems::add(ui->rzlstRole, name, code, ListItems::kRoleWidth);
}

QStringList TfrmUserAuth::roleCodes() const {
  QStringList out;
  for (int i = 0; i < ui->rzlstRole->count(); ++i)
    out.append(ListItems::keyOf(ui->rzlstRole->item(i), ListItems::kRoleWidth));
  return out;
}

void TfrmUserAuth::RzToolbarButton1Click() {
  const int row = ui->rzdbgrdRole->currentIndex().row();
  // Nothing happens with an empty grid or no current row.
  if (roles_->rowCount() == 0 || row < 0) return;
  // Trimmed, as in Move All Right, so the same role always yields the same key.
  const QString code = roles_->index(row, 0).data().toString().trimmed();
  // Keys are compared, not texts: a role's name may contain another's code.
  if (roleCodes().contains(code, Qt::CaseInsensitive)) return;
  addRole(code, roles_->index(row, 1).data().toString());
}

void TfrmUserAuth::RzToolbarButton2Click() {
  // Deleting the item removes it from the list; with no current item nothing happens.
  if (QListWidgetItem* it = ui->rzlstRole->currentItem()) delete it;
}

void TfrmUserAuth::RzToolbarButton3Click() { ui->rzlstRole->clear(); }

void TfrmUserAuth::RzToolbarButton4Click() {
  // An empty grid leaves the list as it is instead of clearing it.
  if (roles_->rowCount() == 0) return;
  ui->rzlstRole->clear();
  for (int r = 0; r < roles_->rowCount(); ++r)
    addRole(roles_->index(r, 0).data().toString().trimmed(), roles_->index(r, 1).data().toString());
}

bool TfrmUserAuth::save(const QString& code, const std::optional<QList<AdminStore::Grant>>& grants) {
  // The right is checked before anything is compared or written.
  if (!HasRight(session_, QString::fromLatin1(Auth::kUserSaveRights), true, this)) return false;
  // Only what was read completely is written back: a tree that could not be
  // built or loaded keeps the stored grants; unread memberships stay too.
  std::optional<QStringList> roles;
  if (rolesOk_) roles = roleCodes();
  if (!grants && !roles) return false;
  // With grants unread, an empty membership list and a tree holding only its root, the call
  // returns false and nothing is written or reported.
  if (!grants && roles && roles->isEmpty() && tree_->nodeCount() < 2) return false;
  if (!AdminStore::saveGrants(session_.db(), AdminStore::Grantee::User, code, grants, roles)) {
    Dlg::info(QStringLiteral("更新用户权限表失败!"), this);
    return false;
  }
  Dlg::info(QStringLiteral("设置当前用户权限成功!"), this);
  return true;
}
