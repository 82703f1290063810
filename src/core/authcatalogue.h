#pragma once
// The authority code catalogue: every code the program tests, with the
// parents that the authority trees need although nothing tests them. The one
// table behind it is the source of the tAuth rows that the database installs
// and of the code constants below that call sites pass to CheckUserRight.
//
// A code has 2, 4, 6 or 8 digits; each level appends two digits to its parent:
//   2  menu group of the main window          "02"       日常处理
//   4  main-window command (form or action)   "0202"     加油管理
//   6  operation or page inside a form        "020201"   添加加油记录
//   8  operation inside a form's own node     "05050101" 添加民族信息
// Last two digits of an operation: record forms 01 add, 02 edit, 03 delete,
// 04 and above form-specific; query and report forms 01 print, 02 export,
// 03 design, 04 run the statistics.
#include <QList>
#include <QString>

namespace Auth {

struct Entry {
  const char* code;  // cACode
  const char* name;  // cAName, UTF-8
  bool tested;       // false: a parent that only groups its children
};

// All rows in code order, so every parent precedes its children.
const QList<Entry>& catalogue();
// The row of a code, or nullptr when the catalogue has no such code.
const Entry* find(const QString& code);
inline bool contains(const QString& code) { return find(code) != nullptr; }
// cAName of a code; empty when unknown.
QString nameOf(const QString& code);
// cPACode: the code minus its last two digits, "00" (the tree root, not a
// row) for a two-digit code.
QString parentOf(const QString& code);
inline constexpr char kRoot[] = "00";

// The message shown (information box titled kRefusalTitle) when a code is
// refused.
inline constexpr char16_t kRefusal[] = u"对不起，您无该项操作权限，请与管理员联系!";
inline constexpr char16_t kRefusalTitle[] = u"提示";
QString refusalText();

// ---------------------------------------------------------------------------
// Building operation codes.

// Last two digits of an operation in a record form.
inline constexpr int kAdd = 1;
inline constexpr int kEdit = 2;
inline constexpr int kDelete = 3;
// Last two digits of an operation in a query or report form.
inline constexpr int kPrint = 1;
inline constexpr int kExport = 2;
inline constexpr int kDesign = 3;
inline constexpr int kRun = 4;  // 统计: reports 13 to 16 only

// base + n as two digits: op("0202", kAdd) == "020201". n is 1..99.
QString op(const char* base, int n);
QString op(const QString& base, int n);

// Report numbers ("04" + number is the report command).
namespace Report {
inline constexpr int kVehicles = 1;        // 车辆档案表
inline constexpr int kDrivers = 2;         // 驾驶员档案表
inline constexpr int kTrips = 3;           // 车辆运行记录表
inline constexpr int kRefuelling = 4;      // 车辆加油记录表
inline constexpr int kFees = 5;            // 车辆规费记录表
inline constexpr int kRepairs = 6;         // 车辆维修记录表
inline constexpr int kMaintenance = 7;     // 车辆保养记录表
inline constexpr int kViolations = 8;      // 车辆违章记录表
inline constexpr int kInspections = 9;     // 车辆年检记录表
inline constexpr int kInsurance = 10;      // 车辆保险记录表
inline constexpr int kCostDetail = 11;     // 车辆费用明细表
inline constexpr int kCostSummary = 12;    // 车辆费用统计表
inline constexpr int kIncome = 13;         // 车辆收入记录表
inline constexpr int kCardTopUp = 14;      // 油卡充值记录表
inline constexpr int kDepartments = 15;    // 车辆部门统计表
inline constexpr int kMonthly = 16;        // 车辆管理月报表
inline constexpr int kCount = 16;
}  // namespace Report
// "04" + report: reportCommand(Report::kRefuelling) == "0404".
QString reportCommand(int report);
// "04" + report + operation: reportOp(Report::kMonthly, kRun) == "041604".
QString reportOp(int report, int operation);

// Categories (nodes) of the system dictionary.
namespace Dict {
inline constexpr int kEthnicGroup = 1;     // 民族信息
inline constexpr int kNativePlace = 2;     // 籍贯信息
inline constexpr int kBrand = 3;           // 车辆品牌
inline constexpr int kModel = 4;           // 车辆型号
inline constexpr int kVehicleType = 5;     // 车辆类型
inline constexpr int kFuel = 6;            // 油料品种
inline constexpr int kRepairKind = 7;      // 维修类别
inline constexpr int kMaintenanceKind = 8; // 保养类别
inline constexpr int kViolationKind = 9;   // 违章类别
inline constexpr int kInsuranceKind = 10;  // 保险类别
inline constexpr int kFeeKind = 11;        // 费类信息
inline constexpr int kDispatchReason = 12; // 出车原因
inline constexpr int kDestination = 13;    // 目的地信息
inline constexpr int kCount = 13;
}  // namespace Dict
// "0505" + node: dictionaryNode(Dict::kBrand) == "050503".
QString dictionaryNode(int node);
// "0505" + node + operation: dictionaryOp(Dict::kDispatchReason, kAdd) == "05051201".
QString dictionaryOp(int node, int operation);

// ---------------------------------------------------------------------------
// Menu groups of the main window.
inline constexpr char kGroupVehicles[] = "01";     // 车辆管理
inline constexpr char kGroupDaily[] = "02";        // 日常处理
inline constexpr char kGroupReminders[] = "03";    // 自动提醒
inline constexpr char kGroupReports[] = "04";      // 报表管理
inline constexpr char kGroupMasterData[] = "05";   // 基础设置
inline constexpr char kGroupSystem[] = "06";       // 系统设置 (not tested)
inline constexpr char kGroupTools[] = "07";        // 辅助功能 (not tested)

// Main-window commands.
inline constexpr char kCmdVehicleStatus[] = "0101";  // 车辆状态
inline constexpr char kCmdVehicles[] = "0102";       // 车辆档案
inline constexpr char kCmdDispatch[] = "0201";       // 出车管理
inline constexpr char kCmdRefuelling[] = "0202";     // 加油管理
inline constexpr char kCmdFees[] = "0203";           // 规费管理
inline constexpr char kCmdRepairs[] = "0204";        // 维修管理
inline constexpr char kCmdMaintenance[] = "0205";    // 保养管理
inline constexpr char kCmdViolations[] = "0206";     // 违章处理
inline constexpr char kCmdInspections[] = "0207";    // 年检管理
inline constexpr char kCmdInsurance[] = "0208";      // 保险管理
inline constexpr char kCmdIncome[] = "0209";         // 收入管理 (not tested)
inline constexpr char kCmdCardTopUp[] = "0210";      // 油卡充值 (not tested)
inline constexpr char kCmdReminder[] = "0301";       // 到期提醒
inline constexpr char kCmdReportVehicles[] = "0401";     // 车辆档案表
inline constexpr char kCmdReportDrivers[] = "0402";      // 驾驶员档案表
inline constexpr char kCmdReportTrips[] = "0403";        // 车辆运行记录表
inline constexpr char kCmdReportRefuelling[] = "0404";   // 车辆加油记录表
inline constexpr char kCmdReportFees[] = "0405";         // 车辆规费记录表
inline constexpr char kCmdReportRepairs[] = "0406";      // 车辆维修记录表
inline constexpr char kCmdReportMaintenance[] = "0407";  // 车辆保养记录表
inline constexpr char kCmdReportViolations[] = "0408";   // 车辆违章记录表
inline constexpr char kCmdReportInspections[] = "0409";  // 车辆年检记录表
inline constexpr char kCmdReportInsurance[] = "0410";    // 车辆保险记录表
inline constexpr char kCmdReportCostDetail[] = "0411";   // 车辆费用明细表
inline constexpr char kCmdReportCostSummary[] = "0412";  // 车辆费用统计表
inline constexpr char kCmdReportIncome[] = "0413";       // 车辆收入记录表 (not tested)
inline constexpr char kCmdReportCardTopUp[] = "0414";    // 油卡充值记录表 (not tested)
inline constexpr char kCmdReportDepartments[] = "0415";  // 车辆部门统计表 (not tested)
inline constexpr char kCmdReportMonthly[] = "0416";      // 车辆管理月报表 (not tested)
inline constexpr char kCmdDepartments[] = "0501";    // 部门信息
inline constexpr char kCmdStaff[] = "0502";          // 职员信息
inline constexpr char kCmdPartners[] = "0503";       // 往来单位
inline constexpr char kCmdCompany[] = "0504";        // 公司信息
inline constexpr char kCmdDictionary[] = "0505";     // 系统字典
inline constexpr char kCmdDrivers[] = "0506";        // 驾驶员档案
inline constexpr char kCmdFuelCards[] = "0507";      // 加油卡档案 (not tested)
inline constexpr char kCmdRoles[] = "0601";          // 角色管理
inline constexpr char kCmdUsers[] = "0602";          // 用户管理
inline constexpr char kCmdConnection[] = "0603";     // 连接参数
inline constexpr char kCmdOptions[] = "0604";        // 其它参数
inline constexpr char kCmdBackup[] = "0701";         // 数据备份
inline constexpr char kCmdRestore[] = "0702";        // 数据恢复
inline constexpr char kCmdDataClear[] = "0703";      // 数据维护, tested when chosen
inline constexpr char kCmdImport[] = "0704";         // 数据导入, tested when chosen

// ---------------------------------------------------------------------------
// Operations and pages inside forms. Plain add/edit/delete codes of a form are
// op(<command>, kAdd|kEdit|kDelete); the constants name the rest.

// Vehicle form: its own nodes, and the record pages (disabled when refused).
inline constexpr char kVehicleRecord[] = "010201";   // op(.., kAdd..kDelete): the vehicle
inline constexpr char kVehiclePhoto[] = "010202";    // op(.., kAdd..kDelete): 图像信息
inline constexpr char kVehiclePageTrips[] = "010203";        // 出车记录
inline constexpr char kVehiclePageRefuelling[] = "010204";   // 加油记录
inline constexpr char kVehiclePageRepairs[] = "010205";      // 维修记录
inline constexpr char kVehiclePageFees[] = "010206";         // 规费记录
inline constexpr char kVehiclePageMaintenance[] = "010207";  // 保养记录
inline constexpr char kVehiclePageViolations[] = "010208";   // 违章记录
inline constexpr char kVehiclePageInspections[] = "010209";  // 年检记录
inline constexpr char kVehiclePageInsurance[] = "010210";    // 保险记录

// Dispatch form beyond add/edit/delete.
inline constexpr char kDispatchReturn[] = "020104";       // 收车
inline constexpr char kDispatchReturnEdit[] = "020105";   // save a recorded return
inline constexpr char kDispatchReturnClear[] = "020106";  // clear a return
inline constexpr char kDispatchPrint[] = "020107";        // print the vehicle-use sheet

// Repair form beyond add/edit/delete.
inline constexpr char kRepairPickUp[] = "020404";       // 取车
inline constexpr char kRepairPickUpEdit[] = "020405";   // save a recorded pick-up
inline constexpr char kRepairPickUpClear[] = "020406";  // clear a pick-up

// Own company: saving the company name.
inline constexpr char kCompanySave[] = "050401";

// Driver form: its own nodes and the violations page.
inline constexpr char kDriverRecord[] = "050601";          // op(.., kAdd..kDelete): the driver
inline constexpr char kDriverPhoto[] = "050602";           // op(.., kAdd..kDelete): 图像信息
inline constexpr char kDriverReview[] = "050603";          // op(.., kAdd..kDelete): 年审记录
inline constexpr char kDriverPageViolations[] = "050604";  // 违章记录

// Roles and users: saving authorities.
inline constexpr char kRoleSaveRights[] = "060104";
inline constexpr char kUserSaveRights[] = "060204";

// Saving settings.
inline constexpr char kSaveConnection[] = "060301";   // 连接参数
inline constexpr char kSaveRefresh[] = "060401";      // 刷新设置
inline constexpr char kSaveReminder[] = "060402";     // 提醒设置
inline constexpr char kSaveBackupPath[] = "060403";   // 备份设置
inline constexpr char kSaveOptions[] = "060404";      // 其它设置

}  // namespace Auth
