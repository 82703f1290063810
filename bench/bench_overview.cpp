// Fleet overview benchmark: 2,000 vehicles. One refresh of the status
// board's 全部 tab; the expiry reminder's tabs over 100,000 records of each
// kind (insurance, inspections, fees, licence reviews, maintenance); the
// vehicle archive's record tabs for a vehicle with 10,000 records in each.
// Each against the floor (Bench::Floor): the BEST statement for the same
// result, written here by hand with the indexes it needs, through the
// engine's C API, prepared once, every row stepped and every value read (the
// board's floor is its own statement). SQLite always; PostgreSQL when
// CARROW_TEST_PGPORT names a server.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMap>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "benchsupport.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dialect.h"
#include "database/sql.h"
#include "masterdata/frmcar.h"
#include "masterdata/recordtabs.h"
#include "operations/cardstatusstore.h"
#include "operations/frmcardstatus.h"
#include "operations/frmmrtx.h"
#include "operations/reminderstore.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/spinedit.h"
#include "widgets/vehiclelistpanel.h"

namespace {

constexpr int kVehicles = 2000;
constexpr int kPerKind = 100000;
constexpr int kBigVehicleRecords = 10000;
constexpr int kRuns = 7;
const QDate kToday(2024, 6, 15);

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double median(QList<double> v) { return Bench::median(std::move(v)); }

void report(const char* engine, const char* what, const QList<double>& ours, const QList<double>& floor, int rows,
            const char* target) {
  std::printf("%-10s %-34s %8.2f ms  floor %8.2f ms  %5.2fx  (%d rows)  %s\n", engine, what, median(ours), median(floor),
              median(ours) / std::max(0.001, median(floor)), rows, target);
}

// ---- data --------------------------------------------------------------------

bool populate(const QSqlDatabase& d, qint64* bigVehicle) {
  const bool pg = db::engineOf(d) == db::Engine::PostgreSQL;
  // n(i) = 1 .. count; the date i days (mod span) after 2020-01-01.
  const auto series = [](int count) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) ").arg(count);
  };
  const auto day = [pg](const QString& offset) {
    return pg ? QStringLiteral("(TIMESTAMP '2020-01-01 00:00:00' + (%1) * INTERVAL '1 day')").arg(offset)
              : QStringLiteral("datetime('2020-01-01 00:00:00', '+' || (%1) || ' days')").arg(offset);
  };
  const QStringList steps = {
      series(kVehicles) +
          QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus,cPPM,dBYJGLC,iDays,dInit) SELECT i,'粤B' || (10000+i),"
                         "'0' || (1 + i % 4),'01',5000,90,i*10 FROM n"),
      series(kVehicles) + QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) SELECT 'D' || i,'司机' || i,'SJ' FROM n"),
      series(kPerKind) + QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dtCBDate,dMoney,cLB) SELECT 1 + i % %1,%2,%3,"
                                        "i % 997,'01' FROM n").arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dtNext,dMoney) SELECT 1 + i % %1,%2,%3,"
                                        "i % 991 FROM n").arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) SELECT 1 + i % %1,%2,"
                                        "'F8',i % 983,CASE WHEN i % 5=0 THEN '一次付' ELSE '周期付' END,1 + i % 12 FROM n")
                                         .arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate) SELECT 'D' || (1 + i % %1),%2,%3 FROM n")
                             .arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC,cLB) SELECT 1 + i % %1,%2,i % 977,"
                                        "i,'01' FROM n").arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dDQLC,dMoney,dQuantity) SELECT 1 + i % %1,%2,"
                                        "i * 3,100,20 FROM n").arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,iKF,dMoney) SELECT 1 + i % %1,%2,"
                                        "'D' || (1 + i % %1),i % 6,i % 500 FROM n").arg(kVehicles).arg(day("i % 1600")),
  };
  for (const QString& s : steps) {
    QString error;
    if (!db::exec(d, s, {}, &error)) {
      std::printf("fill failed: %s\n%s\n", qPrintable(error), qPrintable(s.left(200)));
      return false;
    }
  }
  // One more vehicle with 10,000 records of each kind its tabs show.
  *bigVehicle = kVehicles + 1;
  const QString big = QString::number(*bigVehicle);
  const QStringList bigSteps = {
      QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus) VALUES (%1,'粤Z00000','01')").arg(big),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) SELECT %1,%2,'F8',"
                                                  "i % 983,'周期付',3 FROM n").arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) SELECT %1,%2,i % 977,i FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,iKF,dMoney) SELECT %1,%2,'D1',"
                                                  "i % 6,i % 500 FROM n").arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dtNext,dMoney) SELECT %1,%2,%2,i % 991 FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dtCBDate,dMoney) SELECT %1,%2,%2,i % 997 FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cCCYY,cMDD,dCCLC,dtSCDate,dSCLC) "
                                                  "SELECT %1,%2,'D1','01','市区',i * 10,%2,i * 10 + 7 FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,dDQLC) "
                                                  "SELECT %1,%2,'01',20,7.5,150,i * 10 FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cSXYY,cWXLB,cWXXM,dMoney) "
                                                  "SELECT %1,%2,'异响','01','更换刹车片',i % 883 FROM n")
                                       .arg(big, day("i")),
  };
  for (const QString& s : bigSteps) {
    QString error;
    if (!db::exec(d, s, {}, &error)) {
      std::printf("fill failed: %s\n", qPrintable(error));
      return false;
    }
  }
  if (pg) db::exec(d, QStringLiteral("SELECT setval(pg_get_serial_sequence('tcar','autoid'), 5000)"));
  db::exec(d, QStringLiteral("ANALYZE"));
  return true;
}

