// The main window: the two command bars built from the command table, their
// enabling by the user's authority codes, the dispatch of every command to
// its form, the docked status board, the reminder on the first activation,
// the exit question, the status bar, and the about box.
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include "core/authcatalogue.h"
#include "core/session.h"
#include "database/sql.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "platform/launcher.h"
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "core/dm.h"
#include "shell/commandforms.h"
#include "shell/frmabout.h"
#include "shell/frmmain.h"
#include "fixtures.h"
#include "statementcounter.h"
#include "testdb.h"

namespace {

// The refusal shown when a command whose code is tested only when chosen is picked without that
// code. withoutItsCodeNoCommandRuns expects it once per route (menu, side bar, RunCommand), so
// three times, and testedWhenChosen expects it once.
const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");

// Stands in for every form the main window opens. Its properties start
// non-empty so a test sees whether the window cleared them.
class DummyForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString SelectedCarID MEMBER selectedCarID)
  Q_PROPERTY(QString BaseKind MEMBER baseKind)
 public:
  DummyForm(const QString& cls, QWidget* owner, bool frameless)
      : QDialog(owner), formClass(cls), selectedCarID(QStringLiteral("7")), baseKind(QStringLiteral("05")) {
    // OR-ing into the current flags keeps the dialog's own window type and adds only the
    // borderless hint.
    if (frameless) setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // alive is raised here and lowered in the destructor; tests compare it before and after a
    // command to see that a modal form was freed and that exactly one docked board is left.
    ++alive;
  }
  ~DummyForm() override { --alive; }
  // Each of these methods only appends its name to calls, so the hook can compare the exact order
  // in which a preparation ran them.
  void Enable_false() { calls << QStringLiteral("Enable_false"); }
  void loadCard() { calls << QStringLiteral("loadCard"); }
  // With empty arguments the two overloads record "ShowData[]" and "ShowData[|]", which is how the
  // dispatch data tells the one-argument preparation (FuelCards) from the two-argument one
  // (CardTopUp).
  void ShowData(const QString& a) { calls << QStringLiteral("ShowData[%1]").arg(a); }
  void ShowData(const QString& a, const QString& b) { calls << QStringLiteral("ShowData[%1|%2]").arg(a, b); }
  void datalink() { calls << QStringLiteral("datalink"); }

  QString formClass;
  // Reached through the Q_PROPERTY above, so the window can set it by property name without
  // knowing this class; an empty value at the hook means the window cleared it.
  QString selectedCarID;
  QString baseKind;
  QStringList calls;
  static int alive;
};
// Shared by every test and never reset, so tests use only differences in this count.
int DummyForm::alive = 0;

// What the modal hook saw of each opened form.
struct Opened {
  QString formClass;
  QString selectedCarID;
  QString baseKind;
  QStringList calls;
  // Read from the window flags when the hook runs, that is, after the window has set the form up
  // but before any modal loop.
  bool frameless = false;
  // The owner the window gave the form; dispatch tests expect the main window itself.
  QWidget* parent = nullptr;
};

// Each name must be the form class of some command in CommandTable, or initTestCase fails naming
// it.
const char* const kDummyClasses[] = {
    "TfrmCardStatus", "TfrmCar",        "TfrmCCDJ",       "TfrmJYGL",      "TfrmGFGL",       "TfrmWXDJ",
    "TfrmBYGL",       "TfrmWZGL",       "TfrmNJGL",       "TfrmBXGL",      "TFrmInMoney",    "TFrmCardCZ",
    "TfrmMRTX",       "TfrmCarQuery",   "TfrmDriverQuery", "TfrmCLCCQuery", "TfrmJYQuery",   "TfrmGFQuery",
    "TfrmWXQuery",    "TfrmBYQuery",    "TfrmWZQuery",    "TfrmNJQuery",   "TfrmBXQuery",    "TFrmInQuery",
    "TFrmJYKCZQuery", "TfrmFYMXQuery",  "TfrmFYTJQuery",  "TFrmDeptQuery", "TfrmDepartment", "TfrmPerson",
    "TfrmUnit",       "TfrmCompany",    "TfrmBase",       "TFrmJYK",       "TfrmDriver",     "TfrmRole",
    "TfrmUser",       "TfrmChangePWD",  "TfrmConnectSet", "TfrmOther",     "TFrmData",       "TFrmDataClear",
};

// A user who is a disabled administrator (so no administrator rights) with
// codes from a role and one direct grant.
void addRestrictedUser(const QStringList& roleCodes, const QStringList& userCodes) {
  // A row with used 0 and admin 1; the window must then treat the user by codes alone, as the
  // enabling tests expect.
  QVERIFY(Fixture::addUser(
      {.code = "u1", .name = "调度员", .pinyin = "DDY", .password = QString(), .used = 0, .admin = 1}));
  // One role, 0001, joins the user; codes granted to it with kToRole and to the user with kToUser
  // let the tests check that both sources count.
  QVERIFY(Fixture::addRole("0001", "调度"));
  QVERIFY(Fixture::addUserToRole("u1", "0001"));
  for (const QString& c : roleCodes) QVERIFY(Fixture::grant("0001", c, Fixture::kToRole));
  for (const QString& c : userCodes) QVERIFY(Fixture::grant("u1", c, Fixture::kToUser));
  // The user code carries a trailing blank; the restricted tests pass only if the window still
  // finds this user's grants under it.
  TestSession().CurUserCode = QStringLiteral("u1 ");
  TestSession().CurUserName = QStringLiteral("调度员");
}

// The texts of the bar's top-level actions in order, including the exit action, which has no menu.
QStringList menuBarCaptions(TfrmMain& w) {
  QStringList out;
  for (QAction* a : w.menuBar()->actions()) out << a->text();
  return out;
}

// A menu's entries, "-" for a separator.
QStringList menuEntries(TfrmMain& w, const QString& menuName) {
  QStringList out;
  // findChild searches the whole tree by object name; a missing menu yields a one-entry sentinel
  // so QCOMPARE prints a readable mismatch instead of dereferencing null.
  auto* m = w.findChild<QMenu*>(menuName);
  if (!m) return {QStringLiteral("<no menu>")};
  for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

QStringList sideBarEntries(TfrmMain& w, const QString& pageName) {
  QStringList out;
  auto* page = w.findChild<QWidget*>(pageName);
  if (!page) return {QStringLiteral("<no page>")};
  // Only buttons placed directly on the page count, in child order; anything nested deeper is
  // ignored.
  for (QToolButton* b : page->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) out << b->text();
  return out;
}

}  // namespace

// Each test builds its own TfrmMain over a database set up in init; init swaps modal loops,
// program ending and the form table for recorders, and cleanup puts every hook back so nothing
// leaks into the next test.
class TestFrmMain : public QObject {
  Q_OBJECT

