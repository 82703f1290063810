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
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "database/connection.h"
#include "database/schema.h"
#include "database/sql.h"

namespace Backup {
namespace {

PgMethod g_method = PgMethod::Auto;
PgMethod g_lastMethod = PgMethod::Auto;
int g_lockWaitMs = 15000;

constexpr int kToolTimeoutMs = 60 * 60 * 1000;

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

const QString kBusy = QStringLiteral("另一工作站或程序正在使用数据库,请稍后再试。");

QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12).toLower(); }

// The names of work files: "<folder>/.<name>.part-<id>" beside a backup,
// "<data>/.restore-<id>.db" beside the SQLite database.
const QRegularExpression& partName() {
  static const QRegularExpression re(QStringLiteral("^\\..+\\.part-[0-9a-f]{12}$"));
  return re;
}
const QRegularExpression& restoreCopyName() {
  static const QRegularExpression re(QStringLiteral("^(\\.restore-[0-9a-f]{12}\\.db)(-wal|-shm|-journal)?$"));
  return re;
}

// A file name beside `file` for writing before the final rename.
QString siblingTemp(const QString& file) {
  const QFileInfo info(file);
  return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + uniqueSuffix());
}

// The user's reason for a failed file operation.
QString reasonOf(int err, const QString& path) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘空间不足。");
    case EACCES:
    case EPERM:
    case EROFS:
      return QStringLiteral("没有写入 %1 的权限。").arg(QDir::toNativeSeparators(path));
    default:
      return QStringLiteral("无法写入 %1:%2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(err)));
  }
}

// The user's reason for a failed SQLite backup step.
QString sqliteReason(int rc, const QString& detail, const QString& path) {
  switch (rc & 0xFF) {
    case SQLITE_FULL: return reasonOf(ENOSPC, path);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return reasonOf(EACCES, path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kBusy;
    default: return QStringLiteral("无法写入 %1:%2").arg(QDir::toNativeSeparators(path), detail);
  }
}

// A work file that this program creates (private to the owner) and holds an
// exclusive lock on while it is in use. The lock goes with the process, so
// a file found unlocked later was left by a run that did not finish.
class WorkFile {
 public:
  explicit WorkFile(const QString& path) : path_(path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ < 0) {
      errno_ = errno;
      return;
    }
    ::flock(fd_, LOCK_EX);
  }
  ~WorkFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int error() const { return errno_; }
  const QString& path() const { return path_; }

 private:
  QString path_;
  int fd_ = -1;
  int errno_ = 0;
};

// Removes `path` (and what `also` names) when it is a regular file that no
// running program holds.
void removeIfAbandoned(const QString& path, const QStringList& also = {}) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    for (const QString& other : also) QFile::remove(other);
    QFile::remove(path);
  }
  ::close(fd);
}

void cleanFolder(const QString& folder, bool restoreCopies) {
  if (folder.trimmed().isEmpty()) return;
  const QDir dir(folder.trimmed());
  if (!dir.exists()) return;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (partName().match(name).hasMatch()) {
      removeIfAbandoned(dir.filePath(name));
    } else if (restoreCopies) {
      const QRegularExpressionMatch m = restoreCopyName().match(name);
      if (!m.hasMatch()) continue;
      const QString main = dir.filePath(m.captured(1));
      const QStringList sidecars{main + QStringLiteral("-wal"), main + QStringLiteral("-shm"),
                                 main + QStringLiteral("-journal")};
      if (QFileInfo::exists(main))
        removeIfAbandoned(main, sidecars);
      else
        QFile::remove(dir.filePath(name));  // a journal whose database is gone
    }
  }
}

