/*
 * Gives the program one Dialect interface over two engines, SQLite in a local file and PostgreSQL
 * on a server. Each engine's answers are collected in one immutable class that supplies SQL
 * fragments, column types, connection setup, error classification and the command lines for the
 * server's dump and restore tools. Dialect::of returns one of two function-local static instances,
 * picked by engine, connection or driver, so callers share them and never own them. Methods
 * defined on Dialect itself build common SQL and use pick() where the two engines need different
 * text. databaseNameProblem checks a database name before it is used.
 */
#include "database/dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "database/backup_work.h"
#include "database/schema.h"
#include "database/sql.h"
#include "database/sqliteext.h"

namespace db {
namespace {

// The first keyword of a statement, upper-cased, after blanks, comments and
// opening parentheses.
QString leadingKeyword(const QString& sql) {
  int i = 0;
  const int n = sql.size();
  while (i < n) {
    const QChar c = sql.at(i);
    if (c.isSpace() || c == QLatin1Char('(')) {
      ++i;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      // After a "--" comment the loop stops on the newline, and the next pass skips it as a blank.
      const int end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else {
      break;
    }
  }
  int j = i;
  while (j < n && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_'))) ++j;
  // Digits end the keyword, and text with no leading word gives an empty string.
  return sql.mid(i, j - i).toUpper();
}

// ---- SQLite -------------------------------------------------------------------

// The most of a database file mapped into memory (the rest is read as usual).
constexpr qint64 kMmapBytes = qint64(1) << 30;
// How long a statement waits for another program's lock before it fails as
// busy (db::busyText): SQLite's busy wait and PostgreSQL's lock timeout.
constexpr int kLockWaitMs = 5000;

// SQLite in a single file named by Params::sqliteFile, with no server, roles or external dump
// tools. Each server-only method returns an empty value.
class SqliteDialect final : public Dialect {
 public:
  Engine engine() const override { return Engine::SQLite; }
  // Whatever the PostgreSQL text is, SQLite always gets its own text.
  QString pick(const QString& sqliteText, const QString&) const override { return sqliteText; }
  QString driverName() const override { return QStringLiteral("QSQLITE"); }

  QString columnType(schema::Type t) const override {
    using schema::Type;
    switch (t) {
      case Type::Text: return QStringLiteral("TEXT COLLATE ZH");
      case Type::Date: return QStringLiteral("TEXT");
      case Type::Money: return QStringLiteral("REAL");
      case Type::Int: return QStringLiteral("INTEGER");
      case Type::Bit: return QStringLiteral("INTEGER");
      case Type::Identity: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
      case Type::Blob: return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the enum, and the empty type then makes the column
    // definition incomplete.
    return {};
  }
  // SQLite compares any value with text by its text, in the column's collation.
  QString asText(const QString& expr) const override { return expr; }
  // The count is truncated to an integer and then made text. For n = 2.7 this gives datetime(d,'2
  // days'), and a negative n moves the date back.
  QString addDays(const QString& d, const QString& n) const override {
    return QStringLiteral("datetime(") + d + QStringLiteral(",CAST(CAST(") + n +
           QStringLiteral(" AS INTEGER) AS TEXT)||' days')");
  }
  QString dayOf(const QString& d) const override { return QStringLiteral("date(") + d + QLatin1Char(')'); }
  // A unary '+' keeps SQLite's planner from using an index for this term without changing its
  // value.
  QString unindexed(const QString& expr) const override { return QLatin1Char('+') + expr; }
  bool latestByGrouping() const override { return false; }
  QString groupingText(const QString& column) const override { return column; }
  QString moneyText(const QString& expr) const override {
    // NULL comes out as "0.00", and any number is rounded to two decimals, so 3.456 gives "3.46".
    return QStringLiteral("printf('%.2f',COALESCE(") + expr + QStringLiteral(",0))");
  }
  // GLOB ignores the collation: only the ten ASCII digits pass.
  QString digitsAsNumber(const QString& x) const override {
    // "0123" gives 123, while "12a", "" and a 19-digit string give NULL. The 18-digit cap keeps
    // the value inside a 64-bit integer.
    return QStringLiteral("CASE WHEN length(") + x + QStringLiteral(") BETWEEN 1 AND 18 AND ") + x +
           QStringLiteral(" NOT GLOB '*[^0-9]*' THEN CAST(") + x + QStringLiteral(" AS INTEGER) END");
  }

  // Every statement can be prepared on SQLite.
  bool canPrepare(const QString&) const override { return true; }
  // IMMEDIATE takes the database's write lock when the transaction begins, not at its first write.
  QString beginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
  // No statement is needed here because addConnection already sets the busy wait as a connect
  // option.
  QString lockWaitSql() const override { return {}; }
  // The write lock taken by beginWriteSql already covers the whole file, so no row-locking clause
  // is added.
  QString lockingRows(const QString& selectSql) const override { return selectSql; }

  QSqlDatabase addConnection(const Params& p, const QString& name) const override {
    QSqlDatabase d = QSqlDatabase::addDatabase(driverName(), name);
    d.setDatabaseName(p.sqliteFile);
    // The driver waits up to kLockWaitMs for another program's lock before it reports busy.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
    return d;
  }

  // An existing file is always accepted. A missing one is an error unless create is set, and then
  // it is made empty with mode 0600.
  bool beforeOpen(const Params& p, bool create, QString* error) const override {
    const QFileInfo info(p.sqliteFile);
    if (info.exists()) return true;
    if (!create) {
      if (error) *error = QStringLiteral("database file missing: ") + p.sqliteFile;
      return false;
    }
    // The result is not checked. If the folder cannot be made, the open below fails and reports
    // the error.
    QDir().mkpath(info.absolutePath());
    // Created empty and private to the owner before SQLite writes anything
    // into it, as the connection file is: it holds password digests.
    const QByteArray path = QFile::encodeName(p.sqliteFile);
    // O_EXCL never truncates a file that appeared since the check above.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // If another process created the file between the check and the open, open fails but the file
    // exists, so this still counts as success.
    if (fd < 0 && !QFileInfo::exists(p.sqliteFile)) {
      if (error) *error = QStringLiteral("cannot create %1").arg(p.sqliteFile);
      return false;
    }
    if (fd >= 0) ::close(fd);
    return true;
  }

  bool afterOpen(QSqlDatabase& d, QString* error) const override {
    if (!sqliteext::install(d)) {
      if (error) *error = QStringLiteral("cannot register SQLite extensions");
      return false;
    }
    QSqlQuery q(d);
    db::run(q, QStringLiteral("PRAGMA foreign_keys=OFF"));
    // WAL needs a writable folder; a read-only database still opens.
    db::run(q, QStringLiteral("PRAGMA journal_mode=WAL"));
    // Pages are read through memory mapping (no copy through read() for
    // every page an aggregate over the ledger touches).
    db::run(q, QStringLiteral("PRAGMA mmap_size=%1").arg(kMmapBytes));
    // The planner's statistics: each ANALYZE that optimize runs samples a
    // bounded number of rows per index, so it takes milliseconds on any size
    // of file. On open, every table whose statistics are missing or stale is
    // analysed (the 0x10000 bit; versions of SQLite before 3.46 skip tables
    // this connection has not read yet, which the optimize on closing does).
    db::run(q, QStringLiteral("PRAGMA analysis_limit=400"));
    db::run(q, QStringLiteral("PRAGMA optimize=0x10002"));
    return true;
  }

  void beforeClose(QSqlDatabase& d) const override {
    // A closed or read-only connection is skipped, because optimize may write statistics into the
    // file.
    if (!d.isOpen() || sqliteext::readOnly(d)) return;
    QSqlQuery q(d);
    // A program writing meanwhile is not waited for long: the statistics
    // are gathered on another closing.
    db::run(q, QStringLiteral("PRAGMA busy_timeout=200"));
    // Here optimize runs analysis only where this connection's use suggests it, within the short
    // wait set just above.
    db::run(q, QStringLiteral("PRAGMA optimize"));
  }

  bool missing(const Params& p) const override { return !QFileInfo::exists(p.sqliteFile); }
  QString location(const Params& p) const override { return QDir::toNativeSeparators(p.sqliteFile); }
  using Dialect::embeddedHandle;
  // Qt's SQLite driver exposes a QVariant holding a sqlite3*. Any other handle type, or a null
  // driver, gives nullptr instead of a misread pointer.
  sqlite3* embeddedHandle(const QSqlDriver* driver) const override {
    const QVariant v = driver ? driver->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
  }
  pg_conn* serverHandle(const QSqlDatabase&) const override { return nullptr; }
  QStringList functionsChangedAt(int) const override { return {}; }

  QStringList setupStatements() const override { return {}; }
  QString dropViewSql(const QString& view) const override { return QStringLiteral("DROP VIEW IF EXISTS ") + view; }
  QString listIndexesSql() const override {
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE");
  }
  QString tableExistsSql() const override {
    return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
  }
  QString integrityCheckSql() const override { return QStringLiteral("PRAGMA integrity_check"); }

  // The native code's low byte is SQLite's primary result code, so extended codes such as 266 (an
  // I/O error variant) map like 10. Codes outside the switch, and codes that do not parse, fall
  // through to matching the message text.
  Failure classify(const QSqlError& e) const override {
    if (e.type() == QSqlError::NoError) return Failure::None;
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    const QString text = e.databaseText();
    if (ok) {
      switch (code) {
        case 26:  // SQLITE_NOTADB
        case 11:  // SQLITE_CORRUPT
          return Failure::Damaged;
        case 8:  // SQLITE_READONLY
          return Failure::ReadOnly;
        case 14:  // SQLITE_CANTOPEN
        case 23:  // SQLITE_AUTH
        case 10:  // SQLITE_IOERR
          return Failure::CannotOpen;
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
          return Failure::Busy;
        default: break;
      }
    }
    // "no such table" comes with the generic error code, so only its text identifies it.
    if (text.contains(QLatin1String("no such table"))) return Failure::NoSuchTable;
    if (text.contains(QLatin1String("not a database")) || text.contains(QLatin1String("malformed")))
      return Failure::Damaged;
    if (text.contains(QLatin1String("readonly")) || text.contains(QLatin1String("read-only")))
      return Failure::ReadOnly;
    if (text.contains(QLatin1String("unable to open"))) return Failure::CannotOpen;
    return Failure::Other;
  }

  // A file opened read-only is reported without touching it. Otherwise the write lock shows
  // whether another program or the file itself blocks writing.
  Failure writeCheck(const QSqlDatabase& d, QString* detail) const override {
    if (sqliteext::readOnly(d)) {
      if (detail) *detail = QStringLiteral("the file was opened read-only");
      return Failure::ReadOnly;
    }
    // The write lock is taken and given back at once.
    QSqlQuery q(d);
    // On failure the detail carries the driver's text and the result comes from classify, for
    // example Busy while another writer holds the lock.
    if (!db::run(q, QStringLiteral("BEGIN IMMEDIATE"))) {
      if (detail) *detail = q.lastError().text();
      return classify(q.lastError());
    }
    // Nothing was written, so rolling back only gives the lock back.
    db::run(q, QStringLiteral("ROLLBACK"));
    return Failure::None;
  }

  // Each server-only operation below answers with an empty string or list.
  bool hasServer() const override { return false; }
  QString maintenanceDatabase() const override { return {}; }
  QString createDatabaseSql(const QString&, const QString&) const override { return {}; }
  QString createRoleSql(const QString&, const QString&) const override { return {}; }
  QString alterRolePasswordSql(const QString&, const QString&) const override { return {}; }
  QString renameDatabaseSql(const QString&, const QString&) const override { return {}; }
  QString dropDatabaseSql(const QString&) const override { return {}; }
  const Backup::Method& backupMethod() const override { return *backup_; }
  QString dumpTool() const override { return {}; }
  QString restoreTool() const override { return {}; }
  QStringList toolLoginArguments(const Params&) const override { return {}; }
  QStringList dumpArguments(const Params&, const QString&, int) const override { return {}; }
  QStringList archiveReadArguments(const QString&) const override { return {}; }
  QStringList archiveTableDataArguments(const QString&, const QString&) const override { return {}; }
  QStringList archiveListArguments(const QString&) const override { return {}; }
  QStringList restoreArguments(const Params&, const QString&, const QString&) const override { return {}; }
  QStringList restoreInPlaceArguments(const Params&, const QString&, const QString&) const override { return {}; }
  // No tool runs for SQLite, so the environment is passed through unchanged.
  QProcessEnvironment toolEnvironment(const Params*, int, const QString&) const override {
    return QProcessEnvironment::systemEnvironment();
  }

 private:
  // The backup method is built during construction from a reference to this dialect, and the
  // dialect owns it for as long as the dialect lives.
  const std::unique_ptr<const Backup::Method> backup_ = Backup::detail::makeEmbeddedFileMethod(*this);
};

// ---- PostgreSQL ---------------------------------------------------------------

class PgDialect final : public Dialect {
 public:
  Engine engine() const override { return Engine::PostgreSQL; }
  // An empty PostgreSQL text falls back to the SQLite text, so callers give both only where they
  // differ.
  QString pick(const QString& sqliteText, const QString& postgresqlText) const override {
    return postgresqlText.isEmpty() ? sqliteText : postgresqlText;
  }
  QString driverName() const override { return QStringLiteral("QPSQL"); }

  QString columnType(schema::Type t) const override {
    using schema::Type;
    switch (t) {
      // citext needs the extension that setupStatements creates.
      case Type::Text: return QStringLiteral("citext");
      // Timestamps keep whole seconds and carry no time zone.
      case Type::Date: return QStringLiteral("timestamp(0) without time zone");
      case Type::Money: return QStringLiteral("numeric(18,2)");
      case Type::Int: return QStringLiteral("INTEGER");
      case Type::Bit: return QStringLiteral("smallint");
      // BY DEFAULT lets an insert give its own key value, and the identity supplies one only when
      // none is given.
      case Type::Identity: return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
      case Type::Blob: return QStringLiteral("bytea");
    }
    return {};
  }
  // citext keeps '=' and LIKE without regard to case; casting a citext
  // column to itself costs nothing and keeps its indexes usable.
  QString asText(const QString& expr) const override { return QStringLiteral("CAST(") + expr + QStringLiteral(" AS citext)"); }
  // The count is truncated to whole days, as in the SQLite form, and the sum is cast back to
  // whole-second timestamps.
  QString addDays(const QString& d, const QString& n) const override {
    return QStringLiteral("CAST(") + d + QStringLiteral("+CAST(") + n +
           QStringLiteral(" AS integer)*INTERVAL '1 day' AS timestamp(0) without time zone)");
  }
  QString dayOf(const QString& d) const override { return QStringLiteral("CAST(") + d + QStringLiteral(" AS date)"); }
  // PostgreSQL's planner weighs a condition by its statistics, not by its form.
  QString unindexed(const QString& expr) const override { return expr; }
  bool latestByGrouping() const override { return true; }
  QString groupingText(const QString& column) const override {
    return QStringLiteral("CAST(") + column + QStringLiteral(" AS text)");
  }
  QString moneyText(const QString& expr) const override {
    // "FM" drops the padding and the "0" before the point keeps a leading zero, so 0.5 gives
    // "0.50" and NULL gives "0.00".
    return QStringLiteral("to_char(COALESCE(") + expr + QStringLiteral(",0),'FM999999999999990.00')");
  }
  QString digitsAsNumber(const QString& x) const override {
    // The cast lets a number or citext value be tested by the same pattern. "0042" gives 42, and
    // 19 digits, a sign or a blank give NULL.
    const QString text = QStringLiteral("CAST(") + x + QStringLiteral(" AS text)");
    return QStringLiteral("CASE WHEN ") + text + QStringLiteral(" ~ '^[0-9]{1,18}$' THEN CAST(") + text +
           QStringLiteral(" AS bigint) END");
  }
  QString equalsIgnoringCase(const QString& a, const QString& b) const override {
    // Overrides the UPPER() comparison on Dialect with citext equality.
    return QStringLiteral("CAST(") + a + QStringLiteral(" AS citext)=CAST(") + b + QStringLiteral(" AS citext)");
  }

  // PREPARE takes queries and data changes only; other statements (DDL,
  // SET, administration) run directly.
  bool canPrepare(const QString& sql) const override {
    static const QStringList kinds = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("VALUES"), QStringLiteral("WITH"),
                                      QStringLiteral("MERGE"),  QStringLiteral("TABLE")};
    return kinds.contains(leadingKeyword(sql));
  }

  // A plain BEGIN takes no lock up front, and rows are locked by lockingRows and by the writes
  // themselves.
  QString beginWriteSql() const override { return QStringLiteral("BEGIN"); }
  // A statement waits for another session's lock as long as SQLite's busy
  // wait, then fails (55P03, read as busy) instead of holding the window for
  // as long as the other write lasts.
  QString lockWaitSql() const override { return QStringLiteral("SET lock_timeout = %1").arg(kLockWaitMs); }
  // The selected rows stay locked against other writers until the transaction ends.
  QString lockingRows(const QString& selectSql) const override { return selectSql + QStringLiteral(" FOR UPDATE"); }

  QSqlDatabase addConnection(const Params& p, const QString& name) const override {
    QSqlDatabase d = QSqlDatabase::addDatabase(driverName(), name);
    d.setHostName(p.host);
    d.setPort(p.port);
    d.setDatabaseName(p.dbName);
    d.setUserName(p.user);
    d.setPassword(p.password);
    // libpq gives up on an unreachable server after five seconds.
    d.setConnectOptions(QStringLiteral("connect_timeout=5"));
    return d;
  }
  bool beforeOpen(const Params&, bool, QString*) const override { return true; }
  bool afterOpen(QSqlDatabase& d, QString*) const override {
    QSqlQuery q(d);
    // Keeps NOTICE messages, for example from IF NOT EXISTS, out of the client's warnings.
    db::run(q, QStringLiteral("SET client_min_messages TO warning"));
    return true;
  }
  // The server keeps its statistics itself (autovacuum's ANALYZE).
  void beforeClose(QSqlDatabase&) const override {}
  // The server database is never reported missing here, and a missing one shows up as an open
  // failure through classify.
  bool missing(const Params&) const override { return false; }
  QString location(const Params& p) const override {
    // Host "db1", port 5432 and database "acct" give "db1:5432/acct".
    return p.host + QLatin1Char(':') + QString::number(p.port) + QLatin1Char('/') + p.dbName;
  }
  using Dialect::embeddedHandle;
  sqlite3* embeddedHandle(const QSqlDriver*) const override { return nullptr; }
  pg_conn* serverHandle(const QSqlDatabase& d) const override {
    const QVariant v = d.driver() ? d.driver()->handle() : QVariant();
    // The driver's handle names libpq's struct (pg_conn*), or its typedef.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0)) return nullptr;
    return *static_cast<pg_conn* const*>(v.constData());
  }
  // Returns the names of functions whose body changed at a given schema version, so that whatever
  // depends on them can be rebuilt. SQLite has none.
  QStringList functionsChangedAt(int version) const override {
    // 6: add_months() gives NULL beyond the years 1-9999 instead of a date
    // there (or an error): the fee's due-date indexes hold the old dates.
    // 7: the same rebuilt once more: a database taken to version 6 by an
    // earlier program kept the indexes its old body built.
    if (version == 6 || version == 7) return {QStringLiteral("add_months")};
    return {};
  }

  // Every statement here can run more than once, because both use IF NOT EXISTS or OR REPLACE.
  QStringList setupStatements() const override {
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        // add_months as SQLite has it: PostgreSQL's month arithmetic clamps to
        // the month's end; the months are whole (truncated) and the seconds
        // whole (cut, not rounded) as there; a date or a result outside the
        // years 1-9999 gives NULL, never an error (an index over the
        // function must take any stored row).
        QStringLiteral("CREATE OR REPLACE FUNCTION add_months(d timestamp without time zone, n numeric) "
                       "RETURNS timestamp(0) without time zone LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                       "AS 'SELECT CASE WHEN d >= ''0001-01-01'' AND d < ''10000-01-01'' "
                       "AND extract(year FROM d) * 12 + extract(month FROM d) - 1 + trunc(n) BETWEEN 12 AND 119999 "
                       "THEN date_trunc(''second'', d) + make_interval(months => trunc(n)::integer) END'"),
    };
  }
  QString dropViewSql(const QString& view) const override {
    // CASCADE also drops views built on this one, which SQLite has no need of.
    return QStringLiteral("DROP VIEW IF EXISTS ") + view + QStringLiteral(" CASCADE");
  }
  QString listIndexesSql() const override {
    // Unquoted names are stored in lower case, so the bound name is lowered before it is compared.
    return QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname=current_schema() AND tablename=lower(?)");
  }
  QString tableExistsSql() const override {
    return QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname=current_schema() AND tablename=lower(?)");
  }
  // The empty text means there is no whole-database check on PostgreSQL.
  QString integrityCheckSql() const override { return {}; }

  // Decides by SQLSTATE: 42P01 undefined table, XX001/XX002 data or index corruption, 25006
  // read-only transaction, and 55P03/40P01 lock timeout or deadlock.
  Failure classify(const QSqlError& e) const override {
    if (e.type() == QSqlError::NoError) return Failure::None;
    const QString state = e.nativeErrorCode();
    if (state == QLatin1String("42P01")) return Failure::NoSuchTable;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002")) return Failure::Damaged;
    if (state == QLatin1String("25006")) return Failure::ReadOnly;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01")) return Failure::Busy;
    // Connection (08) and authorization (28) classes, an unknown database, missing privilege, or a
    // Qt connection error all count as unable to open.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("28")) ||
        state == QLatin1String("3D000") || state == QLatin1String("42501") || e.type() == QSqlError::ConnectionError)
      return Failure::CannotOpen;
    // Without a usable SQLSTATE, "relation ... does not exist" in the text still counts as a
    // missing table.
    if (e.databaseText().contains(QLatin1String("does not exist")) &&
        e.databaseText().contains(QLatin1String("relation")))
      return Failure::NoSuchTable;
    return Failure::Other;
  }

  Failure writeCheck(const QSqlDatabase& d, QString* detail) const override {
    QSqlQuery q(d);
    // Writing needs a primary server, a writable session and write rights on tuser. Any false part
    // gives ReadOnly below, while a failed query is classified as an error.
    if (!db::run(q, QStringLiteral("SELECT NOT pg_is_in_recovery() AND current_setting('transaction_read_only')='off' "
                               "AND has_table_privilege('tuser','INSERT,UPDATE,DELETE')")) ||
        !q.next()) {
      if (detail) *detail = q.lastError().text();
      return classify(q.lastError());
    }
    if (q.value(0).toBool()) return Failure::None;
    if (detail) *detail = QStringLiteral("read-only server or no write grant");
    return Failure::ReadOnly;
  }

  bool hasServer() const override { return true; }
  QString maintenanceDatabase() const override { return QStringLiteral("postgres"); }
  // template0 lets the new database take an encoding and locale that differ from the default
  // template.
  QString createDatabaseSql(const QString& name, const QString& owner) const override {
    return QStringLiteral("CREATE DATABASE ") + quoteIdent(name) + QStringLiteral(" OWNER ") + quoteIdent(owner) +
           QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                          "ICU_LOCALE 'zh-u-kr-latn-hani' LOCALE 'C.UTF-8'");
  }
  // Role statements cannot take bound values: the password is a quoted literal.
  QString createRoleSql(const QString& role, const QString& password) const override {
    // The password is written as a quoted literal, and the role name goes through quoteIdent.
    return QStringLiteral("CREATE ROLE ") + quoteIdent(role) + QStringLiteral(" LOGIN PASSWORD ") + quoteLiteral(password);
  }
  QString alterRolePasswordSql(const QString& role, const QString& password) const override {
    return QStringLiteral("ALTER ROLE ") + quoteIdent(role) + QStringLiteral(" LOGIN PASSWORD ") + quoteLiteral(password);
  }
  QString renameDatabaseSql(const QString& from, const QString& to) const override {
    return QStringLiteral("ALTER DATABASE ") + quoteIdent(from) + QStringLiteral(" RENAME TO ") + quoteIdent(to);
  }
  QString dropDatabaseSql(const QString& name) const override {
    // FORCE ends other sessions on the database so that the drop does not wait on them.
    return QStringLiteral("DROP DATABASE IF EXISTS ") + quoteIdent(name) + QStringLiteral(" WITH (FORCE)");
  }

