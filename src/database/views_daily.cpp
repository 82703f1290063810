// The views that the daily record forms (maintenance, fees, violations,
// inspections, insurance) and the archive tabs read, registered with the
// schema so that the set-up creates them on both engines. Each view's column
// order is fixed: AutoID first, the summed columns and the plate cCode where
// the grids' total rows put them; names of categories and units are joined
// from the dictionary and the partner units (empty when the code names none).
#include "database/schema.h"

namespace {

// vBYB (13): the maintenance table in insert order, the category's name, the
// maintenance point's name and the plate.
const QString kBYB = QStringLiteral(
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cLB,r.cBYXM,r.dMoney,r.dBYLC,r.cHandler,r.cDWBH,r.cMemo,"
    "b.cName AS cLBName,u.cName AS cUName,c.cCode AS cCode FROM tBYB r "
    "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID");

// vGFB (13): the fee table in insert order, the category's name (vFB: the two
// statutory fees and dictionary category "13"), the collector's name and the plate.
const QString kGFB = QStringLiteral(
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cFB,r.dMoney,r.cHandler,r.cDWBH,r.cJFFS,r.iJFZQ,r.cMemo,"
    "f.cName AS cFBName,u.cName AS cUName,c.cCode AS cCode FROM tGFB r "
    "LEFT JOIN vFB f ON f.cCode=r.cFB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID");

// vWZB (12): AutoID, iCarID, dtDate, cDriver (4), cAddress, iKF (6), dMoney (7),
// cLB, cMemo, the category's name, the driver's name cPName (11) and the plate (12).
const QString kWZB = QStringLiteral(
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cDriver,r.cAddress,r.iKF,r.dMoney,r.cLB,r.cMemo,"
    "b.cName AS cLBName,d.cName AS cPName,c.cCode AS cCode FROM tWZB r "
    "LEFT JOIN tBase b ON b.cCCode='11' AND b.cCode=r.cLB "
    "LEFT JOIN tDriver d ON d.cCode=r.cDriver "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID");

// vNJB (11): AutoID, iCarID, dtDate, cNJZH, dMoney (5), cDWBH, cHandler,
// dtNext, cMemo, the vehicle office's name and the plate (11).
const QString kNJB = QStringLiteral(
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cNJZH,r.dMoney,r.cDWBH,r.cHandler,r.dtNext,r.cMemo,"
    "u.cName AS cUName,c.cCode AS cCode FROM tNJB r "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID");

// vBXB (14): the insurance table in insert order, the category's name, the
// insurer's name and the plate.
const QString kBXB = QStringLiteral(
    "SELECT r.AutoID,r.iCarID,r.dtDate,r.cBDH,r.cDWBH,r.cLB,r.cBXXM,r.dMoney,r.cHandler,r.dtCBDate,r.cMemo,"
    "b.cName AS cLBName,u.cName AS cUName,c.cCode AS cCode FROM tBXB r "
    "LEFT JOIN tBase b ON b.cCCode='12' AND b.cCode=r.cLB "
    "LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
    "LEFT JOIN tCar c ON c.AutoID=r.iCarID");

[[maybe_unused]] const bool registered = [] {
  db::schema::registerView({QStringLiteral("vBYB"), kBYB, QString()});
  db::schema::registerView({QStringLiteral("vGFB"), kGFB, QString()});
  db::schema::registerView({QStringLiteral("vWZB"), kWZB, QString()});
  db::schema::registerView({QStringLiteral("vNJB"), kNJB, QString()});
  db::schema::registerView({QStringLiteral("vBXB"), kBXB, QString()});
  return true;
}();

}  // namespace