// Replaces `target` by `source` in one step (same folder).
bool replaceFile(const QString& source, const QString& target, QString* error) {
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
    setError(error, reasonOf(errno, target));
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

// Both names reach the same file (after links), or both exist with the same
// device and inode.
bool sameFile(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Restored and backed-up database files are readable by their owner only.
void makePrivate(const QString& file) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(file);
  if (::stat(name.constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
    ::chmod(name.constData(), st.st_mode & ~(S_IRWXG | S_IRWXO) & 07777);
}

sqlite3* sqliteHandle(const QSqlDatabase& d) {
  const QVariant v = d.driver() ? d.driver()->handle() : QVariant();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

// Copies every page of src's main database into dst's, inside SQLite's own
// write transaction on dst: on failure dst keeps its previous content. Waits
// at most lockWaitMs() for locks that other connections hold. *rcOut gets
// SQLite's result code.
bool copyDatabase(sqlite3* dst, sqlite3* src, QString* error, int* rcOut = nullptr) {
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (!b) {
    if (rcOut) *rcOut = sqlite3_errcode(dst);
    setError(error, QString::fromUtf8(sqlite3_errmsg(dst)));
    return false;
  }
  // Our own wait below replaces the busy handler's (dst is always a
  // connection of this routine's own).
  sqlite3_busy_timeout(dst, 100);
  QElapsedTimer waited;
  waited.start();
  int rc = SQLITE_OK;
  do {
    rc = sqlite3_backup_step(b, -1);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (waited.elapsed() >= g_lockWaitMs) break;
      sqlite3_sleep(50);
    }
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  sqlite3_backup_finish(b);
  if (rcOut) *rcOut = rc;
  if (rc != SQLITE_DONE) {
    const int code = sqlite3_errcode(dst);
    setError(error, QString::fromUtf8(sqlite3_errstr(rc)) +
                        (code != SQLITE_OK ? QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(dst)) : QString()));
    return false;
  }
  return true;
}

bool isBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// ---- SQLite -----------------------------------------------------------------

bool sqliteBackup(db::Connection& con, const QString& file, QString* error) {
  sqlite3* src = sqliteHandle(con.db());
  if (!src) {
    setError(error, QStringLiteral("数据库没有打开。"));
    return false;
  }
  const QString temp = siblingTemp(file);
  const WorkFile work(temp);
  if (!work.ok()) {
    setError(error, reasonOf(work.error(), file));
    return false;
  }
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) setError(error, sqliteReason(rc, QString::fromUtf8(sqlite3_errstr(rc)), file));
  if (ok) {
    QString detail;
    ok = copyDatabase(dst, src, &detail, &rc);
    if (!ok) setError(error, sqliteReason(rc, detail, file));
  }
  // The backup is one self-contained file, whatever the database's journal.
  if (ok) {
    char* msg = nullptr;
    rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      setError(error, sqliteReason(rc, QString::fromUtf8(msg ? msg : "journal_mode"), file));
      ok = false;
    }
    sqlite3_free(msg);
  }
  if (dst && sqlite3_close(dst) != SQLITE_OK) ok = false;
  if (ok && ::fsync(work.fd()) != 0) {
    setError(error, reasonOf(errno, file));
    ok = false;
  }
  if (!ok) {
    removeSqliteFiles(temp);
    return false;
  }
  return replaceFile(temp, file, error);
}

// Checks that an open SQLite database is sound, of this program's schema
// version and holds every table of it.
bool checkSqliteBackup(const QSqlDatabase& d, QString* error) {
  QSqlQuery q(d);
  QString err;
  if (!db::run(q, QStringLiteral("PRAGMA integrity_check"), {}, &err) || !q.next()) {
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
  QSet<QString> present;
  if (!db::run(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), {}, &err)) {
    setError(error, QStringLiteral("not a database: ") + err);
    return false;
  }
  while (q.next()) present.insert(q.value(0).toString().toLower());
  QStringList missing;
  for (const db::schema::Table& t : db::schema::tables())
    if (!present.contains(t.name.toLower())) missing << t.name;
  if (!missing.isEmpty()) {
    setError(error, QStringLiteral("the backup lacks tables of its schema version: ") + missing.join(QStringLiteral(", ")));
    return false;
  }
  return true;
}

// Gives the (private, unshared) copy the page size of the live database:
// SQLite cannot copy pages of another size into a database in WAL mode.
bool matchPageSize(const QSqlDatabase& copy, int pageSize, QString* error) {
  bool ok = false;
  if (db::scalar(copy, QStringLiteral("PRAGMA page_size"), {}, &ok).toInt() == pageSize && ok) return true;
  QString err;
  if (!db::exec(copy, QStringLiteral("PRAGMA journal_mode=DELETE"), {}, &err) ||
      !db::exec(copy, QStringLiteral("PRAGMA page_size=%1").arg(pageSize), {}, &err) ||
      !db::exec(copy, QStringLiteral("VACUUM"), {}, &err)) {
    setError(error, QStringLiteral("cannot convert the backup to page size %1: %2").arg(pageSize).arg(err));
    return false;
  }
  if (db::scalar(copy, QStringLiteral("PRAGMA page_size")).toInt() != pageSize) {
    setError(error, QStringLiteral("cannot convert the backup to page size %1").arg(pageSize));
    return false;
  }
  return true;
}

// Copies `from` into the open work file.
bool copyInto(const QString& from, const WorkFile& to, QString* error) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("cannot read %1: %2").arg(from, in.errorString()));
    return false;
  }
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    const char* p = chunk.constData();
    qsizetype left = chunk.size();
    while (left > 0) {
      const ssize_t n = ::write(to.fd(), p, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        setError(error, QStringLiteral("cannot copy the backup beside the database: ") +
                            QString::fromLocal8Bit(strerror(errno)));
        return false;
      }
      p += n;
      left -= n;
    }
  }
  if (in.error() != QFileDevice::NoError) {
    setError(error, QStringLiteral("cannot read %1: %2").arg(from, in.errorString()));
    return false;
  }
  return true;
}

