/*
 * Fills the hooks of AdminListForm for users, who are always created from a row of the staff
 * table: there is 添加, 保存 and delete, but no edit. The code is typed or picked from tPerson; on
 * save the code and name are replaced by the staff record's, and rzedtNameChange keeps the pinyin
 * box in step while editing. The administrator flag is guarded in 添加, 保存 and mayDelete through
 * currentUserIsAdministrator, which reads the current user's rights from the database on each
 * call. Deletion is screened in mayDelete before the base asks, and deleteUserBy's outcome becomes
 * the refusal text.
 */
#include "shell/frmuser.h"

#include "core/adminstore.h"
#include "core/dm.h"
#include "core/session.h"
#include "platform/pinyin.h"
#include "shell/frmuserauth.h"
#include "ui_frmuser.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/modal.h"
#include "widgets/rights.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmUser"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmUser(s, o); });
}  // namespace

TfrmUser::TfrmUser(Session& session, QWidget* parent)
    : AdminListForm(session, AdminStore::Grantee::User,
                    {QStringLiteral("060203"), QStringLiteral("请确认是否删除当前所选用户"),
                     QStringLiteral("删除用户数据失败!"), QStringLiteral("删除用户数据成功!")},
                    parent),
      ui(std::make_unique<Ui::TfrmUser>()) {
  ui->setupUi(this);
  // Keeps the form alive after it is closed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(size());
  ui->ToolButton5->hide();  // the form offers no edit command
  // Name and pinyin code are filled from the staff record and by rzedtNameChange, never typed.
  ui->rzedtName->setEnabled(false);
  ui->rzedtPYCode->setEnabled(false);
  // The pick button is left out of the tab order so Tab goes from the code straight on.
  ui->rzedtCodeBtn->setFocusPolicy(Qt::NoFocus);
  init({ui->rzlstCard, ui->edtLocate, ui->rzedtCode, ui->RzGroupBox1, ui->ToolButton6, ui->ToolButton1,
        ui->ToolButton8});
  connect(ui->ToolButton4, &QToolButton::clicked, this, &TfrmUser::ToolButton4Click);
  connect(ui->ToolButton2, &QToolButton::clicked, this, &TfrmUser::ToolButton2Click);
  connect(ui->rzedtCodeBtn, &QToolButton::clicked, this, &TfrmUser::rzedtCodeButtonClick);
  connect(ui->rzedtName, &QLineEdit::textChanged, this, &TfrmUser::rzedtNameChange);
}

TfrmUser::~TfrmUser() = default;

void TfrmUser::clearDetail() {
  for (QLineEdit* e : {ui->rzedtCode, ui->rzedtName, ui->rzedtPYCode}) {
    e->clear();
    e->setReadOnly(true);
  }
  // While browsing the check boxes only display the stored flags.
  for (QCheckBox* c : {ui->rzchkUsed, ui->rzchkAdmin, ui->rzchkReset}) {
    c->setChecked(false);
    c->setEnabled(false);
  }
}

bool TfrmUser::loadDetail(const QString& code, bool* found) {
  AdminStore::User u;
  if (!AdminStore::findUser(session_.db(), code, &u, found)) return false;
  if (!*found) return true;
  ui->rzedtCode->setText(u.code);
  ui->rzedtName->setText(u.name);
  ui->rzedtPYCode->setText(u.pyCode);
  ui->rzchkAdmin->setChecked(u.admin);
  ui->rzchkUsed->setChecked(u.used);
  return true;
}

void TfrmUser::ToolButton4Click() {
  // Adding needs right "060201"; a new user starts as in use, not administrator, with reset
  // unchecked.
  if (!HasRight(session_, QStringLiteral("060201"), true, this)) return;
  for (QLineEdit* e : {ui->rzedtCode, ui->rzedtName, ui->rzedtPYCode}) {
    e->clear();
    e->setReadOnly(false);
  }
  ui->rzchkAdmin->setChecked(false);
  ui->rzchkUsed->setChecked(true);
  ui->rzchkReset->setChecked(false);
  for (QCheckBox* c : {ui->rzchkUsed, ui->rzchkReset}) c->setEnabled(true);
  // Only an administrator makes another one.
  ui->rzchkAdmin->setEnabled(currentUserIsAdministrator());
  startEditing(QStringLiteral("增加"), ui->rzedtCode);
}

void TfrmUser::rzedtCodeButtonClick() {
  // The chooser is set to list tPerson by cPCode and cPName, headed 职员编码 and 职员姓名, before Pick
  // opens it.
  GRefer::Settings{{},
                   QStringLiteral("tPerson"),
                   QStringLiteral("cPCode"),
                   QStringLiteral("cPName"),
                   QStringLiteral("职员编码"),
                   QStringLiteral("职员姓名"),
                   {}}
      .apply();
  QString key, name;
  // A cancelled pick leaves both boxes as they were.
  if (!TfrmGRefer::Pick(session_, this, &key, &name)) return;
  // An empty list gives empty key and name, which empty both boxes.
  ui->rzedtCode->setText(key.trimmed());
  ui->rzedtName->setText(name.trimmed());
}

