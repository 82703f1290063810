// Names typed into reference boxes and saved at once, outside the daily-record
// kit, through the real forms on both engines: the income form's vehicle,
// category, unit, driver and handler, the fuel-card form's handler and
// station, the top-up form's handler, the dispatch department (typed without
// a pick, picked and then erased or typed over; full and quick form), the
// pick-up dialog's category typed just before 取 车, and the quick forms'
// boxes typed just before 确 定. A typed name is stored with its key or
// refused with its box's message; it is never dropped without a word.
// Leaving a box whose form looks nothing up on leaving still looks nothing up.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmjyk.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardcz.h"
#include "operations/frmccdj.h"
#include "operations/frminmoney.h"
#include "operations/frmjyglquick.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/modal.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/vehiclelistpanel.h"

using namespace RecordForms;

namespace {

// Looks up a reference box by its object name; every caller uses the result at once, so the name
// must match a TReferenceEdit on the form.
TReferenceEdit* ref(QWidget* f, const char* name) { return f->findChild<TReferenceEdit*>(QLatin1String(name)); }

// Returns the most recent message recorded by Dlg, or an empty string when none was shown; the
// saves are checked against it for the success text.
QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

// Runs a one-value query on the test database and compares it as text with leading and trailing
// whitespace removed, so padding around a stored key does not affect a comparison.
QString scalarText(const QString& sql, const QVariantList& binds = {}) {
  return db::scalar(Db(), sql, binds).toString().trimmed();
}

// The table name is joined straight into the SQL, so callers pass only fixed table names; an empty
// table gives 0.
int count(const QString& table) { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

using TestWidgets::activate;
using TestWidgets::answerPicker;

// Types into a box that has the focus and moves on to another (Tab), as a
// user does; the box's handling of leaving runs.
void typeAndLeave(QWidget* form, const char* name, const QString& text, QWidget* next) {
  // Focusing with TabFocusReason makes entering the box look like keyboard navigation. Moving the
  // focus to `next` then runs the box's focus-out handling, and processEvents lets any queued
  // reaction finish before the test counts shown messages.
  auto* box = form->findChild<QLineEdit*>(QLatin1String(name));
  box->setFocus(Qt::TabFocusReason);
  type(form, name, text);
  next->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
}

}  // namespace

// Each test row runs on a database built afresh by init and torn down by cleanup, so rows never
// see each other's records.
class TestTypedNames : public QObject {
  Q_OBJECT
  TestDb m_db;
  // Set to the new cars' ids by init. Data rows write "car2" instead of a number because the id
  // exists only at run time; income maps it back before comparing.
  qint64 car1 = -1, car2 = -1;