 public slots:
  // A public slot because QDesktopServices::setUrlHandler calls it by the name "openUrl" with a
  // QUrl; aboutBox uses it to catch the link instead of starting a browser.
  void openUrl(const QUrl& url) { urls_ << url; }

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void menuBarLayout_data();
  void menuBarLayout();
  void sideBarLayout_data();
  void sideBarLayout();
  void statusBarAndClock();

  void enablingByAuthority_data();
  void enablingByAuthority();
  void enablingStopsClosedWhenCompanyQueryFails();
  void enablingReadsTheCodesInOneStatement();

  void commandCodesAreCatalogued();
  void withoutItsCodeNoCommandRuns_data();
  void withoutItsCodeNoCommandRuns();
  void builtInFormsMatchTheirCommands();

  void dispatchOpensFormPrepared_data();
  void dispatchOpensFormPrepared();
  void sideBarAndMenuOpenTheSameForm();
  void unknownOrUnavailableFormOpensNothing();
  void testedWhenChosen_data();
  void testedWhenChosen();
  void dockingTwiceLeavesOneBoard();
  void calculatorAndNotepad_data();
  void calculatorAndNotepad();

  void exitQuestion_data();
  void exitQuestion();
  void reminderOnFirstActivationOnly_data();
  void reminderOnFirstActivationOnly();

  void aboutBox();

 private:
  // Creates the database before each test and removes it after; the Db() calls in the tests use
  // this connection.
  TestDb db_;
  // What the commands open in this test: the built-in table with a stand-in
  // for every form of kDummyClasses (TFrmYbb is left to the registry).
  CommandForms::Table forms_;
  // One entry per form the modal hook intercepted, in the order they were opened.
  QList<Opened> opened_;
  // Links handed to openUrl during aboutBox.
  QList<QUrl> urls_;
  // How many times the program ender ran; each exit case expects 0 or 1.
  int ended_ = 0;
};

// Runs once: the table built here is reused by every test and handed to each window through
// setFormTable in init.
void TestFrmMain::initTestCase() {
  forms_ = CommandForms::builtIn();
  // The monthly report stands for a form the program leaves to the registry.
  forms_.remove(QStringLiteral("ReportMonthly"));
  for (const char* cls : kDummyClasses) {
    const QString name = QString::fromLatin1(cls);
    const CommandTable::Command* command = nullptr;
    // A linear search over every group; if two commands shared a class the last one would win.
    for (const CommandTable::Group& g : CommandTable::groups())
      for (const CommandTable::Command& c : g.commands)
        if (c.formClassText() == name) command = &c;
    // On failure the unmatched class name is printed.
    QVERIFY2(command, cls);
    CommandForms::Entry e;
    e.create = [name](QWidget* owner, Session&) -> QDialog* {
      return new DummyForm(name, owner, name == QLatin1String("TfrmMRTX"));
    };
    // insert replaces the built-in entry for this id, dropping its preparation too; the prepare
    // steps below restore what the typed entries do.
    forms_.insert(command->idText(), e);
  }
  // Preparations as the commands' typed entries make them.
  auto prepared = [](void (*steps)(DummyForm&)) {
    return [steps](QDialog* d) { steps(*static_cast<DummyForm*>(d)); };
  };
  // Two empty strings make the record "ShowData[|]", expected in the 油卡充值 dispatch row.
  forms_["CardTopUp"].prepare = prepared([](DummyForm& f) {
    f.Enable_false();
    f.loadCard();
    f.ShowData({}, {});
  });
  // One empty string records "ShowData[]", expected in the 加油卡档案 row.
  forms_["FuelCards"].prepare = prepared([](DummyForm& f) {
    f.Enable_false();
    f.loadCard();
    f.ShowData({});
  });
  // Records "datalink", expected in the 车辆部门统计表 row.
  forms_["ReportDepartments"].prepare = prepared([](DummyForm& f) { f.datalink(); });
  // A preparation runs after the window's own: the vehicle is already cleared.
  forms_["Refuelling"].prepare = [](QDialog* d) {
    auto* f = static_cast<DummyForm*>(d);
    f->calls << QStringLiteral("car[%1]").arg(f->selectedCarID);
  };
}

// Runs before each test: a fresh database, the hub edition and the administrator's session, so
// rows and tests start from the same state.
void TestFrmMain::init() {
  QVERIFY(db_.setUp());
  Edition::set(Edition::Kind::Hub);
  TestSession().CurUserCode = QStringLiteral("Admin");
  TestSession().CurUserName = QStringLiteral("系统管理员");
  opened_.clear();
  urls_.clear();
  ended_ = 0;
  // Stands in for every modal loop: copies what a test needs to check, reports Accepted and shows
  // nothing, so no test blocks.
  Modal::setHook([this](QDialog* d) {
    Opened o;
    if (auto* f = qobject_cast<DummyForm*>(d)) {
      o.formClass = f->formClass;
      o.selectedCarID = f->selectedCarID;
      o.baseKind = f->baseKind;
      o.calls = f->calls;
    } else {
      // A real form, such as the about box, is identified by its meta-object class name; its
      // properties and calls are left empty.
      o.formClass = QString::fromLatin1(d->metaObject()->className());
    }
    o.frameless = d->windowFlags().testFlag(Qt::FramelessWindowHint);
    o.parent = d->parentWidget();
    opened_ << o;
    return int(QDialog::Accepted);
  });
  // Counts instead of quitting the test program.
  TfrmMain::setProgramEnder([this] { ++ended_; });
  // Points the window at this object's table; cleanup passes nullptr again before the test object
  // goes away.
  TfrmMain::setFormTable(&forms_);
}

// Every global hook set by init or by a test is cleared here; Clock::set({}) drops the fixed time.
void TestFrmMain::cleanup() {
  Modal::setHook({});
  TfrmMain::setProgramEnder({});
  TfrmMain::setFormTable(nullptr);
  Launcher::setStarter({});
  Edition::set(Edition::Kind::Hub);
  Clock::set({});
  db_.tearDown();
}

// ---- layout ---------------------------------------------------------------------

void TestFrmMain::menuBarLayout_data() {
  // Each layout test runs once per edition.
  QTest::addColumn<bool>("desk");
  QTest::newRow("carrowhub") << false;
  QTest::newRow("carrowdesk") << true;
}