// ---- measurements ----------------------------------------------------------------

void benchBoard(const char* engine, Session& session, Bench::Floor& floor) {
  auto* board = new TfrmCardStatus(session);
  board->show();
  QApplication::processEvents();
  // A refresh with nothing changed, and one after 20 vehicles (1 %) moved
  // (their icons change: the refresh repaints them).
  for (const bool moved : {false, true}) {
    QList<double> ours, raw;
    for (int r = 0; r < kRuns; ++r) {
      if (moved) {
        db::exec(session.db(), QStringLiteral("UPDATE tCar SET cStatus=CASE WHEN cStatus='01' THEN '02' ELSE '01' END "
                                              "WHERE AutoID % 100 = ?"),
                 {r + 1});
        // The first read after a write does the engine's own tidying
        // (PostgreSQL's hint bits): not timed on either side.
        floor.run(CardStatus::iconsStatement(QString(), {}));
      }
      QElapsedTimer t;
      t.start();
      board->CreateView();
      QApplication::processEvents();
      ours << ms(t);
      {
        const Bench::FloorRun fr = floor.run(CardStatus::iconsStatement(QString(), {}));
        raw << fr.ms;
      }
    }
    report(engine, moved ? "board refresh (全部), 1 % moved" : "board refresh (全部)", ours, raw,
           board->activeView()->count(), "target <= 1.3x");
  }
  delete board;
}

// ---- the best statements --------------------------------------------------------
//
// A reminder tab: the rows whose due date lies in [today - 7, today + days]
// and whose key has no due date on a later day, found through an index on
// the due date (the window, in listed order) and one on (key, due date) (no
// later day). Bounds are bound values.
struct BestDue {
  const char* view;
  const char* table;
  const char* key;
  const char* due;      // over the table's columns (the view has the same names)
  const char* extra;    // on the listed rows
};

BestDue bestDue(Reminder::Tab tab, bool pg) {
  using T = Reminder::Tab;
  switch (tab) {
    case T::Insurance: return {"vBXB", "tBXB", "iCarID", "dtCBDate", ""};
    case T::Inspection: return {"vNJB", "tNJB", "iCarID", "dtNext", ""};
    case T::Licence: return {"vrptNSB", "tNSB", "cCode", "dtYXDate", ""};
    case T::Fee:
      return {"vGFB", "tGFB", "iCarID",
              pg ? "(add_months(dtDate,COALESCE(iJFZQ,0))-INTERVAL '1 day')"
                 : "datetime(add_months(dtDate,COALESCE(iJFZQ,0)),'-1 day')",
              " AND v.cJFFS='周期付'"};
    case T::Maintenance: break;
  }
  return {};
}

