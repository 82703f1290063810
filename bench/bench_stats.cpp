// Statistics benchmark: the cost statistics (sp_FYTJ), the monthly report
// (prCarMonth, op 1) and the department statistics (prdepttj, op 1) over
// 1,000,000 ledger rows and 2,000 vehicles (with 200,000 refuellings and
// 200,000 trips for the department report), each beside the floor: the
// routine's aggregate statement through the engine's C API (sqlite3 /
// libpq), prepared once, every row stepped and each value read, no Qt class
// in between. SQLite always; PostgreSQL when CARROW_TEST_PGPORT names a
// server. Targets: <= 1 s each and <= 1.5x the floor.
//
//   bench_stats [ledger rows]
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "benchsupport.h"
#include "core/dbinstall.h"
#include "database/connection.h"
#include "database/dates.h"
#include "database/dbsetup.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "database/zhsqlite.h"

namespace {

constexpr int kVehicles = 2000;
constexpr int kSideRows = 200000;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double medianOf(int runs, const std::function<double()>& one) {
  QList<double> v;
  for (int i = 0; i < runs; ++i) v << one();
  return Bench::median(v);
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

// The statements the routines aggregate with, for the floor ('?' for
// SQLite; $n for PostgreSQL, where the values are given as text).
const char* const kCostSql =
    "SELECT a.iCarID,a.cFB,SUM(a.dMoney) FROM tFYMX a WHERE 1=1 AND a.dtDate>=? AND a.dtDate<? "
    "GROUP BY a.iCarID,a.cFB";
const char* const kMonthSql =
    "SELECT * FROM (SELECT c.cCode AS Car,d.cName AS BM,COALESCE(s.BX,0) AS BX,COALESCE(s.NJ,0) AS NJ,"
    "COALESCE(s.JY,0) AS JY,COALESCE(s.JYLJ,0) AS JYLJ,COALESCE(s.WX,0) AS WX,COALESCE(s.WXLJ,0) AS WXLJ,"
    "COALESCE(s.YL,0) AS YL,COALESCE(s.YLLJ,0) AS YLLJ,c.AutoID AS AutoID FROM tCar c "
    "LEFT OUTER JOIN tBase d ON c.cDepCode=d.cCode AND d.cCCode='01' "
    "LEFT OUTER JOIN (SELECT a.iCarID,"
    "SUM(CASE WHEN a.cFB='F6' THEN a.dMoney ELSE 0 END) AS BX,"
    "SUM(CASE WHEN a.cFB='F5' THEN a.dMoney ELSE 0 END) AS NJ,"
    "SUM(CASE WHEN a.cFB='F1' AND a.dtDate>=? THEN a.dMoney ELSE 0 END) AS JY,"
    "SUM(CASE WHEN a.cFB='F1' THEN a.dMoney ELSE 0 END) AS JYLJ,"
    "SUM(CASE WHEN a.cFB='F2' AND a.dtDate>=? THEN a.dMoney ELSE 0 END) AS WX,"
    "SUM(CASE WHEN a.cFB='F2' THEN a.dMoney ELSE 0 END) AS WXLJ,"
    "SUM(CASE WHEN a.cFB='F8' AND a.dtDate>=? THEN a.dMoney ELSE 0 END) AS YL,"
    "SUM(CASE WHEN a.cFB='F8' THEN a.dMoney ELSE 0 END) AS YLLJ "
    "FROM tFYMX a WHERE a.cFB IN ('F1','F2','F5','F6','F8') AND a.dtDate>=? AND a.dtDate<? "
    "GROUP BY a.iCarID) s ON s.iCarID=c.AutoID WHERE 1=1) t WHERE 1=1 ORDER BY Car,AutoID";
const char* const kDeptSql =
    "SELECT * FROM (SELECT COALESCE(d.cName,'') AS Na,SUM(x.SL) AS SL,SUM(x.GLS) AS GLS,SUM(x.JE) AS JE FROM ("
    "SELECT iCarID,SUM(dQuantity) AS SL,0 AS GLS,0 AS JE FROM tJYB WHERE 1=1 AND dtDate>=? AND dtDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0 AS SL,SUM(CASE WHEN COALESCE(dSCLC,0)=0 THEN 0 ELSE COALESCE(dSCLC,0)-COALESCE(dCCLC,0) "
    "END) AS GLS,0 AS JE FROM tCSCB WHERE 1=1 AND dtCCDate>=? AND dtCCDate<? GROUP BY iCarID "
    "UNION ALL SELECT iCarID,0 AS SL,0 AS GLS,SUM(dMoney) AS JE FROM tFYMX WHERE 1=1 AND dtDate>=? AND dtDate<? "
    "GROUP BY iCarID) x LEFT OUTER JOIN tCar c ON x.iCarID=c.AutoID "
    "LEFT OUTER JOIN tBase d ON c.cDepCode=d.cCode AND d.cCCode='01' WHERE 1=1 GROUP BY c.cDepCode,d.cName) t "
    "WHERE 1=1 ORDER BY Na";

const QStringList kCostBinds{"2024-01-01 00:00:00", "2025-01-01 00:00:00"};
const QStringList kMonthBinds{"2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00",
                              "2024-01-01 00:00:00", "2024-07-01 00:00:00"};
const QStringList kDeptBinds{"2024-01-01 00:00:00", "2025-01-01 00:00:00", "2024-01-01 00:00:00",
                             "2025-01-01 00:00:00", "2024-01-01 00:00:00", "2025-01-01 00:00:00"};

// The floor on SQLite: prepared once, each run steps every row and reads each value.
double sqliteFloor(sqlite3* h, const char* sql, const QStringList& binds, int runs) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK) {
    std::printf("floor: %s\n", sqlite3_errmsg(h));
    return -1;
  }
  const double v = medianOf(runs, [&] {
    QElapsedTimer t;
    t.start();
    sqlite3_reset(s);
    for (int i = 0; i < binds.size(); ++i) {
      const QByteArray b = binds[i].toUtf8();
      sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    const int cols = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
      for (int c = 0; c < cols; ++c)
        if (sqlite3_column_type(s, c) == SQLITE_TEXT) sqlite3_column_text(s, c);
        else sqlite3_column_double(s, c);
    return ms(t);
  });
  sqlite3_finalize(s);
  return v;
}

#ifdef CARROW_BENCH_LIBPQ
QByteArray pgText(const char* sql) {
  QByteArray out;
  int n = 0;
  for (const char* p = sql; *p; ++p) {
    if (*p == '?') out += "$" + QByteArray::number(++n);
    else out += *p;
  }
  return out;
}

double pgFloor(PGconn* c, const char* name, const char* sql, const QStringList& binds, int runs) {
  PGresult* r = PQprepare(c, name, pgText(sql).constData(), 0, nullptr);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    std::printf("floor: %s\n", PQerrorMessage(c));
    PQclear(r);
    return -1;
  }
  PQclear(r);
  QList<QByteArray> values;
  for (const QString& b : binds) values << b.toUtf8();
  std::vector<const char*> ptrs;
  for (const QByteArray& v : values) ptrs.push_back(v.constData());
  return medianOf(runs, [&] {
    QElapsedTimer t;
    t.start();
    PGresult* res = PQexecPrepared(c, name, int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0);
    const int rows = PQntuples(res), cols = PQnfields(res);
    volatile char sink = 0;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) sink = sink ^ PQgetvalue(res, i, j)[0];
    PQclear(res);
    return ms(t);
  });
}
#endif

