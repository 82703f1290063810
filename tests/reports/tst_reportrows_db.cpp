// A report over a forward-only query on each engine: pages asked for out
// of order (the query run again, with its bound values, to go back) equal
// the pages of the same rows held in memory; the PDF of the query has the
// counted pages.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "database/dates.h"
#include "database/sql.h"
#include "reports/engine/report.h"
#include "reports/engine/reportlayout.h"
#include "testdb.h"
#include "testfiles.h"

using namespace rpt;

namespace {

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
  TestDb m_db;
  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    QVERIFY(m_db.setUp());
    QVERIFY(db::exec(Db(),
                     "INSERT INTO tFYMX (iPID, dtDate, cFB, dMoney, iCarID, cHandler, cDWBH) "
                     "VALUES (1, ?, 'X', 1, 1, 'other kind', NULL)",
                     {dates::param(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))}));
    for (int i = 1; i <= 250; ++i)
      QVERIFY(db::exec(Db(),
                       "INSERT INTO tFYMX (iPID, dtDate, cFB, dMoney, iCarID, cHandler, cDWBH) "
                       "VALUES (?, ?, 'F', ?, 1, ?, NULL)",
                       {i, dates::param(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 0))), i * 1.25,
                        QStringLiteral("经办%1").arg(i)}));
  }
  void cleanupTestCase() { m_db.tearDown(); }

  void forwardOnlyQueryMatchesRowsInMemory() {
    const QString sql = QStringLiteral(
        "SELECT cHandler AS 经办人, dtDate AS 日期, dMoney AS 金额 FROM tFYMX WHERE cFB = ? ORDER BY AutoID");
    const QString path = m_dir.filePath(QStringLiteral("行.rmf"));
    QVERIFY(TestFiles::writeAll(path, kTemplate, TestFiles::Dirs::Create));

    QList<QVariantList> rows;
    {
      QSqlQuery all(Db());
      QVERIFY(db::run(all, sql, {QStringLiteral("F")}));
      while (all.next()) rows << QVariantList{all.value(0), all.value(1), all.value(2)};
    }
    QCOMPARE(rows.size(), 250);
    Report expected;
    QVERIFY(expected.load(path));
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
    for (int p : {0, pages - 1, 3, 2, pages / 2, 1, pages - 1, 0})
      QCOMPARE(pageTexts(*r.document(), p), pageTexts(*expected.document(), p));
    QCOMPARE(r.pageCount(), pages);
    QVERIFY(!r.document()->dataChanged());

    const QString pdf = m_dir.filePath(QStringLiteral("行.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorString()));
    QVERIFY2(TestFiles::pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))),
             qPrintable(TestFiles::pdfInfo(pdf)));
  }
};

QTEST_MAIN(TestReportRows)
#include "tst_reportrows_db.moc"
