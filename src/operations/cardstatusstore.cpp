/*
 * Builds the status board's icon query from a tab's status and the filter bar. It also reads a
 * single vehicle by plate or by key into a Vehicle, whose ok and found flags tell a failed
 * statement from a missing row. The remaining functions map a status code or a configured text to
 * an icon index, a timer period or the enabled menu commands, without touching the database.
 */
#include "operations/cardstatusstore.h"

#include <QSqlQuery>
#include <climits>

namespace CardStatus {

db::Stmt iconsStatement(const QString& status, const Filter& f) {
  db::Stmt s;
  // WHERE 1=1 lets every optional condition below be appended with AND, whichever of them are set.
  s.sql = QStringLiteral("SELECT cCode,cStatus,AutoID FROM tCar WHERE 1=1");
  if (!status.trimmed().isEmpty()) {
    s.sql += QStringLiteral(" AND cStatus=?");
    s.binds << status.trimmed();
  }
  // The box's text decides whether a condition is added, but the key is what is bound. Text with
  // an empty key adds RTRIM(col)<>'' AND RTRIM(col)='', which no row can meet.
  const auto byKey = [&](const QString& text, const QString& key, const char* column) {
    if (text.trimmed().isEmpty()) return;
    const QString c = QString::fromLatin1(column);
    s.sql += QStringLiteral(" AND RTRIM(%1)<>'' AND RTRIM(%1)=?").arg(c);
    s.binds << key.trimmed();
  };
  byKey(f.brandText, f.brandKey, "cPPM");
  byKey(f.modelText, f.modelKey, "cCXM");
  byKey(f.typeText, f.typeKey, "cLBM");
  if (!f.plate.trimmed().isEmpty()) {
    // db::likeEscape appends the escape clause that containsPattern relies on, so '%' and '_' in
    // the typed plate match themselves.
    s.sql += QStringLiteral(" AND RTRIM(cCode)<>'' AND cCode LIKE ?") + db::likeEscape();
    s.binds << db::containsPattern(f.plate.trimmed());
  }
  s.sql += QStringLiteral(" ORDER BY AutoID");
  return s;
}

int imageIndex(const QString& status) {
  const QString t = status.trimmed();
  if (t == QLatin1String("01")) return 0;
  if (t == QLatin1String("02")) return 1;
  if (t == QLatin1String("03")) return 2;
  if (t == QLatin1String("04")) return 3;
  return -1;
}

namespace {
// Only the first row is taken if several match, and all three texts are trimmed.
Vehicle read(const QSqlDatabase& db, const QString& sql, const QVariant& value) {
  Vehicle v;
  QSqlQuery q(db);
  v.ok = db::run(q, sql, {value});
  if (v.ok && q.next()) {
    v.found = true;
    v.key = q.value(0).toString().trimmed();
    v.plate = q.value(1).toString().trimmed();
    v.status = q.value(2).toString().trimmed();
  }
  return v;
}
}  // namespace

Vehicle byPlate(const QSqlDatabase& db, const QString& plate) {
  return read(db, QStringLiteral("SELECT AutoID,cCode,cStatus FROM tCar WHERE cCode=?"), plate.trimmed());
}

Vehicle byKey(const QSqlDatabase& db, const QString& key) {
  bool ok = false;
  const qlonglong id = key.trimmed().toLongLong(&ok);
  if (!ok) {
    Vehicle v;
    v.ok = true;  // a key that is no number names no vehicle
    return v;
  }
  return read(db, QStringLiteral("SELECT AutoID,cCode,cStatus FROM tCar WHERE AutoID=?"), id);
}

int refreshSeconds(const QString& configured) {
  bool ok = false;
  const qlonglong s = configured.trimmed().toLongLong(&ok);
  // Non-numbers and values under 5 give 5. The cap INT_MAX / 1000 = 2147483 seconds keeps the
  // period in milliseconds within an int, so "99999999" gives 2147483.
  if (!ok || s < 5) return 5;
  return int(qMin<qlonglong>(s, INT_MAX / 1000));
}

// "01" leaves dispatch and repair enabled, "02" only give-back, "03" only pick-up; "04" and any
// other code leave all four enabled.
Enabled enabledFor(const QString& status) {
  Enabled e;
  const QString t = status.trimmed();
  if (t == QLatin1String("01")) {
    e.giveBack = e.pickUp = false;
  } else if (t == QLatin1String("02")) {
    e.dispatch = e.repair = e.pickUp = false;
  } else if (t == QLatin1String("03")) {
    e.dispatch = e.repair = e.giveBack = false;
  }
  return e;
}

}  // namespace CardStatus
