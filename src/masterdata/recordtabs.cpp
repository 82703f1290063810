/*
 * Builds the read-only record tabs once and loads one of them into a grid on demand. The tab
 * helper fills a Tab from comma-separated column lists and (field, title) pairs, and every tab
 * starts ordered by plate, its date column and AutoID; the refuelling and driver tabs then adjust
 * their statement. vehicleTabs and driverViolations hand out references to function-local statics,
 * so the descriptions are built on the first call and live until exit. load attaches a ListModel
 * to a grid the first time, then runs the tab's statement for one key through that model on every
 * call.
 */
#include "masterdata/recordtabs.h"

#include <QTableView>

#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/recordgrid.h"

namespace RecordTabs {
namespace {

// Splits on commas with no trimming, so the column lists must not contain spaces; an empty string
// gives a list holding one empty string, not an empty list.
QStringList list(const char* s) { return QString::fromLatin1(s).split(QLatin1Char(',')); }

// Field names are read as Latin-1 and titles as UTF-8; each pair becomes one grid column, in the
// order given.
QList<ListModel::Column> columns(std::initializer_list<std::pair<const char*, const char*>> l) {
  QList<ListModel::Column> out;
  for (const auto& [field, title] : l) out << ListModel::Column{QString::fromLatin1(field), QString::fromUtf8(title)};
  return out;
}

// money defaults to dMoney alone; tabs whose amounts sit elsewhere pass their own list, as
// dispatch passes dXSLC and refuelling passes dPrice and dMoney. Rows are ordered by plate, then
// the tab's date column, then AutoID as the last tie-break.
Tab tab(const char* grid, const char* view, const char* cols, const char* summed, const char* dateColumn,
        QList<ListModel::Column> gridColumns, const char* failure, QStringList money = {QStringLiteral("dMoney")}) {
  Tab t;
  t.grid = QString::fromLatin1(grid);
  t.statement.view = QString::fromLatin1(view);
  t.statement.columns = list(cols);
  t.statement.summed = list(summed);
  t.statement.orderBy = {QStringLiteral("cCode"), QString::fromLatin1(dateColumn), QStringLiteral("AutoID")};
  t.columns = std::move(gridColumns);
  t.moneyColumns = std::move(money);
  t.openFailure = QString::fromUtf8(failure);
  return t;
}

QList<Tab> makeVehicleTabs() {
  QList<Tab> tabs;
  tabs << tab("rzdbgrdCCJL", "vCSCB",
              "AutoID,iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,dtSCDate,dSCLC,cTFWZ,cMemo,"
              "dXSLC,cDriverName,cCode,cCCYYName,cDCode,cDCodeName",
              "dXSLC", "dtCCDate",
              columns({{"cCode", "车牌号"}, {"dtCCDate", "出车时间"}, {"cDriverName", "驾驶员"}, {"cYCR", "用车人"},
                       {"cSXRY", "随行人员"}, {"cMDD", "目的地"}, {"dCCLC", "出车里程"}, {"dtYJHCDate", "预计返回"},
                       {"cCCYYName", "出车原因"}, {"cCCSM", "出车说明"}, {"dtSCDate", "收车时间"}, {"dSCLC", "收车里程"},
                       {"dXSLC", "本次行程"}, {"cTFWZ", "停放位置"}, {"cMemo", "备注"}}),
              "打开出车记录失败!", {QStringLiteral("dXSLC")});

  Tab fuel = tab("rzdbgrdJYB", "vJYB",
                 "AutoID,iCarID,cCode,dtDate,cName,dPrice,dQuantity,dMoney,cHandler,cUName,dDQLC,dSCLC,dSCXC,dSCYL,dSCYH,"
                 "cMemo",
                 "dQuantity,dMoney,dSCXC,dSCYL", "dtDate",
                 columns({{"cCode", "车牌号"}, {"dtDate", "加油日期"}, {"cName", "油料品种"}, {"dPrice", "单价"},
                          {"dQuantity", "数量"}, {"dMoney", "金额"}, {"cHandler", "经办人"}, {"cUName", "加油站"},
                          {"dDQLC", "加油里程"}, {"dSCLC", "上次加油里程"}, {"dSCYL", "上次油量"},
                          {"dSCXC", "上次行程"}, {"dSCYH", "上次油耗"}, {"cMemo", "备注"}}),
                 "打开加油表失败!", {QStringLiteral("dPrice"), QStringLiteral("dMoney")});
  // The refuelling total row carries its label in cMemo and is placed before the records, the only
  // tab placed that way.
  fuel.statement.labelColumn = QStringLiteral("cMemo");
  fuel.statement.totalFirst = true;
  // Total-row values that are not sums: the two mileages show 0, and dSCYH is the consumption per
  // 100 km over the whole history. For example, Σ dSCYL 40 and Σ dSCXC 500 give ROUND(40 × 100 /
  // 500, 2) = 8. The CASE returns 0 when no distance is recorded, so there is no division by zero,
  // and COALESCE keeps NULL rows from turning the sums NULL.
  fuel.statement.computed = {
      {QStringLiteral("dDQLC"), QStringLiteral("0")},
      {QStringLiteral("dSCLC"), QStringLiteral("0")},
      {QStringLiteral("dSCYH"),
       QStringLiteral("CASE WHEN SUM(COALESCE(dSCXC,0))=0 THEN 0 "
                      "ELSE ROUND(SUM(COALESCE(dSCYL,0))*100/SUM(COALESCE(dSCXC,0)),2) END")}};
  tabs << fuel;

  tabs << tab("rzdbgrdWX", "vWXB",
              "AutoID,iCarID,dtSXDate,cSXYY,cHandler,cDWBH,dtYJDate,dtQCDate,cWXLB,cWXXM,cSYCL,dMoney,cMemo,cLBName,"
              "cUName,cCode",
              "dMoney", "dtSXDate",
              columns({{"cCode", "车牌号"}, {"dtSXDate", "送修日期"}, {"cUName", "修理厂"}, {"dtQCDate", "取车日期"},
                       {"dMoney", "金额"}, {"cSXYY", "送修原因"}, {"cLBName", "维修类别"}, {"cWXXM", "维修项目"},
                       {"cSYCL", "使用材料"}, {"cHandler", "经手人"}, {"cMemo", "备注"}}),
              "打开维修表失败!");
  tabs << tab("rzdbgrdGF", "vGFB", "AutoID,iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,cJFFS,iJFZQ,cMemo,cFBName,cUName,cCode",
              "dMoney", "dtDate",
              columns({{"cCode", "车牌号"}, {"dtDate", "交费日期"}, {"cFBName", "交费类别"}, {"dMoney", "交费金额"},
                       {"cHandler", "经办人"}, {"cUName", "收费单位"}, {"cJFFS", "交费方式"}, {"iJFZQ", "交费周期"},
                       {"cMemo", "备注"}}),
              "打开规费表失败!");
  tabs << tab("rzdbgrdBY", "vBYB", "AutoID,iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo,cLBName,cUName,cCode",
              "dMoney", "dtDate",
              columns({{"cCode", "车牌号"}, {"dtDate", "保养日期"}, {"cLBName", "保养类别"}, {"dMoney", "金额"},
                       {"dBYLC", "保养里程"}, {"cHandler", "经办人"}, {"cUName", "保养点"}, {"cBYXM", "保养项目"},
                       {"cMemo", "备注"}}),
              "打开保养表失败!");
  tabs << tab("rzdbgrdWZ", "vWZB", "AutoID,iCarID,dtDate,cDriver,cAddress,iKF,dMoney,cLB,cMemo,cLBName,cPName,cCode",
              "iKF,dMoney", "dtDate",
              columns({{"cCode", "车牌号"}, {"dtDate", "违章日期"}, {"cLBName", "违章类别"}, {"cPName", "驾驶员"},
                       {"iKF", "扣分"}, {"dMoney", "罚款"}, {"cAddress", "违章地点"}, {"cMemo", "备注"}}),
              "打开违章表失败!");
  tabs << tab("rzdbgrdNJ", "vNJB", "AutoID,iCarID,dtDate,cNJZH,dMoney,cDWBH,cHandler,dtNext,cMemo,cUName,cCode", "dMoney",
              "dtDate",
              columns({{"cCode", "车牌号"}, {"dtDate", "年检日期"}, {"cNJZH", "年检章号"}, {"dMoney", "费用"},
                       {"cHandler", "经办人"}, {"cUName", "年检单位"}, {"dtNext", "有效期限"}, {"cMemo", "备注"}}),
              "打开年检表失败!");
  tabs << tab("rzdbgrdBX", "vBXB",
              "AutoID,iCarID,dtDate,cBDH,cDWBH,cLB,cBXXM,dMoney,cHandler,dtCBDate,cMemo,cLBName,cUName,cCode", "dMoney",
              "dtDate",
              columns({{"cCode", "车牌号"}, {"dtDate", "保险日期"}, {"cLBName", "保险类别"}, {"cBDH", "保单号"},
                       {"dMoney", "保险费"}, {"cHandler", "经办人"}, {"cUName", "保险公司"}, {"dtCBDate", "有效期限"},
                       {"cBXXM", "保险项目"}, {"cMemo", "备注"}}),
              "打开保险表失败!");
  return tabs;
}

// Reuses the vehicle violation view but keyed by driver: rows are filtered on cDriver instead of
// the vehicle, the driver column comes first, and the order starts with cDriver.
Tab makeDriverTab() {
  Tab t = tab("rzdbgrdWZ", "vWZB", "AutoID,iCarID,dtDate,cDriver,cAddress,iKF,dMoney,cLB,cMemo,cLBName,cPName,cCode",
              "iKF,dMoney", "dtDate",
              columns({{"cPName", "驾驶员"}, {"cCode", "车牌号"}, {"dtDate", "违章日期"}, {"cLBName", "违章类别"},
                       {"iKF", "扣分"}, {"dMoney", "罚款"}, {"cAddress", "违章地点"}, {"cMemo", "备注"}}),
              "打开违章表失败!");
  t.statement.filterColumn = QStringLiteral("cDriver");
  t.statement.labelColumn = QStringLiteral("cDriver");
  // The total row's cPName is the spec's label, quoted by db::quote as an SQL string literal so it
  // can stand as a column expression.
  t.statement.computed = {{QStringLiteral("cPName"), db::quote(t.statement.label)}};
  t.statement.orderBy = {QStringLiteral("cDriver"), QStringLiteral("dtDate"), QStringLiteral("AutoID")};
  return t;
}

}  // namespace

// Built on the first call; C++ runs this initialisation once even with concurrent callers, and the
// returned reference stays valid for the program's life.
const QList<Tab>& vehicleTabs() {
  static const QList<Tab> tabs = makeVehicleTabs();
  return tabs;
}

const Tab& driverViolations() {
  static const Tab t = makeDriverTab();
  return t;
}

// The model is found by casting the grid's current model. A grid that was set up once therefore
// keeps its first tab's columns and money columns, and later calls with another Tab change only
// the statement. Returns false after showing openFailure with form as parent.
bool load(const QSqlDatabase& db, QTableView* grid, const Tab& tab, const QVariant& key, QWidget* form) {
  auto* model = qobject_cast<ListModel*>(grid->model());
  if (!model) {
    model = new ListModel(grid);
    model->setColumns(tab.columns);
    // A tab opens on its top rows: the last ones are read when scrolled to.
    model->setTailKept(false);
    RecordGrid::setUp(grid, model, tab.moneyColumns);
  }
  // The records in grid order through the (key, date) index; the total row
  // is added from the values read (one pass, as the daily grids read).
  const db::Stmt st = db::gridRecordsQuery(tab.statement, key, db::engineOf(db));
  // Passing the statement spec lets the model append the total row during this same read, so no
  // second query for the sums is made.
  if (!model->open(db, st.sql, st.binds, QString(), QString(), nullptr, &tab.statement)) {
    Dlg::info(tab.openFailure, form);
    return false;
  }
  return true;
}

}  // namespace RecordTabs
