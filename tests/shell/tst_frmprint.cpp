// The print preview window TFrmPrint and PrintReport(): messages for
// templates that cannot be used, page navigation, zoom, 导出PDF and 打印
// (through the print dialog, printing to a PDF file).
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/apppaths.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "reports/engine/reportview.h"
#include "shell/frmprint.h"
#include "testfiles.h"
#include "testwidgets.h"

namespace {

// PDF text without whitespace (pdftotext places spaces in CJK text as it likes).
QString pdfText(const QString& path) {
  // Removes spaces, tabs, carriage returns and newlines but keeps form feeds, so printButton can
  // still split the text into pages on '\f'. Checks such as "第2页/共3页" then match however the
  // extracted text was spaced.
  return TestFiles::pdfText(path).remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
}

// Reads the page count from the "Pages:" line of the PDF info. With no such line it returns -1, so
// a file that was never written fails any comparison with a real page count.
int pdfPages(const QString& path) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(TestFiles::pdfInfo(path));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Builds n rows in the sampleColumns() layout. The plate number is zero-padded to four digits, so
// row 7 gives "京B0007". The date cycles through 20 days from 2024-02-01 because i % 20 wraps, so
// row 21 gives 2024-02-02. The last column is an empty string in every row.
rpt::DataSource sampleData(int n) {
  QList<QVariantList> rows;
  for (int i = 1; i <= n; ++i)
    rows << QVariantList{QStringLiteral("京B%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 2, 1).addDays(i % 20),
                         QStringLiteral("92号汽油"), 30.0, 8.0, 240.0, QString()};
  return rpt::DataSource(TestFiles::sampleColumns(), rows);
}

}  // namespace

// Every slot runs against a temporary program directory holding rpt/示例报表.rmf. init and cleanup
// turn scripted messages on and off and clear the modal hook, so no slot's hook reaches the next
// slot.
class TestFrmPrint : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  // A refusal test reads zero here as proof that no window was opened.
  int m_shown = 0;  // windows handed to Modal::exec

