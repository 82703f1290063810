// Refuelling benchmark: 100,000 refuellings over 2,000 vehicles, paid from
// 100 fuel cards. One refuelling save (record, ledger row and card debit in
// one transaction) and the refuelling form opened to the latest record (the
// first vehicle, as the main window opens it; and all vehicles after 全部),
// each against the floor in the same run (Bench::Floor): the same
// statements through the engine's C API, prepared once, every row stepped and
// each value read, no Qt class in between.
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
#include "database/dialect.h"
#include "database/sql.h"
#include "operations/dailyspecs.h"
#include "operations/frmjygl.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"

namespace {

// With 100,000 records over 2,000 vehicles, each vehicle gets 50 records, one per day; with 100
// cards, each card pays for 1,000 of them.
constexpr int kCars = 2000;
constexpr int kCards = 100;
constexpr int kRecords = 100000;

const char* const kListSql = "SELECT AutoID,cCode FROM tCar ORDER BY cCode";
// The debit updates the card only when its balance covers the amount, which is bound twice (once
// to subtract, once in JE>=?), so a short balance updates no row and RETURNING gives nothing back.
const char* const kDebitSql = "UPDATE tCard SET JE=ROUND(JE-?,2) WHERE ID=? AND JE>=? RETURNING JE";
// 17 placeholders, bound in this column order by both populate and floorSave; RETURNING AutoID
// hands the new record's key back to the caller.
const char* const kInsertSql =
    "INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,dSCXC,dSCYL,dSCYH,Cardid,"
    "CardJe,CardYe,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING AutoID";
const char* const kLedgerSql = "INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES (?,?,?,?,?,?,?)";

// The whole fill is one transaction. The single fuel grade, station and person rows are the codes
// '01', '0001' and 'P01' that the records, ledger rows and saves refer to. The results of the
// individual statements are not checked.
void populate(const QSqlDatabase& d) {
  db::Transaction tx(d);
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('08','01','92号汽油','92hqy')"));
  db::exec(d, QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES ('0001','中石化一站','zshyz','01')"));
  db::exec(d, QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus,dInit) VALUES (?,'01',1000)"));
  for (int i = 0; i < kCars; ++i) {
    // Plates are zero-padded to five digits, so text order matches number order (京A00009 sorts
    // before 京A00010).
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.exec();
  }
  QSqlQuery card(d);
  // Every card starts with a balance of 1,000,000, so the benchmark's 3.00 debits never run a card
  // short.
  card.prepare(QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE,GSYZ) VALUES (?,'2020-01-01 00:00:00',1000000,0,'0001')"));
  for (int i = 0; i < kCards; ++i) {
    card.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
    card.exec();
  }
  QSqlQuery rec(d);
  // The bulk insert reuses the save's statement without RETURNING, so no row comes back per
  // insert.
  rec.prepare(QString::fromLatin1(kInsertSql).remove(QStringLiteral(" RETURNING AutoID")));
  for (int i = 0; i < kRecords; ++i) {
    // n is the record's day: e.g. i = 4001 gives vehicle 2 on 2020-01-03, with dDQLC 1000+400·3 =
    // 2200 over dSCLC 1800. Each vehicle's readings therefore climb 400 per record.
    const int n = i / kCars;
    for (const QVariant& v :
         QVariantList{1 + i % kCars, dates::param(QDate(2020, 1, 1).addDays(n)), QStringLiteral("01"), 40.0, 7.5, 300.0,
                      QStringLiteral("张三"), QStringLiteral("0001"), 1000.0 + 400 * (n + 1), 1000.0 + 400 * n, 400.0,
                      40.0, 10.0, 1 + i % kCards, 300.0, 1000.0, QString()})
      rec.addBindValue(v);
    rec.exec();
  }
  // Writes one ledger row per record in a single statement, keyed to the record through iPID.
  db::exec(d, QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                             "SELECT AutoID,dtDate,'F1',dMoney,iCarID,'','0001' FROM tJYB"));
  tx.commit();
}

// The floor of opening: the vehicle list and the grid statement.
double floorOpen(Bench::Floor& f, const db::Stmt& grid) {
  QElapsedTimer t;
  t.start();
  // The vehicle list and the grid statement are timed together, as one open of the form does both.
  f.run(QString::fromLatin1(kListSql));
  f.run(grid);
  return t.nsecsElapsed() / 1e6;
}

// The floor of one save: the card debit, the record and the ledger row in
// one transaction.
double floorSave(Bench::Floor& f, const char* begin, int i) {
  QElapsedTimer t;
  t.start();
  // BEGIN IMMEDIATE on SQLite takes the write lock at the start, so the three writes do not
  // upgrade a read lock partway through.
  f.exec(begin);
  // Index i picks the same card (and, below, the same vehicle) as the store save timed just
  // before, so both sides touch the same rows.
  f.run(db::Stmt{QString::fromLatin1(kDebitSql), {3.0, 1 + i % kCards, 3.0}});
  f.run(db::Stmt{QString::fromLatin1(kInsertSql),
                 {1 + i % kCars, dates::param(QDate(2024, 5, 1)), QStringLiteral("01"), 0.4, 7.5, 3.0,
                  QStringLiteral("张三"), QStringLiteral("0001"), 99999.0, 1000.0, 98999.0, 40.0, 0.04, 1 + i % kCards, 3.0,
                  999.0, QString()}});
  f.run(db::Stmt{QString::fromLatin1(kLedgerSql), {qint64(1), dates::param(QDate(2024, 5, 1)), QStringLiteral("F1"), 3.0,
                                                    1 + i % kCars, QStringLiteral("P01"), QStringLiteral("0001")}});
  f.exec("COMMIT");
  return t.nsecsElapsed() / 1e6;
}

// The form is built and destroyed on each call. With all set, the timer restarts after the window
// is shown, so only the 全部 click is measured.
double formOpen(Session& s, bool all) {
  QElapsedTimer t;
  t.start();
  TfrmJYGL f(s);
  f.show();
  if (all) {
    t.restart();
    f.ToolButton10Click();
  }
  const double ms = t.nsecsElapsed() / 1e6;
  // A negative shownKey means the window opened without a current record, so the timing did not
  // cover a record being shown.
  if (f.shownKey() < 0) std::printf("  (no record shown!)\n");
  return ms;
}

void measure(const char* engine, Session& session, Bench::Floor& floor, const char* begin) {
  const QSqlDatabase d = session.db();
  const Daily::Store store(DailySpecs::refuelling());
  // The first pass times the open to the first vehicle, the second the 全部 view; each is warmed
  // once, then takes the median of 5 runs.
  for (bool all : {false, true}) {
    QList<double> form, raw;
    formOpen(session, all);  // warm
    // "1" limits the grid to vehicle 1's records; an empty key takes every vehicle's.
    const db::Stmt grid = store.gridRecords(d, all ? QString() : QStringLiteral("1"));
    floorOpen(floor, grid);
    // The form and the floor run in turn, so both meet a similar cache state rather than one
    // always running after the other.
    for (int i = 0; i < 5; ++i) {
      form << formOpen(session, all);
      raw << floorOpen(floor, grid);
    }
    const double f = Bench::median(form), r = Bench::median(raw);
    std::printf("%-10s open to the latest record, %-22s form %7.1f ms   floor %7.1f ms   ratio %.2f\n", engine,
                all ? "all vehicles (全部):" : "first vehicle (open):", f, r, r > 0 ? f / r : 0.0);
  }

  {
    // The first vehicle shown again in the open window (a list click): the
    // statements without building the window.
    TfrmJYGL f(session);
    f.show();
    QList<double> form, raw;
    // One window is shown once and reused: only the list and detail reloads are timed, over 7 runs
    // against the floor's statements for vehicle 1.
    const db::Stmt grid = store.gridRecords(d, QStringLiteral("1"));
    for (int i = 0; i < 7; ++i) {
      QElapsedTimer t;
      t.start();
      f.ShowAllCar();
      f.ShowDetail();
      form << t.nsecsElapsed() / 1e6;
      raw << floorOpen(floor, grid);
    }
    const double fm = Bench::median(form), r = Bench::median(raw);
    std::printf("%-10s the first vehicle shown again in the open form (list and grid): form %6.2f ms   floor %6.2f ms   "
                "ratio %.2f\n",
                engine, fm, r, r > 0 ? fm / r : 0.0);
  }

  QList<double> saves, raws;
  // 60 saves are made and the first 10 discarded, which is the "median of 50" that the output
  // reports.
  for (int i = 0; i < 60; ++i) {
    Daily::Record r;
    r.carId = 1 + i % kCars;
    r.date = QDate(2024, 5, 1);
    // 300 cents is 3.00, the same amount as dMoney and as the floor's debit.
    r.cents = 300;
    r.handlerKey = QStringLiteral("P01");
    r.handlerName = QStringLiteral("张三");
    r.unitKey = QStringLiteral("0001");
    r.values = {{QStringLiteral("cPZ"), QStringLiteral("01")},   {QStringLiteral("dQuantity"), 0.4},
                {QStringLiteral("dPrice"), 7.5},                 {QStringLiteral("dMoney"), 3.0},
                {QStringLiteral("cHandler"), r.handlerName},     {QStringLiteral("cDWBH"), r.unitKey},
                {QStringLiteral("dDQLC"), 99999.0},              {QStringLiteral("dSCLC"), 1000.0},
                {QStringLiteral("dSCXC"), 98999.0},              {QStringLiteral("dSCYL"), 40.0},
                {QStringLiteral("dSCYH"), 0.04},                 {QStringLiteral("cMemo"), QString()}};
    // The card key cycles through 1..kCards in step with floorSave's card.
    r.extra = {{QStringLiteral("cardId"), 1 + i % kCards}, {QStringLiteral("card"), QStringLiteral("C")}};
    QElapsedTimer t;
    t.start();
    const Daily::Outcome o = store.add(d, r);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!o.ok) {
      std::printf("  save failed: %s\n", qPrintable(o.message));
      // A failed save ends the measurement before the save line is printed.
      return;
    }
    const double fl = floorSave(floor, begin, i);
    if (i >= 10) {  // the first ones prepare the statements
      saves << ms;
      raws << fl;
    }
  }
  const double s = Bench::median(saves), f = Bench::median(raws);
  std::printf("%-10s one refuelling save (record, ledger, card debit), median of 50: store %6.2f ms   floor %6.2f ms   "
              "ratio %.2f\n",
              engine, s, f, f > 0 ? s / f : 0.0);
}

