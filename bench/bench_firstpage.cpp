// The first page of a report through 打印: the refuelling report
// (车辆加油记录表) over every record, 10,000 / 100,000 / 1,000,000 records
// of 500 vehicles, on SQLite and PostgreSQL, through the real form up to the
// preview's first page.
//
// Beside it:
//  - the best statement for that page, written here by hand: the first 50
//    rows in plate order through tCar's plate index and the records'
//    (vehicle, date, key) index, with LIMIT (the indexes are the schema's
//    ix_tCar_cCode and ix_tJYB_iCarID_dtDate_AutoID), run through the
//    engine's C API, every row stepped and each value read (Bench::Floor);
//  - the first 打印 click of the form opened anew (its statements not yet
//    run on the connection), and on PostgreSQL the buffers one
//    vehicle's first read touches (EXPLAIN ANALYZE, BUFFERS): with the index
//    in print order it reads its first rows alone, without it every row of
//    the vehicle and a sort, which a cold cache pays for;
//  - the one print statement (records UNION ALL the total row, sorted) to
//    its first row after a count of every record: what 打印 ran before.
// Target: the first page, and the first click, flat in the number of
// records (1M within 1.5x of 10k) on both engines.
//
//   bench_firstpage [records ...]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "benchsupport.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "reports/dateedits.h"
#include "reports/printrows.h"
#include "reports/reportforms.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace {

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

constexpr int kVehicles = 500;

bool fill(const QSqlDatabase& d, int rows) {
  db::Transaction tr(d);
  bool ok = db::exec(d, QStringLiteral("INSERT INTO tUnit (cCode,cName,cLB) VALUES ('U1','加油站一','01'),('U2','加油站二','01')")) &&
            db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('08','Y1','92号'),('08','Y2','95号'),"
                                       "('05','P1','东风'),('01','D1','车队')"));
  // Plates not in key order: the key runs one way, the plate another.
  ok = ok && db::exec(d, QStringLiteral("INSERT INTO tCar (cCode,cPPM,cDepCode,cStatus) "
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                        "SELECT '京A' || CAST(100000-i AS TEXT),'P1','D1','01' FROM n"),
                      {kVehicles});
  ok = ok && db::exec(d, QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,"
                                        "dDQLC,dSCLC,dSCYL,dSCXC,dSCYH,cMemo) "
                                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                        "SELECT (i % 500)+1,?,CASE WHEN i % 2=0 THEN 'Y1' ELSE 'Y2' END,40,7.5,300,"
                                        "'张三','U1',10000+i,9800+i,38,200,19,'备注' FROM n"),
                      {rows - 1, dates::param(QDate(2024, 5, 3))});
  return ok && tr.commit();
}

struct Figures {
  double firstClick = -1; // the form's first 打印, to the first page
  qint64 buffers = -1;    // PostgreSQL: buffers of one vehicle's first read
  double firstPage = -1;  // the form, 打印 to the first page
  double best = -1;       // the hand-written first-page statement
  double before = -1;     // count and the one sorted statement to its first row
};

Figures measure(Session& session, int runs) {
  Figures f;
  const QSqlDatabase d = session.db();
  TfrmJYQuery form(session);
  form.show();
  form.dateEdit(QStringLiteral("rzdtpStart"))->clear();
  form.dateEdit(QStringLiteral("rzdtpEnd"))->clear();
  QApplication::processEvents();

  QList<double> page, before;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    form.ToolButton5Click();
    page << ms(t);
  }
  f.firstClick = page.first();
  f.firstPage = Bench::median(page);
  if (db::engineOf(d) == db::Engine::PostgreSQL) {
    // One vehicle's first read as 打印 runs it: the records of the first
    // vehicle in plate order, in print order, a page's worth.
    const db::Stmt w = *form.printWhere();
    QStringList cols;
    for (const QueryReports::PrintColumn& c : form.def().print) cols << c.expr;
    QVariantList binds = w.binds;
    binds << db::scalar(d, QStringLiteral("SELECT AutoID FROM tCar ORDER BY cCode,AutoID LIMIT 1"))
          << QueryReports::PrintRows::kFirstRows;
    // EXPLAIN takes no bound values on PostgreSQL: the values written in.
    QString sql = QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) SELECT ") + cols.join(QLatin1Char(',')) +
                  QStringLiteral(" FROM ") + form.def().from + w.sql +
                  QStringLiteral(" AND a.iCarID=? ORDER BY a.dtDate,a.AutoID LIMIT ?");
    for (const QVariant& v : binds) sql.replace(sql.indexOf(QLatin1Char('?')), 1, db::quote(v.toString()));
    QSqlQuery q(d);
    if (db::run(q, sql) && q.next()) {
      if (qEnvironmentVariableIsSet("BENCH_PLAN")) std::printf("%s\n", qPrintable(q.value(0).toString()));
      // The top node's line after the plan's first: "Buffers: shared hit=H read=R".
      while (q.next()) {
        const QString line = q.value(0).toString();
        if (qEnvironmentVariableIsSet("BENCH_PLAN")) std::printf("%s\n", qPrintable(line));
        if (!line.contains(QLatin1String("Buffers:")) || f.buffers >= 0) continue;
        static const QRegularExpression n(QStringLiteral("(?:hit|read)=(\\d+)"));
        qint64 sum = 0;
        for (auto it = n.globalMatch(line.section(QStringLiteral("shared"), 1, 1).section(QLatin1Char(','), 0, 0));
             it.hasNext();)
          sum += it.next().captured(1).toLongLong();
        f.buffers = sum;
      }
    }
  }

  // Before: the count, then the sorted statement up to its first row.
  const db::Stmt where = *form.printWhere();
  const db::Stmt old = *form.printStatement(false);
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    db::scalar(d, QStringLiteral("SELECT COUNT(1) FROM ") + form.def().from + where.sql, where.binds);
    QSqlQuery q(d);
    q.setForwardOnly(true);
    db::run(q, old.sql, old.binds);
    q.next();
    before << ms(t);
  }
  f.before = Bench::median(before);

  // The best statement for the page: the same columns, plate order from the
  // plate index, each vehicle's records from (vehicle, date), 50 rows.
  QStringList cols;
  for (const QueryReports::PrintColumn& c : form.def().print) cols << c.expr;
  const db::Stmt best{QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM (SELECT AutoID AS zid,cCode AS zplate FROM tCar) zc, ") +
                          form.def().from +
                          QStringLiteral(" WHERE a.iCarID=zc.zid ORDER BY zc.zplate,zc.zid,a.dtDate,a.AutoID LIMIT 50"),
                      {}};
  Bench::Floor floor(d);
  const Bench::FloorRun r = floor.median(best, runs);
  if (!r.ok) std::printf("floor failed: %s\n", qPrintable(r.error));
  f.best = r.ok ? r.ms : -1;
  return f;
}

