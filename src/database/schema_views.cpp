// The views of the schema, in creation order, each with the version it
// arrived in (or last changed in). To add one: append an entry here, raise
// db::schema::kVersion in schema.h and note the version there. The SQLite
// text is used on PostgreSQL too unless a PostgreSQL text is given (text
// constants there need CAST(... AS citext) to compare and sort like the
// columns).
#include "database/schema.h"

namespace db::schema {
namespace {

// vrptCar: every column of tCar, in its order, then the names of brand (05),
// model (06), type (07), driver, dealer, department (01) and status.
const char* const kCar =
    "SELECT c.AutoID,c.cCode,c.cDescription,c.cPPM,c.cCXM,c.cLBM,c.cDriverCode,c.dtDate,c.cUnitCode,c.dMoney,"
    "c.dInit,c.cDepCode,c.dBYJGLC,c.iDays,c.cPosition,c.cStatus,c.dHYL,c.cFDJ,c.cCJH,c.dZZ,c.iZW,c.cMemo,"
    "pp.cName AS cPPName,xh.cName AS cXHName,lb.cName AS cLBName,d.cName AS cDriverName,u.cName AS cUnitName,"
    "dep.cName AS cDepName,%1 AS cStatusName FROM tCar c "
    "LEFT JOIN tBase pp ON pp.cCCode='05' AND pp.cCode=c.cPPM "
    "LEFT JOIN tBase xh ON xh.cCCode='06' AND xh.cCode=c.cCXM "
    "LEFT JOIN tBase lb ON lb.cCCode='07' AND lb.cCode=c.cLBM "
    "LEFT JOIN tDriver d ON d.cCode=c.cDriverCode "
    "LEFT JOIN tUnit u ON u.cCode=c.cUnitCode "
    "LEFT JOIN tBase dep ON dep.cCCode='01' AND dep.cCode=c.cDepCode";
const char* const kStatus =
    "CASE c.cStatus WHEN '01' THEN '可用' WHEN '02' THEN '出车' WHEN '03' THEN '维修' WHEN '04' THEN '其它' END";

// vDriver: every column of tDriver, in its order, then the names of the
// ethnic group (category 03), native place (04) and department (01).
const char* const kDriverArchive =
    "SELECT d.cCode,d.cName,d.cPYCode,d.cSex,d.cCardNo,d.dtBirthday,d.cMZ,d.cJG,d.cDepCode,d.cPhone,d.cEMail,"
    "d.cJZH,d.cLB,d.cFZJG,d.dtFZRQ,d.cAddress,d.cGZJL,"
    "mz.cName AS cMZName,jg.cName AS cJGName,dep.cName AS cDepName FROM tDriver d "
    "LEFT JOIN tBase mz ON mz.cCCode='03' AND mz.cCode=d.cMZ "
    "LEFT JOIN tBase jg ON jg.cCCode='04' AND jg.cCode=d.cJG "
    "LEFT JOIN tBase dep ON dep.cCCode='01' AND dep.cCode=d.cDepCode";

// vNSB: every column of tNSB, then the driver's name.
const char* const kReview =
    "SELECT n.AutoID,n.cCode,n.dtNSDate,n.dtYXDate,n.cMemo,d.cName AS cName FROM tNSB n "
    "LEFT JOIN tDriver d ON d.cCode=n.cCode";

// vrptDriver: every driver with the names of the dictionary codes, the
// latest annual review (its date and validity end), the total violation
// points and, as cStatus, whether that review has expired ("过期") or not
// ("正常"; empty without a review).
const char* const kDriver =
    "SELECT a.cCode,a.cName,a.cPYCode,a.cSex,a.cCardNo,a.dtBirthday,a.cMZ,m.cName AS cMZName,a.cJG,"
    "j.cName AS cJGName,a.cPhone,a.cAddress,a.cEMail,a.cDepCode,p.cName AS cDepName,a.cJZH,a.cLB,a.dtFZRQ,a.cFZJG,"
    "n.dtNSDate,n.dtYXDate,"
    "(SELECT COALESCE(SUM(w.iKF),0) FROM tWZB w WHERE w.cDriver=a.cCode) AS iKF,"
    "%1 AS cStatus,a.cGZJL "
    "FROM tDriver a LEFT OUTER JOIN tBase m ON a.cMZ=m.cCode AND m.cCCode='03' "
    "LEFT OUTER JOIN tBase j ON a.cJG=j.cCode AND j.cCCode='04' "
    "LEFT OUTER JOIN tBase p ON a.cDepCode=p.cCode AND p.cCCode='01' "
    "LEFT OUTER JOIN tNSB n ON n.AutoID=(SELECT x.AutoID FROM tNSB x WHERE x.cCode=a.cCode "
    "ORDER BY x.dtNSDate IS NULL,x.dtNSDate DESC,x.AutoID DESC LIMIT 1)";
const char* const kReviewSqlite =
    "CASE WHEN n.dtYXDate IS NULL THEN '' WHEN n.dtYXDate<date('now','localtime') THEN '过期' ELSE '正常' END";
const char* const kReviewPg =
    "CAST(CASE WHEN n.dtYXDate IS NULL THEN '' WHEN n.dtYXDate<CURRENT_DATE THEN '过期' ELSE '正常' END AS citext)";

// vBYB (13): the maintenance table in insert order, the category's name, the
// maintenance point's name and the plate.
const char* const kBYB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cLB,r.cBYXM,r.dMoney,r.dBYLC,r.cHandler,r.cDWBH,r.cMemo,"
    "b.cName AS cLBName,u.cName AS cUName,c.cCode AS cCode FROM tBYB r "
    "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vGFB (13): the fee table in insert order, the category's name (vFB: the two
// statutory fees and dictionary category "13"), the collector's name and the plate.
const char* const kGFB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cFB,r.dMoney,r.cHandler,r.cDWBH,r.cJFFS,r.iJFZQ,r.cMemo,"
    "f.cName AS cFBName,u.cName AS cUName,c.cCode AS cCode FROM tGFB r "
    "LEFT JOIN vFB f ON f.cCode=r.cFB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vWZB (12): AutoID, iCarID, dtDate, cDriver (4), cAddress, iKF (6), dMoney (7),
// cLB, cMemo, the category's name, the driver's name cPName (11) and the plate (12).
const char* const kWZB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cDriver,r.cAddress,r.iKF,r.dMoney,r.cLB,r.cMemo,"
    "b.cName AS cLBName,d.cName AS cPName,c.cCode AS cCode FROM tWZB r "
    "LEFT JOIN tBase b ON b.cCCode='11' AND b.cCode=r.cLB "
    "LEFT JOIN tDriver d ON d.cCode=r.cDriver "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vNJB (11): AutoID, iCarID, dtDate, cNJZH, dMoney (5), cDWBH, cHandler,
// dtNext, cMemo, the vehicle office's name and the plate (11).
const char* const kNJB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cNJZH,r.dMoney,r.cDWBH,r.cHandler,r.dtNext,r.cMemo,"
    "u.cName AS cUName,c.cCode AS cCode FROM tNJB r "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vBXB (14): the insurance table in insert order, the category's name, the
// insurer's name and the plate.
const char* const kBXB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cBDH,r.cDWBH,r.cLB,r.cBXXM,r.dMoney,r.cHandler,r.dtCBDate,r.cMemo,"
    "b.cName AS cLBName,u.cName AS cUName,c.cCode AS cCode FROM tBXB r "
    "LEFT JOIN tBase b ON b.cCCode='12' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vrptNSB: one row per licence review with the driver's licence details:
// cCode (driver), cName, cJZH, cFZJG, dtNSDate, dtYXDate (valid until), AutoID.
const char* const kReviewDue =
    "SELECT n.cCode,d.cName,d.cJZH,d.cFZJG,n.dtNSDate,n.dtYXDate,n.AutoID FROM tNSB n "
    "LEFT JOIN tDriver d ON d.cCode=n.cCode";

// vBYLCDQ: maintenance due by mileage. One row per vehicle that has a
// maintenance record: its latest maintenance (latest date, on the same date
// the higher reading, then the later record; the maintenance form's mileage
// rule), the vehicle's interval dBYJGLC and, as dSCLC, the vehicle's current
// odometer: the greatest reading known of it (initial reading, refuelling
// readings, dispatch and return readings). Vehicles without maintenance are
// not listed: there is no last maintenance reading to count from.
const char* const kMileageDue =
    "SELECT c.cCode,r.dtDate,b.cName AS cLBName,r.dMoney,r.dBYLC,c.dBYJGLC,%1 AS dSCLC,r.cHandler,"
    "u.cName AS cUName,r.cBYXM,r.cMemo,r.AutoID,c.AutoID AS iCarID FROM tCar c "
    "JOIN tBYB r ON r.AutoID=(SELECT x.AutoID FROM tBYB x WHERE x.iCarID=c.AutoID "
    "ORDER BY %2 LIMIT 1) "
    "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH";
// SQLite sorts NULL below every value, so descending it comes last: the
// order the (vehicle, date, reading) index gives read backwards.
const char* const kLatestSqlite = "x.dtDate DESC,x.dBYLC DESC,x.AutoID DESC";
const char* const kLatestPg = "x.dtDate IS NULL,x.dtDate DESC,x.dBYLC IS NULL,x.dBYLC DESC,x.AutoID DESC";
const char* const kReadingsSqlite =
    "MAX(COALESCE(c.dInit,0),"
    "COALESCE((SELECT MAX(j.dDQLC) FROM tJYB j WHERE j.iCarID=c.AutoID),0),"
    "COALESCE((SELECT MAX(t.dSCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),0),"
    "COALESCE((SELECT MAX(t.dCCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),0))";
const char* const kReadingsPg =
    "COALESCE(GREATEST(c.dInit,"
    "(SELECT MAX(j.dDQLC) FROM tJYB j WHERE j.iCarID=c.AutoID),"
    "(SELECT MAX(t.dSCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),"
    "(SELECT MAX(t.dCCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID)),0)";
// On PostgreSQL the reading is taken once per vehicle in a lateral subquery
// (OFFSET 0 keeps it from being pulled up, which would repeat the three
// subqueries wherever dSCLC is read: in the list and in the reminder's test).
// The latest maintenance is a lateral subquery too: the vehicle's records
// through the (vehicle, date, reading) index, once per vehicle. (Joined on
// its key through a scalar subquery, the planner hashed every maintenance
// record and ran the subquery twice per vehicle.)
const char* const kMileageDuePg =
    "SELECT c.cCode,r.dtDate,b.cName AS cLBName,r.dMoney,r.dBYLC,c.dBYJGLC,g.dSCLC,r.cHandler,"
    "u.cName AS cUName,r.cBYXM,r.cMemo,r.AutoID,c.AutoID AS iCarID FROM tCar c "
    "CROSS JOIN LATERAL (SELECT %1 AS dSCLC OFFSET 0) g "
    "CROSS JOIN LATERAL (SELECT x.dtDate,x.dMoney,x.dBYLC,x.cHandler,x.cBYXM,x.cMemo,x.AutoID,x.cLB,x.cDWBH "
    "FROM tBYB x WHERE x.iCarID=c.AutoID "
    "ORDER BY x.dtDate IS NULL,x.dtDate DESC,x.dBYLC IS NULL,x.dBYLC DESC,x.AutoID DESC LIMIT 1) r "
    "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH";

// vrptBYTX: maintenance due by period, with Chinese column names for the
// reminder's grid: 车牌号, 保养日期, 保养周期(天) (the vehicle's period in
// days), 保养类别, 保养费用, 保养里程, 经办人, 保养点, 保养项目, 备注, and the
// key AutoID last (the grid hides it). Every maintenance record of the
// vehicles that have a period (iDays > 0): a vehicle without a period has
// no due date by period (it would otherwise fall due the day before each
// maintenance). The reminder takes each plate's latest due date
// (保养日期 + 保养周期(天) - 1 days). The vehicles lead (CROSS JOIN keeps
// SQLite to that order): a bound on the due date is a range of each
// vehicle's maintenance dates, read through (vehicle, date).
const char* const kPeriodDue =
    "SELECT c.cCode AS \"车牌号\",r.dtDate AS \"保养日期\",c.iDays AS \"保养周期(天)\","
    "b.cName AS \"保养类别\",r.dMoney AS \"保养费用\",r.dBYLC AS \"保养里程\",r.cHandler AS \"经办人\","
    "u.cName AS \"保养点\",r.cBYXM AS \"保养项目\",r.cMemo AS \"备注\",r.AutoID FROM tCar c "
    "CROSS JOIN tBYB r "
    "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH WHERE r.iCarID=c.AutoID AND c.iDays>0";
// vJYB (22): the 18 columns of the refuelling table in insert order, then
// the fuel grade's name cName (dictionary category 08), the station's name
// cUName, the card number Card and the plate cCode. Every record is listed
// once; a missing reference leaves its name empty.
const char* const kJYB =
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cPZ,r.dQuantity,r.dPrice,r.dMoney,r.cHandler,r.cDWBH,r.dDQLC,r.dSCLC,"
    "r.dSCXC,r.dSCYL,r.dSCYH,r.Cardid,r.CardJe,r.CardYe,r.cMemo,"
    "b.cName AS cName,u.cName AS cUName,k.Card AS Card,c.cCode AS cCode FROM tJYB r "
    "LEFT JOIN tBase b ON b.cCCode='08' AND b.cCode=r.cPZ "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCard k ON k.ID=r.Cardid "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

// vCSCB (21): the trip table's first fifteen columns, the distance dXSLC (the
// return reading less the departure reading; 0 while the trip is open), the
// driver's name, the plate, the reason's name (category 17), the department's
// code and name (category 01). Its order is fixed: the grids' total row
// places its sum and label by position.
const char* const kCSCB =
    "SELECT r.AutoID,r.iCarID,r.dtCCDate,r.cDriver,r.cYCR,r.cSXRY,r.cCCYY,r.cCCSM,r.cMDD,r.dCCLC,r.dtYJHCDate,"
    "r.dtSCDate,r.dSCLC,r.cTFWZ,r.cMemo,"
    "CASE WHEN COALESCE(r.dSCLC,0)=0 THEN 0 ELSE COALESCE(r.dSCLC,0)-COALESCE(r.dCCLC,0) END AS dXSLC,"
    "d.cName AS cDriverName,c.cCode AS cCode,y.cName AS cCCYYName,r.cDCode,dep.cName AS cDCodeName FROM tCSCB r "
    "LEFT JOIN tDriver d ON d.cCode=r.cDriver "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID "
    "LEFT JOIN tBase y ON y.cCCode='17' AND y.cCode=r.cCCYY "
    "LEFT JOIN tBase dep ON dep.cCCode='01' AND dep.cCode=r.cDCode";

// vrptCSCB: the vehicle-use sheet's row, the columns of vCSCB and cPCSJ, the
// departure and expected return dates (yyyy-mm-dd) joined by " 至 ", either
// side left out when it is missing. The same columns on both engines
// (PostgreSQL casts the text: %3 and %4).
const char* const kRptCSCB =
    "SELECT v.*,%3CASE WHEN v.dtCCDate IS NOT NULL AND v.dtYJHCDate IS NOT NULL THEN %1||' 至 '||%2 "
    "WHEN v.dtCCDate IS NOT NULL THEN %1||' 至 ' "
    "WHEN v.dtYJHCDate IS NOT NULL THEN ' 至 '||%2 ELSE ' 至 ' END%4 AS cPCSJ FROM vCSCB v";

// vWXB (16): the repair table's thirteen columns, the shop's name, the repair
// category's name (category 09) and the plate.
const char* const kWXB =
    "SELECT r.AutoID,r.iCarID,r.dtSXDate,r.cSXYY,r.cHandler,r.cDWBH,r.dtYJDate,r.dtQCDate,r.cWXLB,r.cWXXM,r.cSYCL,"
    "r.dMoney,r.cMemo,u.cName AS cUName,b.cName AS cLBName,c.cCode AS cCode FROM tWXB r "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tBase b ON b.cCCode='09' AND b.cCode=r.cWXLB "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID";

QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace


const QList<View>& views() {
  static const QList<View> v = {
      // The fee categories: the two statutory fees the system supplies itself,
      // then the fee and income categories of the dictionary.
      {QStringLiteral("vFB"), 1,
       QStringLiteral("SELECT 'F8' AS cCode,'养路费' AS cName,1 AS iOrder UNION ALL SELECT 'F9','路桥费',2 "
                      "UNION ALL SELECT cCode,cName,10 FROM tBase WHERE cCCode='13'"),
       QStringLiteral("SELECT CAST('F8' AS citext) AS cCode,CAST('养路费' AS citext) AS cName,1 AS iOrder "
                      "UNION ALL SELECT CAST('F9' AS citext),CAST('路桥费' AS citext),2 "
                      "UNION ALL SELECT cCode,cName,10 FROM tBase WHERE cCCode='13'")},
      // The staff: every column of tPerson, in its order, then cName, the name
      // of the staff member's department (empty when the code names none).
      {QStringLiteral("vPerson"), 3,
       QStringLiteral("SELECT p.cPCode,p.cPName,p.cPYCode,p.cDCode,p.cDuty,p.cCardNo,p.cSex,p.cPhone,p.cEmail,"
                      "p.cAddress,b.cName AS cName FROM tPerson p LEFT JOIN tBase b ON b.cCCode='01' AND "
                      "b.cCode=p.cDCode"),
       QString()},
      // The driver archive and its licence reviews.
      {QStringLiteral("vDriver"), 3, text(kDriverArchive), QString()},
      {QStringLiteral("vNSB"), 3, text(kReview), QString()},
      // The daily records: maintenance, fees (reads vFB), violations,
      // inspections and insurance.
      {QStringLiteral("vBYB"), 3, text(kBYB), QString()},
      {QStringLiteral("vGFB"), 3, text(kGFB), QString()},
      {QStringLiteral("vWZB"), 3, text(kWZB), QString()},
      {QStringLiteral("vNJB"), 3, text(kNJB), QString()},
      {QStringLiteral("vBXB"), 3, text(kBXB), QString()},
      // Refuelling (read by its form and the vehicle archive's tab).
      {QStringLiteral("vJYB"), 4, text(kJYB), QString()},
      // The vehicle and driver archive reports.
      {QStringLiteral("vrptCar"), 3, text(kCar).arg(text(kStatus)),
       text(kCar).arg(QStringLiteral("CAST(") + text(kStatus) + QStringLiteral(" AS citext)"))},
      {QStringLiteral("vrptDriver"), 3, text(kDriver).arg(text(kReviewSqlite)), text(kDriver).arg(text(kReviewPg))},
      // Trips with the vehicle-use sheet's row, and repairs.
      {QStringLiteral("vCSCB"), 4, text(kCSCB), QString()},
      {QStringLiteral("vrptCSCB"), 5,
       text(kRptCSCB).arg(QStringLiteral("substr(v.dtCCDate,1,10)"), QStringLiteral("substr(v.dtYJHCDate,1,10)"),
                          QString(), QString()),
       text(kRptCSCB).arg(QStringLiteral("to_char(v.dtCCDate,'YYYY-MM-DD')"),
                          QStringLiteral("to_char(v.dtYJHCDate,'YYYY-MM-DD')"), QStringLiteral("CAST("),
                          QStringLiteral(" AS citext)"))},
      {QStringLiteral("vWXB"), 4, text(kWXB), QString()},
      // The expiry reminder: licence reviews, maintenance by mileage and by period.
      {QStringLiteral("vrptNSB"), 4, text(kReviewDue), QString()},
      {QStringLiteral("vBYLCDQ"), 5, text(kMileageDue).arg(text(kReadingsSqlite), text(kLatestSqlite)),
       text(kMileageDuePg).arg(text(kReadingsPg))},
      {QStringLiteral("vrptBYTX"), 5, text(kPeriodDue), QString()},
  };
  return v;
}

}  // namespace db::schema