 private slots:
  void init() {
    // Fails the row at once if the database cannot be prepared, so no form is opened on a
    // half-built schema.
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().PrintDJD = 0;
    // A fixed clock (2024-06-12 09:30) keeps any date a form fills in the same on every run.
    Clock::set(QDateTime(QDate(2024, 6, 12), QTime(9, 30)));
    // Scripted dialogs record their texts in shownTexts, which every test reads; clearShown starts
    // each row with an empty list.
    Dlg::setScripted(true);
    Dlg::clearShown();
    // Two vehicles: the income form opens on 京A001, and 京B002 is the one the vehicle rows and
    // quick forms type or set.
    car1 = Fixture::addCar(QStringLiteral("京A001"));
    car2 = Fixture::addCar(QStringLiteral("京B002"));
    QVERIFY(car1 > 0 && car2 > 0);
    // Drivers with pinyin initials, so rows can find D02 by typing "ww" or "王".
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四"), QStringLiteral("LS")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D02"), QStringLiteral("王五"), QStringLiteral("WW")));
    // Units whose fourth argument differs. The income form accepts U05 and refuses U01 by name,
    // while the fuel-card station accepts U01 and refuses U05, so each form's lookup only finds
    // units of its own kind.
    QVERIFY(Fixture::addUnit(QStringLiteral("U01"), QStringLiteral("中石化一站"), QStringLiteral("ZSHYZ"), QStringLiteral("01")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QStringLiteral("XLCJ"), QStringLiteral("02")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U05"), QStringLiteral("客运站"), QStringLiteral("KYZ"), QStringLiteral("05")));
    // Staff rows inserted directly, with pinyin codes ZS and ZL that the handler rows type in
    // lower case.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','ZS')")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P02','赵六','ZL')")));
    // Base entries grouped by their first argument: 13 holds the income category 31, 09 the repair
    // categories 01 and 02, 08 the fuel grade 01, and 01 the departments 0001 and 0002.
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费"), QStringLiteral("YF")));
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("小修"), QStringLiteral("XX")));
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("02"), QStringLiteral("大修"), QStringLiteral("DX")));
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油"), QStringLiteral("92HQY")));
    QVERIFY(Fixture::addBase(QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("车队"), QStringLiteral("CD")));
    QVERIFY(Fixture::addBase(QStringLiteral("01"), QStringLiteral("0002"), QStringLiteral("行政部"), QStringLiteral("XZB")));
  }
  void cleanup() {
    // Clearing the modal hook keeps a lambda from one row, which captures that row's locals, from
    // answering a later row's dialogs.
    Modal::setHook({});
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // The income form: each box's typed name, over a picked one or into an
  // empty box, adding or editing; found is stored with its key, unknown is
  // refused with the box's message and nothing is written.
  void income_data() {
    // Rows give the box name, the text typed, the tInMoney column checked, the expected key (empty
    // means refused) and the refusal text.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");   // empty: refused
    QTest::addColumn<QString>("message");  // the refusal
    // Each row starts from a record with 31, D01, P01 and U05 picked, so a found name with a
    // different key proves the typed text replaced the pick.
    QTest::newRow("driver typed over the picked one") << false << "rzdriver" << "王五" << "Driver" << "D02" << "";
    QTest::newRow("driver by pinyin, editing") << true << "rzdriver" << "ww" << "Driver" << "D02" << "";
    QTest::newRow("driver unknown") << false << "rzdriver" << "钱七" << "Driver" << ""
                                    << "对不起，您输入的驾驶员信息不存在!";
    // "客运" is only part of 客运站's name, yet U05 is expected, so part of a name is enough to find a
    // unit.
    QTest::newRow("unit") << false << "rzbedtUnit" << "客运" << "cDWBH" << "U05" << "";
    QTest::newRow("unit of another category") << false << "rzbedtUnit" << "中石化" << "cDWBH" << ""
                                              << "对不起，您输入的单位信息不存在!";
    QTest::newRow("handler") << false << "rzbedtHandler" << "赵六" << "cHandler" << "P02" << "";
    QTest::newRow("handler, editing") << true << "rzbedtHandler" << "zl" << "cHandler" << "P02" << "";
    QTest::newRow("handler unknown") << false << "rzbedtHandler" << "孙八" << "cHandler" << ""
                                     << "对不起，您输入的职员信息不存在!";
    // Lower-case "yf" finds the category whose pinyin code was added as YF, so matching here
    // ignores letter case.
    QTest::newRow("category") << false << "SRFB" << "yf" << "cFB" << "31" << "";
    QTest::newRow("category unknown") << false << "SRFB" << "租金" << "cFB" << "" << "对不起,收入费别无效!";
    // "京b002" with a lower-case letter still finds 京B002; the stored value is the car's id, not
    // the plate.
    QTest::newRow("vehicle") << false << "rzbedtCode" << "京b002" << "iCarID" << "car2" << "";
    QTest::newRow("vehicle unknown") << false << "rzbedtCode" << "沪X1" << "iCarID" << "" << "对不起,车牌号无效!";
  }
  void income() {
    QFETCH(bool, editing);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // Object names are ASCII; the byte array is kept in a variable because constData() is only
    // valid while it lives.
    const QByteArray name = box.toLatin1();
    TFrmInMoney f(TestSession());
    QVERIFY(activate(&f));
    // The form shows the first vehicle on opening, which the record is saved against.
    QCOMPARE(RecordForms::box(&f, "rzbedtCode"), QStringLiteral("京A001"));
    // A record with every reference picked.
    QVERIFY(click(&f, "ToolButton4"));
    ref(&f, "SRFB")->setReference(QStringLiteral("31"), QStringLiteral("运费"));
    ref(&f, "rzdriver")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    ref(&f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
    ref(&f, "rzbedtUnit")->setReference(QStringLiteral("U05"), QStringLiteral("客运站"));
    type(&f, "rznedtMoney", QStringLiteral("320"));
    // Editing rows save the record first and reopen it with ToolButton5; that save's success
    // message stays in shownTexts, which is why one message is expected after leaving the box.
    if (editing) {
      QVERIFY(click(&f, "ToolButton2"));
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
      QVERIFY(click(&f, "ToolButton5"));
    }
    // Read after the optional first save, so a refusal can be proved to leave both the row count
    // and this column untouched.
    const QString before = scalarText(QStringLiteral("SELECT %1 FROM tInMoney").arg(column));
    const int records = count(QStringLiteral("tInMoney"));
    // Leaving the box looks nothing up (the form sets references by picking).
    typeAndLeave(&f, name.constData(), typed, f.findChild<QWidget*>(QStringLiteral("rzmemMemo")));
    // Leaving adds no message, the box keeps the typed text, and its key is cleared, so only the
    // save can resolve the name.
    QCOMPARE(Dlg::shownTexts().size(), editing ? 1 : 0);
    QCOMPARE(RecordForms::box(&f, name.constData()), typed);
    QCOMPARE(ref(&f, name.constData())->helpKeyword(), QString());

    // Cleared so the comparison below sees only what the save showed.
    Dlg::clearShown();
    QVERIFY(click(&f, "ToolButton2"));
    // A refusal shows exactly the box's message, keeps the mode, writes nothing and puts the focus
    // back on the box that was refused.
    if (stored.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f.EditMode, editing ? QStringLiteral("编辑") : QStringLiteral("增加"));
      QCOMPARE(count(QStringLiteral("tInMoney")), records);
      QCOMPARE(scalarText(QStringLiteral("SELECT %1 FROM tInMoney").arg(column)), before);
      QCOMPARE(f.focusWidget(), static_cast<QWidget*>(ref(&f, name.constData())));
      return;
    }
    // One row whether added or edited, since the editing rows update the record saved earlier.
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(count(QStringLiteral("tInMoney")), 1);
    QCOMPARE(scalarText(QStringLiteral("SELECT %1 FROM tInMoney").arg(column)),
             stored == QLatin1String("car2") ? QString::number(car2) : stored);
    // The other references kept their picked keys.
    if (column != QLatin1String("Driver"))
      QCOMPARE(scalarText(QStringLiteral("SELECT Driver FROM tInMoney")), QStringLiteral("D01"));
    if (column != QLatin1String("cHandler")) QCOMPARE(scalarText(QStringLiteral("SELECT cHandler FROM tInMoney")), QStringLiteral("P01"));
  }

  // The fuel-card form: the handler (a staff code) and the selling station
  // typed and saved at once, adding and editing.
  void fuelCard_data() {
    // Same columns as the income rows; here the checked table is tCard.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("handler") << false << "ejbr" << "赵六" << "JBR" << "P02" << "";
    // Handler found by pinyin while editing; "ZSHYZ" below is the station's pinyin code typed in
    // capitals.
    QTest::newRow("handler by pinyin, editing") << true << "ejbr" << "zs" << "JBR" << "P01" << "";
    QTest::newRow("handler unknown") << false << "ejbr" << "孙八" << "JBR" << "" << "对不起，您输入的职员信息不存在!";
    QTest::newRow("station") << false << "ejyz" << "中石化" << "GSYZ" << "U01" << "";
    QTest::newRow("station, editing") << true << "ejyz" << "ZSHYZ" << "GSYZ" << "U01" << "";
    // 客运站 exists as a unit but not of the station's kind, so it is refused.
    QTest::newRow("station of another category") << false << "ejyz" << "客运站" << "GSYZ" << ""
                                                 << "对不起，您输入的单位信息不存在!";
  }
  void fuelCard() {
    QFETCH(bool, editing);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    const QByteArray name = box.toLatin1();
    // The form is prepared by these calls, in this order, before it is shown.
    TFrmJYK f(TestSession());
    f.Enable_false();
    f.loadCard();
    f.ShowData(QString());
    QVERIFY(activate(&f));
    QVERIFY(click(&f, "ToolButton4"));
    // A new card C6601 with amount 150; no handler or station is given here.
    type(&f, "EJYK", QStringLiteral("C6601"));
    type(&f, "INJE", QStringLiteral("150"));
    if (editing) {
      // Saved first without a handler or station; then edited.
      QVERIFY(click(&f, "ToolButton2"));
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
      QVERIFY(click(&f, "ToolButton5"));
    }
    typeAndLeave(&f, name.constData(), typed, f.findChild<QWidget*>(QStringLiteral("eremark")));
    QCOMPARE(Dlg::shownTexts().size(), editing ? 1 : 0);  // nothing looked up on leaving
    QCOMPARE(ref(&f, name.constData())->helpKeyword(), QString());
    Dlg::clearShown();
    QVERIFY(click(&f, "ToolButton2"));
    // Refused rows all add, so no card row exists; after the refusal the box is emptied.
    if (stored.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f.EditMode, QStringLiteral("增加"));
      QCOMPARE(count(QStringLiteral("tCard")), 0);
      QCOMPARE(RecordForms::box(&f, name.constData()), QString());
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(count(QStringLiteral("tCard")), 1);
    // The typed name is stored as its key in the column named by the row.
    QCOMPARE(scalarText(QStringLiteral("SELECT %1 FROM tCard").arg(column)), stored);
  }

  // The top-up form: the handler (a staff code) typed and saved at once,
  // adding and editing.
  void topUp_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // "赵" below is typed over the picked 张三 and matches only 赵六, so P02 replaces P01.
    QTest::newRow("handler") << false << "赵六" << "P02" << "";
    QTest::newRow("handler by pinyin, editing") << true << "zs" << "P01" << "";
    QTest::newRow("handler typed over the shown one, editing") << true << "赵" << "P02" << "";
    QTest::newRow("handler unknown") << false << "孙八" << "" << "对不起，您输入的职员信息不存在!";
    // A refused edit must leave the earlier saved handler P01 in place.
    QTest::newRow("handler unknown, editing") << true << "孙八" << "" << "对不起，您输入的职员信息不存在!";
  }
  void topUp() {
    QFETCH(bool, editing);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // A card to top up, inserted directly with zero amounts; the top-up form needs an existing
    // card.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES ('C7701','2024-01-01 00:00:00',0,0)")));
    TFrmCardCZ f(TestSession());
    f.Enable_false();
    f.loadCard();
    f.ShowData(QString(), QString());
    QVERIFY(activate(&f));
    // The card is located by its number in the list panel before the top-up is started.
    auto* panel = f.findChild<VehicleListPanel*>(QStringLiteral("CardPanel"));
    panel->locateBox()->setText(QStringLiteral("C7701"));
    panel->locate();
    QVERIFY(click(&f, "ToolButton4"));
    type(&f, "INJE", QStringLiteral("150"));
    if (editing) {
      // Saved first with a picked handler; then edited.
      ref(&f, "ejbr")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      QVERIFY(click(&f, "ToolButton2"));
      QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
      QVERIFY(click(&f, "ToolButton5"));
    }
    typeAndLeave(&f, "ejbr", typed, f.findChild<QWidget*>(QStringLiteral("eremark")));
    QCOMPARE(Dlg::shownTexts().size(), editing ? 1 : 0);  // nothing looked up on leaving
    Dlg::clearShown();
    QVERIFY(click(&f, "ToolButton2"));
    // On refusal an edit keeps its one row with P01; either way the box is emptied.
    if (stored.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f.EditMode, editing ? QStringLiteral("编辑") : QStringLiteral("增加"));
      QCOMPARE(count(QStringLiteral("tCardCZ")), editing ? 1 : 0);
      if (editing) QCOMPARE(scalarText(QStringLiteral("SELECT JBR FROM tCardCZ")), QStringLiteral("P01"));
      QCOMPARE(RecordForms::box(&f, "ejbr"), QString());
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(count(QStringLiteral("tCardCZ")), 1);
    QCOMPARE(scalarText(QStringLiteral("SELECT JBR FROM tCardCZ")), stored);
  }

  // The dispatch department, full and quick form: a name typed without a
  // pick is looked up by the save (its code and name reach the use sheet's
  // view); an unknown one is refused; a picked department keeps its code
  // when erased or typed over. Leaving the box looks nothing up.
  void dispatchDepartment_data() {
    // The same five rows run on both forms; "code" is the department stored, empty for a refusal.
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");  // stored; empty: refused
    for (const bool quick : {false, true}) {
      const char* form = quick ? "quick" : "full";
      // Typed names without a pick are resolved by the save: part of a name (行政 gives 0002) or
      // pinyin initials (cd gives 0001).
      QTest::addRow("%s: typed without a pick", form) << quick << "type" << "行政" << "0002";
      QTest::addRow("%s: typed pinyin", form) << quick << "type" << "cd" << "0001";
      QTest::addRow("%s: typed unknown", form) << quick << "type" << "财务部" << "";
      // After a pick, erasing the box or typing another existing department's name still stores
      // the picked 0001.
      QTest::addRow("%s: picked, then erased", form) << quick << "pick" << "" << "0001";
      QTest::addRow("%s: picked, then typed over", form) << quick << "pick" << "行政部" << "0001";
    }
  }
  void dispatchDepartment() {
    QFETCH(bool, quick);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, code);
    // One owner for either form type; the quick form needs its vehicle before it is activated.
    std::unique_ptr<QDialog> form;
    if (quick) {
      auto q = std::make_unique<TfrmCCDJQuick>(TestSession());
      q->setVehicle(car1, QStringLiteral("京A001"));
      form = std::move(q);
    } else {
      form = std::make_unique<TfrmCCDJ>(TestSession());
    }
    QVERIFY(activate(form.get()));
    // The quick form is readied through its dispatch fields, the full one by starting a new
    // record.
    if (quick)
      static_cast<TfrmCCDJQuick*>(form.get())->dispatchFields()->plateLeft(true);
    else
      QVERIFY(click(form.get(), "ToolButton4"));
    // The handler box here takes a driver code, D01.
    ref(form.get(), "rzbedtHandler")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    TReferenceEdit* dep = ref(form.get(), "rzbedtDep");
    if (how == QLatin1String("pick")) {
      // answerPicker answers the picker the pick button opens with 车队; the hook is cleared right
      // after so it cannot answer a later dialog.
      answerPicker(QStringLiteral("车队"));
      QTest::mouseClick(dep->pickButton(), Qt::LeftButton);
      Modal::setHook({});
      QCOMPARE(dep->helpKeyword(), QStringLiteral("0001"));
    }
    // The text may be empty, which erases the box; leaving must show no message on either form.
    typeAndLeave(form.get(), "rzbedtDep", text, form->findChild<QWidget*>(QStringLiteral("rzedtSXR")));
    QCOMPARE(Dlg::shownTexts(), QStringList());
    Dlg::clearShown();
    // The quick form saves with RzBitBtn1, the full form with ToolButton2.
    QVERIFY(click(form.get(), quick ? "RzBitBtn1" : "ToolButton2"));
    // Refused: the department message, no dispatch row, the box emptied and the form left open.
    if (code.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起，您输入的部门信息不存在!")});
      QCOMPARE(count(QStringLiteral("tCSCB")), 0);
      QCOMPARE(dep->text(), QString());
      QVERIFY(form->isVisible());
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    // Both the stored code and the department name given by the view vrptCSCB must match the found
    // department.
    QCOMPARE(scalarText(QStringLiteral("SELECT cDCode FROM tCSCB")), code);
    QCOMPARE(scalarText(QStringLiteral("SELECT cDCodeName FROM vrptCSCB")),
             code == QLatin1String("0001") ? QStringLiteral("车队") : QStringLiteral("行政部"));
  }

  // The pick-up dialog: the category typed and 取 车 clicked at once (the
  // box is never left) is looked up by the save; an unknown one is refused
  // and nothing is picked up.
  void pickupCategoryTypedThenClicked_data() {
    // "小" is part of 小修 (01) and "dx" the initials of 大修 (02); 中修 is no category.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::newRow("a part of the name") << "小" << "01";
    QTest::newRow("pinyin initials") << "dx" << "02";
    QTest::newRow("unknown") << "中修" << "";
  }
  void pickupCategoryTypedThenClicked() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    // A repair record for car1 is added through the daily store, with shop U02 and no expected
    // date; its key opens the pick-up dialog.
    Daily::Record r;
    r.carId = car1;
    r.date = QDate(2024, 6, 10);
    r.values = {{QStringLiteral("cSXYY"), QStringLiteral("刹车")},
                {QStringLiteral("cHandler"), QStringLiteral("张三")},
                {QStringLiteral("cDWBH"), QStringLiteral("U02")},
                {QStringLiteral("dtYJDate"), QVariant()}};
    const Daily::Outcome repair = Daily::Store(DailySpecs::repairs()).add(Db(), r);
    QVERIFY(repair.ok);
    // Filled inside the hook because the messages must be read before the dialog returns.
    QStringList shown;
    // The hook replaces the dialog's modal run and its return value becomes open's result; any
    // other dialog type, or one that fails to activate, gives Rejected.
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmWXQC*>(d);
      if (!f || !activate(f)) return QDialog::Rejected;
      // The amount 260 is later found in tFYMX under cFB 'F2'.
      f->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("260"));
      // The category is typed with the focus kept in the box, so no leave handling runs before the
      // click.
      ref(f, "rzbedtWXLB")->setFocus(Qt::TabFocusReason);
      type(f, "rzbedtWXLB", typed);
      // The lambda returns an int, so QVERIFY cannot be used here; failures surface through the
      // returned value instead.
      click(f, "RzBitBtn1");  // "请确认是否进行保存" answered Yes
      shown = Dlg::shownTexts();
      if (!code.isEmpty()) return f->result();
      // Refused: the box is emptied and keeps the focus; the dialog stays.
      if (!ref(f, "rzbedtWXLB")->text().isEmpty() || !ref(f, "rzbedtWXLB")->hasFocus()) return 99;
      return QDialog::Rejected;
    });
    // The parent is null; the result comes from the hook.
    const int result = TfrmWXQC::open(TestSession(), repair.key, TfrmWXQC::Opener::Button, nullptr);
    // Refused: no pick-up date, the car's status stays '03' and no cost row is written.
    if (code.isEmpty()) {
      QCOMPARE(result, int(QDialog::Rejected));
      QCOMPARE(shown, QStringList{QStringLiteral("对不起，您输入的维修类别不存在!")});
      QVERIFY(db::scalar(Db(), QStringLiteral("SELECT dtQCDate FROM tWXB")).isNull());
      QCOMPARE(scalarText(QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car1}), QStringLiteral("03"));
      QCOMPARE(count(QStringLiteral("tFYMX")), 0);
      return;
    }
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(shown.last(), QStringLiteral("操作成功!"));
    QCOMPARE(scalarText(QStringLiteral("SELECT cWXLB FROM tWXB")), code);
    // A found category completes the pick-up: the key is stored, the car's status becomes '01' and
    // the typed 260 is booked.
    QCOMPARE(scalarText(QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car1}), QStringLiteral("01"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tFYMX WHERE cFB='F2'")).toDouble(), 260.0);
  }

  // The quick forms, 确 定 pressed right after typing a reference box: the
  // refuelling's grade and station, the dispatch's driver, the repair's
  // shop; found names are stored by their keys, unknown ones refused.
  void quickFormsTypedThenClicked_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // For refused rows this is a COUNT(*) query that must give 0; otherwise it selects the stored
    // key.
    QTest::addColumn<QString>("query");   // the stored key
    QTest::addColumn<QString>("stored");  // empty: refused with message
    QTest::addColumn<QString>("message");
    // "92" is part of 92号汽油's name; the grade was pre-picked 01, so only the typed text is being
    // resolved.
    QTest::newRow("refuelling grade") << "refuelling" << "rzbedtYLPZ" << "92" << "SELECT cPZ FROM tJYB" << "01" << "";
    QTest::newRow("refuelling grade unknown") << "refuelling" << "rzbedtYLPZ" << "柴油" << "SELECT COUNT(*) FROM tJYB"
                                              << "" << "对不起，您输入的油料品种不存在!";
    QTest::newRow("refuelling station") << "refuelling" << "rzbedtUnit" << "中石化" << "SELECT cDWBH FROM tJYB" << "U01" << "";
    QTest::newRow("dispatch driver") << "dispatch" << "rzbedtHandler" << "王" << "SELECT cDriver FROM tCSCB" << "D02" << "";
    QTest::newRow("dispatch driver unknown") << "dispatch" << "rzbedtHandler" << "钱七" << "SELECT COUNT(*) FROM tCSCB"
                                             << "" << "对不起，您输入的驾驶员信息不存在!";
    // "xlc" is a prefix of 修理厂甲's pinyin code XLCJ; 客运站 is not a repair shop unit.
    QTest::newRow("repair shop") << "repair" << "rzbedtUnit" << "xlc" << "SELECT cDWBH FROM tWXB" << "U02" << "";
    QTest::newRow("repair shop unknown") << "repair" << "rzbedtUnit" << "客运站" << "SELECT COUNT(*) FROM tWXB" << ""
                                         << "对不起，您输入的单位信息不存在!";
  }
  void quickFormsTypedThenClicked() {
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, query);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    std::unique_ptr<QDialog> d;
    if (form == QLatin1String("refuelling")) {
      auto q = std::make_unique<TfrmJYGLQuick>(TestSession());
      // This quick form takes the vehicle id as text; price 8 by quantity 30 matches the amount
      // 240.
      q->setVehicle(QString::number(car2), QStringLiteral("京B002"));
      QVERIFY(activate(q.get()));
      q->fields().plateLeft();
      ref(q.get(), "rzbedtYLPZ")->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
      type(q.get(), "rznedtPrice", QStringLiteral("8"));
      type(q.get(), "rznedtMoney", QStringLiteral("240"));
      type(q.get(), "rznedtQuantity", QStringLiteral("30"));
      d = std::move(q);
    } else if (form == QLatin1String("dispatch")) {
      auto q = std::make_unique<TfrmCCDJQuick>(TestSession());
      q->setVehicle(car2, QStringLiteral("京B002"));
      QVERIFY(activate(q.get()));
      // The dispatch quick form is readied through its dispatch fields, as in dispatchDepartment.
      q->dispatchFields()->plateLeft(true);
      d = std::move(q);
    } else {
      // The repair quick form needs only its vehicle before the shop is typed.
      auto q = std::make_unique<TfrmWXDJQuick>(TestSession());
      q->setVehicle(car2, QStringLiteral("京B002"));
      QVERIFY(activate(q.get()));
      d = std::move(q);
    }
    const QByteArray name = box.toLatin1();
    // The box gets the focus and is typed but never left, so 确定 alone must look the name up.
    ref(d.get(), name.constData())->setFocus(Qt::TabFocusReason);
    type(d.get(), name.constData(), typed);
    Dlg::clearShown();
    QVERIFY(click(d.get(), "RzBitBtn1"));
    // Refused: exactly the box's message, no row written and the dialog still open.
    if (stored.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(db::scalar(Db(), query).toInt(), 0);
      QVERIFY(d->isVisible());
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(scalarText(query), stored);
  }
};

// QTEST_MAIN creates the application object and runs every private slot, calling init and cleanup
// around each data row.
QTEST_MAIN(TestTypedNames)
#include "tst_typednames_db.moc"
