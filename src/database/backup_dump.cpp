// The server engine's backup method: the client tools dump the database
// into a file and restore it, either into a new database that then takes the
// live one's name (swap) or over the live database in one transaction (in
// place). The tools, their arguments and environment, and the administration
// statements come from the dialect.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

#include "database/backup_work.h"
#include "database/connection.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "database/sql.h"

namespace Backup::detail {
namespace {

constexpr int kToolTimeoutMs = 60 * 60 * 1000;

// Watches a client program's session (by its application name) from the
// admin connection and cancels its statement once it has waited
// lockWaitMs() for locks that other sessions hold. pg_restore sets
// lock_timeout to 0 itself, so the server's setting cannot bound its wait.
class LockWatch {
 public:
  LockWatch(const QSqlDatabase& admin, const QString& appName) : admin_(admin), appName_(appName) {}
  void operator()() {
    QSqlQuery q(admin_);
    if (!db::run(q,
                 QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name=? "
                                "AND cardinality(pg_blocking_pids(pid))>0"),
                 {appName_}) ||
        !q.next()) {
      waiting_.invalidate();
      return;
    }
    const QVariant pid = q.value(0);
    q.finish();
    if (!waiting_.isValid()) {
      waiting_.start();
    } else if (waiting_.elapsed() >= lockWaitMs()) {
      db::scalar(admin_, QStringLiteral("SELECT pg_cancel_backend(?)"), {pid});
      cancelled_ = true;
    }
  }
  bool cancelled() const { return cancelled_; }

 private:
  QSqlDatabase admin_;
  QString appName_;
  QElapsedTimer waiting_;
  bool cancelled_ = false;
};

// Messages of the server and its tools that mean another session holds
// what the work needs.
bool pgBusy(const QString& message) {
  // pg_dump --lock-wait-timeout ends its wait by a statement timeout.
  return message.contains(QLatin1String("lock timeout")) || message.contains(QLatin1String("statement timeout")) ||
         message.contains(QLatin1String("could not obtain lock")) ||
         message.contains(QLatin1String("is being accessed by other users"));
}

// The user's reason for a failed dump.
QString dumpReason(const QString& message, const QString& file) {
  if (message.contains(QLatin1String("No space left"))) return reasonOf(ENOSPC, file);
  if (message.contains(QLatin1String("Permission denied"))) return reasonOf(EACCES, file);
  if (pgBusy(message)) return busyText();
  return message;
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

// The session-level advisory lock that marks the databases of one swap
// (named by its suffix) as in use. wait=false only tries.
bool holdWorkLock(const QSqlDatabase& admin, const QString& suffix, bool wait, QString* error = nullptr) {
  bool ok = false;
  const QVariant v = db::scalar(admin,
                                wait ? QStringLiteral("SELECT pg_advisory_lock(hashtextextended(?, 0)) IS NULL")
                                     : QStringLiteral("SELECT pg_try_advisory_lock(hashtextextended(?, 0))"),
                                {QStringLiteral("carrow-restore-") + suffix}, &ok);
  if (!ok) setError(error, QStringLiteral("cannot take the restore lock"));
  return ok && (wait || v.toBool());
}

void releaseWorkLock(const QSqlDatabase& admin, const QString& suffix) {
  db::scalar(admin, QStringLiteral("SELECT pg_advisory_unlock(hashtextextended(?, 0))"),
             {QStringLiteral("carrow-restore-") + suffix});
}

bool databaseExists(const QSqlDatabase& admin, const QString& name) {
  return db::hasRow(admin, QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {name});
}

struct ToolRun {
  bool ok = false;
  QByteArray out;
  QString err;
};

// The lines of a tool's output.
QStringList linesOf(const QByteArray& out) { return QString::fromUtf8(out).split(QLatin1Char('\n')); }

// The pending lists: one private file of this machine's user per restore
// that makes databases on a server, held (locked) while that restore runs
// and naming the server, the database and the restore's suffix. A list that
// no running restore holds was left by one that did not finish.
QString pendingFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/carrow");
}

const QRegularExpression& pendingName() {
  static const QRegularExpression re(QStringLiteral("^\\.restore-pending-([0-9a-f]{12})$"));
  return re;
}

QByteArray pendingText(const db::Params& p) {
  return (p.host + QLatin1Char('\n') + QString::number(p.port) + QLatin1Char('\n') + p.dbName + QLatin1Char('\n'))
      .toUtf8();
}

struct Pending {
  QString path;
  QString suffix;
};

// The lists of the database of `p` that no running restore holds.
QList<Pending> abandonedPending(const db::Params& p) {
  QList<Pending> out;
  const QDir dir(pendingFolder());
  if (!dir.exists()) return out;
  const QByteArray wanted = pendingText(p);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch m = pendingName().match(name);
    if (!m.hasMatch()) continue;
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      char buf[1024];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0 && QByteArray(buf, int(n)) == wanted) out.append({path, m.captured(1)});
    }
    ::close(fd);
  }
  return out;
}

