// Daily record benchmark: 100,000 maintenance records over 2,000 vehicles.
// Opening the maintenance form to the last record (the first vehicle, as the
// main window opens it; and all vehicles after 全部), and saving one record
// with its ledger row in one transaction, each against the floor (the same
// statements through the engine's C API, Bench::Floor) in the same run. SQLite always; PostgreSQL when
// CARROW_TEST_PGPORT names a server.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

#include "core/configfile.h"
#include "core/costledger.h"
#include "core/dailystore.h"
#include "core/dbinstall.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/dbsetup.h"
#include "database/sql.h"
#include "operations/dailyforms.h"
#include "operations/dailyspecs.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "benchsupport.h"

namespace {

constexpr int kCars = 2000;
constexpr int kRecords = 100000;

void populate(const QSqlDatabase& d) {
  db::Transaction tx(d);
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('10','01','常规保养','cgby')"));
  db::exec(d, QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES ('0001','保养厂','byc','02')"));
  db::exec(d, QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus) VALUES (?,'01')"));
  for (int i = 0; i < kCars; ++i) {
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.exec();
  }
  QSqlQuery rec(d);
  rec.prepare(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo) "
                             "VALUES (?,?,'01','\\换机油',?,?,'张三','0001','')"));
  for (int i = 0; i < kRecords; ++i) {
    rec.addBindValue(1 + i % kCars);
    rec.addBindValue(dates::param(QDate(2020, 1, 1).addDays(i / kCars)));
    rec.addBindValue(100.0 + i % 50);
    rec.addBindValue(1000.0 + i);
    rec.exec();
  }
  db::exec(d, QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                             "SELECT AutoID,dtDate,'F3',dMoney,iCarID,'','0001' FROM tBYB"));
  tx.commit();
}

// The floor of one opening: the form's two statements (the vehicle list and
// the grid's records, whose total row the grid adds while reading them) each
// through the engine's C API, every row stepped and read.
double floorOpen(Bench::Floor& floor, const QSqlDatabase& d, const QString& selected) {
  const Bench::FloorRun list = floor.run(QStringLiteral("SELECT AutoID,cCode FROM tCar ORDER BY cCode,AutoID"));
  const Bench::FloorRun grid = floor.run(Daily::Store(DailySpecs::maintenance()).gridRecords(d, selected));
  if (!list.ok || !grid.ok) std::printf("  floor failed: %s%s\n", qPrintable(list.error), qPrintable(grid.error));
  return list.ms + grid.ms;
}

double formOpen(Session& s, bool all) {
  QElapsedTimer t;
  t.start();
  TfrmBYGL f(s);
  f.show();
  if (all) {
    t.restart();
    f.ToolButton10Click();
  }
  const double ms = t.nsecsElapsed() / 1e6;
  if (f.shownKey() < 0) std::printf("  (no record shown!)\n");
  return ms;
}

// The thread's CPU time in ms (what a loaded machine's other work does not
// add to).
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The form's open painted: shown and drawn once (the grid's rows drawn and
// its columns fitted).
double formOpenPainted(Session& s) {
  QElapsedTimer t;
  t.start();
  TfrmBYGL f(s);
  f.show();
  f.grab();
  return t.nsecsElapsed() / 1e6;
}

// The same rows in a bare QTableView: the grid's statement read through
// QSqlQuery into a QStandardItemModel (each value's text), the view shown
// at the form grid's size with its columns fitted and drawn once.
double bareOpenPainted(const QSqlDatabase& d, const db::Stmt& st, const QStringList& fields, const QSize& size) {
  QElapsedTimer t;
  t.start();
  QStandardItemModel model;
  QSqlQuery q(d);
  q.setForwardOnly(true);
  db::run(q, st.sql, st.binds);
  QList<int> at;
  for (const QString& f : fields) at << q.record().indexOf(f);
  while (q.next()) {
    QList<QStandardItem*> row;
    for (int c : at) row << new QStandardItem(c >= 0 ? q.value(c).toString() : QString());
    model.appendRow(row);
  }
  QTableView v;
  v.setModel(&model);
  v.resize(size);
  v.show();
  v.resizeColumnsToContents();
  v.grab();
  return t.nsecsElapsed() / 1e6;
}

// --paint: only the painted open beside the bare view (a short run, e.g.
// under valgrind --tool=callgrind, where only the two functions are counted:
// --toggle-collect='*formOpenPainted*' or '*bareOpenPainted*').
bool paintOnly = false;

