// The authority code catalogue: the rows tAuth is seeded with, their tree
// shape, their names, the codes of the main window's commands, and the
// builders that call sites use.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtTest>

#include "core/authcatalogue.h"
#include "core/commandtable.h"

namespace {

// Collects every catalogue code, in catalogue order, as Latin-1 strings. The uniqueness, child and
// order tests below share it, so they all see the same sequence that Auth::catalogue() yields.
QStringList allCodes() {
  QStringList codes;
  for (const Auth::Entry& e : Auth::catalogue()) codes << QString::fromLatin1(e.code);
  return codes;
}

}  // namespace

// Each slot only reads Auth and CommandTable and writes no state, so no slot depends on another
// having run first.
class TestAuthCatalogue : public QObject {
  Q_OBJECT

 private slots:
  // --- rows -----------------------------------------------------------------
  void codesAreUniqueWithTheirParents() {
    const QStringList codes = allCodes();
    // Building a set from the list and comparing the sizes finds a repeated code: with one code
    // listed twice, the set is one smaller than the list.
    const QSet<QString> unique(codes.begin(), codes.end());
    QCOMPARE(unique.size(), codes.size());
    QVERIFY(!unique.contains(QString::fromLatin1(Auth::kRoot)));  // the tree root is no row
    for (const QString& c : codes) {
      // Two-digit codes are groups, whose parent is the root; the root is no row, so they are
      // skipped. Every longer code must find its parent among the rows.
      if (c.size() == 2) continue;
      QVERIFY2(unique.contains(Auth::parentOf(c)), qPrintable(c + " has no parent row"));
    }
  }

  // A row nothing tests exists only to hold children in the trees.
  void untestedRowsHaveChildren() {
    const QStringList codes = allCodes();
    for (const Auth::Entry& e : Auth::catalogue()) {
      if (e.tested) continue;
      const QString parent = QString::fromLatin1(e.code);
      // A direct child is exactly two digits longer and starts with the parent's code. For 02,
      // 0202 counts; a grandchild such as 020201 does not.
      const bool hasChild = std::any_of(codes.begin(), codes.end(), [&](const QString& c) {
        return c.size() == parent.size() + 2 && c.startsWith(parent);
      });
      QVERIFY2(hasChild, qPrintable(parent + " has no child"));
    }
  }

  // The main window tests every code of its command table, and each names
  // the command (or group) it guards.
  void commandCodesAreTestedRowsNamedAfterTheirCommand() {
    // Counting the codes that were checked makes an empty command table fail, instead of letting
    // both loops pass with nothing compared.
    int checked = 0;
    for (const CommandTable::Group& g : CommandTable::groups()) {
      if (g.hasCode()) {
        const Auth::Entry* e = Auth::find(g.codeText());
        QVERIFY2(e && e->tested, g.code);
        QCOMPARE(QString::fromUtf8(e->name), g.captionText());
        ++checked;
      }
      for (const CommandTable::Command& c : g.commands) {
        // A command can carry two codes, codeText and codeWhenChosenText. Empty ones are skipped,
        // and each present one must be a tested row named like the command's caption.
        for (const QString& code : {c.codeText(), c.codeWhenChosenText()}) {
          if (code.isEmpty()) continue;
          const Auth::Entry* e = Auth::find(code);
          QVERIFY2(e && e->tested, qPrintable(code));
          QCOMPARE(QString::fromUtf8(e->name), c.captionText());
          ++checked;
        }
      }
    }
    QVERIFY(checked > 0);
  }

