// Trips benchmark: the dispatch form over 100,000 trips and 2,000 vehicles,
// and one dispatch save with its status move, each against the floor in the
// same run: the same statements through the engine's C API (Bench::Floor:
// sqlite3, libpq), prepared once, every row stepped and each value read.
//
//  open   TfrmCCDJ shown to the first vehicle's last trip (the vehicle list and
//         the grid statement with its total row); and 全部 (every trip). Floor:
//         the vehicle-list statement and the grid statement.
//  save   Daily::Store::add of a trip (insert with its new key, the vehicle
//         claimed by the conditional status update, one transaction). Floor:
//         BEGIN IMMEDIATE, the INSERT ... RETURNING, the UPDATE, COMMIT.
//
// SQLite always; PostgreSQL when CARROW_TEST_PGPORT names a server.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "benchsupport.h"
#include "core/configfile.h"
#include "core/dailystore.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/sql.h"
#include "operations/dailyspecs.h"
#include "operations/frmccdj.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"

namespace {

// Each trip i goes to vehicle 1 + i % kCars on day i / kCars, so the 100,000 trips give every one
// of the 2,000 vehicles one trip a day over 50 days.
constexpr int kCars = 2000;
constexpr int kTrips = 100000;
// The floor's vehicle-list statement, run as plain text with no binds; its time is added to the
// grid statement's time in each form-open sample.
const char* const kCarList = "SELECT AutoID,cCode FROM tCar ORDER BY cCode,AutoID";

// Fills the freshly installed database inside one transaction so every row commits together: one
// driver, two tBase rows the trips refer to, kCars vehicles at status '01', then the trips. Trip
// rows bind iCarID as 1..kCars, which relies on the new tCar rows taking keys 1..kCars in insert
// order.
void populate(const QSqlDatabase& d) {
  db::Transaction tx(d);
  db::exec(d, QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) VALUES ('D01','李四','ls')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('17','0001','接待','jd')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('01','0001','车队','cd')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus,dInit) VALUES (?,'01',1000)"));
  for (int i = 0; i < kCars; ++i) {
    // The vehicle code ends in i padded to five digits, e.g. i = 7 gives 00007, so ordering by
    // cCode keeps insert order.
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.exec();
  }
  QSqlQuery t(d);
  t.prepare(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,"
                           "cDCode,dtSCDate,dSCLC,cTFWZ,cMemo) VALUES (?,?,'D01','王五','','0001','送客户','机场',?,NULL,"
                           "'0001',?,?,'车库','')"));
  for (int i = 0; i < kTrips; ++i) {
    // Worked case: i = 4001 gives day 2020-01-03 (4001 / 2000 = 2) and vehicle 2 (1 + 4001 %
    // 2000).
    const QDateTime out(QDate(2020, 1, 1).addDays(i / kCars), QTime(8, 0));
    t.addBindValue(1 + i % kCars);
    t.addBindValue(dates::param(out));
    t.addBindValue(1000.0 + i);
    t.addBindValue(dates::param(out.addSecs(3600 * 8)));
    t.addBindValue(1100.0 + i);
    t.exec();
  }
  tx.commit();
}

// Builds and shows a fresh form and returns milliseconds; shown must point to writable storage and
// receives the form's shownKey, which run reads as no trip shown when negative.
double formOpen(Session& s, bool all, qint64* shown) {
  QElapsedTimer t;
  t.start();
  TfrmCCDJ f(s);
  f.show();
  if (all) {
    // Restarting drops construction and show from the measurement, so the all case times only
    // ToolButton10Click.
    t.restart();
    f.ToolButton10Click();
  }
  const double ms = t.nsecsElapsed() / 1e6;
  *shown = f.shownKey();
  return ms;
}

