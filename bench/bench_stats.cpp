// Statistics benchmark: the cost statistics (sp_FYTJ), the monthly report
// (prCarMonth, op 1) and the department statistics (prdepttj, op 1) over
// 1,000,000 ledger rows and 2,000 vehicles (with 200,000 refuellings and
// 200,000 trips for the department report), each beside its floor: the best
// statement for the same figures written by hand here, with the indexes it
// needs named (and created when missing), run through the engine's C API
// (Bench::Floor: sqlite3 / libpq), prepared once, every row stepped and each
// value read. SQLite always; PostgreSQL when CARROW_TEST_PGPORT names a
// server. The planner's statistics are what the program keeps itself (no
// ANALYZE here: the fill's connection closes and a new one opens, as the
// program's do). Target: <= 1.3x the floor. On SQLite the cost statistics
// form too: its 统计 click, the grid filled and painted, beside the same floor.
//
//   bench_stats [ledger rows]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

#include "benchsupport.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "reports/dateedits.h"
#include "reports/reportforms.h"
#include "widgets/dialogs.h"

namespace {

constexpr int kVehicles = 2000;
constexpr int kSideRows = 200000;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Where a run's time goes, load aside: the thread's CPU time, the page
// faults it took (a file read through memory mapping faults its pages in
// once per mapping) and, on SQLite, the connection's page cache hits and
// misses.
struct Counters {
  double cpuMs = 0;
  long faults = 0;
  int hits = 0, misses = 0;
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
}

class Counting {
 public:
  explicit Counting(sqlite3* lite) : lite_(lite) {
    int cur = 0, hi = 0;
    if (lite_) {
      sqlite3_db_status(lite_, SQLITE_DBSTATUS_CACHE_HIT, &cur, &hi, 1);
      sqlite3_db_status(lite_, SQLITE_DBSTATUS_CACHE_MISS, &cur, &hi, 1);
    }
    faults_ = threadFaults();
    cpu_ = threadCpuMs();
  }
  Counters done() const {
    Counters c;
    c.cpuMs = threadCpuMs() - cpu_;
    c.faults = threadFaults() - faults_;
    int hi = 0;
    if (lite_) {
      sqlite3_db_status(lite_, SQLITE_DBSTATUS_CACHE_HIT, &c.hits, &hi, 0);
      sqlite3_db_status(lite_, SQLITE_DBSTATUS_CACHE_MISS, &c.misses, &hi, 0);
    }
    return c;
  }

 private:
  sqlite3* lite_;
  long faults_ = 0;
  double cpu_ = 0;
};

// The median of each counter over runs.
Counters medianOf(const QList<Counters>& runs) {
  QList<double> cpu, faults, hits, misses;
  for (const Counters& c : runs) {
    cpu << c.cpuMs;
    faults << double(c.faults);
    hits << c.hits;
    misses << c.misses;
  }
  return {Bench::median(cpu), long(Bench::median(faults)), int(Bench::median(hits)), int(Bench::median(misses))};
}

bool fill(const QSqlDatabase& d, int ledgerRows) {
  db::Transaction tr(d);
  for (int i = 0; i < 10; ++i)
    if (!db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01',?,?)"),
                  {QStringLiteral("D%1").arg(i), QStringLiteral("部门%1").arg(i)}))
      return false;
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('13','G1','停车费'),('07','T1','轿车')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cDepCode,cLBM,cStatus) VALUES (?,?,'T1','01')"));
  for (int i = 0; i < kVehicles; ++i) {
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.addBindValue(QStringLiteral("D%1").arg(i % 10));
    if (!car.exec()) return false;
  }
  static const char* const kinds[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F8", "F9", "G1"};
  QSqlQuery ins(d);
  ins.prepare(QStringLiteral("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (?,?,?,?,?)"));
  const QDate start(2024, 1, 1);
  for (int i = 0; i < ledgerRows; ++i) {
    ins.addBindValue(i);
    ins.addBindValue(i % kVehicles + 1);
    ins.addBindValue(dates::param(start.addDays(i % 366)));
    ins.addBindValue(QLatin1String(kinds[i % 9]));
    ins.addBindValue(10.0 + (i % 1000) / 100.0);
    if (!ins.exec()) return false;
  }
  QSqlQuery fuel(d);
  fuel.prepare(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney) VALUES (?,?,?,?)"));
  QSqlQuery trip(d);
  trip.prepare(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC,dSCLC) VALUES (?,?,?,?)"));
  for (int i = 0; i < kSideRows; ++i) {
    fuel.addBindValue(i % kVehicles + 1);
    fuel.addBindValue(dates::param(start.addDays(i % 366)));
    fuel.addBindValue(30.0 + i % 20);
    fuel.addBindValue(200.0);
    if (!fuel.exec()) return false;
    trip.addBindValue(i % kVehicles + 1);
    trip.addBindValue(dates::param(start.addDays(i % 366)));
    trip.addBindValue(1000.0 + i);
    trip.addBindValue(i % 7 ? QVariant(1050.0 + i) : QVariant());
    if (!trip.exec()) return false;
  }
  return tr.commit();
}

