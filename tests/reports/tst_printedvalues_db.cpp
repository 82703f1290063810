// Every shipped template printed to PDF through the program's own path
// (the report form's 打印 -> preview -> PDF; the vehicle-use sheet from its
// dispatch call; the refuelling voucher and the sample report through the
// report as their forms fill it) over a database of values the layout was
// not made for: VINs of W and M, of all W, all M and all digits, plates such
// as 粤Z1234港, 新A·M9999, WJ01·2345Z and 琼B·88888挂, names of up to eleven
// characters with ·, 31-character unit names, 58-character addresses,
// remarks of 200 characters with line breaks, of 12 lines, and a long web
// address, amounts at the bound 9,999,999,999,999.99 with negative and zero
// ones, date-times with every hour, 00:00:00 and 23:59:59. Read back from
// the word boxes of each PDF: no cell is cut, no number, date or time is
// split, every total of amounts is the exact sum to the cent, no text is
// smaller than an office reads (5 pt), and the preview names nothing that
// cannot be printed. A description or remark longer than its box on the
// use sheet or the voucher goes on over continuation pages, whole and in
// order, nothing of it outside its boxes.
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "fixtures.h"
#include "operations/usesheet.h"
#include "platform/clock.h"
#include "platform/edition.h"
#include "reports/dateedits.h"
#include "reports/engine/report.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/textfit.h"
#include "reports/frmprint.h"
#include "reports/queryform.h"
#include "reports/reportforms.h"
#include "testdb.h"
#include "testfiles.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

using QueryReports::Def;

namespace {

constexpr qint64 kBound = 999999999999999LL;  // 9,999,999,999,999.99 in cents
// The amounts of each table's rows, in cents: four at the bound, a negative
// and a zero one; their sum is beyond what 15 digits hold to the cent.
const QList<qint64> kAmounts = {kBound, kBound, -1234, kBound, kBound, 0};
qint64 amountsSum() {
  qint64 s = 0;
  for (qint64 a : kAmounts) s += a;
  return s;
}

// The first two vehicles hold the records; the others are in the archive.
const QStringList kPlates = {QStringLiteral("粤Z1234港"), QStringLiteral("新A·M9999"), QStringLiteral("WJ01·2345Z"),
                             QStringLiteral("琼B·88888挂"), QStringLiteral("粤B12345")};
const QStringList kVins = {QStringLiteral("WMWMW3C55BWH12345"), QStringLiteral("MWMWMWMW9WM123456"),
                           QStringLiteral("WWWWWWWWWWWWWWWWW"), QStringLiteral("MMMMMMMMMMMMMMMMM"),
                           QStringLiteral("12345678901234567")};
const QString kUnit = QStringLiteral("中国石油化工股份有限公司广东深圳石油分公司宝安区西乡第一加油站");  // 31
const QString kAddress = QStringLiteral("广东省深圳市宝安区西乡街道固戍社区宝源路二零零六号名优工业产品展示采购中心B座十二楼一二零八室转交车队调度室王师傅收");
const QString kUrl = QStringLiteral("https://www.example-fleet-management.com.cn/vehicles/WMWM1234");

// A remark of twelve numbered lines.
QString twelveLines() {
  QStringList lines;
  for (int i = 1; i <= 12; ++i)
    lines << QStringLiteral("%1. 检查项目%2：联系13800138000/13900139000，发票12345678,23456789,34567890").arg(i, 2, 10, QLatin1Char('0')).arg(i);
  return lines.join(QLatin1Char('\n'));
}

QString remark(int i) {
  QString s = QStringLiteral("第%1条：车辆于2026-12-08 19:01:19出发，途经高速公路收费站，缴费9999999999999.99元；\n").arg(i);
  while (s.size() < 200) s += QStringLiteral("驾驶员反映左前轮胎异响，已送修理厂检查并更换刹车片，\n");
  return s.left(200);
}

const QList<QDateTime> kTimes = {QDateTime(QDate(2026, 12, 8), QTime(19, 1, 19)),
                                 QDateTime(QDate(2026, 12, 10), QTime(9, 3, 57)),
                                 QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)),
                                 QDateTime(QDate(2026, 12, 1), QTime(0, 0, 0)),
                                 QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)),
                                 QDateTime(QDate(2026, 12, 9), QTime(7, 7, 7))};