Outcome sqliteRestore(db::Connection& con, const QString& file, QString* error) {
  const db::Params main = con.params();
  const QString dataDir = QFileInfo(main.sqliteFile).absolutePath();
  cleanFolder(dataDir, true);
  // The live database's page size (from a connection of our own when DM's
  // is closed): the backup is given the same.
  int pageSize = 0;
  {
    QString err;
    std::unique_ptr<db::ScopedConnection> own;
    if (!con.isOpen()) own = std::make_unique<db::ScopedConnection>(main, &err);
    bool ok = false;
    pageSize = db::scalar(own ? own->db() : con.db(), QStringLiteral("PRAGMA page_size"), {}, &ok).toInt();
    if (!ok || pageSize <= 0) {
      setError(error, QStringLiteral("cannot open the database: ") + err);
      return Outcome::Failed;
    }
  }
  // Work on a private copy: it is checked first and is what gets restored.
  const QString copy = QDir(dataDir).filePath(QStringLiteral(".restore-") + uniqueSuffix() + QStringLiteral(".db"));
  Outcome outcome = Outcome::Failed;
  {
    const WorkFile work(copy);
    if (!work.ok()) {
      setError(error, QStringLiteral("cannot create %1: %2").arg(copy, QString::fromLocal8Bit(strerror(work.error()))));
      return Outcome::Failed;
    }
    if (!copyInto(file, work, error)) {
      removeSqliteFiles(copy);
      return Outcome::Failed;
    }
    {  // closed before its files are removed
      db::Params sp = main;
      sp.sqliteFile = copy;
      QString err;
      db::ScopedConnection src(sp, &err);
      if (!src.isOpen()) {
        setError(error, QStringLiteral("not a database: ") + err);
        outcome = Outcome::NotABackup;
      } else if (!checkSqliteBackup(src.db(), error)) {
        outcome = Outcome::NotABackup;
      } else if (matchPageSize(src.db(), pageSize, error)) {
        con.close();
        db::ScopedConnection dst(main, &err);
        int rc = SQLITE_OK;
        if (!dst.isOpen()) {
          setError(error, err);
        } else if (copyDatabase(sqliteHandle(dst.db()), sqliteHandle(src.db()), error, &rc)) {
          outcome = Outcome::Restored;
          makePrivate(main.sqliteFile);
          makePrivate(main.sqliteFile + QStringLiteral("-wal"));
          makePrivate(main.sqliteFile + QStringLiteral("-shm"));
        } else if (isBusy(rc)) {
          setError(error, kBusy);
          outcome = Outcome::Busy;
        }
      }
    }
    removeSqliteFiles(copy);
  }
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
ToolRun runTool(const QString& tool, const QStringList& args, const db::Params* login,
               const std::function<void()>& poll = {}, const QString& appName = {}) {
  ToolRun r;
  const QString program = pgTool(tool);
  if (program.isEmpty()) {
    r.err = tool + QStringLiteral(" is not installed");
    return r;
  }
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"PGSERVICE", "PGSERVICEFILE", "PGPASSFILE", "PGOPTIONS", "PGDATABASE", "PGUSER", "PGAPPNAME"})
    env.remove(QLatin1String(v));
  env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
  if (login) env.insert(QStringLiteral("PGPASSWORD"), login->password);
  if (!appName.isEmpty()) env.insert(QStringLiteral("PGAPPNAME"), appName);
  p.setProcessEnvironment(env);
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
    } else if (waiting_.elapsed() >= g_lockWaitMs) {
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

QStringList loginArgs(const db::Params& p) {
  QStringList a{QStringLiteral("--no-password"), QStringLiteral("--username"), p.user};
  if (!p.host.isEmpty()) a << QStringLiteral("--host") << p.host;
  a << QStringLiteral("--port") << QString::number(p.port);
  return a;
}

// Messages of the server and its tools that mean another session holds
// what the work needs.
bool pgBusy(const QString& message) {
  // pg_dump --lock-wait-timeout ends its wait by a statement timeout.
  return message.contains(QLatin1String("lock timeout")) || message.contains(QLatin1String("statement timeout")) ||
         message.contains(QLatin1String("could not obtain lock")) ||
         message.contains(QLatin1String("is being accessed by other users"));
}

// The user's reason for a failed pg_dump.
QString pgDumpReason(const QString& message, const QString& file) {
  if (message.contains(QLatin1String("No space left"))) return reasonOf(ENOSPC, file);
  if (message.contains(QLatin1String("Permission denied"))) return reasonOf(EACCES, file);
  if (pgBusy(message)) return kBusy;
  return message;
}

bool pgBackup(db::Connection& con, const QString& file, QString* error) {
  const db::Params p = con.params();
  const QString temp = siblingTemp(file);
  // Created private and held locked here; pg_dump writes into the same file.
  const WorkFile work(temp);
  if (!work.ok()) {
    setError(error, reasonOf(work.error(), file));
    return false;
  }
  QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--file"), temp,
                   QStringLiteral("--lock-wait-timeout=%1").arg(qMax(1, g_lockWaitMs))};
  args << loginArgs(p) << QStringLiteral("--dbname") << p.dbName;
  const ToolRun r = runTool(QStringLiteral("pg_dump"), args, &p);
  if (!r.ok) {
    QFile::remove(temp);
    setError(error, pgDumpReason(r.err, file));
    return false;
  }
  if (::fsync(work.fd()) != 0) {
    setError(error, reasonOf(errno, file));
    QFile::remove(temp);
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
  // Every table of the schema must be in the archive.
  const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, nullptr);
  if (!list.ok) {
    setError(error, QStringLiteral("not a backup archive: ") + list.err);
    return 0;
  }
  static const QRegularExpression tableEntry(
      QStringLiteral("^\\s*\\d+;\\s*\\d+\\s+\\d+\\s+TABLE\\s+(?!DATA\\s)\\S+\\s+(\\S+)\\s"));
  QSet<QString> present;
  for (const QString& line : QString::fromUtf8(list.out).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = tableEntry.match(line);
    if (m.hasMatch()) present.insert(m.captured(1).toLower());
  }
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].startsWith(QLatin1String("COPY ")) || !lines[i].contains(QLatin1String("tdbversion"))) continue;
    for (int j = i + 1; j < lines.size() && lines[j] != QLatin1String("\\."); ++j) version = qMax(version, lines[j].trimmed().toInt());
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
  const QString listFile =
      QDir(QDir::tempPath()).filePath(QStringLiteral(".carrow-restore-list.part-") + uniqueSuffix());
  const WorkFile work(listFile);
  if (!work.ok() || ::write(work.fd(), kept.constData(), static_cast<size_t>(kept.size())) != kept.size()) {
    setError(error, QStringLiteral("cannot write %1").arg(listFile));
    if (work.ok()) QFile::remove(listFile);
    return false;
  }
  terminateOtherSessions(admin, p.dbName);
  QStringList args{QStringLiteral("--clean"),    QStringLiteral("--if-exists"),     QStringLiteral("--single-transaction"),
                   QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--use-list"),
                   listFile};
  args << loginArgs(p) << QStringLiteral("--dbname") << p.dbName << file;
  const QString appName = QStringLiteral("carrow-restore-") + uniqueSuffix();
  LockWatch watch(admin, appName);
  const ToolRun r = runTool(QStringLiteral("pg_restore"), args, &p, std::ref(watch), appName);
  QFile::remove(listFile);
  if (!r.ok) setError(error, watch.cancelled() ? QStringLiteral("lock timeout: ") + r.err : r.err);
  return r.ok;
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

