// Report form benchmark: the refuelling report (车辆加油记录表) over 100,000
// records on SQLite, and on PostgreSQL when CARROW_TEST_PGPORT names a server,
// through the real form: 统计 (query and grid fill with its footer), a grid
// column filter, 打印 up to the preview's first page, and 导出 to .xlsx,
// each beside the raw engine's time for the same statement (every row
// stepped and every value read).
// 统计 is the median of five clicks, each after a run of the floor (wall
// time and the thread's CPU time of both).
// Targets: grid <= 1.3x the floor (the 300 ms once set beside it is below
// the floor itself at 100,000 rows on SQLite, so the ratio is the target);
// column filter <= 100 ms; first preview page <= 1 s; export <= 3 s.
//
//   bench_reports [rows]
//   CARROW_BENCH_SKIP_SQLITE=1: the PostgreSQL part alone.
//   CARROW_BENCH_CLICKS=n: n clicks of 统计 instead of five (for a profile).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "reports/export/exportdialog.h"
#include "reports/frmprint.h"
#include "reports/reportforms.h"
#include "benchsupport.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace {

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The floor: the same statement through the engine's C API (Bench::Floor),
// every value of every row read; the median of three runs.
double raw(Bench::Floor& floor, const db::Stmt& st, qint64* rows = nullptr) {
  const Bench::FloorRun r = floor.median(st, 3);
  if (!r.ok) std::printf("floor failed: %s\n", qPrintable(r.error));
  if (rows) *rows = r.rows;
  return r.ok ? r.ms : -1;
}

