#pragma once
// A list and its detail are one: the binding of every form with a list (a
// grid or a list view) beside the boxes of the record it shows.
//
//   ListBinding::bind(grid, [this](int row) { showRow(row); });
//   ListBinding::bind(panelList, [this](int row) { choose(row); }, ListBinding::Role::Chooser);
//
// The handler runs whenever the list's current row changes, however it
// changed: the arrow keys, a click, a locate, the positioning after a
// reload; and on a click of the row that is current already (row -1: no row
// is current). So the detail always shows the row under the cursor, and
// 编辑, 保存 and 删除 act on it.
//
// While the form adds or edits (`editing` answers true) the list is fixed:
// the keys that would move its current row (arrows, pages, Home / End, typed
// letters) and the mouse's clicks do nothing, so the highlight stays on the
// record being edited and what was typed is never dropped for another
// record. Tab and Shift+Tab still leave it, Enter and Esc still reach the
// form, the wheel still scrolls. A list the form disables while editing (the
// vehicle list panel) needs no such test.
//
//   ListBinding::bind(grid, [this](int row) { showRow(row); }, ListBinding::Role::Record,
//                     [this] { return mode_ != Mode::Browse; });
//
// A list of records (Role::Record) is the one its detail shows and its
// commands act on: Del deletes from it (ToolbarKeys). A list that only
// chooses what another grid shows (the daily forms' vehicle list, the card
// lists of the top-up and fuel-card forms, the dictionary's category tree)
// is declared a chooser: Del there deletes nothing. A list bound to nothing
// is no form's record list either: Del deletes nothing there. A list the
// form follows through a signal of its own binds no handler (an empty
// `show`) and is still fixed while editing.
//
// Bind after the list has its model (a new model brings a new selection
// model); binding again replaces the earlier binding.
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace ListBinding {

enum class Role { Record, Chooser };

void bind(QAbstractItemView* list, std::function<void(int row)> show, Role role = Role::Record,
          std::function<bool()> editing = {});

// Whether the widget is a list bound to a detail, and as what.
bool isBound(const QWidget* w);
Role roleOf(const QWidget* w);
// Whether Del deletes from this widget: a bound list of records.
bool deletesFrom(const QWidget* w);

// While a Quiet lives, the list's current row moves without the handler
// running: the form positions the list on the record it shows anyway.
class Quiet {
 public:
  explicit Quiet(QAbstractItemView* list);
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  QPointer<QObject> binder_;
};

}  // namespace ListBinding
