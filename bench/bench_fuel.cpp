// Refuelling benchmark: 100,000 refuellings over 2,000 vehicles, paid from
// 100 fuel cards. One refuelling save (record, ledger row and card debit in
// one transaction) and the refuelling form opened to the latest record (the
// first vehicle, as the main window opens it; and all vehicles after 全部),
// each against the floor in the same run: the same statements through the
// engine's C API (sqlite3 on the program's own handle, libpq), prepared
// once, every row stepped and each value read, no Qt class in between.
// SQLite always; PostgreSQL when CARROW_TEST_PGPORT names a server.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "benchsupport.h"
#include "core/configfile.h"
#include "core/dailystore.h"
#include "core/dbinstall.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/sql.h"
#include "operations/dailyspecs.h"
#include "operations/frmjygl.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"

namespace {

constexpr int kCars = 2000;
constexpr int kCards = 100;
constexpr int kRecords = 100000;
volatile qint64 sink = 0;

const char* const kListSql = "SELECT AutoID,cCode FROM tCar ORDER BY cCode";
const char* const kDebitSql = "UPDATE tCard SET JE=ROUND(JE-?,2) WHERE ID=? AND JE>=? RETURNING JE";
const char* const kInsertSql =
    "INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,dSCXC,dSCYL,dSCYH,Cardid,"
    "CardJe,CardYe,cMemo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING AutoID";
const char* const kLedgerSql = "INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES (?,?,?,?,?,?,?)";

void populate(const QSqlDatabase& d) {
  db::Transaction tx(d);
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('08','01','92号汽油','92hqy')"));
  db::exec(d, QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES ('0001','中石化一站','zshyz','01')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus,dInit) VALUES (?,'01',1000)"));
  for (int i = 0; i < kCars; ++i) {
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.exec();
  }
  QSqlQuery card(d);
  card.prepare(QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE,GSYZ) VALUES (?,'2020-01-01 00:00:00',1000000,0,'0001')"));
  for (int i = 0; i < kCards; ++i) {
    card.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
    card.exec();
  }
  QSqlQuery rec(d);
  rec.prepare(QString::fromLatin1(kInsertSql).remove(QStringLiteral(" RETURNING AutoID")));
  for (int i = 0; i < kRecords; ++i) {
    const int n = i / kCars;
    for (const QVariant& v :
         QVariantList{1 + i % kCars, dates::param(QDate(2020, 1, 1).addDays(n)), QStringLiteral("01"), 40.0, 7.5, 300.0,
                      QStringLiteral("张三"), QStringLiteral("0001"), 1000.0 + 400 * (n + 1), 1000.0 + 400 * n, 400.0,
                      40.0, 10.0, 1 + i % kCards, 300.0, 1000.0, QString()})
      rec.addBindValue(v);
    rec.exec();
  }
  db::exec(d, QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) "
                             "SELECT AutoID,dtDate,'F1',dMoney,iCarID,'','0001' FROM tJYB"));
  tx.commit();
}

// ---- the floor: SQLite through the program's own sqlite3 handle ----------

struct SqliteFloor {
  sqlite3* h = nullptr;
  QHash<QByteArray, sqlite3_stmt*> kept;
  ~SqliteFloor() {
    for (sqlite3_stmt* s : kept) sqlite3_finalize(s);
  }
  sqlite3_stmt* prepared(const QByteArray& sql) {
    sqlite3_stmt*& s = kept[sql];
    if (!s) sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr);
    return s;
  }
  // Binds, steps every row, reads every value; the rows.
  qint64 run(const QByteArray& sql, const QVariantList& binds) {
    sqlite3_stmt* s = prepared(sql);
    if (!s) return -1;
    for (int i = 0; i < binds.size(); ++i) {
      const QVariant& v = binds.at(i);
      if (v.isNull()) sqlite3_bind_null(s, i + 1);
      else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(s, i + 1, v.toDouble());
      else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) sqlite3_bind_int64(s, i + 1, v.toLongLong());
      else {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      }
    }
    qint64 rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        switch (sqlite3_column_type(s, c)) {
          case SQLITE_INTEGER: sink += sqlite3_column_int64(s, c); break;
          case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(s, c)); break;
          case SQLITE_TEXT: sink += sqlite3_column_bytes(s, c); sink += *sqlite3_column_text(s, c); break;
          default: break;
        }
      }
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rows;
  }
  void exec(const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
};