void run(const char* engine, const QString& server, const QString& dbName, const QString& pwd) {
  WriteConnectionSettings(ConnectionFilePath(), {server, dbName, pwd}, nullptr);
  TDM dm;
  QString error;
  if (!dm.adoCon.open(db::Params::fromConfig(server, dbName, pwd, AppPaths::programDir()), &error)) {
    std::printf("%s: cannot connect: %s\n", engine, qPrintable(error));
    return;
  }
  // The floor's own connection, opened with the program's (the test server's
  // shared login may change its password while other programs set up).
  Bench::Floor floor(db::Params::fromConfig(server, dbName, pwd, AppPaths::programDir()));
  if (!floor.isOpen()) {
    std::printf("%-10s floor: cannot open: %s\n", engine, qPrintable(floor.error()));
    return;
  }
  Session session = NewSession(dm);
  session.CurUserCode = QStringLiteral("Admin");
  const QSqlDatabase d = session.db();
  QElapsedTimer fill;
  fill.start();
  populate(d);
  std::printf("%-10s %d records over %d vehicles written in %.1f s\n", engine, kRecords, kCars, fill.nsecsElapsed() / 1e9);

  for (bool all : {false, true}) {
    if (paintOnly) break;
    QList<double> form, raw;
    formOpen(session, all);  // warm
    floorOpen(floor, d, all ? QString() : QStringLiteral("1"));
    for (int i = 0; i < 5; ++i) {
      form << formOpen(session, all);
      raw << floorOpen(floor, d, all ? QString() : QStringLiteral("1"));
    }
    std::printf("%-10s open to the last record, %-22s form %7.1f ms   floor %7.1f ms   ratio %.2f\n", engine,
                all ? "all vehicles (全部):" : "first vehicle (open):", Bench::median(form), Bench::median(raw),
                Bench::median(raw) > 0 ? Bench::median(form) / Bench::median(raw) : 0.0);
  }

  // The open on the first vehicle painted, beside a bare QTableView fed the
  // same rows (target: within 2x).
  {
    QStringList fields;
    QSize size;
    {
      TfrmBYGL f(session);
      f.show();
      for (const auto& c : f.gridModel()->columns()) fields << c.field;
      size = f.grid()->size();
    }
    const db::Stmt st = Daily::Store(DailySpecs::maintenance()).gridRecords(d, QStringLiteral("1"));
    formOpenPainted(session);
    bareOpenPainted(d, st, fields, size);
    QList<double> form, bare, formCpu, bareCpu;
    // The system's share of the CPU time (page faults, the paint's worker
    // threads woken) and the pages first touched, per open.
    long ff = 0, bf = 0;
    double fs = 0, bs = 0;
    const auto ru = [] {
      rusage r{};
      getrusage(RUSAGE_THREAD, &r);
      return r;
    };
    const auto sysMs = [](const rusage& from, const rusage& to) {
      return (to.ru_stime.tv_sec - from.ru_stime.tv_sec) * 1e3 + (to.ru_stime.tv_usec - from.ru_stime.tv_usec) / 1e3;
    };
    for (int i = 0; i < 9; ++i) {
      const rusage a = ru();
      double cpu = threadCpuMs();
      form << formOpenPainted(session);
      formCpu << threadCpuMs() - cpu;
      const rusage b = ru();
      ff += b.ru_minflt - a.ru_minflt;
      fs += sysMs(a, b);
      cpu = threadCpuMs();
      bare << bareOpenPainted(d, st, fields, size);
      bareCpu << threadCpuMs() - cpu;
      const rusage c = ru();
      bf += c.ru_minflt - b.ru_minflt;
      bs += sysMs(b, c);
    }
    std::printf("%-10s open on the first vehicle with paint: form %7.1f ms   bare QTableView %7.1f ms   ratio %.2f "
                "(target <= 2)\n",
                engine, Bench::median(form), Bench::median(bare), Bench::median(form) / std::max(0.001, Bench::median(bare)));
    std::printf("%-10s   the same in the thread's CPU time:    form %7.1f ms   bare QTableView %7.1f ms   ratio %.2f\n",
                engine, Bench::median(formCpu), Bench::median(bareCpu),
                Bench::median(formCpu) / std::max(0.001, Bench::median(bareCpu)));
    std::printf("%-10s   of which the system's (mean):         form %7.2f ms   bare QTableView %7.2f ms   "
                "(pages first touched per open: form %ld, bare %ld)\n",
                engine, fs / 9, bs / 9, ff / 9, bf / 9);
    if (paintOnly) return;

    // Its column fitting alone (every column of the grid's rows measured,
    // as the open does), beside the bare view's over the same texts.
    TfrmBYGL f(session);
    f.show();
    QStandardItemModel texts;
    for (int r = 0; r < f.gridModel()->rowCount(); ++r) {
      QList<QStandardItem*> row;
      for (int c = 0; c < f.gridModel()->columnCount(); ++c)
        row << new QStandardItem(f.shownText(r, f.gridModel()->columns().at(c).field));
      texts.appendRow(row);
    }
    QTableView v;
    v.setModel(&texts);
    v.resize(size);
    v.show();
    QList<double> fit, bareFit;
    for (int i = 0; i < 21; ++i) {
      QElapsedTimer t;
      t.start();
      fitColumnsToContents(f.grid());
      fit << t.nsecsElapsed() / 1e6;
      t.restart();
      v.resizeColumnsToContents();
      bareFit << t.nsecsElapsed() / 1e6;
    }
    std::printf("%-10s   its column fitting (%d columns x %d rows): form %6.2f ms   bare QTableView %6.2f ms   ratio %.2f\n",
                engine, int(f.gridModel()->columnCount()), int(f.gridModel()->rowCount()), Bench::median(fit),
                Bench::median(bareFit), Bench::median(fit) / std::max(0.001, Bench::median(bareFit)));
  }

  // The grid's statement alone under 全部: as one statement with the total
  // row (UNION ALL over the view twice, sorted) and as the records the grid
  // reads (the total row added while reading), each on the floor.
  {
    const Daily::Store store(DailySpecs::maintenance());
    const db::Stmt one = store.gridStatement(QString()), records = store.gridRecords(d, QString());
    floor.run(one);
    floor.run(records);
    const Bench::FloorRun a = floor.median(one, 5), b = floor.median(records, 5);
    std::printf("%-10s grid statement under 全部 on the floor: with the total row (UNION) %7.1f ms (%lld rows)   "
                "records read in order %7.1f ms (%lld rows)\n",
                engine, a.ms, static_cast<long long>(a.rows), b.ms, static_cast<long long>(b.rows));
  }

  // One save: record and ledger row in one transaction.
  const Daily::Store store(DailySpecs::maintenance());
  QList<double> saves, raws;
  for (int i = 0; i < 50; ++i) {
    Daily::Record r;
    r.carId = 1 + i;
    r.date = QDate(2024, 5, 1);
    r.cents = 12345;
    r.handlerKey = QStringLiteral("P01");
    r.handlerName = QStringLiteral("张三");
    r.unitKey = QStringLiteral("0001");
    r.values = {{QStringLiteral("cLB"), QStringLiteral("01")},  {QStringLiteral("cBYXM"), QStringLiteral("\\换机油")},
                {QStringLiteral("dMoney"), 123.45},             {QStringLiteral("dBYLC"), 99999.0},
                {QStringLiteral("cHandler"), r.handlerName},    {QStringLiteral("cDWBH"), r.unitKey},
                {QStringLiteral("cMemo"), QString()}};
    QElapsedTimer t;
    t.start();
    const Daily::Outcome o = store.add(d, r);
    saves << t.nsecsElapsed() / 1e6;
    if (!o.ok) {
      db::Transaction tx(d);
      QString err;
      Ledger::Row row{1, r.date, QStringLiteral("F3"), 1, 1, QString(), QString(), true};
      Ledger::insert(d, row, &err);
      std::printf("  save failed: %s (%s)\n", qPrintable(o.message), qPrintable(err));
      return;
    }

    t.restart();
    floor.exec("BEGIN");
    const Bench::FloorRun ins = floor.run(db::Stmt{
        QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo) "
                       "VALUES (?,?,?,?,?,?,?,?,?) RETURNING AutoID"),
        {r.carId, dates::param(r.date), QStringLiteral("01"), QStringLiteral("\\换机油"), 123.45, 99999.0, r.handlerName,
         r.unitKey, QString()}});
    const Bench::FloorRun led = floor.run(db::Stmt{
        QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES (?,?,?,?,?,?,?)"),
        {o.key, dates::param(r.date), QStringLiteral("F3"), 123.45, r.carId, r.handlerKey, r.unitKey}});
    if (!floor.exec("COMMIT") || !ins.ok || !led.ok) std::printf("  floor save failed: %s\n", qPrintable(floor.error()));
    raws << t.nsecsElapsed() / 1e6;
  }
  std::printf("%-10s one save (record + ledger, one transaction), median of 50: store %6.2f ms   floor %6.2f ms\n",
              engine, Bench::median(saves), Bench::median(raws));
}

