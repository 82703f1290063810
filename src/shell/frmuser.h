#pragma once
// The user maintenance form: users are added from the staff, shown and
// deleted; there is no edit command. "Admin" is never listed, shown or
// deleted. A double-click on the list while browsing opens the user's
// authority form.
#include <memory>

#include "shell/adminlistform.h"

namespace Ui {
class TfrmUser;
}

class TfrmUser : public AdminListForm {
  Q_OBJECT
 public:
  explicit TfrmUser(Session& session, QWidget* parent = nullptr);
  ~TfrmUser() override;

 public slots:
  void ToolButton4Click();      // 添加
  void ToolButton2Click();      // 保存
  void rzedtCodeButtonClick();  // staff picker
  void rzedtNameChange();

 protected:
  void clearDetail() override;
  bool loadDetail(const QString& code, bool* found) override;
  bool mayDelete(const QString& code) override;
  bool deleteEntry(const QString& code, QString* refusal) override;
  void openAuthority(const QString& code) override;

 private:
  // An enabled administrator is logged in (read from the database each time).
  bool currentUserIsAdministrator() const;
  std::unique_ptr<Ui::TfrmUser> ui;
};
