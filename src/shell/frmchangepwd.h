#pragma once
// Every user changes the own password: the new value is checked against its
// confirmation, the old one against the value read at login, and the new
// one is stored as an argon2id hash (the empty text for no password).
#include <QDialog>
#include <memory>

class Session;

namespace Ui {
class TfrmChangePWD;
}

class TfrmChangePWD : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChangePWD(Session& session, QWidget* parent = nullptr);
  ~TfrmChangePWD() override;

 public slots:
  void RzBitBtn1Click();  // 确 定
  void RzBitBtn2Click();  // 取 消

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmChangePWD> ui;
};
