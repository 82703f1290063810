#pragma once
// Forms by class name: an area registers its forms when it is built, and
// callers that know a form only by its name open it here (the reference
// picker's add shortcut). The main window opens its commands' forms through
// its typed table (shell/commandforms.h) and falls back to this registry for
// a form not yet in that table. A class name with no registered form opens
// nothing.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;
class Session;

namespace Commands {

// Creates the form (owned by `owner` when given) ready to be shown; the
// caller shows it through Modal::exec and deletes it afterwards.
using FormFactory = std::function<QDialog*(QWidget* owner, Session& session)>;

void registerForm(const QString& className, FormFactory factory);
bool hasForm(const QString& className);
// The form created by its factory, or nullptr when none is registered.
QDialog* createForm(const QString& className, QWidget* owner, Session& session);
// Creates, shows modally and deletes the form; false when none is registered.
bool runForm(const QString& className, QWidget* owner, Session& session,
             const std::function<void(QDialog*)>& prepare = {});
QStringList registeredForms();

// Registers a form class at start-up: a file-scope
//   static Commands::Registration reg("TfrmX", [](QWidget* o, Session& s) { return new TfrmX(s, o); });
struct Registration {
  Registration(const QString& className, FormFactory factory) { registerForm(className, std::move(factory)); }
};

}  // namespace Commands
