#pragma once
// Users, roles and their authority grants: the statements of the user,
// role and authority forms. No widgets; every routine works on the
// connection it is given and binds every value it is handed.
//
// Deleting a user or a role also deletes that user's own grants (iFlag 1) or
// that role's grants (iFlag 2) in the same transaction, so a user or role
// added later under the same code starts with none. Deleting a user and
// adding it again is therefore also how its direct grants are reset.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace AdminStore {

// One entry of a user or role list: the key and the shown name.
struct Entry {
  QString code;
  QString name;
};

// ---- users (tUser; "Admin" is never listed, shown or deleted) -------------

// Every user but "Admin", by code. False when the statement fails.
bool listUsers(const QSqlDatabase& db, QList<Entry>* out);
// Users but "Admin" whose name contains the text (matched literally).
bool locateUsers(const QSqlDatabase& db, const QString& text, QList<Entry>* out);

struct User {
  QString code;
  QString name;
  QString pyCode;
  bool used = true;
  bool admin = false;
};
// The user's row; *found false when there is none. False when the statement fails.
bool findUser(const QSqlDatabase& db, const QString& code, User* out, bool* found);

// The staff member of a code (tPerson.cPCode, exact). False when the
// statement fails; *found says whether a row exists.
bool findStaff(const QSqlDatabase& db, const QString& code, Entry* out, bool* found);

// 1 when a user (any, "Admin" included) holds the code, 0 when none, -1 on failure.
int userExists(const QSqlDatabase& db, const QString& code);

// A new user with the empty password.
bool insertUser(const QSqlDatabase& db, const User& user, QString* error = nullptr);

// Deletes the user with its role memberships and its own grants, in one
// transaction. "Admin" is never deleted (false).
bool deleteUser(const QSqlDatabase& db, const QString& code, QString* error = nullptr);

// Deleting a user on behalf of the signed-in user `byUser`: an
// administrator (bAdmin) is deleted only by an enabled administrator, the
// last enabled administrator and "Admin" never. The checks and the delete
// run in one transaction with the administrators' rows locked, so two
// workstations deleting two administrators at once cannot leave none.
enum class UserDeletion { Deleted, AdministratorsOnly, LastAdministrator, BuiltIn, Failed };
UserDeletion deleteUserBy(const QSqlDatabase& db, const QString& code, const QString& byUser, QString* error = nullptr);
// The refusal shown for an outcome other than Deleted and Failed.
QString userDeletionRefusal(UserDeletion outcome);

// Stores the password value (already hashed, or "" for none) of one user;
// false when the statement fails or no such user exists.
bool setPassword(const QSqlDatabase& db, const QString& userCode, const QString& stored, QString* error = nullptr);

// ---- roles (tRole) ----------------------------------------------------------

bool listRoles(const QSqlDatabase& db, QList<Entry>* out);
bool locateRoles(const QSqlDatabase& db, const QString& text, QList<Entry>* out);
bool findRole(const QSqlDatabase& db, const QString& code, Entry* out, bool* found);
// The next role code: the greatest numeric code + 1 as four digits, "0001"
// for none. Empty on failure.
QString nextRoleCode(const QSqlDatabase& db);
int roleExists(const QSqlDatabase& db, const QString& code);
bool insertRole(const QSqlDatabase& db, const Entry& role, QString* error = nullptr);
bool updateRole(const QSqlDatabase& db, const Entry& role, QString* error = nullptr);
// Deletes the role with its grants in one transaction.
bool deleteRole(const QSqlDatabase& db, const QString& code, QString* error = nullptr);

// ---- authority grants (tAuth, tURAuth, tUserRole) ---------------------------

enum class Grantee { User = 1, Role = 2 };

// One catalogue row: code, name, parent code (trimmed).
struct AuthRow {
  QString code;
  QString name;
  QString parent;
};
// "SELECT * FROM tAuth ORDER BY cACode". False when it fails.
bool catalogue(const QSqlDatabase& db, QList<AuthRow>* out);

// The grants of a user or role: lower-cased code -> state (NULL read as 1).
bool loadGrants(const QSqlDatabase& db, Grantee kind, const QString& code, QHash<QString, int>* out);

// The roles a user belongs to, as the membership rows give them.
bool userRoles(const QSqlDatabase& db, const QString& userCode, QList<Entry>* out);

struct Grant {
  QString code;
  int state = 2;  // 2 checked, 3 partly checked
};
// Replaces in one transaction the grants of a user or role with the given
// ones (when `grants` is set) and, for a user, the role memberships with the
// given role codes (when `roles` is set). Nothing is written for an empty
// grantee code.
bool saveGrants(const QSqlDatabase& db, Grantee kind, const QString& code,
                const std::optional<QList<Grant>>& grants, const std::optional<QStringList>& roles,
                QString* error = nullptr);

}  // namespace AdminStore
