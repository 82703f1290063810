/*
 * Holds the authority catalogue as one constexpr array, checks its shape at compile time, and
 * answers lookups on it. The static_assert enforces that rows are sorted by code, and find relies
 * on that order for its binary search. catalogue() exposes the same rows as a QList built once.
 * The helpers derive a parent by dropping the last two digits and build child codes by appending a
 * zero-padded two-digit number, so both directions of the tree arithmetic match the layout of the
 * table.
 */
#include "core/authcatalogue.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Auth {
namespace {

// Each row carries the tested flag, but nothing in this file reads it. catalogue() and find() hand
// it out unchanged, so switching a row between kTested and kNode does not change its lookup, name
// or parent.
constexpr bool kTested = true;  // some call site passes the code to CheckUserRight
constexpr bool kNode = false;   // only a parent in the authority trees

// The catalogue, in code order. Names follow the command, page or button that
// the code guards; a row's parent is parentOf(code).
constexpr Entry kTable[] = {
    // 01 车辆管理: vehicle status board and vehicle form
    {"01", "车辆管理", kTested},
    {"0101", "车辆状态", kTested},
    {"0102", "车辆档案", kTested},
    {"010201", "车辆信息", kNode},
    {"01020101", "添加车辆", kTested},
    {"01020102", "修改车辆", kTested},
    {"01020103", "删除车辆", kTested},
    {"010202", "车辆图像信息", kNode},
    {"01020201", "增加车辆图像", kTested},
    {"01020202", "更换车辆图像", kTested},
    {"01020203", "删除车辆图像", kTested},
    {"010203", "出车记录", kTested},
    {"010204", "加油记录", kTested},
    {"010205", "维修记录", kTested},
    {"010206", "规费记录", kTested},
    {"010207", "保养记录", kTested},
    {"010208", "违章记录", kTested},
    {"010209", "年检记录", kTested},
    {"010210", "保险记录", kTested},

    // 02 日常处理: daily record forms
    {"02", "日常处理", kTested},
    {"0201", "出车管理", kTested},
    {"020101", "添加出车记录", kTested},
    {"020102", "修改出车记录", kTested},
    {"020103", "删除出车记录", kTested},
    {"020104", "收车登记", kTested},
    {"020105", "修改收车记录", kTested},
    {"020106", "删除收车记录", kTested},
    {"020107", "打印派车单", kTested},
    {"0202", "加油管理", kTested},
    {"020201", "添加加油记录", kTested},
    {"020202", "修改加油记录", kTested},
    {"020203", "删除加油记录", kTested},
    {"0203", "规费管理", kTested},
    {"020301", "添加规费记录", kTested},
    {"020302", "修改规费记录", kTested},
    {"020303", "删除规费记录", kTested},
    {"0204", "维修管理", kTested},
    {"020401", "添加维修记录", kTested},
    {"020402", "修改维修记录", kTested},
    {"020403", "删除维修记录", kTested},
    {"020404", "维修取车", kTested},
    {"020405", "修改取车记录", kTested},
    {"020406", "删除取车记录", kTested},
    {"0205", "保养管理", kTested},
    {"020501", "添加保养记录", kTested},
    {"020502", "修改保养记录", kTested},
    {"020503", "删除保养记录", kTested},
    {"0206", "违章处理", kTested},
    {"020601", "添加违章记录", kTested},
    {"020602", "修改违章记录", kTested},
    {"020603", "删除违章记录", kTested},
    {"0207", "年检管理", kTested},
    {"020701", "添加年检记录", kTested},
    {"020702", "修改年检记录", kTested},
    {"020703", "删除年检记录", kTested},
    {"0208", "保险管理", kTested},
    {"020801", "添加保险记录", kTested},
    {"020802", "修改保险记录", kTested},
    {"020803", "删除保险记录", kTested},
    {"0209", "收入管理", kNode},
    {"020901", "添加收入记录", kTested},
    {"020902", "修改收入记录", kTested},
    {"020903", "删除收入记录", kTested},
    {"0210", "油卡充值", kNode},
    {"021001", "添加充值记录", kTested},
    {"021002", "修改充值记录", kTested},
    {"021003", "删除充值记录", kTested},

    // 03 自动提醒
    {"03", "自动提醒", kTested},
    {"0301", "到期提醒", kTested},

    // 04 报表管理: query and report forms
    {"04", "报表管理", kTested},
    {"0401", "车辆档案表", kTested},
    {"040101", "车辆档案表-打印", kTested},
    {"040102", "车辆档案表-导出", kTested},
    {"040103", "车辆档案表-设计", kTested},
    {"0402", "驾驶员档案表", kTested},
    {"040201", "驾驶员档案表-打印", kTested},
    {"040202", "驾驶员档案表-导出", kTested},
    {"040203", "驾驶员档案表-设计", kTested},
    {"0403", "车辆运行记录表", kTested},
    {"040301", "车辆运行记录表-打印", kTested},
    {"040302", "车辆运行记录表-导出", kTested},
    {"040303", "车辆运行记录表-设计", kTested},
    {"0404", "车辆加油记录表", kTested},
    {"040401", "车辆加油记录表-打印", kTested},
    {"040402", "车辆加油记录表-导出", kTested},
    {"040403", "车辆加油记录表-设计", kTested},
    {"0405", "车辆规费记录表", kTested},
    {"040501", "车辆规费记录表-打印", kTested},
    {"040502", "车辆规费记录表-导出", kTested},
    {"040503", "车辆规费记录表-设计", kTested},
    {"0406", "车辆维修记录表", kTested},
    {"040601", "车辆维修记录表-打印", kTested},
    {"040602", "车辆维修记录表-导出", kTested},
    {"040603", "车辆维修记录表-设计", kTested},
    {"0407", "车辆保养记录表", kTested},
    {"040701", "车辆保养记录表-打印", kTested},
    {"040702", "车辆保养记录表-导出", kTested},
    {"040703", "车辆保养记录表-设计", kTested},
    {"0408", "车辆违章记录表", kTested},
    {"040801", "车辆违章记录表-打印", kTested},
    {"040802", "车辆违章记录表-导出", kTested},
    {"040803", "车辆违章记录表-设计", kTested},
    {"0409", "车辆年检记录表", kTested},
    {"040901", "车辆年检记录表-打印", kTested},
    {"040902", "车辆年检记录表-导出", kTested},
    {"040903", "车辆年检记录表-设计", kTested},
    {"0410", "车辆保险记录表", kTested},
    {"041001", "车辆保险记录表-打印", kTested},
    {"041002", "车辆保险记录表-导出", kTested},
    {"041003", "车辆保险记录表-设计", kTested},
    {"0411", "车辆费用明细表", kTested},
    {"041101", "车辆费用明细表-打印", kTested},
    {"041102", "车辆费用明细表-导出", kTested},
    {"041103", "车辆费用明细表-设计", kTested},
    {"0412", "车辆费用统计表", kTested},
    {"041201", "车辆费用统计表-打印", kTested},
    {"041202", "车辆费用统计表-导出", kTested},
    {"041203", "车辆费用统计表-设计", kTested},
    {"0413", "车辆收入记录表", kNode},
    {"041301", "车辆收入记录表-打印", kTested},
    {"041302", "车辆收入记录表-导出", kTested},
    {"041303", "车辆收入记录表-设计", kTested},
    {"041304", "车辆收入记录表-统计", kTested},
    {"0414", "油卡充值记录表", kNode},
    {"041401", "油卡充值记录表-打印", kTested},
    {"041402", "油卡充值记录表-导出", kTested},
    {"041403", "油卡充值记录表-设计", kTested},
    {"041404", "油卡充值记录表-统计", kTested},
    {"0415", "车辆部门统计表", kNode},
    {"041501", "车辆部门统计表-打印", kTested},
    {"041502", "车辆部门统计表-导出", kTested},
    {"041503", "车辆部门统计表-设计", kTested},
    {"041504", "车辆部门统计表-统计", kTested},
    {"0416", "车辆管理月报表", kNode},
    {"041601", "车辆管理月报表-打印", kTested},
    {"041602", "车辆管理月报表-导出", kTested},
    {"041603", "车辆管理月报表-设计", kTested},
    {"041604", "车辆管理月报表-统计", kTested},

    // 05 基础设置: master data, dictionary, drivers, fuel cards
    {"05", "基础设置", kTested},
    {"0501", "部门信息", kTested},
    {"050101", "添加部门", kTested},
    {"050102", "修改部门", kTested},
    {"050103", "删除部门", kTested},
    {"0502", "职员信息", kTested},
    {"050201", "添加职员", kTested},
    {"050202", "修改职员", kTested},
    {"050203", "删除职员", kTested},
    {"0503", "往来单位", kTested},
    {"050301", "添加往来单位", kTested},
    {"050302", "修改往来单位", kTested},
    {"050303", "删除往来单位", kTested},
    {"0504", "公司信息", kTested},
    {"050401", "保存公司信息", kTested},
    {"0505", "系统字典", kTested},
    {"050501", "民族信息", kNode},
    {"05050101", "添加民族信息", kTested},
    {"05050102", "修改民族信息", kTested},
    {"05050103", "删除民族信息", kTested},
    {"050502", "籍贯信息", kNode},
    {"05050201", "添加籍贯信息", kTested},
    {"05050202", "修改籍贯信息", kTested},
    {"05050203", "删除籍贯信息", kTested},
    {"050503", "车辆品牌", kNode},
    {"05050301", "添加车辆品牌", kTested},
    {"05050302", "修改车辆品牌", kTested},
    {"05050303", "删除车辆品牌", kTested},
    {"050504", "车辆型号", kNode},
    {"05050401", "添加车辆型号", kTested},
    {"05050402", "修改车辆型号", kTested},
    {"05050403", "删除车辆型号", kTested},
    {"050505", "车辆类型", kNode},
    {"05050501", "添加车辆类型", kTested},
    {"05050502", "修改车辆类型", kTested},
    {"05050503", "删除车辆类型", kTested},
    {"050506", "油料品种", kNode},
    {"05050601", "添加油料品种", kTested},
    {"05050602", "修改油料品种", kTested},
    {"05050603", "删除油料品种", kTested},
    {"050507", "维修类别", kNode},
    {"05050701", "添加维修类别", kTested},
    {"05050702", "修改维修类别", kTested},
    {"05050703", "删除维修类别", kTested},
    {"050508", "保养类别", kNode},
    {"05050801", "添加保养类别", kTested},
    {"05050802", "修改保养类别", kTested},
    {"05050803", "删除保养类别", kTested},
    {"050509", "违章类别", kNode},
    {"05050901", "添加违章类别", kTested},
    {"05050902", "修改违章类别", kTested},
    {"05050903", "删除违章类别", kTested},
    {"050510", "保险类别", kNode},
    {"05051001", "添加保险类别", kTested},
    {"05051002", "修改保险类别", kTested},
    {"05051003", "删除保险类别", kTested},
    {"050511", "费类信息", kNode},
    {"05051101", "添加费类信息", kTested},
    {"05051102", "修改费类信息", kTested},
    {"05051103", "删除费类信息", kTested},
    {"050512", "出车原因", kNode},
    {"05051201", "添加出车原因", kTested},
    {"05051202", "修改出车原因", kTested},
    {"05051203", "删除出车原因", kTested},
    {"050513", "目的地信息", kNode},
    {"05051301", "添加目的地信息", kTested},
    {"05051302", "修改目的地信息", kTested},
    {"05051303", "删除目的地信息", kTested},
    {"0506", "驾驶员档案", kTested},
    {"050601", "驾驶员信息", kNode},
    {"05060101", "添加驾驶员", kTested},
    {"05060102", "修改驾驶员", kTested},
    {"05060103", "删除驾驶员", kTested},
    {"050602", "驾驶员图像信息", kNode},
    {"05060201", "增加驾驶员图像", kTested},
    {"05060202", "更换驾驶员图像", kTested},
    {"05060203", "删除驾驶员图像", kTested},
    {"050603", "年审记录", kNode},
    {"05060301", "添加年审记录", kTested},
    {"05060302", "修改年审记录", kTested},
    {"05060303", "删除年审记录", kTested},
    {"050604", "违章记录", kTested},
    {"0507", "加油卡档案", kNode},
    {"050701", "添加加油卡", kTested},
    {"050702", "修改加油卡", kTested},
    {"050703", "删除加油卡", kTested},

    // 06 系统设置
    {"06", "系统设置", kNode},
    {"0601", "角色管理", kTested},
    {"060101", "添加角色", kTested},
    {"060102", "修改角色", kTested},
    {"060103", "删除角色", kTested},
    {"060104", "保存角色权限", kTested},
    {"0602", "用户管理", kTested},
    {"060201", "添加用户", kTested},
    {"060202", "修改用户", kTested},
    {"060203", "删除用户", kTested},
    {"060204", "保存用户权限", kTested},
    {"0603", "连接参数", kTested},
    {"060301", "保存连接参数", kTested},
    {"0604", "其它参数", kTested},
    {"060401", "保存刷新设置", kTested},
    {"060402", "保存提醒设置", kTested},
    {"060403", "保存备份设置", kTested},
    {"060404", "保存其它设置", kTested},

    // 07 辅助功能
    {"07", "辅助功能", kNode},
    {"0701", "数据备份", kTested},
    {"0702", "数据恢复", kTested},
    {"0703", "数据维护", kTested},
    {"0704", "数据导入", kTested},
};

// The table is checked when it is compiled: every code has 2, 4, 6 or 8
// digits, the codes ascend strictly (so none repeats), and every code longer
// than two digits follows the row of its parent.
constexpr bool wellFormedCode(std::string_view c) {
  // Only even lengths from 2 to 8 pass: "0101" is accepted, while "010" and "0102030405" are
  // rejected, because each level appends exactly two digits.
  if (c.size() < 2 || c.size() > 8 || c.size() % 2 != 0) return false;
  return std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Besides the shape, order and parent checks named above, it rejects an empty name and any code
// that starts with "00". The parent scan is linear over earlier rows, so the whole check is
// quadratic in the row count, a cost paid only when compiling.
constexpr bool wellFormedTable() {
  const std::size_t n = std::size(kTable);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view c = kTable[i].code;
    // "00" is kRoot, the value parentOf returns for two-digit codes. A row "00" would collide with
    // that root, and a code such as "0001" would hang under the root instead of under a real
    // group.
    if (!wellFormedCode(c) || c.substr(0, 2) == "00") return false;
    if (std::string_view(kTable[i].name).empty()) return false;
    // string_view comparison is lexicographic, so a parent sorts before its children ("02" <
    // "0201" < "020101" < "0202"). A repeated code fails because it is not less than itself. This
    // is exactly the order that std::lower_bound in find assumes.
    if (i > 0 && !(std::string_view(kTable[i - 1].code) < c)) return false;
    if (c.size() > 2) {
      // Example: for "05050101" the parent searched is "050501". Scanning only earlier rows is
      // enough, because the ascent check already places any prefix before its extensions.
      const std::string_view parent = c.substr(0, c.size() - 2);
      bool found = false;
      for (std::size_t j = 0; j < i && !found; ++j) found = std::string_view(kTable[j].code) == parent;
      if (!found) return false;
    }
  }
  return true;
}
// Any edit to kTable that breaks these rules stops the build here, instead of producing a table
// that find would search wrongly.
static_assert(wellFormedTable(), "authority catalogue: malformed code, order or missing parent");

// Pads to at least two digits: 1 gives "01" and 12 gives "12". The width is only a minimum, so 100
// gives "100" and the built code is too long to match any row.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

// Built from kTable on the first call; a function-local static is initialised once even with
// concurrent callers. Later calls return the same object, so references to it stay valid for the
// rest of the run.
const QList<Entry>& catalogue() {
  static const QList<Entry> list(std::begin(kTable), std::end(kTable));
  return list;
}

// Binary search over kTable, valid only because the static_assert guarantees strictly ascending
// codes. The returned pointer addresses kTable itself.
const Entry* find(const QString& code) {
  // toLatin1 maps characters outside Latin-1 to '?', which no code contains.
  const QByteArray key = code.toLatin1();
  // The view borrows the buffer of key and is used only while key is alive within this call.
  const std::string_view k(key.constData(), std::size_t(key.size()));
  const Entry* it = std::lower_bound(std::begin(kTable), std::end(kTable), k,
                                     [](const Entry& e, std::string_view v) { return std::string_view(e.code) < v; });
  // Covers both misses. A key greater than every code runs off the end, and a key between two
  // rows, such as "02020" or "", stops at a row whose code differs.
  if (it == std::end(kTable) || std::string_view(it->code) != k) return nullptr;
  return it;
}

// Names are stored as UTF-8 literals, hence fromUtf8. An unknown code gives a null QString.
QString nameOf(const QString& code) {
  const Entry* e = find(code);
  return e ? QString::fromUtf8(e->name) : QString();
}

// Pure string arithmetic that does not consult the catalogue: "020201" gives "0202", "0202" gives
// "02", and anything of two characters or fewer gives kRoot. A code missing from the table still
// gets a parent.
QString parentOf(const QString& code) {
  if (code.size() <= 2) return QString::fromLatin1(kRoot);
  return code.left(code.size() - 2);
}

// kRefusal is a null-terminated char16_t array, so fromUtf16 reads up to its terminator.
QString refusalText() { return QString::fromUtf16(kRefusal); }

// Out-of-range n gives a code that is not in the catalogue, hence refused.
QString op(const char* base, int n) { return QString::fromLatin1(base) + twoDigits(n); }
// Same as the char* overload, for a base already held as a QString, such as one returned by
// another builder: op(dictionaryNode(Dict::kBrand), kEdit) gives "05050302".
QString op(const QString& base, int n) { return base + twoDigits(n); }

// Derived from kGroupReports, so report codes follow that constant; Report::kInsurance (10) gives
// "0410".
QString reportCommand(int report) { return QString::fromLatin1(kGroupReports) + twoDigits(report); }
QString reportOp(int report, int operation) { return reportCommand(report) + twoDigits(operation); }

// Built on kCmdDictionary, so each dictionary node sits one level under the dictionary command:
// Dict::kFeeKind (11) gives "050511", and dictionaryOp(Dict::kFeeKind, kDelete) gives "05051103".
QString dictionaryNode(int node) { return QString::fromLatin1(kCmdDictionary) + twoDigits(node); }
QString dictionaryOp(int node, int operation) { return dictionaryNode(node) + twoDigits(operation); }

}  // namespace Auth
