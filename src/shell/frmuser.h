#pragma once
// The user maintenance form: users are added from the staff, shown and
// deleted; there is no edit command. "Admin" is never listed, shown or
// deleted. A double-click on the list while browsing opens the user's
// authority form.
#include <QDialog>
#include <memory>

class Session;

namespace Ui {
class TfrmUser;
}

class TfrmUser : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmUser(Session& session, QWidget* parent = nullptr);
  ~TfrmUser() override;

  QString EditMode() const { return editMode_; }
  // Key of the user shown ("-999": none).
  QString selectedCode() const { return selected_; }

 public slots:
  void FormShow();
  void rzlstCardClick();
  void edtLocateKeyPress();       // Enter in the locate box
  void ToolButton4Click();        // 添加
  void ToolButton6Click();        // 删除
  void ToolButton2Click();        // 保存
  void ToolButton1Click();        // 放弃
  void ToolButton8Click();        // 退出
  void rzedtCodeButtonClick();    // staff picker
  void rzedtNameChange();
  void rzlstCardDblClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool fillList();
  void showDetail();
  void setBrowsing(bool browse);
  void selectFirstOrNone();

  Session& session_;
  std::unique_ptr<Ui::TfrmUser> ui;
  QString editMode_;
  QString selected_;
  bool shownRow_ = false;  // a user row is shown
  bool shown_ = false;
};
