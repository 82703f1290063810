// The report engine: template reading and its error messages, value
// formats, the layout into pages, the row sources, and PDF output read back
// with pdftotext.
#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "buildinfo.h"
#include "platform/apppaths.h"
#include "platform/clock.h"
#include "reports/engine/fieldsizes.h"
#include "reports/engine/listlayout.h"
#include "reports/engine/report.h"
#include "reports/engine/reportlayout.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/reporttemplate.h"
#include "reports/engine/rowsource.h"
#include "reports/engine/textfit.h"
#include "reports/engine/valueformat.h"
#include "testfiles.h"

using namespace rpt;

namespace {
using TestFiles::pdfInfo;
using TestFiles::sampleColumns;
using TestFiles::fixedTemplatePath;

// Text of a PDF, pages separated by form feeds; empty when pdftotext fails.
QString pdfText(const QString& path) { return TestFiles::pdfText(path, TestFiles::ExitCode::MustBeZero); }

// Geometry that is easy to count: A5 (148 x 210), margins 10 -> body from
// y=10 to y=200. Page 1: title 20 + column header 10 -> rows from y=40; other
// pages from y=20. Footer 10 -> rows end at y=190. Data rows are 10 high:
// 15 rows on page 1, 17 on the others. The summary is 15 high.
const char kPagingTemplate[] =
    "[Page]\n"
    "Paper=A5\n"
    "Margins=10\n"
    "[Band Title]\n"
    "Height=20\n"
    "Memo memTitle: 0,0,128,10 | align=center | text=标题 首行=[plate]\n"
    "[Band ColumnHeader]\n"
    "Height=10\n"
    "Memo memHead: 0,0,128,10 | text=本页首行 [plate]\n"
    "[Band Data]\n"
    "Height=10\n"
    "Memo memRow: 0,0,20,10 | text=[LINE#]\n"
    "Memo memPlate: 20,0,40,10 | text=[plate]\n"
    "Memo memMoney: 60,0,40,10 | format=0.00 | text=[money]\n"
    "[Band Summary]\n"
    "Height=15\n"
    "Memo memSum: 0,0,128,15 | text=合计 [SUM(money):0.00] 共 [COUNT] 行 末行 [plate]\n"
    "[Band PageFooter]\n"
    "Height=10\n"
    "Memo memFoot: 0,0,128,10 | text=第 [PAGE#]/[TOTALPAGES] 页 本页末行 [plate]\n";

std::shared_ptr<RowSource> pagingRows(int n) {
  QList<QVariantList> rows;
  rows.reserve(n);
  for (int i = 1; i <= n; ++i) rows.append({QStringLiteral("P%1").arg(i), i * 1.5});
  return std::make_shared<TableSource>(QStringList{QStringLiteral("plate"), QStringLiteral("money")}, rows);
}

// Texts of the items of one memo on one page, page markers filled in.
QStringList memoTexts(const ReportDocument& doc, int page, const QString& memo) {
  QStringList out;
  const int idx = doc.tpl->memoIndex(memo);
  for (const DrawItem& it : doc.page(page)->items)
    if (it.object == idx) out << doc.itemText(it, page);
  return out;
}

// The rows of pagingRows, telling how many were read and how often the
// source went back to the start.
class CountingSource : public RowSource {
 public:
  explicit CountingSource(int n) : n_(n) {}
  QStringList columnNames() const override { return {QStringLiteral("plate"), QStringLiteral("money")}; }
  bool rewind() override {
    if (row_ >= 0) ++rewinds;
    row_ = -1;
    return !readOnce || rewinds == 0;
  }
  bool canReadAgain() const override { return !readOnce; }
  bool next() override {
    if (row_ >= n_) return false;
    ++row_;
    if (row_ < n_) ++read_;
    return row_ < n_;
  }
  QVariant value(int column) const override {
    if (row_ < 0 || row_ >= n_) return {};
    return column == 0 ? QVariant(QStringLiteral("P%1").arg(row_ + 1)) : QVariant((row_ + 1) * 1.5);
  }
  qint64 readRows() const { return read_; }
  bool readOnce = false;
  int rewinds = 0;

 private:
  int n_;
  int row_ = -1;
  qint64 read_ = 0;
};

// Problems with a PDF's cross-reference table, which readers repair
// without a word: every object it lists must start where it says.
QString xrefProblems(const QByteArray& pdf) {
  const qsizetype sx = pdf.lastIndexOf("startxref");
  if (sx < 0) return QStringLiteral("no startxref");
  const qint64 xref = pdf.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong();
  if (!pdf.mid(xref, 4).startsWith("xref")) return QStringLiteral("startxref does not point at the table");
  const qsizetype l2 = pdf.indexOf('\n', xref) + 1;
  const qsizetype l3 = pdf.indexOf('\n', l2) + 1;
  const int count = pdf.mid(l2, l3 - l2).trimmed().split(' ').value(1).toInt();
  for (int n = 1; n < count; ++n) {
    const QByteArray entry = pdf.mid(l3 + qsizetype(n) * 20, 20);
    if (entry.size() != 20 || entry[17] != 'n') return QStringLiteral("entry %1 is not in use").arg(n);
    const qint64 at = entry.left(10).toLongLong();
    if (!pdf.mid(at, 24).startsWith(QByteArray::number(n) + " 0 obj"))
      return QStringLiteral("object %1 is not at %2").arg(n).arg(at);
  }
  return {};
}

// A row of sample data for the sample template.
QVariantList sampleRow(int i) {
  return {QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')), QDate(2024, 1, 1).addDays(i % 60),
          i % 3 == 0 ? QStringLiteral("0号柴油") : QStringLiteral("92号汽油"), 20.0 + (i % 7), 7.85,
          (20.0 + (i % 7)) * 7.85, i % 10 == 0 ? QStringLiteral("长途") : QString()};
}


// A value a field may well hold that no template was laid out for: Latin
// capitals, long Latin dictionary names, names of 25 and remarks of 50
// characters, the greatest amounts. `variant` picks the second of two.
QVariant hardValue(const QString& field, const QString& format, int variant) {
  const FieldSize size = fieldSize(field, format);
  const QString longName = QStringLiteral("中国石化销售股份有限公司广东深圳宝安西乡一号加油站");  // 25
  const QString freeText =
      QStringLiteral("广东省深圳市南山区粤海街道科技南十二路二十八号康佳研发大厦十五楼A座1508室转交司机王先生本人亲收");  // 50
  switch (size.kind) {
    case FieldKind::Vin: return variant ? QStringLiteral("LZWADAGA5GB123456") : QStringLiteral("WMWZC3C55BWH12345");
    case FieldKind::LongNumber: return QStringLiteral("PDAA202444030512345678");  // 22
    case FieldKind::Plate: return variant ? QStringLiteral("WJ粤12345") : QStringLiteral("粤BDF1234学");
    case FieldKind::Number: return 9999999.99;
    case FieldKind::Person: return QStringLiteral("欧阳司马慕容");
    case FieldKind::Email: return QStringLiteral("zhangsan.wangwu.lisi@gmail.com");
    case FieldKind::Phone: return QStringLiteral("0755-88886666-8080");
    case FieldKind::LicenceClass: return QStringLiteral("A1A2B1B2");
    case FieldKind::FreeText: return freeText;
    case FieldKind::Word:
      if (field.contains(QStringLiteral("站")) || field.contains(QStringLiteral("单位")) ||
          field.contains(QStringLiteral("公司")) || field.contains(QStringLiteral("保险")))
        return longName;
      return variant ? QStringLiteral("DFH4250A1牵引车") : QStringLiteral("Volkswagen Commercial Vehicles");
    default: return size.widest;
  }
}

// The words of a PDF, page by page, with their boxes in points.
struct PdfWord {
  QRectF box;
  QString text;
};
QList<QList<PdfWord>> pdfWords(const QString& path) {
  const QString html = TestFiles::programOutput(
      QStringLiteral("/usr/bin/pdftotext"),
      {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")},
      TestFiles::ExitCode::MustBeZero);
  QList<QList<PdfWord>> pages;
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  for (const QString& page : html.split(QStringLiteral("<page ")).mid(1)) {
    QList<PdfWord> words;
    auto it = word.globalMatch(page);
    while (it.hasNext()) {
      const auto m = it.next();
      QString text = m.captured(5);
      text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
          .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
      words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                    text});
    }
    pages.append(words);
  }
  return pages;
}
// The text of the words whose middle lies in the box, line by line, without blanks.
QString textIn(const QList<PdfWord>& words, const QRectF& box) {
  QList<PdfWord> in;
  for (const PdfWord& w : words)
    if (box.contains(w.box.center())) in.append(w);
  std::sort(in.begin(), in.end(), [](const PdfWord& a, const PdfWord& b) {
    if (qAbs(a.box.center().y() - b.box.center().y()) > 1.0) return a.box.center().y() < b.box.center().y();
    return a.box.x() < b.box.x();
  });
  QString s;
  for (const PdfWord& w : in) s += w.text;
  return s.remove(QRegularExpression(QStringLiteral("\\s")));
}
}  // namespace