// ---- The best statements, by hand --------------------------------------------
// Each floor reads the same figures the routine shows (its sums per vehicle
// and kind, per vehicle and month, per department), on SQLite through the
// covering index named with INDEXED BY (the grouping's order, the period
// tested on the index entries, no table page, no sort of the ledger), on
// PostgreSQL as the server does it best here: a parallel scan hashing
// integer keys and plain text and summing integer cents (no spill, no
// numeric adding, no citext comparison per row). None is the program's own
// statement.

// The indexes the floors read (the names and columns the schema gives them).
const char* const kFloorIndexes[] = {
    "CREATE INDEX IF NOT EXISTS ix_tFYMX_iCarID_cFB_dtDate_dMoney ON tFYMX (iCarID,cFB,dtDate,dMoney)",
    "CREATE INDEX IF NOT EXISTS ix_tJYB_iCarID_dtDate_dQuantity ON tJYB (iCarID,dtDate,dQuantity)",
    "CREATE INDEX IF NOT EXISTS ix_tCSCB_iCarID_dtCCDate_dCCLC_dSCLC ON tCSCB (iCarID,dtCCDate,dCCLC,dSCLC)",
};

// The cost statistics: SQLite reads the covering index in its grouping
// order, the period tested on its entries (the date taken out of the index
// search with '+', else the planner skip-scans the index by date and sorts);
// PostgreSQL hashes integer keys and plain text and sums integer cents.
const char* const kCostBest[2] = {
    "SELECT iCarID,cFB,SUM(dMoney) FROM tFYMX INDEXED BY ix_tFYMX_iCarID_cFB_dtDate_dMoney "
    "WHERE +dtDate>=? AND +dtDate<? GROUP BY iCarID,cFB",
    "SELECT iCarID,CAST(cFB AS text),SUM(CAST(dMoney*100 AS bigint)) FROM tFYMX "
    "WHERE dtDate>=? AND dtDate<? GROUP BY 1,2",
};
// The monthly report: every vehicle in plate order with its department and
// the five kinds' sums. SQLite sums each vehicle's rows read in the covering
// index's order; PostgreSQL groups by vehicle, the kind as plain upper-case
// text and whether the row falls in the month, summing integer cents, and
// spreads the few groups per vehicle over the columns.
const char* const kMonthBest[2] = {
    "SELECT c.cCode,d.cName,COALESCE(s.BX,0),COALESCE(s.NJ,0),COALESCE(s.JY,0),COALESCE(s.JYLJ,0),"
    "COALESCE(s.WX,0),COALESCE(s.WXLJ,0),COALESCE(s.YL,0),COALESCE(s.YLLJ,0),c.AutoID FROM tCar c "
    "LEFT JOIN tBase d ON d.cCCode='01' AND d.cCode=c.cDepCode "
    "LEFT JOIN (SELECT iCarID,"
    "SUM(CASE WHEN cFB='F6' THEN dMoney ELSE 0 END) AS BX,"
    "SUM(CASE WHEN cFB='F5' THEN dMoney ELSE 0 END) AS NJ,"
    "SUM(CASE WHEN cFB='F1' AND dtDate>=?1 THEN dMoney ELSE 0 END) AS JY,"
    "SUM(CASE WHEN cFB='F1' THEN dMoney ELSE 0 END) AS JYLJ,"
    "SUM(CASE WHEN cFB='F2' AND dtDate>=?1 THEN dMoney ELSE 0 END) AS WX,"
    "SUM(CASE WHEN cFB='F2' THEN dMoney ELSE 0 END) AS WXLJ,"
    "SUM(CASE WHEN cFB='F8' AND dtDate>=?1 THEN dMoney ELSE 0 END) AS YL,"
    "SUM(CASE WHEN cFB='F8' THEN dMoney ELSE 0 END) AS YLLJ "
    "FROM tFYMX INDEXED BY ix_tFYMX_iCarID_cFB_dtDate_dMoney "
    "WHERE cFB IN ('F1','F2','F5','F6','F8') AND +dtDate>=?2 AND +dtDate<?3 GROUP BY iCarID) s "
    "ON s.iCarID=c.AutoID ORDER BY c.cCode,c.AutoID",
    "SELECT c.cCode,d.cName,COALESCE(s.BX,0)/100.0,COALESCE(s.NJ,0)/100.0,COALESCE(s.JY,0)/100.0,"
    "COALESCE(s.JYLJ,0)/100.0,COALESCE(s.WX,0)/100.0,COALESCE(s.WXLJ,0)/100.0,COALESCE(s.YL,0)/100.0,"
    "COALESCE(s.YLLJ,0)/100.0,c.AutoID FROM tCar c "
    "LEFT JOIN tBase d ON d.cCCode='01' AND d.cCode=c.cDepCode "
    "LEFT JOIN (SELECT iCarID,"
    "SUM(s) FILTER (WHERE k='F6') AS BX,SUM(s) FILTER (WHERE k='F5') AS NJ,"
    "SUM(s) FILTER (WHERE k='F1' AND m) AS JY,SUM(s) FILTER (WHERE k='F1') AS JYLJ,"
    "SUM(s) FILTER (WHERE k='F2' AND m) AS WX,SUM(s) FILTER (WHERE k='F2') AS WXLJ,"
    "SUM(s) FILTER (WHERE k='F8' AND m) AS YL,SUM(s) FILTER (WHERE k='F8') AS YLLJ "
    "FROM (SELECT iCarID,upper(cFB::text) AS k,dtDate>=$1 AS m,SUM(CAST(dMoney*100 AS bigint)) AS s "
    "FROM tFYMX WHERE dtDate>=$2 AND dtDate<$3 GROUP BY 1,2,3) g "
    "WHERE k IN ('F1','F2','F5','F6','F8') GROUP BY iCarID) s "
    "ON s.iCarID=c.AutoID ORDER BY c.cCode,c.AutoID",
};
const char* const kDeptBest[2] = {
    "SELECT COALESCE(d.cName,'') AS Na,SUM(x.SL),SUM(x.GLS),SUM(x.JE) FROM ("
    "SELECT iCarID,SUM(dQuantity) AS SL,0 AS GLS,0 AS JE FROM tJYB INDEXED BY ix_tJYB_iCarID_dtDate_dQuantity "
    "WHERE dtDate>=? AND dtDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0,SUM(CASE WHEN COALESCE(dSCLC,0)=0 THEN 0 ELSE dSCLC-COALESCE(dCCLC,0) END),0 "
    "FROM tCSCB INDEXED BY ix_tCSCB_iCarID_dtCCDate_dCCLC_dSCLC WHERE dtCCDate>=? AND dtCCDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0,0,SUM(dMoney) FROM tFYMX INDEXED BY ix_tFYMX_iCarID_cFB_dtDate_dMoney "
    "WHERE dtDate>=? AND dtDate<? GROUP BY iCarID) x "
    "LEFT JOIN tCar c ON c.AutoID=x.iCarID LEFT JOIN tBase d ON d.cCCode='01' AND d.cCode=c.cDepCode "
    "GROUP BY d.cCode,d.cName ORDER BY Na",
    "SELECT COALESCE(d.cName,'') AS Na,SUM(x.SL)/100.0,SUM(x.GLS)/100.0,SUM(x.JE)/100.0 FROM ("
    "SELECT iCarID,SUM(CAST(dQuantity*100 AS bigint)) AS SL,0 AS GLS,0 AS JE FROM tJYB "
    "WHERE dtDate>=? AND dtDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0,SUM(CAST(CASE WHEN COALESCE(dSCLC,0)=0 THEN 0 ELSE dSCLC-COALESCE(dCCLC,0) END*100 "
    "AS bigint)),0 FROM tCSCB WHERE dtCCDate>=? AND dtCCDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0,0,SUM(CAST(dMoney*100 AS bigint)) FROM tFYMX "
    "WHERE dtDate>=? AND dtDate<? GROUP BY iCarID) x "
    "LEFT JOIN tCar c ON c.AutoID=x.iCarID LEFT JOIN tBase d ON d.cCCode='01' AND d.cCode=c.cDepCode "
    "GROUP BY d.cCode,d.cName ORDER BY Na",
};

