/*
 * Declares the main window's command groups as one table built on first use, and answers lookups
 * over it. cmd makes each command from a fixed tuple plus an optional Extra that overrides only
 * the fields that differ from the defaults. groups() owns the single static list, and the lookup
 * functions return pointers into it, so those pointers stay valid for the whole run. Separator
 * placement and side-bar membership depend on Edition::isDesk() at the time of each call.
 */
#include "core/commandtable.h"

#include "platform/edition.h"

namespace CommandTable {
namespace {

// Defaults for the less common Command fields: no separator, not window-owned, shown in the desk
// side bar. Call sites set only what differs, by designated initializer, so a new field here needs
// a default that suits most commands.
struct Extra {
  bool windowOwned = false;
  Separator separator = Separator::None;
  bool sideBarInDesk = true;
  const char* codeWhenChosen = "";
};

// Copies the arguments into Command in its aggregate order, placing x.codeWhenChosen between code
// and formClass.
Command cmd(const char* id, const char16_t* caption, const char* code, const char* formClass, Open open,
            const Extra& x = Extra()) {
  return Command{id, caption, code, x.codeWhenChosen, formClass, open, x.windowOwned, x.separator, x.sideBarInDesk};
}

// kSep puts a separator before the command in every edition. Separator::HubOnly, used inline
// below, shows one only outside the desk edition.
const Extra kWindow{.windowOwned = true};
const Extra kSep{.separator = Separator::Both};

// Group order here is the order groups() exposes. Within a group, the command list and the
// side-bar id list are separate; in Reports, for example, ReportDepartments comes before
// ReportCostSummary in the side bar but after it in the command list.
QList<Group> build() {
  QList<Group> g;
  g.append({"Vehicles",
            u"车辆管理",
            "01",
            false,
            {
                cmd("VehicleStatus", u"车辆状态", "0101", "TfrmCardStatus", Open::Docked),
                cmd("Vehicles", u"车辆档案", "0102", "TfrmCar", Open::Form),
            },
            {"VehicleStatus", "Vehicles"}});
  g.append({"Daily",
            u"日常处理",
            "02",
            false,
            {
                cmd("Dispatch", u"出车管理", "0201", "TfrmCCDJ", Open::Form),
                cmd("Refuelling", u"加油管理", "0202", "TfrmJYGL", Open::VehicleCleared),
                cmd("Fees", u"规费管理", "0203", "TfrmGFGL", Open::VehicleCleared),
                cmd("Repairs", u"维修管理", "0204", "TfrmWXDJ", Open::VehicleCleared),
                cmd("Maintenance", u"保养管理", "0205", "TfrmBYGL", Open::VehicleCleared),
                cmd("Violations", u"违章处理", "0206", "TfrmWZGL", Open::VehicleCleared),
                cmd("Inspections", u"年检管理", "0207", "TfrmNJGL", Open::VehicleCleared),
                cmd("Insurance", u"保险管理", "0208", "TfrmBXGL", Open::VehicleCleared),
                cmd("Income", u"收入管理", "", "TFrmInMoney", Open::Form, kWindow),
                cmd("CardTopUp", u"油卡充值", "", "TFrmCardCZ", Open::Prepared,
                    kWindow),
            },
            {"Dispatch", "Refuelling", "Fees", "Repairs", "Maintenance", "Violations", "Inspections", "Insurance",
             "Income", "CardTopUp"}});
  g.append({"Reminders",
            u"自动提醒",
            "03",
            false,
            {
                cmd("Reminder", u"到期提醒", "0301", "TfrmMRTX", Open::SingleBorder),
            },
            {"Reminder"}});
  g.append({"Reports",
            u"报表管理",
            "04",
            false,
            {
                cmd("ReportVehicles", u"车辆档案表", "0401", "TfrmCarQuery", Open::Form),
                cmd("ReportDrivers", u"驾驶员档案表", "0402", "TfrmDriverQuery", Open::Form),
                cmd("ReportTrips", u"车辆运行记录表", "0403", "TfrmCLCCQuery", Open::Form, kSep),
                cmd("ReportRefuelling", u"车辆加油记录表", "0404", "TfrmJYQuery", Open::Form),
                cmd("ReportFees", u"车辆规费记录表", "0405", "TfrmGFQuery", Open::Form),
                cmd("ReportRepairs", u"车辆维修记录表", "0406", "TfrmWXQuery", Open::Form),
                cmd("ReportMaintenance", u"车辆保养记录表", "0407", "TfrmBYQuery", Open::Form),
                cmd("ReportViolations", u"车辆违章记录表", "0408", "TfrmWZQuery", Open::Form),
                cmd("ReportInspections", u"车辆年检记录表", "0409", "TfrmNJQuery", Open::Form),
                cmd("ReportInsurance", u"车辆保险记录表", "0410", "TfrmBXQuery", Open::Form),
                cmd("ReportIncome", u"车辆收入记录表", "", "TFrmInQuery", Open::Form, kWindow),
                cmd("ReportCardTopUp", u"油卡充值记录表", "", "TFrmJYKCZQuery", Open::Form, kWindow),
                cmd("ReportCostDetail", u"车辆费用明细表", "0411", "TfrmFYMXQuery", Open::Form, kSep),
                cmd("ReportCostSummary", u"车辆费用统计表", "0412", "TfrmFYTJQuery", Open::Form),
                cmd("ReportDepartments", u"车辆部门统计表", "", "TFrmDeptQuery", Open::Prepared,
                    {.windowOwned = true, .separator = Separator::HubOnly, .sideBarInDesk = false}),
                cmd("ReportMonthly", u"车辆管理月报表", "", "TFrmYbb", Open::Form, kWindow),
            },
            {"ReportVehicles", "ReportDrivers", "ReportTrips", "ReportRefuelling", "ReportFees", "ReportRepairs",
             "ReportMaintenance", "ReportViolations", "ReportInspections", "ReportInsurance", "ReportIncome",
             "ReportCardTopUp", "ReportCostDetail", "ReportDepartments", "ReportCostSummary", "ReportMonthly"}});
  g.append({"MasterData",
            u"基础设置",
            "05",
            false,
            {
                cmd("Departments", u"部门信息", "0501", "TfrmDepartment", Open::Form),
                cmd("Staff", u"职员信息", "0502", "TfrmPerson", Open::Form),
                cmd("Partners", u"往来单位", "0503", "TfrmUnit", Open::Form, kSep),
                cmd("Company", u"公司信息", "0504", "TfrmCompany", Open::Form),
                cmd("Dictionary", u"系统字典", "0505", "TfrmBase", Open::CategoryCleared, kSep),
                cmd("FuelCards", u"加油卡档案", "", "TFrmJYK", Open::Prepared,
                    kWindow),
                cmd("Drivers", u"驾驶员档案", "0506", "TfrmDriver", Open::Form),
            },
            {"Departments", "Staff", "Partners", "Company", "Dictionary", "FuelCards", "Drivers"}});
  g.append({"System",
            u"系统设置",
            "",
            false,
            {
                cmd("Roles", u"角色管理", "0601", "TfrmRole", Open::Form),
                cmd("Users", u"用户管理", "0602", "TfrmUser", Open::Form),
                cmd("ChangePassword", u"修改密码", "", "TfrmChangePWD", Open::Form, kSep),
                cmd("Connection", u"连接参数", "0603", "TfrmConnectSet", Open::Form, kSep),
                cmd("Options", u"其它参数", "0604", "TfrmOther", Open::Form),
            },
            {"Roles", "Users", "ChangePassword", "Connection", "Options"}});
  // Import and DataClear are the only commands with codeWhenChosen set ("0704", "0703"). Both also
  // set sideBarInDesk false, so sideBarItems drops them in the desk edition, as it does
  // ReportDepartments.
  g.append({"Tools",
            u"辅助功能",
            "",
            false,
            {
                cmd("Calculator", u"计算器", "", "", Open::Calculator),
                cmd("Notepad", u"记事本", "", "", Open::TextEditor),
                cmd("Import", u"数据导入", "", "TFrmData", Open::Form,
                    {.windowOwned = true,
                     .separator = Separator::HubOnly,
                     .sideBarInDesk = false,
                     .codeWhenChosen = "0704"}),
                cmd("DataClear", u"数据维护", "", "TFrmDataClear", Open::Form,
                    {.windowOwned = true, .sideBarInDesk = false, .codeWhenChosen = "0703"}),
                cmd("Backup", u"数据备份", "0701", "", Open::Backup, kSep),
                cmd("Restore", u"数据恢复", "0702", "", Open::Restore),
            },
            {"Calculator", "Notepad", "Backup", "Restore", "Import", "DataClear"}});
  g.append({"Help",
            u"帮助系统",
            "",
            false,
            {
                cmd("About", u"关于软件", "", "TfrmAbout", Open::Form),
            },
            {"About"}});
  g.append({"Exit",
            u"退出系统",
            "",
            true,
            {
                cmd("Exit", u"退出系统", "", "", Open::Exit),
            },
            {"Exit"}});
  return g;
}

}  // namespace

// Every lookup below iterates this one object, which is what keeps the returned pointers stable.
const QList<Group>& groups() {
  static const QList<Group> g = build();
  return g;
}

// Linear scan in group-then-command order that returns the first match. Only the argument is
// trimmed before comparing.
const Command* findByCaption(const QString& caption) {
  const QString wanted = caption.trimmed();
  for (const Group& g : groups())
    for (const Command& c : g.commands)
      if (c.captionText() == wanted) return &c;
  return nullptr;
}

// Exact, case-sensitive comparison against the Latin-1 id; an unknown id gives nullptr.
const Command* findById(const QString& id) {
  for (const Group& g : groups())
    for (const Command& c : g.commands)
      if (QLatin1String(c.id) == id) return &c;
  return nullptr;
}

// Matches by address, not by content, so the argument must point into this table (for example, a
// result of findById). A copied Command yields nullptr.
const Group* groupOf(const Command* command) {
  for (const Group& g : groups())
    for (const Command& c : g.commands)
      if (&c == command) return &g;
  return nullptr;
}

// HubOnly is the only case that depends on the edition. The trailing return covers a value outside
// the listed enumerators.
bool separatorBefore(const Command& command) {
  switch (command.separatorBefore) {
    case Separator::None:
      return false;
    case Separator::Both:
      return true;
    case Separator::HubOnly:
      return !Edition::isDesk();
  }
  return false;
}

// Walks group.sideBar, not group.commands, so the result follows the side-bar order, and an id
// with no matching command adds nothing. In the desk edition, Tools yields Calculator, Notepad,
// Backup and Restore; other editions add Import and DataClear.
QList<const Command*> sideBarItems(const Group& group) {
  QList<const Command*> items;
  for (const char* id : group.sideBar) {
    for (const Command& c : group.commands) {
      if (qstrcmp(c.id, id) != 0) continue;
      // break rather than continue: command ids within a group are distinct, so once the match is
      // found and skipped, the inner loop has nothing more to check.
      if (Edition::isDesk() && !c.sideBarInDesk) break;
      items.append(&c);
      break;
    }
  }
  return items;
}

}  // namespace CommandTable
