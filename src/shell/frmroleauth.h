#pragma once
// The role-authority form: the grants of each role through the tree.
#include <memory>

#include "shell/authform.h"

namespace Ui {
class TfrmRoleAuth;
}

class TfrmRoleAuth : public AuthFormBase {
  Q_OBJECT
 public:
  explicit TfrmRoleAuth(Session& session, QWidget* parent = nullptr);
  ~TfrmRoleAuth() override;

  // The role selected when the form is shown (empty: the first).
  QString RoleAuthCode;

 protected:
  QString startCode() const override { return RoleAuthCode; }
  bool save(const QString& code, const std::optional<QList<AdminStore::Grant>>& grants) override;

 private:
  std::unique_ptr<Ui::TfrmRoleAuth> ui;
};
