/*
 * Keeps one process-wide map from form class name to factory. registerForm fills it, often through
 * static Registration objects. createForm and runForm look names up in it, and runForm creates,
 * prepares, shows and deletes the form within the one call.
 */
#include "widgets/commands.h"

#include <QDialog>
#include <QHash>

#include "widgets/modal.h"

namespace Commands {
namespace {
QHash<QString, FormFactory>& registry() {
  // A function-local static is built on first use, so Registration objects in other files' static
  // initialisers always find it.
  static QHash<QString, FormFactory> r;
  return r;
}
}  // namespace

// A second registration under the same name replaces the first.
void registerForm(const QString& className, FormFactory factory) { registry().insert(className, std::move(factory)); }

bool hasForm(const QString& className) { return registry().contains(className); }

QDialog* createForm(const QString& className, QWidget* owner, Session& session) {
  const auto it = registry().constFind(className);
  if (it == registry().constEnd()) return nullptr;
  return (*it)(owner, session);
}

bool runForm(const QString& className, QWidget* owner, Session& session,
             const std::function<void(QDialog*)>& prepare) {
  QDialog* form = createForm(className, owner, session);
  if (!form) return false;
  if (prepare) prepare(form);
  Modal::exec(form);
  delete form;
  return true;
}

QStringList registeredForms() { return registry().keys(); }

}  // namespace Commands
