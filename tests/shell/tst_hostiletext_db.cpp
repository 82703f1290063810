// Text holding NUL (U+0000) on every save path: the one statement path
// refuses it before the engine sees it (alike on both engines), and the
// forms say so, naming the character, instead of a duplicate name or a
// failed table.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdepartment.h"
#include "operations/dailyforms.h"
#include "operations/frmcardcz.h"
#include "operations/frmcardstatus.h"
#include "operations/frmclsc.h"
#include "operations/frminmoney.h"
#include "operations/frmwxqc.h"
#include "platform/clock.h"
#include "queries.h"
#include "recordforms.h"
#include "reports/import/importer.h"
#include "reports/queryform.h"
#include "shell/frmuser.h"
#include "testdb.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

using namespace RecordForms;

namespace {
// The exact wording every refusal is compared against, whether it is shown in a dialog, returned
// as an error string or follows an import row prefix; if the program's wording changes, this must
// change with it or every comparison fails.
const QString kRefusal = QStringLiteral("对不起,输入的内容含有不能保存的字符 NUL (U+0000),请删除后再保存!");

// Puts one U+0000 between the two parts, so withNul("车","队") is three characters long; either part
// may be empty, so withNul({}, {}) is the bare character alone.
QString withNul(const QString& a, const QString& b) { return a + QChar(u'\0') + b; }

// The argument is joined after FROM as text, not bound, so a caller may pass a table with a WHERE
// clause, as the statement-path test does with tBase.
int count(const QString& table) { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
}  // namespace

// Drives each save path with text holding NUL and checks two things: the exact list of messages
// Dlg recorded, and that row counts or whole table contents are as they were before.
class TestHostileText : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // Each test starts on a fresh database with a user code set and an empty list of shown messages,
  // so later comparisons see only what the test itself caused.
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    // Pins the program's clock to a fixed moment; cleanup sets a null QDateTime back so that later
    // tests do not inherit it.
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::clearShown();
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // Every statement of the one path, reading or writing, refuses the text
  // before it is prepared; other values pass.
  void statementPathRefusesNul() {
    QString error;
    // exec must fail and fill error with the refusal text itself, not with an engine message.
    QVERIFY(!db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0001',?)"),
                      {withNul(QStringLiteral("车"), QStringLiteral("队"))}, &error));
    QCOMPARE(error, kRefusal);
    bool ok = true;
    // scalar reports failure only through ok; ok starts true, so the check below proves that
    // scalar set it to false.
    db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName=?"), {withNul({}, {})}, &ok);
    QVERIFY(!ok);
    QSqlQuery q(Db());
    // run with a caller's QSqlQuery takes the same refusal, even with the NUL at the end of the
    // text.
    QVERIFY(!db::run(q, QStringLiteral("SELECT 1 FROM tBase WHERE cName=?"), {withNul(QStringLiteral("a"), {})}, &error));
    QCOMPARE(error, kRefusal);
    // Nothing reached the table: no tBase row with cCCode '01' exists yet.
    QCOMPARE(count(QStringLiteral("tBase WHERE cCCode='01'")), 0);
    // The same statement with clean text runs, and the connection is sound.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0001',?)"),
                     {QStringLiteral("车队")}));
    // The clean insert stores its row, showing the three refusals left the connection usable.
    QCOMPARE(count(QStringLiteral("tBase WHERE cCCode='01'")), 1);
  }

  // Each form's save stops with the message naming the character; nothing is written.
  void formsRefuseNul_data() {
    // The row's string picks a branch in formsRefuseNul; any value not matched falls to the user
    // form branch.
    QTest::addColumn<QString>("form");
    QTest::newRow("master-data kit (department name)") << "department";
    QTest::newRow("daily-record kit (maintenance memo)") << "maintenance";
    QTest::newRow("vehicle archive (plate)") << "vehicle";
    QTest::newRow("user (code)") << "user";
  }
  void formsRefuseNul() {
    QFETCH(QString, form);
    // A vehicle, a maintenance category, a unit and a person are made for every row, so the
    // maintenance form's references point at real rows and the before and after counts cover the
    // same data.
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("01"), QStringLiteral("常规保养")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("保养厂"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    // The five counts are held as strings so that one QCOMPARE shows every table at once when one
    // of them moves.
    const QStringList before{QString::number(count(QStringLiteral("tBase"))), QString::number(count(QStringLiteral("tBYB"))),
                             QString::number(count(QStringLiteral("tCar"))), QString::number(count(QStringLiteral("tUser"))),
                             QString::number(count(QStringLiteral("tFYMX")))};
    std::unique_ptr<QWidget> w;
    if (form == QLatin1String("department")) {
      auto f = std::make_unique<TfrmDepartment>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "rzedtDepName", withNul(QStringLiteral("车"), QStringLiteral("队")));
      QVERIFY(click(f.get(), "ToolButton2"));
      w = std::move(f);
    } else if (form == QLatin1String("maintenance")) {
      auto f = std::make_unique<TfrmBYGL>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton4"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtBYLB"))->setReference(QStringLiteral("01"), QStringLiteral("常规保养"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtHandler"))->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtUnit"))->setReference(QStringLiteral("U02"), QStringLiteral("保养厂"));
      type(f.get(), "rznedtMoney", QStringLiteral("10"));
      type(f.get(), "rznedtBYLC", QStringLiteral("1000"));
      f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(withNul(QStringLiteral("换"), QStringLiteral("油")));
      QVERIFY(click(f.get(), "ToolButton2"));
      // The form is still in its adding mode after the refused save, so what was entered stays on
      // the form to be corrected.
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
      w = std::move(f);
    } else if (form == QLatin1String("vehicle")) {
      auto f = std::make_unique<TfrmCar>(TestSession());
      // The vehicle and user forms are started through FormShow; the user form's buttons are
      // called directly instead of being clicked by name.
      f->FormShow();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "rzedtCode", withNul(QStringLiteral("粤B"), QStringLiteral("1")));
      QVERIFY(click(f.get(), "ToolButton2"));
      w = std::move(f);
    } else {
      auto f = std::make_unique<TfrmUser>(TestSession());
      f->FormShow();
      f->ToolButton4Click();
      f->findChild<QLineEdit*>(QStringLiteral("rzedtCode"))->setText(withNul(QStringLiteral("P01"), {}));
      f->ToolButton2Click();
      w = std::move(f);
    }
    // Exactly one message, the refusal, is expected: no duplicate-name or failed-table message
    // beside it.
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    const QStringList after{QString::number(count(QStringLiteral("tBase"))), QString::number(count(QStringLiteral("tBYB"))),
                            QString::number(count(QStringLiteral("tCar"))), QString::number(count(QStringLiteral("tUser"))),
                            QString::number(count(QStringLiteral("tFYMX")))};
    QCOMPARE(after, before);
  }

  // The return and pick-up dialogs, the top-up and income saves, the report
  // filters (a record report's, the monthly report's plate, the department
  // statistics' department) and the board's plate filter: each stops with
  // the message naming the character, before any statement; nothing changes.
  void dialogsAndFiltersRefuseNul_data() {
    QTest::addColumn<QString>("path");
    for (const char* p : {"return", "pick-up", "top-up", "income", "refuelling report", "monthly report",
                          "department statistics", "status board"})
      QTest::newRow(p) << QString::fromLatin1(p);
  }
  void dialogsAndFiltersRefuseNul() {
    QFETCH(QString, path);
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("大修")));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    // Lists each statement followed by all of its rows, so a change in any listed column of any of
    // the seven tables makes the comparison fail and shows which statement's rows moved.
    const auto snapshot = [] {
      QStringList rows;
      for (const char* sql :
           {"SELECT dtSCDate,dSCLC,cTFWZ,cMemo FROM tCSCB", "SELECT dtQCDate,dMoney,cWXXM,cMemo FROM tWXB",
            "SELECT JE,LJJE,Remark FROM tCard", "SELECT JE,YE,Remark FROM tCardCZ",
            "SELECT dMoney,DriverSR,cMemo FROM tInMoney", "SELECT cFB,dMoney,iPID FROM tFYMX",
            "SELECT cStatus,dInit,cCode FROM tCar"})
        rows << QString::fromLatin1(sql) << Query::rows(QString::fromLatin1(sql));
      return rows;
    };
    // The same bad text is used for every field this test fills.
    const QString bad = withNul(QStringLiteral("车"), QStringLiteral("库"));
    QStringList before;
    QStringList expected{kRefusal};
    if (path == QLatin1String("return") || path == QLatin1String("pick-up")) {
      const bool trip = path == QLatin1String("return");
      // Creates an open trip (departure only) or an open repair to be closed, and sets the
      // vehicle's status to the value this test uses for each case before the dialog opens.
      const qint64 key =
          trip ? db::insertReturningKey(Db(),
                                        QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC,cDriver) "
                                                       "VALUES (?,'2024-03-14 08:00:00',1000,'')"),
                                        {car}, QStringLiteral("AutoID"))
               : db::insertReturningKey(Db(),
                                        QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cHandler,cDWBH) "
                                                       "VALUES (?,'2024-03-14','P01','')"),
                                        {car}, QStringLiteral("AutoID"));
      QVERIFY(key > 0);
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus=? WHERE AutoID=?"),
                           {trip ? QStringLiteral("02") : QStringLiteral("03"), car}));
      before = snapshot();
      int result = -2;
      // The hook stands in for running the dialog modally: it fills the dialog's fields with the
      // bad text, presses RzBitBtn1 and returns the dialog's result instead of waiting for a user.
      Modal::setHook([&](QDialog* d) -> int {
        d->show();
        if (auto* f = qobject_cast<TfrmCLSC*>(d)) {
          f->findChild<TNumericEdit*>(QStringLiteral("rznedtSCLC"))->setText(QStringLiteral("1100"));
          f->findChild<QLineEdit*>(QStringLiteral("rzedtTFWZ"))->setText(bad);
          f->RzBitBtn1Click();
        } else if (auto* f = qobject_cast<TfrmWXQC*>(d)) {
          f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtWXLB"))->setReference(QStringLiteral("01"), QStringLiteral("大修"));
          f->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("88"));
          f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(bad);
          f->RzBitBtn1Click();
        }
        return d->result();
      });
      result = trip ? TfrmCLSC::open(TestSession(), key, TfrmCLSC::Opener::Button, nullptr)
                    : TfrmWXQC::open(TestSession(), key, TfrmWXQC::Opener::Button, nullptr);
      // The hook is cleared so that later dialogs in this process run normally.
      Modal::setHook({});
      // The save was refused, so the dialog must not end as accepted.
      QVERIFY(result != int(QDialog::Accepted));
      // After the dialog's own question, the save names the character.
      expected.prepend(QStringLiteral("请确认是否进行保存"));
    } else if (path == QLatin1String("top-up")) {
      QVERIFY(db::insertReturningKey(Db(),
                                     QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) "
                                                    "VALUES ('C001','2024-01-01 00:00:00','P01','',100,0,'')"),
                                     {}, QStringLiteral("ID")) > 0);
      before = snapshot();
      auto f = std::make_unique<TFrmCardCZ>(TestSession());
      // The card list is loaded and card C001 is located in the panel before adding, so that the
      // top-up is made against that card.
      f->Enable_false();
      f->loadCard();
      f->ShowData(QString(), QString());
      f->show();
      auto* panel = f->findChild<VehicleListPanel*>(QStringLiteral("CardPanel"));
      panel->locateBox()->setText(QStringLiteral("C001"));
      panel->locate();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "INJE", QStringLiteral("50"));
      type(f.get(), "eremark", bad);
      QVERIFY(click(f.get(), "ToolButton2"));
    } else if (path == QLatin1String("income")) {
      before = snapshot();
      auto f = std::make_unique<TFrmInMoney>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton4"));
      f->findChild<TReferenceEdit*>(QStringLiteral("SRFB"))->setReference(QStringLiteral("31"), QStringLiteral("运费"));
      type(f.get(), "rznedtMoney", QStringLiteral("10"));
      f->findChild<QLineEdit*>(QStringLiteral("rzdtpJYDate"))->setText(QStringLiteral("2024-03-01"));
      f->findChild<QLineEdit*>(QStringLiteral("JBDT"))->setText(QStringLiteral("2024-03-02"));
      f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(bad);
      QVERIFY(click(f.get(), "ToolButton2"));
    } else if (path == QLatin1String("status board")) {
      before = snapshot();
      TfrmCardStatus b(TestSession());
      b.show();
      b.findChild<TReferenceEdit*>(QStringLiteral("CarCode"))->setText(bad);
      // Messages from building and showing the board are dropped, so only what CreateView shows
      // with the bad plate is compared.
      Dlg::clearShown();
      b.CreateView();
    } else {
      before = snapshot();
      // The refuelling and monthly reports take the bad text in their plate box, and the
      // department statistics take it in their department box.
      const QString form = path == QLatin1String("refuelling report") ? QStringLiteral("TfrmJYQuery")
                           : path == QLatin1String("monthly report")  ? QStringLiteral("TFrmYbb")
                                                                       : QStringLiteral("TFrmDeptQuery");
      std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
      auto* f = qobject_cast<TQueryForm*>(d.get());
      QVERIFY(f);
      f->show();
      const QString box = path == QLatin1String("department statistics") ? QStringLiteral("rzbedtDep")
                                                                          : QStringLiteral("rzbedtCode");
      f->buttonEdit(box)->setText(bad);
      Dlg::clearShown();
      // ToolButton4 and ToolButton5 each refuse once, two messages in all; the list is then
      // cleared and ToolButton4 is pressed again, so the final comparison sees exactly one more
      // refusal.
      f->ToolButton4Click();
      f->ToolButton5Click();
      QCOMPARE(Dlg::shownTexts(), (QStringList{kRefusal, kRefusal}));
      Dlg::clearShown();
      f->ToolButton4Click();
    }
    QCOMPARE(Dlg::shownTexts(), expected);
    // No table changed on any path, including the ones whose forms made their own question first.
    QCOMPARE(snapshot(), before);
  }

  // The import names the sheet row and column of the text.
  void importRefusesNulWithItsRow() {
    // The sheet's first row is the car import's title row, so the data rows follow it.
    const QStringList titles = Import::titles(Import::Kind::Car);
    Sheets::Rows rows{titles};
    QStringList a(titles.size()), b(titles.size());
    a[titles.indexOf(QStringLiteral("车牌号"))] = QStringLiteral("京A1");
    b[titles.indexOf(QStringLiteral("车牌号"))] = QStringLiteral("京A2");
    // Only the second data row holds NUL, in its 备注 column; the first row is clean.
    b[titles.indexOf(QStringLiteral("备注"))] = withNul(QStringLiteral("备"), QStringLiteral("注"));
    rows << a << b;
    QStringList log;
    // The first callback collects log lines; the other two are left empty. The whole upload must
    // report Failed.
    QCOMPARE(Import::uploadRows(Db(), rows, Import::Kind::Car, {[&](const QString& t) { log << t; }, {}, {}}),
             Import::Outcome::Failed);
    // The log line counts data rows after the titles: a is row 1 and b is row 2, so it reads "第:
    // 2行 备注: " followed by the refusal.
    QVERIFY2(log.contains(QStringLiteral("第: 2行 备注: ") + kRefusal), qPrintable(log.join(QLatin1Char('\n'))));
    // Not even the clean first row is stored, so a refused row fails the whole upload.
    QCOMPARE(count(QStringLiteral("tCar")), 0);
  }
};

QTEST_MAIN(TestHostileText)
#include "tst_hostiletext_db.moc"
