/*
 * authenticate works on the session's connection: it finds the user row, checks the enabled flag
 * and the password, and fills the session. It then replaces an old-form stored password with a
 * hash and reads two tBase values. Every failure returns a message to show; an empty text means
 * success. captionFor picks the window texts from the configured organisation name.
 */
#include "core/loginstore.h"

#include <QSqlQuery>

#include "database/sql.h"
#include "core/session.h"
#include "core/password.h"

namespace LoginStore {

QString authenticate(Session& session, const QString& userField, const QString& password) {
  const QSqlDatabase d = session.db();
  const QString user = userField.trimmed();
  if (user.isEmpty()) return QStringLiteral("请输入用户编码!");
  // A row whose code equals the typed text comes first. Rows that match only by initials are
  // ordered by cUCode, so among several users with the same initials the lowest code is taken.
  QSqlQuery q(d);
  // Prefer the user whose code was typed over one whose initials match it.
  if (!db::run(q,
               QStringLiteral("SELECT * FROM tUser WHERE cUCode=? OR cPYCode=? "
                              "ORDER BY CASE WHEN cUCode=? THEN 0 ELSE 1 END, cUCode"),
               {user, user, user}))
    return QStringLiteral("打开用户表失败!");
  if (!q.next()) return QStringLiteral("对不起,该用户编码不存在!");
  // Only exactly 1 counts as enabled; 0, NULL or any other value refuses the login.
  if (db::field(q, QStringLiteral("bUsed")).toInt() != 1) return QStringLiteral("对不起,该用户编码已禁用!");
  const QString stored = db::text(q, QStringLiteral("cPWD"));
  const QString code = db::text(q, QStringLiteral("cUCode"));
  const QString name = db::text(q, QStringLiteral("cUName"));
  // Closes this result before the possible UPDATE and the later queries on the same connection.
  q.finish();
  bool oldForm = false;
  // The typed password is trimmed, both for verification and for the new hash, so leading and
  // trailing spaces never matter.
  if (!Password::verify(stored, password.trimmed(), &oldForm)) return QStringLiteral("对不起,密码错误!");

  // The user fields are set before the tBase reads, so a later tBase failure returns its message
  // with these fields already filled.
  session.CurUserCode = code.trimmed();
  session.CurUserName = name.trimmed();
  session.CurUserPWD = stored;
  if (oldForm) {
    // Replace the old digits by a real hash now that the password is known.
    const QString hash = Password::hashForStorage(password.trimmed());
    // If hashing or the UPDATE fails, the session keeps the old stored value and the login still
    // succeeds.
    if (!hash.isEmpty() &&
        db::exec(d, QStringLiteral("UPDATE tUser SET cPWD=? WHERE cUCode=?"), {hash, code}))
      session.CurUserPWD = hash;
  }

  QSqlQuery b(d);
  if (!db::run(b, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='18'"))) return QStringLiteral("打开基础表失败!");
  // Without a row, BackupPath keeps its earlier value.
  if (b.next()) session.BackupPath = b.value(0).toString();
  b.finish();

  QSqlQuery p(d);
  if (!db::run(p, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0001'")))
    return QStringLiteral("打开基础表错误!");
  // 1 only when the row exists and its trimmed text is "TRUE" in any case, e.g. "true "; no row
  // gives 0.
  session.PrintDJD = (p.next() && p.value(0).toString().trimmed().toUpper() == QLatin1String("TRUE")) ? 1 : 0;
  return {};
}

QString makerName() { return QStringLiteral("蓝鹊软件"); }

Caption captionFor(const QString& organisationName, const QString& versionStr) {
  const QString trimmed = organisationName.trimmed();
  // The placeholder text written by CreateDefaultLocalConfig counts as no organisation. The
  // caption uses the name untrimmed, the panel the trimmed one.
  if (!trimmed.isEmpty() && trimmed != QStringLiteral("在此设置公司名称"))
    return {organisationName + QStringLiteral("车辆管理系统  ") + versionStr, QStringLiteral(" 软件开发商：") + trimmed};
  return {QStringLiteral("蓝鹊车辆管理系统  ") + versionStr, QStringLiteral(" 软件开发商：") + makerName()};
}

}  // namespace LoginStore
