#pragma once
// Rows the database tests start from, written on the test database (DM's
// connection). Each helper returns false (-1 for a new key) when its
// statement fails, after a warning with the statement and the driver's
// message; a test checks the result with QVERIFY.
#include <QString>
#include <QVariantList>
#include <optional>

namespace Fixture {

// Runs one statement on the test database.
bool sql(const QString& statement, const QVariantList& binds = {});

// A dictionary row (tBase: category cCCode, code, name, pinyin code). With
// std::nullopt for the pinyin code the row is written without cPYCode.
bool addBase(const QString& category, const QString& code, const QString& name,
             const std::optional<QString>& pinyin = QString());

// The references the import workbook's drivers name: nation "汉族" (03),
// native place "北京" (04) and department "车队" (01), each coded "0001".
bool addDriverReferences();

// A driver (tDriver).
bool addDriver(const QString& code, const QString& name, const QString& pinyin = {});

// A partner unit (tUnit) of a unit category (cLB).
bool addUnit(const QString& code, const QString& name, const QString& pinyin, const QString& category);

// A vehicle (tCar) by its plate, in a status ("01": at home). Its new AutoID.
qint64 addCar(const QString& plate, const QString& status = QStringLiteral("01"));

// The fee-category view vFB: the database's own when it has one, else the
// stand-in the statement creates.
bool ensureFeeView(const QString& createStandIn);

// A login (tUser). With std::nullopt for the pinyin code the row is written
// without cPYCode; the password is the stored cPWD value.
struct User {
  QString code;
  QString name;
  std::optional<QString> pinyin = std::nullopt;
  QString password = QStringLiteral("");
  int used = 1;
  int admin = 0;
};
bool addUser(const User& user);

// A role (tRole) and a user's membership in one (tUserRole).
bool addRole(const QString& code, const QString& name);
bool addUserToRole(const QString& user, const QString& role);

// An authority code granted (tURAuth) to a user or a role (iFlag), in a state
// (iState).
constexpr int kToUser = 1;
constexpr int kToRole = 2;
bool grant(const QString& grantee, const QString& code, int flag, int state = 2);

}  // namespace Fixture