  // Returns the page label's text, for example "第 2 / 3 页".
  QString pageLabel(TFrmPrint& frm) { return frm.findChild<QLabel*>(QStringLiteral("lblPage"))->text(); }
  QAbstractButton* button(QWidget& w, const char* name) { return TestWidgets::child<QAbstractButton>(&w, name); }
  // A TFrmPrint with the sample template and n rows, laid out.
  bool prepared(TFrmPrint& frm, int n) {
    // Stops at the first step that fails. The company memo is set before prepare() lays the pages
    // out, and exportPdfButton later looks for that text in the PDF.
    if (!frm.loadTemplate(QStringLiteral("示例报表.rmf"))) return false;
    frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("预览测试公司"));
    frm.setData(sampleData(n));
    return frm.prepare();
  }

 private slots:
  void initTestCase() {
    // The directory must exist before its path becomes the program directory.
    QVERIFY(m_dir.isValid());
    AppPaths::setProgramDir(m_dir.path());
    // Copies the sample template into rpt/ under the temporary directory; Dirs::Create makes the
    // folder. Later slots write their own templates into the same folder and pass PrintReport only
    // the file name.
    const QByteArray sample = TestFiles::readAll(TestFiles::sampleTemplatePath());
    QVERIFY(!sample.isEmpty());
    QVERIFY(
        TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/示例报表.rmf")), sample, TestFiles::Dirs::Create));
  }
  void init() {
    // With scripted messages, each slot reads the messages back from Dlg::shown() and
    // Dlg::shownTexts(). Resetting m_shown makes each slot count only its own windows.
    Dlg::setScripted(true);
    m_shown = 0;
  }
  void cleanup() {
    // An empty function removes the hook, so Modal::exec is no longer intercepted.
    Modal::setHook({});
    Dlg::setScripted(false);
  }
  void cleanupTestCase() { AppPaths::setProgramDir(QString()); }

  // Each row names an object the window must own, its exact class and its caption. Before anything
  // is prepared, the page label reads "第 0 / 0 页".
  void widgets_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::newRow("fit width") << "btnFitWidth" << "QToolButton" << "页宽";
    QTest::newRow("100%") << "btnZoom100" << "QToolButton" << "100%";
    QTest::newRow("first") << "btnFirst" << "QToolButton" << "首页";
    QTest::newRow("previous") << "btnPrev" << "QToolButton" << "上一页";
    QTest::newRow("page label") << "lblPage" << "QLabel" << "第 0 / 0 页";
    QTest::newRow("next") << "btnNext" << "QToolButton" << "下一页";
    QTest::newRow("last") << "btnLast" << "QToolButton" << "末页";
    QTest::newRow("print") << "btnPrint" << "QPushButton" << "打印";
    QTest::newRow("pdf") << "btnExportPdf" << "QPushButton" << "导出PDF";
    QTest::newRow("close") << "btnClose" << "QPushButton" << "关闭";
    QTest::newRow("scroll area") << "scrPreview" << "QScrollArea" << "";
    QTest::newRow("page view") << "viewPage" << "rpt::ReportView" << "";
  }
  void widgets() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    TFrmPrint frm;
    QCOMPARE(frm.objectName(), QStringLiteral("FrmPrint"));
    QWidget* w = frm.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // Only buttons and labels have their text compared; the scroll area and the view are checked
    // by class name alone.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
  }

  // A template that cannot be used gives one clear message and no window.
  void printReportRefuses_data() {
    // Each row gives a template name, the file content and the fragments the single message must
    // contain. Line numbers count from 1, so the Memo line in "broken line" is "第 3 行". 车牌号 is a
    // column the sample data has, unlike sDriver.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");  // empty: no file
    QTest::addColumn<QStringList>("says");
    QTest::newRow("missing template") << "车辆加油记录单.rmf" << QByteArray()
                                      << QStringList{"找不到报表模板文件", "车辆加油记录单.rmf"};
    QTest::newRow("broken line") << "坏模板.rmf" << QByteArray("[Band Data]\nHeight=6\nMemo m1 0,0,1,1\n")
                                 << QStringList{"坏模板.rmf", "第 3 行"};
    QTest::newRow("unknown band") << "未知带.rmf" << QByteArray("[Page]\n[Band Detail]\nHeight=6\n")
                                  << QStringList{"未知带.rmf", "第 2 行", "Detail"};
    QTest::newRow("field the data lacks") << "缺字段.rmf"
                                          << QByteArray("[Band Data]\nHeight=6\nMemo: 0,0,9,6 | text=[sDriver]\n")
                                          << QStringList{"缺字段.rmf", "第 3 行", "sDriver", "车牌号"};
  }
  void printReportRefuses() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, says);
    // An empty content leaves the file unwritten, which is how "missing template" comes to have no
    // file.
    if (!text.isEmpty())
      QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/") + name), text, TestFiles::Dirs::Create));
    // Any window passed to Modal::exec would be counted and rejected. m_shown therefore stays 0
    // only if PrintReport gives up before opening the preview.
    Modal::setHook([this](QDialog*) {
      ++m_shown;
      return int(QDialog::Rejected);
    });
    QVERIFY(!PrintReport(name, sampleData(3), {}, QStringLiteral("某单位"), nullptr));
    QCOMPARE(m_shown, 0);
    const QList<Dlg::Shown> shown = Dlg::shown();
    // Exactly one message is expected, with the caption 提示.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QStringLiteral("提示"));
    for (const QString& s : says) QVERIFY2(shown[0].text.contains(s), qPrintable(shown[0].text));
  }

  void printReportShowsThePreview() {
    TFrmPrint* seen = nullptr;
    QStringList labels;
    QString company, period;
    int pages = 0;
    // Runs while the preview is modal. It records the page count and the texts of two memos on
    // page 1, then walks through the navigation buttons and rejects the window.
    Modal::setHook([&](QDialog* d) {
      ++m_shown;
      seen = qobject_cast<TFrmPrint*>(d);
      if (!seen) return int(QDialog::Rejected);
      pages = seen->pageCount();
      auto doc = seen->report().document();
      // Each draw item refers to a template object by index, so its name comes from the template's
      // objects list.
      for (const rpt::DrawItem& it : doc->pages[0].items) {
        const QString name = doc->tpl->objects[it.object].name;
        if (name == QLatin1String("memCompanyName")) company = it.text;
        if (name == QLatin1String("memPeriod")) period = it.text;
      }
      // The label, then which of first/previous/next/last can be pressed.
      auto state = [&] {
        QString s = pageLabel(*seen) + QLatin1Char(' ');
        for (const char* b : {"btnFirst", "btnPrev", "btnNext", "btnLast"})
          s += button(*seen, b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        labels << s;
      };
      // The path is page 1, next to 2, last to 3, previous to 2 and first to 1, which covers both
      // ends and a middle page.
      state();
      button(*seen, "btnNext")->click();
      state();
      button(*seen, "btnLast")->click();
      state();
      button(*seen, "btnPrev")->click();
      state();
      button(*seen, "btnFirst")->click();
      state();
      return int(QDialog::Rejected);
    });
    // memNotInTemplate names no object in the sample template, yet the call must still succeed
    // without any message.
    const QMap<QString, QString> memos = {{QStringLiteral("memPeriod"), QStringLiteral("2024年2月")},
                                          {QStringLiteral("memNotInTemplate"), QStringLiteral("x")}};
    // With the sample template, 100 rows lay out as 3 pages. The company argument fills
    // memCompanyName.
    QVERIFY(PrintReport(QStringLiteral("示例报表.rmf"), sampleData(100), memos, QStringLiteral("某某运输公司"), nullptr));
    QCOMPARE(m_shown, 1);
    QVERIFY(seen);
    QCOMPARE(pages, 3);
    QCOMPARE(company, QStringLiteral("某某运输公司"));
    QCOMPARE(period, QStringLiteral("2024年2月"));
    // Page 1 enables only next and last (0011), the last page enables only first and previous
    // (1100), and a middle page enables all four.
    QCOMPARE(labels, (QStringList{QStringLiteral("第 1 / 3 页 0011"), QStringLiteral("第 2 / 3 页 1111"),
                                  QStringLiteral("第 3 / 3 页 1100"), QStringLiteral("第 2 / 3 页 1111"),
                                  QStringLiteral("第 1 / 3 页 0011")}));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void companyNameOnlyWhenTheTemplateHasIt() {
    // This template has only a title band holding memTitle and no memCompanyName. The company name
    // must add no item, so page 1 holds exactly one.
    QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/无单位.rmf")),
                                "[Band Title]\nHeight=10\nMemo memTitle: 0,0,50,10 | text=单据\n",
                                TestFiles::Dirs::Create));
    int items = -1;
    Modal::setHook([&](QDialog* d) {
      auto* frm = qobject_cast<TFrmPrint*>(d);
      // Stays -1 if the hook is given some other dialog.
      items = frm ? int(frm->report().document()->pages[0].items.size()) : -1;
      return int(QDialog::Accepted);
    });
    // An empty DataSource is accepted for a template without a data band.
    QVERIFY(PrintReport(QStringLiteral("无单位.rmf"), rpt::DataSource(), {}, QStringLiteral("某单位"), nullptr));
    QCOMPARE(items, 1);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void keyboardAndNavigationBounds() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.currentPage(), 1);
    // PageDown moves one page and Ctrl+End goes to the last page. A further PageDown on page 3
    // keeps it at 3.
    QTest::keyClick(&frm, Qt::Key_PageDown);
    QCOMPARE(frm.currentPage(), 2);
    QTest::keyClick(&frm, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(frm.currentPage(), 3);
    QTest::keyClick(&frm, Qt::Key_PageDown);
    QCOMPARE(frm.currentPage(), 3);
    QTest::keyClick(&frm, Qt::Key_Home, Qt::ControlModifier);
    // After Ctrl+Home, PageUp on page 1 must leave the window on page 1.
    QTest::keyClick(&frm, Qt::Key_PageUp);
    QCOMPARE(frm.currentPage(), 1);
    // An out-of-range page is clamped to the last one, and the label follows.
    frm.setCurrentPage(99);
    QCOMPARE(frm.currentPage(), 3);
    QCOMPARE(pageLabel(frm), QStringLiteral("第 3 / 3 页"));
  }

  void zoom() {
    TFrmPrint frm;
    // A fixed size makes the viewport width known before fit-width is computed.
    frm.resize(900, 700);
    QVERIFY(prepared(frm, 10));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    auto* area = frm.findChild<QScrollArea*>(QStringLiteral("scrPreview"));
    rpt::ReportView* view = frm.view();
    // Fit width is the starting zoom and follows the window's width.
    QVERIFY(button(frm, "btnFitWidth")->isChecked());
    QCOMPARE(frm.zoom(), view->zoomToFitWidth(area->viewport()->width()));
    // At fit width, the view's width stays within 2 pixels of the viewport's.
    QVERIFY(qAbs(view->width() - area->viewport()->width()) <= 2);
    const double before = frm.zoom();
    frm.resize(1200, 700);
    // QTRY_ waits while the resize is handled through events; widening from 900 to 1200 pixels
    // must raise the zoom.
    QTRY_VERIFY(frm.zoom() > before);
    QTRY_VERIFY(qAbs(view->width() - area->viewport()->width()) <= 2);
    // 100%: the page at its real size on the screen, and it stays on resize.
    button(frm, "btnZoom100")->click();
    QCOMPARE(frm.zoom(), 1.0);
    // At zoom 1.0 the view is the paper width in pixels plus a border on each side. That is 210 mm
    // divided by 25.4 mm per inch times the logical DPI; at 96 DPI, qRound(793.7) gives 794 plus 2
    // * kBorder.
    const int a4Width = qRound(210 / 25.4 * view->logicalDpiX()) + 2 * rpt::ReportView::kBorder;
    QVERIFY(qAbs(view->width() - a4Width) <= 1);
    frm.resize(900, 700);
    // Gives the resize events time to arrive. The zoom must still be 1.0, so 100% is not replaced
    // by fit width.
    QTest::qWait(20);
    QCOMPARE(frm.zoom(), 1.0);
    // Pressing fit width again makes the zoom follow the viewport once more.
    button(frm, "btnFitWidth")->click();
    QCOMPARE(frm.zoom(), view->zoomToFitWidth(area->viewport()->width()));
  }

  // The preview shows page 1 as soon as prepare() is done.
  void previewPaintsThePage() {
    TFrmPrint frm;
    frm.resize(800, 900);
    QVERIFY(prepared(frm, 40));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    const QImage img = frm.view()->grab().toImage();
    QVERIFY(!img.isNull());
    // Count dark pixels on the white paper (the table's lines and text).
    int dark = 0;
    // Skips kBorder plus 5 pixels on every side and samples every second pixel in both directions.
    // A gray value below 100 counts as dark, and more than 500 dark samples shows the page was
    // drawn rather than left blank.
    for (int y = rpt::ReportView::kBorder + 5; y < img.height() - rpt::ReportView::kBorder - 5; y += 2)
      for (int x = rpt::ReportView::kBorder + 5; x < img.width() - rpt::ReportView::kBorder - 5; x += 2)
        dark += qGray(img.pixel(x, y)) < 100;
    QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
  }

  void prepareFailureShowsMessage() {
    QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/缺列.rmf")),
                                "[Page]\nPaper=A4\n[Band Data]\nHeight=6\nMemo: 0,0,30,6 | text=[车牌号]\n"
                                "Memo: 30,0,30,6 | text=[dMileage]\n",
                                TestFiles::Dirs::Create));
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(QStringLiteral("缺列.rmf")));
    frm.setData(sampleData(5));
    QVERIFY(!frm.prepare());
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("缺列.rmf 第 6 行")), qPrintable(Dlg::shownTexts()[0]));
    // After a failed prepare there are no pages, and both print and export are disabled.
    QCOMPARE(frm.pageCount(), 0);
    QVERIFY(!button(frm, "btnPrint")->isEnabled());
    QVERIFY(!button(frm, "btnExportPdf")->isEnabled());
  }

  void exportPdfButton_data() {
    // typed is the name entered in the file dialog and written is the file expected on disk. A
    // name without a suffix gets ".pdf" added, and the cancelled row expects no file and no
    // message.
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("with suffix") << true << "导出.pdf" << "导出.pdf";
    QTest::newRow("suffix added") << true << "无后缀" << "无后缀.pdf";
    QTest::newRow("cancelled") << false << "取消.pdf" << "";
  }
  void exportPdfButton() {
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    TFrmPrint frm;
    QVERIFY(prepared(frm, 60));
    const QString target = m_dir.filePath(QStringLiteral("out/") + typed);
    // The folder is made first; exportPdfFailureShowsMessage shows that a missing folder makes the
    // write fail.
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    QString title;
    // Enters the target path in the file dialog, then accepts or rejects it as the row says. Any
    // other dialog is rejected.
    Modal::setHook([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      title = fd->windowTitle();
      fd->selectFile(target);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    button(frm, "btnExportPdf")->click();
    QCOMPARE(title, QStringLiteral("导出PDF"));
    if (!accept) {
      QVERIFY(!QFile::exists(target));
      QVERIFY(Dlg::shownTexts().isEmpty());
      return;
    }
    const QString path = m_dir.filePath(QStringLiteral("out/") + written);
    QVERIFY2(TestFiles::readAll(path).startsWith("%PDF"), qPrintable(path));
    // 60 rows fill two pages, as the footer "第2页/共2页" shows, and the PDF must have exactly as many
    // pages as the preview.
    QCOMPARE(pdfPages(path), frm.pageCount());
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("预览测试公司")));
    QVERIFY(text.contains(QStringLiteral("第2页/共2页")));
    // A successful export shows one message, and it names the written file.
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts()[0].contains(written));
  }

  void exportPdfFailureShowsMessage() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 5));
    // The folder is never created, so the write fails. exportPdf returns false and reports
    // "无法写入文件".
    QVERIFY(!frm.exportPdf(m_dir.filePath(QStringLiteral("不存在的目录/a.pdf"))));
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts()[0].contains(QStringLiteral("无法写入文件")));
  }

  // 打印 goes through the system print dialog; here its printer writes a PDF file.
  void printButton_data() {
    QTest::addColumn<int>("range");  // QPrinter::PrintRange
    // from and to are applied only when from is above zero, which here means the PageRange row.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("pagesPrinted");
    QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0
                               << QStringList{"第1页/共3页", "第2页/共3页", "第3页/共3页"};
    QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << QStringList{"第2页/共3页", "第3页/共3页"};
    // The current page is 2 because printButton moves there before pressing print.
    QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << QStringList{"第2页/共3页"};
  }
  void printButton() {
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, pagesPrinted);
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    frm.setCurrentPage(2);
    const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
    // Removing any earlier output means a print that writes nothing cannot pass on a previous
    // row's file; pdfPages then gives -1.
    QFile::remove(out);
    // Points the dialog's printer at a PDF file and sets the range, as a user would in the dialog,
    // then accepts.
    Modal::setHook([&](QDialog* d) {
      auto* pd = qobject_cast<QPrintDialog*>(d);
      if (!pd) return int(QDialog::Rejected);
      QPrinter* printer = pd->printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(out);
      printer->setPrintRange(QPrinter::PrintRange(range));
      if (from > 0) printer->setFromTo(from, to);
      return int(QDialog::Accepted);
    });
    button(frm, "btnPrint")->click();
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(pdfPages(out), int(pagesPrinted.size()));
    // Splitting on form feeds gives one piece per page; SkipEmptyParts drops the empty piece after
    // the last one.
    const QStringList pages = pdfText(out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), pagesPrinted.size());
    // Pages are compared in order, so page i's footer must match entry i of pagesPrinted.
    for (int i = 0; i < pages.size(); ++i) QVERIFY2(pages[i].contains(pagesPrinted[i]), qPrintable(pages[i].left(200)));
    // The paper is the template's (A4 portrait).
    QVERIFY(TestFiles::pdfInfo(out).contains(QStringLiteral("(A4)")));
  }
};

// Creates the application object and runs the private slots as test functions in declaration
// order.
QTEST_MAIN(TestFrmPrint)
#include "tst_frmprint.moc"
