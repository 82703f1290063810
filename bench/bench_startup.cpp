// Start-up benchmark: start to login window ready (without the fixed splash
// time), within this process (the median of seven starts) and as whole
// processes (the median of five), against a minimal Qt dialog shown the same
// way and beside the earlier order (the connection opened before the splash
// window), login to main window ready, CheckUserRight calls per second,
// and the reference picker over 100,000 vehicles (list opened, a search with
// many matches, a search for one late row), on SQLite and, when
// CARROW_TEST_PGPORT names a server, PostgreSQL.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "benchsupport.h"
#include "core/session.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "core/configfile.h"
#include "core/dm.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmsplash.h"
#include "core/localconfig.h"
#include "shell/startup.h"
#include "widgets/frmgrefer.h"
#include "widgets/grefer.h"
#include "statementcounter.h"

namespace {

using Bench::median;

bool preparePg(const QString& dbName, QString* server, QString* error) {
  const Bench::PgServer s = Bench::PgServer::fromEnv();
  if (s.port == 0) return false;
  db::Params p;
  *server = s.address();
  return s.createInstalled(dbName, &p, error);
}

// The vehicle picker over 100,000 vehicles: open the list, search a plate
// part that most rows hold, search one plate near the end of the list.
void benchPicker(const char* engine, Session& session) {
  const QSqlDatabase d = session.db();
  {
    db::Transaction tx(d);
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO tCar (cCode,cStatus) VALUES (?,'01')"));
    for (int i = 0; i < 100000; ++i) {
      q.addBindValue(QStringLiteral("京A%1").arg(i, 6, 10, QLatin1Char('0')));
      q.exec();
    }
    tx.commit();
  }
  GRefer::Settings{QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                   QStringLiteral("编号"), QStringLiteral("车牌号"), QString()}
      .apply();
  const auto timed = [&](const QString& text, double* listMs, QString* found) {
    QElapsedTimer t;
    t.start();
    TfrmGRefer picker(session);
    picker.FormShow();
    *listMs = t.nsecsElapsed() / 1e6;
    t.restart();
    picker.findChild<QLineEdit*>(QStringLiteral("rzedtName"))->setText(text);
    picker.rzedtNameKeyPress();
    const double ms = t.nsecsElapsed() / 1e6;
    *found = picker.currentName();
    return ms;
  };
  QList<double> lists, broads, lates;
  QString broadFound, lateFound;
  for (int i = 0; i < 5; ++i) {
    double listMs = 0;
    broads << timed(QStringLiteral("1"), &listMs, &broadFound);
    lists << listMs;
    lates << timed(QStringLiteral("京A099990"), &listMs, &lateFound);
  }
  std::printf("%-10s picker over 100,000 vehicles (median of 5): list %7.1f ms   search, many matches: %7.1f ms (%s)"
              "   search, late row: %7.1f ms (%s)\n",
              engine, median(lists), median(broads), qPrintable(broadFound), median(lates), qPrintable(lateFound));
}

bool startOnly = false;  // --start-only: no login, rights or picker figures

// One start as the program makes it (Startup::bringUp): the connection file
// read, the splash window shown while the connection opens, the login window
// shown. The splash's fixed time is left out: it runs with the program's
// 2 seconds but with 1 ms steps (so that it ends within a millisecond of
// them) and no wait after it, and the 2 seconds are taken off. The
// milliseconds it took, or -1.
double startToLogin(const char* engine, bool connectFirst = false, bool announce = false) {
  Startup::SplashTimings& timing = Startup::splashTimings();
  const Startup::SplashTimings saved = timing;
  timing.stepMs = 1;
  timing.afterMs = 0;
  QElapsedTimer t;
  t.start();
  TDM dm;
  Session session = NewSession(dm);
  auto* splash = new TfrmSplash(session);
  auto* login = new TfrmLogin(session);
  bool up = false;
  if (connectFirst) {
    // The order of earlier versions: the connection opened before the
    // splash window shows.
    up = splash->CheckConnect();
    if (up) {
      login->setUserName(ReadLocalConfig().userLogin);
      splash->runProgress();
      splash->hide();
      login->show();
    }
  } else {
    up = Startup::bringUp(session, *splash, *login);
  }
  delete splash;
  QApplication::processEvents();
  const double ms = t.nsecsElapsed() / 1e6 - timing.totalMs;
  if (announce && up) {  // a child process: the window is ready
    std::printf("ready\n");
    std::fflush(stdout);
  }
  timing = saved;
  delete login;
  dm.adoCon.close();
  if (!up) {
    std::printf("%s: cannot connect (%s)\n", engine, qPrintable(Dlg::shownTexts().value(0)));
    return -1;
  }
  return ms;
}

// A dialog with a label and an OK button, shown and painted.
QDialog* shownMinimalDialog() {
  auto* dialog = new QDialog;
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QStringLiteral("蓝鹊车辆管理系统"), dialog));
  layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok, dialog));
  dialog->show();
  QApplication::processEvents();
  return dialog;
}

