/*
 * Runs the statements behind the user, role and authority forms on the connection each routine is
 * handed, binding trimmed codes as values. List and look-up routines share readEntries, which
 * reads code and name pairs, and the existence checks share exists, which gives a three-way
 * answer. Deleting a user or role also removes its memberships or grants in one db::runBatch call.
 * deleteUserBy instead opens its own transaction, locks and counts the administrators, and only
 * then deletes. saveGrants builds a list of deletes and inserts and hands it to db::runBatch as
 * one batch.
 */
#include "core/adminstore.h"

#include <QSqlQuery>

#include "database/dialect.h"
#include "database/sql.h"

namespace AdminStore {
namespace {

// Reads the first two columns of each row as trimmed text. *out is left untouched when the
// statement fails and is replaced, possibly with an empty list, when it succeeds. A null out turns
// the call into a plain check that the statement runs.
bool readEntries(const QSqlDatabase& d, const QString& sql, const QVariantList& binds, QList<Entry>* out) {
  QSqlQuery q(d);
  if (!db::run(q, sql, binds)) return false;
  QList<Entry> rows;
  while (q.next()) rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
  if (out) *out = rows;
  return true;
}

// Returns -1 when the query itself failed (ok stays false), otherwise 1 or 0 by whether a row came
// back; the code is trimmed before binding.
int exists(const QSqlDatabase& d, const QString& sql, const QString& code) {
  bool ok = false;
  const bool found = db::hasRow(d, sql, {code.trimmed()}, &ok);
  if (!ok) return -1;
  return found ? 1 : 0;
}

// Compared case-insensitively in the deletions, so "admin" or " ADMIN " is refused as well.
const QString kAdmin = QStringLiteral("Admin");

}  // namespace

// ---- users -------------------------------------------------------------------

bool listUsers(const QSqlDatabase& d, QList<Entry>* out) {
  return readEntries(d, QStringLiteral("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' ORDER BY cUCode"), {},
                     out);
}

// The trimmed text becomes a contains pattern; the escape clause appended after LIKE lets wildcard
// characters in the text match only themselves.
bool locateUsers(const QSqlDatabase& d, const QString& text, QList<Entry>* out) {
  return readEntries(d,
                     QStringLiteral("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE ?") +
                         db::likeEscape() + QStringLiteral(" ORDER BY cUCode"),
                     {db::containsPattern(text.trimmed())}, out);
}

// *found is cleared first, so it stays false both on failure and when no row matches.
bool findUser(const QSqlDatabase& d, const QString& code, User* out, bool* found) {
  if (found) *found = false;
  QSqlQuery q(d);
  if (!db::run(q,
               QStringLiteral("SELECT cUCode,cUName,cPYCode,bUsed,bAdmin FROM tUser "
                              "WHERE cUCode<>'Admin' AND cUCode=? ORDER BY cUCode"),
               {code.trimmed()}))
    return false;
  // No matching row is not an error: true with *found false.
  if (!q.next()) return true;
  if (found) *found = true;
  if (out) {
    out->code = q.value(0).toString().trimmed();
    out->name = q.value(1).toString().trimmed();
    out->pyCode = q.value(2).toString().trimmed();
    // Any nonzero flag value reads as true.
    out->used = q.value(3).toInt() != 0;
    out->admin = q.value(4).toInt() != 0;
  }
  return true;
}

bool findStaff(const QSqlDatabase& d, const QString& code, Entry* out, bool* found) {
  if (found) *found = false;
  QList<Entry> rows;
  if (!readEntries(d, QStringLiteral("SELECT cPCode,cPName FROM tPerson WHERE cPCode=?"), {code.trimmed()}, &rows))
    return false;
  if (rows.isEmpty()) return true;
  if (found) *found = true;
  if (out) *out = rows.first();
  return true;
}

int userExists(const QSqlDatabase& d, const QString& code) {
  return exists(d, QStringLiteral("SELECT 1 FROM tUser WHERE cUCode=?"), code);
}

// The pinyin code is stored upper-cased, the password as an empty string and the two flags as 1 or
// 0.
bool insertUser(const QSqlDatabase& d, const User& u, QString* error) {
  return db::exec(d,
                  QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,?,?)"),
                  {u.code.trimmed(), u.name.trimmed(), u.pyCode.trimmed().toUpper(), QString(QLatin1String("")),
                   u.used ? 1 : 0, u.admin ? 1 : 0},
                  error);
}

