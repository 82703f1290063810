/*
 * Reads and writes five values, each in its own section of the file at LocalConfigPath, through
 * IniFile. Each write loads the current file first and saves it whole, so sections and keys it
 * does not set are kept.
 */
#include "core/localconfig.h"

#include "platform/apppaths.h"
#include "platform/inifile.h"

namespace {
// The section names are these texts themselves; the user section's name includes the full-width
// colon.
const QString kSplashSection = QStringLiteral("启动图片");
const QString kLoginPictureSection = QStringLiteral("登录图片");
const QString kMainPictureSection = QStringLiteral("主窗体图片");
const QString kCompanySection = QStringLiteral("使用单位");
const QString kUserSection = QStringLiteral("用户名：");
const QString kDefaultUser = QStringLiteral("Admin");

// The result of load is not checked; the reader and both writers go on with whatever it holds.
IniFile loadExisting() {
  IniFile ini;
  ini.load(LocalConfigPath());
  return ini;
}
}  // namespace

QString LocalConfigPath() { return AppPaths::file(QStringLiteral("Config_ini.ini")); }

bool LocalConfigExists() { return IniFile::exists(LocalConfigPath()); }

LocalConfig ReadLocalConfig() {
  const IniFile ini = loadExisting();
  LocalConfig c;
  c.image0 = ini.value(kSplashSection, QStringLiteral("image_0"));
  c.image1 = ini.value(kLoginPictureSection, QStringLiteral("image_1"));
  c.image2 = ini.value(kMainPictureSection, QStringLiteral("image_2"));
  c.companyName = ini.value(kCompanySection, QStringLiteral("company_Name"));
  // Of the five values, only Userlogin is given a default.
  c.userLogin = ini.value(kUserSection, QStringLiteral("Userlogin"), kDefaultUser);
  return c;
}

// Overwrites all five keys, even ones already set, and returns whether the save succeeded.
bool CreateDefaultLocalConfig() {
  IniFile ini = loadExisting();
  const QString picture = QStringLiteral("在此设置图片名称.jpg");
  ini.setValue(kSplashSection, QStringLiteral("image_0"), picture);
  ini.setValue(kLoginPictureSection, QStringLiteral("image_1"), picture);
  ini.setValue(kMainPictureSection, QStringLiteral("image_2"), picture);
  ini.setValue(kCompanySection, QStringLiteral("company_Name"), QStringLiteral("在此设置公司名称"));
  ini.setValue(kUserSection, QStringLiteral("Userlogin"), kDefaultUser);
  return ini.save(LocalConfigPath());
}

bool WriteUserLogin(const QString& name) {
  IniFile ini = loadExisting();
  ini.setValue(kUserSection, QStringLiteral("Userlogin"), name);
  return ini.save(LocalConfigPath());
}