void TestFrmMain::menuBarLayout() {
  QFETCH(bool, desk);
  // The edition is global and read when the window is built, so it must be set before constructing
  // TfrmMain.
  Edition::set(desk ? Edition::Kind::Desk : Edition::Kind::Hub);
  TfrmMain w(TestSession());
  QCOMPARE(menuBarCaptions(w), (QStringList{"车辆管理", "日常处理", "自动提醒", "报表管理", "基础设置", "系统设置",
                                            "辅助功能", "帮助系统", "退出系统"}));
  // 退出系统 sits directly on the bar.
  QAction* exit = w.menuBar()->actions().last();
  // Exit is a plain action on the bar, not a submenu.
  QVERIFY(exit->menu() == nullptr);
  QCOMPARE(exit->objectName(), QStringLiteral("actExit"));

  QCOMPARE(menuEntries(w, "mnuVehicles"), (QStringList{"车辆状态", "车辆档案"}));
  QCOMPARE(menuEntries(w, "mnuDaily"), (QStringList{"出车管理", "加油管理", "规费管理", "维修管理", "保养管理",
                                                    "违章处理", "年检管理", "保险管理", "收入管理", "油卡充值"}));
  QCOMPARE(menuEntries(w, "mnuReminders"), QStringList{"到期提醒"});
  // Separators sit at indexes 2, 13 and 16 of this list.
  QStringList reports{"车辆档案表",     "驾驶员档案表",   "-",
                      "车辆运行记录表", "车辆加油记录表", "车辆规费记录表",
                      "车辆维修记录表", "车辆保养记录表", "车辆违章记录表",
                      "车辆年检记录表", "车辆保险记录表", "车辆收入记录表",
                      "油卡充值记录表", "-",              "车辆费用明细表",
                      "车辆费用统计表", "-",              "车辆部门统计表",
                      "车辆管理月报表"};
  QStringList tools{"计算器", "记事本", "-", "数据导入", "数据维护", "-", "数据备份", "数据恢复"};
  if (desk) {
    // Index 16 is the third separator, just after 车辆费用统计表; the desk edition keeps 车辆部门统计表 but not
    // that separator.
    reports.removeAt(16);  // no separator before 车辆部门统计表
    // Index 2 is the separator between 记事本 and 数据导入.
    tools.removeAt(2);     // nor before 数据导入
  }
  QCOMPARE(menuEntries(w, "mnuReports"), reports);
  QCOMPARE(menuEntries(w, "mnuMasterData"),
           (QStringList{"部门信息", "职员信息", "-", "往来单位", "公司信息", "-", "系统字典", "加油卡档案",
                        "驾驶员档案"}));
  QCOMPARE(menuEntries(w, "mnuSystem"),
           (QStringList{"角色管理", "用户管理", "-", "修改密码", "-", "连接参数", "其它参数"}));
  QCOMPARE(menuEntries(w, "mnuTools"), tools);
  QCOMPARE(menuEntries(w, "mnuHelp"), QStringList{"关于软件"});

  // Every action is named after its command, with the caption as text.
  const struct {
    const char* name;
    const char* caption;
  } named[] = {{"actVehicleStatus", "车辆状态"}, {"actRefuelling", "加油管理"}, {"actReminder", "到期提醒"},
               {"actReportMonthly", "车辆管理月报表"}, {"actDictionary", "系统字典"}, {"actChangePassword", "修改密码"},
               {"actBackup", "数据备份"}, {"actRestore", "数据恢复"}, {"actAbout", "关于软件"}};
  // Each named action must exist and show its caption, so a lookup by command name reaches the
  // right action.
  for (const auto& n : named) {
    auto* a = w.findChild<QAction*>(QLatin1String(n.name));
    QVERIFY2(a, n.name);
    QCOMPARE(a->text(), QString::fromUtf8(n.caption));
  }
}

void TestFrmMain::sideBarLayout_data() {
  QTest::addColumn<bool>("desk");
  QTest::newRow("carrowhub") << false;
  QTest::newRow("carrowdesk") << true;
}

void TestFrmMain::sideBarLayout() {
  QFETCH(bool, desk);
  Edition::set(desk ? Edition::Kind::Desk : Edition::Kind::Hub);
  TfrmMain w(TestSession());
  // The side bar is the tool box named RzGroupBar1; each page title is the menu caption with "◆ "
  // in front.
  auto* bar = w.findChild<QToolBox*>(QStringLiteral("RzGroupBar1"));
  QVERIFY(bar);
  QStringList groups;
  for (int i = 0; i < bar->count(); ++i) groups << bar->itemText(i);
  QCOMPARE(groups, (QStringList{"◆ 车辆管理", "◆ 日常处理", "◆ 自动提醒", "◆ 报表管理", "◆ 基础设置", "◆ 系统设置",
                                "◆ 辅助功能", "◆ 帮助系统", "◆ 退出系统"}));
  QStringList reports{"车辆档案表",     "驾驶员档案表",   "车辆运行记录表", "车辆加油记录表",
                      "车辆规费记录表", "车辆维修记录表", "车辆保养记录表", "车辆违章记录表",
                      "车辆年检记录表", "车辆保险记录表", "车辆收入记录表", "油卡充值记录表",
                      "车辆费用明细表", "车辆部门统计表", "车辆费用统计表", "车辆管理月报表"};
  QStringList tools{"计算器", "记事本", "数据备份", "数据恢复", "数据导入", "数据维护"};
  // The desk edition drops these buttons from the side bar; the menu bar still has them, as
  // checked below.
  if (desk) {
    reports.removeAll(QStringLiteral("车辆部门统计表"));
    tools.removeAll(QStringLiteral("数据导入"));
    tools.removeAll(QStringLiteral("数据维护"));
  }
  QCOMPARE(sideBarEntries(w, "grpVehicles"), (QStringList{"车辆状态", "车辆档案"}));
  QCOMPARE(sideBarEntries(w, "grpDaily"), (QStringList{"出车管理", "加油管理", "规费管理", "维修管理", "保养管理",
                                                       "违章处理", "年检管理", "保险管理", "收入管理", "油卡充值"}));
  QCOMPARE(sideBarEntries(w, "grpReminders"), QStringList{"到期提醒"});
  QCOMPARE(sideBarEntries(w, "grpReports"), reports);
  QCOMPARE(sideBarEntries(w, "grpMasterData"), (QStringList{"部门信息", "职员信息", "往来单位", "公司信息", "系统字典",
                                                            "加油卡档案", "驾驶员档案"}));
  QCOMPARE(sideBarEntries(w, "grpSystem"), (QStringList{"角色管理", "用户管理", "修改密码", "连接参数", "其它参数"}));
  QCOMPARE(sideBarEntries(w, "grpTools"), tools);
  QCOMPARE(sideBarEntries(w, "grpHelp"), QStringList{"关于软件"});
  QCOMPARE(sideBarEntries(w, "grpExit"), QStringList{"退出系统"});
  // The department report button exists only in the hub edition.
  QCOMPARE(w.findChild<QToolButton*>(QStringLiteral("btnReportDepartments")) != nullptr, !desk);
  // The menu bar keeps them in both programs.
  QVERIFY(w.findChild<QAction*>(QStringLiteral("actReportDepartments")));
  QVERIFY(w.findChild<QAction*>(QStringLiteral("actDataClear")));
  QVERIFY(w.findChild<QLabel*>(QStringLiteral("Image1")));
  QVERIFY(w.findChild<QWidget*>(QStringLiteral("RzPanel1")));
  QVERIFY(w.findChild<QLabel*>(QStringLiteral("Image2")));
}

