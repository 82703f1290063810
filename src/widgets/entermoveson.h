#pragma once
// Enter in a box moves the focus on to the next box, as in every record form.
//
//   EnterMovesOn::install(panel);   // every line edit and drop-down list in it
#include <QObject>

class QKeyEvent;
class QWidget;

class EnterMovesOn : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Installs one filter (owned by `panel`) on the panel's line edits and drop-down lists.
  static void install(QWidget* panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Esc in a record form that adds or edits does nothing: those states end
// through 保存, 放弃 or the close box, never by a stray key that would lose
// the typed record. True (the key taken) for such an Esc; the form's
// keyPressEvent passes every other key on to QDialog.
bool escapeIgnored(QKeyEvent* event, bool editing);
