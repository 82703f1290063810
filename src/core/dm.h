#pragma once
// The data module: the program's one database connection and the shared
// routines that every form calls. Who is logged in lives in the Session;
// every routine here works on the connection it is given.
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "database/connection.h"
#include "database/sql.h"

class Session;

class TDM {
 public:
  TDM();
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // The connection every query of the program runs on.
  db::Connection adoCon;

  // The old one-way password digits (kept to read passwords stored by
  // earlier versions); callers pass PWDKey().
  static QString Encrypt(const QString& s, quint16 key);
};

// The program's version text ("V 3.05").
QString ProgramVersion();
// A session on the data module's connection, with the version text set.
Session NewSession(TDM& dm);

// True when the user holds the authority code: an enabled administrator
// holds every code; otherwise a grant to the user or one of the user's roles.
// One statement; false when it cannot be run.
bool CheckUserRight(const QSqlDatabase& db, const QString& userCode, const QString& authCode);
// CheckUserRight's one statement with its values (benchmarks run it as it is).
db::Stmt CheckUserRightStatement(const QString& userCode, const QString& authCode);

// Every authority code a user holds, read at once (the main window's
// enabling at login): an enabled administrator holds every code, anybody
// else the codes granted to the user or to one of the user's roles.
struct UserRights {
  bool ok = false;     // false: the statement failed, and nothing is held
  bool admin = false;  // an enabled administrator
  QSet<QString> codes; // granted codes (trimmed)
  // CheckUserRight's answer for the code.
  bool holds(const QString& authCode) const;
};
// One statement.
UserRights LoadUserRights(const QSqlDatabase& db, const QString& userCode);

// True when the statement head + ? + tail, with value bound at the ?,
// returns more rows than limit, or cannot be run.
bool CheckRecordExists(const QSqlDatabase& db, const QString& head, const QString& value, const QString& tail,
                       int limit);
// The same with a whole statement and its bound values.
bool CheckRecordExists(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, int limit);

// "正常" when no row of table holds value in column; else the message to show.
QString CheckDataInUse(const QSqlDatabase& db, const QString& table, const QString& column, const QString& value);

// Turns a report grid's filter text (Chinese operator words) into an SQL
// condition; quoted values are never touched. Empty on error.
QString FilterTextToSQL(const QString& filterText);
