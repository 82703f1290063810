#pragma once
// What each main-window command opens, as typed code: per command id, the
// factory that creates its form and the preparation that runs before the
// form is shown. Both are checked by the compiler: a form class or a
// preparing method that does not exist fails the build, not the menu.
//
// A command whose form is not built in has no entry here; the main window
// then looks for a form registered under the command's class name
// (Commands::Registration), and opens nothing when there is none.
//
// Adding a form:
//   {"Refuelling", CommandForms::form<TfrmJYGL>()},
//   {"CardTopUp", CommandForms::form<TFrmCardCZ>([](TFrmCardCZ& f) {
//       f.Enable_false(); f.loadCard(); f.ShowData({}, {}); })},
//
// The preparations the commands ask for once their forms exist:
//   ReportDepartments (TFrmDeptQuery): datalink()
// The main window itself clears "SelectedCarID" (vehicle-cleared commands)
// and "BaseKind" (the dictionary) and sets the reminder's border.
#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>

class QWidget;
class Session;

namespace CommandForms {

// Creates the form, owned by `owner`, ready to be prepared and shown.
using Factory = std::function<QDialog*(QWidget* owner, Session& session)>;
// Runs on the created form before it is shown.
using Prepare = std::function<void(QDialog* form)>;

struct Entry {
  Factory create;
  Prepare prepare;  // empty: nothing beyond the window's own preparation
};

// Command id -> entry.
using Table = QHash<QString, Entry>;

// The forms built into this program.
const Table& builtIn();

// The entry of a form class constructed as Form(Session&, QWidget* owner),
// with an optional preparation written against the class itself.
template <class Form>
Entry form(std::function<void(Form&)> prepare = {}) {
  Entry e;
  e.create = [](QWidget* owner, Session& session) -> QDialog* { return new Form(session, owner); };
  if (prepare)
    e.prepare = [prepare](QDialog* d) {
      // The entry's own factory made the form, so the type is known.
      prepare(*static_cast<Form*>(d));
    };
  return e;
}

}  // namespace CommandForms
