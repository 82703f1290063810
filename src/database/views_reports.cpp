// The report views of the vehicle and driver archive reports.
#include "database/schema.h"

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

struct Register {
  Register() {
    db::schema::registerView({QStringLiteral("vrptCar"), QString::fromUtf8(kCar).arg(QString::fromUtf8(kStatus)),
                              QString::fromUtf8(kCar).arg(QStringLiteral("CAST(") + QString::fromUtf8(kStatus) +
                                                          QStringLiteral(" AS citext)"))});
    db::schema::registerView({QStringLiteral("vrptDriver"), QString::fromUtf8(kDriver).arg(QString::fromUtf8(kReviewSqlite)),
                              QString::fromUtf8(kDriver).arg(QString::fromUtf8(kReviewPg))});
  }
};
const Register registerReportViews;

}  // namespace
