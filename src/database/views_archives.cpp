// The views and indexes that the driver and vehicle archives read,
// registered with the schema so that the set-up creates them on both engines.
#include "database/schema.h"

namespace {

// vDriver: every column of tDriver, in its order, then the names of the
// ethnic group (category 03), native place (04) and department (01).
const QString kDriverView = QStringLiteral(
    "SELECT d.cCode,d.cName,d.cPYCode,d.cSex,d.cCardNo,d.dtBirthday,d.cMZ,d.cJG,d.cDepCode,d.cPhone,d.cEMail,"
    "d.cJZH,d.cLB,d.cFZJG,d.dtFZRQ,d.cAddress,d.cGZJL,"
    "mz.cName AS cMZName,jg.cName AS cJGName,dep.cName AS cDepName FROM tDriver d "
    "LEFT JOIN tBase mz ON mz.cCCode='03' AND mz.cCode=d.cMZ "
    "LEFT JOIN tBase jg ON jg.cCCode='04' AND jg.cCode=d.cJG "
    "LEFT JOIN tBase dep ON dep.cCCode='01' AND dep.cCode=d.cDepCode");

// vNSB: every column of tNSB, then the driver's name.
const QString kReviewView = QStringLiteral(
    "SELECT n.AutoID,n.cCode,n.dtNSDate,n.dtYXDate,n.cMemo,d.cName AS cName FROM tNSB n "
    "LEFT JOIN tDriver d ON d.cCode=n.cCode");

// vrptCar: every column of tCar, in its order, then the names of brand (05),
// model (06), type (07), driver, dealer, department (01) and status.
const QString kCarView = QStringLiteral(
    "SELECT c.AutoID,c.cCode,c.cDescription,c.cPPM,c.cCXM,c.cLBM,c.cDriverCode,c.dtDate,c.cUnitCode,c.dMoney,"
    "c.dInit,c.cDepCode,c.dBYJGLC,c.iDays,c.cPosition,c.cStatus,c.dHYL,c.cFDJ,c.cCJH,c.dZZ,c.iZW,c.cMemo,"
    "pp.cName AS cPPName,xh.cName AS cXHName,lb.cName AS cLBName,d.cName AS cDriverName,u.cName AS cUnitName,"
    "dep.cName AS cDepName,"
    "CASE c.cStatus WHEN '01' THEN '可用' WHEN '02' THEN '出车' WHEN '03' THEN '维修' WHEN '04' THEN '其它' "
    "END AS cStatusName FROM tCar c "
    "LEFT JOIN tBase pp ON pp.cCCode='05' AND pp.cCode=c.cPPM "
    "LEFT JOIN tBase xh ON xh.cCCode='06' AND xh.cCode=c.cCXM "
    "LEFT JOIN tBase lb ON lb.cCCode='07' AND lb.cCode=c.cLBM "
    "LEFT JOIN tDriver d ON d.cCode=c.cDriverCode "
    "LEFT JOIN tUnit u ON u.cCode=c.cUnitCode "
    "LEFT JOIN tBase dep ON dep.cCCode='01' AND dep.cCode=c.cDepCode");

[[maybe_unused]] const bool registered = [] {
  db::schema::registerView({QStringLiteral("vDriver"), kDriverView, QString()});
  db::schema::registerView({QStringLiteral("vNSB"), kReviewView, QString()});
  db::schema::registerView({QStringLiteral("vrptCar"), kCarView, QString()});
  // A record's photographs and reviews are read by their owner.
  db::schema::registerIndex({QStringLiteral("ixCarImgPID"), QStringLiteral("tCarImg"), QStringLiteral("iPID,AutoID")});
  db::schema::registerIndex({QStringLiteral("ixDriverImgCode"), QStringLiteral("tDriverImg"), QStringLiteral("cCode,AutoID")});
  db::schema::registerIndex({QStringLiteral("ixNSBCode"), QStringLiteral("tNSB"), QStringLiteral("cCode,AutoID")});
  return true;
}();

}  // namespace
