#pragma once
// The start and end of every test that drives the forms: a fresh database,
// the administrator at the desk, the clock on a fixed day, message boxes
// answered by script.
//
//   void init() { QVERIFY(FormTests::setUp(m_db)); car = FormTests::addDayRows(); QVERIFY(car > 0); }
//   void cleanup() { FormTests::tearDown(m_db); }
#include <QDateTime>
#include <QtGlobal>

class TestDb;

namespace FormTests {

// The day the tests of the forms are typed on: 2024-03-15 10:00.
QDateTime day();

// Sets the database up (TestDb::setUp), logs the administrator in with no
// printed dispatch sheet, sets the clock to `now`, makes message boxes
// scripted and forgets the texts shown so far. False when the database
// could not be set up.
bool setUp(TestDb& db, const QDateTime& now = day());

// Every picker and dialog a form opens is answered with 取消.
void cancelDialogs();

// The rows a day's records name: the vehicle 京A001, the driver D01 李四,
// the repair shop U02 修理厂甲 and the repair kind 09 大修. The vehicle's
// key, or -1 when a row could not be written.
qint64 addDayRows();

// The modal hook and the clock put back, the database dropped.
void tearDown(TestDb& db);

}  // namespace FormTests
