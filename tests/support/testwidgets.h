#pragma once
// Finding the widgets of a form by name, typing into them and pressing keys
// where the focus is.
#include <QObject>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace TestWidgets {

// The child of that class and object name; warns when there is none.
template <typename T>
T* child(const QObject* parent, const char* name) {
  T* w = parent->findChild<T*>(QLatin1String(name));
  if (!w) qWarning("no widget %s", name);
  return w;
}

// Types text as key presses (QTest::keyClicks takes Latin-1 only).
void typeKeys(QWidget* w, const QString& text);

// Answers the next reference picker by clicking the row named `name` and 确定.
void answerPicker(const QString& name);

// The widget that has the keyboard focus, and its object name ("<none>"
// when no widget has it).
QWidget* focused();
QString focusName();

// A key pressed where the focus is, as the user does.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Typed text, as key presses into the focused box (any script): ASCII as
// the keys of its characters, the rest as key events carrying the text.
void typeText(const QString& text);

// Shows the window and makes it the active one; false when the platform
// does not make it active.
bool activate(QWidget* w);

}  // namespace TestWidgets
