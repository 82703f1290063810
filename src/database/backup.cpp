#include "database/backup.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVersionNumber>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "database/connection.h"
#include "database/schema.h"
#include "database/sql.h"

namespace Backup {
namespace {

PgMethod g_method = PgMethod::Auto;
PgMethod g_lastMethod = PgMethod::Auto;

constexpr int kToolTimeoutMs = 60 * 60 * 1000;

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

// A file name beside `file` for writing before the final rename.
QString siblingTemp(const QString& file) {
  const QFileInfo info(file);
  return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + uniqueSuffix());
}

// Replaces `target` by `source` in one step (same folder).
bool replaceFile(const QString& source, const QString& target, QString* error) {
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
    setError(error, QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
    QFile::remove(source);
    return false;
  }
  return true;
}

void removeSqliteFiles(const QString& file) {
  QFile::remove(file);
  QFile::remove(file + QStringLiteral("-wal"));
  QFile::remove(file + QStringLiteral("-shm"));
  QFile::remove(file + QStringLiteral("-journal"));
}

sqlite3* sqliteHandle(const QSqlDatabase& d) {
  const QVariant v = d.driver() ? d.driver()->handle() : QVariant();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

// Copies every page of src's main database into dst's, inside SQLite's own
// write transaction on dst: on failure dst keeps its previous content.
bool copyDatabase(sqlite3* dst, sqlite3* src, QString* error) {
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (!b) {
    setError(error, QString::fromUtf8(sqlite3_errmsg(dst)));
    return false;
  }
  int rc = SQLITE_OK;
  do {
    rc = sqlite3_backup_step(b, -1);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(100);
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    const int code = sqlite3_errcode(dst);
    setError(error, QString::fromUtf8(sqlite3_errstr(rc)) +
                        (code != SQLITE_OK ? QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(dst)) : QString()));
    return false;
  }
  return true;
}

// ---- SQLite -----------------------------------------------------------------

bool sqliteBackup(db::Connection& con, const QString& file, QString* error) {
  sqlite3* src = sqliteHandle(con.db());
  if (!src) {
    setError(error, QStringLiteral("the database is not open"));
    return false;
  }
  const QString temp = siblingTemp(file);
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) setError(error, QStringLiteral("cannot create %1: %2").arg(temp, QString::fromUtf8(sqlite3_errstr(rc))));
  if (ok) ok = copyDatabase(dst, src, error);
  // The backup is one self-contained file, whatever the database's journal.
  if (ok) {
    char* msg = nullptr;
    if (sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &msg) != SQLITE_OK) {
      setError(error, QString::fromUtf8(msg ? msg : "journal_mode"));
      ok = false;
    }
    sqlite3_free(msg);
  }
  if (dst && sqlite3_close(dst) != SQLITE_OK) ok = false;
  if (!ok) {
    removeSqliteFiles(temp);
    return false;
  }
  return replaceFile(temp, file, error);
}

