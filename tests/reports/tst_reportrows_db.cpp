// A report over a forward-only query on each engine: pages asked for out
// of order (the query run again, with its bound values, to go back) equal
// the pages of the same rows held in memory; the PDF of the query has the
// counted pages. A query on the embedded engine is read through the
// engine's own statement: the same rows, order and values as the driver's
// query gives, and the same pages.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "database/dates.h"
#include "database/dialect.h"
#include "database/schema.h"
#include "database/sql.h"
#include "reports/engine/report.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/rowsource.h"
#include "testdb.h"
#include "testfiles.h"

using namespace rpt;

namespace {

// Layout for the 250 handler rows: the column header and the page footer both print the handler
// field, so their text depends on which row the band sees (the first row of the page or the last
// one). The summary prints a formatted sum and a row count, and the footer prints the page number
// and the total page count.
const char kTemplate[] =
    "[Page]\nPaper=A5\nMargins=10\n"
    "[Band ColumnHeader]\nHeight=10\nMemo: 0,0,128,10 | text=首行 [经办人]\n"
    "[Band Data]\nHeight=10\n"
    "Memo: 0,0,20,10 | text=[LINE#]\n"
    "Memo: 20,0,40,10 | text=[经办人]\n"
    "Memo: 60,0,30,10 | format=yyyy-MM-dd | text=[日期]\n"
    "Memo: 90,0,38,10 | format=#,##0.00 | text=[金额]\n"
    "[Band Summary]\nHeight=10\nMemo: 0,0,128,10 | text=合计 [SUM(金额):#,##0.00] 共 [COUNT] 条\n"
    "[Band PageFooter]\nHeight=10\nMemo: 0,0,128,10 | text=第 [PAGE#]/[TOTALPAGES] 页 末行 [经办人]\n";

// Values of tricky kinds, stored through the program's own column types.
const char kTrickyTemplate[] =
    "[Page]\nPaper=A5\nMargins=10\n"
    "[Band Data]\nHeight=6\n"
    "Memo: 0,0,10,6 | text=[LINE#]\n"
    "Memo: 10,0,30,6 | wrap=yes | text=[名称]\n"
    "Memo: 40,0,22,6 | text=[大数]\n"
    "Memo: 62,0,30,6 | format=#,##0.00 | text=[金额]\n"
    "Memo: 92,0,36,6 | format=yyyy-MM-dd hh:mm | text=[日期]\n"
    "[Band Summary]\nHeight=6\nMemo: 0,0,128,6 | text=[SUM(金额):0.00] [SUM(大数)] [COUNT]\n"
    "[Band PageFooter]\nHeight=6\nMemo: 0,0,128,6 | text=[PAGE#]/[TOTALPAGES] [名称]\n";

// Every row of a query as the driver gives it, read forward from its start.
QList<QVariantList> driverRows(QSqlQuery& q) {
  // The column count is asked of the record on every pass, so rows of any width are copied whole.
  // Values are kept in the types the driver gives, and difference() compares those types.
  QList<QVariantList> out;
  // next() starts from the query's current position, so the query must have just been executed. A
  // query that has already been read gives fewer rows, or none once it has reached its end.
  while (q.next()) {
    QVariantList row;
    for (int c = 0; c < q.record().count(); ++c) row << q.value(c);
    out << row;
  }
  return out;
}

// Reads from wherever the source stands, so after rewind() it gives every row again. The width
// comes once from columnNames(), and each cell goes through value(), the same path the report
// uses.
QList<QVariantList> sourceRows(RowSource& src) {
  QList<QVariantList> out;
  const int columns = int(src.columnNames().size());
  while (src.next()) {
    QVariantList row;
    for (int c = 0; c < columns; ++c) row << src.value(c);
    out << row;
  }
  return out;
}

// Equal as values and in type, NULL as NULL and an empty text as empty.
QString difference(const QList<QVariantList>& got, const QList<QVariantList>& want) {
  // Returns an empty string when the lists match, otherwise the first mismatch described. Only
  // want's columns are walked: a short row in got yields invalid variants that fail the type test,
  // and extra columns in got are ignored.
  if (got.size() != want.size()) return QStringLiteral("%1 rows, expected %2").arg(got.size()).arg(want.size());
  for (int r = 0; r < got.size(); ++r) {
    for (int c = 0; c < want[r].size(); ++c) {
      const QVariant& a = got[r].value(c);
      const QVariant& b = want[r][c];
      // The extra check on the text itself tells a null text from an empty one. QString() and an
      // empty QString compare equal as strings, so without it row 3's empty name could not be told
      // from row 2's NULL.
      if (a.typeId() != b.typeId() || a.isNull() != b.isNull() || a != b ||
          (a.typeId() == QMetaType::QString && a.toString().isNull() != b.toString().isNull()))
        return QStringLiteral("row %1 column %2: %3 %4, expected %5 %6")
            .arg(r)
            .arg(c)
            .arg(QString::fromLatin1(a.typeName()), a.toString(), QString::fromLatin1(b.typeName()), b.toString());
    }
  }
  return {};
}

// An out-of-range page gives a marker entry instead of failing, so a comparison shows which page
// is missing. Each item's text is taken for its page, because fields such as the page number
// depend on it.
QStringList pageTexts(const ReportDocument& doc, int page) {
  QStringList out;
  const auto p = doc.page(page);
  if (!p) return {QStringLiteral("(no page %1)").arg(page)};
  for (const DrawItem& it : p->items) out << doc.itemText(it, page);
  return out;
}

}  // namespace

