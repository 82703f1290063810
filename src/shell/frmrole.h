#pragma once
// The role maintenance form: roles with generated four-digit codes, added,
// renamed and deleted (not while the role has members). A double-click on
// the list while browsing opens the role's authority form.
#include <memory>

#include "shell/adminlistform.h"

namespace Ui {
class TfrmRole;
}

class TfrmRole : public AdminListForm {
  Q_OBJECT
 public:
  explicit TfrmRole(Session& session, QWidget* parent = nullptr);
  ~TfrmRole() override;

 public slots:
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton2Click();  // 保存

 protected:
  void clearDetail() override;
  bool loadDetail(const QString& code, bool* found) override;
  bool mayDelete(const QString& code) override;
  bool deleteEntry(const QString& code, QString* refusal) override;
  void openAuthority(const QString& code) override;

 private:
  std::unique_ptr<Ui::TfrmRole> ui;
};
