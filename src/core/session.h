#pragma once
// Who is working, on which database: made by the start-up, filled by the
// login and handed to the main window, which hands it to every form it
// opens. Stores take what they need from it as parameters.
#include <QSqlDatabase>
#include <QString>

namespace db {
class Connection;
}

class Session {
 public:
  explicit Session(db::Connection* connection = nullptr) : adoCon(connection) {}

  // The data module's connection; every statement of the program runs on it.
  db::Connection* adoCon = nullptr;
  QSqlDatabase db() const;

  QString CurUserCode;   // the logged-in user (trimmed)
  QString CurUserName;
  QString CurUserPWD;    // the user's stored password value
  QString CurDBName;     // DBName of the connection file
  QString BackupPath;    // option category "18"
  QString UseUnitName;   // the company name, read when the main window is shown
  int PrintDJD = 0;      // 1: print the vehicle-use sheet after a dispatch
  QString VersionStr;    // "V 3.05"

  // CheckUserRight for the logged-in user.
  bool hasRight(const QString& authCode) const;
};
