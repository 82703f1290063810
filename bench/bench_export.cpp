// Spreadsheet export benchmark: time to write 10,000 and 100,000 report rows
// to .xlsx (target: 100,000 rows within 3 s), and the peak resident memory
// of the process for each size, to show that it stays flat in the number of
// rows. Each measurement runs in a child process of its own, so that one
// size's peak does not hide another's. Two sources: rows made on the fly,
// and the same rows read through a forward-only query from an SQLite file
// (counted first, as the export command counts them, which runs it twice).
//
//   bench_export            all measurements, a table on stdout
//   bench_export --child <rows> <generated|sqlite> <dir>   one measurement
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "benchsupport.h"
#include "database/sql.h"
#include "reports/export/xlsxexport.h"

namespace {

const QStringList kHeaders = {"车牌号", "日期", "车辆品牌", "车辆型号", "车辆类别", "部门", "经办人",
                              "金额",   "数量", "备注",     "序号"};

// Row i of a refuelling-like report; the last row is the total row.
void makeRow(int i, int rows, QVariantList& row) {
  if (i == rows - 1) {
    row << QStringLiteral("总计:%1条").arg(rows - 1) << QVariant() << QVariant() << QVariant() << QVariant()
        << QVariant() << QVariant() << 123456789.5 << 98765.25 << QVariant() << -1;
    return;
  }
  row << QStringLiteral("京A%1").arg(i % 100000, 5, 10, QLatin1Char('0'))
      << QDateTime(QDate(2024, 1, 1).addDays(i % 366), QTime(0, 0), Qt::UTC) << QStringLiteral("品牌%1").arg(i % 17)
      << QStringLiteral("型号%1").arg(i % 41) << QStringLiteral("小型客车") << QStringLiteral("车队")
      << QStringLiteral("张三") << (i % 1000) + 0.5 << (i % 70) + 0.25 << QStringLiteral("备注 %1").arg(i) << i + 1;
}

long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;  // kilobytes on Linux
}

// One measurement; prints "<ms> <peak kB> <file bytes> <floor ms>" (the floor:
// the export's statement through the engine's C API, for the SQLite source).
int child(int rows, const QString& source, const QString& dir) {
  const QString file = dir + QStringLiteral("/bench-%1-%2.xlsx").arg(source).arg(rows);
  QString error;
  qint64 ms = 0;
  double floorMs = 0;
  if (source == QLatin1String("generated")) {
    int i = 0;
    QElapsedTimer t;
    t.start();
    const bool ok = XlsxExport::write(file, QStringLiteral("蓝鹊运输公司车辆加油记录表"), kHeaders,
                                      [&](QVariantList& row) {
                                        if (i >= rows) return false;
                                        makeRow(i++, rows, row);
                                        return true;
                                      },
                                      &error);
    ms = t.elapsed();
    if (!ok) {
      std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
      return 1;
    }
  } else {
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    d.setDatabaseName(dir + QStringLiteral("/bench-%1.db").arg(rows));
    if (!d.open()) return 1;
    QStringList cols;
    for (int c = 0; c < kHeaders.size(); ++c) cols << QStringLiteral("c%1").arg(c);
    db::exec(d, QStringLiteral("CREATE TABLE t (") + cols.join(QStringLiteral(", ")) + QStringLiteral(")"));
    {
      db::Transaction tr(d);
      QSqlQuery ins(d);
      ins.prepare(QStringLiteral("INSERT INTO t VALUES (") + QStringList(cols.size(), QStringLiteral("?")).join(',') +
                  QStringLiteral(")"));
      QVariantList row;
      for (int i = 0; i < rows; ++i) {
        row.clear();
        makeRow(i, rows, row);
        for (int c = 0; c < row.size(); ++c) {
          QVariant v = row.at(c);
          if (v.typeId() == QMetaType::QDateTime) v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
          ins.bindValue(c, v);
        }
        if (!ins.exec()) return 1;
      }
      tr.commit();
    }
    QSqlQuery q(d);
    QStringList aliased;
    for (int c = 0; c < kHeaders.size(); ++c) aliased << cols.at(c) + QStringLiteral(" AS ") + kHeaders.at(c);
    const QString select =
        QStringLiteral("SELECT ") + aliased.join(QStringLiteral(", ")) + QStringLiteral(" FROM t ORDER BY rowid");
    {
      Bench::Floor floor(d);
      floor.run(select);  // the file cache warmed as the program finds it
      floorMs = floor.run(select).ms;
    }
    if (!db::run(q, select)) return 1;
    // As the export command does it: the rows counted first (more than a
    // sheet holds are refused before anything is asked), then written.
    QElapsedTimer t;
    t.start();
    if (XlsxExport::countRows(q) != rows) {
      std::fprintf(stderr, "row count differs\n");
      return 1;
    }
    const bool ok = XlsxExport::writeQuery(file, QStringLiteral("蓝鹊运输公司车辆加油记录表"), q, 1, &error);
    ms = t.elapsed();
    if (!ok) {
      std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
      return 1;
    }
  }
  std::printf("%lld %ld %lld %.1f\n", static_cast<long long>(ms), peakRssKb(),
              static_cast<long long>(QFileInfo(file).size()), floorMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
    return child(args.at(2).toInt(), args.at(3), args.at(4));

  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  std::printf("%-10s %8s %10s %14s %12s %10s %7s\n", "source", "rows", "time ms", "peak RSS kB", "file kB", "floor ms",
              "ratio");
  bool withinTarget = true;
  bool failed = false;
  for (const QString& source : {QStringLiteral("generated"), QStringLiteral("sqlite")}) {
    for (int rows : {1000, 10000, 100000}) {
      QProcess p;
      p.start(app.applicationFilePath(),
              {QStringLiteral("--child"), QString::number(rows), source, dir.path()});
      if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::printf("%-10s %8d  failed: %s\n", qPrintable(source), rows,
                    p.readAllStandardError().constData());
        failed = true;
        continue;
      }
      const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
      if (f.size() < 3) {
        failed = true;
        continue;
      }
      const qint64 ms = f.at(0).toLongLong();
      const double floorMs = f.value(3).trimmed().toDouble();
      std::printf("%-10s %8d %10lld %14ld %12lld", qPrintable(source), rows, static_cast<long long>(ms),
                  f.at(1).toLong(), f.at(2).trimmed().toLongLong() / 1024);
      if (floorMs > 0)
        std::printf(" %10.1f %7.2f\n", floorMs, double(ms) / floorMs);
      else
        std::printf(" %10s %7s\n", "-", "-");
      if (rows == 100000 && ms > 3000) withinTarget = false;
    }
  }
  std::printf("100,000 rows within 3 s: %s\n", withinTarget ? "yes" : "no");
  return failed || !withinTarget ? 1 : 0;
}
