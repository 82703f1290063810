// Trips and repairs on both engines: the views, the status moves of dispatch,
// return, repair and pick-up (with the repair's ledger row after each step),
// the dispatch reason, the departure odometer, the vehicle-use sheet, the
// quick forms writing the same rows as the full ones, and two workstations
// dispatching one vehicle at the same moment.
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <barrier>
#include <functional>

#include "core/dailystore.h"
#include "core/session.h"
#include "core/vehiclestatus.h"
#include "database/connection.h"
#include "database/sql.h"
#include "dailyrecords.h"
#include "fixtures.h"
#include "operations/dailyspecs.h"
#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "operations/tripdialogs.h"
#include "operations/tripstore.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "reports/frmprint.h"
#include "testdb.h"
#include "testfiles.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

using namespace RecordForms;

namespace {

using DailyRecords::repair;
using DailyRecords::trip;

QString status(qint64 car) {
  return db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car}).toString().trimmed();
}
int count(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds).toInt(); }
int trips() { return count(QStringLiteral("SELECT COUNT(*) FROM tCSCB")); }
// The repair's ledger rows: count, and amount / date / handler of the last.
struct Ledger {
  int rows = 0;
  double money = 0;
  QString date;
  QString handler;
  QString unit;
};
Ledger ledger(qint64 repair) {
  Ledger l;
  QSqlQuery q(Db());
  db::run(q, QStringLiteral("SELECT dMoney,dtDate,cHandler,cDWBH FROM tFYMX WHERE cFB='F2' AND iPID=?"), {repair});
  while (q.next()) {
    ++l.rows;
    l.money = q.value(0).toDouble();
    l.date = q.value(1).toString().left(10);
    l.handler = q.value(2).toString().trimmed();
    l.unit = q.value(3).toString().trimmed();
  }
  return l;
}

QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

// A second workstation: a connection of its own to the same database.
struct Desk {
  db::Connection c;
  QString error;
  explicit Desk(const db::Params& p) { c.open(p, &error); }
  ~Desk() { db::forgetStatements(c.name()); }
  QSqlDatabase db() const { return c.db(); }
};

int openTrips(qint64 car) {
  return count(QStringLiteral("SELECT COUNT(*) FROM tCSCB WHERE iCarID=? AND dtSCDate IS NULL"), {car});
}
int openRepairs(qint64 car) {
  return count(QStringLiteral("SELECT COUNT(*) FROM tWXB WHERE iCarID=? AND dtQCDate IS NULL"), {car});
}
double returnReading(qint64 tripKey) {
  return db::scalar(Db(), QStringLiteral("SELECT dSCLC FROM tCSCB WHERE AutoID=?"), {tripKey}).toDouble();
}
Trips::Return returnAt(int day, qint64 cents, const QString& place = QString()) {
  return {QDateTime(QDate(2024, 3, day), QTime(18, 0)), cents, place, QString()};
}
Trips::Pickup pickupOf(qint64 cents) {
  return {QDate(2024, 3, 12), QStringLiteral("01"), {}, {}, cents, {}, QDate(2024, 3, 10), {}, {}};
}

}  // namespace

