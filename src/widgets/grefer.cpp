/*
 * Keeps the seven shared picker settings as globals and converts them to and from one Settings
 * value, builds the picker's list and search statements from a Settings, and maps kind words to
 * add shortcuts. Settings::current() takes a copy of the globals and apply() writes all seven
 * back, so a caller can keep a field's set-up and restore it after a nested picker has rewritten
 * them. Table and column names are joined into the statement text, and only the two search texts
 * are bound.
 */
#include "widgets/grefer.h"

#include "core/authcatalogue.h"
#include "database/dialect.h"

QString GReferTable;
QString GReferCodeField;
QString GReferNameField;
QString GReferCodeCaption;
QString GReferNameCaption;
QString GReferWhere;
QString GReferKind;

namespace GRefer {

Settings Settings::current() {
  // The values are given in the order of the Settings fields: kind, table, codeField, nameField,
  // codeCaption, nameCaption, where.
  return {GReferKind, GReferTable, GReferCodeField, GReferNameField, GReferCodeCaption, GReferNameCaption, GReferWhere};
}

void Settings::apply() const {
  GReferKind = kind;
  GReferTable = table;
  GReferCodeField = codeField;
  GReferNameField = nameField;
  GReferCodeCaption = codeCaption;
  GReferNameCaption = nameCaption;
  GReferWhere = where;
}

QString listStatement(const Settings& s) {
  QStringList lines;
  // "WHERE 1=1 " lets the extra condition, which begins with " AND ", follow directly whether or
  // not it is the only condition.
  lines << QStringLiteral("SELECT ") + s.codeField + QStringLiteral(" AS 编码,") + s.nameField +
               QStringLiteral(" AS 名称 FROM ") + s.table + QStringLiteral(" WHERE 1=1 ");
  // A condition of blanks only adds no line at all.
  if (!s.where.trimmed().isEmpty()) lines << s.where;
  // Exact, case-sensitive tests: only these spellings choose another order.
  if (s.table == QLatin1String("vFB"))
    lines << QStringLiteral(" ORDER BY iOrder,cCode");
  else if (s.codeField == QLatin1String("AutoID"))
    lines << QStringLiteral(" ORDER BY ") + s.nameField;
  else
    lines << QStringLiteral(" ORDER BY ") + s.codeField;
  // For example, table T, key c, name n and an empty condition give "SELECT c AS 编码,n AS 名称 FROM T
  // WHERE 1=1 " and " ORDER BY c" joined by a newline.
  return lines.join(QLatin1Char('\n'));
}

db::Stmt searchStatement(const Settings& s, const QString& codeText, const QString& nameText, db::Engine engine) {
  db::Stmt st;
  // textOperand wraps each column so that integer keys can stand left of LIKE; LIMIT 1 reads the
  // first match, and without ORDER BY that row is whichever the engine returns first.
  st.sql = QStringLiteral("SELECT ") + s.codeField + QLatin1Char(',') + s.nameField + QStringLiteral(" FROM ") +
           s.table + QStringLiteral(" WHERE ") + textOperand(s.codeField, engine) + QStringLiteral(" LIKE ?") +
           db::likeEscape() + QStringLiteral(" and ") + textOperand(s.nameField, engine) + QStringLiteral(" like ?") +
           db::likeEscape() + QStringLiteral(" LIMIT 1");
  // The binds follow placeholder order, with the key text first and the name text second.
  st.binds = {db::containsPattern(codeText.trimmed()), db::containsPattern(nameText.trimmed())};
  return st;
}

QString textOperand(const QString& column, db::Engine engine) { return db::Dialect::of(engine).asText(column); }

QString openErrorText(const QString& table) {
  return QStringLiteral("打开") + table.trimmed() + QStringLiteral("表错误!");
}

QList<AddShortcut> addShortcuts() {
  const QString base = QString::fromLatin1(kDictionaryForm);
  // Dictionary entries all open kDictionaryForm, with the category as baseKind and the add
  // authority of their dictionary node.
  auto dict = [&](const char16_t* kind, int node, const char16_t* category) {
    return AddShortcut{QString::fromUtf16(kind), Auth::dictionaryOp(node, Auth::kAdd), base,
                       QString::fromUtf16(category)};
  };
  // Form entries name their own form class and leave baseKind empty.
  auto form = [](const char16_t* kind, const QString& code, const char* cls) {
    return AddShortcut{QString::fromUtf16(kind), code, QString::fromLatin1(cls), QString()};
  };
  using namespace Auth::Dict;
  // Built on the first call and kept; its order is the order in which addShortcut searches, so the
  // first entry with a kind word wins.
  static const QList<AddShortcut> all = {
      dict(u"民族", kEthnicGroup, u"民族信息"),
      dict(u"籍贯", kNativePlace, u"籍贯信息"),
      dict(u"车辆品牌", kBrand, u"车辆品牌"),
      dict(u"车辆型号", kModel, u"车辆型号"),
      dict(u"车辆类别", kVehicleType, u"车辆类型"),
      dict(u"油料品种", kFuel, u"油料品种"),
      // 维修类别 (node 07) has no shortcut.
      dict(u"保养类别", kMaintenanceKind, u"保养类别"),
      dict(u"违章类别", kViolationKind, u"违章类别"),
      dict(u"保险类别", kInsuranceKind, u"保险类别"),
      dict(u"费别", kFeeKind, u"费类信息"),
      dict(u"出车原因", kDispatchReason, u"出车原因"),
      dict(u"目的地", kDestination, u"目的地信息"),
      form(u"驾驶员", Auth::op(Auth::kDriverRecord, Auth::kAdd), "TfrmDriver"),
      form(u"职员", Auth::op(Auth::kCmdStaff, Auth::kAdd), "TfrmPerson"),
      form(u"部门信息", Auth::op(Auth::kCmdDepartments, Auth::kAdd), "TfrmDepartment"),
      form(u"往来单位", Auth::op(Auth::kCmdPartners, Auth::kAdd), "TfrmUnit"),
  };
  return all;
}

std::optional<AddShortcut> addShortcut(const QString& kind) {
  // An empty kind returns none before the search, so no entry is ever matched by an empty
  // GReferKind.
  if (kind.isEmpty()) return std::nullopt;
  // The kind word is compared exactly and case-sensitively.
  for (const AddShortcut& a : addShortcuts())
    if (a.kind == kind) return a;
  return std::nullopt;
}

}  // namespace GRefer
