// The report designer: the template writer that reads back into the same
// template, and the designer window driven offscreen (open, move, fonts,
// formats, bands, copy/paste/undo, page setup, save, the question before
// closing), with saves that fail leaving the old file as it was.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "reports/designer/designcanvas.h"
#include "reports/designer/designdocument.h"
#include "reports/designer/frmpagesetup.h"
#include "reports/designer/reportdesigner.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/reporttemplate.h"
#include "reports/engine/rowsource.h"
#include "reports/frmprint.h"
#include "testfiles.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

using namespace rpt;

namespace {

// Every attribute the format has, away from its default somewhere.
const char kEveryAttribute[] =
    "[Page]\n"
    "Paper=241x140\n"
    "Orientation=Landscape\n"
    "Margins=5,6.5,7,8.25\n"
    "Font=黑体,10.5,bold\n"
    "[Band PageHeader]\n"
    "Height=12.5\n"
    "Memo memA: 0,0,50,6 | text=继承粗体\n"
    "Memo memB: 50,0,50,6 | font=宋体,12,italic,underline | align=right,bottom | frame=left,bottom | "
    "linewidth=0.5 | format=#,##0.00 | wrap=yes | color=#102030 | fill=#80FF0000 | text=a|b \\\\n\\n[[x] 反斜杠\\q\n"
    "Line: 100,10,0,2 | linewidth=1 | color=blue\n"
    "Rect rc1: 1,1,20,5 | linewidth=0 | fill=#EEEEEE\n"
    "Picture pic: 120,0,30,10 | file=logo.png | stretch=yes\n"
    "[Band Data]\n"
    "Height=6\n"
    "Memo m1: 0,0,30,6 | frame=all | align=center,top | format=yyyy年MM月dd日 | text=[dDate]\n"
    "Memo m2: 30,0,30,6 | frame=top,right | align=justify | text=[dMoney:0.0] [PAGE#]/[TOTALPAGES] [DATE] [TIME] [LINE#]\n"
    "[Band Summary]\n"
    "Height=7\n"
    "Memo: 0,0,100,7 | text=[SUM(dMoney)] [AVG(dMoney)] [MIN(dMoney)] [MAX(dMoney)] [COUNT] [COUNT(dMoney)]\n";

std::shared_ptr<ReportTemplate> parsed(const QByteArray& text, QString* error = nullptr) {
  auto t = std::make_shared<ReportTemplate>();
  QString why;
  if (!t->parse(text, QStringLiteral("t.rmf"), &why)) {
    if (error) *error = why;
    return nullptr;
  }
  return t;
}

// Every property a template has, as text, lines aside.
QString describe(const ReportTemplate& t) {
  QStringList out;
  out << QStringLiteral("page %1 %2x%3 %4 %5,%6,%7,%8")
             .arg(t.page.paper)
             .arg(t.page.paperSize.width())
             .arg(t.page.paperSize.height())
             .arg(t.page.landscape)
             .arg(t.page.margins.left())
             .arg(t.page.margins.top())
             .arg(t.page.margins.right())
             .arg(t.page.margins.bottom());
  for (int b = 0; b < kBandKindCount; ++b) {
    const Band& band = t.bands[b];
    QStringList idx;
    for (int i : band.objects) idx << QString::number(i);
    out << QStringLiteral("band %1 %2 %3 [%4]").arg(b).arg(band.present).arg(band.height).arg(idx.join(','));
  }
  for (const ReportObject& o : t.objects) {
    QStringList parts;
    for (const TextPart& p : o.parts) parts << QStringLiteral("%1:%2:%3").arg(p.kind).arg(p.text, p.format);
    QString s = QStringLiteral("%1 %2 band%3 %4,%5,%6,%7 pen%8 %9 %10")
                    .arg(o.kind)
                    .arg(o.name)
                    .arg(o.band)
                    .arg(o.rect.x())
                    .arg(o.rect.y())
                    .arg(o.rect.width())
                    .arg(o.rect.height())
                    .arg(o.penWidth)
                    .arg(o.color.name(QColor::HexArgb))
                    .arg(o.kind == ReportObject::Memo || o.kind == ReportObject::Rect ? (o.fill.isValid() ? o.fill.name(QColor::HexArgb) : QStringLiteral("nofill")) : QString());
    if (o.kind == ReportObject::Memo)
      s += QStringLiteral(" font=%1,%2,%3%4%5 align=%6 frame=%7 wrap=%8 format=%9 text=%10 parts=%11")
               .arg(o.font.family)
               .arg(o.font.size)
               .arg(o.font.bold)
               .arg(o.font.italic)
               .arg(o.font.underline)
               .arg(int(o.align))
               .arg(o.frame)
               .arg(o.wrap)
               .arg(o.format, o.text, parts.join('|'));
    if (o.kind == ReportObject::Picture) s += QStringLiteral(" file=%1 stretch=%2").arg(o.file).arg(o.stretch);
    out << s;
  }
  return out.join('\n');
}

QList<QVariantList> sampleRows(int n) {
  QList<QVariantList> rows;
  for (int i = 1; i <= n; ++i)
    rows << QVariantList{QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')), QDate(2024, 1, 1).addDays(i),
                         QStringLiteral("92号汽油"), 20.0 + i, 7.85, 1234.5 + i, QString()};
  return rows;
}

// Page 1 of the template over a few sample rows, at 96 dpi.
QImage render(const std::shared_ptr<const ReportTemplate>& tpl) {
  LayoutInput in;
  in.tpl = tpl;
  in.rows = std::make_shared<TableSource>(TestFiles::sampleColumns(), sampleRows(12));
  QString error;
  auto doc = ReportDocument::create(in, &error);
  if (!doc) {
    qWarning("%s", qPrintable(error));
    return {};
  }
  const QSizeF mm = tpl->page.pageSize();
  QImage img(QSize(qCeil(mm.width() * 96 / 25.4), qCeil(mm.height() * 96 / 25.4)), QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  img.fill(Qt::white);
  QPainter p(&img);
  PageRenderer(*doc).paint(p, 0);
  return img;
}

int indexOfText(const ReportTemplate& t, const QString& text) {
  for (int i = 0; i < t.objects.size(); ++i)
    if (t.objects[i].text == text) return i;
  return -1;
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

// Drags with the left button from `from` to `to` in a few steps.
void drag(QWidget* w, QPoint from, QPoint to) {
  mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int s = 1; s <= 4; ++s) mouse(w, QEvent::MouseMove, from + (to - from) * s / 4, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QPoint centreOf(DesignCanvas* c, const ReportObject& o) {
  return c->toWidget(static_cast<BandKind>(o.band), o.rect.center());
}

void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}) {
  mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
  mouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton, mods);
}

void trigger(QWidget* w, const char* action) {
  auto* a = w->findChild<QAction*>(QLatin1String(action));
  QVERIFY2(a, action);
  a->trigger();
}

QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

// Answers the dialogs the designer opens (page setup, preview) while it runs.
std::function<int(QDialog*)> innerDialogs;

// Runs ReportDesigner::open with `steps` done on the window in place of
// the modal loop; returns open()'s result.
bool runDesigner(const QString& path, const std::function<void(TfrmReportDesigner*)>& steps,
                 const QStringList& fields = TestFiles::sampleColumns()) {
  Modal::setHook([&](QDialog* d) {
    if (auto* frm = qobject_cast<TfrmReportDesigner*>(d)) steps(frm);
    else if (innerDialogs) return innerDialogs(d);
    return int(d->result());
  });
  const bool saved = ReportDesigner::open(path, fields, nullptr);
  Modal::setHook({});
  return saved;
}

}  // namespace

