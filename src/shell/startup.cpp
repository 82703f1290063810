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
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "core/configfile.h"
#include "database/dbsetup.h"
#include "core/dm.h"
#include "core/session.h"
#include "shell/frmlogin.h"
#include "shell/frmsplash.h"
#include "core/localconfig.h"
#include "core/optionstore.h"

namespace Startup {

SplashTimings& splashTimings() {
  static SplashTimings t;
  return t;
}

QString schemaMessage() {
  return QStringLiteral("数据库尚未安装或版本不符,请在程序目录运行 %1 安装或升级数据库!").arg(DbSetup::fixCommand());
}

QString connect(Session& session) {
  const QString file = AppPaths::file(QStringLiteral("Sys.dll"));
  QByteArray plain;
  switch (ReadConfigFile(file, &plain)) {
    case ConfigStatus::Missing:
      return Edition::isDesk() ? QStringLiteral("对不起,数据库连接文件不正确,请退出后重试!")
                               : QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!");
    case ConfigStatus::BadSign: return QStringLiteral("对不起,数据库连接参数文件格式错误!");
    case ConfigStatus::Ok: break;
  }
  const QString server = ReadConfigValue(plain, QStringLiteral("DBServer"));
  const QString dbName = ReadConfigValue(plain, QStringLiteral("DBName"));
  const QString pwd = ReadConfigValue(plain, QStringLiteral("PWD"));
  const db::Params params = db::Params::fromConfig(server, dbName, pwd, AppPaths::programDir());
  if (!session.adoCon) return QStringLiteral("其它错误!");
  db::Connection& con = *session.adoCon;
  bool opened = con.open(params);
  // A restore stopped between its renames left the database under another
  // name: give it its name back and try again.
  if (!opened && Backup::cleanLeftovers(params)) opened = con.open(params);
  if (!opened) return QStringLiteral("打开数据库失败!");
  if (DbSetup::schemaState(con.db()) != DbSetup::SchemaState::Current) {
    con.close();
    return schemaMessage();
  }
  // What an interrupted backup or restore left behind.
  Backup::cleanLeftovers(
      params, {db::scalar(con.db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode=?"), {OptionStore::kBackupCategory})
               .toString(),
           Backup::defaultFolder()});
  if (!Edition::isDesk()) renewAutostart(con.db());
  session.CurDBName = dbName;
  return {};
}

void renewAutostart(const QSqlDatabase& db) {
  QSqlQuery q(db);
  // N is 1 unless option 30/"0003" reads "False", compared without regard to case.
  if (!db::run(q, QStringLiteral("SELECT CASE WHEN (SELECT cName FROM tbase WHERE cCCode='30'"
                                 " AND cCode='0003') IS NULL THEN '1' "
                                 " WHEN UPPER((SELECT cName FROM tbase WHERE cCCode='30' AND cCode='0003'))=UPPER('False')"
                                 " THEN '0' ELSE '1' END AS N")))
    return;
  if (!q.next() || q.value(0).toString() != QLatin1String("1")) return;
  Autostart::renew(AppPaths::executablePath());
}

int run(int argc, char** argv, Edition::Kind edition) {
  Edition::set(edition);
  QApplication app(argc, argv);
  QApplication::setApplicationName(edition == Edition::Kind::Desk ? QStringLiteral("carrowdesk")
                                                                  : QStringLiteral("carrowhub"));
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs (files, printing) speak Chinese too.
  QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);

  TDM dm;
  Session session = NewSession(dm);
  auto* splash = new TfrmSplash(session);
  auto* login = new TfrmLogin(session);

  if (!splash->CheckConnect()) {
    Commands::runForm(QStringLiteral("TfrmConnectSet"), nullptr, session);
    delete splash;
    delete login;
    return 0;
  }

  LocalConfig cfg;
  if (LocalConfigExists()) {
    cfg = ReadLocalConfig();
    login->setUserName(cfg.userLogin);
  } else {
    CreateDefaultLocalConfig();
  }
  const QString imageDir = AppPaths::file(QStringLiteral("image"));
  if (!cfg.image0.isEmpty() && QFileInfo::exists(QDir(imageDir).filePath(cfg.image0)))
    splash->setPicture(QDir(imageDir).filePath(cfg.image0));
  if (!cfg.image1.isEmpty() && QFileInfo::exists(QDir(imageDir).filePath(cfg.image1)))
    login->setPicture(QDir(imageDir).filePath(cfg.image1));
  login->setCompanyName(cfg.companyName);
  login->setMainPicture(cfg.image2);

  splash->runProgress();
  splash->hide();
  login->show();
  login->activateWindow();
  delete splash;
  const int rc = app.exec();
  delete login;
  return rc;
}

}  // namespace Startup