// The indexes the best statements read (created when missing).
QStringList bestIndexes(bool pg) {
  QStringList out = {
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_bxb_car_due ON tBXB (iCarID,dtCBDate)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_bxb_due_car ON tBXB (dtCBDate,iCarID)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_njb_car_due ON tNJB (iCarID,dtNext)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_njb_due_car ON tNJB (dtNext,iCarID)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_nsb_drv_due ON tNSB (cCode,dtYXDate)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_nsb_due_drv ON tNSB (dtYXDate,cCode)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_jyb_car_reading ON tJYB (iCarID,dDQLC)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_cscb_car_back ON tCSCB (iCarID,dSCLC)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_cscb_car_out ON tCSCB (iCarID,dCCLC)"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS bx_byb_car_date ON tBYB (iCarID,dtDate)"),
  };
  const QString fee = QString::fromUtf8(bestDue(Reminder::Tab::Fee, pg).due);
  out << QStringLiteral("CREATE INDEX IF NOT EXISTS bx_gfb_car_due ON tGFB (iCarID,(%1))").arg(fee)
      << QStringLiteral("CREATE INDEX IF NOT EXISTS bx_gfb_due_car ON tGFB ((%1),iCarID)").arg(fee);
  return out;
}

db::Stmt bestDueStatement(Reminder::Tab tab, bool pg, int days, const QDate& today) {
  const BestDue b = bestDue(tab, pg);
  const QString due = QString::fromUtf8(b.due);
  const auto on = [&](const char* alias) {
    QString e = due;
    for (const char* c : {"dtCBDate", "dtNext", "dtYXDate", "dtDate", "iJFZQ"})
      e.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(c))),
                QLatin1String(alias) + QLatin1String(c));
    return e;
  };
  const QString nextDay = pg ? QStringLiteral("CAST(%1 AS date)+1").arg(on("v."))
                             : QStringLiteral("datetime(date(%1),'+1 day')").arg(on("v."));
  const QString param = pg ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?");
  db::Stmt st;
  st.sql = QStringLiteral("SELECT v.* FROM %1 v WHERE %2>=%7 AND %2<%7 AND v.%3 IS NOT NULL%4 AND NOT EXISTS "
                          "(SELECT 1 FROM %5 x WHERE x.%3=v.%3 AND %6>=%8) ORDER BY %2,v.%3,v.AutoID")
               .arg(QLatin1String(b.view), on("v."), QLatin1String(b.key), QString::fromUtf8(b.extra),
                    QLatin1String(b.table), on("x."), param, nextDay);
  st.binds = {today.addDays(-7).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
              today.addDays(days + 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))};
  return st;
}

// Maintenance by period: per plate the latest maintenance date plus the
// vehicle's period less a day; the window is a range on the maintenance date
// (moved back by the period), the later day a range on (vehicle, date).
db::Stmt bestPeriodStatement(bool pg, int days, const QDate& today) {
  if (pg) {
    // PostgreSQL: one grouping of each plate's latest due day, joined back
    // (a hash join), beats probing per listed row there.
    const QString due = QStringLiteral("(%1\"保养日期\"+(%1\"保养周期(天)\"-1)*INTERVAL '1 day')");
    db::Stmt st;
    st.sql = QStringLiteral("SELECT v.* FROM vrptBYTX v JOIN (SELECT \"车牌号\" AS k,MAX(CAST(%1 AS date)) AS d "
                            "FROM vrptBYTX GROUP BY \"车牌号\") m ON m.k=v.\"车牌号\" AND m.d=CAST(%2 AS date) "
                            "WHERE %2>=CAST(? AS timestamp) AND %2<CAST(? AS timestamp) ORDER BY %2,v.\"车牌号\",v.AutoID")
                 .arg(due.arg(QString()), due.arg(QStringLiteral("v.")));
    st.binds = {today.addDays(-7).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                today.addDays(days + 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))};
    return st;
  }
  const QString due = pg ? QStringLiteral("(v.\"保养日期\"+(v.\"保养周期(天)\"-1)*INTERVAL '1 day')")
                         : QStringLiteral("datetime(v.\"保养日期\",(v.\"保养周期(天)\"-1)||' days')");
  const QString back = pg ? QStringLiteral("CAST(? AS timestamp)-(v.\"保养周期(天)\"-1)*INTERVAL '1 day'")
                          : QStringLiteral("datetime(?,(1-v.\"保养周期(天)\")||' days')");
  const QString later = pg ? QStringLiteral("CAST(%1 AS date)+1-(c2.iDays-1)*INTERVAL '1 day'").arg(due)
                           : QStringLiteral("datetime(date(%1),'+1 day',(1-c2.iDays)||' days')").arg(due);
  db::Stmt st;
  st.sql = QStringLiteral("SELECT v.* FROM vrptBYTX v WHERE v.\"保养日期\">=%1 AND v.\"保养日期\"<%1 AND "
                          "NOT EXISTS (SELECT 1 FROM tCar c2 JOIN tBYB x ON x.iCarID=c2.AutoID WHERE "
                          "c2.cCode=v.\"车牌号\" AND c2.iDays>0 AND x.dtDate>=%2) ORDER BY %3,v.\"车牌号\",v.AutoID")
               .arg(back, later, due);
  st.binds = {today.addDays(-7).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
              today.addDays(days + 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))};
  return st;
}

