#pragma once
// Finding the widgets of a form by name and typing into them.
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

}  // namespace TestWidgets
