/*
 * Changes the logged-in user's password. RzBitBtn1Click trims the three fields, needs the new
 * value to match its confirmation, checks the old one with Password::verify against
 * session_.CurUserPWD, then hashes the new one and writes it for session_.CurUserCode through
 * AdminStore::setPassword. Only after the write succeeds is the session's value replaced, so a
 * second change in the same session checks against the new hash. Return in the old and new fields
 * moves focus to the next field.
 */
#include "shell/frmchangepwd.h"

#include "core/adminstore.h"
#include "core/password.h"
#include "core/session.h"
#include "ui_frmchangepwd.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmChangePWD"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmChangePWD(s, o); });
}

TfrmChangePWD::TfrmChangePWD(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmChangePWD>()) {
  ui->setupUi(this);
  setFixedSize(size());
  // qOverload<> picks the argument-less setFocus so it can take returnPressed.
  connect(ui->rzedtOld, &QLineEdit::returnPressed, ui->rzedtNew, qOverload<>(&QWidget::setFocus));
  connect(ui->rzedtNew, &QLineEdit::returnPressed, ui->rzedtConfirm, qOverload<>(&QWidget::setFocus));
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmChangePWD::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmChangePWD::RzBitBtn2Click);
}

TfrmChangePWD::~TfrmChangePWD() = default;

void TfrmChangePWD::RzBitBtn1Click() {
  const QString oldPwd = ui->rzedtOld->text().trimmed();
  const QString newPwd = ui->rzedtNew->text().trimmed();
  // Two empty fields match, which is how no password is chosen.
  if (newPwd != ui->rzedtConfirm->text().trimmed()) {
    Dlg::info(QStringLiteral("新密码确认不一致!"), this);
    return;
  }
  // Against the value read at login (or at the last change), not the database.
  if (!Password::verify(session_.CurUserPWD, oldPwd)) {
    Dlg::info(QStringLiteral("对不起,旧密码错误!"), this);
    return;
  }
  const QString stored = Password::hashForStorage(newPwd);
  // An empty hash is allowed only for an empty new password; for any other it counts as a hashing
  // failure, and nothing is written.
  if ((!newPwd.isEmpty() && stored.isEmpty()) || !AdminStore::setPassword(session_.db(), session_.CurUserCode, stored)) {
    Dlg::info(QStringLiteral("更新用户表错误!"), this);
    return;
  }
  Dlg::info(QStringLiteral("修改密码成功!"), this);
  // Set after the successful write, so a failed update leaves the old value for the next check.
  session_.CurUserPWD = stored;
  accept();
}

void TfrmChangePWD::RzBitBtn2Click() { reject(); }