void run(const char* engine, const QString& server, const QString& dbName, const QString& pwd) {
  // The connection settings are written to the config file before the window code runs, and the
  // same server, database and password then build the parameters this connection opens with.
  WriteConnectionSettings(ConnectionFilePath(), {server, dbName, pwd}, nullptr);
  TDM dm;
  QString error;
  const db::Params params = db::Params::fromConfig(server, dbName, pwd, AppPaths::programDir());
  if (!dm.adoCon.open(params, &error)) {
    std::printf("%s: cannot connect: %s\n", engine, qPrintable(error));
    return;
  }
  Session session = NewSession(dm);
  session.CurUserCode = QStringLiteral("Admin");
  QElapsedTimer fill;
  fill.start();
  populate(session.db());
  // Only PostgreSQL gets ANALYZE here, so its planner statistics cover the 100,000 fresh rows;
  // that time is counted in the fill figure.
  if (params.engine == db::Engine::PostgreSQL)
    for (const char* t : {"tCar", "tCard", "tJYB", "tFYMX", "tBase", "tUnit"})
      db::exec(session.db(), QStringLiteral("ANALYZE ") + QLatin1String(t));
  std::printf("%-10s %d refuellings over %d vehicles written in %.1f s\n", engine, kRecords, kCars,
              fill.nsecsElapsed() / 1e9);
  // The floor runs on the session's database so that both sides read the same data.
  Bench::Floor floor(session.db());
  if (!floor.isOpen()) {
    std::printf("%s: no floor: %s\n", engine, qPrintable(floor.error()));
    return;
  }
  measure(engine, session, floor, params.engine == db::Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  // SQLite is always measured. PostgreSQL runs only when installedFromEnv provides a server, and
  // its database is dropped afterwards.
  if (!Bench::installedSqlite(QDir(dir.path()).filePath(QStringLiteral("data/carrow.db")))) return 1;
  run("SQLite", QString(), QStringLiteral("carrow"), QString());
  Bench::PgServer pg;
  QString pgName;
  db::Params p;
  if (!Bench::PgServer::installedFromEnv("bench_fuel", &pg, &pgName, &p)) return 0;
  run("PostgreSQL", pg.address(), pgName, p.password);
  pg.drop(pgName);
  return 0;
}
