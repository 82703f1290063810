/*
 * Brings the program up. run sets up the application and its translator, creates the session and
 * the splash and login windows, and calls bringUp. bringUp reads the connection target, applies
 * the local ini settings, opens the connection while the splash runs, and then shows the login
 * window. open opens the connection, retries once after cleaning restore leftovers, refuses a
 * database that is not ready, cleans the listed leftovers and may renew autostart. When bringUp
 * fails, run opens the connection-settings form by class name and returns 0.
 */
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QSqlQuery>

#include "database/backup.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/autostart.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "core/configfile.h"
#include "core/messages.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "core/dm.h"
#include "core/session.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "core/localconfig.h"
#include "core/optionstore.h"

namespace Startup {

SplashTimings& splashTimings() {
  // A single function-local instance for the whole process, so tests can shorten the timings
  // before the splash runs.
  static SplashTimings t;
  return t;
}

QString firstStartLine() {
  return QStringLiteral("\n首次使用:请先在程序目录运行 %1 --write-config 安装数据库并写入连接参数文件。")
      .arg(DbSetup::fixCommand());
}

QString schemaMessage() {
  return QStringLiteral("数据库尚未安装或版本不符,请在程序目录运行 %1 安装或升级数据库!").arg(DbSetup::fixCommand());
}

QString healthMessage(const DbSetup::Diagnosis& d) {
  using H = DbSetup::Health;
  const QString head = QStringLiteral("打开数据库失败!\n");
  switch (d.health) {
    // The empty text means there is nothing to report.
    case H::Ready: return {};
    case H::CannotOpen:
      return head + QStringLiteral("无法打开数据库 %1,请检查它是否存在、文件权限或数据库服务器与登录密码。").arg(d.where);
    case H::ReadOnly: return head + QStringLiteral("数据库 %1 无法写入,请检查文件权限。").arg(d.where);
    case H::Damaged:
      return head + QStringLiteral("数据库 %1 已损坏,请从备份恢复,或在程序目录运行 carrowdb check 检查。").arg(d.where);
    case H::NotInstalled:
      return head + QStringLiteral("数据库 %1 尚未安装,请在程序目录运行 %2 安装数据库!").arg(d.where, DbSetup::fixCommand());
    case H::Older:
      return head + QStringLiteral("数据库 %1 的版本(%2)低于程序的版本(%3),请在程序目录运行 %4 升级数据库!")
                        .arg(d.where)
                        .arg(d.version)
                        .arg(db::schema::kVersion)
                        .arg(DbSetup::upgradeCommand());
    case H::Newer:
      return head + QStringLiteral("数据库 %1 的版本(%2)高于程序的版本(%3),请使用新版的程序及其 carrowdb!")
                        .arg(d.where)
                        .arg(d.version)
                        .arg(db::schema::kVersion);
  }
  // Reached only for a value outside the enumerators; the switch covers every named one.
  return head;
}

QString readTarget(Target* target) {
  ConnectionSettings settings;
  switch (ReadConnectionSettings(ConnectionFilePath(), &settings)) {
    case ConfigStatus::Missing:
      // The first start of a new installation: the notice also names the
      // command that sets the database and this file up.
      return (Edition::isDesk() ? QStringLiteral("对不起,数据库连接文件不正确,请退出后重试!")
                                : QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!")) +
             firstStartLine();
    case ConfigStatus::BadSign: return QStringLiteral("对不起,数据库连接参数文件格式错误!");
    case ConfigStatus::Ok: break;
  }
  // The check uses the trimmed name, while the target keeps the name as the file has it.
  const QString nameProblem = db::databaseNameProblem(settings.dbName.trimmed());
  if (!nameProblem.isEmpty()) return QStringLiteral("打开数据库失败!\n") + nameProblem;
  target->dbName = settings.dbName;
  target->params = db::Params::fromConfig(settings.server, settings.dbName, settings.password, AppPaths::programDir());
  return {};
}

QString open(Session& session, const Target& target) {
  const db::Params& params = target.params;
  // Without a connection object only the generic error can be reported.
  if (!session.adoCon) return Msg::otherError();
  db::Connection& con = *session.adoCon;
  bool opened = con.open(params);
  // A restore stopped between its renames left the database under another
  // name: give it its name back and try again.
  if (!opened && Backup::cleanLeftovers(params)) opened = con.open(params);
  // The diagnosis here works from the parameters alone, since no connection is open, and names why
  // the database could not be opened.
  if (!opened) return healthMessage(DbSetup::diagnose(params));
  // A second diagnosis on the open connection covers schema and version; an unusable database is
  // closed again so the session never holds it.
  const DbSetup::Diagnosis found = DbSetup::diagnose(con.db(), params);
  if (found.health != DbSetup::Health::Ready) {
    con.close();
    return healthMessage(found);
  }
  // What an interrupted backup or restore left behind (on a server, only
  // what this machine's interrupted restores listed: the database opened,
  // so nothing else is urgent).
  Backup::cleanLeftovers(
      params,
      {db::scalar(con.db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode=?"), {OptionStore::kBackupCategory})
           .toString(),
       Backup::defaultFolder()},
      Backup::Leftovers::Listed);
  // The autostart entry is renewed only for the non-desk edition, and only after the database
  // proved ready.
  if (!Edition::isDesk()) renewAutostart(con.db());
  // CurDBName is set only on full success.
  session.CurDBName = target.dbName;
  return {};
}

QString connect(Session& session) {
  Target target;
  const QString message = readTarget(&target);
  return message.isEmpty() ? open(session, target) : message;
}

bool bringUp(Session& session, TfrmSplash& splash, TfrmLogin& login) {
  Target target;
  // The connection file is checked before any window shows, so its faults are reported on their
  // own.
  QString message = readTarget(&target);
  if (!message.isEmpty()) {
    Dlg::info(message);
    return false;
  }
  // The ini file is only read here: a start that cannot open the database
  // leaves a missing one missing.
  const bool iniFound = LocalConfigExists();
  // Without an ini file every setting is empty, so no picture is set and the company name is
  // empty.
  const LocalConfig cfg = iniFound ? ReadLocalConfig() : LocalConfig{};
  if (iniFound) login.setUserName(cfg.userLogin);
  const QString imageDir = AppPaths::file(QStringLiteral("image"));
  // A picture is used only when it is named and the file exists in the image folder.
  if (!cfg.image0.isEmpty() && QFileInfo::exists(QDir(imageDir).filePath(cfg.image0)))
    splash.setPicture(QDir(imageDir).filePath(cfg.image0));
  if (!cfg.image1.isEmpty() && QFileInfo::exists(QDir(imageDir).filePath(cfg.image1)))
    login.setPicture(QDir(imageDir).filePath(cfg.image1));
  login.setCompanyName(cfg.companyName);
  login.setMainPicture(cfg.image2);

  // The splash window's time is fixed; the connection opens while it shows.
  const bool opened = splash.runProgress([&] {
    // message is captured by reference, so an open failure's text reaches the dialog below.
    message = open(session, target);
    return message.isEmpty();
  });
  if (!opened) {
    // The splash is hidden before the modal message so it does not cover it.
    splash.hide();
    Dlg::info(message);
    return false;
  }
  // The default ini file is written only after the database opened.
  if (!iniFound) CreateDefaultLocalConfig();
  splash.hide();
  login.show();
  login.activateWindow();
  return true;
}

void renewAutostart(const QSqlDatabase& db) {
  QSqlQuery q(db);
  // N is 1 unless option 30/"0003" reads "False", compared without regard to case.
  if (!db::run(q, QStringLiteral("SELECT CASE WHEN (SELECT cName FROM tbase WHERE cCCode='30'"
                                 " AND cCode='0003') IS NULL THEN '1' "
                                 " WHEN UPPER((SELECT cName FROM tbase WHERE cCCode='30' AND cCode='0003'))=UPPER('False')"
                                 " THEN '0' ELSE '1' END AS N")))
    return;
  // A failed statement, no row, or N other than "1" skips the renewal silently.
  if (!q.next() || q.value(0).toString() != QLatin1String("1")) return;
  Autostart::renew(AppPaths::executablePath());
}

int run(int argc, char** argv, Edition::Kind edition) {
  Edition::set(edition);
  QApplication app(argc, argv);
  QApplication::setApplicationName(edition == Edition::Kind::Desk ? QStringLiteral("carrowdesk")
                                                                  : QStringLiteral("carrowhub"));
  QApplication::setApplicationVersion(Edition::fileVersion(edition));
  // Closing the last window does not end app.exec by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs (files, printing) speak Chinese too.
  QTranslator qtTranslator;
  // If the Chinese Qt translation is not found, Qt's own texts stay untranslated; the translator
  // lives on this stack frame until run returns.
  if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);

  TDM dm;
  Session session = NewSession(dm);
  // Neither window has a parent; both are deleted by hand below.
  auto* splash = new TfrmSplash(session);
  auto* login = new TfrmLogin(session);

  if (!bringUp(session, *splash, *login)) {
    // The settings form opens modally by class name; if none is registered, nothing opens and the
    // program still returns 0.
    Commands::runForm(QStringLiteral("TfrmConnectSet"), nullptr, session);
    delete splash;
    delete login;
    return 0;
  }
  // The splash is no longer needed once login shows; login must live through app.exec and is
  // deleted only after it returns.
  delete splash;
  const int rc = app.exec();
  delete login;
  return rc;
}

}  // namespace Startup
