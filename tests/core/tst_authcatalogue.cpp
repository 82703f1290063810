// The authority code catalogue: the rows tAuth is seeded with, their tree
// shape, their names, and the constants and builders that call sites use.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtTest>

#include "core/authcatalogue.h"

namespace {

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QStringList allCodes() {
  QStringList codes;
  for (const Auth::Entry& e : Auth::catalogue()) codes << QString::fromLatin1(e.code);
  return codes;
}

QSet<QString> codesWhere(bool tested) {
  QSet<QString> s;
  for (const Auth::Entry& e : Auth::catalogue())
    if (e.tested == tested) s.insert(QString::fromLatin1(e.code));
  return s;
}

// Every code some call site passes to CheckUserRight, written out form by
// form independently of the catalogue table.
QSet<QString> expectedTested() {
  QSet<QString> s;
  auto add = [&](const QString& c) { s.insert(c); };
  auto addEditDelete = [&](const QString& base) {
    for (int i = 1; i <= 3; ++i) add(base + two(i));
  };
  // Main window: groups and commands.
  for (const char* g : {"01", "02", "03", "04", "05"}) add(QString::fromLatin1(g));
  add("0101");
  add("0102");
  for (int i = 1; i <= 8; ++i) add("02" + two(i));
  add("0301");
  for (int i = 1; i <= 12; ++i) add("04" + two(i));
  for (int i = 1; i <= 6; ++i) add("05" + two(i));
  for (int i = 1; i <= 4; ++i) add("06" + two(i));
  for (int i = 1; i <= 4; ++i) add("07" + two(i));
  // Vehicle form: vehicle, photograph, record pages 03..10.
  addEditDelete("010201");
  addEditDelete("010202");
  for (int i = 3; i <= 10; ++i) add("0102" + two(i));
  // Daily record forms 0201..0210, dispatch 04..07, repair 04..06.
  for (int f = 1; f <= 10; ++f) addEditDelete("02" + two(f));
  for (int i = 4; i <= 7; ++i) add("0201" + two(i));
  for (int i = 4; i <= 6; ++i) add("0204" + two(i));
  // Reports: print, export, design; run for 13..16.
  for (int r = 1; r <= 16; ++r)
    for (int o = 1; o <= (r >= 13 ? 4 : 3); ++o) add("04" + two(r) + two(o));
  // Master data.
  addEditDelete("0501");
  addEditDelete("0502");
  addEditDelete("0503");
  add("050401");
  for (int n = 1; n <= 13; ++n) addEditDelete("0505" + two(n));
  addEditDelete("050601");
  addEditDelete("050602");
  addEditDelete("050603");
  add("050604");
  addEditDelete("0507");
  // System settings.
  addEditDelete("0601");
  add("060104");
  addEditDelete("0602");
  add("060204");
  add("060301");
  for (int i = 1; i <= 4; ++i) add("0604" + two(i));
  return s;
}

const QStringList kUntested = {
    "06",     "07",     "0209",   "0210",   "0413",   "0414",   "0415",
    "0416",   "0507",   "010201", "010202", "050601", "050602", "050603",
    "050501", "050502", "050503", "050504", "050505", "050506", "050507",
    "050508", "050509", "050510", "050511", "050512", "050513",
};

QString describe(const QSet<QString>& s) {
  QStringList l(s.begin(), s.end());
  l.sort();
  return l.join(QLatin1Char(' '));
}

}  // namespace

class TestAuthCatalogue : public QObject {
  Q_OBJECT

