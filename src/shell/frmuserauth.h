#pragma once
// The user-authority form: a user's own grants through the tree, and the
// roles the user belongs to, moved between the role grid and the list.
#include <memory>

#include "shell/authform.h"

class QSqlQueryModel;

namespace Ui {
class TfrmUserAuth;
}

class TfrmUserAuth : public AuthFormBase {
  Q_OBJECT
 public:
  explicit TfrmUserAuth(Session& session, QWidget* parent = nullptr);
  ~TfrmUserAuth() override;

  // The user selected when the form is shown (empty: the first).
  QString UserAuthCode;

  // Role codes of the membership list, in its order.
  QStringList roleCodes() const;

 public slots:
  void RzToolbarButton1Click();  // Move Right (also a double-click on the grid)
  void RzToolbarButton2Click();  // Move Left
  void RzToolbarButton3Click();  // Move All Left
  void RzToolbarButton4Click();  // Move All Right

 protected:
  QString startCode() const override { return UserAuthCode; }
  bool prepareShow() override;
  void clearExtra() override;
  void loadExtra(const QString& code) override;
  bool save(const QString& code, const std::optional<QList<AdminStore::Grant>>& grants) override;

 private:
  void addRole(const QString& code, const QString& name);
  std::unique_ptr<Ui::TfrmUserAuth> ui;
  QSqlQueryModel* roles_;
  bool rolesOk_ = false;  // the memberships of the loaded user were read
};
