// Fleet overview benchmark: 2,000 vehicles. One refresh of the status
// board's 全部 tab; the expiry reminder's tabs over 100,000 records of each
// kind (insurance, inspections, fees, licence reviews, maintenance); the
// vehicle archive's record tabs for a vehicle with 10,000 records in each.
// Each against the floor: the same statement through the engine's C API
// (sqlite3 on the program's own connection, libpq on a connection of its
// own), prepared once, every row stepped and every value read. SQLite
// always; PostgreSQL when CARROW_TEST_PGPORT names a server.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

#include "benchsupport.h"
#include "core/dbinstall.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dbsetup.h"
#include "database/dialect.h"
#include "database/sql.h"
#include "masterdata/frmcar.h"
#include "masterdata/recordtabs.h"
#include "operations/cardstatusstore.h"
#include "operations/frmcardstatus.h"
#include "operations/frmmrtx.h"
#include "operations/reminderstore.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/spinedit.h"
#include "widgets/vehiclelistpanel.h"

namespace {

constexpr int kVehicles = 2000;
constexpr int kPerKind = 100000;
constexpr int kBigVehicleRecords = 10000;
constexpr int kRuns = 7;
const QDate kToday(2024, 6, 15);

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// ---- the floor ------------------------------------------------------------

QString textOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) return v.toDateTime().toString(Qt::ISODate);
  return v.toString();
}

struct Floor {
  sqlite3* lite = nullptr;
#ifdef CARROW_BENCH_LIBPQ
  PGconn* pg = nullptr;
#endif
  // Runs the statement once prepared, each row stepped and each value read; ms.
  double run(const db::Stmt& st, int* rows = nullptr) const {
    QElapsedTimer t;
    t.start();
    int n = 0;
    if (lite) {
      sqlite3_stmt* s = nullptr;
      const QByteArray sql = st.sql.toUtf8();
      if (sqlite3_prepare_v2(lite, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        std::printf("floor prepare failed: %s\n", sqlite3_errmsg(lite));
        return -1;
      }
      QList<QByteArray> texts;
      for (int i = 0; i < st.binds.size(); ++i) {
        const QVariant& v = st.binds.at(i);
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
          sqlite3_bind_int64(s, i + 1, v.toLongLong());
        } else {
          texts << textOf(v).toUtf8();
          sqlite3_bind_text(s, i + 1, texts.last().constData(), int(texts.last().size()), SQLITE_STATIC);
        }
      }
      while (sqlite3_step(s) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
          switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: (void)sqlite3_column_int64(s, c); break;
            case SQLITE_FLOAT: (void)sqlite3_column_double(s, c); break;
            default: (void)sqlite3_column_text(s, c); break;
          }
        }
      }
      sqlite3_finalize(s);
    }
#ifdef CARROW_BENCH_LIBPQ
    else if (pg) {
      // Positional '?' become $1, $2 ... (the benchmark's statements hold no '?' in literals).
      QString sql;
      int k = 0;
      for (QChar ch : st.sql) sql += ch == QLatin1Char('?') ? QStringLiteral("$%1").arg(++k) : QString(ch);
      static int counter = 0;
      const QByteArray name = "floor" + QByteArray::number(++counter);
      PGresult* p = PQprepare(pg, name.constData(), sql.toUtf8().constData(), 0, nullptr);
      PQclear(p);
      QList<QByteArray> values;
      QList<const char*> ptrs;
      for (const QVariant& v : st.binds) values << textOf(v).toUtf8();
      for (const QByteArray& v : values) ptrs << v.constData();
      PGresult* r = PQexecPrepared(pg, name.constData(), int(ptrs.size()), ptrs.constData(), nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_TUPLES_OK) std::printf("floor failed: %s\n", PQerrorMessage(pg));
      n = PQntuples(r);
      const int cols = PQnfields(r);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < cols; ++c) (void)PQgetvalue(r, i, c);
      PQclear(r);
    }
#endif
    if (rows) *rows = n;
    return ms(t);
  }
};

double median(QList<double> v) { return Bench::median(std::move(v)); }

void report(const char* engine, const char* what, const QList<double>& ours, const QList<double>& floor, int rows,
            const char* target) {
  std::printf("%-10s %-34s %8.2f ms  floor %8.2f ms  %5.2fx  (%d rows)  %s\n", engine, what, median(ours), median(floor),
              median(ours) / std::max(0.001, median(floor)), rows, target);
}

// ---- data --------------------------------------------------------------------

