// Database-layer benchmark: a 100,000-row bulk insert in one transaction
// and the rights-check statements, through db::exec/hasRow with prepared
// statements kept per connection ("kept") and prepared on every call as
// before ("prepared each call"), against the floor: the engine's C API
// (SQLite's, libpq) preparing once; the rights check's floor is the program's
// one statement through Bench::Floor. On SQLite always; on PostgreSQL when
// CARROW_TEST_PGPORT (and CARROW_TEST_PGPASSWORD) name a running server.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "core/dm.h"
#include "database/connection.h"
#include "database/dates.h"
#include "database/sql.h"
#include "database/zhsqlite.h"

namespace {

// Rows written by every bulk insert; each run inserts them into the same tFYMX table, so each run
// starts from a fresh database copy.
constexpr int kRows = 100000;
// Rights checks per SQLite run; the PostgreSQL runs make a tenth of them (2,000), and the per-call
// figures divide by whichever count was used.
constexpr int kChecks = 20000;

// The layer runs this text as given, and the SQLite floor prepares it too; the libpq floor spells
// the same insert with $1..$7 placeholders.
const char* kInsert = "INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES (?,?,?,?,?,?,?)";

// Dates cycle through 1,500 days from 2020-01-01: i = 1499 gives the last day, and i = 1500 wraps
// back to 2020-01-01.
QString dateText(int i) { return dates::toSqlText(QDate(2020, 1, 1).addDays(i % 1500)); }

// Puts user B1 in role 0001 and grants that role every code in tAuth with iFlag 2 and iState 2, so
// the checks below should all answer yes; the && chain stops at the first failing statement.
bool seedRights(const QSqlDatabase& d) {
  return db::exec(d, QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES ('B1','b','B','',1,0)")) &&
         db::exec(d, QStringLiteral("INSERT INTO tRole (cRCode,cRName) VALUES ('0001','r')")) &&
         db::exec(d, QStringLiteral("INSERT INTO tUserRole (cUCode,cRCode) VALUES ('B1','0001')")) &&
         db::exec(d, QStringLiteral("INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) SELECT '0001',cACode,2,2 FROM tAuth"));
}

// Bulk insert and rights checks through the layer, cache on or off.
struct LayerFigures {
  double insertMs = 0;
  double checkUs = 0;
  // Thread CPU time leaves out the time the thread waits while other processes run.
  double insertCpuMs = 0;  // this thread's processor time: steadier on a busy machine
  double checkCpuUs = 0;
};

// Wall-clock and this thread's processor time since the last restart.
class Timer {
 public:
  Timer() { restart(); }
  void restart() {
    wall_.start();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_);
  }
  double wallNs() const { return static_cast<double>(wall_.nsecsElapsed()); }
  // Seconds and nanoseconds are subtracted apart: a negative nanosecond difference, such as 0.2 s
  // minus 0.9 s in that field, is offset by the seconds term.
  double cpuNs() const {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (now.tv_sec - cpu_.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec - cpu_.tv_nsec);
  }

 private:
  QElapsedTimer wall_;
  timespec cpu_{};
};

// Sets the statement cache switch before the connection opens, so every statement on that
// connection follows it; keep true is the "kept" figure and false the "prepared each call" figure.
LayerFigures runLayer(const db::Params& p, bool keep, int checks) {
  LayerFigures f;
  db::setStatementCacheEnabled(keep);
  db::Connection c;
  QString error;
  if (!c.open(p, &error)) {
    std::printf("cannot open: %s\n", qPrintable(error));
    return f;
  }
  const QSqlDatabase d = c.db();
  const QString insert = QString::fromLatin1(kInsert);
  Timer t;
  {
    // All rows go into one transaction; the timer stops after this block ends, so the commit and
    // the transaction's destruction are both counted.
    db::Transaction tr(d);
    for (int i = 0; i < kRows; ++i)
      db::exec(d, insert,
               {i, dateText(i), QStringLiteral("F8"), 12.5 + i % 100, i % 1000, QStringLiteral("张三"),
                QStringLiteral("U%1").arg(i % 50)});
    tr.commit();
  }
  f.insertMs = t.wallNs() / 1e6;
  f.insertCpuMs = t.cpuNs() / 1e6;
  // Rights are seeded after the insert is timed and before the checks start, so neither figure
  // includes the seeding.
  seedRights(d);
  int held = 0;
  t.restart();
  for (int i = 0; i < checks; ++i) held += CheckUserRight(d, QStringLiteral("B1"), QStringLiteral("020201")) ? 1 : 0;
  // Nanoseconds become microseconds per call: for example 40,000,000 ns over 20,000 checks gives
  // 2.0 us.
  f.checkUs = t.wallNs() / 1e3 / checks;
  f.checkCpuUs = t.cpuNs() / 1e3 / checks;
  if (held != checks) std::printf("(rights check answered no %d times)\n", checks - held);
  // Turns the cache back on so that later code gets the default setting.
  db::setStatementCacheEnabled(true);
  return f;
}

// ---- SQLite, raw ----------------------------------------------------------------

// The values of the inserted rows, made before the clock starts.
struct RowTexts {
  // One date text and one unit text for each of the kRows rows, converted to UTF-8 ahead of time
  // so the conversion stays out of both timings.
  std::vector<QByteArray> dates, units;
  RowTexts() {
    for (int i = 0; i < kRows; ++i) {
      dates.push_back(dateText(i).toUtf8());
      units.push_back(QStringLiteral("U%1").arg(i % 50).toUtf8());
    }
  }
};
// This buffer lasts as long as the program, so it can be bound with SQLITE_STATIC and need not be
// copied; the per-row dates and units are bound with SQLITE_TRANSIENT, which makes SQLite copy
// them.
const QByteArray kHandler = QStringLiteral("张三").toUtf8();

// The rights check's floor: the program's one statement prepared once, every
// call bound, stepped to its end and reset (Bench::Floor).
void floorChecks(Bench::Floor& floor, int checks, LayerFigures* f) {
  Bench::FloorStatement st = floor.prepare(CheckUserRightStatement(QStringLiteral("B1"), QStringLiteral("020201")));
  qint64 held = 0;
  Timer t;
  // Each step's result is added to held, so the total should equal the number of calls if every
  // check answers yes.
  for (int i = 0; i < checks; ++i) held += st.step();
  f->checkUs = t.wallNs() / 1e3 / checks;
  f->checkCpuUs = t.cpuNs() / 1e3 / checks;
  if (held != checks) std::printf("(floor rights check answered no %lld times: %s)\n", static_cast<long long>(checks - held), qPrintable(floor.error()));
}

LayerFigures runRawSqlite(const QString& file) {
  LayerFigures f;
  sqlite3* h = nullptr;
  if (sqlite3_open(QFile::encodeName(file).constData(), &h) != SQLITE_OK) return f;
  // The program's own SQL functions are registered on this raw handle too, so the same schema and
  // statements work here.
  zh::sqlite::registerAll(h);
  sqlite3_exec(h, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  const RowTexts texts;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, kInsert, -1, &s, nullptr);
  // The clock starts before BEGIN and stops after COMMIT, matching the layer's timing, which
  // includes its transaction.
  Timer t;
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const QByteArray& date = texts.dates[size_t(i)];
    const QByteArray& unit = texts.units[size_t(i)];
    const QByteArray& handler = kHandler;
    sqlite3_bind_int(s, 1, i);
    sqlite3_bind_text(s, 2, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, "F8", 2, SQLITE_STATIC);
    sqlite3_bind_double(s, 4, 12.5 + i % 100);
    sqlite3_bind_int(s, 5, i % 1000);
    sqlite3_bind_text(s, 6, handler.constData(), static_cast<int>(handler.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 7, unit.constData(), static_cast<int>(unit.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  f.insertMs = t.wallNs() / 1e6;
  f.insertCpuMs = t.cpuNs() / 1e6;
  sqlite3_finalize(s);
  // Seeds the same rights as seedRights in one multi-statement exec; the handle is then closed and
  // the checks run through a Floor opened on the same file.
  sqlite3_exec(h,
               "INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES ('B1','b','B','',1,0);"
               "INSERT INTO tRole (cRCode,cRName) VALUES ('0001','r');"
               "INSERT INTO tUserRole (cUCode,cRCode) VALUES ('B1','0001');"
               "INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) SELECT '0001',cACode,2,2 FROM tAuth",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  db::Params p;
  p.sqliteFile = file;
  Bench::Floor floor(p);
  floorChecks(floor, kChecks, &f);
  return f;
}

// ---- PostgreSQL, raw (libpq) ----------------------------------------------------

LayerFigures runRawPg(const db::Params& p) {
  LayerFigures f;
  PGconn* c = Bench::connectLibpq(p);
  if (!c) return f;
  // Prepared once under the name "ins" with seven parameters; the server infers their types.
  PQclear(PQprepare(c, "ins",
                    "INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES ($1,$2,$3,$4,$5,$6,$7)", 7,
                    nullptr));
  const RowTexts texts;
  // Numbers are turned into text ahead of time because every parameter is passed as text (null
  // lengths and formats, text results).
  std::vector<QByteArray> numbers, money, cars;
  for (int i = 0; i < kRows; ++i) {
    numbers.push_back(QByteArray::number(i));
    money.push_back(QByteArray::number(12.5 + i % 100));
    cars.push_back(QByteArray::number(i % 1000));
  }
  Timer t;
  PQclear(PQexec(c, "BEGIN"));
  for (int i = 0; i < kRows; ++i) {
    const size_t k = size_t(i);
    const char* values[] = {numbers[k].constData(), texts.dates[k].constData(), "F8", money[k].constData(),
                            cars[k].constData(), kHandler.constData(), texts.units[k].constData()};
    PQclear(PQexecPrepared(c, "ins", 7, values, nullptr, nullptr, 0));
  }
  PQclear(PQexec(c, "COMMIT"));
  f.insertMs = t.wallNs() / 1e6;
  f.insertCpuMs = t.cpuNs() / 1e6;
  PQfinish(c);
  Bench::Floor floor(p);
  floorChecks(floor, kChecks / 10, &f);
  return f;
}

void print(const char* engine, const LayerFigures& raw, const LayerFigures& before, const LayerFigures& after,
           bool cpu) {
  auto line = [cpu](const char* what, double wall, double wallRaw, double proc, double procRaw, const char* unit) {
    std::printf("  %-32s %9.1f %s", what, wall, unit);
    // Floor lines pass 0 for the reference, so only the layer's lines show a ratio against the
    // floor.
    if (wallRaw > 0) std::printf(" (%.2fx)", wall / wallRaw);
    if (cpu) {
      std::printf("   processor %9.1f %s", proc, unit);
      if (procRaw > 0) std::printf(" (%.2fx)", proc / procRaw);
    }
    std::printf("\n");
  };
  std::printf("%s, %d rows in one transaction into tFYMX (with its indexes), wall clock%s:\n", engine, kRows,
              cpu ? " and processor time" : "");
  line("floor (C API), prepared once", raw.insertMs, 0, raw.insertCpuMs, 0, "ms");
  line("db::exec, prepared each call", before.insertMs, raw.insertMs, before.insertCpuMs, raw.insertCpuMs, "ms");
  line("db::exec, kept per connection", after.insertMs, raw.insertMs, after.insertCpuMs, raw.insertCpuMs, "ms");
  std::printf("%s, one rights check through a role (the program's one statement):\n", engine);
  line("floor (C API), prepared once", raw.checkUs, 0, raw.checkCpuUs, 0, "us");
  line("CheckUserRight, prepared each", before.checkUs, raw.checkUs, before.checkCpuUs, raw.checkCpuUs, "us");
  line("CheckUserRight, kept", after.checkUs, raw.checkUs, after.checkCpuUs, raw.checkCpuUs, "us");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  QString error;
  const QString tpl = dir.filePath(QStringLiteral("template.db"));
  if (!Bench::installedSqlite(tpl)) return 1;
  // Every run works on its own copy of the installed template, so earlier runs' rows never affect
  // later inserts.
  auto copy = [&](const char* name) {
    const QString f = dir.filePath(QString::fromLatin1(name));
    QFile::copy(tpl, f);
    return f;
  };
  // The best of a few rounds, the three ways taking turns, on fresh copies:
  // the machine's other work disturbs single runs.
  auto best = [](LayerFigures& into, const LayerFigures& f) {
    // A zero means no figure yet; each of the four figures keeps its own minimum, so one combined
    // result may mix figures from different rounds.
    if (into.insertMs == 0 || f.insertMs < into.insertMs) into.insertMs = f.insertMs;
    if (into.checkUs == 0 || f.checkUs < into.checkUs) into.checkUs = f.checkUs;
    if (into.insertCpuMs == 0 || f.insertCpuMs < into.insertCpuMs) into.insertCpuMs = f.insertCpuMs;
    if (into.checkCpuUs == 0 || f.checkCpuUs < into.checkCpuUs) into.checkCpuUs = f.checkCpuUs;
  };
  {
    LayerFigures raw, before, after;
    for (int round = 0; round < 3; ++round) {
      const QByteArray n = QByteArray::number(round);
      // Within each round the three ways run in turn (floor, then kept, then prepared each call),
      // so slow spells on the machine affect all three alike.
      best(raw, runRawSqlite(copy(("raw" + n + ".db").constData())));
      db::Params p;
      p.sqliteFile = copy(("after" + n + ".db").constData());
      best(after, runLayer(p, true, kChecks));
      p.sqliteFile = copy(("before" + n + ".db").constData());
      best(before, runLayer(p, false, kChecks));
    }
    print("SQLite (best of 3)", raw, before, after, true);
  }

  const Bench::PgServer server = Bench::PgServer::fromEnv();
  // With no server configured, only the SQLite table is printed.
  if (server.port == 0) return 0;
  LayerFigures figures[3];
  const char* names[] = {"carrow_bench_raw", "carrow_bench_before", "carrow_bench_after"};
  for (int round = 0; round < 2; ++round) {
    // Indexes match names: 0 is the floor, 2 is kept (keep = true) and 1 is prepared each call,
    // run in the same order as on SQLite.
    for (int k : {0, 2, 1}) {
      const QString name = QString::fromLatin1(names[k]);
      // Each run gets a newly created and installed database; any database left from the last
      // round is dropped first.
      server.drop(name);
      db::Params p;
      if (!server.createInstalled(name, &p, &error)) {
        std::printf("PostgreSQL: %s\n", qPrintable(error));
        return 1;
      }
      // runRawPg does not seed rights itself, so they are seeded through a connection that closes
      // before the raw run starts.
      if (k == 0) {
        {
          db::ScopedConnection c(p);
          seedRights(c.db());
        }
        best(figures[0], runRawPg(p));
      } else {
        best(figures[k], runLayer(p, k == 2, kChecks / 10));
      }
    }
  }
  print("PostgreSQL (best of 2)", figures[0], figures[1], figures[2], false);
  // The three databases are dropped only here, after both rounds have succeeded.
  for (const char* n : names) server.drop(QString::fromLatin1(n));
  return 0;
}