const QVariantList kCostBinds{"2024-01-01 00:00:00", "2025-01-01 00:00:00"};
const QVariantList kMonthBinds{"2024-06-01 00:00:00", "2024-01-01 00:00:00", "2024-07-01 00:00:00"};
const QVariantList kDeptBinds{"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2024-01-01 00:00:00",
                              "2025-01-01 00:00:00", "2024-01-01 00:00:00", "2025-01-01 00:00:00"};

struct Figures {
  double cost = 0, month = 0, dept = 0;
  double costAlone = 0;  // the cost statistics run after run, no other connection reading between
  double costAfterReader = 0;  // the same, each run just after another connection read the file
  Counters costCounters, costAloneCounters, costAfterReaderCounters, costFloorCounters;
  double costFloor = 0, monthFloor = 0, deptFloor = 0;
  int costRows = 0, monthRows = 0, deptRows = 0;
  qint64 costFloorRows = 0, monthFloorRows = 0, deptFloorRows = 0;
};

// The routines and their floors, interleaved run by run (one machine state
// for both sides); the median of each.
bool measure(const QSqlDatabase& d, const db::Params& p, int runs, Figures* f) {
  Bench::Floor floor(p);
  if (!floor.isOpen()) {
    std::printf("floor: %s\n", qPrintable(floor.error()));
    return false;
  }
  const int e = p.engine == db::Engine::PostgreSQL ? 1 : 0;
  sqlite3* const lite = db::Dialect::of(d).embeddedHandle(d);
  for (const char* ix : kFloorIndexes)
    if (!floor.exec(ix)) {
      std::printf("floor index: %s\n", qPrintable(floor.error()));
      return false;
    }
  struct Line {
    QString routine;
    QVariantList args;
    db::Stmt best;
    double* ms;
    double* floorMs;
    int* rows;
    qint64* floorRows;
  };
  const QList<Line> lines = {
      {QStringLiteral("sp_FYTJ"), {QString(), "2024-01-01", "2024-12-31", QString()},
       {QString::fromLatin1(kCostBest[e]), kCostBinds}, &f->cost, &f->costFloor, &f->costRows, &f->costFloorRows},
      {QStringLiteral("prCarMonth"), {1, "2024-06-01", "2024-07-01", "2024-01-01", "0", QString()},
       {QString::fromLatin1(kMonthBest[e]), kMonthBinds}, &f->month, &f->monthFloor, &f->monthRows, &f->monthFloorRows},
      {QStringLiteral("prdepttj"), {1, QString(), "2024-01-01", "2024-12-31", QString()},
       {QString::fromLatin1(kDeptBest[e]), kDeptBinds}, &f->dept, &f->deptFloor, &f->deptRows, &f->deptFloorRows},
  };
  for (const Line& l : lines) {
    QList<double> mine, best;
    QList<Counters> mineCounted, bestCounted;
    db::ProcResult r;
    for (int i = 0; i < runs; ++i) {
      QElapsedTimer t;
      const Counting counting(lite);
      t.start();
      if (!db::procedures::call(d, l.routine, l.args, &r)) {
        std::printf("%s failed\n", qPrintable(l.routine));
        return false;
      }
      mine << ms(t);
      mineCounted << counting.done();
      *l.rows = int(r.rows.size());
      const Counting floorCounting(nullptr);
      const Bench::FloorRun b = floor.run(l.best);
      bestCounted << floorCounting.done();
      if (!b.ok) {
        std::printf("floor of %s: %s\n", qPrintable(l.routine), qPrintable(b.error));
        return false;
      }
      best << b.ms;
      *l.floorRows = b.rows;
    }
    *l.ms = Bench::median(mine);
    *l.floorMs = Bench::median(best);
    if (l.ms == &f->cost) {
      f->costCounters = medianOf(mineCounted);
      f->costFloorCounters = medianOf(bestCounted);
    }
  }
  // The cost statistics in pairs: once just after the floor read the file
  // (another desk), once again at once (one desk alone). Both halves of a
  // pair see the same load on the machine, so the two medians compare what
  // the other reader costs the routine and nothing else.
  QList<double> alone, afterReader;
  QList<Counters> aloneCounted, afterReaderCounted;
  db::ProcResult r;
  const db::Stmt costBest = lines.first().best;
  for (int i = 0; i < runs; ++i) {
    if (!floor.run(costBest).ok) return false;
    for (int k = 0; k < 2; ++k) {
      QElapsedTimer t;
      const Counting counting(lite);
      t.start();
      if (!db::procedures::call(d, lines.first().routine, lines.first().args, &r)) return false;
      (k == 0 ? afterReader : alone) << ms(t);
      (k == 0 ? afterReaderCounted : aloneCounted) << counting.done();
    }
  }
  f->costAfterReader = Bench::median(afterReader);
  f->costAfterReaderCounters = medianOf(afterReaderCounted);
  f->costAlone = Bench::median(alone);
  f->costAloneCounters = medianOf(aloneCounted);
  return true;
}