void TestFrmMain::statusBarAndClock() {
  // A fixed clock makes the panel texts predictable.
  Clock::set(QDateTime(QDate(2024, 5, 12), QTime(8, 5, 40)));  // a Sunday
  // The company name is stored with blanks around it: the status panel shows it trimmed while the
  // session keeps the stored text.
  QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('16','01',?)"),
                   {QStringLiteral(" 蓝鹊运输公司 ")}));
  TfrmMain w(TestSession());
  w.setCaptionAndMaker(QStringLiteral("某公司车辆管理系统  3.05"), QStringLiteral(" 软件开发商：蓝鹊软件"));
  QCOMPARE(w.windowTitle(), QStringLiteral("某公司车辆管理系统  3.05"));
  auto* bar = w.findChild<QStatusBar*>(QStringLiteral("dxStatusBar1"));
  QVERIFY(bar);
  // Panel 1 may grow past its width so the clock text fits, so only a lower bound is checked for
  // it.
  const int widths[5] = {140, 160, 80, 270, 250};
  QLabel* panel[5];
  for (int i = 0; i < 5; ++i) {
    panel[i] = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
    QVERIFY(panel[i]);
    if (i == 1)
      QVERIFY(panel[i]->width() >= widths[i]);  // at least, and wide enough for the clock
    else
      QCOMPARE(panel[i]->width(), widths[i]);
  }
  QVERIFY(panel[2]->alignment().testFlag(Qt::AlignHCenter));
  // Before FormShow the weekday panel holds the bare day name; FormShow adds a leading blank, as
  // the later check shows.
  QCOMPARE(panel[2]->text(), QStringLiteral("星期日"));
  QCOMPARE(panel[4]->text(), QStringLiteral(" 软件开发商：蓝鹊软件"));

  w.FormShow();
  QCOMPARE(panel[0]->text(), QStringLiteral(" 操作员：系统管理员"));
  QCOMPARE(panel[1]->text(), QStringLiteral(" 系统时间：2024-05-12 08:05"));
  // The formatted clock text must fit the panel's content area.
  QVERIFY(panel[1]->fontMetrics().horizontalAdvance(panel[1]->text()) <= panel[1]->contentsRect().width());
  QCOMPARE(panel[2]->text(), QStringLiteral(" 星期日"));
  QCOMPARE(panel[3]->text(), QStringLiteral(" 使用单位：蓝鹊运输公司"));
  QCOMPARE(TestSession().UseUnitName, QStringLiteral(" 蓝鹊运输公司 "));

  auto* timer = w.findChild<QTimer*>(QStringLiteral("Timer1"));
  QVERIFY(timer);
  // 60000 ms, one tick a minute.
  QCOMPARE(timer->interval(), 60000);
  QVERIFY(timer->isActive());
  Clock::set(QDateTime(QDate(2024, 5, 13), QTime(0, 1, 0)));  // Monday
  // Emits the timer's signal at once instead of waiting a minute; only the clock panel changes.
  QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
  QCOMPARE(panel[1]->text(), QStringLiteral(" 系统时间：2024-05-13 00:01"));
  QCOMPARE(panel[2]->text(), QStringLiteral(" 星期日"));  // the weekday is set only when shown

  // No company row: empty name.
  QVERIFY(db::exec(Db(), QStringLiteral("DELETE FROM tBase WHERE cCCode='16'")));
  // A second FormShow reads the weekday and the company again: the panel is then empty and so is
  // UseUnitName.
  w.FormShow();
  QCOMPARE(panel[3]->text(), QStringLiteral(" 使用单位："));
  QCOMPARE(TestSession().UseUnitName, QString());
  QCOMPARE(panel[2]->text(), QStringLiteral(" 星期一"));
  // A missing company row shows no message, unlike the failed query in
  // enablingStopsClosedWhenCompanyQueryFails.
  QVERIFY(Dlg::shownTexts().isEmpty());
}

// ---- enabling ---------------------------------------------------------------------

void TestFrmMain::enablingByAuthority_data() {
  QTest::addColumn<bool>("admin");
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("menuOn");
  QTest::addColumn<bool>("sideOn");
  // The restricted user holds through the role: 0101 (not 01), 02, 0202,
  // 0601, 0701; directly: 0404 (not 04).
  const struct {
    const char* id;
    bool menuOn;
    bool sideOn;
  } restricted[] = {
      {"VehicleStatus", false, true},   // command held, group missing
      {"Vehicles", false, false},
      {"Dispatch", false, false},       // group held, command not
      {"Refuelling", true, true},
      {"Income", true, true},           // no code
      {"CardTopUp", true, true},
      {"Reminder", false, false},
      {"ReportRefuelling", false, true},  // direct grant, group missing
      {"ReportVehicles", false, false},
      {"ReportIncome", true, true},
      {"ReportCardTopUp", true, true},
      {"ReportDepartments", true, true},
      {"ReportMonthly", true, true},
      {"Departments", false, false},
      {"FuelCards", true, true},
      {"Roles", true, true},            // group without code
      {"Users", false, false},
      {"ChangePassword", true, true},
      {"Connection", false, false},
      {"Calculator", true, true},
      {"Notepad", true, true},
      {"Import", true, true},           // tested only when chosen
      {"DataClear", true, true},
      {"Backup", true, true},
      {"Restore", false, false},
      {"About", true, true},
      {"Exit", true, true},
  };
  // A menu entry needs both its group's and its own code, a side bar button only its own:
  // VehicleStatus holds 0101 without 01, so the menu is off and the button on; ReportRefuelling
  // holds 0404 directly without 04, likewise.
  for (const auto& r : restricted)
    QTest::addRow("restricted %s", r.id) << false << QString::fromLatin1(r.id) << r.menuOn << r.sideOn;
  // The administrator sees every command enabled, coded or not.
  for (const char* id : {"VehicleStatus", "Dispatch", "Reminder", "ReportCostSummary", "Drivers", "Options",
                         "Restore", "Income", "Exit"})
    QTest::addRow("admin %s", id) << true << QString::fromLatin1(id) << true << true;
}

