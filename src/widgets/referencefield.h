#pragma once
// The reference field of every form: a line edit that shows the referenced
// name, keeps the referenced key in its HelpKeyword property and carries a
// trailing pick button (hidden while the field is read-only; it never takes
// the focus, so pressing it does not leave the field).
//
//   auto* f = findChild<TReferenceEdit*>("rzbedtPP");
//   f->setPicker({"车辆品牌", "tBase", "cCode", "cName", "品牌编码", "品牌名称", " AND cCCode='05'"});
//   f->setLookup(ReferenceLookup::dictionary("05"), "对不起，您输入的车辆品牌不存在!");
//   f->setEditing(true);                 // while the form adds or edits
//   ... f->property("HelpKeyword").toString()
//
// Leaving the field while editing with typed text runs the look-up: the first
// row found sets key and name (lookedUp()); none shows the not-found message,
// clears text and key and returns the focus (lookupFailed()). F4 or Alt+Down
// in the field presses its pick button, as they open a drop-down list (only
// while the button is shown, that is while the field is writable). Text the user
// types drops the key it showed, and text left unchanged since its key was set
// (by a pick, a look-up or the form) is not looked up again.
#include <QLineEdit>
#include <QString>
#include <optional>

#include "widgets/grefer.h"
#include "widgets/referencelookup.h"

class QToolButton;
class Session;

class TReferenceEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString HelpKeyword READ helpKeyword WRITE setHelpKeyword)

 public:
  explicit TReferenceEdit(QWidget* parent = nullptr);
  ~TReferenceEdit() override;

  // The referenced key ("" for none).
  QString helpKeyword() const { return key_; }
  void setHelpKeyword(const QString& key);
  // Key and shown name together (a pick, a loaded record).
  void setReference(const QString& key, const QString& name);
  // Empties text and key.
  void clearReference();

  // The pick button (object name: the field's name + "Btn").
  QToolButton* pickButton() const { return button_; }

  // Picker settings used by pick(); with them the button runs pick() and
  // emits picked() after an OK; without them it only emits pickRequested()
  // and the form runs the picker itself.
  void setPicker(const GRefer::Settings& settings);
  void clearPicker();
  bool hasPicker() const { return picker_.has_value(); }
  // The session whose connection the look-up and the picker use; a field
  // without one neither looks up nor picks.
  void setSession(Session* session) { session_ = session; }
  // Applies the picker settings and runs the picker (TfrmGRefer): OK fills
  // key and name from the picked row (an empty list clears both); Cancel keeps
  // the field. True when the picker closed with OK. Any failure: "其它错误!".
  bool pick();

  // The look-up run on leaving; notFoundMessage is shown when nothing matches.
  void setLookup(const ReferenceLookup& lookup, const QString& notFoundMessage);
  void clearLookup();
  bool hasLookup() const { return lookup_.isValid(); }
  const ReferenceLookup& lookup() const { return lookup_; }
  QString notFoundMessage() const { return notFoundMessage_; }
  // The owning form adds or edits (its EditMode is not empty): only then does
  // leaving the field look the text up.
  void setEditing(bool editing);
  bool isEditing() const { return editing_; }
  // Typing keeps the key instead of dropping it (a form whose field must keep a
  // picked key under text typed over it); the save looks such a field up only
  // while it has no key.
  void setKeepsKeyWhenTyped(bool keep) { keepKeyWhenTyped_ = keep; }
  // Whether leaving the field runs its look-up (the default). A field whose
  // form sets references only by picking leaves it off: its typed text is then
  // looked up only by the save (resolveForSave), never dropped unseen.
  void setLooksUpOnLeaving(bool on) { looksUpOnLeaving_ = on; }

  // Runs the look-up as leaving the field does (editing, a look-up set, text
  // not empty and not unchanged since its key was set). False when the text
  // was not found or could not be looked up; true otherwise.
  bool lookupNow();
  // The look-up a save runs first (the toolbar takes no focus, so text typed
  // just before 保存 has not been left): as lookupNow(), but the message of a
  // text that names nothing, of a failed look-up or of the form's refusal
  // (refuse() during it) is handed back instead of shown, the box emptied.
  // Empty when the box holds its key, is blank or needs no look-up. A blank
  // box keeps its key here: what the save does with it is the form's
  // (TDailyRecordForm::clearBlankKeys).
  QString resolveForSave();
  // The outcome of the last look-up run.
  const ReferenceLookup::Result& lastLookup() const { return last_; }
  // Refuses the value just looked up (a form's own rule, such as a vehicle
  // that is out): shows the message, clears text and key, keeps the focus.
  void refuse(const QString& message);

 signals:
  // The pick button was pressed and the field has no picker settings.
  void pickRequested();
  // The button's pick closed with OK: key and text are set (or both cleared).
  void picked();
  // Leaving the field found a row: key and text are set.
  void lookedUp();
  // Leaving the field found nothing (field cleared) or the look-up failed.
  void lookupFailed();
  // The field was left while editing and keeps its value (after lookedUp(),
  // or with no look-up needed): the form's follow-up, such as proposals.
  void left();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buttonClicked();
  void placeButton();
  void updateButton();
  void leaveField();
  // Shows a message of the box (kept for resolveForSave() while it runs).
  void say(const QString& message);

  QToolButton* button_;
  QString key_;
  Session* session_ = nullptr;
  std::optional<GRefer::Settings> picker_;
  ReferenceLookup lookup_;
  QString notFoundMessage_;
  ReferenceLookup::Result last_;
  bool editing_ = false;
  bool keepKeyWhenTyped_ = false;
  bool looksUpOnLeaving_ = true;
  bool userTyped_ = false;  // the user changed the text since the key was set
  bool inLookup_ = false;
  bool refused_ = false;
  bool quiet_ = false;     // resolveForSave(): messages are kept, not shown
  QString quietMessage_;
};
