/*
 * Gives the backup methods their shared file helpers: work-file names beside a target, user
 * messages for errno values, and work files created exclusively and held under an flock lock.
 * Cleanup tries a non-blocking exclusive lock on each leftover and deletes it only when that lock
 * is granted, so files held by a live WorkFile stay. replaceFile performs the final rename into
 * place.
 */
#include "database/backup_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/sql.h"

namespace Backup::detail {
namespace {

// A partial backup ".<name>.part-<id>" and the side files SQLite keeps
// beside it while writing it (its journal, or the WAL and its index).
const QRegularExpression& partName() {
  // Group 1 is the partial backup itself, and the optional suffix ties SQLite's side files back to
  // it: ".a.db.part-0123456789ab-wal" yields main ".a.db.part-0123456789ab".
  static const QRegularExpression re(QStringLiteral("^(\\..+\\.part-[0-9a-f]{12})(-wal|-shm|-journal)?$"));
  return re;
}

}  // namespace

QString busyText() { return db::busyText(); }

// Id128 gives 32 hex digits without braces or dashes; the first twelve, lowercased, match the
// [0-9a-f]{12} in the cleanup patterns.
QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12).toLower(); }

QString siblingTemp(const QString& file) {
  const QFileInfo info(file);
  return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + uniqueSuffix());
}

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

WorkFile::WorkFile(const QString& path) : path_(path) {
  // O_EXCL fails when the name already exists, so one run never reuses another run's file; the
  // mode leaves it readable by the owner only.
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd_ < 0) {
    errno_ = errno;
    return;
  }
  ::flock(fd_, LOCK_EX);
}

WorkFile::~WorkFile() {
  if (fd_ >= 0) ::close(fd_);
}

void removeIfAbandoned(const QString& path, const QStringList& also) {
  // O_NOFOLLOW makes open fail on a symbolic link, and O_NONBLOCK keeps the open from waiting on a
  // FIFO of that name.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    for (const QString& other : also) QFile::remove(other);
    QFile::remove(path);
  }
  ::close(fd);
}

void cleanPartFiles(const QString& folder) {
  if (folder.trimmed().isEmpty()) return;
  const QDir dir(folder.trimmed());
  if (!dir.exists()) return;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch m = partName().match(name);
    if (!m.hasMatch()) continue;
    const QString main = dir.filePath(m.captured(1));
    if (QFileInfo::exists(main))
      removeIfAbandoned(main, {main + QStringLiteral("-wal"), main + QStringLiteral("-shm"),
                               main + QStringLiteral("-journal")});
    else
      QFile::remove(dir.filePath(name));  // a side file whose partial backup is gone
  }
}

bool replaceFile(const QString& source, const QString& target, QString* error) {
  // The temp name is a sibling of the target, so the rename stays within one folder.
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
    setError(error, reasonOf(errno, target));
    QFile::remove(source);
    return false;
  }
  return true;
}

bool sameFile(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // This fallback runs when either stat fails; two empty canonical paths give false.
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

void makePrivate(const QString& file) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(file);
  if (::stat(name.constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
    ::chmod(name.constData(), st.st_mode & ~(S_IRWXG | S_IRWXO) & 07777);
}

}  // namespace Backup::detail
