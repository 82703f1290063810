#include "database/dbsetup.h"

#include <QSqlError>
#include <QSqlQuery>

#include "database/schema.h"
#include "database/sql.h"
#include "platform/pinyin.h"

namespace DbSetup {
namespace {

bool execOrFail(const QSqlDatabase& d, const QString& sql, QString* error, const QVariantList& binds = {}) {
  QString err;
  if (db::exec(d, sql, binds, &err)) return true;
  if (error) *error = sql.left(120) + QStringLiteral(": ") + err;
  return false;
}

bool createViews(const QSqlDatabase& d, db::Engine e, QString* error) {
  for (const auto& i : db::schema::indexes())
    if (!execOrFail(d, QStringLiteral("CREATE INDEX IF NOT EXISTS ") + i.name + QStringLiteral(" ON ") + i.table +
                           QStringLiteral(" (") + i.columns + QLatin1Char(')'),
                    error))
      return false;
  // Views may read earlier views (vGFB reads vFB): drop them last first.
  const auto& views = db::schema::views();
  for (auto it = views.crbegin(); it != views.crend(); ++it) db::exec(d, QStringLiteral("DROP VIEW IF EXISTS ") + it->name);
  for (const auto& v : views) {
    const QString body = (e == db::Engine::PostgreSQL && !v.postgresql.isEmpty()) ? v.postgresql : v.sqlite;
    if (!execOrFail(d, QStringLiteral("CREATE VIEW ") + v.name + QStringLiteral(" AS ") + body, error)) return false;
  }
  return true;
}

bool seed(const QSqlDatabase& d, const Options& options, QString* error) {
  for (const auto& a : options.authorities) {
    if (!execOrFail(d, QStringLiteral("INSERT INTO tAuth (cACode,cAName,cPACode) VALUES (?,?,?)"), error,
                    {a.code, a.name, a.parent}))
      return false;
  }
  struct BaseRow {
    const char* category;
    const char* code;
    const char16_t* name;
  };
  static const BaseRow options30[] = {
      {"30", "0001", u"False"},  // print the vehicle-use sheet after a dispatch
      {"30", "0002", u"False"},  // open the expiry reminder after the login
      {"30", "0003", u"True"},   // start with the desktop session
      {"19", "0001", u"30"},     // reminder look-ahead in days
  };
  for (const auto& r : options30)
    if (!execOrFail(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES (?,?,?)"), error,
                    {QString::fromLatin1(r.category), QString::fromLatin1(r.code), QString::fromUtf16(r.name)}))
      return false;
  const QString adminName = QStringLiteral("系统管理员");
  return execOrFail(d,
                    QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,?,?)"),
                    error,
                    {QStringLiteral("Admin"), adminName, Pinyin::initials(adminName),
                     options.adminPasswordHash, 1, 1});
}

}  // namespace

QString fixCommand() { return QStringLiteral("carrowdb"); }

SchemaState schemaState(const QSqlDatabase& d, int* found) {
  if (found) *found = 0;
  bool ok = false;
  const QVariant v = db::scalar(d, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"), {}, &ok);
  if (!ok || v.isNull()) return SchemaState::Empty;
  const int version = v.toInt();
  if (found) *found = version;
  if (version < db::schema::kVersion) return SchemaState::Older;
  if (version > db::schema::kVersion) return SchemaState::Newer;
  return SchemaState::Current;
}

bool createPgDatabase(const QString& host, int port, const QString& adminUser, const QString& adminPassword,
                      const QString& dbName, const QString& saUser, const QString& saPassword, QString* error) {
  db::Params p;
  p.engine = db::Engine::PostgreSQL;
  p.host = host;
  p.port = port;
  p.dbName = QStringLiteral("postgres");
  p.user = adminUser;
  p.password = adminPassword;
  {
    db::ScopedConnection admin(p, error);
    if (!admin.isOpen()) return false;
    const QSqlDatabase d = admin.db();
    const QString roleSql = QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=?");
    const QString pw = db::quote(saPassword);
    if (!db::hasRow(d, roleSql, {saUser})) {
      QString err;
      // Another setup may create the role at the same moment: that is fine.
      if (!db::exec(d, QStringLiteral("CREATE ROLE ") + db::quoteIdent(saUser) + QStringLiteral(" LOGIN PASSWORD ") + pw,
                    {}, &err) &&
          !db::hasRow(d, roleSql, {saUser})) {
        if (error) *error = err;
        return false;
      }
    } else if (!execOrFail(d,
                           QStringLiteral("ALTER ROLE ") + db::quoteIdent(saUser) +
                               QStringLiteral(" LOGIN PASSWORD ") + pw,
                           error)) {
      return false;
    }
    if (!db::hasRow(d, QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {dbName}) &&
        !execOrFail(d,
                    QStringLiteral("CREATE DATABASE ") + db::quoteIdent(dbName) + QStringLiteral(" OWNER ") +
                        db::quoteIdent(saUser) +
                        QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                       "ICU_LOCALE 'zh-u-kr-latn-hani' LOCALE 'C.UTF-8'"),
                    error))
      return false;
  }
  // citext is a trusted extension; create it as the superuser all the same.
  p.dbName = dbName;
  db::ScopedConnection target(p, error);
  return target.isOpen() && execOrFail(target.db(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), error);
}

bool install(const QSqlDatabase& database, const Options& options, QString* error) {
  QSqlDatabase d = database;
  const db::Engine e = db::engineOf(d);
  int found = 0;
  const SchemaState state = schemaState(d, &found);
  if (state == SchemaState::Newer) {
    if (error)
      *error = QStringLiteral("the database has schema version %1, newer than this program's %2")
                   .arg(found)
                   .arg(db::schema::kVersion);
    return false;
  }
  if (e == db::Engine::PostgreSQL && !execOrFail(d, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), error))
    return false;
  db::Transaction t(d);
  if (!t.ok()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  if (state == SchemaState::Empty) {
    for (const auto& table : db::schema::tables())
      if (!execOrFail(d, db::schema::createTableSql(table, e), error)) return false;
    if (!seed(d, options, error)) return false;
  }
  // Views are recreated on every install, so an upgrade brings new ones.
  if (!createViews(d, e, error)) return false;
  if (!execOrFail(d, QStringLiteral("DELETE FROM tDBVersion"), error)) return false;
  if (!execOrFail(d, QStringLiteral("INSERT INTO tDBVersion (iVersion) VALUES (?)"), error, {db::schema::kVersion}))
    return false;
  if (!t.commit()) {
    if (error) *error = QStringLiteral("commit failed");
    return false;
  }
  return true;
}

bool install(const db::Params& p, const Options& options, QString* error) {
  db::ScopedConnection c(p, error, p.engine == db::Engine::SQLite);
  return c.isOpen() && install(c.db(), options, error);
}

bool installSqliteFile(const QString& file, const Options& options, QString* error) {
  db::Params p;
  p.engine = db::Engine::SQLite;
  p.sqliteFile = file;
  return install(p, options, error);
}

}  // namespace DbSetup
