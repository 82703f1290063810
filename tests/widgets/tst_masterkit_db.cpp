// The pieces of the record-form kit on their own: the lazily read list rows,
// code proposals, the master-data store's statements and steps, the filter
// kept per list kind, the numeric box and the date box.
#include <QCalendarWidget>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include "database/listrows.h"
#include "database/sql.h"
#include "fixtures.h"
#include "platform/clock.h"
#include "testdb.h"
#include "widgets/codeproposal.h"
#include "widgets/dialogs.h"
#include "widgets/frmfilter.h"
#include "widgets/masterstore.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "recordforms.h"

namespace {

// Tests each part of the record-form kit against a database that init sets up fresh for every
// test: list rows read on demand, code proposals, the master-data store, the filter kept per list
// kind, the numeric box and the date box. The helper addPeople inserts n people in one transaction
// and returns false at the first insert that fails. Its codes are the index padded to five digits,
// so i=42 gives code 00042 and name 人42, and code order is insertion order. testSpec builds a
// store spec for category 05 whose messages are short markers, so tests can compare them exactly.
// Data-driven cases pair a _data function with the test of the same name.
bool addPeople(int n) {
  // All inserts share one transaction and only commit() at the end makes them count; an early
  // return skips the commit.
  db::Transaction t(Db());
  // Counting from 1 means row index r in a list ordered by cPCode holds the person named 人(r+1).
  for (int i = 1; i <= n; ++i)
    if (!db::exec(Db(), QStringLiteral("INSERT INTO tPerson (cPCode,cPName) VALUES (?,?)"),
                  {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("人%1").arg(i)}))
      return false;
  return t.commit();
}

// The duplicate message starts with the duplicatePrefix "D:", and the required-field failures come
// back as "C!" and "N!", so assertions can tell which rule refused a save.
Master::Spec testSpec() {
  Master::Spec s;
  s.kindWord = QStringLiteral("车辆品牌");
  s.setBaseCategory(QStringLiteral("05"));
  s.codeRequired = QStringLiteral("C!");
  s.nameRequired = QStringLiteral("N!");
  s.duplicatePrefix = QStringLiteral("D:");
  s.openFailure = QStringLiteral("open!");
  s.updateFailure = QStringLiteral("update!");
  return s;
}

}  // namespace

