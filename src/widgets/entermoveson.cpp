#include "widgets/entermoveson.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFocusEvent>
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

bool isMemo(const QObject* w) { return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w); }

// Selects the whole text of a box entered by the keyboard.
void selectWhole(QObject* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    if (line->inputMask().isEmpty()) line->selectAll();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    memo->selectAll();
  } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    rich->selectAll();
  }
}

// The widget a window without a focus widget gives the focus to first.
QWidget* firstInTabOrder(QWidget* window) {
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
    if (takesTab(w) && w->window() == window) return w;
  return nullptr;
}

}  // namespace

void EnterMovesOn::install(QWidget* panel) {
  auto* filter = new EnterMovesOn(panel);
  for (QWidget* w : panel->findChildren<QWidget*>()) {
    // A spin box's own line edit passes its keys to the spin box.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
      w->installEventFilter(filter);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      memo->setTabChangesFocus(true);
      memo->installEventFilter(filter);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
      rich->setTabChangesFocus(true);
      rich->installEventFilter(filter);
    }
  }
  // A dialog that is all boxes: it opens on its first box to fill.
  if (panel->isWindow()) panel->installEventFilter(filter);
}

bool EnterMovesOn::isReadOnlyBox(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return line->isReadOnly();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return spin->isReadOnly();
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(w)) return memo->isReadOnly();
  if (auto* rich = qobject_cast<const QTextEdit*>(w)) return rich->isReadOnly();
  return false;
}

void EnterMovesOn::enter(QWidget* box) {
  if (!box) return;
  box->setFocus(Qt::ShortcutFocusReason);
  // Selected here too: the box may have had the focus already, and a box
  // without the filter selects nothing on its own.
  selectWhole(box);
}

bool EnterMovesOn::moveFocus(QWidget* from, bool forward, bool toFill) {
  const auto candidate = [&](QWidget* w) {
    return takesTab(w) && w->window() == from->window() && !(toFill && isReadOnlyBox(w));
  };
  QWidget* target = forward ? from->nextInFocusChain() : from->previousInFocusChain();
  while (target && target != from && !candidate(target))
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
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return QObject::eventFilter(watched, event);
  if (w->isWindow()) {
    // Opening on a read-only box (the first of the tab order, or the one the
    // dialog last had): the first box to fill after it takes the focus. The
    // window's own keys are its own.
    if (event->type() == QEvent::Show) {
      QWidget* first = w->focusWidget() ? w->focusWidget() : firstInTabOrder(w);
      if (first && isReadOnlyBox(first)) moveFocus(first, true, true);
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusIn) {
    switch (static_cast<QFocusEvent*>(event)->reason()) {
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::ShortcutFocusReason: selectWhole(w); break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Leaving the box runs its look-up (focus out) before the next box has the
  // focus. A memo keeps Enter for a new line while it can be typed into.
  if (isEnter(key) && !(key->modifiers() & ~Qt::KeypadModifier) && !(isMemo(w) && !isReadOnlyBox(w))) {
    moveFocus(w, true, true);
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
