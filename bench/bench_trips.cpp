// Trips benchmark: the dispatch form over 100,000 trips and 2,000 vehicles,
// and one dispatch save with its status move, each against the floor in the
// same run: the same statements through the engine's C API (sqlite3, libpq),
// prepared once, every row stepped and each value read, no Qt class between.
//
//  open   TfrmCCDJ shown to the first vehicle's last trip (the vehicle list and
//         the grid statement with its total row); and 全部 (every trip). Floor:
//         the vehicle-list statement and the grid statement.
//  save   Daily::Store::add of a trip (insert with its new key, the vehicle
//         claimed by the conditional status update, one transaction). Floor:
//         BEGIN IMMEDIATE, the INSERT ... RETURNING, the UPDATE, COMMIT.
//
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
#include "database/sql.h"
#include "database/zhcollation.h"
#include "operations/dailyspecs.h"
#include "operations/frmccdj.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"

namespace {

constexpr int kCars = 2000;
constexpr int kTrips = 100000;
const char* const kCarList = "SELECT AutoID,cCode FROM tCar ORDER BY cCode,AutoID";

void populate(const QSqlDatabase& d) {
  db::Transaction tx(d);
  db::exec(d, QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) VALUES ('D01','李四','ls')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('17','0001','接待','jd')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('01','0001','车队','cd')"));
  QSqlQuery car(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus,dInit) VALUES (?,'01',1000)"));
  for (int i = 0; i < kCars; ++i) {
    car.addBindValue(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
    car.exec();
  }
  QSqlQuery t(d);
  t.prepare(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,"
                           "cDCode,dtSCDate,dSCLC,cTFWZ,cMemo) VALUES (?,?,'D01','王五','','0001','送客户','机场',?,NULL,"
                           "'0001',?,?,'车库','')"));
  for (int i = 0; i < kTrips; ++i) {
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

// ---- the floor ------------------------------------------------------------------

struct Floor {
  virtual ~Floor() = default;
  // Runs a statement with text binds, steps every row and reads every value.
  virtual double query(const QString& sql, const QVariantList& binds) = 0;
  // One save: BEGIN, insert returning the key, the conditional update, COMMIT.
  virtual double save(qint64 car) = 0;
};

int zhCollate(void*, int la, const void* a, int lb, const void* b) {
  return zh::compare(static_cast<const char*>(a), la, static_cast<const char*>(b), lb);
}

struct SqliteFloor : Floor {
  sqlite3* h = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* claim = nullptr;
  explicit SqliteFloor(const QString& file) {
    sqlite3_open(QFile::encodeName(file).constData(), &h);
    sqlite3_create_collation_v2(h, "ZH", SQLITE_UTF8, nullptr, zhCollate, nullptr);
    sqlite3_busy_timeout(h, 5000);
    sqlite3_prepare_v2(h,
                       "INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,cDCode) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?) RETURNING AutoID",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(h,
                       "UPDATE tCar SET cStatus=? WHERE AutoID=? AND COALESCE(TRIM(cStatus),'') NOT IN ('02','03')",
                       -1, &claim, nullptr);
  }
  ~SqliteFloor() override {
    sqlite3_finalize(insert);
    sqlite3_finalize(claim);
    sqlite3_close(h);
  }
  double query(const QString& sql, const QVariantList& binds) override {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(h, text.constData(), -1, &s, nullptr);
    for (int i = 0; i < binds.size(); ++i) sqlite3_bind_int64(s, i + 1, binds[i].toLongLong());
    qint64 bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const int n = sqlite3_column_count(s);
      for (int c = 0; c < n; ++c) bytes += sqlite3_column_bytes(s, c) + (sqlite3_column_text(s, c) ? 1 : 0);
    }
    sqlite3_finalize(s);
    return t.nsecsElapsed() / 1e6 + (bytes < 0 ? 1 : 0);
  }
  double save(qint64 car) override {
    QElapsedTimer t;
    t.start();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(insert, 1, car);
    sqlite3_bind_text(insert, 2, "2024-05-01 08:30:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, "D01", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, "王五", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, "0001", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 7, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, "机场", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 9, 99999.0);
    sqlite3_bind_null(insert, 10);
    sqlite3_bind_text(insert, 11, "0001", -1, SQLITE_STATIC);
    sqlite3_int64 key = -1;
    if (sqlite3_step(insert) == SQLITE_ROW) key = sqlite3_column_int64(insert, 0);
    sqlite3_reset(insert);
    sqlite3_bind_text(claim, 1, "02", -1, SQLITE_STATIC);
    sqlite3_bind_int64(claim, 2, car);
    sqlite3_step(claim);
    sqlite3_reset(claim);
    const bool one = sqlite3_changes(h) == 1;
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    if (key < 0 || !one) std::printf("  (raw save failed)\n");
    return ms;
  }
};

#ifdef CARROW_BENCH_LIBPQ
struct PgFloor : Floor {
  PGconn* c = nullptr;
  explicit PgFloor(const db::Params& p) {
    c = Bench::connectLibpq(p);
    if (!c) return;
    PQclear(PQprepare(c, "ins",
                      "INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,cDCode) "
                      "VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11) RETURNING AutoID",
                      0, nullptr));
    PQclear(PQprepare(c, "claim",
                      "UPDATE tCar SET cStatus=$1 WHERE AutoID=$2 AND COALESCE(TRIM(cStatus),'') NOT IN ('02','03')", 0,
                      nullptr));
  }
  ~PgFloor() override {
    if (c) PQfinish(c);
  }
  double query(const QString& sql, const QVariantList& binds) override {
    // Positional ? become $n.
    QString text;
    int n = 0;
    for (QChar ch : sql) text += ch == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(ch);
    QList<QByteArray> values;
    QList<const char*> ptrs;
    for (const QVariant& v : binds) values << v.toString().toUtf8();
    for (const QByteArray& v : values) ptrs << v.constData();
    QElapsedTimer t;
    t.start();
    PGresult* r = PQexecParams(c, text.toUtf8().constData(), static_cast<int>(ptrs.size()), nullptr, ptrs.data(),
                               nullptr, nullptr, 0);
    qint64 bytes = 0;
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) bytes += PQgetlength(r, i, j) + (PQgetvalue(r, i, j) ? 1 : 0);
    PQclear(r);
    return t.nsecsElapsed() / 1e6 + (bytes < 0 ? 1 : 0);
  }
  double save(qint64 car) override {
    const QByteArray id = QByteArray::number(car);
    const char* ins[] = {id.constData(), "2024-05-01 08:30:00", "D01", "王五", "", "0001", "", "机场", "99999",
                         nullptr,        "0001"};
    const char* cl[] = {"02", id.constData()};
    QElapsedTimer t;
    t.start();
    PQclear(PQexec(c, "BEGIN"));
    PGresult* r = PQexecPrepared(c, "ins", 11, ins, nullptr, nullptr, 0);
    const bool keyed = PQntuples(r) == 1;
    PQclear(r);
    r = PQexecPrepared(c, "claim", 2, cl, nullptr, nullptr, 0);
    const bool one = QByteArray(PQcmdTuples(r)) == "1";
    PQclear(r);
    PQclear(PQexec(c, "COMMIT"));
    const double ms = t.nsecsElapsed() / 1e6;
    if (!keyed || !one) std::printf("  (raw save failed)\n");
    return ms;
  }
};
#endif

double formOpen(Session& s, bool all, qint64* shown) {
  QElapsedTimer t;
  t.start();
  TfrmCCDJ f(s);
  f.show();
  if (all) {
    t.restart();
    f.ToolButton10Click();
  }
  const double ms = t.nsecsElapsed() / 1e6;
  *shown = f.shownKey();
  return ms;
}

void run(const char* engine, const db::Params& params, Floor& floor) {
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
  for (bool all : {false, true}) {
    QList<double> form, raw;
    qint64 shown = -1;
    formOpen(session, all, &shown);  // warm
    for (int i = 0; i < 5; ++i) {
      form << formOpen(session, all, &shown);
      const db::Stmt st = store.gridStatement(all ? QString() : QStringLiteral("1"));
      raw << floor.query(QString::fromLatin1(kCarList), {}) + floor.query(st.sql, st.binds);
    }
    const double f = Bench::median(form), r = Bench::median(raw);
    std::printf("%-10s dispatch form open, %-16s form %7.1f ms   floor %7.1f ms   ratio %.2f%s\n", engine,
                all ? "all (全部):" : "first vehicle:", f, r, r > 0 ? f / r : 0.0, shown < 0 ? "  (no trip shown!)" : "");
  }
  QList<double> saves, raws;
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
    raws << floor.save(1000 + i);
  }
  const double s = Bench::median(saves), r = Bench::median(raws);
  std::printf("%-10s one dispatch save with its status move, median of 50: store %6.2f ms   floor %6.2f ms   ratio %.2f\n",
              engine, s, r, r > 0 ? s / r : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QString error;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
  if (!DbSetup::installSqliteFile(file, DbInstall::options(), &error)) {
    std::printf("cannot create the database: %s\n", qPrintable(error));
    return 1;
  }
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
    SqliteFloor floor(file);
    run("SQLite", p, floor);
  }
#ifdef CARROW_BENCH_LIBPQ
  const Bench::PgServer server = Bench::PgServer::fromEnv();
  if (server.port == 0) {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
    return 0;
  }
  const QString name = QStringLiteral("carrow_bench_trips_%1").arg(QCoreApplication::applicationPid());
  db::Params p;
  if (!server.createInstalled(name, &p, &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  {
    TDM dm;
    if (dm.adoCon.open(p, &error)) {
      QElapsedTimer t;
      t.start();
      populate(dm.adoCon.db());
      db::exec(dm.adoCon.db(), QStringLiteral("ANALYZE"));
      std::printf("PostgreSQL %d trips over %d vehicles written in %.1f s\n", kTrips, kCars, t.nsecsElapsed() / 1e9);
    }
  }
  {
    PgFloor floor(p);
    if (floor.c) run("PostgreSQL", p, floor);
  }
  server.drop(name);
#endif
  return 0;
}
