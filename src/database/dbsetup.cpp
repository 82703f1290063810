/*
 * Installs, upgrades and checks the schema. Every set-up statement goes through execOrFail, which
 * prefixes the engine's error with the object that objectOf reads from the statement. The version
 * lives as one row in tDBVersion and is read by schemaState and diagnose. install writes the
 * create statements, the seed rows and the stamp in one transaction. upgrade takes one transaction
 * per version, in which views are dropped, the version's statements and migrations run, the views
 * are recreated and the stamp is written last. diagnose maps failures through the Dialect onto
 * Health, and check gathers integrity, version, table, index and index-content problems.
 */
#include "database/dbsetup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "database/dialect.h"
#include "database/schema.h"
#include "database/sql.h"
#include "platform/pinyin.h"

namespace DbSetup {
namespace {

// What a set-up statement makes or changes, for the message of a failed one:
// "index ix_tGFB_due_iCarID on tGFB", "view vGFB", "column cMemo of tCar",
// "function add_months"; the first words of any other statement.
QString objectOf(const QString& sql) {
  // simplified() collapses line breaks and runs of blanks, so the single-space patterns below also
  // match statements written over several lines.
  const QString s = sql.simplified();
  const auto match = [&s](const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption).match(s);
  };
  QRegularExpressionMatch m = match("^CREATE (?:UNIQUE )?INDEX (?:IF NOT EXISTS )?(\\w+) ON (\\w+)");
  if (m.hasMatch()) return QStringLiteral("index %1 on %2").arg(m.captured(1), m.captured(2));
  m = match("^DROP INDEX (?:IF EXISTS )?(\\w+)");
  if (m.hasMatch()) return QStringLiteral("index ") + m.captured(1);
  // Example: "ALTER TABLE tCar ADD COLUMN cMemo TEXT" gives "column cMemo of tCar", with the
  // captures swapped into the message order.
  m = match("^ALTER TABLE (\\w+) ADD (?:COLUMN )?(\\w+)");
  if (m.hasMatch()) return QStringLiteral("column %1 of %2").arg(m.captured(2), m.captured(1));
  m = match("^(?:CREATE|DROP) (?:OR REPLACE )?(VIEW|TABLE|FUNCTION|EXTENSION) (?:IF (?:NOT )?EXISTS )?(\\w+)");
  if (m.hasMatch()) return m.captured(1).toLower() + QLatin1Char(' ') + m.captured(2);
  m = match("^(?:INSERT INTO|DELETE FROM|UPDATE) (\\w+)");
  if (m.hasMatch()) return QStringLiteral("table ") + m.captured(1);
  // A statement that matches no pattern is named by its first three words.
  return s.section(QLatin1Char(' '), 0, 2);
}

bool execOrFail(const QSqlDatabase& d, const QString& sql, QString* error, const QVariantList& binds = {}) {
  QString err;
  if (db::exec(d, sql, binds, &err)) return true;
  // The object the statement makes names what failed; its text is not shown.
  if (error) *error = objectOf(sql) + QStringLiteral(": ") + err;
  return false;
}

bool execAll(const QSqlDatabase& d, const QStringList& statements, QString* error) {
  for (const QString& s : statements)
    if (!execOrFail(d, s, error)) return false;
  return true;
}

// The old row is deleted before the new one is inserted, so the table holds a single version. In
// install and upgrade both statements run inside the transaction, so a failure keeps the old
// stamp.
bool stamp(const QSqlDatabase& d, int version, QString* error) {
  return execOrFail(d, QStringLiteral("DELETE FROM tDBVersion"), error) &&
         execOrFail(d, QStringLiteral("INSERT INTO tDBVersion (iVersion) VALUES (?)"), error, {version});
}

// The seed rows are written in order: the authority catalogue, the option rows in tBase, then the
// user "Admin" with Pinyin::initials of its name as cPYCode. The first failing insert ends the
// seeding.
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
  // The values are stored as text: "False", "True", and "30" for the day count of category 19.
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

QString newerText(int found) {
  return QStringLiteral("the database has schema version %1, newer than this program's %2; "
                        "use the program that made it")
      .arg(found)
      .arg(db::schema::kVersion);
}

QString olderText(int found) {
  return QStringLiteral("the database has schema version %1, older than this program's %2; run \"%3\"")
      .arg(found)
      .arg(db::schema::kVersion)
      .arg(upgradeCommand());
}

}  // namespace

QString fixCommand() { return QStringLiteral("carrowdb"); }
QString upgradeCommand() { return QStringLiteral("carrowdb upgrade"); }

