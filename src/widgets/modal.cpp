#include "widgets/modal.h"

namespace Modal {
namespace {
Hook& hook() {
  static Hook h;
  return h;
}
}  // namespace
int exec(QDialog* dialog) {
  if (hook()) return hook()(dialog);
  return dialog->exec();
}
void setHook(Hook h) { hook() = std::move(h); }
}  // namespace Modal
