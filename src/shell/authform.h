#pragma once
// What the role-authority and user-authority forms share: the list of roles
// or users with its locate box, the two labels of the selected entry, the
// tri-state authority tree with 全选, 全消, 保存 and 退出.
//
// Grants are saved only from a tree that was built from the catalogue and
// loaded with the entry's grants: a failed catalogue or grant read, or no
// entry selected, never turns into deleting the stored grants.
#include <QDialog>
#include <QString>

#include "core/adminstore.h"

class AuthTree;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class Session;

class AuthFormBase : public QDialog {
  Q_OBJECT
 public:
  AuthTree* tree() const { return tree_; }
  // Code of the loaded entry (the label rzlblCode); empty for none.
  QString loadedCode() const;

 public slots:
  void FormShow();
  void rzlstCardClick();
  void edtLocateKeyPress();
  void RzBitBtn1Click();  // 全选
  void RzBitBtn2Click();  // 全消
  void RzBitBtn3Click();  // 保存
  void RzBitBtn4Click();  // 退出

 protected:
  struct Widgets {
    QLineEdit* locate;
    QListWidget* list;
    QLabel* code;
    QLabel* name;
    QTreeWidget* tree;
    QPushButton* all;
    QPushButton* none;
    QPushButton* save;
    QPushButton* exit;
  };
  AuthFormBase(Session& session, AdminStore::Grantee kind, QWidget* parent);
  void init(const Widgets& w);
  void showEvent(QShowEvent* e) override;

  // The entry to select when the form is shown (RoleAuthCode / UserAuthCode).
  virtual QString startCode() const = 0;
  // The user form's role grid; false ends the show.
  virtual bool prepareShow() { return true; }
  virtual void clearExtra() {}
  virtual void loadExtra(const QString& code) {}
  // Writes what can be trusted; the grants are set when the tree may be saved.
  virtual bool save(const QString& code, const std::optional<QList<AdminStore::Grant>>& grants) = 0;

  Session& session_;
  const AdminStore::Grantee kind_;
  Widgets w_{};
  AuthTree* tree_ = nullptr;
  bool catalogueOk_ = false;  // the tree was built from the catalogue
  bool grantsOk_ = false;     // the loaded entry's grants were read

 private:
  bool fillList(bool locate);
  void selectFirstOrNone();
  bool shown_ = false;
};
