// carrowdb: installs, upgrades and checks the database of carrowhub and carrowdesk.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "core/configfile.h"
#include "core/dbinstall.h"
#include "core/password.h"
#include "database/connection.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "platform/apppaths.h"

namespace {

// One stream is shared by every caller, so everything written to stdout goes through the same
// buffer; each message ends with Qt::endl, which flushes it.
QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}
// Error messages get their own shared stream on stderr, kept apart from normal output, and each is
// flushed by Qt::endl in the same way.
QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

// Returns 1 so a caller can write "return fail(...)" and pass the result straight on as the
// process exit status.
int fail(const QString& message) {
  err() << "carrowdb: " << message << Qt::endl;
  return 1;
}

// The stream is static, so a second call reads the line after the first call's line. That lets the
// sa password and the Admin password come from consecutive lines. At end of input, readLine
// returns an empty string.
QString readSecretLine() {
  static QTextStream in(stdin);
  return in.readLine();
}

// The reason a database cannot be used, in the words of an administrator.
QString healthText(const DbSetup::Diagnosis& d) {
  using H = DbSetup::Health;
  // The detail is appended in parentheses only for the CannotOpen, ReadOnly and Damaged texts. For
  // example, the detail "disk I/O error" becomes " (disk I/O error)"; an empty detail adds
  // nothing.
  const QString detail = d.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(d.detail);
  switch (d.health) {
    case H::Ready: return QStringLiteral("%1 is ready (schema version %2)").arg(d.where).arg(d.version);
    case H::CannotOpen:
      return QStringLiteral("cannot open %1: check that it exists, its permissions or the server and login%2")
          .arg(d.where, detail);
    case H::ReadOnly: return QStringLiteral("%1 cannot be written: check its permissions%2").arg(d.where, detail);
    case H::Damaged:
      return QStringLiteral("%1 is damaged (not a database, or damaged pages): restore a backup, or inspect it with "
                            "\"carrowdb check\" and the sqlite3 shell%2")
          .arg(d.where, detail);
    case H::NotInstalled: return QStringLiteral("%1 is not installed: run \"%2\"").arg(d.where, DbSetup::fixCommand());
    case H::Older:
      return QStringLiteral("%1 has the older schema version %2 (this program: %3): run \"%4\"")
          .arg(d.where)
          .arg(d.version)
          .arg(db::schema::kVersion)
          .arg(DbSetup::upgradeCommand());
    case H::Newer:
      return QStringLiteral("%1 has schema version %2, newer than this program's %3: use the program that made it")
          .arg(d.where)
          .arg(d.version)
          .arg(db::schema::kVersion);
  }
  // Reached only when health holds a value that none of the cases above name.
  return {};
}