  const Backup::Method& backupMethod() const override { return *backup_; }

  QString dumpTool() const override { return QStringLiteral("pg_dump"); }
  QString restoreTool() const override { return QStringLiteral("pg_restore"); }
  QStringList toolLoginArguments(const Params& p) const override {
    // --no-password keeps the tools from prompting, and the password reaches them through
    // PGPASSWORD in toolEnvironment. An empty host leaves libpq's default connection.
    QStringList a{QStringLiteral("--no-password"), QStringLiteral("--username"), p.user};
    if (!p.host.isEmpty()) a << QStringLiteral("--host") << p.host;
    a << QStringLiteral("--port") << QString::number(p.port);
    return a;
  }
  QStringList dumpArguments(const Params& p, const QString& file, int lockWaitMs) const override {
    // The custom format is the archive that restoreArguments and the archive readers take.
    QStringList a{QStringLiteral("--format=custom"), QStringLiteral("--file"), file};
    // A value of zero or less leaves the tool's default lock wait.
    if (lockWaitMs > 0) a << QStringLiteral("--lock-wait-timeout=%1").arg(lockWaitMs);
    a << toolLoginArguments(p) << QStringLiteral("--dbname") << p.dbName;
    return a;
  }
  QStringList archiveReadArguments(const QString& file) const override {
    // The whole archive is read and its output thrown away, so an unreadable archive fails without
    // writing anything.
    return {QStringLiteral("--file=/dev/null"), file};
  }
  // Unquoted names of the schema are stored in lower case.
  QStringList archiveTableDataArguments(const QString& file, const QString& table) const override {
    // The table's rows go to standard output, and the name is lowered to match the stored name.
    return {QStringLiteral("--data-only"), QStringLiteral("--table=") + table.toLower(), QStringLiteral("--file=-"), file};
  }
  QStringList archiveListArguments(const QString& file) const override { return {QStringLiteral("--list"), file}; }
  QStringList restoreArguments(const Params& p, const QString& targetDb, const QString& file) const override {
    // One transaction means a failed restore leaves the target database unchanged, and ownership
    // and grants from the archive are not applied.
    QStringList a{QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                  QStringLiteral("--no-privileges")};
    a << toolLoginArguments(p) << QStringLiteral("--dbname") << targetDb << file;
    return a;
  }
  QStringList restoreInPlaceArguments(const Params& p, const QString& listFile, const QString& file) const override {
    // Drops each listed object that exists before recreating it, and restores only the entries in
    // listFile, in that file's order.
    QStringList a{QStringLiteral("--clean"),    QStringLiteral("--if-exists"),     QStringLiteral("--single-transaction"),
                  QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--use-list"),
                  listFile};
    a << toolLoginArguments(p) << QStringLiteral("--dbname") << p.dbName << file;
    return a;
  }
  QProcessEnvironment toolEnvironment(const Params* login, int lockTimeoutMs, const QString& appName) const override {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes inherited libpq settings that could change the tool's service, password file,
    // options, database, user or name, so only the values set below apply.
    for (const char* v : {"PGSERVICE", "PGSERVICEFILE", "PGPASSFILE", "PGOPTIONS", "PGDATABASE", "PGUSER", "PGAPPNAME"})
      env.remove(QLatin1String(v));
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    if (login) env.insert(QStringLiteral("PGPASSWORD"), login->password);
    // The tool's session gets the lock timeout through the server options, for example "-c
    // lock_timeout=5000".
    if (lockTimeoutMs > 0) env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=%1").arg(lockTimeoutMs));
    if (!appName.isEmpty()) env.insert(QStringLiteral("PGAPPNAME"), appName);
    return env;
  }

