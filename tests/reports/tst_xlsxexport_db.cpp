// The spreadsheet export: a print query with its total row written to
// .xlsx and read back from the file's sheet XML; the save dialog, the
// messages and the failures.
#include <QDialog>
#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <unistd.h>

#include "core/session.h"
#include "database/dates.h"
#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "reports/export/exportdialog.h"
#include "reports/export/xlsxexport.h"
#include "core/dm.h"
#include "sheetfile.h"
#include "testdb.h"

namespace {

// One cell read back: its type attribute ("" number, "inlineStr", "s", ...) and text.
struct Cell {
  QString type;
  QString text;
  bool operator==(const Cell& o) const { return type == o.type && text == o.text; }
};

QByteArray zipEntry(const QString& file, const QString& entry) {
  QProcess p;
  if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
  } else {
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
             file, entry});
  }
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

// The cells of the first sheet by reference ("A1" ...), and the rows present.
struct Sheet {
  QMap<QString, Cell> cells;
  QList<int> rows;
  bool ok = false;
  QString text(const QString& ref) const { return cells.value(ref).text; }
  QString type(const QString& ref) const { return cells.value(ref).type; }
  QStringList rowTexts(int row) const {
    QStringList out;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
      const QString ref = it.key();
      int i = 0;
      while (i < ref.size() && ref.at(i).isLetter()) ++i;
      if (ref.mid(i).toInt() == row) out << it.value().text;
    }
    return out;
  }
  int columnsUsed() const {
    int max = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) max = qMax(max, int(it.key().at(0).unicode() - 'A' + 1));
    return max;
  }
};

Sheet readSheet(const QString& file) {
  Sheet s;
  const QByteArray xml = zipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
  if (xml.isEmpty()) return s;
  QXmlStreamReader r(xml);
  QString ref, type, text;
  bool inCell = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      if (r.name() == QLatin1String("row")) {
        s.rows << r.attributes().value(QLatin1String("r")).toInt();
      } else if (r.name() == QLatin1String("c")) {
        inCell = true;
        ref = r.attributes().value(QLatin1String("r")).toString();
        type = r.attributes().value(QLatin1String("t")).toString();
        text.clear();
      } else if (inCell && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t"))) {
        text += r.readElementText();
      }
    } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
      s.cells.insert(ref, {type, text});
      inCell = false;
    }
  }
  s.ok = !r.hasError();
  return s;
}

// A report form's print query: data rows, then the total row (key -1) last.
const QString kPrintQuery = QStringLiteral(
    "SELECT cHandler AS 经办人, cDWBH AS 单位编号, dtDate AS 日期, dMoney AS 金额, AutoID AS 序号 "
    "FROM tFYMX WHERE cFB=? "
    "UNION "
    "SELECT '总计:' || CAST(COUNT(1) AS VARCHAR) || '条', NULL, NULL, SUM(COALESCE(dMoney,0)), -1 "
    "FROM tFYMX WHERE cFB=? "
    "ORDER BY 5 DESC");

// A model of many rows that holds none of them.
class RowsModel : public QAbstractTableModel {
 public:
  explicit RowsModel(qint64 rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::EditRole || role == Qt::DisplayRole ? QVariant(index.row() + 1) : QVariant();
  }

 private:
  qint64 rows_;
};

QWidget* reportForm(const QString& caption) {
  auto* w = new QWidget;
  w->setWindowTitle(caption);
  return w;
}

}  // namespace

class TestXlsxExport : public QObject {
  Q_OBJECT

 private:
  TestDb m_db;
  QTemporaryDir m_out;

  QString out(const QString& name) const { return m_out.filePath(name); }