void print(const char* engine, int rows, const Figures& f) {
  std::printf("%-10s %9d %12.1f %10.2f %8.1f %14.1f %12.1f %8lld\n", engine, rows, f.firstPage, f.best,
              f.best > 0 ? f.firstPage / f.best : 0.0, f.before, f.firstClick, static_cast<long long>(f.buffers));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]).toInt();
  if (sizes.isEmpty()) sizes = {10000, 100000, 1000000};
  Dlg::setScripted(true);
  Modal::setHook([](QDialog*) { return int(QDialog::Accepted); });
  Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QDir(dir.path()).mkpath(QStringLiteral("rpt"));
  QDir(dir.path()).mkpath(QStringLiteral("data"));
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/rpt/车辆加油记录表.rmf"),
              dir.filePath(QStringLiteral("rpt/车辆加油记录表.rmf")));
  const int runs = 3;
  std::printf("first page of the refuelling report through 打印 (ms, median of %d)\n", runs);
  std::printf("%-10s %9s %12s %10s %8s %14s %12s %8s\n", "engine", "records", "first page", "best", "ratio",
              "before (count+sort)", "first click", "buffers");
  QMap<QString, QMap<int, double>> pages, clicks;
  for (const int rows : sizes) {
    QString error;
    const QString file = dir.filePath(QStringLiteral("data/fp%1.db").arg(rows));
    TDM dm;
    db::Params p;
    if (!Bench::installedSqlite(file, &p)) return 1;
    if (!dm.adoCon.open(p, &error) || !fill(dm.adoCon.db(), rows)) {
      std::printf("cannot fill the database: %s\n", qPrintable(error));
      return 1;
    }
    db::exec(dm.adoCon.db(), QStringLiteral("ANALYZE"));
    Session session = NewSession(dm);
    session.CurUserCode = QStringLiteral("Admin");
    const Figures f = measure(session, runs);
    pages[QStringLiteral("SQLite")][rows] = f.firstPage;
    clicks[QStringLiteral("SQLite")][rows] = f.firstClick;
    print("SQLite", rows, f);
  }
#ifdef CARROW_BENCH_LIBPQ
  const Bench::PgServer server = Bench::PgServer::fromEnv();
  if (server.port != 0) {
    for (const int rows : sizes) {
      QString error;
      const QString name = QStringLiteral("carrow_bench_fp_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows);
      db::Params p;
      if (!server.createInstalled(name, &p, &error)) {
        std::printf("PostgreSQL: %s\n", qPrintable(error));
        return 1;
      }
      {
        TDM dm;
        if (!dm.adoCon.open(p, &error) || !fill(dm.adoCon.db(), rows)) {
          std::printf("cannot fill the PostgreSQL database: %s\n", qPrintable(error));
          server.drop(name);
          return 1;
        }
        db::exec(dm.adoCon.db(), QStringLiteral("ANALYZE"));
        Session session = NewSession(dm);
        session.CurUserCode = QStringLiteral("Admin");
        const Figures f = measure(session, runs);
        pages[QStringLiteral("PostgreSQL")][rows] = f.firstPage;
        clicks[QStringLiteral("PostgreSQL")][rows] = f.firstClick;
        print("PostgreSQL", rows, f);
      }
      server.drop(name);
    }
  } else {
    std::printf("PostgreSQL: no server named (CARROW_TEST_PGPORT)\n");
  }
#endif
  for (const auto* figures : {&pages, &clicks}) {
    for (auto it = figures->cbegin(); it != figures->cend(); ++it) {
      const auto& m = it.value();
      if (m.size() < 2) continue;
      const double small = m.first(), large = m.last();
      std::printf("%s: %s at %d records / at %d records = %.2f (target <= 1.5)\n", qPrintable(it.key()),
                  figures == &pages ? "first page" : "first click", m.lastKey(), m.firstKey(),
                  small > 0 ? large / small : 0.0);
    }
  }
  return 0;
}
