// The views of the schema, in creation order, each with the version it
// arrived in (or last changed in). To add one: append an entry here, raise
// db::schema::kVersion in schema.h and note the version there. The SQLite
// text is used on PostgreSQL too unless a PostgreSQL text is given (text
// constants there need CAST(... AS citext) to compare and sort like the
// columns).
#include "database/schema.h"

namespace db::schema {
namespace {

// vrptCar: every column of tCar with the names of its codes and status.
const char* const kCar =
    "SELECT a.*,b.cName AS cPPName,c.cName AS cXHName,d.cName AS cLBName,r.cName AS cDriverName,"
    "u.cName AS cUnitName,e.cName AS cDepName,%1 AS cStatusName "
    "FROM tCar a LEFT OUTER JOIN tBase b ON a.cPPM=b.cCode AND b.cCCode='05' "
    "LEFT OUTER JOIN tBase c ON a.cCXM=c.cCode AND c.cCCode='06' "
    "LEFT OUTER JOIN tBase d ON a.cLBM=d.cCode AND d.cCCode='07' "
    "LEFT OUTER JOIN tBase e ON a.cDepCode=e.cCode AND e.cCCode='01' "
    "LEFT OUTER JOIN tDriver r ON a.cDriverCode=r.cCode "
    "LEFT OUTER JOIN tUnit u ON a.cUnitCode=u.cCode";
const char* const kStatus =
    "CASE a.cStatus WHEN '01' THEN '可用' WHEN '02' THEN '出车' WHEN '03' THEN '维修' WHEN '04' THEN '其它' END";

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
      // The vehicle and driver archive reports.
      {QStringLiteral("vrptCar"), 3, text(kCar).arg(text(kStatus)),
       text(kCar).arg(QStringLiteral("CAST(") + text(kStatus) + QStringLiteral(" AS citext)"))},
      {QStringLiteral("vrptDriver"), 3, text(kDriver).arg(text(kReviewSqlite)), text(kDriver).arg(text(kReviewPg))},
  };
  return v;
}

}  // namespace db::schema