 private:
  // Built from this dialect during construction, like the SQLite one, and owned by this dialect.
  const std::unique_ptr<const Backup::Method> backup_ = Backup::detail::makeServerDumpMethod(*this);

  // Doubles each single quote, so O'Neil gives 'O''Neil'.
  static QString quoteLiteral(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
  }
};

}  // namespace

// Both instances are built on the first call, and every caller gets a reference to the same
// object. Any engine other than PostgreSQL gets SQLite.
const Dialect& Dialect::of(Engine e) {
  static const SqliteDialect sqlite;
  static const PgDialect pg;
  return e == Engine::PostgreSQL ? static_cast<const Dialect&>(pg) : static_cast<const Dialect&>(sqlite);
}

const Dialect& Dialect::of(const QSqlDatabase& d) {
  // Only the driver name "QPSQL" selects PostgreSQL, and every other name gets SQLite.
  return of(d.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite);
}

const Dialect& Dialect::of(const QSqlDriver* driver) {
  // A null driver gives SQLite.
  return of(driver && driver->dbmsType() == QSqlDriver::PostgreSQL ? Engine::PostgreSQL : Engine::SQLite);
}

// SQLite gets its add_months from the registered extensions, and PostgreSQL gets it from
// setupStatements.
QString Dialect::addMonths(const QString& dateExpr, const QString& monthsExpr) const {
  return QStringLiteral("add_months(") + dateExpr + QLatin1Char(',') + monthsExpr + QLatin1Char(')');
}

