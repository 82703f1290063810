#pragma once
// Every "create the form, show it modally, release it" goes through exec(),
// so tests can see which form was opened and answer it without a modal loop.
#include <QDialog>
#include <functional>

namespace Modal {
// Runs the dialog modally (or hands it to the test hook) and returns its result.
int exec(QDialog* dialog);
// Test hook: called instead of QDialog::exec. Empty function restores exec.
using Hook = std::function<int(QDialog*)>;
void setHook(Hook hook);
}  // namespace Modal