  void codesHaveTwoToEightDigits() {
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString c = QString::fromLatin1(e.code);
      // Each level of the tree adds two digits, so only lengths 2, 4, 6 and 8 occur: group,
      // command, operation, and an operation under an operation node.
      QVERIFY2(c.size() == 2 || c.size() == 4 || c.size() == 6 || c.size() == 8, e.code);
      for (QChar ch : c) QVERIFY2(ch >= u'0' && ch <= u'9', e.code);
      // The first two digits pick the group, so 01 to 07 pass and a code starting with 08 or 00
      // fails.
      const int group = c.left(2).toInt();
      QVERIFY2(group >= 1 && group <= 7, e.code);  // the seven menu groups
    }
  }

  // Each row gives a code, whether it must be in the catalogue and, when present, whether it is
  // tested. Absent rows carry false for tested; spotChecks never reads it, because find returns
  // null for them.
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
    // Cost summary (report 12) and the vehicle report (01) have no 04 run operation, while income
    // (13) and monthly (16) do. reportAndDictionaryNumbersCoverTheCatalogue states the same rule
    // as r >= kIncome.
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
    // 00 is what parentOf gives for a group, but the root itself is not a row.
    QTest::newRow("root") << "00" << false << false;
  }
  void spotChecks() {
    QFETCH(QString, code);
    QFETCH(bool, present);
    QFETCH(bool, tested);
    const Auth::Entry* e = Auth::find(code);
    // find and contains are checked on the same code, so they cannot disagree about whether it is
    // present.
    QCOMPARE(e != nullptr, present);
    QCOMPARE(Auth::contains(code), present);
    if (e) {
      // find must return the row with exactly this code, not just some non-null entry.
      QCOMPARE(QString::fromLatin1(e->code), code);
      QCOMPARE(e->tested, tested);
    }
  }

  // --- tree shape -------------------------------------------------------------
  void parentOf_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parent");
    // parentOf drops the last two digits, and a two-digit code gives the root 00. This holds for
    // 07 too, although that group is untested.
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
    // Maps each code to its position, so that a parent's position can be compared with its
    // child's.
    for (int i = 0; i < codes.size(); ++i) index.insert(codes[i], i);
    for (int i = 0; i < codes.size(); ++i) {
      // Each code must sort strictly after the one before it. The rows are therefore in code order
      // and have no duplicates, and a parent, being a proper prefix of its child, already sorts
      // before it.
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
      // Only eight-digit codes are examined here; their six-digit parents are the nodes that may
      // hold children.
      if (c.size() != 8) continue;
      const QString node = Auth::parentOf(c);
      // Accepted parents are 010201, 010202, any dictionary node 0505xx, and 050601 to 050603. For
      // example, 05060302 has the parent 050603, whose last digit 3 lies in range.
      QVERIFY2(node.startsWith(QLatin1String("010201")) || node == QLatin1String("010202") ||
                   node.startsWith(QLatin1String("0505")) ||
                   (node.startsWith(QLatin1String("05060")) && node.back() >= u'1' && node.back() <= u'3'),
               e.code);
      // A node that holds operations must itself be untested.
      QVERIFY2(!Auth::find(node)->tested, e.code);
    }
  }

  // --- names ------------------------------------------------------------------
  void everyRowHasAChineseName() {
    for (const Auth::Entry& e : Auth::catalogue()) {
      const QString name = QString::fromUtf8(e.name);
      QVERIFY2(!name.isEmpty(), e.code);
      QVERIFY2(name == name.trimmed(), e.code);
      // fromUtf8 turns bytes that are not valid UTF-8 into U+FFFD, so this catches a name stored
      // in another encoding.
      QVERIFY2(!name.contains(QChar::ReplacementCharacter), e.code);
      // A name must hold at least one character of the CJK Unified Ideographs block, U+4E00 to
      // U+9FFF. A name of only ASCII letters and punctuation fails.
      const bool cjk = std::any_of(name.begin(), name.end(),
                                   [](QChar ch) { return ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF; });
      QVERIFY2(cjk, e.code);
      // nameOf must give each row's own name when looked up by its code.
      QCOMPARE(Auth::nameOf(QString::fromLatin1(e.code)), name);
    }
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
      // Only six-digit codes under group 04 are report operations; the four-digit ones are the
      // report commands that name them.
      if (c.size() != 6 || !c.startsWith(QLatin1String("04"))) continue;
      // The last two digits index the buttons: 01 print, 02 export, 03 design, 04 run. For 040401
      // the expected name is the name of 0404, a dash, then 打印. QList::value gives an empty string
      // for an index past the list.
      const QString expected = Auth::nameOf(c.left(4)) + u'-' + buttons.value(c.right(2).toInt() - 1);
      QCOMPARE(QString::fromUtf8(e.name), expected);
    }
    QCOMPARE(Auth::nameOf("040401"), QStringLiteral("车辆加油记录表-打印"));
    QCOMPARE(Auth::nameOf("041604"), QStringLiteral("车辆管理月报表-统计"));
    // Dictionary operations name their category.
    const QStringList verbs = {"添加", "修改", "删除"};
    // For category n, operations 1 to 3 are named with the verbs add, edit and delete followed by
    // the category name. For example, 05051201 is 添加 followed by the name of 050512.
    for (int n = 1; n <= Auth::Dict::kCount; ++n) {
      const QString category = Auth::nameOf(Auth::dictionaryNode(n));
      QVERIFY(!category.isEmpty());
      for (int o = 1; o <= 3; ++o) QCOMPARE(Auth::nameOf(Auth::dictionaryOp(n, o)), verbs[o - 1] + category);
    }
  }

  // --- look-up --------------------------------------------------------------
  void lookUpIsExact() {
    // find neither trims nor normalises. An empty string, a code too short, blanks on either side,
    // full-width digits or a trailing letter all miss.
    QVERIFY(!Auth::find(QString()));
    QVERIFY(!Auth::find(QStringLiteral("0")));
    QVERIFY(!Auth::find(QStringLiteral(" 0202")));
    QVERIFY(!Auth::find(QStringLiteral("0202 ")));
    QVERIFY(!Auth::find(QStringLiteral("２０２")));
    QVERIFY(!Auth::find(QStringLiteral("020201x")));
    // nameOf gives an empty string for a code that is no row.
    QCOMPARE(Auth::nameOf(QStringLiteral("041204")), QString());
    // Both end rows of the catalogue are probed as boundary cases of the look-up.
    QVERIFY(Auth::find(QStringLiteral("01")));    // first row
    QVERIFY(Auth::find(QStringLiteral("0704")));  // last row
    for (const Auth::Entry& e : Auth::catalogue()) {
      const Auth::Entry* f = Auth::find(QString::fromLatin1(e.code));
      // Every row must be found as itself: the returned row has the same code text.
      QVERIFY2(f && qstrcmp(f->code, e.code) == 0, e.code);
    }
  }

  void refusalMessage() {
    QCOMPARE(Auth::refusalText(), QString::fromUtf8("对不起，您无该项操作权限，请与管理员联系!"));
    // kRefusalTitle is held as UTF-16, so it is read with fromUtf16.
    QCOMPARE(QString::fromUtf16(Auth::kRefusalTitle), QStringLiteral("提示"));
  }

  // --- builders and constants ------------------------------------------------
  void builders_data() {
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("code");
    // op appends the operation number, two digits wide, to a code given as a char string or a
    // QString. Nesting op builds eight-digit codes: op(op(kCmdDrivers, 3), kEdit) gives 05060302.
    QTest::newRow("op char") << Auth::op("0202", 1) << "020201";
    QTest::newRow("op QString") << Auth::op(QStringLiteral("0204"), 6) << "020406";
    QTest::newRow("op nested") << Auth::op(Auth::op(Auth::kCmdDrivers, 3), Auth::kEdit) << "05060302";
    // Numbers above 9 also take two digits: op on the vehicle command with 10 gives 010210.
    QTest::newRow("op two digits") << Auth::op(Auth::kCmdVehicles, 10) << "010210";
    QTest::newRow("op add") << Auth::op(Auth::kCmdRefuelling, Auth::kAdd) << "020201";
    QTest::newRow("op delete") << Auth::op(Auth::kVehiclePhoto, Auth::kDelete) << "01020203";
    // reportCommand(n) is 04 followed by n in two digits, so kRefuelling gives 0404. reportOp then
    // appends the button number.
    QTest::newRow("report command") << Auth::reportCommand(Auth::Report::kRefuelling) << "0404";
    QTest::newRow("report print") << Auth::reportOp(Auth::Report::kRefuelling, Auth::kPrint) << "040401";
    QTest::newRow("report design") << Auth::reportOp(Auth::Report::kCostSummary, Auth::kDesign) << "041203";
    QTest::newRow("report run") << Auth::reportOp(Auth::Report::kMonthly, Auth::kRun) << "041604";
    // dictionaryNode(n) is 0505 followed by n, so kBrand gives 050503. dictionaryOp then appends
    // add, edit or delete.
    QTest::newRow("dictionary node") << Auth::dictionaryNode(Auth::Dict::kBrand) << "050503";
    QTest::newRow("dictionary add") << Auth::dictionaryOp(Auth::Dict::kDispatchReason, Auth::kAdd) << "05051201";
    QTest::newRow("dictionary delete") << Auth::dictionaryOp(Auth::Dict::kDestination, Auth::kDelete) << "05051303";
  }
  void builders() {
    QFETCH(QString, built);
    QFETCH(QString, code);
    QCOMPARE(built, code);
    // Every built code must also be a catalogue row, not just equal to the expected text.
    QVERIFY(Auth::contains(built));
  }

  void buildersOutOfRangeAreNotInTheCatalogue() {
    // For operation numbers 0, 100 and -1, whatever op builds must not be a catalogue row.
    QVERIFY(!Auth::contains(Auth::op("0202", 0)));
    QVERIFY(!Auth::contains(Auth::op("0202", 100)));
    QVERIFY(!Auth::contains(Auth::op("0202", -1)));
    QVERIFY(!Auth::contains(Auth::reportOp(Auth::Report::kCostSummary, Auth::kRun)));
    // One past the report count and one past the dictionary count build codes that the catalogue
    // does not hold.
    QVERIFY(!Auth::contains(Auth::reportCommand(Auth::Report::kCount + 1)));
    QVERIFY(!Auth::contains(Auth::dictionaryNode(Auth::Dict::kCount + 1)));
  }

  void reportAndDictionaryNumbersCoverTheCatalogue() {
    for (int r = 1; r <= Auth::Report::kCount; ++r) {
      QVERIFY(Auth::contains(Auth::reportCommand(r)));
      // Every report from 1 to kCount has print, export and design operations, and each is a
      // tested row.
      for (int o = Auth::kPrint; o <= Auth::kDesign; ++o) QVERIFY(Auth::find(Auth::reportOp(r, o))->tested);
      // The run operation exists exactly for the reports numbered kIncome and up.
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

  void vehiclePagesFollowTheTabOrder() {
    // The eight record pages of the vehicle form, in tab order. Page i must be op(kCmdVehicles, 3
    // + i), so trips is 010203 and insurance 010210.
    const QList<QPair<const char*, QString>> pages = {
        {Auth::kVehiclePageTrips, "出车记录"},      {Auth::kVehiclePageRefuelling, "加油记录"},
        {Auth::kVehiclePageRepairs, "维修记录"},    {Auth::kVehiclePageFees, "规费记录"},
        {Auth::kVehiclePageMaintenance, "保养记录"}, {Auth::kVehiclePageViolations, "违章记录"},
        {Auth::kVehiclePageInspections, "年检记录"}, {Auth::kVehiclePageInsurance, "保险记录"},
    };
    for (int i = 0; i < pages.size(); ++i) {
      QCOMPARE(QString::fromLatin1(pages[i].first), Auth::op(Auth::kCmdVehicles, 3 + i));
      // nameOf takes the const char* code directly and must give the page's tab caption.
      QCOMPARE(Auth::nameOf(pages[i].first), pages[i].second);
    }
  }
};

// QTEST_GUILESS_MAIN runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestAuthCatalogue)
#include "tst_authcatalogue.moc"
