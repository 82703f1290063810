// The query and report forms through their real windows: per report, the
// filters and a grid column filter give the same rows on screen, in the
// print statement and in the exported sheet; footers and total rows; the
// authority refusals; every shipped template renders its report's data.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFocusEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>

#include "core/gridfilter.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/sql.h"
#include "fixtures.h"
#include "platform/clock.h"
#include "reports/dateedits.h"
#include "reports/engine/report.h"
#include "reports/engine/rowsource.h"
#include "reports/printrows.h"
#include "reports/export/exportdialog.h"
#include "reports/export/xlsxexport.h"
#include "reports/frmprint.h"
#include "reports/designer/reportdesigner.h"
#include "reports/reportforms.h"
#include "sheetfile.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/referencefield.h"

using GridFilter::Op;
using QueryReports::Def;

namespace {

// Builds a moment in May 2024, day d at hour h, as a database parameter; for example day(3, 14) is
// 2024-05-03 14:00. The seed treats day(3) as today because the clock is fixed to 2024-05-03
// 09:00.
QVariant day(int d, int h = 0) { return dates::param(QDateTime(QDate(2024, 5, d), QTime(h, 0))); }

// Data rows of the print or export statement as the form would run it.
int printedRows(TQueryForm& f, bool forExport, QVariantList* total = nullptr) {
  // An empty result means the form built no statement. The helper then returns -1, so a missing
  // statement never passes as zero rows.
  const auto st = f.printStatement(forExport);
  if (!st) return -1;
  QSqlQuery q(Db());
  // A statement that fails to run also gives -1, kept apart from a real count of zero.
  if (!db::run(q, st->sql, st->binds)) return -1;
  int n = 0;
  QVariantList last;
  while (q.next()) {
    ++n;
    // Only the values of the row just read are kept, so after the loop `last` holds the final row,
    // which is the total row the statement appends.
    last.clear();
    for (int i = 0; i < q.record().count(); ++i) last << q.value(i);
  }
  // The caller gets the total row's values by position, as `totals` reads them (金额 at 11, the key
  // marker at the end).
  if (total) *total = last;
  // The statement's total row is not counted: three records plus the total row give four rows read
  // and a result of 3.
  return n - 1;
}

QByteArray sheetXml(const QString& file) {
  // An .xlsx file is a zip archive; python3's zipfile reads the first worksheet's XML out of it
  // and writes the raw bytes to standard output.
  QProcess p;
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
           file, QStringLiteral("xl/worksheets/sheet1.xml")});
  // The result is an empty array when the process does not finish within 30 seconds, cannot start,
  // or exits non-zero (for example when the file is absent), so callers can tell a failed read
  // from a sheet.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

// The cells of one sheet row: (type attribute, value text) in column order.
QList<QPair<QString, QString>> sheetCells(const QString& file, int row) {
  // With an empty array the reader stops at once with an error, and the result is an empty list.
  QXmlStreamReader r(sheetXml(file));
  QList<QPair<QString, QString>> out;
  int current = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    // Each `<row r="N">` sets the row that the following cells belong to, until the next row
    // element.
    if (r.name() == QLatin1String("row")) current = r.attributes().value(QLatin1String("r")).toInt();
    else if (current == row && r.name() == QLatin1String("c"))
      out.append({r.attributes().value(QLatin1String("t")).toString(), QString()});
    else if (current == row && !out.isEmpty() && (r.name() == QLatin1String("t") || r.name() == QLatin1String("v")))
      out.last().second = r.readElementText();
  }
  return out;
}

// Rows from the sheet's row 4 on (data and total).
int sheetRows(const QString& file) {
  // Rows 1 to 3 of the sheet hold the title and the headings, so data begins at row 4.
  const QByteArray xml = sheetXml(file);
  // A sheet that cannot be read gives -1, so a failed export never matches an expected count of
  // zero.
  if (xml.isEmpty()) return -1;
  int n = 0;
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression row(QStringLiteral("<row r=\"(\\d+)\""));
  auto it = row.globalMatch(QString::fromUtf8(xml));
  while (it.hasNext())
    if (it.next().captured(1).toInt() >= 4) ++n;
  return n;
}

// The texts of one sheet row, in column order.
QStringList sheetRow(const QString& file, int row) {
  // Only cells that carry a value contribute, so an empty cell shifts the following texts left.
  // The header row has no empty cells, so there `indexOf` gives the column index.
  QXmlStreamReader r(sheetXml(file));
  QStringList out;
  int current = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    // The row number comes from the row element's `r` attribute, not from counting rows, so rows
    // left out of the sheet do not shift it.
    if (r.name() == QLatin1String("row")) current = r.attributes().value(QLatin1String("r")).toInt();
    else if (current == row && (r.name() == QLatin1String("t") || r.name() == QLatin1String("v")))
      out << r.readElementText();
  }
  return out;
}

// The text of one cell of a sheet (column 0-based, row as numbered in the sheet).
QString sheetCell(const QString& file, int row, int column) {
  QString ref;
  // Column letters are bijective base 26. Column 0 gives c = 1 and so "A". Column 27 gives c = 28,
  // so (28 - 1) % 26 = 1 is "B", then c = 1 prepends "A", giving "AB".
  for (int c = column + 1; c > 0; c = (c - 1) / 26) ref.prepend(QChar(u'A' + (c - 1) % 26));
  ref += QString::number(row);
  QXmlStreamReader r(sheetXml(file));
  bool in = false;
  while (!r.atEnd()) {
    r.readNext();
    // `in` is reset at every cell element, so only a value inside the cell whose reference matches
    // is returned.
    if (r.isStartElement() && r.name() == QLatin1String("c")) in = r.attributes().value(QLatin1String("r")) == ref;
    else if (in && r.isStartElement() && (r.name() == QLatin1String("t") || r.name() == QLatin1String("v")))
      return r.readElementText();
  }
  // Empty when no cell has that reference or the sheet could not be read.
  return {};
}

// A value as the page shows it: an empty value as nothing, whatever its type.
QString shown(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The rows of a source (data rows and total row) as texts.
QList<QStringList> readTexts(rpt::RowSource& source) {
  QList<QStringList> out;
  // The column count comes from the source's names once; every row is read to that width,
  // including the total row.
  const int n = int(source.columnNames().size());
  // The loop ends when next() fails, which is after the total row.
  while (source.next()) {
    QStringList row;
    for (int i = 0; i < n; ++i) row << shown(source.value(i));
    out << row;
  }
  return out;
}

// The rows of the one print statement (records UNION ALL total row, sorted).
QList<QStringList> statementTexts(TQueryForm& f) {
  QList<QStringList> out;
  // The screen form of the statement (not the export form), read in the order the database returns
  // it.
  const auto st = f.printStatement(false);
  if (!st) return out;
  QSqlQuery q(Db());
  if (!db::run(q, st->sql, st->binds)) return out;
  while (q.next()) {
    QStringList row;
    for (int i = 0; i < q.record().count(); ++i) row << shown(q.value(i));
    out << row;
  }
  return out;
}

// What 打印 reads, twice over (the page count reads it again from the start).
QList<QStringList> printedTexts(TQueryForm& f, bool* byVehicle = nullptr) {
  // The source must start before any read; without rows or a start there is nothing to compare,
  // and the empty list fails any expectation with rows.
  const auto rows = f.printRows();
  if (!rows || !rows->start()) return {};
  // Whether the rows are read vehicle by vehicle is taken before reading, as the caller compares
  // it with the report's definition.
  if (byVehicle) *byVehicle = rows->byVehicle();
  const QList<QStringList> first = readTexts(*rows);
  // The second pass after rewind() must give exactly the first pass's texts; any difference
  // returns an empty list, so a rewind that loses or repeats rows fails the caller's comparison.
  if (!rows->rewind() || readTexts(*rows) != first) return {};
  return first;
}

// A grid filter holding one condition on one field. The value list defaults to empty for operators
// such as IsNull and IsNotNull.
GridFilter::Filter one(const QString& field, Op op, QVariantList values = {}) {
  GridFilter::Filter g;
  g.add({field, op, std::move(values)});
  return g;
}

}  // namespace

class TestQueryForms : public QObject {
  Q_OBJECT

 private slots:
  // Set once for the whole run; messages are then read back through Dlg::shownTexts and reset with
  // Dlg::clearShown.
  void initTestCase() {
    Dlg::setScripted(true);
    // 2024-05-03 09:00 is the "today" that default date ranges start from, which decides cases
    // such as "refuelling today".
    Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
  }
  void cleanupTestCase() {
    // Clears the modal hook and export chooser that init installs, so they do not outlive the test
    // object.
    Modal::setHook({});
    ExportDialog::setChooser({});
  }

