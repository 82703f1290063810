#pragma once
// What the two backup methods share: work files held locked while in use,
// the user's reasons for failed file operations, the final rename. Internal
// to the backup unit (backup*.cpp) and the dialect that hands the methods out.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/backup.h"

namespace db {
class Dialect;
}

namespace Backup::detail {

// The methods the dialects hand out, each working with its dialect: the
// embedded database file through SQLite's backup interface, and a server's
// database through its dump and restore tools.
std::unique_ptr<const Method> makeEmbeddedFileMethod(const db::Dialect& dialect);
std::unique_ptr<const Method> makeServerDumpMethod(const db::Dialect& dialect);

// Records the method a PostgreSQL restore used (lastPgMethod()).
void setLastPgMethod(PgMethod method);

inline void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// "Another workstation or program is using the database, try again later."
QString busyText();

// Twelve random hexadecimal digits naming one run's work files and databases.
QString uniqueSuffix();

// A file name beside `file` for writing before the final rename:
// "<folder>/.<name>.part-<id>".
QString siblingTemp(const QString& file);

// The user's reason for a failed file operation (errno `err` on `path`).
QString reasonOf(int err, const QString& path);

// A work file that this program creates (private to the owner) and holds an
// exclusive lock on while it is in use. The lock goes with the process, so
// a file found unlocked later was left by a run that did not finish.
class WorkFile {
 public:
  explicit WorkFile(const QString& path);
  ~WorkFile();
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
void removeIfAbandoned(const QString& path, const QStringList& also = {});

// Removes the abandoned partial backups (".<name>.part-<id>") in `folder`,
// with their side files ("-journal", "-wal", "-shm"), and side files left
// without their partial backup.
void cleanPartFiles(const QString& folder);

// Replaces `target` by `source` in one step (same folder); on failure
// `source` is removed.
bool replaceFile(const QString& source, const QString& target, QString* error);

// Both names reach the same file (after links), or both exist with the same
// device and inode.
bool sameFile(const QString& a, const QString& b);

// Takes group and other permissions away from an existing file.
void makePrivate(const QString& file);

}  // namespace Backup::detail
