#include "widgets/modal.h"

#include <QApplication>
#include <QPointer>

namespace Modal {
namespace {
Hook& hook() {
  static Hook h;
  return h;
}

// The window that opened the dialog: the active one, else the parent's.
QWidget* openerOf(const QDialog* dialog) {
  if (QWidget* active = QApplication::activeWindow(); active && active != dialog) return active;
  return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

// Gives the keyboard back to the window that opened the dialog: a window
// manager need not activate any window when a dialog closes, and the keys
// typed next would reach none.
void giveFocusBack(QWidget* opener, const QDialog* dialog) {
  if (!opener || !opener->isVisible() || (dialog && dialog->isVisible())) return;
  opener->activateWindow();
  if (QWidget* last = opener->focusWidget(); last && last->isVisible() && last->isEnabled())
    last->setFocus(Qt::ActiveWindowFocusReason);
}
}  // namespace

int exec(QDialog* dialog) {
  const QPointer<QWidget> opener = openerOf(dialog);
  const QPointer<QDialog> shown = dialog;
  int result;
  // A copy: the hook may replace itself while it runs.
  if (const Hook h = hook())
    result = h(dialog);
  else
    result = dialog->exec();
  giveFocusBack(opener, shown);
  return result;
}
void setHook(Hook h) { hook() = std::move(h); }
}  // namespace Modal
