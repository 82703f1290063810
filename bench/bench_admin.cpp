// Administration benchmark: importing 10,000 drivers and 10,000 vehicles
// from .xls and .xlsx (target: at most 2 s each on SQLite), and clearing
// 1,000,000 ledger and record rows by date through prDataClear (target: at
// most 1.5 times the raw engine's delete of the same rows), each next to the
// raw engine's bulk insert or delete of the same rows in one transaction.
// SQLite always; PostgreSQL too when CARROW_TEST_PGPORT (and the other
// CARROW_TEST_PG* variables of scripts/test) are set. The .xls files are made
// with gnumeric's ssconvert when it is installed; otherwise they are skipped.
//
//   bench_admin [rows-to-clear]
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "benchsupport.h"
#include "database/connection.h"
#include "database/dates.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "reports/import/importer.h"
#include "reports/import/sheetreader.h"

namespace {

// Every sheet and every floor insert uses this many data rows. The sheets hold them in rows 1 to
// kRows, under a title row 0.
constexpr int kRows = 10000;

// Converts the nanoseconds elapsed into milliseconds as a double; for example, 1,500,000 ns gives
// 1.5.
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The column index c follows Import::titles(Driver). Columns not listed give an empty string, and
// writeXlsx leaves those cells unwritten.
QString driverCell(int r, int c) {
  switch (c) {
    case 0: return QStringLiteral("司机%1").arg(r);
    case 1: return r % 2 ? QStringLiteral("男") : QStringLiteral("女");
    // The number is zero-padded to 8 digits, so r = 7 gives "'110101199000000007". rawInsert drops
    // the leading apostrophe with mid(1).
    case 2: return QStringLiteral("'1101011990%1").arg(r, 8, 10, QLatin1Char('0'));
    // The day cycles from 1 to 28: r = 28 gives 28 % 28 + 1 = 1, so "1990-01-01".
    case 3: return QStringLiteral("1990-01-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
    case 6: return QStringLiteral("1380013%1").arg(r, 4, 10, QLatin1Char('0'));
    case 8: return QStringLiteral("J%1").arg(r);
    case 9: return QStringLiteral("C1");
    case 12: return QStringLiteral("北京市朝阳区%1号").arg(r);
    case 14: return QStringLiteral("车队");
    default: return {};
  }
}

// The plate number is padded to 5 digits, so r = 42 gives "京A00042".
QString carCell(int r, int c) {
  switch (c) {
    case 0: return QStringLiteral("京A%1").arg(r, 5, 10, QLatin1Char('0'));
    case 1: return QStringLiteral("公务车%1").arg(r);
    case 2: return QStringLiteral("丰田");
    case 4: return QStringLiteral("轿车");
    case 6: return QStringLiteral("2020-02-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
    // The text carries a thousands separator; the floor insert stores the same amount as the
    // number 123456.78.
    case 7: return QStringLiteral("123,456.78");
    case 9: return QStringLiteral("8.5");
    case 13: return QStringLiteral("5");
    case 16: return QStringLiteral("车队");
    case 20: return QStringLiteral("可用");
    default: return {};
  }
}

using CellFn = QString (*)(int, int);

// libxlsxwriter writes the file only when the workbook is closed, so success is decided by the
// return value of workbook_close. The path is encoded with QFile::encodeName for the local file
// system.
bool writeXlsx(const QString& path, const QString& sheet, Import::Kind kind, CellFn cell) {
  lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
  if (!wb) return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
  const QStringList titles = Import::titles(kind);
  for (int c = 0; c < titles.size(); ++c) worksheet_write_string(ws, 0, c, titles.at(c).toUtf8().constData(), nullptr);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 0; c < titles.size(); ++c) {
      const QString v = cell(r, c);
      if (!v.isEmpty()) worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
    }
  // workbook_close also frees wb, so nothing is released afterwards.
  return workbook_close(wb) == LXW_NO_ERROR;
}

// An empty result means the .xls is skipped: either ssconvert was not found, or it did not finish
// with exit code 0 within 120 s.
QString toXls(const QString& xlsx) {
  const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
  if (ssconvert.isEmpty()) return {};
  QString xls = xlsx;
  xls.replace(QLatin1String(".xlsx"), QLatin1String(".xls"));
  QProcess p;
  p.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_Excel:excel_biff8"), xlsx, xls});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
  return xls;
}

// Adds reference rows with code 0001 named like the text the sheets carry. The floor insert writes
// 0001 into the matching code columns.
void seedReferences(const QSqlDatabase& d) {
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0001','车队')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05','0001','丰田')"));
  db::exec(d, QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('07','0001','轿车')"));
}

// The floor of the rows the import stores: one insert statement through the
// engine's C API, prepared once, run per row in one transaction (Bench::Floor).
double rawInsert(const QSqlDatabase& d, Import::Kind kind) {
  // All rows are built before the Floor runs, so making the values stays outside the timing Floor
  // reports.
  QList<QVariantList> rows;
  QString sql;
  if (kind == Import::Kind::Driver) {
    sql = QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode,cSex,cCardNo,dtBirthday,cPhone,cJZH,cLB,"
                         "cAddress,cDepCode) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (int r = 1; r <= kRows; ++r)
      rows << QVariantList{QString::number(r),      driverCell(r, 0), QStringLiteral("SJ"),
                           driverCell(r, 1),        driverCell(r, 2).mid(1), driverCell(r, 3) + QStringLiteral(" 00:00:00"),
                           driverCell(r, 6),        driverCell(r, 8), driverCell(r, 9),
                           driverCell(r, 12),       QStringLiteral("0001")};
  } else {
    sql = QStringLiteral("INSERT INTO tCar (cCode,cDescription,cPPM,cLBM,dtDate,dMoney,dHYL,iZW,cDepCode,cStatus) "
                         "VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (int r = 1; r <= kRows; ++r)
      rows << QVariantList{carCell(r, 0), carCell(r, 1), QStringLiteral("0001"), QStringLiteral("0001"),
                           carCell(r, 6) + QStringLiteral(" 00:00:00"), 123456.78, 8.5, 5, QStringLiteral("0001"),
                           QStringLiteral("01")};
  }
  // The time is returned even when the run failed; the failure is only printed.
  Bench::Floor floor(d);
  const Bench::FloorRun r = floor.runEach(sql, rows);
  if (!r.ok) std::printf("floor insert failed: %s\n", qPrintable(r.error));
  return r.ms;
}

// Empties the tables before every import and every floor insert, so each one starts from empty
// tables.
void clearImported(const QSqlDatabase& d) {
  db::runBatch(d, {{QStringLiteral("DELETE FROM tDriver"), {}}, {QStringLiteral("DELETE FROM tNSB"), {}},
                   {QStringLiteral("DELETE FROM tCar"), {}}});
}

// Half the rows in tJYB, half in tFYMX, dated over 2023 and 2024.
void fillRecords(const QSqlDatabase& d, int total) {
  // Both tables are filled inside one transaction. Car ids cycle from 1 to 500. Dates cycle over
  // 730 days from 2023-01-01, and the first 365 of those fall before 2024-01-01. For example,
  // 1,000,000 rows give 500,000 per table. An odd total loses one row to the integer division.
  db::Transaction tr(d);
  for (const char* table : {"tJYB", "tFYMX"}) {
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO %1 (iCarID,dtDate,dMoney) VALUES (?,?,?)").arg(QLatin1String(table)));
    for (int i = 0; i < total / 2; ++i) {
      q.addBindValue(i % 500 + 1);
      q.addBindValue(dates::param(QDate(2023, 1, 1).addDays(i % 730)));
      q.addBindValue(12.5);
      q.exec();
    }
  }
  tr.commit();
}

// Sums the two table counts in one statement.
int countRows(const QSqlDatabase& d) {
  return db::scalar(d, QStringLiteral("SELECT (SELECT COUNT(*) FROM tJYB)+(SELECT COUNT(*) FROM tFYMX)")).toInt();
}

void runEngine(const char* engine, const QSqlDatabase& d, const QList<std::pair<QString, Import::Kind>>& files,
               int clearRows) {
  seedReferences(d);
  for (const auto& [path, kind] : files) {
    clearImported(d);
    if (kind == Import::Kind::Car) rawInsert(d, Import::Kind::Driver);  // nothing refers to them; same table sizes
    clearImported(d);
    // One timer covers both the read and the upload. The upload time is worked out as the total
    // minus the read time.
    QElapsedTimer t;
    t.start();
    Sheets::Rows rows;
    QString error;
    // The sheet name has to match the one writeXlsx gave the sheet, or the read fails and this
    // file is skipped.
    if (!Sheets::readSheet(path, kind == Import::Kind::Driver ? QStringLiteral("驾驶员") : QStringLiteral("车辆"),
                           &rows, &error)) {
      std::printf("%s: cannot read %s: %s\n", engine, qPrintable(path), qPrintable(error));
      continue;
    }
    const double readMs = ms(t);
    const Import::Outcome o = Import::uploadRows(d, rows, kind);
    const double totalMs = ms(t);
    clearImported(d);
    const double raw = rawInsert(d, kind);
    clearImported(d);
    std::printf("%-10s import %5d %-8s from %-5s: %8.1f ms (read %6.1f ms, upload %8.1f ms)%s   floor insert %7.1f ms\n",
                engine, kRows, kind == Import::Kind::Driver ? "drivers" : "vehicles",
                qPrintable(QFileInfo(path).suffix()), totalMs, readMs, totalMs - readMs,
                o == Import::Outcome::Ok ? "" : " FAILED", raw);
  }

  // The cutoff is bound through dates::param, like the dates fillRecords writes, so both sides
  // compare in the same representation.
  const QVariant cutoff = dates::param(QDate(2024, 1, 1));
  fillRecords(d, clearRows);
  const int before = countRows(d);
  double raw = 0;
  {
    // The floor: the two deletes through the engine's C API in one transaction.
    Bench::Floor floor(d);
    QElapsedTimer f;
    f.start();
    // Each run call comes before "&& fine", so every later step, including COMMIT, still runs
    // after an earlier step has failed.
    bool fine = floor.exec("BEGIN");
    fine = floor.run(db::Stmt{QStringLiteral("DELETE FROM tJYB WHERE dtDate < ?"), {cutoff}}).ok && fine;
    fine = floor.run(db::Stmt{QStringLiteral("DELETE FROM tFYMX WHERE dtDate < ?"), {cutoff}}).ok && fine;
    fine = floor.exec("COMMIT") && fine;
    raw = ms(f);
    if (!fine) std::printf("floor delete failed: %s\n", qPrintable(floor.error()));
  }
  QElapsedTimer t;
  // The count left after the floor delete is printed as the second "left" figure, next to what
  // prDataClear leaves.
  const int afterRaw = countRows(d);
  // The tables are emptied and refilled so prDataClear faces the same rows the floor faced. The
  // timer starts only after the refill.
  db::runBatch(d, {{QStringLiteral("DELETE FROM tJYB"), {}}, {QStringLiteral("DELETE FROM tFYMX"), {}}});
  fillRecords(d, clearRows);
  t.start();
  QString error;
  bool ok;
  {
    db::Transaction tr(d);
    // The commit runs only if the call succeeded, so ok needs both. The elapsed time includes the
    // commit.
    ok = db::procedures::call(d, QStringLiteral("prDataClear"), {1, 10, QStringLiteral("2024-01-01")}, nullptr,
                              &error) &&
         tr.commit();
  }
  const double proc = ms(t);
  const int afterProc = countRows(d);
  std::printf("%-10s clear %d of %d ledger and refuelling rows before 2024-01-01: prDataClear %8.1f ms%s, floor delete "
              "%8.1f ms, ratio %.2f (left %d / %d)\n",
              engine, before - afterProc, before, proc, ok ? "" : " FAILED", raw, proc / raw, afterProc, afterRaw);
  // Both tables are left empty when the engine's run ends.
  db::runBatch(d, {{QStringLiteral("DELETE FROM tJYB"), {}}, {QStringLiteral("DELETE FROM tFYMX"), {}}});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The optional argument replaces the default of 1,000,000. Text that is not a number reads as 0,
  // and then no rows are filled.
  const int clearRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
  QTemporaryDir dir;
  QList<std::pair<QString, Import::Kind>> files;
  // The .xls of each kind is appended before its .xlsx, so it is imported first. The .xlsx is
  // always appended.
  for (auto [name, kind, cell] : {std::tuple{"drivers", Import::Kind::Driver, &driverCell},
                                  std::tuple{"vehicles", Import::Kind::Car, &carCell}}) {
    const QString xlsx = dir.filePath(QLatin1String(name) + QStringLiteral(".xlsx"));
    if (!writeXlsx(xlsx, kind == Import::Kind::Driver ? QStringLiteral("驾驶员") : QStringLiteral("车辆"), kind, cell)) {
      std::printf("cannot write %s\n", qPrintable(xlsx));
      return 1;
    }
    const QString xls = toXls(xlsx);
    if (xls.isEmpty()) std::printf("%s.xls skipped: ssconvert not installed or failed\n", name);
    else files.append({xls, kind});
    files.append({xlsx, kind});
  }

  QString error;
  const QString file = dir.filePath(QStringLiteral("bench.db"));
  {
    db::Params p;
    if (!Bench::installedSqlite(file, &p)) return 1;
    db::Connection c;
    if (!c.open(p, &error)) {
      std::printf("cannot open the database: %s\n", qPrintable(error));
      return 1;
    }
    runEngine("SQLite", c.db(), files, clearRows);
  }

  Bench::PgServer server;
  QString dbName;
  db::Params p;
  // PostgreSQL is optional: without the environment settings the program ends here with status 0.
  if (!Bench::PgServer::installedFromEnv("bench_admin", &server, &dbName, &p)) return 0;
  db::Connection c;
  if (!c.open(p, &error)) {
    std::printf("PostgreSQL skipped: %s\n", qPrintable(error));
    return 0;
  }
  runEngine("PostgreSQL", c.db(), files, clearRows);
  return 0;
}
