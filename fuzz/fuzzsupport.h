#pragma once
// Shared set-up of the fuzz targets: a private program folder (so that the
// parsers that look beside the executable read only what a target writes
// there) and a helper that writes the input as a file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/apppaths.h"

namespace fuzz {

// In memory where the system offers it: the targets write a file per input.
inline QTemporaryDir& programDir() {
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/carrow-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/carrow-fuzz-XXXXXX"));
  return dir;
}

inline void setUp() {
  if (!programDir().isValid()) std::abort();
  AppPaths::setProgramDir(programDir().path());
}

inline QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = QDir(programDir().path()).filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
  return path;
}

// Fails the run (libFuzzer reports it with the input) when a property does
// not hold.
inline void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzz
