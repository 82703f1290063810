#include "widgets/toolbarkeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QShortcut>
#include <QWidget>

namespace ToolbarKeys {
namespace {

struct Entry {
  Button button;
  const char* name;
};
constexpr Entry kButtons[] = {{Add, "ToolButton4"},    {Edit, "ToolButton5"},   {Delete, "ToolButton6"},
                              {Save, "ToolButton2"},   {Cancel, "ToolButton1"}, {Query, "ToolButton9"},
                              {Refresh, "ToolButton10"}};

QString keysText(const QList<QKeySequence>& keys) {
  QStringList parts;
  for (const QKeySequence& k : keys) parts << k.toString(QKeySequence::NativeText);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

QList<QKeySequence> keysOf(Button button) {
  switch (button) {
    case Add: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case Edit: return {QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_E)};
    case Delete: return {QKeySequence(Qt::Key_Delete)};
    case Save: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    // Esc is not 放弃 (it would drop the typed record by a stray key), nor is
    // an undo key (Ctrl+Z, Alt+Backspace), which the box being typed in keeps
    // for itself: Alt+C, as a button's letter is reached.
    case Cancel: return {QKeySequence(Qt::ALT | Qt::Key_C)};
    case Query: return {QKeySequence(Qt::CTRL | Qt::Key_F)};
    case Refresh: return {QKeySequence(Qt::Key_F5)};
  }
  return {};
}

void install(QWidget* form, unsigned buttons) {
  for (const Entry& e : kButtons) {
    if (!(buttons & e.button)) continue;
    auto* button = form->findChild<QAbstractButton*>(QLatin1String(e.name));
    if (!button) continue;
    const QList<QKeySequence> keys = keysOf(e.button);
    auto* shortcut = new QShortcut(form);
    shortcut->setObjectName(QLatin1String(e.name) + QStringLiteral("Key"));
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    const bool fromListsOnly = e.button == Delete;
    QObject::connect(shortcut, &QShortcut::activated, button, [button, fromListsOnly] {
      // Del deletes only from the grid or the list: in a box (a read-only
      // one too, which leaves the key to the form) it is the box's key.
      if (fromListsOnly && !qobject_cast<QAbstractItemView*>(QApplication::focusWidget())) return;
      // As for the mouse: a disabled or hidden button does nothing.
      if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
    });
    const QString caption = button->text().trimmed();
    const QString tip = button->toolTip().isEmpty() ? caption : button->toolTip();
    button->setToolTip(tip + QStringLiteral(" (") + keysText(keys) + QLatin1Char(')'));
  }
}

}  // namespace ToolbarKeys