// Databases that an interrupted swap left: its new database is dropped; an
// old one is dropped when the live name exists again, and otherwise given
// the live name back (the swap stopped between its two renames).
bool cleanPgLeftovers(const QSqlDatabase& admin, const QString& dbName) {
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
    if (m.captured(1) == QLatin1String("new")) {
      db::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdent(name) + QStringLiteral(" WITH (FORCE)"));
    } else if (databaseExists(admin, dbName)) {
      db::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdent(name) + QStringLiteral(" WITH (FORCE)"));
    } else {
      renamed = db::exec(admin, QStringLiteral("ALTER DATABASE ") + db::quoteIdent(name) +
                                    QStringLiteral(" RENAME TO ") + db::quoteIdent(dbName)) ||
                renamed;
    }
    releaseWorkLock(admin, suffix);
  }
  return renamed;
}

// Swap: restore into a new database; only when that succeeded is the old
// one renamed aside, the new one given its name and the old one dropped.
bool pgRestoreBySwap(const QSqlDatabase& admin, const db::Params& p, const QString& file, QString* error) {
  const QString options = sameLocaleOptions(admin, p.dbName, error);
  if (options.isEmpty()) return false;
  const QString suffix = uniqueSuffix();
  const QString base = p.dbName.left(40);
  const QString fresh = base + QStringLiteral("_new_") + suffix;
  const QString aside = base + QStringLiteral("_old_") + suffix;
  // Held on this connection until the work is done (or the program ends):
  // the clean-up leaves the databases of a running restore alone.
  if (!holdWorkLock(admin, suffix, true, error)) return false;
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
      cleanPgLeftovers(adminDb, p.dbName);
      PgMethod method = g_method;
      if (method == PgMethod::Auto) method = canCreateDatabases(adminDb) ? PgMethod::Swap : PgMethod::InPlace;
      g_lastMethod = method;
      const bool ok = method == PgMethod::Swap ? pgRestoreBySwap(adminDb, p, file, &err)
                                               : pgRestoreInPlace(adminDb, p, file, &err);
      if (ok) {
        outcome = Outcome::Restored;
      } else if (pgBusy(err)) {
        outcome = Outcome::Busy;
        setError(error, kBusy + QLatin1Char(' ') + err);
      } else {
        setError(error, err);
      }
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

QString targetProblem(const db::Connection& con, const QString& file) {
  if (file.trimmed().isEmpty()) return QStringLiteral("没有指定备份文件。");
  const QString target = QFileInfo(file.trimmed()).absoluteFilePath();
  if (QFileInfo(target).isDir()) return QStringLiteral("%1 是文件夹。").arg(QDir::toNativeSeparators(target));
  const QString folder = QFileInfo(target).absolutePath();
  if (!QFileInfo(folder).isDir())
    return QStringLiteral("文件夹 %1 不存在。").arg(QDir::toNativeSeparators(folder));
  if (con.engine() == db::Engine::SQLite) {
    // The live file and its journals, existing or not yet: a file under a
    // journal's name would be taken for one when the database next opens.
    const QString live = con.params().sqliteFile;
    const auto inRealFolder = [](const QString& f) {
      const QFileInfo info(f);
      const QString folder = QDir(info.absolutePath()).canonicalPath();
      return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
    };
    const QString targetName = inRealFolder(target);
    const QStringList liveNames{inRealFolder(live), QFileInfo(live).canonicalFilePath()};
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
      bool same = sameFile(target, live + suffix);
      for (const QString& name : liveNames)
        if (!name.isEmpty() && targetName == name + suffix) same = true;
      if (same) return QStringLiteral("不能备份到正在使用的数据库文件本身,请另选文件。");
    }
  }
  return {};
}