// Used by SQLite, while PostgreSQL overrides it with citext.
QString Dialect::equalsIgnoringCase(const QString& a, const QString& b) const {
  return QStringLiteral("UPPER(") + a + QStringLiteral(")=UPPER(") + b + QLatin1Char(')');
}

// Table t with columns a,b,c and key a gives "INSERT INTO t (a,b,c) VALUES (?,?,?) ON CONFLICT (a)
// DO UPDATE SET b=excluded.b,c=excluded.c". The values are bound in column order.
QString Dialect::upsert(const QString& table, const QStringList& columns, const QStringList& keyColumns) const {
  QStringList marks, sets;
  for (const QString& c : columns) {
    marks << QStringLiteral("?");
    // Key columns are matched without regard to case, so "ID" in the keys also leaves "id" out of
    // the SET list.
    if (!keyColumns.contains(c, Qt::CaseInsensitive)) sets << c + QStringLiteral("=excluded.") + c;
  }
  QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT (") +
                keyColumns.join(QLatin1Char(',')) + QStringLiteral(") DO ");
  // When every column is a key there is nothing to update, and a conflicting row is left as it is.
  sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QLatin1Char(','));
  return sql;
}

QString Dialect::returningKey(const QString& insertSql, const QString& keyColumn) const {
  return insertSql + QStringLiteral(" RETURNING ") + keyColumn;
}