// Checks that an open SQLite database is sound and of this program's schema.
bool checkSqliteBackup(const QSqlDatabase& d, QString* error) {
  QSqlQuery q(d);
  QString err;
  if (!db::run(q, QStringLiteral("PRAGMA quick_check"), {}, &err) || !q.next()) {
    setError(error, QStringLiteral("not a database: ") + err);
    return false;
  }
  if (q.value(0).toString() != QLatin1String("ok")) {
    setError(error, QStringLiteral("damaged database: ") + q.value(0).toString());
    return false;
  }
  q.finish();
  bool ok = false;
  const QVariant v = db::scalar(d, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"), {}, &ok);
  if (!ok || v.isNull()) {
    setError(error, QStringLiteral("not a backup of this program's database"));
    return false;
  }
  if (v.toInt() != db::schema::kVersion) {
    setError(error, QStringLiteral("the backup has schema version %1, this program uses %2")
                        .arg(v.toInt())
                        .arg(db::schema::kVersion));
    return false;
  }
  return true;
}

Outcome sqliteRestore(db::Connection& con, const QString& file, QString* error) {
  const db::Params main = con.params();
  // Work on a private copy: it is checked first and is what gets restored.
  const QString copy = QFileInfo(main.sqliteFile).absoluteDir().filePath(
      QStringLiteral(".restore-") + uniqueSuffix() + QStringLiteral(".db"));
  if (!QFile::copy(file, copy)) {
    setError(error, QStringLiteral("cannot copy %1 beside the database").arg(file));
    return Outcome::Failed;
  }
  QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  Outcome outcome = Outcome::Failed;
  {
    db::Params sp = main;
    sp.sqliteFile = copy;
    QString err;
    db::ScopedConnection src(sp, &err);
    if (!src.isOpen()) {
      setError(error, QStringLiteral("not a database: ") + err);
      outcome = Outcome::NotABackup;
    } else if (!checkSqliteBackup(src.db(), error)) {
      outcome = Outcome::NotABackup;
    } else {
      con.close();
      db::ScopedConnection dst(main, &err);
      if (!dst.isOpen())
        setError(error, err);
      else if (copyDatabase(sqliteHandle(dst.db()), sqliteHandle(src.db()), error))
        outcome = Outcome::Restored;
    }
  }
  removeSqliteFiles(copy);
  return outcome;
}

// ---- PostgreSQL ---------------------------------------------------------------

struct ToolRun {
  bool ok = false;
  QByteArray out;
  QString err;
};

// Runs a client program with an argument list (no shell); the password goes
// into the child's environment only.
ToolRun runTool(const QString& tool, const QStringList& args, const db::Params* login) {
  ToolRun r;
  const QString program = pgTool(tool);
  if (program.isEmpty()) {
    r.err = tool + QStringLiteral(" is not installed");
    return r;
  }
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"PGSERVICE", "PGSERVICEFILE", "PGPASSFILE", "PGOPTIONS", "PGDATABASE", "PGUSER"})
    env.remove(QLatin1String(v));
  env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
  if (login) {
    env.insert(QStringLiteral("PGPASSWORD"), login->password);
    // A restore waits at most a minute for locks held by other sessions.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=60000"));
  }
  p.setProcessEnvironment(env);
  p.setProgram(program);
  p.setArguments(args);
  p.start();
  if (!p.waitForStarted()) {
    r.err = tool + QStringLiteral(": ") + p.errorString();
    return r;
  }
  p.closeWriteChannel();
  if (!p.waitForFinished(kToolTimeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = tool + QStringLiteral(" did not finish");
    return r;
  }
  r.out = p.readAllStandardOutput();
  const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();
  r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!r.ok)
    r.err = stderrText.isEmpty() ? tool + QStringLiteral(" failed with exit code %1").arg(p.exitCode()) : stderrText;
  return r;
}

QStringList loginArgs(const db::Params& p) {
  QStringList a{QStringLiteral("--no-password"), QStringLiteral("--username"), p.user};
  if (!p.host.isEmpty()) a << QStringLiteral("--host") << p.host;
  a << QStringLiteral("--port") << QString::number(p.port);
  return a;
}

bool pgBackup(db::Connection& con, const QString& file, QString* error) {
  const db::Params p = con.params();
  const QString temp = siblingTemp(file);
  // Fail early, with the folder named, when the file cannot be written.
  {
    QFile probe(temp);
    if (!probe.open(QIODevice::WriteOnly)) {
      setError(error, QStringLiteral("cannot create %1: %2").arg(temp, probe.errorString()));
      return false;
    }
    probe.close();
  }
  QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--file"), temp};
  args << loginArgs(p) << QStringLiteral("--dbname") << p.dbName;
  const ToolRun r = runTool(QStringLiteral("pg_dump"), args, &p);
  if (!r.ok) {
    QFile::remove(temp);
    setError(error, r.err);
    return false;
  }
  return replaceFile(temp, file, error);
}

// The schema version stamped in a pg_dump archive; 0 when the archive cannot
// be read or holds no stamp.
int archiveVersion(const QString& file, QString* error) {
  // Reading the whole archive finds a truncated or damaged file before
  // anything is touched.
  const ToolRun whole = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--file=/dev/null"), file}, nullptr);
  if (!whole.ok) {
    setError(error, QStringLiteral("not a readable backup archive: ") + whole.err);
    return 0;
  }
  const ToolRun r = runTool(QStringLiteral("pg_restore"),
                            {QStringLiteral("--data-only"), QStringLiteral("--table=tdbversion"),
                             QStringLiteral("--file=-"), file},
                            nullptr);
  if (!r.ok) {
    setError(error, QStringLiteral("not a backup archive: ") + r.err);
    return 0;
  }
  const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
  int version = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].startsWith(QLatin1String("COPY ")) || !lines[i].contains(QLatin1String("tdbversion"))) continue;
    for (int j = i + 1; j < lines.size() && lines[j] != QLatin1String("\\."); ++j) version = qMax(version, lines[j].trimmed().toInt());
  }
  if (version == 0) setError(error, QStringLiteral("not a backup of this program's database"));
  return version;
}

bool adminExec(const QSqlDatabase& d, const QString& sql, QString* error, const QVariantList& binds = {}) {
  QString err;
  if (db::exec(d, sql, binds, &err)) return true;
  setError(error, err);
  return false;
}