bool preparePg(const QString& dbName, QString* server, QString* error) {
  const int port = qEnvironmentVariableIntValue("CARROW_TEST_PGPORT");
  if (port == 0) return false;
  const QString host = qEnvironmentVariable("CARROW_TEST_PGHOST", QStringLiteral("127.0.0.1"));
  if (!DbSetup::createPgDatabase(host, port, qEnvironmentVariable("CARROW_TEST_PGUSER", QStringLiteral("postgres")),
                                 qEnvironmentVariable("CARROW_TEST_PGPASSWORD"), dbName, QStringLiteral("sa"),
                                 QStringLiteral("bench-pw"), error))
    return false;
  db::Params p = db::Params::fromConfig(host + QLatin1Char(':') + QString::number(port), dbName,
                                        QStringLiteral("bench-pw"), QString());
  *server = host + QLatin1Char(':') + QString::number(port);
  return DbSetup::install(p, DbInstall::options(), error);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  paintOnly = QCoreApplication::arguments().contains(QStringLiteral("--paint"));
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QString error;
  if (!Bench::installedSqlite(QDir(dir.path()).filePath(QStringLiteral("data/carrow.db")))) return 1;
  run("SQLite", QString(), QStringLiteral("carrow"), QString());
  const QString pgName = QStringLiteral("carrow_bench_daily_%1").arg(QCoreApplication::applicationPid());
  QString server;
  if (preparePg(pgName, &server, &error))
    run("PostgreSQL", server, pgName, QStringLiteral("bench-pw"));
  else if (!error.isEmpty())
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
  else
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
  return 0;
}
