// Archives benchmark: 10,000 vehicles and 20,000 drivers, each with three
// photographs. Measures opening the vehicle and the driver archive to a
// usable window, and clicking through 100 records with their photographs
// shown (thumbnails and the large picture decoded), against the raw engine's
// time for the same statements. SQLite always; PostgreSQL when
// CARROW_TEST_PGPORT names a server.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <cstdio>

#include "benchsupport.h"
#include "core/dbinstall.h"
#include "core/dm.h"
#include "core/session.h"
#include "database/dbsetup.h"
#include "database/sql.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "widgets/photostrip.h"
#include "widgets/vehiclelistpanel.h"
#include "statementcounter.h"

namespace {

// Each form is opened kRuns times. Only the last opening is clicked through, for kClicks records.
constexpr int kVehicles = 10000;
constexpr int kDrivers = 20000;
constexpr int kClicks = 100;
constexpr int kRuns = 5;

// v is taken by copy, so sorting leaves the caller's list as it was. For an even count this picks
// the upper middle: {1,2,3,4} gives 3. An empty list gives 0.
double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Draws a 320×240 pattern and encodes it once as a JPEG at quality 80. populate stores these same
// bytes for every photograph.
QByteArray samplePhoto() {
  QImage image(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "JPG", 80);
  return bytes;
}

// Every insert runs in one transaction, and the first failed insert returns false. Vehicles get
// explicit AutoIDs from 1 to kVehicles. Drivers get the codes "1" to "20000", and their
// photographs refer to those codes.
bool populate(const QSqlDatabase& d) {
  const QByteArray photo = samplePhoto();
  db::Transaction t(d);
  QSqlQuery car(d), carImg(d), drv(d), drvImg(d);
  car.prepare(QStringLiteral("INSERT INTO tCar (AutoID,cCode,cStatus,dMoney) VALUES (?,?,'01',0)"));
  carImg.prepare(QStringLiteral("INSERT INTO tCarImg (iPID,oleImg) VALUES (?,?)"));
  drv.prepare(QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode) VALUES (?,?,?)"));
  drvImg.prepare(QStringLiteral("INSERT INTO tDriverImg (cCode,oleImg) VALUES (?,?)"));
  for (int i = 1; i <= kVehicles; ++i) {
    car.addBindValue(i);
    car.addBindValue(QStringLiteral("粤B%1").arg(i, 5, 10, QLatin1Char('0')));
    if (!car.exec()) return false;
    for (int k = 0; k < 3; ++k) {
      carImg.addBindValue(i);
      carImg.addBindValue(photo);
      if (!carImg.exec()) return false;
    }
  }
  for (int i = 1; i <= kDrivers; ++i) {
    drv.addBindValue(QString::number(i));
    drv.addBindValue(QStringLiteral("司机%1").arg(i, 5, 10, QLatin1Char('0')));
    drv.addBindValue(QStringLiteral("SJ"));
    if (!drv.exec()) return false;
    for (int k = 0; k < 3; ++k) {
      drvImg.addBindValue(QString::number(i));
      drvImg.addBindValue(photo);
      if (!drvImg.exec()) return false;
    }
  }
  if (!t.commit()) return false;
  if (db::engineOf(d) == db::Engine::PostgreSQL) {
    // Vehicle ids were inserted explicitly, so the serial sequence is moved to 20000 and the next
    // generated AutoID is 20001. The names are lower case because PostgreSQL folds unquoted
    // identifiers to lower case.
    db::exec(d, QStringLiteral("SELECT setval(pg_get_serial_sequence('tcar','autoid'), 20000)"));
    // Statistics are refreshed after the bulk fill on both engines.
    db::exec(d, QStringLiteral("ANALYZE"));
  } else {
    db::exec(d, QStringLiteral("ANALYZE"));
  }
  return true;
}

// The floor of one opening: the whole list, then the first record's view row,
// each through the engine's C API (Bench::Floor); the first key is looked up
// before the clock runs.
double rawOpen(Bench::Floor& floor, const QSqlDatabase& d, const QString& list, const QString& view,
               const QString& keyColumn) {
  // The cache is static and keyed by the list statement, so each form's first key is queried once,
  // untimed, across all runs. Column 0 of the list is the key. An empty list stores a null value.
  static QHash<QString, QVariant> firstKeys;
  if (!firstKeys.contains(list)) {
    QSqlQuery q(d);
    q.setForwardOnly(true);
    q.exec(list);
    firstKeys.insert(list, q.next() ? q.value(0) : QVariant());
  }
  const Bench::FloorRun a = floor.run(list);
  const Bench::FloorRun b = floor.run(db::Stmt{
      QStringLiteral("SELECT * FROM ") + view + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral("=?"),
      {firstKeys.value(list)}});
  if (!a.ok || !b.ok) std::printf("floor failed: %s%s\n", qPrintable(a.error), qPrintable(b.error));
  return a.ms + b.ms;
}

// The floor of one record's photographs: the keys, then each blob (keys looked
// up before the clock runs).
double rawPhotos(Bench::Floor& floor, const QSqlDatabase& d, const QString& table, const QString& owner,
                 const QVariant& key) {
  // The same key statement is run untimed to collect the ids, and then timed. With three
  // photographs per record, the floor is four statements.
  const QString keysSql = QStringLiteral("SELECT AutoID FROM ") + table + QStringLiteral(" WHERE oleImg IS NOT NULL AND ") +
                          owner + QStringLiteral("=? ORDER BY AutoID");
  QList<qint64> keys;
  {
    QSqlQuery q(d);
    q.setForwardOnly(true);
    db::run(q, keysSql, {key});
    while (q.next()) keys << q.value(0).toLongLong();
  }
  double ms = floor.run(db::Stmt{keysSql, {key}}).ms;
  for (qint64 k : keys)
    ms += floor.run(db::Stmt{QStringLiteral("SELECT oleImg FROM ") + table + QStringLiteral(" WHERE AutoID=?"), {k}}).ms;
  return ms;
}

template <class Form>
void benchForm(const char* engine, const char* what, Session& session, const QString& list, const QString& view,
               const QString& keyColumn, const QString& photoTable, const QString& photoOwner, int photoTab,
               const char* panelName) {
  const QSqlDatabase d = session.db();
  QList<double> opens, raws;
  int statements = -1;
  Bench::Floor floor(d);
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer t;
    t.start();
    // The counter is made after the clock starts, so its setup is part of the opening time. It is
    // destroyed at the end of each run.
    const auto counter = std::make_unique<StatementCounter>(d);
    auto* f = new Form(session);
    f->show();
    // Pending events are processed so the window is actually shown before the time is taken.
    QApplication::processEvents();
    opens << t.nsecsElapsed() / 1e6;
    // Keeps the count from the last run whose counter was active. If the counter was never active,
    // -1 is printed.
    if (counter->active()) statements = counter->count();
    // The floor is measured after the opening's time is taken, so it does not add to that time.
    raws << rawOpen(floor, d, list, view, keyColumn);
    // Only the last run keeps its window for the clicks; the earlier ones are closed and deleted.
    if (run < kRuns - 1) {
      f->close();
      delete f;
      continue;
    }
    // Click through 100 records on the photographs page.
    auto* panel = f->template findChild<VehicleListPanel*>(QLatin1String(panelName));
    QElapsedTimer fillTimer;
    fillTimer.start();
    // The list refill is timed on its own and printed separately.
    panel->fill();
    const double fillMs = fillTimer.nsecsElapsed() / 1e6;
    auto* tabs = f->template findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    auto* strip = f->template findChild<PhotoStrip*>(QStringLiteral("PhotoStrip1"));
    QList<double> shows, rawShows;
    int photos = 0;
    for (int i = 0; i < kClicks; ++i) {
      // Tab 0 is selected first, so switching to the photographs tab after the click always makes
      // the strip show the new record.
      tabs->setCurrentIndex(0);
      QElapsedTimer c;
      c.start();
      // The row index steps by 37 and wraps at the list size; with 20 rows, i = 1 gives row 17.
      panel->clickRow(i * 37 % panel->count());
      tabs->setCurrentIndex(photoTab);
      const bool done = strip->waitUntilShown(10000);
      shows << c.nsecsElapsed() / 1e6;
      // Photographs are counted only for records whose strip finished within 10 s; the time is
      // recorded either way.
      if (done) photos += static_cast<int>(strip->keys().size());
      const QString key = panel->keyAt(i * 37 % panel->count());
      // Vehicle photographs are keyed by a number and driver photographs by a text code, matching
      // the bind types populate used.
      rawShows << rawPhotos(floor, d, photoTable, photoOwner,
                            photoOwner == QLatin1String("iPID") ? QVariant(key.toLongLong()) : QVariant(key));
    }
    std::printf("%-10s %-8s list refill alone: %6.1f ms; statements to open: %d (floor: 2)\n", engine, what, fillMs,
                statements);
    // The divisor is at least 0.001 ms, so a floor median of 0 does not divide by zero.
    std::printf("%-10s %-8s open: %7.1f ms (floor %6.1f ms, %4.2fx)   record with photographs shown: median %5.1f ms, "
                "max %5.1f ms (floor %4.1f ms; %d photographs in %d records)\n",
                engine, what, median(opens), median(raws), median(opens) / std::max(0.001, median(raws)), median(shows),
                *std::max_element(shows.begin(), shows.end()), median(rawShows), photos, kClicks);
    f->close();
    delete f;
  }
}

