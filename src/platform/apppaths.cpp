/*
 * Resolves the program folder, and files in it, from the executable's folder unless setProgramDir
 * stored a non-empty override; an empty string restores the default.
 */
#include "platform/apppaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {
namespace {
QString& overrideDir() {
  static QString d;
  return d;
}
}  // namespace
QString programDir() {
  if (!overrideDir().isEmpty()) return overrideDir();
  return QCoreApplication::applicationDirPath();
}
void setProgramDir(const QString& dir) { overrideDir() = dir; }
QString file(const QString& name) { return QDir(programDir()).filePath(name); }
QString executablePath() { return QCoreApplication::applicationFilePath(); }
}  // namespace AppPaths