// Maintenance by mileage: each vehicle's readings once (the greatest through
// the (vehicle, reading) indexes), its latest maintenance through (vehicle, date).
db::Stmt bestMileageStatement(bool pg) {
  const QString greatest =
      pg ? QStringLiteral("COALESCE(GREATEST(c.dInit,(SELECT MAX(j.dDQLC) FROM tJYB j WHERE j.iCarID=c.AutoID),"
                          "(SELECT MAX(t.dSCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),"
                          "(SELECT MAX(t.dCCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID)),0)")
         : QStringLiteral("MAX(COALESCE(c.dInit,0),COALESCE((SELECT MAX(j.dDQLC) FROM tJYB j WHERE j.iCarID=c.AutoID),0),"
                          "COALESCE((SELECT MAX(t.dSCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),0),"
                          "COALESCE((SELECT MAX(t.dCCLC) FROM tCSCB t WHERE t.iCarID=c.AutoID),0))");
  db::Stmt st;
  st.sql = QStringLiteral("SELECT c.cCode,r.dtDate,b.cName,r.dMoney,r.dBYLC,c.dBYJGLC,c.m,r.cHandler,u.cName,r.cBYXM,"
                          "r.cMemo,r.AutoID FROM (SELECT c.AutoID,c.cCode,c.dBYJGLC,%1 AS m FROM tCar c "
                          "WHERE c.dBYJGLC>0 LIMIT -1) c "
                          "JOIN tBYB r ON r.AutoID=(SELECT x.AutoID FROM tBYB x WHERE x.iCarID=c.AutoID "
                          "ORDER BY x.dtDate IS NULL,x.dtDate DESC,x.dBYLC IS NULL,x.dBYLC DESC,x.AutoID DESC LIMIT 1) "
                          "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
                          "WHERE r.dBYLC+c.dBYJGLC<=c.m ORDER BY c.cCode,r.AutoID")
               .arg(greatest);
  if (pg) {
    // PostgreSQL: each vehicle's latest maintenance in a lateral subquery
    // (its records through (vehicle, date), once per vehicle); joined on the
    // key of a scalar subquery instead, the planner hashes every maintenance
    // record and runs the subquery twice per vehicle.
    st.sql = QStringLiteral("SELECT c.cCode,r.dtDate,b.cName,r.dMoney,r.dBYLC,c.dBYJGLC,c.m,r.cHandler,u.cName,r.cBYXM,"
                            "r.cMemo,r.AutoID FROM (SELECT c.AutoID,c.cCode,c.dBYJGLC,%1 AS m FROM tCar c "
                            "WHERE c.dBYJGLC>0 OFFSET 0) c "
                            "CROSS JOIN LATERAL (SELECT x.dtDate,x.dMoney,x.dBYLC,x.cHandler,x.cBYXM,x.cMemo,x.AutoID,"
                            "x.cLB,x.cDWBH FROM tBYB x WHERE x.iCarID=c.AutoID ORDER BY x.dtDate DESC NULLS LAST,"
                            "x.dBYLC DESC NULLS LAST,x.AutoID DESC LIMIT 1) r "
                            "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
                            "WHERE r.dBYLC+c.dBYJGLC<=c.m ORDER BY c.cCode,r.AutoID")
                 .arg(greatest);
    return st;
  }
  // SQLite: the readings taken where they are compared and listed (the
  // planner evaluates the covering-index MAX lookups cheaply), the latest
  // maintenance in the (vehicle, date, reading) index's order.
  st.sql = QStringLiteral("SELECT c.cCode,r.dtDate,b.cName,r.dMoney,r.dBYLC,c.dBYJGLC,%1,r.cHandler,u.cName,r.cBYXM,"
                          "r.cMemo,r.AutoID FROM tCar c "
                          "JOIN tBYB r ON r.AutoID=(SELECT x.AutoID FROM tBYB x WHERE x.iCarID=c.AutoID "
                          "ORDER BY x.dtDate DESC,x.dBYLC DESC,x.AutoID DESC LIMIT 1) "
                          "LEFT JOIN tBase b ON b.cCCode='10' AND b.cCode=r.cLB LEFT JOIN tUnit u ON u.cCode=r.cDWBH "
                          "WHERE c.dBYJGLC>0 AND r.dBYLC+c.dBYJGLC<=%1 ORDER BY c.cCode,c.AutoID")
               .arg(greatest);
  return st;
}

