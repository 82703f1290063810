// Every toolbar command of the forms by its key, on both engines: each
// command button of every form of the command table shows its key in its
// tooltip, the same key for the same caption everywhere, and the key presses
// it; Enter on a focused toolbar or dialog button presses it. Then the
// commands that had no key, through what they open: 收车, 打印 and 取车 in the
// dispatch and repair forms, the archives' and the role form's toolbars, the
// report and preview toolbars, the quick forms' 确定; the keyboard given back
// to the form after a dialog closes; the status board keeping its current
// vehicle through a refresh.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "formtests.h"
#include "masterdata/archiveform.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardstatus.h"
#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frmgfglquick.h"
#include "operations/frmjyglquick.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "reports/frmprint.h"
#include "reports/queryform.h"
#include "reports/reportforms.h"
#include "shell/adminlistform.h"
#include "shell/commandforms.h"
#include "shell/frmrole.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/listbinding.h"
#include "widgets/toolbarkeys.h"

namespace {

using TestWidgets::activate;

// A key pressed where the focus is (the window when nothing in it has it).
void press(QWidget* window, const QKeySequence& keys) {
  QWidget* w = QApplication::focusWidget();
  QTest::keySequence(w && w->window() == window ? w : window, keys);
  QApplication::processEvents();
}
void press(QWidget* window, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  press(window, QKeySequence(k | mods));
}

template <typename T>
T* child(const QObject* w, const char* name) {
  return w->findChild<T*>(QLatin1String(name));
}

QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

QVariant scalar(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds); }

// The key every form gives a command, by its caption (spaces dropped).
QKeySequence keyOf(const QString& caption) {
  static const QHash<QString, QKeySequence> keys = {
      {QStringLiteral("添加"), QKeySequence(Qt::CTRL | Qt::Key_N)},
      {QStringLiteral("编辑"), QKeySequence(Qt::Key_F2)},
      {QStringLiteral("删除"), QKeySequence(Qt::Key_Delete)},
      {QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S)},
      {QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_S)},
      {QStringLiteral("放弃"), QKeySequence(Qt::ALT | Qt::Key_C)},
      {QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_F)},
      {QStringLiteral("全部"), QKeySequence(Qt::Key_F5)},
      {QStringLiteral("刷新"), QKeySequence(Qt::Key_F5)},
      {QStringLiteral("统计"), QKeySequence(Qt::Key_F5)},
      {QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_W)},
      {QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_W)},
      {QStringLiteral("收车"), QKeySequence(Qt::CTRL | Qt::Key_R)},
      {QStringLiteral("取车"), QKeySequence(Qt::CTRL | Qt::Key_R)},
      {QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P)},
      {QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
      {QStringLiteral("导出PDF"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
      {QStringLiteral("设计"), QKeySequence(Qt::CTRL | Qt::Key_D)},
      {QStringLiteral("设置"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
      {QStringLiteral("放大"), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      {QStringLiteral("缩小"), QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      {QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home)},
      {QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp)},
      {QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown)},
      {QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End)},
  };
  return keys.value(caption);
}

QString captionOf(const QAbstractButton* b) { return b->text().remove(QLatin1Char(' ')).remove(QChar(0x3000)); }

// The command buttons of a form's toolbars that the form shows.
QList<QAbstractButton*> commandButtons(const QWidget* form) {
  static const QRegularExpression names(QStringLiteral("^(ToolButton\\d+|RzBitBtn\\d+|btn[A-Z]\\w*)$"));
  QList<QAbstractButton*> out;
  for (auto* b : form->findChildren<QAbstractButton*>(names))
    if (b->isVisibleTo(form) && (qobject_cast<QToolButton*>(b) || form->inherits("TfrmCardStatus"))) out << b;
  return out;
}

// Checks one button: its tooltip names its key, the key presses it once,
// and Enter presses it while it has the focus (where it takes the focus).
// The button's own handler is cut off first: the form is thrown away.
void checkButton(QWidget* form, QAbstractButton* b, const QString& where) {
  const QString caption = captionOf(b);
  const QKeySequence keys = keyOf(caption);
  const QString what = where + QLatin1Char('/') + b->objectName() + QLatin1Char(' ') + caption;
  QVERIFY2(!keys.isEmpty(), qPrintable(what + QStringLiteral(": a command the test does not know")));
  QVERIFY2(b->toolTip().contains(keys.toString(QKeySequence::NativeText)),
           qPrintable(what + QStringLiteral(": tooltip \"") + b->toolTip() + QLatin1Char('"')));
  QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
  b->setEnabled(true);
  QSignalSpy clicked(b, &QAbstractButton::clicked);
  // Del deletes from the list of the records only: it is pressed there.
  QWidget* target = form;
  if (keys == QKeySequence(Qt::Key_Delete)) {
    for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
      if (view->isVisibleTo(form) && ListBinding::deletesFrom(view)) {
        target = view;
        break;
      }
    QVERIFY2(target != form, qPrintable(what + QStringLiteral(": no grid or list to delete from")));
  }
  target->setFocus();
  QTest::keySequence(target, keys);
  QApplication::processEvents();
  QVERIFY2(clicked.count() == 1, qPrintable(what + QStringLiteral(": the key pressed it %1 times").arg(clicked.count())));
  if (b->focusPolicy() & Qt::TabFocus) {
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Return);
    QVERIFY2(clicked.count() == 2, qPrintable(what + QStringLiteral(": Enter did not press it")));
  }
}