 private slots:
  // --- rows -----------------------------------------------------------------
  void rowsAreUniqueAndCounted() {
    const QStringList codes = allCodes();
    QCOMPARE(codes.size(), 247);
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 247);
    QCOMPARE(codesWhere(true).size(), 220);
    QCOMPARE(codesWhere(false).size(), 27);
    QVERIFY(!codes.contains(QStringLiteral("00")));  // the tree root is no row
  }

  void testedRowsAreExactlyTheCheckedCodes() {
    const QSet<QString> expected = expectedTested();
    QCOMPARE(expected.size(), 220);
    const QSet<QString> actual = codesWhere(true);
    QVERIFY2((expected - actual).isEmpty(), qPrintable("missing: " + describe(expected - actual)));
    QVERIFY2((actual - expected).isEmpty(), qPrintable("unexpected: " + describe(actual - expected)));
  }

  void untestedRowsAreOnlyGroupingParents() {
    const QSet<QString> expected(kUntested.begin(), kUntested.end());
    QCOMPARE(expected.size(), 27);
    const QSet<QString> actual = codesWhere(false);
    QVERIFY2((expected - actual).isEmpty(), qPrintable("missing: " + describe(expected - actual)));
    QVERIFY2((actual - expected).isEmpty(), qPrintable("unexpected: " + describe(actual - expected)));
    // Each exists only to hold children in the trees.
    const QStringList codes = allCodes();
    for (const QString& parent : kUntested) {
      const bool hasChild = std::any_of(codes.begin(), codes.end(), [&](const QString& c) {
        return c.size() == parent.size() + 2 && c.startsWith(parent);
      });
      QVERIFY2(hasChild, qPrintable(parent + " has no child"));
    }
  }

  void codesHaveTwoToEightDigits() {
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString c = QString::fromLatin1(e.code);
      QVERIFY2(c.size() == 2 || c.size() == 4 || c.size() == 6 || c.size() == 8, e.code);
      for (QChar ch : c) QVERIFY2(ch >= u'0' && ch <= u'9', e.code);
      const int group = c.left(2).toInt();
      QVERIFY2(group >= 1 && group <= 7, e.code);  // the seven menu groups
    }
  }

  void spotChecks_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("tested");
    QTest::newRow("dictionary dispatch reason add") << "05051201" << true << true;
    QTest::newRow("dictionary destination delete") << "05051303" << true << true;
    QTest::newRow("dictionary has 13 categories") << "050514" << false << false;
    QTest::newRow("dictionary no 14th add") << "05051401" << false << false;
    QTest::newRow("dictionary repair kind node") << "050507" << true << false;
    QTest::newRow("monthly report run") << "041604" << true << true;
    QTest::newRow("income report run") << "041304" << true << true;
    QTest::newRow("cost summary has no run") << "041204" << false << false;
    QTest::newRow("vehicle report has no run") << "040104" << false << false;
    QTest::newRow("income report command") << "0413" << true << false;
    QTest::newRow("no report 17") << "0417" << false << false;
    QTest::newRow("income form") << "0209" << true << false;
    QTest::newRow("income add") << "020901" << true << true;
    QTest::newRow("top-up delete") << "021003" << true << true;
    QTest::newRow("no daily form 11") << "0211" << false << false;
    QTest::newRow("dispatch print") << "020107" << true << true;
    QTest::newRow("no dispatch 08") << "020108" << false << false;
    QTest::newRow("repair pick-up clear") << "020406" << true << true;
    QTest::newRow("no repair 07") << "020407" << false << false;
    QTest::newRow("refuelling has no 04") << "020204" << false << false;
    QTest::newRow("vehicle repairs page") << "010205" << true << true;
    QTest::newRow("vehicle insurance page") << "010210" << true << true;
    QTest::newRow("no vehicle page 11") << "010211" << false << false;
    QTest::newRow("vehicle photo node") << "010202" << true << false;
    QTest::newRow("vehicle photo replace") << "01020202" << true << true;
    QTest::newRow("driver violations page") << "050604" << true << true;
    QTest::newRow("driver review node") << "050603" << true << false;
    QTest::newRow("driver review edit") << "05060302" << true << true;
    QTest::newRow("no driver 05") << "050605" << false << false;
    QTest::newRow("company save") << "050401" << true << true;
    QTest::newRow("company has no delete") << "050403" << false << false;
    QTest::newRow("fuel card edit") << "050702" << true << true;
    QTest::newRow("role rights") << "060104" << true << true;
    QTest::newRow("user rights") << "060204" << true << true;
    QTest::newRow("connection save") << "060301" << true << true;
    QTest::newRow("other options") << "060404" << true << true;
    QTest::newRow("no other 05") << "060405" << false << false;
    QTest::newRow("system group") << "06" << true << false;
    QTest::newRow("tools group") << "07" << true << false;
    QTest::newRow("data clear") << "0703" << true << true;
    QTest::newRow("import") << "0704" << true << true;
    QTest::newRow("no tools 05") << "0705" << false << false;
    QTest::newRow("reminder") << "0301" << true << true;
    QTest::newRow("no group 08") << "08" << false << false;
    QTest::newRow("root") << "00" << false << false;
  }
  void spotChecks() {
    QFETCH(QString, code);
    QFETCH(bool, present);
    QFETCH(bool, tested);
    const Auth::Entry* e = Auth::find(code);
    QCOMPARE(e != nullptr, present);
    QCOMPARE(Auth::contains(code), present);
    if (e) {
      QCOMPARE(QString::fromLatin1(e->code), code);
      QCOMPARE(e->tested, tested);
    }
  }

  // --- tree shape -------------------------------------------------------------
  void parentOf_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parent");
    QTest::newRow("group") << "01" << "00";
    QTest::newRow("untested group") << "07" << "00";
    QTest::newRow("command") << "0202" << "02";
    QTest::newRow("operation") << "020201" << "0202";
    QTest::newRow("dictionary operation") << "05051201" << "050512";
    QTest::newRow("vehicle operation") << "01020103" << "010201";
  }
  void parentOf() {
    QFETCH(QString, code);
    QFETCH(QString, parent);
    QCOMPARE(Auth::parentOf(code), parent);
  }

  void everyParentPrecedesItsChildren() {
    const QStringList codes = allCodes();
    QHash<QString, int> index;
    for (int i = 0; i < codes.size(); ++i) index.insert(codes[i], i);
    for (int i = 0; i < codes.size(); ++i) {
      if (i > 0) QVERIFY2(codes[i - 1] < codes[i], qPrintable(codes[i] + " out of code order"));
      const QString parent = Auth::parentOf(codes[i]);
      if (codes[i].size() == 2) {
        QCOMPARE(parent, QString::fromLatin1(Auth::kRoot));
        continue;
      }
      QVERIFY2(index.contains(parent), qPrintable(codes[i] + ": parent " + parent + " missing"));
      QVERIFY2(index.value(parent) < i, qPrintable(codes[i] + " precedes its parent"));
    }
  }

  void eightDigitCodesHangUnderOwnNodes() {
    // Only the vehicle's, the driver's and the dictionary's nodes have children.
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString c = QString::fromLatin1(e.code);
      if (c.size() != 8) continue;
      const QString node = Auth::parentOf(c);
      QVERIFY2(node.startsWith(QLatin1String("010201")) || node == QLatin1String("010202") ||
                   node.startsWith(QLatin1String("0505")) ||
                   (node.startsWith(QLatin1String("05060")) && node.back() >= u'1' && node.back() <= u'3'),
               e.code);
      QVERIFY2(!Auth::find(node)->tested, e.code);
    }
  }

  // --- names ------------------------------------------------------------------
  void everyRowHasAChineseName() {
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString name = QString::fromUtf8(e.name);
      QVERIFY2(!name.isEmpty(), e.code);
      QVERIFY2(name == name.trimmed(), e.code);
      QVERIFY2(!name.contains(QChar::ReplacementCharacter), e.code);
      const bool cjk = std::any_of(name.begin(), name.end(),
                                   [](QChar ch) { return ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF; });
      QVERIFY2(cjk, e.code);
      QCOMPARE(Auth::nameOf(QString::fromLatin1(e.code)), name);
    }
  }

  void mainWindowRowsCarryTheCommandCaptions() {
    const QList<QPair<QString, QString>> captions = {
        {"01", "车辆管理"},        {"0101", "车辆状态"},       {"0102", "车辆档案"},
        {"02", "日常处理"},        {"0201", "出车管理"},       {"0202", "加油管理"},
        {"0203", "规费管理"},      {"0204", "维修管理"},       {"0205", "保养管理"},
        {"0206", "违章处理"},      {"0207", "年检管理"},       {"0208", "保险管理"},
        {"0209", "收入管理"},      {"0210", "油卡充值"},       {"03", "自动提醒"},
        {"0301", "到期提醒"},      {"04", "报表管理"},         {"0401", "车辆档案表"},
        {"0402", "驾驶员档案表"},  {"0403", "车辆运行记录表"}, {"0404", "车辆加油记录表"},
        {"0405", "车辆规费记录表"}, {"0406", "车辆维修记录表"}, {"0407", "车辆保养记录表"},
        {"0408", "车辆违章记录表"}, {"0409", "车辆年检记录表"}, {"0410", "车辆保险记录表"},
        {"0411", "车辆费用明细表"}, {"0412", "车辆费用统计表"}, {"0413", "车辆收入记录表"},
        {"0414", "油卡充值记录表"}, {"0415", "车辆部门统计表"}, {"0416", "车辆管理月报表"},
        {"05", "基础设置"},        {"0501", "部门信息"},       {"0502", "职员信息"},
        {"0503", "往来单位"},      {"0504", "公司信息"},       {"0505", "系统字典"},
        {"0506", "驾驶员档案"},    {"0507", "加油卡档案"},     {"06", "系统设置"},
        {"0601", "角色管理"},      {"0602", "用户管理"},       {"0603", "连接参数"},
        {"0604", "其它参数"},      {"07", "辅助功能"},         {"0701", "数据备份"},
        {"0702", "数据恢复"},      {"0703", "数据维护"},       {"0704", "数据导入"},
    };
    for (const auto& [code, caption] : captions) QCOMPARE(Auth::nameOf(code), caption);
    // Every two- and four-digit row is one of them.
    int shortRows = 0;
    for (const Auth::Entry& e : Auth::catalogue()) shortRows += qstrlen(e.code) <= 4 ? 1 : 0;
    QCOMPARE(shortRows, captions.size());
  }

  void operationNamesFollowTheirForm() {
    QCOMPARE(Auth::nameOf("020201"), QStringLiteral("添加加油记录"));
    QCOMPARE(Auth::nameOf("020203"), QStringLiteral("删除加油记录"));
    QCOMPARE(Auth::nameOf("05051201"), QStringLiteral("添加出车原因"));
    QCOMPARE(Auth::nameOf("050512"), QStringLiteral("出车原因"));
    QCOMPARE(Auth::nameOf("010205"), QStringLiteral("维修记录"));
    QCOMPARE(Auth::nameOf("060403"), QStringLiteral("保存备份设置"));
    // Report operations: "<report>-<button>".
    const QStringList buttons = {"打印", "导出", "设计", "统计"};
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString c = QString::fromLatin1(e.code);
      if (c.size() != 6 || !c.startsWith(QLatin1String("04"))) continue;
      const QString expected = Auth::nameOf(c.left(4)) + u'-' + buttons.value(c.right(2).toInt() - 1);
      QCOMPARE(QString::fromUtf8(e.name), expected);
    }
    QCOMPARE(Auth::nameOf("040401"), QStringLiteral("车辆加油记录表-打印"));
    QCOMPARE(Auth::nameOf("041604"), QStringLiteral("车辆管理月报表-统计"));
    // Dictionary operations name their category.
    const QStringList verbs = {"添加", "修改", "删除"};
    for (int n = 1; n <= Auth::Dict::kCount; ++n) {
      const QString category = Auth::nameOf(Auth::dictionaryNode(n));
      QVERIFY(!category.isEmpty());
      for (int o = 1; o <= 3; ++o) QCOMPARE(Auth::nameOf(Auth::dictionaryOp(n, o)), verbs[o - 1] + category);
    }
  }

  // --- look-up --------------------------------------------------------------
  void lookUpIsExact() {
    QVERIFY(!Auth::find(QString()));
    QVERIFY(!Auth::find(QStringLiteral("0")));
    QVERIFY(!Auth::find(QStringLiteral(" 0202")));
    QVERIFY(!Auth::find(QStringLiteral("0202 ")));
    QVERIFY(!Auth::find(QStringLiteral("２０２")));
    QVERIFY(!Auth::find(QStringLiteral("020201x")));
    QCOMPARE(Auth::nameOf(QStringLiteral("041204")), QString());
    QVERIFY(Auth::find(QStringLiteral("01")));    // first row
    QVERIFY(Auth::find(QStringLiteral("0704")));  // last row
    for (const Auth::Entry& e : Auth::catalogue()) {
      const Auth::Entry* f = Auth::find(QString::fromLatin1(e.code));
      QVERIFY2(f && qstrcmp(f->code, e.code) == 0, e.code);
    }
  }

  void refusalMessage() {
    QCOMPARE(Auth::refusalText(), QString::fromUtf8("对不起，您无该项操作权限，请与管理员联系!"));
    QCOMPARE(QString::fromUtf16(Auth::kRefusalTitle), QStringLiteral("提示"));
  }

  // --- builders and constants ------------------------------------------------
  void builders_data() {
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("code");
    QTest::newRow("op char") << Auth::op("0202", 1) << "020201";
    QTest::newRow("op QString") << Auth::op(QStringLiteral("0204"), 6) << "020406";
    QTest::newRow("op nested") << Auth::op(Auth::op(Auth::kCmdDrivers, 3), Auth::kEdit) << "05060302";
    QTest::newRow("op two digits") << Auth::op(Auth::kCmdVehicles, 10) << "010210";
    QTest::newRow("op add") << Auth::op(Auth::kCmdRefuelling, Auth::kAdd) << "020201";
    QTest::newRow("op delete") << Auth::op(Auth::kVehiclePhoto, Auth::kDelete) << "01020203";
    QTest::newRow("report command") << Auth::reportCommand(Auth::Report::kRefuelling) << "0404";
    QTest::newRow("report print") << Auth::reportOp(Auth::Report::kRefuelling, Auth::kPrint) << "040401";
    QTest::newRow("report design") << Auth::reportOp(Auth::Report::kCostSummary, Auth::kDesign) << "041203";
    QTest::newRow("report run") << Auth::reportOp(Auth::Report::kMonthly, Auth::kRun) << "041604";
    QTest::newRow("dictionary node") << Auth::dictionaryNode(Auth::Dict::kBrand) << "050503";
    QTest::newRow("dictionary add") << Auth::dictionaryOp(Auth::Dict::kDispatchReason, Auth::kAdd) << "05051201";
    QTest::newRow("dictionary delete") << Auth::dictionaryOp(Auth::Dict::kDestination, Auth::kDelete) << "05051303";
  }
  void builders() {
    QFETCH(QString, built);
    QFETCH(QString, code);
    QCOMPARE(built, code);
    QVERIFY(Auth::contains(built));
  }

  void buildersOutOfRangeAreNotInTheCatalogue() {
    QVERIFY(!Auth::contains(Auth::op("0202", 0)));
    QVERIFY(!Auth::contains(Auth::op("0202", 100)));
    QVERIFY(!Auth::contains(Auth::op("0202", -1)));
    QVERIFY(!Auth::contains(Auth::reportOp(Auth::Report::kCostSummary, Auth::kRun)));
    QVERIFY(!Auth::contains(Auth::reportCommand(Auth::Report::kCount + 1)));
    QVERIFY(!Auth::contains(Auth::dictionaryNode(Auth::Dict::kCount + 1)));
  }

  void reportAndDictionaryNumbersCoverTheCatalogue() {
    for (int r = 1; r <= Auth::Report::kCount; ++r) {
      QVERIFY(Auth::contains(Auth::reportCommand(r)));
      for (int o = Auth::kPrint; o <= Auth::kDesign; ++o) QVERIFY(Auth::find(Auth::reportOp(r, o))->tested);
      QCOMPARE(Auth::contains(Auth::reportOp(r, Auth::kRun)), r >= Auth::Report::kIncome);
    }
    for (int n = 1; n <= Auth::Dict::kCount; ++n)
      for (int o = Auth::kAdd; o <= Auth::kDelete; ++o) QVERIFY(Auth::find(Auth::dictionaryOp(n, o))->tested);
    QCOMPARE(Auth::nameOf(Auth::dictionaryNode(Auth::Dict::kEthnicGroup)), QStringLiteral("民族信息"));
    QCOMPARE(Auth::nameOf(Auth::dictionaryNode(Auth::Dict::kRepairKind)), QStringLiteral("维修类别"));
    QCOMPARE(Auth::nameOf(Auth::dictionaryNode(Auth::Dict::kDestination)), QStringLiteral("目的地信息"));
    QCOMPARE(Auth::nameOf(Auth::reportCommand(Auth::Report::kTrips)), QStringLiteral("车辆运行记录表"));
    QCOMPARE(Auth::nameOf(Auth::reportCommand(Auth::Report::kCostDetail)), QStringLiteral("车辆费用明细表"));
    QCOMPARE(Auth::nameOf(Auth::reportCommand(Auth::Report::kDepartments)), QStringLiteral("车辆部门统计表"));
  }

  void namedConstants_data() {
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("tested");
    auto row = [](const char* tag, const char* constant, const char* code, bool tested) {
      QTest::newRow(tag) << QString::fromLatin1(constant) << QString::fromLatin1(code) << tested;
    };
    row("kGroupVehicles", Auth::kGroupVehicles, "01", true);
    row("kGroupDaily", Auth::kGroupDaily, "02", true);
    row("kGroupReminders", Auth::kGroupReminders, "03", true);
    row("kGroupReports", Auth::kGroupReports, "04", true);
    row("kGroupMasterData", Auth::kGroupMasterData, "05", true);
    row("kGroupSystem", Auth::kGroupSystem, "06", false);
    row("kGroupTools", Auth::kGroupTools, "07", false);
    row("kCmdVehicleStatus", Auth::kCmdVehicleStatus, "0101", true);
    row("kCmdVehicles", Auth::kCmdVehicles, "0102", true);
    row("kCmdDispatch", Auth::kCmdDispatch, "0201", true);
    row("kCmdRefuelling", Auth::kCmdRefuelling, "0202", true);
    row("kCmdFees", Auth::kCmdFees, "0203", true);
    row("kCmdRepairs", Auth::kCmdRepairs, "0204", true);
    row("kCmdMaintenance", Auth::kCmdMaintenance, "0205", true);
    row("kCmdViolations", Auth::kCmdViolations, "0206", true);
    row("kCmdInspections", Auth::kCmdInspections, "0207", true);
    row("kCmdInsurance", Auth::kCmdInsurance, "0208", true);
    row("kCmdIncome", Auth::kCmdIncome, "0209", false);
    row("kCmdCardTopUp", Auth::kCmdCardTopUp, "0210", false);
    row("kCmdReminder", Auth::kCmdReminder, "0301", true);
    row("kCmdReportVehicles", Auth::kCmdReportVehicles, "0401", true);
    row("kCmdReportDrivers", Auth::kCmdReportDrivers, "0402", true);
    row("kCmdReportTrips", Auth::kCmdReportTrips, "0403", true);
    row("kCmdReportRefuelling", Auth::kCmdReportRefuelling, "0404", true);
    row("kCmdReportFees", Auth::kCmdReportFees, "0405", true);
    row("kCmdReportRepairs", Auth::kCmdReportRepairs, "0406", true);
    row("kCmdReportMaintenance", Auth::kCmdReportMaintenance, "0407", true);
    row("kCmdReportViolations", Auth::kCmdReportViolations, "0408", true);
    row("kCmdReportInspections", Auth::kCmdReportInspections, "0409", true);
    row("kCmdReportInsurance", Auth::kCmdReportInsurance, "0410", true);
    row("kCmdReportCostDetail", Auth::kCmdReportCostDetail, "0411", true);
    row("kCmdReportCostSummary", Auth::kCmdReportCostSummary, "0412", true);
    row("kCmdReportIncome", Auth::kCmdReportIncome, "0413", false);
    row("kCmdReportCardTopUp", Auth::kCmdReportCardTopUp, "0414", false);
    row("kCmdReportDepartments", Auth::kCmdReportDepartments, "0415", false);
    row("kCmdReportMonthly", Auth::kCmdReportMonthly, "0416", false);
    row("kCmdDepartments", Auth::kCmdDepartments, "0501", true);
    row("kCmdStaff", Auth::kCmdStaff, "0502", true);
    row("kCmdPartners", Auth::kCmdPartners, "0503", true);
    row("kCmdCompany", Auth::kCmdCompany, "0504", true);
    row("kCmdDictionary", Auth::kCmdDictionary, "0505", true);
    row("kCmdDrivers", Auth::kCmdDrivers, "0506", true);
    row("kCmdFuelCards", Auth::kCmdFuelCards, "0507", false);
    row("kCmdRoles", Auth::kCmdRoles, "0601", true);
    row("kCmdUsers", Auth::kCmdUsers, "0602", true);
    row("kCmdConnection", Auth::kCmdConnection, "0603", true);
    row("kCmdOptions", Auth::kCmdOptions, "0604", true);
    row("kCmdBackup", Auth::kCmdBackup, "0701", true);
    row("kCmdRestore", Auth::kCmdRestore, "0702", true);
    row("kCmdDataClear", Auth::kCmdDataClear, "0703", true);
    row("kCmdImport", Auth::kCmdImport, "0704", true);
    row("kVehicleRecord", Auth::kVehicleRecord, "010201", false);
    row("kVehiclePhoto", Auth::kVehiclePhoto, "010202", false);
    row("kVehiclePageTrips", Auth::kVehiclePageTrips, "010203", true);
    row("kVehiclePageRefuelling", Auth::kVehiclePageRefuelling, "010204", true);
    row("kVehiclePageRepairs", Auth::kVehiclePageRepairs, "010205", true);
    row("kVehiclePageFees", Auth::kVehiclePageFees, "010206", true);
    row("kVehiclePageMaintenance", Auth::kVehiclePageMaintenance, "010207", true);
    row("kVehiclePageViolations", Auth::kVehiclePageViolations, "010208", true);
    row("kVehiclePageInspections", Auth::kVehiclePageInspections, "010209", true);
    row("kVehiclePageInsurance", Auth::kVehiclePageInsurance, "010210", true);
    row("kDispatchReturn", Auth::kDispatchReturn, "020104", true);
    row("kDispatchReturnEdit", Auth::kDispatchReturnEdit, "020105", true);
    row("kDispatchReturnClear", Auth::kDispatchReturnClear, "020106", true);
    row("kDispatchPrint", Auth::kDispatchPrint, "020107", true);
    row("kRepairPickUp", Auth::kRepairPickUp, "020404", true);
    row("kRepairPickUpEdit", Auth::kRepairPickUpEdit, "020405", true);
    row("kRepairPickUpClear", Auth::kRepairPickUpClear, "020406", true);
    row("kCompanySave", Auth::kCompanySave, "050401", true);
    row("kDriverRecord", Auth::kDriverRecord, "050601", false);
    row("kDriverPhoto", Auth::kDriverPhoto, "050602", false);
    row("kDriverReview", Auth::kDriverReview, "050603", false);
    row("kDriverPageViolations", Auth::kDriverPageViolations, "050604", true);
    row("kRoleSaveRights", Auth::kRoleSaveRights, "060104", true);
    row("kUserSaveRights", Auth::kUserSaveRights, "060204", true);
    row("kSaveConnection", Auth::kSaveConnection, "060301", true);
    row("kSaveRefresh", Auth::kSaveRefresh, "060401", true);
    row("kSaveReminder", Auth::kSaveReminder, "060402", true);
    row("kSaveBackupPath", Auth::kSaveBackupPath, "060403", true);
    row("kSaveOptions", Auth::kSaveOptions, "060404", true);
  }
  void namedConstants() {
    QFETCH(QString, constant);
    QFETCH(QString, code);
    QFETCH(bool, tested);
    QCOMPARE(constant, code);
    const Auth::Entry* e = Auth::find(constant);
    QVERIFY(e);
    QCOMPARE(e->tested, tested);
  }

  void vehiclePagesFollowTheTabOrder() {
    const QList<QPair<const char*, QString>> pages = {
        {Auth::kVehiclePageTrips, "出车记录"},      {Auth::kVehiclePageRefuelling, "加油记录"},
        {Auth::kVehiclePageRepairs, "维修记录"},    {Auth::kVehiclePageFees, "规费记录"},
        {Auth::kVehiclePageMaintenance, "保养记录"}, {Auth::kVehiclePageViolations, "违章记录"},
        {Auth::kVehiclePageInspections, "年检记录"}, {Auth::kVehiclePageInsurance, "保险记录"},
    };
    for (int i = 0; i < pages.size(); ++i) {
      QCOMPARE(QString::fromLatin1(pages[i].first), Auth::op(Auth::kCmdVehicles, 3 + i));
      QCOMPARE(Auth::nameOf(pages[i].first), pages[i].second);
    }
  }
};

QTEST_GUILESS_MAIN(TestAuthCatalogue)
#include "tst_authcatalogue.moc"