// What the words of a printed report must show.
struct Expect {
  QStringList whole;   // figures that must each be one word (groups ignored)
  QString template_;   // for messages
};

}  // namespace

class TestPrintedValues : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void cleanupTestCase() {
    Modal::setHook({});
    Edition::set(Edition::Kind::Hub);
  }
  void init() {
    Edition::set(Edition::Kind::Hub);
    QVERIFY(db_.setUp());
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    Dlg::clearShown();
    QVERIFY(Fixture::addUser({QStringLiteral("boss"), QStringLiteral("老板"), std::nullopt, QString(), 1, 1}));
    TestSession().CurUserCode = QStringLiteral("boss");
    TestSession().UseUnitName = QStringLiteral("深圳市某某交通运输集团有限公司宝安第一分公司机关车队");
    QVERIFY(seed());
    const QDir from(QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt"));
    QDir(db_.programDir()).mkpath(QStringLiteral("rpt"));
    for (const QString& file : from.entryList({QStringLiteral("*.rmf")}))
      QFile::copy(from.filePath(file), db_.programDir() + QStringLiteral("/rpt/") + file);
    last_.reset();
    Modal::setHook([this](QDialog* d) {
      if (auto* p = qobject_cast<TFrmPrint*>(d)) last_ = std::make_unique<rpt::Report>(p->report());
      return int(QDialog::Accepted);
    });
  }
  void cleanup() { db_.tearDown(); }

  // The reports of the report forms, printed through 打印.
  void reportForms_data() {
    QTest::addColumn<QString>("form");
    for (const Def& d : QueryReports::all()) QTest::newRow(qPrintable(d.templ)) << d.className;
  }
  void reportForms() {
    QFETCH(QString, form);
    const Def* def = QueryReports::byClass(form);
    QVERIFY(def);
    std::unique_ptr<QDialog> w(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(w.get());
    QVERIFY(f);
    f->show();
    // The whole year of the records.
    for (const char* start : {"rzdtpStart", "Bedt", "bedt"})
      if (TDateFilterEdit* e = f->dateEdit(QLatin1String(start))) e->setValue(QDate(2026, 1, 1));
    for (const char* end : {"rzdtpEnd", "Endt", "endt"})
      if (TDateFilterEdit* e = f->dateEdit(QLatin1String(end))) e->setValue(QDate(2026, 12, 31));
    Dlg::clearShown();
    f->ToolButton5Click();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QVERIFY2(last_, qPrintable(def->templ));
    Expect e;
    e.template_ = def->templ;
    // The tables of six records: each amount whole and the exact sum of the
    // six (four at the bound) in the total row.
    static const QStringList sixAmounts = {
        QStringLiteral("车辆加油记录表.rmf"), QStringLiteral("车辆规费记录表.rmf"),   QStringLiteral("车辆维修记录表.rmf"),
        QStringLiteral("车辆保养记录表.rmf"), QStringLiteral("车辆违章记录表.rmf"),   QStringLiteral("车辆年检记录表.rmf"),
        QStringLiteral("车辆保险记录表.rmf"), QStringLiteral("车辆费用支出明细表.rmf"), QStringLiteral("车辆收入报表.rmf"),
        QStringLiteral("车辆加油卡充值表.rmf")};
    if (sixAmounts.contains(def->templ))
      e.whole << db::money::text(kBound) << QStringLiteral("-12.34") << db::money::text(amountsSum());
    if (def->templ == QStringLiteral("车辆档案表.rmf")) {  // three vehicles at the bound, one negative, one zero
      e.whole << db::money::text(kBound) << db::money::text(4 * kBound - 1234) << kVins;
    }
    if (def->templ == QStringLiteral("车辆运行记录表.rmf"))
      e.whole << QStringLiteral("2026-12-08") << QStringLiteral("19:01:19") << QStringLiteral("09:03:57")
              << QStringLiteral("23:59:59") << QStringLiteral("00:00:00");
    if (def->templ == QStringLiteral("车辆费用统计表.rmf"))
      // Per vehicle two amounts at the bound and the negative or the zero one.
      e.whole << db::money::text(2 * kBound - 1234) << db::money::text(2 * kBound) << db::money::text(amountsSum());
    checkPdf(*last_, e);
  }

  // A list's total of nine amounts at the bound, beyond the cents a double
  // carries (89,999,999,999,999.91 reads back from a double as ...999.90).
  void listTotalBeyondADouble() {
    for (qint64 cents : {kBound, kBound, kBound, kBound, kBound, qint64(1234)})
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dMoney,dQuantity) VALUES (?,?,?,0)"),
                           {cars_.first(), dates::param(kTimes[0]), db::money::param(cents)}));
    std::unique_ptr<QDialog> w(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(w.get());
    QVERIFY(f);
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->setValue(QDate(2026, 1, 1));
    f->dateEdit(QStringLiteral("rzdtpEnd"))->setValue(QDate(2026, 12, 31));
    f->ToolButton5Click();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QVERIFY(last_);
    QCOMPARE(amountsSum() + 5 * kBound + 1234, 9 * kBound);
    checkPdf(*last_, Expect{{db::money::text(9 * kBound)}, QStringLiteral("车辆加油记录表-九笔")});
  }

  // The vehicle-use sheet of a trip, as the dispatch form prints it.
  void useSheet() {
    QVERIFY(UseSheet::print(TestSession(), trips_.first(), UseSheet::Margin::Dispatch, nullptr));
    QVERIFY(last_);
    checkPdf(*last_, Expect{{QStringLiteral("2026-12-08"), QStringLiteral("19:01")}, QStringLiteral("车辆使用登记单")});
  }

  // A trip whose description its box cannot hold even at 5 pt: the sheet
  // goes on over continuation pages, under the sheet's heading and the
  // trip's plate, with the rest of the description at the box's own size;
  // read back, the description is whole and in order, and on the first page
  // nothing of it lies outside its box (over the signature lines).
  void useSheetLongDescription_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("pages");  // at least
    QTest::newRow("18 lines") << longText(18, 0) << 2;
    QTest::newRow("12 lines") << longText(12, 0) << 2;
    QTest::newRow("150 lines") << longText(150, 0) << 3;
    QTest::newRow("3,000 characters") << longText(0, 3000) << 3;
  }
  void useSheetLongDescription() {
    QFETCH(QString, description);
    QFETCH(int, pages);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCSCB SET cCCSM=? WHERE AutoID=?"), {description, trips_.first()}));
    Dlg::clearShown();
    QVERIFY(UseSheet::print(TestSession(), trips_.first(), UseSheet::Margin::Dispatch, nullptr));
    QVERIFY(last_);
    // Nothing the preview must name: the description goes on.
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("请确认是否打印车辆使用登记单")});
    QVERIFY2(last_->pageCount() >= pages, qPrintable(QString::number(last_->pageCount())));
    const QString pdf = checkPdf(*last_, Expect{{QStringLiteral("2026-12-08"), QStringLiteral("19:01")},
                                                QStringLiteral("车辆使用登记单-长说明")});
    // The first page's box: 25..180 mm right of the 20 mm margin, 104..128 below the 10 mm one.
    checkGoesOn(pdf, description, QRectF(20 + 25, 10 + 104, 155, 24), {QStringLiteral("车辆使用登记单"), kPlates[0]},
                QStringLiteral("出车说明（续）"));
  }

  // The voucher of a refuelling with a 12-line remark: the rest on a continuation sheet.
  void refuellingVoucherLongRemark() {
    rpt::Report r;
    QVERIFY2(r.load(QStringLiteral("车辆加油记录单.rmf")), qPrintable(r.errorString()));
    const QString memo = longText(12, 0);
    fillVoucher(r, memo);
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    QVERIFY(r.document()->problems().isEmpty());
    QVERIFY(r.pageCount() >= 2);
    const QString pdf = checkPdf(r, Expect{{db::money::text(kBound)}, QStringLiteral("车辆加油记录单-长备注")});
    // A5 landscape, margins 12 and 10: the box 28..186 right, 80..98 down.
    checkGoesOn(pdf, memo, QRectF(12 + 28, 10 + 80, 158, 18), {QStringLiteral("车辆加油记录单"), kPlates[2]},
                QStringLiteral("备注（续）"));
  }

  // A value no box can show at a legible size, in a box that cannot go on
  // (an amount far wider than its cell): the preview names the field and the
  // record before anything is printed, and nothing is drawn outside the box.
  void valueThatCannotBePlaced() {
    rpt::Report r;
    QVERIFY2(r.load(QStringLiteral("车辆加油记录单.rmf")), qPrintable(r.errorString()));
    fillVoucher(r, QStringLiteral("备注"));
    const QString wide = QString(100, QLatin1Char('9')) + QStringLiteral(".99");
    QVERIFY(r.setMemoText(QStringLiteral("MJE"), wide));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    const QList<rpt::PlacementProblem> problems = r.document()->problems();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0].field, QStringLiteral("金额"));
    QVERIFY2(problems[0].record.contains(kPlates[2]), qPrintable(problems[0].record));
    const QString message = problemsMessage(problems);
    QVERIFY2(message.contains(QStringLiteral("金额")) && message.contains(kPlates[2]), qPrintable(message));
    // The preview says so when it opens.
    Dlg::clearShown();
    TFrmPrint frm;
    QVERIFY(frm.loadTemplate(QStringLiteral("车辆加油记录单.rmf")));
    fillVoucher(frm.report(), QStringLiteral("备注"));
    frm.setMemoText(QStringLiteral("MJE"), wide);
    QVERIFY(frm.prepare());
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
  }

  // The refuelling voucher, its boxes filled as the refuelling form fills them.
  void refuellingVoucher() {
    rpt::Report r;
    QVERIFY2(r.load(QStringLiteral("车辆加油记录单.rmf")), qPrintable(r.errorString()));
    const QString bound = db::money::text(kBound);
    const QList<QPair<const char*, QString>> memos = {
        {"Mcar", kPlates[1]},           {"MJYK", QStringLiteral("WMWM20264403051234567")},
        {"MYLPZ", QStringLiteral("95号车用汽油（Ⅵ）")}, {"MJYDT", QStringLiteral("2026-12-10")},
        {"MJE", bound},                 {"MDJ", QStringLiteral("9999.99")},
        {"MJBR", QStringLiteral("阿卜杜热合曼·买买提")}, {"MSL", bound},
        {"MJYLC", bound},               {"MSCJY", QStringLiteral("-12.34")},
        {"MSCXC", QStringLiteral("0")}, {"MJYZ", kUnit},
        {"MBZ", remark(1)}};
    for (const auto& m : memos) QVERIFY2(r.setMemoText(QLatin1String(m.first), m.second), m.first);
    r.setMemoText(QStringLiteral("memCompanyName"), TestSession().UseUnitName);
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    checkPdf(r, Expect{{bound, QStringLiteral("9999.99"), QStringLiteral("2026-12-10")}, QStringLiteral("车辆加油记录单")});
  }

  // The sample report with its summary band's sums.
  void sampleReport() {
    rpt::Report r;
    QVERIFY2(r.load(QStringLiteral("示例报表.rmf")), qPrintable(r.errorString()));
    QList<QVariantList> rows;
    qint64 qty = 0, money = 0;
    for (int i = 0; i < kAmounts.size(); ++i) {
      rows << QVariantList{kPlates[i % 2], kTimes[i], QStringLiteral("0号柴油（普通柴油，国Ⅵ标准）"), kAmounts[i] / 100.0,
                           9999.99, kAmounts[i] / 100.0, i == 2 ? kUrl : remark(i)};
      qty += kAmounts[i];
      money += kAmounts[i];
    }
    r.setData(rpt::DataSource(TestFiles::sampleColumns(), rows));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    checkPdf(r, Expect{{db::money::text(kBound), db::money::text(qty), db::money::text(money)}, QStringLiteral("示例报表")});
  }

 private:
  // A text of `lines` lines of ten characters (or one of `chars`
  // characters), of characters no other text of a printout has, in an
  // order that shows.
  static QString longText(int lines, int chars) {
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸"), branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    QString s;
    for (int i = 0; chars > 0 ? s.size() < chars : i < lines * 10; ++i) {
      if (chars == 0 && i > 0 && i % 10 == 0) s += QLatin1Char('\n');
      s += i % 2 ? branches[(i / 2) % 12] : stems[(i / 2) % 10];
    }
    return s;
  }
  static bool ours(QChar c) { return QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥").contains(c); }

  void fillVoucher(rpt::Report& r, const QString& memo) {
    const QString bound = db::money::text(kBound);
    const QList<QPair<const char*, QString>> memos = {
        {"Mcar", kPlates[2]},           {"MJYK", QStringLiteral("WWWWWWWWWWWWWWWWWWWW")},
        {"MYLPZ", QStringLiteral("95号车用汽油（Ⅵ）")}, {"MJYDT", QStringLiteral("2026-12-10")},
        {"MJE", bound},                 {"MDJ", QStringLiteral("9999.99")},
        {"MJBR", QStringLiteral("阿卜杜热合曼·买买提")}, {"MSL", QStringLiteral("-") + bound},
        {"MJYLC", bound},               {"MSCJY", QStringLiteral("-12.34")},
        {"MSCXC", QStringLiteral("0")}, {"MJYZ", kUnit},
        {"MBZ", memo}};
    for (const auto& m : memos) QVERIFY2(r.setMemoText(QLatin1String(m.first), m.second), m.first);
    r.setMemoText(QStringLiteral("memCompanyName"), TestSession().UseUnitName);
  }

  // Reads a printout whose text `text` goes on past its box `box` (mm on
  // page 1): on page 1 every word of it inside the box; every later page
  // under the heading (`heading` words) and `caption`; the text whole and
  // in order over the pages.
  void checkGoesOn(const QString& pdf, const QString& text, const QRectF& box, const QStringList& heading,
                   const QString& caption) {
    const double pt = 72 / 25.4;
    const QList<QList<TestFiles::PdfWord>> pages = TestFiles::pdfWords(pdf);
    QVERIFY(pages.size() >= 2);
    QString read;
    for (int pg = 0; pg < pages.size(); ++pg) {
      QList<TestFiles::PdfWord> mine;
      QString all;
      for (const TestFiles::PdfWord& w : pages[pg]) {
        all += w.text;
        bool any = false;
        for (QChar c : w.text) any = any || ours(c);
        if (any) mine << w;
      }
      if (pg == 0) {
        for (const TestFiles::PdfWord& w : std::as_const(mine))
          QVERIFY2(w.box.top() >= box.top() * pt - 0.5 && w.box.bottom() <= box.bottom() * pt + 0.5 &&
                       w.box.left() >= box.left() * pt - 0.5 && w.box.right() <= box.right() * pt + 0.5,
                   qPrintable(QStringLiteral("“%1” at %2..%3 pt, outside its box").arg(w.text).arg(w.box.top()).arg(w.box.bottom())));
      } else if (!mine.isEmpty()) {
        for (const QString& h : heading) QVERIFY2(all.contains(QString(h).remove(QLatin1Char(' '))), qPrintable(QStringLiteral("page %1: no %2").arg(pg + 1).arg(h)));
        QVERIFY2(all.contains(caption), qPrintable(QStringLiteral("page %1: no %2").arg(pg + 1).arg(caption)));
      }
      std::sort(mine.begin(), mine.end(), [](const TestFiles::PdfWord& a, const TestFiles::PdfWord& b) {
        return qAbs(a.box.top() - b.box.top()) > 1 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
      });
      for (const TestFiles::PdfWord& w : std::as_const(mine))
        for (QChar c : w.text)
          if (ours(c)) read += c;
    }
    QCOMPARE(read, QString(text).remove(QLatin1Char('\n')));
  }

  // Prints the report to PDF and reads it back; returns the file.
  QString checkPdf(rpt::Report& r, const Expect& e) {
    QString file;
    checkPdfInto(r, e, &file);
    return file;
  }
  void checkPdfInto(rpt::Report& r, const Expect& e, QString* file) {
    const QString pdf = dir_.filePath(e.template_ + QStringLiteral(".pdf"));
    *file = pdf;
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorString()));
    if (qEnvironmentVariableIsSet("CARROW_KEEP_PDF"))
      QFile::copy(pdf, QDir(qEnvironmentVariable("CARROW_KEEP_PDF")).filePath(QFileInfo(pdf).fileName()));
    // No cell cut: every page painted once more, the renderer counting.
    rpt::PageRenderer renderer(*r.document());
    QImage page(400, 300, QImage::Format_RGB32);
    page.setDotsPerMeterX(1181);
    page.setDotsPerMeterY(1181);
    QPainter painter(&page);
    for (int i = 0; i < r.pageCount(); ++i) QVERIFY(renderer.paint(painter, i));
    painter.end();
    QStringList cut;
    for (const rpt::CutCell& c : renderer.cutCells()) cut << QStringLiteral("第 %1 行：%2").arg(c.line).arg(c.text.left(40));
    QVERIFY2(renderer.cutCellCount() == 0, qPrintable(e.template_ + QStringLiteral(" 裁掉：") + cut.join(QLatin1Char('|'))));

    const QList<QList<TestFiles::PdfWord>> pages = TestFiles::pdfWords(pdf);
    QCOMPARE(pages.size(), r.pageCount());
    static const QRegularExpression partOfTime(QStringLiteral("^\\d{0,2}:\\d{0,2}(:\\d{0,2})?$"));
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d(:\\d\\d)?$"));
    static const QRegularExpression partOfDate(QStringLiteral("^\\d{4}-\\d{0,2}(-\\d{0,2})?$|^\\d{1,2}-\\d\\d$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    // A word box is as high as the font's ascent and descent: the size in
    // points is its height over theirs at one point.
    rpt::FontSpec spec;
    spec.size = 100;
    QImage at72(1, 1, QImage::Format_Mono);
    at72.setDotsPerMeterX(2835);
    at72.setDotsPerMeterY(2835);
    const QFontMetricsF fm(rpt::makeFont(spec), &at72);
    const double boxPerPoint = (fm.ascent() + fm.descent()) / 100;
    QSet<QString> words;
    double smallest = 1e9;
    QString smallestWord;
    for (const auto& onPage : pages)
      for (const TestFiles::PdfWord& w : onPage) {
        words << QString(w.text).remove(QLatin1Char(','));
        if (w.box.height() / boxPerPoint < smallest) {
          smallest = w.box.height() / boxPerPoint;
          smallestWord = w.text;
        }
        // A time or a date only whole.
        if (partOfTime.match(w.text).hasMatch())
          QVERIFY2(time.match(w.text).hasMatch(), qPrintable(e.template_ + QStringLiteral(": split time ") + w.text));
        if (partOfDate.match(w.text).hasMatch())
          QVERIFY2(date.match(w.text).hasMatch(), qPrintable(e.template_ + QStringLiteral(": split date ") + w.text));
      }
    for (const QString& figure : e.whole)
      QVERIFY2(words.contains(QString(figure).remove(QLatin1Char(','))),
               qPrintable(e.template_ + QStringLiteral(": no word ") + figure));
    // The word box is the font's height: nothing below what an office reads.
    QVERIFY2(smallest >= rpt::kShrinkFloor - 0.05,
             qPrintable(e.template_ + QStringLiteral(": %1 pt (%2)").arg(smallest).arg(smallestWord)));
    qInfo("%s: %d page(s), smallest text %.2f pt (%s)", qPrintable(e.template_), int(pages.size()), smallest,
          qPrintable(smallestWord));
  }

  bool seed() {
    using Fixture::sql;
    // Dictionaries: every category with a long name, units of 31 characters.
    for (int c = 1; c <= 20; ++c) {
      const QString cat = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
      if (!Fixture::addBase(cat, QStringLiteral("Z1"), QStringLiteral("梅赛德斯·奔驰商用车（中国）")) ||
          !Fixture::addBase(cat, QStringLiteral("Z2"), QStringLiteral("WMWM Commercial Vehicles")))
        return false;
    }
    for (int c = 1; c <= 5; ++c)
      if (!Fixture::addUnit(QStringLiteral("U%1").arg(c), kUnit, QString(), QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))))
        return false;
    const QStringList drivers = {QStringLiteral("阿卜杜热合曼·买买提"), QStringLiteral("欧阳·司马慕容")};
    for (int i = 0; i < drivers.size(); ++i) {
      const QString code = QStringLiteral("D%1").arg(i + 1);
      if (!Fixture::addDriver(code, drivers[i]) ||
          !sql(QStringLiteral("UPDATE tDriver SET cSex='男',cCardNo='44030519851231002X',dtBirthday=?,cMZ='Z1',cJG='Z1',"
                              "cDepCode='Z1',cPhone='0755-88886666-808',cEMail='abdurahman.mamati.fleet@example.com',"
                              "cJZH='WM440305198512310021',cLB='A1A2D',cFZJG=?,dtFZRQ=?,cAddress=?,cGZJL=? WHERE cCode=?"),
               {dates::param(QDateTime(QDate(1985, 12, 31), QTime(0, 0))), kUnit,
                dates::param(QDateTime(QDate(2026, 12, 1), QTime(0, 0))), kAddress, remark(i), code}))
        return false;
    }
    if (!sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cAddress) VALUES ('S1','玛依拉·艾合买提江',?)"), {kAddress}))
      return false;
    QList<qint64>& cars = cars_;
    cars.clear();
    for (int i = 0; i < kPlates.size(); ++i) {
      const qint64 id = Fixture::addCar(kPlates[i]);
      if (id < 0) return false;
      cars << id;
      if (!sql(QStringLiteral("UPDATE tCar SET cDescription=?,cPPM='Z1',cCXM='Z2',cLBM='Z1',cDriverCode='D1',dtDate=?,"
                              "cUnitCode='U1',dMoney=?,dInit=?,cDepCode='Z1',dBYJGLC=?,iDays=365,cPosition=?,dHYL=?,"
                              "cFDJ='WM20264403051234567M',cCJH=?,dZZ=?,iZW=55,cMemo=? WHERE AutoID=?"),
               {remark(i), dates::param(kTimes[i]), db::money::param(kAmounts[i]), db::money::param(kAmounts[i]),
                db::money::param(kAmounts[i]), kAddress, db::money::param(999999), kVins[i],
                db::money::param(kAmounts[i]), i == 0 ? kUrl : i == 2 ? twelveLines() : remark(i), id}))
        return false;
    }
    // Six records in each daily table, alternately for each vehicle.
    for (int i = 0; i < kAmounts.size(); ++i) {
      const qint64 car = cars[i % 2];
      const QVariant at = dates::param(kTimes[i]);
      const QVariant m = db::money::param(kAmounts[i]);
      const QString memo = i == 2 ? kUrl : i == 4 ? twelveLines() : remark(i);
      const bool ok =
          sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,"
                             "dSCXC,dSCYL,dSCYH,Cardid,CardJe,CardYe,cMemo) VALUES (?,?,'Z1',?,?,?,'S1','U1',?,?,?,?,?,0,?,?,?)"),
              {car, at, m, db::money::param(999999), m, m, m, m, m, db::money::param(999999), m, m, memo}) &&
          sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cSXYY,cHandler,cDWBH,dtYJDate,dtQCDate,cWXLB,cWXXM,cSYCL,"
                             "dMoney,cMemo) VALUES (?,?,?,'S1','U2',?,?,'Z1',?,?,?,?)"),
              {car, at, remark(i), at, at, remark(i + 1), remark(i + 2), m, memo}) &&
          sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo) "
                             "VALUES (?,?,'Z1',?,?,?,'S1','U2',?)"),
              {car, at, remark(i), m, m, memo}) &&
          sql(QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,cAddress,cLB,iKF,dMoney,cMemo) "
                             "VALUES (?,?,'D1',?,'Z1',12,?,?)"),
              {car, at, kAddress, m, memo}) &&
          sql(QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,cNJZH,cDWBH,cHandler,dMoney,dtNext,cMemo) "
                             "VALUES (?,?,'WM20264403051234567M','U3','S1',?,?,?)"),
              {car, at, m, at, memo}) &&
          sql(QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,cBDH,cDWBH,cLB,cBXXM,dMoney,cHandler,dtCBDate,cMemo) "
                             "VALUES (?,?,'PDAA202644030512345678','U4','Z1',?,?,'S1',?,?)"),
              {car, at, remark(i), m, at, memo}) &&
          sql(QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,cJFFS,iJFZQ,cMemo) "
                             "VALUES (?,?,'Z1',?,'S1','U5','Z1',12,?)"),
              {car, at, m, memo}) &&
          sql(QStringLiteral("INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,cHandler,JBDT,cDWBH,Driver,DriverSR,cMemo) "
                             "VALUES (?,?,'Z1',?,'S1',?,'U5','D2',?,?)"),
              {car, at, m, at, m, memo}) &&
          sql(QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID,cHandler,cDWBH) VALUES (0,?,'Z1',?,?,'S1','U1')"),
              {at, m, car}) &&
          sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cCCYY,cCCSM,cMDD,dCCLC,dtYJHCDate,"
                             "cDCode,dtSCDate,dSCLC,cTFWZ,cMemo) VALUES (?,?,'D1',?,?,?,?,?,?,?,'Z1',?,?,?,?)"),
              {car, at, QStringLiteral("玛依拉·艾合买提江"), remark(i).left(60), remark(i + 1), remark(i + 2), kAddress,
               db::money::param(i * 100000), at, dates::param(kTimes[(i + 1) % kTimes.size()]),
               db::money::param(i * 100000 + 99999), kAddress, memo});
      if (!ok) return false;
    }
    if (!sql(QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES ('WMWM20264403051234567',?,'S1',?,?,?,?)"),
             {dates::param(kTimes[0]), kUnit, db::money::param(kBound), db::money::param(kBound), remark(9)}))
      return false;
    QSqlQuery card(Db());
    if (!card.exec(QStringLiteral("SELECT ID FROM tCard")) || !card.next()) return false;
    for (int i = 0; i < kAmounts.size(); ++i)
      if (!sql(QStringLiteral("INSERT INTO tCardCZ (Card,dt,JBR,JE,YE,Remark) VALUES (?,?,'S1',?,?,?)"),
               {card.value(0), dates::param(kTimes[i]), db::money::param(kAmounts[i]), db::money::param(kAmounts[i]),
                i == 2 ? kUrl : remark(i)}))
        return false;
    QSqlQuery trip(Db());
    if (!trip.exec(QStringLiteral("SELECT AutoID FROM tCSCB ORDER BY AutoID"))) return false;
    trips_.clear();
    while (trip.next()) trips_ << trip.value(0).toLongLong();
    return !trips_.isEmpty();
  }

  TestDb db_;
  QTemporaryDir dir_;
  std::unique_ptr<rpt::Report> last_;
  QList<qint64> trips_;
  QList<qint64> cars_;
};

QTEST_MAIN(TestPrintedValues)
#include "tst_printedvalues_db.moc"
