/*
 * Builds the Daily::Spec of each daily record kind from one shared base. The base sets the table,
 * the grid's view and column list, dMoney as the summed column, the cost kind, the authority code
 * and five messages built around the kind's word. base() also adds the reference checks that
 * follow from which of cDWBH, cDriver and cHandler a kind lists. Each kind then adds its own
 * dictionary references, integer columns, ranges, ordering and flags. latestMileage is the one
 * rule here that reads the database directly.
 */
#include "operations/dailyspecs.h"

#include <QSqlQuery>
#include <cmath>

#include "core/refuelling.h"
#include "database/sql.h"

namespace DailySpecs {
namespace {

// Splits on commas with no trimming, so a space after a comma would stay part of the next name;
// the lists are written without spaces. An empty list gives one empty name, not none.
QStringList cols(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(',')); }

// A staff member named in a column that stores the name: the one picked is held.
Daily::Reference staff(const char* column) {
  // Checked against tPerson by cPCode. byName is set after construction because the braced fields
  // cover only column, table, key and message.
  Daily::Reference r{QString::fromLatin1(column), QStringLiteral("tPerson"), QStringLiteral("cPCode"),
                     QStringLiteral("对不起，您输入的职员信息不存在!")};
  r.byName = true;
  return r;
}

// Every kind starts with dMoney as its only summed column. Kinds that total other columns
// (violations, dispatch, refuelling) replace grid.summed afterwards rather than adding to it.
Daily::Spec base(const char* table, const char* view, const char* columns, const char* kind, const char* auth,
                 const QString& word) {
  Daily::Spec s;
  s.table = QString::fromLatin1(table);
  s.grid.view = QString::fromLatin1(view);
  s.grid.columns = cols(columns);
  s.grid.summed = {QStringLiteral("dMoney")};
  s.costKind = QString::fromLatin1(kind);
  s.authCode = QString::fromLatin1(auth);
  s.openFailure = QStringLiteral("打开%1表失败!").arg(word);
  s.updateFailure = QStringLiteral("更新%1表错误!").arg(word);
  s.deleteQuestion = QStringLiteral("请确认是否删除当前%1记录").arg(word);
  s.deleteFailure = QStringLiteral("删除%1数据失败!").arg(word);
  s.deleteSuccess = QStringLiteral("删除%1数据成功!").arg(word);
  // The partner unit and the driver a record names are read with their locks.
  if (s.grid.columns.contains(QStringLiteral("cDWBH")))
    s.references << Daily::Reference{QStringLiteral("cDWBH"), QStringLiteral("tUnit"), QStringLiteral("cCode"),
                                     QStringLiteral("对不起，您输入的单位信息不存在!")};
  // Each reference depends only on the column list, so a kind gets a check just for the columns it
  // stores. For example, dispatch lists cDriver but neither cDWBH nor cHandler, so base gives it
  // only the driver reference. Kinds append their own references after these.
  if (s.grid.columns.contains(QStringLiteral("cDriver")))
    s.references << Daily::Reference{QStringLiteral("cDriver"), QStringLiteral("tDriver"), QStringLiteral("cCode"),
                                     QStringLiteral("对不起，您输入的驾驶员信息不存在!")};
  // A handler picked from the staff list (a name typed by hand names no one).
  if (s.grid.columns.contains(QStringLiteral("cHandler"))) s.references << staff("cHandler");
  return s;
}

}  // namespace

// Lists cHandler and cDWBH but no cDriver, so the references are cDWBH, then cHandler, then the
// cLB category from dictionary category "10".
Daily::Spec maintenance() {
  Daily::Spec s =
      base("tBYB", "vBYB", "AutoID,iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo,cLBName,cUName,cCode", "F3",
           "0205", QStringLiteral("保养"));
  s.references << Daily::dictionaryItem("cLB", "10", QStringLiteral("对不起，您输入的保养类别不存在!"));
  return s;
}