  void insertLedger(const QString& kind, const QString& handler, const QVariant& unit, const QDateTime& when,
                    const QVariant& money) {
    QVERIFY(db::exec(Db(),
                     "INSERT INTO tFYMX (iPID, dtDate, cFB, dMoney, iCarID, cHandler, cDWBH) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {1, dates::param(when), kind, money, 1, handler, unit}));
  }

  void openPrintQuery(QSqlQuery& q, const QString& kind) {
    QString error;
    QVERIFY2(db::run(q, kPrintQuery, {kind, kind}, &error), qPrintable(error));
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_out.isValid());
    QVERIFY(m_db.setUp());
    // Kind "F1": three rows; kind "F2": one row.
    insertLedger("F1", QStringLiteral("张三"), QStringLiteral("0001"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 12.5);
    insertLedger("F1", QStringLiteral("O'Neil <&> \"x\""), QStringLiteral("0002"),
                 QDateTime(QDate(2024, 3, 6), QTime(14, 30)), 100);
    insertLedger("F1", QStringLiteral("李四"), QVariant(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)), QVariant());
    insertLedger("F2", QStringLiteral("王五"), QStringLiteral("0003"), QDateTime(QDate(2024, 4, 1), QTime(0, 0)), 0.1);
  }
  void init() {
    Dlg::clearShown();
    TestSession().UseUnitName = QStringLiteral("  蓝鹊运输公司 ");
    ExportDialog::setChooser({});
    Modal::setHook({});
  }
  void cleanup() {
    ExportDialog::setChooser({});
    Modal::setHook({});
  }
  void cleanupTestCase() { m_db.tearDown(); }

  // --- the sheet -----------------------------------------------------------

  void writesTitleHeadersRowsAndTotal() {
    QSqlQuery q(Db());
    openPrintQuery(q, "F1");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral(" 车辆费用支出明细表")));
    const QString file = out("ledger.xlsx");
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Saved);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    QCOMPARE(Dlg::shown().first().caption, QStringLiteral("提示"));
    QVERIFY(!q.isValid());  // left after its last row

    const Sheet s = readSheet(file);
    QVERIFY(s.ok);
    QCOMPARE(s.text("A1"), QStringLiteral("蓝鹊运输公司车辆费用支出明细表"));
    QCOMPARE(s.rows, (QList<int>{1, 3, 4, 5, 6, 7}));  // row 2 empty
    QCOMPARE(s.rowTexts(3), (QStringList{"经办人", "单位编号", "日期", "金额"}));
    QCOMPARE(s.columnsUsed(), 4);  // the trailing key is left out
    // Rows in the query's order (key descending), the total row last.
    QCOMPARE(s.text("A4"), QStringLiteral("李四"));
    QVERIFY(!s.cells.contains("B4"));  // NULL: empty cell
    QVERIFY(!s.cells.contains("D4"));
    // Dates are date cells: the day's serial number under a date format.
    QCOMPARE(s.cells.value("C4"), (Cell{"", "45358"}));
    QCOMPARE(s.text("A5"), QStringLiteral("O'Neil <&> \"x\""));
    QCOMPARE(s.type("C5"), QString());
    QVERIFY(qAbs(s.text("C5").toDouble() - (45357 + 14.5 / 24)) < 1e-9);
    QCOMPARE(s.cells.value("D5"), (Cell{"", "100"}));
    QCOMPARE(s.cells.value("B6"), (Cell{"inlineStr", "0001"}));  // codes keep their zeros
    QCOMPARE(s.cells.value("D6"), (Cell{"", "12.5"}));           // plain, not "12.50"
    QCOMPARE(s.cells.value("A7"), (Cell{"inlineStr", QStringLiteral("总计:3条")}));
    QCOMPARE(s.cells.value("D7"), (Cell{"", "112.5"}));
    QVERIFY(!s.cells.contains("B7"));
    QVERIFY(!s.cells.contains("C7"));

    // Every cell blue: the exported columns and their cells carry a blue font.
    const QByteArray styles = zipEntry(file, QStringLiteral("xl/styles.xml"));
    QVERIFY(styles.contains("formatCode=\"yyyy\\-mm\\-dd\"") || styles.contains("formatCode=\"yyyy-mm-dd\""));
    QVERIFY(styles.contains("hh:mm:ss"));
    QVERIFY(styles.contains("<color rgb=\"FF0000FF\"/>"));
    const QByteArray sheetXml = zipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheetXml.contains("<dimension ref=\"A1:D7\"/>"));
    // Each column as wide as its widest header or value (the title spanning
    // them not counted), never below the default: no date shows as "####".
    QMap<int, double> widths;
    static const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\" style=\"\\d+\"( customWidth=\"1\")?/>"));
    for (auto it = col.globalMatch(QString::fromUtf8(sheetXml)); it.hasNext();) {
      const auto m = it.next();
      for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c) widths[c] = m.captured(3).toDouble();
    }
    QCOMPARE(widths.keys(), (QList<int>{1, 2, 3, 4}));
    QVERIFY2(widths[1] >= 13 && widths[1] < 30, qPrintable(QString::number(widths[1])));  // O'Neil <&> "x"
    QVERIFY2(widths[2] >= 10 && widths[2] < 12, qPrintable(QString::number(widths[2])));  // "单位编号": two columns a character
    QVERIFY2(widths[3] >= 19 && widths[3] < 30, qPrintable(QString::number(widths[3])));  // a date with its time
    QCOMPARE(widths[4], 9.140625);                                                        // "金额", 112.5
  }

  // The sheet prints: A4 in the report's orientation, one page wide, the
  // header row on every page, the title (an "&" in it kept) in the page
  // header; the cells are as without it.
  void sheetPrintSetup_data() {
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait report") << false;
    QTest::newRow("landscape report") << true;
  }
  void sheetPrintSetup() {
    QFETCH(bool, landscape);
    const QString file = out(landscape ? "wide.xlsx" : "tall.xlsx");
    QList<QVariantList> rows;
    for (int i = 0; i < 300; ++i) rows.append({QStringLiteral("粤B%1").arg(i, 5, 10, QLatin1Char('0')), i * 1.25});
    qsizetype next = 0;
    XlsxExport::PrintSetup print;
    print.landscape = landscape;
    QString error;
    QVERIFY2(XlsxExport::write(file, QStringLiteral("蓝鹊R&D车队车辆费用统计表"), {QStringLiteral("车牌号"), QStringLiteral("金额")},
                               [&](QVariantList& row) {
                                 if (next >= rows.size()) return false;
                                 row = rows[next++];
                                 return true;
                               },
                               &error, print),
             qPrintable(error));
    const QString sheet = QString::fromUtf8(zipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString book = QString::fromUtf8(zipEntry(file, QStringLiteral("xl/workbook.xml")));
    QVERIFY(!sheet.isEmpty() && !book.isEmpty());
    static const QRegularExpression setup(QStringLiteral("<pageSetup ([^>]*)/>"));
    const QString attrs = setup.match(sheet).captured(1);
    QVERIFY2(attrs.contains(QStringLiteral("paperSize=\"9\"")), qPrintable(attrs));
    QVERIFY2(attrs.contains(landscape ? QStringLiteral("orientation=\"landscape\"") : QStringLiteral("orientation=\"portrait\"")),
             qPrintable(attrs));
    // Fit to one page wide (fitToWidth is 1 when not written), as many down as it takes.
    QVERIFY2(sheet.contains(QStringLiteral("<pageSetUpPr fitToPage=\"1\"/>")), qPrintable(sheet.left(600)));
    QVERIFY2(attrs.contains(QStringLiteral("fitToHeight=\"0\"")), qPrintable(attrs));
    QVERIFY2(!attrs.contains(QStringLiteral("fitToWidth")) || attrs.contains(QStringLiteral("fitToWidth=\"1\"")), qPrintable(attrs));
    // The header row (row 3) repeated on every page.
    QVERIFY2(book.contains(QStringLiteral("name=\"_xlnm.Print_Titles\" localSheetId=\"0\">Sheet1!$3:$3<")), qPrintable(book));
    // The title, centred, in the page header; the page number in the footer.
    QVERIFY2(sheet.contains(QStringLiteral("<oddHeader>&amp;C蓝鹊R&amp;&amp;D车队车辆费用统计表</oddHeader>")), qPrintable(sheet.right(600)));
    QVERIFY2(sheet.contains(QStringLiteral("<oddFooter>&amp;C第 &amp;P 页 / 共 &amp;N 页</oddFooter>")), qPrintable(sheet.right(600)));
    // The cells as ever: title in A1, headers in row 3, the rows from row 4.
    const Sheet s = readSheet(file);
    QVERIFY(s.ok);
    QCOMPARE(s.text("A1"), QStringLiteral("蓝鹊R&D车队车辆费用统计表"));
    QCOMPARE(s.rowTexts(3), (QStringList{"车牌号", "金额"}));
    QCOMPARE(s.rows.size(), 2 + 300);
    QCOMPARE(s.cells.value("B303"), (Cell{"", "373.75"}));
  }

  // A text column is at most 30 characters wide (two a Chinese character),
  // its longer or multi-line values wrapped in their cells. The sheet is
  // fitted to the page width only where that keeps it at 60 % of its size
  // or more; a wider one prints at its size over pages across, row of pages
  // by row of pages, with the header row and the columns that name a row
  // (the plate; a code and its name) on every page.
  void sheetColumnsAndPrintScale_data() {
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<QString>("titles");
    const QString remark = QStringLiteral("右后轮胎更换，").repeated(20) + QStringLiteral("http://example.com/a/very/long/link/1");
    const QString address = QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放北路第一百二十八号院");
    QTest::newRow("three columns fit") << QStringList{"车牌号", "金额", "备注"}
                                       << QVariantList{QStringLiteral("粤Z1234港"), 9999999999999.99, remark} << false
                                       << true << "Sheet1!$3:$3";
    QStringList archive{"车牌号", "车辆说明", "车辆品牌", "车辆型号", "车辆类别", "车架号", "发动机号", "购置日期",
                        "购买价格", "初始里程", "所属部门", "购入单位", "驾驶员", "保养间隔里程", "保养周期",
                        "停放位置", "耗油量", "载重", "座位数", "状态", "备注"};
    QVariantList wide{QStringLiteral("新A·M9999"), remark, QStringLiteral("东风天龙重型牵引车系列"), QStringLiteral("DFL4251A15"),
                      QStringLiteral("重型半挂牵引车"), QStringLiteral("WMWMWMWMWMWMWMWMW"), QStringLiteral("WM12345678"),
                      QStringLiteral("2024-03-15 00:00:00"), 1234567.5, 120000, QStringLiteral("第一运输分公司车队调度科"),
                      address, QStringLiteral("欧阳·买买提江"), 5000, 90, address, 35.5, 40000, 5,
                      QStringLiteral("在用"), remark};
    QTest::newRow("vehicle archive, portrait") << archive << wide << false << false << "Sheet1!$A:$A,Sheet1!$3:$3";
    QTest::newRow("vehicle archive, landscape") << archive << wide << true << false << "Sheet1!$A:$A,Sheet1!$3:$3";
    QStringList drivers = archive;
    drivers[0] = QStringLiteral("编号");
    drivers[1] = QStringLiteral("姓名");
    QVariantList driverRow = wide;
    driverRow[0] = QStringLiteral("D0001");
    driverRow[1] = QStringLiteral("欧阳·买买提江·艾尼瓦尔");
    QTest::newRow("a code and its name repeated") << drivers << driverRow << false << false
                                                  << "Sheet1!$A:$B,Sheet1!$3:$3";
    // Six columns of 30 characters: 60 % or more of their size on a
    // landscape page, less on a portrait one.
    const QStringList six{"说明一", "说明二", "说明三", "说明四", "说明五", "说明六"};
    const QVariantList sixRow(6, address);
    QTest::newRow("six wide columns, landscape") << six << sixRow << true << true << "Sheet1!$3:$3";
    QTest::newRow("six wide columns, portrait") << six << sixRow << false << false << "Sheet1!$A:$A,Sheet1!$3:$3";
  }
  void sheetColumnsAndPrintScale() {
    QFETCH(QStringList, headers);
    QFETCH(QVariantList, row);
    QFETCH(bool, landscape);
    QFETCH(bool, fitted);
    QFETCH(QString, titles);
    const QString file = out(QStringLiteral("print-%1.xlsx").arg(QTest::currentDataTag()));
    int next = 0;
    XlsxExport::PrintSetup setup;
    setup.landscape = landscape;
    QString error;
    QVERIFY2(XlsxExport::write(file, QStringLiteral("蓝鹊运输公司车辆档案表"), headers,
                               [&](QVariantList& r) {
                                 if (next++ >= 40) return false;
                                 r = row;
                                 return true;
                               },
                               &error, setup),
             qPrintable(error));
    const SheetFile::Print p = SheetFile::print(file);
    QVERIFY(p.ok);
    QCOMPARE(p.fitToPage, fitted);
    QCOMPARE(p.fitToWidth, fitted ? 1 : 0);
    QCOMPARE(p.scale, 100);
    QCOMPARE(p.acrossFirst, !fitted);
    QCOMPARE(p.printTitles, titles);
    QCOMPARE(p.widths.size(), headers.size());
    for (int c = 0; c < headers.size(); ++c) {
      const QString ref = QString(QChar(u'A' + c)) + QStringLiteral("4");
      const SheetFile::CellFormat f = SheetFile::cellFormat(file, ref);
      QVERIFY2(f.found, qPrintable(ref));
      const double width = p.widths.value(c + 1);
      // (as written: with the cell's padding, 32 characters are 32.71)
      QVERIFY2(width >= 8 && width < 33, qPrintable(headers[c] + QLatin1Char(' ') + QString::number(width)));
      if (row[c].typeId() != QMetaType::QString || row[c].toString().startsWith(QLatin1String("2024-"))) continue;
      // A text wider than the column wraps; a shorter one is as wide as it.
      const QString text = row[c].toString();
      int textWidth = 0;
      for (const QChar ch : text) textWidth += ch.unicode() >= 0x2E80 ? 2 : 1;
      QCOMPARE(f.wraps, textWidth > 30);
      if (textWidth > 30) QCOMPARE(width, 32.7109375);
      else QVERIFY2(width >= textWidth, qPrintable(text));
    }
  }

  // Every wrapped cell's row is tall enough for its lines (a spreadsheet
  // prints no more of a cell than its row's height), Latin letters are
  // measured by their widths (a VIN of W or M is not cut), amounts show two
  // decimals, and the title spans the table's columns instead of widening
  // or running past them.
  void sheetsHoldTheirWholeText() {
    QStringList items;
    for (int i = 1; i <= 12; ++i) items << QStringLiteral("%1. 检查项目%1：制动、灯光、轮胎").arg(i, 2, 10, QLatin1Char('0'));
    const QString twelveLines = items.join(QLatin1Char('\n'));
    const QString longText = QStringLiteral("司机出车前已检查车辆，路线为市区往返，途中加油一次。").repeated(120);  // ~3,000 characters
    const QString url = QStringLiteral("http://example.com/fleet/report/2024/05/03/remark/WWWWWWWWWWMMMMMMMMMM/") +
                        QStringLiteral("abcdefghij").repeated(6);
    const QStringList headers{"车牌号", "车架号", "金额", "座位数", "备注"};
    const QList<QVariantList> rows = {
        {QStringLiteral("WJ01·2345Z"), QStringLiteral("WWWWWWWWWWWWWWWWW"), 1015.3, 5, twelveLines},
        {QStringLiteral("琼B·88888挂"), QStringLiteral("MMMMMMMMMMMMMMMMM"), 0, 7, longText},
        {QStringLiteral("京A12345"), QStringLiteral("12345678901234567"), 9999999999999.99, 5, url},
        {QStringLiteral("总计:3条"), QVariant(), QStringLiteral("10000000001015.29"), QVariant(), QVariant()}};
    const QString file = out("whole-text.xlsx");
    int next = 0;
    QString error;
    QVERIFY2(XlsxExport::write(file, QStringLiteral("蓝鹊运输公司车辆档案表（全部车辆，含已报废车辆）"), headers,
                               [&](QVariantList& r) {
                                 if (next >= rows.size()) return false;
                                 r = rows[next++];
                                 return true;
                               },
                               &error),
             qPrintable(error));
    const QString xml = QString::fromUtf8(zipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    const SheetFile::Print p = SheetFile::print(file);
    QVERIFY(p.ok);
    const auto rowHeight = [&](int row) {
      const QRegularExpression re(QStringLiteral("<row r=\"%1\"[^>]*\\bht=\"([0-9.]+)\"").arg(row));
      const auto m = re.match(xml);
      return m.hasMatch() ? m.captured(1).toDouble() : 15.0;
    };
    // The lines a cell needs at most: each line of the text over the
    // characters its column holds (two for a Chinese one, 1.8 for W or M),
    // at least 15 points a line.
    const auto needed = [](const QString& text, double width) {
      int lines = 0;
      for (const QString& line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (const QChar c : line) w += c.unicode() >= 0x2E80 ? 2 : (c == u'W' || c == u'M') ? 1.8 : 1;
        lines += qMax(1, int(std::ceil(w / (width - 2))));
      }
      return lines;
    };
    // Every row's 备注 is as tall as its lines need; a text beyond the
    // tallest row at the widest column a page prints whole continues in the
    // rows below (its other cells empty), nothing lost.
    const double memoWidth = p.widths.value(5);
    QVERIFY2(memoWidth <= 100, qPrintable(QString::number(memoWidth)));
    const Sheet s = readSheet(file);
    QStringList memos;  // the 备注 of each sheet row from row 4 on
    int last = 4;
    for (int r = 4; s.rows.contains(r); ++r) {
      const QString text = s.text(QStringLiteral("E%1").arg(r));
      memos << text;
      last = r;
      const double ht = rowHeight(r);
      QVERIFY(ht <= 409);
      QVERIFY2(ht >= 15.0 * needed(text, memoWidth),
               qPrintable(QStringLiteral("row %1: %2 pt for %3 lines").arg(r).arg(ht).arg(needed(text, memoWidth))));
      if (!text.isEmpty()) QVERIFY(SheetFile::cellFormat(file, QStringLiteral("E%1").arg(r)).wraps);
    }
    QCOMPARE(memos.first(), twelveLines);
    QVERIFY(memos.size() > 5);  // the 3,000 characters over several rows
    QCOMPARE(s.text("A5"), QStringLiteral("琼B·88888挂"));
    QCOMPARE(s.text("A6"), QString());
    QCOMPARE(memos.mid(1, memos.size() - 3).join(QString()), longText);
    QCOMPARE(memos.at(memos.size() - 2), url);
    QCOMPARE(s.text(QStringLiteral("A%1").arg(last)), QStringLiteral("总计:3条"));
    const int urlRow = last - 1;
    // Unwrapped rows keep the default height.
    QCOMPARE(rowHeight(3), 15.0);
    // VINs of W and M as wide as they are; one of digits as wide as 17 digits.
    QVERIFY2(p.widths.value(2) >= 17 * 1.76, qPrintable(QString::number(p.widths.value(2))));
    QVERIFY(!SheetFile::cellFormat(file, QStringLiteral("B4")).wraps);
    // Amounts: two decimals; a count: General; an amount beyond a number's
    // 15 digits as its exact text, right-aligned.
    QCOMPARE(SheetFile::cellFormat(file, QStringLiteral("C4")).numberFormat, QStringLiteral("0.00"));
    QCOMPARE(SheetFile::cellFormat(file, QStringLiteral("C5")).numberFormat, QStringLiteral("0.00"));
    QCOMPARE(SheetFile::cellFormat(file, QStringLiteral("D4")).numberFormat, QString());
    QCOMPARE(s.cells.value(QStringLiteral("C%1").arg(urlRow)), (Cell{"inlineStr", QStringLiteral("9999999999999.99")}));
    QCOMPARE(s.cells.value(QStringLiteral("C%1").arg(last)), (Cell{"inlineStr", QStringLiteral("10000000001015.29")}));
    // The title across A:E, wrapped there, never widening column A.
    QVERIFY2(xml.contains(QStringLiteral("<mergeCell ref=\"A1:E1\"/>")), qPrintable(xml.left(2000)));
    QVERIFY(SheetFile::cellFormat(file, QStringLiteral("A1")).wraps);
    QVERIFY2(p.widths.value(1) < 16, qPrintable(QString::number(p.widths.value(1))));
  }

  // A date-time column (出车时间, 收车时间) keeps its time in every cell,
  // a departure at exactly midnight included; a day column (加油日期) shows
  // the day, and the time only where one is stored. Stored text (SQLite)
  // and date-time values (PostgreSQL) alike.
  void dateTimeColumnsKeepTheirTime_data() {
    QTest::addColumn<QVariant>("midnight");
    QTest::addColumn<QVariant>("afternoon");
    QTest::newRow("stored text") << QVariant(QStringLiteral("2024-05-02 00:00:00"))
                                 << QVariant(QStringLiteral("2024-05-02 14:30:00"));
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 5, 2), QTime(0, 0)))
                               << QVariant(QDateTime(QDate(2024, 5, 2), QTime(14, 30)));
  }
  void dateTimeColumnsKeepTheirTime() {
    QFETCH(QVariant, midnight);
    QFETCH(QVariant, afternoon);
    const QString file = out(QStringLiteral("times-%1.xlsx").arg(QTest::currentDataTag()));
    const QList<QVariantList> rows{{midnight, afternoon, midnight, afternoon}, {afternoon, midnight, afternoon, midnight}};
    int next = 0;
    QString error;
    QVERIFY2(XlsxExport::write(file, QStringLiteral("车辆运行记录表"), {"出车时间", "收车时间", "加油日期", "CCdt"},
                               [&](QVariantList& r) {
                                 if (next >= rows.size()) return false;
                                 r = rows[next++];
                                 return true;
                               },
                               &error),
             qPrintable(error));
    const QStringList dateTimeCells{"A4", "B4", "A5", "B5", "D4", "D5", "C5"};
    for (const QString& ref : dateTimeCells) {
      const SheetFile::CellFormat f = SheetFile::cellFormat(file, ref);
      QVERIFY2(f.numberFormat.contains(QLatin1String("hh:mm:ss")), qPrintable(ref + QLatin1Char(' ') + f.numberFormat));
    }
    const SheetFile::CellFormat day = SheetFile::cellFormat(file, QStringLiteral("C4"));
    QVERIFY2(day.numberFormat.startsWith(QLatin1String("yyyy")) && !day.numberFormat.contains(QLatin1String("hh")),
             qPrintable(day.numberFormat));
    // The cells hold the moment: 2024-05-02 is day 45414.
    const Sheet s = readSheet(file);
    QCOMPARE(s.text("A4"), QStringLiteral("45414"));
    QVERIFY(qAbs(s.text("B4").toDouble() - (45414 + 14.5 / 24)) < 1e-9);
    QVERIFY(SheetFile::print(file).widths.value(1) >= 19);  // room for the time
  }

  void exportedColumns_data() {
    QTest::addColumn<int>("leaveOut");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("all fields") << 0 << QStringList{"经办人", "单位编号", "日期", "金额", "序号"};
    QTest::newRow("all but the key") << 1 << QStringList{"经办人", "单位编号", "日期", "金额"};
    QTest::newRow("all but two") << 2 << QStringList{"经办人", "单位编号", "日期"};
  }
  void exportedColumns() {
    QFETCH(int, leaveOut);
    QFETCH(QStringList, headers);
    QSqlQuery q(Db());
    openPrintQuery(q, "F2");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("车辆费用支出明细表")));
    const QString file = out(QStringLiteral("cols%1.xlsx").arg(leaveOut));
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, leaveOut), ExportDialog::Outcome::Saved);
    const Sheet s = readSheet(file);
    QVERIFY(s.ok);
    QCOMPARE(s.rowTexts(3), headers);
    QCOMPARE(s.columnsUsed(), int(headers.size()));
    // One data row: data in row 4, the total row in row 5, nothing after.
    QCOMPARE(s.rows, (QList<int>{1, 3, 4, 5}));
    QCOMPARE(s.text("A4"), QStringLiteral("王五"));
    QCOMPARE(s.text("A5"), QStringLiteral("总计:1条"));
    if (leaveOut == 0) {
      QCOMPARE(s.cells.value("E5"), (Cell{"", "-1"}));
      QCOMPARE(s.cells.value("D4"), (Cell{"", "0.1"}));
    }
  }

  void titleWithoutCompanyName_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("no company") << "" << " 车辆保险记录表 " << "车辆保险记录表";
    QTest::newRow("blank company") << "   " << "车辆管理月报表" << "车辆管理月报表";
    QTest::newRow("both") << " 甲 " << " 乙 " << "甲乙";
  }
  void titleWithoutCompanyName() {
    QFETCH(QString, unit);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QCOMPARE(XlsxExport::title(unit, caption), title);
    TestSession().UseUnitName = unit;
    QSqlQuery q(Db());
    openPrintQuery(q, "F2");
    std::unique_ptr<QWidget> form(reportForm(caption));
    const QString file = out(QStringLiteral("title.xlsx"));
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Saved);
    QCOMPARE(readSheet(file).text("A1"), title);
  }

  // A grid's model that fetches lazily is written to its last row.
  void modelIsFetchedToTheEnd() {
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                                  "SELECT i AS 序号, 'r' || CAST(i AS VARCHAR) AS 名称 FROM n ORDER BY i"),
                   Db());
    QVERIFY(!model.lastError().isValid());
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("表")));
    const QString file = out(QStringLiteral("model.xlsx"));
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(ExportDialog::exportModel(form.get(), TestSession().UseUnitName, model), ExportDialog::Outcome::Saved);
    const Sheet s = readSheet(file);
    QCOMPARE(s.rows.size(), 2 + 700);
    QCOMPARE(s.rowTexts(3), (QStringList{"序号", "名称"}));
    QCOMPARE(s.cells.value("A703"), (Cell{"", "700"}));
    QCOMPARE(s.text("B703"), QStringLiteral("r700"));
  }

  // More rows than a sheet holds: refused with the row count before the
  // file is asked for, nothing written.
  void tooManyRowsRefusedBeforeStarting_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("forward-only query") << "query";
    QTest::newRow("model") << "model";
  }
  void tooManyRowsRefusedBeforeStarting() {
    QFETCH(QString, kind);
    const qint64 rows = XlsxExport::kMaxDataRows + 1;
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("表")));
    bool asked = false;
    ExportDialog::setChooser([&](QWidget*) {
      asked = true;
      return out(QStringLiteral("huge.xlsx"));
    });
    ExportDialog::Outcome outcome;
    if (kind == QLatin1String("query")) {
      QSqlQuery q(Db());
      q.setForwardOnly(true);
      QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "SELECT i AS 序号 FROM n")
                         .arg(rows)));
      outcome = WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 0);
    } else {
      RowsModel model(rows);
      outcome = ExportDialog::exportModel(form.get(), TestSession().UseUnitName, model);
    }
    QCOMPARE(outcome, ExportDialog::Outcome::TooManyRows);
    QVERIFY(!asked);
    QVERIFY(!QFileInfo::exists(out(QStringLiteral("huge.xlsx"))));
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("1,048,574")) &&
                 Dlg::shownTexts()[0].contains(QStringLiteral("1,048,576")),
             qPrintable(Dlg::shownTexts()[0]));
    // Writing directly refuses too, before the first row.
    RowsModel model(rows);
    QString error;
    QVERIFY(!XlsxExport::writeModel(out(QStringLiteral("huge2.xlsx")), QStringLiteral("表"), model, 0, &error));
    QVERIFY2(error.contains(QStringLiteral("1,048,574")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(out(QStringLiteral("huge2.xlsx"))));
  }

  // Counting a query's rows leaves it where it stood: the export that
  // follows still writes every row.
  void countingKeepsThePosition_data() {
    QTest::addColumn<bool>("forwardOnly");
    QTest::addColumn<int>("stepped");
    QTest::newRow("forward-only, before the first row") << true << 0;
    QTest::newRow("forward-only, on row 1") << true << 1;
    QTest::newRow("scrollable, before the first row") << false << 0;
    QTest::newRow("scrollable, on row 2") << false << 2;
  }
  void countingKeepsThePosition() {
    QFETCH(bool, forwardOnly);
    QFETCH(int, stepped);
    QSqlQuery q(Db());
    q.setForwardOnly(forwardOnly);
    QVERIFY(q.prepare(QStringLiteral("SELECT cHandler FROM tFYMX WHERE cFB = ? ORDER BY AutoID")));
    q.addBindValue(QStringLiteral("F1"));
    QVERIFY(q.exec());
    for (int i = 0; i < stepped; ++i) QVERIFY(q.next());
    const QVariant current = stepped ? q.value(0) : QVariant();
    QCOMPARE(XlsxExport::countRows(q), qint64(3));
    QCOMPARE(q.at(), stepped ? stepped - 1 : int(QSql::BeforeFirstRow));
    if (stepped) QCOMPARE(q.value(0), current);
    int rest = 0;
    while (q.next()) ++rest;
    QCOMPARE(rest, 3 - stepped);
  }

  // Text that XML cannot carry as it is still reads back.
  void awkwardTextReadsBack() {
    const QStringList headers = {QStringLiteral("名称")};
    const QStringList values = {QStringLiteral("a\x01" "b"), QStringLiteral(" 前后空格 "), QStringLiteral("x\ny"),
                                QStringLiteral("😀"), QString(40000, QLatin1Char('z'))};
    int i = 0;
    QString error;
    const QString file = out(QStringLiteral("awkward.xlsx"));
    QVERIFY2(XlsxExport::write(file, QStringLiteral("t"), headers,
                               [&](QVariantList& row) {
                                 if (i >= values.size()) return false;
                                 row << values.at(i++);
                                 return true;
                               },
                               &error),
             qPrintable(error));
    const Sheet s = readSheet(file);
    QVERIFY(s.ok);
    QCOMPARE(s.text("A5"), QStringLiteral(" 前后空格 "));
    QCOMPARE(s.text("A6"), QStringLiteral("x\ny"));
    QCOMPARE(s.text("A7"), QStringLiteral("😀"));
    // Longer than a cell holds (32,767) and a row shows: continued in the
    // rows below, nothing lost.
    QString continued;
    for (int r = 8; s.rows.contains(r); ++r) continued += s.text(QStringLiteral("A%1").arg(r));
    QCOMPARE(continued, values.last());
    QVERIFY(s.rows.size() > 6);
    QVERIFY(!s.text("A4").isEmpty());
  }

  // --- values --------------------------------------------------------------

  void cellValues_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("money") << QVariant(12.5) << true << "12.5";
    QTest::newRow("whole money") << QVariant(12.0) << true << "12";
    QTest::newRow("cents") << QVariant(0.1 + 0.2) << true << "0.3";
    QTest::newRow("integer") << QVariant(qlonglong(42)) << true << "42";
    QTest::newRow("negative key") << QVariant(-1) << true << "-1";
    QTest::newRow("code") << QVariant(QStringLiteral("0001")) << false << "0001";
    QTest::newRow("number as text") << QVariant(QStringLiteral("12.50")) << false << "12.50";
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << false << "2024-03-05";
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))) << false
                                   << "2024-03-05 09:05:07";
    QTest::newRow("stored date") << QVariant(QStringLiteral("2024-03-05 00:00:00")) << false << "2024-03-05";
    QTest::newRow("stored time") << QVariant(QStringLiteral("2024-03-05 08:00:00")) << false
                                 << "2024-03-05 08:00:00";
    QTest::newRow("plain date") << QVariant(QDate(2024, 12, 31)) << false << "2024-12-31";
    QTest::newRow("null") << QVariant() << false << "";
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << false << "";
  }
  void cellValues() {
    QFETCH(QVariant, value);
    QFETCH(bool, isNumber);
    QFETCH(QString, text);
    QCOMPARE(XlsxExport::plainText(value), text);
    const QVariant cell = XlsxExport::cellValue(value);
    QCOMPARE(cell.typeId() == QMetaType::Double, isNumber);
    const bool isDate = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("date")) ||
                        QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("time"));
    QCOMPARE(cell.typeId() == QMetaType::QDateTime, isDate);  // date cells, not text
    if (isDate)
      QCOMPARE(XlsxExport::plainText(cell), text);
    else if (text.isEmpty())
      QVERIFY(!cell.isValid());
    else if (!isNumber)
      QCOMPARE(cell.toString(), text);
  }

  void fileNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/d/报表" << "/d/报表.xlsx";
    QTest::newRow("xlsx") << "/d/a.xlsx" << "/d/a.xlsx";
    QTest::newRow("upper case") << "/d/a.XLSX" << "/d/a.XLSX";
    QTest::newRow("other extension") << "/d/a.xls" << "/d/a.xls.xlsx";
    QTest::newRow("empty") << "" << "";
  }
  void fileNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(XlsxExport::targetFileName(chosen), written);
  }

  // --- the dialog and the messages ---------------------------------------

  void cancelledDialogWritesNothing_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << "";
    QTest::newRow("blank name") << "   ";
  }
  void cancelledDialogWritesNothing() {
    QFETCH(QString, answer);
    const QStringList before = QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden);
    QSqlQuery q(Db());
    openPrintQuery(q, "F1");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("x")));
    ExportDialog::setChooser([&](QWidget*) { return answer; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Cancelled);
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), before);
  }

  // The real save dialog, answered through the modal hook.
  void saveDialogNamesTheFile() {
    const QString chosen = out(QStringLiteral("从对话框"));
    QString objectName;
    QStringList filters;
    Modal::setHook([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      objectName = fd->objectName();
      filters = fd->nameFilters();
      fd->setOption(QFileDialog::DontUseNativeDialog);
      fd->selectFile(chosen);
      return int(QDialog::Accepted);
    });
    QSqlQuery q(Db());
    openPrintQuery(q, "F2");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("车辆加油记录表")));
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Saved);
    QCOMPARE(objectName, QStringLiteral("SaveDialog1"));
    QVERIFY(filters.isEmpty() || filters == QStringList{QStringLiteral("All Files (*)")});
    QVERIFY(QFile::exists(chosen + QStringLiteral(".xlsx")));
    QCOMPARE(readSheet(chosen + QStringLiteral(".xlsx")).text("A5"), QStringLiteral("总计:1条"));
  }

  void unwritableTargetSaysSo_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("name of a folder") << "folder";
    QTest::newRow("system folder") << "proc";
  }
  void unwritableTargetSaysSo() {
    QFETCH(QString, where);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString file;
    if (where == "readonly") {
      if (::geteuid() == 0) QSKIP("permissions do not bind the superuser");
      QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
      file = dir.filePath(QStringLiteral("a.xlsx"));
    } else if (where == "missing") {
      file = dir.filePath(QStringLiteral("no/such/a.xlsx"));
    } else if (where == "folder") {
      QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b.xlsx")));
      file = dir.filePath(QStringLiteral("b.xlsx"));
    } else {
      file = QStringLiteral("/proc/carrow-export-test.xlsx");
    }
    QSqlQuery q(Db());
    openPrintQuery(q, "F1");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("车辆保险记录表")));
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Failed);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存失败!")});
    QCOMPARE(Dlg::shown().first().caption, QStringLiteral("提示"));
    QVERIFY(!ExportDialog::lastError().isEmpty());
    QVERIFY(!QFileInfo(file).isFile());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No temporary file is left behind.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
  }

  // An export over an older file replaces it whole.
  void replacesAnOlderFile() {
    const QString file = out(QStringLiteral("again.xlsx"));
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not a workbook");
    }
    QSqlQuery q(Db());
    openPrintQuery(q, "F2");
    std::unique_ptr<QWidget> form(reportForm(QStringLiteral("表")));
    ExportDialog::setChooser([&](QWidget*) { return file; });
    QCOMPARE(WriteDatasetToExcel(form.get(), TestSession().UseUnitName, q, 1), ExportDialog::Outcome::Saved);
    QCOMPARE(readSheet(file).text("A4"), QStringLiteral("王五"));
    QVERIFY(QFileInfo(file).permissions().testFlag(QFileDevice::ReadOwner));
  }
};

QTEST_MAIN(TestXlsxExport)
#include "tst_xlsxexport_db.moc"
