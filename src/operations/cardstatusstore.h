#pragma once
// The statements and rules of the vehicle status board: the icons of a tab
// (every vehicle, or those of one status) under the filter bar, the status
// of a right-clicked plate, the plate of a key, and the refresh period.
#include <QSqlDatabase>
#include <QString>

#include "database/sql.h"

namespace CardStatus {

// The filter bar. Brand, model and type filter by the key picked last (a
// box with text but no key matches no vehicle); the plate by the typed text,
// contained anywhere in the plate, '%' and '_' taken literally. Texts are
// the boxes' trimmed texts; an empty text sets no condition.
struct Filter {
  QString brandText, brandKey;
  QString modelText, modelKey;
  QString typeText, typeKey;
  QString plate;
};

// status: "01".."04", or empty for every vehicle. Rows: cCode, cStatus, AutoID, in
// the order the vehicles were entered (AutoID).
db::Stmt iconsStatement(const QString& status, const Filter& filter);

// The icon of a status: "01" 0, "02" 1, "03" 2, "04" 3; -1 for any other.
int imageIndex(const QString& status);

struct Vehicle {
  bool ok = false;     // the statement ran
  bool found = false;  // a row exists
  QString key;         // tCar.AutoID
  QString plate;
  QString status;
};
// The vehicle of a plate (the right-clicked icon's caption, trimmed).
Vehicle byPlate(const QSqlDatabase& db, const QString& plate);
// The vehicle of a key.
Vehicle byKey(const QSqlDatabase& db, const QString& key);

// The refresh period in seconds from the connection file's CTSXPL value:
// the trimmed value when it is a whole number of at least 5, else 5. A
// period beyond what the timer can hold (about 24 days) is held at that.
int refreshSeconds(const QString& configured);

// The menu commands a status leaves enabled.
struct Enabled {
  bool dispatch = true;  // 出车登记
  bool giveBack = true;  // 收车登记
  bool repair = true;    // 维修登记
  bool pickUp = true;    // 维修取车
};
Enabled enabledFor(const QString& status);

}  // namespace CardStatus