// The cost statistics form over a year: 统计 clicked, the grid filled and
// painted (the window's pending paint done), interleaved with the floor as
// above; the routine's own time in the same runs for the form's share.
struct FormFigures {
  double form = 0, routine = 0, floor = 0;
  double formCpu = 0, routineCpu = 0, floorCpu = 0;  // the thread's CPU time (load aside)
  int rows = 0;
};

bool measureForm(db::Connection& con, const db::Params& p, int runs, FormFigures* out) {
  Bench::Floor floor(p);
  if (!floor.isOpen()) return false;
  Session session(&con);
  session.CurUserCode = QStringLiteral("Admin");
  TfrmFYTJQuery f(session);
  f.resize(1000, 700);
  f.show();
  QApplication::processEvents();
  f.dateEdit(QStringLiteral("rzdtpStart"))->setValue(QDate(2024, 1, 1));
  f.dateEdit(QStringLiteral("rzdtpEnd"))->setValue(QDate(2024, 12, 31));
  QApplication::processEvents();
  const db::Stmt best{QString::fromLatin1(kCostBest[0]), kCostBinds};
  QList<double> form, routine, raw, formCpu, routineCpu, rawCpu;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    double cpu = threadCpuMs();
    t.start();
    f.ToolButton4Click();
    QApplication::processEvents();
    form << ms(t);
    formCpu << threadCpuMs() - cpu;
    out->rows = f.shownRows();
    floor.run(best);  // another desk reading the file between
    db::ProcResult r;
    cpu = threadCpuMs();
    t.restart();
    db::procedures::call(con.db(), QStringLiteral("sp_FYTJwithoutTotal"),
                         {QString(), "2024-01-01", "2024-12-31", QString()}, &r);
    routine << ms(t);
    routineCpu << threadCpuMs() - cpu;
    cpu = threadCpuMs();
    const Bench::FloorRun b = floor.run(best);
    rawCpu << threadCpuMs() - cpu;
    if (!b.ok) return false;
    raw << b.ms;
  }
  out->formCpu = Bench::median(formCpu);
  out->routineCpu = Bench::median(routineCpu);
  out->floorCpu = Bench::median(rawCpu);
  out->form = Bench::median(form);
  out->routine = Bench::median(routine);
  out->floor = Bench::median(raw);
  return true;
}

