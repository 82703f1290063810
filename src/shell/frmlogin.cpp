/*
 * The login window: frameless, fixed in size and centred on its screen. sbtnLoginClick
 * authenticates through LoginStore; on success it creates TfrmMain, sets its caption from
 * companyName_ and the version, gives it the picture named by mainPicture_ from the image folder
 * when that file exists, records the trimmed user name with WriteUserLogin, shows it maximised and
 * hides itself. The login window keeps the main window in main_ and deletes it in its destructor.
 * Cancel ends the program's event loop.
 */
#include "shell/frmlogin.h"

#include "core/session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScreen>

#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "core/dm.h"
#include "shell/frmmain.h"
#include "core/localconfig.h"
#include "core/loginstore.h"
#include "ui_frmlogin.h"

TfrmLogin::TfrmLogin(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), ui(std::make_unique<Ui::TfrmLogin>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(504, 276);
  setWindowTitle(QStringLiteral("登录"));
  ui->BerSion->setText(QStringLiteral("版本：") + session_.VersionStr);
  // screen() can be null, in which case the window stays where it was placed.
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  connect(ui->sbtnLogin, &QPushButton::clicked, this, &TfrmLogin::sbtnLoginClick);
  connect(ui->sbtnCancel, &QPushButton::clicked, this, &TfrmLogin::sbtnCancelClick);
  connect(ui->dxedtName, &QLineEdit::returnPressed, this, [this] { ui->dxedtPWD->setFocus(); });
  connect(ui->dxedtPWD, &QLineEdit::returnPressed, this, &TfrmLogin::sbtnLoginClick);
}

// Deleting here frees the main window when the login window goes.
TfrmLogin::~TfrmLogin() { delete main_.data(); }

TfrmMain* TfrmLogin::mainWindow() const { return main_.data(); }

void TfrmLogin::setUserName(const QString& name) {
  ui->dxedtName->setText(name);
  // A proposed user leaves only the password to type.
  (name.trimmed().isEmpty() ? ui->dxedtName : ui->dxedtPWD)->setFocus();
}

void TfrmLogin::setPicture(const QString& file) {
  const QImage img = QImageReader(file).read();
  // An unreadable file keeps the designer's picture and the title label.
  if (img.isNull()) return;
  ui->Image1->setPixmap(QPixmap::fromImage(img));
  ui->lblTitle->hide();
}

void TfrmLogin::sbtnCancelClick() {
  hide();
  QCoreApplication::exit(0);
}

void TfrmLogin::sbtnLoginClick() {
  // An empty answer means success; any other text is the reason shown to the user.
  const QString message = LoginStore::authenticate(session_, ui->dxedtName->text(), ui->dxedtPWD->text());
  if (!message.isEmpty()) {
    Dlg::info(message, this);
    return;
  }
  auto* main = new TfrmMain(session_);
  main_ = main;
  const LoginStore::Caption c = LoginStore::captionFor(companyName_, session_.VersionStr);
  main->setCaptionAndMaker(c.caption, c.makerPanel);
  // mainPicture_ is a name inside the image folder; a missing file is skipped without a message.
  if (!mainPicture_.isEmpty()) {
    const QString path = QDir(AppPaths::file(QStringLiteral("image"))).filePath(mainPicture_);
    if (QFileInfo::exists(path)) main->setClientPicture(path);
  }
  WriteUserLogin(ui->dxedtName->text().trimmed());
  main->showMaximized();
  hide();
}
