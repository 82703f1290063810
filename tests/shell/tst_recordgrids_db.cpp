// The record grids by keyboard and on the screen, through the real forms on
// both engines: the grid's current row is the record the detail shows and
// 编辑 / 删除 act on, however it was moved; Del in a box is the box's key;
// Tab and Shift+Tab leave every grid of every form; the cells of the record
// grids show their whole text; the exact locate boxes say when nothing
// matches and leave no row looking found.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/dictionarystore.h"
#include "masterdata/frmbase.h"
#include "operations/frmcardcz.h"
#include "operations/frmjygl.h"
#include "platform/clock.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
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
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().PrintDJD = 0;
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::setScripted(true);
    Dlg::clearShown();
    // Forms that open another form (a picker, a dialog) are answered with 取消.
    Modal::setHook([](QDialog*) { return int(QDialog::Rejected); });
  }
  void cleanup() {
    Modal::setHook({});
    Clock::set(QDateTime());
    m_db.tearDown();
  }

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
