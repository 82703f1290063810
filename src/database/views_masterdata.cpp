// The views that the master-data forms read, registered with the schema so
// that the set-up creates them on both engines.
#include "database/schema.h"

namespace {

// vPerson: every column of tPerson, in its order, then cName, the name of the
// staff member's department (empty when the department code names none).
const QString kPersonView = QStringLiteral(
    "SELECT p.cPCode,p.cPName,p.cPYCode,p.cDCode,p.cDuty,p.cCardNo,p.cSex,p.cPhone,p.cEmail,p.cAddress,"
    "b.cName AS cName FROM tPerson p LEFT JOIN tBase b ON b.cCCode='01' AND b.cCode=p.cDCode");

[[maybe_unused]] const bool registered = [] {
  db::schema::registerView({QStringLiteral("vPerson"), kPersonView, QString()});
  return true;
}();

}  // namespace