class ServerDumpMethod final : public Method {
 public:
  explicit ServerDumpMethod(const db::Dialect& dialect) : dialect_(dialect) {}

  // No file of the server's database can be reached by a name here.
  QString targetProblem(const db::Params&, const QString&) const override { return {}; }

  bool backup(db::Connection& con, const QString& file, QString* error) const override {
    const db::Params p = con.params();
    const QString temp = siblingTemp(file);
    // Created private and held locked here; the dump tool writes into the same file.
    const WorkFile work(temp);
    if (!work.ok()) {
      setError(error, reasonOf(work.error(), file));
      return false;
    }
    const ToolRun r = runTool(dialect_.dumpTool(), dialect_.dumpArguments(p, temp, qMax(1, lockWaitMs())), &p);
    if (!r.ok) {
      QFile::remove(temp);
      setError(error, dumpReason(r.err, file));
      return false;
    }
    if (::fsync(work.fd()) != 0) {
      setError(error, reasonOf(errno, file));
      QFile::remove(temp);
      return false;
    }
    return replaceFile(temp, file, error);
  }

  Outcome restore(db::Connection& con, const QString& file, QString* error, int* backupVersion) const override {
    const db::Params p = con.params();
    const int version = archiveVersion(file, error);
    if (version == 0) return Outcome::NotABackup;
    *backupVersion = version;
    const auto otherVersion = [&] {
      setError(error, QStringLiteral("the backup has schema version %1, this program uses %2")
                          .arg(version)
                          .arg(db::schema::kVersion));
      return Outcome::OtherVersion;
    };
    if (version > db::schema::kVersion) return otherVersion();
    const bool older = version < db::schema::kVersion;
    // An older backup is upgraded in the new database before the swap; a
    // restore in place has no such stage and refuses it before anything changes.
    const auto notUpgradable = [&] {
      setError(error, QStringLiteral("the backup has schema version %1, this program uses %2; a restore in place "
                                     "cannot upgrade it")
                          .arg(version)
                          .arg(db::schema::kVersion));
      return Outcome::OlderNotUpgradable;
    };
    if (older && pgMethod() == PgMethod::InPlace) return notUpgradable();
    con.close();
    Outcome outcome = Outcome::Failed;
    {
      QString err;
      db::ScopedConnection admin(maintenance(p), &err);
      if (!admin.isOpen()) {
        setError(error, err);
        outcome = Outcome::MaintenanceUnavailable;
      } else {
        const QSqlDatabase adminDb = admin.db();
        cleanDatabases(adminDb, p.dbName);
        PgMethod method = pgMethod();
        if (method == PgMethod::Auto) method = canCreateDatabases(adminDb) ? PgMethod::Swap : PgMethod::InPlace;
        bool upgradeFailed = false;
        if (older && method == PgMethod::InPlace) {
          outcome = notUpgradable();
        } else {
          setLastPgMethod(method);
          const bool ok = method == PgMethod::Swap ? restoreBySwap(adminDb, p, file, older, &err, &upgradeFailed)
                                                   : restoreInPlace(adminDb, p, file, &err);
          if (ok) {
            outcome = Outcome::Restored;
          } else if (upgradeFailed) {
            outcome = Outcome::OtherVersion;
            setError(error, err);
          } else if (pgBusy(err)) {
            outcome = Outcome::Busy;
            setError(error, busyText() + QLatin1Char(' ') + err);
          } else {
            setError(error, err);
          }
        }
      }
    }
    return outcome;
  }

