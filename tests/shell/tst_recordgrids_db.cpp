// The record grids by keyboard and on the screen, through the real forms on
// both engines: the grid's current row is the record the detail shows and
// 编辑 / 删除 act on, however it was moved; Del in a box is the box's key;
// Tab and Shift+Tab leave every grid of every form; the cells of the record
// grids show their whole text; the exact locate boxes say when nothing
// matches and leave no row looking found.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "dailyrecords.h"
#include "fixtures.h"
#include "formtests.h"
#include "masterdata/dictionarystore.h"
#include "masterdata/frmbase.h"
#include "masterdata/frmjyk.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardcz.h"
#include "operations/frmjygl.h"
#include "operations/incomestore.h"
#include "platform/clock.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/listbinding.h"
#include "widgets/listmodel.h"
#include "widgets/modal.h"
#include "widgets/numericedit.h"
#include "widgets/recordgrid.h"
#include "widgets/vehiclelistpanel.h"

namespace {

using TestWidgets::activate;
using TestWidgets::focusName;
using TestWidgets::focused;
using TestWidgets::key;

// Typed text, as key presses into the focused box (any script), every
// character as a key event carrying its text (no key code).
void typeText(const QString& text) {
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

// Tab pressed until the focus is on target (at most 80 presses).
bool tabTo(const QWidget* target) {
  for (int i = 0; i < 80 && focused() != target; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  return focused() == target;
}

// A form by its class name, prepared as the main window opens it.
std::unique_ptr<QDialog> openForm(const QString& name) {
  std::unique_ptr<QDialog> f(Commands::createForm(name, nullptr, TestSession()));
  if (auto* topUps = qobject_cast<TFrmCardCZ*>(f.get())) {
    topUps->Enable_false();
    topUps->loadCard();
    topUps->ShowData(QString(), QString());
  }
  if (auto* cards = qobject_cast<TFrmJYK*>(f.get())) {
    cards->Enable_false();
    cards->loadCard();
    cards->ShowData(QString());
  }
  return f;
}

int count(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds).toInt(); }

qint64 addRefuelling(qint64 car, const QString& date, double money) {
  return db::insertReturningKey(
      Db(),
      QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,dSCXC,"
                     "dSCYL,dSCYH,Cardid,CardJe,CardYe,cMemo) VALUES (?,?,'01',40,7.5,?,'张三','U01',1000,0,0,0,0,0,0,0,'')"),
      {car, date, money}, QStringLiteral("AutoID"));
}

// The key of a list's row: a grid's key field, a list item's hidden key.
QString keyOf(const QAbstractItemView* view, int row, const QString& field) {
  if (row < 0) return {};
  if (const auto* model = qobject_cast<const ListModel*>(view->model())) return model->text(row, field).trimmed();
  return view->model()->index(row, 0).data(Qt::UserRole).toString().trimmed();
}

// Three records in every list of records (two for the dictionary's first
// category), the references they name, and the first vehicle's records of
// every daily kind: the vehicle in use, the others free to delete.
void fillEveryList() {
  const qint64 car = Fixture::addCar(QStringLiteral("京A10001"));
  QVERIFY(car > 0);
  QVERIFY(Fixture::addCar(QStringLiteral("京A10002")) > 0);
  QVERIFY(Fixture::addCar(QStringLiteral("京A10003")) > 0);
  for (const char* cat : {"01", "03"})
    for (int i = 1; i <= 3; ++i)
      QVERIFY(Fixture::addBase(QLatin1String(cat), QStringLiteral("000%1").arg(i), QStringLiteral("名%1%2").arg(QLatin1String(cat)).arg(i)));
  QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("01"), QStringLiteral("常规保养")));
  QVERIFY(Fixture::addBase(QStringLiteral("11"), QStringLiteral("01"), QStringLiteral("超速")));
  QVERIFY(Fixture::addBase(QStringLiteral("12"), QStringLiteral("01"), QStringLiteral("交强险")));
  QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("21"), QStringLiteral("过桥费"), QStringLiteral("gqf")));
  for (int i = 1; i <= 3; ++i) {
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES (?,?,'')"),
                         {QStringLiteral("P0%1").arg(i), QStringLiteral("职员%1").arg(i)}));
    QVERIFY(Fixture::addUnit(QStringLiteral("U0%1").arg(i), QStringLiteral("单位%1").arg(i), QString(), QStringLiteral("01")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D0%1").arg(i), QStringLiteral("司机%1").arg(i)));
    QVERIFY(Fixture::addRole(QStringLiteral("R7%1").arg(i), QStringLiteral("角色%1").arg(i)));
    QVERIFY(Fixture::addUser({QStringLiteral("U7%1").arg(i), QStringLiteral("用户%1").arg(i)}));
    QVERIFY(db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES (?,?,'P01','',?,0,?)"),
                                   {QStringLiteral("C00%1").arg(i), QStringLiteral("2024-01-01 00:00:00"), 100 * i,
                                    QStringLiteral("卡%1").arg(i)},
                                   QStringLiteral("ID")) > 0);
  }
  QVERIFY(Fixture::addBase(Dictionary::categoryOf(QStringLiteral("油料品种"))->category, QStringLiteral("01"),
                           QStringLiteral("92号汽油")));
  // The top-ups of a card of their own (the fuel cards above stay free).
  const qint64 topped = db::insertReturningKey(
      Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES ('C009','2024-01-01 00:00:00','P01','',0,0,'')"),
      {}, QStringLiteral("ID"));
  QVERIFY(topped > 0);
  for (int i = 1; i <= 3; ++i) {
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCardCZAddCha"),
                                 {QStringLiteral("1"), QStringLiteral("0"), QString::number(topped),
                                  QStringLiteral("2024-03-0%1").arg(i), QString::number(100 * i), QStringLiteral("P01"),
                                  QStringLiteral("充%1").arg(i)}));
    Income::Values in;
    in.carId = car;
    in.date = QDate(2024, 3, i);
    in.kind = QStringLiteral("21");
    in.cents = 10000 * i;
    in.handler = QStringLiteral("P01");
    in.handled = in.date;
    in.memo = QStringLiteral("收%1").arg(i);
    QVERIFY(Income::add(Db(), in) > 0);
    QVERIFY(addRefuelling(car, QStringLiteral("2024-03-0%1 00:00:00").arg(i), 100 * i) > 0);
  }
  // The daily kinds: whole records, as their forms save them.
  const auto add = [&](const Daily::Spec& spec, int i, QList<QPair<QString, QVariant>> values, const QString& kind = {}) {
    Daily::Record r;
    r.carId = car;
    r.date = QDate(2024, 3, i);
    r.cents = 10000 * i;
    r.kind = kind;
    r.handlerName = QStringLiteral("职员1");
    r.values = std::move(values);
    const Daily::Outcome o = Daily::Store(spec).add(Db(), r);
    QVERIFY2(o.ok, qPrintable(spec.table + QLatin1Char(' ') + o.message));
  };
  const QString handler = QStringLiteral("职员1");
  for (int i = 1; i <= 3; ++i) {
    const QString memo = QStringLiteral("记%1").arg(i);
    const QVariant money = 100 * i;
    add(DailySpecs::maintenance(), i,
        {{QStringLiteral("cLB"), QStringLiteral("01")}, {QStringLiteral("cBYXM"), QString()}, {QStringLiteral("dMoney"), money},
         {QStringLiteral("dBYLC"), 1000 * i}, {QStringLiteral("cHandler"), handler}, {QStringLiteral("cDWBH"), QString()},
         {QStringLiteral("cMemo"), memo}});
    add(DailySpecs::fees(), i,
        {{QStringLiteral("cFB"), QStringLiteral("21")}, {QStringLiteral("dMoney"), money}, {QStringLiteral("cHandler"), handler},
         {QStringLiteral("cDWBH"), QString()}, {QStringLiteral("cJFFS"), QStringLiteral("一次付")},
         {QStringLiteral("iJFZQ"), 0}, {QStringLiteral("cMemo"), memo}},
        QStringLiteral("21"));
    add(DailySpecs::violations(), i,
        {{QStringLiteral("cDriver"), QStringLiteral("D01")}, {QStringLiteral("cAddress"), QString()}, {QStringLiteral("cLB"), QStringLiteral("01")},
         {QStringLiteral("iKF"), 3}, {QStringLiteral("dMoney"), money}, {QStringLiteral("cMemo"), memo}});
    add(DailySpecs::inspections(), i,
        {{QStringLiteral("cNJZH"), QStringLiteral("NJ-1")}, {QStringLiteral("cDWBH"), QString()},
         {QStringLiteral("cHandler"), handler}, {QStringLiteral("dMoney"), money},
         {QStringLiteral("dtNext"), QStringLiteral("2025-03-14 00:00:00")}, {QStringLiteral("cMemo"), memo}});
    add(DailySpecs::insurance(), i,
        {{QStringLiteral("cBDH"), QStringLiteral("BD-1")}, {QStringLiteral("cDWBH"), QString()},
         {QStringLiteral("cLB"), QStringLiteral("01")}, {QStringLiteral("cBXXM"), QString()}, {QStringLiteral("dMoney"), money},
         {QStringLiteral("cHandler"), handler}, {QStringLiteral("dtCBDate"), QStringLiteral("2025-03-14 00:00:00")},
         {QStringLiteral("cMemo"), memo}});
    // Trips and repairs come back before the next leaves.
    Daily::Record trip = DailyRecords::trip(car, QDate(2024, 3, i), 1000 * i, QStringLiteral("D01"));
    for (auto& v : trip.values)
      if (v.first == QLatin1String("cCCSM")) v.second = memo;
    QVERIFY(Daily::Store(DailySpecs::dispatch()).add(Db(), trip).ok);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCSCB SET dtSCDate=dtCCDate, dSCLC=dCCLC+10 WHERE dtSCDate IS NULL")));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01'")));
    Daily::Record repair = DailyRecords::repair(car, QDate(2024, 3, 10 + i));
    for (auto& v : repair.values)
      if (v.first == QLatin1String("cSXYY")) v.second = memo;
    QVERIFY(Daily::Store(DailySpecs::repairs()).add(Db(), repair).ok);
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tWXB SET dtQCDate=dtSXDate WHERE dtQCDate IS NULL")));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='01'")));
  }
}

