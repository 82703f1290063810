// The spreadsheet import: the .xls and .xlsx readers on the fixtures in
// tests/reports/data, the batch rule, the upload into drivers and vehicles
// with its routines on the selected engine, and bad input (nothing stored).
#include <QTemporaryDir>
#include <QtTest>

#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "queries.h"
#include "reports/import/importer.h"
#include "reports/import/sheetreader.h"
#include "testdb.h"
#include "testfiles.h"
#include "widgets/dialogs.h"

namespace {
// Rows as the checks below write them, NULL cells named.
QStringList rows(const QString& statement) { return Query::rows(statement, {}, Query::Nulls::Named); }

// Dictionary, departments, a partner unit: the names the fixtures use.
void seedReferences() {
  // QVERIFY returns only from this helper, so a failed seed is recorded as a failure while the
  // calling test goes on running.
  QVERIFY(Fixture::addDriverReferences());
  // Category 05 holds the brands that the 车辆品牌 column looks up and 06 the models of 车辆型号
  // (referencesIgnoreLetterCase stores those codes in cPPM and cCXM); code 0001 is what the
  // fixture vehicle row stores for each.
  QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("丰田")));
  QVERIFY(Fixture::addBase(QStringLiteral("06"), QStringLiteral("0001"), QStringLiteral("卡罗拉")));
  QVERIFY(Fixture::addBase(QStringLiteral("07"), QStringLiteral("0001"), QStringLiteral("轿车")));
  // The unit 0001 is the code that the fixture vehicle ends up with in cUnitCode.
  QVERIFY(Fixture::addUnit(QStringLiteral("0001"), QStringLiteral("经销商"), QString(), QStringLiteral("02")));
}

// A sheet of drivers or vehicles: the titles, then one row per given row
// (only the columns named; the others empty).
Sheets::Rows sheetOf(Import::Kind kind, const QList<QMap<QString, QString>>& data) {
  // Every row is laid out in the order of the titles, and keys missing from a map give an empty
  // QString. For example, driverSheet({{{"姓名","赵六"}}}) yields the title row plus one row with 赵六
  // under 姓名, and an empty map yields a row of blanks.
  const QStringList titles = Import::titles(kind);
  Sheets::Rows out{titles};
  for (const auto& r : data) {
    QStringList row;
    for (const QString& t : titles) row << r.value(t);
    out << row;
  }
  return out;
}
Sheets::Rows driverSheet(const QList<QMap<QString, QString>>& data) { return sheetOf(Import::Kind::Driver, data); }
Sheets::Rows carSheet(const QList<QMap<QString, QString>>& data) { return sheetOf(Import::Kind::Car, data); }

// Collects what an upload reports, so that tests can compare the log lines and the last status
// text; the sink's third member is left default.
struct Recorder {
  QStringList log;
  QString status;
  Import::Sink sink() {
    // The lambdas capture this, so the Recorder must outlive the upload that uses its sink.
    return {[this](const QString& t) { log << t; }, [this](const QString& t) { status = t; }, {}};
  }
};
}  // namespace

