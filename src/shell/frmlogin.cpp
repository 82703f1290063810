#include "shell/frmlogin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScreen>

#include "platform/apppaths.h"
#include "platform/dialogs.h"
#include "platform/edition.h"
#include "shell/dm.h"
#include "shell/frmmain.h"
#include "shell/localconfig.h"
#include "shell/loginstore.h"
#include "ui_frmlogin.h"

TfrmLogin::TfrmLogin(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmLogin>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(504, 276);
  setWindowTitle(Edition::isDesk() ? QStringLiteral("frmLogin") : QStringLiteral("登录"));
  ui->BerSion->setText(QStringLiteral("版本：") + VersionStr);
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  connect(ui->sbtnLogin, &QPushButton::clicked, this, &TfrmLogin::sbtnLoginClick);
  connect(ui->sbtnCancel, &QPushButton::clicked, this, &TfrmLogin::sbtnCancelClick);
  connect(ui->dxedtName, &QLineEdit::returnPressed, this, [this] { ui->dxedtPWD->setFocus(); });
  connect(ui->dxedtPWD, &QLineEdit::returnPressed, this, &TfrmLogin::sbtnLoginClick);
}

TfrmLogin::~TfrmLogin() { delete main_.data(); }

TfrmMain* TfrmLogin::mainWindow() const { return main_.data(); }

void TfrmLogin::setUserName(const QString& name) {
  ui->dxedtName->setText(name);
  // A proposed user leaves only the password to type.
  (name.trimmed().isEmpty() ? ui->dxedtName : ui->dxedtPWD)->setFocus();
}

void TfrmLogin::setPicture(const QString& file) {
  const QImage img = QImageReader(file).read();
  if (img.isNull()) return;
  ui->Image1->setPixmap(QPixmap::fromImage(img));
  ui->lblTitle->hide();
}

void TfrmLogin::sbtnCancelClick() {
  hide();
  QCoreApplication::exit(0);
}

void TfrmLogin::sbtnLoginClick() {
  const QString message = LoginStore::authenticate(ui->dxedtName->text(), ui->dxedtPWD->text());
  if (!message.isEmpty()) {
    Dlg::info(message, this);
    return;
  }
  auto* main = new TfrmMain();
  main_ = main;
  const LoginStore::Caption c = LoginStore::captionFor(companyName_);
  main->setCaptionAndMaker(c.caption, c.makerPanel);
  if (!mainPicture_.isEmpty()) {
    const QString path = QDir(AppPaths::file(QStringLiteral("image"))).filePath(mainPicture_);
    if (QFileInfo::exists(path)) main->setClientPicture(path);
  }
  WriteUserLogin(ui->dxedtName->text().trimmed());
  main->showMaximized();
  hide();
}
