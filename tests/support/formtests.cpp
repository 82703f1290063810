/*
 * Gives form tests a shared start and end. setUp builds the database, then sets the session, clock
 * and dialog scripting on it. addDayRows writes the reference rows that day records name. tearDown
 * clears the modal hook and clock before dropping the database.
 */
#include "formtests.h"

#include <QDialog>

#include "core/session.h"
#include "fixtures.h"
#include "platform/clock.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace FormTests {

QDateTime day() { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); }

bool setUp(TestDb& db, const QDateTime& now) {
  // The session fields are set only after db.setUp, because until then TestSession() returns a
  // static placeholder rather than the new database's session.
  if (!db.setUp()) return false;
  TestSession().CurUserCode = QStringLiteral("Admin");
  TestSession().PrintDJD = 0;
  Clock::set(now);
  Dlg::setScripted(true);
  Dlg::clearShown();
  return true;
}

void cancelDialogs() {
  Modal::setHook([](QDialog*) { return int(QDialog::Rejected); });
}

qint64 addDayRows() {
  const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
  // A failed insert gives a negative key; <= 0 also refuses a zero key. Any failure below likewise
  // yields -1.
  if (car <= 0) return -1;
  if (!Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")) ||
      !Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QString(), QStringLiteral("02")) ||
      !Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("大修")))
    return -1;
  return car;
}

void tearDown(TestDb& db) {
  Modal::setHook({});
  Clock::set(QDateTime());
  db.tearDown();
}

}  // namespace FormTests
