// Printing through a real print server: a private cupsd that scripts/test
// starts (scripts/test-cups) with a PostScript queue that declares 4.23 mm
// hardware margins and one whose paper defaults to Letter. A landscape
// report goes through the preview's own 打印 path to each queue; the job
// and the printer's output are read back. Without the server the test
// says so and skips.
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "buildinfo.h"
#include "platform/apppaths.h"
#include "reports/engine/fieldsizes.h"
#include "reports/engine/reporttemplate.h"
#include "reports/frmprint.h"
#include "testfiles.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace {

QString run(const QString& program, const QStringList& args, QByteArray* err = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  if (err) *err = p.readAllStandardError();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString noBlanks(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

// Page size in points of page 1 of a PDF, as pdfinfo gives it.
QSizeF pdfPageSize(const QString& path) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                                        .match(TestFiles::pdfInfo(path));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}
int pdfRotation(const QString& path) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(TestFiles::pdfInfo(path));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The box (points, PostScript coordinates) that a PostScript file draws in,
// per page, as Ghostscript's bbox device finds it.
QList<QRectF> drawnBoxes(const QString& ps) {
  QByteArray err;
  run(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=bbox"), ps},
      &err);
  QList<QRectF> boxes;
  const QRegularExpression re(QStringLiteral("%%HiResBoundingBox: ([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)"));
  for (auto it = re.globalMatch(QString::fromLatin1(err)); it.hasNext();) {
    const auto m = it.next();
    boxes << QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  }
  return boxes;
}

// The paper of a PostScript file's first page ("<</PageSize [w h]").
QSizeF psPaper(const QString& ps) {
  QFile f(ps);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString head = QString::fromLatin1(f.read(4 << 20));
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("/PageSize\\s*\\[\\s*([\\d.]+)\\s+([\\d.]+)\\s*\\]")).match(head);
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

}  // namespace

class TestPrinting : public QObject {
  Q_OBJECT

  QString m_server;
  QString m_dir;  // the server's folder: out/<queue>.ps, spool/d*
  QTemporaryDir m_tmp;

