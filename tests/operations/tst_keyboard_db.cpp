// An office's day entered by keyboard, on both engines, with real key events
// through the real forms: Enter moves on in the top-up, income, return and
// pick-up forms; Tab and Enter leave the time boxes; Esc never drops a
// record being typed; the toolbars' keys add, save, edit and cancel; Enter
// on a master-data form's 保存 saves; a reference box's picker opened with
// F4 and confirmed with Enter; the record grids' date-time cells keep their
// time; the dispatch and repair grids go without stripes; a message box is
// wide enough for its caption.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "formtests.h"
#include "masterdata/frmdepartment.h"
#include "masterdata/frmjyk.h"
#include "operations/dailyforms.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardcz.h"
#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frminmoney.h"
#include "operations/frmjygl.h"
#include "operations/frmjyglquick.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "platform/clock.h"
#include "shell/frmrole.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/listmodel.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/toolbarkeys.h"
#include "widgets/vehiclelistpanel.h"

namespace {

using TestWidgets::activate;
using TestWidgets::focusName;
using TestWidgets::focused;
using TestWidgets::key;

// Typed text, as key presses into the focused box (any script): ASCII-only
// text by QTest::keyClicks into the box focused first, other text as key
// events carrying it.
void typeText(const QString& text) {
  bool latin = true;
  for (const QChar c : text) latin = latin && c.unicode() < 128;
  if (latin) {
    QTest::keyClicks(focused(), text);
    QApplication::processEvents();
    return;
  }
  for (const QChar c : text) {
    QWidget* w = focused();
    if (!w) return;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  QApplication::processEvents();
}

template <typename T>
T* child(const QWidget* w, const char* name) {
  return w->findChild<T*>(QLatin1String(name));
}

QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

QVariant scalar(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds); }
QString dateTimeOf(const QString& sql, const QVariantList& binds = {}) {
  const QVariant v = scalar(sql, binds);
  const QDateTime d = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                          : QDateTime::fromString(v.toString().left(19), Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
}

// The picker opened by a key: shown, and confirmed by Enter in its grid.
void confirmPickersWithEnter(int* opened) {
  Modal::setHook([opened](QDialog* d) -> int {
    auto* p = qobject_cast<TfrmGRefer*>(d);
    if (!p) return QDialog::Rejected;
    ++*opened;
    p->show();
    QApplication::setActiveWindow(p);
    QWidget* grid = p->findChild<QTableView*>(QStringLiteral("rzdbgrdData"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    return p->result();
  });
}

}  // namespace

class TestKeyboard : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car1 = -1;

 private slots:
  void init() {
    QVERIFY(FormTests::setUp(m_db));
    car1 = FormTests::addDayRows();
    QVERIFY(car1 > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("01"), QStringLiteral("一保")));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("0101"), QStringLiteral("租车收入")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
  }
  void cleanup() { FormTests::tearDown(m_db); }

  // --- the top-up and income forms ------------------------------------------

  // A top-up typed by keyboard: Enter from the date to the amount (the amount
  // no longer lands in the date), Esc ignored while adding, and the end of
  // the entry reached without the mouse: Enter moves on to 保存 and presses
  // it, or Ctrl+S saves from the box.
  void topUpByKeyboard_data() {
    QTest::addColumn<bool>("enterOnSave");
    QTest::newRow("Enter on 保存") << true;
    QTest::newRow("Ctrl+S") << false;
  }
  void topUpByKeyboard() {
    QFETCH(bool, enterOnSave);
    const qint64 card = db::insertReturningKey(
        Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES ('C001',?,'P01','',100,0,'')"),
        {QStringLiteral("2024-01-01 00:00:00")}, QStringLiteral("ID"));
    QVERIFY(card > 0);
    TFrmCardCZ f(TestSession());
    f.Enable_false();
    f.loadCard();
    f.ShowData(QString(), QString());
    QVERIFY(activate(&f));
    auto* panel = child<VehicleListPanel>(&f, "CardPanel");
    panel->locateBox()->setText(QStringLiteral("C001"));
    panel->locate();
    key(Qt::Key_N, Qt::ControlModifier);  // 添加
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    QCOMPARE(focusName(), QStringLiteral("EDT"));
    focused()->setProperty("text", QString());
    typeText(QStringLiteral("2024-03-14"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("INJE"));
    focused()->setProperty("text", QString());
    typeText(QStringLiteral("500"));
    QCOMPARE(child<TNullableDateEdit>(&f, "EDT")->text(), QStringLiteral("2024-03-14"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("ejbr"));
    key(Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("eremark"));
    typeText(QStringLiteral("键盘"));
    if (enterOnSave) {
      key(Qt::Key_Return);
      QCOMPARE(focusName(), QStringLiteral("ToolButton2"));
      key(Qt::Key_Return);
    } else {
      key(Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f.EditMode, QString());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tCardCZ WHERE Card=?"), {card}).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT JE FROM tCardCZ")).toDouble(), 500.0);
    QCOMPARE(scalar(QStringLiteral("SELECT Remark FROM tCardCZ")).toString(), QStringLiteral("键盘"));
    QCOMPARE(dateTimeOf(QStringLiteral("SELECT dt FROM tCardCZ")), QStringLiteral("2024-03-14 00:00:00"));
    // Browsing again: Esc closes the form as before.
    key(Qt::Key_Escape);
    QVERIFY(!f.isVisible());
  }

  // An income typed by keyboard: the category picked with F4 and Enter, Enter
  // moving on from box to box, Esc ignored, Ctrl+S saving.
  void incomeByKeyboard() {
    TFrmInMoney f(TestSession());
    QVERIFY(activate(&f));
    int pickers = 0;
    confirmPickersWithEnter(&pickers);
    key(Qt::Key_N, Qt::ControlModifier);  // 添加
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    QCOMPARE(focusName(), QStringLiteral("rzdtpJYDate"));
    focused()->setProperty("text", QString());
    typeText(QStringLiteral("2024-03-13"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("SRFB"));
    key(Qt::Key_F4);
    QApplication::setActiveWindow(&f);  // the window manager gives the form back its activation
    QCOMPARE(pickers, 1);
    QCOMPARE(child<TReferenceEdit>(&f, "SRFB")->text(), QStringLiteral("租车收入"));
    QCOMPARE(child<TReferenceEdit>(&f, "SRFB")->helpKeyword(), QStringLiteral("0101"));
    QCOMPARE(child<TNullableDateEdit>(&f, "rzdtpJYDate")->text(), QStringLiteral("2024-03-13"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("rznedtMoney"));
    focused()->setProperty("text", QString());
    typeText(QStringLiteral("300"));
    key(Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("rzbedtUnit"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tInMoney")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT dMoney FROM tInMoney")).toDouble(), 300.0);
    QCOMPARE(scalar(QStringLiteral("SELECT cFB FROM tInMoney")).toString().trimmed(), QStringLiteral("0101"));
    QCOMPARE(dateTimeOf(QStringLiteral("SELECT dtDate FROM tInMoney")), QStringLiteral("2024-03-13 00:00:00"));
  }

  // The role form: Enter in the name moves on to 保存, and Enter there saves.
  void roleByKeyboard() {
    TfrmRole f(TestSession());
    QVERIFY(activate(&f));
    QTest::mouseClick(child<QToolButton>(&f, "ToolButton4"), Qt::LeftButton);
    QCOMPARE(f.EditMode(), QStringLiteral("增加"));
    QCOMPARE(focusName(), QStringLiteral("rzedtName"));
    typeText(QStringLiteral("调度员"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("ToolButton2"));
    key(Qt::Key_Return);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f.EditMode(), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tRole WHERE cRName='调度员'")).toInt(), 1);
  }

  // --- the return and pick-up dialogs ----------------------------------------

  // 收车 by keyboard: Tab leaves the time box after its hour and minute were
  // typed, Enter moves on, Esc leaves the dialog open with what was typed,
  // Enter on 收 车 saves.
  void returnByKeyboard() {
    Daily::Record r;
    r.carId = car1;
    r.date = QDate(2024, 3, 15);
    r.time = QTime(8, 0);
    r.values = {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cYCR"), QString()},
                {QStringLiteral("cSXRY"), QString()},               {QStringLiteral("cCCYY"), QString()},
                {QStringLiteral("cCCSM"), QString()},               {QStringLiteral("cMDD"), QString()},
                {QStringLiteral("dCCLC"), 1200.0},                  {QStringLiteral("dtYJHCDate"), QVariant()},
                {QStringLiteral("cDCode"), QString()}};
    const Daily::Outcome trip = Daily::Store(DailySpecs::dispatch()).add(Db(), r);
    QVERIFY(trip.ok);
    QStringList steps;
    Modal::setHook([&](QDialog* d) -> int {
      auto* f = qobject_cast<TfrmCLSC*>(d);
      if (!f || !activate(f)) return 90;
      steps << focusName();
      key(Qt::Key_Tab);  // the date (today) kept
      steps << focusName();
      typeText(QStringLiteral("0930"));
      key(Qt::Key_Tab);
      steps << focusName();
      focused()->setProperty("text", QString());
      typeText(QStringLiteral("1350"));
      key(Qt::Key_Return);
      steps << focusName();
      typeText(QStringLiteral("车库"));
      key(Qt::Key_Escape);
      steps << (f->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
      key(Qt::Key_Return);
      steps << focusName();
      key(Qt::Key_Tab);
      steps << focusName();
      key(Qt::Key_Return);
      return f->result();
    });
    QCOMPARE(TfrmCLSC::open(TestSession(), trip.key, TfrmCLSC::Opener::Button, nullptr), int(QDialog::Accepted));
    QCOMPARE(steps, QStringList({"rzdtpSCDate", "rzdtpSCTime", "rznedtSCLC", "rzedtTFWZ", "open", "rzmemMemo",
                                 "RzBitBtn1"}));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(dateTimeOf(QStringLiteral("SELECT dtSCDate FROM tCSCB WHERE AutoID=?"), {trip.key}),
             QStringLiteral("2024-03-15 09:30:00"));
    QCOMPARE(scalar(QStringLiteral("SELECT dSCLC FROM tCSCB WHERE AutoID=?"), {trip.key}).toDouble(), 1350.0);
    QCOMPARE(scalar(QStringLiteral("SELECT cTFWZ FROM tCSCB WHERE AutoID=?"), {trip.key}).toString(),
             QStringLiteral("车库"));
  }

  // 取车 by keyboard: the category picked with F4 and Enter, Enter moving on,
  // Tab leaving the memos, Esc ignored, Enter on 取 车 saving. The category
  // carries the required mark.
  void pickupByKeyboard() {
    Daily::Record r;
    r.carId = car1;
    r.date = QDate(2024, 3, 10);
    r.values = {{QStringLiteral("cSXYY"), QStringLiteral("刹车")},
                {QStringLiteral("cHandler"), QStringLiteral("张三")},
                {QStringLiteral("cDWBH"), QStringLiteral("U02")},
                {QStringLiteral("dtYJDate"), QVariant()}};
    const Daily::Outcome repair = Daily::Store(DailySpecs::repairs()).add(Db(), r);
    QVERIFY(repair.ok);
    QStringList steps;
    bool marked = false;
    Modal::setHook([&](QDialog* d) -> int {
      if (auto* p = qobject_cast<TfrmGRefer*>(d)) {
        p->show();
        QApplication::setActiveWindow(p);
        QTest::keyClick(p->findChild<QTableView*>(QStringLiteral("rzdbgrdData")), Qt::Key_Return);
        return p->result();
      }
      auto* f = qobject_cast<TfrmWXQC*>(d);
      if (!f || !activate(f)) return 90;
      auto* star = f->findChild<QLabel*>(QStringLiteral("starrzbedtWXLB"));
      marked = star && star->text() == QLatin1String("*") && star->isVisibleTo(f);
      child<QWidget>(f, "rzdtpQCDate")->setFocus(Qt::MouseFocusReason);
      key(Qt::Key_Return);
      steps << focusName();
      key(Qt::Key_F4);
      QApplication::setActiveWindow(f);  // the window manager gives the dialog back its activation
      steps << child<TReferenceEdit>(f, "rzbedtWXLB")->text();
      key(Qt::Key_Return);
      steps << focusName();
      typeText(QStringLiteral("换刹车片"));
      key(Qt::Key_Tab);  // past the items' pick button and the materials
      key(Qt::Key_Tab);
      key(Qt::Key_Tab);
      steps << focusName();
      typeText(QStringLiteral("320"));
      key(Qt::Key_Escape);
      steps << (f->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
      key(Qt::Key_Return);
      steps << focusName();
      key(Qt::Key_Tab);
      steps << focusName();
      key(Qt::Key_Return);
      return f->result();
    });
    QCOMPARE(TfrmWXQC::open(TestSession(), repair.key, TfrmWXQC::Opener::Button, nullptr), int(QDialog::Accepted));
    QVERIFY(marked);
    QCOMPARE(steps, QStringList({"rzbedtWXLB", "大修", "rzedtMemXM", "rznedtMoney", "open", "rzmemMemo", "RzBitBtn1"}));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(scalar(QStringLiteral("SELECT cWXLB FROM tWXB")).toString().trimmed(), QStringLiteral("01"));
    QCOMPARE(scalar(QStringLiteral("SELECT dMoney FROM tWXB")).toDouble(), 320.0);
    QCOMPARE(scalar(QStringLiteral("SELECT cWXXM FROM tWXB")).toString(), QStringLiteral("换刹车片"));
  }

  // Esc does not close the return and pick-up dialogs; 退 出 and the close box
  // still discard, writing nothing.
  void dialogsKeepTypedInputOnEsc_data() {
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<QString>("leave");
    QTest::newRow("收车, close box") << false << "close";
    QTest::newRow("收车, 退 出") << false << "RzBitBtn2";
    QTest::newRow("取车, close box") << true << "close";
    QTest::newRow("取车, 退 出") << true << "RzBitBtn2";
  }
  void dialogsKeepTypedInputOnEsc() {
    QFETCH(bool, pickup);
    QFETCH(QString, leave);
    qint64 key_ = -1;
    if (pickup) {
      Daily::Record r;
      r.carId = car1;
      r.date = QDate(2024, 3, 10);
      r.values = {{QStringLiteral("cSXYY"), QString()}, {QStringLiteral("cHandler"), QString()},
                  {QStringLiteral("cDWBH"), QStringLiteral("U02")}, {QStringLiteral("dtYJDate"), QVariant()}};
      key_ = Daily::Store(DailySpecs::repairs()).add(Db(), r).key;
    } else {
      Daily::Record r;
      r.carId = car1;
      r.date = QDate(2024, 3, 15);
      r.values = {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cYCR"), QString()},
                  {QStringLiteral("cSXRY"), QString()},               {QStringLiteral("cCCYY"), QString()},
                  {QStringLiteral("cCCSM"), QString()},               {QStringLiteral("cMDD"), QString()},
                  {QStringLiteral("dCCLC"), 10.0},                    {QStringLiteral("dtYJHCDate"), QVariant()},
                  {QStringLiteral("cDCode"), QString()}};
      key_ = Daily::Store(DailySpecs::dispatch()).add(Db(), r).key;
    }
    QVERIFY(key_ > 0);
    bool openAfterEsc = false;
    QString kept;
    Modal::setHook([&](QDialog* d) -> int {
      if (!activate(d)) return 90;
      auto* box = child<QLineEdit>(d, pickup ? "rznedtMoney" : "rznedtSCLC");
      box->setFocus(Qt::MouseFocusReason);
      box->setText(QString());
      typeText(QStringLiteral("77"));
      key(Qt::Key_Escape);
      openAfterEsc = d->isVisible();
      kept = box->text();
      if (leave == QLatin1String("close"))
        d->close();
      else
        QTest::mouseClick(child<QAbstractButton>(d, qPrintable(leave)), Qt::LeftButton);
      return d->result();
    });
    const int result = pickup ? TfrmWXQC::open(TestSession(), key_, TfrmWXQC::Opener::Button, nullptr)
                              : TfrmCLSC::open(TestSession(), key_, TfrmCLSC::Opener::Button, nullptr);
    QVERIFY(openAfterEsc);
    QCOMPARE(kept, QStringLiteral("77"));
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(scalar(pickup ? QStringLiteral("SELECT dtQCDate FROM tWXB") : QStringLiteral("SELECT dtSCDate FROM tCSCB"))
                .isNull());
    QCOMPARE(Dlg::shownTexts(), QStringList());
  }

  // 收车 and 取车's 删除 clears the recorded return or pick-up of the record
  // the dialog shows; there is no list in the dialog and Del in a box is the
  // box's key, so 删除 advertises no Del: Del in 停放位置 (收车) or 备注 (取车)
  // deletes a character, asks nothing and clears nothing. Tab onto 删除 and
  // Enter still clear (after the question).
  void returnAndPickupDeleteByItsButton_data() {
    QTest::addColumn<bool>("pickup");
    QTest::newRow("收车") << false;
    QTest::newRow("取车") << true;
  }
  void returnAndPickupDeleteByItsButton() {
    QFETCH(bool, pickup);
    qint64 key_ = -1;
    if (pickup) {
      Daily::Record r;
      r.carId = car1;
      r.date = QDate(2024, 3, 10);
      r.values = {{QStringLiteral("cSXYY"), QString()}, {QStringLiteral("cHandler"), QString()},
                  {QStringLiteral("cDWBH"), QStringLiteral("U02")}, {QStringLiteral("dtYJDate"), QVariant()}};
      key_ = Daily::Store(DailySpecs::repairs()).add(Db(), r).key;
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tWXB SET dtQCDate='2024-03-12 00:00:00',cWXLB='01',cMemo='换刹车片'")));
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01'")));
    } else {
      Daily::Record r;
      r.carId = car1;
      r.date = QDate(2024, 3, 15);
      r.values = {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cYCR"), QString()},
                  {QStringLiteral("cSXRY"), QString()},               {QStringLiteral("cCCYY"), QString()},
                  {QStringLiteral("cCCSM"), QString()},               {QStringLiteral("cMDD"), QString()},
                  {QStringLiteral("dCCLC"), 10.0},                    {QStringLiteral("dtYJHCDate"), QVariant()},
                  {QStringLiteral("cDCode"), QString()}};
      key_ = Daily::Store(DailySpecs::dispatch()).add(Db(), r).key;
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCSCB SET dtSCDate='2024-03-15 18:00:00',dSCLC=20,cTFWZ='车库'")));
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01'")));
    }
    QVERIFY(key_ > 0);
    QString tip, boxAfterDel, shownAfterDel;
    Modal::setHook([&](QDialog* d) -> int {
      if (!activate(d)) return 90;
      auto* remove = child<QAbstractButton>(d, "RzBitBtn3");
      if (!remove->isEnabled()) return 91;  // a recorded return or pick-up
      tip = remove->toolTip();
      QWidget* box = child<QWidget>(d, pickup ? "rzmemMemo" : "rzedtTFWZ");
      box->setFocus(Qt::MouseFocusReason);
      key(Qt::Key_Home);
      key(Qt::Key_Delete);
      if (auto* line = qobject_cast<QLineEdit*>(box)) boxAfterDel = line->text();
      if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) boxAfterDel = memo->toPlainText();
      shownAfterDel = Dlg::shownTexts().join(u'|');
      remove->setFocus(Qt::TabFocusReason);
      Dlg::queueAnswer(Dlg::Answer::Yes);
      key(Qt::Key_Return);
      return d->result();
    });
    const int result = pickup ? TfrmWXQC::open(TestSession(), key_, TfrmWXQC::Opener::DoubleClick, nullptr)
                              : TfrmCLSC::open(TestSession(), key_, TfrmCLSC::Opener::DoubleClick, nullptr);
    QVERIFY2(!tip.contains(QStringLiteral("Del")), qPrintable(tip));
    QCOMPARE(boxAfterDel, pickup ? QStringLiteral("刹车片") : QStringLiteral("库"));
    QCOMPARE(shownAfterDel, QString());
    QCOMPARE(result, int(QDialog::Accepted));  // cleared by 删除 and Enter
    QVERIFY(scalar(pickup ? QStringLiteral("SELECT dtQCDate FROM tWXB") : QStringLiteral("SELECT dtSCDate FROM tCSCB"))
                .isNull());
  }

  // The quick refuelling form's Enter follows its boxes as they are laid
  // out, from the plate through 加油日期 to the remark and on to 确定, and
  // Tab from the remark goes on to 确定, not back up.
  void quickRefuellingEnterFollowsItsBoxes() {
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));
    TfrmJYGLQuick f(TestSession());
    f.setVehicle(QString::number(car1), QStringLiteral("京A001"));
    QVERIFY(activate(&f));
    QCOMPARE(focusName(), QStringLiteral("rzbedtCode"));
    QStringList walked;
    for (int i = 0; i < 10; ++i) {
      key(Qt::Key_Return);
      walked << focusName();
    }
    QCOMPARE(walked, QStringList({"rzdtpJYDate", "rzbedtYLPZ", "rznedtPrice", "rznedtMoney", "rznedtQuantity",
                                  "rzbedtHandler", "rzbedtUnit", "rznedtJYLC", "rzedtMemo", "RzBitBtn1"}));
    child<QWidget>(&f, "rzedtMemo")->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("RzBitBtn1"));
    QCOMPARE(Dlg::shownTexts(), QStringList());
  }

  // The hint's "====" line is no wider than the hint's text in the font it is
  // drawn with, and the hint lies inside the window.
  void hintRuleFitsItsText_data() {
    QTest::addColumn<bool>("pickup");
    QTest::newRow("收车") << false;
    QTest::newRow("取车") << true;
  }
  void hintRuleFitsItsText() {
    QFETCH(bool, pickup);
    std::unique_ptr<QDialog> d;
    if (pickup)
      d = std::make_unique<TfrmWXQC>(TestSession());
    else
      d = std::make_unique<TfrmCLSC>(TestSession());
    d->show();
    QApplication::processEvents();
    auto* hint = child<QLabel>(d.get(), "RzLabel1");
    const QFontMetrics fm(hint->font());
    int rule = 0, text = 0;
    for (const QString& line : hint->text().split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1Char('=')))
        rule = fm.horizontalAdvance(line);
      else
        text = qMax(text, fm.horizontalAdvance(line));
    }
    QVERIFY(rule > 0 && text > 0);
    QVERIFY2(rule <= text, qPrintable(QStringLiteral("%1 > %2").arg(rule).arg(text)));
    QVERIFY(rule > text - 2 * fm.horizontalAdvance(QLatin1Char('=')));
    const QRect inWindow(hint->mapTo(d.get(), QPoint(0, 0)), hint->size());
    QVERIFY(d->rect().contains(inWindow));
  }

  // --- the time boxes ---------------------------------------------------------

  // Enter, Tab and Shift+Tab leave a time box for the next (previous) box,
  // as from any other box, instead of walking hour, minute and second.
  void timeBoxesLeaveOnEnterAndTab_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("next");
    QTest::newRow("dispatch 出车时间 Tab") << "dispatch" << "rzdtpJYTime" << int(Qt::Key_Tab) << "rzedtYJHCDate";
    QTest::newRow("dispatch 出车时间 Enter") << "dispatch" << "rzdtpJYTime" << int(Qt::Key_Return) << "rzedtYJHCDate";
    QTest::newRow("dispatch 出车时间 Shift+Tab") << "dispatch" << "rzdtpJYTime" << int(Qt::Key_Backtab) << "rzdtpJYDate";
    QTest::newRow("dispatch 预计返回 Tab") << "dispatch" << "rzedtYJHCTime" << int(Qt::Key_Tab) << "rzmemSXYY";
    QTest::newRow("dispatch 预计返回 Enter") << "dispatch" << "rzedtYJHCTime" << int(Qt::Key_Enter) << "rzmemSXYY";
    QTest::newRow("quick 出车时间 Tab") << "quick" << "rzdtpJYTime" << int(Qt::Key_Tab) << "rzedtYJHCDate";
    QTest::newRow("quick 预计返回 Enter") << "quick" << "rzedtYJHCTime" << int(Qt::Key_Return) << "rzmemSXYY";
    QTest::newRow("quick 预计返回 Shift+Tab") << "quick" << "rzedtYJHCTime" << int(Qt::Key_Backtab) << "rzedtYJHCDate";
    QTest::newRow("收车 Tab") << "return" << "rzdtpSCTime" << int(Qt::Key_Tab) << "rznedtSCLC";
    QTest::newRow("收车 Enter") << "return" << "rzdtpSCTime" << int(Qt::Key_Return) << "rznedtSCLC";
    QTest::newRow("收车 Shift+Tab") << "return" << "rzdtpSCTime" << int(Qt::Key_Backtab) << "rzdtpSCDate";
  }
  void timeBoxesLeaveOnEnterAndTab() {
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QString, next);
    std::unique_ptr<QDialog> d;
    if (form == QLatin1String("dispatch")) {
      auto* f = new TfrmCCDJ(TestSession());
      d.reset(f);
      QVERIFY(activate(f));
      f->ToolButton4Click();  // adding: the boxes writable
    } else if (form == QLatin1String("quick")) {
      auto* f = new TfrmCCDJQuick(TestSession());
      f->setVehicle(car1, QStringLiteral("京A001"));
      d.reset(f);
      QVERIFY(activate(f));
    } else {
      auto* f = new TfrmCLSC(TestSession());
      d.reset(f);
      QVERIFY(activate(f));
    }
    auto* time = child<QTimeEdit>(d.get(), qPrintable(box));
    QVERIFY(time && time->isEnabled());
    time->setTime(QTime(7, 15, 40));
    time->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), static_cast<QWidget*>(time));
    const Qt::KeyboardModifiers mods = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(time, Qt::Key(key), mods);
    QApplication::processEvents();
    QCOMPARE(focusName(), next);
    QCOMPARE(time->time(), QTime(7, 15, 40));
  }

  // The departure and expected return typed in the dispatch form with Tab
  // between the boxes: each goes where it was typed.
  void dispatchTimesTypedWithTab() {
    TfrmCCDJ f(TestSession());
    QVERIFY(activate(&f));
    key(Qt::Key_N, Qt::ControlModifier);  // 添加
    QCOMPARE(f.editMode(), QStringLiteral("增加"));
    child<TReferenceEdit>(&f, "rzbedtHandler")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    child<QWidget>(&f, "rzdtpJYTime")->setFocus(Qt::TabFocusReason);
    typeText(QStringLiteral("004724"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("rzedtYJHCDate"));
    typeText(QStringLiteral("2024-03-16"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("rzedtYJHCTime"));
    typeText(QStringLiteral("1530"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("rzmemSXYY"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(dateTimeOf(QStringLiteral("SELECT dtCCDate FROM tCSCB")), QStringLiteral("2024-03-15 00:47:24"));
    QCOMPARE(dateTimeOf(QStringLiteral("SELECT dtYJHCDate FROM tCSCB")), QStringLiteral("2024-03-16 15:30:00"));
  }

  // The quick dispatch opens with the focus in the plate box alone: the
  // driver box never had it, so no caret is left there while typing goes
  // into the plate.
  void quickDispatchFocusesThePlateOnly() {
    TfrmCCDJQuick f(TestSession());
    f.setVehicle(car1, QStringLiteral("京A001"));
    auto* driver = child<TReferenceEdit>(&f, "rzbedtHandler");
    int driverFocusIns = 0;
    struct Spy : QObject {
      int* count;
      explicit Spy(int* c) : count(c) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) ++*count;
        return false;
      }
    } spy(&driverFocusIns);
    driver->installEventFilter(&spy);
    QVERIFY(activate(&f));
    QTest::qWait(20);
    QCOMPARE(focusName(), QStringLiteral("rzbedtCode"));
    QCOMPARE(driverFocusIns, 0);
    QVERIFY(!driver->hasFocus());
    driver->removeEventFilter(&spy);
  }

  // --- the toolbars' keys ---------------------------------------------------

  // A daily record form: Ctrl+N adds, Esc is ignored, Alt+C cancels,
  // Ctrl+S saves, F2 edits; every key shows in its button's tooltip; keys of
  // disabled buttons do nothing.
  void dailyToolbarKeys() {
    TfrmBYGL f(TestSession());
    QVERIFY(activate(&f));
    const QList<QPair<const char*, QString>> tips = {
        {"ToolButton4", "Ctrl+N"}, {"ToolButton5", "F2"}, {"ToolButton6", "Del"},
        {"ToolButton2", "Ctrl+S"}, {"ToolButton1", "Alt+C"}, {"ToolButton10", "F5"}};
    for (const auto& t : tips)
      QVERIFY2(child<QToolButton>(&f, t.first)->toolTip().contains(t.second), t.first);
    key(Qt::Key_S, Qt::ControlModifier);  // 保存 disabled while browsing
    QCOMPARE(Dlg::shownTexts(), QStringList());
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.editMode(), QStringLiteral("增加"));
    key(Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QCOMPARE(f.editMode(), QStringLiteral("增加"));
    key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.editMode(), QString());
    key(Qt::Key_N, Qt::ControlModifier);
    child<TReferenceEdit>(&f, "rzbedtBYLB")->setReference(QStringLiteral("01"), QStringLiteral("一保"));
    child<QWidget>(&f, "rznedtMoney")->setFocus(Qt::TabFocusReason);
    typeText(QStringLiteral("120"));
    key(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("rznedtBYLC"));
    typeText(QStringLiteral("5000"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f.editMode(), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tBYB")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT dMoney FROM tBYB")).toDouble(), 120.0);
    f.grid()->setFocus();
    key(Qt::Key_F2);
    QCOMPARE(f.editMode(), QStringLiteral("编辑"));
    key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.editMode(), QString());
    // Del from the grid asks first; No keeps the record.
    f.grid()->setFocus();
    Dlg::clearShown();
    Dlg::queueAnswer(Dlg::Answer::No);
    key(Qt::Key_Delete);
    QCOMPARE(Dlg::shownTexts(), QStringList({QStringLiteral("请确认是否删除当前保养记录\n京A001  2024-03-15  120.00")}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tBYB")).toInt(), 1);
  }

  // A master-data form: Enter moves from the name on to 保存 and saves
  // there; Ctrl+N and Ctrl+S do the same from the box.
  void masterDataEnterOnSave_data() {
    QTest::addColumn<bool>("shortcuts");
    QTest::newRow("Enter to 保存") << false;
    QTest::newRow("Ctrl+N, Ctrl+S") << true;
  }
  void masterDataEnterOnSave() {
    QFETCH(bool, shortcuts);
    TfrmDepartment f(TestSession());
    QVERIFY(activate(&f));
    if (shortcuts)
      key(Qt::Key_N, Qt::ControlModifier);
    else
      QTest::mouseClick(child<QToolButton>(&f, "ToolButton4"), Qt::LeftButton);
    QCOMPARE(f.editMode(), QStringLiteral("增加"));
    QCOMPARE(focusName(), QStringLiteral("rzedtDepName"));
    typeText(QStringLiteral("运输部"));
    if (shortcuts) {
      key(Qt::Key_S, Qt::ControlModifier);
    } else {
      key(Qt::Key_Return);
      QCOMPARE(focusName(), QStringLiteral("ToolButton2"));
      key(Qt::Key_Return);
    }
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f.editMode(), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode='01' AND cName='运输部'")).toInt(), 1);
  }

  // The fuel-card form: its keys, and none for 删除, which asks no question.
  void fuelCardKeys() {
    TFrmJYK f(TestSession());
    QVERIFY(activate(&f));
    QVERIFY(child<QToolButton>(&f, "ToolButton4")->toolTip().contains(QStringLiteral("Ctrl+N")));
    QVERIFY(!child<QToolButton>(&f, "ToolButton6")->toolTip().contains(QStringLiteral("Del")));
    for (auto* s : f.findChildren<QShortcut*>())
      QVERIFY(!s->keys().contains(QKeySequence(Qt::Key_Delete)));
    key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.EditMode, QStringLiteral("增加"));
    key(Qt::Key_Escape);
    QVERIFY(f.isVisible());
    key(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.EditMode, QString());
  }

  // --- the grids --------------------------------------------------------------

  // Date-time cells show their time of day; a date without one shows alone.
  void gridDateTimesKeepTheirTime() {
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtYJHCDate,dtSCDate,dSCLC) "
                                        "VALUES (?,?,'D01',100,?,?,150)"),
                         {car1, QStringLiteral("2024-03-14 08:30:15"), QStringLiteral("2024-03-14 00:00:00"),
                          QStringLiteral("2024-03-14 17:05:00")}));
    TfrmCCDJ f(TestSession());
    QVERIFY(activate(&f));
    QCOMPARE(f.gridModel()->rowCount(), 2);
    QCOMPARE(f.shownText(0, QStringLiteral("dtCCDate")), QStringLiteral("2024-03-14 08:30:15"));
    QCOMPARE(f.shownText(0, QStringLiteral("dtYJHCDate")), QStringLiteral("2024-03-14"));
    QCOMPARE(f.shownText(0, QStringLiteral("dtSCDate")), QStringLiteral("2024-03-14 17:05:00"));
    // The vehicle archive's trip tab.
    QTableView view;
    ListModel model;
    RecordGrid::setUp(&view, &model, {});
    model.setColumns({{QStringLiteral("dtCCDate"), QStringLiteral("出车时间")},
                      {QStringLiteral("dtYJHCDate"), QStringLiteral("预计返回")}});
    QVERIFY(model.open(Db(), QStringLiteral("SELECT dtCCDate,dtYJHCDate FROM vCSCB"), {}, QString(), QString()));
    QCOMPARE(RecordGrid::shownText(&view, 0, 0), QStringLiteral("2024-03-14 08:30:15"));
    QCOMPARE(RecordGrid::shownText(&view, 0, 1), QStringLiteral("2024-03-14"));
  }

  // Row stripes: the maintenance and refuelling grids paint their even rows
  // RGB 233,240,246; the dispatch and repair grids paint none. Every grid
  // draws its current row highlighted, as the other grids do.
  void stripes_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("striped");
    QTest::newRow("maintenance") << "TfrmBYGL" << true;
    QTest::newRow("refuelling") << "TfrmJYGL" << true;
    QTest::newRow("dispatch") << "TfrmCCDJ" << false;
    QTest::newRow("repairs") << "TfrmWXDJ" << false;
  }
  void stripes() {
    QFETCH(QString, form);
    QFETCH(bool, striped);
    for (int day = 1; day <= 3; ++day) {
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,cLB,dMoney,dBYLC) VALUES (?,?,'01',10,?)"),
                           {car1, QStringLiteral("2024-03-0%1 00:00:00").arg(day), day * 100}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtSCDate,dSCLC) "
                                          "VALUES (?,?,'D01',?,?,?)"),
                           {car1, QStringLiteral("2024-03-0%1 08:00:00").arg(day), day * 100,
                            QStringLiteral("2024-03-0%1 18:00:00").arg(day), day * 100 + 50}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cDWBH,dtQCDate,cWXLB,dMoney) "
                                          "VALUES (?,?,'U02',?,'01',5)"),
                           {car1, QStringLiteral("2024-03-0%1 00:00:00").arg(day),
                            QStringLiteral("2024-03-0%1 00:00:00").arg(day)}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney) "
                                          "VALUES (?,?,'01',10,7.5,75)"),
                           {car1, QStringLiteral("2024-03-0%1 00:00:00").arg(day)}));
    }
    std::unique_ptr<TDailyRecordForm> f;
    if (form == QLatin1String("TfrmBYGL")) f = std::make_unique<TfrmBYGL>(TestSession());
    if (form == QLatin1String("TfrmCCDJ")) f = std::make_unique<TfrmCCDJ>(TestSession());
    if (form == QLatin1String("TfrmWXDJ")) f = std::make_unique<TfrmWXDJ>(TestSession());
    if (form == QLatin1String("TfrmJYGL")) f = std::make_unique<TfrmJYGL>(TestSession());
    QVERIFY(activate(f.get()));
    QCOMPARE(f->gridModel()->rowCount(), 4);
    QTableView* grid = f->grid();
    const QImage shot = grid->viewport()->grab().toImage();
    // Row 1 (the second record) is neither current nor the total row.
    const int y = grid->rowViewportPosition(1) + grid->rowHeight(1) / 2;
    const QColor seen = shot.pixelColor(grid->columnViewportPosition(0) + 2, y);
    QCOMPARE(seen == QColor(233, 240, 246), striped);
    // The current row (the last record) in the highlight colour, above its text.
    QCOMPARE(f->currentRow(), 2);
    const QPalette::ColorGroup group = grid->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor current = shot.pixelColor(grid->columnViewportPosition(0) + grid->columnWidth(0) / 2,
                                           grid->rowViewportPosition(2) + 2);
    QCOMPARE(current, grid->palette().color(group, QPalette::Highlight));
  }

  // --- message boxes ------------------------------------------------------------

  // The box of a short notice is wide enough for its caption: the caption's
  // text and the title bar's window icon and three buttons, each a square at
  // least as high as the title bar and two lines of its text (Qt leaves only
  // 50 pixels beside the caption, which a window manager's title bar cuts).
  void messageBoxFitsItsCaption() {
    Dlg::setScripted(false);
    int width = -1;
    int titleRoom = 0;
    QString caption;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          width = box->width();
          caption = box->windowTitle();
          const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
          const int glyph = qMax(box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box), 2 * title.height());
          titleRoom = title.horizontalAdvance(caption) + 4 * glyph;
          box->accept();
        }
    });
    Dlg::info(QStringLiteral("操作成功!"));
    Dlg::setScripted(true);
    QCOMPARE(caption, QStringLiteral("提示"));
    QVERIFY2(width >= titleRoom, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleRoom)));
    qInfo("notice box %d px wide, caption room %d px", width, titleRoom);
  }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard_db.moc"