class TestTrips : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car1 = -1, car2 = -1;
  const Daily::Store dispatch{DailySpecs::dispatch()};
  const Daily::Store repairs{DailySpecs::repairs()};

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::setScripted(true);
    Dlg::clearShown();
    car1 = Fixture::addCar(QStringLiteral("京A001"));
    car2 = Fixture::addCar(QStringLiteral("京B002"));
    QVERIFY(car1 > 0 && car2 > 0);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dInit=1200 WHERE AutoID=?"), {car1}));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("大修")));
    QVERIFY(Fixture::addBase(QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("车队")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    // The shipped sheet template beside the test's program.
    QDir(m_db.programDir()).mkpath(QStringLiteral("rpt"));
    const QString sheet = QStringLiteral("/rpt/车辆使用登记单.rmf");
    QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + sheet, m_db.programDir() + sheet));
  }
  void cleanup() {
    Modal::setHook({});
    Daily::Store::setFailureHook({});
    Trips::setFailureHook({});
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  void views_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("columns");
    QTest::newRow("vCSCB") << "vCSCB"
                           << "AutoID,iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,dtSCDate,"
                              "dSCLC,cTFWZ,cMemo,dXSLC,cDriverName,cCode,cCCYYName,cDCode,cDCodeName";
    QTest::newRow("vWXB") << "vWXB"
                          << "AutoID,iCarID,dtSXDate,cSXYY,cHandler,cDWBH,dtYJDate,dtQCDate,cWXLB,cWXXM,cSYCL,dMoney,"
                             "cMemo,cUName,cLBName,cCode";
  }
  void views() {
    QFETCH(QString, view);
    QFETCH(QString, columns);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(view)));
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i);
    QCOMPARE(names.join(QLatin1Char(',')).toLower(), columns.toLower());
  }

  // The sheet's 派车时间: both dates, departure only, expected return only, neither.
  void dispatchPeriod_data() {
    QTest::addColumn<QVariant>("out");
    QTest::addColumn<QVariant>("back");
    QTest::addColumn<QString>("period");
    QTest::newRow("both") << QVariant("2024-03-15 08:30:00") << QVariant("2024-03-17 18:00:00")
                          << "2024-03-15 至 2024-03-17";
    QTest::newRow("departure") << QVariant("2024-03-15 08:30:00") << QVariant() << "2024-03-15 至 ";
    QTest::newRow("return") << QVariant() << QVariant("2024-03-17 18:00:00") << " 至 2024-03-17";
    QTest::newRow("neither") << QVariant() << QVariant() << " 至 ";
  }
  void dispatchPeriod() {
    QFETCH(QVariant, out);
    QFETCH(QVariant, back);
    QFETCH(QString, period);
    const qint64 key = db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dtYJHCDate,cDriver) VALUES (?,?,?,'D01')"),
                                              {car1, out, back}, QStringLiteral("AutoID"));
    QVERIFY(key > 0);
    const db::Stmt st = Trips::useSheetStatement(key);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st.sql, st.binds));
    QVERIFY(q.next());
    QCOMPARE(db::text(q, QStringLiteral("派车时间")), period);
    QCOMPARE(db::text(q, QStringLiteral("驾驶员")), QStringLiteral("李四"));
  }

  // Dispatch → return → edit return → clear return, with the status after each.
  void tripLife() {
    const Daily::Outcome added = dispatch.add(Db(), trip(car1, QDate(2024, 3, 15), 1200));
    QVERIFY2(added.ok, qPrintable(added.message));
    QCOMPARE(status(car1), QStringLiteral("02"));
    // A second dispatch of the vehicle that is out: refused, nothing written.
    const Daily::Outcome again = dispatch.add(Db(), trip(car1, QDate(2024, 3, 16), 1300));
    QVERIFY(!again.ok);
    QCOMPARE(again.message, QStringLiteral("对不起，车牌号：京A001 当前处于出车状态,不存进行登记操作!"));
    QCOMPARE(trips(), 1);
    Trips::Return r{QDateTime(QDate(2024, 3, 15), QTime(18, 0)), 130000, QStringLiteral("车库"), QStringLiteral("好")};
    QVERIFY(Trips::recordReturn(Db(), added.key, car1, true, r).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dXSLC FROM vCSCB WHERE AutoID=?"), {added.key}).toDouble(), 100.0);
    // A recorded return edited: no status move, even when the vehicle went to repair meanwhile.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='03' WHERE AutoID=?"), {car1}));
    r.odometerCents = 131000;
    QVERIFY(Trips::recordReturn(Db(), added.key, car1, false, r).ok);
    QCOMPARE(status(car1), QStringLiteral("03"));
    // Cleared: open again, the vehicle out whatever it was.
    QVERIFY(Trips::clearReturn(Db(), added.key, car1).ok);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QVERIFY(db::scalar(Db(), QStringLiteral("SELECT dtSCDate FROM tCSCB WHERE AutoID=?"), {added.key}).isNull());
    // Deleting the open trip gives the vehicle back; a returned one does not.
    QVERIFY(dispatch.remove(Db(), added.key).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    const Daily::Outcome second = dispatch.add(Db(), trip(car1, QDate(2024, 3, 20), 1310));
    QVERIFY(second.ok);
    QVERIFY(Trips::recordReturn(Db(), second.key, car1, true, r).ok);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='04' WHERE AutoID=?"), {car1}));
    QVERIFY(dispatch.remove(Db(), second.key).ok);
    QCOMPARE(status(car1), QStringLiteral("04"));
    // Status "04" passes the guard.
    QVERIFY(dispatch.add(Db(), trip(car1, QDate(2024, 3, 21), 1310)).ok);
    QCOMPARE(status(car1), QStringLiteral("02"));
  }

  // A failure after the insert: neither the trip nor the status move stays.
  void dispatchIsAtomic() {
    Daily::Store::setFailureHook([](const QString& step) { return step == QLatin1String("status"); });
    QVERIFY(!dispatch.add(Db(), trip(car1, QDate(2024, 3, 15), 1200)).ok);
    QCOMPARE(trips(), 0);
    QCOMPARE(status(car1), QStringLiteral("01"));
    Daily::Store::setFailureHook({});
    Trips::setFailureHook([](const QString& step) { return step == QLatin1String("return-status"); });
    const Daily::Outcome added = dispatch.add(Db(), trip(car1, QDate(2024, 3, 15), 1200));
    QVERIFY(added.ok);
    const Trips::Return r{QDateTime(QDate(2024, 3, 15), QTime(18, 0)), 130000, {}, {}};
    QVERIFY(!Trips::recordReturn(Db(), added.key, car1, true, r).ok);
    QVERIFY(db::scalar(Db(), QStringLiteral("SELECT dtSCDate FROM tCSCB WHERE AutoID=?"), {added.key}).isNull());
    QCOMPARE(status(car1), QStringLiteral("02"));
  }

  // Repair → pick-up → edit → clear → pick-up again, with the ledger row after each.
  void repairLife() {
    const Daily::Outcome added = repairs.add(Db(), repair(car1, QDate(2024, 3, 10)));
    QVERIFY2(added.ok, qPrintable(added.message));
    QCOMPARE(status(car1), QStringLiteral("03"));
    QCOMPARE(ledger(added.key).rows, 0);
    // A dispatch or a second repair of the vehicle in repair is refused.
    QCOMPARE(dispatch.add(Db(), trip(car1, QDate(2024, 3, 11), 1200)).message,
             QStringLiteral("对不起，车牌号：京A001 当前处于维修状态,不存进行登记操作!"));
    QVERIFY(!repairs.add(Db(), repair(car1, QDate(2024, 3, 11))).ok);
    Trips::Pickup p{QDate(2024, 3, 12), QStringLiteral("01"), QStringLiteral("\\刹车片"), QString(), 50000,
                    QString(), QDate(2024, 3, 10), QStringLiteral("P01"), QStringLiteral("U02")};
    QVERIFY(Trips::recordPickup(Db(), added.key, car1, true, p).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    Ledger l = ledger(added.key);
    QCOMPARE(l.rows, 1);
    QCOMPARE(l.money, 500.0);
    QCOMPARE(l.date, QStringLiteral("2024-03-10"));  // the send date
    QCOMPARE(l.handler, QStringLiteral("P01"));
    // A stale second "first" pick-up (another workstation's dialog opened
    // before this pick-up) is refused: the recorded cost stays.
    p.cents = 60000;
    const Daily::Outcome stale = Trips::recordPickup(Db(), added.key, car1, true, p);
    QVERIFY(!stale.ok);
    QCOMPARE(stale.message, QStringLiteral("对不起,该维修记录已被其他用户取车,请刷新后再操作!"));
    QCOMPARE(ledger(added.key).rows, 1);
    QCOMPARE(ledger(added.key).money, 500.0);
    p.cents = 70000;
    QVERIFY(Trips::recordPickup(Db(), added.key, car1, false, p).ok);
    QCOMPARE(ledger(added.key).money, 700.0);
    QVERIFY(Trips::clearPickup(Db(), added.key, car1).ok);
    QCOMPARE(status(car1), QStringLiteral("03"));
    QCOMPARE(ledger(added.key).rows, 0);
    QVERIFY(Trips::recordPickup(Db(), added.key, car1, true, p).ok);
    QCOMPARE(ledger(added.key).rows, 1);
    // A picked-up repair deleted: its ledger row goes, the status stays.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='04' WHERE AutoID=?"), {car1}));
    QVERIFY(repairs.remove(Db(), added.key).ok);
    QCOMPARE(ledger(added.key).rows, 0);
    QCOMPARE(status(car1), QStringLiteral("04"));
    // An open repair deleted: the vehicle is available again.
    const Daily::Outcome open = repairs.add(Db(), repair(car2, QDate(2024, 3, 10)));
    QVERIFY(open.ok);
    QVERIFY(repairs.remove(Db(), open.key).ok);
    QCOMPARE(status(car2), QStringLiteral("01"));
  }

  // A failing ledger row takes the pick-up and its status move back.
  void pickupIsAtomic() {
    const Daily::Outcome added = repairs.add(Db(), repair(car1, QDate(2024, 3, 10)));
    QVERIFY(added.ok);
    Trips::setFailureHook([](const QString& step) { return step == QLatin1String("pickup-ledger"); });
    const Trips::Pickup p{QDate(2024, 3, 12), QStringLiteral("01"), {}, {}, 100, {}, QDate(2024, 3, 10), {}, {}};
    const Daily::Outcome o = Trips::recordPickup(Db(), added.key, car1, true, p);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("更新费用明细表错误!"));
    QCOMPARE(status(car1), QStringLiteral("03"));
    QVERIFY(db::scalar(Db(), QStringLiteral("SELECT dtQCDate FROM tWXB WHERE AutoID=?"), {added.key}).isNull());
  }

  // The reason: found by its whole name (blanks around it ignored), else
  // created with the next code and its pinyin; quotes and % literally.
  void reasons() {
    Trips::Reason r = Trips::resolveReason(Db(), QStringLiteral("接待"));
    QVERIFY(r.ok && r.created);
    QCOMPARE(r.code, QStringLiteral("0001"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cPYCode FROM tBase WHERE cCCode='17' AND cCode='0001'")).toString(),
             QStringLiteral("JD"));
    r = Trips::resolveReason(Db(), QStringLiteral("  接待 "));
    QVERIFY(r.ok && !r.created);
    QCOMPARE(r.code, QStringLiteral("0001"));
    const QString odd = QStringLiteral("it's 100% \"x\"");
    r = Trips::resolveReason(Db(), odd);
    QVERIFY(r.ok && r.created);
    QCOMPARE(r.code, QStringLiteral("0002"));
    QCOMPARE(Trips::resolveReason(Db(), odd).code, QStringLiteral("0002"));
    // A name that only contains another is a new reason.
    QCOMPARE(Trips::resolveReason(Db(), QStringLiteral("接")).code, QStringLiteral("0003"));
    QVERIFY(Trips::resolveReason(Db(), QStringLiteral("  ")).ok);
    Trips::setFailureHook([](const QString& s) { return s == QLatin1String("reason"); });
    r = Trips::resolveReason(Db(), QStringLiteral("新的"));
    QVERIFY(!r.ok);
    QCOMPARE(r.code, QStringLiteral("0004"));
  }

  // The departure odometer: dInit while there is no return, then the highest return.
  void departureOdometer() {
    bool ok = false;
    QCOMPARE(Trips::proposedReading(Db(), car1, 120000, &ok).value_or(-1), qint64(120000));
    QCOMPARE(Trips::departureRefusal(Db(), car1, 115000), QStringLiteral("出车里程不能小于初始里程：1200!"));
    QVERIFY(Trips::departureRefusal(Db(), car1, 120000).isEmpty());
    for (qint64 back : {530000, 541000}) {
      const Daily::Outcome o = dispatch.add(Db(), trip(car1, QDate(2024, 3, 1), 1200));
      QVERIFY(o.ok);
      QVERIFY(Trips::recordReturn(Db(), o.key, car1, true, {QDateTime(QDate(2024, 3, 2), QTime(9, 0)), back, {}, {}}).ok);
    }
    QVERIFY(dispatch.add(Db(), trip(car1, QDate(2024, 3, 5), 9000)).ok);  // open: not counted
    QCOMPARE(Trips::proposedReading(Db(), car1, 120000, &ok).value_or(-1), qint64(541000));
    QCOMPARE(Trips::departureRefusal(Db(), car1, 540000), QStringLiteral("出车里程不能小于上次收车里程：5410!"));
    // Leaving at exactly the last return reading (what the form proposes) passes.
    QVERIFY(Trips::departureRefusal(Db(), car1, 541000).isEmpty());
  }

  // The plate look-up with its guard, and the status service's moves.
  void plateLookup() {
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='02' WHERE AutoID=?"), {car2}));
    VehicleStatus::Vehicle v = VehicleStatus::lookupPlate(Db(), QStringLiteral("b002"), true);
    QCOMPARE(int(v.outcome), int(VehicleStatus::Vehicle::Outcome::Refused));
    QCOMPARE(v.message, QStringLiteral("对不起，车牌号：京B002 当前处于出车状态,不存进行登记操作!"));
    v = VehicleStatus::lookupPlate(Db(), QStringLiteral("b002"), false);
    QCOMPARE(int(v.outcome), int(VehicleStatus::Vehicle::Outcome::Found));
    v = VehicleStatus::lookupPlate(Db(), QStringLiteral("京A001"), true);
    QCOMPARE(v.key, car1);
    QCOMPARE(v.initCents, qint64(120000));
    QCOMPARE(VehicleStatus::lookupPlate(Db(), QStringLiteral("%"), true).message,
             QStringLiteral("对不起，您输入的车牌号不存在!"));
    // Moves refuse to run outside a transaction.
    QVERIFY(!VehicleStatus::set(Db(), car1, QStringLiteral("02")));
    QCOMPARE(status(car1), QStringLiteral("01"));
  }

  // Two workstations dispatch the same available vehicle at once: one trip,
  // one refusal, never two open trips.
  void twoWorkstationsDispatchOneVehicle() {
    const db::Params params = m_db.params();
    for (int round = 0; round < 8; ++round) {
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCSCB")));
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01' WHERE AutoID=?"), {car1}));
      std::barrier sync(2);
      Daily::Outcome outcome[2];
      QString openError[2];
      auto work = [&](int i) {
        db::Connection c;
        const bool opened = c.open(params, &openError[i]);
        sync.arrive_and_wait();
        if (!opened) return;
        outcome[i] = Daily::Store(DailySpecs::dispatch()).add(c.db(), trip(car1, QDate(2024, 3, 15), 1200));
        db::forgetStatements(c.name());
      };
      std::unique_ptr<QThread> a(QThread::create(work, 0));
      std::unique_ptr<QThread> b(QThread::create(work, 1));
      a->start();
      b->start();
      QVERIFY(a->wait(60000) && b->wait(60000));
      QVERIFY2(openError[0].isEmpty() && openError[1].isEmpty(), qPrintable(openError[0] + openError[1]));
      QCOMPARE(int(outcome[0].ok) + int(outcome[1].ok), 1);
      const Daily::Outcome& refused = outcome[0].ok ? outcome[1] : outcome[0];
      QCOMPARE(refused.message, QStringLiteral("对不起，车牌号：京A001 当前处于出车状态,不存进行登记操作!"));
      QCOMPARE(trips(), 1);
      QCOMPARE(status(car1), QStringLiteral("02"));
    }
  }

  // The dispatch form: add through the toolbar (status 02, departure time
  // kept), the odometer check, the automatic print of the saved trip.
  void dispatchForm() {
    TestSession().PrintDJD = 1;
    QString printed;
    Modal::setHook([&](QDialog* d) -> int {
      if (auto* p = qobject_cast<TFrmPrint*>(d)) {
        printed = p->report().reportTemplate() ? QStringLiteral("sheet") : QString();
        const auto margins = p->report().reportTemplate()->page.margins;
        Q_UNUSED(margins);
      }
      return QDialog::Accepted;
    });
    // An older trip of a later date, so the vehicle's latest trip is not the saved one.
    TfrmCCDJ f(TestSession());
    f.show();
    QVERIFY(click(&f, "ToolButton4"));
    auto* odometer = f.findChild<TNumericEdit*>(QStringLiteral("rznedtCCLC"));
    QCOMPARE(odometer->text(), QStringLiteral("1200"));  // proposed from dInit
    f.findChild<TReferenceEdit*>(QStringLiteral("rzbedtHandler"))->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    f.findChild<QTimeEdit*>(QStringLiteral("rzdtpJYTime"))->setTime(QTime(7, 45));
    odometer->setText(QStringLiteral("1150"));
    Dlg::clearShown();
    QVERIFY(click(&f, "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("出车里程不能小于初始里程：1200!"));
    QCOMPARE(trips(), 0);
    odometer->setText(QStringLiteral("1250"));
    f.findChild<TReferenceEdit*>(QStringLiteral("rzbedtCCYY"))->setText(QStringLiteral("接待"));
    QVERIFY(click(&f, "ToolButton2"));
    QCOMPARE(trips(), 1);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dtCCDate FROM tCSCB")).toString().mid(11, 5), QStringLiteral("07:45"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cCCYYName FROM vCSCB")).toString(), QStringLiteral("接待"));
    QVERIFY2(printed == QStringLiteral("sheet"), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(f.editMode(), QString());
    // The open trip is loaded: 未收车 shown, 收车 enabled.
    QVERIFY(f.findChild<QWidget*>(QStringLiteral("Panel1"))->isVisibleTo(&f));
    QVERIFY(f.findChild<QToolButton*>(QStringLiteral("ToolButton9"))->isEnabled());
  }

  // The return dialog from the 收车 button: now as the return date; a lower
  // odometer refused; the first return makes the vehicle available.
  void returnDialog() {
    const Daily::Outcome o = dispatch.add(Db(), trip(car1, QDate(2024, 3, 15), 1200));
    QVERIFY(o.ok);
    int result = -2;
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmCLSC*>(d);
      if (!f) return QDialog::Rejected;
      f->show();
      if (f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpSCDate"))->date() != QDate(2024, 3, 15)) return 99;
      auto* back = f->findChild<TNumericEdit*>(QStringLiteral("rznedtSCLC"));
      back->setText(QStringLiteral("1100"));
      f->RzBitBtn1Click();
      if (lastShown() != QStringLiteral("收车里程不能小于出车里程!")) return 98;
      back->setText(QStringLiteral("1200"));  // equal: distance 0
      f->RzBitBtn1Click();
      return f->result();
    });
    result = TfrmCLSC::open(TestSession(), o.key, TfrmCLSC::Opener::Button, nullptr);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(status(car1), QStringLiteral("01"));
    // The board's opener: the latest open trip, none now.
    QCOMPARE(TripDialogs::returnLatest(TestSession(), car1, nullptr), -1);
    // Reopened by the double-click: a recorded return, with place and remark.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCSCB SET cTFWZ='车库',cMemo='好'")));
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmCLSC*>(d);
      if (!f || f->mode() != TfrmCLSC::Mode::RecordedReturn) return 97;
      if (f->findChild<QLineEdit*>(QStringLiteral("rzedtTFWZ"))->text() != QStringLiteral("车库")) return 96;
      f->RzBitBtn3Click();  // clear
      return f->result();
    });
    QCOMPARE(TfrmCLSC::open(TestSession(), o.key, TfrmCLSC::Opener::DoubleClick, nullptr), int(QDialog::Accepted));
    QCOMPARE(status(car1), QStringLiteral("02"));
  }

  // The pick-up dialog: a recorded pick-up opens with its stored date (and
  // keeps it when saved unchanged); the ledger's handler is the staff code.
  void pickupDialog() {
    const Daily::Outcome o = repairs.add(Db(), repair(car1, QDate(2024, 3, 10)));
    QVERIFY(o.ok);
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmWXQC*>(d);
      if (!f) return QDialog::Rejected;
      auto* date = f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpQCDate"));
      if (date->date() != QDate(2024, 3, 15)) return 99;  // a first pick-up: today
      date->setDate(QDate(2024, 3, 9));
      f->RzBitBtn1Click();
      if (lastShown() != QStringLiteral("取车日期不能小于送修日期!")) return 98;
      date->setDate(QDate(2024, 3, 12));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtWXLB"))->setReference(QStringLiteral("01"), QStringLiteral("大修"));
      f->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("88.5"));
      f->RzBitBtn1Click();
      return f->result();
    });
    QCOMPARE(TfrmWXQC::open(TestSession(), o.key, TfrmWXQC::Opener::Button, nullptr), int(QDialog::Accepted));
    QCOMPARE(status(car1), QStringLiteral("01"));
    QCOMPARE(ledger(o.key).handler, QStringLiteral("P01"));
    QCOMPARE(ledger(o.key).money, 88.5);
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmWXQC*>(d);
      if (!f || f->mode() != TfrmWXQC::Mode::RecordedPickup) return 97;
      f->RzBitBtn1Click();
      return f->result();
    });
    QCOMPARE(TfrmWXQC::open(TestSession(), o.key, TfrmWXQC::Opener::DoubleClick, nullptr), int(QDialog::Accepted));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dtQCDate FROM tWXB")).toString().left(10),
             QStringLiteral("2024-03-12"));
    QCOMPARE(ledger(o.key).rows, 1);
  }

  // The quick forms write the rows the full ones write; the quick dispatch
  // closes after its save even when the print is declined, and saves once.
  void quickForms() {
    TestSession().PrintDJD = 1;
    int prints = 0;
    Modal::setHook([&](QDialog* d) -> int {
      if (auto* q = qobject_cast<TfrmCCDJQuick*>(d)) {
        q->show();
        q->dispatchFields()->plateLeft(true);  // the preset plate left: the proposal
        q->findChild<TReferenceEdit*>(QStringLiteral("rzbedtHandler"))->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
        Dlg::queueAnswer(Dlg::Answer::Ok);  // "操作成功!"
        Dlg::queueAnswer(Dlg::Answer::No);  // the print question
        q->RzBitBtn1Click();
        q->RzBitBtn1Click();  // a second press after the save writes nothing
        return q->result();
      }
      if (auto* q = qobject_cast<TfrmWXDJQuick*>(d)) {
        q->show();
        q->findChild<TReferenceEdit*>(QStringLiteral("rzbedtUnit"))->setReference(QStringLiteral("U02"), QStringLiteral("修理厂甲"));
        q->RzBitBtn1Click();
        return q->result();
      }
      if (qobject_cast<TFrmPrint*>(d)) ++prints;
      return QDialog::Rejected;
    });
    QVERIFY2(TripDialogs::quickDispatch(TestSession(), car1, QStringLiteral("京A001"), nullptr) == QDialog::Accepted,
             qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(trips(), 1);
    QCOMPARE(prints, 0);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dCCLC FROM tCSCB")).toDouble(), 1200.0);
    // The quick repair of a vehicle that is out by now is refused (no save anyway).
    QCOMPARE(TripDialogs::quickRepair(TestSession(), car1, QStringLiteral("京A001"), nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), QStringLiteral("对不起，车牌号：京A001 当前处于出车状态,不存进行登记操作!"));
    QCOMPARE(TripDialogs::quickRepair(TestSession(), car2, QStringLiteral("京B002"), nullptr), int(QDialog::Accepted));
    QCOMPARE(status(car2), QStringLiteral("03"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM vWXB WHERE cUName='修理厂甲' AND cHandler IS NULL OR cHandler=''")), 1);
  }

  // Commands refused without their authority code; with only "020104" a user
  // records first returns but cannot change or clear them.
  void rightsRefused() {
    const QString refusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
    QVERIFY(Fixture::addUser({QStringLiteral("U1"), QStringLiteral("用户甲")}));
    QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020104"), Fixture::kToUser));
    const Daily::Outcome t = dispatch.add(Db(), trip(car1, QDate(2024, 3, 15), 1200));
    const Daily::Outcome r = repairs.add(Db(), repair(car2, QDate(2024, 3, 15)));
    QVERIFY(t.ok && r.ok);
    TestSession().CurUserCode = QStringLiteral("U1");
    int opened = 0;
    Modal::setHook([&](QDialog*) -> int {
      ++opened;
      return QDialog::Rejected;
    });
    {
      TfrmCCDJ f(TestSession());
      f.show();
      Dlg::clearShown();
      QVERIFY(click(&f, "ToolButton13"));  // 打印: 020107
      QCOMPARE(lastShown(), refusal);
      QVERIFY(click(&f, "ToolButton9"));  // 收车: 020104 held
      QCOMPARE(opened, 1);
    }
    {
      TfrmWXDJ f(TestSession());
      f.show();
      f.ToolButton10Click();
      Dlg::clearShown();
      f.setCurrentRow(0);
      f.rzdbgrdJYBDblClick();  // an open repair: 020404
      QCOMPARE(lastShown(), refusal);
      QCOMPARE(opened, 1);
    }
    // A recorded return and pick-up: changing and clearing need their codes.
    QVERIFY(Trips::recordReturn(Db(), t.key, car1, true, {QDateTime(QDate(2024, 3, 15), QTime(18, 0)), 130000, {}, {}}).ok);
    QVERIFY(Trips::recordPickup(Db(), r.key, car2, true,
                                {QDate(2024, 3, 16), QStringLiteral("01"), {}, {}, 100, {}, QDate(2024, 3, 15), {}, {}})
                .ok);
    TfrmCLSC back(TestSession());
    back.load(Trips::tripRow(Db(), t.key), TfrmCLSC::Mode::RecordedReturn, TfrmCLSC::Opener::DoubleClick);
    TfrmWXQC pick(TestSession());
    pick.load(Trips::repairRow(Db(), r.key), TfrmWXQC::Mode::RecordedPickup, TfrmWXQC::Opener::DoubleClick);
    for (const std::function<void()>& press : std::initializer_list<std::function<void()>>{
             [&] { back.RzBitBtn1Click(); }, [&] { back.RzBitBtn3Click(); }, [&] { pick.RzBitBtn1Click(); },
             [&] { pick.RzBitBtn3Click(); }}) {
      Dlg::clearShown();
      press();
      QCOMPARE(lastShown(), refusal);
    }
    QCOMPARE(status(car1), QStringLiteral("01"));
    QCOMPARE(status(car2), QStringLiteral("01"));
    QCOMPARE(ledger(r.key).rows, 1);
  }

  // The repair form refuses a vehicle that is out or in repair as soon as
  // the plate box is left, also with the plate 添加 put there untouched (the
  // status changed after the vehicle list was drawn).
  void repairPlateLeft_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("out") << "02" << "对不起，车牌号：京A001 当前处于出车状态,不存进行登记操作!";
    QTest::newRow("in repair") << "03" << "对不起，车牌号：京A001 当前处于维修状态,不存进行登记操作!";
    QTest::newRow("other") << "04" << "";
    QTest::newRow("available") << "01" << "";
  }
  void repairPlateLeft() {
    QFETCH(QString, status);
    QFETCH(QString, refusal);
    TfrmWXDJ f(TestSession());
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=?"), {status, car1}));
    QVERIFY(click(&f, "ToolButton4"));
    auto* plate = f.findChild<TReferenceEdit*>(QStringLiteral("rzbedtCode"));
    QCOMPARE(plate->text(), QStringLiteral("京A001"));
    QTRY_VERIFY(plate->hasFocus());
    Dlg::clearShown();
    f.findChild<QWidget*>(QStringLiteral("rzmemSXYY"))->setFocus();
    QCoreApplication::processEvents();
    if (refusal.isEmpty()) {
      QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
      QCOMPARE(plate->text(), QStringLiteral("京A001"));
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{refusal});
      QCOMPARE(plate->text(), QString());
      QCOMPARE(plate->helpKeyword(), QString());
      QVERIFY(plate->hasFocus());
    }
  }

  // 收车 opens in the mode of the trip as stored, not as the grid showed it:
  // a returned trip (the keyboard moved to it, or another workstation
  // returned it after the grid was read) opens as a recorded return, saving
  // it needs "020105", and nothing is overwritten or moved.
  void returnOpensAsStored_data() {
    QTest::addColumn<bool>("byOtherDesk");
    QTest::addColumn<bool>("mayEdit");  // "020105" held besides "020104"
    QTest::newRow("keyboard, 020104 only") << false << false;
    QTest::newRow("keyboard, 020105 too") << false << true;
    QTest::newRow("other desk, 020104 only") << true << false;
    QTest::newRow("other desk, 020105 too") << true << true;
  }
  void returnOpensAsStored() {
    QFETCH(bool, byOtherDesk);
    QFETCH(bool, mayEdit);
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    QVERIFY(Fixture::addUser({QStringLiteral("U1"), QStringLiteral("用户甲")}));
    QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020104"), Fixture::kToUser));
    if (mayEdit) QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020105"), Fixture::kToUser));
    const Daily::Outcome t1 = dispatch.add(Db(), trip(car1, QDate(2024, 3, 1), 1200));
    QVERIFY(t1.ok);
    if (!byOtherDesk) {
      QVERIFY(Trips::recordReturn(Db(), t1.key, car1, true, returnAt(2, 150000, QStringLiteral("车库"))).ok);
      QVERIFY(dispatch.add(Db(), trip(car1, QDate(2024, 3, 5), 1500)).ok);  // the newer trip, open
    }
    TestSession().CurUserCode = QStringLiteral("U1");
    TfrmCCDJ f(TestSession());
    f.show();
    QCOMPARE(f.gridModel()->rowCount(), byOtherDesk ? 2 : 3);
    if (byOtherDesk)
      QVERIFY(Trips::recordReturn(other.db(), t1.key, car1, true, returnAt(2, 150000, QStringLiteral("车库"))).ok);
    f.setCurrentRow(0);  // the first trip, as the arrow keys move there
    QString shown;
    Modal::setHook([&](QDialog* d) -> int {
      auto* back = qobject_cast<TfrmCLSC*>(d);
      if (!back) return QDialog::Rejected;
      shown = back->findChild<QGroupBox*>(QStringLiteral("RzGroupBox1"))->title() + QLatin1Char('|') +
              back->findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->text() + QLatin1Char('|') +
              back->findChild<TNumericEdit*>(QStringLiteral("rznedtSCLC"))->text() + QLatin1Char('|') +
              back->findChild<QLineEdit*>(QStringLiteral("rzedtTFWZ"))->text();
      Dlg::clearShown();
      back->RzBitBtn1Click();
      return back->result();
    });
    if (byOtherDesk) {
      QVERIFY(click(&f, "ToolButton9"));
    } else {
      // Moved onto the returned trip, the form shows it: 收车 is off, and
      // the grid opens the trip as its return.
      QVERIFY(!click(&f, "ToolButton9"));
      f.rzdbgrdJYBDblClick();
    }
    QCOMPARE(shown, QStringLiteral("车辆出车信息   (状态：已收车)| 保 存|1500|车库"));
    if (mayEdit)
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    else
      QCOMPARE(lastShown(), QStringLiteral("对不起，您无该项操作权限，请与管理员联系!"));
    QCOMPARE(returnReading(t1.key), 1500.0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cTFWZ FROM tCSCB WHERE AutoID=?"), {t1.key}).toString(),
             QStringLiteral("车库"));
    QCOMPARE(status(car1), byOtherDesk ? QStringLiteral("01") : QStringLiteral("02"));
  }

  // 取车 likewise: a picked-up repair opens as a recorded pick-up under "020405".
  void pickupOpensAsStored_data() {
    QTest::addColumn<bool>("byOtherDesk");
    QTest::addColumn<bool>("mayEdit");  // "020405" held besides "020404"
    QTest::newRow("keyboard, 020404 only") << false << false;
    QTest::newRow("keyboard, 020405 too") << false << true;
    QTest::newRow("other desk, 020404 only") << true << false;
    QTest::newRow("other desk, 020405 too") << true << true;
  }
  void pickupOpensAsStored() {
    QFETCH(bool, byOtherDesk);
    QFETCH(bool, mayEdit);
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    QVERIFY(Fixture::addUser({QStringLiteral("U1"), QStringLiteral("用户甲")}));
    QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020404"), Fixture::kToUser));
    if (mayEdit) QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("020405"), Fixture::kToUser));
    const Daily::Outcome r1 = repairs.add(Db(), repair(car1, QDate(2024, 3, 1)));
    QVERIFY(r1.ok);
    if (!byOtherDesk) {
      QVERIFY(Trips::recordPickup(Db(), r1.key, car1, true, pickupOf(30000)).ok);
      QVERIFY(repairs.add(Db(), repair(car1, QDate(2024, 3, 5))).ok);  // the newer repair, open
    }
    TestSession().CurUserCode = QStringLiteral("U1");
    TfrmWXDJ f(TestSession());
    f.show();
    QCOMPARE(f.gridModel()->rowCount(), byOtherDesk ? 2 : 3);
    if (byOtherDesk) QVERIFY(Trips::recordPickup(other.db(), r1.key, car1, true, pickupOf(30000)).ok);
    f.setCurrentRow(0);
    QString shown;
    Modal::setHook([&](QDialog* d) -> int {
      auto* pick = qobject_cast<TfrmWXQC*>(d);
      if (!pick) return QDialog::Rejected;
      shown = pick->findChild<QGroupBox*>(QStringLiteral("RzGroupBox1"))->title() + QLatin1Char('|') +
              pick->findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->text() + QLatin1Char('|') +
              pick->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->text() + QLatin1Char('|') +
              pick->findChild<TReferenceEdit*>(QStringLiteral("rzbedtWXLB"))->text();
      Dlg::clearShown();
      pick->RzBitBtn1Click();
      return pick->result();
    });
    if (byOtherDesk) {
      QVERIFY(click(&f, "ToolButton9"));
    } else {
      // Moved onto the picked-up repair, the form shows it: 取车 is off, and
      // the grid opens the repair as its pick-up.
      QVERIFY(!click(&f, "ToolButton9"));
      f.rzdbgrdJYBDblClick();
    }
    QCOMPARE(shown, QStringLiteral("维修登记信息   (状态：已取车)| 保 存|300|大修"));
    if (mayEdit)
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    else
      QCOMPARE(lastShown(), QStringLiteral("对不起，您无该项操作权限，请与管理员联系!"));
    QCOMPARE(ledger(r1.key).rows, 1);
    QCOMPARE(ledger(r1.key).money, 300.0);
    QCOMPARE(status(car1), byOtherDesk ? QStringLiteral("01") : QStringLiteral("03"));
  }

  // A first return or pick-up whose dialog was opened before another
  // workstation recorded it is refused in the save's transaction: the other
  // workstation's return and cost stay.
  void firstSaveAfterOtherDesk() {
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    const Daily::Outcome t = dispatch.add(Db(), trip(car1, QDate(2024, 3, 1), 1200));
    const Daily::Outcome r = repairs.add(Db(), repair(car2, QDate(2024, 3, 1)));
    QVERIFY(t.ok && r.ok);
    Modal::setHook([&](QDialog* d) -> int {
      Dlg::clearShown();
      if (auto* back = qobject_cast<TfrmCLSC*>(d)) {
        if (back->mode() != TfrmCLSC::Mode::FirstReturn) return 97;
        if (!Trips::recordReturn(other.db(), t.key, car1, true, returnAt(2, 150000, QStringLiteral("车库"))).ok)
          return 96;
        back->findChild<TNumericEdit*>(QStringLiteral("rznedtSCLC"))->setText(QStringLiteral("1300"));
        back->RzBitBtn1Click();
        return back->result();
      }
      if (auto* pick = qobject_cast<TfrmWXQC*>(d)) {
        if (pick->mode() != TfrmWXQC::Mode::FirstPickup) return 97;
        if (!Trips::recordPickup(other.db(), r.key, car2, true, pickupOf(30000)).ok) return 96;
        pick->findChild<TReferenceEdit*>(QStringLiteral("rzbedtWXLB"))->setReference(QStringLiteral("01"), QStringLiteral("大修"));
        pick->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("20"));
        pick->RzBitBtn1Click();
        return pick->result();
      }
      return QDialog::Rejected;
    });
    QCOMPARE(TfrmCLSC::open(TestSession(), t.key, TfrmCLSC::Opener::Button, nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), QStringLiteral("对不起,该出车记录已被其他用户收车,请刷新后再操作!"));
    QCOMPARE(returnReading(t.key), 1500.0);
    QCOMPARE(status(car1), QStringLiteral("01"));
    QCOMPARE(TfrmWXQC::open(TestSession(), r.key, TfrmWXQC::Opener::Button, nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), QStringLiteral("对不起,该维修记录已被其他用户取车,请刷新后再操作!"));
    QCOMPARE(ledger(r.key).money, 300.0);
    QCOMPARE(status(car2), QStringLiteral("01"));
    // A recorded return cleared by the other workstation is not saved as if
    // it were still recorded, nor cleared twice.
    QVERIFY(Trips::clearReturn(other.db(), t.key, car1).ok);
    QCOMPARE(Trips::recordReturn(Db(), t.key, car1, false, returnAt(3, 160000)).message,
             QStringLiteral("对不起,该出车记录的收车信息已被其他用户删除,请刷新后再操作!"));
    QCOMPARE(Trips::clearReturn(Db(), t.key, car1).message,
             QStringLiteral("对不起,该出车记录的收车信息已被其他用户删除,请刷新后再操作!"));
    QVERIFY(Trips::clearPickup(other.db(), r.key, car2).ok);
    QCOMPARE(Trips::recordPickup(Db(), r.key, car2, false, pickupOf(100)).message,
             QStringLiteral("对不起,该维修记录的取车信息已被其他用户删除,请刷新后再操作!"));
    QCOMPARE(Trips::clearPickup(Db(), r.key, car2).message,
             QStringLiteral("对不起,该维修记录的取车信息已被其他用户删除,请刷新后再操作!"));
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(status(car2), QStringLiteral("03"));
  }

  // Never two open trips or two open repairs of one vehicle: the clear that
  // would make a second is refused naming the open one (also through the
  // dialog), and so is a new record of a vehicle whose status hides one.
  void secondOpenRecordRefused() {
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    const Daily::Outcome t1 = dispatch.add(Db(), trip(car1, QDate(2024, 3, 1), 1200));
    QVERIFY(t1.ok);
    QVERIFY(Trips::recordReturn(Db(), t1.key, car1, true, returnAt(2, 150000)).ok);
    QVERIFY(Daily::Store(DailySpecs::dispatch()).add(other.db(), trip(car1, QDate(2024, 3, 5), 1500)).ok);
    const QString tripOpen =
        QStringLiteral("对不起，车牌号：京A001 另有未收车的出车记录（出车时间：2024-03-05 08:30:00），不能删除收车信息!");
    QCOMPARE(Trips::clearReturn(Db(), t1.key, car1).message, tripOpen);
    Modal::setHook([&](QDialog* d) -> int {
      auto* back = qobject_cast<TfrmCLSC*>(d);
      if (!back || back->mode() != TfrmCLSC::Mode::RecordedReturn) return 97;
      back->RzBitBtn3Click();
      return back->result();
    });
    Dlg::clearShown();
    QCOMPARE(TfrmCLSC::open(TestSession(), t1.key, TfrmCLSC::Opener::DoubleClick, nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), tripOpen);
    QCOMPARE(returnReading(t1.key), 1500.0);
    QCOMPARE(openTrips(car1), 1);
    QCOMPARE(status(car1), QStringLiteral("02"));

    const Daily::Outcome r1 = repairs.add(Db(), repair(car2, QDate(2024, 3, 1)));
    QVERIFY(r1.ok);
    QVERIFY(Trips::recordPickup(Db(), r1.key, car2, true, pickupOf(30000)).ok);
    QVERIFY(Daily::Store(DailySpecs::repairs()).add(other.db(), repair(car2, QDate(2024, 3, 5))).ok);
    QCOMPARE(Trips::clearPickup(Db(), r1.key, car2).message,
             QStringLiteral("对不起，车牌号：京B002 另有未取车的维修记录（送修日期：2024-03-05），不能删除取车信息!"));
    QCOMPARE(ledger(r1.key).rows, 1);
    QCOMPARE(openRepairs(car2), 1);
    QCOMPARE(status(car2), QStringLiteral("03"));

    // A status set by hand that hides the open trip does not let a second one in.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='04' WHERE AutoID=?"), {car1}));
    const Daily::Outcome again = dispatch.add(Db(), trip(car1, QDate(2024, 3, 6), 1600));
    QCOMPARE(again.message,
             QStringLiteral("对不起，车牌号：京A001 已有未收车的出车记录（出车时间：2024-03-05 08:30:00），不能进行登记操作!"));
    QCOMPARE(openTrips(car1), 1);
    QCOMPARE(status(car1), QStringLiteral("04"));
  }

  // The status after each move agrees with the vehicle's open records, the
  // moves made from two workstations, and a vehicle is never out and in
  // repair at once: the clear that would reopen a trip while a repair is
  // open (or a repair while a trip is out) is refused naming the open record,
  // also through the dialogs. A trip and a repair both open (as older
  // versions could leave them) hand over to each other as each closes.
  void statusFollowsOpenRecords() {
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    const Daily::Store otherDispatch(DailySpecs::dispatch());
    const Daily::Store otherRepairs(DailySpecs::repairs());
    const Daily::Outcome r1 = repairs.add(Db(), repair(car1, QDate(2024, 3, 1)));
    QVERIFY(r1.ok);
    QVERIFY(Trips::recordPickup(Db(), r1.key, car1, true, pickupOf(30000)).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    const Daily::Outcome t1 = otherDispatch.add(other.db(), trip(car1, QDate(2024, 3, 2), 1200));
    QVERIFY(t1.ok);
    // A recorded pick-up changed while the vehicle is out: still out.
    QVERIFY(Trips::recordPickup(Db(), r1.key, car1, false, pickupOf(35000)).ok);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(ledger(r1.key).money, 350.0);
    // The pick-up cleared while the vehicle is out: refused, the trip named.
    const QString tripOut =
        QStringLiteral("对不起，车牌号：京A001 另有未收车的出车记录（出车时间：2024-03-02 08:30:00），不能删除取车信息!");
    QCOMPARE(Trips::clearPickup(Db(), r1.key, car1).message, tripOut);
    Modal::setHook([&](QDialog* d) -> int {
      if (auto* pick = qobject_cast<TfrmWXQC*>(d)) {
        if (pick->mode() != TfrmWXQC::Mode::RecordedPickup) return 97;
        pick->RzBitBtn3Click();
        return pick->result();
      }
      if (auto* back = qobject_cast<TfrmCLSC*>(d)) {
        if (back->mode() != TfrmCLSC::Mode::RecordedReturn) return 97;
        back->RzBitBtn3Click();
        return back->result();
      }
      return 98;
    });
    Dlg::clearShown();
    QCOMPARE(TfrmWXQC::open(TestSession(), r1.key, TfrmWXQC::Opener::DoubleClick, nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), tripOut);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(openRepairs(car1), 0);
    QCOMPARE(ledger(r1.key).rows, 1);
    // Returned by the other workstation: available.
    QVERIFY(Trips::recordReturn(other.db(), t1.key, car1, true, returnAt(3, 130000)).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    // Sent for repair; the return cleared meanwhile is refused, the repair named.
    const Daily::Outcome r2 = otherRepairs.add(other.db(), repair(car1, QDate(2024, 3, 4)));
    QVERIFY(r2.ok);
    const QString inRepair =
        QStringLiteral("对不起，车牌号：京A001 另有未取车的维修记录（送修日期：2024-03-04），不能删除收车信息!");
    QCOMPARE(Trips::clearReturn(Db(), t1.key, car1).message, inRepair);
    Dlg::clearShown();
    QCOMPARE(TfrmCLSC::open(TestSession(), t1.key, TfrmCLSC::Opener::DoubleClick, nullptr), int(QDialog::Rejected));
    QCOMPARE(lastShown(), inRepair);
    QCOMPARE(status(car1), QStringLiteral("03"));
    QCOMPARE(openTrips(car1), 0);
    QCOMPARE(returnReading(t1.key), 1300.0);
    // Picked up: now the return may be cleared, and the vehicle is out again.
    QVERIFY(Trips::recordPickup(Db(), r2.key, car1, true, pickupOf(10000)).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));
    QVERIFY(Trips::clearReturn(Db(), t1.key, car1).ok);
    QCOMPARE(status(car1), QStringLiteral("02"));
    QCOMPARE(openTrips(car1), 1);
    QVERIFY(otherDispatch.remove(other.db(), t1.key).ok);
    QCOMPARE(status(car1), QStringLiteral("01"));

    // Both open at once, left by an older version: deleting the trip leaves
    // the vehicle in repair, the repair's pick-up makes it available; the
    // other way round, deleting the repair leaves it out.
    for (const bool tripFirst : {true, false}) {
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC) VALUES (?,'2024-03-08 08:00:00',1400)"),
                           {car1}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate) VALUES (?,'2024-03-08 00:00:00')"), {car1}));
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='02' WHERE AutoID=?"), {car1}));
      const qint64 t = Trips::latestOpenTrip(Db(), car1);
      const qint64 r = Trips::latestOpenRepair(Db(), car1);
      QVERIFY(t > 0 && r > 0);
      if (tripFirst) {
        QVERIFY(otherDispatch.remove(other.db(), t).ok);
        QCOMPARE(status(car1), QStringLiteral("03"));
        QVERIFY(Trips::recordPickup(Db(), r, car1, true, pickupOf(100)).ok);
        QCOMPARE(status(car1), QStringLiteral("01"));
      } else {
        QVERIFY(otherRepairs.remove(other.db(), r).ok);
        QCOMPARE(status(car1), QStringLiteral("02"));
        QVERIFY(Trips::recordReturn(Db(), t, car1, true, returnAt(9, 150000)).ok);
        QCOMPARE(status(car1), QStringLiteral("01"));
      }
    }
  }

  // Adding a trip or a repair while the vehicle has any open record is
  // refused naming it, whatever the status says: "04" set by hand hides it.
  void addWhileARecordIsOpen_data() {
    QTest::addColumn<bool>("openTrip");
    QTest::addColumn<bool>("addTrip");
    QTest::addColumn<QString>("message");
    const QString trip = QStringLiteral("对不起，车牌号：京A001 已有未收车的出车记录（出车时间：2024-03-05 08:30:00），不能进行登记操作!");
    const QString rep = QStringLiteral("对不起，车牌号：京A001 已有未取车的维修记录（送修日期：2024-03-05），不能进行登记操作!");
    QTest::newRow("trip while a repair is open") << false << true << rep;
    QTest::newRow("repair while a trip is out") << true << false << trip;
    QTest::newRow("second repair") << false << false << rep;
    QTest::newRow("second trip") << true << true << trip;
  }
  void addWhileARecordIsOpen() {
    QFETCH(bool, openTrip);
    QFETCH(bool, addTrip);
    QFETCH(QString, message);
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    const Daily::Outcome first =
        openTrip ? Daily::Store(DailySpecs::dispatch()).add(other.db(), trip(car1, QDate(2024, 3, 5), 1200))
                 : Daily::Store(DailySpecs::repairs()).add(other.db(), repair(car1, QDate(2024, 3, 5)));
    QVERIFY2(first.ok, qPrintable(first.message));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='04' WHERE AutoID=?"), {car1}));
    const Daily::Outcome again = addTrip ? dispatch.add(Db(), trip(car1, QDate(2024, 3, 6), 1600))
                                         : repairs.add(Db(), repair(car1, QDate(2024, 3, 6)));
    QVERIFY(!again.ok);
    QCOMPARE(again.message, message);
    QCOMPARE(openTrips(car1) + openRepairs(car1), 1);
    QCOMPARE(status(car1), QStringLiteral("04"));
  }

  // A dispatch refused because the vehicle was taken, which another desk has
  // given back by the time it is read again: the refusal says so. The claim
  // ends in refusedClaim (a second dispatch meets the taken vehicle); what
  // refusedClaim says is shown with the other desk's return made in between.
  void claimRefusedVehicleBackMeanwhile() {
    Desk other(m_db.params());
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    const Daily::Outcome t = Daily::Store(DailySpecs::dispatch()).add(other.db(), trip(car1, QDate(2024, 3, 5), 1200));
    QVERIFY(t.ok);
    const Daily::Outcome o = dispatch.add(Db(), trip(car1, QDate(2024, 3, 6), 1400));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, VehicleStatus::refusedClaim(Db(), car1, QStringLiteral("x")).message);
    QVERIFY(Trips::recordReturn(other.db(), t.key, car1, true, returnAt(5, 130000)).ok);
    QCOMPARE(VehicleStatus::refusedClaim(Db(), car1, QStringLiteral("x")).message,
             QStringLiteral("对不起，车牌号：京A001 的状态已被其他用户更改,请刷新后再操作!"));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCar WHERE AutoID=?"), {car1}));
    QCOMPARE(VehicleStatus::refusedClaim(Db(), car1, QStringLiteral("x")).message,
             QStringLiteral("对不起，您输入的车牌号不存在!"));
    QCOMPARE(trips(), 1);
  }

  // Two workstations moving one vehicle at the same moment: whichever goes
  // first, one of them is refused or both agree, and afterwards the vehicle
  // has at most one open trip and one open repair and the status they give.
  void twoDesksMoveOneVehicle_data() {
    QTest::addColumn<int>("race");
    QTest::newRow("first return twice") << 0;
    QTest::newRow("clear return / dispatch") << 1;
    QTest::newRow("clear pick-up / repair") << 2;
    QTest::newRow("first return / delete") << 3;
    QTest::newRow("clear pick-up / dispatch") << 4;
    QTest::newRow("clear return / repair") << 5;
  }
  void twoDesksMoveOneVehicle() {
    QFETCH(int, race);
    const db::Params params = m_db.params();
    for (int round = 0; round < 6; ++round) {
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCSCB")));
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tWXB")));
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tFYMX")));
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01' WHERE AutoID=?"), {car1}));
      const Daily::Outcome t = dispatch.add(Db(), trip(car1, QDate(2024, 3, 1), 1200));
      QVERIFY(t.ok);
      qint64 repairKey = -1;
      if (race != 0 && race != 3) QVERIFY(Trips::recordReturn(Db(), t.key, car1, true, returnAt(2, 130000)).ok);
      if (race == 2 || race == 4) {
        const Daily::Outcome added = repairs.add(Db(), repair(car1, QDate(2024, 3, 3)));
        QVERIFY(added.ok);
        repairKey = added.key;
        QVERIFY(Trips::recordPickup(Db(), repairKey, car1, true, pickupOf(100)).ok);
      }
      std::barrier sync(2);
      Daily::Outcome outcome[2];
      QString openError[2];
      auto work = [&](int i) {
        db::Connection c;
        const bool opened = c.open(params, &openError[i]);
        sync.arrive_and_wait();
        if (!opened) return;
        const QSqlDatabase d = c.db();
        switch (race * 2 + i) {
          case 0: case 1: outcome[i] = Trips::recordReturn(d, t.key, car1, true, returnAt(2, 140000 + i)); break;
          case 2: outcome[i] = Trips::clearReturn(d, t.key, car1); break;
          case 3: outcome[i] = Daily::Store(DailySpecs::dispatch()).add(d, trip(car1, QDate(2024, 3, 5), 1400)); break;
          case 4: outcome[i] = Trips::clearPickup(d, repairKey, car1); break;
          case 5: outcome[i] = Daily::Store(DailySpecs::repairs()).add(d, repair(car1, QDate(2024, 3, 5))); break;
          case 6: outcome[i] = Trips::recordReturn(d, t.key, car1, true, returnAt(2, 140000)); break;
          case 7: outcome[i] = Daily::Store(DailySpecs::dispatch()).remove(d, t.key); break;
          case 8: outcome[i] = Trips::clearPickup(d, repairKey, car1); break;
          case 9: outcome[i] = Daily::Store(DailySpecs::dispatch()).add(d, trip(car1, QDate(2024, 3, 5), 1400)); break;
          case 10: outcome[i] = Trips::clearReturn(d, t.key, car1); break;
          case 11: outcome[i] = Daily::Store(DailySpecs::repairs()).add(d, repair(car1, QDate(2024, 3, 5))); break;
        }
        db::forgetStatements(c.name());
      };
      std::unique_ptr<QThread> a(QThread::create(work, 0));
      std::unique_ptr<QThread> b(QThread::create(work, 1));
      a->start();
      b->start();
      QVERIFY(a->wait(60000) && b->wait(60000));
      QVERIFY2(openError[0].isEmpty() && openError[1].isEmpty(), qPrintable(openError[0] + openError[1]));
      const QString messages = outcome[0].message + QLatin1Char('|') + outcome[1].message;
      switch (race) {
        case 0:  // one return recorded, the other refused
          QCOMPARE(int(outcome[0].ok) + int(outcome[1].ok), 1);
          QVERIFY2(messages.contains(QStringLiteral("已被其他用户收车")), qPrintable(messages));
          break;
        case 1:  // the clear and the dispatch exclude each other
        case 2:  // the clear and the new repair likewise
        case 4:  // a trip and a repair never open at once: one of them
        case 5:
          QVERIFY2(int(outcome[0].ok) + int(outcome[1].ok) == 1, qPrintable(messages));
          break;
        case 3:  // the return then the delete, or the delete and the return refused
          QVERIFY2(outcome[1].ok, qPrintable(messages));
          break;
      }
      QVERIFY2(!messages.contains(QStringLiteral("错误")) && !messages.contains(QStringLiteral("失败")),
               qPrintable(messages));
      const int trips = openTrips(car1);
      const int repairsOpen = openRepairs(car1);
      QVERIFY(trips + repairsOpen <= 1);
      QCOMPARE(status(car1), trips ? QStringLiteral("02") : repairsOpen ? QStringLiteral("03") : QStringLiteral("01"));
    }
  }

  // The use sheet rendered to PDF for the saved trip, read back.
  void useSheetPdf() {
    // A reason and a department: the sheet prints their names, not their codes.
    QVERIFY(Fixture::addBase(QStringLiteral("17"), QStringLiteral("0007"), QStringLiteral("接待外宾")));
    Daily::Record r = trip(car1, QDate(2024, 3, 15), 1234.5);
    for (auto& v : r.values) {
      if (v.first == QLatin1String("cCCYY")) v.second = QStringLiteral("0007");
      if (v.first == QLatin1String("cDCode")) v.second = QStringLiteral("0001");
    }
    const Daily::Outcome o = dispatch.add(Db(), r);
    QVERIFY(o.ok);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    bool exported = false;
    Modal::setHook([&](QDialog* d) -> int {
      auto* p = qobject_cast<TFrmPrint*>(d);
      if (!p) return QDialog::Rejected;
      exported = p->exportPdf(pdf);
      return QDialog::Accepted;
    });
    TestSession().UseUnitName = QStringLiteral("蓝鹊公司");
    QVERIFY2(UseSheetPrint(o.key), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QVERIFY(exported);
    // The saved trip's own values, the company and the period, uncut.
    const QString text = TestFiles::pdfText(pdf);
    for (const QString& shown : {QStringLiteral("蓝鹊公司"), QStringLiteral("车辆使用登记单"), QStringLiteral("京A001"),
                                 QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("机场"),
                                 QStringLiteral("1234.5"), QStringLiteral("2024-03-15 08:30"),
                                 QStringLiteral("2024-03-15 至"), QStringLiteral("接待外宾"), QStringLiteral("车队")})
      QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" not in: ") + text));
    QVERIFY2(!text.contains(QStringLiteral("0007")), qPrintable(text));
  }

 private:
  bool UseSheetPrint(qint64 key);
};

#include "operations/usesheet.h"
bool TestTrips::UseSheetPrint(qint64 key) {
  return UseSheet::print(TestSession(), key, UseSheet::Margin::Dispatch, nullptr);
}

QTEST_MAIN(TestTrips)
#include "tst_trips_db.moc"
