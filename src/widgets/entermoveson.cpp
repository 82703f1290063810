#include "widgets/entermoveson.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

void EnterMovesOn::install(QWidget* panel) {
  auto* filter = new EnterMovesOn(panel);
  for (QWidget* w : panel->findChildren<QWidget*>())
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) w->installEventFilter(filter);
}

bool escapeIgnored(QKeyEvent* event, bool editing) {
  if (!editing || !event->matches(QKeySequence::Cancel)) return false;
  event->accept();
  return true;
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (auto* w = qobject_cast<QWidget*>(watched)) {
        // Leaving the box runs its look-up (focus out) before the next box has the focus.
        if (QWidget* next = w->nextInFocusChain()) {
          QWidget* target = next;
          while (target && target != w && !(target->isEnabled() && target->isVisible() &&
                                             (target->focusPolicy() & Qt::TabFocus)))
            target = target->nextInFocusChain();
          if (target && target != w) target->setFocus(Qt::TabFocusReason);
        }
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