void TestFrmMain::enablingByAuthority() {
  QFETCH(bool, admin);
  QFETCH(QString, id);
  QFETCH(bool, menuOn);
  QFETCH(bool, sideOn);
  if (!admin)
    addRestrictedUser({"0101", "02", "0202", "0601", "0701"}, {"0404"});
  TfrmMain w(TestSession());
  QAction* a = w.commandAction(id);
  QVERIFY(a);
  QCOMPARE(a->objectName(), QStringLiteral("act") + id);
  // Commands with a code start disabled in the constructor; only FormShow opens them.
  if (QString::fromLatin1("VehicleStatus Vehicles Dispatch Refuelling Reminder ReportRefuelling ReportVehicles "
                          "Departments Roles Users Connection Backup Restore ReportCostSummary Drivers Options")
          .split(' ')
          .contains(id))
    QVERIFY2(!a->isEnabled(), "a coded command is closed before the codes are tested");
  w.FormShow();
  QCOMPARE(a->isEnabled(), menuOn);
  QToolButton* b = w.sideBarButton(id);
  QVERIFY(b);
  QCOMPARE(b->objectName(), QStringLiteral("btn") + id);
  QCOMPARE(b->isEnabled(), sideOn);
  QVERIFY(Dlg::shownTexts().isEmpty());

  // The groups: those with a code follow it, the others stay open.
  const QHash<QString, bool> groups =
      admin ? QHash<QString, bool>{{"mnuVehicles", true}, {"mnuDaily", true}, {"mnuReminders", true},
                                   {"mnuReports", true},  {"mnuMasterData", true}, {"mnuSystem", true},
                                   {"mnuTools", true},    {"mnuHelp", true}}
            : QHash<QString, bool>{{"mnuVehicles", false}, {"mnuDaily", true}, {"mnuReminders", false},
                                   {"mnuReports", false},  {"mnuMasterData", false}, {"mnuSystem", true},
                                   {"mnuTools", true},     {"mnuHelp", true}};
  // mnuDaily opens for the restricted user through 02; mnuVehicles, mnuReminders, mnuReports and
  // mnuMasterData stay closed, while the last three listed stay open in both cases.
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
    auto* m = w.findChild<QMenu*>(it.key());
    QVERIFY2(m, qPrintable(it.key()));
    QVERIFY2(m->menuAction()->isEnabled() == it.value(), qPrintable(it.key()));
  }
}

void TestFrmMain::enablingStopsClosedWhenCompanyQueryFails() {
  // Without tBase the company query fails during FormShow.
  QVERIFY(TestDb::dropTable(QStringLiteral("tBase")));
  TfrmMain w(TestSession());
  w.FormShow();
  QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("打开基础表错误!")});
  QCOMPARE(Dlg::shown().first().caption, QStringLiteral("提示"));
  // Authority must not fail open: the administrator's coded commands stay closed.
  int coded = 0;
  for (const CommandTable::Group& g : CommandTable::groups()) {
    if (g.hasCode()) QVERIFY(!w.findChild<QMenu*>(g.menuName())->menuAction()->isEnabled());
    for (const CommandTable::Command& c : g.commands) {
      QAction* a = w.commandAction(QLatin1String(c.id));
      QToolButton* b = w.sideBarButton(QLatin1String(c.id));
      QVERIFY(a && b);
      QVERIFY2(a->isEnabled() == !c.hasCode(), c.id);
      QVERIFY2(b->isEnabled() == !c.hasCode(), c.id);
      coded += c.hasCode() ? 1 : 0;
    }
  }
  // Pins how many commands carry a code, so a change to the table must be reflected here.
  QCOMPARE(coded, 35);
  // The operator panel is still filled although the query failed.
  QCOMPARE(w.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral(" 操作员：系统管理员"));
}

// Every code the window tests, at showing or when chosen, is one the
// catalogue knows and the database was seeded with: otherwise no grant
// could ever open the command.
void TestFrmMain::commandCodesAreCatalogued() {
  QSet<QString> seeded;
  QSqlQuery q(Db());
  // The seeded codes are read from tAuth and trimmed, so padding in the stored column does not
  // break the comparison.
  QVERIFY(db::run(q, QStringLiteral("SELECT cACode FROM tAuth")));
  while (q.next()) seeded.insert(q.value(0).toString().trimmed());
  QStringList codes;
  for (const CommandTable::Group& g : CommandTable::groups()) {
    if (g.hasCode()) codes << g.codeText();
    for (const CommandTable::Command& c : g.commands) {
      if (c.hasCode()) codes << c.codeText();
      if (c.hasCodeWhenChosen()) codes << c.codeWhenChosenText();
    }
  }
  // Guards against passing with an empty list.
  QVERIFY(!codes.isEmpty());
  for (const QString& code : codes) {
    QVERIFY2(Auth::contains(code), qPrintable(code));
    QVERIFY2(seeded.contains(code), qPrintable(code));
  }
}

// A user who holds every seeded code but one cannot run the command that
// needs it, through the menu bar, the side bar or RunCommand.
void TestFrmMain::withoutItsCodeNoCommandRuns_data() {
  // One row per code a command needs, whether tested at showing or when chosen, named by id and
  // code.
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("missing");
  for (const CommandTable::Group& g : CommandTable::groups())
    for (const CommandTable::Command& c : g.commands) {
      if (c.hasCode()) QTest::addRow("%s without %s", c.id, c.code) << c.idText() << c.codeText();
      if (c.hasCodeWhenChosen())
        QTest::addRow("%s without %s", c.id, c.codeWhenChosen) << c.idText() << c.codeWhenChosenText();
    }
}

void TestFrmMain::withoutItsCodeNoCommandRuns() {
  QFETCH(QString, id);
  QFETCH(QString, missing);
  const CommandTable::Command* c = CommandTable::findById(id);
  QVERIFY(c);
  QStringList all;
  QSqlQuery q(Db());
  QVERIFY(db::run(q, QStringLiteral("SELECT cACode FROM tAuth")));
  while (q.next()) all << q.value(0).toString().trimmed();
  // Releases the query before the fixtures write through the same connection.
  q.finish();
  all.removeAll(missing);
  addRestrictedUser(all, {});
  // Any program the calculator or notepad commands would start is reported as started, so those
  // commands never run a real program.
  Launcher::setStarter([](const QString&) { return true; });
  TfrmMain w(TestSession());
  w.FormShow();
  // Drops any message from showing, so only messages caused by the three routes below are counted.
  Dlg::clearShown();
  w.commandAction(id)->trigger();
  if (QToolButton* b = w.sideBarButton(id)) b->click();
  // RunCommand returns false when it runs nothing.
  QVERIFY(!w.RunCommand(c->captionText()));
  QVERIFY(opened_.isEmpty());
  // No status board docked either, so 车辆状态 was refused as well.
  QVERIFY(!w.statusBoard());
  QCOMPARE(ended_, 0);
  // Tested when chosen: refused with the message each time it is chosen.
  const QStringList refusals = c->hasCodeWhenChosen() ? QStringList(3, kRefusal) : QStringList();
  QCOMPARE(Dlg::shownTexts(), refusals);
}

// Each typed entry belongs to a command and makes that command's form.
void TestFrmMain::builtInFormsMatchTheirCommands() {
  const CommandForms::Table& table = CommandForms::builtIn();
  QVERIFY(!table.isEmpty());
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    const CommandTable::Command* c = CommandTable::findById(it.key());
    QVERIFY2(c, qPrintable(it.key()));
    QVERIFY2(it->create, qPrintable(it.key()));
    // Made with no owner and freed by unique_ptr at the end of each loop pass.
    std::unique_ptr<QDialog> form(it->create(nullptr, TestSession()));
    QVERIFY2(form, qPrintable(it.key()));
    // The typed entry must make the same class the command table names for that id.
    QCOMPARE(QString::fromLatin1(form->metaObject()->className()), c->formClassText());
  }
}

