#pragma once
// The role maintenance form: roles with generated four-digit codes, added,
// renamed and deleted (not while the role has members). A double-click on
// the list while browsing opens the role's authority form.
#include <QDialog>
#include <memory>

class Session;

namespace Ui {
class TfrmRole;
}

class TfrmRole : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRole(Session& session, QWidget* parent = nullptr);
  ~TfrmRole() override;

  QString EditMode() const { return editMode_; }
  QString selectedCode() const { return selected_; }

 public slots:
  void FormShow();
  void rzlstCardClick();
  void edtLocateKeyPress();
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton6Click();  // 删除
  void ToolButton2Click();  // 保存
  void ToolButton1Click();  // 放弃
  void ToolButton8Click();  // 退出
  void rzlstCardDblClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool fillList();
  void showDetail();
  void setBrowsing(bool browse);
  void selectFirstOrNone();

  Session& session_;
  std::unique_ptr<Ui::TfrmRole> ui;
  QString editMode_;
  QString selected_;
  bool shownRow_ = false;
  bool shown_ = false;
};