// A record tab: the vehicle's records through (vehicle, date) in date
// order (the view is flattened by both planners); the total row's sums are
// what the floor reads anyway (every value of every row).
db::Stmt bestTabStatement(const RecordTabs::Tab& tab, qint64 car) {
  QStringList cols;
  for (const QString& c : tab.statement.columns) cols << c;
  const QString date = tab.statement.orderBy.value(1);
  return {QStringLiteral("SELECT %1 FROM %2 WHERE iCarID=? ORDER BY %3,AutoID")
              .arg(cols.join(QLatin1Char(',')), tab.statement.view, date),
          {car}};
}

void benchReminder(const char* engine, Session& session, Bench::Floor& floor) {
  Clock::set(QDateTime(kToday, QTime(9, 0)));
  const bool pg = db::engineOf(session.db()) == db::Engine::PostgreSQL;
  TfrmMRTX f(session);
  f.show();
  QApplication::processEvents();
  auto* pages = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
  using T = Reminder::Tab;
  const struct {
    T tab;
    const char* sheet;
    const char* name;
  } tabs[] = {{T::Licence, "TabSheet5", "reminder licence (30 days)"},
              {T::Inspection, "TabSheet2", "reminder inspection (30 days)"},
              {T::Fee, "TabSheet3", "reminder fee (30 days)"},
              {T::Insurance, "TabSheet1", "reminder insurance (30 days)"},
              {T::Maintenance, "TabSheet4", "reminder maintenance by mileage"}};
  for (const auto& t : tabs) {
    pages->setCurrentWidget(pages->findChild<QWidget*>(QLatin1String(t.sheet)));
    f.daysBox(t.tab)->setText(QStringLiteral("30"));
    QList<double> ours, raw;
    for (int r = 0; r < kRuns; ++r) {
      QElapsedTimer e;
      e.start();
      f.LoadActiveTab();
      ours << ms(e);
      const db::Stmt st = t.tab == T::Maintenance ? bestMileageStatement(pg) : bestDueStatement(t.tab, pg, 30, kToday);
      const Bench::FloorRun fr = floor.run(st);
      if (!fr.ok) std::printf("best failed: %s\n", qPrintable(fr.error));
      if (fr.rows != f.model(t.tab)->rowCount()) std::printf("  rows differ: best %lld, form %d\n", fr.rows, f.model(t.tab)->rowCount());
      raw << fr.ms;
    }
    report(engine, t.name, ours, raw, f.model(t.tab)->rowCount(), "target <= 1.3x best");
  }
  // Maintenance by period.
  auto* mode = f.findChild<QComboBox*>(QStringLiteral("rzcmbXSFS"));
  mode->setCurrentIndex(1);
  f.rzcmbXSFSClick();
  QList<double> ours, raw;
  for (int r = 0; r < kRuns; ++r) {
    QElapsedTimer e;
    e.start();
    f.LoadActiveTab();
    ours << ms(e);
    const Bench::FloorRun fr = floor.run(bestPeriodStatement(pg, 30, kToday));
    if (!fr.ok) std::printf("best failed: %s\n", qPrintable(fr.error));
    if (fr.rows != f.model(T::Maintenance)->rowCount())
      std::printf("  rows differ: best %lld, form %d\n", fr.rows, f.model(T::Maintenance)->rowCount());
    raw << fr.ms;
  }
  report(engine, "reminder maintenance by period", ours, raw, f.model(T::Maintenance)->rowCount(), "target <= 1.3x best");
  Clock::set({});
}