// The reference: a minimal Qt dialog (a line of text and an OK button) made
// and shown the same way, the median of seven after a first one.
double minimalDialog() {
  QList<double> runs;
  for (int i = 0; i < 8; ++i) {
    QElapsedTimer t;
    t.start();
    QDialog* dialog = shownMinimalDialog();
    if (i > 0) runs << t.nsecsElapsed() / 1e6;
    delete dialog;
  }
  return median(runs);
}

// The same starts as whole processes: this program started again as a child
// that shows the login window (or the minimal dialog) and writes a line;
// the time from starting the child to that line, less the splash's fixed
// time; -1 when the child failed.
double processStart(const QStringList& childArgs, bool splash) {
  QProcess child;
  QElapsedTimer t;
  t.start();
  child.start(QCoreApplication::applicationFilePath(), childArgs);
  QByteArray line;
  while (!line.contains('\n') && child.waitForReadyRead(30000)) line += child.readAllStandardOutput();
  const double ms = t.nsecsElapsed() / 1e6 - (splash ? Startup::splashTimings().totalMs : 0);
  child.waitForFinished(30000);
  if (!line.startsWith("ready")) {
    std::printf("a started process failed: %s\n", line.constData());
    return -1;
  }
  return ms;
}

// A child process (processStart): makes its window, writes "ready" or what
// failed, and ends.
int childMain(int argc, char** argv, const QStringList& args) {
  QApplication app(argc, argv);
  if (args.contains(QStringLiteral("--child-dialog"))) {
    QDialog* dialog = shownMinimalDialog();
    std::printf("ready\n");
    std::fflush(stdout);
    delete dialog;
    return 0;
  }
  Dlg::setScripted(true);
  AppPaths::setProgramDir(args.value(args.indexOf(QStringLiteral("--child-start")) + 1));
  if (startToLogin("child", args.contains(QStringLiteral("--connect-first")), true) < 0) {
    std::printf("%s\n", qPrintable(Dlg::shownTexts().value(0)));
    std::fflush(stdout);
  }
  return 0;
}