// The same connection and the Admin session serve the fill and both forms. The fill time is
// printed in seconds.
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
  if (!populate(session.db())) {
    std::printf("%s: cannot fill the database\n", engine);
    return;
  }
  std::printf("%-10s filled %d vehicles, %d drivers, %d photographs in %.1f s\n", engine, kVehicles, kDrivers,
              3 * (kVehicles + kDrivers), t.nsecsElapsed() / 1e9);
  // The photographs page is tab 2 on the vehicle form and tab 1 on the driver form. The panel name
  // picks the list that is clicked.
  benchForm<TfrmCar>(engine, "vehicles", session, QStringLiteral("SELECT AutoID,cCode FROM tCar ORDER BY cCode"),
                     QStringLiteral("vrptCar"), QStringLiteral("AutoID"), QStringLiteral("tCarImg"),
                     QStringLiteral("iPID"), 2, "CarPanel");
  benchForm<TfrmDriver>(engine, "drivers", session,
                        QStringLiteral("SELECT cCode,cName FROM tDriver ORDER BY cName,cCode"),
                        QStringLiteral("vDriver"), QStringLiteral("cCode"), QStringLiteral("tDriverImg"),
                        QStringLiteral("cCode"), 1, "DriverPanel");
  dm.adoCon.close();
}

}  // namespace

