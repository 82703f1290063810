// Report form benchmark: the refuelling report (车辆加油记录表) over 100,000
// records on SQLite, through the real form: 统计 (query and grid fill with
// its footer), a grid column filter, 打印 up to the preview's first page,
// and 导出 to .xlsx, each beside the raw engine's time for the same
// statement (every row stepped and every value read).
// Targets: grid <= 1.3x raw and <= 300 ms; column filter <= 100 ms; first
// preview page <= 1 s; export <= 3 s.
//
//   bench_reports [rows]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "core/dbinstall.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/dbsetup.h"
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
  const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
  QString error;
  if (!DbSetup::installSqliteFile(file, DbInstall::options(), &error)) {
    std::printf("cannot create the database: %s\n", qPrintable(error));
    return 1;
  }
  TDM dm;
  db::Params p;
  p.sqliteFile = file;
  p.dbName = QStringLiteral("carrow");
  if (!dm.adoCon.open(p, &error)) {
    std::printf("cannot open: %s\n", qPrintable(error));
    return 1;
  }
  Session session = NewSession(dm);
  session.CurUserCode = QStringLiteral("Admin");
  const QSqlDatabase d = dm.adoCon.db();
  if (!fill(d, rows)) {
    std::printf("cannot fill the records\n");
    return 1;
  }
  Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
  double firstPage = -1;
  Modal::setHook([&](QDialog*) { return int(QDialog::Accepted); });
  ExportDialog::setChooser([&](QWidget*) { return dir.filePath(QStringLiteral("out.xlsx")); });

  TfrmJYQuery form(session);
  form.show();  // the first query at showing warms the caches
  QApplication::processEvents();

  const db::Stmt where = form.conditions();
  const db::Stmt screen{QueryReports::screenSql(form.def(), where.sql), where.binds};
  qint64 n = 0;
  Bench::Floor floor(d);
  const double rawScreen = raw(floor, screen, &n);
  QElapsedTimer t;
  t.start();
  form.ToolButton4Click();
  const double grid = ms(t);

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

  std::printf("refuelling report, %lld records (SQLite)\n", static_cast<long long>(n));
  std::printf("%-34s %10s %10s %8s %10s\n", "step", "form ms", "floor ms", "ratio", "target");
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "query and grid fill (统计)", grid, rawScreen, grid / rawScreen,
              "<=1.3x,300");
  std::printf("%-34s %10.1f %10s %8s %10s   (%d rows kept)\n", "grid column filter", filter, "-", "-", "<=100",
              filtered);
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "print preview, first page (打印)", firstPage, rawPrint,
              firstPage / rawPrint, "<=1000");
  std::printf("%-34s %10.1f %10.1f %8.2f %10s\n", "export .xlsx (导出)", exportMs, rawExport, exportMs / rawExport,
              "<=3000");
  std::printf("messages: %s\n", qPrintable(shown.join(QStringLiteral(" / "))));
  return 0;
}
