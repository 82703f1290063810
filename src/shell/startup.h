#pragma once
// Bringing the program up: the connection from Sys.dll, the start-with-the-
// desktop renewal and the program body.
#include <QSqlDatabase>
#include <QString>

#include "database/dbsetup.h"
#include "platform/edition.h"

class Session;

namespace Startup {

// Opens the session's connection from Sys.dll beside the executable. Returns
// the empty text on success (the session's CurDBName is then set) or the
// message to show: a database name that is not a plain name, and a database
// that cannot be used (healthMessage), are refused.
QString connect(Session& session);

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