int main(int argc, char** argv) {
  // Unless a platform is already set, Qt uses the offscreen platform, so the forms run without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);
  QTemporaryDir dir;
  // The temporary folder is the program folder, and the SQLite database is placed at
  // data/carrow.db inside it.
  AppPaths::setProgramDir(dir.path());
  QString error;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("data/carrow.db"));
  db::Params sqlite;
  if (!Bench::installedSqlite(file, &sqlite)) return 1;
  run("SQLite", sqlite);

  // An unset or non-numeric variable gives 0, which skips PostgreSQL with status 0.
  const int port = qEnvironmentVariableIntValue("CARROW_TEST_PGPORT");
  if (port == 0) {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
    return 0;
  }
  const QString host = qEnvironmentVariable("CARROW_TEST_PGHOST", QStringLiteral("127.0.0.1"));
  // The process id in the name keeps concurrent runs from sharing a database.
  const QString name = QStringLiteral("carrow_bench_arch_%1").arg(QCoreApplication::applicationPid());
  if (!DbSetup::createPgDatabase(host, port, qEnvironmentVariable("CARROW_TEST_PGUSER", QStringLiteral("postgres")),
                                 qEnvironmentVariable("CARROW_TEST_PGPASSWORD"), name, QStringLiteral("sa"),
                                 QStringLiteral("bench-pw"), &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  // The server is given in host:port form, with the sa login and password made just above. The
  // program folder is left empty.
  const db::Params pg = db::Params::fromConfig(host + QLatin1Char(':') + QString::number(port), name,
                                               QStringLiteral("bench-pw"), QString());
  if (!DbSetup::install(pg, DbInstall::options(), &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  run("PostgreSQL", pg);
  return 0;
}
