#include "widgets/modal.h"

namespace Modal {
namespace {
Hook& hook() {
  static Hook h;
  return h;
}
}  // namespace
int exec(QDialog* dialog) {
  // A copy: the hook may replace itself while it runs.
  if (const Hook h = hook()) return h(dialog);
  return dialog->exec();
}
void setHook(Hook h) { hook() = std::move(h); }
}  // namespace Modal