// The cost kind is empty; instead kindColumn names cFB, so the kind comes from each record's own
// category, and kindMissing is the refusal when it is blank. iJFZQ must be a whole number inside
// feePeriod().
Daily::Spec fees() {
  Daily::Spec s = base("tGFB", "vGFB",
                       "AutoID,iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,cJFFS,iJFZQ,cMemo,cFBName,cUName,cCode", "",
                       "0203", QStringLiteral("规费"));
  s.kindColumn = QStringLiteral("cFB");
  s.kindMissing = QStringLiteral("交费类别不能为空!");
  s.integerColumns = {QStringLiteral("iJFZQ")};
  s.ranges = {feePeriod()};
  Daily::Reference kind = Daily::dictionaryItem("cFB", "13", QStringLiteral("对不起，您输入的规费类别不存在!"));
  kind.fixedKeys = {QStringLiteral("F8"), QStringLiteral("F9")};  // vFB's statutory fees
  s.references << kind;
  return s;
}

// Shared by fees() and FeeFields::checks, so the form and the spec refuse the same periods with
// the same message.
Daily::Range feePeriod() {
  // A hundred years: a due date always falls within the calendar the
  // reminder and its index reckon with.
  return {QStringLiteral("iJFZQ"), QStringLiteral("交费周期"), 1200, QStringLiteral("个月")};
}

// Totals both iKF and dMoney. The handler is cDriver holding a code. writesUnit is false, matching
// a column list without cDWBH, so base adds only the cDriver reference before category "11".
Daily::Spec violations() {
  Daily::Spec s = base("tWZB", "vWZB", "AutoID,iCarID,dtDate,cDriver,cAddress,iKF,dMoney,cLB,cMemo,cLBName,cPName,cCode",
                       "F4", "0206", QStringLiteral("违章"));
  s.grid.summed = {QStringLiteral("iKF"), QStringLiteral("dMoney")};
  s.handlerColumn = QStringLiteral("cDriver");
  s.handlerIsCode = true;
  s.writesUnit = false;
  s.integerColumns = {QStringLiteral("iKF")};
  s.references << Daily::dictionaryItem("cLB", "11", QStringLiteral("对不起，您输入的违章类别不存在!"));
  return s;
}

// Uses only what base adds: cDWBH and cHandler (there is no cDriver column) and no dictionary
// category.
Daily::Spec inspections() {
  return base("tNJB", "vNJB", "AutoID,iCarID,dtDate,cNJZH,dMoney,cDWBH,cHandler,dtNext,cMemo,cUName,cCode", "F5",
              "0207", QStringLiteral("年检"));
}

// References are cDWBH and cHandler from base, then cLB from dictionary category "12".
Daily::Spec insurance() {
  Daily::Spec s = base("tBXB", "vBXB",
                       "AutoID,iCarID,dtDate,cBDH,cDWBH,cLB,cBXXM,dMoney,cHandler,dtCBDate,cMemo,cLBName,cUName,cCode",
                       "F6", "0208", QStringLiteral("保险"));
  s.references << Daily::dictionaryItem("cLB", "12", QStringLiteral("对不起，您输入的保险类别不存在!"));
  return s;
}

// Lists no dMoney, so dXSLC replaces the summed column. The empty cost kind and ledgerOnSave false
// mean saving a trip posts no ledger entry. Rows sort by plate, trip date, then AutoID, and
// dtCCDate stands in for dtDate as the record's date.
Daily::Spec dispatch() {
  Daily::Spec s = base("tCSCB", "vCSCB",
                       "AutoID,iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,dtSCDate,dSCLC,"
                       "cTFWZ,cMemo,dXSLC,cDriverName,cCode,cCCYYName,cDCode,cDCodeName",
                       "", "0201", QStringLiteral("出车"));
  s.grid.summed = {QStringLiteral("dXSLC")};
  s.grid.orderBy = {QStringLiteral("cCode"), QStringLiteral("dtCCDate"), QStringLiteral("AutoID")};
  s.dateColumn = QStringLiteral("dtCCDate");
  s.handlerColumn = QStringLiteral("cDriver");
  s.handlerIsCode = true;
  s.ledgerOnSave = false;
  s.claimStatus = QStringLiteral("02");
  s.openColumn = QStringLiteral("dtSCDate");
  s.references << staff("cYCR")
               << Daily::dictionaryItem("cCCYY", "17", QStringLiteral("对不起，您输入的出车原因不存在!"));
  return s;
}