// Showing the window reads the company name and, in one statement, every
// code the user holds: not one statement per command.
void TestFrmMain::enablingReadsTheCodesInOneStatement() {
  addRestrictedUser({"0101", "02", "0202"}, {"0404"});
  TfrmMain w(TestSession());
  // Started after the window is built, so only the statements of FormShow are counted.
  const StatementCounter counter(Db());
  // The counter works only on SQLite; on other drivers the test is skipped.
  if (!counter.active()) QSKIP("counted on SQLite");
  w.FormShow();
  // Two statements: the company name and every code the user holds.
  QCOMPARE(counter.count(), 2);
  QVERIFY(w.commandAction(QStringLiteral("Refuelling"))->isEnabled());
}

// ---- dispatch -----------------------------------------------------------------------

void TestFrmMain::dispatchOpensFormPrepared_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("formClass");
  QTest::addColumn<QString>("selectedCarID");
  QTest::addColumn<QString>("baseKind");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<bool>("frameless");
  const QStringList none;
  const QString kept = QStringLiteral("7");
  const QString cleared;
  const struct {
    const char* caption;
    const char* cls;
    bool clearsVehicle;
  } plain[] = {
      {"车辆档案", "TfrmCar", false},          {"出车管理", "TfrmCCDJ", false},
      {"加油管理", "TfrmJYGL", true},          {"规费管理", "TfrmGFGL", true},
      {"维修管理", "TfrmWXDJ", true},          {"保养管理", "TfrmBYGL", true},
      {"违章处理", "TfrmWZGL", true},          {"年检管理", "TfrmNJGL", true},
      {"保险管理", "TfrmBXGL", true},          {"收入管理", "TFrmInMoney", false},
      {"车辆档案表", "TfrmCarQuery", false},   {"驾驶员档案表", "TfrmDriverQuery", false},
      {"车辆运行记录表", "TfrmCLCCQuery", false}, {"车辆加油记录表", "TfrmJYQuery", false},
      {"车辆规费记录表", "TfrmGFQuery", false}, {"车辆维修记录表", "TfrmWXQuery", false},
      {"车辆保养记录表", "TfrmBYQuery", false}, {"车辆违章记录表", "TfrmWZQuery", false},
      {"车辆年检记录表", "TfrmNJQuery", false}, {"车辆保险记录表", "TfrmBXQuery", false},
      {"车辆收入记录表", "TFrmInQuery", false}, {"油卡充值记录表", "TFrmJYKCZQuery", false},
      {"车辆费用明细表", "TfrmFYMXQuery", false}, {"车辆费用统计表", "TfrmFYTJQuery", false},
      {"车辆管理月报表", "TFrmYbb", false},    {"部门信息", "TfrmDepartment", false},
      {"职员信息", "TfrmPerson", false},       {"往来单位", "TfrmUnit", false},
      {"公司信息", "TfrmCompany", false},      {"驾驶员档案", "TfrmDriver", false},
      {"角色管理", "TfrmRole", false},         {"用户管理", "TfrmUser", false},
      {"修改密码", "TfrmChangePWD", false},    {"连接参数", "TfrmConnectSet", false},
      {"其它参数", "TfrmOther", false},        {"数据导入", "TFrmData", false},
      {"数据维护", "TFrmDataClear", false},
  };
  // Rows marked clearsVehicle expect an empty SelectedCarID; TfrmJYGL alone expects the "car[]"
  // record of the Refuelling preparation.
  for (const auto& p : plain)
    QTest::newRow(p.caption) << QString::fromUtf8(p.caption) << QString::fromLatin1(p.cls)
                             << (p.clearsVehicle ? cleared : kept) << QStringLiteral("05")
                             << (QByteArray(p.cls) == "TfrmJYGL" ? QStringList{"car[]"} : none) << false;
  // The dictionary clears the base kind but keeps the vehicle.
  QTest::newRow("系统字典") << QStringLiteral("系统字典") << QStringLiteral("TfrmBase") << kept << cleared << none
                            << false;
  QTest::newRow("油卡充值") << QStringLiteral("油卡充值") << QStringLiteral("TFrmCardCZ") << kept
                            << QStringLiteral("05")
                            << QStringList{"Enable_false", "loadCard", "ShowData[|]"} << false;
  QTest::newRow("加油卡档案") << QStringLiteral("加油卡档案") << QStringLiteral("TFrmJYK") << kept
                              << QStringLiteral("05") << QStringList{"Enable_false", "loadCard", "ShowData[]"}
                              << false;
  QTest::newRow("车辆部门统计表") << QStringLiteral("车辆部门统计表") << QStringLiteral("TFrmDeptQuery") << kept
                                  << QStringLiteral("05") << QStringList{"datalink"} << false;
  // From the menu the reminder gets a single-line border.
  QTest::newRow("到期提醒") << QStringLiteral("到期提醒") << QStringLiteral("TfrmMRTX") << kept
                            << QStringLiteral("05") << none << false;
  // The real about box; the empty property values are not compared for it.
  QTest::newRow("关于软件") << QStringLiteral("关于软件") << QStringLiteral("TfrmAbout") << QString() << QString()
                            << none << false;
}

void TestFrmMain::dispatchOpensFormPrepared() {
  QFETCH(QString, caption);
  QFETCH(QString, formClass);
  QFETCH(QString, selectedCarID);
  QFETCH(QString, baseKind);
  QFETCH(QStringList, calls);
  QFETCH(bool, frameless);
  // Only this row needs the registry, since initTestCase removed ReportMonthly from the table.
  if (formClass == QLatin1String("TFrmYbb"))
    Commands::registerForm(formClass, [](QWidget* o, Session&) -> QDialog* { return new DummyForm("TFrmYbb", o, false); });
  TfrmMain w(TestSession());
  w.FormShow();
  // Taken after FormShow, so only forms made by the command affect the count.
  const int before = DummyForm::alive;
  QVERIFY(w.RunCommand(caption));
  QCOMPARE(opened_.size(), 1);
  const Opened& o = opened_.first();
  QCOMPARE(o.formClass, formClass);
  if (formClass != QLatin1String("TfrmAbout")) {
    QCOMPARE(o.selectedCarID, selectedCarID);
    QCOMPARE(o.baseKind, baseKind);
    QCOMPARE(o.calls, calls);
  }
  QCOMPARE(o.frameless, frameless);
  // Every dispatched form is owned by the main window.
  QCOMPARE(o.parent, static_cast<QWidget*>(&w));
  QCOMPARE(DummyForm::alive, before);  // freed after its modal loop
  QVERIFY(Dlg::shownTexts().isEmpty());
}

