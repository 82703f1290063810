// Report engine timing and memory against the raw engine: the same
// statement read to its end with QSqlQuery (forward-only) is the yardstick.
//   bench_report                 100,000 and 1,000,000 rows, each in a process of its own
//   bench_report <rows> [template] [--no-pdf]
// Targets: first preview page <= 1.5x the raw query and <= 300 ms; the page
// count ("共 M 页") <= 2x the raw query; the whole PDF of 1,000,000 rows
// <= 20 s; peak memory <= 60 MB at 100,000 rows and <= 300 MB at 1,000,000.
// Exit code 1 when one is missed. The floor is the median of five runs; the
// page count is compared in CPU time too (the thread's own), which a machine
// busy with other work does not stretch as it does the wall clock, and is
// judged on the smaller of the two ratios. The preview counts a report of up
// to 20 pages before it shows page 1 and a longer one afterwards, so the
// count timed here is (nearly) the whole count.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "benchsupport.h"
#include "buildinfo.h"
#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "reports/engine/report.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/reportview.h"
#include "reports/frmprint.h"

namespace {

long rssKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLong();
  return -1;
}

void fillTable(QSqlDatabase& db, int rows) {
  QSqlQuery q(db);
  q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
  q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
  q.exec(QStringLiteral("CREATE TABLE fuel (id INTEGER PRIMARY KEY, plate TEXT, d TEXT, oil TEXT, qty REAL, "
                        "price REAL, money REAL, memo TEXT)"));
  db.transaction();
  q.prepare(QStringLiteral("INSERT INTO fuel VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  for (int i = 1; i <= rows; ++i) {
    const double qty = 20.0 + (i % 17) * 1.25;
    q.addBindValue(i);
    q.addBindValue(QStringLiteral("京A%1").arg(i % 100000, 5, 10, QLatin1Char('0')));
    q.addBindValue(QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate));
    q.addBindValue(i % 3 == 0 ? QStringLiteral("0号柴油") : QStringLiteral("92号汽油"));
    q.addBindValue(qty);
    q.addBindValue(7.85);
    q.addBindValue(qty * 7.85);
    q.addBindValue(i % 10 == 0 ? QStringLiteral("长途运输") : QString());
    q.exec();
  }
  db.commit();
}


const char kStatement[] =
    "SELECT plate AS 车牌号, d AS dDate, oil AS sOilType, qty AS dQty, price AS dPrice, "
    "money AS dMoney, memo AS sMemo FROM fuel ORDER BY id";

// CPU time this thread has used, in ms.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The floor: the statement through the engine's C API (Bench::Floor), every
// row stepped and each value read in its type; the median of `runs` runs,
// in wall-clock and in CPU time.
double rawQueryMs(QSqlDatabase& db, qint64* rows, int runs = 1, double* cpu = nullptr) {
  Bench::Floor floor(db);
  QList<double> wall, used;
  for (int i = 0; i < runs; ++i) {
    const double c0 = cpuMs();
    const Bench::FloorRun r = floor.run(QString::fromUtf8(kStatement));
    used << cpuMs() - c0;
    if (!r.ok) std::fprintf(stderr, "floor failed: %s\n", qPrintable(r.error));
    *rows = r.rows;
    wall << r.ms;
  }
  if (cpu) *cpu = Bench::median(used);
  return Bench::median(wall);
}