// Whether a grid cell draws its text cut ("京A100…"): the text, laid out on
// one line in the grid's font as the style lays it out, is wider than the
// room the cell leaves it (its column less the grid line and the style's
// text margins).
bool drawnCut(const QTableView* grid, int column, const QString& text) {
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const int room = grid->columnWidth(column) - (grid->showGrid() ? 1 : 0) - 2 * margin;
  QTextLayout layout(text, grid->font());
  QTextOption option;
  option.setWrapMode(QTextOption::ManualWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(room);
  layout.endLayout();
  return line.naturalTextWidth() > room;
}

}  // namespace

class TestRecordGrids : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(FormTests::setUp(m_db));
    // Forms that open another form (a picker, a dialog) are answered with 取消.
    FormTests::cancelDialogs();
  }
  void cleanup() { FormTests::tearDown(m_db); }

  // --- the current row is the record the commands act on --------------------

  // 加油管理 → 全部 (F5) → Tab into the grid → Up Up → Del (是) or F2: the
  // record under the cursor is the one deleted or edited, not the one the
  // detail showed before the cursor moved; the delete question names it.
  void dailyCommandsActOnTheRowUnderTheCursor_data() {
    QTest::addColumn<bool>("del");
    QTest::newRow("Del") << true;
    QTest::newRow("F2") << false;
  }
  void dailyCommandsActOnTheRowUnderTheCursor() {
    QFETCH(bool, del);
    const qint64 a = Fixture::addCar(QStringLiteral("京A10001")), b = Fixture::addCar(QStringLiteral("京B20003"));
    QVERIFY(a > 0 && b > 0);
    const qint64 a1 = addRefuelling(a, QStringLiteral("2024-03-01 00:00:00"), 296);
    const qint64 b1 = addRefuelling(b, QStringLiteral("2024-03-02 00:00:00"), 450);
    const qint64 a2 = addRefuelling(a, QStringLiteral("2024-03-05 00:00:00"), 310);
    const qint64 b2 = addRefuelling(b, QStringLiteral("2024-03-08 00:00:00"), 600);
    QVERIFY(a1 > 0 && b1 > 0 && a2 > 0 && b2 > 0);
    TfrmJYGL f(TestSession());
    QVERIFY(activate(&f));
    key(Qt::Key_F5);
    // Every vehicle's records by plate and date, then the total row; the
    // detail shows the last record.
    QCOMPARE(f.gridModel()->rowCount(), 5);
    QCOMPARE(f.shownKey(), b2);
    QVERIFY2(tabTo(f.grid()), qPrintable(focusName()));
    QCOMPARE(f.shownKey(), b2);
    key(Qt::Key_Up);
    QCOMPARE(f.shownKey(), b1);
    key(Qt::Key_Up);
    QCOMPARE(f.currentRow(), 1);
    QCOMPARE(f.shownKey(), a2);
    QCOMPARE(f.findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->value(), 310.0);
    if (del) {
      Dlg::queueAnswer(Dlg::Answer::Yes);
      key(Qt::Key_Delete);
      QCOMPARE(Dlg::shown().value(0).text, QStringLiteral("请确认是否删除当前加油记录\n京A10001  2024-03-05  310.00"));
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tJYB WHERE AutoID=?"), {a2}), 0);
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tJYB")), 3);
    } else {
      key(Qt::Key_F2);
      QCOMPARE(f.editMode(), QStringLiteral("编辑"));
      QCOMPARE(f.shownKey(), a2);
      QCOMPARE(f.findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->value(), 310.0);
    }
  }

  // The dictionary's oil grades: with 92号汽油 under the cursor (moved there
  // by keys from the last row), Del deletes 92号汽油 and F2 edits it.
  void dictionaryCommandsActOnTheRowUnderTheCursor_data() {
    QTest::addColumn<bool>("del");
    QTest::newRow("Del") << true;
    QTest::newRow("F2") << false;
  }
  void dictionaryCommandsActOnTheRowUnderTheCursor() {
    QFETCH(bool, del);
    const Dictionary::Category* oil = Dictionary::categoryOf(QStringLiteral("油料品种"));
    QVERIFY(oil);
    QVERIFY(Fixture::addBase(oil->category, QStringLiteral("01"), QStringLiteral("92号汽油")));
    QVERIFY(Fixture::addBase(oil->category, QStringLiteral("02"), QStringLiteral("95号汽油")));
    QVERIFY(Fixture::addBase(oil->category, QStringLiteral("03"), QStringLiteral("0号柴油")));
    TfrmBase f(TestSession());
    f.setProperty("BaseKind", oil->nodeText);
    QVERIFY(activate(&f));
    auto* grid = f.findChild<QTableView*>(oil->grid);
    auto* name = f.findChild<QLineEdit*>(oil->nameBox);
    QVERIFY(grid && name);
    QCOMPARE(name->text(), QStringLiteral("0号柴油"));
    QVERIFY2(tabTo(grid), qPrintable(focusName()));
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    QCOMPARE(f.currentRow(), 0);
    QCOMPARE(name->text(), QStringLiteral("92号汽油"));
    const QString names = QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode=? AND cName=?");
    if (del) {
      Dlg::queueAnswer(Dlg::Answer::Yes);
      key(Qt::Key_Delete);
      QCOMPARE(Dlg::shownTexts().value(0), QStringLiteral("请确认是否删除当前记录\n01  92号汽油"));
      QCOMPARE(count(names, {oil->category, QStringLiteral("92号汽油")}), 0);
      QCOMPARE(count(names, {oil->category, QStringLiteral("0号柴油")}), 1);
    } else {
      key(Qt::Key_F2);
      QCOMPARE(f.editMode(), QStringLiteral("编辑"));
      QCOMPARE(focused(), name);
      name->selectAll();
      typeText(QStringLiteral("92号车用汽油"));
      key(Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(Dlg::shownTexts().value(0), QStringLiteral("操作成功!"));
      QCOMPARE(count(names, {oil->category, QStringLiteral("92号车用汽油")}), 1);
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode=? AND cCode='01' AND cName=?"),
                     {oil->category, QStringLiteral("92号车用汽油")}),
               1);
      QCOMPARE(count(names, {oil->category, QStringLiteral("0号柴油")}), 1);
    }
  }

  // Del in a read-only detail box is the box's key: no question, nothing
  // deleted (the dictionary's name box after a save; a refuelling's amount
  // box while browsing). From the grid it still asks.
  void delInABoxIsTheBoxsKey_data() {
    QTest::addColumn<bool>("dictionary");
    QTest::newRow("dictionary name after a save") << true;
    QTest::newRow("refuelling amount while browsing") << false;
  }
  void delInABoxIsTheBoxsKey() {
    QFETCH(bool, dictionary);
    std::unique_ptr<QDialog> f;
    QTableView* grid = nullptr;
    QString countSql;
    if (dictionary) {
      const Dictionary::Category* oil = Dictionary::categoryOf(QStringLiteral("油料品种"));
      auto* form = new TfrmBase(TestSession());
      form->setProperty("BaseKind", oil->nodeText);
      f.reset(form);
      QVERIFY(activate(f.get()));
      key(Qt::Key_N, Qt::ControlModifier);
      typeText(QStringLiteral("98号汽油"));
      key(Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
      QCOMPARE(focusName(), oil->nameBox);
      grid = f->findChild<QTableView*>(oil->grid);
      countSql = QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName='98号汽油'");
    } else {
      const qint64 car = Fixture::addCar(QStringLiteral("京A10001"));
      QVERIFY(addRefuelling(car, QStringLiteral("2024-03-01 00:00:00"), 296) > 0);
      auto* form = new TfrmJYGL(TestSession());
      f.reset(form);
      QVERIFY(activate(f.get()));
      QVERIFY(tabTo(f->findChild<QWidget*>(QStringLiteral("rznedtMoney"))));
      grid = form->grid();
      countSql = QStringLiteral("SELECT COUNT(*) FROM tJYB");
    }
    auto* box = qobject_cast<QLineEdit*>(focused());
    QVERIFY(box && box->isReadOnly());
    Dlg::clearShown();
    key(Qt::Key_Delete);
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(count(countSql), 1);
    if (!dictionary) {
      // The vehicle list only chooses what the grid shows: Del there deletes
      // nothing either.
      auto* daily = qobject_cast<TDailyRecordForm*>(f.get());
      QVERIFY(tabTo(daily->vehicleList()));
      key(Qt::Key_Delete);
      QCOMPARE(Dlg::shownTexts(), QStringList());
      QCOMPARE(count(countSql), 1);
    }
    // From the grid, Del asks; No keeps the record.
    QVERIFY(tabTo(grid));
    Dlg::queueAnswer(Dlg::Answer::No);
    key(Qt::Key_Delete);
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY(Dlg::shownTexts().first().startsWith(QStringLiteral("请确认是否删除当前")));
    QCOMPARE(count(countSql), 1);
  }

  // --- Tab leaves every grid ------------------------------------------------

  // In every form: from each grid (record grids, lists, the top-up and income
  // grids, report grids and their footer row) Tab moves the focus out of it,
  // Shift+Tab back into it and out again on the other side.
  void tabLeavesEveryGrid() {
    QVERIFY(Fixture::addCar(QStringLiteral("京A10001")) > 0);
    QStringList trapped;
    int grids = 0;
    for (const QString& name : Commands::registeredForms()) {
      std::unique_ptr<QDialog> f = openForm(name);
      if (!f) continue;
      if (!activate(f.get())) {
        trapped << name + QStringLiteral(": not shown");
        continue;
      }
      for (QAbstractItemView* view : f->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->isEnabled() || !(view->focusPolicy() & Qt::TabFocus)) continue;
        ++grids;
        const QString where = name + QLatin1Char('.') + view->objectName();
        view->setFocus(Qt::TabFocusReason);
        if (focused() != view) continue;  // a proxy takes it
        QTest::keyClick(view, Qt::Key_Tab);
        if (focused() == view) {
          trapped << where + QStringLiteral(": Tab");
          continue;
        }
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        if (focused() != view) {
          trapped << where + QStringLiteral(": Shift+Tab back to ") + focusName();
          continue;
        }
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        if (focused() == view) trapped << where + QStringLiteral(": Shift+Tab");
      }
      f->close();
    }
    qInfo("%d grids and lists tried", grids);
    QVERIFY(grids > 20);
    QVERIFY2(trapped.isEmpty(), qPrintable(trapped.join(QStringLiteral("; "))));
  }

  // --- every list and its record are one ------------------------------------

  // Every registered form, every list it shows, by keys alone. A list of
  // records (bound to the detail as its records): the cursor moved by the
  // arrow keys to another row, F2, the typed value, Ctrl+S change that row
  // and no other; moved again, Del (or 删除 where deleting asks nothing, so
  // has no key) deletes that row and no other, and the question names it.
  // Any other list (one that only chooses what a grid shows, or a form's
  // grid without a detail): Del there deletes nothing and asks nothing.
  // Every list of records is a row of the table (a new one is missed).
  void everyListIsItsRecord() {
    fillEveryList();
    // Per list of records: where its rows are stored, the column the typing
    // changes (empty: the form changes nothing), the box typed into, and
    // the column the delete question names (empty: deleting asks nothing).
    struct Case {
      const char* form;
      const char* list;
      const char* table;
      const char* scope;
      const char* key;
      const char* column;
      const char* box;
      const char* named;
    };
    static const Case cases[] = {
        {"TfrmDepartment", "rzdbgrdDep", "tBase", "cCCode='01'", "cCode", "cName", "rzedtDepName", "cName"},
        {"TfrmPerson", "rzdbgrdPerson", "tPerson", "", "cPCode", "cPName", "rzedtPersonName", "cPName"},
        {"TfrmUnit", "rzdbgrdUnit", "tUnit", "", "cCode", "cName", "rzedtUName", "cName"},
        {"TfrmBase", "rzdbgrdMZ", "tBase", "cCCode='03'", "cCode", "cName", "rzedtMZName", "cName"},
        {"TfrmCar", "rzlstCard", "tCar", "", "AutoID", "cDescription", "rzedtDescription", "cCode"},
        {"TfrmDriver", "rzlstCard", "tDriver", "", "cCode", "cPhone", "rzedtPhone", "cName"},
        {"TfrmRole", "rzlstCard", "tRole", "", "cRCode", "cRName", "rzedtName", "cRName"},
        {"TfrmUser", "rzlstCard", "tUser", "cUCode<>'Admin'", "cUCode", "", "", "cUName"},
        {"TFrmJYK", "rzdbgrdJYB", "tCard", "", "ID", "Remark", "eremark", ""},
        {"TFrmCardCZ", "rzdbgrdJYB", "tCardCZ", "", "id", "Remark", "eremark", ""},
        {"TFrmInMoney", "rzdbgrdsrb", "tInMoney", "", "AutoID", "cMemo", "rzmemMemo", ""},
        {"TfrmJYGL", "rzdbgrdJYB", "tJYB", "", "AutoID", "cMemo", "rzedtMemo", "dtDate"},
        {"TfrmBYGL", "rzdbgrdJYB", "tBYB", "", "AutoID", "cMemo", "rzmemMemo", "dtDate"},
        {"TfrmGFGL", "rzdbgrdJYB", "tGFB", "", "AutoID", "cMemo", "rzmemMemo", "dtDate"},
        {"TfrmWZGL", "rzdbgrdJYB", "tWZB", "", "AutoID", "cMemo", "rzmemMemo", "dtDate"},
        {"TfrmNJGL", "rzdbgrdJYB", "tNJB", "", "AutoID", "cMemo", "rzmemMemo", "dtDate"},
        {"TfrmBXGL", "rzdbgrdJYB", "tBXB", "", "AutoID", "cMemo", "rzmemMemo", "dtDate"},
        {"TfrmCCDJ", "rzdbgrdJYB", "tCSCB", "", "AutoID", "cCCSM", "rzmemSXYY", "dtCCDate"},
        {"TfrmWXDJ", "rzdbgrdJYB", "tWXB", "", "AutoID", "cSXYY", "rzmemSXYY", "dtSXDate"},
    };
    const QStringList tables{QStringLiteral("tBase"),   QStringLiteral("tPerson"), QStringLiteral("tUnit"),
                             QStringLiteral("tCar"),    QStringLiteral("tDriver"), QStringLiteral("tRole"),
                             QStringLiteral("tUser"),   QStringLiteral("tCard"),   QStringLiteral("tCardCZ"),
                             QStringLiteral("tInMoney"), QStringLiteral("tJYB"),   QStringLiteral("tBYB"),
                             QStringLiteral("tGFB"),    QStringLiteral("tWZB"),    QStringLiteral("tNJB"),
                             QStringLiteral("tBXB"),    QStringLiteral("tCSCB"),   QStringLiteral("tWXB")};
    const auto rowsOf = [&](const QString& table, const QString& scope, const QString& keyColumn,
                            const QString& column) {
      QMap<QString, QString> out;
      QSqlQuery q(Db());
      const QString sql = QStringLiteral("SELECT %1,%2 FROM %3%4")
                              .arg(keyColumn, column.isEmpty() ? keyColumn : column, table,
                                   scope.isEmpty() ? QString() : QStringLiteral(" WHERE ") + scope);
      if (db::run(q, sql, {}))
        while (q.next()) out.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
      return out;
    };
    const auto totals = [&] {
      QStringList counts;
      for (const QString& t : tables) counts << QString::number(count(QStringLiteral("SELECT COUNT(*) FROM ") + t));
      return counts.join(QLatin1Char(','));
    };
    QStringList faults;
    QSet<QString> walked;
    int others = 0;
    for (const QString& name : Commands::registeredForms()) {
      QStringList lists;
      {
        std::unique_ptr<QDialog> f = openForm(name);
        if (!f || !activate(f.get())) continue;
        for (QAbstractItemView* view : f->findChildren<QAbstractItemView*>())
          if (view->isVisible() && view->isEnabled() && (view->focusPolicy() & Qt::TabFocus)) lists << view->objectName();
        f->close();
      }
      for (int n = 0; n < lists.size(); ++n) {
        const QString where = name + QLatin1Char('.') + lists.at(n);
        // A fresh form for each list: what one list chose does not move the next.
        std::unique_ptr<QDialog> f = openForm(name);
        QVERIFY(activate(f.get()));
        QAbstractItemView* view = nullptr;
        int seen = 0;
        for (QAbstractItemView* v : f->findChildren<QAbstractItemView*>())
          if (v->isVisible() && v->isEnabled() && (v->focusPolicy() & Qt::TabFocus) && seen++ == n) view = v;
        QVERIFY2(view && view->objectName() == lists.at(n), qPrintable(where));
        const Case* c = nullptr;
        for (const Case& k : cases)
          if (name == QLatin1String(k.form) && lists.at(n) == QLatin1String(k.list)) c = &k;
        view->setFocus(Qt::TabFocusReason);
        Dlg::clearShown();
        if (c && !ListBinding::deletesFrom(view)) faults << where + QStringLiteral(": not bound to its detail as its records");
        if (!c) {
          // Not a list of records: moved by keys, Del deletes nothing.
          ++others;
          const QString before = totals();
          key(Qt::Key_Down);
          if (focused() == view) key(Qt::Key_Delete);
          if (totals() != before) faults << where + QStringLiteral(": Del deleted a row");
          for (const Dlg::Shown& s : Dlg::shown())
            if (s.kind == QLatin1String("question")) faults << where + QStringLiteral(": Del asked ") + s.text;
          if (ListBinding::deletesFrom(view)) faults << where + QStringLiteral(": a list of records the table does not know");
          f->close();
          continue;
        }
        walked.insert(where);
        const QString table = QLatin1String(c->table), scope = QLatin1String(c->scope), keyColumn = QLatin1String(c->key);
        // The arrow keys move the cursor to another record (not the total row).
        const auto move = [&](Qt::Key first, Qt::Key second) {
          const int from = view->currentIndex().row();
          for (Qt::Key k : {first, second}) {
            key(k);
            const int row = view->currentIndex().row();
            const QString k2 = keyOf(view, row, keyColumn);
            if (row != from && !k2.isEmpty() && k2 != QLatin1String("-1")) return k2;
            if (row != from) key(k == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up);
          }
          return QString();
        };
        // F2, the typed value, Ctrl+S: that row changed, no other.
        if (*c->column) {
          const QString target = move(Qt::Key_Up, Qt::Key_Down);
          if (target.isEmpty()) {
            faults << where + QStringLiteral(": the keys reach no other row");
            continue;
          }
          const QString column = QLatin1String(c->column);
          const QMap<QString, QString> before = rowsOf(table, scope, keyColumn, column);
          key(Qt::Key_F2);
          auto* box = f->findChild<QWidget*>(QLatin1String(c->box));
          QVERIFY2(box, qPrintable(where));
          if (focused() != box && !tabTo(box)) {
            faults << where + QStringLiteral(": Tab does not reach ") + box->objectName();
            continue;
          }
          const QString typed = QStringLiteral("改%1").arg(walked.size());
          typeText(typed);
          key(Qt::Key_S, Qt::ControlModifier);
          QMap<QString, QString> expected = before;
          expected.insert(target, typed);
          const QMap<QString, QString> after = rowsOf(table, scope, keyColumn, column);
          if (after != expected)
            faults << where + QStringLiteral(": F2 on %1 changed %2 (%3)")
                                  .arg(target, QStringList(after.values()).join(QLatin1Char('/')),
                                       Dlg::shownTexts().join(QLatin1Char('/')));
          Dlg::clearShown();
          if (focused() != view) view->setFocus(Qt::TabFocusReason);
        }
        // Del (or 删除): that row deleted, no other; the question names it.
        const QString target = move(Qt::Key_Down, Qt::Key_Up);
        if (target.isEmpty()) {
          faults << where + QStringLiteral(": the keys reach no other row");
          continue;
        }
        const QMap<QString, QString> before = rowsOf(table, scope, keyColumn, QLatin1String(c->named));
        auto* remove = f->findChild<QAbstractButton*>(QStringLiteral("ToolButton6"));
        QVERIFY2(remove, qPrintable(where));
        if (remove->toolTip().contains(QStringLiteral("Del")))
          key(Qt::Key_Delete);
        else
          remove->click();
        QMap<QString, QString> expected = before;
        expected.remove(target);
        if (rowsOf(table, scope, keyColumn, QLatin1String(c->named)) != expected)
          faults << where + QStringLiteral(": Del on %1 (%2)").arg(target, Dlg::shownTexts().join(QLatin1Char('/')));
        QStringList questions;
        for (const Dlg::Shown& s : Dlg::shown())
          if (s.kind == QLatin1String("question")) questions << s.text;
        if (*c->named) {
          const QString named = before.value(target).replace(QLatin1Char('T'), QLatin1Char(' ')).left(
              QLatin1String(c->named).startsWith(QLatin1String("dt")) ? 10 : -1);
          if (questions.size() != 1 || !questions.first().contains(named))
            faults << where + QStringLiteral(": the question does not name %1: %2").arg(named, questions.join(QLatin1Char('/')));
        } else if (!questions.isEmpty()) {
          faults << where + QStringLiteral(": asked ") + questions.join(QLatin1Char('/'));
        }
        f->close();
      }
    }
    for (const Case& k : cases)
      if (!walked.contains(QLatin1String(k.form) + QLatin1Char('.') + QLatin1String(k.list)))
        faults << QLatin1String(k.form) + QLatin1Char('.') + QLatin1String(k.list) + QStringLiteral(": not walked");
    qInfo("%lld lists of records, %d other lists tried", static_cast<long long>(walked.size()), others);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
  }

  // A daily form by Tab alone: from the vehicle list through the grid and
  // the rest of the form, back to the vehicle list.
  void tabWalksADailyFormRound() {
    QVERIFY(addRefuelling(Fixture::addCar(QStringLiteral("京A10001")), QStringLiteral("2024-03-01 00:00:00"), 296) > 0);
    TfrmJYGL f(TestSession());
    QVERIFY(activate(&f));
    f.vehicleList()->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (int i = 0; i < 80; ++i) {
      key(Qt::Key_Tab);
      walked << focusName();
      if (focused() == f.vehicleList()) break;
    }
    QVERIFY2(focused() == f.vehicleList(), qPrintable(walked.join(QLatin1Char(' '))));
    QCOMPARE(walked.count(f.grid()->objectName()), 1);
    QVERIFY(walked.contains(QStringLiteral("rznedtMoney")));
  }

  // A report: going backwards from its first filter box reaches 打印 and
  // 导出, passing the grid and its footer row once each.
  void shiftTabFromAReportsFiltersReachesItsButtons() {
    std::unique_ptr<QDialog> f(Commands::createForm(QStringLiteral("TfrmJYQuery"), nullptr, TestSession()));
    QVERIFY(f);
    QVERIFY(activate(f.get()));
    auto* filters = f->findChild<QWidget*>(QStringLiteral("RzGroupBox1"));
    QVERIFY(filters);
    QWidget* first = nullptr;
    for (QWidget* w = f->nextInFocusChain(); w != f.get() && !first; w = w->nextInFocusChain())
      if (filters->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) first = w;
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (int i = 0; i < 60; ++i) {
      key(Qt::Key_Backtab, Qt::ShiftModifier);
      walked << focusName();
      if (focused() == first) break;
    }
    const QString path = walked.join(QLatin1Char(' '));
    QVERIFY2(walked.contains(QStringLiteral("ToolButton5")), qPrintable(path));  // 打印
    QVERIFY2(walked.contains(QStringLiteral("ToolButton6")), qPrintable(path));  // 导出
    QCOMPARE(walked.count(QStringLiteral("cxGrid1DBTableView1")), 1);
    QCOMPARE(walked.count(QStringLiteral("footer")), 1);
    QVERIFY2(focused() == first, qPrintable(path));
  }

  // --- cells show their whole text ------------------------------------------

  // The record grids sized to their contents: with long plates, names,
  // times of day and amounts no cell is drawn cut.
  void cellsShowTheirWholeText_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QString>("insert");
    // Amounts the row must show whole, to the cent (no rounding to a few
    // significant digits).
    QTest::addColumn<QStringList>("amounts");
    QTest::newRow("加油") << "TfrmJYGL" << QString()
                        << "INSERT INTO tJYB (iCarID,dtDate,cPZ,dQuantity,dPrice,dMoney,cHandler,cDWBH,dDQLC,dSCLC,"
                           "dSCXC,dSCYL,dSCYH,Cardid,CardJe,CardYe,cMemo) VALUES (?,'2026-12-13 08:30:15','01',"
                           "9876.54,12.34,987654.32,'欧阳建国','U01',1234567.8,1234000.5,9876.5,8765.43,99.87,0,0,500.5,"
                           "'夜间加油，发票另寄')"
                        << QStringList{"987654.32", "500.50"};  // the amount and the card's balance
    QTest::newRow("出车") << "TfrmCCDJ" << QString()
                        << "INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,cYCR,cSXRY,cMDD,dCCLC,dtYJHCDate,cCCSM,dtSCDate,"
                           "dSCLC,cTFWZ,cMemo) VALUES (?,'2026-12-13 08:30:15','D01','诸葛孔明','司马懿、周公瑾',"
                           "'天津市滨海新区塘沽港','1234567.8','2026-12-14 18:45:59','接送外地考察团','2026-12-13 23:59:58',"
                           "1239876.5,'地下二层B区127号','回程绕行京津高速')"
                        << QStringList{};
    QTest::newRow("维修") << "TfrmWXDJ" << QString()
                        << "INSERT INTO tWXB (iCarID,dtSXDate,cDWBH,dtYJDate,cWXLB,dMoney,cSXYY,dtQCDate,cWXXM,cSYCL,"
                           "cHandler,cMemo) VALUES (?,'2026-12-13 08:30:15','U01','2026-12-20 17:30:00','01',"
                           "123456.78,'发动机异响，怠速抖动','2026-12-21 09:15:42','\\更换正时皮带\\清洗节气门',"
                           "'正时皮带套件、火花塞','欧阳建国','保修期内')"
                        << QStringList{"123456.78"};
    QTest::newRow("规费") << "TfrmGFGL" << QString()
                        << "INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,cJFFS,iJFZQ,cMemo) VALUES "
                           "(?,'2026-12-13 08:30:15','F8',987654.32,'欧阳建国','U01','按月缴纳',120,'含滞纳金')"
                        << QStringList{"987654.32"};
    QTest::newRow("充值") << "TFrmCardCZ" << "rzdbgrdJYB"
                        << "INSERT INTO tCardCZ (Card,dt,JBR,JE,YE,Remark) VALUES "
                           "((SELECT MIN(ID) FROM tCard),'2026-12-13 08:30:15','P01',123456.78,987654.32,'年底集中充值')"
                        << QStringList{"123456.78", "987654.32"};
    QTest::newRow("收入") << "TFrmInMoney" << "rzdbgrdsrb"
                        << "INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,Driver,DriverSR,JBDT,cMemo) "
                           "VALUES (?,'2026-12-13 08:30:15','01',123456.78,'P01','U01','D01',12345.67,"
                           "'2026-12-13 17:45:30','半天租车，含司机')"
                        << QStringList{"123456.78", "12345.67"};
  }
  void cellsShowTheirWholeText() {
    QFETCH(QString, form);
    QFETCH(QString, gridName);
    QFETCH(QString, insert);
    QFETCH(QStringList, amounts);
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(18, 0)));
    const qint64 car = Fixture::addCar(QStringLiteral("京A10001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("司马相如")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U01"), QStringLiteral("北京市朝阳区汽车服务有限公司"), QString(),
                             QStringLiteral("02")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','欧阳建国','oyjg')")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('6228480012345678901',0,0)")));
    const QVariantList binds = insert.contains(QLatin1Char('?')) ? QVariantList{car} : QVariantList{};
    QVERIFY(Fixture::sql(insert, binds));
    QVERIFY(Fixture::sql(insert, binds));
    std::unique_ptr<QDialog> f = openForm(form);
    QVERIFY(f);
    QVERIFY(activate(f.get()));
    auto* daily = qobject_cast<TDailyRecordForm*>(f.get());
    QTableView* grid = daily ? daily->grid() : f->findChild<QTableView*>(gridName);
    QVERIFY(grid);
    QVERIFY(grid->model()->rowCount() >= 2);
    QStringList cut;
    QStringList firstRow;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->isColumnHidden(column)) continue;
        const QString text = daily ? daily->shownText(row, daily->gridModel()->columns().at(column).field)
                                   : RecordGrid::shownText(grid, row, column);
        if (row == 0) firstRow << text;
        if (drawnCut(grid, column, text)) cut << QStringLiteral("%1 (%2 px)").arg(text).arg(grid->columnWidth(column));
      }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    for (const QString& amount : amounts)
      QVERIFY2(firstRow.contains(amount), qPrintable(amount + QStringLiteral(" not in: ") + firstRow.join(u'|')));
  }

  // --- the exact locate boxes --------------------------------------------------

  // The income and top-up forms' locate boxes: a text that names nothing is
  // said so, and the item shown before no longer looks found; a text that
  // names an item chooses it.
  void exactLocateSaysWhenNothingMatches_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("present");
    QTest::newRow("income") << "TFrmInMoney" << "A10002" << "对不起，没有车牌号为“A10002”的车辆!"
                            << "京a10002";
    QTest::newRow("top-up") << "TFrmCardCZ" << "C3" << "对不起，没有卡号为“C3”的加油卡!" << "C20";
  }
  void exactLocateSaysWhenNothingMatches() {
    QFETCH(QString, form);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    QFETCH(QString, present);
    QVERIFY(Fixture::addCar(QStringLiteral("京A10001")) > 0);
    QVERIFY(Fixture::addCar(QStringLiteral("京A10002")) > 0);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C10',0,0)")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C20',0,0)")));
    std::unique_ptr<QDialog> f = openForm(form);
    QVERIFY(f);
    QVERIFY(activate(f.get()));
    auto* panel = f->findChild<VehicleListPanel*>();
    QVERIFY(panel);
    panel->clickRow(0);
    const QString before = panel->currentText();
    QVERIFY(!before.isEmpty());
    Dlg::clearShown();
    panel->locateBox()->setFocus(Qt::TabFocusReason);
    typeText(missing);
    key(Qt::Key_Return);
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QVERIFY2(!panel->hasSelection(), qPrintable(panel->currentText()));
    QCOMPARE(focused(), panel->locateBox());
    QCOMPARE(panel->locateBox()->selectedText(), missing);
    // Typed again over the selection: found, without a word.
    Dlg::clearShown();
    typeText(present);
    key(Qt::Key_Return);
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(panel->currentText().compare(present, Qt::CaseInsensitive), 0);
  }
};

QTEST_MAIN(TestRecordGrids)
#include "tst_recordgrids_db.moc"
