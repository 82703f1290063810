#pragma once
// The record forms' toolbar reached from the keyboard: each button keeps its
// caption and gets the desktop's usual key, shown in its tooltip; the key
// acts only while its button is enabled (the browsing / editing state
// decides, as for the mouse).
//
//   添加 Ctrl+N    编辑 F2, Ctrl+E    删除 Del (only where deleting asks first)
//   保存 Ctrl+S    放弃 Alt+C    全部 / 刷新 F5    查询 Ctrl+F
//
// Esc never stands for 放弃: while adding or editing it does nothing. Keys a
// text box uses itself (Del, the undo keys) stay with the box that has the focus;
// Del deletes only from the grid or the list.
//
//   ToolbarKeys::install(form, ToolbarKeys::kDaily);
#include <QKeySequence>
#include <QList>

class QWidget;

namespace ToolbarKeys {

// The buttons, by their names in every record form.
enum Button : unsigned {
  Add = 1,       // ToolButton4
  Edit = 2,      // ToolButton5
  Delete = 4,    // ToolButton6
  Save = 8,      // ToolButton2
  Cancel = 16,   // ToolButton1
  Query = 32,    // ToolButton9 (the master-data forms' 查询)
  Refresh = 64,  // ToolButton10 (全部, 刷新)
};
inline constexpr unsigned kDaily = Add | Edit | Delete | Save | Cancel | Refresh;
inline constexpr unsigned kMaster = kDaily | Query;
// Forms whose delete asks no question get no delete key.
inline constexpr unsigned kNoDeleteKey = Add | Edit | Save | Cancel;

// The keys of a button.
QList<QKeySequence> keysOf(Button button);
// Gives the form's buttons (those named in `buttons` that it has) their keys
// and tooltips. Call once, after the toolbar exists.
void install(QWidget* form, unsigned buttons);

}  // namespace ToolbarKeys