class TestReportEngine : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;

  bool parseText(const QByteArray& text, ReportTemplate* t, QString* error) {
    return t->parse(text, QStringLiteral("测试.rmf"), error);
  }

  bool prepareFrom(Report& r, const QByteArray& text, const QString& name, DataSource data) {
    const QString path = m_dir.filePath(name);
    if (!TestFiles::writeAll(path, text, TestFiles::Dirs::Create)) return false;
    if (!r.load(path)) return false;
    r.setData(std::move(data));
    return r.prepare();
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    AppPaths::setProgramDir(m_dir.path());
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 15)));
  }
  void cleanupTestCase() {
    AppPaths::setProgramDir(QString());
    Clock::set(QDateTime());
  }

  // ---- template reading ----------------------------------------------

  void pageSetup_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<QRectF>("content");
    QTest::newRow("defaults") << "" << QSizeF(210, 297) << QRectF(10, 10, 190, 277);
    QTest::newRow("A4 landscape") << "Paper=A4\nOrientation=Landscape\n" << QSizeF(297, 210) << QRectF(10, 10, 277, 190);
    QTest::newRow("A5, one margin") << "Paper=a5\nMargins=5\n" << QSizeF(148, 210) << QRectF(5, 5, 138, 200);
    QTest::newRow("custom, four margins") << "Paper=241x140\nMargins=10,8,6,4\n" << QSizeF(241, 140)
                                          << QRectF(10, 8, 225, 128);
    QTest::newRow("custom landscape") << "Paper=100X200\nOrientation=横向\n" << QSizeF(200, 100)
                                      << QRectF(10, 10, 180, 80);
  }
  void pageSetup() {
    QFETCH(QString, lines);
    QFETCH(QSizeF, pageSize);
    QFETCH(QRectF, content);
    ReportTemplate t;
    QString err;
    QVERIFY2(parseText(("[Page]\n" + lines + "[Band Data]\nHeight=5\n").toUtf8(), &t, &err), qPrintable(err));
    QCOMPARE(t.page.pageSize(), pageSize);
    QCOMPARE(t.page.contentRect(), content);
    // The paper handed to printers and PDF has the same size and orientation.
    const QPageLayout pl = pageLayout(t.page);
    QVERIFY(qAbs(pl.fullRect(QPageLayout::Millimeter).width() - pageSize.width()) < 0.5);
    QVERIFY(qAbs(pl.fullRect(QPageLayout::Millimeter).height() - pageSize.height()) < 0.5);
  }

  void objectsAndAttributes() {
    const QByteArray text =
        "\xEF\xBB\xBF# comment\r\n"
        "[Page]\r\n"
        "Font=黑体,10\r\n"
        "; another comment\r\n"
        "[Band Title]\r\n"
        "Height=20.5\r\n"
        "Memo memCompanyName: 0,0,190,8 | font=宋体,14,bold | align=center | text=\r\n"
        "Memo memA: 1,2,3.5,4 | font=,12,italic,underline | align=right,bottom | frame=left,bottom | linewidth=0.5 "
        "| color=#FF0000 | fill=#eeeeee | wrap=yes | format=#,##0.00 | text=a|b\\nc [[x] \\\\ [dMoney]  \r\n"
        "Line: 0,19,190,19 | linewidth=0.3\r\n"
        "Rect box: 5,5,10,10 | fill=yellow\r\n"
        "Picture logo: 0,0,20,10 | file=logo.png | stretch=yes\r\n"
        "[Band page header]\r\n"
        "Height=5\r\n"
        "memo plain: 0,0,10,5 | frame=all\r\n";
    ReportTemplate t;
    QString err;
    QVERIFY2(parseText(text, &t, &err), qPrintable(err));
    QVERIFY(t.band(BandKind::Title).present);
    QCOMPARE(t.band(BandKind::Title).height, 20.5);
    QCOMPARE(t.band(BandKind::Title).objects.size(), 5);
    QVERIFY(t.band(BandKind::PageHeader).present);
    QVERIFY(!t.band(BandKind::Data).present);

    QVERIFY(t.hasMemo(QStringLiteral("MEMCOMPANYNAME")));
    QVERIFY(!t.hasMemo(QStringLiteral("box")));  // a rectangle, not a memo
    QVERIFY(!t.hasMemo(QStringLiteral("memMissing")));

    const ReportObject& company = t.objects[t.memoIndex(QStringLiteral("memCompanyName"))];
    QCOMPARE(company.line, 7);
    QCOMPARE(company.font.family, QStringLiteral("宋体"));
    QCOMPARE(company.font.size, 14.0);
    QVERIFY(company.font.bold);
    QCOMPARE(company.align, Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(company.text.isEmpty());

    const ReportObject& a = t.objects[t.memoIndex(QStringLiteral("memA"))];
    QCOMPARE(a.rect, QRectF(1, 2, 3.5, 4));
    QCOMPARE(a.font.family, QStringLiteral("黑体"));  // from the page's default font
    QCOMPARE(a.font.size, 12.0);
    QVERIFY(a.font.italic && a.font.underline && !a.font.bold);
    QCOMPARE(a.align, Qt::AlignRight | Qt::AlignBottom);
    QCOMPARE(a.frame, FrameLeft | FrameBottom);
    QCOMPARE(a.penWidth, 0.5);
    QCOMPARE(a.color, QColor(255, 0, 0));
    QCOMPARE(a.fill, QColor(0xee, 0xee, 0xee));
    QVERIFY(a.wrap);
    QCOMPARE(a.format, QStringLiteral("#,##0.00"));
    QCOMPARE(a.text, QStringLiteral("a|b\nc [[x] \\ [dMoney]"));

    const ReportObject& line = t.objects[t.band(BandKind::Title).objects[2]];
    QCOMPARE(line.kind, ReportObject::Line);
    QCOMPARE(line.rect.topLeft(), QPointF(0, 19));
    QCOMPARE(line.rect.bottomRight(), QPointF(190, 19));
    const ReportObject& pic = t.objects[t.band(BandKind::Title).objects[4]];
    QCOMPARE(pic.kind, ReportObject::Picture);
    QCOMPARE(pic.file, QStringLiteral("logo.png"));
    QVERIFY(pic.stretch);

    const ReportObject& plain = t.objects[t.memoIndex(QStringLiteral("plain"))];
    QCOMPARE(plain.frame, int(FrameAll));
    QCOMPARE(plain.font.family, QStringLiteral("黑体"));
    QCOMPARE(plain.font.size, 10.0);
    QCOMPARE(plain.band, int(BandKind::PageHeader));
  }

  void memoText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts");  // kind:text@format, '|' between parts
    QTest::newRow("literal") << "车辆加油记录单" << "L:车辆加油记录单";
    QTest::newRow("field between text") << "合计：[dMoney] 元" << "L:合计：|F:dMoney|L: 元";
    QTest::newRow("field with format") << "[dDate:yyyy-MM-dd hh:mm]" << "F:dDate@yyyy-MM-dd hh:mm";
    QTest::newRow("spaces inside") << "[ 车牌号 ]" << "F:车牌号";
    QTest::newRow("doubled bracket") << "[[不是字段]" << "L:[不是字段]";
    QTest::newRow("page refs") << "[page#]/[TotalPages]" << "P|L:/|T";
    QTest::newRow("date and time") << "[DATE][time:hh:mm]" << "D|H@hh:mm";
    QTest::newRow("line number") << "[LINE#]." << "N|L:.";
    QTest::newRow("aggregates") << "[SUM(dMoney):0.00][avg( dQty )][Min(a)][MAX(b)][COUNT][count(c)]"
                                << "S:dMoney@0.00|A:dQty|m:a|M:b|C|C:c";
    QTest::newRow("lone closing bracket") << "a]b" << "L:a]b";
  }
  void memoText() {
    QFETCH(QString, text);
    QFETCH(QString, parts);
    QList<TextPart> got;
    QString err;
    QVERIFY2(parseMemoText(text, &got, &err), qPrintable(err));
    static const char* codes[] = {"L", "F", "P", "T", "D", "H", "N", "S", "A", "m", "M", "C"};
    QStringList desc;
    for (const TextPart& p : got) {
      QString d = QLatin1String(codes[p.kind]);
      if (!p.text.isEmpty()) d += QLatin1Char(':') + p.text;
      if (!p.format.isEmpty()) d += QLatin1Char('@') + p.format;
      desc << d;
    }
    QCOMPARE(desc.join(QLatin1Char('|')), parts);
  }

  // Every broken template names the file and the line, and says what is wrong.
  void parseErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says");
    const QByteArray head = "[Page]\nPaper=A4\n[Band Data]\nHeight=6\n";  // lines 1-4
    QTest::newRow("memo geometry incomplete") << head + "Memo m1: 0,0,30 | text=[a]\n" << 5 << "左,上,宽,高";
    QTest::newRow("memo geometry not numbers") << head + "Memo m1: a,b,c,d | text=x\n" << 5 << "左,上,宽,高";
    QTest::newRow("line geometry") << head + "Line: 0,0,1\n" << 5 << "x1,y1,x2,y2";
    QTest::newRow("negative size") << head + "Rect: 0,0,-1,5\n" << 5 << "负数";
    QTest::newRow("object without colon") << head + "Memo m1 0,0,1,1 | text=x\n" << 5 << "缺少“:”";
    QTest::newRow("space in name") << head + "Memo my memo: 0,0,1,1\n" << 5 << "空格";
    QTest::newRow("unknown band") << head + "\n[Band Detail]\nHeight=5\n" << 6 << "未知的带类型“Detail”";
    QTest::newRow("band without type") << QByteArray("[Band]\nHeight=5\n") << 1 << "缺少带类型";
    QTest::newRow("unknown section") << QByteArray("[Pages]\n") << 1 << "未知的节";
    QTest::newRow("unclosed section") << QByteArray("[Page\n") << 1 << "缺少“]”";
    QTest::newRow("duplicate band") << head + "[Band data]\nHeight=6\n" << 5 << "重复";
    QTest::newRow("duplicate page") << head + "[Page]\n" << 5 << "重复";
    QTest::newRow("duplicate name") << head + "Memo m1: 0,0,1,1\nLine m1: 0,0,1,1\n" << 6 << "“m1”重复（第 5 行";
    QTest::newRow("unknown attribute") << head + "Memo m1: 0,0,1,1 | colour=red | text=x\n" << 5 << "未知的属性“colour”";
    QTest::newRow("attribute of another kind") << head + "Line: 0,0,1,1 | font=宋体\n" << 5 << "不能使用属性“font”";
    QTest::newRow("attribute without value") << head + "Memo m1: 0,0,1,1 | bold | text=x\n" << 5 << "属性=值";
    QTest::newRow("bad align") << head + "Memo: 0,0,1,1 | align=middle,centre\n" << 5 << "centre";
    QTest::newRow("bad frame") << head + "Memo: 0,0,1,1 | frame=outer\n" << 5 << "outer";
    QTest::newRow("bad font style") << head + "Memo: 0,0,1,1 | font=宋体,9,heavy\n" << 5 << "heavy";
    QTest::newRow("bad font size") << head + "Memo: 0,0,1,1 | font=宋体,0\n" << 5 << "字号";
    QTest::newRow("bad color") << head + "Rect: 0,0,1,1 | fill=#12\n" << 5 << "颜色";
    QTest::newRow("bad line width") << head + "Line: 0,0,1,1 | linewidth=thick\n" << 5 << "线宽";
    QTest::newRow("bad wrap") << head + "Memo: 0,0,1,1 | wrap=maybe\n" << 5 << "wrap";
    QTest::newRow("picture without file") << head + "Picture: 0,0,1,1\n" << 5 << "file=";
    QTest::newRow("unclosed reference") << head + "Memo: 0,0,1,1 | text=金额 [dMoney\n" << 5 << "缺少“]”";
    QTest::newRow("empty reference") << head + "Memo: 0,0,1,1 | text=[ ]\n" << 5 << "没有字段名";
    QTest::newRow("aggregate without field") << QByteArray("[Band Summary]\nHeight=5\nMemo: 0,0,1,1 | text=[SUM()]\n")
                                             << 3 << "没有字段名";
    QTest::newRow("aggregate unclosed") << QByteArray("[Band Summary]\nHeight=5\nMemo: 0,0,1,1 | text=[SUM(a]\n")
                                        << 3 << "右括号";
    QTest::newRow("aggregate outside summary") << head + "Memo: 0,0,1,1 | text=[SUM(dMoney)]\n" << 5 << "Summary";
    QTest::newRow("count outside summary") << head + "Memo: 0,0,1,1 | text=[COUNT]\n" << 5 << "Summary";
    QTest::newRow("unknown page key") << QByteArray("[Page]\nPaper=A4\nZoom=2\n") << 3 << "Zoom";
    QTest::newRow("bad paper") << QByteArray("[Page]\nPaper=A9\n") << 2 << "A9";
    QTest::newRow("bad orientation") << QByteArray("[Page]\nOrientation=Sideways\n") << 2 << "Sideways";
    QTest::newRow("bad margins") << QByteArray("[Page]\nMargins=1,2\n") << 2 << "页边距";
    QTest::newRow("margins larger than paper") << QByteArray("[Page]\nPaper=A5\nMargins=80\n[Band Data]\nHeight=5\n")
                                               << 3 << "超出";
    QTest::newRow("setting before any section") << QByteArray("# x\nHeight=5\n") << 2 << "[Page]";
    QTest::newRow("object before any band") << QByteArray("[Page]\nMemo m: 0,0,1,1\n") << 2 << "带";
    QTest::newRow("unknown band key") << head + "Width=5\n" << 5 << "Width";
    QTest::newRow("bad height") << QByteArray("[Band Data]\nHeight=-2\n") << 2 << "高度";
    // Numbers that are no lengths: not finite, or negative where a length must not be.
    QTest::newRow("nan band height") << QByteArray("[Band Data]\nHeight=nan\n") << 2 << "nan";
    QTest::newRow("infinite band height") << QByteArray("[Band Data]\nHeight=inf\n") << 2 << "inf";
    QTest::newRow("nan margins") << QByteArray("[Page]\nMargins=nan\n") << 2 << "页边距";
    QTest::newRow("one nan margin") << QByteArray("[Page]\nPaper=A4\nMargins=10,nan,10,10\n") << 3 << "页边距";
    QTest::newRow("infinite margin") << QByteArray("[Page]\nMargins=10,10,-inf,10\n") << 2 << "页边距";
    QTest::newRow("negative margin") << QByteArray("[Page]\nMargins=10,-5,10,10\n") << 2 << "负数";
    QTest::newRow("nan paper width") << QByteArray("[Page]\nPaper=nanx200\n") << 2 << "纸张";
    QTest::newRow("infinite paper height") << QByteArray("[Page]\nPaper=200xinf\n") << 2 << "纸张";
    QTest::newRow("negative paper") << QByteArray("[Page]\nPaper=-210x297\n") << 2 << "纸张";
    QTest::newRow("nan memo position") << head + "Memo: nan,0,10,5 | text=x\n" << 5 << "左,上,宽,高";
    QTest::newRow("infinite memo width") << head + "Memo: 0,0,inf,5 | text=x\n" << 5 << "左,上,宽,高";
    QTest::newRow("nan line end") << head + "Line: 0,0,nan,0\n" << 5 << "x1,y1,x2,y2";
    QTest::newRow("nan font size") << head + "Memo: 0,0,1,1 | font=宋体,nan\n" << 5 << "字号";
    QTest::newRow("nan line width") << head + "Line: 0,0,1,1 | linewidth=nan\n" << 5 << "线宽";
    QTest::newRow("band without height") << QByteArray("[Page]\n\n[Band Title]\nMemo: 0,0,1,1\n") << 3 << "Height";
    QTest::newRow("gibberish line") << head + "this is not a setting\n" << 5 << "无法识别";
    QTest::newRow("not UTF-8") << head + "Memo: 0,0,1,1 | text=\xB3\xB5\xC1\xBE\n" << 5 << "UTF-8";
  }
  void parseErrors() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, says);
    const QString path = m_dir.filePath(QStringLiteral("坏模板.rmf"));
    QVERIFY(TestFiles::writeAll(path, text, TestFiles::Dirs::Create));
    ReportTemplate t;
    QString err;
    QVERIFY(!t.load(path, &err));
    QVERIFY2(err.contains(QStringLiteral("坏模板.rmf")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(err));
    QVERIFY2(err.contains(says), qPrintable(err));
  }

  // The example in docs/report-format.md is a working template.
  void documentedExample() {
    QFile doc(QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("docs/report-format.md")));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString md = QString::fromUtf8(doc.readAll());
    const int begin = md.indexOf(QStringLiteral("```\n"));
    const int end = md.indexOf(QStringLiteral("```"), begin + 4);
    QVERIFY(begin >= 0 && end > begin);
    Report r;
    QVERIFY2(prepareFrom(r, md.mid(begin + 4, end - begin - 4).toUtf8(), QStringLiteral("文档示例.rmf"),
                         DataSource({QStringLiteral("车牌号"), QStringLiteral("dMoney")},
                                    {{QStringLiteral("京A1"), 12.5}, {QStringLiteral("京A2"), 1000}})),
             qPrintable(r.errorString()));
    QCOMPARE(r.pageCount(), 1);
    QVERIFY(r.hasMemo(QStringLiteral("memCompanyName")));
    QCOMPARE(memoTexts(*r.document(), 0, QStringLiteral("m2")), (QStringList{QStringLiteral("12.50"), QStringLiteral("1000.00")}));
  }

  // The shipped templates print the columns that hold a day as the day
  // alone (a stored date carries 00:00:00, which a narrow cell cuts off).
  void shippedTemplatesPrintDaysWithoutTime() {
    const QDir dir(QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt")));
    const QStringList files = dir.entryList({QStringLiteral("*.rmf")});
    QVERIFY(!files.isEmpty());
    const auto isDay = [](const QString& column) {
      return column.endsWith(QStringLiteral("日期")) || column == QStringLiteral("有效期限") ||
             column == QStringLiteral("生日") || column == QStringLiteral("最近年审");
    };
    // A column named for a time of day prints the time as well.
    const auto isTime = [](const QString& column) { return column.endsWith(QStringLiteral("时间")); };
    QStringList unformatted;
    for (const QString& file : files) {
      ReportTemplate t;
      QString error;
      QVERIFY2(t.load(dir.filePath(file), &error), qPrintable(error));
      for (int i : t.band(BandKind::Data).objects) {
        const ReportObject& o = t.objects.at(i);
        if (o.kind != ReportObject::Memo) continue;
        for (const TextPart& part : o.parts) {
          if (part.kind != TextPart::Field) continue;
          const QString format = part.format.isEmpty() ? o.format : part.format;
          const bool showsTime = format.contains(QLatin1Char('h')) || format.contains(QLatin1Char('H'));
          if ((isDay(part.text) && (!isDateTimeFormat(format) || showsTime)) ||
              (isTime(part.text) && !(isDateTimeFormat(format) && showsTime)))
            unformatted << file + QStringLiteral(": [") + part.text + QLatin1Char(']');
        }
      }
    }
    QVERIFY2(unformatted.isEmpty(), qPrintable(unformatted.join(QStringLiteral(", "))));
  }

  // Every template in rpt/ (those added later too) printed with the widest
  // value each field realistically holds (fieldsizes.h; the first column of
  // a list without a summary band also holds the total row's count; a box
  // the program fills by name, the widest value of the caption left of it)
  // shows every cell whole: no text is cut off, and nothing lies outside the
  // page's margins. The same with values the templates were not laid out
  // for (Latin VINs, long Latin names, 25-character station names, 50
  // characters of address): rows grow, boxes of a form shrink their text,
  // and each memo's text is read back whole from its own box in the PDF.
  void shippedTemplatesCutNoCell_data() {
    QTest::addColumn<bool>("hard");
    QTest::newRow("widest values laid out for") << false;
    QTest::newRow("values not laid out for") << true;
  }
  void shippedTemplatesCutNoCell() {
    QFETCH(bool, hard);
    const QDir dir(QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt")));
    const QStringList files = dir.entryList({QStringLiteral("*.rmf")});
    QVERIFY(!files.isEmpty());
    QStringList faults;
    for (const QString& file : files) {
      Report r;
      QVERIFY2(r.load(dir.filePath(file)), qPrintable(r.errorString()));
      const ReportTemplate& t = *r.reportTemplate();
      auto valueOf = [&](const QString& field, const QString& format, int variant) {
        return hard ? hardValue(field, format, variant) : fieldSize(field, format).widest;
      };
      // The fields the template refers to, with the display format they are shown in.
      QStringList fields;
      QList<QVariant> values;
      QList<QVariant> others;  // a second row, with the other hard values
      QString firstColumn;
      double firstX = 1e9;
      for (const ReportObject& o : t.objects) {
        if (o.kind != ReportObject::Memo) continue;
        for (const TextPart& part : o.parts) {
          const bool refers = part.kind == TextPart::Field ||
                              ((part.kind == TextPart::Sum || part.kind == TextPart::Avg || part.kind == TextPart::Min ||
                                part.kind == TextPart::Max || part.kind == TextPart::Count) &&
                               !part.text.isEmpty());
          if (!refers || fields.contains(part.text, Qt::CaseInsensitive)) continue;
          fields << part.text;
          const QString format = part.format.isEmpty() ? o.format : part.format;
          values << valueOf(part.text, format, 0);
          others << valueOf(part.text, format, 1);
        }
        // A list without a summary band gets its totals as a last data row.
        if (o.band == int(BandKind::Data) && !t.band(BandKind::Summary).present && o.parts.size() == 1 && o.parts[0].kind == TextPart::Field &&
            o.rect.x() < firstX) {
          firstX = o.rect.x();
          firstColumn = o.parts[0].text;
        }
      }
      // A last row with the total row's count in the first column and no
      // amounts: a summary's sum then stays the widest amount.
      QVariantList totalRow = values;
      for (QVariant& v : totalRow)
        if (v.typeId() == QMetaType::Double) v = 0.0;
      if (!firstColumn.isEmpty()) totalRow[fields.indexOf(firstColumn)] = widestTotalText();
      const QString company = hard ? QStringLiteral("深圳市某某交通运输集团有限公司宝安第一分公司机关车队")
                                   : QStringLiteral("某某市交通运输集团有限公司第一分公司车队");
      if (r.hasMemo(QStringLiteral("memCompanyName"))) r.setMemoText(QStringLiteral("memCompanyName"), company);
      // A voucher's boxes that the program fills by name: each gets the widest
      // value of the caption printed just left of it ("车 牌 号" | Mcar).
      for (const ReportObject& o : t.objects) {
        if (o.kind != ReportObject::Memo || o.name.isEmpty() || !o.text.isEmpty() ||
            o.name.compare(QStringLiteral("memCompanyName"), Qt::CaseInsensitive) == 0)
          continue;
        for (const ReportObject& label : t.objects) {
          if (label.kind != ReportObject::Memo || label.band != o.band || label.text.isEmpty() ||
              qAbs(label.rect.right() - o.rect.left()) > 0.05 || qAbs(label.rect.top() - o.rect.top()) > 0.05)
            continue;
          const QString caption = QString(label.text).remove(QRegularExpression(QStringLiteral("[\\s：:]")));
          const QString format = o.format.isEmpty() ? listFormat(caption) : o.format;
          r.setMemoText(o.name, formatValue(valueOf(caption, format, 0), format));
          break;
        }
      }
      QList<QVariantList> rows{values};
      if (hard) rows << QVariantList(others);
      rows << totalRow;
      r.setData(DataSource(fields, rows));
      QVERIFY2(r.prepare(), qPrintable(file + QStringLiteral(": ") + r.errorString()));

      const QRectF content = t.page.contentRect();
      for (const ReportObject& o : t.objects) {
        const Band& band = t.bands[size_t(o.band)];
        const QRectF box = o.kind == ReportObject::Line ? QRectF(o.rect.topLeft(), o.rect.bottomRight()).normalized()
                                                         : o.rect;
        if (box.left() < -0.01 || box.top() < -0.01 || box.right() > content.width() + 0.01 ||
            box.bottom() > band.height + 0.01)
          faults << t.lineMessage(o.line, QStringLiteral("超出页边距或所在的带"));
      }
      QBuffer pdf;
      QVERIFY(pdf.open(QIODevice::WriteOnly));
      QPdfWriter writer(&pdf);
      writer.setResolution(600);
      writer.setPageLayout(pageLayout(t.page));
      PageRenderer renderer(*r.document());
      QPainter p(&writer);
      for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0) writer.newPage();
        QVERIFY(renderer.paint(p, i));
      }
      p.end();
      for (const CutCell& cut : renderer.cutCells())
        faults << t.lineMessage(cut.line, QStringLiteral("“%1”需要 %2 x %3 毫米，框内只有 %4 x %5 毫米")
                                              .arg(cut.text)
                                              .arg(cut.need.width(), 0, 'f', 1)
                                              .arg(cut.need.height(), 0, 'f', 1)
                                              .arg(cut.room.width(), 0, 'f', 1)
                                              .arg(cut.room.height(), 0, 'f', 1));
      if (!hard) continue;
      // Read back from the PDF: each memo's box holds its whole text, and
      // the file has the pages the footer counts.
      const QString path = m_dir.filePath(QStringLiteral("hard-") + file + QStringLiteral(".pdf"));
      QVERIFY2(r.exportPdf(path), qPrintable(r.errorString()));
      if (qEnvironmentVariableIsSet("CARROW_KEEP_PDF"))  // to look at the pages
        QFile::copy(path, QDir(qEnvironmentVariable("CARROW_KEEP_PDF")).filePath(QFileInfo(path).fileName()));
      const QString info = pdfInfo(path);
      const int pages = r.pageCount();
      QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(file + info));
      const QList<QList<PdfWord>> words = pdfWords(path);
      QCOMPARE(words.size(), pages);
      const ReportDocument& doc = *r.document();
      // The first memo of the data band that shows a field: one per row.
      int rowMemo = -1;
      for (int i : t.band(BandKind::Data).objects)
        for (const TextPart& part : t.objects[i].parts)
          if (rowMemo < 0 && t.objects[i].kind == ReportObject::Memo && part.kind == TextPart::Field) rowMemo = i;
      int rowsSeen = 0;
      for (int pg = 0; pg < pages; ++pg) {
        for (const DrawItem& it : doc.page(pg)->items) {
          const ReportObject& o = t.objects[it.object];
          if (o.kind != ReportObject::Memo) continue;
          if (it.object == rowMemo) ++rowsSeen;
          const QString want = doc.itemText(it, pg).remove(QRegularExpression(QStringLiteral("\\s")));
          if (want.isEmpty()) continue;
          const QRectF box = doc.itemRect(it);
          const QRectF pt(box.x() * 72 / 25.4, box.y() * 72 / 25.4, box.width() * 72 / 25.4, box.height() * 72 / 25.4);
          const QString got = textIn(words[pg], pt);
          if (!got.contains(want))
            faults << t.lineMessage(o.line, QStringLiteral("第 %1 页：框中应为“%2”，读出“%3”").arg(pg + 1).arg(want, got));
        }
      }
      if (rowMemo >= 0) QCOMPARE(rowsSeen, int(rows.size()));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // The renderer reports the cells it cuts, and only those: a data cell
  // grows its row or shrinks its text rather than lose any; a box outside
  // the data band that cannot hold its text even at the smallest size is cut.
  void cutCellsReported() {
    Report r;
    QVERIFY(prepareFrom(r,
                        "[Page]\nPaper=A5\nMargins=10\n[Band Title]\nHeight=10\n"
                        "Memo: 0,0,4,3 | text=[a]\nMemo: 10,0,40,6 | text=[a]\nMemo: 50,0,30,6 | text=[a]\n"
                        "[Band Data]\nHeight=12\n"
                        "Memo: 0,0,12,6 | text=[a]\nMemo: 12,0,40,6 | text=[a]\n"
                        "Memo: 52,0,20,12 | wrap=yes | text=[b]\nMemo: 72,0,20,6 | wrap=yes | text=[b]\n",
                        QStringLiteral("裁切.rmf"),
                        DataSource({QStringLiteral("a"), QStringLiteral("b")},
                                   {{QStringLiteral("44030519851231002X"), QStringLiteral("一二三四五六七八九十")}})));
    QImage img(600, 800, QImage::Format_RGB32);
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    PageRenderer renderer(*r.document());
    QPainter p(&img);
    QVERIFY(renderer.paint(p, 0));
    p.end();
    QList<int> lines;
    for (const CutCell& c : renderer.cutCells()) lines << c.line;
    // The 4 x 3 mm box cannot hold the ID number at any size; the 30 mm box
    // holds it a little smaller.
    QCOMPARE(lines, (QList<int>{6}));
    QCOMPARE(renderer.cutCellCount(), 1);
    QCOMPARE(renderer.cutCells().first().text, QStringLiteral("44030519851231002X"));
    QVERIFY(renderer.cutCells().first().need.height() > renderer.cutCells().first().room.height());
    // The data row grew for the lines of the 12 mm box (the ID number broken
    // inside the word, 6 mm below it kept) and of the wrapped boxes: the
    // boxes above the band's bottom by what they need, the box that reaches
    // it to the row's bottom.
    const auto page = r.document()->page(0);
    QList<QRectF> boxes;
    for (const DrawItem& it : page->items)
      if (r.reportTemplate()->objects[it.object].band == int(BandKind::Data)) boxes << r.document()->itemRect(it);
    QCOMPARE(boxes.size(), 4);
    QVERIFY2(boxes[0].height() > 6, qPrintable(QString::number(boxes[0].height())));
    QVERIFY(boxes[3].height() > 6);
    const double rowBottom = qMax(boxes[0].bottom(), boxes[3].bottom()) + 6;
    QVERIFY(qAbs(boxes[2].bottom() - rowBottom) < 1e-4);
    QVERIFY(boxes[1].height() == 6);  // one line: as it was
  }

  // A figure wider than its data cell even at the legible size (an amount
  // at the bound in a column laid out for ordinary ones): drawn at 5 pt,
  // broken over lines inside its cell (never smaller, never outside it),
  // its row grown for the lines, and named before printing: the column's
  // caption, the row's number and key, its page and value. Values that fit
  // at 5 pt shrink and are named nowhere.
  void figureTooWideForItsColumn() {
    const QByteArray tpl =
        "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n"
        "[Band ColumnHeader]\nHeight=6\nMemo: 0,0,30,6 | frame=all | text=车牌号\n"
        "Memo: 30,0,12,6 | frame=all | text=金额\nMemo: 42,0,30,6 | frame=all | text=备注\n"
        "[Band Data]\nHeight=6\nMemo plate: 0,0,30,6 | frame=all | text=[plate]\n"
        "Memo money: 30,0,12,6 | frame=all | align=right | format=#,##0.00 | text=[money]\n"
        "Memo note: 42,0,30,6 | frame=all | wrap=yes | text=[note]\n"
        "[Band PageFooter]\nHeight=6\nMemo: 0,0,60,6 | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页\n";
    const QString bound = QStringLiteral("9,999,999,999,999.99");
    QList<QVariantList> rows;
    for (int i = 1; i <= 60; ++i) rows.append({QStringLiteral("粤B%1").arg(10000 + i), 12.5 * i, QStringLiteral("加油")});
    rows[1][1] = 999999.99;             // wider than the cell at 9 pt, not at 5 pt: smaller, on one line
    rows[40][1] = 9999999999999.99;     // wider even at 5 pt, on page 2
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("金额列.rmf"), DataSource({"plate", "money", "note"}, rows)),
             qPrintable(r.errorString()));
    const auto doc = r.document();
    const int money = doc->tpl->memoIndex(QStringLiteral("money"));
    // Named before anything prints: once, with its page and its record.
    const QList<PlacementProblem> problems = doc->problems();
    QCOMPARE(problems.size(), 1);
    const PlacementProblem& p = problems.first();
    QCOMPARE(p.field, QStringLiteral("金额"));
    QCOMPARE(p.record, QStringLiteral("第 41 行 车牌号 粤B10041"));
    QCOMPARE(p.text, bound);
    QVERIFY(p.whole && p.broken);
    QCOMPARE(p.object, money);
    // The page it is on, and its cell there, grown for its lines.
    QRectF cell;
    int onPage = -1;
    for (int pg = 0; pg < doc->pageCount() && onPage < 0; ++pg)
      for (const DrawItem& it : doc->page(pg)->items)
        if (it.object == money && it.text == bound) {
          cell = doc->itemRect(it);
          onPage = pg;
        }
    QCOMPARE(onPage, p.page);
    QVERIFY2(onPage > 0, "on a page after the first");
    QVERIFY2(cell.height() > 6, qPrintable(QString::number(cell.height())));
    TextMeasure m(*doc->tpl);
    const TextFit fit = m.fit(money, bound, cell.width(), cell.height(), true);
    QVERIFY(fit.figureBroken && fit.fits && !fit.small);
    QCOMPARE(fit.scale * 9, kShrinkFloor);
    QVERIFY2(fit.lines.size() > 1, qPrintable(fit.lines.join(QLatin1Char('|'))));
    QCOMPARE(fit.lines.join(QString()), bound);
    // Read back from the PDF: the amount whole in its cell, every word of
    // it inside the cell and at 5 pt at least (a word box is as high as
    // the font's ascent and descent).
    const QString path = m_dir.filePath(QStringLiteral("金额列.pdf"));
    QVERIFY2(r.exportPdf(path), qPrintable(r.errorString()));
    const auto pages = TestFiles::pdfWords(path);
    QCOMPARE(pages.size(), doc->pageCount());
    const double pt = 72 / 25.4;
    const QRectF box(cell.x() * pt, cell.y() * pt, cell.width() * pt, cell.height() * pt);
    FontSpec spec;
    spec.size = 100;
    QImage at72(1, 1, QImage::Format_Mono);
    at72.setDotsPerMeterX(2835);
    at72.setDotsPerMeterY(2835);
    const QFontMetricsF fm(makeFont(spec), &at72);
    const double boxPerPoint = (fm.ascent() + fm.descent()) / 100;
    QString read;
    for (const TestFiles::PdfWord& w : pages[onPage]) {
      if (!w.text.contains(QLatin1String("999"))) continue;
      QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box), qPrintable(w.text + QStringLiteral(" outside its cell")));
      QVERIFY2(w.box.height() / boxPerPoint >= kShrinkFloor - 0.05,
               qPrintable(QStringLiteral("%1 at %2 pt").arg(w.text).arg(w.box.height() / boxPerPoint)));
      read += w.text;
    }
    QCOMPARE(read, bound);
    // The amount that fits at 5 pt: one line, its row the band's height.
    for (const DrawItem& it : doc->page(0)->items)
      if (it.object == money && it.text == QStringLiteral("999,999.99")) QCOMPARE(doc->itemRect(it).height(), 6.0);
  }

  // A row taller than a page whose text holds a figure broken at 5 pt: its
  // parts over the pages are drawn as the layout measured them, nothing cut.
  void figureBrokenInARowTallerThanAPage() {
    QString note = QStringLiteral("缴费9,999,999,999,999.99元");
    for (int i = 0; i < 120; ++i) note += QStringLiteral("\n第%1行").arg(i);
    Report r;
    QVERIFY(prepareFrom(r,
                        "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n[Band Data]\nHeight=6\n"
                        "Memo plate: 0,0,20,6 | frame=all | text=[plate]\n"
                        "Memo note: 20,0,12,6 | frame=all | wrap=yes | text=[note]\n",
                        QStringLiteral("长行数字.rmf"), DataSource({"plate", "note"}, {{QStringLiteral("粤B12345"), note}})));
    const auto doc = r.document();
    QVERIFY(doc->pageCount() > 1);
    QCOMPARE(doc->problems().size(), 1);
    QImage img(600, 800, QImage::Format_RGB32);
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    PageRenderer renderer(*doc);
    QPainter p(&img);
    for (int i = 0; i < doc->pageCount(); ++i) QVERIFY(renderer.paint(p, i));
    p.end();
    QStringList cut;
    for (const CutCell& c : renderer.cutCells()) cut << c.text.left(30);
    QVERIFY2(renderer.cutCellCount() == 0, qPrintable(cut.join(QLatin1Char('|'))));
  }

  // Rows that grow: rows of one line and rows of several lines on pages;
  // a row that does not fit moves to the next page, the page count follows.
  void rowsThatGrow_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("every");  // every n-th row has four lines
    QTest::newRow("one line each") << 40 << 0;
    QTest::newRow("every third tall") << 40 << 3;
    QTest::newRow("every row tall") << 25 << 1;
    QTest::newRow("one tall row among many") << 60 << 37;
  }
  void rowsThatGrow() {
    QFETCH(int, rows);
    QFETCH(int, every);
    // A5: rows from y=40 (page 1) or 20 to y=190; rows at least 10 high.
    const QByteArray tpl =
        "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n"
        "[Band Title]\nHeight=20\nMemo: 0,0,128,10 | text=标题\n"
        "[Band ColumnHeader]\nHeight=10\nMemo: 0,0,128,10 | text=列\n"
        "[Band Data]\nHeight=10\n"
        "Memo no: 0,0,15,10 | frame=all | text=[LINE#]\n"
        "Memo text: 15,0,60,10 | frame=all | wrap=yes | text=[plate]\n"
        "Line under: 0,10,128,10\n"
        "Line rule: 100,0,100,10\n"
        "[Band PageFooter]\nHeight=10\nMemo foot: 0,0,128,10 | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页\n";
    QList<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
      data.append({every > 0 && i % every == 0 ? QStringLiteral("第一行\n第二行\n第三行\n第四行") : QStringLiteral("一行"),
                   double(i)});
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("增高.rmf"),
                         DataSource({QStringLiteral("plate"), QStringLiteral("money")}, data)),
             qPrintable(r.errorString()));
    // A row of four lines: the font's line height four times and half a
    // millimetre above and below.
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(23622);
    device.setDotsPerMeterY(23622);
    FontSpec spec;
    spec.size = 9;
    const double lineMm = QFontMetricsF(makeFont(spec), &device).height() * 25.4 / 600;
    const double tall = 4 * lineMm + 1;
    QVERIFY(tall > 10);
    // Where each row should go.
    int pages = 1;
    double y = 40, lastY = 0;
    int lastPage = 0;
    for (int i = 1; i <= rows; ++i) {
      const double h = every > 0 && i % every == 0 ? tall : 10;
      if (y + h > 190 + 1e-6) {
        ++pages;
        y = 20;
      }
      lastY = y;
      lastPage = pages - 1;
      y += h;
    }
    const ReportDocument& doc = *r.document();
    QCOMPARE(doc.pageCount(), pages);
    const int no = doc.tpl->memoIndex(QStringLiteral("no"));
    const int text = doc.tpl->memoIndex(QStringLiteral("text"));
    int seen = 0;
    double at = -1;
    for (int pg = 0; pg < pages; ++pg) {
      QCOMPARE(memoTexts(doc, pg, QStringLiteral("foot")), QStringList{QStringLiteral("第 %1 页 / 共 %2 页").arg(pg + 1).arg(pages)});
      double rowTop = -1, rowH = 0;
      for (const DrawItem& it : doc.page(pg)->items) {
        const QRectF box = doc.itemRect(it);
        if (it.object == no) {
          ++seen;
          QCOMPARE(doc.itemText(it, pg), QString::number(seen));
          rowTop = box.top();
          rowH = box.height();
          const double want = every > 0 && seen % every == 0 ? tall : 10;
          QVERIFY2(qAbs(rowH - want) < 1e-3, qPrintable(QStringLiteral("row %1: %2").arg(seen).arg(rowH)));
          if (seen == rows) {
            at = box.top();
            QCOMPARE(pg, lastPage);
          }
        } else if (it.object == text) {
          // Every cell of the row as high as the row, its frame aligned.
          QCOMPARE(box.top(), rowTop);
          QCOMPARE(box.height(), rowH);
        } else if (doc.tpl->objects[it.object].kind == ReportObject::Line && box.left() == box.right()) {
          // The rule between the cells runs from the row's top to its bottom.
          QVERIFY2(qAbs(box.top() - rowTop) < 1e-3 && qAbs(box.bottom() - (rowTop + rowH)) < 1e-3,
                   qPrintable(QStringLiteral("row %1: rule %2..%3, row %4..%5")
                                  .arg(seen).arg(box.top()).arg(box.bottom()).arg(rowTop).arg(rowTop + rowH)));
        } else if (doc.tpl->objects[it.object].kind == ReportObject::Line) {
          QVERIFY2(qAbs(box.top() - (rowTop + rowH)) < 1e-3, "the line under the row moves with its bottom");
        }
      }
    }
    QCOMPARE(seen, rows);
    QVERIFY2(qAbs(at - lastY) < 1e-3, qPrintable(QStringLiteral("%1 != %2").arg(at).arg(lastY)));
  }

  // A row taller than a page goes on over the next pages: its cells carry
  // on line by line where they stopped, at the top of each page's part, the
  // headings repeated; nothing is cut, nothing drawn outside the body, and
  // the page count agrees. Laid out in order and again from the count's
  // page starts, the pages are the same.
  void rowTallerThanAPage_data() {
    QTest::addColumn<int>("before");  // rows of one line before the tall one
    QTest::addColumn<int>("lines");   // lines of the tall cell
    QTest::addColumn<int>("others");  // lines of the second tall cell
    QTest::addColumn<int>("after");   // rows of one line after it
    QTest::newRow("first row, a little over a page") << 0 << 45 << 3 << 2;
    QTest::newRow("after rows, three pages tall") << 4 << 100 << 60 << 25;
    QTest::newRow("second cell the taller") << 13 << 20 << 90 << 0;
  }
  void rowTallerThanAPage() {
    QFETCH(int, before);
    QFETCH(int, lines);
    QFETCH(int, others);
    QFETCH(int, after);
    // A5: rows from y=40 (page 1) or 20 to y=190; rows at least 10 high.
    const QByteArray tpl =
        "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n"
        "[Band Title]\nHeight=20\nMemo: 0,0,128,10 | text=标题\n"
        "[Band ColumnHeader]\nHeight=10\nMemo head: 0,0,128,10 | text=列标题\n"
        "[Band Data]\nHeight=10\n"
        "Memo no: 0,0,15,10 | frame=all | align=center | text=[LINE#]\n"
        "Memo text: 15,0,50,10 | frame=all | wrap=yes | align=center | text=[note]\n"
        "Memo other: 65,0,40,10 | frame=all | wrap=yes | align=right,bottom | text=[other]\n"
        "Line under: 0,10,128,10\n"
        "Line rule: 110,0,110,10\n"
        "[Band PageFooter]\nHeight=10\nMemo foot: 0,0,128,10 | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页\n";
    QStringList noteLines, otherLines;
    for (int i = 1; i <= lines; ++i) noteLines << QStringLiteral("甲%1行").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 1; i <= others; ++i) otherLines << QStringLiteral("乙%1").arg(i, 3, 10, QLatin1Char('0'));
    QList<QVariantList> data;
    for (int i = 0; i < before; ++i) data.append({QStringLiteral("前"), QString()});
    data.append({noteLines.join(QLatin1Char('\n')), otherLines.join(QLatin1Char('\n'))});
    for (int i = 0; i < after; ++i) data.append({QStringLiteral("后"), QString()});
    const DataSource source({QStringLiteral("note"), QStringLiteral("other")}, data);
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("长行.rmf"), source), qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();

    // Where the rows should go: a line is the font's line height; a cell
    // keeps half a millimetre above and below its lines.
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(23622);
    device.setDotsPerMeterY(23622);
    FontSpec spec;
    spec.size = 9;
    const double lineMm = QFontMetricsF(makeFont(spec), &device).height() * 25.4 / 600;
    QVERIFY(qMax(lines, others) * lineMm + 1 > 170);  // taller than any page's body
    struct Part {
      int page;
      double top, height;
      int notes, others;  // lines of each cell in this part
    };
    QList<Part> parts;  // of the tall row
    int pages = 1;
    double y = 40;
    auto shortRow = [&] {
      if (y + 10 > 190 + 1e-6) {
        ++pages;
        y = 20;
      }
      y += 10;
    };
    for (int i = 0; i < before; ++i) shortRow();
    for (int noteAt = 0, otherAt = 0; noteAt < lines || otherAt < others;) {
      if (!parts.isEmpty()) {
        ++pages;
        y = 20;
      }
      const int fit = int(std::floor((190 - y - 1 + 1e-6) / lineMm));
      const int n = qMin(fit, lines - noteAt), o = qMin(fit, others - otherAt);
      noteAt += n;
      otherAt += o;
      const bool last = noteAt == lines && otherAt == others;
      const double h = last ? qMax(10.0, qMax(n, o) * lineMm + 1) : 190 - y;
      parts.append({pages - 1, y, h, n, o});
      y += h;
    }
    for (int i = 0; i < after; ++i) shortRow();
    QVERIFY(parts.size() >= 2);
    QCOMPARE(doc.pageCount(), pages);

    const int no = doc.tpl->memoIndex(QStringLiteral("no"));
    const int text = doc.tpl->memoIndex(QStringLiteral("text"));
    const int other = doc.tpl->memoIndex(QStringLiteral("other"));
    QStringList notesSeen, othersSeen;
    int rowsNumbered = 0, keysRepeated = 0;
    for (int pg = 0; pg < pages; ++pg) {
      QCOMPARE(memoTexts(doc, pg, QStringLiteral("foot")), QStringList{QStringLiteral("第 %1 页 / 共 %2 页").arg(pg + 1).arg(pages)});
      QCOMPARE(memoTexts(doc, pg, QStringLiteral("head")), QStringList{QStringLiteral("列标题")});
      const double bodyTop = pg == 0 ? 40 : 20;
      double rowTop = -1, rowBottom = -1;
      for (const DrawItem& it : doc.page(pg)->items) {
        const ReportObject& o = doc.tpl->objects[it.object];
        if (o.band != int(BandKind::Data)) continue;
        const QRectF box = doc.itemRect(it);
        const QRectF span = o.kind == ReportObject::Line ? QRectF(box.topLeft(), box.bottomRight()).normalized() : box;
        // Nothing of a row outside the page's body.
        QVERIFY2(span.top() >= bodyTop - 1e-3 && span.bottom() <= 190 + 1e-3,
                 qPrintable(QStringLiteral("page %1: %2..%3").arg(pg + 1).arg(span.top()).arg(span.bottom())));
        if (it.object == no) {
          rowTop = box.top();
          rowBottom = box.bottom();
          // The row's number again where the tall row goes on: its key.
          if (!it.text.isEmpty() && it.text == QString::number(rowsNumbered) && qAbs(box.top() - bodyTop) < 1e-3)
            ++keysRepeated;
          else if (!it.text.isEmpty())
            QCOMPARE(it.text, QString::number(++rowsNumbered));
        } else if (it.object == text || it.object == other) {
          if (!it.text.isEmpty()) (it.object == text ? notesSeen : othersSeen) << it.text.split(QLatin1Char('\n'));
          QCOMPARE(box.top(), rowTop);
          QCOMPARE(box.bottom(), rowBottom);
        } else if (box.left() == box.right()) {
          QVERIFY2(qAbs(span.top() - rowTop) < 1e-3 && qAbs(span.bottom() - rowBottom) < 1e-3,
                   qPrintable(QStringLiteral("page %1: rule %2..%3, row %4..%5")
                                  .arg(pg + 1).arg(span.top()).arg(span.bottom()).arg(rowTop).arg(rowBottom)));
        } else {
          QVERIFY2(qAbs(span.top() - rowBottom) < 1e-3, "the line under the row moves with its bottom");
        }
      }
      // The tall row's part on this page: where it should be, as high as it should be.
      for (const Part& part : std::as_const(parts)) {
        if (part.page != pg) continue;
        bool found = false;
        for (const DrawItem& it : doc.page(pg)->items) {
          if (it.object != text) continue;
          const QRectF box = doc.itemRect(it);
          if (qAbs(box.top() - part.top) > 1e-3) continue;
          found = true;
          QVERIFY2(qAbs(box.height() - part.height) < 1e-3,
                   qPrintable(QStringLiteral("page %1: %2 high, not %3").arg(pg + 1).arg(box.height()).arg(part.height)));
          QCOMPARE(it.text.isEmpty() ? 0 : int(it.text.split(QLatin1Char('\n')).size()), part.notes);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("page %1: no part at %2").arg(pg + 1).arg(part.top)));
      }
    }
    QCOMPARE(rowsNumbered, int(data.size()));
    QCOMPARE(keysRepeated, int(parts.size()) - 1);
    QCOMPARE(notesSeen, QStringList(before, QStringLiteral("前")) + noteLines + QStringList(after, QStringLiteral("后")));
    QCOMPARE(othersSeen, otherLines);

    // Laid out again from where the count found each page starts (the
    // count first, then the pages from the last): the same pages.
    Report again;
    QVERIFY(prepareFrom(again, tpl, QStringLiteral("长行.rmf"), source));
    QCOMPARE(again.pageCount(), pages);
    for (int pg = pages - 1; pg >= 0; --pg) {
      const auto a = doc.page(pg), b = again.document()->page(pg);
      QVERIFY(a && b);
      QCOMPARE(b->items.size(), a->items.size());
      for (int i = 0; i < a->items.size(); ++i) {
        QCOMPARE(b->items[i].object, a->items[i].object);
        QCOMPARE(again.document()->itemText(b->items[i], pg), doc.itemText(a->items[i], pg));
        QCOMPARE(again.document()->itemRect(b->items[i]), doc.itemRect(a->items[i]));
      }
      QCOMPARE(b->firstRow, a->firstRow);
      QCOMPARE(b->endRow, a->endRow);
    }
    QVERIFY(!again.document()->dataChanged());

    // Painted: no cell cut; read back, every line once, in order, inside
    // the body, each page's part starting at its top.
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    {
      QPdfWriter writer(&buffer);
      writer.setResolution(600);
      writer.setPageLayout(pageLayout(doc.tpl->page));
      PageRenderer renderer(doc);
      QPainter p(&writer);
      for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        QVERIFY(renderer.paint(p, i));
      }
      p.end();
      QCOMPARE(renderer.cutCellCount(), 0);
    }
    const QString path = m_dir.filePath(QStringLiteral("长行.pdf"));
    QVERIFY2(r.exportPdf(path), qPrintable(r.errorString()));
    const QList<QList<PdfWord>> words = pdfWords(path);
    QCOMPARE(words.size(), pages);
    const double pt = 72 / 25.4;
    QStringList notesRead, othersRead;
    for (int pg = 0; pg < pages; ++pg) {
      QList<PdfWord> tall;
      for (const PdfWord& w : words[pg])
        if (w.text.contains(QRegularExpression(QStringLiteral("[甲乙]")))) tall << w;
      std::sort(tall.begin(), tall.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
      const double bodyTop = pg == 0 ? 40 : 20;
      for (const PdfWord& w : std::as_const(tall)) {
        QVERIFY2(w.box.top() >= bodyTop * pt - 0.5 && w.box.bottom() <= 190 * pt + 0.5,
                 qPrintable(QStringLiteral("page %1: “%2” at %3..%4 pt").arg(pg + 1).arg(w.text).arg(w.box.top()).arg(w.box.bottom())));
        (w.text.startsWith(QStringLiteral("甲")) ? notesRead : othersRead) << w.text;
      }
      for (const Part& part : std::as_const(parts)) {
        if (part.page != pg || part.notes == 0) continue;
        // The part's first line right under the top of its box.
        bool atTop = false;
        for (const PdfWord& w : std::as_const(tall))
          if (w.text.startsWith(QStringLiteral("甲")) && qAbs(w.box.top() - part.top * pt) < (0.5 + lineMm) * pt)
            atTop = true;
        QVERIFY2(atTop, qPrintable(QStringLiteral("page %1: the cell does not go on at the top").arg(pg + 1)));
      }
    }
    QCOMPARE(notesRead, noteLines);
    QCOMPARE(othersRead, otherLines);
  }

  // The trip list with a trip whose description runs to 900 characters,
  // over three pages: read back from the PDF, the description is whole, in
  // order and inside the pages' bodies, and the footers count the pages.
  void longTripDescription() {
    Report r;
    QVERIFY2(r.load(QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("rpt/车辆运行记录表.rmf"))),
             qPrintable(r.errorString()));
    const ReportTemplate& t = *r.reportTemplate();
    // Characters no other text of the page has, in a sequence that shows the order.
    const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸"), branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    QString description;
    for (int i = 0; description.size() < 900; ++i) description += QString(stems[i % 10]) + branches[i % 12];
    QStringList fields;
    for (const ReportObject& o : t.objects)
      for (const TextPart& part : o.parts)
        if (part.kind == TextPart::Field && !fields.contains(part.text)) fields << part.text;
    QVERIFY(fields.contains(QStringLiteral("出车说明")));
    QList<QVariantList> rows;
    for (int i = 0; i < 3; ++i) {
      QVariantList row;
      for (const QString& f : std::as_const(fields)) {
        if (f == QStringLiteral("出车说明")) row << (i == 1 ? QVariant(description) : QVariant(QStringLiteral("送件")));
        else if (f.endsWith(QStringLiteral("时间"))) row << QDateTime(QDate(2026, 12, 10), QTime(9, 3, 57));
        else if (f.contains(QStringLiteral("里程"))) row << 12345.0;
        else row << QStringLiteral("值");
      }
      rows << row;
    }
    r.setData(DataSource(fields, rows));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    const int pages = r.pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    {
      QBuffer buffer;
      QVERIFY(buffer.open(QIODevice::WriteOnly));
      QPdfWriter writer(&buffer);
      writer.setResolution(600);
      writer.setPageLayout(pageLayout(t.page));
      PageRenderer renderer(*r.document());
      QPainter p(&writer);
      for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        QVERIFY(renderer.paint(p, i));
      }
      p.end();
      QCOMPARE(renderer.cutCellCount(), 0);
    }
    const QString path = m_dir.filePath(QStringLiteral("长说明.pdf"));
    QVERIFY2(r.exportPdf(path), qPrintable(r.errorString()));
    const QList<QList<PdfWord>> words = pdfWords(path);
    QCOMPARE(words.size(), pages);
    const QRectF content = t.page.contentRect();
    const double footerTop = content.bottom() - t.band(BandKind::PageFooter).height;
    const double pt = 72 / 25.4;
    QString read;
    for (int pg = 0; pg < pages; ++pg) {
      const double bodyTop = content.top() + (pg == 0 ? t.band(BandKind::Title).height : 0) +
                             t.band(BandKind::ColumnHeader).height;
      QString all;
      QList<PdfWord> cell;
      for (const PdfWord& w : words[pg]) {
        all += w.text;
        bool ours = false;
        for (QChar c : w.text) ours = ours || stems.contains(c) || branches.contains(c);
        if (!ours) continue;
        QVERIFY2(w.box.top() >= bodyTop * pt - 0.5 && w.box.bottom() <= footerTop * pt + 0.5,
                 qPrintable(QStringLiteral("page %1: “%2” at %3..%4 pt, the body is %5..%6 pt")
                                .arg(pg + 1).arg(w.text).arg(w.box.top()).arg(w.box.bottom())
                                .arg(bodyTop * pt).arg(footerTop * pt)));
        cell << w;
      }
      QVERIFY2(all.contains(QStringLiteral("第%1页/共%2页").arg(pg + 1).arg(pages)), qPrintable(all));
      // A page the long row alone fills still says whose it is: the row's key (the plate) again.
      if (pg > 0 && pg + 1 < pages) QVERIFY2(all.contains(QStringLiteral("值")), qPrintable(all));
      std::sort(cell.begin(), cell.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
      for (const PdfWord& w : std::as_const(cell)) read += w.text;
    }
    QCOMPARE(read, description);
  }

  // Counting the pages skips measuring the numbers and dates that surely
  // fit their cells: the count must agree with the pages laid out from it,
  // whose every cell is measured, for values on either side of a cell's
  // width (numbers that fit, shrink or wrap; dates, and text that is no
  // date, in a date cell; line numbers outgrowing their cell).
  void countAgreesWithLaidOutPages_data() {
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QVariantList>("values");
    // Whether some rows grow: text does; a figure is drawn smaller in its
    // cell, down to 5 pt, and breaks (its row grows) only when wider than
    // the cell even there (amounts near 10^14 in a 13 mm cell, line
    // numbers of three digits in a 3.2 mm one).
    QTest::addColumn<bool>("grows");
    const QVariantList amounts{0.5,         12.25, -987.5, 99.995, 999.995, -0.004, 123456.78, 9999999.99,
                               1e12 + 0.25, -1e14, 9999,   -999,   true,    QVariant()};
    QTest::newRow("amounts, grouped") << QByteArray("Memo v: 20,0,13,6 | frame=all | align=right | format=#,##0.00 | text=[v]")
                                      << amounts << true;
    QTest::newRow("amounts, grouped, wide cell")
        << QByteArray("Memo v: 20,0,40,6 | frame=all | align=right | format=#,##0.00 | text=[v]") << amounts << false;
    QTest::newRow("amounts with a sign") << QByteArray("Memo v: 20,0,11,6 | frame=all | format=¥0.0# | text=[v]")
                                         << amounts << true;
    QTest::newRow("whole numbers, no pattern")
        << QByteArray("Memo v: 20,0,8,6 | frame=all | text=[v]")
        << QVariantList{7, 123456, qint64(-9876543210LL), 42u, QVariant(), 3, qint64(123456789012345LL), 9999, -999, 10000}
        << true;
    const QVariantList dates{QDate(2026, 12, 8), QDateTime(QDate(2026, 12, 10), QTime(19, 1, 19)),
                             QStringLiteral("2026-12-10 09:03:57"), QStringLiteral("2026-12-10"),
                             QStringLiteral("未定"), QStringLiteral("下周一上午九点以后再出车"), QDate(12026, 1, 1), QVariant()};
    QTest::newRow("dates, narrow") << QByteArray("Memo v: 20,0,14,6 | frame=all | format=yyyy-MM-dd | text=[v]") << dates
                                   << true;
    QTest::newRow("date-times, narrow")
        << QByteArray("Memo v: 20,0,18,6 | frame=all | format=yyyy-MM-dd hh:mm:ss | text=[v]") << dates << true;
    QTest::newRow("dates in words") << QByteArray("Memo v: 20,0,22,6 | frame=all | format=yyyy年M月d日 | text=[v]") << dates
                                    << true;
    QTest::newRow("line numbers") << QByteArray("Memo v: 20,0,3.2,6 | frame=all | text=[LINE#]") << QVariantList{1} << true;
    QTest::newRow("line numbers, cell of three digits")
        << QByteArray("Memo v: 20,0,4.5,6 | frame=all | text=[LINE#]") << QVariantList{1} << false;
  }
  void countAgreesWithLaidOutPages() {
    QFETCH(QByteArray, memo);
    QFETCH(QVariantList, values);
    QFETCH(bool, grows);
    const QByteArray tpl = "[Page]\nPaper=A5\nMargins=10\nFont=宋体,9\n"
                           "[Band ColumnHeader]\nHeight=6\nMemo: 0,0,60,6 | text=列\n"
                           "[Band Data]\nHeight=6\nMemo no: 0,0,20,6 | frame=all | text=行\n" +
                           memo +
                           "\n[Band PageFooter]\nHeight=6\nMemo: 0,0,60,6 | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页\n";
    QList<QVariantList> data;
    for (int i = 0; i < 140; ++i) data.append({values[(i * 7 + i / values.size()) % values.size()]});
    const DataSource source({QStringLiteral("v")}, data);
    // The pages as the counting pass finds them, then each laid out again
    // from where the count says it starts.
    Report counted;
    QVERIFY2(prepareFrom(counted, tpl, QStringLiteral("计数.rmf"), source), qPrintable(counted.errorString()));
    const int pages = counted.pageCount();
    // The same pages laid out one after another without a count first.
    Report walked;
    QVERIFY(prepareFrom(walked, tpl, QStringLiteral("计数.rmf"), source));
    QList<qint64> ends;
    for (int pg = 0; walked.document()->hasPage(pg); ++pg) ends << walked.document()->page(pg)->endRow;
    QCOMPARE(int(ends.size()), pages);
    QVERIFY2(ends.size() > 2, "several pages");
    bool grew = false;
    for (int pg = pages - 1; pg >= 0; --pg) {
      const auto page = counted.document()->page(pg);
      QVERIFY(page);
      QCOMPARE(page->endRow, ends[pg]);
      for (const DrawItem& it : page->items) grew = grew || it.grow > 0;
    }
    QVERIFY2(!counted.document()->dataChanged(), qPrintable(counted.document()->errorString()));
    QCOMPARE(grew, grows);
  }

  // Each row grows by what its own texts need, measured afresh here: rows
  // repeat their texts (measured once by the layout), and there are more
  // distinct texts than the layout keeps, in a plain field, a field within
  // words and a field through a date pattern.
  void rowsGrowByTheirOwnTexts() {
    const QByteArray tpl = "[Page]\nPaper=A4\nMargins=10\nFont=宋体,9\n"
                           "[Band Data]\nHeight=6\n"
                           "Memo a: 0,0,30,6 | frame=all | wrap=yes | text=[a]\n"
                           "Memo b: 30,0,24,6 | frame=all | text=备注：[b]\n"
                           "Memo c: 54,0,14,6 | frame=all | format=yyyy-MM-dd | text=[c]\n"
                           "[Band PageFooter]\nHeight=6\nMemo: 0,0,60,6 | text=第 [PAGE#] 页 / 共 [TOTALPAGES] 页\n";
    const QStringList repeated{QStringLiteral("短"), QStringLiteral("长途运输，往返两次，途经三个收费站并在服务区加油一次"),
                               QStringLiteral("第一行\n第二行\n第三行"), QString(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")};
    QList<QVariantList> data;
    const int rows = 5200;  // more distinct texts than a memo's measure keeps
    for (int i = 0; i < rows; ++i) {
      // Distinct texts, as long as one another but of other widths.
      const QString a = i % 3 == 0 ? QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')) +
                                         QString(40, i % 2 ? QLatin1Char('i') : QChar(u'宽'))
                                   : repeated[i % repeated.size()];
      const QVariant c = i % 4 == 0 ? QVariant(QStringLiteral("下周一上午九点以后再出车")) : QVariant(QDate(2026, 1, 1).addDays(i));
      data.append({a, repeated[(i / 2) % repeated.size()], c});
    }
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("行高.rmf"), DataSource({"a", "b", "c"}, data)), qPrintable(r.errorString()));
    const auto doc = r.document();
    const int pages = doc->pageCount();
    TextMeasure fresh(*doc->tpl);
    qint64 seen = 0;
    bool grew = false;
    for (int pg = 0; pg < pages; ++pg) {
      const auto page = doc->page(pg);
      QVERIFY(page);
      // The data rows' cells, a row's three after one another: each takes
      // the height of the row, which is that of its tallest cell.
      QList<const DrawItem*> cells;
      for (const DrawItem& it : page->items)
        if (!doc->tpl->objects[it.object].name.isEmpty()) cells << &it;
      QCOMPARE(cells.size() % 3, 0);
      for (qsizetype i = 0; i < cells.size(); i += 3) {
        double tallest = 0;
        QStringList texts;
        for (qsizetype k = i; k < i + 3; ++k) {
          const ReportObject& o = doc->tpl->objects[cells[k]->object];
          tallest = qMax(tallest, fresh.neededHeight(cells[k]->object, cells[k]->text) - o.rect.height());
          texts << cells[k]->text;
        }
        for (qsizetype k = i; k < i + 3; ++k)
          QVERIFY2(qAbs(cells[k]->grow - tallest) < 1e-3,
                   qPrintable(QStringLiteral("page %1: %2 grows %3, not %4").arg(pg + 1).arg(texts.join(QLatin1Char('|'))).arg(cells[k]->grow).arg(tallest)));
        grew = grew || tallest > 0;
        ++seen;
      }
    }
    QCOMPARE(seen, qint64(rows));
    QVERIFY(grew);
    QVERIFY2(!doc->dataChanged(), qPrintable(doc->errorString()));
  }

  // Where a data cell's text breaks: at blanks and between Chinese
  // characters, never inside a number, a date or a time (a date and time
  // breaks at its blank: the day on one line, the time on the next). A
  // figure wider than the line is drawn smaller instead, down to the floor;
  // one wider than the line even there breaks at the floor in a growing row
  // (after its group separators where it has them), and is drawn smaller
  // still in a box that keeps its size (the layout names both); a word with
  // digits in it (a VIN) still breaks where it must.
  // A text's width measured from the engine's UTF-8 bytes is the width of
  // the same text as a QString, to the last bit (page breaks follow from
  // it); a text of lines has no one-line width either way. Bytes that are
  // no UTF-8 measure as the QString made of them.
  void lineWidthFromUtf8_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("latin") << QByteArray("ABC-123 x.y");
    QTest::newRow("plate") << QStringLiteral("京A00001").toUtf8();
    QTest::newRow("chinese and digits") << QStringLiteral("长途运输 2024年12月 第3次").toUtf8();
    QTest::newRow("two-byte letters") << QStringLiteral("Zürich café ±5°").toUtf8();
    QTest::newRow("beyond the first plane") << QStringLiteral("车😀辆").toUtf8();
    QTest::newRow("line break") << QStringLiteral("中文\n换行").toUtf8();
    QTest::newRow("line break after a bad byte") << QByteArray("ab\xff\ncd");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "abc");
    QTest::newRow("truncated") << QByteArray("ab\xe4\xb8");
    QTest::newRow("overlong") << QByteArray("a\xc0\xaf" "b\xe0\x80\xaf" "c");
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80z");
    QTest::newRow("stray continuation") << QByteArray("a\x80\xbfz");
    QTest::newRow("nul inside") << QByteArray("a\0b", 3);
  }
  void lineWidthFromUtf8() {
    QFETCH(QByteArray, utf8);
    ReportTemplate t;
    QString error;
    QVERIFY2(t.parse(QStringLiteral("[Page]\nFont=宋体,9\n[Band Data]\nHeight=5\nMemo m: 0,0,40,5 | text=x\n"
                                    "Memo n: 40,0,40,5 | font=黑体,12,bold | text=x\n")
                         .toUtf8(),
                     QStringLiteral("宽度.rmf"), &error),
             qPrintable(error));
    for (int object : {0, 1}) {
      TextMeasure fromText(t);
      TextMeasure fromBytes(t);  // its own advances, taken first from the bytes
      const double bytes = fromBytes.lineAdvance(object, QByteArrayView(utf8));
      const double text = fromText.lineAdvance(object, QString::fromUtf8(utf8));
      QCOMPARE(bytes, text);
      QCOMPARE(fromBytes.lineAdvance(object, QByteArrayView(utf8)), bytes);  // advances kept once taken
    }
  }

  void lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitting");  // the cell holds this text's advance and a little
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QStringList>("lines");  // empty: only the rules are checked
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<int>("boxLines");  // a box that keeps its size, so many lines high (0: a growing row)
    QTest::newRow("date-time wrapping, cell one digit wider than the day")
        << "2026-12-08 19:01:19" << "2026-12-08 1" << true << QStringList{"2026-12-08", "19:01:19"} << false << 0;
    QTest::newRow("date-time not wrapping, cell as wide as the day")
        << "2026-12-10 09:03:57" << "2026-12-10" << false << QStringList{"2026-12-10", "09:03:57"} << false << 0;
    QTest::newRow("date-time in a cell narrower than the day")
        << "2027-01-31 23:58:58" << "2027-01" << true << QStringList{"2027-01-31", "23:58:58"} << true << 0;
    QTest::newRow("amount at the bound, negative, broken at 5 pt") << "-9999999999999.99" << "99999" << false
                                                   << QStringList() << true << 0;
    QTest::newRow("amount at the bound, negative, whole at 5 pt") << "-9999999999999.99" << "9999999999" << false
                                                   << QStringList{"-9999999999999.99"} << true << 0;
    QTest::newRow("amount with groups, wrapping cell, broken after a group")
        << "9,999,999,999,999.99" << "9,999,99" << true << QStringList{"9,999,999,999,", "999.99"} << true << 0;
    QTest::newRow("amount with groups, wrapping cell") << "9,999,999,999,999.99" << "9,999,999,99" << true
                                                       << QStringList{"9,999,999,999,999.99"} << true << 0;
    QTest::newRow("sum of the yearly fuel") << "13881480.96" << "1388148" << false << QStringList{"13881480.96"}
                                            << true << 0;
    QTest::newRow("number inside a remark") << "本次加油1234567.89元后继续行驶至广州" << "本次加油1234" << true
                                            << QStringList() << false << 0;
    QTest::newRow("time inside a remark") << "于 2026-12-10 09:03:57 返回车队停车场" << "于 2026-12-10 09:03" << true
                                          << QStringList() << false << 0;
    QTest::newRow("VIN smaller, and broken only at the least size") << "LSVWM2180N2183294" << "LSVWM2180" << true
                                                                  << QStringList() << true << 0;
    QTest::newRow("plate with a dot") << "新A·M9999新A·M9999" << "新A·M9999" << true
                                      << QStringList{"新A·M9999", "新A·M9999"} << false << 0;
    // A code is one word: drawn smaller before it breaks, as an all-digit VIN is.
    QTest::newRow("VIN of W, wrapping cell") << "WWWWWWWWWWWWWWWWW" << "WWWWWWWWWWWW" << true
                                             << QStringList{"WWWWWWWWWWWWWWWWW"} << true << 0;
    QTest::newRow("VIN of M, cell that does not wrap") << "MMMMMMMMMMMMMMMMM" << "MMMMMMMMMMMM" << false
                                                       << QStringList{"MMMMMMMMMMMMMMMMM"} << true << 0;
    QTest::newRow("VIN of digits") << "12345678901234567" << "1234567890" << false << QStringList{"12345678901234567"}
                                   << true << 0;
    // Numbers joined by / , ; are several figures: a break after the joiner, at full size.
    QTest::newRow("two phone numbers in a remark") << "联系13800138000/13900139000" << "联系13800138000/" << true
                                                   << QStringList{"联系13800138000/", "13900139000"} << false << 0;
    QTest::newRow("three invoice numbers") << "发票12345678,23456789,34567890" << "发票12345678," << true
                                           << QStringList{"发票12345678,", "23456789,", "34567890"} << false << 0;
    QTest::newRow("numbers joined by semicolons") << "单号20261208001;20261208002" << "单号20261208001;" << true
                                                  << QStringList{"单号20261208001;", "20261208002"} << false << 0;
    // A figure in a piece that has no break opportunity of its own stays
    // whole: a bracketed time in a column as wide as the time.
    QTest::newRow("bracketed time, column as wide as the time") << "返回(19:01:19)" << "19:01:19" << true << QStringList()
                                                                << false << 0;
    // Boxes that keep their size (a form's cell): lines only where each
    // line fits, a figure never split by the opportunities Qt offers in it.
    QTest::newRow("fixed box of three lines, figure wider than the line")
        << "合计 40000000010877.86" << "4000000001" << true << QStringList() << true << 3;
    QTest::newRow("fixed box of two lines, amount with groups")
        << "9,999,999,999,999.99" << "999,999,999,999.99" << true << QStringList{"9,999,999,999,999.99"} << true << 2;
    QTest::newRow("fixed box of two lines, date-time") << "2026-12-08 19:01:19" << "2026-12-08" << true
                                                       << QStringList{"2026-12-08", "19:01:19"} << false << 2;
  }
  void lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, fitting);
    QFETCH(bool, wrap);
    QFETCH(QStringList, lines);
    QFETCH(bool, smaller);
    QFETCH(int, boxLines);
    ReportTemplate t;
    QString error;
    QVERIFY2(t.parse(QStringLiteral("[Page]\nFont=宋体,9\n[Band Data]\nHeight=5\nMemo m: 0,0,100,5 | wrap=%1 | text=x\n")
                         .arg(wrap ? QStringLiteral("yes") : QStringLiteral("no"))
                         .toUtf8(),
                     QStringLiteral("折行.rmf"), &error),
             qPrintable(error));
    TextMeasure m(t);
    const double width = m.advance(0, fitting) + 2 * kMemoPadding + 0.3;
    t.objects[0].rect.setWidth(width);
    const double boxH = boxLines * m.lineHeight(0) + 0.05;
    const TextFit fit = boxLines > 0 ? m.fit(0, text, width, boxH, false) : m.fit(0, text, width, 5, true);
    if (!lines.isEmpty()) QCOMPARE(fit.lines, lines);
    QCOMPARE(fit.scale < 1 - 1e-9, smaller);
    QVERIFY(fit.fits);
    // Below the legible size only in a box that keeps its size, for a
    // figure too wide for the line even at that size; in a growing row such
    // a figure breaks at that size.
    const bool tooWide = m.widestFigure(0, text) * kShrinkFloor / 9 > width - 2 * kMemoPadding + 1e-6;
    if (!tooWide || boxLines == 0)
      QVERIFY2(!fit.small && fit.scale * 9 >= kShrinkFloor - 1e-6, qPrintable(QString::number(fit.scale * 9)));
    QCOMPARE(fit.figureBroken, tooWide && boxLines == 0);
    if (fit.figureBroken) QVERIFY(qAbs(fit.scale * 9 - kShrinkFloor) < 1e-6);
    if (boxLines > 0) QVERIFY2(fit.height <= boxH + 1e-6, qPrintable(fit.lines.join(QLatin1Char('|'))));
    QString joined;
    for (const QString& line : fit.lines) {
      // Every line inside the cell at the size it is drawn.
      QVERIFY2(m.advance(0, line) * fit.scale <= width - 2 * kMemoPadding + 1e-6,
               qPrintable(line + QStringLiteral(" at %1").arg(fit.scale)));
      joined += line;
    }
    QCOMPARE(QString(joined).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    // Every number, date and time whole on one line, but one that breaks.
    for (const auto& span : TextMeasure::figures(text)) {
      if (fit.figureBroken) break;
      const QString figure = text.mid(span.first, span.second - span.first);
      bool whole = false;
      for (const QString& line : fit.lines) whole = whole || line.contains(figure);
      QVERIFY2(whole, qPrintable(figure + QStringLiteral(" split: ") + fit.lines.join(QLatin1Char('|'))));
    }
    // The data row is as tall as its lines.
    if (fit.lines.size() > 1) QVERIFY(m.neededHeight(0, text) >= fit.height + 1.0 - 1e-9);
  }

  // The figures that never break: digits joined by . : - / , with a sign
  // before or a per cent sign after, but not the digits of a word.
  void figuresOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("date and time") << "2026-12-10 09:03:57" << QStringList{"2026-12-10", "09:03:57"};
    QTest::newRow("signed amount in text") << "退款-1,234.50元，约3%" << QStringList{"-1,234.50", "3%"};
    QTest::newRow("count in the total") << "总计:999999条" << QStringList{"999999"};
    QTest::newRow("VIN and plate digits belong to their words") << "WMWZC3C55BWH12345 粤Z1234港" << QStringList{};
    QTest::newRow("a single digit is no run") << "第1页" << QStringList{};
    QTest::newRow("phone") << "0755-88886666-808" << QStringList{"0755-88886666-808"};
    QTest::newRow("two phones joined by a slash") << "联系13800138000/13900139000"
                                                  << QStringList{"13800138000/", "13900139000"};
    QTest::newRow("invoice numbers joined by commas") << "12345678,23456789,34567890"
                                                      << QStringList{"12345678,", "23456789,", "34567890"};
    QTest::newRow("groups of thousands stay one number") << "金额9,999,999,999,999.99元"
                                                         << QStringList{"9,999,999,999,999.99"};
    QTest::newRow("date with slashes") << "于2026/12/08返回" << QStringList{"2026/12/08"};
    QTest::newRow("numbers joined by a semicolon") << "12;34" << QStringList{"12;", "34"};
    QTest::newRow("a comma after an amount") << "-1,234.50,12" << QStringList{"-1,234.50,", "12"};
  }
  void figuresOfText() {
    QFETCH(QString, text);
    QFETCH(QStringList, figures);
    QStringList found;
    for (const auto& span : TextMeasure::figures(text)) found << text.mid(span.first, span.second - span.first);
    QCOMPARE(found, figures);
  }

  // The display format the fall-back list layout gives a column, and what
  // a printed list then shows for a value of it.
  void listColumnFormats_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("单价 as money") << "单价" << QVariant(7.5) << "0.00" << "7.50";
    QTest::newRow("金额 as money") << "金额" << QVariant(300.0) << "0.00" << "300.00";
    QTest::newRow("CardJe as money") << "CardJe" << QVariant(12.0) << "0.00" << "12.00";
    QTest::newRow("上次加油 as money") << "上次加油" << QVariant(20.5) << "0.00" << "20.50";
    QTest::newRow("扣分 whole") << "扣分" << QVariant(3.0) << "0" << "3";
    QTest::newRow("行驶里程 whole") << "行驶里程" << QVariant(130.4) << "0" << "130";
    QTest::newRow("上次行程 whole") << "上次行程" << QVariant(99.5) << "0" << "100";
    QTest::newRow("收车里程 as stored") << "收车里程" << QVariant(130.45) << "" << "130.45";
    QTest::newRow("公里数 as stored") << "公里数" << QVariant(130.45) << "" << "130.45";
    QTest::newRow("出车时间") << "出车时间" << QVariant(QDateTime(QDate(2026, 12, 10), QTime(9, 3, 57)))
                           << "yyyy-MM-dd hh:mm:ss" << "2026-12-10 09:03:57";
    QTest::newRow("加油日期") << "加油日期" << QVariant(QDateTime(QDate(2026, 12, 10), QTime(0, 0))) << "yyyy-MM-dd"
                          << "2026-12-10";
  }
  void listColumnFormats() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(listFormat(field), format);
    ListSpec spec;
    spec.title = QStringLiteral("列表");
    spec.columns = {ListColumn{QStringLiteral("车牌号"), {}}, ListColumn{field, {}}};
    const QString text = listTemplate(spec);
    QVERIFY(!text.isEmpty());
    Report r;
    QVERIFY2(prepareFrom(r, text.toUtf8(), QStringLiteral("列表.rmf"),
                         DataSource({QStringLiteral("车牌号"), field}, {{QStringLiteral("粤Z1234港"), value}})),
             qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();
    QStringList cells;
    for (const DrawItem& it : doc.page(0)->items) {
      const ReportObject& o = doc.tpl->objects[it.object];
      if (o.band == int(BandKind::Data) && o.parts.size() == 1 && o.parts[0].text == field) cells << it.text;
    }
    QCOMPARE(cells, QStringList{shown});
  }

  void templateWithoutBands() {
    ReportTemplate t;
    QString err;
    QVERIFY(!parseText("[Page]\nPaper=A4\n", &t, &err));
    QVERIFY2(err.contains(QStringLiteral("测试.rmf")) && err.contains(QStringLiteral("没有任何带")), qPrintable(err));
  }

  void missingOrUnreadableTemplate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing, under rpt/") << "不存在的报表.rmf" << "找不到报表模板文件";
    QTest::newRow("missing, absolute") << m_dir.filePath(QStringLiteral("别处/无.rmf")) << "找不到报表模板文件";
    QTest::newRow("a folder") << "文件夹.rmf" << "无法读取报表模板文件";
    QTest::newRow("no name") << "" << "没有指定报表模板";
  }
  void missingOrUnreadableTemplate() {
    QFETCH(QString, name);
    QFETCH(QString, says);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("rpt/文件夹.rmf"))));
    Report r;
    QVERIFY(!r.load(name));
    QVERIFY(!r.isLoaded());
    QVERIFY2(r.errorString().contains(says), qPrintable(r.errorString()));
    if (!name.isEmpty()) QVERIFY2(r.errorString().contains(QFileInfo(name).fileName()), qPrintable(r.errorString()));
    QVERIFY(!r.prepare());
    QVERIFY(!r.exportPdf(m_dir.filePath(QStringLiteral("x.pdf"))));
  }

  void templateUnderProgramFolder() {
    QVERIFY(TestFiles::writeAll(m_dir.filePath(QStringLiteral("rpt/单据.rmf")),
                                "[Band Title]\nHeight=10\nMemo m: 0,0,10,10 | text=x\n", TestFiles::Dirs::Create));
    QCOMPARE(Report::templatePath(QStringLiteral("单据.rmf")), m_dir.filePath(QStringLiteral("rpt/单据.rmf")));
    Report r;
    QVERIFY2(r.load(QStringLiteral("单据.rmf")), qPrintable(r.errorString()));
    QVERIFY(r.prepare());
    QCOMPARE(r.pageCount(), 1);
  }

  // ---- fields and data -------------------------------------------------

  void fieldReferences_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("missing");  // empty: resolves
    QTest::newRow("exact") << "Data" << "[dMoney]" << "";
    QTest::newRow("other case") << "Data" << "[DMONEY] [车牌号]" << "";
    QTest::newRow("typo") << "Data" << "金额 [dMony]" << "dMony";
    QTest::newRow("typo in title") << "Title" << "[车牌]" << "车牌";
    QTest::newRow("aggregate of a missing column") << "Summary" << "[SUM(dQty)]" << "dQty";
    QTest::newRow("count of a missing column") << "Summary" << "[COUNT(x)]" << "x";
    QTest::newRow("plain count needs no column") << "Summary" << "[COUNT] [LINE#] [PAGE#] [DATE]" << "";
  }
  void fieldReferences() {
    QFETCH(QString, band);
    QFETCH(QString, text);
    QFETCH(QString, missing);
    const QByteArray tpl = ("[Page]\nPaper=A4\n\n[Band " + band + "]\nHeight=6\nMemo a: 0,0,10,6 | text=ok\n"
                            "Memo b: 10,0,10,6 | text=" + text + "\n").toUtf8();
    Report r;
    const bool ok = prepareFrom(r, tpl, QStringLiteral("字段.rmf"),
                                DataSource({QStringLiteral("车牌号"), QStringLiteral("dMoney")},
                                           {{QStringLiteral("京A1"), 12.5}}));
    if (missing.isEmpty()) {
      QVERIFY2(ok, qPrintable(r.errorString()));
      return;
    }
    QVERIFY(!ok);
    const QString err = r.errorString();
    QVERIFY2(err.contains(QStringLiteral("字段.rmf")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("第 7 行")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("“[%1]”").arg(missing)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("车牌号、dMoney")), qPrintable(err));  // the columns there are
  }

  void fieldWithoutData() {
    Report r;
    QVERIFY(!prepareFrom(r, "[Band Title]\nHeight=6\n\nMemo: 0,0,10,6 | text=[车牌号]\n", QStringLiteral("无数据.rmf"),
                         DataSource()));
    QVERIFY2(r.errorString().contains(QStringLiteral("无数据.rmf 第 4 行")), qPrintable(r.errorString()));
    QVERIFY2(r.errorString().contains(QStringLiteral("没有数据")), qPrintable(r.errorString()));
  }

  void queryThatDidNotRun() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("notrun"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
      QSqlQuery q(db);
      QVERIFY(!q.exec(QStringLiteral("SELECT * FROM no_such_table")));
      Report r;
      QVERIFY(!prepareFrom(r, kPagingTemplate, QStringLiteral("查询.rmf"), DataSource(&q)));
      QVERIFY2(r.errorString().contains(QStringLiteral("查询.rmf")) &&
                   r.errorString().contains(QStringLiteral("没有执行")) &&
                   r.errorString().contains(QStringLiteral("no_such_table")),
               qPrintable(r.errorString()));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("notrun"));
  }

  // ---- value formats -----------------------------------------------------

  void numberFormats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("groups") << 1234.5 << "#,##0.00" << "1,234.50";
    QTest::newRow("millions") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("zero") << 0.0 << "#,##0.00" << "0.00";
    QTest::newRow("negative") << -1234.5 << "#,##0.00" << "-1,234.50";
    QTest::newRow("no groups below 1000") << 999.0 << "#,##0" << "999";
    QTest::newRow("half of 1.005 rounds up") << 1.005 << "0.00" << "1.01";
    QTest::newRow("half of 2.675 rounds up") << 2.675 << "0.00" << "2.68";
    QTest::newRow("negative half away from zero") << -0.125 << "0.00" << "-0.13";
    QTest::newRow("rounds to zero without sign") << -0.001 << "0.00" << "0.00";
    QTest::newRow("carry into a new group") << 999999.995 << "#,##0.00" << "1,000,000.00";
    QTest::newRow("carry") << 99.999 << "0.00" << "100.00";
    QTest::newRow("one decimal") << 12.3456 << "0.0" << "12.3";
    QTest::newRow("optional decimals dropped") << 3.0 << "0.##" << "3";
    QTest::newRow("optional decimals kept") << 3.14159 << "0.##" << "3.14";
    QTest::newRow("no integer digit") << 0.5 << "#.##" << ".5";
    QTest::newRow("padded integer") << 7.0 << "000" << "007";
    QTest::newRow("integer rounding") << 2.5 << "0" << "3";
    QTest::newRow("prefix") << 1234.5 << "¥#,##0.00" << "¥1,234.50";
    QTest::newRow("negative with prefix") << -5.0 << "¥0.00" << "-¥5.00";
    QTest::newRow("suffix") << 12.5 << "0.0元" << "12.5元";
    QTest::newRow("small") << 0.000123 << "0.0000" << "0.0001";
    QTest::newRow("large") << 123456789012.345 << "#,##0.00" << "123,456,789,012.35";
    // Amounts at the bound and sums of them: their cents as they are.
    QTest::newRow("the bound") << 9999999999999.99 << "#,##0.00" << "9,999,999,999,999.99";
    QTest::newRow("negative bound") << -9999999999999.99 << "0.00" << "-9999999999999.99";
    QTest::newRow("sum of four at the bound") << 39999999999999.96 << "0.00" << "39999999999999.96";
    QTest::newRow("statistics total") << 40000000010877.86 << "0.00" << "40000000010877.86";
    QTest::newRow("sum of seven with groups") << 69999999999999.93 << "#,##0.00" << "69,999,999,999,999.93";
    QTest::newRow("beyond the bound, no decimals") << 40000000010877.86 << "#,##0" << "40,000,000,010,878";
  }
  void numberFormats() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, format), expected);
    QCOMPARE(formatValue(value, format), expected);
  }

  // The quick ways of formatting numbers agree with the 15-digit decimal
  // form on every kind of value: money amounts, halves, values just off a
  // half, large and tiny ones, and the default form without a pattern.
  void quickNumberFormatsAgree() {
    QList<double> values = {0.005, 0.015, 1.005, 2.675, 1.115, 1234.565, 999999.995, 0.125, 1e11 + 0.5, 1e12 + 0.25,
                            4503599627370495.5, 1.5e-17, 1e-7, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 123456789.987654321};
    quint64 state = 88172645463325252ull;  // xorshift: the same values every run
    auto next = [&] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    for (int i = 0; i < 20000; ++i) {
      const quint64 r = next();
      values << double(r % 100000000) / 100.0                       // amounts in cents
             << double(r % 100000000) / 1000.0 + 0.0005            // halves of the last cent
             << std::ldexp(double(r >> 11), int(next() % 80) - 90)  // any magnitude
             << -double(r % 1000000) / 8.0;                        // binary halves, negative
    }
    const QStringList patterns = {QString(), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                                  QStringLiteral("0.##"), QStringLiteral("0.000"), QStringLiteral("#,##0.000000000")};
    for (const QString& pattern : patterns)
      for (double v : std::as_const(values))
        QVERIFY2(formatNumber(v, pattern) == formatNumberExact(v, pattern),
                 qPrintable(QStringLiteral("%1 with \"%2\": %3, exact %4")
                                .arg(QString::number(v, 'g', 17), pattern, formatNumber(v, pattern),
                                     formatNumberExact(v, pattern))));
  }

  void valueFormats_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << "#,##0.00" << "";
    QTest::newRow("null string") << QVariant(QMetaType(QMetaType::QString)) << "" << "";
    QTest::newRow("double plain") << QVariant(12.5) << "" << "12.5";
    QTest::newRow("double sum noise") << QVariant(0.1 + 0.2) << "" << "0.3";
    QTest::newRow("whole double") << QVariant(100.0) << "" << "100";
    QTest::newRow("negative double") << QVariant(-2.25) << "" << "-2.25";
    QTest::newRow("int") << QVariant(42) << "" << "42";
    QTest::newRow("int with format") << QVariant(42) << "0.00" << "42.00";
    QTest::newRow("text number") << QVariant(QStringLiteral("12.5")) << "0.00" << "12.50";
    QTest::newRow("text with groups") << QVariant(QStringLiteral("1,234.5")) << "#,##0.00" << "1,234.50";
    QTest::newRow("text not a number") << QVariant(QStringLiteral("abc")) << "0.00" << "abc";
    QTest::newRow("date plain") << QVariant(QDate(2024, 3, 5)) << "" << "2024-03-05";
    QTest::newRow("date chinese") << QVariant(QDate(2024, 3, 5)) << "yyyy年MM月dd日" << "2024年03月05日";
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-05")) << "yyyy/MM/dd" << "2024/03/05";
    QTest::newRow("date text, no padding") << QVariant(QStringLiteral("2024/3/5")) << "yyyy-MM-dd" << "2024-03-05";
    QTest::newRow("date-time text") << QVariant(QStringLiteral("2024-03-05 08:30:00")) << "yyyy-MM-dd hh:mm"
                                    << "2024-03-05 08:30";
    QTest::newRow("date-time text, ms") << QVariant(QStringLiteral("2024-03-05T08:30:00.123")) << "hh:mm:ss"
                                        << "08:30:00";
    QTest::newRow("date-time plain") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 30))) << ""
                                     << "2024-03-05 08:30:00";
    QTest::newRow("date-time as date") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 30))) << "yyyy-MM-dd"
                                       << "2024-03-05";
    QTest::newRow("text not a date") << QVariant(QStringLiteral("不详")) << "yyyy-MM-dd" << "不详";
    QTest::newRow("date text, whole form") << QVariant(QStringLiteral("2024-03-05 14:30:15")) << "yyyy-MM-dd hh:mm:ss"
                                           << "2024-03-05 14:30:15";
    QTest::newRow("date text, no such day") << QVariant(QStringLiteral("2024-02-30")) << "yyyy-MM-dd" << "2024-02-30";
    QTest::newRow("date text, no such hour") << QVariant(QStringLiteral("2024-03-05 25:00:00")) << "yyyy-MM-dd"
                                             << "2024-03-05 25:00:00";
    // A local time that a time-zone change skips is still shown as written.
    QTest::newRow("date text in a clock change") << QVariant(QStringLiteral("2024-03-31 02:30:00"))
                                                 << "yyyy-MM-dd hh:mm" << "2024-03-31 02:30";
    QTest::newRow("date value, whole form") << QVariant(QDate(2024, 3, 5)) << "yyyy-MM-dd hh:mm:ss"
                                            << "2024-03-05 00:00:00";
    QTest::newRow("number with date format") << QVariant(5) << "yyyy-MM-dd" << "5";
    QTest::newRow("bool") << QVariant(true) << "" << "是";
    QTest::newRow("text kept") << QVariant(QStringLiteral("  两边空格 ")) << "" << "  两边空格 ";
    // Money carried exactly, as decimal text or whole cents, beyond what a
    // double holds to the cent (ten amounts at the bound).
    QTest::newRow("sum as text beyond a double's cents") << QVariant(QStringLiteral("99999999999999.90")) << "#,##0.00"
                                                       << "99,999,999,999,999.90";
    QTest::newRow("negative sum as text") << QVariant(QStringLiteral("-99999999999999.9")) << "0.00"
                                          << "-99999999999999.90";
    QTest::newRow("text rounds half away from zero") << QVariant(QStringLiteral("-0.125")) << "0.00" << "-0.13";
    QTest::newRow("text rounding to zero has no sign") << QVariant(QStringLiteral("-0.001")) << "0.00" << "0.00";
    QTest::newRow("whole number beyond 2^53") << QVariant(qlonglong(9007199254740993LL)) << "#,##0"
                                              << "9,007,199,254,740,993";
    QTest::newRow("double beyond 10^13, no format") << QVariant(40000000010877.86) << "" << "40000000010877.86";
  }
  void valueFormats() {
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, format), expected);
  }

  // ---- layout ----------------------------------------------------------

  void pagination_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("no rows") << 0 << 1 << QList<int>{0};
    QTest::newRow("one row") << 1 << 1 << QList<int>{1};
    QTest::newRow("summary just fits") << 13 << 1 << QList<int>{13};
    QTest::newRow("summary moves to page 2") << 14 << 2 << QList<int>{14, 0};
    QTest::newRow("page 1 full") << 15 << 2 << QList<int>{15, 0};
    QTest::newRow("first row of page 2") << 16 << 2 << QList<int>{15, 1};
    QTest::newRow("page 2 with summary") << 30 << 2 << QList<int>{15, 15};
    QTest::newRow("page 2 summary moves") << 31 << 3 << QList<int>{15, 16, 0};
    QTest::newRow("page 2 full") << 32 << 3 << QList<int>{15, 17, 0};
    QTest::newRow("300 rows") << 300 << 18 << QList<int>{15, 17, 17, 17, 17, 17, 17, 17, 17,
                                                          17, 17, 17, 17, 17, 17, 17, 17, 13};
  }
  void pagination() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(QList<int>, rowsPerPage);
    Report r;
    QVERIFY2(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(pagingRows(rows))),
             qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();
    QCOMPARE(doc.pageCount(), pages);
    QCOMPARE(doc.rowCount(), qint64(rows));
    int row = 0;
    for (int p = 0; p < pages; ++p) {
      const QStringList numbers = memoTexts(doc, p, QStringLiteral("memRow"));
      QCOMPARE(numbers.size(), rowsPerPage[p]);
      // Rows continue in order and sit one below the other from the body's top.
      const int idx = doc.tpl->memoIndex(QStringLiteral("memRow"));
      double y = p == 0 ? 40 : 20;
      for (const DrawItem& it : doc.page(p)->items) {
        if (it.object != idx) continue;
        ++row;
        QCOMPARE(doc.itemText(it, p), QString::number(row));
        QCOMPARE(double(it.y), y);
        QCOMPARE(double(it.x), 10.0);
        y += 10;
      }
      // Title on page 1 only; the column header and the footer on every page.
      QCOMPARE(memoTexts(doc, p, QStringLiteral("memTitle")).size(), p == 0 ? 1 : 0);
      QCOMPARE(memoTexts(doc, p, QStringLiteral("memHead")).size(), 1);
      const QStringList foot = memoTexts(doc, p, QStringLiteral("memFoot"));
      QCOMPARE(foot.size(), 1);
      QVERIFY2(foot[0].startsWith(QStringLiteral("第 %1/%2 页").arg(p + 1).arg(pages)), qPrintable(foot[0]));
      QCOMPARE(memoTexts(doc, p, QStringLiteral("memSum")).size(), p == pages - 1 ? 1 : 0);
    }
    QCOMPARE(row, rows);
    double total = 0;
    for (int i = 1; i <= rows; ++i) total += i * 1.5;
    QCOMPARE(memoTexts(doc, pages - 1, QStringLiteral("memSum")).value(0),
             QStringLiteral("合计 %1 共 %2 行 末行 %3")
                 .arg(formatNumber(total, QStringLiteral("0.00")))
                 .arg(rows)
                 .arg(rows ? QStringLiteral("P%1").arg(rows) : QString()));
  }

  // Fields outside the data band: the title and the column header show the
  // first row of their page, the footer the last row of its page.
  void fieldsOutsideTheDataBand() {
    Report r;
    QVERIFY(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(pagingRows(40))));
    const ReportDocument& doc = *r.document();
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("memTitle")), QStringList{QStringLiteral("标题 首行=P1")});
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("memHead")), QStringList{QStringLiteral("本页首行 P1")});
    QCOMPARE(memoTexts(doc, 1, QStringLiteral("memHead")), QStringList{QStringLiteral("本页首行 P16")});
    QCOMPARE(memoTexts(doc, 2, QStringLiteral("memHead")), QStringList{QStringLiteral("本页首行 P33")});
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("memFoot")), QStringList{QStringLiteral("第 1/3 页 本页末行 P15")});
    QCOMPARE(memoTexts(doc, 1, QStringLiteral("memFoot")), QStringList{QStringLiteral("第 2/3 页 本页末行 P32")});
    QCOMPARE(memoTexts(doc, 2, QStringLiteral("memFoot")), QStringList{QStringLiteral("第 3/3 页 本页末行 P40")});
  }

  // A band taller than the space left still gets a page of its own and does not loop.
  void bandTallerThanThePage() {
    const QByteArray tpl =
        "[Page]\nPaper=A5\nMargins=10\n[Band Title]\nHeight=185\nMemo: 0,0,10,10 | text=T\n"
        "[Band Data]\nHeight=250\nMemo r: 0,0,10,10 | text=[LINE#]\n";
    Report r;
    QVERIFY(prepareFrom(r, tpl, QStringLiteral("超高.rmf"), DataSource(pagingRows(3))));
    QCOMPARE(r.pageCount(), 4);  // the title alone, then one row per page
    QCOMPARE(memoTexts(*r.document(), 0, QStringLiteral("r")).size(), 0);
    for (int p = 1; p < 4; ++p) QCOMPARE(memoTexts(*r.document(), p, QStringLiteral("r")), QStringList{QString::number(p)});
  }

  void aggregates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sum skips null and reads text numbers") << "[SUM(v)]" << "133.75";
    QTest::newRow("sum formatted") << "[SUM(v):#,##0.000]" << "133.750";
    QTest::newRow("avg over values present") << "[AVG(v):0.00]" << "33.44";
    QTest::newRow("min") << "[MIN(v)]" << "3";
    QTest::newRow("max") << "[MAX(v):0.0]" << "100.0";
    QTest::newRow("count of rows") << "[COUNT]" << "5";
    QTest::newRow("count of values") << "[COUNT(v)]" << "4";
    QTest::newRow("count skips empty text") << "[COUNT(memo)]" << "2";
    QTest::newRow("sum of nothing") << "[SUM(empty)]" << "0";
    QTest::newRow("avg of nothing") << "[AVG(empty)]" << "";
    QTest::newRow("last row and line number") << "[memo]/[LINE#]" << "/5";
  }
  void aggregates() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QByteArray tpl = ("[Band Data]\nHeight=5\nMemo: 0,0,10,5 | text=[v]\n[Band Summary]\nHeight=5\n"
                            "Memo s: 0,0,100,5 | text=" + text + "\n").toUtf8();
    const QList<QVariantList> rows = {{10.5, QStringLiteral("a"), QVariant()},
                                      {20.25, QString(), QVariant()},
                                      {QVariant(), QStringLiteral("b"), QVariant()},
                                      {QStringLiteral("3"), QVariant(), QVariant()},
                                      {100, QString(), QVariant()}};
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("汇总.rmf"),
                         DataSource({QStringLiteral("v"), QStringLiteral("memo"), QStringLiteral("empty")}, rows)),
             qPrintable(r.errorString()));
    QCOMPARE(memoTexts(*r.document(), r.pageCount() - 1, QStringLiteral("s")), QStringList{expected});
  }

  // SUM over amounts at the bound: exact to the cent however many there
  // are and in whatever form they come (double, text, whole numbers).
  void sumsAtTheBound_data() {
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    QVariantList ten;
    for (int i = 0; i < 10; ++i) ten << 9999999999999.99;
    QTest::newRow("ten at the bound") << ten << "99,999,999,999,999.90";
    QTest::newRow("three at the bound and a cent")
        << QVariantList{9999999999999.99, 9999999999999.99, 9999999999999.99, 0.01} << "29,999,999,999,999.98";
    QTest::newRow("bound, its negative and zero") << QVariantList{9999999999999.99, -9999999999999.99, 0.0, 12.34}
                                                  << "12.34";
    QTest::newRow("text and numbers") << QVariantList{QStringLiteral("9999999999999.99"), 9999999999999.99,
                                                      qlonglong(1)}
                                      << "20,000,000,000,000.98";
    QTest::newRow("whole numbers") << QVariantList{qlonglong(4000000000000000LL), qlonglong(3)}
                                   << "4,000,000,000,000,003.00";
  }
  void sumsAtTheBound() {
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QList<QVariantList> rows;
    for (const QVariant& v : values) rows << QVariantList{v};
    Report r;
    QVERIFY2(prepareFrom(r,
                         "[Band Data]\nHeight=5\nMemo: 0,0,10,5 | text=[v]\n[Band Summary]\nHeight=5\n"
                         "Memo s: 0,0,100,5 | format=#,##0.00 | text=[SUM(v)]\n",
                         QStringLiteral("大额汇总.rmf"), DataSource({QStringLiteral("v")}, rows)),
             qPrintable(r.errorString()));
    QCOMPARE(memoTexts(*r.document(), r.pageCount() - 1, QStringLiteral("s")), QStringList{expected});
  }

  void specialReferences() {
    const QByteArray tpl =
        "[Band Title]\nHeight=10\n"
        "Memo d: 0,0,50,5 | text=[DATE] [TIME]\n"
        "Memo f: 0,5,50,5 | format=yyyy年M月d日 | text=[DATE]，[TIME:hh时mm分]\n"
        "Memo p: 50,0,50,5 | text=[PAGE#]-[TOTALPAGES]\n";
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("特殊.rmf"), DataSource()), qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("d")), QStringList{QStringLiteral("2024-05-06 14:30:15")});
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("f")), QStringList{QStringLiteral("2024年5月6日，14时30分")});
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("p")), QStringList{QStringLiteral("1-1")});
  }

  void namedMemos() {
    const QByteArray tpl =
        "[Band Title]\nHeight=20\n"
        "Memo memCompanyName: 0,0,100,8 | text=\n"
        "Memo memTitle: 0,8,100,8 | text=原标题 [车牌号]\n"
        "Memo memEmpty: 0,16,100,4 | text=\n"
        "[Band Data]\nHeight=5\nMemo row: 0,0,10,5 | text=[车牌号]\n";
    const QString path = m_dir.filePath(QStringLiteral("命名.rmf"));
    QVERIFY(TestFiles::writeAll(path, tpl, TestFiles::Dirs::Create));
    Report r;
    QVERIFY(r.load(path));
    QVERIFY(r.hasMemo(QStringLiteral("memcompanyname")));
    QVERIFY(!r.hasMemo(QStringLiteral("row2")));
    QVERIFY(r.setMemoText(QStringLiteral("MEMCOMPANYNAME"), QStringLiteral("某[运输]公司")));
    QVERIFY(r.setMemoText(QStringLiteral("memTitle"), QStringLiteral("车辆加油记录单")));
    QVERIFY(!r.setMemoText(QStringLiteral("memNotThere"), QStringLiteral("x")));
    r.setData(DataSource({QStringLiteral("车牌号")}, {{QStringLiteral("京A1")}}));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();
    // Texts set by the program are shown as given: brackets stay literal.
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("memCompanyName")), QStringList{QStringLiteral("某[运输]公司")});
    QCOMPARE(memoTexts(doc, 0, QStringLiteral("memTitle")), QStringList{QStringLiteral("车辆加油记录单")});
    // An empty memo without frame or fill draws nothing.
    QVERIFY(memoTexts(doc, 0, QStringLiteral("memEmpty")).isEmpty());
    // Changing a memo after prepare lays the report out again.
    QVERIFY(r.isPrepared());
    QVERIFY(r.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("另一单位")));
    QVERIFY(!r.isPrepared());
    QVERIFY(r.prepare());
    QCOMPARE(memoTexts(*r.document(), 0, QStringLiteral("memCompanyName")), QStringList{QStringLiteral("另一单位")});
  }

  // ---- row sources -------------------------------------------------------

  void rowSources_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("table") << "table";
    QTest::newRow("forward-only query") << "query";
    QTest::newRow("forward-only prepared query") << "prepared";
    QTest::newRow("scrollable query") << "scrollable";
    QTest::newRow("forward-only query already on row 1") << "positioned";
    QTest::newRow("sql query model") << "sqlmodel";
    QTest::newRow("item model with headers") << "itemmodel";
  }
  // Every kind of row source gives the same pages, page by page in order
  // and jumping about (a forward-only query is run again to go back), and
  // can be laid out again from the start.
  void rowSources() {
    QFETCH(QString, kind);
    const int n = 600;  // more than a QSqlQueryModel fetches at once
    const QString conn = QStringLiteral("rows_") + kind;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
      db.setDatabaseName(QStringLiteral(":memory:"));
      QVERIFY(db.open());
      QSqlQuery ins(db);
      QVERIFY(ins.exec(QStringLiteral("CREATE TABLE t (id INTEGER, plate TEXT, money REAL)")));
      db.transaction();
      QVERIFY(ins.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)")));
      for (int i = 1; i <= n; ++i) {
        ins.addBindValue(i);
        ins.addBindValue(QStringLiteral("P%1").arg(i));
        ins.addBindValue(i * 1.5);
        QVERIFY(ins.exec());
      }
      db.commit();
      const QString sql = QStringLiteral("SELECT plate AS Plate, money AS MONEY FROM t ORDER BY id");

      QSqlQueryModel sqlModel;
      QStandardItemModel itemModel;
      QSqlQuery q(db);
      DataSource data;
      if (kind == QLatin1String("table")) {
        data = DataSource(pagingRows(n));
      } else if (kind == QLatin1String("prepared")) {
        q.setForwardOnly(true);
        QVERIFY(q.prepare(QStringLiteral("SELECT plate AS Plate, money AS MONEY FROM t WHERE id >= ? ORDER BY id")));
        q.addBindValue(1);
        QVERIFY(q.exec());
        data = DataSource(&q);
      } else if (kind == QLatin1String("query") || kind == QLatin1String("positioned") ||
                 kind == QLatin1String("scrollable")) {
        q.setForwardOnly(kind != QLatin1String("scrollable"));
        QVERIFY(q.exec(sql));
        if (kind == QLatin1String("positioned")) QVERIFY(q.next());
        // The report either takes the query over or reads the caller's.
        data = kind == QLatin1String("query") ? DataSource(std::move(q)) : DataSource(&q);
      } else if (kind == QLatin1String("sqlmodel")) {
        sqlModel.setQuery(sql, db);
        sqlModel.setHeaderData(0, Qt::Horizontal, QStringLiteral("车牌"));  // field name still works
        data = DataSource(&sqlModel);
      } else {
        itemModel.setHorizontalHeaderLabels({QStringLiteral("plate"), QStringLiteral("money")});
        for (int i = 1; i <= n; ++i) {
          auto* money = new QStandardItem;
          money->setData(i * 1.5, Qt::EditRole);
          itemModel.appendRow({new QStandardItem(QStringLiteral("P%1").arg(i)), money});
        }
        data = DataSource(&itemModel);
      }

      Report expected;
      QVERIFY(prepareFrom(expected, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(pagingRows(n))));
      Report r;
      QVERIFY2(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), data), qPrintable(r.errorString()));
      auto allText = [](const ReportDocument& doc) {
        QStringList out;
        for (int p = 0; p < doc.pageCount(); ++p)
          for (const DrawItem& it : doc.page(p)->items) out << doc.itemText(it, p);
        return out;
      };
      const int pages = expected.pageCount();
      QCOMPARE(r.pageCount(), pages);
      QCOMPARE(allText(*r.document()), allText(*expected.document()));
      // Back and forth: the last page, the first, one in the middle, backwards.
      for (int p : {pages - 1, 0, pages / 2, pages - 2, 1, pages / 2 + 1, pages - 1}) {
        QStringList got, want;
        for (const DrawItem& it : r.document()->page(p)->items) got << r.document()->itemText(it, p);
        for (const DrawItem& it : expected.document()->page(p)->items) want << expected.document()->itemText(it, p);
        QCOMPARE(got, want);
      }
      QVERIFY(!r.document()->dataChanged());

      r.setMemoText(QStringLiteral("memTitle"), QStringLiteral("再来一次"));
      QVERIFY2(r.prepare(), qPrintable(r.errorString()));
      QCOMPARE(r.pageCount(), pages);
      QCOMPARE(memoTexts(*r.document(), 0, QStringLiteral("memTitle")), QStringList{QStringLiteral("再来一次")});
      QCOMPARE(memoTexts(*r.document(), pages - 1, QStringLiteral("memSum")),
               memoTexts(*expected.document(), pages - 1, QStringLiteral("memSum")));
      // New data can always be given.
      r.setData(DataSource(pagingRows(3)));
      QVERIFY(r.prepare());
      QCOMPARE(r.pageCount(), 1);
      db.close();
    }
    QSqlDatabase::removeDatabase(conn);
  }

  // ---- painting and PDF ---------------------------------------------------

  void fontFamilies_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("first");
    QTest::newRow("宋体") << "宋体" << "Noto Serif CJK SC";
    QTest::newRow("SimSun") << "SimSun" << "Noto Serif CJK SC";
    QTest::newRow("楷体_GB2312") << "楷体_GB2312" << "Noto Serif CJK SC";
    QTest::newRow("黑体") << "黑体" << "Noto Sans CJK SC";
    QTest::newRow("Microsoft YaHei") << "Microsoft YaHei" << "Noto Sans CJK SC";
    QTest::newRow("installed Latin font") << "DejaVu Sans" << "DejaVu Sans";
  }
  void fontFamilies() {
    QFETCH(QString, family);
    QFETCH(QString, first);
    if (!QFontDatabase::hasFamily(first)) QSKIP("font not installed");
    const QStringList fams = rpt::fontFamilies(family);
    QCOMPARE(fams.value(0), first);
    QVERIFY(fams.contains(QStringLiteral("Noto Sans CJK SC")));
    QFontInfo info(makeFont(FontSpec{family, 9, false, false, false}));
    QCOMPARE(info.family(), first);
  }

  void toUnicodeRepair() {
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC"))) QSKIP("Noto Sans CJK SC not installed");
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    const QByteArray before =
        "stream\n/CIDInit /ProcSet findresource begin\nbegincmap\n"
        "2 beginbfchar\n<0005> <2ECB>\n<2ECB> <0041>\nendbfchar\n"
        "4 beginbfrange\n"
        "<0001> <0003> [<2ECB> <0041> <2F47>]\n"
        "<0004> <0004> <2ECB>\n"
        "<0006> <0008> <2ECB>\n"
        "<0009> <0009> <0009>\n"
        "endbfrange\nendcmap\nendstream\n<2ECB>";
    QByteArray pdf = before;
    QCOMPARE(fixToUnicodeMaps(&pdf, {f}), 5);
    QCOMPARE(pdf.size(), before.size());
    const QByteArray after =
        "stream\n/CIDInit /ProcSet findresource begin\nbegincmap\n"
        "2 beginbfchar\n<0005> <8F66>\n<2ECB> <0041>\nendbfchar\n"  // the code (first) is not a text
        "4 beginbfrange\n"
        "<0001> <0003> [<8F66> <0041> <65E5>]\n"
        "<0004> <0004> <8F66>\n"
        "<0006> <0008> <2ECB>\n"  // a run of codes: left alone
        "<0009> <0009> <0020>\n"
        "endbfrange\nendcmap\nendstream\n<2ECB>";  // outside the map: untouched
    QCOMPARE(pdf, after);
  }

  void previewImage() {
    Report r;
    QVERIFY(r.load(fixedTemplatePath()));
    r.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("示例运输公司"));
    QList<QVariantList> rows;
    for (int i = 1; i <= 50; ++i) rows << sampleRow(i);
    r.setData(DataSource(sampleColumns(), rows));
    QVERIFY2(r.prepare(), qPrintable(r.errorString()));
    QImage img(QSize(794, 1123), QImage::Format_RGB32);  // A4 at 96 dpi
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      PageRenderer(*r.document()).paint(p, 0);
    }
    // Ink in the title line (the company name), the table and the footer; none in the margins.
    auto inkIn = [&](const QRect& area) {
      int n = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += qGray(img.pixel(x, y)) < 128;
      return n;
    };
    const double px = 96 / 25.4;
    QVERIFY(inkIn(QRect(int(15 * px), int(12 * px), int(180 * px), int(8 * px))) > 50);
    QVERIFY(inkIn(QRect(int(15 * px), int(40 * px), int(180 * px), int(200 * px))) > 1000);
    QVERIFY(inkIn(QRect(int(15 * px), int(277 * px), int(180 * px), int(8 * px))) > 20);
    QCOMPARE(inkIn(QRect(0, 0, int(14 * px), img.height())), 0);
  }

  // The sample template as PDF, written in one go and, for a long report,
  // in parts painted at the same time and joined.
  void pdfOfSampleTemplate_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("partsFrom");
    QTest::newRow("300 rows in one go") << 300 << kPdfPartsFrom;
    QTest::newRow("3000 rows in parts") << 3000 << 16;
  }
  void pdfOfSampleTemplate() {
    QFETCH(int, n);
    QFETCH(int, partsFrom);
    Report r;
    QVERIFY2(r.load(fixedTemplatePath()), qPrintable(r.errorString()));
    for (const QString& m : {QStringLiteral("memCompanyName"), QStringLiteral("memPeriod"), QStringLiteral("memMaker")})
      QVERIFY(r.hasMemo(m));
    r.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("示例市车辆运输有限公司"));
    r.setMemoText(QStringLiteral("memPeriod"), QStringLiteral("统计期间：2024-01-01 至 2024-03-31"));
    r.setMemoText(QStringLiteral("memMaker"), QStringLiteral("制表人：张三"));
    QList<QVariantList> rows;
    double total = 0, qty = 0;
    for (int i = 1; i <= n; ++i) {
      rows << sampleRow(i);
      total += rows.last()[5].toDouble();
      qty += rows.last()[3].toDouble();
    }
    r.setData(DataSource(sampleColumns(), rows));
    const QString pdf = m_dir.filePath(QStringLiteral("示例报表.pdf"));
    QVERIFY2(r.exportPdf(pdf, partsFrom), qPrintable(r.errorString()));
    const int pages = r.pageCount();
    QVERIFY(pages > 1);
    QVERIFY(pages >= partsFrom || n == 300);
    QCOMPARE(xrefProblems(TestFiles::readAll(pdf)), QString());

    QVERIFY2(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))),
             qPrintable(pdfInfo(pdf)));
    QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("(A4)")), qPrintable(pdfInfo(pdf)));
    // pdftotext decides on its own where spaces go between CJK text; compare without them.
    const QString text = pdfText(pdf).remove(QRegularExpression(QStringLiteral("[ \\t\\n\\r]")));
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    QStringList pageTexts = text.split(QLatin1Char('\f'));
    if (pageTexts.last().trimmed().isEmpty()) pageTexts.removeLast();
    QCOMPARE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
      QVERIFY2(pageTexts[p].contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(pages)),
               qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(pageTexts[p].left(300))));
      QVERIFY(pageTexts[p].contains(QStringLiteral("金额(元)")));  // the column header on every page
    }
    const QString& first = pageTexts.first();
    QVERIFY2(first.contains(QStringLiteral("示例市车辆运输有限公司")), qPrintable(first.left(400)));
    QVERIFY(first.contains(QStringLiteral("车辆加油明细表")));
    QVERIFY(first.contains(QStringLiteral("统计期间：2024-01-01至2024-03-31")));
    QVERIFY(first.contains(QStringLiteral("打印日期：2024年05月06日")));
    QVERIFY(first.contains(QStringLiteral("京A00001")));
    QVERIFY(first.contains(QStringLiteral("2024-01-02")));
    QVERIFY(!first.contains(QStringLiteral("合计")));
    // Every row once, on its page in order.
    int page = 0;
    for (int i = 1; i <= n; ++i) {
      const QString plate = QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0'));
      while (page < pages && !pageTexts[page].contains(plate)) ++page;
      QVERIFY2(page < pages, qPrintable(plate));
    }
    QCOMPARE(text.count(QStringLiteral("京A00100")), 1);
    const QString& last = pageTexts.last();
    QVERIFY2(last.contains(QStringLiteral("京A%1").arg(n, 5, 10, QLatin1Char('0'))), qPrintable(last.left(400)));
    QVERIFY(last.contains(QStringLiteral("合计")));
    QVERIFY2(last.contains(formatNumber(total, QStringLiteral("#,##0.00"))),
             qPrintable(formatNumber(total, QStringLiteral("#,##0.00")) + QStringLiteral(" in ") + last.right(400)));
    QVERIFY(last.contains(formatNumber(qty, QStringLiteral("#,##0.00"))));
    QVERIFY(last.contains(QStringLiteral("共%1条记录").arg(n)));
    QVERIFY(last.contains(QStringLiteral("制表人：张三")));
    QCOMPARE(text.count(QStringLiteral("示例市车辆运输有限公司")), 1);
  }

  void pdfPaperAndOrientation_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSizeF>("size");  // mm
    QTest::newRow("A4 landscape") << "Paper=A4\nOrientation=Landscape" << QSizeF(297, 210);
    QTest::newRow("A5") << "Paper=A5" << QSizeF(148, 210);
    QTest::newRow("custom, wide") << "Paper=241x140" << QSizeF(241, 140);
    QTest::newRow("custom, tall") << "Paper=100x180" << QSizeF(100, 180);
  }
  void pdfPaperAndOrientation() {
    QFETCH(QString, page);
    QFETCH(QSizeF, size);
    const QByteArray tpl = ("[Page]\n" + page + "\nMargins=5\n[Band Title]\nHeight=10\n"
                            "Memo: 0,0,100,10 | text=纸张测试\n").toUtf8();
    Report r;
    QVERIFY(prepareFrom(r, tpl, QStringLiteral("纸张.rmf"), DataSource()));
    const QString pdf = m_dir.filePath(QStringLiteral("纸张.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorString()));
    const QString info = pdfInfo(pdf);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    const double toPt = 72 / 25.4;
    QVERIFY2(qAbs(m.captured(1).toDouble() - size.width() * toPt) < 1.5, qPrintable(info));
    QVERIFY2(qAbs(m.captured(2).toDouble() - size.height() * toPt) < 1.5, qPrintable(info));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("纸张测试")));
  }

  // Pages are laid out as they are asked for: page 1 without reading the
  // other rows, the count only as far as asked, and a page laid out after
  // the count equal to the same page of a layout that kept every page.
  void pagesLaidOutWhenAskedFor() {
    const int n = 2000;  // 15 + 17 * 116 + 13 rows and the summary: 118 pages
    auto counting = std::make_shared<CountingSource>(n);
    Report r;
    QVERIFY2(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(counting)), qPrintable(r.errorString()));
    const auto doc = r.document();
    QVERIFY(!doc->isCounted());
    QVERIFY2(counting->readRows() <= 17, qPrintable(QString::number(counting->readRows())));
    QVERIFY(doc->hasPage(5));
    QVERIFY(!doc->isCounted());
    QVERIFY2(counting->readRows() <= 15 + 17 * 6, qPrintable(QString::number(counting->readRows())));
    QVERIFY(!doc->hasPage(118));
    QVERIFY(doc->isCounted());
    QCOMPARE(doc->pageCount(), 118);
    QCOMPARE(doc->rowCount(), qint64(n));

    // The same rows read once: every page is laid out and kept in one pass.
    auto once = std::make_shared<CountingSource>(n);
    once->readOnce = true;
    Report full;
    QVERIFY(prepareFrom(full, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(once)));
    QCOMPARE(full.pageCount(), 118);
    for (int p : {117, 0, 57, 1, 116, 57, 58}) {
      QStringList lazy, kept;
      for (const DrawItem& it : doc->page(p)->items) lazy << doc->itemText(it, p);
      for (const DrawItem& it : full.document()->page(p)->items) kept << full.document()->itemText(it, p);
      QCOMPARE(lazy, kept);
    }
    QVERIFY(!doc->page(118));
    QCOMPARE(once->rewinds, 0);
  }

  // Rows that change between the count and a later page: the PDF is not
  // written and says why; an older file of that name stays as it was.
  void rowsChangedWhileWriting_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("partsFrom");
    QTest::newRow("in one go") << 100 << kPdfPartsFrom;
    QTest::newRow("in parts") << 400 << 16;
  }
  void rowsChangedWhileWriting() {
    QFETCH(int, n);
    QFETCH(int, partsFrom);
    const QString conn = QStringLiteral("changing");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
      db.setDatabaseName(QStringLiteral(":memory:"));
      QVERIFY(db.open());
      QSqlQuery ins(db);
      QVERIFY(ins.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, plate TEXT, money REAL)")));
      QVERIFY(ins.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                      "INSERT INTO t SELECT i, 'P' || i, i * 1.5 FROM c")
                           .arg(n)));
      QSqlQuery q(db);
      q.setForwardOnly(true);
      QVERIFY(q.exec(QStringLiteral("SELECT plate, money FROM t ORDER BY id")));
      Report r;
      QVERIFY(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(&q)));
      QCOMPARE(r.pageCount(), n == 100 ? 7 : 24);
      QVERIFY(ins.exec(QStringLiteral("DELETE FROM t WHERE id = 3")));
      QTemporaryDir out;
      const QString pdf = out.filePath(QStringLiteral("变化.pdf"));
      QVERIFY(TestFiles::writeAll(pdf, "older", TestFiles::Dirs::Create));
      QVERIFY(!r.exportPdf(pdf, partsFrom));
      QVERIFY2(r.errorString().contains(QStringLiteral("发生了变化")), qPrintable(r.errorString()));
      QFile f(pdf);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), QByteArray("older"));
      QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("变化.pdf")});
      // Laid out again, it is consistent and written.
      QVERIFY(r.prepare());
      QVERIFY2(r.exportPdf(pdf, partsFrom), qPrintable(r.errorString()));
      QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("变化.pdf")});
      db.close();
    }
    QSqlDatabase::removeDatabase(conn);
  }

  void pdfToUnwritablePlace() {
    Report r;
    QVERIFY(prepareFrom(r, kPagingTemplate, QStringLiteral("分页.rmf"), DataSource(pagingRows(3))));
    const QString path = m_dir.filePath(QStringLiteral("没有这个目录/输出.pdf"));
    QVERIFY(!r.exportPdf(path));
    QVERIFY2(r.errorString().contains(QStringLiteral("无法写入文件")) && r.errorString().contains(QStringLiteral("输出.pdf")),
             qPrintable(r.errorString()));
  }

  void pictures() {
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("image"))));
    QVERIFY(logo.save(m_dir.filePath(QStringLiteral("image/logo.png"))));
    const QByteArray tpl =
        "[Page]\nPaper=A5\nMargins=0\n[Band Title]\nHeight=40\n"
        "Picture logo: 0,0,40,20 | file=logo.png\n"
        "Picture gone: 50,0,40,20 | file=没有的图片.png\n";
    Report r;
    QVERIFY2(prepareFrom(r, tpl, QStringLiteral("图片.rmf"), DataSource()), qPrintable(r.errorString()));
    const ReportDocument& doc = *r.document();
    QCOMPARE(doc.page(0)->items.size(), 1);  // the missing picture is left out
    QImage img(QSize(560, 794), QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      PageRenderer(doc).paint(p, 0);
    }
    const double px = 96 / 25.4;
    // Kept in proportion: 40x20 mm box, 2:1 picture -> fills the box.
    QCOMPARE(qGray(img.pixel(int(20 * px), int(10 * px))), 0);
    QCOMPARE(qGray(img.pixel(int(70 * px), int(10 * px))), 255);
  }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