void run(const char* engine, const QString& server, const QString& dbName, const QString& pwd) {
  WriteConnectionSettings(ConnectionFilePath(), {server, dbName, pwd}, nullptr);
  CreateDefaultLocalConfig();

  // Seven starts after a first one (the first loads the drivers and fonts),
  // each beside a start in the earlier order (the connection before the
  // splash window).
  QList<double> starts, formerStarts;
  for (int i = 0; i < 8; ++i) {
    const double ms = startToLogin(engine);
    const double formerMs = startToLogin(engine, true);
    if (ms < 0 || formerMs < 0) return;
    if (i > 0) {
      starts << ms;
      formerStarts << formerMs;
    }
  }
  const double dialogMs = minimalDialog();
  // Whole processes, the three kinds in turn: the median of nine after a
  // first round.
  const QStringList child{QStringLiteral("--child-start"), AppPaths::programDir()};
  QList<double> processes, formerProcesses, dialogProcesses;
  for (int i = 0; i < 10; ++i) {
    const double ms = processStart(child, true);
    const double formerMs = processStart(child + QStringList{QStringLiteral("--connect-first")}, true);
    const double dialogMs = processStart({QStringLiteral("--child-dialog")}, false);
    if (ms < 0 || formerMs < 0 || dialogMs < 0) return;
    if (i > 0) {
      processes << ms;
      formerProcesses << formerMs;
      dialogProcesses << dialogMs;
    }
  }
  const double processMs = median(processes), formerProcessMs = median(formerProcesses),
               dialogProcessMs = median(dialogProcesses);
  std::printf("%-10s process start to login window, median of 9: %7.1f ms; a minimal Qt dialog's process %.1f ms, "
              "ratio %.2f; the connection before the splash: %.1f ms, ratio %.2f\n",
              engine, processMs, dialogProcessMs, processMs / dialogProcessMs, formerProcessMs,
              formerProcessMs / dialogProcessMs);
  std::printf("%-10s start to login window within this process, median of 7: %7.1f ms (fastest %.1f, slowest %.1f); "
              "the connection before the splash: %.1f ms; a minimal Qt dialog %.1f ms\n",
              engine, median(starts), *std::min_element(starts.begin(), starts.end()),
              *std::max_element(starts.begin(), starts.end()), median(formerStarts), dialogMs);
  if (startOnly) return;

  // One more start as startToLogin makes it, for the login.
  Startup::SplashTimings& timing = Startup::splashTimings();
  const Startup::SplashTimings saved = timing;
  timing.stepMs = 1;
  timing.afterMs = 0;
  QElapsedTimer t;
  t.start();
  TDM dm;
  Session session = NewSession(dm);
  auto* splash = new TfrmSplash(session);
  auto* login = new TfrmLogin(session);
  if (!Startup::bringUp(session, *splash, *login)) {
    std::printf("%s: cannot connect\n", engine);
    return;
  }
  delete splash;
  QApplication::processEvents();
  const double startMs = t.nsecsElapsed() / 1e6 - timing.totalMs;
  timing = saved;

  // A user with grants through a role, so the enabling runs every test.
  db::exec(dm.adoCon.db(), QStringLiteral("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES ('B1','b','B','',1,0)"));
  db::exec(dm.adoCon.db(), QStringLiteral("INSERT INTO tUserRole (cUCode,cRCode) VALUES ('B1','0001')"));
  db::exec(dm.adoCon.db(), QStringLiteral("INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) SELECT '0001',cACode,2,2 FROM tAuth"));
  login->findChild<QLineEdit*>(QStringLiteral("dxedtName"))->setText(QStringLiteral("B1"));
  double loginMs = 0;
  int statements = 0;
  {
    const StatementCounter counter(dm.adoCon.db());
    t.restart();
    login->findChild<QPushButton*>(QStringLiteral("sbtnLogin"))->click();
    QApplication::processEvents();
    loginMs = t.nsecsElapsed() / 1e6;
    statements = counter.active() ? counter.count() : -1;
  }
  if (statements >= 0) std::printf("%-10s statements from login to main window: %d\n", engine, statements);

  const int calls = 2000;
  t.restart();
  int held = 0;
  for (int i = 0; i < calls; ++i) held += CheckUserRight(dm.adoCon.db(), QStringLiteral("B1"), QStringLiteral("020201")) ? 1 : 0;
  const double perSecond = calls / (t.nsecsElapsed() / 1e9);
  // The floor: CheckUserRight's one statement through the engine's C API.
  double floorPerSecond = 0;
  {
    Bench::Floor floor(dm.adoCon.db());
    Bench::FloorStatement st = floor.prepare(CheckUserRightStatement(QStringLiteral("B1"), QStringLiteral("020201")));
    st.step();
    t.restart();
    for (int i = 0; i < calls; ++i) st.step();
    floorPerSecond = calls / (t.nsecsElapsed() / 1e9);
  }
  std::printf("%-10s start to login window: %7.1f ms   login to main window: %7.1f ms   CheckUserRight: %8.0f/s (%d held; "
              "floor %8.0f/s, ratio %.2f)\n",
              engine, startMs, loginMs, perSecond, held, floorPerSecond, perSecond > 0 ? floorPerSecond / perSecond : 0.0);
  delete login;
  benchPicker(engine, session);
  dm.adoCon.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.contains(QStringLiteral("--child-dialog")) || args.contains(QStringLiteral("--child-start")))
    return childMain(argc, argv, args);
  QApplication app(argc, argv);
  startOnly = QCoreApplication::arguments().contains(QStringLiteral("--start-only"));
  Dlg::setScripted(true);
  QTemporaryDir dir;
  AppPaths::setProgramDir(dir.path());
  QString error;
  if (!Bench::installedSqlite(QDir(dir.path()).filePath(QStringLiteral("data/carrow.db")))) return 1;
  run("SQLite", QString(), QStringLiteral("carrow"), QString());

  const QString pgName = QStringLiteral("carrow_bench_%1").arg(QCoreApplication::applicationPid());
  QString server;
  if (preparePg(pgName, &server, &error)) {
    QFile::remove(ConnectionFilePath());
    run("PostgreSQL", server, pgName, QStringLiteral("bench-pw"));
  } else if (!error.isEmpty()) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
  } else {
    std::printf("PostgreSQL skipped: CARROW_TEST_PGPORT not set\n");
  }
  return 0;
}