void print(const char* engine, const Figures& f) {
  std::printf("\n%s\n%-40s %10s %10s %8s %8s %8s\n", engine, "routine", "ms", "best ms", "ratio", "rows",
              "best rows");
  const auto line = [](const char* what, double v, double floor, int rows, qint64 floorRows) {
    std::printf("%-40s %10.1f %10.1f %8.2f %8d %8lld\n", what, v, floor, floor > 0 ? v / floor : 0.0, rows,
                static_cast<long long>(floorRows));
  };
  line("cost statistics (sp_FYTJ, a year)", f.cost, f.costFloor, f.costRows, f.costFloorRows);
  line("  paired: just after another reader", f.costAfterReader, f.costFloor, f.costRows, f.costFloorRows);
  line("  paired: again at once (no reader between)", f.costAlone, f.costFloor, f.costRows, f.costFloorRows);
  line("monthly report (prCarMonth op 1)", f.month, f.monthFloor, f.monthRows, f.monthFloorRows);
  line("department statistics (prdepttj op 1)", f.dept, f.deptFloor, f.deptRows, f.deptFloorRows);
  const auto counted = [](const char* what, const Counters& c) {
    std::printf("  %-38s cpu %7.1f ms, page faults %6ld, cache hits %7d, misses %6d\n", what, c.cpuMs, c.faults,
                c.hits, c.misses);
  };
  counted("cost statistics, another reader between", f.costCounters);
  counted("paired: just after another reader", f.costAfterReaderCounters);
  counted("paired: again at once", f.costAloneCounters);
  counted("its floor", f.costFloorCounters);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  const int ledger = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
  const int runs = 5;
  std::printf("statistics over %d ledger rows, %d vehicles, %d refuellings, %d trips; median of %d runs\n", ledger,
              kVehicles, kSideRows, kSideRows, runs);
  QTemporaryDir dir;
  QString error;
  {
    const QString file = dir.filePath(QStringLiteral("carrow.db"));
    db::Params p;
    if (!Bench::installedSqlite(file, &p)) return 1;
    {
      db::Connection filling;
      if (!filling.open(p, &error) || !fill(filling.db(), ledger)) {
        std::printf("cannot fill the database: %s\n", qPrintable(error));
        return 1;
      }
    }
    db::Connection con;
    Figures f;
    if (!con.open(p, &error) || !measure(con.db(), p, runs, &f)) return 1;
    print("SQLite", f);
    FormFigures form;
    if (!measureForm(con, p, runs, &form)) {
      std::printf("the cost statistics form failed\n");
      return 1;
    }
    std::printf("%-40s %10.1f %10.1f %8.2f %8d\n", "cost statistics form (统计, a year)", form.form, form.floor,
                form.floor > 0 ? form.form / form.floor : 0.0, form.rows);
    std::printf("  %-38s %10.1f\n", "of which the routine (same runs)", form.routine);
    std::printf("  %-38s cpu %7.1f ms, the routine %7.1f ms, the floor %7.1f ms: %.2fx\n", "the form", form.formCpu,
                form.routineCpu, form.floorCpu, form.floorCpu > 0 ? form.formCpu / form.floorCpu : 0.0);
  }
#ifdef CARROW_BENCH_LIBPQ
  const Bench::PgServer server = Bench::PgServer::fromEnv();
  if (server.port == 0) {
    std::printf("\nPostgreSQL: no server named (CARROW_TEST_PGPORT)\n");
    return 0;
  }
  const QString name = QStringLiteral("carrow_bench_stats_%1").arg(QCoreApplication::applicationPid());
  db::Params p;
  if (!server.createInstalled(name, &p, &error)) {
    std::printf("PostgreSQL: %s\n", qPrintable(error));
    return 1;
  }
  {
    db::Connection con;
    if (!con.open(p, &error) || !fill(con.db(), ledger)) {
      std::printf("cannot fill the PostgreSQL database: %s\n", qPrintable(error));
      server.drop(name);
      return 1;
    }
    // What autovacuum's ANALYZE would have done by the time anyone asks.
    db::exec(con.db(), QStringLiteral("ANALYZE"));
    Figures f;
    const bool ok = measure(con.db(), p, runs, &f);
    if (ok) print("PostgreSQL", f);
  }
  server.drop(name);
#endif
  return 0;
}