// CARROW_BENCH_PAINTS=1: which widgets one tab switch paints (class, object
// name and how often), to see that the switch repaints its page alone, and
// the time from each widget's paint event to the next one's (roughly what
// painting it cost, its share of the painting pass included).
class PaintCensus : public QObject {
 public:
  QMap<QString, int> painted;
  QMap<QString, double> spent;
  void finish() { lap(); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      lap();
      last_ = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(':') + o->objectName() +
              (o->parent() ? QLatin1String(" in ") + o->parent()->objectName() : QString());
      ++painted[last_];
    }
    return false;
  }

 private:
  void lap() {
    if (!last_.isEmpty()) spent[last_] += clock_.nsecsElapsed() / 1e6;
    last_.clear();
    clock_.start();
  }
  QString last_;
  QElapsedTimer clock_;
};

// The process's CPU time in ms: what the machine's other work does not add
// to (the painter's helper threads included; a PostgreSQL server's own time
// is in neither column).
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Switches from the first page to each record tab of the vehicle shown,
// kRuns times, against the floor over the same vehicle's records.
void switchTabs(const char* engine, const char* label, TfrmCar& f, Bench::Floor& floor, qint64 vehicle,
                Session& session) {
  auto* tabs = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
  const QList<RecordTabs::Tab>& defs = RecordTabs::vehicleTabs();
  for (int i = 0; i < defs.size(); ++i) {
    const RecordTabs::Tab& tab = defs.at(i);
    // Only tabs whose view exists.
    if (!db::exec(session.db(), QStringLiteral("SELECT * FROM ") + tab.statement.view + QStringLiteral(" WHERE 1=0")))
      continue;
    QList<double> ours, raw, reads, oursCpu, rawCpu;
    int rows = 0;
    for (int r = 0; r < kRuns; ++r) {
      tabs->setCurrentIndex(0);
      QApplication::processEvents();
      QElapsedTimer e;
      const double cpu0 = cpuMs();
      CALLGRIND_TOGGLE_COLLECT;
      e.start();
      tabs->setCurrentIndex(3 + i);
      reads << ms(e);  // the tab's rows read (the switch's own work)
      QApplication::processEvents();
      ours << ms(e);
      CALLGRIND_TOGGLE_COLLECT;
      oursCpu << cpuMs() - cpu0;
      {
        const double cpu1 = cpuMs();
        const Bench::FloorRun fr = floor.run(bestTabStatement(tab, vehicle));
        rawCpu << cpuMs() - cpu1;
        if (!fr.ok) std::printf("best failed: %s\n", qPrintable(fr.error));
        raw << fr.ms;
        rows = int(fr.rows) + 1;  // and the total row
      }
    }
    const QByteArray name = (label + tab.grid + " (" + tab.statement.view + ")").toUtf8();
    report(engine, name.constData(), ours, raw, rows, "target <= 1.3x");
    if (qEnvironmentVariableIsSet("CARROW_BENCH_PAINTS")) {
      tabs->setCurrentIndex(0);  // as the runs above: the switch back is not painted on its own
      QApplication::processEvents();
      PaintCensus census;
      qApp->installEventFilter(&census);
      tabs->setCurrentIndex(3 + i);
      QApplication::processEvents();
      census.finish();
      qApp->removeEventFilter(&census);
      for (auto it = census.painted.constBegin(); it != census.painted.constEnd(); ++it)
        std::printf("             painted %s x%d (%.2f ms)\n", qPrintable(it.key()), it.value(), census.spent.value(it.key()));
    }
    std::printf("%-10s   of which the switch before painting: %.2f ms; cpu %.2f ms, floor's cpu %.2f ms (%.2fx)\n",
                engine, median(reads), median(oursCpu), median(rawCpu),
                median(oursCpu) / std::max(0.001, median(rawCpu)));
    // CARROW_BENCH_GRAB=dir: the form as drawn, one picture per tab.
    if (const QString dir = qEnvironmentVariable("CARROW_BENCH_GRAB"); !dir.isEmpty()) {
      f.findChild<QTableView*>(tab.grid)->selectRow(2);
      QApplication::processEvents();
      f.grab().save(QDir(dir).filePath(label + tab.grid + QStringLiteral(".png")));
    }
  }
}