void TfrmUser::rzedtNameChange() {
  // loadDetail sets the name while browsing; returning here keeps the stored pinyin code shown
  // instead of a recomputed one.
  if (editMode_.isEmpty()) return;
  ui->rzedtPYCode->setText(Pinyin::initials(ui->rzedtName->text().trimmed()).toUpper());
}

void TfrmUser::ToolButton2Click() {
  if (editMode_.isEmpty()) return;
  const QString code = ui->rzedtCode->text().trimmed();
  if (refusesText({code})) return;
  if (code.isEmpty()) {
    Dlg::info(QStringLiteral("用户编码不能为空!"), this);
    return;
  }
  AdminStore::Entry staff;
  bool found = false;
  // A failed lookup is told apart from a code that is simply not in the staff table.
  if (!AdminStore::findStaff(session_.db(), code, &staff, &found)) {
    Dlg::info(QStringLiteral("打开职员表失败!"), this);
    return;
  }
  if (!found) {
    Dlg::info(QStringLiteral("对不起，您输入的职员信息不存在!"), this);
    ui->rzedtCode->clear();
    ui->rzedtCode->setFocus();
    return;
  }
  // The user's name always comes from the staff table.
  ui->rzedtCode->setText(staff.code);
  ui->rzedtName->setText(staff.name);
  // Existence is checked on the staff code, so a differently cased typed code still finds a clash.
  const int exists = AdminStore::userExists(session_.db(), staff.code);
  if (exists < 0) {
    Dlg::info(openFailedText(), this);
    return;
  }
  if (exists > 0) {
    Dlg::info(QStringLiteral("对不起,该用户编号已存在!"), this);
    return;
  }
  // An administrator holds every right, so the flag is an administrator's
  // decision alone, whatever the box's state.
  if (ui->rzchkAdmin->isChecked() && !currentUserIsAdministrator()) {
    Dlg::info(QStringLiteral("对不起,只有管理员才能设置是否管理员!"), this);
    return;
  }
  // The pinyin code is taken from the box as it stands at save time, uppercased.
  AdminStore::User u{staff.code, staff.name, ui->rzedtPYCode->text().trimmed().toUpper(), ui->rzchkUsed->isChecked(),
                     ui->rzchkAdmin->isChecked()};
  if (!AdminStore::insertUser(session_.db(), u)) {
    Dlg::info(QStringLiteral("更新用户表错误!"), this);
    return;
  }
  savedAs(staff.code);
}

bool TfrmUser::currentUserIsAdministrator() const {
  // Read afresh from the database each time, so a change to the current user's rights applies at
  // once.
  return LoadUserRights(session_.db(), session_.CurUserCode).admin;
}

bool TfrmUser::mayDelete(const QString& code) {
  // Deleting oneself would leave the session without a user.
  if (code.compare(session_.CurUserCode.trimmed(), Qt::CaseInsensitive) == 0) {
    Dlg::info(QStringLiteral("对不起,不能删除当前登录的用户!"), this);
    return false;
  }
  // An administrator holds every right: only an administrator removes one,
  // and never "Admin" (asked before the question; the delete checks again).
  AdminStore::UserDeletion refusal = AdminStore::UserDeletion::Deleted;
  if (code.compare(QStringLiteral("Admin"), Qt::CaseInsensitive) == 0) {
    refusal = AdminStore::UserDeletion::BuiltIn;
  } else if (ui->rzchkAdmin->isChecked() && !currentUserIsAdministrator()) {
    refusal = AdminStore::UserDeletion::AdministratorsOnly;
  }
  // Deleted here stands for no refusal; any other value is shown through userDeletionRefusal and
  // the delete stops.
  if (refusal == AdminStore::UserDeletion::Deleted) return true;
  Dlg::info(AdminStore::userDeletionRefusal(refusal), this);
  return false;
}

bool TfrmUser::deleteEntry(const QString& code, QString* refusal) {
  // The store decides again with the current user's code; refusal is filled only when the caller
  // passed one, and holds the text for whatever outcome came back.
  const AdminStore::UserDeletion outcome = AdminStore::deleteUserBy(session_.db(), code, session_.CurUserCode);
  if (refusal) *refusal = AdminStore::userDeletionRefusal(outcome);
  return outcome == AdminStore::UserDeletion::Deleted;
}

void TfrmUser::openAuthority(const QString& code) {
  // UserAuthCode opens the authority form on this user.
  TfrmUserAuth form(session_, this);
  form.UserAuthCode = code;
  Modal::exec(&form);
}