// --write-config: writes Sys.dll when the folder has none; never reports
// success while a file it cannot read stays in place.
int writeConfig(const QString& server, const QString& dbName, const QString& saPassword) {
  // The existence check and the write below both use this path. shown is the same path with the
  // platform's separators, used only in messages.
  const QString sysFile = ConnectionFilePath();
  const QString shown = QDir::toNativeSeparators(sysFile);
  if (QFileInfo::exists(sysFile)) {
    ConnectionSettings existing;
    switch (ReadConnectionSettings(sysFile, &existing)) {
      case ConfigStatus::Missing:
        return fail(QStringLiteral("%1 exists but cannot be read (check its permissions, or remove it); "
                                   "it was not written")
                        .arg(shown));
      case ConfigStatus::BadSign:
        return fail(QStringLiteral("%1 exists but is not a connection file (remove it to write a new one); "
                                   "it was not written")
                        .arg(shown));
      case ConfigStatus::Ok: break;
    }
    // Only the server and the database name are compared, both trimmed on the file's side; main
    // has already trimmed the given values. The password is not compared. In either outcome the
    // file is left as it is and the exit status is 0.
    const bool same = existing.server.trimmed() == server && existing.dbName.trimmed() == dbName;
    out() << "carrowdb: " << shown
          << (same ? " already names this database; left unchanged" : " names another database; left unchanged")
          << Qt::endl;
    return 0;
  }
  QString error;
  // Only reached when no file existed at the path. Any error text from the writer is appended to
  // the message.
  if (!WriteConnectionSettings(sysFile, {server, dbName, saPassword}, &error))
    return fail(QStringLiteral("cannot write Sys.dll: ") + error);
  out() << "carrowdb: wrote " << shown << Qt::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The application object has to exist before parser.process and applicationDirPath are used.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carrowdb"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Installs, upgrades or checks the database of carrowhub and carrowdesk.\n"
      "  carrowdb [install]   creates the tables, indexes, views, version stamp and seed rows of a new database\n"
      "  carrowdb upgrade     brings a database of an older schema version up to this program's, step by step\n"
      "  carrowdb check       integrity check (SQLite) and schema check; connection check on PostgreSQL\n"
      "Without --server the embedded database data/<NAME>.db in the program folder is used."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("install (default), upgrade or check"),
                               QStringLiteral("[command]"));
  QCommandLineOption dirOpt(QStringLiteral("dir"), QStringLiteral("Program folder (default: this program's)."),
                            QStringLiteral("folder"));
  QCommandLineOption serverOpt(QStringLiteral("server"),
                               QStringLiteral("PostgreSQL server host[:port]; empty for the embedded database."),
                               QStringLiteral("host"));
  QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Database name (default carrow)."),
                           QStringLiteral("name"), QStringLiteral("carrow"));
  QCommandLineOption pwdOpt(QStringLiteral("password-stdin"),
                            QStringLiteral("Read the password of the login \"sa\" from the first line of stdin."));
  QCommandLineOption adminUserOpt(QStringLiteral("pg-admin"),
                                  QStringLiteral("PostgreSQL superuser that creates the role and the database "
                                                 "(its password is taken from PGPASSWORD)."),
                                  QStringLiteral("user"));
  QCommandLineOption adminPwdOpt(QStringLiteral("admin-password-stdin"),
                                 QStringLiteral("Read the password of the user \"Admin\" from the next line of stdin: "
                                                "the initial one of a new database, or the new one of an existing "
                                                "database (default: a new database's Admin has no password)."));
  QCommandLineOption configOpt(QStringLiteral("write-config"),
                               QStringLiteral("Write Sys.dll for this database when the program folder has none."));
  parser.addOptions({dirOpt, serverOpt, dbOpt, pwdOpt, adminUserOpt, adminPwdOpt, configOpt});
  // Handles --help itself and stops the program on an unknown option, before any command is looked
  // at.
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  // With no positional argument the command is install. More than one argument, or an unknown
  // word, exits with 2, apart from the 1 that fail returns. For example, "carrowdb check extra"
  // gives 2.
  const QString command = positional.isEmpty() ? QStringLiteral("install") : positional.first();
  if (positional.size() > 1 || (command != QLatin1String("install") && command != QLatin1String("upgrade") &&
                                command != QLatin1String("check"))) {
    err() << "carrowdb: unknown command; use install, upgrade or check (see --help)" << Qt::endl;
    return 2;
  }

  // A relative --dir is made absolute here against the current working directory. The result is
  // recorded with AppPaths, and later passed to Params::fromConfig.
  const QString dir = parser.isSet(dirOpt) ? QDir(parser.value(dirOpt)).absolutePath()
                                           : QCoreApplication::applicationDirPath();
  AppPaths::setProgramDir(dir);
  // Both values are trimmed, so " carrow " is used as "carrow". The name is checked before
  // anything is read from stdin or opened.
  const QString server = parser.value(serverOpt).trimmed();
  const QString dbName = parser.value(dbOpt).trimmed();
  const QString nameProblem = db::databaseNameProblem(dbName);
  if (!nameProblem.isEmpty())
    return fail(QStringLiteral("the database name \"%1\" cannot be used: %2").arg(dbName, nameProblem));
  // The order of reads sets which line is which. With both options, line one is the sa password
  // and line two is the Admin password. With only --admin-password-stdin, the Admin password is
  // line one.
  const QString saPassword = parser.isSet(pwdOpt) ? readSecretLine() : QString();
  const bool newAdminPassword = parser.isSet(adminPwdOpt);
  const QString adminPassword = newAdminPassword ? readSecretLine() : QString();

  const db::Params p = db::Params::fromConfig(server, dbName, saPassword, dir);
  const db::Dialect& dialect = db::Dialect::of(p.engine);
  QString error;

  // The connection file must be able to hold what the login is created
  // with: check before anything is created.
  if (parser.isSet(configOpt) && !QFileInfo::exists(ConnectionFilePath()) &&
      !CheckConfigEntries({{QString::fromLatin1(ConfigEntry::Server), server},
                           {QString::fromLatin1(ConfigEntry::DBName), dbName},
                           {QString::fromLatin1(ConfigEntry::Password), saPassword}},
                          &error))
    return fail(QStringLiteral("cannot write Sys.dll: ") + error);

  // The role and database are created only for install, only on a server dialect and only with
  // --pg-admin. The superuser's password comes from PGPASSWORD. A failure exits before any
  // connection to the database is attempted.
  if (command == QLatin1String("install") && dialect.hasServer() && parser.isSet(adminUserOpt) &&
      !DbSetup::createPgDatabase(p.host, p.port, parser.value(adminUserOpt), qEnvironmentVariable("PGPASSWORD"),
                                 p.dbName, p.user, saPassword, &error))
    return fail(error);

  // install creates a missing SQLite file (private to its owner); upgrade
  // and check work only on what exists.
  db::ScopedConnection c(p, &error, command == QLatin1String("install"));
  // Any open failure exits with 1. The dialect's location and the connection error are formatted
  // through healthText.
  if (!c.isOpen()) {
    DbSetup::Diagnosis d;
    d.where = dialect.location(p);
    d.detail = error;
    return fail(healthText(d));
  }
  const QSqlDatabase d = c.db();

  // Notes are printed before the outcome is decided, so they appear even when the check fails.
  // Problems are listed on stderr with exit 1. An error with no problems is reported on its own.
  if (command == QLatin1String("check")) {
    QStringList notes;
    const QStringList problems = DbSetup::check(d, &error, &notes);
    for (const QString& line : notes) out() << "carrowdb: " << line << Qt::endl;
    if (!error.isEmpty() && problems.isEmpty()) return fail(error);
    if (!problems.isEmpty()) {
      err() << "carrowdb: " << dialect.location(p) << " has problems:" << Qt::endl;
      for (const QString& line : problems) err() << "  " << line << Qt::endl;
      return 1;
    }
    int version = 0;
    // The sound message shows the version that schemaState fills in; the return value of
    // schemaState is not used here.
    DbSetup::schemaState(d, &version);
    out() << "carrowdb: " << dialect.location(p) << " is sound (schema version " << version << ")" << Qt::endl;
    return 0;
  }

  // The database is diagnosed once, before any change. Every branch below, including the Admin
  // password step, goes by this earlier state, so a database installed just now counts as
  // NotInstalled.
  const DbSetup::Diagnosis before = DbSetup::diagnose(d, p);
  using H = DbSetup::Health;
  if (command == QLatin1String("upgrade")) {
    // upgrade accepts only Older or Ready. Every other state fails with its healthText
    // explanation.
    if (before.health != H::Older && before.health != H::Ready) return fail(healthText(before));
    if (before.health == H::Older) {
      // The callback prints each schema version as it is reached, so the steps show one after
      // another.
      if (!DbSetup::upgrade(
              d, &error, [](int v) { out() << "carrowdb: upgraded to schema version " << v << Qt::endl; }))
        return fail(error);
    } else {
      out() << "carrowdb: " << before.where << " is at schema version " << before.version << " already" << Qt::endl;
    }
  } else if (before.health == H::NotInstalled) {
    // A new database gets the Admin password through the install options, which is why the
    // password step below skips the NotInstalled case.
    if (!DbSetup::install(d, DbInstall::options(adminPassword), &error)) return fail(error);
    out() << "carrowdb: database installed: " << before.where << " (schema version " << db::schema::kVersion << ")"
          << Qt::endl;
  } else if (before.health == H::Ready) {
    out() << "carrowdb: database ready: " << before.where << " (schema version " << before.version << ")"
          << Qt::endl;
  } else {
    return fail(healthText(before));
  }

  // The password of an existing database's Admin is set too, or refused: it
  // is never left unchanged while the command reports success.
  if (newAdminPassword && before.health != H::NotInstalled) {
    // The password is hashed before it is stored. A failure exits with 1 after the install or
    // upgrade has already been done.
    if (!DbSetup::setAdminPassword(d, Password::hashForStorage(adminPassword), &error))
      return fail(QStringLiteral("cannot set the password of Admin: ") + error);
    out() << "carrowdb: password of Admin set" << Qt::endl;
  }

  // The connection file is written last, only after the database step succeeded, and its result
  // becomes the exit status.
  if (parser.isSet(configOpt)) return writeConfig(server, dbName, saPassword);
  return 0;
}