SchemaState schemaState(const QSqlDatabase& d, int* found) {
  if (found) *found = 0;
  bool ok = false;
  // Both a missing tDBVersion (the query fails, so ok is false) and an empty table (MAX gives
  // NULL) count as Empty.
  const QVariant v = db::scalar(d, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"), {}, &ok);
  if (!ok || v.isNull()) return SchemaState::Empty;
  const int version = v.toInt();
  if (found) *found = version;
  if (version < db::schema::kVersion) return SchemaState::Older;
  if (version > db::schema::kVersion) return SchemaState::Newer;
  return SchemaState::Current;
}

Diagnosis diagnose(const QSqlDatabase& d, const db::Params& p) {
  const db::Dialect& dialect = db::Dialect::of(p.engine);
  Diagnosis r;
  r.where = dialect.location(p);
  QSqlQuery q(d);
  // When the version query fails, the dialect's classification of the error decides the Health.
  if (!db::run(q, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"))) {
    r.detail = q.lastError().text();
    switch (dialect.classify(q.lastError())) {
      case db::Failure::NoSuchTable: r.health = Health::NotInstalled; break;
      case db::Failure::Damaged: r.health = Health::Damaged; break;
      case db::Failure::ReadOnly: r.health = Health::ReadOnly; break;
      default: r.health = Health::CannotOpen; break;
    }
    return r;
  }
  const QVariant v = q.next() ? q.value(0) : QVariant();
  // finish() ends the read before the write check runs on the same connection.
  q.finish();
  if (v.isNull()) {
    r.health = Health::NotInstalled;
    return r;
  }
  r.version = v.toInt();
  if (r.version < db::schema::kVersion) {
    r.health = Health::Older;
    return r;
  }
  if (r.version > db::schema::kVersion) {
    r.health = Health::Newer;
    return r;
  }
  // Writable: take the write lock (SQLite) or test the grants and the
  // server's mode (PostgreSQL) without changing anything.
  const db::Failure w = dialect.writeCheck(d, &r.detail);
  // Busy, meaning another session holds the lock, still counts as Ready.
  if (w == db::Failure::None || w == db::Failure::Busy) {
    r.health = Health::Ready;
  } else {
    r.health = w == db::Failure::Damaged ? Health::Damaged : Health::ReadOnly;
  }
  return r;
}

Diagnosis diagnose(const db::Params& p) {
  const db::Dialect& dialect = db::Dialect::of(p.engine);
  QString error;
  db::ScopedConnection c(p, &error);
  if (!c.isOpen()) {
    Diagnosis r;
    r.where = dialect.location(p);
    r.detail = error;
    // A database file that is not there has not been installed.
    r.health = dialect.missing(p) ? Health::NotInstalled : Health::CannotOpen;
    return r;
  }
  return diagnose(c.db(), p);
}

bool createPgDatabase(const QString& host, int port, const QString& adminUser, const QString& adminPassword,
                      const QString& dbName, const QString& saUser, const QString& saPassword, QString* error) {
  const db::Dialect& dialect = db::Dialect::of(db::Engine::PostgreSQL);
  db::Params p;
  p.engine = db::Engine::PostgreSQL;
  p.host = host;
  p.port = port;
  p.dbName = dialect.maintenanceDatabase();
  p.user = adminUser;
  p.password = adminPassword;
  {
    db::ScopedConnection admin(p, error);
    if (!admin.isOpen()) return false;
    const QSqlDatabase d = admin.db();
    const QString roleSql = QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=?");
    if (!db::hasRow(d, roleSql, {saUser})) {
      QString err;
      // Another setup may create the role at the same moment: that is fine.
      if (!db::exec(d, dialect.createRoleSql(saUser, saPassword), {}, &err) && !db::hasRow(d, roleSql, {saUser})) {
        if (error) *error = err;
        return false;
      }
    } else {
      QString err;
      if (!db::exec(d, dialect.alterRolePasswordSql(saUser, saPassword), {}, &err)) {
        if (error) *error = QStringLiteral("cannot set the password of %1: %2").arg(saUser, err);
        return false;
      }
    }
    // The database is created only when it is absent; an existing one is left as it is.
    if (!db::hasRow(d, QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {dbName}) &&
        !execOrFail(d, dialect.createDatabaseSql(dbName, saUser), error))
      return false;
  }
  // citext is a trusted extension; create it as the superuser all the same.
  p.dbName = dbName;
  db::ScopedConnection target(p, error);
  return target.isOpen() && execOrFail(target.db(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), error);
}

// Example with the current version at 5: installVersion(…, 3, …) on a database stamped 3 returns
// true, and on an empty one it creates version 3. On a database at 5 it is refused as installed
// already.
bool installVersion(const QSqlDatabase& database, const Options& options, int version, QString* error) {
  const QSqlDatabase& d = database;
  const db::Engine e = db::engineOf(d);
  int found = 0;
  switch (schemaState(d, &found)) {
    case SchemaState::Newer:
      if (error) *error = newerText(found);
      return false;
    case SchemaState::Older:
      if (found == version) return true;
      if (error) *error = olderText(found);
      return false;
    case SchemaState::Current:
      if (version == db::schema::kVersion) return true;
      if (error) *error = QStringLiteral("the database is installed already");
      return false;
    case SchemaState::Empty: break;
  }
  // Each failure below returns before commit(), so none of the statements, seeds or stamp is
  // committed.
  db::Transaction t(d);
  if (!t.ok()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  if (!execAll(d, db::schema::createStatements(e, version), error)) return false;
  if (!seed(d, options, error)) return false;
  if (!stamp(d, version, error)) return false;
  if (!t.commit()) {
    if (error) *error = QStringLiteral("commit failed");
    return false;
  }
  return true;
}

bool install(const QSqlDatabase& d, const Options& options, QString* error) {
  return installVersion(d, options, db::schema::kVersion, error);
}

bool install(const db::Params& p, const Options& options, QString* error) {
  // true asks openRaw to create a missing SQLite file.
  db::ScopedConnection c(p, error, true);
  return c.isOpen() && install(c.db(), options, error);
}

bool installSqliteFile(const QString& file, const Options& options, QString* error) {
  db::Params p;
  p.engine = db::Engine::SQLite;
  p.sqliteFile = file;
  return install(p, options, error);
}

bool upgrade(const QSqlDatabase& d, QString* error, const std::function<void(int)>& progress) {
  const db::Engine e = db::engineOf(d);
  int found = 0;
  switch (schemaState(d, &found)) {
    case SchemaState::Current: return true;
    case SchemaState::Empty:
      if (error) *error = QStringLiteral("the database is not installed; run \"%1\"").arg(fixCommand());
      return false;
    case SchemaState::Newer:
      if (error) *error = newerText(found);
      return false;
    case SchemaState::Older: break;
  }
  // Example: from 3 to 5 the steps are 4 and then 5, each in its own transaction. If step 5 fails,
  // the database stays at 4 and the message says so.
  for (int to = found + 1; to <= db::schema::kVersion; ++to) {
    db::Transaction t(d);
    if (!t.ok()) {
      if (error) *error = QStringLiteral("cannot begin a transaction");
      return false;
    }
    QString why;
    // Views are dropped before the version's statements run and are recreated in their form for
    // version `to` afterwards.
    bool ok = execAll(d, db::schema::dropViewStatements(e), &why) &&
              execAll(d, db::schema::stepStatements(to, e), &why);
    // Migrations for this version run in list order, and the first failure skips the rest.
    for (const auto& m : db::schema::migrations())
      if (ok && m.version == to) ok = m.run(d, &why);
    ok = ok && execAll(d, db::schema::createViewStatements(to, e), &why) && stamp(d, to, &why);
    // An empty reason with a failed step means only the commit failed.
    if (!ok || !t.commit()) {
      if (error)
        *error = QStringLiteral("the step to version %1 failed (the database stays at version %2): %3")
                     .arg(to)
                     .arg(to - 1)
                     .arg(why.isEmpty() ? QStringLiteral("commit failed") : why);
      return false;
    }
    if (progress) progress(to);
  }
  return true;
}

namespace {
// Each index against its table where the engine's consistency check does not
// cover them (PostgreSQL, through amcheck): an index that misses rows of its
// table (one over a function whose body changed since it was built) or holds
// its entries out of order is a problem. Without amcheck (its extension
// needs a superuser to create it) the check is skipped, and said so in *notes.
QStringList checkIndexes(const QSqlDatabase& d, const QStringList& names, QStringList* notes) {
  const db::Dialect& dialect = db::Dialect::of(d);
  const QString sql = dialect.indexCheckSql();
  // An empty statement means the dialect has no index check, so nothing is reported and no note is
  // added.
  if (sql.isEmpty() || names.isEmpty()) return {};
  const auto skipped = [notes](const QString& why) {
    if (notes) *notes << QStringLiteral("the index check was skipped: %1").arg(why);
    return QStringList();
  };
  bool ok = false;
  // ok is false when the readiness query itself failed. If it ran but found nothing, the setup
  // statement is tried once before the check is skipped.
  if (!db::hasRow(d, dialect.indexCheckReadySql(), {}, &ok)) {
    QString why;
    if (!ok || !db::exec(d, dialect.indexCheckSetupSql(), {}, &why))
      return skipped(QStringLiteral("the amcheck extension is not installed and cannot be created by this user (%1)")
                         .arg(why.isEmpty() ? QStringLiteral("cannot read the extensions") : why));
  }
  QStringList problems;
  for (const QString& name : names) {
    QSqlQuery q(d);
    if (db::run(q, sql, {name})) continue;
    const QSqlError e = q.lastError();
    // No right to run the check (granted to superusers alone by default).
    if (e.nativeErrorCode() == QLatin1String("42501")) return skipped(e.databaseText());
    problems << QStringLiteral("index %1 does not match its table (rebuild it: REINDEX INDEX %1): %2")
                    .arg(name, e.databaseText());
  }
  return problems;
}
}  // namespace

bool setAdminPassword(const QSqlDatabase& d, const QString& storedHash, QString* error) {
  bool ok = false;
  // ok separates a missing "Admin" row from a query that could not run.
  if (!db::hasRow(d, QStringLiteral("SELECT 1 FROM tUser WHERE cUCode=?"), {QStringLiteral("Admin")}, &ok)) {
    if (error) *error = ok ? QStringLiteral("the database has no user \"Admin\"") : QStringLiteral("cannot read tUser");
    return false;
  }
  return execOrFail(d, QStringLiteral("UPDATE tUser SET cPWD=? WHERE cUCode=?"), error,
                    {storedHash, QStringLiteral("Admin")});
}

QStringList check(const QSqlDatabase& d, QString* error, QStringList* notes) {
  const db::Dialect& dialect = db::Dialect::of(d);
  QStringList problems;
  const QString integrity = dialect.integrityCheckSql();
  if (!integrity.isEmpty()) {
    QSqlQuery q(d);
    // The raw error goes to *error. The returned problem names damage or an inability to run, and
    // no further check is made.
    if (!db::run(q, integrity, {}, error)) {
      if (dialect.classify(q.lastError()) == db::Failure::Damaged)
        return {QStringLiteral("the file is damaged or is not a database (%1)").arg(q.lastError().databaseText())};
      return {QStringLiteral("the integrity check cannot run (%1)").arg(q.lastError().databaseText())};
    }
    QStringList lines;
    while (q.next()) lines << q.value(0).toString();
    // A sound integrity check gives the single line "ok"; any other lines are listed as problems.
    if (lines != QStringList{QStringLiteral("ok")}) problems << lines;
  }
  int found = 0;
  switch (schemaState(d, &found)) {
    case SchemaState::Empty: problems << QStringLiteral("the program's tables are missing (not installed)"); break;
    case SchemaState::Older: problems << olderText(found); break;
    case SchemaState::Newer: problems << newerText(found); break;
    case SchemaState::Current: break;
  }
  // found is 0 when no version could be read, and without a version there is nothing to compare
  // tables and indexes against.
  if (found == 0) return problems;
  // Every table and index of the version must be there.
  for (const auto& t : db::schema::tables()) {
    // A table introduced after the stamped version is not required. For example, a table since
    // version 4 is skipped at version 3.
    if (t.since > found) continue;
    if (!db::hasRow(d, dialect.tableExistsSql(), {t.name})) problems << QStringLiteral("table %1 is missing").arg(t.name);
  }
  QSet<QString> present;
  QSqlQuery q(d);
  for (const auto& t : db::schema::tables()) {
    // Index names are lowercased on both sides, so the comparison ignores how the engine cases
    // them.
    if (!db::run(q, dialect.listIndexesSql(), {t.name})) continue;
    while (q.next()) present.insert(q.value(0).toString().toLower());
  }
  QStringList checkable;
  for (const auto& i : db::schema::indexes()) {
    // Only indexes that exist at the stamped version are expected.
    if (!i.liveAt(found)) continue;
    if (present.contains(i.name().toLower()))
      checkable << i.name();
    else
      problems << QStringLiteral("index %1 is missing").arg(i.name());
  }
  // Only indexes found to be present are passed to checkIndexes.
  problems << checkIndexes(d, checkable, notes);
  return problems;
}

}  // namespace DbSetup
