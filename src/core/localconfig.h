#pragma once
// Config_ini.ini beside the executable: pictures, organisation name and the
// last login name, in a GBK Windows-style ini.
#include <QString>

struct LocalConfig {
  QString image0;       // [启动图片] image_0: splash picture in folder image
  QString image1;       // [登录图片] image_1: login window picture
  QString image2;       // [主窗体图片] image_2: main window picture
  QString companyName;  // [使用单位] company_Name
  QString userLogin;    // [用户名：] Userlogin, "Admin" when absent
};

// AppPaths::file("Config_ini.ini").
QString LocalConfigPath();
bool LocalConfigExists();
// The settings; absent values are empty (userLogin: "Admin"). A missing file
// reads as all absent.
LocalConfig ReadLocalConfig();
// Writes the pictures "在此设置图片名称.jpg", the organisation
// "在此设置公司名称" and the login "Admin", keeping any other sections.
bool CreateDefaultLocalConfig();
// Stores the last login name, keeping everything else in the file.
bool WriteUserLogin(const QString& name);
