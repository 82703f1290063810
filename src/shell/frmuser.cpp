#include "shell/frmuser.h"

#include <QShowEvent>

#include "core/adminstore.h"
#include "core/session.h"
#include "platform/pinyin.h"
#include "shell/frmuserauth.h"
#include "ui_frmuser.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/listitems.h"
#include "widgets/modal.h"
#include "widgets/rights.h"

namespace {
const QString kNone = QStringLiteral("-999");
const QString kAdding = QStringLiteral("增加");
const QString kOpenUsersFailed = QStringLiteral("打开用户表失败!");

Commands::Registration reg(QStringLiteral("TfrmUser"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmUser(s, o); });
}  // namespace

TfrmUser::TfrmUser(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmUser>()) {
  ui->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(size());
  ui->ToolButton5->hide();  // the form offers no edit command
  ui->rzedtName->setEnabled(false);
  ui->rzedtPYCode->setEnabled(false);
  ui->rzedtCodeBtn->setFocusPolicy(Qt::NoFocus);
  connect(ui->rzlstCard, &QListWidget::itemClicked, this, &TfrmUser::rzlstCardClick);
  connect(ui->rzlstCard, &QListWidget::itemDoubleClicked, this, &TfrmUser::rzlstCardDblClick);
  connect(ui->edtLocate, &QLineEdit::returnPressed, this, &TfrmUser::edtLocateKeyPress);
  connect(ui->ToolButton4, &QToolButton::clicked, this, &TfrmUser::ToolButton4Click);
  connect(ui->ToolButton6, &QToolButton::clicked, this, &TfrmUser::ToolButton6Click);
  connect(ui->ToolButton2, &QToolButton::clicked, this, &TfrmUser::ToolButton2Click);
  connect(ui->ToolButton1, &QToolButton::clicked, this, &TfrmUser::ToolButton1Click);
  connect(ui->ToolButton8, &QToolButton::clicked, this, &TfrmUser::ToolButton8Click);
  connect(ui->rzedtCodeBtn, &QToolButton::clicked, this, &TfrmUser::rzedtCodeButtonClick);
  connect(ui->rzedtName, &QLineEdit::textChanged, this, &TfrmUser::rzedtNameChange);
}

TfrmUser::~TfrmUser() = default;

void TfrmUser::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_) FormShow();
}

void TfrmUser::FormShow() {
  shown_ = true;
  fillList();
  setBrowsing(true);
  editMode_.clear();
  if (selected_.isEmpty() && ui->rzlstCard->count() > 0) selected_ = ListItems::keyOf(ui->rzlstCard->item(0));
  showDetail();
}

bool TfrmUser::fillList() {
  QList<AdminStore::Entry> rows;
  if (!AdminStore::listUsers(session_.db(), &rows)) {
    Dlg::info(kOpenUsersFailed, this);
    return false;
  }
  ui->rzlstCard->clear();
  for (const auto& r : rows) ListItems::add(ui->rzlstCard, r.name, r.code);
  return true;
}

void TfrmUser::showDetail() {
  if (!selected_.isEmpty()) {
    const int i = ListItems::indexOfKey(ui->rzlstCard, selected_);
    if (i >= 0) ui->rzlstCard->setCurrentRow(i);
  }
  for (QLineEdit* e : {ui->rzedtCode, ui->rzedtName, ui->rzedtPYCode}) {
    e->clear();
    e->setReadOnly(true);
  }
  for (QCheckBox* c : {ui->rzchkUsed, ui->rzchkAdmin, ui->rzchkReset}) {
    c->setChecked(false);
    c->setEnabled(false);
  }
  ui->RzGroupBox1->setEnabled(true);
  shownRow_ = false;
  if (selected_.isEmpty()) return;
  AdminStore::User u;
  bool found = false;
  if (!AdminStore::findUser(session_.db(), selected_, &u, &found)) {
    Dlg::info(kOpenUsersFailed, this);
    return;
  }
  if (!found) return;
  shownRow_ = true;
  ui->rzedtCode->setText(u.code);
  ui->rzedtName->setText(u.name);
  ui->rzedtPYCode->setText(u.pyCode);
  ui->rzchkAdmin->setChecked(u.admin);
  ui->rzchkUsed->setChecked(u.used);
}

void TfrmUser::setBrowsing(bool browse) {
  SetButtonEnable(this, browse);
  ui->RzGroupBox1->setEnabled(browse);
}

void TfrmUser::rzlstCardClick() {
  if (ui->rzlstCard->count() == 0 || !ui->rzlstCard->currentItem() || !editMode_.isEmpty()) return;
  selected_ = ListItems::keyOf(ui->rzlstCard->currentItem());
  showDetail();
}

