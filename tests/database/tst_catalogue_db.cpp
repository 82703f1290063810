// The database's views and the stored routines the forms call by name: each
// view is a view of the versioned schema, exists on the engine under any
// spelling of its name and has the columns its readers count on; each
// routine is in the registry; an unknown name fails like a statement.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "database/procedures.h"
#include "database/schema.h"
#include "database/sql.h"
#include "testdb.h"

// Each test function runs against a database that the TestDb fixture sets up fresh and tears down
// afterwards, so one row's queries never see another row's state.
class TestCatalogue : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and, for data-driven ones, before each data row;
  // a failed setup fails that row before any query runs.
  void init() { QVERIFY(db_.setUp()); }
  // Runs after each row even when the row failed, so the next row starts from a fresh database.
  void cleanup() { db_.tearDown(); }

  // Every view the forms read, with all its columns in order: the forms and
  // the grids' total rows read some by position, the others by name, so
  // neither a name nor a place may change (compared without regard to case,
  // as the engines name them).
  void views_data() {
    // The view's name as the forms spell it; the test also tries it in upper and lower case.
    QTest::addColumn<QString>("view");
    // The expected column names in result order, matched case-insensitively as one comma-joined
    // list.
    QTest::addColumn<QStringList>("columns");
    // Trip columns shared by two views: vCSCB has exactly these, and vrptCSCB has these followed
    // by one more.
    const QStringList trip{"AutoID", "iCarID", "dtCCDate", "cDriver", "cYCR", "cSXRY", "cCCYY", "cCCSM", "cMDD",
                           "dCCLC", "dtYJHCDate", "dtSCDate", "dSCLC", "cTFWZ", "cMemo", "dXSLC", "cDriverName",
                           "cCode", "cCCYYName", "cDCode", "cDCodeName"};
    QTest::newRow("vBYB") << "vBYB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cLB", "cBYXM", "dMoney", "dBYLC",
                                         "cHandler", "cDWBH", "cMemo", "cLBName", "cUName", "cCode"};
    QTest::newRow("vGFB") << "vGFB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cFB", "dMoney", "cHandler", "cDWBH",
                                         "cJFFS", "iJFZQ", "cMemo", "cFBName", "cUName", "cCode"};
    QTest::newRow("vWZB") << "vWZB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cDriver", "cAddress", "iKF", "dMoney", "cLB",
                                         "cMemo", "cLBName", "cPName", "cCode"};
    QTest::newRow("vNJB") << "vNJB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cNJZH", "dMoney", "cDWBH", "cHandler",
                                         "dtNext", "cMemo", "cUName", "cCode"};
    QTest::newRow("vBXB") << "vBXB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cBDH", "cDWBH", "cLB", "cBXXM", "dMoney",
                                         "cHandler", "dtCBDate", "cMemo", "cLBName", "cUName", "cCode"};
    QTest::newRow("vJYB") << "vJYB"
                          << QStringList{"AutoID", "iCarID", "dtDate", "cPZ", "dQuantity", "dPrice", "dMoney",
                                         "cHandler", "cDWBH", "dDQLC", "dSCLC", "dSCXC", "dSCYL", "dSCYH",
                                         "Cardid", "CardJe", "CardYe", "cMemo", "cName", "cUName", "Card", "cCode"};
    QTest::newRow("vCSCB") << "vCSCB" << trip;
    // vrptCSCB has the 21 trip columns with cPCSJ as the 22nd and last.
    QTest::newRow("vrptCSCB") << "vrptCSCB" << trip + QStringList{"cPCSJ"};
    QTest::newRow("vWXB") << "vWXB"
                          << QStringList{"AutoID", "iCarID", "dtSXDate", "cSXYY", "cHandler", "cDWBH", "dtYJDate",
                                         "dtQCDate", "cWXLB", "cWXXM", "cSYCL", "dMoney", "cMemo", "cUName",
                                         "cLBName", "cCode"};
    QTest::newRow("vPerson") << "vPerson"
                             << QStringList{"cPCode", "cPName", "cPYCode", "cDCode", "cDuty", "cCardNo", "cSex",
                                            "cPhone", "cEmail", "cAddress", "cName"};
    QTest::newRow("vDriver") << "vDriver"
                             << QStringList{"cCode", "cName", "cPYCode", "cSex", "cCardNo", "dtBirthday", "cMZ",
                                            "cJG", "cDepCode", "cPhone", "cEMail", "cJZH", "cLB", "cFZJG", "dtFZRQ",
                                            "cAddress", "cGZJL", "cMZName", "cJGName", "cDepName"};
    QTest::newRow("vNSB") << "vNSB" << QStringList{"AutoID", "cCode", "dtNSDate", "dtYXDate", "cMemo", "cName"};
    // The capital V is kept on purpose: the schema lookup and the engine query both ignore case,
    // and everyViewListed lists this view as "vrptCar".
    QTest::newRow("VrptCar") << "VrptCar"
                             << QStringList{"AutoID",     "cCode",     "cDescription", "cPPM",       "cCXM",
                                            "cLBM",       "cDriverCode", "dtDate",     "cUnitCode",  "dMoney",
                                            "dInit",      "cDepCode",  "dBYJGLC",      "iDays",      "cPosition",
                                            "cStatus",    "dHYL",      "cFDJ",         "cCJH",       "dZZ",
                                            "iZW",        "cMemo",     "cPPName",      "cXHName",    "cLBName",
                                            "cDriverName", "cUnitName", "cDepName",    "cStatusName"};
    QTest::newRow("vrptDriver") << "vrptDriver"
                                << QStringList{"cCode",    "cName",    "cPYCode",  "cSex",     "cCardNo", "dtBirthday",
                                               "cMZ",      "cMZName",  "cJG",      "cJGName",  "cPhone",  "cAddress",
                                               "cEMail",   "cDepCode", "cDepName", "cJZH",     "cLB",     "dtFZRQ",
                                               "cFZJG",    "dtNSDate", "dtYXDate", "iKF",      "cStatus", "cGZJL"};
    QTest::newRow("vFB") << "vFB" << QStringList{"cCode", "cName", "iOrder"};
    QTest::newRow("vrptNSB") << "vrptNSB"
                             << QStringList{"cCode", "cName", "cJZH", "cFZJG", "dtNSDate", "dtYXDate", "AutoID"};
    QTest::newRow("vBYLCDQ") << "vBYLCDQ"
                             << QStringList{"cCode", "dtDate", "cLBName", "dMoney", "dBYLC", "dBYJGLC", "dSCLC",
                                            "cHandler", "cUName", "cBYXM", "cMemo", "AutoID", "iCarID"};
    // These column names are the Chinese headings the report shows, so they must match character
    // for character apart from case.
    QTest::newRow("vrptBYTX") << "vrptBYTX"
                              << QStringList{"车牌号", "保养日期", "保养周期(天)", "保养类别", "保养费用", "保养里程",
                                             "经办人", "保养点", "保养项目", "备注", "AutoID"};
  }
  // First checks that the schema declares the view, then checks on the engine what each spelling
  // returns.
  void views() {
    QFETCH(QString, view);
    QFETCH(QStringList, columns);
    bool declared = false;
    // The view is looked up by a case-insensitive name in the schema's declared views, not on the
    // engine; without that, a view the engine has but the schema doesn't declare would pass.
    for (const auto& v : db::schema::views()) declared = declared || v.name.compare(view, Qt::CaseInsensitive) == 0;
    QVERIFY2(declared, qPrintable(view + QStringLiteral(" is not a view of the schema")));
    // Names compare without regard to case.
    for (const QString& name : {view, view.toUpper(), view.toLower()}) {
      QSqlQuery q(Db());
      // WHERE 1=0 returns no rows, but the result record still carries every column name, so only
      // the view's shape is read, whatever data it holds.
      QVERIFY2(db::run(q, QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" WHERE 1=0")), qPrintable(name));
      const QSqlRecord r = q.record();
      QStringList got;
      // Field names in the order the engine returns them; position matters because some readers
      // index columns by number.
      for (int i = 0; i < r.count(); ++i) got << r.fieldName(i);
      // Joining both lists compares count, order and names in one check: a swapped pair or an
      // extra trailing column fails it. The message shows what the engine actually returned.
      QVERIFY2(got.join(QLatin1Char(',')).compare(columns.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0,
               qPrintable(name + QStringLiteral(": ") + got.join(QLatin1Char(','))));
    }
  }

  // Every view of the schema is in the table above (a new view gets its row).
  void everyViewListed() {
    // Lower-cased names of every row in views_data; this list must stay in step with those rows.
    QStringList listed;
    for (const char* v : {"vBYB", "vGFB", "vWZB", "vNJB", "vBXB", "vJYB", "vCSCB", "vrptCSCB", "vWXB", "vPerson",
                          "vDriver", "vNSB", "vrptCar", "vrptDriver", "vFB", "vrptNSB", "vBYLCDQ", "vrptBYTX"})
      listed << QString::fromLatin1(v).toLower();
    // Checks only that each schema view is listed. The opposite direction, that each listed view
    // is declared, is checked by the declared test in views().
    for (const auto& v : db::schema::views())
      QVERIFY2(listed.contains(v.name.toLower()), qPrintable(v.name));
  }

  // Each row is named after its routine, so a failure report names the routine directly.
  void procedures_data() {
    QTest::addColumn<QString>("name");
    for (const char* p : {"prCardAddCha", "prCardCZAddCha", "prCarCZDel", "prSavetoDriver", "prSavetoCar",
                          "prDataClear", "sp_FYTJwithoutTotal", "sp_FYTJ", "prCarMonth", "prdepttj"})
      QTest::newRow(p) << QString::fromLatin1(p);
  }
  void procedures() {
    QFETCH(QString, name);
    QVERIFY2(db::procedures::exists(name), qPrintable(name));
    // The upper-cased name must be found too, so the registry lookup ignores case.
    QVERIFY(db::procedures::exists(name.toUpper()));
    // Called with no parameters, each refuses as a failing statement does.
    db::ProcResult r;
    QString error;
    // The result object is only an output slot; the call must return false and fill in the error
    // text rather than run with missing arguments.
    QVERIFY(!db::procedures::call(Db(), name, {}, &r, &error));
    QVERIFY(!error.isEmpty());
  }

  void unknownRoutineFails() {
    QString error;
    // A null result pointer is accepted here, and the error text must name the routine that was
    // not found.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prNoSuchRoutine"), {}, nullptr, &error));
    QVERIFY(error.contains(QStringLiteral("prNoSuchRoutine")));
  }

 private:
  // The fixture that provides the fresh database; Db() refers to the connection it opens.
  TestDb db_;
};

// Generates main(), which creates the application object and runs every private slot as a test.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue_db.moc"
