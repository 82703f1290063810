// Master-data list benchmark: opening the staff form on 100,000 staff rows
// (the list statement, the grid filled and painted, the last row made current
// and its detail shown) against the raw engine running the same statement and
// reading every value of every row (SQLite: sqlite3_step on the same
// connection; PostgreSQL: libpq PQexec), measured side by side in one run.
// Targets: form <= 1.3x raw on both engines, <= 200 ms on SQLite.
//
//   bench_masterdata [rows]     SQLite, and PostgreSQL when CARROW_TEST_PGPORT names a server
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "benchsupport.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/sql.h"
#include "masterdata/frmperson.h"
#include "masterdata/organisationstore.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "widgets/masterstore.h"

namespace {

constexpr int kRuns = 7;
bool fill(const QSqlDatabase& d, int rows) {
  db::Transaction t(d);
  for (int i = 0; i < 20; ++i)
    if (!db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('01',?,?,?)"),
                  {QStringLiteral("00%1").arg(10 + i), QStringLiteral("部门%1").arg(i), QStringLiteral("BM%1").arg(i)}))
      return false;
  const QString sql = QStringLiteral(
      "INSERT INTO tPerson (cPCode,cPName,cPYCode,cDCode,cDuty,cCardNo,cSex,cPhone,cEmail,cAddress) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
      "SELECT CAST(i AS VARCHAR(12)),'职员'||CAST(i AS VARCHAR(12)),'ZY'||CAST(i AS VARCHAR(12)),"
      "'00'||CAST(10+i%20 AS VARCHAR(12)),'司机','11010119800101'||CAST(i AS VARCHAR(12)),"
      "CASE WHEN i%2=0 THEN '男' ELSE '女' END,'1380000'||CAST(i AS VARCHAR(12)),"
      "'p'||CAST(i AS VARCHAR(12))||'@example.com','北京市东城区某某街道'||CAST(i AS VARCHAR(12))||'号' FROM n");
  QString error;
  if (!db::exec(d, sql.arg(rows), {}, &error)) {
    std::printf("fill failed: %s\n", qPrintable(error));
    return false;
  }
  return t.commit();
}

// Opening the form: the list statement, the grid filled and painted, the
// last row current with its detail.
double openForm(Session& session, int* rowsOut, QString* lastCode) {
  QElapsedTimer t;
  t.start();
  TfrmPerson form(session);
  form.resize(1000, 600);
  form.show();
  QApplication::processEvents();
  const double ms = t.nsecsElapsed() / 1e6;
  *rowsOut = form.listModel()->rowCount();
  *lastCode = form.findChild<QLineEdit*>(QStringLiteral("rzedtPersonCode"))->text();
  form.hide();
  return ms;
}

void measure(const char* engine, Session& session, const db::Params& params, int rows) {
  const db::Stmt st = Master::MasterStore(Organisation::staffSpec()).listStatement();
  QList<double> raw, form;
  int rawRows = 0, formRows = 0;
  QString last;
  Bench::Floor floor(params);
  openForm(session, &formRows, &last);  // warm-up: caches, fonts
  floor.run(st);
  for (int i = 0; i < kRuns; ++i) {
    const Bench::FloorRun r = floor.run(st);
    if (!r.ok) {
      std::printf("%s: no floor: %s\n", engine, qPrintable(r.error));
      return;
    }
    rawRows = int(r.rows);
    raw << r.ms;
    form << openForm(session, &formRows, &last);
  }
  const double rm = Bench::median(raw), fm = Bench::median(form);
  std::printf("%-10s rows %d (form %d, last code %s): floor median %.1f ms (min %.1f), form median %.1f ms (min %.1f), "
              "ratio %.2f\n",
              engine, rawRows, formRows, qPrintable(last), rm, *std::min_element(raw.begin(), raw.end()), fm,
              *std::min_element(form.begin(), form.end()), fm / rm);
  (void)rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QDir(dir.path()).mkpath(QStringLiteral("data"));
  QString error;
  {
    db::Params p = db::Params::fromConfig(QString(), QStringLiteral("bench"), QString(), dir.path());
    if (!Bench::installedSqlite(p.sqliteFile)) return 1;
    TDM dm;
    Session session = NewSession(dm);
    session.CurUserCode = QStringLiteral("Admin");
    if (!dm.adoCon.open(p, &error) || !fill(session.db(), rows)) return 1;
    measure("SQLite", session, p, rows);
  }
  const Bench::PgServer server = Bench::PgServer::fromEnv();
  if (server.port == 0) return 0;
#ifndef CARROW_BENCH_LIBPQ
  std::printf("PostgreSQL: built without libpq, skipped\n");
  return 0;
#else
  const QString name = QStringLiteral("carrow_bench_md_%1").arg(QCoreApplication::applicationPid());
  db::Params p;
  if (!server.createInstalled(name, &p, &error)) {
    std::printf("pg setup: %s\n", qPrintable(error));
    return 1;
  }
  {
    TDM dm;
    Session session = NewSession(dm);
    session.CurUserCode = QStringLiteral("Admin");
    if (!dm.adoCon.open(p, &error) || !fill(session.db(), rows)) return 1;
    db::exec(session.db(), QStringLiteral("ANALYZE"));
    measure("PostgreSQL", session, p, rows);
  }
  if (!server.drop(name, &error))
    std::printf("cannot drop %s: %s\n", qPrintable(name), qPrintable(error));
  return 0;
#endif
}