// Data-driven tests here are run once per data row, with init before and cleanup after each row.
class TestMasterKit : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // Clearing the recorded dialog texts means Dlg::shownTexts in a test lists only what that test
  // showed.
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
  }
  // Resets the scripted filter answers and the clock override before the database goes, so a test
  // that sets either does not affect the next.
  void cleanup() {
    RecordForms::resetModal();
    Clock::set({});
    m_db.tearDown();
  }

  // --- list rows -----------------------------------------------------------------

  void listRowsReadEveryRowOnDemand() {
    // 1000 rows; the indices read below sit on both sides of 128 counted from each end, and are
    // read out of order.
    const int n = 1000;
    QVERIFY(addPeople(n));
    db::ListRows rows;
    QString error;
    // Empty binds, key column cPCode and no locate prefix; QVERIFY2 prints the error text if open
    // fails.
    QVERIFY2(rows.open(Db(), QStringLiteral("SELECT * FROM vPerson WHERE 1=1 ORDER BY cPCode"), {},
                       QStringLiteral("cPCode"), QString(), &error),
             qPrintable(error));
    QCOMPARE(rows.count(), n);
    // No prefix was given, so no row is located and locatedRow reports -1.
    QCOMPARE(rows.locatedRow(), -1);
    // Column names as the engine gives them (PostgreSQL folds them to lower case).
    QCOMPARE(rows.columns().join(QLatin1Char(',')).toLower(),
             QStringLiteral("cpcode,cpname,cpycode,cdcode,cduty,ccardno,csex,cphone,cemail,caddress,cname"));
    // The name lookup ignores letter case: "CPNAME" finds column 1 whatever case the engine
    // reports.
    QCOMPARE(rows.columnIndex(QStringLiteral("CPNAME")), 1);
    // Every row, in order, from the tail kept at the run and from blocks read later.
    for (int i : {n - 1, 0, 1, 127, 128, 500, n - 129, n - 128, 42})
      QCOMPARE(rows.text(i, QStringLiteral("cPName")), QStringLiteral("人%1").arg(i + 1));
    // addPeople never sets cDuty, so its NULL reads as an invalid QVariant rather than an empty
    // string.
    QVERIFY(!rows.value(3, rows.columnIndex(QStringLiteral("cDuty"))).isValid());  // NULL
    // Row n is one past the last row and column 99 lies beyond the eleven columns; both give an
    // invalid value instead of failing.
    QVERIFY(!rows.value(n, 0).isValid());
    QVERIFY(!rows.value(0, 99).isValid());
  }

  void listRowsLocateByPartialKey_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("row");
    // 00042 is the 42nd code, so zero-based row 41.
    QTest::newRow("whole key") << "00042" << 41;
    QTest::newRow("partial key") << "0010" << 99;  // 00100 is the first beginning with 0010
    // The prefix is trimmed before matching, so " 00007 " locates code 00007 at row 6.
    QTest::newRow("blanks around") << " 00007 " << 6;
    // Every code begins with 0, so "9" locates nothing.
    QTest::newRow("none") << "9" << -1;
    // An empty prefix locates nothing rather than the first row.
    QTest::newRow("empty: none") << "" << -1;
  }
  void listRowsLocateByPartialKey() {
    QFETCH(QString, prefix);
    QFETCH(int, row);
    QVERIFY(addPeople(300));
    db::ListRows rows;
    // The LIKE pattern goes in as a bound value; the last argument is the prefix to locate by key
    // column cPCode.
    QVERIFY(rows.open(Db(), QStringLiteral("SELECT * FROM tPerson WHERE cPName LIKE ? ORDER BY cPCode"),
                      {QStringLiteral("人%")}, QStringLiteral("cPCode"), prefix));
    QCOMPARE(rows.locatedRow(), row);
    // The located row's key must begin with the trimmed prefix.
    if (row >= 0) QVERIFY(rows.text(row, QStringLiteral("cPCode")).startsWith(prefix.trimmed()));
  }

  void listRowsFailure() {
    db::ListRows rows;
    QString error;
    // A failing statement makes open return false and fill the error text, and leaves no rows.
    QVERIFY(!rows.open(Db(), QStringLiteral("SELECT * FROM tNoSuchTable ORDER BY x"), {}, {}, {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(rows.count(), 0);
  }

  // --- code proposals ----------------------------------------------------------

  void proposals_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("fourDigit");
    QTest::addColumn<QString>("integer");
    QTest::newRow("none") << QStringList() << "0001" << "1";
    QTest::newRow("0009 0010") << QStringList{"0009", "0010"} << "0011" << "11";
    // Codes are compared as numbers: 9 and 10 give a highest of 10 and a proposal of 11, whereas
    // comparing text would put "9" above "10".
    QTest::newRow("9 10: numbers, not text") << QStringList{"9", "10"} << "0011" << "11";
    // Codes that are not whole numbers, the empty one included, are skipped; only 3 counts, so the
    // next is 4, padded to 0004.
    QTest::newRow("codes that are no numbers") << QStringList{"A1", "", "12a", "3"} << "0004" << "4";
    // Four digits is a minimum width, not a limit: 9999 plus one gives 10000 in full.
    QTest::newRow("beyond four digits") << QStringList{"9999"} << "10000" << "10000";
  }
  void proposals() {
    QFETCH(QStringList, codes);
    QFETCH(QString, fourDigit);
    QFETCH(QString, integer);
    for (const QString& c : codes) QVERIFY(Fixture::addBase(QStringLiteral("05"), c, QStringLiteral("n") + c));
    // Code 5000 lies in category 06, outside the scope; if the scope were ignored the proposals
    // would be 5001.
    QVERIFY(Fixture::addBase(QStringLiteral("06"), QStringLiteral("5000"), QStringLiteral("其它类")));
    bool ok = false;
    // The scope limits the search to rows whose cCCode is 05.
    const CodeProposal::Scope scope{QStringLiteral("cCCode"), QStringLiteral("05")};
    QCOMPARE(CodeProposal::nextFourDigit(Db(), QStringLiteral("tBase"), QStringLiteral("cCode"), scope, &ok), fourDigit);
    QVERIFY(ok);
    QCOMPARE(CodeProposal::nextInteger(Db(), QStringLiteral("tBase"), QStringLiteral("cCode"), scope, &ok), integer);
    QVERIFY(ok);
    // On a failed query both proposals return an empty string and set ok to false.
    QCOMPARE(CodeProposal::nextFourDigit(Db(), QStringLiteral("tNoSuchTable"), QStringLiteral("cCode"), {}, &ok),
             QString());
    QVERIFY(!ok);
  }

  // --- the store ------------------------------------------------------------------

  void storeListStatementBindsFilter() {
    // A name holding a quote, and the same name again in category 06 under code 0003.
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("红'旗"), QStringLiteral("HQ")));
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0002"), QStringLiteral("解放"), QStringLiteral("JF")));
    QVERIFY(Fixture::addBase(QStringLiteral("06"), QStringLiteral("0003"), QStringLiteral("红'旗"), QStringLiteral("HQ")));
    const Master::MasterStore store(testSpec());
    // A filter whose value is a single quote: the query still runs, and only 0001 comes back, so
    // the quote is matched as a plain character and the list keeps to category 05.
    const BaseFilter::Condition c =
        BaseFilter::build(QStringLiteral("车辆品牌"), {}, {}, QStringLiteral("'"), {});
    const db::Stmt st = store.listStatement(c);
    QSqlQuery q(Db());
    // db::run executes the statement's text with its bound values.
    QVERIFY(db::run(q, st.sql, st.binds));
    QStringList codes;
    while (q.next()) codes << db::text(q, QStringLiteral("cCode"));
    QCOMPARE(codes, QStringList{"0001"});
  }

  void storeSaveSteps() {
    const Master::MasterStore store(testSpec());
    // The name has blanks on both sides; the stored name is expected trimmed.
    Master::Record r{{QStringLiteral("cCode"), QStringLiteral("0001")}, {QStringLiteral("cName"), QStringLiteral(" 红旗 ")}};
    Master::SaveResult res = store.save(Db(), Master::Mode::Add, r);
    QVERIFY(res.saved);
    QCOMPARE(res.code, QStringLiteral("0001"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='05'")).toString(),
             QStringLiteral("红旗"));
    // The store fills cPYCode from the name: 红旗 is stored with HQ.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cPYCode FROM tBase WHERE cCCode='05'")).toString(),
             QStringLiteral("HQ"));
    // Adding under the taken code: renumbered.
    r.insert(QStringLiteral("cName"), QStringLiteral("JieFang"));
    res = store.save(Db(), Master::Mode::Add, r);
    QVERIFY(res.saved);
    QCOMPARE(res.code, QStringLiteral("0002"));
    // newCode reports that the code asked for (0001) was replaced by 0002.
    QCOMPARE(res.newCode, QStringLiteral("0002"));
    // Duplicate, letter case ignored, own code excluded when editing.
    r = {{QStringLiteral("cCode"), QStringLiteral("0003")}, {QStringLiteral("cName"), QStringLiteral("jiefang")}};
    res = store.save(Db(), Master::Mode::Add, r);
    // The duplicate check ignores case (jiefang against JieFang); the message is the prefix, the
    // name as typed and a fixed ending.
    QCOMPARE(res.message, QStringLiteral("D:jiefang 已存在，请查证!"));
    r = {{QStringLiteral("cCode"), QStringLiteral("0002")}, {QStringLiteral("cName"), QStringLiteral("JIEFANG")}};
    // Editing 0002 under its own name in another case saves, because the row being edited is left
    // out of the duplicate check.
    QVERIFY(store.save(Db(), Master::Mode::Edit, r).saved);
    r = {{QStringLiteral("cCode"), QStringLiteral("0001")}, {QStringLiteral("cName"), QStringLiteral("红旗")}};
    QVERIFY(store.save(Db(), Master::Mode::Edit, r).saved);
    // Required fields.
    QCOMPARE(store.save(Db(), Master::Mode::Add, {{QStringLiteral("cName"), QStringLiteral("x")}}).message,
             QStringLiteral("C!"));
    QCOMPARE(store.save(Db(), Master::Mode::Add, {{QStringLiteral("cCode"), QStringLiteral("9")}}).message,
             QStringLiteral("N!"));
    // Checks without a test: a failed duplicate query counts as a duplicate.
    QVERIFY(TestDb::dropTable(QStringLiteral("tBase")));
    res = store.save(Db(), Master::Mode::Add, r);
    QVERIFY(!res.saved);
    QCOMPARE(res.message, QStringLiteral("D:红旗 已存在，请查证!"));
  }

  // --- the filter, per list kind ----------------------------------------------

  void filterKeptPerKind() {
    // answerFilter scripts the next filter dialog; the third entry is the name text, which the
    // condition binds wrapped in % for a substring match.
    RecordForms::answerFilter({{}, {}, QStringLiteral("张"), {}});
    QVERIFY(ShowBaseFilter(nullptr, QStringLiteral("职员信息")));
    const BaseFilter::Condition staff = BaseFilterOf(QStringLiteral("职员信息"));
    QVERIFY(staff.where.contains(QStringLiteral("cPName")));
    QCOMPARE(staff.binds, QVariantList{QStringLiteral("%张%")});
    // Setting the staff filter leaves the department kind without one.
    QVERIFY(BaseFilterOf(QStringLiteral("部门信息")).isEmpty());
    RecordForms::answerFilter({{}, {}, QStringLiteral("车"), {}});
    QVERIFY(ShowBaseFilter(nullptr, QStringLiteral("部门信息")));
    QVERIFY(BaseFilterOf(QStringLiteral("部门信息")).where.contains(QStringLiteral("cName")));
    // Setting the department filter leaves the staff filter as it was.
    QCOMPARE(BaseFilterOf(QStringLiteral("职员信息")).binds, staff.binds);
    // A cancelled dialog removes the filter of its own kind only.
    RecordForms::answerFilter({{}, {}, QStringLiteral("x"), {}}, false);
    QVERIFY(!ShowBaseFilter(nullptr, QStringLiteral("职员信息")));
    QVERIFY(BaseFilterOf(QStringLiteral("职员信息")).isEmpty());
    QVERIFY(!BaseFilterOf(QStringLiteral("部门信息")).isEmpty());
    // ClearBaseFilter removes one kind's filter by name.
    ClearBaseFilter(QStringLiteral("部门信息"));
    QVERIFY(BaseFilterOf(QStringLiteral("部门信息")).isEmpty());
  }

  // --- numeric box ------------------------------------------------------------------

  void numericTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("two");
    // 12345.6 - 12000.2 is not exactly 345.4 in binary; rounding to the decimals gives the text
    // 345.4 with no trailing digits.
    QTest::newRow("subtraction") << 12345.6 - 12000.2 << 2 << "345.4" << "345.40";
    QTest::newRow("whole") << 12.0 << 2 << "12" << "12.00";
    QTest::newRow("cents") << 0.05 << 2 << "0.05" << "0.05";
    // The double nearest 1.005 lies just below it, so the 1e-9 is added to make it round up to
    // 1.01.
    QTest::newRow("rounded") << 1.005 + 1e-9 << 2 << "1.01" << "1.01";
    // -0.001 rounds to zero and is written 0, with no minus sign.
    QTest::newRow("negative zero") << -0.001 << 2 << "0" << "0.00";
    // With no decimals 7.6 rounds to 8, while twoDecimals ignores the setting and gives 7.60.
    QTest::newRow("integer only") << 7.6 << 0 << "8" << "7.60";
  }
  void numericTexts() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shortest);
    QFETCH(QString, two);
    QCOMPARE(TNumericEdit::shortestText(value, decimals), shortest);
    QCOMPARE(TNumericEdit::twoDecimals(value), two);
    TNumericEdit box;
    box.setDecimals(decimals);
    box.setValue(value);
    // After setValue the box shows the same text as shortestText.
    QCOMPARE(box.text(), shortest);
  }

  void numericTyping() {
    TNumericEdit box;
    box.show();
    // A new box is blank, yet reads as 0 and as a valid value (ok is true).
    QVERIFY(box.isBlank());
    QCOMPARE(box.textOrZero(), QStringLiteral("0"));
    bool ok = false;
    QCOMPARE(box.value(&ok), 0.0);
    QVERIFY(ok);
    // The letter is refused and a third decimal is refused under two decimals, so 12a.345 becomes
    // 12.34.
    QTest::keyClicks(&box, QStringLiteral("12a.345"));
    QCOMPARE(box.text(), QStringLiteral("12.34"));
    QCOMPARE(box.value(), 12.34);
    box.clear();
    box.setDecimals(0);
    // With no decimals both the minus sign and the point are dropped here, so -3.5 becomes 35.
    QTest::keyClicks(&box, QStringLiteral("-3.5"));
    QCOMPARE(box.text(), QStringLiteral("35"));
    box.clear();
    box.setIntegerDigits(3);
    // Three integer digits stop 12345 at 123.
    QTest::keyClicks(&box, QStringLiteral("12345"));
    QCOMPARE(box.text(), QStringLiteral("123"));
  }

  // --- date box -----------------------------------------------------------------------

  void dateParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("iso") << "2024-05-01" << QDate(2024, 5, 1);
    QTest::newRow("short") << "2024-5-1" << QDate(2024, 5, 1);
    QTest::newRow("slashes") << " 2024/12/31 " << QDate(2024, 12, 31);
    // A time after the date is ignored.
    QTest::newRow("with time") << "2024-02-29 08:00:00" << QDate(2024, 2, 29);
    // Eight digits without separators read as year, month and day.
    QTest::newRow("compact") << "20240501" << QDate(2024, 5, 1);
    // 2023 is no leap year, so February 29 gives an invalid date.
    QTest::newRow("no such day") << "2023-02-29" << QDate();
    QTest::newRow("text") << "明天" << QDate();
    QTest::newRow("empty") << "" << QDate();
  }
  void dateParsing() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(TNullableDateEdit::parse(text), date);
    TNullableDateEdit box;
    box.setText(text);
    // Validity follows parse, while emptiness depends only on the trimmed text: 明天 is neither
    // empty nor valid.
    QCOMPARE(box.isValid(), date.isValid());
    QCOMPARE(box.isEmpty(), text.trimmed().isEmpty());
  }

  void dateBoxStates() {
    // The clock override fixes today at 2024-03-15 for the calendar date below.
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    TNullableDateEdit box;
    // The pick button's name is built from this one, checked below as rzdtpDateBtn.
    box.setObjectName(QStringLiteral("rzdtpDate"));
    box.show();
    box.setDate(QDate(2023, 1, 2));
    QCOMPARE(box.text(), QStringLiteral("2023-01-02"));
    box.setDate(QDate());
    QVERIFY(box.isEmpty());
    // setTodayEmptied leaves the text empty and not valid, while the calendar still opens on
    // today.
    box.setTodayEmptied();
    QVERIFY(box.isEmpty());
    QVERIFY(!box.isValid());
    QCOMPARE(box.calendarDate(), QDate(2024, 3, 15));
    // The calendar writes its pick.
    box.showCalendar();
    QVERIFY(box.calendar());
    // The calendar opens on calendarDate, today from the clock override.
    QCOMPARE(box.calendar()->selectedDate(), QDate(2024, 3, 15));
    // Emitting clicked stands for a pick by the user; the box takes the date picked.
    emit box.calendar()->clicked(QDate(2024, 3, 20));
    QCOMPARE(box.date(), QDate(2024, 3, 20));
    // Read-only: no button, no calendar.
    box.setReadOnly(true);
    // Making the box read-only hides its calendar button.
    QVERIFY(box.calendarButton()->isHidden());
    QCOMPARE(box.calendarButton()->objectName(), QStringLiteral("rzdtpDateBtn"));
  }
};

QTEST_MAIN(TestMasterKit)
#include "tst_masterkit_db.moc"