bool populate(const QSqlDatabase& d, qint64* bigVehicle) {
  const bool pg = db::engineOf(d) == db::Engine::PostgreSQL;
  // n(i) = 1 .. count; the date i days (mod span) after 2020-01-01.
  const auto series = [](int count) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) ").arg(count);
  };
  const auto day = [pg](const QString& offset) {
    return pg ? QStringLiteral("(TIMESTAMP '2020-01-01 00:00:00' + (%1) * INTERVAL '1 day')").arg(offset)
              : QStringLiteral("datetime('2020-01-01 00:00:00', '+' || (%1) || ' days')").arg(offset);
  };
  const QStringList steps = {
      series(kVehicles) +
          QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus,cPPM,dBYJGLC,iDays,dInit) SELECT i,'粤B' || (10000+i),"
                         "'0' || (1 + i % 4),'01',5000,90,i*10 FROM n"),
      series(kVehicles) + QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) SELECT 'D' || i,'司机' || i,'SJ' FROM n"),
      series(kPerKind) + QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dtCBDate,dMoney,cLB) SELECT 1 + i % %1,%2,%3,"
                                        "i % 997,'01' FROM n").arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dtNext,dMoney) SELECT 1 + i % %1,%2,%3,"
                                        "i % 991 FROM n").arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) SELECT 1 + i % %1,%2,"
                                        "'F8',i % 983,CASE WHEN i % 5=0 THEN '一次付' ELSE '周期付' END,1 + i % 12 FROM n")
                                         .arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate) SELECT 'D' || (1 + i % %1),%2,%3 FROM n")
                             .arg(kVehicles).arg(day("i % 1600"), day("i % 1600 + 365")),
      series(kPerKind) + QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC,cLB) SELECT 1 + i % %1,%2,i % 977,"
                                        "i,'01' FROM n").arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dDQLC,dMoney,dQuantity) SELECT 1 + i % %1,%2,"
                                        "i * 3,100,20 FROM n").arg(kVehicles).arg(day("i % 1600")),
      series(kPerKind) + QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,iKF,dMoney) SELECT 1 + i % %1,%2,"
                                        "'D' || (1 + i % %1),i % 6,i % 500 FROM n").arg(kVehicles).arg(day("i % 1600")),
  };
  for (const QString& s : steps) {
    QString error;
    if (!db::exec(d, s, {}, &error)) {
      std::printf("fill failed: %s\n%s\n", qPrintable(error), qPrintable(s.left(200)));
      return false;
    }
  }
  // One more vehicle with 10,000 records of each kind its tabs show.
  *bigVehicle = kVehicles + 1;
  const QString big = QString::number(*bigVehicle);
  const QStringList bigSteps = {
      QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus) VALUES (%1,'粤Z00000','01')").arg(big),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) SELECT %1,%2,'F8',"
                                                  "i % 983,'周期付',3 FROM n").arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) SELECT %1,%2,i % 977,i FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,iKF,dMoney) SELECT %1,%2,'D1',"
                                                  "i % 6,i % 500 FROM n").arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dtNext,dMoney) SELECT %1,%2,%2,i % 991 FROM n")
                                       .arg(big, day("i")),
      series(kBigVehicleRecords) + QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dtCBDate,dMoney) SELECT %1,%2,%2,i % 997 FROM n")
                                       .arg(big, day("i")),
  };
  for (const QString& s : bigSteps) {
    QString error;
    if (!db::exec(d, s, {}, &error)) {
      std::printf("fill failed: %s\n", qPrintable(error));
      return false;
    }
  }
  if (pg) db::exec(d, QStringLiteral("SELECT setval(pg_get_serial_sequence('tcar','autoid'), 5000)"));
  db::exec(d, QStringLiteral("ANALYZE"));
  return true;
}

// ---- measurements ----------------------------------------------------------------

void benchBoard(const char* engine, Session& session, const Floor& floor) {
  auto* board = new TfrmCardStatus(session);
  board->show();
  QApplication::processEvents();
  QList<double> ours, raw;
  int rows = 0;
  for (int r = 0; r < kRuns; ++r) {
    QElapsedTimer t;
    t.start();
    board->CreateView();
    QApplication::processEvents();
    ours << ms(t);
    raw << floor.run(CardStatus::iconsStatement(QString(), {}), &rows);
  }
  report(engine, "board refresh (全部)", ours, raw, board->activeView()->count(), "target <= 50 ms on SQLite");
  Q_UNUSED(rows);
  delete board;
}

