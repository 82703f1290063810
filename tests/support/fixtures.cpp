/*
 * Writes the rows database tests start from, all on Db(), the connection of the TestDb last set
 * up. Every row helper binds its arguments into one INSERT and goes through sql, which logs the
 * statement with the driver's message when it fails. Because each returns a bool, a test can chain
 * them with && and stop at the first failure. addCar differs: it returns the new AutoID from
 * db::insertReturningKey, or the negative value that reports a failure.
 */
#include "fixtures.h"

#include <QtGlobal>

#include "database/sql.h"
#include "testdb.h"
#include "core/dm.h"

namespace Fixture {

bool sql(const QString& statement, const QVariantList& binds) {
  QString error;
  const bool ok = db::exec(Db(), statement, binds, &error);
  if (!ok) qWarning("%s: %s", qPrintable(statement), qPrintable(error));
  return ok;
}

bool addBase(const QString& category, const QString& code, const QString& name,
             const std::optional<QString>& pinyin) {
  // With no pinyin, cPYCode is left out of the INSERT, so it takes the table's default instead of
  // the empty string the default argument writes.
  if (!pinyin)
    return sql(QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES (?,?,?)"), {category, code, name});
  return sql(QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES (?,?,?,?)"),
             {category, code, name, *pinyin});
}

bool addDriverReferences() {
  // && stops at the first failing insert, so the later reference rows are not attempted once one
  // fails.
  return addBase(QStringLiteral("03"), QStringLiteral("0001"), QStringLiteral("汉族")) &&
         addBase(QStringLiteral("04"), QStringLiteral("0001"), QStringLiteral("北京")) &&
         addBase(QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("车队"));
}

bool addDriver(const QString& code, const QString& name, const QString& pinyin) {
  return sql(QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) VALUES (?,?,?)"), {code, name, pinyin});
}

bool addUnit(const QString& code, const QString& name, const QString& pinyin, const QString& category) {
  return sql(QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES (?,?,?,?)"),
             {code, name, pinyin, category});
}

qint64 addCar(const QString& plate, const QString& status) {
  const QString statement = QStringLiteral("INSERT INTO tCar (cCode,cStatus) VALUES (?,?)");
  QString error;
  // A failure comes back as a negative key and is passed on unchanged; addDayRows tests it with <=
  // 0.
  const qint64 id = db::insertReturningKey(Db(), statement, {plate, status}, QStringLiteral("AutoID"), &error);
  if (id < 0) qWarning("%s: %s", qPrintable(statement), qPrintable(error));
  return id;
}

bool ensureFeeView(const QString& createStandIn) {
  if (db::exec(Db(), QStringLiteral("SELECT cCode,cName,iOrder FROM vFB WHERE 1=0"))) return true;
  return sql(createStandIn);
}

bool addUser(const User& u) {
  // Same split as addBase: a missing pinyin leaves cPYCode out. used and admin are bound as ints.
  if (!u.pinyin)
    return sql(QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,?)"),
               {u.code, u.name, u.password, u.used, u.admin});
  return sql(QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,?,?)"),
             {u.code, u.name, *u.pinyin, u.password, u.used, u.admin});
}

bool addRole(const QString& code, const QString& name) {
  return sql(QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"), {code, name});
}

bool addUserToRole(const QString& user, const QString& role) {
  return sql(QStringLiteral("INSERT INTO tUserRole (cUCode,cRCode) VALUES (?,?)"), {user, role});
}

// flag is kToUser or kToRole from the header, and state defaults to 2.
bool grant(const QString& grantee, const QString& code, int flag, int state) {
  return sql(QStringLiteral("INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) VALUES (?,?,?,?)"),
             {grantee, code, flag, state});
}

}  // namespace Fixture
