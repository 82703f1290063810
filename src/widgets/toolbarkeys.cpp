#include "widgets/toolbarkeys.h"

#include "widgets/listbinding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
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
                              {Refresh, "ToolButton10"}, {Exit, "ToolButton8"}};

// The property that keeps a button from being given its keys twice.
constexpr char kBound[] = "carrowToolbarKey";

QString keysText(const QList<QKeySequence>& keys) {
  QStringList parts;
  for (const QKeySequence& k : keys) parts << k.toString(QKeySequence::NativeText);
  return parts.join(QStringLiteral(", "));
}

bool isEnter(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         !(key->modifiers() & ~Qt::KeypadModifier);
}

// Enter on the focused button presses it, as Space does.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
      return QObject::eventFilter(watched, event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled() || !button->isVisible()) return QObject::eventFilter(watched, event);
    event->accept();
    button->click();
    return true;
  }
};

}  // namespace

QList<QKeySequence> keysOf(unsigned command) {
  switch (command) {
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
    case Exit: return {QKeySequence(Qt::CTRL | Qt::Key_W)};
    case Finish: return {QKeySequence(Qt::CTRL | Qt::Key_R)};
    case Print: return {QKeySequence(Qt::CTRL | Qt::Key_P)};
    case Export: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)};
    // 统计 brings the report's figures up to date, as F5 does a list.
    case Run: return {QKeySequence(Qt::Key_F5)};
    case Design: return {QKeySequence(Qt::CTRL | Qt::Key_D)};
    case PageSetup: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)};
    case ZoomIn: return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    case ZoomOut: return {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
    case FirstPage: return {QKeySequence(Qt::CTRL | Qt::Key_Home)};
    case PreviousPage: return {QKeySequence(Qt::Key_PageUp)};
    case NextPage: return {QKeySequence(Qt::Key_PageDown)};
    case LastPage: return {QKeySequence(Qt::CTRL | Qt::Key_End)};
  }
  return {};
}

void enterPresses(QAbstractButton* button) {
  const QString name = QStringLiteral("carrowEnterPresses");
  if (button->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new EnterPresses(button);
  filter->setObjectName(name);
  button->installEventFilter(filter);
}

void bind(QAbstractButton* button, unsigned command) {
  if (!button || button->property(kBound).isValid()) return;
  const QList<QKeySequence> keys = keysOf(command);
  if (keys.isEmpty()) return;
  button->setProperty(kBound, command);
  // The shortcut belongs to the button: it acts while the button is shown
  // and enabled, so two toolbars of one window (the pages of an archive)
  // never compete for a key, and a disabled button's key reaches the box.
  auto* shortcut = new QShortcut(button);
  shortcut->setObjectName(button->objectName() + QStringLiteral("Key"));
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(false);
  const bool fromListsOnly = command == Delete;
  QObject::connect(shortcut, &QShortcut::activated, button, [button, fromListsOnly] {
    // Del deletes only from the list of the records, the one bound to the
    // detail (ListBinding): in a box (a read-only one too, which leaves the
    // key to the form) it is the box's key, and a list that only chooses
    // what another grid shows, or is bound to no detail, deletes nothing.
    if (fromListsOnly && !ListBinding::deletesFrom(QApplication::focusWidget())) return;
    // As for the mouse: a disabled or hidden button does nothing.
    if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
  });
  const QString caption = button->text().trimmed();
  const QString tip = button->toolTip().isEmpty() ? caption : button->toolTip();
  button->setToolTip(tip + QStringLiteral(" (") + keysText(keys) + QLatin1Char(')'));
  enterPresses(button);
}

void install(QWidget* form, unsigned buttons) {
  for (const Entry& e : kButtons) {
    if (!(buttons & e.button)) continue;
    bind(form->findChild<QAbstractButton*>(QLatin1String(e.name)), e.button);
  }
}

}  // namespace ToolbarKeys