void benchReminder(const char* engine, Session& session, const Floor& floor) {
  Clock::set(QDateTime(kToday, QTime(9, 0)));
  TfrmMRTX f(session);
  f.show();
  QApplication::processEvents();
  auto* pages = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
  using T = Reminder::Tab;
  const struct {
    T tab;
    const char* sheet;
    const char* name;
  } tabs[] = {{T::Licence, "TabSheet5", "reminder licence (30 days)"},
              {T::Inspection, "TabSheet2", "reminder inspection (30 days)"},
              {T::Fee, "TabSheet3", "reminder fee (30 days)"},
              {T::Insurance, "TabSheet1", "reminder insurance (30 days)"},
              {T::Maintenance, "TabSheet4", "reminder maintenance by mileage"}};
  for (const auto& t : tabs) {
    pages->setCurrentWidget(pages->findChild<QWidget*>(QLatin1String(t.sheet)));
    f.daysBox(t.tab)->setText(QStringLiteral("30"));
    QList<double> ours, raw;
    for (int r = 0; r < kRuns; ++r) {
      QElapsedTimer e;
      e.start();
      f.LoadActiveTab();
      ours << ms(e);
      const db::Stmt st = t.tab == T::Maintenance ? Reminder::mileageStatement()
                                                  : Reminder::dueStatement(session.db(), t.tab, 30, kToday);
      raw << floor.run(st);
    }
    report(engine, t.name, ours, raw, f.model(t.tab)->rowCount(), "target <= 300 ms");
  }
  // Maintenance by period.
  auto* mode = f.findChild<QComboBox*>(QStringLiteral("rzcmbXSFS"));
  mode->setCurrentIndex(1);
  f.rzcmbXSFSClick();
  QList<double> ours, raw;
  for (int r = 0; r < kRuns; ++r) {
    QElapsedTimer e;
    e.start();
    f.LoadActiveTab();
    ours << ms(e);
    raw << floor.run(Reminder::dueStatement(session.db(), T::Maintenance, 30, kToday));
  }
  report(engine, "reminder maintenance by period", ours, raw, f.model(T::Maintenance)->rowCount(), "target <= 300 ms");
  Clock::set({});
}

void benchTabs(const char* engine, Session& session, const Floor& floor, qint64 bigVehicle) {
  TfrmCar f(session);
  f.show();
  QApplication::processEvents();
  auto* panel = f.findChild<VehicleListPanel*>(QStringLiteral("CarPanel"));
  panel->selectKey(QString::number(bigVehicle));
  for (int i = 0; i < panel->count(); ++i)
    if (panel->keyAt(i) == QString::number(bigVehicle)) panel->clickRow(i);
  auto* tabs = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
  const QList<RecordTabs::Tab>& defs = RecordTabs::vehicleTabs();
  for (int i = 0; i < defs.size(); ++i) {
    const RecordTabs::Tab& tab = defs.at(i);
    // Only tabs whose view exists.
    if (!db::exec(session.db(), QStringLiteral("SELECT * FROM ") + tab.statement.view + QStringLiteral(" WHERE 1=0")))
      continue;
    QList<double> ours, raw;
    int rows = 0;
    for (int r = 0; r < kRuns; ++r) {
      tabs->setCurrentIndex(0);
      QElapsedTimer e;
      e.start();
      tabs->setCurrentIndex(3 + i);
      QApplication::processEvents();
      ours << ms(e);
      raw << floor.run(db::totalRowQuery(tab.statement, bigVehicle), &rows);
    }
    const QByteArray name = ("tab " + tab.grid + " (" + tab.statement.view + ")").toUtf8();
    report(engine, name.constData(), ours, raw, rows, "target <= 1.3x");
  }
}

void run(const char* engine, const db::Params& p) {
  TDM dm;
  QString error;
  if (!dm.adoCon.open(p, &error)) {
    std::printf("%s: cannot connect: %s\n", engine, qPrintable(error));
    return;
  }
  Session session(&dm.adoCon);
  session.CurUserCode = QStringLiteral("Admin");
  QElapsedTimer t;
  t.start();
  qint64 big = 0;
  if (!populate(session.db(), &big)) return;
  std::printf("%-10s filled %d vehicles, %d records of each kind in %.1f s\n", engine, kVehicles, kPerKind,
              t.nsecsElapsed() / 1e9);
  Floor floor;
  floor.lite = db::Dialect::of(session.db()).embeddedHandle(session.db());
#ifdef CARROW_BENCH_LIBPQ
  if (!floor.lite) floor.pg = Bench::connectLibpq(p);
#endif
  benchBoard(engine, session, floor);
  benchReminder(engine, session, floor);
  benchTabs(engine, session, floor, big);
#ifdef CARROW_BENCH_LIBPQ
  if (floor.pg) PQfinish(floor.pg);
#endif
  dm.adoCon.close();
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
  db::Params sqlite;
  sqlite.engine = db::Engine::SQLite;
  sqlite.sqliteFile = file;
  run("SQLite", sqlite);

  const Bench::PgServer server = Bench::PgServer::fromEnv();
  if (server.port == 0) {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
    return 0;
  }
  const QString name = QStringLiteral("carrow_bench_overview_%1").arg(QCoreApplication::applicationPid());
  db::Params pg;
  if (!server.createInstalled(name, &pg, &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  run("PostgreSQL", pg);
  server.drop(name);
  return 0;
}
