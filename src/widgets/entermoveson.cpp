#include "widgets/entermoveson.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

bool takesTab(const QWidget* w) {
  return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

}  // namespace

void EnterMovesOn::install(QWidget* panel) {
  auto* filter = new EnterMovesOn(panel);
  for (QWidget* w : panel->findChildren<QWidget*>()) {
    // A spin box's own line edit passes its keys to the spin box.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
      w->installEventFilter(filter);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
      memo->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
      rich->setTabChangesFocus(true);
  }
}

bool EnterMovesOn::moveFocus(QWidget* from, bool forward) {
  QWidget* target = forward ? from->nextInFocusChain() : from->previousInFocusChain();
  while (target && target != from && !(takesTab(target) && target->window() == from->window()))
    target = forward ? target->nextInFocusChain() : target->previousInFocusChain();
  if (!target || target == from) return false;
  target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool escapeIgnored(QKeyEvent* event, bool editing) {
  if (!editing || !event->matches(QKeySequence::Cancel)) return false;
  event->accept();
  return true;
}

bool enterPressesButton(QKeyEvent* event, QWidget* form) {
  if (!isEnter(event) || event->modifiers() & ~(Qt::KeypadModifier)) return false;
  auto* button = qobject_cast<QAbstractButton*>(form->focusWidget());
  if (!button || !button->isEnabled() || !button->isVisible()) return false;
  event->accept();
  button->click();
  return true;
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!w) return QObject::eventFilter(watched, event);
  // Leaving the box runs its look-up (focus out) before the next box has the focus.
  if (isEnter(key) && !(key->modifiers() & ~Qt::KeypadModifier)) {
    moveFocus(w, true);
    return true;
  }
  if (qobject_cast<QAbstractSpinBox*>(w) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
      moveFocus(w, true);
      return true;
    }
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
      moveFocus(w, false);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
