#pragma once
// The catch-all of the forms' handlers: an unexpected error ends the handler
// with "其它错误!" instead of ending the program.
#include <exception>
#include <utility>

class QWidget;

namespace Guard {
// Shows "其它错误!" over the form.
void showOtherError(QWidget* form);
// Runs the handler; an exception it throws is reported by showOtherError.
template <typename F>
void run(QWidget* form, F&& handler) {
  try {
    std::forward<F>(handler)();
  } catch (const std::exception&) {
    showOtherError(form);
  }
}
}  // namespace Guard
