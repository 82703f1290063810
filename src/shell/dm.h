#pragma once
// The data module: the one database connection of the program, its state
// (who is logged in, the company name, ...) and the shared routines that
// every form calls.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "database/connection.h"

class QWidget;

class TDM : public QObject {
  Q_OBJECT
 public:
  TDM();
  ~TDM() override;

  // The connection every query of the program runs on.
  db::Connection adoCon;

  // The old one-way password digits (kept to read passwords stored by
  // earlier versions); callers pass PWDKey().
  static QString Encrypt(const QString& s, quint16 key);

 private:
  void DataModuleCreate();
};

// The one data module, created first and freed last.
extern TDM* DM;
// The connection of DM (an invalid QSqlDatabase before DM exists).
QSqlDatabase Db();

// Program state, set by the start-up, the login and the main window.
extern QString CurUserCode;
extern QString CurUserName;
extern QString CurUserPWD;
extern QString CurDBName;
extern QString BackupPath;
extern QString UseUnitName;
extern int PrintDJD;
extern QString VersionStr;
// Forgets the logged-in user and the other state (tests; a new DM).
void ResetProgramState();

// True when the user holds the authority code: an enabled administrator
// holds every code; otherwise a grant to the user or one of the user's roles.
bool CheckUserRight(const QString& userCode, const QString& authCode);
// CheckUserRight for the logged-in user; shows the refusal message when
// the code is refused and `tell` is set.
bool HasRight(const QString& authCode, bool tell = true, QWidget* parent = nullptr);

// True when the statement head + ? + tail, with value bound at the ?,
// returns more rows than limit, or cannot be run.
bool CheckRecordExists(const QString& head, const QString& value, const QString& tail, int limit);
// The same with a whole statement and its bound values.
bool CheckRecordExists(const QString& sql, const QVariantList& binds, int limit);

// "正常" when no row of table holds value in column; else the message to show.
QString CheckDataInUse(const QString& table, const QString& column, const QString& value);

// Enables a record form's toolbar buttons for browsing or editing.
void SetButtonEnable(QWidget* form, bool browse);

// Turns a report grid's filter text (Chinese operator words) into an SQL
// condition; quoted values are never touched. Empty on error.
QString FilterTextToSQL(const QString& filterText);
