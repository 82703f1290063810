/*
 * Implements the data module's shared routines: permission checks that read the user, grant and
 * role tables in one statement each, row-existence tests for saves and deletes, the legacy
 * password digits, and the translation of filter words into SQL. Each routine works only on the
 * connection it is handed and keeps no state. TDM owns that connection and closes it when it is
 * destroyed.
 */
#include "core/dm.h"

#include <QSqlQuery>

#include "core/messages.h"
#include "core/session.h"
#include "database/sql.h"
#include "platform/edition.h"
#include "platform/gbk.h"
#include "buildinfo.h"

TDM::TDM() = default;

TDM::~TDM() { adoCon.close(); }

QString ProgramVersion() { return QStringLiteral(CARROW_PRODUCT_VERSION); }

Session NewSession(TDM& dm) {
  Session s(&dm.adoCon);
  s.VersionStr = ProgramVersion();
  return s;
}

// Each GBK byte is XORed with a running 16-bit key and appended as decimal digits, with no
// separator between them. After byte i the key becomes ((k + i) * 81791 + 22727 - i) masked to 16
// bits. Only the low 8 bits of the byte count are used, so a 300-byte text yields digits for its
// first 44 bytes.
QString TDM::Encrypt(const QString& s, quint16 key) {
  const QByteArray bytes = Gbk::encode(s);
  const int count = bytes.size() & 0xFF;  // an 8-bit length, as the digits were always made
  quint32 k = key;
  QString result;
  for (int i = 1; i <= count; ++i) {
    const quint32 v = (static_cast<quint8>(bytes[i - 1]) ^ k) & 0xFFFFu;
    result += QString::number(v);
    k = ((k + static_cast<quint32>(i)) * 81791u + 22727u - static_cast<quint32>(i)) & 0xFFFFu;
  }
  return result;
}

// The placeholders run user, user, code, code, user. They match the administrator branch, the
// direct grant (iFlag 1) and the role grant (iFlag 2), and LIMIT 1 keeps at most one row.
db::Stmt CheckUserRightStatement(const QString& userCode, const QString& authCode) {
  const QString u = userCode.trimmed();
  const QString c = authCode.trimmed();
  return {QStringLiteral("SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode=?"
                         " UNION ALL SELECT 1 FROM tURAuth WHERE iFlag=1 AND cURCode=? AND cACode=?"
                         " UNION ALL SELECT 1 FROM tURAuth a JOIN tUserRole r ON r.cRCode=a.cURCode"
                         " WHERE a.iFlag=2 AND a.cACode=? AND r.cUCode=? LIMIT 1"),
          {u, u, c, c, u}};
}

bool CheckUserRight(const QSqlDatabase& d, const QString& userCode, const QString& authCode) {
  const db::Stmt st = CheckUserRightStatement(userCode, authCode);
  bool ok = false;
  // No row, a null value or a failed statement leaves held unequal to 1, so the answer is false.
  const QVariant held = db::scalar(d, st.sql, st.binds, &ok);
  return ok && held.toInt() == 1;
}

bool UserRights::holds(const QString& authCode) const {
  return ok && (admin || codes.contains(authCode.trimmed()));
}

UserRights LoadUserRights(const QSqlDatabase& d, const QString& userCode) {
  const QString u = userCode.trimmed();
  UserRights r;
  QSqlQuery q(d);
  q.setForwardOnly(true);
  // Administrator rows carry k 1 and an empty code, and grant rows carry k 2 and their code. On a
  // failed statement r is returned with ok false, so holds refuses every code.
  if (!db::run(q,
               QStringLiteral("SELECT 1 AS k, '' AS c FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode=?"
                              " UNION ALL SELECT 2, cACode FROM tURAuth WHERE iFlag=1 AND cURCode=?"
                              " UNION ALL SELECT 2, cACode FROM tURAuth WHERE iFlag=2 AND cURCode IN"
                              " (SELECT cRCode FROM tUserRole WHERE cUCode=?)"),
               {u, u, u}))
    return r;
  while (q.next()) {
    if (q.value(0).toInt() == 1)
      r.admin = true;
    else
      r.codes.insert(q.value(1).toString().trimmed());
  }
  r.ok = true;
  return r;
}

bool CheckRecordExists(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, int limit) {
  QSqlQuery q(db);
  // Rows are counted only until one past limit. With limit 0 any row reports true, and with limit
  // 1 a single matching row is still accepted.
  if (!db::run(q, sql, binds)) return true;  // a failed test blocks the save like a duplicate
  int rows = 0;
  while (q.next())
    if (++rows > limit) return true;
  return false;
}

bool CheckRecordExists(const QSqlDatabase& db, const QString& head, const QString& value, const QString& tail,
                       int limit) {
  return CheckRecordExists(db, head + QLatin1Char('?') + tail, {value}, limit);
}

QString CheckDataInUse(const QSqlDatabase& db, const QString& table, const QString& column, const QString& value) {
  const QString t = table.trimmed();
  const QString f = column.trimmed();
  // Table and column names come from the program, never from typed text.
  for (const QChar ch : t + f)
    if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_'))) return Msg::otherErrorWord();
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") + f + QStringLiteral("=?"),
               {value.trimmed()}))
    return QStringLiteral("打开") + t + QStringLiteral("表失败!");
  if (q.next()) return QStringLiteral("该数据在 ") + t + QStringLiteral(" 表中已被使用,不能删除!");
  return QStringLiteral("正常");
}

namespace {

// Replaces every occurrence of `from` outside single-quoted values.
QString replaceOutsideQuotes(const QString& text, const QString& from, const QString& to) {
  return db::rewriteOutsideQuotes(text, [&](const QString& t, qsizetype at, QString& out) -> qsizetype {
    if (!QStringView(t).mid(at).startsWith(from)) return 0;
    out += to;
    return from.size();
  });
}

}  // namespace

QString FilterTextToSQL(const QString& filterText) {
  struct Step {
    const char16_t* from;
    const char16_t* to;
  };
  static const Step hub[] = {
      {u"不等于", u"<>"},       {u"等于", u"="},           {u"小于等于", u"<="},        {u"小于", u"<"},
      {u"大于等于", u">="},     {u"大于", u">"},           {u"不相似", u"not like"},    {u"相似", u"like"},
      {u"不是", u"<>"},         {u"不为", u"<>"},          {u"不在...之间", u"NOT BETWEEN"},
      {u"在...之间", u"BETWEEN"}, {u"并且", u"AND"},        {u"或者", u"OR"},            {u"不包含", u"NOT IN"},
      {u"包含", u"IN"},
      {u"<> NULL", u" is Not Null"}, {u"= NULL", u" is Null"}, {u"不为 NULL", u" is Not Null"},
      {u"为 NULL", u" is Null"}, {u"为", u"="},
  };
  // An unbalanced quote cannot be translated safely.
  if (filterText.count(QLatin1Char('\'')) % 2 != 0) return {};
  // The steps run in table order over the whole text, and each sees what earlier steps wrote, so
  // longer phrases come before their parts (不等于 before 等于, 小于等于 before 小于). 不为 NULL first becomes
  // <> NULL and then is Not Null, while 为 NULL is caught before the final 为 step.
  QString s = filterText;
  // Both programs translate alike: the NULL forms become IS [NOT] NULL (a
  // condition "= NULL" would match nothing).
  for (const Step& st : hub) s = replaceOutsideQuotes(s, QString::fromUtf16(st.from), QString::fromUtf16(st.to));
  return s;
}
