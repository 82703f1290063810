#pragma once
// The own company's name (tBase category "16", code "01"): a small dialog
// outside the record-form pattern. The main window reads the name when it is
// shown after a login, so a new name is used from the next login on.
#include <QDialog>
#include <memory>

class Session;
namespace Ui {
class TfrmCompany;
}

class TfrmCompany : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCompany(Session& session, QWidget* parent = nullptr);
  ~TfrmCompany() override;

 public slots:
  void FormShow();
  void rzedtCompanyNameChange();
  void RzBitBtn1Click();  // 确 定 ("050401")
  void RzBitBtn2Click();  // 取 消

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmCompany> ui;
  bool shown_ = false;
};
