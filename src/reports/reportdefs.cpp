// The record and archive reports: filters, columns, print columns and order.
// The screen query reads each grid field from an expression; the grid's
// column filter reaches the print statement through those same expressions
// (fieldMap), so what the grid shows is what prints and exports.
#include <QComboBox>
#include <QDate>
#include <QRegularExpression>

#include "platform/clock.h"
#include "reports/engine/listlayout.h"
#include "reports/dateedits.h"
#include "reports/reportforms.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/referencefield.h"

namespace QueryReports {
namespace {

// Picks a column's kind from its field name alone. A "dt" prefix or the exact name "CCdt" gives
// Date. A lower-case 'd' or 'i' followed by an upper-case letter gives Number, for example
// "dMoney", "iKF" and "dInit". "CardJe" and "CardYe" are also Number. Everything else is Text, for
// example "cCode", "JE" and "Ye". Fields whose names do not follow these rules must be built with
// typed() so their kind is set by hand.
Kind kindOf(const QString& field) {
  // The Date test runs first. "dtDate" would not pass the Number test anyway, because its second
  // letter 't' is lower case.
  if (field.startsWith(QLatin1String("dt")) || field == QLatin1String("CCdt")) return Kind::Date;
  // The size check keeps field[1] in range for a one-letter name such as "d", which falls through
  // to Text.
  if (field.size() > 1 && (field[0] == QLatin1Char('d') || field[0] == QLatin1Char('i')) && field[1].isUpper())
    return Kind::Number;
  if (field == QLatin1String("CardJe") || field == QLatin1String("CardYe")) return Kind::Number;
  return Kind::Text;
}

// A grid column: caption empty for a hidden one; sum with its footer format.
Column col(const char* field, const char16_t* caption, const char* expr = "", const char* sumFormat = nullptr,
           const char* format = "") {
  // Builds a grid column whose kind comes from kindOf. A null sumFormat leaves the column
  // unsummed. Any non-null sumFormat, even "", turns the footer sum on. For example, col("dPrice",
  // ..., "", nullptr, "0.00") shows 0.00 with no sum, while col("iKF", ..., "", "0") sums the
  // column.
  Column c;
  c.field = QLatin1String(field);
  c.caption = QString::fromUtf16(caption);
  c.expr = QString::fromUtf8(expr);
  c.kind = kindOf(c.field);
  c.format = QLatin1String(format);
  if (sumFormat) {
    c.sum = true;
    c.sumFormat = QLatin1String(sumFormat);
    // Only a "0" footer format is copied into an empty display format, so iKF both shows and sums
    // as whole numbers. With sumFormat "0.00", as for dQuantity, the grid keeps format empty and
    // shows the stored number, while the footer uses 0.00.
    if (c.format.isEmpty() && QLatin1String(sumFormat) == QLatin1String("0")) c.format = QStringLiteral("0");
  }
  return c;
}
// An amount column: it is summed, and both the grid and the footer use "0.00".
Column money(const char* field, const char16_t* caption, const char* expr = "") {
  return col(field, caption, expr, "0.00", "0.00");
}
// The empty caption hides the column, but it is still selected by the screen query. Its kind still
// comes from its name, and it has no sum.
Column hidden(const char* field, const char* expr = "") { return col(field, u"", expr); }

// A print column; an empty total leaves that column NULL in the total row.
PrintColumn pc(const char* expr, const char16_t* alias, const char* total = "") {
  return {QString::fromUtf8(expr), QString::fromUtf16(alias), QString::fromUtf8(total)};
}
// The trailing key column of the record reports. Its total "-1" is written into the total row as
// SQL. defaultTemplate skips the "AutoID" alias, so the key is available for ordering but never
// becomes a template column.
PrintColumn key(const char* expr = "a.AutoID") { return {QLatin1String(expr), QStringLiteral("AutoID"), QStringLiteral("-1")}; }

// Packs picker settings in the order the Settings aggregate declares them: kind caption, table,
// code column, name column, code caption, name caption, then an extra condition. Every caller
// writes that condition as " AND ...".
GRefer::Settings picker(const char16_t* kind, const char* table, const char* code, const char* name,
                        const char16_t* codeCap, const char16_t* nameCap, const QString& where = {}) {
  return {QString::fromUtf16(kind), QLatin1String(table), QLatin1String(code), QLatin1String(name),
          QString::fromUtf16(codeCap), QString::fromUtf16(nameCap), where};
}
// Vehicles are picked by AutoID, so a picked plate's key is the vehicle's row id rather than its
// plate text.
GRefer::Settings plate() { return picker(u"", "tCar", "AutoID", "cCode", u"编号", u"车牌号"); }
GRefer::Settings staff() { return picker(u"", "tPerson", "cPCode", "cPName", u"职员编码", u"职员姓名"); }
GRefer::Settings dept() {
  return picker(u"部门信息", "tBase", "cCode", "cName", u"部门编码", u"部门名称", QStringLiteral(" AND cCCode='01'"));
}
// The category text goes straight into the condition. Every caller passes a fixed literal code.
GRefer::Settings unit(const char* category) {
  return picker(u"", "tUnit", "cCode", "cName", u"单位编码", u"单位名称",
                QStringLiteral(" AND cLB='%1'").arg(QLatin1String(category)));
}
GRefer::Settings category(const char* category) {
  return picker(u"", "tBase", "cCode", "cName", u"类别编码", u"类别名称",
                QStringLiteral(" AND cCCode='%1'").arg(QLatin1String(category)));
}
GRefer::Settings driver() { return picker(u"", "tDriver", "cCode", "cName", u"驾驶员编码", u"驾驶员姓名"); }

// Common builder for every filter kind. Fields it does not set keep their defaults: runs stays
// true, there is no lookup and there are no choices.
Filter edit(Filter::Type type, const char* name, const char16_t* label, QStringList columns,
            std::optional<GRefer::Settings> pick = std::nullopt) {
  Filter f;
  f.type = type;
  f.name = QLatin1String(name);
  f.label = QString::fromUtf16(label);
  f.columns = std::move(columns);
  f.picker = std::move(pick);
  return f;
}
// A LIKE filter over one column. Some routine reports pass "" here, because their values go into
// routine parameters rather than into conditions.
Filter like(const char* name, const char16_t* label, const char* column, GRefer::Settings pick) {
  return edit(Filter::Like, name, label, {QLatin1String(column)}, pick);
}
// The date-pair filter is named after its start edit; the end edit's name goes in f.end.
Filter datePair(const char* start, const char* end, const char16_t* label, const char* column) {
  Filter f = edit(Filter::DatePair, start, label, {QLatin1String(column)});
  f.end = QLatin1String(end);
  return f;
}

// The vehicle of each record: plate, brand, model, type and department names.
QString vehicleBlock(const char* alias, bool shortNames = false) {
  // The block is a LEFT OUTER JOIN on a.iCarID, so the enclosing FROM must alias its record table
  // as "a", and that table must hold iCarID. The inner query also names its tCar table "a", which
  // is separate from the outer alias. It exposes AutoID, Carid, three name columns and Clbm under
  // the given alias.
  const QString a = QLatin1String(alias);
  // shortNames picks Clpp/Clxh/Cllb, the names the trip report's columns read. Otherwise the names
  // are cClpp/cClxh/cCllb.
  const QString pp = shortNames ? QStringLiteral("Clpp") : QStringLiteral("cClpp");
  const QString xh = shortNames ? QStringLiteral("Clxh") : QStringLiteral("cClxh");
  const QString lb = shortNames ? QStringLiteral("Cllb") : QStringLiteral("cCllb");
  // %1, the alias, appears twice: once naming the sub-select and once in its ON condition. Each
  // joined tBase row is limited to its own cCCode, so the same code in two categories cannot match
  // the wrong name.
  return QStringLiteral(
             " LEFT OUTER JOIN (SELECT a.AutoID,a.cCode AS Carid,b.cName AS %2,c.cName AS %3,d.cName AS %4,"
             "e.cName AS Clbm FROM tCar a LEFT OUTER JOIN tBase b ON a.cPPM=b.cCode AND b.cCCode='05' "
             "LEFT OUTER JOIN tBase c ON a.cCXM=c.cCode AND c.cCCode='06' "
             "LEFT OUTER JOIN tBase d ON a.cLBM=d.cCode AND d.cCCode='07' "
             "LEFT OUTER JOIN tBase e ON a.cDepCode=e.cCode AND e.cCCode='01') %1 ON a.iCarID=%1.AutoID")
      .arg(a, pp, xh, lb);
}

// The vehicle columns that open every record grid.
QList<Column> vehicleColumns() {
  // Five columns with no expressions. The screen query reads each one by name from the vehicle
  // block.
  return {col("Carid", u"车牌号"), col("Clbm", u"部门"), col("cCLPP", u"车辆品牌"), col("cCLXH", u"车辆型号"),
          col("cCLLB", u"车辆类别")};
}
QList<PrintColumn> vehiclePrint() {
  // The plate column carries "count", so the total row puts the count text under it. The
  // department column Clbm is not in this list; each report appends it near the end of its own
  // print list.
  return {pc("Carid", u"车牌号", "count"), pc("cCLPP", u"车辆品牌"), pc("cCLXH", u"车辆型号"),
          pc("cCLLB", u"车辆类别")};
}

// Sets both dates to today. The report must define date edits named rzdtpStart and rzdtpEnd,
// because the pointers are used unchecked.
void todayBoth(TQueryForm& f) {
  f.dateEdit(QStringLiteral("rzdtpStart"))->setValue(Clock::today());
  f.dateEdit(QStringLiteral("rzdtpEnd"))->setValue(Clock::today());
}

// Trip distance: return odometer minus departure odometer, with a missing departure counted as 0.
// A missing or zero return reading gives 0. Example: dSCLC 1250 and dCCLC 1200 give 50; dSCLC NULL
// gives 0.
const char* const kTrip =
    "CASE WHEN COALESCE(a.dSCLC,0)=0 THEN 0 ELSE COALESCE(a.dSCLC,0)-COALESCE(a.dCCLC,0) END";
// Each listed fee code gets a fixed name; any other code takes its category name from c. Because
// the grid column and the print column share this expression, the filter on this column and the
// printed text agree.
const char* const kFeeKind =
    "CASE a.cFB WHEN 'F1' THEN '油费' WHEN 'F2' THEN '维修费' WHEN 'F3' THEN '保养费' WHEN 'F4' THEN '违章罚款' "
    "WHEN 'F5' THEN '年检费' WHEN 'F6' THEN '保险费' WHEN 'F8' THEN '养路费' WHEN 'F9' THEN '路桥费' ELSE c.cName END";
// For code F4 the handler's name comes from the driver table d; for every other code it comes from
// the staff table e. The cost report joins both tables on a.cHandler.
const char* const kFeeHandler = "CASE a.cFB WHEN 'F4' THEN d.cName ELSE e.cPName END";

Def carReport() {
  Def d;
  d.rr = QStringLiteral("01");
  d.className = QStringLiteral("TfrmCarQuery");
  d.caption = QStringLiteral(" 车辆档案表");
  d.templ = QStringLiteral("车辆档案表.rmf");
  d.openError = QStringLiteral("打开车辆档案表失败!");
  // The Key filters compare the view's code columns with the picked key, and add nothing while the
  // text is blank.
  d.filters = {
      like("rzbedtCode", u"车牌号：", "cCode", plate()),
      edit(Filter::Key, "rzbedtPP", u"车辆品牌：", {QStringLiteral("cPPM")},
           picker(u"车辆品牌", "tBase", "cCode", "cName", u"品牌编码", u"品牌名称", QStringLiteral(" AND cCCode='05'"))),
      edit(Filter::Key, "rzbedtXH", u"车辆型号：", {QStringLiteral("cCXM")},
           picker(u"车辆型号", "tBase", "cCode", "cName", u"型号编码", u"型号名称", QStringLiteral(" AND cCCode='06'"))),
      edit(Filter::Key, "rzbedtLX", u"车辆类型：", {QStringLiteral("cLBM")},
           picker(u"车辆类别", "tBase", "cCode", "cName", u"类别编码", u"类别名称", QStringLiteral(" AND cCCode='07'"))),
      edit(Filter::Key, "rzbedtDep", u"所属部门：", {QStringLiteral("cDepCode")}, dept()),
  };
  // None of these columns has an expression, so each is read by name from vrptCar. Only dMoney is
  // summed.
  d.columns = {col("cCode", u"车牌号"),       col("cDescription", u"车辆说明"), col("cPPName", u"车辆品牌"),
               col("cXHName", u"车辆型号"),   col("cLBName", u"车辆类别"),      col("cDriverName", u"驾驶员"),
               col("dtDate", u"购入日期"),    col("cUnitName", u"购入单位"),    money("dMoney", u"购买价格"),
               col("dInit", u"初始里程"),     col("dBYJGLC", u"保养间隔里程"), col("iDays", u"保养周期"),
               col("cDepName", u"所属部门"),  col("cStatusName", u"状态"),      col("cPosition", u"停放位置"),
               col("dHYL", u"耗油量"),        col("cFDJ", u"发动机号"),         col("cCJH", u"车架号"),
               col("dZZ", u"载重(kg)"),       col("iZW", u"座位数"),            col("cMemo", u"备注")};
  d.from = QStringLiteral("vrptCar");
  d.screenOrder = QStringLiteral("cCode");
  // The print list labels cDepName 所属单位, while the export list labels it 所属部门.
  d.print = {pc("cCode", u"车牌号", "count"), pc("cDescription", u"车辆说明"), pc("cPPName", u"车辆品牌"),
             pc("cXHName", u"车辆型号"),     pc("cLBName", u"车辆类别"),      pc("cCJH", u"车架号"),
             pc("cFDJ", u"发动机号"),        pc("dtDate", u"购置日期"),       pc("dMoney", u"购买价格", "sum"),
             pc("dInit", u"初始里程"),       pc("cDepName", u"所属单位")};
  // Export writes more columns than print does, and none of them is a key. That is why
  // exportLeaveOut is 0 below, so the sheet keeps every column.
  d.exportColumns = {pc("cCode", u"车牌号", "count"), pc("cDescription", u"车辆说明"), pc("cPPName", u"车辆品牌"),
                     pc("cXHName", u"车辆型号"),     pc("cLBName", u"车辆类别"),      pc("cCJH", u"车架号"),
                     pc("cFDJ", u"发动机号"),        pc("dtDate", u"购置日期"),       pc("dMoney", u"购买价格", "sum"),
                     pc("dInit", u"初始里程"),       pc("cDepName", u"所属部门"),     pc("cUnitName", u"购入单位"),
                     pc("cDriverName", u"驾驶员"),   pc("dBYJGLC", u"保养间隔里程"), pc("iDays", u"保养周期"),
                     pc("cPosition", u"停放位置"),   pc("dHYL", u"耗油量"),           pc("dZZ", u"载重"),
                     pc("iZW", u"座位数"),           pc("cStatusName", u"状态"),      pc("cMemo", u"备注")};
  // A print order given as a bare alias refers to the print column of that alias.
  d.printOrder = {QStringLiteral("车牌号")};
  d.exportLeaveOut = 0;
  return d;
}

Def driverReport() {
  Def d;
  d.rr = QStringLiteral("02");
  d.className = QStringLiteral("TfrmDriverQuery");
  d.caption = QStringLiteral(" 驾驶员档案表");
  d.templ = QStringLiteral("驾驶员档案表.rmf");
  d.openError = QStringLiteral("打开驾驶员档案表失败!");
  // The choice codes are the same as their texts, so " AND cSex = code" compares the stored text.
  // "全部" is placed ahead of these two items.
  Filter sex = edit(Filter::Choice, "rzcmbSex", u"性  别：", {QStringLiteral("cSex")});
  sex.choices = {{QStringLiteral("男"), QStringLiteral("男")}, {QStringLiteral("女"), QStringLiteral("女")}};
  // The driver filter matches typed text against either the name or the code, with the two joined
  // by OR.
  d.filters = {
      edit(Filter::Like, "rzbedtHandler", u"驾驶员：", {QStringLiteral("cName"), QStringLiteral("cCode")}, driver()),
      edit(Filter::Plain, "rzedtLB", u"驾照类别：", {QStringLiteral("cLB")}),
      sex,
      datePair("rzdtpStart", "rzdtpEnd", u"发证日期：", "dtFZRQ"),
  };
  // Only iKF is summed, and its sum format "0" also makes the grid show whole numbers. The hidden
  // columns are selected but not shown.
  d.columns = {col("cName", u"姓名"),       col("cSex", u"性别"),        col("cCardNo", u"身份证号"),
               col("dtBirthday", u"生日"),  col("cMZName", u"民族"),     col("cJGName", u"籍贯"),
               col("cPhone", u"联系电话"),  col("cAddress", u"家庭住址"), col("cEMail", u"邮箱"),
               col("cDepName", u"所属部门"), col("cJZH", u"驾驶证号"),   col("cLB", u"驾照类别"),
               col("dtFZRQ", u"发证日期"),  col("cFZJG", u"发证机关"),   col("dtNSDate", u"最近年审"),
               col("dtYXDate", u"有效期限"), col("iKF", u"违章扣分", "", "0"),
               hidden("cCode"), hidden("cPYCode"), hidden("cMZ"), hidden("cJG"), hidden("cDepCode"),
               hidden("cStatus"), hidden("cGZJL")};
  d.from = QStringLiteral("vrptDriver");
  // Codes in number order where they are numbers: shorter first.
  d.screenOrder = QStringLiteral("LENGTH(cCode),cCode");
  // Columns shared by print and export. Each list gets the same trailing pair, so only the
  // leave-out count of 2 needs to match.
  const QList<PrintColumn> head = {
      pc("cName", u"姓名", "count"), pc("cSex", u"性别"),      pc("cCardNo", u"身份证号"), pc("dtBirthday", u"生日"),
      pc("cMZName", u"民族"),        pc("cJGName", u"籍贯"),   pc("cPhone", u"联系电话"),  pc("cAddress", u"家庭住址"),
      pc("cEmail", u"邮箱"),         pc("cDepName", u"所属部门"), pc("cJZH", u"驾驶证号"), pc("cLB", u"驾照类别"),
      pc("dtFZRQ", u"发证日期"),     pc("cFZJG", u"发证机关"), pc("dtNSDate", u"最近年审"), pc("dtYXDate", u"有效期限"),
      pc("iKF", u"违章扣分", "sum")};
  // Two trailing columns make the print order possible: a constant 0 under AutoID with 1 in the
  // total row, and cCode with '-1'. defaultTemplate skips both aliases, and export leaves both
  // out.
  const QList<PrintColumn> tail = {{QStringLiteral("0"), QStringLiteral("AutoID"), QStringLiteral("1")},
                                   {QStringLiteral("cCode"), QStringLiteral("cCode"), QStringLiteral("'-1'")}};
  d.print = head + tail;
  // 工作经历 goes before the tail, so the two left-out columns are still exactly the tail pair.
  d.exportColumns = head + QList<PrintColumn>{pc("cGZJL", u"工作经历")} + tail;
  // Orders printed rows the same way the screen does. The first entry is SQL over u."cCode", and
  // the second is the bare alias.
  d.printOrder = {QStringLiteral("LENGTH(u.\"cCode\")"), QStringLiteral("cCode")};
  d.exportLeaveOut = 2;
  // Index 0 is the "全部" item, so the form opens without a sex condition.
  d.defaults = [](TQueryForm& f) { f.choice(QStringLiteral("rzcmbSex"))->setCurrentIndex(0); };
  return d;
}

Def tripReport() {
  Def d;
  d.rr = QStringLiteral("03");
  d.className = QStringLiteral("TfrmCLCCQuery");
  d.caption = QStringLiteral(" 车辆运行记录表");
  d.templ = QStringLiteral("车辆运行记录表.rmf");
  d.openError = QStringLiteral("打开出车记录表失败!");
  // Each DateTimePair names four controls: start and end date edits plus start and end time edits.
  Filter out = edit(Filter::DateTimePair, "rzdtpStart", u"出车时间：", {QStringLiteral("a.dtCCDate")});
  out.end = QStringLiteral("rzdtpEnd");
  out.startTime = QStringLiteral("rzdtpStartTime");
  out.endTime = QStringLiteral("rzdtpEndTime");
  Filter back = edit(Filter::DateTimePair, "rzdtpStartSC", u"收车时间：", {QStringLiteral("a.dtSCDate")});
  back.end = QStringLiteral("rzdtpEndSC");
  back.startTime = QStringLiteral("rzdtpStartTimeSC");
  back.endTime = QStringLiteral("rzdtpEndTimeSC");
  // The filter columns name the joined sources directly: d.Carid from the vehicle block, b.cName
  // from the driver table, and the block's Clbm.
  d.filters = {like("rzbedtCode", u"车 牌 号：", "d.Carid", plate()),
               like("rzbedtHandler", u"驾驶员：", "b.cName", driver()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()), out, back};
  // The out-time column is named CCdt so that kindOf makes it a Date while it reads a.dtCCDate.
  // The hidden key must read a.AutoID, because the vehicle block also exposes an AutoID. dXSLC
  // sums kTrip, and its "0" format carries into the grid.
  d.columns = {col("Carid", u"车牌号"),        col("Clbm", u"车辆部门"),      col("Clpp", u"车辆品牌"),
               col("Clxh", u"车辆型号"),       col("Cllb", u"车辆类别"),      col("CCdt", u"出车时间", "a.dtCCDate"),
               col("JSY", u"驾驶员", "b.cName"), col("cYCR", u"用车人"),      col("cSXRY", u"随行人员"),
               col("CCYY", u"出车原因", "c.cName"), col("cCCSM", u"出车说明"), col("cMDD", u"目的地"),
               col("dtYJHCDate", u"预计返回"), col("dCCLC", u"出车里程"),     col("dtSCDate", u"收车时间"),
               col("dSCLC", u"收车里程"),      col("dXSLC", u"行驶里程", kTrip, "0"),
               col("cTFWZ", u"停放位置"),      col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  // The short-named vehicle block matches the Clpp/Clxh/Cllb fields of the grid and of the print
  // list.
  d.from = QStringLiteral("tCSCB a LEFT OUTER JOIN tDriver b ON a.cDriver=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cCCYY=c.cCode AND c.cCCode='17'") +
           vehicleBlock("d", true);
  // The screen lists trips by out time, then row id, then plate. The print order below starts with
  // the plate instead.
  d.screenOrder = QStringLiteral("a.dtCCDate,a.AutoID,d.Carid");
  // The print columns repeat the grid's expressions, such as a.dtCCDate, b.cName and kTrip. This
  // keeps what prints the same as what the grid shows.
  d.print = {pc("Carid", u"车牌号", "count"), pc("Clpp", u"车辆品牌"), pc("Clxh", u"车辆型号"), pc("Cllb", u"车辆类别"),
             pc("a.dtCCDate", u"出车时间"),   pc("b.cName", u"驾驶员"), pc("cYCR", u"用车人"), pc("cSXRY", u"随行人员"),
             pc("c.cName", u"出车原因"),      pc("cCCSM", u"出车说明"), pc("cMDD", u"目的地"),
             pc("dtYJHCDate", u"预计收车时间"), pc("dCCLC", u"出车里程"), pc("dtSCDate", u"收车时间"),
             pc("dSCLC", u"收车里程"),        pc(kTrip, u"行驶里程", "sum"), pc("cTFWZ", u"停放位置"),
             pc("a.cMemo", u"备注"),          pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("出车时间"), QStringLiteral("AutoID")};
  // With this vehicle key set and the plate first in the print order, 打印 reads the rows vehicle by
  // vehicle.
  d.printVehicle = QStringLiteral("a.iCarID");
  d.defaults = todayBoth;
  return d;
}

Def refuellingReport() {
  Def d;
  d.rr = QStringLiteral("04");
  d.className = QStringLiteral("TfrmJYQuery");
  d.caption = QStringLiteral(" 车辆加油记录表");
  d.templ = QStringLiteral("车辆加油记录表.rmf");
  d.openError = QStringLiteral("打开加油表失败!");
  // The fuel choice is filled from tBase when the form is shown. If that read fails, choiceError
  // is shown.
  Filter fuel = edit(Filter::Choice, "rzcmbYLPZ", u"油料品种：", {QStringLiteral("a.cPZ")});
  fuel.choiceSql = QStringLiteral("SELECT cCode,cName FROM tBase WHERE cCCode='08' ORDER BY cCode");
  fuel.choiceError = QStringLiteral("打开基础表失败!");
  d.filters = {like("rzbedtCode", u"车牌号：", "Carid", plate()),
               fuel,
               like("rzbedtUnit", u"加油站：", "b.cName", unit("01")),
               like("rzbedtHandler", u"经办人：", "a.cHandler", staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"加油日期：", "a.dtDate")};
  // Several columns split display from sum. dQuantity shows as stored but sums to 0.00. dPrice and
  // CardYe show 0.00 but have no sum. dSCYL shows as stored and sums to 0.00. CardJe stays hidden,
  // yet the screen query still selects it.
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"加油日期", "a.dtDate"), col("cName", u"油料品种", "c.cName"),
                            col("dQuantity", u"数量", "", "0.00"), col("dPrice", u"单价", "", nullptr, "0.00"),
                            col("Card", u"卡号", "e.Card"), money("dMoney", u"金额"),
                            col("CardYe", u"余额", "", nullptr, "0.00"),
                            col("cHandler", u"经办人", "a.cHandler"), col("cUName", u"加油站", "b.cName"),
                            col("dDQLC", u"加油里程"), col("dSCLC", u"上次加油里程"), col("dSCYL", u"上次加油", "", "0.00"),
                            col("dSCXC", u"上次行程", "", "0"), col("dSCYH", u"上次油耗(百公里)"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("CardJe"), hidden("AutoID", "a.AutoID")};
  // The grid shows the distances as stored; the footer sums them as a whole number.
  for (Column& c : d.columns)
    if (c.field == QLatin1String("dSCXC")) c.format.clear();
  // The long-named vehicle block is joined here. The tCard row e supplies the card number through
  // a.Cardid.
  d.from = QStringLiteral("tJYB a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cPZ=c.cCode AND c.cCCode='08' "
                          "LEFT OUTER JOIN tCard e ON a.Cardid=e.ID") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  // CardJe keeps its field name as its alias, and defaultTemplate gives it the heading 卡付金额. The
  // dSCYH total is consumption per 100 from the summed columns, and is 0 when the distance sum is
  // 0. Example: 45 and 500 give 45*100.0/500 = 9.00.
  d.print = {pc("Carid", u"车牌号", "count"), pc("e.Card", u"卡号"), pc("CardJe", u"CardJe", "sum"),
             pc("CardYe", u"余额"),           pc("cCLPP", u"车辆品牌"), pc("cCLXH", u"车辆型号"),
             pc("cCLLB", u"车辆类别"),        pc("a.dtDate", u"加油日期"), pc("c.cName", u"油料品种"),
             pc("dQuantity", u"数量", "sum"), pc("dPrice", u"单价"),   pc("dMoney", u"金额", "sum"),
             pc("a.cHandler", u"经办人"),     pc("b.cName", u"加油站"), pc("dDQLC", u"加油里程"),
             pc("dSCLC", u"上次加油里程"),    pc("dSCYL", u"上次加油", "sum"), pc("dSCXC", u"上次行程", "sum"),
             pc("dSCYH", u"上次油耗",
                "ROUND(CASE WHEN SUM(COALESCE(dSCXC,0))=0 THEN 0 "
                "ELSE SUM(COALESCE(dSCYL,0))*100.0/SUM(COALESCE(dSCXC,0)) END,2)"),
             pc("a.cMemo", u"备注"),          pc("Clbm", u"部门"), key()};
  // Bare aliases, with AutoID last, keep rows of one plate and date in a fixed order.
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("加油日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  d.defaults = todayBoth;
  return d;
}

Def feeReport() {
  Def d;
  d.rr = QStringLiteral("05");
  d.className = QStringLiteral("TfrmGFQuery");
  d.caption = QStringLiteral(" 车辆规费记录表");
  d.templ = QStringLiteral("车辆规费记录表.rmf");
  d.openError = QStringLiteral("打开规费表失败!");
  d.filters = {like("rzbedtCode", u"车牌号：", "Carid", plate()),
               like("rzbedtBYLB", u"交费类别：", "c.cName", category("13")),
               like("rzbedtHandler", u"经办人：", "a.cHandler", staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"交费日期：", "a.dtDate")};
  // Only dMoney is summed in this report. The hidden a.AutoID is qualified because the vehicle
  // block has an AutoID too.
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"交费日期", "a.dtDate"), col("cFBName", u"交费类别", "c.cName"),
                            money("dMoney", u"交费金额"), col("cHandler", u"经办人", "a.cHandler"),
                            col("cUName", u"收费单位", "b.cName"), col("cJFFS", u"交费方式"), col("iJFZQ", u"交费周期"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  // The fee category name c.cName comes from vFB, joined on the record's cFB code.
  d.from = QStringLiteral("tGFB a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode LEFT OUTER JOIN vFB c ON a.cFB=c.cCode") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  // Every record report's print list ends with the department Clbm and then the key.
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"交费日期"), pc("c.cName", u"交费类别"),
                                                pc("dMoney", u"交费金额", "sum"), pc("a.cHandler", u"经办人"),
                                                pc("b.cName", u"收费单位"), pc("cJFFS", u"交费方式"),
                                                pc("iJFZQ", u"交费周期"), pc("a.cMemo", u"备注"), pc("Clbm", u"部门"),
                                                key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("交费日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  d.defaults = todayBoth;
  return d;
}

Def repairReport() {
  Def d;
  d.rr = QStringLiteral("06");
  d.className = QStringLiteral("TfrmWXQuery");
  d.caption = QStringLiteral(" 车辆维修记录表");
  d.templ = QStringLiteral("车辆维修记录表.rmf");
  d.openError = QStringLiteral("打开维修表失败!");
  // Two independent date pairs are used: the repair date and the pick-up date. Each pair filters
  // its own column.
  d.filters = {like("rzbedtCode", u"车 牌 号：", "Carid", plate()),
               like("rzbedtWXLB", u"维修类别：", "b.cName", category("09")),
               like("rzbedtUnit", u"修 理 厂：", "c.cName", unit("02")),
               like("rzbedtHandler", u"经办人：", "a.cHandler", staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"维修日期：", "dtSXDate"),
               datePair("rzdtpStartQC", "rzdtpEndQC", u"取车日期：", "dtQCDate")};
  // The money column reads a.dMoney. The column name is qualified in the expression while the
  // field name stays dMoney.
  d.columns = vehicleColumns() +
              QList<Column>{col("dtSXDate", u"送修日期"), col("cSXYY", u"送修原因"),
                            col("cHandler", u"经办人", "a.cHandler"), col("cUName", u"修理厂", "c.cName"),
                            col("dtQCDate", u"取车日期"), col("cLBName", u"维修类别", "b.cName"),
                            col("cWXXM", u"维修项目"), col("cSYCL", u"使用材料"), money("dMoney", u"维修费用", "a.dMoney"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tWXB a LEFT OUTER JOIN tBase b ON a.cWXLB=b.cCode AND b.cCCode='09' "
                          "LEFT OUTER JOIN tUnit c ON a.cDWBH=c.cCode") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,dtSXDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("dtSXDate", u"送修日期"), pc("cSXYY", u"送修原因"),
                                                pc("a.cHandler", u"经办人"), pc("c.cName", u"修理厂"),
                                                pc("dtQCDate", u"取车日期"), pc("b.cName", u"维修类别"),
                                                pc("cWXXM", u"维修项目"), pc("cSYCL", u"使用材料"),
                                                pc("a.dMoney", u"维修费用", "sum"), pc("a.cMemo", u"备注"),
                                                pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("送修日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

Def maintenanceReport() {
  Def d;
  d.rr = QStringLiteral("07");
  d.className = QStringLiteral("TfrmBYQuery");
  d.caption = QStringLiteral(" 车辆保养记录表");
  d.templ = QStringLiteral("车辆保养记录表.rmf");
  d.openError = QStringLiteral("打开保养表失败!");
  d.filters = {like("rzbedtCode", u"车 牌 号：", "Carid", plate()),
               like("rzbedtBYLB", u"保养类别：", "c.cName", category("10")),
               like("rzbedtUnit", u"保 养 点：", "b.cName", unit("02")),
               like("rzbedtHandler", u"经 办 人：", "a.cHandler", staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"保养日期：", "a.dtDate")};
  // Same pattern as the other record reports: vehicle columns, then the record's own columns, with
  // the key hidden last.
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"保养日期", "a.dtDate"), col("cLBName", u"保养类别", "c.cName"),
                            col("cBYXM", u"保养项目"), money("dMoney", u"金额", "a.dMoney"),
                            col("cHandler", u"经办人", "a.cHandler"), col("cUName", u"保养点", "b.cName"),
                            col("dBYLC", u"保养里程"), col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tBYB a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cLB=c.cCode AND c.cCCode='10'") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"保养日期"), pc("c.cName", u"保养类别"),
                                                pc("cBYXM", u"保养项目"), pc("a.dMoney", u"金额", "sum"),
                                                pc("a.cHandler", u"经办人"), pc("b.cName", u"保养点"),
                                                pc("dBYLC", u"保养里程"), pc("a.cMemo", u"备注"), pc("Clbm", u"部门"),
                                                key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("保养日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

Def violationReport() {
  Def d;
  d.rr = QStringLiteral("08");
  d.className = QStringLiteral("TfrmWZQuery");
  d.caption = QStringLiteral(" 车辆违章记录表");
  d.templ = QStringLiteral("车辆违章记录表.rmf");
  d.openError = QStringLiteral("打开违章表失败!");
  d.filters = {like("rzbedtCode", u"车牌号：", "Carid", plate()),
               like("rzbedtBYLB", u"违章类别：", "c.cName", category("11")),
               like("rzbedtHandler", u"驾驶员：", "b.cName", driver()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"违章日期：", "a.dtDate")};
  // iKF sums with "0", so both the grid and the footer show whole points. The fine column sums to
  // 0.00.
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"违章日期", "a.dtDate"), col("cAddress", u"违章地点", "a.cAddress"),
                            col("cLBName", u"违章类别", "c.cName"), col("cPName", u"驾驶员", "b.cName"),
                            col("iKF", u"扣分", "a.iKF", "0"), money("dMoney", u"罚款", "a.dMoney"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tWZB a LEFT OUTER JOIN tDriver b ON a.cDriver=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cLB=c.cCode AND c.cCCode='11'") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"违章日期"), pc("a.cAddress", u"违章地点"),
                                                pc("c.cName", u"违章类别"), pc("b.cName", u"驾驶员"),
                                                pc("a.iKF", u"扣分", "sum"), pc("a.dMoney", u"罚款", "sum"),
                                                pc("a.cMemo", u"备注"), pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("违章日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

Def inspectionReport() {
  Def d;
  d.rr = QStringLiteral("09");
  d.className = QStringLiteral("TfrmNJQuery");
  d.caption = QStringLiteral(" 车辆年检记录表");
  d.templ = QStringLiteral("车辆年检记录表.rmf");
  d.openError = QStringLiteral("打开年检表失败!");
  // The second pair filters the validity date dtNext, which is unqualified in the record query.
  d.filters = {like("rzbedtCode", u"车 牌 号：", "Carid", plate()),
               like("rzbedtHandler", u"经 办 人：", "a.cHandler", staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"年检日期：", "a.dtDate"),
               datePair("rzdtpStartQX", "rzdtpEndQX", u"有效期限：", "dtNext")};
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"年检日期", "a.dtDate"), col("cNJZH", u"年检章号"),
                            col("cUName", u"年检单位", "b.cName"), col("cHandler", u"经办人", "a.cHandler"),
                            money("dMoney", u"年检费用", "a.dMoney"), col("dtNext", u"有效期限"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tNJB a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode") + vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"年检日期"), pc("cNJZH", u"年检章号"),
                                                pc("b.cName", u"年检单位"), pc("a.cHandler", u"经办人"),
                                                pc("a.dMoney", u"年检费用", "sum"), pc("dtNext", u"有效期限"),
                                                pc("a.cMemo", u"备注"), pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("年检日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

Def insuranceReport() {
  Def d;
  d.rr = QStringLiteral("10");
  d.className = QStringLiteral("TfrmBXQuery");
  d.caption = QStringLiteral(" 车辆保险记录表");
  d.templ = QStringLiteral("车辆保险记录表.rmf");
  d.openError = QStringLiteral("打开保险表失败!");
  // Like the inspection report, this has two date pairs; here the second one filters dtCBDate.
  d.filters = {like("rzbedtCode", u"车牌号：", "Carid", plate()),
               like("rzbedtHandler", u"经办人：", "a.cHandler", staff()),
               like("rzbedtUnit", u"保险公司：", "b.cName", unit("03")),
               like("rzbedtBYLB", u"保险类别：", "c.cName", category("12")),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"保险日期：", "a.dtDate"),
               datePair("rzdtpStartQX", "rzdtpEndQX", u"有效期限：", "dtCBDate")};
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"保险日期", "a.dtDate"), col("cBDH", u"保单号"),
                            col("cUName", u"保险公司", "b.cName"), col("cLBName", u"保险类别", "c.cName"),
                            col("cBXXM", u"保险项目"), money("dMoney", u"保险费", "a.dMoney"),
                            col("cHandler", u"经办人", "a.cHandler"), col("dtCBDate", u"有效期限"),
                            col("cMemo", u"备注", "a.cMemo"), hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tBXB a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cLB=c.cCode AND c.cCCode='12'") +
           vehicleBlock("d");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"保险日期"), pc("cBDH", u"保单号"),
                                                pc("b.cName", u"保险公司"), pc("c.cName", u"保险类别"),
                                                pc("cBXXM", u"保险项目"), pc("a.dMoney", u"保险费", "sum"),
                                                pc("a.cHandler", u"经办人"), pc("dtCBDate", u"有效期限"),
                                                pc("a.cMemo", u"备注"), pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("保险日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

Def costReport() {
  Def d;
  d.rr = QStringLiteral("11");
  d.className = QStringLiteral("TfrmFYMXQuery");
  d.caption = QStringLiteral(" 车辆费用支出明细表");
  d.templ = QStringLiteral("车辆费用支出明细表.rmf");
  d.openError = QStringLiteral("打开费用明细表失败!");
  d.filters = {like("rzbedtCode", u"车 牌 号：", "Carid", plate()),
               edit(Filter::KeyLike, "rzbedtBYLB", u"费用类别：", {QStringLiteral("a.cFB")},
                    picker(u"", "vFB", "cCode", "cName", u"类别编码", u"类别名称", QStringLiteral(" "))),
               edit(Filter::Like, "rzbedtHandler", u"经 办 人：", {QStringLiteral("d.cName"), QStringLiteral("e.cPName")},
                    staff()),
               like("rzbedtDep", u"所属部门：", "Clbm", dept()),
               datePair("rzdtpStart", "rzdtpEnd", u"费用日期：", "a.dtDate")};
  Column handler = col("cPName", u"经办人", kFeeHandler);
  // The CASE column gets no header filter button. Its grid filter could not be changed into SQL
  // through a single column.
  handler.filter = false;
  d.columns = vehicleColumns() +
              QList<Column>{col("dtDate", u"交费日期", "a.dtDate"), col("cFBName", u"费用类别", kFeeKind),
                            money("dMoney", u"金额", "a.dMoney"), handler, col("cUName", u"收费单位", "b.cName"),
                            hidden("AutoID", "a.AutoID")};
  // d is the driver table here, so the vehicle block uses "f". kFeeKind's c is the category join
  // on cCCode '13'.
  d.from = QStringLiteral("tFYMX a LEFT OUTER JOIN tUnit b ON a.cDWBH=b.cCode "
                          "LEFT OUTER JOIN tBase c ON a.cFB=c.cCode AND c.cCCode='13' "
                          "LEFT OUTER JOIN tDriver d ON a.cHandler=d.cCode "
                          "LEFT OUTER JOIN tPerson e ON a.cHandler=e.cPCode") +
           vehicleBlock("f");
  d.screenOrder = QStringLiteral("Carid,a.dtDate,a.AutoID");
  d.print = vehiclePrint() + QList<PrintColumn>{pc("a.dtDate", u"交费日期"), pc(kFeeKind, u"费用类别"),
                                                pc("a.dMoney", u"金额", "sum"), pc(kFeeHandler, u"经办人"),
                                                pc("b.cName", u"收费单位"), pc("Clbm", u"部门"), key()};
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("交费日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  return d;
}

// A column of a given kind (the field's name does not tell it).
Column typed(const char* field, const char16_t* caption, const char* expr, Kind kind, bool sum = false,
             const char* format = "") {
  // Starts from col(), then overrides kind, sum and format. sumFormat stays empty, so a summed
  // column's footer falls back to format, and then to "0.00". Example: typed("dMoney", ..., true)
  // has an empty format and so sums as 0.00.
  Column c = col(field, caption, expr);
  c.kind = kind;
  c.sum = sum;
  c.format = QLatin1String(format);
  return c;
}

QString dayText(const TDateFilterEdit* e) {
  // Returns an empty text when the edit is missing or holds no valid date; otherwise it returns
  // the date as yyyy-MM-dd.
  return e && e->value().isValid() ? e->value().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The key a button edit passes: the picked key, or that of the entry its
// typed text names (looked up before the routine runs, Filter::lookup);
// never the typed text itself.
QString keyOf(const TReferenceEdit* e) {
  // Blank text gives an empty key even if an earlier pick left a key behind, so clearing the box
  // clears the parameter.
  if (e->text().trimmed().isEmpty()) return {};
  return e->helpKeyword().trimmed();
}

// Typed plates and department names, looked up by name as a reference field
// looks them up (exact names first, then the first name holding the text).
Filter withLookup(Filter f, const ReferenceLookup& lookup, const char16_t* notFound) {
  // The lookup is stored on the filter. The form resolves typed text through it before the
  // routine's arguments are read.
  f.lookup = lookup;
  f.notFound = QString::fromUtf16(notFound);
  return f;
}
ReferenceLookup plateLookup() { return ReferenceLookup::vehicles(); }
// Searches department names by cName, limited to tBase rows with cCCode '01'. If the table cannot
// be read, the given message is shown.
ReferenceLookup departmentLookup() {
  return ReferenceLookup(QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         {QStringLiteral("cName")}, QStringLiteral("cCCode='01'"), QStringLiteral("打开基础表失败!"));
}

// Cost statistics: sp_FYTJwithoutTotal for the grid, sp_FYTJ (with its
// total row) for print and export; the grid's columns are the result's.
Def costStatisticsReport() {
  Def d;
  d.rr = QStringLiteral("12");
  d.className = QStringLiteral("TfrmFYTJQuery");
  d.caption = QStringLiteral(" 车辆费用统计表");
  d.templ = QStringLiteral("车辆费用统计表.rmf");
  d.openError = QStringLiteral("打开费用统计表失败!");
  d.printError = QStringLiteral("打开费用明细表失败!");
  d.exportError = d.printError;
  // The filters name no columns because the routine takes their values. They still supply the
  // controls that args reads.
  d.filters = {like("rzbedtCode", u"车牌号：", "", plate()), datePair("rzdtpStart", "rzdtpEnd", u"费用日期：", ""),
               like("rzbedtDep", u"所属部门：", "", dept())};
  Routine r;
  r.screen = QStringLiteral("sp_FYTJwithoutTotal");
  r.print = QStringLiteral("sp_FYTJ");
  // op is ignored, so the grid routine and the print routine get the same four values. The plate
  // and department are passed as typed text, not as keys.
  r.args = [](TQueryForm& f, int) -> std::optional<QVariantList> {
    return QVariantList{f.buttonEdit(QStringLiteral("rzbedtCode"))->text().trimmed(),
                        dayText(f.dateEdit(QStringLiteral("rzdtpStart"))), dayText(f.dateEdit(QStringLiteral("rzdtpEnd"))),
                        f.buttonEdit(QStringLiteral("rzbedtDep"))->text().trimmed()};
  };
  d.routine = r;
  // The grid has no columns defined here; it takes the routine's result columns as they come.
  d.dynamicColumns = true;
  // Showing the form does not run the routine; the first rows appear only after 统计.
  d.runAtShow = false;
  d.exportLeaveOut = 0;
  d.defaults = todayBoth;
  // The k-th amount column (k from 0 at the fourth) fills memCaption<k> with
  // its name and memData<k> with a reference to it.
  d.memos = [](const TQueryForm&, const QStringList& columns) {
    QMap<QString, QString> m;
    for (int i = 3; i < columns.size(); ++i) m.insert(QStringLiteral("memCaption%1").arg(i - 3), columns[i].trimmed());
    return m;
  };
  // memData<k> holds the bracketed, quoted column name, which the template reads as a field
  // reference rather than as plain text.
  d.memoFields = [](const TQueryForm&, const QStringList& columns) {
    QMap<QString, QString> m;
    for (int i = 3; i < columns.size(); ++i)
      m.insert(QStringLiteral("memData%1").arg(i - 3), QStringLiteral("[\"%1\"]").arg(columns[i].trimmed()));
    return m;
  };
  // Print columns with only aliases: the routine supplies the rows, so no expression or total is
  // needed.
  for (const char16_t* a : {u"车牌号", u"部门", u"车辆类别", u"油费", u"维修费", u"保养费", u"违章罚款", u"年检费",
                            u"保险费", u"养路费", u"路桥费", u"合计"})
    d.print << PrintColumn{QString(), QString::fromUtf16(a), QString()};
  return d;
}

// Income: tInMoney with its vehicle, driver, handler, paying unit ("05"),
// category ("13") and, in carrowhub, the vehicle's department.
Def incomeReportOf(bool desk) {
  // desk removes the department filter, grid column, join and print column, and blanks the
  // department memos, so one template serves both layouts.
  Def d;
  d.rr = QStringLiteral("13");
  d.className = QStringLiteral("TFrmInQuery");
  d.caption = QStringLiteral("车辆收入报表");
  d.templ = QStringLiteral("车辆收入报表.rmf");
  d.openError = QStringLiteral("打开车辆收入表失败!");
  d.printError = QStringLiteral("打开车辆车辆收入表失败!");
  d.exportError = d.openError;
  d.groupB = true;
  Filter dates = datePair("Bedt", "Endt", u"起始日期：", "a.dtDate");
  // Changing either date does not re-run the query; only 统计 runs it.
  dates.runs = false;
  d.filters = {like("CarID", u"车 牌 号：", "b.cCode", plate()), like("DriverID", u"驾 驶 员：", "c.cName", driver())};
  if (!desk) d.filters << like("rzbedtDep", u"所属部门：", "g.cName", dept());
  // The date pair comes last, after the optional department filter, so the order of the controls
  // stays the same in both variants.
  d.filters << dates;
  // The report never filters on one date alone.
  d.check = [](const TQueryForm& f) {
    return f.dateEdit(QStringLiteral("Bedt"))->value().isValid() && f.dateEdit(QStringLiteral("Endt"))->value().isValid()
               ? QString()
               : QStringLiteral("日期格式错误!");
  };
  // The plate is read from tCar b directly, because this report joins no vehicle block.
  d.columns = {col("cCode", u"车 牌 号", "b.cCode")};
  if (!desk) d.columns << col("CLbm", u"部门", "g.cName");
  // typed() is needed for DriverSR and JBDT, whose names kindOf would read as Text. Both summed
  // amounts have an empty format, so their footers show 0.00.
  d.columns << QList<Column>{col("SJNC", u"司机名称", "c.cName"),
                             col("dtDate", u"日  期", "a.dtDate"),
                             col("FBNC", u"费别名称", "f.cName"),
                             typed("dMoney", u"收入金额", "a.dMoney", Kind::Number, true),
                             typed("DriverSR", u"驾驶员提成", "a.DriverSR", Kind::Number, true),
                             col("ZYNC", u"经办人", "d.cPName"),
                             typed("JBDT", u"经办日期", "a.JBDT", Kind::Date),
                             col("DWNC", u"单位名称", "e.cName"),
                             col("cMemo", u"备注", "a.cMemo"),
                             hidden("AutoID", "a.AutoID")};
  d.from = QStringLiteral("tInMoney a LEFT OUTER JOIN tCar b ON a.iCarID=b.AutoID "
                          "LEFT OUTER JOIN tDriver c ON a.Driver=c.cCode "
                          "LEFT OUTER JOIN tPerson d ON a.cHandler=d.cPCode "
                          "LEFT OUTER JOIN tUnit e ON a.cDWBH=e.cCode AND e.cLB='05' "
                          "LEFT OUTER JOIN tBase f ON a.cFB=f.cCode AND f.cCCode='13'");
  // The department join is added only in the hub variant. It reaches the department through the
  // vehicle's cDepCode.
  if (!desk) d.from += QStringLiteral(" LEFT OUTER JOIN tBase g ON b.cDepCode=g.cCode AND g.cCCode='01'");
  d.screenOrder = QStringLiteral("b.cCode,a.dtDate,a.AutoID");
  // The print column order differs from the grid: the income date comes after the handling date,
  // and the hub's department follows the memo.
  d.print = {pc("b.cCode", u"车牌号", "count"),     pc("c.cName", u"驾驶员"),        pc("f.cName", u"费别"),
             pc("a.dMoney", u"收入金额", "sum"),     pc("a.DriverSR", u"驾驶员提成", "sum"),
             pc("d.cPName", u"经办人"),              pc("e.cName", u"单位名称"),      pc("a.JBDT", u"经办日期"),
             pc("a.dtDate", u"收入日期"),            pc("a.cMemo", u"备注")};
  if (!desk) d.print << pc("g.cName", u"部门");
  d.print << key();
  d.printOrder = {QStringLiteral("车牌号"), QStringLiteral("收入日期"), QStringLiteral("AutoID")};
  d.printVehicle = QStringLiteral("a.iCarID");
  // One template serves both programs: carrowdesk prints its department
  // column empty.
  if (desk)
    d.memos = [](const TQueryForm&, const QStringList&) {
      // Both memos are set to empty text, so the department caption and value print blank.
      return QMap<QString, QString>{{QStringLiteral("memDepCaption"), QString()}, {QStringLiteral("memDep"), QString()}};
    };
  // Same as todayBoth, but for this report's Bedt/Endt edits.
  d.defaults = [](TQueryForm& f) {
    f.dateEdit(QStringLiteral("Bedt"))->setValue(Clock::today());
    f.dateEdit(QStringLiteral("Endt"))->setValue(Clock::today());
  };
  return d;
}

// Fuel-card top-ups, newest first.
Def topUpReport() {
  Def d;
  d.rr = QStringLiteral("14");
  d.className = QStringLiteral("TFrmJYKCZQuery");
  d.caption = QStringLiteral("车辆加油卡充值记录表");
  d.templ = QStringLiteral("车辆加油卡充值表.rmf");
  d.openError = QStringLiteral("打开车辆加油卡表失败!");
  d.groupB = true;
  // The card number is a Plain filter, so each change of its text re-runs the query.
  d.filters = {datePair("bedt", "endt", u"充值日期：", "a.dt"),
               edit(Filter::Plain, "EJYK", u"卡  号：", {QStringLiteral("c.Card")})};
  // typed() gives JE and Ye their Number kind, which kindOf would not give them. Both sum and show
  // as 0.00.
  d.columns = {col("Card", u"卡号", "c.Card"),
               typed("dt", u"充值日期", "a.dt", Kind::Date),
               col("cPName", u"经办人", "b.cPName"),
               typed("JE", u"金额", "a.JE", Kind::Number, true, "0.00"),
               typed("Ye", u"余额", "a.YE", Kind::Number, true, "0.00"),
               col("Remark", u"备注", "a.Remark"),
               hidden("id", "a.id")};
  d.from = QStringLiteral("tCardCZ a LEFT OUTER JOIN tPerson b ON a.JBR=b.cPCode "
                          "LEFT OUTER JOIN tCard c ON a.Card=c.ID");
  // Newest top-ups come first; id breaks ties within one time.
  d.screenOrder = QStringLiteral("a.dt DESC,a.id DESC");
  // The balance's sum is printed as the footer shows it.
  d.print = {pc("c.Card", u"卡号", "count"), pc("a.dt", u"日期"),         pc("b.cPName", u"经办人"),
             pc("a.JE", u"金额", "sum"),     pc("a.YE", u"余额", "sum"), pc("a.Remark", u"备注"),
             PrintColumn{QStringLiteral("a.id"), QStringLiteral("ID"), QStringLiteral("-1")}};
  // The total row stays last despite DESC, because the print statement orders by zrow_ before
  // these entries.
  d.printOrder = {QStringLiteral("(u.\"日期\") DESC"), QStringLiteral("(u.\"ID\") DESC")};
  d.defaults = [](TQueryForm& f) {
    // The default range runs from 30 days before today through today.
    f.dateEdit(QStringLiteral("bedt"))->setValue(Clock::today().addDays(-30));
    f.dateEdit(QStringLiteral("endt"))->setValue(Clock::today());
  };
  return d;
}

// Department statistics: prdepttj, the grid's filter passed on to print and export.
Def departmentReport() {
  Def d;
  d.rr = QStringLiteral("15");
  d.className = QStringLiteral("TFrmDeptQuery");
  d.caption = QStringLiteral("车辆部门统计表");
  d.templ = QStringLiteral("车辆部门统计表.rmf");
  d.openError = QStringLiteral("打开车辆部门统计表失败!");
  d.exportFailed = QStringLiteral("导出车辆部门统计表失败!");
  d.groupB = true;
  // A Key filter with a lookup: a typed department name is resolved to its code before anything
  // runs. A name that matches nothing shows the message and stops.
  Filter dep = withLookup(edit(Filter::Key, "rzbedtDep", u"所属部门：", {}, dept()), departmentLookup(),
                          u"对不起，您输入的部门信息不存在!");
  dep.runs = false;
  Filter dates = datePair("Bedt", "Endt", u"起始日期：", "");
  dates.runs = false;
  d.filters = {dep, dates};
  // The fields must match the routine's result column names, because ResultModel takes each column
  // by name.
  d.columns = {col("Na", u"部门名称"), typed("SL", u"加油数量", "", Kind::Number, true, "0.00"),
               typed("GLS", u"公里数", "", Kind::Number, true, "0.00"),
               typed("JE", u"金额", "", Kind::Number, true, "0.00")};
  Routine r;
  r.screen = QStringLiteral("prdepttj");
  r.print = r.screen;
  // The op value is passed as the first parameter, so one routine serves both screen and print.
  // The department goes in as its key; blank text gives an empty key.
  r.args = [](TQueryForm& f, int op) -> std::optional<QVariantList> {
    return QVariantList{op, keyOf(f.buttonEdit(QStringLiteral("rzbedtDep"))), dayText(f.dateEdit(QStringLiteral("Bedt"))),
                        dayText(f.dateEdit(QStringLiteral("Endt")))};
  };
  // Print and export add the grid's filter condition and its values after these four parameters.
  r.passFilter = true;
  d.routine = r;
  d.runAtShow = false;
  d.exportLeaveOut = 0;
  d.defaults = [](TQueryForm& f) {
    f.dateEdit(QStringLiteral("Bedt"))->setValue(Clock::today());
    f.dateEdit(QStringLiteral("Endt"))->setValue(Clock::today());
  };
  // Example: dates valid on both ends give "统计时间:" plus start, " 至 ", end. An invalid date leaves
  // its part empty.
  d.memos = [](const TQueryForm& f, const QStringList&) {
    return QMap<QString, QString>{
        {QStringLiteral("MBMTJDT"), QStringLiteral("统计时间:") + dayText(f.dateEdit(QStringLiteral("Bedt"))) +
                                        QStringLiteral(" 至 ") + dayText(f.dateEdit(QStringLiteral("Endt")))}};
  };
  // Replaces any earlier print list with the four result aliases, which are the same as the grid's
  // field names.
  d.print = {pc("", u"Na"), pc("", u"SL"), pc("", u"GLS"), pc("", u"JE")};
  return d;
}

// The monthly report: prCarMonth over a year and a month.
Def monthlyReport() {
  Def d;
  d.rr = QStringLiteral("16");
  d.className = QStringLiteral("TFrmYbb");
  d.caption = QStringLiteral("车辆管理月报表");
  d.templ = QStringLiteral("车辆管理月报表.rmf");
  d.openError = QStringLiteral("打开车辆管理月报表失败!");
  d.printError = QStringLiteral("打开车辆管理月报表失败!");
  d.exportError = d.printError;
  d.groupB = true;
  Filter year = edit(Filter::Combo, "en", u"请选择年：", {});
  Filter month = edit(Filter::Combo, "ey", u"请选择月：", {});
  // Month items "01" to "12" with empty codes; a Combo passes the text itself.
  for (int m = 1; m <= 12; ++m) month.choices.append({QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), QString()});
  // A typed plate must resolve through the vehicle lookup. A plate that names nothing shows the
  // message and runs nothing.
  d.filters = {withLookup(edit(Filter::Key, "rzbedtCode", u"车牌号：", {}, plate()), plateLookup(),
                          u"对不起，您输入的车牌号不存在!"),
               year, month,
               like("rzbedtDep", u"所属部门：", "", dept())};
  // The department column is the only one that keeps its header filter button. The plate, the
  // eight amounts and the hidden key all turn it off below.
  Column bm = col("BM", u"部门");
  d.columns = {col("Car", u"车牌号"), bm};
  // Eight amount columns, each summed and shown as 0.00 with no filter button.
  for (const auto& [field, caption] : QList<QPair<const char*, const char16_t*>>{
           {"BX", u"保险费"}, {"NJ", u"年检费"}, {"JY", u"燃油费【本月】"}, {"JYLJ", u"燃油费【累计】"},
           {"WX", u"修理费【本月】"}, {"WXLJ", u"修理费【累计】"}, {"YL", u"养路费【本月】"}, {"YLLJ", u"养路费【累计】"}}) {
    Column c = typed(field, caption, "", Kind::Number, true, "0.00");
    c.filter = false;
    d.columns << c;
  }
  d.columns.first().filter = false;
  d.columns << hidden("AutoID");
  d.columns.last().filter = false;
  Routine r;
  r.screen = QStringLiteral("prCarMonth");
  r.print = r.screen;
  r.args = [](TQueryForm& f, int op) -> std::optional<QVariantList> {
    // Both combos are read as text, because the year combo is editable and is filled only by
    // defaults.
    const QString y = f.combo(QStringLiteral("en"))->currentText().trimmed();
    const QString m = f.combo(QStringLiteral("ey"))->currentText().trimmed();
    if (y.isEmpty()) {
      Dlg::info(QStringLiteral("请录入 \"年\"!"), &f);
      return std::nullopt;
    }
    if (m.isEmpty()) {
      Dlg::info(QStringLiteral("请录入 \"月\"!"), &f);
      return std::nullopt;
    }
    // Each part must be one to four digits before it is parsed.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    bool yOk = false, mOk = false;
    const int year = y.toInt(&yOk);
    const int mon = m.toInt(&mOk);
    // An unparsed month becomes 0, which makes an invalid date and so trips the check below.
    // Example: month "13" also gives an invalid first day.
    const QDate first(year, mOk ? mon : 0, 1);
    // The next month's first day must be valid too, because it is the range's end. For month 12 it
    // rolls over to 01-01 of the following year.
    if (!digits.match(y).hasMatch() || !digits.match(m).hasMatch() || !yOk || !mOk || year < 1 || !first.isValid() ||
        !first.addMonths(1).isValid()) {
      Dlg::info(QStringLiteral("请录入合法的\"年\" 或 \"月\"!"), &f);
      return std::nullopt;
    }
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    // An empty plate passes "0"; otherwise the key from the pick or the lookup is passed.
    const QString sw = f.buttonEdit(QStringLiteral("rzbedtCode"))->text().trimmed().isEmpty()
                           ? QStringLiteral("0")
                           : keyOf(f.buttonEdit(QStringLiteral("rzbedtCode")));
    // Parameters: op, first day of the month, first day of the next month, first day of the year,
    // vehicle key, and department text.
    return QVariantList{op,
                        first.toString(fmt),
                        first.addMonths(1).toString(fmt),
                        QDate(year, 1, 1).toString(fmt),
                        sw,
                        f.buttonEdit(QStringLiteral("rzbedtDep"))->text().trimmed()};
  };
  r.passFilter = true;
  d.routine = r;
  d.defaults = [](TQueryForm& f) {
    // Rebuilds the year list each time the form is shown: ten years ending with the current one,
    // with the current year selected.
    QComboBox* y = f.combo(QStringLiteral("en"));
    const int now = Clock::today().year();
    y->clear();
    for (int i = now - 9; i <= now; ++i) y->addItem(QString::number(i));
    y->setCurrentText(QString::number(now));
    // The current month is written with two digits, so it matches one of the "01" to "12" items.
    f.combo(QStringLiteral("ey"))->setCurrentText(QStringLiteral("%1").arg(Clock::today().month(), 2, 10, QLatin1Char('0')));
  };
  // Eleven aliases, matching the grid's columns in the same order.
  for (const char16_t* a : {u"车牌号", u"部门", u"保险费", u"年检费", u"燃油费本月", u"燃油费累计", u"修理费本月",
                            u"修理费累计", u"养路费本月", u"养路费累计", u"AutoID"})
    d.print << PrintColumn{QString(), QString::fromUtf16(a), QString()};
  return d;
}

template <class Form>
Commands::Registration reg(const char* name) {
  // The factory builds a new Form from the session and the owner widget, so each registered class
  // needs a (Session&, QWidget*) constructor.
  return Commands::Registration(QLatin1String(name),
                                [](QWidget* owner, Session& s) -> QDialog* { return new Form(s, owner); });
}

}  // namespace

const QList<Def>& all() {
  // Built once on first use. Returned references and pointers into this list stay valid until the
  // program ends. The income entry is the hub variant.
  static const QList<Def> defs = {carReport(),        driverReport(),   tripReport(),       refuellingReport(),
                                  feeReport(),        repairReport(),   maintenanceReport(), violationReport(),
                                  inspectionReport(), insuranceReport(), costReport(),
                                  costStatisticsReport(), incomeReportOf(false), topUpReport(), departmentReport(),
                                  monthlyReport()};
  return defs;
}

const Def& incomeReport(bool desk) {
  // Each variant is built once, on the first call. desk selects the variant without the
  // department.
  static const Def hub = incomeReportOf(false);
  static const Def workstation = incomeReportOf(true);
  return desk ? workstation : hub;
}

const Def* byClass(const QString& className) {
  // A linear search that returns the first definition with this class name, or nullptr if none has
  // it.
  for (const Def& d : all())
    if (d.className == className) return &d;
  return nullptr;
}

QString defaultTemplate(const Def& def) {
  rpt::ListSpec spec;
  // The title is the caption with its leading blank trimmed.
  spec.title = def.caption.trimmed();
  // Every column but a trailing key or ordering column.
  for (const PrintColumn& c : def.print) {
    // Any column aliased AutoID or cCode is skipped wherever it appears, so the driver report's
    // tail pair and every key() column stay out of the template.
    if (c.alias == QLatin1String("AutoID") || c.alias == QLatin1String("cCode")) continue;
    // The amount paid by card keeps its field name; the page shows a caption.
    const QString heading = c.alias == QLatin1String("CardJe") ? QStringLiteral("卡付金额") : QString();
    spec.columns << rpt::ListColumn{c.alias, heading};
  }
  return rpt::listTemplate(spec);
}

}  // namespace QueryReports

// Each static object registers a form class under a name that is the same as the className in its
// definition, for example "TfrmCarQuery" in carReport.
static const auto regCar = QueryReports::reg<TfrmCarQuery>("TfrmCarQuery");
static const auto regDriver = QueryReports::reg<TfrmDriverQuery>("TfrmDriverQuery");
static const auto regTrip = QueryReports::reg<TfrmCLCCQuery>("TfrmCLCCQuery");
static const auto regJY = QueryReports::reg<TfrmJYQuery>("TfrmJYQuery");
static const auto regGF = QueryReports::reg<TfrmGFQuery>("TfrmGFQuery");
static const auto regWX = QueryReports::reg<TfrmWXQuery>("TfrmWXQuery");
static const auto regBY = QueryReports::reg<TfrmBYQuery>("TfrmBYQuery");
static const auto regWZ = QueryReports::reg<TfrmWZQuery>("TfrmWZQuery");
static const auto regNJ = QueryReports::reg<TfrmNJQuery>("TfrmNJQuery");
static const auto regBX = QueryReports::reg<TfrmBXQuery>("TfrmBXQuery");
static const auto regFYMX = QueryReports::reg<TfrmFYMXQuery>("TfrmFYMXQuery");
static const auto regFYTJ = QueryReports::reg<TfrmFYTJQuery>("TfrmFYTJQuery");
static const auto regIn = QueryReports::reg<TFrmInQuery>("TFrmInQuery");
static const auto regJYKCZ = QueryReports::reg<TFrmJYKCZQuery>("TFrmJYKCZQuery");
static const auto regDept = QueryReports::reg<TFrmDeptQuery>("TFrmDeptQuery");
static const auto regYbb = QueryReports::reg<TFrmYbb>("TFrmYbb");