void addTrip(qint64 car, double km, qint64* key) {
  Daily::Record r;
  r.carId = car;
  r.date = QDate(2024, 3, 15);
  r.time = QTime(8, 0);
  r.values = {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cYCR"), QString()},
              {QStringLiteral("cSXRY"), QString()},               {QStringLiteral("cCCYY"), QString()},
              {QStringLiteral("cCCSM"), QString()},               {QStringLiteral("cMDD"), QString()},
              {QStringLiteral("dCCLC"), km},                      {QStringLiteral("dtYJHCDate"), QVariant()},
              {QStringLiteral("cDCode"), QString()}};
  const Daily::Outcome o = Daily::Store(DailySpecs::dispatch()).add(Db(), r);
  QVERIFY(o.ok);
  *key = o.key;
}

void addRepair(qint64 car, qint64* key) {
  Daily::Record r;
  r.carId = car;
  r.date = QDate(2024, 3, 10);
  r.values = {{QStringLiteral("cSXYY"), QStringLiteral("刹车")}, {QStringLiteral("cHandler"), QString()},
              {QStringLiteral("cDWBH"), QStringLiteral("U02")},  {QStringLiteral("dtYJDate"), QVariant()}};
  const Daily::Outcome o = Daily::Store(DailySpecs::repairs()).add(Db(), r);
  QVERIFY(o.ok);
  *key = o.key;
}

}  // namespace

