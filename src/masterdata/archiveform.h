#pragma once
// What the vehicle and driver archives do alike: the "-999" key of no
// record, the trimmed columns of a loaded row, the detail boxes made
// writable or emptied, the tests before editing or deleting the shown
// record, the deletion itself and the error guard of every handler.
#include <QDialog>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QVariantMap>
#include <functional>

#include "widgets/toolbarkeys.h"

class QCloseEvent;
class QKeyEvent;
class QLineEdit;
class QShowEvent;
class QTabWidget;
class QWidget;
class Session;
class TReferenceEdit;
class VehicleListPanel;

// The frame of the vehicle and driver archives: the mode EditMode ("增加",
// "编辑" or empty while browsing), FormShow on the first show, 放弃 and 退出,
// and the shown record forgotten when the form closes.
class TArchiveForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode READ editMode)

 public:
  TArchiveForm(Session& session, QWidget* parent);

  QString editMode() const { return editMode_; }

 public slots:
  virtual void FormShow() = 0;
  // Loads the current record into the boxes.
  virtual void ShowDetail() = 0;
  void ToolButton1Click();  // 放弃
  void ToolButton8Click();  // 退出

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc is ignored while the form adds or edits (isEditing()).
  void keyPressEvent(QKeyEvent* event) override;
  // Whether a record of the form is being added or edited.
  virtual bool isEditing() const { return !editMode_.isEmpty(); }
  // The toolbar and the list enabled for browsing or for an edit.
  virtual void setBrowsing(bool browsing) = 0;
  // Clears the current record's key (the program-wide one of the form).
  virtual void forgetCurrent() = 0;
  // Sets the current record's key (ArchiveForm::kNone: no record).
  virtual void setCurrentKey(const QString& key) = 0;

  // After a change refused because another workstation changed or deleted
  // the record of `key`: browsing again, the list refilled and the stored
  // record shown; a record deleted meanwhile leaves the list, and its
  // neighbour becomes current as after a delete (true when refused so).
  bool reloadWhenStale(bool stale, VehicleListPanel* list, const QString& key);

  Session& session_;
  QString editMode_;
  // The shown record's written columns as loaded (a change is saved only
  // onto them; the stores compare them under the row's lock).
  QVariantMap loaded_;

 private:
  bool shown_ = false;
};

namespace ArchiveForm {

// The key of a form that shows no record.
inline constexpr char kNone[] = "-999";

// A column of a loaded row (keys in lower case), trimmed.
QString trimmedText(const QVariantMap& row, const char* column);

// A reference box's code; an empty box drops its code first.
QString referenceCode(TReferenceEdit* box);

// Sets a reference box to pick and look up entries of one dictionary
// category (tBase.cCCode), kind naming the picker.
void setDictionaryBox(Session& session, TReferenceEdit* box, const QString& kind, const QString& category,
                      const QString& codeCaption, const QString& nameCaption, const QString& notFound);

// Connects the master-data toolbar (添加, 编辑, 删除, 保存, 放弃, 退出) to
// the form's handlers of the same names and gives the buttons their keys
// (ToolbarKeys::kNoDeleteKey where deleting asks no question).
template <typename Form, typename Ui>
void connectToolbar(Form* form, const Ui* ui, unsigned keys = ToolbarKeys::kMaster) {
  QObject::connect(ui->ToolButton4, &QToolButton::clicked, form, &Form::ToolButton4Click);
  QObject::connect(ui->ToolButton5, &QToolButton::clicked, form, &Form::ToolButton5Click);
  QObject::connect(ui->ToolButton6, &QToolButton::clicked, form, &Form::ToolButton6Click);
  QObject::connect(ui->ToolButton2, &QToolButton::clicked, form, &Form::ToolButton2Click);
  QObject::connect(ui->ToolButton1, &QToolButton::clicked, form, &Form::ToolButton1Click);
  QObject::connect(ui->ToolButton8, &QToolButton::clicked, form, &Form::ToolButton8Click);
  ToolbarKeys::install(form, keys);
}

// Makes the boxes writable or read-only and, with empty, clears them
// (a reference box loses its code as well).
void setLineBoxes(const QList<QLineEdit*>& boxes, bool writable, bool empty);

// Shows a page without running the page-change handler.
void selectTabQuietly(QTabWidget* pages, int index);

// Runs a handler; an exception ends in "其它错误!".
void guarded(QWidget* form, const std::function<void()>& handler);

// Whether a record is shown (chosen in the list, with a key); otherwise
// tells refusal and answers false.
bool hasShownRecord(QWidget* form, const VehicleListPanel* panel, const QString& key, const QString& refusal);

// The delete button of an archive: the right, the shown record, the use
// test (its answer "正常" lets the deletion go on), the question and the
// deletion with its message, the noun naming the record ("车牌号"), and
// the record as the question names it (the plate; the driver's code and
// name). True when the record was deleted.
struct Deletion {
  QString rightCode;
  QString noun;
  QString named;
  std::function<QString(const QString& key)> checkInUse;
  // Deletes the record, checking its use again in the same transaction:
  // empty when deleted, else the message (failure when a statement failed).
  std::function<QString(const QString& key, const QString& failure)> remove;
};
bool deleteShown(Session& session, QWidget* form, const VehicleListPanel* panel, const QString& key,
                 const Deletion& deletion);

// After a record is saved or deleted: the locate box emptied, the list refilled.
void refill(VehicleListPanel* panel);

}  // namespace ArchiveForm
