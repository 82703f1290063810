/*
 * Backs up and restores the program's database by doing the checks that do not depend on the
 * engine first: an open connection, a named target that is not a folder and sits in an existing
 * folder, and a restore file that exists. It then hands the work to the Method that the engine's
 * dialect returns. Before a backup, and when leftovers are cleaned, partial files in the relevant
 * folders are removed through detail::cleanPartFiles. The restore method, the last method used and
 * the lock wait are process-wide settings kept in file-scope variables.
 */
#include "database/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVersionNumber>
#include <algorithm>

#include "database/backup_work.h"
#include "database/connection.h"
#include "database/dialect.h"

namespace Backup {
namespace {

// The requested method; only setPgMethod changes it, and the engine's Method reads it through
// pgMethod().
PgMethod g_method = PgMethod::Auto;
// Stays Auto until a restore reports its choice through detail::setLastPgMethod.
PgMethod g_lastMethod = PgMethod::Auto;
int g_lockWaitMs = 15000;

const Method& methodFor(const db::Params& p) { return db::Dialect::of(p.engine).backupMethod(); }

}  // namespace

namespace detail {
void setLastPgMethod(PgMethod method) { g_lastMethod = method; }
}  // namespace detail

using detail::setError;

QString proposedFileName(const QDateTime& now) {
  return QStringLiteral("QRX_VAVA_BK") + now.toString(QStringLiteral("yyyyMMddhhmm"));
}

QString defaultFolder() { return QDir::homePath(); }

QString pgTool(const QString& name) {
  const QString onPath = QStandardPaths::findExecutable(name);
  if (!onPath.isEmpty()) return onPath;
  const QDir root(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Versions are sorted as version numbers, newest first: "16", "9.6" and "12" become 16, 12, 9.6,
  // whereas string order would put 9.6 first.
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
  // The name is trimmed before it is made absolute, so a relative name resolves against the
  // current directory.
  const QString target = QFileInfo(file.trimmed()).absoluteFilePath();
  if (QFileInfo(target).isDir()) return QStringLiteral("%1 是文件夹。").arg(QDir::toNativeSeparators(target));
  const QString folder = QFileInfo(target).absolutePath();
  if (!QFileInfo(folder).isDir())
    return QStringLiteral("文件夹 %1 不存在。").arg(QDir::toNativeSeparators(folder));
  // The engine's own check runs last, only once the common checks have passed.
  return methodFor(con.params()).targetProblem(con.params(), target);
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
  // This is the same absolute path that targetProblem checked.
  const QString target = QFileInfo(file.trimmed()).absoluteFilePath();
  detail::cleanPartFiles(QFileInfo(target).absolutePath());
  return methodFor(con.params()).backup(con, target, error);
}

bool cleanLeftovers(const db::Params& p, const QStringList& backupFolders, Leftovers which) {
  for (const QString& folder : backupFolders) detail::cleanPartFiles(folder);
  return methodFor(p).cleanLeftovers(p, which);
}

Outcome restore(db::Connection& con, const QString& file, QString* error, bool* reopened, int* backupVersion) {
  // Preset so that an early MissingFile return reports the connection's state as it stands.
  if (reopened) *reopened = con.isOpen();
  int version = 0;
  if (backupVersion) *backupVersion = 0;
  const QString source = file.trimmed();
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    setError(error, QStringLiteral("the file %1 does not exist").arg(source));
    return Outcome::MissingFile;
  }
  const QString path = QFileInfo(source).absoluteFilePath();
  const Outcome outcome = methodFor(con.params()).restore(con, path, error, &version);
  if (backupVersion) *backupVersion = version;
  // In every outcome the program works on, with the restored or the previous content.
  QString err;
  // Reopens only when the Method left the connection closed; a reopen error is appended to any
  // restore error after "; ".
  bool open = con.isOpen() || con.reopen(&err);
  if (!open && error) *error += (error->isEmpty() ? QString() : QStringLiteral("; ")) + err;
  if (reopened) *reopened = open;
  return outcome;
}

bool restoreFrom(db::Connection& con, const QString& file, QString* error) {
  return restore(con, file, error) == Outcome::Restored;
}

// A negative wait is clamped to 0.
void setLockWaitMs(int ms) { g_lockWaitMs = qMax(0, ms); }
int lockWaitMs() { return g_lockWaitMs; }

void setPgMethod(PgMethod method) { g_method = method; }
PgMethod pgMethod() { return g_method; }
PgMethod lastPgMethod() { return g_lastMethod; }

}  // namespace Backup