bool backupTo(db::Connection& con, const QString& file, QString* error) {
  if (!con.isOpen()) {
    setError(error, QStringLiteral("数据库没有打开。"));
    return false;
  }
  const QString problem = targetProblem(con, file);
  if (!problem.isEmpty()) {
    setError(error, problem);
    return false;
  }
  const QString target = QFileInfo(file.trimmed()).absoluteFilePath();
  cleanFolder(QFileInfo(target).absolutePath(), false);
  return con.engine() == db::Engine::SQLite ? sqliteBackup(con, target, error) : pgBackup(con, target, error);
}

bool cleanLeftovers(const db::Params& p, const QStringList& backupFolders) {
  for (const QString& folder : backupFolders) cleanFolder(folder, false);
  if (p.engine == db::Engine::SQLite) {
    if (!p.sqliteFile.isEmpty()) cleanFolder(QFileInfo(p.sqliteFile).absolutePath(), true);
    return false;
  }
  static const QRegularExpression listName(QStringLiteral("^\\.carrow-restore-list\\.part-[0-9a-f]{12}$"));
  const QDir temp(QDir::tempPath());
  for (const QString& name : temp.entryList(QDir::Files | QDir::Hidden))
    if (listName.match(name).hasMatch()) removeIfAbandoned(temp.filePath(name));
  if (p.dbName.isEmpty()) return false;
  db::Params ap = p;
  ap.dbName = QStringLiteral("postgres");
  db::ScopedConnection admin(ap);
  return admin.isOpen() && cleanPgLeftovers(admin.db(), p.dbName);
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

void setLockWaitMs(int ms) { g_lockWaitMs = qMax(0, ms); }
int lockWaitMs() { return g_lockWaitMs; }

void setPgMethod(PgMethod method) { g_method = method; }
PgMethod pgMethod() { return g_method; }
PgMethod lastPgMethod() { return g_lastMethod; }

}  // namespace Backup