// Measures one engine over an already populated database: two form-open cases against the floor's
// statements, then 50 saves against a hand-written transaction. It prints and returns early when
// the connection, the floor or a store save fails.
void run(const char* engine, const db::Params& params) {
  TDM dm;
  QString error;
  if (!dm.adoCon.open(params, &error)) {
    std::printf("%s: cannot connect: %s\n", engine, qPrintable(error));
    return;
  }
  Session session = NewSession(dm);
  session.CurUserCode = QStringLiteral("Admin");
  const QSqlDatabase d = session.db();
  const Daily::Store store(DailySpecs::dispatch());
  Bench::Floor floor(params);
  if (!floor.isOpen()) {
    std::printf("%s: the floor cannot open the database: %s\n", engine, qPrintable(floor.error()));
    return;
  }
  const bool sqlite = params.engine == db::Engine::SQLite;
  for (bool all : {false, true}) {
    QList<double> form, raw;
    qint64 shown = -1;
    formOpen(session, all, &shown);  // warm
    for (int i = 0; i < 5; ++i) {
      form << formOpen(session, all, &shown);
      // The grid statement is built with "1" for the first-vehicle case and an empty string for
      // every trip, then run as the second floor statement.
      const db::Stmt st = store.gridStatement(all ? QString() : QStringLiteral("1"));
      raw << floor.run(QString::fromLatin1(kCarList)).ms + floor.run(st).ms;
    }
    // Bench::median of five samples takes index 5 / 2 = 2, the third smallest; the ratio prints
    // 0.00 when the floor time is zero.
    const double f = Bench::median(form), r = Bench::median(raw);
    std::printf("%-10s dispatch form open, %-16s form %7.1f ms   floor %7.1f ms   ratio %.2f%s\n", engine,
                all ? "all (全部):" : "first vehicle:", f, r, r > 0 ? f / r : 0.0, shown < 0 ? "  (no trip shown!)" : "");
  }
  QList<double> saves, raws;
  // Save i uses vehicle 1 + i, so each of vehicles 1..50 is saved once and no save meets a vehicle
  // an earlier save in this loop already moved.
  for (int i = 0; i < 50; ++i) {
    Daily::Record r;
    r.carId = 1 + i;
    r.date = QDate(2024, 5, 1);
    r.time = QTime(8, 30);
    r.values = {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cYCR"), QStringLiteral("王五")},
                {QStringLiteral("cSXRY"), QString()},             {QStringLiteral("cCCYY"), QStringLiteral("0001")},
                {QStringLiteral("cCCSM"), QString()},             {QStringLiteral("cMDD"), QStringLiteral("机场")},
                {QStringLiteral("dCCLC"), 99999.0},               {QStringLiteral("dtYJHCDate"), QVariant()},
                {QStringLiteral("cDCode"), QStringLiteral("0001")}};
    QElapsedTimer t;
    t.start();
    const Daily::Outcome o = store.add(d, r);
    saves << t.nsecsElapsed() / 1e6;
    if (!o.ok) {
      std::printf("  save failed: %s\n", qPrintable(o.message));
      return;
    }
    // The floor: the same transaction through the C API.
    const qint64 car = 1000 + i;
    const db::Stmt insert{QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,"
                                         "dtYJHCDate,cDCode) VALUES (?,?,?,?,?,?,?,?,?,?,?) RETURNING AutoID"),
                          {car, QStringLiteral("2024-05-01 08:30:00"), QStringLiteral("D01"), QStringLiteral("王五"),
                           QString(), QStringLiteral("0001"), QString(), QStringLiteral("机场"), 99999.0, QVariant(),
                           QStringLiteral("0001")}};
    const db::Stmt claim{QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=? AND COALESCE(TRIM(cStatus),'') "
                                        "NOT IN ('02','03')"),
                         {QStringLiteral("02"), car}};
    t.restart();
    // BEGIN IMMEDIATE makes SQLite take the write lock at the start of the transaction; PostgreSQL
    // gets a plain BEGIN.
    floor.exec(sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    const Bench::FloorRun a = floor.run(insert);
    const Bench::FloorRun b = floor.run(claim);
    floor.exec("COMMIT");
    raws << t.nsecsElapsed() / 1e6;
    // The INSERT's RETURNING yields exactly one row, so a.rows must be 1; a floor failure is only
    // printed and the loop goes on.
    if (!a.ok || !b.ok || a.rows != 1) std::printf("  (floor save failed: %s%s)\n", qPrintable(a.error), qPrintable(b.error));
  }
  const double s = Bench::median(saves), r = Bench::median(raws);
  std::printf("%-10s one dispatch save with its status move, median of 50: store %6.2f ms   floor %6.2f ms   ratio %.2f\n",
              engine, s, r, r > 0 ? s / r : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // Set only when the caller left it empty, so widgets can be created without a display while an
  // explicit platform choice is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QString error;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
  if (!Bench::installedSqlite(file)) return 1;
  {
    const db::Params p = db::Params::fromConfig(QString(), QStringLiteral("carrow"), QString(), AppPaths::programDir());
    {
      TDM dm;
      if (!dm.adoCon.open(p, &error)) return 1;
      QElapsedTimer t;
      t.start();
      populate(dm.adoCon.db());
      std::printf("SQLite     %d trips over %d vehicles written in %.1f s\n", kTrips, kCars, t.nsecsElapsed() / 1e9);
    }
    run("SQLite", p);
  }
#ifdef CARROW_BENCH_LIBPQ
  Bench::PgServer server;
  QString name;
  db::Params p;
  if (!Bench::PgServer::installedFromEnv("bench_trips", &server, &name, &p)) return 0;
  {
    TDM dm;
    if (dm.adoCon.open(p, &error)) {
      QElapsedTimer t;
      t.start();
      populate(dm.adoCon.db());
      // ANALYZE after the bulk load gives the PostgreSQL planner statistics for the new tables
      // before anything is timed.
      db::exec(dm.adoCon.db(), QStringLiteral("ANALYZE"));
      std::printf("PostgreSQL %d trips over %d vehicles written in %.1f s\n", kTrips, kCars, t.nsecsElapsed() / 1e9);
    }
  }
  run("PostgreSQL", p);
  server.drop(name);
#endif
  return 0;
}
