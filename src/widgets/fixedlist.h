#pragma once
// A list or grid whose current row is the record the form's detail shows is
// fixed while the form adds or edits: the keys that would move its current
// row (arrows, pages, Home / End, typed letters) and the mouse's clicks do
// nothing then, so the highlight stays on the record being edited and what
// was typed is never dropped for another record. Tab and Shift+Tab still
// leave it, Enter and Esc still reach the form, the wheel still scrolls.
//
//   FixedList::whileEditing(grid, [this] { return mode_ != Mode::Browse; });
#include <functional>

class QAbstractItemView;

namespace FixedList {

// Installs the guard on the view (once; a second call replaces the test).
void whileEditing(QAbstractItemView* view, std::function<bool()> editing);

}  // namespace FixedList