void TfrmUser::selectFirstOrNone() {
  if (ui->rzlstCard->count() == 0) {
    selected_ = kNone;
    showDetail();
    return;
  }
  ui->rzlstCard->setCurrentRow(0);
  rzlstCardClick();
}

void TfrmUser::edtLocateKeyPress() {
  if (!editMode_.isEmpty()) return;
  QList<AdminStore::Entry> rows;
  if (!AdminStore::locateUsers(session_.db(), ui->edtLocate->text(), &rows)) {
    Dlg::info(kOpenUsersFailed, this);
    return;
  }
  ui->rzlstCard->clear();
  for (const auto& r : rows) ListItems::add(ui->rzlstCard, r.name, r.code);
  selectFirstOrNone();
}

void TfrmUser::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("060201"), true, this)) return;
  for (QLineEdit* e : {ui->rzedtCode, ui->rzedtName, ui->rzedtPYCode}) {
    e->clear();
    e->setReadOnly(false);
  }
  ui->rzchkAdmin->setChecked(false);
  ui->rzchkUsed->setChecked(true);
  ui->rzchkReset->setChecked(false);
  for (QCheckBox* c : {ui->rzchkUsed, ui->rzchkAdmin, ui->rzchkReset}) c->setEnabled(true);
  setBrowsing(false);
  editMode_ = kAdding;
  ui->rzedtCode->setFocus();
}

void TfrmUser::rzedtCodeButtonClick() {
  GRefer::Settings{{},
                   QStringLiteral("tPerson"),
                   QStringLiteral("cPCode"),
                   QStringLiteral("cPName"),
                   QStringLiteral("职员编码"),
                   QStringLiteral("职员姓名"),
                   {}}
      .apply();
  QString key, name;
  if (!TfrmGRefer::Pick(session_, this, &key, &name)) return;
  // An empty list gives empty key and name, which empty both boxes.
  ui->rzedtCode->setText(key.trimmed());
  ui->rzedtName->setText(name.trimmed());
}

void TfrmUser::rzedtNameChange() {
  if (editMode_.isEmpty()) return;
  ui->rzedtPYCode->setText(Pinyin::initials(ui->rzedtName->text().trimmed()).toUpper());
}

void TfrmUser::ToolButton2Click() {
  if (editMode_.isEmpty()) return;
  const QString code = ui->rzedtCode->text().trimmed();
  if (code.isEmpty()) {
    Dlg::info(QStringLiteral("用户编码不能为空!"), this);
    return;
  }
  AdminStore::Entry staff;
  bool found = false;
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
  const int exists = AdminStore::userExists(session_.db(), staff.code);
  if (exists < 0) {
    Dlg::info(kOpenUsersFailed, this);
    return;
  }
  if (exists > 0) {
    Dlg::info(QStringLiteral("对不起,该用户编号已存在!"), this);
    return;
  }
  AdminStore::User u{staff.code, staff.name, ui->rzedtPYCode->text().trimmed().toUpper(), ui->rzchkUsed->isChecked(),
                     ui->rzchkAdmin->isChecked()};
  if (!AdminStore::insertUser(session_.db(), u)) {
    Dlg::info(QStringLiteral("更新用户表错误!"), this);
    return;
  }
  Dlg::info(QStringLiteral("操作成功!"), this);
  setBrowsing(true);
  ui->edtLocate->clear();
  fillList();
  selected_ = staff.code;
  editMode_.clear();
  showDetail();
}

void TfrmUser::ToolButton6Click() {
  if (!HasRight(session_, QStringLiteral("060203"), true, this)) return;
  const QString code = ui->rzedtCode->text().trimmed();
  if (!shownRow_ || code.isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
    return;
  }
  // Deleting oneself would leave the session without a user.
  if (code.compare(session_.CurUserCode.trimmed(), Qt::CaseInsensitive) == 0) {
    Dlg::info(QStringLiteral("对不起,不能删除当前登录的用户!"), this);
    return;
  }
  if (!Dlg::confirm(QStringLiteral("请确认是否删除当前所选用户"), this)) return;
  if (!AdminStore::deleteUser(session_.db(), code)) {
    Dlg::info(QStringLiteral("删除用户数据失败!"), this);
    return;
  }
  Dlg::info(QStringLiteral("删除用户数据成功!"), this);
  editMode_.clear();
  ui->edtLocate->clear();
  fillList();
  selectFirstOrNone();
}

void TfrmUser::ToolButton1Click() {
  setBrowsing(true);
  editMode_.clear();
  showDetail();
}

void TfrmUser::ToolButton8Click() { close(); }

void TfrmUser::rzlstCardDblClick() {
  if (ui->rzlstCard->count() == 0 || !ui->rzlstCard->currentItem() || !editMode_.isEmpty()) return;
  TfrmUserAuth form(session_, this);
  form.UserAuthCode = ListItems::keyOf(ui->rzlstCard->currentItem());
  Modal::exec(&form);
}
