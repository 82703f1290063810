// The print preview window TFrmPrint and PrintReport(): the window and its
// tool bar, messages for templates that cannot be used, page navigation,
// the zoom list with 放大/缩小, 设置 (page setup), 导出PDF, 打印 (through the
// print dialog, printing to a PDF file) and 退出.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtMath>
#include <QToolButton>
#include <QtTest>

#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "reports/engine/reportview.h"
#include "reports/frmprint.h"
#include "testfiles.h"
#include "testwidgets.h"

namespace {

// PDF text without whitespace (pdftotext places spaces in CJK text as it likes).
QString pdfText(const QString& path) {
  // Form feeds survive the removal, so callers can still split the text into pages on '\f'.
  return TestFiles::pdfText(path).remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
}

// Reads the page count from pdfinfo's "Pages:" line. It returns -1 when that line is not found,
// for instance when the file does not exist, so comparing it with a real page count fails instead
// of matching.
int pdfPages(const QString& path) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(TestFiles::pdfInfo(path));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Rows in the sample template's column order. Plates run 京B0001, 京B0002 … padded to four digits,
// and dates cycle over 20 days (row 1 is 2024-02-02, row 20 is 2024-02-01). The fuel figures are
// fixed and the last column is empty.
rpt::DataSource sampleData(int n) {
  QList<QVariantList> rows;
  for (int i = 1; i <= n; ++i)
    rows << QVariantList{QStringLiteral("京B%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 2, 1).addDays(i % 20),
                         QStringLiteral("92号汽油"), 30.0, 8.0, 240.0, QString()};
  return rpt::DataSource(TestFiles::sampleColumns(), rows);
}

// Rows that can be read only once (like a forward-only query).
class OnceSource : public rpt::RowSource {
 public:
  // Counts up to n rows. rewind succeeds only while nothing has been read (row_ still -1), and
  // canReadAgain always says no, so any second pass is refused. Every row has the same values
  // except the plate, 京C followed by the row index from 0.
  explicit OnceSource(int n) : n_(n) {}
  QStringList columnNames() const override { return TestFiles::sampleColumns(); }
  bool rewind() override { return row_ < 0; }
  bool canReadAgain() const override { return false; }
  // The first call moves to row 0; after n calls it returns false, and so does every later call.
  bool next() override { return ++row_ < n_; }
  QVariant value(int column) const override {
    const QVariantList r{QStringLiteral("京C%1").arg(row_), QDate(2024, 3, 1), QStringLiteral("0号柴油"), 10.0, 7.0,
                         70.0, QString()};
    return r.value(column);
  }

 private:
  int n_;
  int row_ = -1;
};

// Sample rows that take their time to read (a slow query): the count
// cannot be done in one slice.
class SlowSource : public rpt::RowSource {
 public:
  // Unlike OnceSource, rewind here always resets to before the first row, so the rows can be read
  // again.
  explicit SlowSource(int n) : n_(n) {}
  QStringList columnNames() const override { return TestFiles::sampleColumns(); }
  bool rewind() override {
    row_ = -1;
    return true;
  }
  bool next() override {
    // Once past the end, no further sleep is taken and row_ stops growing.
    if (row_ >= n_) return false;
    // At 40 µs a row, 3000 rows × 40 µs ≈ 120 ms.
    QThread::usleep(40);
    return ++row_ < n_;
  }
  QVariant value(int column) const override {
    // Plates here are numbered from 1 (京D1 …), one above row_.
    const QVariantList r{QStringLiteral("京D%1").arg(row_ + 1), QDate(2024, 3, 1), QStringLiteral("0号柴油"), 10.0,
                         7.0, 70.0, QString()};
    return r.value(column);
  }

 private:
  int n_;
  int row_ = -1;
};

// "WxH" in millimetres, rounded, of the first page of a PDF (pdfinfo gives points).
QString pdfPageMm(const QString& path) {
  // pdfinfo gives the size in points, 72 to the inch, and × 25.4 / 72 turns it into millimetres:
  // about 595 x 842 pts gives "210x297". The result is an empty string when the line is missing.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                                        .match(TestFiles::pdfInfo(path));
  if (!m.hasMatch()) return QString();
  return QStringLiteral("%1x%2")
      .arg(qRound(m.captured(1).toDouble() * 25.4 / 72))
      .arg(qRound(m.captured(2).toDouble() * 25.4 / 72));
}

}  // namespace

// Each test builds its own TFrmPrint. Modal dialogs are answered through Modal::setHook, and
// messages are read back from Dlg.
class TestFrmPrint : public QObject {
  Q_OBJECT

 private:
  // Serves as the program directory for the whole run; templates live in its rpt folder and output
  // files are written in it too.
  QTemporaryDir m_dir;
  int m_shown = 0;  // windows handed to Modal::exec

