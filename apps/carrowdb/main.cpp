// carrowdb: installs or upgrades the database of carrowhub and carrowdesk.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "database/connection.h"
#include "platform/apppaths.h"
#include "core/configfile.h"
#include "core/dbinstall.h"
#include "database/dbsetup.h"

namespace {
QString readSecretLine() {
  QTextStream in(stdin);
  return in.readLine();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("carrowdb"));
  QTextStream out(stdout), err(stderr);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Installs or upgrades the database of carrowhub and carrowdesk: tables, views, version stamp and seed rows.\n"
      "Without --server the embedded database data/<NAME>.db in the program folder is used."));
  parser.addHelpOption();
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
                                 QStringLiteral("Read the initial password of the user \"Admin\" from the next "
                                                "line of stdin (default: no password)."));
  QCommandLineOption configOpt(QStringLiteral("write-config"),
                               QStringLiteral("Write Sys.dll for this database when the program folder has none."));
  parser.addOptions({dirOpt, serverOpt, dbOpt, pwdOpt, adminUserOpt, adminPwdOpt, configOpt});
  parser.process(app);

  const QString dir = parser.isSet(dirOpt) ? QDir(parser.value(dirOpt)).absolutePath()
                                           : QCoreApplication::applicationDirPath();
  AppPaths::setProgramDir(dir);
  const QString server = parser.value(serverOpt).trimmed();
  const QString dbName = parser.value(dbOpt).trimmed();
  const QString saPassword = parser.isSet(pwdOpt) ? readSecretLine() : QString();
  const DbSetup::Options options =
      DbInstall::options(parser.isSet(adminPwdOpt) ? readSecretLine() : QString());

  db::Params p = db::Params::fromConfig(server, dbName, saPassword, dir);
  QString error;
  // The connection file must be able to hold what the login is created
  // with: check before anything is created.
  const QString sysFile = AppPaths::file(QStringLiteral("Sys.dll"));
  const QList<QPair<QString, QString>> configEntries{
      {QStringLiteral("DBServer"), server}, {QStringLiteral("DBName"), dbName}, {QStringLiteral("PWD"), saPassword}};
  const bool writeConfig = parser.isSet(configOpt) && !QFileInfo::exists(sysFile);
  if (writeConfig && !CheckConfigEntries(configEntries, &error)) {
    err << "carrowdb: cannot write Sys.dll: " << error << Qt::endl;
    return 1;
  }
  if (p.engine == db::Engine::PostgreSQL && parser.isSet(adminUserOpt) &&
      !DbSetup::createPgDatabase(p.host, p.port, parser.value(adminUserOpt), qEnvironmentVariable("PGPASSWORD"),
                                 p.dbName, p.user, saPassword, &error)) {
    err << "carrowdb: " << error << Qt::endl;
    return 1;
  }
  if (!DbSetup::install(p, options, &error)) {
    err << "carrowdb: " << error << Qt::endl;
    return 1;
  }
  if (p.engine == db::Engine::SQLite)
    out << "carrowdb: database ready: " << QDir::toNativeSeparators(p.sqliteFile) << Qt::endl;
  else
    out << "carrowdb: database ready: " << p.host << ':' << p.port << '/' << p.dbName << Qt::endl;

  if (writeConfig) {
    if (!WriteConfigEntries(sysFile, configEntries, &error)) {
      err << "carrowdb: cannot write Sys.dll: " << error << Qt::endl;
      return 1;
    }
    out << "carrowdb: wrote " << QDir::toNativeSeparators(sysFile) << Qt::endl;
  }
  return 0;
}
