#pragma once
// What the role and user maintenance forms share: the list of roles or users
// with its locate box and the detail box of the selected entry, browsing and
// adding/editing states, the delete command with its guard and messages, the
// reload after a save, 放弃, 退出, and the double-click that opens the
// entry's authority form while browsing.
#include <QDialog>
#include <QString>

#include "core/adminstore.h"

class QLineEdit;
class QListWidget;
class QToolButton;
class Session;

class AdminListForm : public QDialog {
  Q_OBJECT
 public:
  QString EditMode() const { return editMode_; }
  // Key of the entry shown ("-999": none).
  QString selectedCode() const { return selected_; }

 public slots:
  void FormShow();
  void rzlstCardClick();
  void edtLocateKeyPress();  // Enter in the locate box
  void ToolButton6Click();   // 删除
  void ToolButton1Click();   // 放弃
  void ToolButton8Click();   // 退出
  void rzlstCardDblClick();

 protected:
  struct Widgets {
    QListWidget* list;
    QLineEdit* locate;
    QLineEdit* code;  // the shown entry's code
    QWidget* detail;  // the box disabled while adding or editing
    QToolButton* remove;
    QToolButton* cancel;
    QToolButton* exit;
  };
  // The delete command's authority code and messages.
  struct DeleteTexts {
    QString right;
    QString confirm;
    QString failed;
    QString done;
  };
  AdminListForm(Session& session, AdminStore::Grantee kind, DeleteTexts deleteTexts, QWidget* parent);
  // Call after setupUi: connects the shared commands.
  void init(const Widgets& w);
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  // Empties the detail boxes, read-only.
  virtual void clearDetail() = 0;
  // Reads the entry into the detail boxes; false when the read failed.
  virtual bool loadDetail(const QString& code, bool* found) = 0;
  // The delete command's own refusal (shown here); true lets it go on.
  virtual bool mayDelete(const QString& code) = 0;
  // False when not deleted; *refusal, when set, is shown instead of the failure text.
  virtual bool deleteEntry(const QString& code, QString* refusal) = 0;
  // The entry's authority form.
  virtual void openAuthority(const QString& code) = 0;

  QString openFailedText() const;
  // Shows the refusal of typed text that cannot be stored (db::textRefusal);
  // true when the save must stop.
  bool refusesText(const QStringList& typed);
  bool fillList();
  // Selects selected_ in the list and shows it in the boxes.
  void showDetail();
  void setBrowsing(bool browse);
  // Adding or editing from here on; focus goes to `first`.
  void startEditing(const QString& mode, QWidget* first);
  // After a successful save: the message, browsing, the list reloaded
  // without the locate text and the saved entry shown.
  void savedAs(const QString& code);

  Session& session_;
  QString editMode_;
  QString selected_;
  bool shownRow_ = false;  // an entry is shown

 private:
  void selectFirstOrNone();
  // The entry as the delete question names it.
  QString namedEntry(const QString& code) const;

  const AdminStore::Grantee kind_;
  const DeleteTexts deleteTexts_;
  Widgets w_{};
  bool shown_ = false;
};