// Removes the user row, its role memberships and its own grants (iFlag 1), all bound to the same
// trimmed code.
bool deleteUser(const QSqlDatabase& d, const QString& code, QString* error) {
  const QString c = code.trimmed();
  if (c.compare(kAdmin, Qt::CaseInsensitive) == 0) {
    if (error) *error = QStringLiteral("the built-in administrator is never deleted");
    return false;
  }
  return db::runBatch(d,
                      {{QStringLiteral("DELETE FROM tUser WHERE cUCode=?"), {c}},
                       {QStringLiteral("DELETE FROM tUserRole WHERE cUCode=?"), {c}},
                       {QStringLiteral("DELETE FROM tURAuth WHERE iFlag=1 AND cURCode=?"), {c}}},
                      error);
}

UserDeletion deleteUserBy(const QSqlDatabase& d, const QString& code, const QString& byUser, QString* error) {
  const QString c = code.trimmed();
  const QString by = byUser.trimmed();
  // The built-in account is refused before any transaction is begun or row read.
  if (c.compare(kAdmin, Qt::CaseInsensitive) == 0) return UserDeletion::BuiltIn;
  db::Transaction tx(d);
  if (!tx.usable()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return UserDeletion::Failed;
  }
  // Every administrator, locked in one order until the transaction ends.
  QSqlQuery q(d);
  // Reads every administrator, enabled or not; the target counts as found only if it is one of
  // them.
  if (!db::run(q,
               db::Dialect::of(d).lockingRows(
                   QStringLiteral("SELECT cUCode,bUsed FROM tUser WHERE bAdmin=1 ORDER BY cUCode")),
               {}, error))
    return UserDeletion::Failed;
  // Example: A and B are enabled administrators and C is disabled. A deleting B gives enabled 2,
  // so B is deleted. C deleting B gives AdministratorsOnly. A deleting A while B is disabled gives
  // LastAdministrator. Deleting C when only A is enabled passes, because C is not enabled.
  bool target = false, targetEnabled = false, byAdministrator = false;
  int enabled = 0;
  while (q.next()) {
    const QString u = q.value(0).toString().trimmed();
    const bool on = q.value(1).toInt() == 1;
    if (on) ++enabled;
    if (u == c) {
      target = true;
      targetEnabled = on;
    }
    if (on && u == by) byAdministrator = true;
  }
  // Releases the locking query's result before the deletes run on the same connection.
  q.finish();
  // A target that is not an administrator skips both checks, so any signed-in user may delete it.
  if (target && !byAdministrator) return UserDeletion::AdministratorsOnly;
  if (targetEnabled && enabled <= 1) return UserDeletion::LastAdministrator;
  for (const QString& sql : {QStringLiteral("DELETE FROM tUser WHERE cUCode=?"),
                             QStringLiteral("DELETE FROM tUserRole WHERE cUCode=?"),
                             QStringLiteral("DELETE FROM tURAuth WHERE iFlag=1 AND cURCode=?")})
    if (!db::exec(d, sql, {c}, error)) return UserDeletion::Failed;
  if (tx.ok() && !tx.commit()) {
    if (error) *error = QStringLiteral("commit failed");
    return UserDeletion::Failed;
  }
  return UserDeletion::Deleted;
}