struct Figures {
  double cost = 0, month = 0, dept = 0;
  double costFloor = 0, monthFloor = 0, deptFloor = 0;
  int costRows = 0, monthRows = 0, deptRows = 0;
};

Figures runRoutines(const QSqlDatabase& d, int runs) {
  Figures f;
  db::ProcResult r;
  const auto time = [&](const QString& name, const QVariantList& args, int* rows) {
    return medianOf(runs, [&] {
      QElapsedTimer t;
      t.start();
      if (!db::procedures::call(d, name, args, &r)) std::printf("%s failed\n", qPrintable(name));
      *rows = int(r.rows.size());
      return ms(t);
    });
  };
  f.cost = time(QStringLiteral("sp_FYTJ"), {QString(), "2024-01-01", "2024-12-31", QString()}, &f.costRows);
  f.month = time(QStringLiteral("prCarMonth"), {1, "2024-06-01", "2024-07-01", "2024-01-01", "0", QString()}, &f.monthRows);
  f.dept = time(QStringLiteral("prdepttj"), {1, QString(), "2024-01-01", "2024-12-31", QString()}, &f.deptRows);
  return f;
}

void print(const char* engine, const Figures& f) {
  std::printf("\n%s\n%-40s %10s %10s %8s %8s\n", engine, "routine", "ms", "floor ms", "ratio", "rows");
  const auto line = [](const char* what, double v, double floor, int rows) {
    std::printf("%-40s %10.1f %10.1f %8.2f %8d\n", what, v, floor, floor > 0 ? v / floor : 0.0, rows);
  };
  line("cost statistics (sp_FYTJ, a year)", f.cost, f.costFloor, f.costRows);
  line("monthly report (prCarMonth op 1)", f.month, f.monthFloor, f.monthRows);
  line("department statistics (prdepttj op 1)", f.dept, f.deptFloor, f.deptRows);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int ledger = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
  const int runs = 5;
  std::printf("statistics over %d ledger rows, %d vehicles, %d refuellings, %d trips; median of %d runs\n", ledger,
              kVehicles, kSideRows, kSideRows, runs);
  QTemporaryDir dir;
  QString error;
  {
    const QString file = dir.filePath(QStringLiteral("carrow.db"));
    if (!DbSetup::installSqliteFile(file, DbInstall::options(), &error)) {
      std::printf("cannot create the database: %s\n", qPrintable(error));
      return 1;
    }
    db::Connection con;
    db::Params p;
    p.sqliteFile = file;
    p.dbName = QStringLiteral("carrow");
    if (!con.open(p, &error) || !fill(con.db(), ledger)) {
      std::printf("cannot fill the database: %s\n", qPrintable(error));
      return 1;
    }
    db::exec(con.db(), QStringLiteral("ANALYZE"));
    Figures f = runRoutines(con.db(), runs);
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &h);
    zh::sqlite::registerAll(h);
    f.costFloor = sqliteFloor(h, kCostSql, kCostBinds, runs);
    f.monthFloor = sqliteFloor(h, kMonthSql, kMonthBinds, runs);
    f.deptFloor = sqliteFloor(h, kDeptSql, kDeptBinds, runs);
    sqlite3_close(h);
    print("SQLite", f);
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
    db::exec(con.db(), QStringLiteral("ANALYZE"));
    Figures f = runRoutines(con.db(), runs);
    if (PGconn* c = Bench::connectLibpq(p)) {
      f.costFloor = pgFloor(c, "cost", kCostSql, kCostBinds, runs);
      f.monthFloor = pgFloor(c, "month", kMonthSql, kMonthBinds, runs);
      f.deptFloor = pgFloor(c, "dept", kDeptSql, kDeptBinds, runs);
      PQfinish(c);
    }
    print("PostgreSQL", f);
  }
  server.drop(name);
#endif
  return 0;
}
