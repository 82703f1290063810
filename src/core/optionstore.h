#pragma once
// The option rows of the dictionary table tBase that the other-parameters
// form keeps: category "18" (backup folder), "19" (reminder look-ahead in
// days) and "30" (switches "0001" print the vehicle-use sheet, "0002" open
// the expiry reminder after the login, "0003" start with the desktop
// session). Every save rewrites its whole category in one transaction.
// Every statement runs on the connection given; values are always bound.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace OptionStore {

inline const QString kBackupCategory = QStringLiteral("18");
inline const QString kReminderCategory = QStringLiteral("19");
inline const QString kSwitchCategory = QStringLiteral("30");

inline const QString kPrintSheetCode = QStringLiteral("0001");
inline const QString kReminderFormCode = QStringLiteral("0002");
inline const QString kAutostartCode = QStringLiteral("0003");

// One option row: code and value, both as stored (not trimmed).
struct Row {
  QString code;
  QString value;
};

// The rows of a category in code order. False when the statement fails.
bool readCategory(const QSqlDatabase& db, const QString& category, QList<Row>* rows, QString* error = nullptr);
// The trimmed value of the category's first row in code order, empty when
// the category has no row. False when the statement fails.
bool readFirstValue(const QSqlDatabase& db, const QString& category, QString* value, QString* error = nullptr);

// A switch value read as a boolean: "True"/"False" in any case, or a number
// (0 is false, any other number true). False when the text is neither.
bool parseSwitch(const QString& text, bool* value);
// The stored form of a switch: "True" or "False".
QString switchText(bool on);

// Rewrites the category in one transaction: DELETE of the whole category,
// then one INSERT per row in order. All or nothing.
bool replaceCategory(const QSqlDatabase& db, const QString& category, const QList<Row>& rows, QString* error = nullptr);

// The saves of the form's pages (values as given; the caller trims).
bool saveReminderDays(const QSqlDatabase& db, const QString& days, QString* error = nullptr);
bool saveBackupPath(const QSqlDatabase& db, const QString& path, QString* error = nullptr);

struct Switches {
  bool printSheet = false;   // "0001"
  bool reminderForm = false; // "0002"
  bool autostart = true;     // "0003"
};
// With withAutostart (carrowhub): category 30 rewritten with "0001", "0002"
// and "0003". Without (carrowdesk): only the rows "0001" and "0002" are
// replaced; "0003" and any other row stay.
bool saveSwitches(const QSqlDatabase& db, const Switches& s, bool withAutostart, QString* error = nullptr);

}  // namespace OptionStore