  // Assumes the window has its lblPage label.
  QString pageLabel(TFrmPrint& frm) { return frm.findChild<QLabel*>(QStringLiteral("lblPage"))->text(); }
  QAbstractButton* button(QWidget& w, const char* name) { return TestWidgets::child<QAbstractButton>(&w, name); }
  // The width of the page view showing an A4 portrait page at that zoom.
  static int a4Width(const QWidget& view, double zoom) {
    // 210 mm becomes inches, then pixels at the view's logical horizontal DPI, scaled by zoom,
    // rounded up, plus the border on both sides. At 96 dpi and zoom 1: 210 / 25.4 × 96 ≈ 793.7,
    // giving 794 + 2 × kBorder. Callers allow 1 px of difference.
    return qCeil(210 / 25.4 * view.logicalDpiX() * zoom) + 2 * rpt::ReportView::kBorder;
  }
  // Chooses a text in the zoom list the way the user does: opens the list and clicks the item.
  bool choose(TFrmPrint& frm, const QString& text) {
    // Returns false when the list is missing, when the text is not among its items, or when the
    // click does not close the popup onto that text. Going through the popup and a mouse click
    // takes the user's path, including picking the entry already shown.
    auto* list = TestWidgets::child<QComboBox>(&frm, "ComboBox1");
    if (!list) return false;
    const int row = list->findText(text);
    if (row < 0) return false;
    list->showPopup();
    QAbstractItemView* items = list->view();
    if (!QTest::qWaitForWindowExposed(items->window())) return false;
    const QRect r = items->visualRect(items->model()->index(row, 0));
    // Clicks the horizontal middle of the viewport at the centre of the item's row.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, QPoint(items->viewport()->width() / 2, r.center().y()));
    return QTest::qWaitFor([&] { return !items->isVisible(); }) && list->currentText() == text;
  }
  // A TFrmPrint with the sample template and n rows, laid out.
  bool prepared(TFrmPrint& frm, int n) {
    // The steps run in this order: template, company memo, data, and only then layout. The result
    // is prepare()'s.
    if (!frm.loadTemplate(QStringLiteral("示例报表.rmf"))) return false;
    frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("预览测试公司"));
    frm.setData(sampleData(n));
    return frm.prepare();
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // Templates are looked up under the program directory. Pointing it at the temporary directory
    // and copying the fixed template into rpt/ lets every test load 示例报表.rmf; templates written by
    // later tests stay there too.
    AppPaths::setProgramDir(m_dir.path());
    const QByteArray sample = TestFiles::readAll(TestFiles::fixedTemplatePath());
    QVERIFY(!sample.isEmpty());
    QVERIFY(
        TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/示例报表.rmf")), sample, TestFiles::Dirs::Create));
  }
  void init() {
    // In scripted mode, messages are recorded for Dlg::shown and shownTexts and answered from
    // queueAnswer; m_shown restarts for each test row.
    Dlg::setScripted(true);
    m_shown = 0;
  }
  void cleanup() {
    // The hooks capture locals of the finished test by reference, so they are cleared before a
    // later test can open a dialog through them.
    Modal::setHook({});
    Dlg::setScripted(false);
  }
  void cleanupTestCase() { AppPaths::setProgramDir(QString()); }

  void widgets_data() {
    // The caption is checked as button text, label text or the combo box's current item, whichever
    // the widget is.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::newRow("zoom list") << "ComboBox1" << "QComboBox" << "100";
    QTest::newRow("enlarge") << "btnZoomIn" << "QToolButton" << "放大";
    QTest::newRow("reduce") << "btnZoomOut" << "QToolButton" << "缩小";
    QTest::newRow("first") << "btnFirst" << "QToolButton" << "首页";
    QTest::newRow("previous") << "btnPrev" << "QToolButton" << "上页";
    QTest::newRow("next") << "btnNext" << "QToolButton" << "下页";
    QTest::newRow("last") << "btnLast" << "QToolButton" << "末页";
    QTest::newRow("setup") << "btnSetup" << "QToolButton" << "设置";
    QTest::newRow("print") << "btnPrint" << "QToolButton" << "打印";
    QTest::newRow("pdf") << "btnExportPdf" << "QToolButton" << "导出PDF";
    QTest::newRow("exit") << "btnExit" << "QToolButton" << "退出";
    QTest::newRow("page label") << "lblPage" << "QLabel" << "第 0 / 0 页";
    QTest::newRow("preview") << "RMPreview1" << "QScrollArea" << "";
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
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
    if (auto* c = qobject_cast<QComboBox*>(w)) QCOMPARE(c->currentText(), text);
    // Tool bar buttons show their captions; the tooltip repeats the caption
    // (放大: its hint) and names the button's key.
    if (auto* t = qobject_cast<QToolButton*>(w)) {
      QCOMPARE(t->toolButtonStyle(), Qt::ToolButtonTextOnly);
      // The tooltip has the form "hint (key)": the caption for most buttons, "放大到全屏" for 放大. Only
      // the opening "hint (" and the closing ")" are checked, not the key itself.
      const QString hint = name == QLatin1String("btnZoomIn") ? QStringLiteral("放大到全屏") : t->text();
      QVERIFY2(t->toolTip().startsWith(hint + QStringLiteral(" (")) && t->toolTip().endsWith(QLatin1Char(')')),
               qPrintable(t->toolTip()));
    }
  }

  // The fit-width and 100% buttons, the 关闭 button and the old scroll area are gone.
  void replacedWidgetsAreGone() {
    TFrmPrint frm;
    for (const char* name : {"btnFitWidth", "btnZoom100", "btnClose", "scrPreview"})
      QVERIFY2(!frm.findChild<QWidget*>(QLatin1String(name)), name);
  }