class TestImport : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // Runs before every test function and every data row, so each starts on a freshly set-up
  // database with no dialog texts recorded.
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
  }
  void cleanup() {
    m_db.tearDown();
  }

  // ---- readers ---------------------------------------------------------------

  void readersGiveCellTexts_data() {
    QTest::addColumn<QString>("ext");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
  }
  // Both formats must yield identical cell texts: a title row plus three data rows of 18 columns,
  // with date cells as ISO dates, whole numbers without a fraction, and line breaks and a leading
  // apostrophe kept.
  void readersGiveCellTexts() {
    QFETCH(QString, ext);
    Sheets::Rows r;
    QString error;
    QVERIFY2(Sheets::readSheet(TestFiles::importWorkbook(ext), QStringLiteral("驾驶员"), &r, &error), qPrintable(error));
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.at(0).size(), 18);
    QCOMPARE(r.at(0).at(1), QStringLiteral("姓名"));
    const QStringList& z = r.at(1);
    QCOMPARE(z.at(0), QStringLiteral("2001##2005 司机"));
    QCOMPARE(z.at(1), QStringLiteral("张三"));
    QCOMPARE(z.at(3), QStringLiteral("'110101199001011234"));
    QCOMPARE(z.at(4), QStringLiteral("1990-01-01"));       // a date cell
    QCOMPARE(z.at(7), QStringLiteral("13800138000"));      // a whole number, no ".0" or exponent
    QCOMPARE(z.at(13), QStringLiteral("北京市\n朝阳区"));
    QCOMPARE(z.at(15), QStringLiteral("2023-05-01"));
    QCOMPARE(r.at(2).at(7), QStringLiteral("1.5"));
    // A date typed as plain digits stays text here; it becomes a date only at upload (王五's
    // 1985-03-15 in uploadFixtures).
    QCOMPARE(r.at(3).at(4), QStringLiteral("19850315"));
    QCOMPARE(r.at(3).at(0), QString());

    // Reading into the same r replaces its rows with the 车辆 sheet.
    QVERIFY(Sheets::readSheet(TestFiles::importWorkbook(ext), QStringLiteral("车辆"), &r, &error));
    QCOMPARE(r.at(1).at(6), QStringLiteral("2020-02-29"));
    QCOMPARE(r.at(1).at(9), QStringLiteral("8.5"));
    QCOMPARE(r.at(1).at(12), QStringLiteral("1500"));
    QCOMPARE(r.at(2).at(0), QStringLiteral("京B00001"));

    QVERIFY(!Sheets::readSheet(TestFiles::importWorkbook(ext), QStringLiteral("没有这页"), &r, &error));
    auto reader = Sheets::readerFor(TestFiles::importWorkbook(ext));
    QVERIFY(reader);
    // Sheet names come back in workbook order, including the unused Sheet1.
    QCOMPARE(reader->sheetNames(TestFiles::importWorkbook(ext)), (QStringList{"Sheet1", "驾驶员", "车辆"}));
  }

  // Four inputs that are not readable spreadsheets: an empty file, CSV text named .xls, a missing
  // file, and a file with the zip local-header signature followed by junk. Each is refused by the
  // reader, and the upload reports OpenFailed.
  void readersRefuseWhatIsNoSpreadsheet() {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.xls"));
    const QString text = dir.filePath(QStringLiteral("text.xls"));
    const QString brokenZip = dir.filePath(QStringLiteral("broken.xlsx"));
    TestFiles::verifyWriteAll(empty, {});
    TestFiles::verifyWriteAll(text, "姓名,性别\n张三,男\n");
    TestFiles::verifyWriteAll(brokenZip, QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
    Sheets::Rows r;
    for (const QString& f : {empty, text, brokenZip, dir.filePath(QStringLiteral("missing.xls"))}) {
      QString error;
      QVERIFY2(!Sheets::readSheet(f, QStringLiteral("驾驶员"), &r, &error), qPrintable(f));
      QCOMPARE(Import::upload(Db(), f, QStringLiteral("驾驶员"), Import::Kind::Driver), Import::Outcome::OpenFailed);
    }
  }

  // numberText prints integral doubles without a fraction and others at full round-trip precision.
  // serialDateText gives the date alone when its second argument is true and adds the time when it
  // is false (0.5 day = 12:00:00). The third argument counts serials from 1904-01-01.
  void numberAndDateTexts() {
    QCOMPARE(Sheets::numberText(12.0), QStringLiteral("12"));
    QCOMPARE(Sheets::numberText(-3.25), QStringLiteral("-3.25"));
    QCOMPARE(Sheets::numberText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    QCOMPARE(Sheets::numberText(123456789012345.0), QStringLiteral("123456789012345"));
    QCOMPARE(Sheets::serialDateText(45000, true), QStringLiteral("2023-03-15"));
    QCOMPARE(Sheets::serialDateText(45000.5, false), QStringLiteral("2023-03-15 12:00:00"));
    QCOMPARE(Sheets::serialDateText(0, true, true), QStringLiteral("1904-01-01"));
  }

  // ---- the batch rule ---------------------------------------------------------

  void batchSizes_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("1") << 1 << QList<int>{1};
    QTest::newRow("20") << 20 << QList<int>{10, 5, 3, 1, 1};
    QTest::newRow("21") << 21 << QList<int>{11, 5, 3, 1, 1};
    QTest::newRow("40") << 40 << QList<int>{20, 10, 5, 3, 1, 1};
    QTest::newRow("50") << 50 << QList<int>{20, 15, 8, 4, 2, 1};
    QTest::newRow("100") << 100 << QList<int>{20, 20, 20, 20, 10, 5, 3, 1, 1};
  }
  void batchSizes() {
    QFETCH(int, rows);
    QFETCH(QList<int>, sizes);
    QCOMPARE(Import::batchSizes(rows), sizes);
  }

  // A single row is one batch; the log shows collection, waiting and success, in that order.
  void oneRowLogsAndStatus() {
    Recorder rec;
    QCOMPARE(Import::uploadRows(Db(), driverSheet({{{"姓名", "赵六"}}}), Import::Kind::Driver, rec.sink()),
             Import::Outcome::Ok);
    QCOMPARE(rec.log, (QStringList{"第: 1行收集成功!", "数据包等待处理......", "数据包处理OK......"}));
    QCOMPARE(rec.status, QStringLiteral("数据文件上传OK...."));
    // With no stored drivers the first code is 1, and cPYCode holds the name's pinyin initials.
    QCOMPARE(rows(QStringLiteral("SELECT cCode,cName,cPYCode FROM tDriver")), QStringList{"1|赵六|ZL"});
  }

  // ---- uploads from the fixtures ------------------------------------------------

  void uploadFixtures_data() { readersGiveCellTexts_data(); }
  // Driver 7 is stored first, so the imported drivers get codes 8, 9 and 10 in sheet order, and
  // the query leaves driver 7 out.
  void uploadFixtures() {
    QFETCH(QString, ext);
    seedReferences();
    QVERIFY(Fixture::addDriver(QStringLiteral("7"), QStringLiteral("老司机")));
    QCOMPARE(Import::upload(Db(), TestFiles::importWorkbook(ext), QStringLiteral("驾驶员"), Import::Kind::Driver),
             Import::Outcome::Ok);
    // Department, ethnicity and native place are stored as dictionary codes (0001). Blank dates
    // become NULL and blank texts ''. The card number loses the leading apostrophe the reader
    // kept, while cJZH keeps its own.
    QCOMPARE(rows(QStringLiteral("SELECT cCode,cName,cPYCode,cSex,cCardNo,dtBirthday,cMZ,cJG,cDepCode,cPhone,cJZH,"
                                 "dtFZRQ,cAddress,cGZJL FROM tDriver WHERE cCode<>'7' ORDER BY cName")),
             (QStringList{"9|李四|LS|女|220101199202022222|NULL|||0001|1.5||NULL||",
                          "10|王五|WW|||1985-03-15 00:00:00||||||NULL||",
                          "8|张三|ZS|男|110101199001011234|1990-01-01 00:00:00|0001|0001|0001|13800138000|'J001|"
                          "2010-05-06 00:00:00|北京市\n朝阳区|2001##2005 司机"}));
    QCOMPARE(rows(QStringLiteral("SELECT cCode FROM tNSB")), QStringList{"8"});

    // Must follow the driver upload: the vehicle's driver column resolves to 张三's new code 8.
    QCOMPARE(Import::upload(Db(), TestFiles::importWorkbook(ext), QStringLiteral("车辆"), Import::Kind::Car), Import::Outcome::Ok);
    // The price is rounded to the cent (123456.79), and a blank status is stored as 01. Blank
    // numbers are NULL, and a memo holding ## keeps it whole.
    QCOMPARE(rows(QStringLiteral("SELECT cCode,cPPM,cCXM,cLBM,cDriverCode,cUnitCode,dMoney,dInit,dHYL,dZZ,iZW,iDays,"
                                 "dBYJGLC,cDepCode,cStatus,cMemo FROM tCar ORDER BY cCode")),
             (QStringList{"京A12345|0001|0001|0001|8|0001|123456.79|1000|8.5|1500|5|90|5000|0001|01|备注##一",
                          "京B00001||||||NULL|NULL|NULL|NULL|NULL|NULL|NULL||01|"}));
  }

  // ---- bad input: nothing is stored, the log names row and column ----------------

  void badRows_data() {
    QTest::addColumn<bool>("car");
    QTest::addColumn<Sheets::Rows>("sheet");
    QTest::addColumn<QString>("logged");
    const QMap<QString, QString> ok{{"姓名", "甲"}};
    QTest::newRow("unknown department") << false << driverSheet({ok, {{"姓名", "乙"}, {"所属部门", "不存在部"}}})
                                        << "第: 2行 所属部门: “不存在部”不存在";
    QTest::newRow("duplicate in the sheet") << false << driverSheet({ok, {{"姓名", "甲"}}})
                                            << "第: 2行 姓名: 驾驶员“甲”已存在";
    QTest::newRow("duplicate of a stored driver") << false << driverSheet({{{"姓名", "老司机"}}})
                                                  << "第: 1行 姓名: 驾驶员“老司机”已存在";
    QTest::newRow("empty name") << false << driverSheet({ok, {{"性别", "男"}}}) << "第: 2行 姓名: 不能为空";
    QTest::newRow("bad sex") << false << driverSheet({{{"姓名", "丙"}, {"性别", "M"}}})
                             << "第: 1行 性别: “M”不是男或女";
    QTest::newRow("bad date") << false << driverSheet({ok, {{"姓名", "丁"}, {"生日", "1990-02-30"}}})
                              << "第: 2行 生日: “1990-02-30”不是日期";
    Sheets::Rows noHistory = driverSheet({ok});
    // The column is removed from every row, titles included, so the sheet is consistent but lacks
    // 工作经历.
    for (QStringList& r : noHistory) r.removeAt(Import::titles(Import::Kind::Driver).indexOf("工作经历"));
    QTest::newRow("missing column") << false << noHistory << "数据表缺少列: 工作经历";
    // A vehicle sheet has no 姓名 column, so the column check refuses it before any row is read.
    QTest::newRow("vehicle sheet as drivers") << false << carSheet({{{"车牌号", "京A1"}}}) << "数据表缺少列: 姓名";
    const QMap<QString, QString> car{{"车牌号", "京A1"}};
    // 京a1 clashes with 京A1: plates are compared without regard to letter case.
    QTest::newRow("duplicate plate") << true << carSheet({car, {{"车牌号", "京a1"}}})
                                     << "第: 2行 车牌号: 车牌号“京a1”已存在";
    QTest::newRow("unknown brand") << true << carSheet({{{"车牌号", "京A2"}, {"车辆品牌", "无此牌"}}})
                                   << "第: 1行 车辆品牌: “无此牌”不存在";
    QTest::newRow("unknown driver") << true << carSheet({{{"车牌号", "京A2"}, {"驾驶员", "谁"}}})
                                    << "第: 1行 驾驶员: “谁”不存在";
    QTest::newRow("bad number") << true << carSheet({{{"车牌号", "京A2"}, {"购买价格", "12a"}}})
                                << "第: 1行 购买价格: “12a”不是数字";
    QTest::newRow("fraction of seats") << true << carSheet({{{"车牌号", "京A2"}, {"座位数", "5.5"}}})
                                       << "第: 1行 座位数: “5.5”不是整数";
    QTest::newRow("bad status") << true << carSheet({{{"车牌号", "京A2"}, {"状态", "报废"}}})
                                << "第: 1行 状态: “报废”不是可用、出车、维修或其它";
    // Amounts the money columns cannot hold, refused alike on both engines
    // (not stored as Infinity, not the driver's own error text).
    QTest::newRow("price 1e308") << true << carSheet({car, {{"车牌号", "京A2"}, {"购买价格", "1e308"}}})
                                 << "第: 2行 购买价格: “1e308”超出金额范围";
    QTest::newRow("mileage -1e300") << true << carSheet({{{"车牌号", "京A2"}, {"初始里程", "-1e300"}}})
                                    << "第: 1行 初始里程: “-1e300”超出金额范围";
    // Infinity and nan are refused as not numbers, while finite values past the bound (1e308,
    // -1e300, sixteen whole digits) are refused as out of the money range.
    QTest::newRow("mileage Infinity") << true << carSheet({{{"车牌号", "京A2"}, {"初始里程", "Infinity"}}})
                                      << "第: 1行 初始里程: “Infinity”不是数字";
    QTest::newRow("load of 16 whole digits") << true << carSheet({{{"车牌号", "京A2"}, {"载重", "1000000000000000"}}})
                                             << "第: 1行 载重: “1000000000000000”超出金额范围";
    QTest::newRow("nan is no number") << true << carSheet({{{"车牌号", "京A2"}, {"耗油量", "nan"}}})
                                      << "第: 1行 耗油量: “nan”不是数字";
    // Blank rows are counted: the log names the row as the sheet numbers it.
    Sheets::Rows gaps = driverSheet({ok, {}, {}, {{"姓名", "乙"}, {"所属部门", "不存在部"}}});
    // Two blank rows sit between the good row and the bad one, so the bad row is the fourth data
    // row.
    QTest::newRow("blank rows counted") << false << gaps << "第: 4行 所属部门: “不存在部”不存在";
  }
  // Beyond the expected log line, a failure must leave the database as it was: driver 7 alone in
  // tDriver, no vehicles, nothing in tNSB, and no transaction left open.
  void badRows() {
    QFETCH(bool, car);
    QFETCH(Sheets::Rows, sheet);
    QFETCH(QString, logged);
    seedReferences();
    QVERIFY(Fixture::addDriver(QStringLiteral("7"), QStringLiteral("老司机")));
    const int drivers = Query::count(QStringLiteral("tDriver"));
    Recorder rec;
    QCOMPARE(Import::uploadRows(Db(), sheet, car ? Import::Kind::Car : Import::Kind::Driver, rec.sink()),
             Import::Outcome::Failed);
    QVERIFY2(rec.log.contains(logged), qPrintable(rec.log.join(QLatin1Char('\n'))));
    QCOMPARE(Query::count(QStringLiteral("tDriver")), drivers);
    QCOMPARE(Query::count(QStringLiteral("tCar")), 0);
    QCOMPARE(Query::count(QStringLiteral("tNSB")), 0);
    QVERIFY(!db::inTransaction(Db()));
    // For vehicle rows that pass the column check, the log must end with the batch's Exec call,
    // with the failure line two entries above it.
    if (car && !logged.startsWith(QStringLiteral("数据表"))) {
      QVERIFY(rec.log.last().startsWith(QStringLiteral("Exec prSavetoCar '")));
      QCOMPARE(rec.log.at(rec.log.size() - 3), QStringLiteral("数据包处理失败...."));
    }
  }

  // References are found without regard to letter case, by name and by code.
  void referencesIgnoreLetterCase() {
    // No seedReferences here: only these two dictionary entries exist. The stored codes keep their
    // own case (AB01) whatever case the sheet used.
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0009"), QStringLiteral("BYD")));
    QVERIFY(Fixture::addBase(QStringLiteral("06"), QStringLiteral("AB01"), QStringLiteral("秦")));
    QCOMPARE(Import::uploadRows(Db(), carSheet({{{"车牌号", "京A1"}, {"车辆品牌", "byd"}, {"车辆型号", "ab01"}},
                                                {{"车牌号", "京A2"}, {"车辆品牌", "Byd"}}}),
                                Import::Kind::Car),
             Import::Outcome::Ok);
    QCOMPARE(rows(QStringLiteral("SELECT cCode,cPPM,cCXM FROM tCar ORDER BY cCode")),
             (QStringList{"京A1|0009|AB01", "京A2|0009|"}));
  }

  // Large amounts within the bound are stored rounded to the cent on both engines.
  void largeAmountsRoundToCents() {
    // Thousands separators are accepted and amounts rounded to the cent: .345 becomes .35, and
    // -12.346 becomes -12.35.
    QCOMPARE(Import::uploadRows(Db(), carSheet({{{"车牌号", "京A1"}, {"购买价格", "123,456,789,012.345"}},
                                                {{"车牌号", "京A2"}, {"购买价格", "-12.346"}}}),
                                Import::Kind::Car),
             Import::Outcome::Ok);
    QCOMPARE(rows(QStringLiteral("SELECT cCode,dMoney FROM tCar ORDER BY cCode")),
             (QStringList{"京A1|123456789012.35", "京A2|-12.35"}));
  }

  // Three rows split into batches of 2 and 1, and row 2's status 坏 fails the first batch. Its
  // logged call therefore starts with the count '2' and the plates joined by ##, each followed by
  // ##, with the plate's quote doubled inside the SQL literal.
  void failureLineOfAVehicleBatch() {
    seedReferences();
    Recorder rec;
    const QString quoted = QStringLiteral("京A") + QChar(0x27) + QStringLiteral("1");  // a plate holding a quote
    const Sheets::Rows sheet = carSheet({{{"车牌号", quoted}, {"备注", "x##y"}}, {{"车牌号", "京A2"}, {"状态", "坏"}},
                                          {{"车牌号", "京A3"}}});
    QCOMPARE(Import::uploadRows(Db(), sheet, Import::Kind::Car, rec.sink()), Import::Outcome::Failed);
    const QString exec = rec.log.last();
    const QString head = QStringLiteral("Exec prSavetoCar ") + QChar(0x27) + QStringLiteral("2") + QChar(0x27) +
                         QStringLiteral(",") + QChar(0x27) + QStringLiteral("京A") + QChar(0x27) + QChar(0x27) +
                         QStringLiteral("1##京A2##");
    QVERIFY2(exec.startsWith(head), qPrintable(exec));
    QVERIFY(exec.contains(QStringLiteral("'x##y####'")));
    // 21 separators between 22 quoted arguments: the row count and the lists after it.
    QCOMPARE(exec.count(QStringLiteral("','")), 21);
  }

  // Only the last of 10,000 rows is bad, yet none of the 9,999 valid ones may remain stored; after
  // 1980/1/2 is accepted, all are stored with codes 1 to 10000 in sheet order.
  void tenThousandRowsAllOrNothing() {
    QList<QMap<QString, QString>> data;
    for (int i = 1; i <= 10000; ++i)
      data.append({{"姓名", QStringLiteral("司机%1").arg(i)}, {"生日", QStringLiteral("1980-01-01")}});
    data.last()[QStringLiteral("生日")] = QStringLiteral("01/02/1980");
    Recorder rec;
    QCOMPARE(Import::uploadRows(Db(), driverSheet(data), Import::Kind::Driver, rec.sink()), Import::Outcome::Failed);
    QVERIFY(rec.log.contains(QStringLiteral("第: 10000行 生日: “01/02/1980”不是日期")));
    QCOMPARE(Query::count(QStringLiteral("tDriver")), 0);
    data.last()[QStringLiteral("生日")] = QStringLiteral("1980/1/2");
    QCOMPARE(Import::uploadRows(Db(), driverSheet(data), Import::Kind::Driver), Import::Outcome::Ok);
    QCOMPARE(Query::count(QStringLiteral("tDriver")), 10000);
    QCOMPARE(rows(QStringLiteral("SELECT cName FROM tDriver WHERE cCode='10000'")), QStringList{"司机10000"});
  }

  // A sheet with only titles, or with one all-blank row, has no data: nothing is uploaded.
  void noDataRows() {
    QCOMPARE(Import::uploadRows(Db(), driverSheet({}), Import::Kind::Driver), Import::Outcome::NoData);
    QCOMPARE(Import::uploadRows(Db(), driverSheet({{}}), Import::Kind::Driver), Import::Outcome::NoData);
  }

  // Calls the routine directly: the row count, then the name and pinyin lists, then 16 more lists
  // of two empty values each. Every value is followed by ##.
  void routineTakesHandTypedLists() {
    QVariantList args{QStringLiteral("2")};
    args << QStringLiteral("甲##乙##") << QStringLiteral("J##Y##");
    for (int i = 0; i < 16; ++i) args << QStringLiteral("####");
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prSavetoDriver"), args, nullptr, &error), qPrintable(error));
    QCOMPARE(rows(QStringLiteral("SELECT cCode,cName,cPYCode FROM tDriver ORDER BY cCode")),
             (QStringList{"1|甲|J", "2|乙|Y"}));
    // args[3] is the first of the 16 lists; with one value for two rows, the routine must refuse
    // the call.
    args[3] = QStringLiteral("男##");  // one value for two rows
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prSavetoDriver"), args, nullptr, &error));
  }

};

QTEST_MAIN(TestImport)
#include "tst_import_db.moc"
