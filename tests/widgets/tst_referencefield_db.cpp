// The reference field TReferenceEdit and the look-up run when it is left:
// exact matches before substrings, the not-found path, keys kept for text
// left unchanged and dropped for text typed over, and when leaving counts.
// Driven offscreen on a fresh database of the selected engine.
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "core/session.h"
#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "core/dm.h"
#include "widgets/frmgrefer.h"
#include "widgets/grefer.h"
#include "widgets/referencefield.h"
#include "widgets/referencelookup.h"
#include "fixtures.h"
#include "testdb.h"
#include "testwidgets.h"

namespace {
using Fixture::addBase;
using Fixture::addDriver;
using Fixture::addUnit;
using Fixture::sql;
using TestWidgets::typeKeys;

// Tests TReferenceEdit on a small form shown offscreen, with the field followed by a plain line
// edit, so moving focus to that edit leaves the field. init adds three vehicles, brands, drivers
// and units, and records each plate's AutoID in m_cars so data rows can name a vehicle key as
// "car:<plate>". Tests type into the field, move focus or send focus events, then check the
// messages shown, the lookedUp, lookupFailed, left and picked signals, and the key held in the
// field's HelpKeyword property. Picker dialogs are answered by a Modal hook that clicks their
// buttons, and cleanup removes it. kNoPlate is the not-found message handed to the vehicle
// look-ups.
const QString kNoPlate = QStringLiteral("对不起，您输入的车牌号不存在!");

// A vehicle at home; its AutoID as text, empty when it could not be added.
QString addCar(const QString& plate) {
  // A non-positive id from the fixture means the vehicle was not added, and the caller gets an
  // empty string.
  const qint64 id = Fixture::addCar(plate);
  return id > 0 ? QString::number(id) : QString();
}

// The fee-category view: the database's own when it has one, else a stand-in
// with its columns.
bool ensureFeeView() {
  // The view lists category 13 rows with iOrder 0 and category 99 rows with iOrder 1.
  return Fixture::ensureFeeView(
      QStringLiteral("CREATE VIEW vFB AS SELECT cCode,cName,0 AS iOrder FROM tBase WHERE cCCode='13' "
                     "UNION ALL SELECT cCode,cName,1 AS iOrder FROM tBase WHERE cCCode='99'"));
}

// Maps the kind names used in data rows to look-ups: brands search dictionary category 05, repair
// shops search units of category 02, and an unknown name gives a default look-up.
ReferenceLookup lookupOf(const QString& kind) {
  if (kind == "vehicles") return ReferenceLookup::vehicles();
  if (kind == "brands") return ReferenceLookup::dictionary(QStringLiteral("05"));
  if (kind == "drivers") return ReferenceLookup::drivers();
  if (kind == "repair shops") return ReferenceLookup::units(QStringLiteral("02"));
  if (kind == "fees") return ReferenceLookup::feeCategories();
  return {};
}

// A small record form: the reference field and a plain field after it.
struct Form {
  QWidget window;
  TReferenceEdit* field;
  QLineEdit* other;
  // The field is added before the other edit, so the Tab order runs from the field to the other
  // edit.
  Form() {
    window.setObjectName(QStringLiteral("frmTest"));
    auto* layout = new QVBoxLayout(&window);
    field = new TReferenceEdit(&window);
    field->setSession(&TestSession());
    // The pick button is named from this name, found below as rzbedtCodeBtn.
    field->setObjectName(QStringLiteral("rzbedtCode"));
    other = new QLineEdit(&window);
    other->setObjectName(QStringLiteral("rzedtMemo"));
    layout->addWidget(field);
    layout->addWidget(other);
    window.resize(300, 80);
  }
};

// The key lives in the HelpKeyword property, which the property test also writes directly.
QString keyOf(const TReferenceEdit* f) { return f->property("HelpKeyword").toString(); }
}  // namespace

class TestReferenceField : public QObject {
  Q_OBJECT

 private:
  TestDb m_db;
  // Filled anew in init, since AutoIDs differ from one fresh database to the next.
  QHash<QString, QString> m_cars;  // plate -> AutoID
  std::unique_ptr<Form> m_form;

