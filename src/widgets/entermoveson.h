#pragma once
// Enter in a box moves the focus on to the next box, as in every record form.
//
//   EnterMovesOn::install(panel);   // every box of the panel
//
// Line edits and drop-down lists move on with Enter. Time boxes (and any
// other spin box) move on with Enter and leave with Tab and Shift+Tab like
// any other box, instead of walking their hour, minute and second (typing
// fills the sections one after the other, and the arrow keys still move
// between them). Memos keep Enter for a new line; Tab leaves them.
//
// Enter moves on to the next box to fill: read-only boxes (memos included)
// are passed over, and Enter in a read-only box moves on as well. A box
// entered by Enter, Tab or Shift+Tab has its whole text selected, memos
// included, so that what is typed replaces what the box kept. A dialog
// whose whole window is installed opens on its first box to fill, never on
// a read-only one.
#include <QObject>

class QKeyEvent;
class QWidget;

class EnterMovesOn : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Installs one filter (owned by `panel`) on the panel's boxes.
  static void install(QWidget* panel);
  // Moves the focus from `from` to the next (or previous) widget of the tab
  // order that is enabled, visible and takes the focus by Tab; with toFill,
  // read-only boxes are passed over too. False when there is none.
  static bool moveFocus(QWidget* from, bool forward = true, bool toFill = false);
  // Whether the widget is a box (line edit, spin box, memo) set read-only.
  static bool isReadOnlyBox(const QWidget* w);
  // A command (编辑, 添加) takes the clerk into a box: the box gets the focus
  // with its whole text selected, as Enter and Tab leave it, so that what is
  // typed replaces what the box holds.
  static void enter(QWidget* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Esc in a record form that adds or edits does nothing: those states end
// through 保存, 放弃 or the close box, never by a stray key that would lose
// the typed record. True (the key taken) for such an Esc; the form's
// keyPressEvent passes every other key on to QDialog.
bool escapeIgnored(QKeyEvent* event, bool editing);

// Enter on a toolbar button that has the focus presses it, as Space does
// (the record forms' tool buttons, where the focus lands after the last
// box). True (the key taken) when it did; call from the form's
// keyPressEvent, which the button's ignored key reaches.
bool enterPressesButton(QKeyEvent* event, QWidget* form);
