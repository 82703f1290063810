// Report engine timing on a 10,000-row report: how long until the preview
// shows page 1, and how long the whole PDF takes.
//   bench_report [rows] [template]
// Targets: first preview page <= 1 s, whole PDF <= 5 s. Exit code 1 when missed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Dlg::setScripted(true);  // messages are printed below instead of shown

  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  QString tpl = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (tpl.isEmpty()) {
    tpl = rpt::Report::templatePath(QStringLiteral("示例报表.rmf"));
    if (!QFileInfo::exists(tpl))
      tpl = QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt/示例报表.rmf"));
  }

  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
  db.setDatabaseName(QStringLiteral(":memory:"));
  if (!db.open()) {
    std::fprintf(stderr, "cannot open SQLite\n");
    return 2;
  }
  fillTable(db, rows);
  const long rssBefore = rssKb("VmRSS:");

  QTemporaryDir tmp;
  const QString pdfPath = tmp.filePath(QStringLiteral("bench.pdf"));
  double firstPageMs = 0, layoutMs = 0, pdfMs = 0;
  int pages = 0;
  {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT plate AS 车牌号, d AS dDate, oil AS sOilType, qty AS dQty, price AS dPrice, "
                          "money AS dMoney, memo AS sMemo FROM fuel ORDER BY id"));

    // From the query to page 1 on the screen, the way the preview window gets there.
    QElapsedTimer t;
    t.start();
    TFrmPrint frm;
    frm.resize(1000, 800);
    if (!frm.loadTemplate(tpl)) {
      std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
      return 2;
    }
    frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("示例市车辆运输有限公司"));
    frm.setData(&q);
    if (!frm.prepare()) {
      std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
      return 2;
    }
    layoutMs = t.nsecsElapsed() / 1e6;
    const QImage shot = frm.view()->grab().toImage();
    firstPageMs = t.nsecsElapsed() / 1e6;
    pages = frm.pageCount();
    if (shot.isNull()) std::fprintf(stderr, "preview grab failed\n");

    // The whole report as PDF (the 导出PDF button's work).
    t.restart();
    if (!frm.exportPdf(pdfPath)) {
      std::fprintf(stderr, "%s\n", qPrintable(Dlg::shownTexts().join(QLatin1Char('\n'))));
      return 2;
    }
    pdfMs = t.nsecsElapsed() / 1e6;
  }
  const long peak = rssKb("VmHWM:");
  db.close();

  const bool firstOk = firstPageMs <= 1000;
  const bool pdfOk = pdfMs <= 5000;
  std::printf("report: %s, %d rows, %d pages\n", qPrintable(QFileInfo(tpl).fileName()), rows, pages);
  std::printf("layout (query -> pages):     %8.1f ms\n", layoutMs);
  std::printf("first preview page:          %8.1f ms  (target <= 1000 ms) %s\n", firstPageMs, firstOk ? "OK" : "MISSED");
  std::printf("whole PDF:                   %8.1f ms  (target <= 5000 ms) %s\n", pdfMs, pdfOk ? "OK" : "MISSED");
  std::printf("PDF size:                    %8.1f KB\n", QFileInfo(pdfPath).size() / 1024.0);
  std::printf("memory: RSS with data %ld KB, peak %ld KB\n", rssBefore, peak);
  return firstOk && pdfOk ? 0 : 1;
}
