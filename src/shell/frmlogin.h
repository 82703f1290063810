#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

class Session;

namespace Ui {
class TfrmLogin;
}
class TfrmMain;

// The login window. It lives, hidden after the login, until the program ends.
class TfrmLogin : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmLogin(Session& session, QWidget* parent = nullptr);
  ~TfrmLogin() override;

  void setUserName(const QString& name);
  void setPicture(const QString& file);
  void setCompanyName(const QString& name) { companyName_ = name; }
  void setMainPicture(const QString& imageName) { mainPicture_ = imageName; }
  // The main window after a successful login (tests).
  TfrmMain* mainWindow() const;

 public slots:
  void sbtnLoginClick();
  void sbtnCancelClick();

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmLogin> ui;
  QString companyName_;
  QString mainPicture_;
  QPointer<TfrmMain> main_;
};