// Runs this program for each size and passes its output and verdict on.
int runSizes(const QString& self, const QStringList& extra) {
  bool ok = true;
  for (const char* rows : {"100000", "1000000"}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(self, QStringList{QString::fromLatin1(rows)} + extra);
    p.waitForFinished(-1);
    ok = ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);  // messages are printed below instead of shown

  QStringList args = app.arguments().mid(1);
  const bool pdf = !args.removeAll(QStringLiteral("--no-pdf"));
  if (args.isEmpty()) return runSizes(app.applicationFilePath(), pdf ? QStringList() : QStringList{"--no-pdf"});
  const int rows = args.value(0).toInt();
  QString tpl = args.value(1);
  if (tpl.isEmpty()) {
    tpl = rpt::Report::templatePath(QStringLiteral("示例报表.rmf"));
    if (!QFileInfo::exists(tpl))
      tpl = QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt/示例报表.rmf"));
  }

  QTemporaryDir tmp;
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
  db.setDatabaseName(tmp.filePath(QStringLiteral("bench.db")));  // on disk, as in use
  if (!db.open()) {
    std::fprintf(stderr, "cannot open SQLite\n");
    return 2;
  }
  fillTable(db, rows);
  qint64 rawRows = 0;
  rawQueryMs(db, &rawRows);  // warm the file cache once
  double rawCpuMs = 0;
  const double rawMs = rawQueryMs(db, &rawRows, 5, &rawCpuMs);
  const long rssBefore = rssKb("VmRSS:");

  const QString pdfPath = tmp.filePath(QStringLiteral("bench.pdf"));
  double execMs = 0, formMs = 0;
  double firstPageMs = 0, firstCpuMs = 0, layoutMs = 0, countMs = 0, countCpuMs = 0, pdfMs = 0, lastPageMs = 0, layoutAllMs = 0;
  int pages = 0;
  {
    QSqlQuery q(db);
    q.setForwardOnly(true);

    // From the statement to page 1 on the screen, the way the preview window gets there.
    QElapsedTimer t;
    t.start();
    const double firstCpu0 = cpuMs();
    q.exec(QString::fromUtf8(kStatement));
    execMs = t.nsecsElapsed() / 1e6;
    TFrmPrint frm;
    frm.resize(1000, 800);
    if (!frm.loadTemplate(tpl)) {
      std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
      return 2;
    }
    frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("示例市车辆运输有限公司"));
    frm.setData(&q);
    formMs = t.nsecsElapsed() / 1e6 - execMs;
    if (!frm.prepare()) {
      std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
      return 2;
    }
    layoutMs = t.nsecsElapsed() / 1e6;
    const QImage shot = frm.view()->grab().toImage();
    firstPageMs = t.nsecsElapsed() / 1e6;
    firstCpuMs = cpuMs() - firstCpu0;
    if (shot.isNull()) std::fprintf(stderr, "preview grab failed\n");

    // The count (what the window does in slices while it waits), then the last page.
    t.restart();
    const double c0 = cpuMs();
    pages = frm.pageCount();
    countMs = t.nsecsElapsed() / 1e6;
    countCpuMs = cpuMs() - c0;
    t.restart();
    frm.lastPage();
    frm.view()->grab();
    lastPageMs = t.nsecsElapsed() / 1e6;

    // Every page laid out once without painting: what the PDF costs besides drawing.
    t.restart();
    const auto doc = frm.report().document();
    for (int i = 0; i < pages; ++i) doc->page(i);
    layoutAllMs = t.nsecsElapsed() / 1e6;

    // The whole report as PDF (the 导出PDF button's work).
    if (pdf) {
      t.restart();
      if (!frm.exportPdf(pdfPath)) {
        std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
        return 2;
      }
      pdfMs = t.nsecsElapsed() / 1e6;
    }
  }
  const long peak = rssKb("VmHWM:");
  db.close();

  const double ratio = rawMs > 0 ? firstPageMs / rawMs : 0;
  const bool firstOk = firstPageMs <= 300 && firstPageMs <= 1.5 * rawMs;
  const double countRatio = rawMs > 0 ? countMs / rawMs : 0;
  const double countCpuRatio = rawCpuMs > 0 ? countCpuMs / rawCpuMs : 0;
  const bool countOk = qMin(countRatio, countCpuRatio) <= 2.0;
  const bool pdfOk = !pdf || rows < 1000000 || pdfMs <= 20000;
  const long peakLimitKb = rows >= 1000000 ? 300 * 1024 : 60 * 1024;
  const bool memOk = peak <= peakLimitKb;
  std::printf("report: %s, %d rows (%lld read by the raw query), %d pages\n", qPrintable(QFileInfo(tpl).fileName()),
              rows, static_cast<long long>(rawRows), pages);
  std::printf("floor (C API, every row read):    %8.1f ms  (CPU %.1f ms; median of 5)\n", rawMs, rawCpuMs);
  std::printf("layout of page 1:                %8.1f ms  (statement %.1f, window and template %.1f, "
              "page 1 and the fonts it needs %.1f; drawing %.1f)\n",
              layoutMs, execMs, formMs, layoutMs - execMs - formMs, firstPageMs - layoutMs);
  std::printf("first preview page:              %8.1f ms  = %.2fx raw (CPU %.1f ms = %.2fx) (target <= 1.5x and <= 300 ms) %s\n",
              firstPageMs, ratio, firstCpuMs, rawCpuMs > 0 ? firstCpuMs / rawCpuMs : 0, firstOk ? "OK" : "MISSED");
  std::printf("page count:                      %8.1f ms  = %.2fx raw (CPU %.1f ms = %.2fx) (target <= 2x) %s\n",
              countMs, countRatio, countCpuMs, countCpuRatio, countOk ? "OK" : "MISSED");
  std::printf("last page shown:                 %8.1f ms\n", lastPageMs);
  std::printf("every page laid out, not drawn:  %8.1f ms\n", layoutAllMs);
  if (pdf) {
    std::printf("whole PDF:                       %8.1f ms  (target <= 20000 ms at 1,000,000 rows) %s\n", pdfMs,
                pdfOk ? "OK" : "MISSED");
    std::printf("PDF size:                        %8.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
  }
  std::printf("memory: RSS before the report %.1f MB, peak %.1f MB (target <= %ld MB) %s\n\n", rssBefore / 1024.0,
              peak / 1024.0, peakLimitKb / 1024, memOk ? "OK" : "MISSED");
  return firstOk && countOk && pdfOk && memOk ? 0 : 1;
}