  void init() {
    // Every test starts on a fresh database; cleanup tears it down again.
    QVERIFY(db_.setUp());
    // Set again per test so every test sees the same today.
    Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    Dlg::clearShown();
    // Two users that differ in their last field. The boss is the current user by default;
    // `authority` and `groupB` switch to the clerk and expect refusals for that user.
    QVERIFY(Fixture::addUser({QStringLiteral("boss"), QStringLiteral("老板"), std::nullopt, QString(), 1, 1}));
    QVERIFY(Fixture::addUser({QStringLiteral("clerk"), QStringLiteral("职员"), std::nullopt, QString(), 1, 0}));
    TestSession().CurUserCode = QStringLiteral("boss");
    TestSession().UseUnitName = QStringLiteral("测试公司");
    // The rows every expectation counts on; a failure here stops the test before anything is
    // compared.
    QVERIFY(seed());
    // The shipped templates beside the program.
    const QDir from(QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt"));
    QDir(db_.programDir()).mkpath(QStringLiteral("rpt"));
    for (const QString& file : from.entryList({QStringLiteral("*.rmf")}))
      QFile::copy(from.filePath(file), db_.programDir() + QStringLiteral("/rpt/") + file);
    // Reset with the hook below, so each test counts only its own print previews.
    printed_ = 0;
    // Every modal dialog returns Accepted without waiting; a print preview is counted and its page
    // count kept. `customFilter` and `authority` replace this hook for their own dialogs.
    Modal::setHook([this](QDialog* d) {
      if (auto* p = qobject_cast<TFrmPrint*>(d)) {
        ++printed_;
        printedPages_ = p->pageCount();
      }
      return int(QDialog::Accepted);
    });
    // Every export writes to the same out.xlsx in the temporary folder, overwriting the previous
    // one, so each test reads back only its own export.
    ExportDialog::setChooser([this](QWidget*) { return dir_.filePath(QStringLiteral("out.xlsx")); });
  }
  void cleanup() { db_.tearDown(); }

  // Per report: form filters and a grid filter; the rows on screen, printed
  // and exported agree with the expected count.
  void screenPrintExportAgree_data() {
    // Each row names a form class, a setup applied after the form is shown, and the number of data
    // rows all three outputs must give.
    QTest::addColumn<QString>("form");
    QTest::addColumn<std::function<void(TQueryForm&)>>("setup");
    QTest::addColumn<int>("rows");
    const auto none = [](TQueryForm&) {};
    // Sets the text of a reference edit found by its object name, without picking an entry.
    const auto text = [](const char* name, const QString& t) {
      return [name, t](TQueryForm& f) { f.buttonEdit(QLatin1String(name))->setText(t); };
    };
    // Sets a single-condition grid filter on one column, keyed by that column's field.
    const auto grid = [](const char* field, Op op, QVariantList v) {
      return [field, op, v](TQueryForm& f) { f.setColumnFilter(QLatin1String(field), one(QLatin1String(field), op, v)); };
    };
    // Applies two setups in order; nesting it combines three, as in the refuelling station and
    // grade case.
    const auto both = [](std::function<void(TQueryForm&)> a, std::function<void(TQueryForm&)> b) {
      return [a, b](TQueryForm& f) {
        a(f);
        b(f);
      };
    };
    // Empties both bounds of the form's date range. Forms that default to today then show every
    // record, as "refuelling today" (2) against "refuelling all" (3) shows.
    const auto clearDates = [](TQueryForm& f) {
      f.dateEdit(QStringLiteral("rzdtpStart"))->clear();
      f.dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    };

    QTest::newRow("car all") << "TfrmCarQuery" << std::function<void(TQueryForm&)>(none) << 3;
    // The expected 2 are 京A1 and 京A12, so the lower-case "a1" matches the upper-case plates.
    QTest::newRow("car plate part") << "TfrmCarQuery" << std::function<void(TQueryForm&)>(text("rzbedtCode", "a1")) << 2;
    // The quote in "O'B" must reach the database as text; only the plate O'B%1 holds it.
    QTest::newRow("car plate quote") << "TfrmCarQuery" << std::function<void(TQueryForm&)>(text("rzbedtCode", "O'B")) << 1;
    // "%" finds only the plate that contains a literal percent sign (O'B%1), so it is not a
    // wildcard here.
    QTest::newRow("car plate percent") << "TfrmCarQuery" << std::function<void(TQueryForm&)>(text("rzbedtCode", "%")) << 1;
    // No plate contains an underscore, so 0 shows that "_" is matched as a plain character.
    QTest::newRow("car plate underscore") << "TfrmCarQuery" << std::function<void(TQueryForm&)>(text("rzbedtCode", "_")) << 0;
    // Only 京A1 was priced above 1000 (150000); 京A12 is at 500 and O'B%1 has no price.
    QTest::newRow("car grid money") << "TfrmCarQuery"
                                    << std::function<void(TQueryForm&)>(grid("dMoney", Op::Greater, {1000.0})) << 1;
    // Only 京A1 was given a brand, so the other two have a blank one.
    QTest::newRow("car grid brand blank") << "TfrmCarQuery"
                                          << std::function<void(TQueryForm&)>(grid("cPPName", Op::IsNull, {})) << 2;
    // "10" matches driver code 10 (张三) and code A10 (王五), but not 李四 with code 9.
    QTest::newRow("driver name or code") << "TfrmDriverQuery"
                                         << std::function<void(TQueryForm&)>(text("rzbedtHandler", "10")) << 2;
    // The violations carry 3 points for driver 10 and 2 for driver 9, so one driver reaches 3.
    QTest::newRow("driver grid points") << "TfrmDriverQuery"
                                        << std::function<void(TQueryForm&)>(grid("iKF", Op::GreaterEqual, {3.0})) << 1;
    QTest::newRow("repair all") << "TfrmWXQuery" << std::function<void(TQueryForm&)>(none) << 3;
    QTest::newRow("repair shop grid") << "TfrmWXQuery"
                                      << std::function<void(TQueryForm&)>(grid("cUName", Op::Equal, {QStringLiteral("修理一厂")}))
                                      << 2;
    // Of the two repairs at 修理一厂, only the one with the remark 换胎 has a memo.
    QTest::newRow("repair shop and memo grid")
        << "TfrmWXQuery"
        << std::function<void(TQueryForm&)>(both(grid("cUName", Op::Like, {QStringLiteral("%一厂")}),
                                                 grid("cMemo", Op::IsNotNull, {})))
        << 1;
    // The pick-up dates are May 1, May 3 and none, so only the May 3 pick-up is from May 2 on.
    QTest::newRow("repair picked up from") << "TfrmWXQuery" << std::function<void(TQueryForm&)>([](TQueryForm& f) {
      f.dateEdit(QStringLiteral("rzdtpStartQC"))->setValue(QDate(2024, 5, 2));
    }) << 1;
    // "二级" finds the category 二级保养 by its name; one maintenance record has it.
    QTest::newRow("maintenance category text") << "TfrmBYQuery"
                                               << std::function<void(TQueryForm&)>(text("rzbedtBYLB", "二级")) << 1;
    QTest::newRow("violation grid place") << "TfrmWZQuery"
                                          << std::function<void(TQueryForm&)>(grid("cAddress", Op::Like, {QStringLiteral("%路口%")}))
                                          << 1;
    QTest::newRow("violation driver") << "TfrmWZQuery" << std::function<void(TQueryForm&)>(text("rzbedtHandler", "张")) << 1;
    // The inspections are valid until 2025-05-01 and 2024-12-01; only the first is on or after
    // 2025-01-01.
    QTest::newRow("inspection valid until") << "TfrmNJQuery" << std::function<void(TQueryForm&)>([](TQueryForm& f) {
      f.dateEdit(QStringLiteral("rzdtpStartQX"))->setValue(QDate(2025, 1, 1));
    }) << 1;
    QTest::newRow("insurance all") << "TfrmBXQuery" << std::function<void(TQueryForm&)>(none) << 2;
    // Both bounds are May 1 00:00. The record stored at exactly that moment is kept; the May 2 one
    // is not.
    QTest::newRow("insurance grid date") << "TfrmBXQuery"
                                         << std::function<void(TQueryForm&)>(grid(
                                                "dtDate", Op::Between,
                                                {QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 1), QTime(0, 0))}))
                                         << 1;
    // No setup: the default range covers today, May 3, which holds two of the three refuellings.
    QTest::newRow("refuelling today") << "TfrmJYQuery" << std::function<void(TQueryForm&)>(none) << 2;
    QTest::newRow("refuelling all") << "TfrmJYQuery" << std::function<void(TQueryForm&)>(clearDates) << 3;
    // Both refuellings at 中石化 are of grade 92号; the third has grade 95号 and no station.
    QTest::newRow("refuelling station and grade grid")
        << "TfrmJYQuery"
        << std::function<void(TQueryForm&)>(both(clearDates, both(grid("cUName", Op::Equal, {QStringLiteral("中石化")}),
                                                                  grid("cName", Op::Equal, {QStringLiteral("92号")}))))
        << 2;
    // The grade is chosen in the form's combo box by its text; only the third refuelling is 95号.
    QTest::newRow("refuelling grade list") << "TfrmJYQuery" << std::function<void(TQueryForm&)>([clearDates](TQueryForm& f) {
      clearDates(f);
      QComboBox* c = f.choice(QStringLiteral("rzcmbYLPZ"));
      c->setCurrentIndex(c->findText(QStringLiteral("95号")));
    }) << 1;
    // The fees are dated May 1 and 2, so today's default range finds none.
    QTest::newRow("fee today") << "TfrmGFQuery" << std::function<void(TQueryForm&)>(none) << 0;
    // 养路费 is not among the kinds added through addBase, yet one fee row is expected to match it by
    // that name.
    QTest::newRow("fee all, kind grid") << "TfrmGFQuery"
                                        << std::function<void(TQueryForm&)>(both(clearDates, grid("cFBName", Op::Equal,
                                                                                                  {QStringLiteral("养路费")})))
                                        << 1;
    // Without clearing any date all four cost rows show, dated May 1 to 3.
    QTest::newRow("cost all") << "TfrmFYMXQuery" << std::function<void(TQueryForm&)>(none) << 4;
    // The two F1 cost rows are the ones expected under 油费.
    QTest::newRow("cost fixed kind grid") << "TfrmFYMXQuery"
                                          << std::function<void(TQueryForm&)>(grid("cFBName", Op::Equal, {QStringLiteral("油费")}))
                                          << 2;
    // 停车费 comes from the seeded dictionary entry G1, which one cost row uses.
    QTest::newRow("cost dictionary kind grid")
        << "TfrmFYMXQuery" << std::function<void(TQueryForm&)>(grid("cFBName", Op::Equal, {QStringLiteral("停车费")})) << 1;
    // "李" finds the handler 李经理 (S1), who handled two cost rows.
    QTest::newRow("cost handler") << "TfrmFYMXQuery" << std::function<void(TQueryForm&)>(text("rzbedtHandler", "李")) << 2;
    QTest::newRow("trip today") << "TfrmCLCCQuery" << std::function<void(TQueryForm&)>(none) << 1;
    // An end time of 08:00 today excludes the one trip today, which left at 14:00.
    QTest::newRow("trip morning only") << "TfrmCLCCQuery" << std::function<void(TQueryForm&)>([](TQueryForm& f) {
      f.timeEdit(QStringLiteral("rzdtpEndTime"))->setTime(QTime(8, 0));
    }) << 0;
    // Only the returned trip has a distance (130 - 100 = 30 km); the open trip has none and fails
    // "greater than 0".
    QTest::newRow("trip all, distance grid") << "TfrmCLCCQuery"
                                             << std::function<void(TQueryForm&)>(both(clearDates, grid("dXSLC", Op::Greater, {0.0})))
                                             << 1;
  }
  void screenPrintExportAgree() {
    QFETCH(QString, form);
    QFETCH(std::function<void(TQueryForm&)>, setup);
    QFETCH(int, rows);
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    setup(*f);
    // ToolButton4Click is the 统计 (query) button; running it must raise no message.
    f->ToolButton4Click();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(f->shownRows(), rows);
    // The count footer uses the full-width colon "总计：N条", while the printed total row uses the
    // ASCII colon "总计:N条".
    QCOMPARE(f->footerText(f->def().columns.first().field), QStringLiteral("总计：%1条").arg(rows));
    // The print statement and its export form must give the same count of data rows as the screen.
    QCOMPARE(printedRows(*f, false), rows);
    QCOMPARE(printedRows(*f, true), rows);
    // 打印 reads the same rows in the same order, with the same total row,
    // without the one statement's count and sort.
    bool byVehicle = false;
    // `printedTexts` is empty when its two passes differ, so this also checks that a rewind
    // repeats the read.
    QCOMPARE(printedTexts(*f, &byVehicle), statementTexts(*f));
    // Printing goes vehicle by vehicle exactly when the report defines print vehicle columns.
    QCOMPARE(byVehicle, f->def().printVehicle.size() > 0);
    // Print, then export. With zero rows each one shows the no-data message instead, which the
    // branch below expects twice.
    f->ToolButton5Click();
    f->ToolButton6Click();
    if (rows == 0) {
      QCOMPARE(Dlg::shownTexts(), QStringList({QStringLiteral("对不起，当前无数据!"), QStringLiteral("对不起，当前无数据!")}));
      return;
    }
    // The modal hook saw exactly one print preview, and it had at least one page.
    QCOMPARE(printed_, 1);
    QVERIFY(printedPages_ >= 1);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    // The sheet holds the data rows plus the total row.
    QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), rows + 1);
  }

  // Every report's grid holds, cell by cell and in order, what the driver's
  // query of its screen statement reads (texts, NULLs, amounts, dates with
  // and without a time), however the form reads its rows.
  void gridCellsAsTheDriverReads() {
    // Every report except routines and reports with dynamic columns, checked cell by cell against
    // a plain driver read.
    int reports = 0;
    qint64 cells = 0;
    for (const QueryReports::Def& def : QueryReports::all()) {
      if (def.routine || def.dynamicColumns) continue;
      std::unique_ptr<QDialog> d(Commands::createForm(def.className, nullptr, TestSession()));
      auto* f = qobject_cast<TQueryForm*>(d.get());
      // `Commands::createForm` also gives dialogs that are not query forms; those are skipped.
      if (!f) continue;  // a report of the other program
      f->show();
      // The date range is cleared where the form has one, so every record is compared.
      for (const char* name : {"rzdtpStart", "rzdtpEnd"})
        if (TDateFilterEdit* e = f->dateEdit(QLatin1String(name))) e->clear();
      Dlg::clearShown();
      f->ToolButton4Click();
      QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(def.className));
      // The form's own conditions, run through the report's screen SQL on a separate query, give
      // the reference rows.
      const db::Stmt where = f->conditions();
      QSqlQuery q(TestSession().db());
      // A forward-only read with double-precision numbers is the driver's plain way of reading.
      // The grid must end up with the same values however it read its rows.
      q.setForwardOnly(true);
      q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
      QVERIFY2(db::run(q, QueryReports::screenSql(def, where.sql), where.binds), qPrintable(def.className));
      // Loading the reference query into a ResultModel with the report's columns gives the display
      // and edit values the grid is compared with.
      QueryReports::ResultModel driver(def.columns);
      driver.load(q);
      const QueryReports::ResultModel* grid = f->model();
      QCOMPARE(grid->rowCount(), driver.rowCount());
      for (int r = 0; r < driver.rowCount(); ++r)
        for (int c = 0; c < driver.columnCount(); ++c) {
          const QString where = QStringLiteral("%1 row %2 %3").arg(def.className).arg(r).arg(def.columns[c].field);
          const QModelIndex a = grid->index(r, c), b = driver.index(r, c);
          // First the display texts must be equal; the failure message shows both.
          QVERIFY2(a.data().toString() == b.data().toString(), qPrintable(where + QStringLiteral(": ") + a.data().toString() +
                                                                           QStringLiteral(" / ") + b.data().toString()));
          const QVariant va = a.data(Qt::EditRole), vb = b.data(Qt::EditRole);
          // Then the edit values: both null or both set, and where set, of the same type and
          // equal, so a NULL shown as "" cannot pass for an empty text.
          QVERIFY2(va.isNull() == vb.isNull(), qPrintable(where));
          if (!vb.isNull()) {
            QVERIFY2(va.typeId() == vb.typeId(), qPrintable(where));
            QVERIFY2(va == vb, qPrintable(where));
            ++cells;
          }
        }
      ++reports;
    }
    qInfo("%d reports, %lld values", reports, static_cast<long long>(cells));
    // More than five reports and at least one value, so a loop that skipped everything cannot
    // pass.
    QVERIFY(reports > 5);
    QVERIFY(cells > 0);
  }

  // Footer sums follow the grid filter; the total row carries the same sums, last.
  void totals() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    // All three refuellings: 300 + 0.5 + 300 = 600.50, and 40 + 1 + 40 = 81.00 litres, shown with
    // two decimals.
    QCOMPARE(f->footerText(QStringLiteral("dMoney")), QStringLiteral("600.50"));
    QCOMPARE(f->footerText(QStringLiteral("dQuantity")), QStringLiteral("81.00"));
    f->setColumnFilter(QStringLiteral("cUName"), one(QStringLiteral("cUName"), Op::Equal, {QStringLiteral("中石化")}));
    // The filter keeps the two 中石化 rows: 300 + 0.5 = 300.50 and 200 + 0 = 200.
    QCOMPARE(f->footerText(QStringLiteral("dMoney")), QStringLiteral("300.50"));
    QCOMPARE(f->footerText(QStringLiteral("dSCXC")), QStringLiteral("200"));  // 上次行程: a whole number
    QCOMPARE(f->gridFilterText(), QStringLiteral("加油站 等于 '中石化'"));
    QVariantList total;
    // The total row is the last row the print statement returns; its values are read by column
    // position.
    QCOMPARE(printedRows(*f, false, &total), 2);
    QCOMPARE(total.value(0).toString(), QStringLiteral("总计:2条"));
    QCOMPARE(total.value(11).toDouble(), 300.5);  // 金额
    QCOMPARE(total.value(17).toDouble(), 200.0);  // 上次行程
    QCOMPARE(total.value(18).toDouble(), 10.0);   // 上次油耗: 20 / 200 km * 100
    // The key column of the total row holds -1; `printedByVehicleWhileAnotherDeskChanges` uses
    // that marker to tell it apart.
    QCOMPARE(total.last().toInt(), -1);

    // The driver archive's total row last, with the points, whatever the codes.
    std::unique_ptr<QDialog> d2(Commands::createForm(QStringLiteral("TfrmDriverQuery"), nullptr, TestSession()));
    auto* g = qobject_cast<TQueryForm*>(d2.get());
    g->show();
    // The points sum to 3 + 2 = 5 over the three drivers.
    QCOMPARE(g->footerText(QStringLiteral("iKF")), QStringLiteral("5"));
    QCOMPARE(printedRows(*g, false, &total), 3);
    QCOMPARE(total.value(0).toString(), QStringLiteral("总计:3条"));
    QCOMPARE(total.value(16).toInt(), 5);
  }

  // Seven amounts of 9,999,999,999,999.99 among 2,510 ordinary ones (a sum
  // of doubles drifts by cents here): the footer, the printed total and the
  // exported total row all hold the exact sum, the export beyond a number
  // cell's 15 digits as its exact text.
  void amountsAtTheBoundAddUpExactly_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("header");
    // Each row gives the form, an insert for its table with the car, day and amount as parameters,
    // and the heading of the amount column.
    QTest::newRow("cost detail") << "TfrmFYMXQuery"
                                 << "INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F1',?)" << "金额";
    QTest::newRow("refuelling list") << "TfrmJYQuery"
                                     << "INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney) VALUES (?,?,1,?)" << "金额";
  }
  void amountsAtTheBoundAddUpExactly() {
    QFETCH(QString, form);
    QFETCH(QString, insert);
    QFETCH(QString, header);
    // The table is the third space-separated word of the insert: "INSERT INTO tFYMX (…" gives
    // "tFYMX".
    const QString table = insert.section(QLatin1Char(' '), 2, 2);
    // Emptied first, so only the generated rows are summed.
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM ") + table));
    const QVariant car = db::scalar(Db(), QStringLiteral("SELECT MIN(AutoID) FROM tCar"));
    qint64 exact = 0;
    double drift = 0;
    {
      // All 2517 inserts in one transaction.
      db::Transaction tr(Db());
      for (int i = 0; i < 2517; ++i) {
        // i = 0, 360, …, 2160 (seven values) take 999999999999999 cents. The others take 29 + (i ·
        // 15838) mod 99999 cents; for example i = 1 gives 15867 cents, 158.67.
        const qint64 cents = i % 360 == 0 ? 999999999999999 : 29 + (qint64(i) * 2 * 7919) % 99999;
        // `exact` sums integer cents, while `drift` sums the same amounts as doubles.
        exact += cents;
        drift += cents / 100.0;
        // Spread over May 1 to 3 at hours 0 to 23, so the date range must be cleared to see all of
        // them.
        QVERIFY(Fixture::sql(insert, {car, day(1 + i % 3, i % 24), db::money::param(cents)}));
      }
      QVERIFY(tr.commit());
    }
    // A precondition: the double sum rounded to cents must differ from the exact sum, else
    // exactness would not be shown.
    QVERIFY(std::llround(drift * 100) != exact);
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 2517);
    // The footer must show the exact sum in money text.
    QCOMPARE(f->footerText(QStringLiteral("dMoney")), db::money::text(exact));
    // 打印's total row.
    const QList<QStringList> printed = printedTexts(*f);
    QVERIFY(!printed.isEmpty());
    // The heading's position among the print columns, where the total row's amount is read.
    const int printedColumn = int(f->printRows()->columnNames().indexOf(header));
    QVERIFY(printedColumn >= 0);
    QCOMPARE(db::money::centsOf(printed.last().value(printedColumn)), exact);
    // 导出's total row: the exact digits, as text right-aligned as the numbers.
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    // The header row holds no empty cells, so its index is the column index.
    const int column = int(sheetRow(file, 3).indexOf(header));
    QVERIFY(column >= 0);
    // Data fills rows 4 to 2520, so the total row is row 2521 = 4 + 2517.
    QCOMPARE(sheetCell(file, 4 + 2517, 0), QStringLiteral("总计:2517条"));
    QCOMPARE(sheetCell(file, 4 + 2517, column), db::money::text(exact));
  }

  // The refuelling report's grid shows its amounts as money: 单价, 金额 and
  // 余额 to the cent ("7.50", "300.00", "0.00"), as the sums under them.
  void refuellingAmountsShownAsMoney_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("shown");
    // Expected texts in sorted string order: the prices 7.5, 0.5 and 7.5 show as "0.50", "7.50",
    // "7.50".
    QTest::newRow("单价") << "dPrice" << QStringList{"0.50", "7.50", "7.50"};
    QTest::newRow("金额") << "dMoney" << QStringList{"0.50", "300.00", "300.00"};
    // No balance was seeded; all three rows are expected to show 0.00.
    QTest::newRow("余额") << "CardYe" << QStringList{"0.00", "0.00", "0.00"};
  }
  void refuellingAmountsShownAsMoney() {
    QFETCH(QString, field);
    QFETCH(QStringList, shown);
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    // No query click here: clearing the bounds is expected to bring all three rows by itself.
    QCOMPARE(f->shownRows(), 3);
    const int column = f->model()->columnOf(field);
    QVERIFY(column >= 0);
    QStringList seen;
    for (int row = 0; row < 3; ++row) seen << f->model()->index(row, column).data().toString();
    // Sorted, because the grid's row order is not what is being checked.
    seen.sort();
    QCOMPARE(seen, shown);
  }

  // A vehicle's records beyond its first page's worth are read by a second
  // statement: none is lost or read twice at the edge (a vehicle with just
  // that many, one more, more than twice as many; days holding several
  // records and records without a day).
  void printedByVehicleBeyondFirstPart() {
    const qint64 part = QueryReports::PrintRows::kFirstRows;
    // Counts around the first read's size: exactly that many, one more, more than twice as many
    // plus 7, and a single record.
    const QList<qint64> counts = {part, part + 1, 2 * part + 7, 1};
    {
      db::Transaction tr(Db());
      for (int v = 0; v < counts.size(); ++v) {
        const qint64 car = Fixture::addCar(QStringLiteral("粤B%1").arg(v));
        QVERIFY(car > 0);
        for (qint64 i = 0; i < counts.at(v); ++i) {
          // Every 17th record from index 5 has no date. The others fall on May 1 plus (i · 7) mod
          // 23 days, so i = 0 and i = 23 share May 1.
          const QVariant when = i % 17 == 5 ? QVariant() : dates::param(QDateTime(QDate(2024, 5, 1).addDays((i * 7) % 23), QTime(8, 0)));
          // Amounts of v · 10 + i / 100 keep records distinguishable; v = 1, i = 2 gives 10.02.
          QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F1',?)"),
                               {car, when, double(v * 1000 + i) / 100.0}));
        }
      }
      QVERIFY(tr.commit());
    }
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYMXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    bool byVehicle = false;
    const QList<QStringList> rows = printedTexts(*f, &byVehicle);
    QVERIFY(byVehicle);
    QList<QStringList> expected = statementTexts(*f);
    // The records whose vehicle is gone come last, before the total row.
    QList<QStringList> orphans;
    // Rows with an empty plate (vehicle gone) are taken out wherever the database sorted them; the
    // total row's first cell is "总计…" and stays.
    for (qsizetype i = expected.size() - 1; i >= 0; --i)
      if (expected.at(i).value(0).isEmpty()) orphans.prepend(expected.takeAt(i));
    // They go back just before the total row, where the vehicle-by-vehicle print puts them.
    for (const QStringList& o : orphans) expected.insert(expected.size() - 1, o);
    QCOMPARE(rows.size(), expected.size());
    // Compared row by row, so a failure names the first differing row.
    for (qsizetype i = 0; i < rows.size(); ++i) QCOMPARE(rows.at(i), expected.at(i));
  }

  // Another desk adds a record dated before those already printed, or
  // deletes one of them, between a vehicle's first statement and the one
  // reading the rest: every record there before is printed once, none twice
  // or missed, and the total row counts what was printed.
  void printedByVehicleWhileAnotherDeskChanges_data() {
    QTest::addColumn<bool>("adds");
    QTest::newRow("an earlier record added") << true;
    QTest::newRow("a printed record deleted") << false;
  }
  void printedByVehicleWhileAnotherDeskChanges() {
    QFETCH(bool, adds);
    const qint64 part = QueryReports::PrintRows::kFirstRows;
    const qint64 car = Fixture::addCar(QStringLiteral("粤C1"));
    QVERIFY(car > 0);
    QStringList keys;
    {
      db::Transaction tr(Db());
      // part + 10 records for one car, three per day from May 1, so dates rise with the key.
      for (qint64 i = 0; i < part + 10; ++i) {
        const qint64 key = db::insertReturningKey(
            Db(), QStringLiteral("INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F1',1)"),
            {car, dates::param(QDateTime(QDate(2024, 5, 1).addDays(i / 3), QTime(8, 0)))}, QStringLiteral("AutoID"));
        QVERIFY(key > 0);
        keys << QString::number(key);
      }
      QVERIFY(tr.commit());
    }
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYMXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    // The plate filter limits the print to this car; printRows reads the form's current conditions
    // without a query click.
    f->buttonEdit(QStringLiteral("rzbedtCode"))->setText(QStringLiteral("粤C1"));
    const auto rows = f->printRows();
    QVERIFY(rows && rows->start());
    QVERIFY(rows->byVehicle());
    const int keyColumn = int(rows->columnNames().indexOf(QStringLiteral("AutoID")));
    QVERIFY(keyColumn >= 0);
    QStringList printed;
    // Exactly the first read's worth is consumed before the other connection acts.
    for (qint64 i = 0; i < part; ++i) {
      QVERIFY(rows->next());
      printed << shown(rows->value(keyColumn));
    }
    {
      // A second connection from the same parameters changes the table while the first vehicle's
      // remaining records are still unread; it closes at the end of the block.
      db::ScopedConnection other(db_.params());
      QVERIFY(other.isOpen());
      if (adds)
        QVERIFY(db::exec(other.db(), QStringLiteral("INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F1',1)"),
                         {car, dates::param(QDateTime(QDate(2024, 4, 1), QTime(8, 0)))}));
      else
        QVERIFY(db::exec(other.db(), QStringLiteral("DELETE FROM tFYMX WHERE AutoID=?"), {keys.first()}));
    }
    QString total;
    while (rows->next()) {
      const QString key = shown(rows->value(keyColumn));
      // The row whose key reads -1 is the total row; its first cell holds the count text.
      if (key == QLatin1String("-1")) total = shown(rows->value(0));
      else printed << key;
    }
    // Every record present before is printed once, in key order, which here is date order; the
    // added one is not printed, and the deleted one stays printed.
    QCOMPARE(printed, keys);
    // The total counts the part + 10 records printed.
    QCOMPARE(total, QStringLiteral("总计:%1条").arg(keys.size()));
  }

  // Printed vehicle by vehicle: plates in their order whatever the keys,
  // records by date within a vehicle, and the ledger rows of a vehicle that
  // is gone after the others, counted and summed in the total row.
  void printedByVehicle() {
    using Fixture::sql;
    const qint64 early = Fixture::addCar(QStringLiteral("AB-1"));  // Latin first, a later key
    const qint64 gone = Fixture::addCar(QStringLiteral("京Z9"));
    QVERIFY(early > 0 && gone > 0);
    // AB-1 gets 7.25 on May 3 and 0.2 on May 1; the car to be deleted gets 0.1 on May 2 and 1.15
    // on May 1.
    QVERIFY(sql(QStringLiteral("INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F1',7.25),(?,?,'F3',0.1),"
                               "(?,?,'F1',0.2),(?,?,'F5',1.15)"),
                {early, day(3), gone, day(2), early, day(1), gone, day(1)}));
    // Deleting the car leaves its two cost rows with no plate.
    QVERIFY(sql(QStringLiteral("DELETE FROM tCar WHERE AutoID=?"), {gone}));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYMXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    bool byVehicle = false;
    const QList<QStringList> rows = printedTexts(*f, &byVehicle);
    QVERIFY(byVehicle);
    // Four seeded rows, four new rows, and the total row.
    QCOMPARE(rows.size(), 4 + 4 + 1);
    QStringList plates, days;
    for (const QStringList& r : rows.mid(0, 8)) {
      plates << r.value(0);
      // Column 4 is the date; its first ten characters are yyyy-MM-dd.
      days << r.value(4).left(10);
    }
    // Plates in text order with AB-1 first despite its later key; the two orphan rows come last
    // with empty plates.
    QCOMPARE(plates, QStringList({"AB-1", "AB-1", "京A1", "京A1", "京A12", "京A12", "", ""}));
    // Within AB-1, May 1 comes before May 3, by date rather than by insert order.
    QCOMPARE(days.mid(0, 2), QStringList({"2024-05-01", "2024-05-03"}));
    QCOMPARE(days.mid(6), QStringList({"2024-05-01", "2024-05-02"}));
    QCOMPARE(rows.last().value(0), QStringLiteral("总计:8条"));
    // 300 + 0.5 + 40 + 200 + 7.25 + 0.2 + 0.1 + 1.15, exact to the cent.
    QCOMPARE(rows.last().value(6), QStringLiteral("549.2"));
    // The same rows as the one statement, whose empty plates sort first on
    // SQLite and last on PostgreSQL.
    QList<QStringList> expected = statementTexts(*f);
    QList<QStringList> orphans;
    for (qsizetype i = expected.size() - 1; i >= 0; --i)
      if (expected.at(i).value(0).isEmpty()) orphans.prepend(expected.takeAt(i));
    // The two orphans keep their statement order and go before the total row.
    expected.insert(expected.size() - 1, orphans.at(0));
    expected.insert(expected.size() - 1, orphans.at(1));
    QCOMPARE(rows, expected);

    // A filter that leaves nothing: no data, said before any page.
    f->buttonEdit(QStringLiteral("rzbedtCode"))->setText(QStringLiteral("无此车"));
    Dlg::clearShown();
    printed_ = 0;
    f->ToolButton5Click();
    // The no-data message comes before any preview opens.
    QCOMPARE(printed_, 0);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起，当前无数据!")});
  }

  // Every report's grid: each column at least as wide as its footer's text
  // (a sum, the count), and a filterable heading as wide as its title and
  // the filter button beside it.
  void columnsFitFootersAndTitles_data() {
    QTest::addColumn<QString>("form");
    // One row per report class.
    for (const QueryReports::Def& d : QueryReports::all())
      QTest::newRow(qPrintable(d.className)) << d.className;
  }
  void columnsFitFootersAndTitles() {
    QFETCH(QString, form);
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    // Every record, where the form has a date range.
    for (auto* date : f->findChildren<TDateFilterEdit*>()) date->clear();
    f->ToolButton4Click();
    auto* footer = f->findChild<QTableWidget*>(QStringLiteral("footer"));
    QVERIFY(footer);
    const QFontMetrics footerFont(footer->font());
    const QFontMetrics headerFont(f->grid()->horizontalHeader()->font());
    const QList<QueryReports::Column>& columns = f->model()->columns();
    int footers = 0;
    for (int i = 0; i < columns.size(); ++i) {
      if (f->grid()->isColumnHidden(i)) continue;
      const int width = f->grid()->columnWidth(i);
      const QString text = f->footerText(columns[i].field);
      if (!text.isEmpty()) {
        ++footers;
        // The column must be at least as wide as its footer text in the footer's font; the message
        // gives field, text and both widths.
        QVERIFY2(width >= footerFont.horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1 \"%2\": %3 < %4")
                                .arg(columns[i].field, text)
                                .arg(width)
                                .arg(footerFont.horizontalAdvance(text))));
        // The footer column keeps the grid column's width, so each sum stays under its column.
        QCOMPARE(footer->columnWidth(i), width);
      }
      if (columns[i].filter)
        QVERIFY2(width >= headerFont.horizontalAdvance(columns[i].caption) + 14,
                 qPrintable(QStringLiteral("%1: %2").arg(columns[i].caption).arg(width)));
    }
    // With rows shown, at least one footer must have been checked.
    if (f->shownRows() > 0) QVERIFY(footers > 0);
  }

  // Key filters: a brand typed without a pick is looked up by name.
  void keyFilterFollowsText() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmCarQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    TReferenceEdit* pp = f->buttonEdit(QStringLiteral("rzbedtPP"));
    // The brand is picked as P2 (解放), which no car has, so the query shows nothing.
    pp->setReference(QStringLiteral("P2"), QStringLiteral("解放"));
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 0);
    pp->setFocus();
    pp->selectAll();
    // Typing over the selection drops the picked key: no help keyword until the edit is left.
    TestWidgets::typeKeys(pp, QStringLiteral("东风"));
    QVERIFY(pp->helpKeyword().isEmpty());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving the edit looks the name 东风 up as P1 and re-queries, showing 京A1 without a click.
    QApplication::sendEvent(pp, &out);
    QCOMPARE(pp->helpKeyword(), QStringLiteral("P1"));
    QCOMPARE(f->shownRows(), 1);
  }

  // The column filter menu offers the values; (空白) and (全部) work.
  void columnFilterMenu() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmWXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    const int shop = f->model()->columnOf(QStringLiteral("cUName"));
    std::unique_ptr<QMenu> m(f->columnFilterMenu(shop));
    QStringList texts;
    for (QAction* a : m->actions()) texts << a->text();
    // The menu offers the column's distinct values together with (空白).
    QVERIFY(texts.contains(QStringLiteral("修理一厂")));
    QVERIFY(texts.contains(QStringLiteral("(空白)")));
    for (QAction* a : m->actions())
      if (a->text() == QStringLiteral("修理一厂")) a->trigger();
    QCOMPARE(f->shownRows(), 2);
    QCOMPARE(f->gridFilterText(), QStringLiteral("修理厂 等于 '修理一厂'"));
    std::unique_ptr<QMenu> m2(f->columnFilterMenu(shop));
    // The first action is (全部), which removes the column's filter and brings all three repairs
    // back.
    m2->actions().first()->trigger();  // (全部)
    QCOMPARE(f->shownRows(), 3);
    // 经办人 of the cost report has no filter.
    std::unique_ptr<QDialog> c(Commands::createForm(QStringLiteral("TfrmFYMXQuery"), nullptr, TestSession()));
    auto* cf = qobject_cast<TQueryForm*>(c.get());
    // The menu is null for a column without a filter.
    QVERIFY(!cf->columnFilterMenu(cf->model()->columnOf(QStringLiteral("cPName"))));
  }

  // The custom filter of a column: two conditions joined by 并且 / 或者,
  // values read as the column's kind; bad input is refused with a message
  // and changes nothing; the grid and the print agree.
  void customFilter_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op1");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<bool>("useOr");
    QTest::addColumn<QString>("op2");
    QTest::addColumn<QString>("value2");
    // -1 marks input that must be refused.
    QTest::addColumn<int>("rows");  // -1: refused
    QTest::addColumn<QString>("text");
    QTest::newRow("number range") << "dMoney" << "大于等于" << "40" << false << "小于" << "100" << 1
                                  << "维修费用 大于等于 40 并且 维修费用 小于 100";
    QTest::newRow("number or") << "dMoney" << "等于" << "30" << true << "等于" << "100" << 2
                               << "(维修费用 等于 30 或者 维修费用 等于 100)";
    QTest::newRow("number with letters") << "dMoney" << "大于" << "abc" << false << "" << "" << -1 << "";
    // A date typed with slashes is read as a date at midnight: repairs sent on May 2 and May 3
    // remain.
    QTest::newRow("date, slashes") << "dtSXDate" << "大于等于" << "2024/5/2" << false << "" << "" << 2
                                   << "送修日期 大于等于 '2024-05-02 00:00:00'";
    QTest::newRow("date unreadable") << "dtSXDate" << "等于" << "五月" << false << "" << "" << -1 << "";
    // The quote is doubled in the filter text, and no memo matches.
    QTest::newRow("text with quote") << "cMemo" << "等于" << "换'胎" << false << "" << "" << 0
                                     << "备注 等于 '换''胎'";
    // Here "_" is a one-character wildcard: "%一_" matches 修理一厂 on both of its repairs.
    QTest::newRow("text like, one-character wildcard") << "cUName" << "相似" << "%一_" << false << "" << "" << 2
                                                  << "修理厂 相似 '%一_'";
    // Two repairs have no memo and one has 换胎, giving all three.
    QTest::newRow("blank or value") << "cMemo" << "为 NULL" << "" << true << "等于" << "换胎" << 3
                                    << "(备注 为 NULL 或者 备注 等于 '换胎')";
  }
  void customFilter() {
    QFETCH(QString, field);
    QFETCH(QString, op1);
    QFETCH(QString, value1);
    QFETCH(bool, useOr);
    QFETCH(QString, op2);
    QFETCH(QString, value2);
    QFETCH(int, rows);
    QFETCH(QString, text);
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmWXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    // Fills the custom filter dialog when it opens: operators picked by their text, values typed,
    // 或者 chosen when asked, then OK. The dialog's result is returned.
    Modal::setHook([&](QDialog* dlg) {
      const auto set = [dlg](const char* combo, const char* edit, const QString& op, const QString& value) {
        auto* c = dlg->findChild<QComboBox*>(QLatin1String(combo));
        c->setCurrentIndex(c->findText(op));
        dlg->findChild<QLineEdit*>(QLatin1String(edit))->setText(value);
      };
      set("cmbOp1", "edtValue1", op1, value1);
      // The second condition is set only when the row names an operator for it.
      if (!op2.isEmpty()) set("cmbOp2", "edtValue2", op2, value2);
      if (useOr) dlg->findChild<QRadioButton*>(QStringLiteral("rbOr"))->setChecked(true);
      dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return dlg->result();
    });
    std::unique_ptr<QMenu> m(f->columnFilterMenu(f->model()->columnOf(field)));
    for (QAction* a : m->actions())
      if (a->text() == QStringLiteral("(自定义...)")) a->trigger();
    if (rows < 0) {
      // A refusal shows one message, sets no filter and leaves all three repairs shown.
      QCOMPARE(Dlg::shownTexts().size(), 1);
      QCOMPARE(f->gridFilterText(), QString());
      QCOMPARE(f->shownRows(), 3);
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(f->gridFilterText(), text);
    QCOMPARE(f->shownRows(), rows);
    // The print statement applies the same filter as the grid.
    QCOMPARE(printedRows(*f, false), rows);
  }

  // The sheet's columns: the vehicle archive all 21, the driver archive all
  // but its two ordering columns (with the work history), the others all but the key.
  void exportedColumns_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("headers");
    // The header row (row 3) of the sheet must list exactly these headings in this order.
    QTest::newRow("vehicles") << "TfrmCarQuery"
                              << QStringList{"车牌号", "车辆说明", "车辆品牌", "车辆型号", "车辆类别", "车架号", "发动机号",
                                             "购置日期", "购买价格", "初始里程", "所属部门", "购入单位", "驾驶员",
                                             "保养间隔里程", "保养周期", "停放位置", "耗油量", "载重", "座位数", "状态", "备注"};
    QTest::newRow("drivers") << "TfrmDriverQuery"
                             << QStringList{"姓名", "性别", "身份证号", "生日", "民族", "籍贯", "联系电话", "家庭住址", "邮箱",
                                            "所属部门", "驾驶证号", "驾照类别", "发证日期", "发证机关", "最近年审", "有效期限",
                                            "违章扣分", "工作经历"};
    QTest::newRow("insurance") << "TfrmBXQuery"
                               << QStringList{"车牌号", "车辆品牌", "车辆型号", "车辆类别", "保险日期", "保单号", "保险公司",
                                              "保险类别", "保险项目", "保险费", "经办人", "有效期限", "备注", "部门"};
  }
  // Every exported cell is of the kind its value asks for: numbers as
  // number cells, stored dates as date cells (numbers with a date format),
  // text as text; the total row's first cell is the text "总计:N条".
  void exportedCellKinds() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    const auto st = f->printStatement(true);
    QVERIFY(st);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st->sql, st->binds));
    QList<QVariantList> rows;
    while (q.next()) {
      QVariantList r;
      // The report's last exportLeaveOut columns are not written to the sheet, so they are left
      // out here.
      for (int i = 0; i < q.record().count() - f->def().exportLeaveOut; ++i) r << q.value(i);
      rows << r;
    }
    QVERIFY(rows.size() >= 2);
    f->ToolButton6Click();
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    int dates = 0, numbers = 0;
    for (int r = 0; r < rows.size(); ++r) {
      const auto cells = sheetCells(file, 4 + r);
      QStringList written;
      for (const QVariant& v : rows[r]) {
        // XlsxExport::cellValue gives the value as it is written; an invalid one is expected to
        // leave no cell and is skipped.
        const QVariant cell = XlsxExport::cellValue(v);
        if (!cell.isValid()) continue;
        if (cell.typeId() == QMetaType::QDateTime) ++dates;
        if (cell.typeId() == QMetaType::Double) ++numbers;
        // Dates and doubles are number cells ("n"); everything else is a text cell.
        written << (cell.typeId() == QMetaType::QDateTime || cell.typeId() == QMetaType::Double ? QStringLiteral("n")
                                                                                               : QStringLiteral("s"));
      }
      QStringList kinds;
      // A cell without a type attribute, or with "n", is a number; any other type is text.
      for (const auto& c : cells) kinds << (c.first.isEmpty() || c.first == QLatin1String("n") ? QStringLiteral("n")
                                                                                             : QStringLiteral("s"));
      QCOMPARE(kinds, written);
    }
    // Each data row has a refuelling date (rows includes the total row, hence the minus one).
    QVERIFY(dates >= rows.size() - 1);  // the refuelling date of every data row
    QVERIFY(numbers > 0);
    // Data starts at row 4, so with three data rows and the total row (4 rows), the total is on
    // row 7 = 3 + 4.
    QCOMPARE(sheetCells(file, 3 + int(rows.size())).value(0).second,
             QStringLiteral("总计:%1条").arg(rows.size() - 1));
  }

  // After 统计 the grid gains no row-number column: every footer cell stays
  // under its grid column, whatever the number of rows.
  void gridStaysAlignedWithItsFooter() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 3);
    // Lets pending layout finish before positions are measured.
    QApplication::processEvents();
    auto* footer = f->findChild<QTableWidget*>(QStringLiteral("footer"));
    QVERIFY(footer);
    // Without a vertical header, the grid's viewport starts where the footer's does.
    QVERIFY(!f->grid()->verticalHeader()->isVisible());
    QCOMPARE(f->grid()->viewport()->mapTo(f, QPoint()).x(), footer->viewport()->mapTo(f, QPoint()).x());
    for (int c = 0; c < f->model()->columnCount(); ++c) {
      if (f->grid()->isColumnHidden(c)) continue;
      QCOMPARE(footer->columnViewportPosition(c), f->grid()->columnViewportPosition(c));
      QCOMPARE(footer->columnWidth(c), f->grid()->columnWidth(c));
      // The column is as wide as its title and texts.
      const QString shown = f->grid()->model()->index(0, c).data().toString();
      // Each column must be wider than the text its first row shows.
      QVERIFY(f->grid()->columnWidth(c) > f->grid()->fontMetrics().horizontalAdvance(shown));
    }
  }

  // 出车时间 is the departure, never the return: a trip out on the 2nd at 20:00
  // and back on the 4th at 08:00, through screen, grid filter, print and export.
  void tripDepartureIsNotTheReturn() {
    // A trip on O'B%1 leaving May 2 at 20:00 and returning May 4 at 08:00.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtSCDate,dSCLC) VALUES (?,?,'9',10,?,20)"),
                         {c3_, day(2, 20), day(4, 8)}));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmCLCCQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    f->ToolButton4Click();
    // The two seeded trips and this one.
    QCOMPARE(f->shownRows(), 3);
    const int out = f->model()->columnOf(QStringLiteral("CCdt"));
    const int back = f->model()->columnOf(QStringLiteral("dtSCDate"));
    // The grid's values by the date and time they show, whatever zone they carry.
    const auto shown = [&](int r, int c) {
      const QDateTime dt = dates::parse(f->model()->value(r, c));
      return QDateTime(dt.date(), dt.time());
    };
    QList<QPair<QDateTime, QDateTime>> trips;
    for (int r = 0; r < f->model()->rowCount(); ++r) trips.append({shown(r, out), shown(r, back)});
    QVERIFY(trips.contains(qMakePair(QDateTime(QDate(2024, 5, 2), QTime(20, 0)), QDateTime(QDate(2024, 5, 4), QTime(8, 0)))));

    const auto onDay = [](int d) {
      return one(QStringLiteral("CCdt"), Op::Between,
                 {QDateTime(QDate(2024, 5, d), QTime(0, 0)), QDateTime(QDate(2024, 5, d), QTime(23, 59, 59))});
    };
    // A filter on the return day must find nothing, which shows that 出车时间 holds the departure.
    f->setColumnFilter(QStringLiteral("CCdt"), onDay(4));
    QCOMPARE(f->shownRows(), 0);
    QCOMPARE(printedRows(*f, false), 0);
    f->setColumnFilter(QStringLiteral("CCdt"), onDay(2));
    QCOMPARE(f->shownRows(), 1);
    QVERIFY2(f->grid()->model()->index(0, out).data().toString().startsWith(QStringLiteral("2024-05-02 20:00")),
             qPrintable(f->grid()->model()->index(0, out).data().toString()));

    // Print: the 出车时间 column of the one data row.
    const auto st = f->printStatement(false);
    QVERIFY(st);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st->sql, st->binds));
    QVERIFY(q.next());
    // Columns are found by their caption in the print statement, not by position.
    QCOMPARE(dates::parse(q.value(q.record().indexOf(QStringLiteral("出车时间")))),
             QDateTime(QDate(2024, 5, 2), QTime(20, 0)));
    QCOMPARE(dates::parse(q.value(q.record().indexOf(QStringLiteral("收车时间")))),
             QDateTime(QDate(2024, 5, 4), QTime(8, 0)));

    // Export: the sheet's 出车时间 cell of that row.
    f->ToolButton6Click();
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    const QStringList headers = sheetRow(file, 3);
    const int col = int(headers.indexOf(QStringLiteral("出车时间")));
    // Below 26, the column is a single letter.
    QVERIFY(col >= 0 && col < 26);
    // The cell by its reference (empty cells are left out of the row).
    const QString ref = QString(QChar(u'A' + col)) + QStringLiteral("4");
    // Captures a cell's reference and either its `<v>` value or its inline `<is><t>` text.
    static const QRegularExpression cellRe(QStringLiteral("<c r=\"([A-Z]+\\d+)\"[^>]*>(?:<v>([^<]*)</v>|<is><t>([^<]*)</t></is>)"));
    QString cell;
    for (auto it = cellRe.globalMatch(QString::fromUtf8(sheetXml(file))); it.hasNext();) {
      const auto m = it.next();
      if (m.captured(1) == ref) cell = m.captured(2) + m.captured(3);
    }
    // A date cell holds the spreadsheet serial (2024-05-02 20:00 = 45414.8333...), a text cell the text.
    QVERIFY2(cell.startsWith(QStringLiteral("45414.83")) || cell.startsWith(QStringLiteral("2024-05-02 20:00")),
             qPrintable(cell));
  }

  // The vehicle archive's and the refuelling list's sheets with long
  // remarks, addresses and descriptions print legibly: no column wider than
  // a long text's 30 characters (the text wraps in it), fitted to the page
  // width only at 60 % or more (the refuelling list's 20 columns now are),
  // else at full size across pages with the plate column and the header row
  // on every page (the archive's 21 columns with their long texts).
  void exportedSheetsPrintLegibly_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("longColumn");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("vehicle archive") << "TfrmCarQuery" << "备注" << false;
    QTest::newRow("refuelling list") << "TfrmJYQuery" << "备注" << true;
  }
  void exportedSheetsPrintLegibly() {
    QFETCH(QString, form);
    QFETCH(QString, longColumn);
    QFETCH(bool, fitted);
    // A long remark with a line break, repeated three times, to force wrapping.
    const QString remark = QStringLiteral("加油站排队较长，司机反映油枪故障，已联系站长处理。\n"
                                          "详见 http://example.com/fleet/report/2024/05/03/remark ")
                               .repeated(3);
    const QString address = QStringLiteral("广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B栋三楼停车场");
    // Every car gets a long memo, position and description, and a 17-letter frame number of wide
    // letters.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cMemo=?,cPosition=?,cDescription=?,cCJH=?"),
                         {remark, address, remark.left(90), QStringLiteral("WMWMWMWMWMWMWMWMW")}));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tJYB SET cMemo=?"), {remark}));
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    if (f->dateEdit(QStringLiteral("rzdtpStart"))) {
      f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
      f->dateEdit(QStringLiteral("rzdtpEnd"))->clear();
    }
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    const SheetFile::Print p = SheetFile::print(file);
    QVERIFY(p.ok);
    const QStringList headers = sheetRow(file, 3);
    // One width for each header column.
    QCOMPARE(p.widths.size(), headers.size());
    for (auto it = p.widths.begin(); it != p.widths.end(); ++it)
      QVERIFY2(it.value() < 33, qPrintable(headers.value(it.key() - 1) + QLatin1Char(' ') + QString::number(it.value())));
    const int memo = int(headers.indexOf(longColumn));
    QVERIFY(memo >= 0 && memo < 26);
    // The long text wraps in its column, while the plate cell does not.
    QVERIFY(SheetFile::cellFormat(file, QString(QChar(u'A' + memo)) + QStringLiteral("4")).wraps);
    QVERIFY(!SheetFile::cellFormat(file, QStringLiteral("A4")).wraps);  // the plate
    // The scale the sheet would need to fit the page width; 0.6 or more is exactly when fitting is
    // chosen.
    const double scale = SheetFile::fitScale(p);
    QVERIFY2((scale >= 0.6) == fitted, qPrintable(QString::number(scale)));
    QCOMPARE(p.fitToPage, fitted);
    // The scale stays at 100 both ways; fitting is done through fitToWidth.
    QCOMPARE(p.scale, 100);
    QCOMPARE(headers.value(0), QStringLiteral("车牌号"));
    if (fitted) {
      QCOMPARE(p.fitToWidth, 1);
      // When fitted, only the header row repeats; otherwise the plate column and header row repeat
      // on every page, printed across first.
      QCOMPARE(p.printTitles, QStringLiteral("Sheet1!$3:$3"));
    } else {
      QVERIFY(p.acrossFirst);
      QCOMPARE(p.printTitles, QStringLiteral("Sheet1!$A:$A,Sheet1!$3:$3"));
    }
  }

  // A trip leaving at exactly midnight: its 出车时间 cell keeps the time
  // format (2024-05-02 00:00:00), as every cell of that column.
  void tripLeavingAtMidnightKeepsItsTime() {
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtSCDate,dSCLC) VALUES (?,?,'9',10,?,20)"),
                         {c3_, day(2, 0), day(2, 13)}));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmCLCCQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    // A range of May 2 only, leaving out the seeded trips of May 1 and May 3.
    f->dateEdit(QStringLiteral("rzdtpStart"))->setValue(QDate(2024, 5, 2));
    f->dateEdit(QStringLiteral("rzdtpEnd"))->setValue(QDate(2024, 5, 2));
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    QCOMPARE(sheetRows(file), 2);  // the trip and the total row
    const QStringList headers = sheetRow(file, 3);
    for (const QString& name : {QStringLiteral("出车时间"), QStringLiteral("收车时间")}) {
      const int col = int(headers.indexOf(name));
      QVERIFY2(col >= 0 && col < 26, qPrintable(name));
      const QString ref = QString(QChar(u'A' + col)) + QStringLiteral("4");
      const SheetFile::CellFormat cell = SheetFile::cellFormat(file, ref);
      // The time format is kept even though the time is 00:00.
      QVERIFY2(cell.numberFormat.contains(QLatin1String("hh:mm:ss")), qPrintable(name + QLatin1Char(' ') + cell.numberFormat));
    }
    // The cell holds the moment itself: 2024-05-02 00:00 is day 45414.
    const QString ref = QString(QChar(u'A' + int(headers.indexOf(QStringLiteral("出车时间"))))) + QStringLiteral("4");
    // Only cells with a `<v>` value are matched, so a text cell would leave the value empty.
    static const QRegularExpression cellRe(QStringLiteral("<c r=\"([A-Z]+\\d+)\"[^>]*><v>([^<]*)</v>"));
    QString value;
    for (auto it = cellRe.globalMatch(QString::fromUtf8(sheetXml(file))); it.hasNext();) {
      const auto m = it.next();
      if (m.captured(1) == ref) value = m.captured(2);
    }
    // The serial has no fraction at midnight.
    QCOMPARE(value, QStringLiteral("45414"));
  }

  void exportedColumns() {
    QFETCH(QString, form);
    QFETCH(QStringList, headers);
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->ToolButton6Click();
    const QString file = dir_.filePath(QStringLiteral("out.xlsx"));
    // Row 1 is the unit name joined to the report's caption.
    QCOMPARE(sheetRow(file, 1), QStringList{QStringLiteral("测试公司") + f->def().caption.trimmed()});
    QCOMPARE(sheetRow(file, 3), headers);
  }

  // Group B: the query itself needs "04"+RR+"04" (also at showing); 退出 ends with 7.
  void groupB() {
    // A copy of the repair report's definition, changed and given straight to the form, bypassing
    // Commands.
    Def def = *QueryReports::byClass(QStringLiteral("TfrmWXQuery"));
    def.groupB = true;
    def.rr = QStringLiteral("13");
    // The clerk holds no grant yet, so showing the form is refused.
    TestSession().CurUserCode = QStringLiteral("clerk");
    TQueryForm f(TestSession(), def);
    f.show();
    const QString refusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
    // Refused at show: one message and an empty grid.
    QCOMPARE(Dlg::shownTexts(), QStringList{refusal});
    QCOMPARE(f.shownRows(), 0);
    // The grant is the code built from "04", the rr "13" and "04"; after it the query runs.
    QVERIFY(Fixture::grant(QStringLiteral("clerk"), QStringLiteral("041304"), Fixture::kToUser));
    f.ToolButton4Click();
    QCOMPARE(f.shownRows(), 3);
    f.ToolButton1Click();
    QCOMPARE(f.result(), 7);
  }

  // A missing template is said, with its file.
  void missingTemplate() {
    // Only the repair report's template is removed from the program's rpt folder.
    QVERIFY(QFile::remove(db_.programDir() + QStringLiteral("/rpt/车辆维修记录表.rmf")));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmWXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->ToolButton5Click();
    QCOMPARE(printed_, 0);
    // One message, naming the missing file.
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts().first().contains(QStringLiteral("车辆维修记录表.rmf")));
  }

  // Print, export and design refused without their codes; granted codes work.
  void authority_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("rr");
    // Each report with its rr, used to build the grant code.
    for (const Def& d : QueryReports::all()) QTest::newRow(qPrintable(d.className)) << d.className << d.rr;
  }
  void authority() {
    QFETCH(QString, form);
    QFETCH(QString, rr);
    TestSession().CurUserCode = QStringLiteral("clerk");
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    // Only forms with a start date edit have it cleared.
    f->dateEdit(QStringLiteral("rzdtpStart")) ? f->dateEdit(QStringLiteral("rzdtpStart"))->clear() : void();
    Dlg::clearShown();
    f->ToolButton5Click();
    f->ToolButton6Click();
    f->ToolButton2Click();
    const QString refusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
    // Print, export and design are each refused once, and no preview opens.
    QCOMPARE(Dlg::shownTexts(), QStringList({refusal, refusal, refusal}));
    QCOMPARE(printed_, 0);
    // After the code built from "04", the report's rr and "03" is granted to the clerk, the design
    // button shows no message.
    QVERIFY(Fixture::grant(QStringLiteral("clerk"), QStringLiteral("04") + rr + QStringLiteral("03"), Fixture::kToUser));
    Dlg::clearShown();
    // With the code, 设计 opens the designer on the form's own template.
    QString designed;
    // Records the file the designer opened and rejects it, so the designer closes at once.
    Modal::setHook([&designed](QDialog* dlg) {
      if (auto* r = qobject_cast<TfrmReportDesigner*>(dlg)) designed = r->document().filePath();
      return int(QDialog::Rejected);
    });
    f->ToolButton2Click();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    // The designer must open the form's own template in the program's rpt folder.
    QVERIFY2(designed.endsWith(QStringLiteral("/rpt/") + QueryReports::byClass(form)->templ),
             qPrintable(designed));
  }

  // A statement that cannot run shows the report's open-error message and an empty grid.
  void openError() {
    // With the repair table gone, the form's statement cannot run.
    QVERIFY(TestDb::dropTable(QStringLiteral("tWXB")));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmWXQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    // The open-error message is shown when the form is shown, and the grid stays empty.
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("打开维修表失败!")});
    QCOMPARE(f->shownRows(), 0);
  }

  // Every template in rpt/ loads and renders its report's print data.
  void shippedTemplatesRender() {
    const QString dir = QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt");
    // When CARROW_WRITE_TEMPLATES is set, each non-routine report's default template is written to
    // that folder first; the checks below still read the rpt folder.
    if (const QByteArray out = qgetenv("CARROW_WRITE_TEMPLATES"); !out.isEmpty())
      for (const Def& d : QueryReports::all()) {
        if (d.routine) continue;  // the routines' templates are laid out by hand (named pairs, memos)
        QFile f(QString::fromLocal8Bit(out) + QLatin1Char('/') + d.templ);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QueryReports::defaultTemplate(d).toUtf8());
      }
    QStringList seen;
    for (const Def& d : QueryReports::all()) {
      std::unique_ptr<QDialog> w(Commands::createForm(d.className, nullptr, TestSession()));
      auto* f = qobject_cast<TQueryForm*>(w.get());
      f->show();
      if (TDateFilterEdit* s = f->dateEdit(QStringLiteral("rzdtpStart"))) s->clear();
      if (TDateFilterEdit* e = f->dateEdit(QStringLiteral("rzdtpEnd"))) e->clear();
      rpt::Report r;
      // Each report's template must load, and each one has the memCompanyName memo.
      QVERIFY2(r.load(dir + QLatin1Char('/') + d.templ), qPrintable(r.errorString()));
      QVERIFY(r.hasMemo(QStringLiteral("memCompanyName")));
      if (d.routine) {
        // A routine's report: its print rows, and the memos the form fills.
        const auto rows = f->routineRows(1);
        QVERIFY2(rows, qPrintable(d.className));
        if (d.memos)
          for (const auto& [name, text] : d.memos(*f, rows->columns).asKeyValueRange()) r.setMemoText(name, text);
        if (d.memoFields)
          for (const auto& [name, text] : d.memoFields(*f, rows->columns).asKeyValueRange())
            if (r.hasMemo(name)) QVERIFY2(r.setMemoTemplateText(name, text), qPrintable(r.errorString()));
        r.setData(rpt::DataSource(rows->columns, rows->rows));
      } else {
        const auto st = f->printStatement(false);
        QVERIFY(st);
        QSqlQuery q(Db());
        QVERIFY(db::run(q, st->sql, st->binds));
        // A non-routine report renders the query of its print statement.
        r.setData(rpt::DataSource(std::move(q)));
      }
      // Preparing renders the pages; at least one is expected.
      QVERIFY2(r.prepare(), qPrintable(d.templ + QStringLiteral(": ") + r.errorString()));
      QVERIFY(r.pageCount() >= 1);
      seen << d.templ;
    }
    // Templates belonging to no report only need to load.
    for (const QString& file : QDir(dir).entryList({QStringLiteral("*.rmf")})) {
      if (seen.contains(file)) continue;
      rpt::Report r;
      QVERIFY2(r.load(dir + QLatin1Char('/') + file), qPrintable(r.errorString()));
    }
  }

 private:
  bool seed() {
    using Fixture::sql;
    // Dictionary entries and units the forms show by name: brands P1 and P2, grades Y1 and Y2, the
    // kind G1 (停车费), and the units 修理一厂 and 中石化. Drivers 10, 9 and A10 test matching by code or
    // name.
    bool ok = Fixture::addBase(QStringLiteral("05"), QStringLiteral("P1"), QStringLiteral("东风")) &&
              Fixture::addBase(QStringLiteral("05"), QStringLiteral("P2"), QStringLiteral("解放")) &&
              Fixture::addBase(QStringLiteral("01"), QStringLiteral("D1"), QStringLiteral("运输部")) &&
              Fixture::addBase(QStringLiteral("08"), QStringLiteral("Y1"), QStringLiteral("92号")) &&
              Fixture::addBase(QStringLiteral("08"), QStringLiteral("Y2"), QStringLiteral("95号")) &&
              Fixture::addBase(QStringLiteral("10"), QStringLiteral("B1"), QStringLiteral("一级保养")) &&
              Fixture::addBase(QStringLiteral("10"), QStringLiteral("B2"), QStringLiteral("二级保养")) &&
              Fixture::addBase(QStringLiteral("11"), QStringLiteral("W1"), QStringLiteral("闯红灯")) &&
              Fixture::addBase(QStringLiteral("12"), QStringLiteral("X1"), QStringLiteral("交强险")) &&
              Fixture::addBase(QStringLiteral("13"), QStringLiteral("G1"), QStringLiteral("停车费")) &&
              Fixture::addUnit(QStringLiteral("U1"), QStringLiteral("修理一厂"), QString(), QStringLiteral("02")) &&
              Fixture::addUnit(QStringLiteral("U2"), QStringLiteral("中石化"), QString(), QStringLiteral("01")) &&
              Fixture::addDriver(QStringLiteral("10"), QStringLiteral("张三")) &&
              Fixture::addDriver(QStringLiteral("9"), QStringLiteral("李四")) &&
              Fixture::addDriver(QStringLiteral("A10"), QStringLiteral("王五")) &&
              sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName) VALUES ('S1','李经理')"));
    if (!ok) return false;
    c1_ = Fixture::addCar(QStringLiteral("京A1"));
    c2_ = Fixture::addCar(QStringLiteral("京A12"));
    // The third plate holds a quote and a percent sign for the plate filter cases.
    c3_ = Fixture::addCar(QStringLiteral("O'B%1"));
    if (c1_ < 0 || c2_ < 0 || c3_ < 0) return false;
    // Wraps a car key as a bind value.
    const auto car = [](qint64 id) { return QVariant(id); };
    // Only 京A1 gets a brand, a department and a price above 1000, which the car cases count on.
    ok = sql(QStringLiteral("UPDATE tCar SET cPPM='P1',cDepCode='D1',dMoney=150000 WHERE AutoID=?"), {car(c1_)}) &&
         sql(QStringLiteral("UPDATE tCar SET dMoney=500 WHERE AutoID=?"), {car(c2_)}) &&
         sql(QStringLiteral("UPDATE tDriver SET cLB='A1',cSex='男' WHERE cCode='10'")) &&
         // Repairs: two at the first shop (one with a remark), one open elsewhere.
         sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cDWBH,dtQCDate,dMoney,cMemo,cHandler) VALUES "
                            "(?,?,'U1',?,100,'换胎','李经理'),(?,?,'U1',?,50,NULL,'李经理'),(?,?,NULL,NULL,30,NULL,NULL)"),
             {car(c1_), day(1), day(1), car(c2_), day(2), day(3), car(c3_), day(3)}) &&
         sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,cLB,dMoney) VALUES (?,?,'B1',10),(?,?,'B2',20)"),
             {car(c1_), day(1), car(c2_), day(2)}) &&
         sql(QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,cAddress,cLB,iKF,dMoney) VALUES "
                            "(?,?,'10','人民路口','W1',3,200),(?,?,'9','高速',NULL,2,100)"),
             {car(c1_), day(1), car(c2_), day(2)}) &&
         sql(QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dMoney,dtNext) VALUES (?,?,80,?),(?,?,80,?)"),
             {car(c1_), day(1), dates::param(QDate(2025, 5, 1)), car(c2_), day(2), dates::param(QDate(2024, 12, 1))}) &&
         sql(QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,cLB,dMoney,dtCBDate) VALUES (?,?,'X1',900,?),(?,?,NULL,800,?)"),
             {car(c1_), day(1), day(30), car(c2_), day(2), day(30)}) &&
         sql(QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney) VALUES (?,?,'F8',60),(?,?,'G1',40)"),
             {car(c1_), day(1), car(c2_), day(2)}) &&
         // Refuelling: two today (May 3), one earlier; 92 at the station twice.
         sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cDWBH,dSCYL,dSCXC) VALUES "
                            "(?,?,'Y1',40,7.5,300,'U2',20,200),(?,?,'Y1',1,0.5,0.5,'U2',0,0),(?,?,'Y2',40,7.5,300,NULL,30,100)"),
             {car(c1_), day(3), car(c2_), day(3), car(c3_), day(1)}) &&
         sql(QStringLiteral("INSERT INTO tFYMX (iCarID,dtDate,cFB,dMoney,cHandler) VALUES "
                            "(?,?,'F1',300,'S1'),(?,?,'F1',0.5,'S1'),(?,?,'G1',40,NULL),(?,?,'F4',200,'10')"),
             {car(c1_), day(3), car(c2_), day(3), car(c2_), day(2), car(c1_), day(1)}) &&
         // Trips: one today, returned with 30 km in the afternoon; one earlier and open.
         sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtSCDate,dSCLC) VALUES "
                            "(?,?,'10',100,?,130),(?,?,'9',50,NULL,NULL)"),
             {car(c1_), day(3, 14), day(3, 18), car(c2_), day(1, 9)});
    return ok;
  }

  // A fresh database per test, through init and cleanup.
  TestDb db_;
  // Holds out.xlsx for every export; it lives as long as the test object.
  QTemporaryDir dir_;
  // Car keys set by seed; -1 until then.
  qint64 c1_ = -1, c2_ = -1, c3_ = -1;
  // Print previews counted by the modal hook in init.
  int printed_ = 0;
  // Page count of the last print preview the hook saw.
  int printedPages_ = 0;
};

// Creates the application and runs each private slot, with init and cleanup around it.
QTEST_MAIN(TestQueryForms)
#include "tst_queryforms_db.moc"
