#pragma once
// Bringing the program up: the connection from Sys.dll, the start-with-the-
// desktop renewal and the program body.
#include <QSqlDatabase>
#include <QString>

#include "database/connection.h"
#include "database/dbsetup.h"
#include "platform/edition.h"

class Session;
class TfrmLogin;
class TfrmSplash;

namespace Startup {

// The database that Sys.dll beside the executable names.
struct Target {
  db::Params params;
  QString dbName;  // as the file has it
};

// Reads Sys.dll: the empty text with *target filled, or the message to show
// (no file, a damaged file, a database name that is not a plain name).
QString readTarget(Target* target);

// Opens the session's connection to the target. Returns the empty text on
// success (the session's CurDBName is then set) or the message to show: a
// database that cannot be used (healthMessage) is refused.
QString open(Session& session, const Target& target);

// Opens the session's connection from Sys.dll (readTarget, then open).
QString connect(Session& session);

// The start up to the login window. The connection file is read first, so
// that its faults are told before any window shows, then the ini file (the
// pictures and the proposed user); the connection opens while the splash
// window shows its fixed time, a missing ini file is created once the
// database opened, and the login window is shown in place of the splash. False when the database cannot be used: the
// message was shown (the splash hidden first) and the start goes no further.
bool bringUp(Session& session, TfrmSplash& splash, TfrmLogin& login);

// carrowhub only: renews the autostart entry unless option 30/"0003" reads
// "False" (any case). Reports nothing.
void renewAutostart(const QSqlDatabase& db);

// The message shown when the database has no or another schema version.
QString schemaMessage();
// The line that the missing-connection-file notice ends with: the set-up
// command to run first on a new installation.
QString firstStartLine();
// The message for a database that cannot be used, naming it and the cause:
// "打开数据库失败!" and a line that tells cannot-open/write, damaged, not
// installed, older (naming "carrowdb upgrade") and newer apart.
QString healthMessage(const DbSetup::Diagnosis& d);

// Splash timings in milliseconds (tests shorten them).
struct SplashTimings {
  int totalMs = 2000;
  int stepMs = 30;
  int afterMs = 800;
  int maxMarks = 49;
};
SplashTimings& splashTimings();

// The program body of carrowhub and carrowdesk.
int run(int argc, char** argv, Edition::Kind edition);

}  // namespace Startup