// Menu and side bar must reach the same entry, including its preparation, so the second TfrmJYGL
// also finds its vehicle cleared.
void TestFrmMain::sideBarAndMenuOpenTheSameForm() {
  TfrmMain w(TestSession());
  w.FormShow();
  w.commandAction(QStringLiteral("Refuelling"))->trigger();
  w.sideBarButton(QStringLiteral("Refuelling"))->click();
  w.sideBarButton(QStringLiteral("Dictionary"))->click();
  QCOMPARE(opened_.size(), 3);
  QCOMPARE(opened_[0].formClass, QStringLiteral("TfrmJYGL"));
  QCOMPARE(opened_[1].formClass, QStringLiteral("TfrmJYGL"));
  QCOMPARE(opened_[1].selectedCarID, QString());
  QCOMPARE(opened_[2].formClass, QStringLiteral("TfrmBase"));
  QCOMPARE(opened_[2].baseKind, QString());
  // The reference picker reaches the main window through instance().
  QCOMPARE(TfrmMain::instance(), &w);
}

void TestFrmMain::unknownOrUnavailableFormOpensNothing() {
  // A registered class whose form cannot be made stands for a form not built in.
  Commands::registerForm(QStringLiteral("TFrmYbb"), [](QWidget*, Session&) -> QDialog* { return nullptr; });
  TfrmMain w(TestSession());
  w.FormShow();
  // RunCommand returns false both when the form cannot be made and when no command has the
  // caption.
  QVERIFY(!w.RunCommand(QStringLiteral("车辆管理月报表")));
  QVERIFY(!w.RunCommand(QStringLiteral("没有这个命令")));
  QVERIFY(opened_.isEmpty());
  QVERIFY(Dlg::shownTexts().isEmpty());
  // The caption with blanks around it still matches 驾驶员档案.
  QVERIFY(w.RunCommand(QStringLiteral(" 驾驶员档案 ")));
  QCOMPARE(opened_.size(), 1);
}

// 数据维护 needs 0703 and 数据导入 needs 0704; each is refused when the user holds only the other's code.
void TestFrmMain::testedWhenChosen_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("grant");  // code granted to the user
  QTest::addColumn<QString>("formClass");  // empty: refused
  QTest::newRow("数据维护 refused") << QStringLiteral("数据维护") << QString() << QString();
  QTest::newRow("数据维护 granted") << QStringLiteral("数据维护") << QStringLiteral("0703")
                                    << QStringLiteral("TFrmDataClear");
  QTest::newRow("数据维护 with 0704 only") << QStringLiteral("数据维护") << QStringLiteral("0704") << QString();
  QTest::newRow("数据导入 refused") << QStringLiteral("数据导入") << QString() << QString();
  QTest::newRow("数据导入 granted") << QStringLiteral("数据导入") << QStringLiteral("0704")
                                    << QStringLiteral("TFrmData");
  QTest::newRow("数据导入 with 0703 only") << QStringLiteral("数据导入") << QStringLiteral("0703") << QString();
}

void TestFrmMain::testedWhenChosen() {
  QFETCH(QString, caption);
  QFETCH(QString, grant);
  QFETCH(QString, formClass);
  // No role codes; the user holds only the direct grant, or nothing when it is empty.
  addRestrictedUser({}, grant.isEmpty() ? QStringList{} : QStringList{grant});
  TfrmMain w(TestSession());
  w.FormShow();
  // Always enabled in the bars: the code is tested when chosen.
  QVERIFY(w.commandAction(QLatin1String(caption == QStringLiteral("数据维护") ? "DataClear" : "Import"))->isEnabled());
  // RunCommand returns true only when the form opened.
  QCOMPARE(w.RunCommand(caption), !formClass.isEmpty());
  if (!formClass.isEmpty()) {
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_[0].formClass, formClass);
    QCOMPARE(opened_[0].parent, static_cast<QWidget*>(&w));
    QVERIFY(Dlg::shownTexts().isEmpty());
  } else {
    QVERIFY(opened_.isEmpty());
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    QCOMPARE(Dlg::shown().first().caption, QStringLiteral("提示"));
  }
}

// The status board is docked into RzPanel1 without a modal loop, and asking for it again replaces
// the old one.
void TestFrmMain::dockingTwiceLeavesOneBoard() {
  TfrmMain w(TestSession());
  w.FormShow();
  auto* panel = w.findChild<QWidget*>(QStringLiteral("RzPanel1"));
  QVERIFY(panel);
  const int before = DummyForm::alive;
  QVERIFY(w.RunCommand(QStringLiteral("车辆状态")));
  // A QPointer becomes null once its object is deleted, which the check after the second request
  // relies on.
  QPointer<QDialog> first = w.statusBoard();
  QVERIFY(first);
  QCOMPARE(first->parentWidget(), panel);
  QVERIFY(!first->isWindow());
  QVERIFY(panel->layout()->indexOf(first) >= 0);
  QVERIFY(first->isVisibleTo(panel));

  w.sideBarButton(QStringLiteral("VehicleStatus"))->click();
  // The old board must be deleted at once, not later through the event loop.
  QVERIFY2(first.isNull(), "the first board is freed at once");
  QVERIFY(w.statusBoard());
  QCOMPARE(panel->findChildren<DummyForm*>().size(), 1);
  QCOMPARE(DummyForm::alive, before + 1);
  QVERIFY2(opened_.isEmpty(), "the board runs without a modal loop");

  // A board that frees itself leaves no dangling pointer.
  delete w.statusBoard();
  QVERIFY(!w.statusBoard());
  QVERIFY(w.RunCommand(QStringLiteral("车辆状态")));
  QCOMPARE(panel->findChildren<DummyForm*>().size(), 1);
}

void TestFrmMain::calculatorAndNotepad_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("installed");
  QTest::addColumn<QString>("message");
  // Each case runs with a PATH holding at most one program with the given name.
  QTest::newRow("calculator missing") << QStringLiteral("计算器") << QString()
                                      << QStringLiteral("未找到可用的计算器程序!");
  QTest::newRow("calculator installed") << QStringLiteral("计算器") << QStringLiteral("galculator") << QString();
  QTest::newRow("text editor missing") << QStringLiteral("记事本") << QString()
                                       << QStringLiteral("未找到可用的记事本程序!");
  QTest::newRow("text editor installed") << QStringLiteral("记事本") << QStringLiteral("mousepad") << QString();
}