// Deleted and Failed have no refusal text and yield an empty string.
QString userDeletionRefusal(UserDeletion outcome) {
  switch (outcome) {
    case UserDeletion::AdministratorsOnly: return QStringLiteral("对不起,只有管理员才能删除管理员!");
    case UserDeletion::LastAdministrator: return QStringLiteral("对不起,不能删除最后一个管理员!");
    case UserDeletion::BuiltIn: return QStringLiteral("对不起,系统管理员 Admin 不能删除!");
    case UserDeletion::Deleted:
    case UserDeletion::Failed: break;
  }
  return {};
}

bool setPassword(const QSqlDatabase& d, const QString& userCode, const QString& stored, QString* error) {
  QSqlQuery q(d);
  if (!db::run(q, QStringLiteral("UPDATE tUser SET cPWD=? WHERE cUCode=?"), {stored, userCode.trimmed()}, error))
    return false;
  // An update that matches no row is reported as a failure rather than a silent success.
  if (q.numRowsAffected() < 1) {
    if (error) *error = QStringLiteral("no such user");
    return false;
  }
  return true;
}

// ---- roles -------------------------------------------------------------------

bool listRoles(const QSqlDatabase& d, QList<Entry>* out) {
  return readEntries(d, QStringLiteral("SELECT cRCode,cRName FROM tRole ORDER BY cRCode"), {}, out);
}

bool locateRoles(const QSqlDatabase& d, const QString& text, QList<Entry>* out) {
  return readEntries(d,
                     QStringLiteral("SELECT cRCode,cRName FROM tRole WHERE cRName LIKE ?") + db::likeEscape() +
                         QStringLiteral(" ORDER BY cRCode"),
                     {db::containsPattern(text.trimmed())}, out);
}

bool findRole(const QSqlDatabase& d, const QString& code, Entry* out, bool* found) {
  if (found) *found = false;
  QList<Entry> rows;
  if (!readEntries(d, QStringLiteral("SELECT cRCode,cRName FROM tRole WHERE cRCode=? ORDER BY cRCode"),
                   {code.trimmed()}, &rows))
    return false;
  if (rows.isEmpty()) return true;
  if (found) *found = true;
  if (out) *out = rows.first();
  return true;
}

// Example: the codes "0003", "0012" and "X1" give 12, so the result is "0013"; an empty table
// gives "0001".
QString nextRoleCode(const QSqlDatabase& d) {
  // The greatest code read as a number; codes that are not numbers (never
  // written by the form) are passed over rather than read as 0.
  QSqlQuery q(d);
  if (!db::run(q, QStringLiteral("SELECT cRCode FROM tRole"))) return {};
  qint64 max = 0;
  while (q.next()) {
    bool ok = false;
    const qint64 v = q.value(0).toString().trimmed().toLongLong(&ok);
    if (ok && v > max) max = v;
  }
  // The width 4 is a minimum, so after 9999 the code grows to five digits.
  return QStringLiteral("%1").arg(max + 1, 4, 10, QLatin1Char('0'));
}

int roleExists(const QSqlDatabase& d, const QString& code) {
  return exists(d, QStringLiteral("SELECT 1 FROM tRole WHERE cRCode=?"), code);
}

bool insertRole(const QSqlDatabase& d, const Entry& r, QString* error) {
  return db::exec(d, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES (?,?)"),
                  {r.code.trimmed(), r.name.trimmed()}, error);
}

bool updateRole(const QSqlDatabase& d, const Entry& r, QString* error) {
  return db::exec(d, QStringLiteral("UPDATE tRole SET cRName=? WHERE cRCode=?"), {r.name.trimmed(), r.code.trimmed()},
                  error);
}

// Only the role and its grants (iFlag 2) go; memberships in tUserRole remain, and userRoles lists
// them with a null name.
bool deleteRole(const QSqlDatabase& d, const QString& code, QString* error) {
  const QString c = code.trimmed();
  return db::runBatch(d,
                      {{QStringLiteral("DELETE FROM tRole WHERE cRCode=?"), {c}},
                       {QStringLiteral("DELETE FROM tURAuth WHERE iFlag=2 AND cURCode=?"), {c}}},
                      error);
}