class TestReportDesigner : public QObject {
  Q_OBJECT

 private slots:
  void init() { Dlg::setScripted(true); }
  void cleanup() {
    Dlg::setScripted(false);
    Modal::setHook({});
    innerDialogs = nullptr;
  }

  // ---- the writer ----

  void writeReadsBack_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("sample") << TestFiles::readAll(TestFiles::fixedTemplatePath());
    QTest::newRow("every attribute") << QByteArray(kEveryAttribute);
    QTest::newRow("one band, defaults") << QByteArray("[Band Data]\nHeight=5\nMemo: 0,0,10,5 | text=\n");
    QTest::newRow("named paper in other case, 纵向") << QByteArray("[Page]\nPaper=legal\nOrientation=纵向\nMargins=3\n[Band Title]\nHeight=1\n");
  }
  void writeReadsBack() {
    QFETCH(QByteArray, text);
    QString error;
    const auto first = parsed(text, &error);
    QVERIFY2(first, qPrintable(error));
    const QByteArray written = writeTemplate(*first);
    const auto second = parsed(written, &error);
    QVERIFY2(second, qPrintable(error + QStringLiteral("\n") + QString::fromUtf8(written)));
    QCOMPARE(describe(*second), describe(*first));
    QCOMPARE(writeTemplate(*second), written);  // written once, it stays as it is
  }

  void writerDetails() {
    const auto t = parsed(kEveryAttribute);
    QVERIFY(t);
    const QString w = QString::fromUtf8(writeTemplate(*t));
    // The [Page] font without flags; the memo that inherited bold says so itself.
    QVERIFY(w.contains(QStringLiteral("Font=黑体,10.5\n")));
    QVERIFY(w.contains(QStringLiteral("Memo memA: 0,0,50,6 | font=黑体,10.5,bold | text=继承粗体\n")));
    QVERIFY(w.contains(QStringLiteral("Paper=241x140\n")));
    QVERIFY(w.contains(QStringLiteral("Line: 100,10,0,2 | linewidth=1 | color=#0000ff\n")));
    QVERIFY(w.contains(QStringLiteral("fill=#80ff0000 | text=a|b \\\\n\\n[[x] 反斜杠\\\\q\n")));
  }

  // An alignment is written without the parts at their defaults (left,
  // middle), and reads back the same.
  void writtenAlignment_data() {
    QTest::addColumn<QString>("align");
    QTest::addColumn<QString>("written");  // empty: no align= at all
    QTest::newRow("right, middle by default") << "right" << "align=right |";
    QTest::newRow("right, middle written") << "right,middle" << "align=right |";
    QTest::newRow("centre, middle") << "middle center" << "align=center |";
    QTest::newRow("left, top") << "left,top" << "align=top |";
    QTest::newRow("top alone") << "top" << "align=top |";
    QTest::newRow("justify, bottom") << "bottom,justify" << "align=justify,bottom |";
    QTest::newRow("centre, top") << "center,top" << "align=center,top |";
    QTest::newRow("both defaults") << "left,middle" << "";
  }
  void writtenAlignment() {
    QFETCH(QString, align);
    QFETCH(QString, written);
    const QByteArray text = ("[Band Data]\nHeight=6\nMemo: 0,0,10,6 | align=" + align + " | text=x\n").toUtf8();
    const auto first = parsed(text);
    QVERIFY(first);
    const QString w = QString::fromUtf8(writeTemplate(*first));
    if (written.isEmpty()) QVERIFY2(!w.contains(QStringLiteral("align=")), qPrintable(w));
    else QVERIFY2(w.contains(QStringLiteral("| ") + written + QStringLiteral(" text=x")), qPrintable(w));
    QVERIFY2(!w.contains(QStringLiteral("middle")) && !w.contains(QStringLiteral("left")), qPrintable(w));
    const auto second = parsed(w.toUtf8());
    QVERIFY(second);
    QCOMPARE(second->objects[0].align, first->objects[0].align);
  }

  void writtenNumbersAreTidy() {
    ReportTemplate t;
    QVERIFY(t.parse("[Band Data]\nHeight=6\nMemo: 0,0,10,6 | text=x\n", QStringLiteral("t.rmf"), nullptr));
    t.objects[0].rect = QRectF(0.1 + 0.2, -0.0, 1e-9, 12.345678);
    t.objects[0].text = QStringLiteral("尾部空白  \t\r\n  ");
    const QString w = QString::fromUtf8(writeTemplate(t));
    QVERIFY2(w.contains(QStringLiteral("Memo: 0.3,0,0,12.3457 | text=尾部空白  \t\\n\n")), qPrintable(w));
  }

  // What a template renders is the same before and after writing it.
  void writtenTemplateRendersTheSame() {
    const auto first = parsed(TestFiles::readAll(TestFiles::fixedTemplatePath()));
    QVERIFY(first);
    const auto second = parsed(writeTemplate(*first));
    QVERIFY(second);
    const QImage a = render(first), b = render(second);
    QVERIFY(!a.isNull());
    QCOMPARE(a, b);
  }

  // ---- the designer window ----

  // Open, move a memo with the mouse, change a font and a format, save,
  // reopen and render: the file is the old template with exactly these edits.
  void roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("加油.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    const auto original = parsed(TestFiles::readAll(path));
    QVERIFY(original);

    const bool saved = runDesigner(path, [&](TfrmReportDesigner* frm) {
      DesignCanvas* canvas = frm->canvas();
      const ReportTemplate& t = frm->document().tpl();
      QVERIFY(!frm->document().isModified());
      QVERIFY(frm->windowTitle().contains(QStringLiteral("加油.rmf")));
      auto* fields = frm->findChild<QListWidget*>(QStringLiteral("lstFields"));
      QCOMPARE(fields->count(), TestFiles::sampleColumns().size());

      // Move memPeriod 10 mm right and 1 mm down with the mouse (onto the 1 mm grid).
      const int period = t.memoIndex(QStringLiteral("memPeriod"));
      const QPoint from = centreOf(canvas, t.objects[period]);
      const double px = canvas->pixelsPerMm();
      drag(canvas, from, from + QPoint(qRound(10 * px), qRound(1.2 * px)));
      QCOMPARE(canvas->selection(), QList<int>{period});
      QCOMPARE(t.objects[period].rect, QRectF(10, 20, 120, 5));
      QVERIFY(frm->document().isModified());
      QVERIFY(frm->windowTitle().endsWith(QStringLiteral(" *")));

      // The title's font: size and italic through the property editors.
      click(canvas, centreOf(canvas, t.objects[t.memoIndex(QStringLiteral("memTitle"))]));
      QCOMPARE(canvas->selection(), QList<int>{t.memoIndex(QStringLiteral("memTitle"))});
      frm->findChild<QDoubleSpinBox*>(QStringLiteral("spnFontSize"))->setValue(20);
      frm->findChild<QCheckBox*>(QStringLiteral("chkItalic"))->setChecked(true);
      const ReportObject& title = t.objects[t.memoIndex(QStringLiteral("memTitle"))];
      QCOMPARE(title.font.size, 20.0);
      QVERIFY(title.font.italic && title.font.bold);

      // The money column's format, typed into the format box.
      const int money = indexOfText(t, QStringLiteral("[dMoney]"));
      click(canvas, centreOf(canvas, t.objects[money]));
      auto* format = frm->findChild<QComboBox*>(QStringLiteral("cmbFormat"));
      QCOMPARE(format->currentText(), QStringLiteral("#,##0.00"));
      format->setEditText(QStringLiteral("0.0元"));
      QTest::keyClick(format->lineEdit(), Qt::Key_Return);
      QCOMPARE(t.objects[money].format, QStringLiteral("0.0元"));

      trigger(frm, "actSave");
      QVERIFY(!frm->document().isModified());
      trigger(frm, "actExit");  // nothing left to ask
      QCOMPARE(frm->result(), int(QDialog::Rejected));
    });
    QVERIFY(saved);
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join('\n')));

    // Reopened: the three edits and nothing else.
    ReportTemplate reopened;
    QString error;
    QVERIFY2(reopened.load(path, &error), qPrintable(error));
    auto expected = std::make_shared<ReportTemplate>(*original);
    expected->objects[expected->memoIndex(QStringLiteral("memPeriod"))].rect = QRectF(10, 20, 120, 5);
    expected->objects[expected->memoIndex(QStringLiteral("memTitle"))].font.size = 20;
    expected->objects[expected->memoIndex(QStringLiteral("memTitle"))].font.italic = true;
    expected->objects[indexOfText(*expected, QStringLiteral("[dMoney]"))].format = QStringLiteral("0.0元");
    QCOMPARE(describe(reopened), describe(*expected));
    // The comments that open the file stay.
    const QByteArray file = TestFiles::readAll(path);
    const QByteArray head = TestFiles::readAll(TestFiles::fixedTemplatePath()).left(file.indexOf("[Page]"));
    QCOMPARE(head.count('#'), 3);
    QVERIFY(file.startsWith(head));

    // Rendered: the same page as the old template with the edits made in memory.
    const QImage got = render(std::make_shared<ReportTemplate>(reopened));
    QVERIFY(!got.isNull());
    QCOMPARE(got, render(expected));
    QVERIFY(got != render(original));

    // The format shows in the report's text.
    LayoutInput in;
    in.tpl = std::make_shared<ReportTemplate>(reopened);
    in.rows = std::make_shared<TableSource>(TestFiles::sampleColumns(), sampleRows(1));
    auto doc = ReportDocument::create(in, &error);
    QVERIFY2(doc, qPrintable(error));
    QStringList texts;
    for (const DrawItem& it : doc->page(0)->items) texts << doc->itemText(it, 0);
    QVERIFY2(texts.contains(QStringLiteral("1235.5元")), qPrintable(texts.join(',')));
  }

  // A missing file: a new report bound to that path, and the designer says so.
  void missingFileStartsNewReport() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("新报表.rmf"));
    const bool saved = runDesigner(path, [&](TfrmReportDesigner* frm) {
      const ReportTemplate& t = frm->document().tpl();
      QVERIFY(t.band(BandKind::Data).present);
      QVERIFY(t.hasMemo(QStringLiteral("memCompanyName")));
      QVERIFY(indexOfText(t, QStringLiteral("[车牌号]")) >= 0);
      QVERIFY(frm->document().isModified());  // nothing on disk yet
      trigger(frm, "actSave");
    });
    QVERIFY(saved);
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts().first().startsWith(QStringLiteral("找不到报表模板文件：")));
    QVERIFY(Dlg::shownTexts().first().contains(QDir::toNativeSeparators(path)));
    QVERIFY(Dlg::shownTexts().first().contains(QStringLiteral("已新建一个报表")));
    // The new file is a template that renders over the form's fields.
    ReportTemplate t;
    QString error;
    QVERIFY2(t.load(path, &error), qPrintable(error));
    QVERIFY(!render(std::make_shared<ReportTemplate>(t)).isNull());

    // Closed without saving: no file, and open() says nothing was saved.
    const QString other = dir.filePath(QStringLiteral("不保存.rmf"));
    Dlg::clearShown();
    Dlg::queueAnswer(Dlg::Answer::Ok);  // the notice
    Dlg::queueAnswer(Dlg::Answer::No);  // save the changes?
    QVERIFY(!runDesigner(other, [&](TfrmReportDesigner* frm) { trigger(frm, "actExit"); }));
    QVERIFY(!QFile::exists(other));
    QCOMPARE(Dlg::shownTexts().size(), 2);
  }

  void brokenTemplateIsNotOpened() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏.rmf"));
    TestFiles::verifyWriteAll(path, "[Band Data]\nHeight=6\nMemo: 0,0,10 | text=x\n");
    bool opened = false;
    QVERIFY(!runDesigner(path, [&](TfrmReportDesigner*) { opened = true; }));
    QVERIFY(!opened);
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts().first().contains(QStringLiteral("坏.rmf 第 3 行")), qPrintable(Dlg::shownTexts().first()));
    QCOMPARE(TestFiles::readAll(path), QByteArray("[Band Data]\nHeight=6\nMemo: 0,0,10 | text=x\n"));
  }

  // A save that cannot be completed leaves the old file as it was and says so.
  void failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("folder in the way") << "folder";
    QTest::newRow("missing folder") << "nofolder";
  }
  void failedSaveKeepsOldFile() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("rpt"));
    QVERIFY(QDir().mkpath(sub));
    const QString path = sub + QStringLiteral("/车辆加油记录单.rmf");
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    const QByteArray before = TestFiles::readAll(path);

    DesignDocument doc;
    QString error;
    QCOMPARE(doc.load(path, {}, &error), DesignDocument::LoadResult::Loaded);
    doc.setRects({0}, {QRectF(5, 5, 50, 8)});
    QVERIFY(doc.isModified());

    QString target = path;
    rlimit old{};
    if (how == QLatin1String("full")) {
      // A file size limit makes writes fail as a full disk does.
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      small.rlim_cur = 100;
      QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    } else if (how == QLatin1String("readonly")) {
      if (geteuid() == 0) QSKIP("root writes into read-only folders");
      QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    } else if (how == QLatin1String("folder")) {
      target = sub;
    } else {
      target = dir.filePath(QStringLiteral("没有/车辆加油记录单.rmf"));
    }
    const bool ok = doc.save(target, &error);
    if (how == QLatin1String("full")) setrlimit(RLIMIT_FSIZE, &old);
    if (how == QLatin1String("readonly")) QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    QVERIFY2(error.contains(QStringLiteral("原来的模板文件没有改动")), qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("无法保存报表模板")), qPrintable(error));
    QCOMPARE(TestFiles::readAll(path), before);
    QCOMPARE(filesIn(sub), QStringList{QStringLiteral("车辆加油记录单.rmf")});  // no half-written file left
    QVERIFY(doc.isModified());
    QCOMPARE(doc.filePath(), QFileInfo(path).absoluteFilePath());
  }

  // The same through the window: the message, and the question stays.
  void failedSaveInTheWindow() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    const QByteArray before = TestFiles::readAll(path);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const bool saved = runDesigner(path, [&](TfrmReportDesigner* frm) {
      frm->canvas()->setSelection({0});
      QTest::keyClick(frm->canvas(), Qt::Key_Right);
      rlimit small = old;
      small.rlim_cur = 100;
      setrlimit(RLIMIT_FSIZE, &small);
      trigger(frm, "actSave");
      setrlimit(RLIMIT_FSIZE, &old);
      QSignalSpy closed(frm, &QDialog::rejected);
      Dlg::queueAnswer(Dlg::Answer::No);
      trigger(frm, "actExit");
      QCOMPARE(closed.size(), 1);
    });
    QVERIFY(!saved);
    QCOMPARE(Dlg::shownTexts().size(), 2);
    QVERIFY(Dlg::shownTexts()[0].contains(QStringLiteral("原来的模板文件没有改动")));
    QVERIFY(Dlg::shownTexts()[1].contains(QStringLiteral("已修改，是否保存")));
    QCOMPARE(TestFiles::readAll(path), before);
  }

  // Closing with unsaved changes asks: Yes saves and closes, No closes
  // without saving, Cancel stays.
  void unsavedChangesQuestion_data() {
    QTest::addColumn<Dlg::Answer>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("fileChanged");
    QTest::newRow("yes") << Dlg::Answer::Yes << true << true;
    QTest::newRow("no") << Dlg::Answer::No << true << false;
    QTest::newRow("cancel") << Dlg::Answer::Cancel << false << false;
  }
  void unsavedChangesQuestion() {
    QFETCH(Dlg::Answer, answer);
    QFETCH(bool, closes);
    QFETCH(bool, fileChanged);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    const QByteArray before = TestFiles::readAll(path);
    bool closed = false;
    const bool saved = runDesigner(path, [&](TfrmReportDesigner* frm) {
      QSignalSpy spy(frm, &QDialog::rejected);
      trigger(frm, "actExit");  // unchanged: closes without a question
      QCOMPARE(spy.size(), 1);
      QVERIFY(Dlg::shownTexts().isEmpty());
      frm->canvas()->setSelection({2});
      QTest::keyClick(frm->canvas(), Qt::Key_Down);
      Dlg::queueAnswer(answer);
      frm->show();
      frm->close();  // the close box
      closed = spy.size() == 2;
    });
    QCOMPARE(closed, closes);
    QCOMPARE(saved, fileChanged);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("报表模板“a.rmf”已修改，是否保存？")});
    QCOMPARE(TestFiles::readAll(path) != before, fileChanged);
  }

  // Objects, bands and the steps back.
  void editing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    runDesigner(path, [&](TfrmReportDesigner* frm) {
      DesignDocument& doc = frm->document();
      DesignCanvas* canvas = frm->canvas();
      const ReportTemplate& t = doc.tpl();
      const QString start = QString::fromUtf8(doc.text());

      // Arrow keys move by the grid, Ctrl by 0.1 mm, Shift resizes; undo takes each back.
      const int count = t.memoIndex(QStringLiteral("memCount"));
      click(canvas, centreOf(canvas, t.objects[count]));
      QTest::keyClick(canvas, Qt::Key_Right);
      QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
      QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
      QCOMPARE(t.objects[count].rect, QRectF(1, 9.1, 89, 6));
      for (int i = 0; i < 3; ++i) trigger(frm, "actUndo");
      QCOMPARE(t.objects[count].rect, QRectF(0, 9, 90, 6));

      // Resize by the lower right handle.
      const QRectF r = t.objects[count].rect;
      const QPoint corner = canvas->toWidget(BandKind::Summary, r.bottomRight());
      drag(canvas, corner, corner + QPoint(qRound(-10 * canvas->pixelsPerMm()), 0));
      QCOMPARE(t.objects[count].rect, QRectF(0, 9, 80, 6));

      // Copy and paste: a copy 2 mm off, with a name of its own.
      trigger(frm, "actCopy");
      trigger(frm, "actPaste");
      QCOMPARE(canvas->selection().size(), 1);
      const ReportObject& copy = t.objects[canvas->selection().first()];
      QCOMPARE(copy.name, QStringLiteral("memCount1"));
      QCOMPARE(copy.rect, QRectF(2, 11, 80, 6));
      QCOMPARE(copy.text, t.objects[t.memoIndex(QStringLiteral("memCount"))].text);
      trigger(frm, "actDelete");
      QVERIFY(!t.hasMemo(QStringLiteral("memCount1")));
      // Totals (memCount counts the rows) are pasted into the summary only.
      click(canvas, canvas->toWidget(BandKind::Title, QPointF(100, 8.5)));
      QCOMPARE(canvas->currentBand(), BandKind::Title);
      trigger(frm, "actPaste");
      QCOMPARE(t.objects[canvas->selection().first()].band, int(BandKind::Summary));
      trigger(frm, "actDelete");
      // Other objects, pasted after a click into another band: there, at the same place.
      canvas->setSelection({t.memoIndex(QStringLiteral("memMaker"))});
      trigger(frm, "actCopy");
      click(canvas, canvas->toWidget(BandKind::Title, QPointF(100, 8.5)));
      trigger(frm, "actPaste");
      QCOMPARE(t.objects[canvas->selection().first()].band, int(BandKind::Title));
      QCOMPARE(t.objects[canvas->selection().first()].rect, QRectF(90, 9, 90, 6));
      QCOMPARE(t.objects[canvas->selection().first()].name, QStringLiteral("memMaker1"));
      trigger(frm, "actDelete");

      // A total moved out of the summary band is refused, the typed text stays.
      click(canvas, centreOf(canvas, t.objects[indexOfText(t, QStringLiteral("[车牌号]"))]));
      auto* text = frm->findChild<QPlainTextEdit*>(QStringLiteral("edtText"));
      text->setPlainText(QStringLiteral("[SUM(dMoney)]"));
      frm->findChild<QPushButton*>(QStringLiteral("btnApplyText"))->click();
      QVERIFY(Dlg::shownTexts().last().contains(QStringLiteral("只能用在汇总带")));
      QCOMPARE(text->toPlainText(), QStringLiteral("[SUM(dMoney)]"));
      QVERIFY(indexOfText(t, QStringLiteral("[车牌号]")) >= 0);
      // A name in use is refused too.
      auto* name = frm->findChild<QLineEdit*>(QStringLiteral("edtName"));
      text->setPlainText(QStringLiteral("[车牌号]"));
      name->setText(QStringLiteral("MEMTITLE"));
      QTest::keyClick(name, Qt::Key_Return);
      QVERIFY(Dlg::shownTexts().last().contains(QStringLiteral("已被另一个对象使用")));

      // Editing one property leaves finer positions as they are.
      const int sumQty = t.memoIndex(QStringLiteral("memSumQty"));
      doc.setRects({sumQty}, {QRectF(88.26, 0.04, 21.96, 7)});
      canvas->setSelection({sumQty});
      frm->findChild<QCheckBox*>(QStringLiteral("chkUnderline"))->setChecked(true);
      QVERIFY(t.objects[sumQty].font.underline);
      QCOMPARE(t.objects[sumQty].rect, QRectF(88.26, 0.04, 21.96, 7));
      frm->findChild<QDoubleSpinBox*>(QStringLiteral("spnLeft"))->setValue(90);
      QCOMPARE(t.objects[sumQty].rect, QRectF(90, 0.04, 21.96, 7));

      // Fields and the special references into the selected memo, or as new memos.
      name->setText(QString());
      canvas->setSelection({t.memoIndex(QStringLiteral("memMaker"))});
      frm->insertText(QStringLiteral("制表："));
      auto* fields = frm->findChild<QListWidget*>(QStringLiteral("lstFields"));
      fields->setCurrentRow(5);
      frm->findChild<QPushButton*>(QStringLiteral("btnInsertField"))->click();
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memMaker"))].text, QStringLiteral("制表：[dMoney]"));
      // Into an existing text: at its end, or where the cursor was put.
      canvas->setSelection({t.memoIndex(QStringLiteral("memCount"))});
      frm->insertText(QStringLiteral("[PAGE#]"));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memCount"))].text, QStringLiteral("共 [COUNT] 条记录[PAGE#]"));
      QTextCursor cursor = text->textCursor();
      cursor.setPosition(1);
      text->setTextCursor(cursor);
      frm->insertText(QStringLiteral("·"));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memCount"))].text, QStringLiteral("共· [COUNT] 条记录[PAGE#]"));
      canvas->setSelection({});
      canvas->setCurrentBand(BandKind::PageHeader);  // not there: the data band
      frm->findChild<QPushButton*>(QStringLiteral("btnInsertDate"))->click();
      QCOMPARE(t.objects[canvas->selection().first()].text, QStringLiteral("[DATE]"));
      QCOMPARE(t.objects[canvas->selection().first()].band, int(BandKind::Data));

      // Lines, rectangles, pictures in the current band.
      canvas->setCurrentBand(BandKind::Title);
      const int line = frm->addLine();
      const int rect = frm->addRect();
      const int pic = frm->addPicture(QStringLiteral("logo.png"));
      QCOMPARE(t.objects[line].kind, ReportObject::Line);
      QCOMPARE(t.objects[rect].band, int(BandKind::Title));
      QCOMPARE(t.objects[pic].file, QStringLiteral("logo.png"));

      // Bands: add a page header, make it taller by dragging its edge, remove it.
      frm->addBand(BandKind::PageHeader);
      QVERIFY(t.band(BandKind::PageHeader).present);
      const QRect area = canvas->bandArea(BandKind::PageHeader);
      drag(canvas, QPoint(area.center().x(), area.bottom()),
           QPoint(area.center().x(), area.bottom() + qRound(5 * canvas->pixelsPerMm())));
      QCOMPARE(t.band(BandKind::PageHeader).height, 15.0);
      canvas->setCurrentBand(BandKind::PageHeader);
      frm->addMemo(QStringLiteral("页眉"));
      Dlg::queueAnswer(Dlg::Answer::Yes);  // remove it with its memo
      trigger(frm, "actRemoveBand");
      QVERIFY(!t.band(BandKind::PageHeader).present);
      QVERIFY(indexOfText(t, QStringLiteral("页眉")) < 0);

      // Everything done reads back as a template.
      QString error;
      QVERIFY2(doc.check(&error), qPrintable(error));
      // And every step can be taken back to the start.
      while (doc.canUndo()) trigger(frm, "actUndo");
      QCOMPARE(QString::fromUtf8(doc.text()), start);
      QVERIFY(!doc.isModified());
      trigger(frm, "actExit");
    });
  }

  // Preview: the layout through the print preview, one row showing the field names;
  // a reference to a field the form does not have is named with its line.
  void preview() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    runDesigner(path, [&](TfrmReportDesigner* frm) {
      int pages = 0;
      QStringList texts;
      innerDialogs = [&](QDialog* d) {
        if (auto* p = qobject_cast<TFrmPrint*>(d)) {
          pages = p->pageCount();
          auto doc = p->report().document();
          for (const DrawItem& it : doc->page(0)->items) texts << doc->itemText(it, 0);
        }
        return int(QDialog::Rejected);
      };
      trigger(frm, "actPreview");
      QCOMPARE(pages, 1);
      QVERIFY2(texts.contains(QStringLiteral("[车牌号]")), qPrintable(texts.join(',')));
      QVERIFY(Dlg::shownTexts().isEmpty());

      frm->canvas()->setCurrentBand(BandKind::Data);
      frm->addMemo(QStringLiteral("[不存在的字段]"));
      pages = 0;
      trigger(frm, "actPreview");
      QCOMPARE(pages, 0);
      QVERIFY2(Dlg::shownTexts().last().contains(QStringLiteral("不存在的字段")), qPrintable(Dlg::shownTexts().join('\n')));
      innerDialogs = nullptr;
      Dlg::queueAnswer(Dlg::Answer::No);
      trigger(frm, "actExit");
    });
  }

  // Ctrl+click adds to the selection; a drag moves all selected objects;
  // without the grid a drag moves by what the mouse moved.
  void selectionAndGrid() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    runDesigner(path, [&](TfrmReportDesigner* frm) {
      DesignCanvas* canvas = frm->canvas();
      const ReportTemplate& t = frm->document().tpl();
      const int period = t.memoIndex(QStringLiteral("memPeriod"));
      const int date = t.memoIndex(QStringLiteral("memPrintDate"));
      click(canvas, centreOf(canvas, t.objects[period]));
      click(canvas, centreOf(canvas, t.objects[date]), Qt::ControlModifier);
      QCOMPARE(canvas->selection(), (QList<int>{period, date}));
      trigger(frm, "actSnap");
      QVERIFY(!canvas->snap());
      const QPoint from = centreOf(canvas, t.objects[period]);
      drag(canvas, from, from + QPoint(7, 3));
      const double px = canvas->pixelsPerMm();
      QVERIFY(qAbs(t.objects[period].rect.x() - 7 / px) < 1e-9);
      QVERIFY(qAbs(t.objects[date].rect.x() - (120 + 7 / px)) < 1e-9);
      QVERIFY(qAbs(t.objects[date].rect.y() - (19 + 3 / px)) < 1e-9);
      trigger(frm, "actUndo");  // the whole drag is one step
      QCOMPARE(t.objects[period].rect, QRectF(0, 19, 120, 5));
      QCOMPARE(t.objects[date].rect, QRectF(120, 19, 60, 5));
      // The style of both at once: what changes goes to both, the rest stays each one's.
      frm->findChild<QCheckBox*>(QStringLiteral("chkBold"))->setChecked(true);
      frm->findChild<QComboBox*>(QStringLiteral("cmbVAlign"))->setCurrentIndex(2);  // 底端
      QVERIFY(t.objects[period].font.bold && t.objects[date].font.bold);
      QCOMPARE(t.objects[period].align, Qt::AlignLeft | Qt::AlignBottom);
      QCOMPARE(t.objects[date].align, Qt::AlignRight | Qt::AlignBottom);
      QCOMPARE(t.objects[date].text, QStringLiteral("打印日期：[DATE:yyyy年MM月dd日]"));
      QVERIFY(!frm->findChild<QLineEdit*>(QStringLiteral("edtName"))->isEnabled());
      trigger(frm, "actUndo");
      trigger(frm, "actUndo");
      QVERIFY(!t.objects[period].font.bold && !t.objects[date].font.bold);
      // Ctrl+click on a selected object takes it out.
      click(canvas, centreOf(canvas, t.objects[date]), Qt::ControlModifier);
      QCOMPARE(canvas->selection(), QList<int>{period});
      // Zoomed, the same millimetres lie twice as far apart.
      const QPoint at100 = canvas->toWidget(BandKind::Data, QPointF(50, 3)) - canvas->toWidget(BandKind::Data, QPointF(0, 0));
      frm->findChild<QComboBox*>(QStringLiteral("cmbZoom"))->setCurrentText(QStringLiteral("200%"));
      const QPoint at200 = canvas->toWidget(BandKind::Data, QPointF(50, 3)) - canvas->toWidget(BandKind::Data, QPointF(0, 0));
      QVERIFY(qAbs(at200.x() - 2 * at100.x()) <= 1);
      QVERIFY(canvas->sizeHint().width() > 2 * at100.x() * 180 / 50 - 5);
      // An empty spot of a band selects the band.
      click(canvas, canvas->toWidget(BandKind::Summary, QPointF(100, 8)));
      QVERIFY(canvas->selection().isEmpty());
      QCOMPARE(canvas->currentBand(), BandKind::Summary);
      trigger(frm, "actExit");
    });
  }

  // Dragged over another band, objects go over to it; totals stay in the summary.
  void dragIntoAnotherBand() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    runDesigner(path, [&](TfrmReportDesigner* frm) {
      DesignCanvas* canvas = frm->canvas();
      const ReportTemplate& t = frm->document().tpl();
      const int maker = t.memoIndex(QStringLiteral("memMaker"));  // summary 90,9,90,6
      const QPoint from = centreOf(canvas, t.objects[maker]);
      // Onto the page footer, 2 mm below its top.
      const QPoint to = canvas->toWidget(BandKind::PageFooter, QPointF(135, 5));
      drag(canvas, from, to);
      const int now = t.memoIndex(QStringLiteral("memMaker"));
      QCOMPARE(t.objects[now].band, int(BandKind::PageFooter));
      QCOMPARE(t.objects[now].rect, QRectF(90, 2, 90, 6));
      QCOMPARE(canvas->selection(), QList<int>{now});
      QCOMPARE(t.band(BandKind::PageFooter).objects.last(), now);  // drawn on top
      trigger(frm, "actUndo");
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memMaker"))].band, int(BandKind::Summary));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memMaker"))].rect, QRectF(90, 9, 90, 6));

      // A total cannot leave the summary: it stays in its band, and the user is told.
      const int sum = t.memoIndex(QStringLiteral("memSumMoney"));
      drag(canvas, centreOf(canvas, t.objects[sum]), canvas->toWidget(BandKind::PageFooter, QPointF(140, 4)));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memSumMoney"))].band, int(BandKind::Summary));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memSumMoney"))].rect, QRectF(130, 0, 28, 7));
      QVERIFY(Dlg::shownTexts().last().contains(QStringLiteral("只能用在汇总带")));
      QString error;
      QVERIFY2(frm->document().check(&error), qPrintable(error));
      Dlg::queueAnswer(Dlg::Answer::No);
      trigger(frm, "actExit");
    });
  }

  void lastBandStays() {
    DesignDocument doc;
    QVERIFY(parsed("[Band Data]\nHeight=5\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.rmf"));
    TestFiles::verifyWriteAll(path, "[Band Data]\nHeight=5\nMemo: 0,0,10,5 | text=x\n");
    QString error;
    QCOMPARE(doc.load(path, {}, &error), DesignDocument::LoadResult::Loaded);
    QVERIFY(!doc.removeBand(BandKind::Data, &error));
    QCOMPARE(error, QStringLiteral("报表至少要有一个带"));
    QVERIFY(doc.tpl().band(BandKind::Data).present);
  }

  void pageSetup() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rmf"));
    QVERIFY(QFile::copy(TestFiles::fixedTemplatePath(), path));
    runDesigner(path, [&](TfrmReportDesigner* frm) {
      innerDialogs = [](QDialog* d) {
        auto* ps = qobject_cast<TfrmPageSetup*>(d);
        if (!ps) return int(QDialog::Rejected);
        ps->findChild<QComboBox*>(QStringLiteral("cmbPaper"))->setCurrentIndex(6);  // 自定义
        ps->findChild<QDoubleSpinBox*>(QStringLiteral("spnPaperWidth"))->setValue(241);
        ps->findChild<QDoubleSpinBox*>(QStringLiteral("spnPaperHeight"))->setValue(140);
        ps->findChild<QComboBox*>(QStringLiteral("cmbOrientation"))->setCurrentIndex(1);
        ps->findChild<QDoubleSpinBox*>(QStringLiteral("spnMarginLeft"))->setValue(5);
        ps->findChild<QComboBox*>(QStringLiteral("cmbFontName"))->setCurrentText(QStringLiteral("黑体"));
        return int(QDialog::Accepted);
      };
      frm->pageSetup();
      const ReportTemplate& t = frm->document().tpl();
      QCOMPARE(t.page.paperSize, QSizeF(241, 140));
      QVERIFY(t.page.landscape);
      QCOMPARE(t.page.margins.left(), 5.0);
      QCOMPARE(t.defaultFont.family, QStringLiteral("黑体"));
      // Memos in the old default font follow; those with a font of their own keep it.
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memPeriod"))].font.family, QStringLiteral("黑体"));
      QCOMPARE(t.objects[t.memoIndex(QStringLiteral("memCompanyName"))].font.size, 14.0);
      QVERIFY(QString::fromUtf8(frm->document().text()).contains(QStringLiteral("Paper=241x140\nOrientation=Landscape\n")));
      // Margins wider than the paper are refused.
      innerDialogs = [](QDialog* d) {
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnMarginLeft"))->setValue(300);
        return int(QDialog::Accepted);
      };
      frm->pageSetup();
      QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("页边距超出了纸张大小"));
      QCOMPARE(t.page.margins.left(), 5.0);
      innerDialogs = nullptr;
      Dlg::queueAnswer(Dlg::Answer::No);
      trigger(frm, "actExit");
    });
  }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