void terminateOtherSessions(const QSqlDatabase& admin, const QString& dbName) {
  QSqlQuery q(admin);
  db::run(q,
          QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                         "WHERE datname=? AND pid<>pg_backend_pid() AND usename=current_user"),
          {dbName});
  while (q.next()) {
  }
}

// The CREATE DATABASE options that give a new database the same encoding and
// collation as `dbName`.
QString sameLocaleOptions(const QSqlDatabase& admin, const QString& dbName, QString* error) {
  bool ok = false;
  const int version = db::scalar(admin, QStringLiteral("SELECT current_setting('server_version_num')::int"), {}, &ok)
                          .toInt();
  const QString iculocale = version >= 170000 ? QStringLiteral("datlocale") : QStringLiteral("daticulocale");
  QSqlQuery q(admin);
  QString err;
  if (!db::run(q,
               QStringLiteral("SELECT pg_encoding_to_char(encoding), datlocprovider::text, ") + iculocale +
                   QStringLiteral(", datcollate, datctype FROM pg_database WHERE datname=?"),
               {dbName}, &err) ||
      !q.next()) {
    setError(error, err.isEmpty() ? QStringLiteral("database %1 not found").arg(dbName) : err);
    return {};
  }
  QString opts = QStringLiteral(" TEMPLATE template0 ENCODING ") + db::quote(q.value(0).toString()) +
                 QStringLiteral(" LC_COLLATE ") + db::quote(q.value(3).toString()) + QStringLiteral(" LC_CTYPE ") +
                 db::quote(q.value(4).toString());
  if (q.value(1).toString() == QLatin1String("i"))
    opts += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE ") + db::quote(q.value(2).toString());
  return opts;
}

bool canCreateDatabases(const QSqlDatabase& admin) {
  return db::scalar(admin, QStringLiteral("SELECT rolcreatedb OR rolsuper FROM pg_roles WHERE rolname=current_user"))
      .toBool();
}

// In place: one transaction that drops and recreates the program's objects.
// The extension entries are left out: the extension stays as installed, and
// only its owner (the installing superuser) could drop or comment on it.
bool pgRestoreInPlace(const QSqlDatabase& admin, const db::Params& p, const QString& file, QString* error) {
  const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, nullptr);
  if (!list.ok) {
    setError(error, list.err);
    return false;
  }
  static const QRegularExpression extensionEntry(QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+(COMMENT\\s+\\S+\\s+)?EXTENSION\\b"));
  QByteArray kept;
  for (const QString& line : QString::fromUtf8(list.out).split(QLatin1Char('\n'))) {
    if (extensionEntry.match(line).hasMatch()) continue;
    kept += line.toUtf8() + '\n';
  }
  const QString listFile = QDir(QDir::tempPath()).filePath(QStringLiteral("carrow-restore-") + uniqueSuffix() +
                                                           QStringLiteral(".list"));
  {
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(kept) != kept.size()) {
      setError(error, QStringLiteral("cannot write %1").arg(listFile));
      QFile::remove(listFile);
      return false;
    }
  }
  terminateOtherSessions(admin, p.dbName);
  QStringList args{QStringLiteral("--clean"),    QStringLiteral("--if-exists"),     QStringLiteral("--single-transaction"),
                   QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--use-list"),
                   listFile};
  args << loginArgs(p) << QStringLiteral("--dbname") << p.dbName << file;
  const ToolRun r = runTool(QStringLiteral("pg_restore"), args, &p);
  QFile::remove(listFile);
  if (!r.ok) setError(error, r.err);
  return r.ok;
}

// Swap: restore into a new database; only when that succeeded is the old
// one renamed aside, the new one given its name and the old one dropped.
bool pgRestoreBySwap(const QSqlDatabase& admin, const db::Params& p, const QString& file, QString* error) {
  const QString options = sameLocaleOptions(admin, p.dbName, error);
  if (options.isEmpty()) return false;
  const QString suffix = uniqueSuffix().toLower();
  const QString base = p.dbName.left(40);
  const QString fresh = base + QStringLiteral("_new_") + suffix;
  const QString aside = base + QStringLiteral("_old_") + suffix;
  if (!adminExec(admin, QStringLiteral("CREATE DATABASE ") + db::quoteIdent(fresh) + options, error)) return false;
  const auto dropFresh = [&] {
    db::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdent(fresh) + QStringLiteral(" WITH (FORCE)"));
  };
  QStringList args{QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                   QStringLiteral("--no-privileges")};
  args << loginArgs(p) << QStringLiteral("--dbname") << fresh << file;
  const ToolRun r = runTool(QStringLiteral("pg_restore"), args, &p);
  if (!r.ok) {
    setError(error, r.err);
    dropFresh();
    return false;
  }
  terminateOtherSessions(admin, p.dbName);
  if (!adminExec(admin,
                 QStringLiteral("ALTER DATABASE ") + db::quoteIdent(p.dbName) + QStringLiteral(" RENAME TO ") +
                     db::quoteIdent(aside),
                 error)) {
    dropFresh();
    return false;
  }
  if (!adminExec(admin,
                 QStringLiteral("ALTER DATABASE ") + db::quoteIdent(fresh) + QStringLiteral(" RENAME TO ") +
                     db::quoteIdent(p.dbName),
                 error)) {
    db::exec(admin, QStringLiteral("ALTER DATABASE ") + db::quoteIdent(aside) + QStringLiteral(" RENAME TO ") +
                        db::quoteIdent(p.dbName));
    dropFresh();
    return false;
  }
  // The restore has succeeded; an old copy that cannot be dropped now stays
  // aside under its own name.
  db::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdent(aside) + QStringLiteral(" WITH (FORCE)"));
  return true;
}