// Has cost kind F2 but ledgerOnSave false. dtSXDate is the record's date, and dMoney stays the
// summed column from base.
Daily::Spec repairs() {
  Daily::Spec s = base("tWXB", "vWXB",
                       "AutoID,iCarID,dtSXDate,cSXYY,cHandler,cDWBH,dtYJDate,dtQCDate,cWXLB,cWXXM,cSYCL,dMoney,cMemo,"
                       "cUName,cLBName,cCode",
                       "F2", "0204", QStringLiteral("维修"));
  s.grid.orderBy = {QStringLiteral("cCode"), QStringLiteral("dtSXDate"), QStringLiteral("AutoID")};
  s.dateColumn = QStringLiteral("dtSXDate");
  s.ledgerOnSave = false;
  s.claimStatus = QStringLiteral("03");
  s.openColumn = QStringLiteral("dtQCDate");
  return s;
}

// The total row sums six columns. computed then replaces three cells with SQL: both readings show
// 0, and dSCYH is SUM(dSCYL)*100/SUM(dSCXC) rounded to two places. For example, sums of 45 and 600
// give 7.50, and a zero dSCXC sum gives 0 instead of dividing by zero.
Daily::Spec refuelling() {
  Daily::Spec s = base("tJYB", "vJYB",
                       "AutoID,iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,dSCXC,dSCYL,dSCYH,"
                       "Cardid,CardJe,CardYe,cMemo,cName,cUName,Card,cCode",
                       "F1", "0202", QStringLiteral("加油"));
  s.grid.summed = {QStringLiteral("dQuantity"), QStringLiteral("dMoney"), QStringLiteral("dSCXC"),
                   QStringLiteral("dSCYL"),     QStringLiteral("CardJe"), QStringLiteral("CardYe")};
  // The readings are 0 in the total row, the consumption the overall one.
  s.grid.computed = {
      {QStringLiteral("dDQLC"), QStringLiteral("0")},
      {QStringLiteral("dSCLC"), QStringLiteral("0")},
      {QStringLiteral("dSCYH"), QStringLiteral("CASE WHEN SUM(COALESCE(dSCXC,0))=0 THEN 0 ELSE "
                                               "ROUND(SUM(COALESCE(dSCYL,0))*100/SUM(COALESCE(dSCXC,0)),2) END")}};
  s.steps = Refuel::steps();
  s.references << Daily::dictionaryItem("cPZ", "08", QStringLiteral("对不起，您输入的油料品种不存在!"));
  return s;
}

// Nulls sort last in both keys. A record without a date is used only when no record has one, and
// among equal dates the highest non-null dBYLC comes first. Only the first row is read.
std::optional<qint64> latestMileage(const QSqlDatabase& db, qint64 carId, bool* ok) {
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT dBYLC FROM tBYB WHERE iCarID=? ORDER BY CASE WHEN dtDate IS NULL THEN 1 ELSE 0 END,dtDate DESC,"
                             "CASE WHEN dBYLC IS NULL THEN 1 ELSE 0 END,dBYLC DESC"), {carId})) {
    if (ok) *ok = false;
    return std::nullopt;
  }
  // ok is true even when no row comes back. An empty result is a valid "no record", told apart
  // from failure only through ok.
  if (ok) *ok = true;
  if (!q.next()) return std::nullopt;
  // Converted through double and rounded to hundredths: 12345.6 gives 1234560. A NULL reading on
  // the chosen row converts to 0, so the result is 0 rather than nullopt.
  return std::llround(q.value(0).toDouble() * 100.0);
}

}  // namespace DailySpecs