// Doubles each double quote, so a"b gives "a""b", and the result always keeps the name's case.
QString Dialect::quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// Joins source v to tCar on v.carColumn and orders by the car's cCode, then AutoID, then each
// extra term in then. With then = {"v.dDate"}, ",v.dDate" is appended.
QString Dialect::byVehiclePlate(const QString& source, const QString& carColumn, const QStringList& then) const {
  const QString rest = then.isEmpty() ? QString() : QLatin1Char(',') + then.join(QLatin1Char(','));
  // On PostgreSQL the plate order is first numbered in a subquery and the outer query sorts by
  // that number. On SQLite the query sorts by cCode itself.
  return pick(QStringLiteral(" FROM tCar c JOIN %1 v ON v.%2=c.AutoID ORDER BY c.cCode,c.AutoID%3")
                  .arg(source, carColumn, rest),
              QStringLiteral(" FROM (SELECT AutoID,ROW_NUMBER() OVER (ORDER BY cCode,AutoID) AS iPlateOrder FROM tCar) c"
                             " JOIN %1 v ON v.%2=c.AutoID ORDER BY c.iPlateOrder%3")
                  .arg(source, carColumn, rest));
}

QString Dialect::createIndexSql(const QString& name, const QString& table, const QStringList& columns,
                                bool unique) const {
  return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) +
         QStringLiteral("INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QStringLiteral(" (") +
         columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString Dialect::beginReadSql() const {
  // SQLite takes its read lock at the first read. PostgreSQL keeps one snapshot for every
  // statement of a transaction that cannot write.
  return pick(QStringLiteral("BEGIN DEFERRED"), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
}

// In ascending order SQLite puts NULL first and PostgreSQL puts it last.
bool Dialect::nullsSortFirst() const { return engine() == Engine::SQLite; }

QString Dialect::dropIndexSql(const QString& index) const { return QStringLiteral("DROP INDEX IF EXISTS ") + index; }

// SQLite gets an empty text, and for PostgreSQL the bound index name is lowered and looked up in
// the current schema.
QString Dialect::indexCheckSql() const {
  // heapallindexed: each row of the table is looked up in the index, so an
  // index over an expression whose function changed since is found out.
  return pick(QString(), QStringLiteral("SELECT bt_index_check(c.oid, true) FROM pg_class c "
                                        "WHERE c.relname=lower(?) AND c.relkind='i' "
                                        "AND c.relnamespace=current_schema()::regnamespace"));
}

// SQLite gets an empty text, while PostgreSQL needs amcheck for indexCheckSql.
QString Dialect::indexCheckSetupSql() const {
  return pick(QString(), QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck"));
}

// The query finds one row only once amcheck is installed.
QString Dialect::indexCheckReadySql() const {
  return pick(QString(), QStringLiteral("SELECT 1 FROM pg_extension WHERE extname='amcheck'"));
}

// Returns an empty string for a good name and otherwise a message about its first problem, in the
// order of the checks below.
QString databaseNameProblem(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("数据库名不能为空!");
  if (name != name.trimmed()) return QStringLiteral("数据库名的首尾不能有空格!");
  // The limit counts UTF-8 bytes, so 21 three-byte Chinese characters (63 bytes) pass and 22 fail.
  if (name.toUtf8().size() > 63) return QStringLiteral("数据库名太长!");
  for (const QChar c : name) {
    // Any Unicode letter or digit passes. The first other character is named in the message, as
    // itself or as U+ with four hex digits when it cannot be printed.
    const bool good = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
    if (!good)
      return QStringLiteral("数据库名只能由字母、数字、“_”、“-”和“.”组成,不能含“%1”!")
          .arg(c.isPrint() ? QString(c) : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
  }
  // Every character is legal by now, so "a..b" is caught only here.
  if (name.contains(QLatin1String(".."))) return QStringLiteral("数据库名不能含“..”!");
  if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
    return QStringLiteral("数据库名不能以“.”或“-”开头!");
  return {};
}

}  // namespace db