#ifdef CARROW_BENCH_LIBPQ
struct PgFloor {
  PGconn* c = nullptr;
  QHash<QByteArray, QByteArray> names;
  ~PgFloor() {
    if (c) PQfinish(c);
  }
  static QByteArray numbered(const QByteArray& sql) {
    QByteArray out;
    int n = 0;
    for (char ch : sql) {
      if (ch == '?') out += '$' + QByteArray::number(++n);
      else out += ch;
    }
    return out;
  }
  qint64 run(const QByteArray& sql, const QVariantList& binds) {
    QByteArray& name = names[sql];
    if (name.isEmpty()) {
      name = "floor" + QByteArray::number(names.size());
      PGresult* r = PQprepare(c, name.constData(), numbered(sql).constData(), 0, nullptr);
      PQclear(r);
    }
    QList<QByteArray> texts;
    QList<const char*> values;
    for (const QVariant& v : binds) texts << (v.isNull() ? QByteArray() : v.toString().toUtf8());
    for (int i = 0; i < binds.size(); ++i) values << (binds.at(i).isNull() ? nullptr : texts.at(i).constData());
    PGresult* r = PQexecPrepared(c, name.constData(), int(values.size()), values.constData(), nullptr, nullptr, 0);
    qint64 rows = PQntuples(r);
    const int cols = PQnfields(r);
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        const char* t = PQgetvalue(r, row, col);
        const Oid type = PQftype(r, col);
        if (type == 20 || type == 23 || type == 21) sink += std::strtoll(t, nullptr, 10);
        else if (type == 1700 || type == 701) sink += qint64(std::strtod(t, nullptr));
        else sink += PQgetlength(r, row, col);
      }
    if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) rows = -1;
    PQclear(r);
    return rows;
  }
  void exec(const char* sql) { PQclear(PQexec(c, sql)); }
};
#endif

template <class Floor>
double floorOpen(Floor& f, const db::Stmt& grid) {
  QElapsedTimer t;
  t.start();
  f.run(kListSql, {});
  f.run(grid.sql.toUtf8(), grid.binds);
  return t.nsecsElapsed() / 1e6;
}

template <class Floor>
double floorSave(Floor& f, const char* begin, int i) {
  QElapsedTimer t;
  t.start();
  f.exec(begin);
  f.run(kDebitSql, {3.0, 1 + i % kCards, 3.0});
  f.run(kInsertSql, {1 + i % kCars, dates::param(QDate(2024, 5, 1)), QStringLiteral("01"), 0.4, 7.5, 3.0,
                     QStringLiteral("张三"), QStringLiteral("0001"), 99999.0, 1000.0, 98999.0, 40.0, 0.04, 1 + i % kCards,
                     3.0, 999.0, QString()});
  f.run(kLedgerSql, {qint64(1), dates::param(QDate(2024, 5, 1)), QStringLiteral("F1"), 3.0, 1 + i % kCars,
                     QStringLiteral("P01"), QStringLiteral("0001")});
  f.exec("COMMIT");
  return t.nsecsElapsed() / 1e6;
}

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
  if (f.shownKey() < 0) std::printf("  (no record shown!)\n");
  return ms;
}

template <class Floor>
void measure(const char* engine, Session& session, Floor& floor, const char* begin) {
  const QSqlDatabase d = session.db();
  const Daily::Store store(DailySpecs::refuelling());
  for (bool all : {false, true}) {
    QList<double> form, raw;
    formOpen(session, all);  // warm
    const db::Stmt grid = store.gridStatement(all ? QString() : QStringLiteral("1"));
    floorOpen(floor, grid);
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
    const db::Stmt grid = store.gridStatement(QStringLiteral("1"));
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
  for (int i = 0; i < 60; ++i) {
    Daily::Record r;
    r.carId = 1 + i % kCars;
    r.date = QDate(2024, 5, 1);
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
    r.extra = {{QStringLiteral("cardId"), 1 + i % kCards}, {QStringLiteral("card"), QStringLiteral("C")}};
    QElapsedTimer t;
    t.start();
    const Daily::Outcome o = store.add(d, r);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!o.ok) {
      std::printf("  save failed: %s\n", qPrintable(o.message));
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
  if (params.engine == db::Engine::PostgreSQL)
    for (const char* t : {"tCar", "tCard", "tJYB", "tFYMX", "tBase", "tUnit"})
      db::exec(session.db(), QStringLiteral("ANALYZE ") + QLatin1String(t));
  std::printf("%-10s %d refuellings over %d vehicles written in %.1f s\n", engine, kRecords, kCars,
              fill.nsecsElapsed() / 1e9);
  if (params.engine == db::Engine::SQLite) {
    SqliteFloor floor;
    floor.h = db::Dialect::of(session.db()).embeddedHandle(session.db());
    measure(engine, session, floor, "BEGIN IMMEDIATE");
  } else {
#ifdef CARROW_BENCH_LIBPQ
    PgFloor floor;
    floor.c = Bench::connectLibpq(params);
    if (!floor.c) return;
    measure(engine, session, floor, "BEGIN");
#else
    std::printf("%s: built without libpq, no floor\n", engine);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QString error;
  if (!DbSetup::installSqliteFile(QDir(dir.path()).filePath(QStringLiteral("data/carrow.db")), DbInstall::options(),
                                  &error)) {
    std::printf("cannot create the database: %s\n", qPrintable(error));
    return 1;
  }
  run("SQLite", QString(), QStringLiteral("carrow"), QString());
  const Bench::PgServer pg = Bench::PgServer::fromEnv();
  if (pg.port == 0) {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
    return 0;
  }
  const QString pgName = QStringLiteral("carrow_bench_fuel_%1").arg(QCoreApplication::applicationPid());
  db::Params p;
  if (!pg.createInstalled(pgName, &p, &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  run("PostgreSQL", pg.address(), pgName, p.password);
  pg.drop(pgName);
  return 0;
}