  // Waits until the queue has no job left to do.
  bool waitIdle(const QString& queue) {
    return QTest::qWaitFor(
        [&] {
          return run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("not-completed"),
                                                QStringLiteral("-o"), queue})
              .trimmed()
              .isEmpty();
        },
        60000);
  }
  // The document of the newest job the server holds.
  QString newestJobDocument() {
    QDir spool(m_dir + QStringLiteral("/spool"));
    const QStringList docs = spool.entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name);
    return docs.isEmpty() ? QString() : spool.filePath(docs.last());
  }

 private slots:
  void initTestCase() {
    m_server = qEnvironmentVariable("CARROW_TEST_CUPS_SERVER");
    m_dir = qEnvironmentVariable("CARROW_TEST_CUPS_DIR");
    if (m_server.isEmpty() || m_dir.isEmpty())
      QSKIP("no private CUPS server: scripts/test starts one with scripts/test-cups (Debian packages cups, "
            "printer-driver-cups-pdf); printing through a print server is not tested here");
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty()) QSKIP("Ghostscript (gs) is not installed");
    qputenv("CUPS_SERVER", m_server.toLocal8Bit());
    QVERIFY(m_tmp.isValid());
    AppPaths::setProgramDir(m_tmp.path());
    Dlg::setScripted(true);
  }
  void cleanupTestCase() {
    Modal::setHook({});
    Dlg::setScripted(false);
  }

  // The vehicle archive (landscape A4, its rightmost column 所属单位) printed
  // through 打印 in the preview, the dialog having switched to the chosen
  // queue with the driver's default paper in portrait (as the system dialog
  // does when a printer is chosen): the job and the output are A4 landscape
  // with every column, inside the printable area, and the job's text reads
  // back as the Chinese printed.
  void landscapeReportOnEachQueue_data() {
    QTest::addColumn<QString>("queue");
    QTest::newRow("PostScript, 4.23 mm hardware margins") << "carrow-ps";
    QTest::newRow("paper defaults to Letter") << "carrow-letter";
  }
  void landscapeReportOnEachQueue() {
    QFETCH(QString, queue);
    QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue),
             qPrintable(QPrinterInfo::availablePrinterNames().join(QLatin1Char(','))));
    const QString tpl = QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt/车辆档案表.rmf"));
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(tpl));
    const rpt::ReportTemplate& t = *frm.report().reportTemplate();
    QVERIFY(t.page.landscape);
    // Every field with its widest value, a few rows.
    QStringList fields;
    QVariantList row;
    for (const rpt::ReportObject& o : t.objects)
      for (const rpt::TextPart& part : o.parts)
        if (part.kind == rpt::TextPart::Field && !fields.contains(part.text)) {
          fields << part.text;
          row << rpt::fieldSize(part.text, part.format.isEmpty() ? o.format : part.format).widest;
        }
    frm.setData(rpt::DataSource(fields, {row, row, row}));
    frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("某某运输公司"));
    QVERIFY(frm.prepare());

    QString chosenPaper;
    Modal::setHook([&](QDialog* d) {
      auto* pd = qobject_cast<QPrintDialog*>(d);
      if (!pd) return int(QDialog::Rejected);
      QPrinter* printer = pd->printer();
      printer->setPrinterName(queue);
      const QPrinterInfo info(*printer);
      printer->setPageSize(info.defaultPageSize());
      printer->setPageOrientation(QPageLayout::Portrait);
      chosenPaper = printer->pageLayout().pageSize().key();
      return int(QDialog::Accepted);
    });
    const QString before = newestJobDocument();
    Dlg::clearShown();
    QTest::qWait(1100);  // a new job writes a newer output file
    QFile::remove(m_dir + QStringLiteral("/out/") + queue + QStringLiteral(".ps"));
    frm.printWithDialog();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QVERIFY(waitIdle(queue));
    const QString job = newestJobDocument();
    QVERIFY2(!job.isEmpty() && job != before, "no job reached the print server");
    if (queue == QLatin1String("carrow-letter")) QCOMPARE(chosenPaper, QStringLiteral("Letter"));

    // The job: A4, landscape, every column, the Chinese as printed.
    const QSizeF jobPage = pdfPageSize(job);
    const bool turned = pdfRotation(job) % 180 != 0;
    const QSizeF shown = turned ? jobPage.transposed() : jobPage;
    QVERIFY2(qAbs(shown.width() - 841.9) < 1.5 && qAbs(shown.height() - 595.3) < 1.5,
             qPrintable(QStringLiteral("%1 x %2, rotated %3").arg(jobPage.width()).arg(jobPage.height()).arg(pdfRotation(job))));
    const QString text = noBlanks(TestFiles::pdfText(job));
    QVERIFY2(text.contains(QStringLiteral("所属单位")), qPrintable(text.left(300)));
    QVERIFY2(text.contains(QStringLiteral("车辆档案表")) && text.contains(QStringLiteral("车牌号")),
             qPrintable(text.left(300)));
    for (const QChar c : text)
      QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QStringLiteral("radical %1 in the job's text").arg(c)));

    // The printer's output: A4 paper, the page's content landscape on it and
    // inside the 12 pt the printer cannot print on.
    const QString out = m_dir + QStringLiteral("/out/") + queue + QStringLiteral(".ps");
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 30000));
    const QSizeF paper = psPaper(out);
    QVERIFY2(qAbs(qMin(paper.width(), paper.height()) - 595) < 1.5 && qAbs(qMax(paper.width(), paper.height()) - 842) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(paper.width()).arg(paper.height())));
    const QList<QRectF> boxes = drawnBoxes(out);
    QVERIFY(!boxes.isEmpty());
    const QRectF printable = QRectF(QPointF(0, 0), paper).adjusted(12, 12, -12, -12);
    for (const QRectF& b : boxes) {
      QVERIFY2(printable.contains(b), qPrintable(QStringLiteral("drawn %1,%2 - %3,%4 on %5 x %6")
                                                     .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())
                                                     .arg(paper.width()).arg(paper.height())));
      // Landscape content: its long side lies along the paper's long side,
      // and it spans the 277 mm (785 pt) of the template's width.
      const bool paperWide = paper.width() > paper.height();
      QVERIFY((b.width() > b.height()) == paperWide);
      QVERIFY2(qMax(b.width(), b.height()) > 760, qPrintable(QStringLiteral("%1 x %2").arg(b.width()).arg(b.height())));
    }
  }

  // A page whose margins are narrower than the printer's: before anything
  // prints, the preview says so; 取消 prints nothing, 确定 shrinks the page
  // into the printable area.
  void marginsNarrowerThanThePrinters() {
    const QString tpl = m_tmp.filePath(QStringLiteral("窄边距.rmf"));
    QVERIFY(TestFiles::writeAll(tpl,
                                "[Page]\nPaper=A4\nOrientation=Landscape\nMargins=2,2,2,2\n[Band Data]\nHeight=8\n"
                                "Memo: 0,0,100,8 | frame=all | text=[车牌号]\nMemo: 193,0,100,8 | frame=all | align=right | text=最右一格\n"));
    for (const bool ok : {false, true}) {
      TFrmPrint frm;
      QVERIFY(frm.loadTemplate(tpl));
      frm.setData(rpt::DataSource({QStringLiteral("车牌号")}, {{QStringLiteral("粤BD12345")}}));
      QVERIFY(frm.prepare());
      Modal::setHook([&](QDialog* d) {
        auto* pd = qobject_cast<QPrintDialog*>(d);
        if (!pd) return int(QDialog::Rejected);
        pd->printer()->setPrinterName(QStringLiteral("carrow-ps"));
        return int(QDialog::Accepted);
      });
      const QString before = newestJobDocument();
      Dlg::clearShown();
      Dlg::queueAnswer(ok ? Dlg::Answer::Ok : Dlg::Answer::Cancel);
      const QString out = m_dir + QStringLiteral("/out/carrow-ps.ps");
      QFile::remove(out);
      frm.printWithDialog();
      QCOMPARE(Dlg::shownTexts().size(), 1);
      QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("页边距小于打印机“carrow-ps”")), qPrintable(Dlg::shownTexts()[0]));
      QVERIFY(waitIdle(QStringLiteral("carrow-ps")));
      if (!ok) {
        QCOMPARE(newestJobDocument(), before);
        continue;
      }
      QVERIFY(newestJobDocument() != before);
      QVERIFY(noBlanks(TestFiles::pdfText(newestJobDocument())).contains(QStringLiteral("最右一格")));
      QVERIFY(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 30000));
      const QSizeF paper = psPaper(out);
      const QRectF printable = QRectF(QPointF(0, 0), paper).adjusted(12, 12, -12, -12);
      for (const QRectF& b : drawnBoxes(out))
        QVERIFY2(printable.contains(b), qPrintable(QStringLiteral("drawn %1,%2 - %3,%4")
                                                       .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
    }
  }

  // The dialog's options reach the job with their values; an option the
  // dialog left without a value (job-billing) is not passed as a bare name,
  // which the server would keep as a yes/no switch set to yes.
  void optionsWithValuesOnly() {
    const QString tpl = m_tmp.filePath(QStringLiteral("选项.rmf"));
    QVERIFY(TestFiles::writeAll(tpl, "[Page]\nPaper=A4\nMargins=15\n[Band Data]\nHeight=8\nMemo: 0,0,100,8 | text=[车牌号]\n"));
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(tpl));
    frm.setData(rpt::DataSource({QStringLiteral("车牌号")}, {{QStringLiteral("粤BD12345")}}));
    QVERIFY(frm.prepare());
    Modal::setHook([&](QDialog* d) {
      auto* pd = qobject_cast<QPrintDialog*>(d);
      if (!pd) return int(QDialog::Rejected);
      pd->printer()->setPrinterName(QStringLiteral("carrow-ps"));
      pd->printer()->printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                                QStringList{QStringLiteral("job-billing"), QString(),
                                                            QStringLiteral("job-priority"), QStringLiteral("77")});
      return int(QDialog::Accepted);
    });
    const QString before = newestJobDocument();
    Dlg::clearShown();
    frm.printWithDialog();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QVERIFY(waitIdle(QStringLiteral("carrow-ps")));
    const QString job = newestJobDocument();
    QVERIFY2(!job.isEmpty() && job != before, "no job reached the print server");
    // The job's attributes as the server keeps them (its control file c<job>).
    // The server writes it after the job's state settles.
    QFile control(QFileInfo(job).dir().filePath(QStringLiteral("c") + QFileInfo(job).fileName().mid(1).section(QLatin1Char('-'), 0, 0)));
    QVERIFY2(QTest::qWaitFor([&] { return control.exists(); }, 60000), qPrintable(control.fileName()));
    QVERIFY2(control.open(QIODevice::ReadOnly), qPrintable(control.fileName()));
    const QByteArray attributes = control.readAll();
    QVERIFY(attributes.contains("job-priority"));
    QVERIFY(!attributes.contains("job-billing"));
  }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