class TestCommandKeys : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car1 = -1;
  QStringList opened;

  // Records every form opened modally and closes it at once.
  void recordOpened() {
    Modal::setHook([this](QDialog* d) -> int {
      opened << QString::fromLatin1(d->metaObject()->className());
      return QDialog::Rejected;
    });
  }

 private slots:
  void init() {
    QVERIFY(FormTests::setUp(m_db));
    opened.clear();
    car1 = FormTests::addDayRows();
    QVERIFY(car1 > 0);
    // The shipped templates beside the program.
    const QDir from(QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt"));
    QDir(m_db.programDir()).mkpath(QStringLiteral("rpt"));
    for (const QString& file : from.entryList({QStringLiteral("*.rmf")}))
      QFile::copy(from.filePath(file), m_db.programDir() + QStringLiteral("/rpt/") + file);
  }
  void cleanup() { FormTests::tearDown(m_db); }

  // --- every command by its key ----------------------------------------------

  void everyToolbarCommandByItsKey_data() {
    QTest::addColumn<QString>("command");
    QStringList ids = CommandForms::builtIn().keys();
    ids.sort();
    for (const QString& id : ids) QTest::newRow(qPrintable(id)) << id;
  }
  void everyToolbarCommandByItsKey() {
    QFETCH(QString, command);
    recordOpened();
    const CommandForms::Entry& e = CommandForms::builtIn().value(command);
    std::unique_ptr<QDialog> form(e.create(nullptr, TestSession()));
    QVERIFY(form);
    if (e.prepare) e.prepare(form.get());
    QVERIFY(activate(form.get()));
    // Deleting a fuel card, a top-up or an income asks no question: Del
    // is kept from those 删除 buttons, which otherwise are commands as any.
    const bool deleteAsksNothing = command == QLatin1String("FuelCards") || command == QLatin1String("CardTopUp") ||
                                   command == QLatin1String("Income");
    for (QAbstractButton* b : commandButtons(form.get())) {
      if (deleteAsksNothing && captionOf(b) == QStringLiteral("删除")) {
        QVERIFY2(!b->toolTip().contains(QStringLiteral("Del")), qPrintable(b->toolTip()));
        continue;
      }
      checkButton(form.get(), b, command);
      if (QTest::currentTestFailed()) return;
    }
  }

  // The print preview's toolbar, button by button.
  void previewCommandsByTheirKeys() {
    TFrmPrint preview;
    QVERIFY(activate(&preview));
    const QList<QAbstractButton*> buttons = commandButtons(&preview);
    QCOMPARE(buttons.size(), 10);
    for (QAbstractButton* b : buttons) {
      checkButton(&preview, b, QStringLiteral("preview"));
      if (QTest::currentTestFailed()) return;
    }
  }

  // The driver archive's review page has a toolbar of its own: while it is
  // shown, Ctrl+N adds a review, not a driver, and Alt+C cancels it.
  void driverReviewPageHasTheSameKeys() {
    TfrmDriver f(TestSession());
    QVERIFY(activate(&f));
    QSignalSpy addDriver(child<QAbstractButton>(&f, "ToolButton4"), &QAbstractButton::clicked);
    QSignalSpy addReview(child<QAbstractButton>(&f, "ToolButton12"), &QAbstractButton::clicked);
    child<QTabWidget>(&f, "RzPageControl1")->setCurrentIndex(2);
    press(&f, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(addReview.count(), 1);
    QCOMPARE(addDriver.count(), 0);
    QCOMPARE(f.nsEditMode(), QStringLiteral("增加"));
    press(&f, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(f.nsEditMode(), QString());
    child<QTabWidget>(&f, "RzPageControl1")->setCurrentIndex(0);
    press(&f, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(addDriver.count(), 1);
    QCOMPARE(f.editMode(), QStringLiteral("增加"));
  }

  // --- what the keys do ---------------------------------------------------------

  // The archives and the role form: Ctrl+N adds, Alt+C cancels, Ctrl+W closes.
  void archivesAndRolesByKeys_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("vehicles") << "Vehicles";
    QTest::newRow("drivers") << "Drivers";
    QTest::newRow("roles") << "Roles";
    QTest::newRow("users") << "Users";
  }
  void archivesAndRolesByKeys() {
    QFETCH(QString, command);
    std::unique_ptr<QDialog> f(CommandForms::builtIn().value(command).create(nullptr, TestSession()));
    QVERIFY(activate(f.get()));
    const auto mode = [&] {
      if (auto* a = qobject_cast<TArchiveForm*>(f.get())) return a->editMode();
      return static_cast<AdminListForm*>(f.get())->EditMode();
    };
    press(f.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(mode(), QStringLiteral("增加"));
    press(f.get(), Qt::Key_W, Qt::ControlModifier);  // 退出 is disabled while adding
    QVERIFY(f->isVisible());
    press(f.get(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(mode(), QString());
    press(f.get(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!f->isVisible());
  }

  // 出车管理: Ctrl+R opens 收车 for the current trip, Ctrl+P prints its sheet.
  void dispatchReturnAndPrintByKeys() {
    qint64 trip = -1;
    addTrip(car1, 100, &trip);
    recordOpened();
    TfrmCCDJ f(TestSession());
    QVERIFY(activate(&f));
    f.grid()->setFocus();
    press(&f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(opened, QStringList({"TfrmCLSC"}));
    Dlg::clearShown();
    press(&f, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(Dlg::shownTexts().value(0), QStringLiteral("请确认是否打印车辆使用登记单"));
    QVERIFY2(opened.size() == 2 && opened.last() == QLatin1String("TFrmPrint"),
             qPrintable(opened.join(QLatin1Char(',')) + QLatin1Char('/') + Dlg::shownTexts().join(QLatin1Char(','))));
  }

  // 维修管理: Ctrl+R opens 取车 for the current repair.
  void repairPickupByKey() {
    qint64 repair = -1;
    addRepair(car1, &repair);
    recordOpened();
    TfrmWXDJ f(TestSession());
    QVERIFY(activate(&f));
    f.grid()->setFocus();
    press(&f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(opened, QStringList({"TfrmWXQC"}));
  }

  // A report (the vehicles'): F5 runs it, Ctrl+P previews it, Ctrl+Shift+E exports it;
  // Enter on the focused 统计 runs it as well.
  void reportByKeys() {
    recordOpened();
    std::unique_ptr<QDialog> d(CommandForms::builtIn().value(QStringLiteral("ReportVehicles")).create(nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    QVERIFY(activate(f));
    auto* run = child<QToolButton>(f, "ToolButton4");
    QSignalSpy runs(run, &QAbstractButton::clicked);
    press(f, Qt::Key_F5);
    QCOMPARE(runs.count(), 1);
    run->setFocus(Qt::TabFocusReason);
    QTest::keyClick(run, Qt::Key_Return);
    QCOMPARE(runs.count(), 2);
    QSignalSpy prints(child<QToolButton>(f, "ToolButton5"), &QAbstractButton::clicked);
    press(f, QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(prints.count(), 1);
    QVERIFY2(opened.contains(QStringLiteral("TFrmPrint")),
             qPrintable(opened.join(QLatin1Char(',')) + QLatin1Char('/') + Dlg::shownTexts().join(QLatin1Char(','))));
    QSignalSpy exports(child<QToolButton>(f, "ToolButton6"), &QAbstractButton::clicked);
    press(f, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QCOMPARE(exports.count(), 1);
  }

  // --- the quick forms' 确定 ------------------------------------------------------

  // Enter on the focused 确定 saves (its check refuses the empty form, which
  // shows it was pressed); Enter on the focused 取消 closes the form.
  void quickFormsEnterOnButtons_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("quick refuelling") << "TfrmJYGLQuick" << "";
    QTest::newRow("quick fee") << "TfrmGFGLQuick" << "";  // opened by the board, not by name
    QTest::newRow("quick dispatch") << "TfrmCCDJQuick" << "车牌号不能为空!";
    QTest::newRow("quick repair") << "TfrmWXDJQuick" << "";
  }
  void quickFormsEnterOnButtons() {
    QFETCH(QString, form);
    QFETCH(QString, refusal);
    std::unique_ptr<QDialog> f(form == QLatin1String("TfrmGFGLQuick")
                                   ? new TfrmGFGLQuick(TestSession())
                                   : Commands::createForm(form, nullptr, TestSession()));
    QVERIFY(f);
    QVERIFY(activate(f.get()));
    auto* ok = child<QPushButton>(f.get(), "RzBitBtn1");
    QSignalSpy pressed(ok, &QAbstractButton::clicked);
    Dlg::clearShown();
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(Dlg::shownTexts().size(), 1);  // the first missing field, named
    if (!refusal.isEmpty()) QCOMPARE(lastShown(), refusal);
    QVERIFY(f->isVisible());
    auto* cancel = child<QPushButton>(f.get(), "RzBitBtn2");
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Rejected));
  }

  // A quick refuelling typed and saved from the keyboard alone: Tab to 确定,
  // Enter saves the record.
  void quickRefuellingSavedByEnter() {
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));
    TfrmJYGLQuick f(TestSession());
    f.setVehicle(QString::number(car1), QStringLiteral("京A001"));
    QVERIFY(activate(&f));
    RefuelFields& r = f.fields();
    r.grade->setReference(QStringLiteral("01"), QStringLiteral("92号汽油"));
    for (auto [box, text] : {std::pair<QLineEdit*, const char*>{r.price, "8"}, {r.quantity, "25"}, {r.money, "200"}}) {
      box->setFocus(Qt::TabFocusReason);
      box->selectAll();
      QTest::keyClicks(box, QLatin1String(text));
    }
    auto* ok = child<QPushButton>(&f, "RzBitBtn1");
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(scalar(QStringLiteral("SELECT dMoney FROM tJYB WHERE iCarID=?"), {car1}).toDouble(), 200.0);
  }

  // --- the keyboard after a dialog --------------------------------------------

  // After 收车, 取车 and the quick repair close, the form that opened them is
  // the active window again with its focus where it was.
  void focusBackAfterDialog_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("收车") << "return";
    QTest::newRow("取车") << "pickup";
    QTest::newRow("quick repair") << "quick repair";
  }
  void focusBackAfterDialog() {
    QFETCH(QString, dialog);
    qint64 trip = -1, repair = -1;
    if (dialog == QLatin1String("return")) addTrip(car1, 100, &trip);
    if (dialog == QLatin1String("pickup")) addRepair(car1, &repair);
    QString closedWith;
    Modal::setHook([&](QDialog* d) -> int {
      // As under a window manager: the dialog becomes the active window,
      // takes keys, and is closed by Enter on its 退出 or 取消.
      if (!activate(d)) return 90;
      auto* leave = d->findChild<QPushButton*>(QStringLiteral("RzBitBtn2"));
      if (!leave) return 91;
      leave->setFocus(Qt::TabFocusReason);
      QTest::keyClick(leave, Qt::Key_Return);
      closedWith = d->isVisible() ? QStringLiteral("still open") : QStringLiteral("closed");
      if (d->isVisible()) d->reject();
      return d->result();
    });
    std::unique_ptr<QDialog> opener;
    QWidget* focusBefore = nullptr;
    if (dialog == QLatin1String("quick repair")) {
      auto* board = new TfrmCardStatus(TestSession());
      opener.reset(board);
      QVERIFY(activate(board));
      focusBefore = board->activeView();
      QVERIFY(focusBefore);
      focusBefore->setFocus();
      board->activeView()->setCurrentRow(0);
      board->ListItemPopup(QStringLiteral("京A001"), QPoint());
      board->popupMenu()->close();
      board->N2Click();
    } else {
      if (dialog == QLatin1String("return"))
        opener = std::make_unique<TfrmCCDJ>(TestSession());
      else
        opener = std::make_unique<TfrmWXDJ>(TestSession());
      QVERIFY(activate(opener.get()));
      focusBefore = static_cast<TDailyRecordForm*>(opener.get())->grid();
      focusBefore->setFocus();
      press(opener.get(), Qt::Key_R, Qt::ControlModifier);
    }
    QCOMPARE(closedWith, QStringLiteral("closed"));
    QTRY_COMPARE(QApplication::activeWindow(), opener.get());
    QCOMPARE(QApplication::focusWidget(), focusBefore);
  }

  // --- the status board ---------------------------------------------------------

  // Moved to the third vehicle by the arrow keys, the board keeps it current
  // and selected through a refresh (the timer's and 刷新's); the Menu key then
  // opens that vehicle's menu.
  void boardKeepsTheCurrentVehicle_data() {
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("timer") << true;
    QTest::newRow("刷新 by F5") << false;
  }
  void boardKeepsTheCurrentVehicle() {
    QFETCH(bool, byTimer);
    QList<qint64> cars = {car1};
    for (const char* plate : {"京A002", "京A003", "京A004", "京A005"}) cars << Fixture::addCar(QString::fromUtf8(plate));
    TfrmCardStatus board(TestSession());
    board.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(activate(&board));
    QListWidget* view = board.activeView();
    QVERIFY(view);
    QCOMPARE(view->count(), 5);
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(view->currentItem());
    QCOMPARE(view->currentItem()->text(), QStringLiteral("京A003"));
    // Another desk adds a vehicle meanwhile: the icons are rebuilt.
    QVERIFY(Fixture::addCar(QStringLiteral("京A000")) > 0);
    if (byTimer) {
      board.refreshTimer()->start(0);
      QTRY_COMPARE(view->count(), 6);
      board.refreshTimer()->stop();
    } else {
      press(&board, Qt::Key_F5);
    }
    QCOMPARE(view->count(), 6);
    QVERIFY(view->currentItem());
    QCOMPARE(view->currentItem()->text(), QStringLiteral("京A003"));
    QVERIFY(view->currentItem()->isSelected());
    QCOMPARE(view->selectedItems().size(), 1);
    // The Menu key: the window system turns it into a keyboard context-menu
    // event for the window, which Qt hands to the focused widget.
    QCOMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Menu);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(board.windowHandle(), &menuKey);
    QTRY_VERIFY(board.popupMenu()->isVisible());
    QCOMPARE(board.popupCarId(), QString::number(cars.at(2)));
    board.popupMenu()->close();
  }
};

QTEST_MAIN(TestCommandKeys)
#include "tst_commandkeys_db.moc"