bool fill(const QSqlDatabase& d, int rows) {
  db::Transaction tr(d);
  for (int i = 0; i < 5; ++i)
    if (!db::exec(d, QStringLiteral("INSERT INTO tUnit (cCode,cName,cLB) VALUES (?,?,'01')"),
                  {QStringLiteral("U%1").arg(i), QStringLiteral("加油站%1").arg(i)}))
      return false;
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('08','Y1','92号'),('08','Y2','95号')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05','P1','东风'),('01','D1','车队')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cPPM,cDepCode,cStatus) VALUES (?,'P1','D1','01')"));
  for (int i = 0; i < 500; ++i) {
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    if (!car.exec()) return false;
  }
  QSqlQuery ins(d);
  ins.prepare(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,"
                             "dSCYL,dSCXC,dSCYH,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
  const QVariant day = dates::param(QDate(2024, 5, 3));
  for (int i = 0; i < rows; ++i) {
    ins.addBindValue(i % 500 + 1);
    ins.addBindValue(day);
    ins.addBindValue(i % 2 ? QStringLiteral("Y1") : QStringLiteral("Y2"));
    ins.addBindValue(40.0 + i % 10);
    ins.addBindValue(7.5);
    ins.addBindValue((40.0 + i % 10) * 7.5);
    ins.addBindValue(QStringLiteral("张三"));
    ins.addBindValue(QStringLiteral("U%1").arg(i % 5));
    ins.addBindValue(10000.0 + i);
    ins.addBindValue(9800.0 + i);
    ins.addBindValue(38.0);
    ins.addBindValue(200.0);
    ins.addBindValue(19.0);
    ins.addBindValue(QStringLiteral("备注%1").arg(i));
    if (!ins.exec()) return false;
  }
  return tr.commit();
}

void run(const char* engine, const db::Params& p, const QString& dirPath, int rows) {
  TDM dm;
  QString error;
  if (!dm.adoCon.open(p, &error)) {
    std::printf("%s: cannot open: %s\n", engine, qPrintable(error));
    return;
  }
  Session session = NewSession(dm);
  session.CurUserCode = QStringLiteral("Admin");
  const QSqlDatabase d = dm.adoCon.db();
  if (!fill(d, rows)) {
    std::printf("%s: cannot fill the records\n", engine);
    return;
  }
  for (const char* table : {"tJYB", "tCar", "tUnit", "tBase"})
    db::exec(d, QStringLiteral("ANALYZE ") + QLatin1String(table));
  const QDir dir(dirPath);
  Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
  double firstPage = -1;
  Modal::setHook([](QDialog*) { return int(QDialog::Accepted); });
  ExportDialog::setChooser([dir](QWidget*) { return dir.filePath(QStringLiteral("out.xlsx")); });
  Dlg::clearShown();

  TfrmJYQuery form(session);
  form.show();  // the first query at showing warms the caches
  QApplication::processEvents();

  const db::Stmt where = form.conditions();
  const db::Stmt screen{QueryReports::screenSql(form.def(), where.sql), where.binds};
  qint64 n = 0;
  Bench::Floor floor(p);  // the parameters: the connection may not keep the password it logged in with
  if (!floor.isOpen()) {
    std::printf("%s: no floor: %s\n", engine, qPrintable(floor.error()));
    return;
  }
  // 统计 and the floor interleaved, each run timed in wall and CPU time.
  QList<double> gridMs, gridCpu, floorMs, floorCpu;
  QElapsedTimer t;
  const int clicks = qEnvironmentVariableIsSet("CARROW_BENCH_CLICKS") ? qEnvironmentVariableIntValue("CARROW_BENCH_CLICKS") : 5;
  for (int i = 0; i < clicks; ++i) {
    double cpu = cpuMs();
    const Bench::FloorRun r = floor.run(screen);
    floorCpu << cpuMs() - cpu;
    if (!r.ok) std::printf("floor failed: %s\n", qPrintable(r.error));
    floorMs << r.ms;
    n = r.rows;
    cpu = cpuMs();
    t.restart();
    form.ToolButton4Click();
    gridMs << ms(t);
    gridCpu << cpuMs() - cpu;
  }
  const double grid = Bench::median(gridMs), rawScreen = Bench::median(floorMs);
  const double gridC = Bench::median(gridCpu), rawC = Bench::median(floorCpu);
  const int gridRows = form.shownRows();

  t.restart();
  GridFilter::Filter station;
  station.add({QStringLiteral("cUName"), GridFilter::Op::Equal, {QStringLiteral("加油站3")}});
  form.setColumnFilter(QStringLiteral("cUName"), station);
  const double filter = ms(t);
  const int filtered = form.shownRows();
  form.clearColumnFilters();

  const db::Stmt print = *form.printStatement(false);
  const double rawPrint = raw(floor, print);
  t.restart();
  form.ToolButton5Click();
  firstPage = ms(t);

  const db::Stmt exportSt = *form.printStatement(true);
  const double rawExport = raw(floor, exportSt);
  t.restart();
  form.ToolButton6Click();
  const double exportMs = ms(t);
  const QStringList shown = Dlg::shownTexts();

  std::printf("refuelling report, %lld records (%s), grid %d rows\n", static_cast<long long>(n), engine, gridRows);
  std::printf("%-34s %10s %10s %8s %10s\n", "step", "form ms", "floor ms", "ratio", "target");
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "query and grid fill (统计)", grid, rawScreen, grid / rawScreen,
              "<=1.3x");
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "  the same, thread CPU", gridC, rawC, gridC / rawC, "<=1.3x");
  std::printf("%-34s %10.1f %10s %8s %10s   (%d rows kept)\n", "grid column filter", filter, "-", "-", "<=100",
              filtered);
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "print preview, first page (打印)", firstPage, rawPrint,
              firstPage / rawPrint, "<=1000");
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "export .xlsx (导出)", exportMs, rawExport, exportMs / rawExport,
              "<=3000");
  std::printf("messages: %s\n", qPrintable(shown.join(QStringLiteral(" / "))));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QDir(dir.path()).mkpath(QStringLiteral("rpt"));
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/rpt/车辆加油记录表.rmf"),
              dir.filePath(QStringLiteral("rpt/车辆加油记录表.rmf")));
  if (!qEnvironmentVariableIsSet("CARROW_BENCH_SKIP_SQLITE")) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
    db::Params p;
    if (!Bench::installedSqlite(file, &p)) return 1;
    run("SQLite", p, dir.path(), rows);
  }
  Bench::PgServer server;
  QString name;
  db::Params pg;
  if (!Bench::PgServer::installedFromEnv("bench_reports", &server, &name, &pg)) return 0;
  run("PostgreSQL", pg, dir.path(), rows);
  server.drop(name);
  return 0;
}