  bool cleanLeftovers(const db::Params& p, Leftovers which) const override {
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList(QDir::Files | QDir::Hidden))
      if (listFileName().match(name).hasMatch()) removeIfAbandoned(temp.filePath(name));
    if (p.dbName.isEmpty()) return false;
    const QList<Pending> listed = abandonedPending(p);
    if (which == Leftovers::Listed && listed.isEmpty()) return false;
    db::ScopedConnection admin(maintenance(p));
    if (!admin.isOpen()) return false;
    const bool renamed = cleanDatabases(admin.db(), p.dbName);
    // A list goes once nothing of its restore is left.
    for (const Pending& l : listed)
      if (!restoreDatabaseLeft(admin.db(), p.dbName, l.suffix)) removeIfAbandoned(l.path);
    return renamed;
  }

 private:
  // The login of `p` on the server's maintenance database.
  db::Params maintenance(const db::Params& p) const {
    db::Params ap = p;
    ap.dbName = dialect_.maintenanceDatabase();
    return ap;
  }

  // The restore's list of archive entries to restore: a work file in the temporary folder.
  static const QRegularExpression& listFileName() {
    static const QRegularExpression re(QStringLiteral("^\\.carrow-restore-list\\.part-[0-9a-f]{12}$"));
    return re;
  }

  // Runs a client program with an argument list (no shell); the password goes
  // into the child's environment only.
  ToolRun runTool(const QString& tool, const QStringList& args, const db::Params* login,
                  const std::function<void()>& poll = {}, const QString& appName = {}) const {
    ToolRun r;
    const QString program = pgTool(tool);
    if (program.isEmpty()) {
      r.err = tool + QStringLiteral(" is not installed");
      return r;
    }
    QProcess p;
    p.setProcessEnvironment(dialect_.toolEnvironment(login, 0, appName));
    // The tool ends with the program: a restore or backup of a program that
    // was killed does not go on (or finish) unseen.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted()) {
      r.err = tool + QStringLiteral(": ") + p.errorString();
      return r;
    }
    p.closeWriteChannel();
    QElapsedTimer running;
    running.start();
    while (!p.waitForFinished(poll ? 200 : 1000) && p.state() != QProcess::NotRunning) {
      if (running.elapsed() > kToolTimeoutMs) {
        p.kill();
        p.waitForFinished();
        r.err = tool + QStringLiteral(" did not finish");
        return r;
      }
      if (poll) poll();
    }
    r.out = p.readAllStandardOutput();
    const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
      r.err = stderrText.isEmpty() ? tool + QStringLiteral(" failed with exit code %1").arg(p.exitCode()) : stderrText;
    return r;
  }

  // The schema version stamped in an archive; 0 when the archive cannot be
  // read, holds no stamp, or lacks a table of the schema it is stamped with.
  int archiveVersion(const QString& file, QString* error) const {
    // Reading the whole archive finds a truncated or damaged file before
    // anything is touched.
    const ToolRun whole = runTool(dialect_.restoreTool(), dialect_.archiveReadArguments(file), nullptr);
    if (!whole.ok) {
      setError(error, QStringLiteral("not a readable backup archive: ") + whole.err);
      return 0;
    }
    const ToolRun r =
        runTool(dialect_.restoreTool(), dialect_.archiveTableDataArguments(file, QStringLiteral("tDBVersion")), nullptr);
    if (!r.ok) {
      setError(error, QStringLiteral("not a backup archive: ") + r.err);
      return 0;
    }
    const QStringList lines = linesOf(r.out);
    int version = 0;
    // Every table of the schema must be in the archive.
    const ToolRun list = runTool(dialect_.restoreTool(), dialect_.archiveListArguments(file), nullptr);
    if (!list.ok) {
      setError(error, QStringLiteral("not a backup archive: ") + list.err);
      return 0;
    }
    static const QRegularExpression tableEntry(
        QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+TABLE\\s+(?!DATA\\s)\\S+\\s+(\\S+)\\s"));
    QSet<QString> present;
    for (const QString& line : linesOf(list.out)) {
      const QRegularExpressionMatch m = tableEntry.match(line);
      if (m.hasMatch()) present.insert(m.captured(1).toLower());
    }
    for (int i = 0; i < lines.size(); ++i) {
      if (!lines[i].startsWith(QLatin1String("COPY ")) || !lines[i].contains(QLatin1String("tdbversion"))) continue;
      for (int j = i + 1; j < lines.size() && lines[j] != QLatin1String("\\."); ++j)
        version = qMax(version, lines[j].trimmed().toInt());
    }
    if (version == 0) {
      setError(error, QStringLiteral("not a backup of this program's database"));
      return 0;
    }
    QStringList missing;
    for (const db::schema::Table& t : db::schema::tables())
      if (!present.contains(t.name.toLower())) missing << t.name;
    if (!missing.isEmpty() && version == db::schema::kVersion) {
      setError(error,
               QStringLiteral("the backup lacks tables of its schema version: ") + missing.join(QStringLiteral(", ")));
      return 0;
    }
    return version;
  }

  // In place: one transaction that drops and recreates the program's objects.
  // The extension entries are left out: the extension stays as installed, and
  // only its owner (the installing superuser) could drop or comment on it.
  bool restoreInPlace(const QSqlDatabase& admin, const db::Params& p, const QString& file, QString* error) const {
    const ToolRun list = runTool(dialect_.restoreTool(), dialect_.archiveListArguments(file), nullptr);
    if (!list.ok) {
      setError(error, list.err);
      return false;
    }
    static const QRegularExpression extensionEntry(
        QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+(COMMENT\\s+\\S+\\s+)?EXTENSION\\b"));
    QByteArray kept;
    for (const QString& line : linesOf(list.out)) {
      if (extensionEntry.match(line).hasMatch()) continue;
      kept += line.toUtf8() + '\n';
    }
    const QString listFile =
        QDir(QDir::tempPath()).filePath(QStringLiteral(".carrow-restore-list.part-") + uniqueSuffix());
    const WorkFile work(listFile);
    if (!work.ok() || ::write(work.fd(), kept.constData(), static_cast<size_t>(kept.size())) != kept.size()) {
      setError(error, QStringLiteral("cannot write %1").arg(listFile));
      if (work.ok()) QFile::remove(listFile);
      return false;
    }
    terminateOtherSessions(admin, p.dbName);
    const QString appName = QStringLiteral("carrow-restore-") + uniqueSuffix();
    LockWatch watch(admin, appName);
    const ToolRun r = runTool(dialect_.restoreTool(), dialect_.restoreInPlaceArguments(p, listFile, file), &p,
                              std::ref(watch), appName);
    QFile::remove(listFile);
    if (!r.ok) setError(error, watch.cancelled() ? QStringLiteral("lock timeout: ") + r.err : r.err);
    return r.ok;
  }

  // Whether a database of the restore named by `suffix` is on the server.
  static bool restoreDatabaseLeft(const QSqlDatabase& admin, const QString& dbName, const QString& suffix) {
    const QString base = dbName.left(40);
    return databaseExists(admin, base + QStringLiteral("_new_") + suffix) ||
           databaseExists(admin, base + QStringLiteral("_old_") + suffix);
  }

  void dropDatabase(const QSqlDatabase& admin, const QString& name) const {
    db::exec(admin, dialect_.dropDatabaseSql(name));
  }

  // Databases that an interrupted swap left: its new database is dropped; an
  // old one is dropped when the live name exists again, and otherwise given
  // the live name back (the swap stopped between its two renames).
  bool cleanDatabases(const QSqlDatabase& admin, const QString& dbName) const {
    const QString base = dbName.left(40);
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(base) +
                                QStringLiteral("_(new|old)_([0-9a-f]{12})$"));
    QSqlQuery q(admin);
    if (!db::run(q, QStringLiteral("SELECT datname FROM pg_database ORDER BY datname"))) return false;
    bool renamed = false;
    QList<QRegularExpressionMatch> found;
    while (q.next()) {
      const QRegularExpressionMatch m = re.match(q.value(0).toString());
      if (m.hasMatch()) found << m;
    }
    q.finish();
    for (const QRegularExpressionMatch& m : found) {
      const QString name = m.captured(0);
      const QString suffix = m.captured(2);
      if (!holdWorkLock(admin, suffix, false)) continue;
      if (m.captured(1) == QLatin1String("new") || databaseExists(admin, dbName))
        dropDatabase(admin, name);
      else
        renamed = db::exec(admin, dialect_.renameDatabaseSql(name, dbName)) || renamed;
      releaseWorkLock(admin, suffix);
    }
    return renamed;
  }

  // Swap: restore into a new database; only when that succeeded is the old
  // one renamed aside, the new one given its name and the old one dropped.
  // `upgrade`: the backup is of an older schema, brought up in the new
  // database before it replaces the live one (*upgradeFailed when that fails).
  bool restoreBySwap(const QSqlDatabase& admin, const db::Params& p, const QString& file, bool upgrade,
                     QString* error, bool* upgradeFailed) const {
    const QString options = sameLocaleOptions(admin, p.dbName, error);
    if (options.isEmpty()) return false;
    const QString suffix = uniqueSuffix();
    const QString base = p.dbName.left(40);
    const QString fresh = base + QStringLiteral("_new_") + suffix;
    const QString aside = base + QStringLiteral("_old_") + suffix;
    // Held on this connection until the work is done (or the program ends):
    // the clean-up leaves the databases of a running restore alone.
    if (!holdWorkLock(admin, suffix, true, error)) return false;
    // Listed before the databases are made, for the next start should this
    // restore not finish; the list goes when nothing of it is left.
    QDir().mkpath(pendingFolder());
    const WorkFile pending(pendingFolder() + QStringLiteral("/.restore-pending-") + suffix);
    if (pending.ok()) {
      const QByteArray text = pendingText(p);
      if (::write(pending.fd(), text.constData(), size_t(text.size())) != text.size()) QFile::remove(pending.path());
    }
    const auto forget = qScopeGuard([&] {
      if (pending.ok() && !restoreDatabaseLeft(admin, p.dbName, suffix)) QFile::remove(pending.path());
    });
    if (!adminExec(admin, QStringLiteral("CREATE DATABASE ") + db::quoteIdent(fresh) + options, error)) return false;
    const ToolRun r = runTool(dialect_.restoreTool(), dialect_.restoreArguments(p, fresh, file), &p);
    if (!r.ok) {
      setError(error, r.err);
      dropDatabase(admin, fresh);
      return false;
    }
    if (upgrade) {
      bool upgraded = false;
      {  // closed before the database is renamed or dropped
        db::Params fp = p;
        fp.dbName = fresh;
        QString err;
        db::ScopedConnection c(fp, &err);
        upgraded = c.isOpen() && DbSetup::upgrade(c.db(), &err);
        if (!upgraded) setError(error, err);
      }
      if (!upgraded) {
        *upgradeFailed = true;
        dropDatabase(admin, fresh);
        return false;
      }
    }
    terminateOtherSessions(admin, p.dbName);
    if (!adminExec(admin, dialect_.renameDatabaseSql(p.dbName, aside), error)) {
      dropDatabase(admin, fresh);
      return false;
    }
    if (!adminExec(admin, dialect_.renameDatabaseSql(fresh, p.dbName), error)) {
      db::exec(admin, dialect_.renameDatabaseSql(aside, p.dbName));
      dropDatabase(admin, fresh);
      return false;
    }
    // The restore has succeeded; an old copy that cannot be dropped now stays
    // aside under its own name.
    dropDatabase(admin, aside);
    return true;
  }

  const db::Dialect& dialect_;
};

}  // namespace

std::unique_ptr<const Method> makeServerDumpMethod(const db::Dialect& dialect) {
  return std::make_unique<ServerDumpMethod>(dialect);
}

}  // namespace Backup::detail