  void window() {
    // FrmPrint is null outside a window's lifetime and points to the window while it exists. It is
    // null again once the destructor runs at the end of the block.
    QCOMPARE(FrmPrint, nullptr);
    {
      TFrmPrint frm;
      QCOMPARE(FrmPrint, &frm);
      QCOMPARE(frm.windowTitle(), QStringLiteral("打印预览"));
      QVERIFY(frm.windowState() & Qt::WindowMaximized);
      QVERIFY(!frm.isSizeGripEnabled());
      QVERIFY(prepared(frm, 3));
      // Loading and preparing a report leaves the title unchanged.
      QCOMPARE(frm.windowTitle(), QStringLiteral("打印预览"));
      frm.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frm));
      QVERIFY(frm.isMaximized());
      // The page view fills the rest of the window, with both scroll bars.
      auto* area = TestWidgets::child<QScrollArea>(&frm, "RMPreview1");
      QVERIFY(area);
      QCOMPARE(area->widget(), frm.view());
      QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QVERIFY(area->horizontalScrollBar()->isVisible());
      QVERIFY(area->verticalScrollBar()->isVisible());
      auto* bar = TestWidgets::child<QWidget>(&frm, "frmToolbar");
      QVERIFY(bar);
      // The tool bar lies wholly above the preview. The preview takes all but at most 10 px of the
      // height below it, and the full window width.
      QVERIFY(bar->geometry().bottom() < area->geometry().top());
      QVERIFY(area->height() > frm.height() - bar->height() - 10);
      QCOMPARE(area->width(), frm.width());
    }
    QCOMPARE(FrmPrint, nullptr);
  }

  // The tool bar from left to right; "|" stands for a separator.
  void toolBarOrder() {
    TFrmPrint frm;
    auto* bar = TestWidgets::child<QWidget>(&frm, "frmToolbar");
    QVERIFY(bar);
    auto* lay = qobject_cast<QHBoxLayout*>(bar->layout());
    QVERIFY(lay);
    QStringList order;
    for (int i = 0; i < lay->count(); ++i) {
      QWidget* w = lay->itemAt(i)->widget();
      if (!w) continue;  // the stretch before the page label
      // Separators are vertical-line QFrames; every other widget is recorded by its object name.
      auto* line = qobject_cast<QFrame*>(w);
      if (line && line->frameShape() == QFrame::VLine)
        order << QStringLiteral("|");
      else
        order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"ComboBox1", "|", "btnZoomIn", "btnZoomOut", "|", "btnFirst", "btnPrev", "btnNext",
                                 "btnLast", "|", "btnSetup", "btnPrint", "btnExportPdf", "btnExit", "lblPage"}));
  }

  // A fixed drop-down list of zooms, 100 at the start.
  void zoomList() {
    TFrmPrint frm;
    auto* list = TestWidgets::child<QComboBox>(&frm, "ComboBox1");
    QVERIFY(list);
    // The list is not editable, so only the four listed zooms can be picked.
    QVERIFY(!list->isEditable());
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"25", "50", "100", "200"}));
    QCOMPARE(list->currentText(), QStringLiteral("100"));
    // The form counts zoom in percent and the view as a factor: 100 on the form is 1.0 on the
    // view.
    QCOMPARE(frm.zoom(), 100.0);
    QCOMPARE(frm.view()->zoom(), 1.0);
  }

  // A template that cannot be used gives one clear message and no window.
  void printReportRefuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");  // empty: no file
    QTest::addColumn<QStringList>("says");
    // "says" lists pieces the single message must contain: the file name, and for a bad template
    // its line as 第 N 行. The last row also names the field and the data column 车牌号.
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
    // The missing-template row has no text, so no file is written for it.
    if (!text.isEmpty())
      QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/") + name), text, TestFiles::Dirs::Create));
    // Counts any window opened modally and rejects it at once, so a preview opened here would not
    // block the test.
    Modal::setHook([this](QDialog*) {
      ++m_shown;
      return int(QDialog::Rejected);
    });
    // PrintReport returns false and opens no window; the one message is captioned 提示.
    QVERIFY(!PrintReport(name, sampleData(3), {}, QStringLiteral("某单位"), nullptr));
    QCOMPARE(m_shown, 0);
    const QList<Dlg::Shown> shown = Dlg::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QStringLiteral("提示"));
    for (const QString& s : says) QVERIFY2(shown[0].text.contains(s), qPrintable(shown[0].text));
  }

  void printReportShowsThePreview() {
    TFrmPrint* seen = nullptr;
    QStringList labels;
    QString company, period;
    int pages = 0;
    // The hook runs while the preview is modal, so its pages, memos and navigation are inspected
    // from inside before it is rejected.
    Modal::setHook([&](QDialog* d) {
      ++m_shown;
      seen = qobject_cast<TFrmPrint*>(d);
      if (!seen) return int(QDialog::Rejected);
      pages = seen->pageCount();
      auto doc = seen->report().document();
      // Each drawn item names its template object by index; the company and period memos are
      // picked out by those objects' names.
      for (const rpt::DrawItem& it : doc->page(0)->items) {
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
      // The walk goes next, last, previous, first. 100 rows give 3 pages, so label and enabled
      // buttons go 1 (0011), 2 (1111), 3 (1100), 2, 1.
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
    // memNotInTemplate has no object in the template; it is ignored without a message, as the
    // empty message list at the end shows.
    const QMap<QString, QString> memos = {{QStringLiteral("memPeriod"), QStringLiteral("2024年2月")},
                                          {QStringLiteral("memNotInTemplate"), QStringLiteral("x")}};
    // The company name argument fills memCompanyName; memPeriod comes from the memo map.
    QVERIFY(PrintReport(QStringLiteral("示例报表.rmf"), sampleData(100), memos, QStringLiteral("某某运输公司"), nullptr));
    QCOMPARE(m_shown, 1);
    QVERIFY(seen);
    QCOMPARE(pages, 3);
    QCOMPARE(company, QStringLiteral("某某运输公司"));
    QCOMPARE(period, QStringLiteral("2024年2月"));
    QCOMPARE(labels, (QStringList{QStringLiteral("第 1 / 3 页 0011"), QStringLiteral("第 2 / 3 页 1111"),
                                  QStringLiteral("第 3 / 3 页 1100"), QStringLiteral("第 2 / 3 页 1111"),
                                  QStringLiteral("第 1 / 3 页 0011")}));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void companyNameOnlyWhenTheTemplateHasIt() {
    // This template has only a title memo and no memCompanyName. The single item on page 1 shows
    // that no company item is added, and an empty DataSource still gives a page.
    QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/无单位.rmf")),
                                "[Band Title]\nHeight=10\nMemo memTitle: 0,0,50,10 | text=单据\n",
                                TestFiles::Dirs::Create));
    int items = -1;
    Modal::setHook([&](QDialog* d) {
      auto* frm = qobject_cast<TFrmPrint*>(d);
      items = frm ? int(frm->report().document()->page(0)->items.size()) : -1;
      // Accepting makes PrintReport return true.
      return int(QDialog::Accepted);
    });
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
    // PageDown and PageUp step one page, while Ctrl+End and Ctrl+Home jump to the ends. Stepping
    // past either end leaves the page where it is.
    QTest::keyClick(&frm, Qt::Key_PageDown);
    QCOMPARE(frm.currentPage(), 2);
    QTest::keyClick(&frm, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(frm.currentPage(), 3);
    QTest::keyClick(&frm, Qt::Key_PageDown);
    QCOMPARE(frm.currentPage(), 3);
    QTest::keyClick(&frm, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&frm, Qt::Key_PageUp);
    QCOMPARE(frm.currentPage(), 1);
    // Out-of-range pages are clamped: page 99 of 3 becomes 3, and the label follows.
    frm.setCurrentPage(99);
    QCOMPARE(frm.currentPage(), 3);
    QCOMPARE(pageLabel(frm), QStringLiteral("第 3 / 3 页"));
  }

  // 100 is the page at its real size on the screen; resizing the window keeps the zoom.
  void zoomStartsAtRealSize() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    rpt::ReportView* view = frm.view();
    QCOMPARE(frm.zoom(), 100.0);
    QCOMPARE(view->zoom(), 1.0);
    // At 100, the view is one A4 page wide at the screen's DPI, allowing 1 px for rounding.
    QVERIFY(qAbs(view->width() - a4Width(*view, 1.0)) <= 1);
    // The window starts maximized; leaving that state first lets resize() change its size.
    frm.showNormal();
    frm.resize(500, 400);
    // Lets the resize events run before the zoom is read.
    QTest::qWait(20);
    QCOMPARE(frm.zoom(), 100.0);
    QCOMPARE(view->zoom(), 1.0);
    frm.resize(1200, 900);
    QTest::qWait(20);
    QCOMPARE(frm.zoom(), 100.0);
  }

  // Choosing a zoom in the list shows the page at that many per cent.
  void zoomListSetsTheZoom_data() {
    QTest::addColumn<QString>("chosen");
    QTest::newRow("25") << "25";
    QTest::newRow("50") << "50";
    QTest::newRow("100") << "100";
    QTest::newRow("200") << "200";
  }
  void zoomListSetsTheZoom() {
    QFETCH(QString, chosen);
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // Start elsewhere, so that choosing 100 is seen as well.
    button(frm, "btnZoomOut")->click();
    QCOMPARE(frm.zoom(), 50.0);
    // For 50, the zoom goes back to 100 first so that the choice changes it: 100, then 50 by 缩小,
    // 100 by 放大, and finally 50 chosen.
    if (chosen == QLatin1String("50")) button(frm, "btnZoomIn")->click();
    QVERIFY(choose(frm, chosen));
    const double percent = chosen.toDouble();
    QCOMPARE(frm.zoom(), percent);
    QCOMPARE(frm.view()->zoom(), percent / 100);
    // The view's width follows the chosen zoom, within 1 px.
    QVERIFY(qAbs(frm.view()->width() - a4Width(*frm.view(), percent / 100)) <= 1);
  }

  // Choosing the zoom the list already shows applies it again (after 放大).
  void zoomListChosenAgain() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    button(frm, "btnZoomIn")->click();
    // 放大 has moved the zoom to 200; choosing 100 must bring it back to 100, and the view back to
    // 1.0.
    QCOMPARE(frm.zoom(), 200.0);
    QVERIFY(choose(frm, QStringLiteral("100")));
    QCOMPARE(frm.zoom(), 100.0);
    QCOMPARE(frm.view()->zoom(), 1.0);
  }

  // 放大 doubles the zoom while it is below 400: 100 -> 200 -> 400, then stays.
  void zoomInStopsAt400() {
    // The window is never shown here; the zoom and the view's width change all the same.
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    QList<double> zooms, viewZooms;
    for (int i = 0; i < 3; ++i) {
      button(frm, "btnZoomIn")->click();
      zooms << frm.zoom();
      viewZooms << frm.view()->zoom();
    }
    QCOMPARE(zooms, (QList<double>{200, 400, 400}));
    QCOMPARE(viewZooms, (QList<double>{2, 4, 4}));
    // At 400, the view is four A4 widths wide.
    QVERIFY(qAbs(frm.view()->width() - a4Width(*frm.view(), 4.0)) <= 1);
    // From 200 chosen in the list, one step reaches 400 and the next does nothing.
    QVERIFY(choose(frm, QStringLiteral("200")));
    button(frm, "btnZoomIn")->click();
    QCOMPARE(frm.zoom(), 400.0);
    button(frm, "btnZoomIn")->click();
    QCOMPARE(frm.zoom(), 400.0);
    // 缩小 from there halves again.
    button(frm, "btnZoomOut")->click();
    QCOMPARE(frm.zoom(), 200.0);
  }

  // 缩小 halves the zoom while it is above 10: 100 -> 50 -> 25 -> 12.5 -> 6.25, then stays.
  void zoomOutStopsBelow10() {
    // Halving stops once the zoom is at or below 10. 12.5 is still above 10 and halves to 6.25,
    // which then stays.
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    QList<double> zooms;
    for (int i = 0; i < 6; ++i) {
      button(frm, "btnZoomOut")->click();
      zooms << frm.zoom();
    }
    QCOMPARE(zooms, (QList<double>{50, 25, 12.5, 6.25, 6.25, 6.25}));
    // 放大 goes back up the same steps.
    button(frm, "btnZoomIn")->click();
    // Doubling from 6.25 retraces the halving, 12.5 and then 25, with the view at a hundredth of
    // each.
    QCOMPARE(frm.zoom(), 12.5);
    QCOMPARE(frm.view()->zoom(), 0.125);
    button(frm, "btnZoomIn")->click();
    QCOMPARE(frm.zoom(), 25.0);
    QCOMPARE(frm.view()->zoom(), 0.25);
  }

  // Zoom works before anything is laid out, and survives prepare().
  void zoomKeptByPrepare() {
    TFrmPrint frm;
    // 放大 before any template is loaded already sets 200; prepare() then keeps that zoom instead of
    // returning to 100.
    button(frm, "btnZoomIn")->click();
    QCOMPARE(frm.zoom(), 200.0);
    QVERIFY(prepared(frm, 10));
    QCOMPARE(frm.zoom(), 200.0);
    QCOMPARE(frm.view()->zoom(), 2.0);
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
    // Samples every second pixel inside the border, with 5 px to spare, and counts those darker
    // than gray 100. Over 500 such pixels means lines and text were drawn, not blank paper.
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
    // A failed prepare leaves no pages and keeps 打印 and 导出PDF disabled.
    QVERIFY(!frm.prepare());
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("缺列.rmf 第 6 行")), qPrintable(Dlg::shownTexts()[0]));
    QCOMPARE(frm.pageCount(), 0);
    QVERIFY(!button(frm, "btnPrint")->isEnabled());
    QVERIFY(!button(frm, "btnExportPdf")->isEnabled());
  }

  void exportPdfButton_data() {
    // The typed name goes into the file dialog. "written" is the file expected on disk, with .pdf
    // added when it is missing; the cancelled row expects nothing.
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
    // The output folder must exist before the file dialog is given a path in it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    QString title;
    Modal::setHook([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      title = fd->windowTitle();
      // The name is put into the dialog as if typed, and the dialog is then accepted or rejected
      // without being shown.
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
    // 60 rows lay out on 2 pages. The PDF has as many pages as the preview and carries the company
    // memo and the last page's footer.
    QCOMPARE(pdfPages(path), frm.pageCount());
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("预览测试公司")));
    QVERIFY(text.contains(QStringLiteral("第2页/共2页")));
    // After writing there is exactly one message, and it names the written file with its suffix.
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts()[0].contains(written));
  }

  void exportPdfFailureShowsMessage() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 5));
    // The folder does not exist, so writing fails; exportPdf returns false and reports it in one
    // message.
    QVERIFY(!frm.exportPdf(m_dir.filePath(QStringLiteral("不存在的目录/a.pdf"))));
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts()[0].contains(QStringLiteral("无法写入文件")));
  }

  // 打印 goes through the system print dialog; here its printer writes a PDF file.
  // An amount wider than its list column even at 5 pt: the preview names
  // it when it opens (column, row number and key, value) and 打印 names it
  // again and asks before anything prints; 取消 prints nothing.
  void figureBrokenNamedBeforePrinting_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("确定 prints") << true;
    QTest::newRow("取消 prints nothing") << false;
  }
  void figureBrokenNamedBeforePrinting() {
    QFETCH(bool, ok);
    // A5 paper with a 12 mm amount column and 9 pt text. Row 3 holds 9999999999999.99, too wide
    // even at 5 pt; the other rows hold 240.
    QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/窄金额.rmf")),
                                "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n"
                                "[Band ColumnHeader]\nHeight=6\nMemo: 0,0,30,6 | text=车牌号\nMemo: 30,0,12,6 | text=金额\n"
                                "[Band Data]\nHeight=6\nMemo: 0,0,30,6 | text=[车牌号]\n"
                                "Memo: 30,0,12,6 | align=right | format=0.00 | text=[dMoney]\n",
                                TestFiles::Dirs::Create));
    QList<QVariantList> rows;
    for (int i = 1; i <= 5; ++i)
      rows << QVariantList{QStringLiteral("京B%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 2, 1), QString(), 30.0,
                           8.0, i == 3 ? 9999999999999.99 : 240.0, QString()};
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(QStringLiteral("窄金额.rmf")));
    frm.setData(rpt::DataSource(TestFiles::sampleColumns(), rows));
    // Messages from earlier steps are cleared, so the one message counted is the one prepare()
    // gives.
    Dlg::clearShown();
    QVERIFY(frm.prepare());
    QCOMPARE(Dlg::shownTexts().size(), 1);
    const QString message = Dlg::shownTexts().first();
    // The message gives the page, the column title, the row number and the plate from the first
    // column as the row's key. It then gives the value and says it will print over several lines.
    QCOMPARE(message, QStringLiteral("下列内容在纸上放不下：\n"
                                     "第 1 页 金额（第 3 行 车牌号 京B0003）：9999999999999.99（5 磅字也排不下一行，分行打印）"));
    Dlg::clearShown();
    int dialogs = 0;
    // Print dialogs are counted and rejected, so nothing is printed even after 确定.
    Modal::setHook([&](QDialog* d) {
      if (qobject_cast<QPrintDialog*>(d)) ++dialogs;
      return int(QDialog::Rejected);
    });
    // The queued answer is taken by the confirmation that 打印 raises, which is the same text plus a
    // line asking for confirmation. Only 确定 goes on to the print dialog.
    Dlg::queueAnswer(ok ? Dlg::Answer::Ok : Dlg::Answer::Cancel);
    button(frm, "btnPrint")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{message + QStringLiteral("\n按“确定”仍然打印，按“取消”不打印。")});
    QCOMPARE(dialogs, ok ? 1 : 0);
  }

  void printButton_data() {
    // The range is passed as an int and cast back to QPrinter::PrintRange in the hook; from and to
    // are set only when from is above 0.
    QTest::addColumn<int>("range");  // QPrinter::PrintRange
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("pagesPrinted");
    QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0
                               << QStringList{"第1页/共3页", "第2页/共3页", "第3页/共3页"};
    QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << QStringList{"第2页/共3页", "第3页/共3页"};
    // Page 2 is made current before printing, so only 第2页 comes out.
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
    // Removes any file left by another row, so only this row's output is counted.
    QFile::remove(out);
    Modal::setHook([&](QDialog* d) {
      auto* pd = qobject_cast<QPrintDialog*>(d);
      if (!pd) return int(QDialog::Rejected);
      QPrinter* printer = pd->printer();
      // The print dialog is never shown. Its printer is set to write a PDF with the row's range,
      // and accepting the dialog prints.
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(out);
      printer->setPrintRange(QPrinter::PrintRange(range));
      if (from > 0) printer->setFromTo(from, to);
      return int(QDialog::Accepted);
    });
    button(frm, "btnPrint")->click();
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(pdfPages(out), int(pagesPrinted.size()));
    // pdftotext ends each page with a form feed. Splitting on it and dropping empty parts gives
    // one string per printed page, each checked for its footer.
    const QStringList pages = pdfText(out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), pagesPrinted.size());
    for (int i = 0; i < pages.size(); ++i) QVERIFY2(pages[i].contains(pagesPrinted[i]), qPrintable(pages[i].left(200)));
    // The paper is the template's (A4 portrait).
    QVERIFY(TestFiles::pdfInfo(out).contains(QStringLiteral("(A4)")));
  }

  // 设置: the page-setup dialog starts from the report's page; what is chosen
  // there becomes the report's page and the report is laid out again.
  void setupLandscape() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    QCOMPARE(frm.pageCount(), 3);
    frm.setCurrentPage(2);
    // Records the layout the dialog was given, then turns the page to landscape and accepts.
    QPageLayout offered;
    QString title;
    Modal::setHook([&](QDialog* d) {
      ++m_shown;
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      title = ps->windowTitle();
      offered = ps->printer()->pageLayout();
      ps->printer()->setPageOrientation(QPageLayout::Landscape);
      return int(QDialog::Accepted);
    });
    button(frm, "btnSetup")->click();
    QCOMPARE(m_shown, 1);
    QCOMPARE(title, QStringLiteral("页面设置"));
    // What the dialog was given: the template's A4 portrait with margins 15,12,15,12.
    QCOMPARE(offered.pageSize().id(), QPageSize::A4);
    QCOMPARE(offered.orientation(), QPageLayout::Portrait);
    QCOMPARE(offered.margins(QPageLayout::Millimeter), QMarginsF(15, 12, 15, 12));
    // Landscape: fewer rows to a page, so more pages; still on page 2.
    const rpt::PageSetup& page = frm.report().reportTemplate()->page;
    // The accepted layout is written back into the template's page: A4 landscape, 297 by 210 mm,
    // margins kept.
    QVERIFY(page.landscape);
    QCOMPARE(page.paper, QStringLiteral("A4"));
    QCOMPARE(page.pageSize(), QSizeF(297, 210));
    QCOMPARE(page.margins, QMarginsF(15, 12, 15, 12));
    // The 3 pages of the 100 rows in portrait become more than 3 in landscape. Page 2 stays
    // current, and the view shows the new document, wider than tall.
    QVERIFY2(frm.pageCount() > 3, qPrintable(QString::number(frm.pageCount())));
    QCOMPARE(frm.report().document()->pageCount(), frm.pageCount());
    QCOMPARE(frm.view()->document(), frm.report().document());
    QCOMPARE(frm.currentPage(), 2);
    QCOMPARE(pageLabel(frm), QStringLiteral("第 2 / %1 页").arg(frm.pageCount()));
    QVERIFY(frm.view()->width() > frm.view()->height());
    QVERIFY(Dlg::shownTexts().isEmpty());
    // The new page is what is written and printed.
    const QString out = m_dir.filePath(QStringLiteral("横向.pdf"));
    QVERIFY(frm.exportPdf(out));
    QCOMPARE(pdfPages(out), frm.pageCount());
    // The exported PDF uses the new page, 297 x 210 mm.
    QCOMPARE(pdfPageMm(out), QStringLiteral("297x210"));
    QVERIFY(pdfText(out).contains(QStringLiteral("第2页/共%1页").arg(frm.pageCount())));
    // And the dialog now starts from landscape.
    Modal::setHook([&](QDialog* d) {
      // This time the dialog is only read and then rejected, so nothing changes.
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (ps) offered = ps->printer()->pageLayout();
      return int(QDialog::Rejected);
    });
    button(frm, "btnSetup")->click();
    QCOMPARE(offered.orientation(), QPageLayout::Landscape);
  }

  // The last page stays the last page when there are fewer pages afterwards.
  void setupKeepsThePageWherePossible() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    frm.lastPage();
    QCOMPARE(frm.currentPage(), 3);
    Modal::setHook([&](QDialog* d) {
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      // A3 holds more rows, so 100 rows need only 2 pages. Page 3 no longer exists, and the last
      // page, 2, becomes current.
      ps->printer()->setPageSize(QPageSize(QPageSize::A3));
      return int(QDialog::Accepted);
    });
    button(frm, "btnSetup")->click();
    const rpt::PageSetup& page = frm.report().reportTemplate()->page;
    QCOMPARE(page.paper, QStringLiteral("A3"));
    QCOMPARE(page.pageSize(), QSizeF(297, 420));
    QCOMPARE(frm.pageCount(), 2);
    QCOMPARE(frm.currentPage(), 2);
    QCOMPARE(pageLabel(frm), QStringLiteral("第 2 / 2 页"));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void setupPaperAndMargins() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    Modal::setHook([&](QDialog* d) {
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      // A5 landscape is 210 by 148 mm. With 5 mm margins, 100 rows need more than 5 pages, and the
      // PDF uses that size.
      ps->printer()->setPageSize(QPageSize(QPageSize::A5));
      ps->printer()->setPageOrientation(QPageLayout::Landscape);
      ps->printer()->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
      return int(QDialog::Accepted);
    });
    button(frm, "btnSetup")->click();
    QVERIFY(Dlg::shownTexts().isEmpty());
    const rpt::PageSetup& page = frm.report().reportTemplate()->page;
    QCOMPARE(page.paper, QStringLiteral("A5"));
    QCOMPARE(page.pageSize(), QSizeF(210, 148));
    QCOMPARE(page.margins, QMarginsF(5, 5, 5, 5));
    QVERIFY2(frm.pageCount() > 5, qPrintable(QString::number(frm.pageCount())));
    const QString out = m_dir.filePath(QStringLiteral("A5.pdf"));
    QVERIFY(frm.exportPdf(out));
    QCOMPARE(pdfPageMm(out), QStringLiteral("210x148"));
  }

  // Cancelled, or OK without a change: nothing is laid out again.
  void setupCancelledOrUnchanged_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << false;
    QTest::newRow("unchanged") << true;
  }
  void setupCancelledOrUnchanged() {
    QFETCH(bool, accept);
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    frm.setCurrentPage(3);
    const auto doc = frm.report().document();
    Modal::setHook([&](QDialog* d) {
      ++m_shown;
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      // On cancel, the orientation is changed in the dialog's printer first, and rejecting must
      // discard that change. On OK, nothing is changed.
      if (!accept) ps->printer()->setPageOrientation(QPageLayout::Landscape);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    button(frm, "btnSetup")->click();
    QCOMPARE(m_shown, 1);
    // The same document object means no layout ran; the template, the page count and the current
    // page are untouched.
    QCOMPARE(frm.report().document(), doc);
    QVERIFY(!frm.report().reportTemplate()->page.landscape);
    QCOMPARE(frm.pageCount(), 3);
    QCOMPARE(frm.currentPage(), 3);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // Margins that leave nothing of the paper are refused with a message.
  void setupMarginsTooWide() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 100));
    const auto doc = frm.report().document();
    Modal::setHook([&](QDialog* d) {
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      // 110 + 110 mm leaves nothing of the 210 mm A4 width. The setup is refused with the message,
      // and the old document and margins stay.
      ps->printer()->setPageMargins(QMarginsF(110, 10, 110, 10), QPageLayout::Millimeter);
      return int(QDialog::Accepted);
    });
    button(frm, "btnSetup")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("页边距超出了纸张大小")});
    QCOMPARE(frm.report().document(), doc);
    QCOMPARE(frm.report().reportTemplate()->page.margins, QMarginsF(15, 12, 15, 12));
  }

  // Rows that cannot be read again: the message, and the pages stay as they were.
  void setupWithRowsReadOnce() {
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(QStringLiteral("示例报表.rmf")));
    // prepare() reads the data once. A new layout would need a second pass, which OnceSource
    // refuses, so the setup change is reported and dropped.
    frm.setData(rpt::DataSource(std::make_shared<OnceSource>(100)));
    QVERIFY(frm.prepare());
    QCOMPARE(frm.pageCount(), 3);
    frm.setCurrentPage(2);
    const auto doc = frm.report().document();
    Modal::setHook([&](QDialog* d) {
      auto* ps = qobject_cast<QPageSetupDialog*>(d);
      if (!ps) return int(QDialog::Rejected);
      ps->printer()->setPageOrientation(QPageLayout::Landscape);
      return int(QDialog::Accepted);
    });
    button(frm, "btnSetup")->click();
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("只能读取一次")), qPrintable(Dlg::shownTexts()[0]));
    QVERIFY(!frm.report().reportTemplate()->page.landscape);
    QCOMPARE(frm.report().document(), doc);
    QCOMPARE(frm.view()->document(), doc);
    QCOMPARE(frm.pageCount(), 3);
    QCOMPARE(frm.currentPage(), 2);
  }

  // A long report shows page 1 at once and counts its pages while the
  // window waits: "…" for the count until then, 末页 usable all along.
  void countedWhileShown() {
    const int n = 3000;  // 42 rows to a page: 72 pages; about 120 ms to read
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(QStringLiteral("示例报表.rmf")));
    frm.setData(rpt::DataSource(std::make_shared<SlowSource>(n)));
    QVERIFY(frm.prepare());
    // Page 1 is ready before counting ends. "…" is shown in place of the total, and 下页 and 末页 are
    // already enabled.
    QCOMPARE(pageLabel(frm), QStringLiteral("第 1 / … 页"));
    QVERIFY(button(frm, "btnNext")->isEnabled());
    QVERIFY(button(frm, "btnLast")->isEnabled());
    button(frm, "btnNext")->click();
    QCOMPARE(frm.currentPage(), 2);
    // Waits up to 10 s with the event loop running, so counting can go on.
    QTRY_VERIFY_WITH_TIMEOUT(frm.view()->isCounted(), 10000);
    const int pages = frm.report().document()->pageCount();
    QVERIFY2(pages > 50, qPrintable(QString::number(pages)));
    QCOMPARE(pageLabel(frm), QStringLiteral("第 2 / %1 页").arg(pages));
    button(frm, "btnLast")->click();
    QCOMPARE(frm.currentPage(), pages);
    // 末页 is disabled once the last page is shown.
    QVERIFY(!button(frm, "btnLast")->isEnabled());

    // 末页 before the count is done: counted then and there.
    TFrmPrint early;
    // A second window over the same slow rows. Pressing 末页 before counting is done must finish the
    // count on the spot and land on the same last page as the first window.
    QVERIFY(early.loadTemplate(QStringLiteral("示例报表.rmf")));
    early.setData(rpt::DataSource(std::make_shared<SlowSource>(n)));
    QVERIFY(early.prepare());
    QVERIFY(!early.view()->isCounted());
    button(early, "btnLast")->click();
    QCOMPARE(early.currentPage(), pages);
    QCOMPARE(pageLabel(early), QStringLiteral("第 %1 / %1 页").arg(pages));
  }

  // Page 1 shows after its own rows: a report of up to 20 pages is counted
  // before the window shows it, a longer one only while page 1 is on the
  // screen ("…" until then), however quickly its rows read.
  void countedAtOnceUpToTwentyPages_data() {
    QTest::addColumn<int>("rows");
    // The row counts sit around 20 pages: at 42 rows a page, 840 rows fill 20 pages and 860 need
    // 21.
    for (int n : {1, 400, 800, 840, 860, 880, 1000, 3000}) QTest::newRow(qPrintable(QString::number(n))) << n;
  }
  void countedAtOnceUpToTwentyPages() {
    QFETCH(int, rows);
    TFrmPrint frm;
    QVERIFY(prepared(frm, rows));
    // Read straight after prepare(), before any event is processed, so it shows whether counting
    // finished within prepare() itself.
    const bool atOnce = frm.view()->isCounted();
    const QString label = pageLabel(frm);
    QTRY_VERIFY_WITH_TIMEOUT(frm.view()->isCounted(), 10000);
    const int pages = frm.report().document()->pageCount();
    // The count is done at once exactly when there are 20 pages or fewer; then the label shows the
    // total, otherwise "…" until counting ends.
    QCOMPARE(atOnce, pages <= 20);
    QCOMPARE(label, atOnce ? QStringLiteral("第 1 / %1 页").arg(pages) : QStringLiteral("第 1 / … 页"));
    QCOMPARE(pageLabel(frm), QStringLiteral("第 1 / %1 页").arg(pages));
  }

  void setupNeedsPages() {
    TFrmPrint frm;
    // Page setup needs laid-out pages and becomes usable only after prepare().
    QVERIFY(!button(frm, "btnSetup")->isEnabled());
    QVERIFY(prepared(frm, 3));
    QVERIFY(button(frm, "btnSetup")->isEnabled());
  }

  // 退出 closes the window, also when it is shown modally.
  void exitCloses() {
    TFrmPrint frm;
    QVERIFY(prepared(frm, 10));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    button(frm, "btnExit")->click();
    QVERIFY(!frm.isVisible());

    TFrmPrint modal;
    QVERIFY(prepared(modal, 10));
    bool clicked = false;
    // Fires once exec() runs its loop and presses 退出 inside the modal window.
    QTimer::singleShot(0, &modal, [&] {
      clicked = true;
      button(modal, "btnExit")->click();
    });
    QTimer::singleShot(5000, &modal, [&] { modal.done(42); });  // not closed: fail, not hang
    // 退出 ends exec() with Rejected, not with the timer's 42.
    QCOMPARE(modal.exec(), int(QDialog::Rejected));
    QVERIFY(clicked);
    QVERIFY(!modal.isVisible());
  }
};

// QTEST_MAIN, since the windows need a GUI application.
QTEST_MAIN(TestFrmPrint)
#include "tst_frmprint.moc"