Outcome pgRestore(db::Connection& con, const QString& file, QString* error) {
  const db::Params p = con.params();
  const int version = archiveVersion(file, error);
  if (version == 0) return Outcome::NotABackup;
  if (version != db::schema::kVersion) {
    setError(error, QStringLiteral("the backup has schema version %1, this program uses %2")
                        .arg(version)
                        .arg(db::schema::kVersion));
    return Outcome::NotABackup;
  }
  con.close();
  Outcome outcome = Outcome::Failed;
  {
    db::Params ap = p;
    ap.dbName = QStringLiteral("postgres");
    QString err;
    db::ScopedConnection admin(ap, &err);
    if (!admin.isOpen()) {
      setError(error, err);
      outcome = Outcome::MaintenanceUnavailable;
    } else {
      const QSqlDatabase adminDb = admin.db();
      PgMethod method = g_method;
      if (method == PgMethod::Auto) method = canCreateDatabases(adminDb) ? PgMethod::Swap : PgMethod::InPlace;
      g_lastMethod = method;
      const bool ok = method == PgMethod::Swap ? pgRestoreBySwap(adminDb, p, file, error)
                                               : pgRestoreInPlace(adminDb, p, file, error);
      if (ok) outcome = Outcome::Restored;
    }
  }
  return outcome;
}

}  // namespace

QString proposedFileName(const QDateTime& now) {
  return QStringLiteral("QRX_VAVA_BK") + now.toString(QStringLiteral("yyyyMMddhhmm"));
}

QString defaultFolder() { return QDir::homePath(); }

QString pgTool(const QString& name) {
  const QString onPath = QStandardPaths::findExecutable(name);
  if (!onPath.isEmpty()) return onPath;
  const QDir root(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
    return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
  });
  for (const QString& v : versions) {
    const QString candidate = root.filePath(v + QStringLiteral("/bin/") + name);
    if (QFileInfo(candidate).isExecutable()) return candidate;
  }
  return {};
}

bool backupTo(db::Connection& con, const QString& file, QString* error) {
  if (!con.isOpen()) {
    setError(error, QStringLiteral("the database is not open"));
    return false;
  }
  const QString target = QFileInfo(file.trimmed()).absoluteFilePath();
  if (file.trimmed().isEmpty() || QFileInfo(target).isDir()) {
    setError(error, QStringLiteral("no backup file given"));
    return false;
  }
  if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
    setError(error, QStringLiteral("the folder %1 does not exist").arg(QFileInfo(target).absolutePath()));
    return false;
  }
  return con.engine() == db::Engine::SQLite ? sqliteBackup(con, target, error) : pgBackup(con, target, error);
}

Outcome restore(db::Connection& con, const QString& file, QString* error, bool* reopened) {
  if (reopened) *reopened = con.isOpen();
  const QString source = file.trimmed();
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    setError(error, QStringLiteral("the file %1 does not exist").arg(source));
    return Outcome::MissingFile;
  }
  const QString path = QFileInfo(source).absoluteFilePath();
  const Outcome outcome =
      con.engine() == db::Engine::SQLite ? sqliteRestore(con, path, error) : pgRestore(con, path, error);
  // In every outcome the program works on, with the restored or the previous content.
  QString err;
  bool open = con.isOpen() || con.reopen(&err);
  if (!open && error) *error += (error->isEmpty() ? QString() : QStringLiteral("; ")) + err;
  if (reopened) *reopened = open;
  return outcome;
}

bool restoreFrom(db::Connection& con, const QString& file, QString* error) {
  return restore(con, file, error) == Outcome::Restored;
}

void setPgMethod(PgMethod method) { g_method = method; }
PgMethod pgMethod() { return g_method; }
PgMethod lastPgMethod() { return g_lastMethod; }

}  // namespace Backup
