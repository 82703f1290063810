#pragma once
// Backing up and restoring the program's database (the main connection of
// DM), on either engine. No dialogs here: the main window asks for the file
// and shows the messages.
//
// SQLite: the online backup API, from the open database into the file and,
// for a restore, from a checked copy of the file into the database file. The
// restore runs inside SQLite's own transaction on the database file, so a
// failure leaves the previous content in place.
//
// PostgreSQL: pg_dump -Fc writes the file; pg_restore reads it. The password
// reaches the tools only through their environment (PGPASSWORD). A restore
// first checks that the file is an archive of this program's database. When
// the login may create databases it restores into a new database and swaps
// it in by renaming; otherwise it restores in place inside one transaction
// (pg_restore --clean --if-exists --single-transaction), leaving out the
// extension entries that only their owner may touch. Either way a failure
// leaves the previous database as it was.
//
// Which of the two applies is the dialect's answer: Dialect::backupMethod()
// hands out the engine's Method (an embedded file, a server dump); nothing
// here asks which engine it runs on.
//
// A restore checks the whole backup before it replaces anything: it must be
// readable, of this program's schema version and hold every table of that
// schema (SQLite: and pass PRAGMA integrity_check). A backup of an older
// schema version is first brought up by the steps of DbSetup::upgrade (what
// `carrowdb upgrade` runs): SQLite upgrades its checked copy, PostgreSQL the
// new database before the swap; a restore in place cannot upgrade and
// refuses it (OlderNotUpgradable); every restore refuses a newer backup
// (OtherVersion).
//
// Work files (a backup being written, the checked copy of a SQLite restore,
// a PostgreSQL restore's new database) carry names of their own and are held
// locked while in use; cleanLeftovers() removes those that an interrupted
// run left behind. Backups and work files are readable by the owner only.
#include <QDateTime>
#include <QString>

#include "database/connection.h"

namespace Backup {

// The proposed file name of a backup made at `now`: "QRX_VAVA_BK" + yyyyMMddhhmm.
QString proposedFileName(const QDateTime& now);
// The folder both dialogs start in when no backup folder is set.
QString defaultFolder();

// Full path of a PostgreSQL client program ("pg_dump", "pg_restore"): from
// PATH, else the newest /usr/lib/postgresql/<version>/bin. Empty when absent.
QString pgTool(const QString& name);

// Why `file` cannot take a backup of DM's database before anything is
// written (no file named, missing folder, the live database itself or one of
// its journal files, also through a link); empty when it can. Chinese, for
// the user.
QString targetProblem(const db::Connection& con, const QString& file);

// Writes a backup of DM's database into `file` (replacing an existing file
// only once the new backup is complete). False with the reason in *error
// (Chinese, for the user: the same file, no permission, disk full, ...).
bool backupTo(db::Connection& con, const QString& file, QString* error = nullptr);

enum class Outcome {
  Restored,                // the database now holds the backup's content
  MissingFile,             // the file does not exist
  NotABackup,              // the file is not a backup of this program's database
  MaintenanceUnavailable,  // PostgreSQL: the maintenance database "postgres" cannot be opened
  Busy,                    // another workstation or program held the database too long; nothing changed
  OtherVersion,            // a backup of a schema version that cannot be restored here (newer, or older
                           // where its upgrade failed); nothing changed
  OlderNotUpgradable,      // PostgreSQL: an older backup, and the login cannot create the database its
                           // upgrade needs (a restore in place); nothing changed
  Failed,                  // the restore itself failed; the previous content stays
};

// Replaces the content of DM's database by the backup in `file`. DM's
// connection is closed during the work and reopened afterwards in every
// outcome (*reopened says whether that succeeded).
// *backupVersion (optional) receives the schema version stamped in the backup
// (0 when none was read).
Outcome restore(db::Connection& con, const QString& file, QString* error = nullptr, bool* reopened = nullptr,
                int* backupVersion = nullptr);
// restore() == Outcome::Restored.
bool restoreFrom(db::Connection& con, const QString& file, QString* error = nullptr);

// Which of a server's leftovers cleanLeftovers() looks for. A PostgreSQL
// restore that makes databases on the server lists them first in a pending
// file of this machine's user (held while the restore runs, removed once
// nothing of it is left).
//   Everything: every restore database of the database on the server,
//               whichever workstation's restore left it (the server is asked).
//   Listed:     those an interrupted restore of this machine listed; the
//               server is asked only when there is such a list, so that a
//               start with nothing left over opens no second connection.
enum class Leftovers { Everything, Listed };

// Removes what an interrupted backup or restore left behind: SQLite restore
// copies beside the database file, PostgreSQL restore databases named
// <name>_new_<id> / <name>_old_<id> (a database renamed aside and never
// replaced is given its name back), partial backups named .<file>.part-<id>
// in the given folders. Only work files that no running program holds.
// True when a database was given its name back.
bool cleanLeftovers(const db::Params& p, const QStringList& backupFolders = {},
                    Leftovers which = Leftovers::Everything);

// How long a backup or restore waits for another workstation or program to
// release the database (default 15 s).
void setLockWaitMs(int ms);
int lockWaitMs();

// PostgreSQL: how a restore replaces the database. Auto (the default) swaps
// when the login may create databases and restores in place otherwise.
enum class PgMethod { Auto, InPlace, Swap };
void setPgMethod(PgMethod method);
PgMethod pgMethod();
// The method the last PostgreSQL restore used (InPlace or Swap; Auto before any).
PgMethod lastPgMethod();

// How one engine's database is backed up and restored; the engine's dialect
// hands it out (db::Dialect::backupMethod()). The functions above do the
// checks common to both engines and leave the engine's work to it.
class Method {
 public:
  virtual ~Method() = default;
  // Why the absolute path `target` cannot take a backup of the database of
  // `p` for reasons of the engine (the live database's own files); empty
  // when it can.
  virtual QString targetProblem(const db::Params& p, const QString& target) const = 0;
  // Writes the backup of DM's open database into the absolute path `target`.
  virtual bool backup(db::Connection& con, const QString& target, QString* error) const = 0;
  // Replaces the database's content by the backup in the existing absolute
  // path `file`; may leave DM's connection closed (restore() reopens it).
  // *version receives the backup's schema version once read.
  virtual Outcome restore(db::Connection& con, const QString& file, QString* error, int* version) const = 0;
  // Removes the engine's work files and databases that an interrupted run
  // left; true when a database was given its name back.
  virtual bool cleanLeftovers(const db::Params& p, Leftovers which) const = 0;
};

}  // namespace Backup
