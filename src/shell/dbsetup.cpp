/*
 * Creates and upgrades the program's database. install works on an open connection: it refuses a
 * schema newer than the program's, creates the tables and seed rows only when tDBVersion yields no
 * version, recreates every view and rewrites the version row, all inside one transaction.
 * createPgDatabase prepares a PostgreSQL server beforehand (the login role, the database and
 * citext) through the given superuser account, and installSqliteFile opens a SQLite file and runs
 * install on it. Both use a connection name unique to the call and remove it before they return.
 */
#include "shell/dbsetup.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "database/schema.h"
#include "database/sql.h"
#include "platform/pinyin.h"
#include "shell/authcatalogue.h"
#include "shell/password.h"

namespace DbSetup {
namespace {

// Role and database names cannot be bound parameters, so they are quoted with inner quotes
// doubled: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// error gets the first 120 characters of the statement followed by the driver's message; a null
// error pointer is allowed.
bool execOrFail(const QSqlDatabase& d, const QString& sql, QString* error, const QVariantList& binds = {}) {
  QString err;
  if (db::exec(d, sql, binds, &err)) return true;
  if (error) *error = sql.left(120) + QStringLiteral(": ") + err;
  return false;
}

bool createViews(const QSqlDatabase& d, db::Engine e, QString* error) {
  for (const auto& v : db::schema::views()) {
    // Its result is not checked; a failure here surfaces in the CREATE VIEW that follows.
    db::exec(d, QStringLiteral("DROP VIEW IF EXISTS ") + v.name);
    // The PostgreSQL body is used only when the view defines one; otherwise both engines share the
    // SQLite body.
    const QString body = (e == db::Engine::PostgreSQL && !v.postgresql.isEmpty()) ? v.postgresql : v.sqlite;
    if (!execOrFail(d, QStringLiteral("CREATE VIEW ") + v.name + QStringLiteral(" AS ") + body, error)) return false;
  }
  return true;
}

bool seed(const QSqlDatabase& d, const Options& options, QString* error) {
  // Each catalogue entry becomes a tAuth row whose parent code comes from Auth::parentOf.
  for (const auto& entry : Auth::catalogue()) {
    const QString code = QString::fromLatin1(entry.code);
    if (!execOrFail(d, QStringLiteral("INSERT INTO tAuth (cACode,cAName,cPACode) VALUES (?,?,?)"), error,
                    {code, QString::fromUtf8(entry.name), Auth::parentOf(code)}))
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
  // The administrator's row, code "Admin", carries the Pinyin initials of its name and only the
  // stored hash of the chosen password, with bUsed and bAdmin both 1.
  return execOrFail(d,
                    QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,?,?)"),
                    error,
                    {QStringLiteral("Admin"), adminName, Pinyin::initials(adminName),
                     Password::hashForStorage(options.adminPassword), 1, 1});
}

}  // namespace

QString fixCommand() { return QStringLiteral("carrowdb"); }

// found is zeroed first, so a caller sees 0 for an Empty schema. A failed query (no tDBVersion
// table) and a NULL maximum (no rows) both count as Empty; a stored 3 against a kVersion of 4
// would give Older with *found 3.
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
  // A UUID makes the name unique per call, so it cannot collide with the program's own
  // connections.
  const QString conn = QStringLiteral("carrow_setup_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = false;
  {
    db::Params p;
    p.engine = db::Engine::PostgreSQL;
    p.host = host;
    p.port = port;
    // Connects to the postgres database because the target database may not exist yet.
    p.dbName = QStringLiteral("postgres");
    p.user = adminUser;
    p.password = adminPassword;
    if (db::openRaw(p, conn, error)) {
      QSqlDatabase d = QSqlDatabase::database(conn, false);
      ok = true;
      const bool roleExists =
          db::hasRow(d, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=?"), {saUser});
      // CREATE ROLE and ALTER ROLE take no bound parameters in PostgreSQL, so the password goes in
      // as a quoted literal.
      const QString pw = db::quote(saPassword);
      if (!roleExists) {
        QString err;
        // A failed CREATE ROLE counts only if the role still does not exist afterwards, so a role
        // that appeared in the meantime is accepted.
        if (!db::exec(d, QStringLiteral("CREATE ROLE ") + quoteIdent(saUser) + QStringLiteral(" LOGIN PASSWORD ") + pw,
                      {}, &err) &&
            !db::hasRow(d, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=?"), {saUser})) {
          if (error) *error = err;
          ok = false;
        }
      } else {
        // For an existing role the password is reset and LOGIN made sure of.
        ok = execOrFail(d, QStringLiteral("ALTER ROLE ") + quoteIdent(saUser) + QStringLiteral(" LOGIN PASSWORD ") + pw,
                        error);
      }
      // The database is created only when missing; an existing one is kept as it is, owner
      // included.
      if (ok && !db::hasRow(d, QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {dbName})) {
        // template0 is used because PostgreSQL accepts an encoding and locale differing from
        // template1's only with it.
        ok = execOrFail(d,
                        QStringLiteral("CREATE DATABASE ") + quoteIdent(dbName) + QStringLiteral(" OWNER ") +
                            quoteIdent(saUser) +
                            QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                           "ICU_LOCALE 'zh-u-kr-latn-hani' LOCALE 'C.UTF-8'"),
                        error);
      }
      d.close();
    }
  }
  // Removing the first connection frees its name for the second connection, which reuses it.
  QSqlDatabase::removeDatabase(conn);
  if (!ok) return false;
  // citext is a trusted extension; create it as the superuser all the same.
  {
    db::Params p;
    p.engine = db::Engine::PostgreSQL;
    p.host = host;
    p.port = port;
    p.dbName = dbName;
    p.user = adminUser;
    p.password = adminPassword;
    if (db::openRaw(p, conn, error)) {
      QSqlDatabase d = QSqlDatabase::database(conn, false);
      // IF NOT EXISTS makes running this again over the same database harmless.
      ok = execOrFail(d, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), error);
      d.close();
    } else {
      ok = false;
    }
  }
  QSqlDatabase::removeDatabase(conn);
  return ok;
}

// Only an Empty schema gets tables and seed rows; an Older or Current one gets its views and
// version row rewritten, and its tables are left untouched.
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
  // citext is created before the transaction begins.
  if (e == db::Engine::PostgreSQL && !execOrFail(d, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), error))
    return false;
  db::Transaction t(d);
  if (!t.ok()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  // Every failing step returns before t.commit(), so nothing from a failed install is committed by
  // this code.
  if (state == SchemaState::Empty) {
    for (const auto& table : db::schema::tables())
      if (!execOrFail(d, db::schema::createTableSql(table, e), error)) return false;
    if (!seed(d, options, error)) return false;
  }
  // Views are recreated on every install, so an upgrade brings new ones.
  if (!createViews(d, e, error)) return false;
  // The version table is emptied and given one row, so MAX(iVersion) reads kVersion afterwards.
  if (!execOrFail(d, QStringLiteral("DELETE FROM tDBVersion"), error)) return false;
  if (!execOrFail(d, QStringLiteral("INSERT INTO tDBVersion (iVersion) VALUES (?)"), error, {db::schema::kVersion}))
    return false;
  if (!t.commit()) {
    if (error) *error = QStringLiteral("commit failed");
    return false;
  }
  return true;
}

bool installSqliteFile(const QString& file, const Options& options, QString* error) {
  // The same per-call unique connection name as createPgDatabase, removed once the handle's scope
  // has closed.
  const QString conn = QStringLiteral("carrow_setup_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = false;
  {
    db::Params p;
    p.engine = db::Engine::SQLite;
    p.sqliteFile = file;
    if (db::openRaw(p, conn, error, true)) {
      QSqlDatabase d = QSqlDatabase::database(conn, false);
      ok = install(d, options, error);
      d.close();
    }
  }
  QSqlDatabase::removeDatabase(conn);
  return ok;
}

}  // namespace DbSetup