class TestReportRows : public QObject {
  Q_OBJECT

 private:
  // Set up once in initTestCase and torn down in cleanupTestCase. The tables created below persist
  // across all test functions and all data rows.
  TestDb m_db;
  // Holds the layout files and the exported PDF; QTemporaryDir removes its directory when it is
  // destroyed.
  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    QVERIFY(m_db.setUp());
    // The one row with cFB 'X', dated before every 'F' row; forwardOnlyQueryMatchesRowsInMemory
    // filters it out with cFB = ?.
    QVERIFY(db::exec(Db(),
                     "INSERT INTO tFYMX (iPID, dtDate, cFB, dMoney, iCarID, cHandler, cDWBH) "
                     "VALUES (1, ?, 'X', 1, 1, 'other kind', NULL)",
                     {dates::param(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))}));
    // 250 'F' rows. For row i the amount is i*1.25 (i=4 gives 5.00), the date is 2024-01-01 plus i
    // days at 08:00, and the handler is distinct, so each row's text shows on its page.
    for (int i = 1; i <= 250; ++i)
      QVERIFY(db::exec(Db(),
                       "INSERT INTO tFYMX (iPID, dtDate, cFB, dMoney, iCarID, cHandler, cDWBH) "
                       "VALUES (?, ?, 'F', ?, 1, ?, NULL)",
                       {i, dates::param(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 0))), i * 1.25,
                        QStringLiteral("经办%1").arg(i)}));
    using db::schema::Type;
    // Column types come from the dialect so the table uses the program's own types on each engine;
    // iBig is BIGINT on all of them.
    const db::Dialect& d = db::Dialect::of(Db());
    QVERIFY(db::exec(Db(), QStringLiteral("CREATE TABLE tTypedRead (iNo %1, cName %2, iBig BIGINT, dAmount %3, dtDate %4)")
                               .arg(d.columnType(Type::Int), d.columnType(Type::Text), d.columnType(Type::Money),
                                    d.columnType(Type::Date))));
    const QString longText = QStringLiteral("长途运输车队第一分队，往返于北京与天津之间的货物运输任务");
    // Covers a row of NULLs (row 2), an empty text next to NULL (row 3), both 64-bit extremes,
    // 2^32 and 2^31, a leap day, 1900 and 2099 dates, a date without time, a line break, padded
    // spaces, and ASCII names differing by case.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("张三"), 1, 0.0, dates::param(QDateTime(QDate(2024, 2, 29), QTime(8, 30)))},
        {2, QVariant(), QVariant(), QVariant(), QVariant()},
        {3, QString(QLatin1String("")), 0, -0.01, dates::param(QDateTime(QDate(1900, 1, 1), QTime(0, 0)))},
        {4, QStringLiteral("李四"), qlonglong(9223372036854775807LL), 1234567890123.45,
         dates::param(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)))},
        {5, QStringLiteral("阿"), qlonglong(-9223372036854775807LL - 1), 9999999999999.99,
         dates::param(QDate(2024, 1, 1))},
        {6, QStringLiteral("abc"), qlonglong(4294967296LL), -9999999999999.99,
         dates::param(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))},
        {7, QStringLiteral("ABD"), -1, 0.1, dates::param(QDateTime(QDate(2024, 6, 1), QTime(12, 0)))},
        {8, longText, 2147483648LL, 100.5, dates::param(QDateTime(QDate(2024, 6, 2), QTime(12, 0)))},
        {9, QStringLiteral("中文\n换行"), 42, 0.07, dates::param(QDateTime(QDate(2024, 6, 3), QTime(12, 0)))},
        {10, QStringLiteral("张三"), 7, 12.34, dates::param(QDateTime(QDate(2024, 6, 4), QTime(12, 0)))},
        {11, QStringLiteral("重庆"), 8, 56.78, dates::param(QDateTime(QDate(2024, 6, 5), QTime(12, 0)))},
        {12, QStringLiteral("  空格  "), 9, 1.0, dates::param(QDateTime(QDate(2024, 6, 6), QTime(12, 0)))},
    };
    // 20 copies of 12 rows give 240 rows. iNo is offset by 100 per copy (copy 3, row 7 gives 307),
    // so iNo stays unique and the ORDER BY ..., iNo ties are broken.
    for (int copy = 0; copy < 20; ++copy)  // enough rows for several pages
      for (const QVariantList& r : rows)
        QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tTypedRead VALUES (?, ?, ?, ?, ?)"),
                         {r[0].toInt() + copy * 100, r[1], r[2], r[3], r[4]}));
  }
  void cleanupTestCase() { m_db.tearDown(); }

  // The embedded column says whether the row is meant to be read through the engine's statement;
  // the test expects that only when the dialect also has an embedded handle.
  void embeddedReadGivesTheDriversRows_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    QTest::addColumn<bool>("forwardOnly");
    QTest::addColumn<bool>("embedded");  // on the embedded engine
    const QString all = QStringLiteral(
        "SELECT cName AS 名称, iBig AS 大数, dAmount AS 金额, dtDate AS 日期, iNo AS 序号 FROM tTypedRead ");
    QTest::newRow("in the text's order") << all + "ORDER BY cName, iNo" << QVariantList{} << true << true;
    QTest::newRow("scrollable") << all + "ORDER BY cName, iNo" << QVariantList{} << false << true;
    QTest::newRow("bound number and text")
        << all + "WHERE iNo > ? AND cName <> ? ORDER BY dAmount, iNo" << QVariantList{1, QStringLiteral("李四")} << true
        << true;
    QTest::newRow("bound big number and amount")
        << all + "WHERE iBig <> ? AND dAmount < ? ORDER BY iNo DESC"
        << QVariantList{qlonglong(4294967296LL), 9999999999999.99} << true << true;
    // The NULL is typed as text; the OR iNo > 0 keeps every row, so only the binding of a NULL is
    // tested, not which rows come back.
    QTest::newRow("bound NULL") << all + "WHERE COALESCE(cName, ?) IS NULL OR iNo > 0 ORDER BY iNo"
                                << QVariantList{QVariant(QMetaType::fromType<QString>())} << true << true;
    // Bound as the driver binds a date-time of its own: read through the driver.
    QTest::newRow("bound date-time") << all + "WHERE dtDate >= ? ORDER BY iNo"
                                     << QVariantList{QDateTime(QDate(1800, 1, 1), QTime(0, 0))} << true << false;
    // Aggregates give a single row, which cannot fill several pages; the report part of the test
    // is skipped for this row by its COUNT.
    QTest::newRow("computed columns")
        << QStringLiteral("SELECT COUNT(*) AS n, SUM(dAmount) AS s, MAX(cName) AS m FROM tTypedRead") << QVariantList{}
        << true << true;
  }
  // The rows the report reads through the engine's own statement are the
  // driver's rows: the same order and values of the same types, again after
  // going back to the start; the pages (and their count) are those of the
  // same rows held in memory.
  void embeddedReadGivesTheDriversRows() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    QFETCH(bool, forwardOnly);
    QFETCH(bool, embedded);
    const db::Dialect& d = db::Dialect::of(Db());
    // Executes the row's SQL with its bound values in order. setForwardOnly is set before prepare
    // and exec, which is when Qt applies it. Returns false if either step fails.
    const auto run = [&](QSqlQuery& q) {
      q.setForwardOnly(forwardOnly);
      if (!q.prepare(sql)) return false;
      for (const QVariant& b : binds) q.addBindValue(b);
      return q.exec();
    };
    QSqlQuery plain(Db());
    // The driver's rows are read from a separate query so the source's query starts unread.
    QVERIFY(run(plain));
    const QList<QVariantList> want = driverRows(plain);
    // Must not be empty, or an empty read from the source would match an empty list.
    QVERIFY(!want.isEmpty());

    QSqlQuery q(Db());
    QVERIFY(run(q));
    QuerySource src(&q);
    // Names are taken before any row is read, and compared again after reading to show that
    // reading leaves them unchanged.
    const QStringList names = src.columnNames();
    QString diff = difference(sourceRows(src), want);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The embedded path is expected only for rows marked so, and only where the dialect gives a
    // handle; otherwise the source reads through the driver.
    QCOMPARE(src.readsEmbedded(), embedded && d.embeddedHandle(Db()) != nullptr);
    QCOMPARE(src.columnNames(), names);
    // Going back must work even on a forward-only query; the second full read must equal the
    // driver's rows, and next() stays false at the end.
    QVERIFY(src.rewind());
    diff = difference(sourceRows(src), want);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(!src.next());

    // Skips the aggregate row, whose single row cannot give the more than two pages checked below.
    if (!sql.contains(QLatin1String("COUNT"))) {
      const QString path = m_dir.filePath(QStringLiteral("类型.rmf"));
      QVERIFY(TestFiles::writeAll(path, kTrickyTemplate, TestFiles::Dirs::Create));
      Report expected;
      QVERIFY(expected.load(path));
      // The expected pages come from the same rows held in memory under the same column names.
      expected.setData(DataSource(names, want));
      QVERIFY2(expected.prepare(), qPrintable(expected.errorString()));
      // A fresh execution, since q was consumed by src.
      QSqlQuery again(Db());
      QVERIFY(run(again));
      Report r;
      QVERIFY(r.load(path));
      r.setData(DataSource(&again));
      QVERIFY2(r.prepare(), qPrintable(r.errorString()));
      const int pages = expected.pageCount();
      // More than two pages make the order last, first, middle, second ask for earlier pages after
      // later ones.
      QVERIFY(pages > 2);
      QCOMPARE(r.pageCount(), pages);
      for (int p : {pages - 1, 0, pages / 2, 1})
        QCOMPARE(pageTexts(*r.document(), p), pageTexts(*expected.document(), p));
      // Reading the query must not mark the document's data as changed.
      QVERIFY(!r.document()->dataChanged());
    }
  }

  // Thousands of texts, none repeated, of changing lengths (a column whose
  // texts do not come round again): each value read is the driver's,
  // whether the reader lets it go at once or keeps every one.
  void embeddedReadOfManyDistinctTexts() {
    // The table's types come from the dialect, as for tTypedRead.
    const db::Dialect& d = db::Dialect::of(Db());
    QVERIFY(db::exec(Db(), QStringLiteral("CREATE TABLE tManyTexts (iNo %1, cName %2)")
                               .arg(d.columnType(db::schema::Type::Int), d.columnType(db::schema::Type::Text))));
    // Row i gets the first i % 23 characters of the phrase followed by i's digits (i=23 gives just
    // "23"). The digits make every text distinct, and the prefix makes their lengths vary from row
    // to row.
    QVERIFY(db::exec(Db(), QStringLiteral(
        "INSERT INTO tManyTexts (iNo, cName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
        "SELECT i, substr('长途运输车队第一分队往返于北京与天津之间', 1, i % 23) || CAST(i AS VARCHAR(20)) FROM n")));
    const QString sql = QStringLiteral("SELECT cName AS 名称, iNo AS 序号 FROM tManyTexts ORDER BY iNo");
    QSqlQuery driver(Db());
    driver.setForwardOnly(true);
    QVERIFY(driver.exec(sql));
    const QList<QVariantList> want = driverRows(driver);
    QCOMPARE(want.size(), 9000);
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(sql));
    QuerySource src(&q);
    int rows = 0;
    while (src.next()) {
      // Guards want[rows] against a source that gives more rows than the driver.
      QVERIFY(rows < want.size());
      // The copy is compared at once and not kept, so each value must be correct before the next
      // row is read.
      const QString got = src.value(0).toString();  // let go before the next row
      QVERIFY2(got == want[rows][0].toString(), qPrintable(QStringLiteral("row %1: %2").arg(rows).arg(got)));
      ++rows;
    }
    QCOMPARE(rows, want.size());
    QCOMPARE(src.readsEmbedded(), d.embeddedHandle(Db()) != nullptr);

    // The second pass goes back and keeps every value via sourceRows(), the other way of using
    // what is read.
    QVERIFY(src.rewind());
    const QString diff = difference(sourceRows(src), want);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
  }

  // Counting pages reads most cells of a query on the embedded engine in
  // their type (a number's size, a text's width from its bytes) and only
  // the texts that may need a second line as values: the pages, where each
  // begins and ends, the totals and the values named as not fitting are
  // those of the same rows in memory, however the pages are asked for
  // (counted at once, a page far ahead first, or counted in slices while
  // earlier pages are laid out again from the same query).
  void countedPagesEqualRowsInMemory_data() {
    QTest::addColumn<QString>("order");
    QTest::newRow("counted at once") << QStringLiteral("count");
    QTest::newRow("a page ahead first") << QStringLiteral("ahead");
    QTest::newRow("in slices between earlier pages") << QStringLiteral("slices");
  }
  void countedPagesEqualRowsInMemory() {
    QFETCH(QString, order);
    const db::Dialect& d = db::Dialect::of(Db());
    using db::schema::Type;
    QSqlQuery exists(Db());
    // The table is created and filled only when the SELECT fails, so all three data rows reuse one
    // set of 400 rows.
    if (!exists.exec(QStringLiteral("SELECT COUNT(*) FROM tCounted"))) {
      QVERIFY(db::exec(Db(), QStringLiteral("CREATE TABLE tCounted (iNo %1, cPlate %2, dtDate %3, dAmount %4, iQty BIGINT, "
                                            "dPrice %4, cMemo %2)")
                                 .arg(d.columnType(Type::Int), d.columnType(Type::Text), d.columnType(Type::Date),
                                      d.columnType(Type::Money))));
      const QString longMemo = QStringLiteral("长途运输车队第一分队，往返于北京与天津之间的货物运输任务，途经廊坊");
      // The 400 inserts run in one transaction and are committed together.
      QVERIFY(Db().transaction());
      for (int i = 1; i <= 400; ++i) {
        // Plates rotate by i % 5: an empty text, NULL, or 京A with i zero-padded to five digits
        // (i=7 gives 京A00007). Every 37th row instead gets a long plate, so i=37, which would be
        // NULL, gets one.
        QVariant plate = i % 5 == 1 ? QVariant(QString(QLatin1String("")))
                         : i % 5 == 2 ? QVariant(QMetaType::fromType<QString>())
                                      : QVariant(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')));
        if (i % 37 == 0) plate = QStringLiteral("京A12345-挂车-超长号码%1").arg(i);
        // Every 9th date is NULL, every 23rd amount is 9999999999999.99, and every 29th quantity
        // is 123456789012345; other quantities run from -7 to 42.
        const QVariant date = i % 9 == 0 ? QVariant() : dates::param(QDate(2024, 1, 1).addDays(i));
        const QVariant amount = i % 23 == 0 ? QVariant(9999999999999.99) : QVariant(i * 1.25);
        const QVariant qty = i % 29 == 0 ? QVariant(qlonglong(123456789012345LL)) : QVariant(qlonglong(i % 50 - 7));
        // A price only on every 31st row: 7.85 + i % 3, so i=31 gives 8.85 and i=62 gives 9.85.
        const QVariant price = i % 31 == 0 ? QVariant(7.85 + i % 3) : QVariant();
        // The tests are checked in order, so 19 wins: i=209 (11*19) gets the long memo, and i=44
        // (11*4) gets the line break.
        const QVariant memo = i % 19 == 0   ? QVariant(longMemo)
                              : i % 11 == 0 ? QVariant(QStringLiteral("中文\n换行"))
                              : i % 13 == 0 ? QVariant()
                              : i % 4 == 0  ? QVariant(QString(QLatin1String("")))
                                            : QVariant(QStringLiteral("短"));
        QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCounted VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {i, plate, date, amount, qty, price, memo}));
      }
      QVERIFY(Db().commit());
    }
    const char tpl[] =
        "[Page]\nPaper=A5\nMargins=10\n"
        "[Band Title]\nHeight=8\nMemo: 0,0,128,8 | text=首车 [车牌号]\n"
        "[Band Data]\nHeight=6\n"
        "Memo: 0,0,10,6 | text=[LINE#]\n"
        "Memo: 10,0,20,6 | text=[车牌号]\n"
        "Memo: 30,0,20,6 | format=yyyy-MM-dd | text=[日期]\n"
        "Memo: 50,0,16,6 | format=#,##0.00 | text=[金额]\n"
        "Memo: 66,0,14,6 | text=[数量]\n"
        "Memo: 80,0,14,6 | text=[单价]\n"
        "Memo: 94,0,34,6 | wrap=yes | text=[备注]\n"
        "[Band Summary]\nHeight=6\nMemo: 0,0,128,6 | text=[SUM(金额):#,##0.00] [SUM(数量)] [SUM(单价)] [COUNT] "
        "[COUNT(备注)] [MAX(数量)]\n"
        "[Band PageFooter]\nHeight=6\nMemo: 0,0,128,6 | text=第 [PAGE#] 页 末行 [车牌号]\n";
    const QString path = m_dir.filePath(QStringLiteral("计页.rmf"));
    QVERIFY(TestFiles::writeAll(path, tpl, TestFiles::Dirs::Create));
    const QString sql = QStringLiteral(
        "SELECT cPlate AS 车牌号, dtDate AS 日期, dAmount AS 金额, iQty AS 数量, dPrice AS 单价, cMemo AS 备注 "
        "FROM tCounted ORDER BY iNo");

    QSqlQuery all(Db());
    all.setForwardOnly(true);
    QVERIFY(all.exec(sql));
    // The names come from a source over the same query, so the in-memory report uses exactly the
    // names the query source gives.
    const QStringList names = QuerySource(&all).columnNames();
    const QList<QVariantList> rows = driverRows(all);
    QCOMPARE(rows.size(), 400);
    Report expected;
    QVERIFY(expected.load(path));
    expected.setData(DataSource(names, rows));
    QVERIFY2(expected.prepare(), qPrintable(expected.errorString()));
    const int pages = expected.pageCount();
    // More than 10 pages let the ahead and slice orders leave many pages uncounted.
    QVERIFY(pages > 10);

    QSqlQuery q(Db());
    q.setForwardOnly(true);
    QVERIFY(q.exec(sql));
    Report r;
    QVERIFY(r.load(path));
    r.setData(DataSource(&q));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    const auto doc = r.document();
    // For "count" nothing is asked first, so pageCount() below counts every page at once.
    if (order == QLatin1String("ahead")) {
      QCOMPARE(pageTexts(*doc, pages / 2), pageTexts(*expected.document(), pages / 2));
    } else if (order == QLatin1String("slices")) {
      // Each slice counts one page; the page laid out between two moves the
      // query away from the row the count goes on with.
      for (int slice = 0; !doc->countFor(0); ++slice)
        QCOMPARE(pageTexts(*doc, slice), pageTexts(*expected.document(), slice));
    }
    QCOMPARE(doc->pageCount(), pages);
    // Besides the page texts, the row count and each page's firstRow and endRow must match, so
    // pages split at the same rows.
    QCOMPARE(doc->rowCount(), expected.document()->rowCount());
    for (int p = 0; p < pages; ++p) {
      const auto got = doc->page(p), want = expected.document()->page(p);
      QVERIFY(got && want);
      QCOMPARE(got->firstRow, want->firstRow);
      QCOMPARE(got->endRow, want->endRow);
      QCOMPARE(pageTexts(*doc, p), pageTexts(*expected.document(), p));
    }
    // Turns each problem into one line of page, object, record, text, whole and broken, so the two
    // lists compare as text.
    const auto named = [](const QList<PlacementProblem>& list) {
      QStringList out;
      for (const PlacementProblem& p : list)
        out << QStringLiteral("%1 %2 %3 %4 %5%6").arg(p.page).arg(p.object).arg(p.record, p.text).arg(p.whole).arg(p.broken);
      return out;
    };
    const QStringList problems = named(expected.document()->problems());
    QVERIFY(!problems.isEmpty());  // figures too wide for their cells are among the rows
    QCOMPARE(named(doc->problems()), problems);
    // Reading the query must not mark the document's data as changed.
    QVERIFY(!doc->dataChanged());
  }

  void forwardOnlyQueryMatchesRowsInMemory() {
    // The filter leaves out the 'X' row, and AutoID keeps the insertion order, so 250 rows come
    // back in a fixed order.
    const QString sql = QStringLiteral(
        "SELECT cHandler AS 经办人, dtDate AS 日期, dMoney AS 金额 FROM tFYMX WHERE cFB = ? ORDER BY AutoID");
    const QString path = m_dir.filePath(QStringLiteral("行.rmf"));
    QVERIFY(TestFiles::writeAll(path, kTemplate, TestFiles::Dirs::Create));

    // The block ends the first query before the report's own query runs.
    QList<QVariantList> rows;
    {
      QSqlQuery all(Db());
      QVERIFY(db::run(all, sql, {QStringLiteral("F")}));
      while (all.next()) rows << QVariantList{all.value(0), all.value(1), all.value(2)};
    }
    QCOMPARE(rows.size(), 250);
    Report expected;
    QVERIFY(expected.load(path));
    // The names are given by hand and match the query's aliases, which the template's fields use.
    expected.setData(DataSource({QStringLiteral("经办人"), QStringLiteral("日期"), QStringLiteral("金额")}, rows));
    QVERIFY2(expected.prepare(), qPrintable(expected.errorString()));
    const int pages = expected.pageCount();
    QVERIFY(pages > 10);

    QSqlQuery q(Db());
    q.setForwardOnly(true);
    QVERIFY(q.prepare(sql));
    q.addBindValue(QStringLiteral("F"));
    QVERIFY(q.exec());
    Report r;
    QVERIFY(r.load(path));
    r.setData(DataSource(&q));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    // Pages are asked for out of order: 3 before 2, and the first and last pages twice, so the
    // report must go back over the query to earlier rows.
    for (int p : {0, pages - 1, 3, 2, pages / 2, 1, pages - 1, 0})
      QCOMPARE(pageTexts(*r.document(), p), pageTexts(*expected.document(), p));
    // The count is checked after the out-of-order reads.
    QCOMPARE(r.pageCount(), pages);
    QVERIFY(!r.document()->dataChanged());

    const QString pdf = m_dir.filePath(QStringLiteral("行.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorString()));
    // \b stops a count such as 1 from matching a listed 12, and on failure the whole info text is
    // shown.
    QVERIFY2(TestFiles::pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))),
             qPrintable(TestFiles::pdfInfo(pdf)));
  }
};

// QTEST_MAIN runs each private slot; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(TestReportRows)
#include "tst_reportrows_db.moc"