// ---- grants ------------------------------------------------------------------

bool catalogue(const QSqlDatabase& d, QList<AuthRow>* out) {
  QSqlQuery q(d);
  if (!db::run(q, QStringLiteral("SELECT cACode,cAName,cPACode FROM tAuth ORDER BY cACode"))) return false;
  QList<AuthRow> rows;
  while (q.next())
    rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
  if (out) *out = rows;
  return true;
}

// The grantee kind is bound as its number (1 user, 2 role) to match iFlag. Codes are lower-cased
// so look-ups ignore case; when two rows give the same code, the later row read replaces the
// earlier.
bool loadGrants(const QSqlDatabase& d, Grantee kind, const QString& code, QHash<QString, int>* out) {
  QSqlQuery q(d);
  if (!db::run(q, QStringLiteral("SELECT cACode,COALESCE(iState,1) FROM tURAuth WHERE iFlag=? AND cURCode=?"),
               {static_cast<int>(kind), code.trimmed()}))
    return false;
  QHash<QString, int> states;
  while (q.next()) states.insert(q.value(0).toString().trimmed().toLower(), q.value(1).toInt());
  if (out) *out = states;
  return true;
}

bool userRoles(const QSqlDatabase& d, const QString& userCode, QList<Entry>* out) {
  // Memberships whose role has gone keep their code, so that a save keeps them.
  return readEntries(d,
                     QStringLiteral("SELECT tUserRole.cRCode,tRole.cRName FROM tUserRole LEFT JOIN tRole ON "
                                    "tUserRole.cRCode=tRole.cRCode WHERE tUserRole.cUCode=? ORDER BY tUserRole.cRCode"),
                     {userCode.trimmed()}, out);
}

bool saveGrants(const QSqlDatabase& d, Grantee kind, const QString& code, const std::optional<QList<Grant>>& grants,
                const std::optional<QStringList>& roles, QString* error) {
  // Checked before any statement is built, so an empty code can never delete another grantee's
  // rows.
  const QString c = code.trimmed();
  if (c.isEmpty()) {
    if (error) *error = QStringLiteral("no user or role selected");
    return false;
  }
  const int flag = static_cast<int>(kind);
  QList<db::Stmt> batch;
  // A set but empty list writes only the delete, clearing every grant. States other than 2 and 3
  // are dropped, so any other state simply means "not granted".
  if (grants) {
    batch.append({QStringLiteral("DELETE FROM tURAuth WHERE iFlag=? AND cURCode=?"), {flag, c}});
    for (const Grant& g : *grants)
      if (g.state == 2 || g.state == 3)
        batch.append({QStringLiteral("INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) VALUES (?,?,?,?)"),
                      {c, g.code.trimmed(), flag, g.state}});
  }
  // Role lists are ignored for a role grantee. Blank codes are skipped, and a repeated code,
  // compared ignoring case, keeps only its first spelling.
  if (roles && kind == Grantee::User) {
    batch.append({QStringLiteral("DELETE FROM tUserRole WHERE cUCode=?"), {c}});
    QStringList seen;
    for (const QString& r : *roles) {
      const QString rc = r.trimmed();
      if (rc.isEmpty() || seen.contains(rc, Qt::CaseInsensitive)) continue;
      seen.append(rc);
      batch.append({QStringLiteral("INSERT INTO tUserRole (cUCode,cRCode) VALUES (?,?)"), {c, rc}});
    }
  }
  // Nothing to write (no grants given, and no roles or a role grantee) counts as success without
  // touching the database.
  if (batch.isEmpty()) return true;
  return db::runBatch(d, batch, error);
}

}  // namespace AdminStore
