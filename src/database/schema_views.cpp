// The views of the schema, in creation order, each with the version it
// arrived in (or last changed in). To add one: append an entry here, raise
// db::schema::kVersion in schema.h and note the version there. The SQLite
// text is used on PostgreSQL too unless a PostgreSQL text is given (text
// constants there need CAST(... AS citext) to compare and sort like the
// columns).
#include "database/schema.h"

namespace db::schema {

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
  };
  return v;
}

}  // namespace db::schema
