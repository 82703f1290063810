#pragma once
// The forms' toolbar commands reached from the keyboard: each button keeps
// its caption and gets the command's key, the same key for the same command
// in every form, shown in its tooltip; the key acts only while its button is
// shown and enabled (the browsing / editing state decides, as for the
// mouse). Enter on a button that has the focus presses it, as Space does.
//
//   添加 Ctrl+N    编辑 F2, Ctrl+E    删除 Del (only where deleting asks first)
//   保存 Ctrl+S    放弃 Alt+C    全部 / 刷新 F5    查询 Ctrl+F    退出 Ctrl+W
//   收车 / 取车 Ctrl+R    打印 Ctrl+P    导出 Ctrl+Shift+E
//   统计 F5    设计 Ctrl+D    页面设置 Ctrl+Shift+P
//   放大 Ctrl++    缩小 Ctrl+-    首页 Ctrl+Home    上页 PgUp
//   下页 PgDown    末页 Ctrl+End
//
// Esc never stands for 放弃: while adding or editing it does nothing. Keys a
// text box uses itself (Del, the undo keys) stay with the box that has the focus;
// Del deletes only from the list of the records (widgets/listbinding.h).
//
//   ToolbarKeys::install(form, ToolbarKeys::kDaily);       // the record forms' buttons by name
//   ToolbarKeys::bind(ui->ToolButton5, ToolbarKeys::Print);  // any other button
#include <QKeySequence>
#include <QList>

class QAbstractButton;
class QWidget;

namespace ToolbarKeys {

// The record forms' buttons, by their names in every record form.
enum Button : unsigned {
  Add = 1,       // ToolButton4
  Edit = 2,      // ToolButton5
  Delete = 4,    // ToolButton6
  Save = 8,      // ToolButton2
  Cancel = 16,   // ToolButton1
  Query = 32,    // ToolButton9 (the master-data forms' 查询)
  Refresh = 64,  // ToolButton10 (全部, 刷新)
  Exit = 128,    // ToolButton8 (退出)
};
inline constexpr unsigned kDaily = Add | Edit | Delete | Save | Cancel | Refresh | Exit;
inline constexpr unsigned kMaster = kDaily | Query;
// Forms whose delete asks no question get no delete key.
inline constexpr unsigned kNoDeleteKey = Add | Edit | Save | Cancel | Exit;

// Del deletes from the list of the records only: the one bound to the
// detail as its records (ListBinding::bind). A list that merely chooses what
// the grid shows (the daily forms' vehicle list) is bound as a chooser and
// carries this property set to true: Del there deletes nothing.
inline constexpr char kChooserList[] = "carrowChooserList";

// The commands beyond the record forms' buttons.
enum Command : unsigned {
  Finish = 1u << 16,  // 收车 (a trip), 取车 (a repair)
  Print,              // 打印
  Export,             // 导出, 导出PDF
  Run,                // 统计 (a report's figures)
  Design,             // 设计 (a report's template)
  PageSetup,          // 设置 (page set-up)
  ZoomIn,             // 放大
  ZoomOut,            // 缩小
  FirstPage,          // 首页
  PreviousPage,       // 上页
  NextPage,           // 下页
  LastPage,           // 末页
};

// The keys of a button or command (one Button value, or a Command).
QList<QKeySequence> keysOf(unsigned command);
// Gives the form's buttons (those named in `buttons` that it has) their keys
// and tooltips. Call once, after the toolbar exists.
void install(QWidget* form, unsigned buttons);
// Gives one button the keys of its command (a Button value or a Command),
// shown in its tooltip, and Enter while it has the focus.
void bind(QAbstractButton* button, unsigned command);
// Enter on the button while it has the focus presses it (buttons without a
// command key: 取消).
void enterPresses(QAbstractButton* button);

}  // namespace ToolbarKeys