void showVehicle(TfrmCar& f, qint64 vehicle) {
  auto* panel = f.findChild<VehicleListPanel*>(QStringLiteral("CarPanel"));
  f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->setCurrentIndex(0);
  panel->selectKey(QString::number(vehicle));
  for (int i = 0; i < panel->count(); ++i)
    if (panel->keyAt(i) == QString::number(vehicle)) panel->clickRow(i);
}

// Under valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no:
// the instructions of the timed switches alone, the tabs of the large vehicle
// and the empty ones in two dumps.
void benchTabs(const char* engine, Session& session, Bench::Floor& floor, qint64 bigVehicle) {
  CALLGRIND_START_INSTRUMENTATION;
  // A vehicle without records, for the empty tabs.
  const qint64 bare = bigVehicle + 1;
  db::exec(session.db(), QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus) VALUES (%1,'粤Z00001','01')").arg(bare));
  TfrmCar f(session);
  f.show();
  QApplication::processEvents();
  showVehicle(f, bigVehicle);
  switchTabs(engine, "tab ", f, floor, bigVehicle, session);
  CALLGRIND_DUMP_STATS_AT("record tabs");
  showVehicle(f, bare);
  switchTabs(engine, "empty tab ", f, floor, bare, session);
  CALLGRIND_DUMP_STATS_AT("empty tabs");
}

void run(const char* engine, const db::Params& p) {
  TDM dm;
  QString error;
  if (!dm.adoCon.open(p, &error)) {
    std::printf("%s: cannot connect: %s\n", engine, qPrintable(error));
    return;
  }
  Session session(&dm.adoCon);
  session.CurUserCode = QStringLiteral("Admin");
  QElapsedTimer t;
  t.start();
  qint64 big = 0;
  if (!populate(session.db(), &big)) return;
  std::printf("%-10s filled %d vehicles, %d records of each kind in %.1f s\n", engine, kVehicles, kPerKind,
              t.nsecsElapsed() / 1e9);
  Bench::Floor floor(p);  // the parameters: the connection may not keep the password it logged in with
  if (!floor.isOpen()) {
    std::printf("%s: no floor: %s\n", engine, qPrintable(floor.error()));
    return;
  }
  for (const QString& ix : bestIndexes(db::engineOf(session.db()) == db::Engine::PostgreSQL)) {
    QString ixError;
    if (!db::exec(session.db(), ix, {}, &ixError)) std::printf("index failed: %s\n", qPrintable(ixError));
  }
  db::exec(session.db(), QStringLiteral("ANALYZE"));
  benchBoard(engine, session, floor);
  benchReminder(engine, session, floor);
  benchTabs(engine, session, floor, big);
  dm.adoCon.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
  db::Params sqlite;
  if (!Bench::installedSqlite(file, &sqlite)) return 1;
  // CARROW_BENCH_SKIP_SQLITE=1: the PostgreSQL part alone.
  if (!qEnvironmentVariableIsSet("CARROW_BENCH_SKIP_SQLITE")) run("SQLite", sqlite);

  Bench::PgServer server;
  QString name;
  db::Params pg;
  if (!Bench::PgServer::installedFromEnv("bench_overview", &server, &name, &pg)) return 0;
  run("PostgreSQL", pg);
  server.drop(name);
  return 0;
}