void TestFrmMain::calculatorAndNotepad() {
  QFETCH(QString, caption);
  QFETCH(QString, installed);
  QFETCH(QString, message);
  // The folder and the fake program in it are removed when the test returns.
  QTemporaryDir bin;
  if (!installed.isEmpty()) {
    // A one-line shell script, readable and executable by its owner, is enough for a PATH search
    // to find it.
    QFile f(bin.filePath(installed));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  const QByteArray oldPath = qgetenv("PATH");
  // PATH holds only the temporary folder, so only the fake program can be found.
  qputenv("PATH", QFile::encodeName(bin.path()));
  QStringList started;
  Launcher::setStarter([&](const QString& program) {
    started << program;
    return true;
  });
  TfrmMain w(TestSession());
  w.FormShow();
  const bool ran = w.RunCommand(caption);
  // PATH is put back before any check, since a failing QVERIFY returns at once.
  qputenv("PATH", oldPath);
  // The command counts as run even when no program is found; a message is shown instead.
  QVERIFY(ran);
  if (installed.isEmpty()) {
    QVERIFY(started.isEmpty());
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
  } else {
    // The starter gets the full path found on PATH.
    QCOMPARE(started, QStringList{bin.filePath(installed)});
    QVERIFY(Dlg::shownTexts().isEmpty());
  }
  QVERIFY(opened_.isEmpty());
}

// ---- exit and activation ------------------------------------------------------------

void TestFrmMain::exitQuestion_data() {
  // how is "command", "side" or "close"; yes is the answer queued for the question.
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("yes");
  QTest::newRow("退出系统, No") << QStringLiteral("command") << false;
  QTest::newRow("退出系统, Yes") << QStringLiteral("command") << true;
  QTest::newRow("side bar, Yes") << QStringLiteral("side") << true;
  QTest::newRow("window closed, No") << QStringLiteral("close") << false;
  QTest::newRow("window closed, Yes") << QStringLiteral("close") << true;
}

void TestFrmMain::exitQuestion() {
  QFETCH(QString, how);
  QFETCH(bool, yes);
  TfrmMain w(TestSession());
  // Records programEnding, which should be emitted only after a Yes.
  QSignalSpy ending(&w, &TfrmMain::programEnding);
  w.show();
  // Waits until the window is exposed, so close() goes through the window's real close handling.
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Dlg::clearShown();
  // The next question is answered from this queue instead of waiting for a user.
  Dlg::queueAnswer(yes ? Dlg::Answer::Yes : Dlg::Answer::No);
  if (how == QLatin1String("command"))
    w.commandAction(QStringLiteral("Exit"))->trigger();
  else if (how == QLatin1String("side"))
    w.sideBarButton(QStringLiteral("Exit"))->click();
  else
    w.close();
  const auto shown = Dlg::shown();
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].text, QStringLiteral("请确认是否退出系统"));
  QCOMPARE(shown[0].caption, QStringLiteral("确认"));
  QCOMPARE(shown[0].kind, QStringLiteral("question"));
  // On No the window stays open; on Yes it closes.
  QCOMPARE(w.isVisible(), !yes);
  QCOMPARE(ending.count(), yes ? 1 : 0);
  QCOMPARE(ended_, yes ? 1 : 0);
}

void TestFrmMain::reminderOnFirstActivationOnly_data() {
  // The option is stored in tBase under cCCode '30' and cCode '0002'.
  QTest::addColumn<QString>("option");  // "<none>": no row
  QTest::addColumn<QString>("user");     // admin, granted, refused
  QTest::addColumn<bool>("opens");
  QTest::newRow("TRUE, administrator") << QStringLiteral("TRUE") << QStringLiteral("admin") << true;
  // The option is compared ignoring case and surrounding blanks.
  QTest::newRow(" true , any case and blanks") << QStringLiteral(" true ") << QStringLiteral("admin") << true;
  QTest::newRow("True, user holding 0301") << QStringLiteral("True") << QStringLiteral("granted") << true;
  QTest::newRow("True, user without 0301") << QStringLiteral("True") << QStringLiteral("refused") << false;
  QTest::newRow("False") << QStringLiteral("False") << QStringLiteral("admin") << false;
  QTest::newRow("no option row") << QStringLiteral("<none>") << QStringLiteral("admin") << false;
}

void TestFrmMain::reminderOnFirstActivationOnly() {
  QFETCH(QString, option);
  QFETCH(QString, user);
  QFETCH(bool, opens);
  // Deletes the row or sets its value.
  if (option == QLatin1String("<none>"))
    QVERIFY(db::exec(Db(), QStringLiteral("DELETE FROM tBase WHERE cCCode='30' AND cCode='0002'")));
  else
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tBase SET cName=? WHERE cCCode='30' AND cCode='0002'"), {option}));
  // granted holds 0301 directly; refused holds 03 and 0302 through the role, but not 0301.
  if (user == QLatin1String("granted")) addRestrictedUser({}, {"0301"});
  if (user == QLatin1String("refused")) addRestrictedUser({"03", "0302"}, {});
  TfrmMain w(TestSession());
  // Three activations, each followed by processing events so any queued opening runs, must open
  // the reminder at most once.
  for (int i = 0; i < 3; ++i) {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    QCoreApplication::processEvents();
  }
  // The reminder opens only when the option is true and the user holds 0301.
  QCOMPARE(opened_.size(), opens ? 1 : 0);
  if (opens) {
    QCOMPARE(opened_[0].formClass, QStringLiteral("TfrmMRTX"));
    QVERIFY2(opened_[0].frameless, "opened on activation the reminder keeps its borderless design");
  }
  QVERIFY(Dlg::shownTexts().isEmpty());
}

// ---- about box -------------------------------------------------------------------------

void TestFrmMain::aboutBox() {
  // The about box comes from the Commands registry.
  QVERIFY(Commands::hasForm(QStringLiteral("TfrmAbout")));
  QDialog* d = Commands::createForm(QStringLiteral("TfrmAbout"), nullptr, TestSession());
  QVERIFY(d);
  // Owns the dialog so it is freed even if a check fails.
  std::unique_ptr<QDialog> owner(d);
  QCOMPARE(d->windowTitle(), QStringLiteral(" 关于..."));
  // Equal minimum and maximum sizes keep the box from being resized.
  QCOMPARE(d->minimumSize(), d->maximumSize());  // fixed single border
  QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  auto* link = d->findChild<QLabel*>(QStringLiteral("lblLink"));
  QVERIFY(link);
  auto* picture = d->findChild<QLabel*>(QStringLiteral("Image1"));
  QVERIFY(picture && !picture->pixmap().isNull());
  // The link is drawn in navy until the mouse enters it.
  QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));

  // Enter and Leave are sent directly, so no real mouse is needed.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(link, &enter);
  QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::red));
  QVERIFY(link->font().underline());
  QVERIFY(link->font().italic());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(link, &leave);
  QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
  QVERIFY(!link->font().underline());
  QVERIFY(!link->font().italic());

  // Shown so the simulated click reaches the label.
  d->show();
  // https links go to openUrl on this object until the handler is removed below.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
  QTest::mouseClick(link, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  // The click must hand over exactly one link, TfrmAbout::downloadUrl().
  QCOMPARE(urls_, QList<QUrl>{TfrmAbout::downloadUrl()});
}

// The moc include is needed because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain_db.moc"