  // The window must be active for the field's focus changes to arrive as real focus-out events;
  // returns whether it became active in time.
  bool showForm() {
    m_form = std::make_unique<Form>();
    m_form->window.show();
    QApplication::setActiveWindow(&m_form->window);
    return QTest::qWaitForWindowActive(&m_form->window);
  }

  // The user types into the field and moves on with Tab.
  void typeAndLeave(const QString& text) {
    TReferenceEdit* f = m_form->field;
    f->setFocus(Qt::TabFocusReason);
    typeKeys(f, text);
    leave();
  }
  // Tab focus to the other edit is the ordinary way of leaving; processEvents lets the look-up and
  // its signals run before the checks.
  void leave() {
    m_form->other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    m_cars.clear();
    // 京A1 is contained in 京A12, so an exact match can be told from a substring match.
    for (const char* plate : {"京A12", "京A1", "沪B3"}) {
      const QString id = addCar(QString::fromUtf8(plate));
      QVERIFY(!id.isEmpty());
      m_cars.insert(QString::fromUtf8(plate), id);
    }
    // 解放 also occurs inside 一汽解放 and inside the category 06 name 解放卡车.
    QVERIFY(addBase("05", "0002", "解放", "JF"));
    QVERIFY(addBase("05", "0011", "一汽解放", "YQJF"));
    QVERIFY(addBase("05", "0001", "东风", "DF"));
    QVERIFY(addBase("06", "0003", "解放卡车", "JFKC"));
    QVERIFY(addDriver("12", "李四", "LS"));
    QVERIFY(addDriver("1", "张三", "ZS"));
    // A name holding a quote, to check that typed quotes are matched literally.
    QVERIFY(addDriver("3", "O'Neil", "ON"));
    QVERIFY(addUnit("0001", "加油站", "JYZ", "01"));
    // Two units in different categories; only 0002 is in the repair-shop category 02.
    QVERIFY(addUnit("0002", "修理厂", "XLC", "02"));
    QVERIFY(showForm());
  }

  void cleanup() {
    // The hook captures locals of the test that set it, so it is removed first.
    Modal::setHook({});
    m_form.reset();
    m_db.tearDown();
  }

  // --- the look-up --------------------------------------------------------

  void lookup_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedKey");  // "car:<plate>" for a vehicle's AutoID; empty: not found
    QTest::addColumn<QString>("expectedName");

