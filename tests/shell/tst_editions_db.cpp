// The two programs side by side: every difference between carrowhub and
// carrowdesk as one table of cases, each read under both editions, and the
// rest of those units alike.
#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <functional>

#include "core/commandtable.h"
#include "core/dm.h"
#include "core/session.h"
#include "fixtures.h"
#include "platform/apppaths.h"
#include "platform/edition.h"
#include "reports/reportforms.h"
#include "shell/frmlogin.h"
#include "shell/frmother.h"
#include "shell/startup.h"
#include "testdb.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

namespace {

using Probe = std::function<QString()>;

// Compares the hub and desk editions case by case: each row of differences_data holds a probe that
// returns a string, read once with the edition set to hub and once to desk. yes() turns booleans
// into text so several checks join into one comparable string, and sideBar() lists a command
// group's side-bar ids joined by commas, as in "Calculator,Notepad,Backup,Restore". cleanup puts
// the edition back to hub and tears the database down, so a case left on desk does not reach the
// next one.
QString yes(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// Returns nullptr when no group has that id.
const CommandTable::Group* group(const char* id) {
  for (const CommandTable::Group& g : CommandTable::groups())
    if (qstrcmp(g.id, id) == 0) return &g;
  return nullptr;
}

QString sideBar(const char* id) {
  QStringList ids;
  for (const CommandTable::Command* c : CommandTable::sideBarItems(*group(id))) ids << c->idText();
  return ids.join(QLatin1Char(','));
}

}  // namespace

class TestEditions : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(db_.setUp());
    // Every case runs with the same current user.
    TestSession().CurUserCode = QStringLiteral("Admin");
    Dlg::clearShown();
  }
  void cleanup() {
    // differences() ends on desk, so the edition is reset here for the next case.
    Edition::set(Edition::Kind::Hub);
    db_.tearDown();
  }

  void differences_data() {
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QString>("hub");
    QTest::addColumn<QString>("desk");
    // Both translate the NULL forms ("= NULL" would match nothing).
    QTest::newRow("filter text, 为 NULL") << Probe([] { return FilterTextToSQL(QStringLiteral("a 为 NULL")); })
                                         << "a  is Null" << "a  is Null";
    QTest::newRow("filter text, 不为 NULL") << Probe([] { return FilterTextToSQL(QStringLiteral("a 不为 NULL")); })
                                           << "a  is Not Null" << "a  is Not Null";
    QTest::newRow("missing connection file") << Probe([] {
      // The connection file is removed before connecting; each edition reports its own message,
      // followed in both by the first-start line.
      QFile::remove(AppPaths::programDir() + QStringLiteral("/Sys.dll"));
      return Startup::connect(TestSession());
    }) << QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!") + Startup::firstStartLine()
       << QStringLiteral("对不起,数据库连接文件不正确,请退出后重试!") + Startup::firstStartLine();
    QTest::newRow("login window caption") << Probe([] { return TfrmLogin(TestSession()).windowTitle(); }) << "登录"
                                          << "登录";
    QTest::newRow("file version") << Probe([] { return Edition::fileVersion(); }) << "Server 3.05.0001"
                                  << "Client V3.05.0001";
    QTest::newRow("product version") << Probe([] { return ProgramVersion(); }) << "V 3.05" << "V 3.05";
    QTest::newRow("report side bar") << Probe([] { return sideBar("Reports"); })
                                     << "ReportVehicles,ReportDrivers,ReportTrips,ReportRefuelling,ReportFees,"
                                        "ReportRepairs,ReportMaintenance,ReportViolations,ReportInspections,"
                                        "ReportInsurance,ReportIncome,ReportCardTopUp,ReportCostDetail,"
                                        "ReportDepartments,ReportCostSummary,ReportMonthly"
                                     << "ReportVehicles,ReportDrivers,ReportTrips,ReportRefuelling,ReportFees,"
                                        "ReportRepairs,ReportMaintenance,ReportViolations,ReportInspections,"
                                        "ReportInsurance,ReportIncome,ReportCardTopUp,ReportCostDetail,"
                                        "ReportCostSummary,ReportMonthly";
    QTest::newRow("tools side bar") << Probe([] { return sideBar("Tools"); })
                                    << "Calculator,Notepad,Backup,Restore,Import,DataClear"
                                    << "Calculator,Notepad,Backup,Restore";
    // One yes/no per command in order: hub puts a separator before ReportDepartments, Import and
    // ReportCostDetail, desk only before ReportCostDetail.
    QTest::newRow("menu separators") << Probe([] {
      return yes(CommandTable::separatorBefore(*CommandTable::findById(QStringLiteral("ReportDepartments")))) +
             yes(CommandTable::separatorBefore(*CommandTable::findById(QStringLiteral("Import")))) +
             yes(CommandTable::separatorBefore(*CommandTable::findById(QStringLiteral("ReportCostDetail"))));
    }) << "yesyesyes" << "nonoyes";
    QTest::newRow("other settings: autostart box") << Probe([] {
      TfrmOther f(TestSession());
      return yes(f.findChild<QCheckBox*>(QStringLiteral("VUruzi")) != nullptr);
    }) << "yes" << "no";
    QTest::newRow("income report: department filter and column") << Probe([] {
      std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmInQuery"), nullptr, TestSession()));
      auto* f = qobject_cast<TQueryForm*>(d.get());
      return yes(f->buttonEdit(QStringLiteral("rzbedtDep")) != nullptr) +
             yes(f->model()->columnOf(QStringLiteral("CLbm")) >= 0);
    }) << "yesyes" << "nono";
    // Hub prints one column more (12 against 11) and joins the department table as tBase g.
    QTest::newRow("income report: print columns, department join") << Probe([] {
      const QueryReports::Def& d = QueryReports::incomeReport(Edition::isDesk());
      return QString::number(d.print.size()) + yes(d.from.contains(QStringLiteral("tBase g")));
    }) << "12yes" << "11no";
    // The income report's rights are checked in both (an access right a
    // command names is never left unchecked).
    QTest::newRow("income report: query right") << Probe([] {
      // Both editions must give right 13 and groupB set.
      return QueryReports::incomeReport(Edition::isDesk()).rr + yes(QueryReports::incomeReport(Edition::isDesk()).groupB);
    }) << "13yes" << "13yes";
  }
  void differences() {
    QFETCH(Probe, probe);
    QFETCH(QString, hub);
    QFETCH(QString, desk);
    // Hub is read first and desk second; the expected values in each row follow that order.
    Edition::set(Edition::Kind::Hub);
    QCOMPARE(probe(), hub);
    Edition::set(Edition::Kind::Desk);
    QCOMPARE(probe(), desk);
  }

 private:
  TestDb db_;
};

QTEST_MAIN(TestEditions)
#include "tst_editions_db.moc"
