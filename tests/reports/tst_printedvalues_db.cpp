// Every shipped template printed to PDF through the program's own path
// (the report form's 打印 -> preview -> PDF; the vehicle-use sheet from its
// dispatch call; the refuelling voucher and the sample report through the
// report as their forms fill it) over a database of values the layout was
// not made for: VINs of W and M, plates such as 粤Z1234港 and 新A·M9999,
// names of up to eleven characters with ·, 31-character unit names,
// 58-character addresses, remarks of 200 characters with line breaks and a
// long web address, amounts at the bound 9,999,999,999,999.99 with negative
// and zero ones, date-times with every hour. Read back from the word boxes
// of each PDF: no cell is cut, no number, date or time is split, every
// total of amounts is the exact sum to the cent, and no text is smaller
// than the least size a box may shrink to.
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

const QStringList kPlates = {QStringLiteral("粤Z1234港"), QStringLiteral("新A·M9999")};
const QStringList kVins = {QStringLiteral("WMWMW3C55BWH12345"), QStringLiteral("MWMWMWMW9WM123456")};
const QString kUnit = QStringLiteral("中国石油化工股份有限公司广东深圳石油分公司宝安区西乡第一加油站");  // 31
const QString kAddress = QStringLiteral("广东省深圳市宝安区西乡街道固戍社区宝源路二零零六号名优工业产品展示采购中心B座十二楼一二零八室转交车队调度室王师傅收");
const QString kUrl = QStringLiteral("https://www.example-fleet-management.com.cn/vehicles/WMWM1234");

QString remark(int i) {
  QString s = QStringLiteral("第%1条：车辆于2026-12-08 19:01:19出发，途经高速公路收费站，缴费9999999999999.99元；\n").arg(i);
  while (s.size() < 200) s += QStringLiteral("驾驶员反映左前轮胎异响，已送修理厂检查并更换刹车片，\n");
  return s.left(200);
}

const QList<QDateTime> kTimes = {QDateTime(QDate(2026, 12, 8), QTime(19, 1, 19)),
                                 QDateTime(QDate(2026, 12, 10), QTime(9, 3, 57)),
                                 QDateTime(QDate(2026, 12, 11), QTime(23, 58, 58)),
                                 QDateTime(QDate(2026, 12, 1), QTime(0, 0, 1)),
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
    if (def->templ == QLatin1String("车辆档案表.rmf"))  // two vehicles at the bound
      e.whole << db::money::text(kBound) << db::money::text(2 * kBound);
    if (def->templ == QLatin1String("车辆运行记录表.rmf"))
      e.whole << QStringLiteral("2026-12-08") << QStringLiteral("19:01:19") << QStringLiteral("09:03:57");
    if (def->templ == QLatin1String("车辆费用统计表.rmf"))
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
  // Prints the report to PDF and reads it back.
  void checkPdf(rpt::Report& r, const Expect& e) {
    const QString pdf = dir_.filePath(e.template_ + QStringLiteral(".pdf"));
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
    // The word box is the font's height: nothing below the least a box shrinks to.
    QVERIFY2(smallest >= rpt::kShrinkLeast - 0.05,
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
                db::money::param(kAmounts[i]), i == 0 ? kUrl : remark(i), id}))
        return false;
    }
    // Six records in each daily table, alternately for each vehicle.
    for (int i = 0; i < kAmounts.size(); ++i) {
      const qint64 car = cars[i % 2];
      const QVariant at = dates::param(kTimes[i]);
      const QVariant m = db::money::param(kAmounts[i]);
      const QString memo = i == 2 ? kUrl : remark(i);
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