    // An exact match wins over substrings found before it.
    QTest::newRow("plate exact before longer plate") << "vehicles" << "京A1" << "car:京A1" << "京A1";
    QTest::newRow("plate substring") << "vehicles" << "A12" << "car:京A12" << "京A12";
    // Blanks are trimmed and letter case is ignored, so 沪b3 finds 沪B3.
    QTest::newRow("plate trimmed, any case") << "vehicles" << "  沪b3 " << "car:沪B3" << "沪B3";
    QTest::newRow("plate not found") << "vehicles" << "京C" << "" << "";
    QTest::newRow("dictionary exact name") << "brands" << "解放" << "0002" << "解放";
    // The pinyin column is searched too, ignoring case: jf finds 解放 exactly.
    QTest::newRow("dictionary exact pinyin, lower case") << "brands" << "jf" << "0002" << "解放";
    // Codes are searched by substring: 011 finds 0011.
    QTest::newRow("dictionary code substring") << "brands" << "011" << "0011" << "一汽解放";
    // 卡车 occurs only in category 06, outside the brands look-up.
    QTest::newRow("dictionary other category") << "brands" << "卡车" << "" << "";
    QTest::newRow("driver exact code") << "drivers" << "1" << "1" << "张三";
    QTest::newRow("driver exact pinyin") << "drivers" << "ls" << "12" << "李四";
    QTest::newRow("driver quote") << "drivers" << "o'n" << "3" << "O'Neil";
    // % and _ are taken as literal characters, not LIKE wildcards, so they match no driver.
    QTest::newRow("percent is literal") << "drivers" << "%" << "" << "";
    QTest::newRow("underscore is literal") << "drivers" << "_" << "" << "";
    QTest::newRow("unit of the category") << "repair shops" << "修理" << "0002" << "修理厂";
    QTest::newRow("unit of another category") << "repair shops" << "加油" << "" << "";
    QTest::newRow("fee category by name") << "fees" << "洗车" << "0001" << "洗车费";
    // The fee look-up searches names only, so the pinyin XCF finds nothing.
    QTest::newRow("fee category pinyin not searched") << "fees" << "XCF" << "" << "";
  }
  void lookup() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expectedKey);
    QFETCH(QString, expectedName);
    // The fee row and view are added only for the fees rows.
    if (kind == "fees") {
      QVERIFY(addBase("13", "0001", "洗车费", "XCF"));
      QVERIFY(ensureFeeView());
    }
    // "car:京A12" becomes that vehicle's AutoID taken from m_cars.
    if (expectedKey.startsWith("car:")) expectedKey = m_cars.value(expectedKey.mid(4));
    const QString message = QStringLiteral("对不起，您输入的信息不存在!");
    TReferenceEdit* f = m_form->field;
    f->setLookup(lookupOf(kind), message);
    // Look-ups run only while editing; the browsing row below shows that nothing happens
    // otherwise.
    f->setEditing(true);
    QSignalSpy found(f, &TReferenceEdit::lookedUp);
    QSignalSpy failed(f, &TReferenceEdit::lookupFailed);
    QSignalSpy left(f, &TReferenceEdit::left);

    typeAndLeave(typed);
    // A match: no message, the key and name fill the field, and focus moves on with left emitted
    // once.
    if (!expectedKey.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList());
      QCOMPARE(keyOf(f), expectedKey);
      QCOMPARE(f->text(), expectedName);
      QCOMPARE(found.count(), 1);
      QCOMPARE(left.count(), 1);
      QVERIFY(m_form->other->hasFocus());
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f->text(), QString());
      QCOMPARE(keyOf(f), QString());
      QCOMPARE(failed.count(), 1);
      QCOMPARE(left.count(), 0);
      QVERIFY(f->hasFocus());
    }
  }

  // The statement keeps the condition and the searched columns apart.
  void lookupWithoutGui() {
    QString key;
    QString name;
    bool failedToRun = true;
    // find trims the text, and failedToRun false means the statement ran; it is not a failure to
    // find.
    QVERIFY(ReferenceLookup::dictionary("05").find(Db(), " 东风 ", &key, &name, &failedToRun));
    QCOMPARE(key, QStringLiteral("0001"));
    QCOMPARE(name, QStringLiteral("东风"));
    QVERIFY(!failedToRun);
    QVERIFY(!ReferenceLookup::dictionary("06").find(Db(), "东风", &key, &name, &failedToRun));
    QVERIFY(!failedToRun);
    // A category holding a quote is quoted, not run.
    QVERIFY(!ReferenceLookup::dictionary("05' OR '1'='1").find(Db(), "东风", &key, &name, &failedToRun));
    QVERIFY(!failedToRun);

    // Extra columns of the row found.
    QVERIFY(sql("UPDATE tCar SET cStatus='02', dInit=1234.5 WHERE cCode=?", {QStringLiteral("沪B3")}));
    // withValues adds the named columns of the row found to Result.values.
    const ReferenceLookup::Result r =
        ReferenceLookup::vehicles().withValues({"cStatus", "dInit"}).lookup(Db(), QStringLiteral("沪B"));
    QVERIFY(r.found());
    QCOMPARE(r.key, m_cars.value("沪B3"));
    QCOMPARE(r.values.value("cStatus").toString(), QStringLiteral("02"));
    QCOMPARE(r.values.value("dInit").toDouble(), 1234.5);
  }

  void openFailureKeepsField() {
    TReferenceEdit* f = m_form->field;
    // The table does not exist, so the look-up's own open-failure message is shown instead of the
    // not-found message.
    f->setLookup(ReferenceLookup("tNoSuch", "cCode", "cName", {"cCode"}, {}, "打开车辆表失败!"), kNoPlate);
    f->setEditing(true);
    QSignalSpy failed(f, &TReferenceEdit::lookupFailed);
    typeAndLeave(QStringLiteral("京A"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"打开车辆表失败!"});
    // Unlike not-found, a failed query keeps the typed text.
    QCOMPARE(f->text(), QStringLiteral("京A"));
    QCOMPARE(failed.count(), 1);
  }

  // --- keys that stay and keys that go --------------------------------------

  // Text left unchanged since its key was set is not looked up again: a
  // picked 京A1 must not turn into another plate that contains it.
  void unchangedTextKeepsKey_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("picked") << "pick";
    QTest::newRow("loaded with setReference") << "setReference";
    QTest::newRow("loaded through the property") << "property";
    QTest::newRow("found by an earlier look-up") << "lookup";
  }
  void unchangedTextKeepsKey() {
    QFETCH(QString, how);
    TReferenceEdit* f = m_form->field;
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(true);
    // The key is that of 京A12, shown under a text that also names 京A1 exactly.
    const QString key = m_cars.value("京A12");
    const QString text = QStringLiteral("京A12");
    if (how == "pick") {
      // A picker over tCar that lists AutoID and the plate, with no extra condition.
      f->setPicker({QString(), "tCar", "AutoID", "cCode", "编号", "车牌号", QString()});
      // The hook clicks the row whose second column is the plate, then confirms with RzBitBtn1.
      Modal::setHook([&](QDialog* d) -> int {
        auto* p = qobject_cast<TfrmGRefer*>(d);
        if (!p) return QDialog::Rejected;
        p->show();
        auto* v = p->findChild<QTableView*>("rzdbgrdData");
        for (int r = 0; r < v->model()->rowCount(); ++r)
          if (v->model()->index(r, 1).data().toString() == text)
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r, 1)).center());
        QTest::mouseClick(p->findChild<QPushButton*>("RzBitBtn1"), Qt::LeftButton);
        return p->result();
      });
      QSignalSpy picked(f, &TReferenceEdit::picked);
      QTest::mouseClick(f->pickButton(), Qt::LeftButton);
      QCOMPARE(picked.count(), 1);
    } else if (how == "setReference") {
      f->setReference(key, text);
    } else if (how == "property") {
      f->setText(text);
      f->setProperty("HelpKeyword", key);
    } else {
      typeAndLeave(text);
    }
    QCOMPARE(keyOf(f), key);
    QCOMPARE(f->text(), text);

    // Now the plate is renamed: a new look-up would no longer find the text.
    QVERIFY(sql("UPDATE tCar SET cCode='京A99' WHERE AutoID=?", {key.toInt()}));
    QSignalSpy found(f, &TReferenceEdit::lookedUp);
    QSignalSpy left(f, &TReferenceEdit::left);
    // Focus enters and leaves with nothing typed, so no look-up may run.
    f->setFocus(Qt::TabFocusReason);
    leave();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(found.count(), 0);
    QCOMPARE(left.count(), 1);
    QCOMPARE(keyOf(f), key);
    QCOMPARE(f->text(), text);
  }

  void typingDropsKey_data() {
    QTest::addColumn<bool>("keepsKey");
    QTest::addColumn<bool>("keyAfterTyping");
    QTest::newRow("typing drops the key") << false << false;
    QTest::newRow("a field that keeps it") << true << true;
  }
  void typingDropsKey() {
    QFETCH(bool, keepsKey);
    QFETCH(bool, keyAfterTyping);
    TReferenceEdit* f = m_form->field;
    // With keepsKey set, typing keeps the key; without it, the first keystroke drops it.
    f->setKeepsKeyWhenTyped(keepsKey);
    f->setReference(m_cars.value("京A1"), QStringLiteral("京A1"));
    // The program's own text changes keep the key.
    f->setText(QStringLiteral("京A1 "));
    QCOMPARE(keyOf(f), m_cars.value("京A1"));
    f->setFocus();
    // End and Backspace remove the blank just added, then typing 2 gives 京A12.
    QTest::keyClick(f, Qt::Key_End);
    QTest::keyClick(f, Qt::Key_Backspace);
    typeKeys(f, QStringLiteral("2"));
    QCOMPARE(f->text(), QStringLiteral("京A12"));
    QCOMPARE(keyOf(f), keyAfterTyping ? m_cars.value("京A1") : QString());

    // Left while editing, the typed text is looked up afresh.
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(true);
    leave();
    // Left while editing, the typed 京A12 is found and its key replaces the key of 京A1.
    QCOMPARE(keyOf(f), m_cars.value("京A12"));
    QCOMPARE(f->text(), QStringLiteral("京A12"));
  }

  // --- when leaving counts ------------------------------------------------

  void leaveReasons_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("looksUp");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Backtab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true;
    // A focus change made by the program counts as leaving the field.
    QTest::newRow("program") << int(Qt::OtherFocusReason) << true;
    // Losing focus to window deactivation or a popup does not count as leaving, so no look-up
    // runs.
    QTest::newRow("window deactivated") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("popup") << int(Qt::PopupFocusReason) << false;
  }
  void leaveReasons() {
    QFETCH(int, reason);
    QFETCH(bool, looksUp);
    TReferenceEdit* f = m_form->field;
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(true);
    f->setFocus();
    typeKeys(f, QStringLiteral("京C"));
    // The focus-out event is sent directly so each reason can be tried.
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(f, &out);
    QApplication::processEvents();
    QCOMPARE(Dlg::shownTexts(), looksUp ? QStringList{kNoPlate} : QStringList());
    // When the look-up runs, 京C is not found and the field is cleared.
    QCOMPARE(f->text(), looksUp ? QString() : QStringLiteral("京C"));
  }

  // Focus that moves to another window is not leaving the field.
  void otherWindowActive() {
    TReferenceEdit* f = m_form->field;
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(true);
    f->setFocus();
    typeKeys(f, QStringLiteral("京C"));
    // Once another window is active, even an OtherFocusReason focus-out, which leaves the field in
    // leaveReasons, runs no look-up.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(f, &out);
    QApplication::processEvents();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(f->text(), QStringLiteral("京C"));
  }

  void noLookupWhileBrowsingOrWithoutOne_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("hasLookup");
    QTest::newRow("browsing") << false << true;
    QTest::newRow("staff field: no look-up") << true << false;
  }
  void noLookupWhileBrowsingOrWithoutOne() {
    QFETCH(bool, editing);
    QFETCH(bool, hasLookup);
    TReferenceEdit* f = m_form->field;
    if (hasLookup) f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(editing);
    // Text typed while browsing, or into a field with no look-up, stays as typed and gets no key.
    typeAndLeave(QStringLiteral("王经办"));
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(f->text(), QStringLiteral("王经办"));
    QCOMPARE(keyOf(f), QString());
  }

  // The look-up a save runs (resolveForSave) on a box left or not: a blank
  // box keeps its key for the form to decide (a department erased after its
  // pick keeps its code); a box that looks nothing up on leaving has its
  // typed text looked up by the save; a box that keeps its key under typed
  // text is looked up only while it has none.
  void resolveForSave_data() {
    QTest::addColumn<bool>("keepsKey");
    QTest::addColumn<bool>("onLeaving");
    // The plate columns are turned into keys through m_cars, and an empty plate gives an empty
    // key.
    QTest::addColumn<QString>("startPlate");  // the key set before typing (empty: none)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keyAfterLeaving");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keyAfterSave");
    // The box is erased and left: with a kept key the key stays, and the save returns no message.
    QTest::newRow("erased, kept key: stays") << true << true << "京A12" << "" << "京A12" << "" << "京A12";
    // With no look-up on leaving the key stays empty until resolveForSave finds 沪B3.
    QTest::newRow("save-only: leaving looks nothing up") << false << false << "" << "沪B" << "" << "" << "沪B3";
    // Typing over a key drops it, and the save finds 京A1 by exact match.
    QTest::newRow("save-only: over a key") << false << false << "京A12" << "京A1" << "" << "" << "京A1";
    // An unknown plate: the save returns kNoPlate without showing it and clears the text.
    QTest::newRow("save-only: unknown refused") << false << false << "" << "沪Z9" << "" << kNoPlate << "";
    // The key of 京A12 stays under the typed 沪B3, and the save leaves it alone because a key
    // exists.
    QTest::newRow("kept key under typed text") << true << false << "京A12" << "沪B3" << "京A12" << "" << "京A12";
    QTest::newRow("kept key, none yet") << true << false << "" << "沪B" << "" << "" << "沪B3";
    QTest::newRow("kept key, none yet, on leaving") << true << true << "" << "沪B" << "沪B3" << "" << "沪B3";
  }
  void resolveForSave() {
    QFETCH(bool, keepsKey);
    QFETCH(bool, onLeaving);
    QFETCH(QString, startPlate);
    QFETCH(QString, typed);
    QFETCH(QString, keyAfterLeaving);
    QFETCH(QString, message);
    QFETCH(QString, keyAfterSave);
    TReferenceEdit* f = m_form->field;
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setKeepsKeyWhenTyped(keepsKey);
    f->setLooksUpOnLeaving(onLeaving);
    f->setEditing(true);
    if (!startPlate.isEmpty()) f->setReference(m_cars.value(startPlate), startPlate);
    QSignalSpy left(f, &TReferenceEdit::left);
    f->setFocus(Qt::TabFocusReason);
    // selectAll and del clear any text set by setReference, so typing replaces it.
    f->selectAll();
    f->del();
    typeKeys(f, typed);
    leave();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(left.count(), 1);
    QCOMPARE(keyOf(f), m_cars.value(keyAfterLeaving));
    // resolveForSave returns the message as text for the form to show; an empty string means no
    // refusal.
    QCOMPARE(f->resolveForSave(), message);
    QCOMPARE(Dlg::shownTexts(), QStringList());  // handed back, not shown
    QCOMPARE(keyOf(f), m_cars.value(keyAfterSave));
    if (!message.isEmpty()) QCOMPARE(f->text(), QString());
  }

  // A form's own rule on the row found (the vehicle status guard).
  void formRefusesFoundRow() {
    QVERIFY(sql("UPDATE tCar SET cStatus='02' WHERE cCode=?", {QStringLiteral("沪B3")}));
    const QString refusal = QStringLiteral("对不起，车牌号：沪B3 当前处于出车状态,不存进行登记操作!");
    TReferenceEdit* f = m_form->field;
    f->setLookup(ReferenceLookup::vehicles().withValues({"cStatus"}), kNoPlate);
    f->setEditing(true);
    // The form's rule runs in a slot on lookedUp and reads the row found through lastLookup.
    connect(f, &TReferenceEdit::lookedUp, f, [f] {
      if (f->lastLookup().values.value("cStatus").toString() == "02")
        f->refuse("对不起，车牌号：" + f->lastLookup().name + " 当前处于出车状态,不存进行登记操作!");
    });
    QSignalSpy left(f, &TReferenceEdit::left);
    typeAndLeave(QStringLiteral("沪B"));
    // The refusal is shown, text and key are cleared, focus stays, and left is not emitted.
    QCOMPARE(Dlg::shownTexts(), QStringList{refusal});
    QCOMPARE(f->text(), QString());
    QCOMPARE(keyOf(f), QString());
    QVERIFY(f->hasFocus());
    QCOMPARE(left.count(), 0);
  }

  // --- the pick button ----------------------------------------------------

  void pickButton() {
    TReferenceEdit* f = m_form->field;
    QToolButton* b = m_form->window.findChild<QToolButton*>("rzbedtCodeBtn");
    QVERIFY(b);
    QCOMPARE(b, f->pickButton());
    // NoFocus keeps a click on the button from taking focus away from the field.
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(b->isVisibleTo(f));
    // Read-only hides the button; making the field editable again shows it.
    f->setReadOnly(true);
    QVERIFY(!b->isVisibleTo(f));
    f->setReadOnly(false);
    QVERIFY(b->isVisibleTo(f));

    // Pressing it neither leaves the field nor looks anything up.
    f->setLookup(ReferenceLookup::vehicles(), kNoPlate);
    f->setEditing(true);
    f->setFocus();
    typeKeys(f, QStringLiteral("京C"));
    QSignalSpy requested(f, &TReferenceEdit::pickRequested);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(requested.count(), 1);
    QVERIFY(f->hasFocus());
    QCOMPARE(Dlg::shownTexts(), QStringList());
  }

  void pickOutcomes_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expectedKey");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("确定 on a row") << "05" << "RzBitBtn1" << "0001" << "东风";
    // Category 77 lists no rows, so confirming clears the key and text.
    QTest::newRow("确定 on an empty list clears") << "77" << "RzBitBtn1" << "" << "";
    // Cancelling keeps the reference set before, and picked is not emitted.
    QTest::newRow("取消 keeps the field") << "05" << "RzBitBtn2" << "K" << "旧值";
  }
  void pickOutcomes() {
    QFETCH(QString, category);
    QFETCH(QString, button);
    QFETCH(QString, expectedKey);
    QFETCH(QString, expectedText);
    TReferenceEdit* f = m_form->field;
    f->setReference(QStringLiteral("K"), QStringLiteral("旧值"));
    // db::quote quotes the category inside the extra condition.
    f->setPicker({"车辆品牌", "tBase", "cCode", "cName", "品牌编码", "品牌名称", " AND cCCode=" + db::quote(category)});
    Modal::setHook([&](QDialog* d) -> int {
      auto* p = qobject_cast<TfrmGRefer*>(d);
      if (!p) return QDialog::Rejected;
      p->show();
      QTest::mouseClick(p->findChild<QPushButton*>(button), Qt::LeftButton);
      return p->result();
    });
    QSignalSpy picked(f, &TReferenceEdit::picked);
    QTest::mouseClick(f->pickButton(), Qt::LeftButton);
    QCOMPARE(keyOf(f), expectedKey);
    QCOMPARE(f->text(), expectedText);
    QCOMPARE(picked.count(), button == "RzBitBtn1" ? 1 : 0);
    // After the pick, GReferKind reads empty while GReferWhere still holds the condition passed.
    QCOMPARE(GReferKind, QString());
    QCOMPARE(GReferWhere, " AND cCCode=" + db::quote(category));
  }

  // The keys of a drop-down open the picker from the box, and Enter in the
  // picker confirms: a pick-only box is filled without the mouse. A box
  // without its pick button (read-only) and other keys open nothing.
  void pickByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << false << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << false << true;
    QTest::newRow("Down alone") << int(Qt::Key_Down) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << false << false;
    // A read-only field hides its pick button, so F4 opens nothing.
    QTest::newRow("F4, read-only") << int(Qt::Key_F4) << int(Qt::NoModifier) << true << false;
  }
  void pickByKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, readOnly);
    QFETCH(bool, opens);
    TReferenceEdit* f = m_form->field;
    f->setReference(QStringLiteral("K"), QStringLiteral("旧值"));
    f->setPicker({"车辆品牌", "tBase", "cCode", "cName", "品牌编码", "品牌名称", " AND cCCode='05'"});
    // Set after setPicker, so the read-only state applies to the configured picker.
    f->setReadOnly(readOnly);
    int shown = 0;
    Modal::setHook([&](QDialog* d) -> int {
      auto* p = qobject_cast<TfrmGRefer*>(d);
      if (!p) return QDialog::Rejected;
      ++shown;
      p->show();
      QApplication::setActiveWindow(p);
      // Enter where the picker opens (its search field) confirms the first row.
      QWidget* w = p->focusWidget() ? p->focusWidget() : p->findChild<QLineEdit*>(QStringLiteral("rzedtCode"));
      QTest::keyClick(w, Qt::Key_Return);
      return p->result();
    });
    QSignalSpy picked(f, &TReferenceEdit::picked);
    f->setFocus();
    QTest::keyClick(f, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown, opens ? 1 : 0);
    QCOMPARE(picked.count(), opens ? 1 : 0);
    // Unless the picker opened, the earlier reference K with 旧值 is untouched.
    QCOMPARE(keyOf(f), opens ? QStringLiteral("0001") : QStringLiteral("K"));
    QCOMPARE(f->text(), opens ? QStringLiteral("东风") : QStringLiteral("旧值"));
  }
};

QTEST_MAIN(TestReferenceField)
#include "tst_referencefield_db.moc"
