// The embedded engine's backup method: the database file, copied page by
// page through SQLite's online backup interface in both directions.
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "database/backup_work.h"
#include "database/connection.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "database/sql.h"

namespace Backup::detail {
namespace {

// The checked copy of a restore and its journals: "<data>/.restore-<id>.db".
const QRegularExpression& restoreCopyName() {
  static const QRegularExpression re(QStringLiteral("^(\\.restore-[0-9a-f]{12}\\.db)(-wal|-shm|-journal)?$"));
  return re;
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
    case SQLITE_LOCKED: return busyText();
    default: return QStringLiteral("无法写入 %1:%2").arg(QDir::toNativeSeparators(path), detail);
  }
}

void removeSqliteFiles(const QString& file) {
  QFile::remove(file);
  QFile::remove(file + QStringLiteral("-wal"));
  QFile::remove(file + QStringLiteral("-shm"));
  QFile::remove(file + QStringLiteral("-journal"));
}

// Removes the abandoned partial backups and restore copies beside the database.
void cleanBeside(const QString& folder) {
  cleanPartFiles(folder);
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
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
      if (waited.elapsed() >= lockWaitMs()) break;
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

bool sqliteBackup(sqlite3* src, const QString& file, QString* error) {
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

// The schema version of an open SQLite backup once it passes SQLite's
// integrity check; 0 when it is no sound database of this program.
int sqliteBackupVersion(const QSqlDatabase& d, QString* error) {
  QSqlQuery q(d);
  QString err;
  if (!db::run(q, QStringLiteral("PRAGMA integrity_check"), {}, &err) || !q.next()) {
    setError(error, QStringLiteral("not a database: ") + err);
    return 0;
  }
  if (q.value(0).toString() != QLatin1String("ok")) {
    setError(error, QStringLiteral("damaged database: ") + q.value(0).toString());
    return 0;
  }
  q.finish();
  bool ok = false;
  const QVariant v = db::scalar(d, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"), {}, &ok);
  if (!ok || v.isNull() || v.toInt() <= 0) {
    setError(error, QStringLiteral("not a backup of this program's database"));
    return 0;
  }
  return v.toInt();
}

// Checks that an open SQLite database is of this program's schema version
// and holds every table of it.
bool checkSqliteBackup(const QSqlDatabase& d, QString* error) {
  bool ok = false;
  const int version = db::scalar(d, QStringLiteral("SELECT MAX(iVersion) FROM tDBVersion"), {}, &ok).toInt();
  if (!ok || version != db::schema::kVersion) {
    setError(error, QStringLiteral("the backup has schema version %1, this program uses %2")
                        .arg(version)
                        .arg(db::schema::kVersion));
    return false;
  }
  QSqlQuery q(d);
  QString err;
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

Outcome sqliteRestore(const db::Dialect& dialect, db::Connection& con, const QString& file, QString* error,
                      int* version) {
  const db::Params main = con.params();
  const QString dataDir = QFileInfo(main.sqliteFile).absolutePath();
  cleanBeside(dataDir);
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
      } else if ((*version = sqliteBackupVersion(src.db(), error)) == 0) {
        outcome = Outcome::NotABackup;
      } else if (*version > db::schema::kVersion) {
        setError(error, QStringLiteral("the backup has schema version %1, this program uses %2")
                            .arg(*version)
                            .arg(db::schema::kVersion));
        outcome = Outcome::OtherVersion;
      } else if (*version < db::schema::kVersion && !DbSetup::upgrade(src.db(), error)) {
        // A backup made before an upgrade is brought up on the copy, step by
        // step as carrowdb upgrade does; the live database is not touched yet.
        outcome = Outcome::OtherVersion;
      } else if (!checkSqliteBackup(src.db(), error)) {
        outcome = Outcome::NotABackup;
      } else if (matchPageSize(src.db(), pageSize, error)) {
        con.close();
        db::ScopedConnection dst(main, &err);
        int rc = SQLITE_OK;
        if (!dst.isOpen()) {
          setError(error, err);
        } else if (copyDatabase(dialect.embeddedHandle(dst.db()), dialect.embeddedHandle(src.db()), error, &rc)) {
          outcome = Outcome::Restored;
          makePrivate(main.sqliteFile);
          makePrivate(main.sqliteFile + QStringLiteral("-wal"));
          makePrivate(main.sqliteFile + QStringLiteral("-shm"));
        } else if (isBusy(rc)) {
          setError(error, busyText());
          outcome = Outcome::Busy;
        }
      }
    }
    removeSqliteFiles(copy);
  }
  return outcome;
}

class EmbeddedFileMethod final : public Method {
 public:
  explicit EmbeddedFileMethod(const db::Dialect& dialect) : dialect_(dialect) {}

  // The live file and its journals, existing or not yet: a file under a
  // journal's name would be taken for one when the database next opens.
  QString targetProblem(const db::Params& p, const QString& target) const override {
    const QString live = p.sqliteFile;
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
    return {};
  }

  bool backup(db::Connection& con, const QString& target, QString* error) const override {
    return sqliteBackup(dialect_.embeddedHandle(con.db()), target, error);
  }

  Outcome restore(db::Connection& con, const QString& file, QString* error, int* version) const override {
    return sqliteRestore(dialect_, con, file, error, version);
  }

  // The work files lie beside the database file: always looked for.
  bool cleanLeftovers(const db::Params& p, Leftovers) const override {
    if (!p.sqliteFile.isEmpty()) cleanBeside(QFileInfo(p.sqliteFile).absolutePath());
    return false;
  }

 private:
  const db::Dialect& dialect_;
};

}  // namespace

std::unique_ptr<const Method> makeEmbeddedFileMethod(const db::Dialect& dialect) {
  return std::make_unique<EmbeddedFileMethod>(dialect);
}

}  // namespace Backup::detail
