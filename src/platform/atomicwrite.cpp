/*
 * Writes the bytes to a hidden temporary file in the target's folder, flushes and fsyncs it, reads
 * it back to compare, sets its permissions, then renames it over the target. Each failure returns
 * false before the rename, so the target is left untouched.
 */
#include "platform/atomicwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace AtomicWrite {

bool write(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QFileInfo target(path);
  if (target.isDir()) return fail(QStringLiteral("这是一个文件夹"));
  if (!target.dir().exists()) return fail(QStringLiteral("文件夹不存在"));
  // Same folder, so the rename stays on one filesystem; QTemporaryFile replaces the XXXXXX.
  QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
  if (!tmp.open()) return fail(tmp.errorString());
  if (tmp.write(bytes) != bytes.size() || !tmp.flush()) return fail(tmp.errorString());
  if (::fsync(tmp.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  // What is on the disk, not what the buffers said.
  QFile check(tmp.fileName());
  if (!check.open(QIODevice::ReadOnly) || check.readAll() != bytes)
    return fail(QStringLiteral("文件没有完整写入（磁盘可能已满）"));
  check.close();
  if (ownerOnly) tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  else if (target.exists()) tmp.setPermissions(QFile(path).permissions());
  else tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  tmp.close();
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  // The temporary name was renamed away, so destroying tmp must not try to remove it.
  tmp.setAutoRemove(false);
  return true;
}

}  // namespace AtomicWrite
