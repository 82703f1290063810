#pragma once
// The main window's commands: one static table from which the menu bar, the
// side bar, the enabling by authority codes and the dispatch are all built.
//
// Each command has a stable English id; the main window names its widgets
// after it: the menu-bar action "act" + id, the side-bar button "btn" + id,
// a menu-bar group "mnu" + group id, a side-bar page "grp" + group id.
#include <QList>
#include <QString>

namespace CommandTable {

// How a command opens what serves it.
enum class Open {
  Form,             // create the form, show it modally, free it
  VehicleCleared,   // as Form; "SelectedCarID" := "" before showing
  CategoryCleared,  // as Form; "BaseKind" := "" before showing
  Prepared,         // as Form; the command's typed preparation (shell/commandforms) runs before showing
  SingleBorder,     // as Form; shown with a single-line border (the reminder)
  Docked,           // the status board, docked into the client panel, no modal loop
  Calculator,       // the desktop's calculator
  TextEditor,       // the desktop's text editor
  Backup,           // the main window's own backup dialogs
  Restore,          // the main window's own restore dialogs
  Exit,             // closes the main window (which asks first)
};

// Where a menu separator stands before a command.
enum class Separator { None, Both, HubOnly };

struct Command {
  const char* id;             // stable name part: "Refuelling" -> actRefuelling, btnRefuelling
  const char16_t* caption;    // menu and side-bar text
  const char* code;           // authority code enabling it when the window is shown; "" none
  const char* codeWhenChosen; // authority code tested when chosen; "" none
  const char* formClass;      // class of the form (also its name in Commands' registry); "" none
  Open open;
  bool windowOwned;           // created with the main window as owner (else application-owned)
  Separator separatorBefore;  // menu-bar separator before this command
  bool sideBarInDesk;         // false: carrowdesk leaves it out of the side bar

  QString captionText() const { return QString::fromUtf16(caption); }
  QString codeText() const { return QString::fromLatin1(code); }
  bool hasCode() const { return code && *code; }
  QString codeWhenChosenText() const { return QString::fromLatin1(codeWhenChosen); }
  bool hasCodeWhenChosen() const { return codeWhenChosen && *codeWhenChosen; }
  QString idText() const { return QString::fromLatin1(id); }
  QString formClassText() const { return QString::fromLatin1(formClass); }
  QString actionName() const { return QStringLiteral("act") + QLatin1String(id); }
  QString buttonName() const { return QStringLiteral("btn") + QLatin1String(id); }
};

struct Group {
  const char* id;            // "Vehicles" -> mnuVehicles, grpVehicles
  const char16_t* caption;   // menu-bar text; the side-bar page reads "◆ " + caption
  const char* code;          // authority code of the group; "" none
  bool onBar;                // the group is a single command placed directly on the bar
  QList<Command> commands;   // in menu order
  QList<const char*> sideBar;  // command ids in side-bar order

  QString captionText() const { return QString::fromUtf16(caption); }
  QString codeText() const { return QString::fromLatin1(code); }
  bool hasCode() const { return code && *code; }
  QString menuName() const { return QStringLiteral("mnu") + QLatin1String(id); }
  QString pageName() const { return QStringLiteral("grp") + QLatin1String(id); }
  QString sideBarCaption() const { return QStringLiteral("◆ ") + captionText(); }
};

// All groups in menu-bar order (the last one, 退出系统, sits on the bar).
const QList<Group>& groups();

// The command with that caption (or id), or nullptr.
const Command* findByCaption(const QString& caption);
const Command* findById(const QString& id);
// The group holding a command.
const Group* groupOf(const Command* command);

// Whether the running edition puts a separator before the command.
bool separatorBefore(const Command& command);
// The side-bar items of a group, in side-bar order, for the running edition.
QList<const Command*> sideBarItems(const Group& group);

}  // namespace CommandTable
