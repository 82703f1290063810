// The record tabs of the vehicle and driver archives on both engines: each
// tab's rows for the shown vehicle (driver) with its total row, the sums
// over the whole history, the total row's place, and a vehicle without
// records showing the total row alone with empty sums.
#include <QTabWidget>
#include <QTableView>
#include <QApplication>
#include <QToolButton>
#include <QSet>
#include <QtTest>

#include "core/session.h"
#include "database/dates.h"
#include "database/listrows.h"
#include "database/totalrow.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "masterdata/recordtabs.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/recordgrid.h"
#include "widgets/vehiclelistpanel.h"

namespace {

// A value of the grid and of the one-statement grid: NULL alike, numbers
// alike, dates alike as shown.
bool sameValue(const QVariant& want, const QVariant& got) {
  if (want.isNull() || !want.isValid()) return got.isNull() || !got.isValid();
  if (want.typeId() == QMetaType::Double || got.typeId() == QMetaType::Double)
    return qFuzzyCompare(1 + want.toDouble(), 1 + got.toDouble());
  return dates::displayValue(want).toString() == dates::displayValue(got).toString();
}

void showVehicle(TfrmCar& f, const QString& key) {
  auto* panel = f.findChild<VehicleListPanel*>(QStringLiteral("CarPanel"));
  for (int i = 0; i < panel->count(); ++i)
    if (panel->keyAt(i) == key) panel->clickRow(i);
}

void selectTab(QWidget& f, int index) {
  auto* tabs = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(index);
}

ListModel* modelOf(QWidget& f, const QString& grid) {
  auto* view = f.findChild<QTableView*>(grid);
  return view ? qobject_cast<ListModel*>(view->model()) : nullptr;
}

// Shown text of a field in a row of a grid.
QString shown(QWidget& f, const QString& grid, int row, const QString& field) {
  auto* view = f.findChild<QTableView*>(grid);
  auto* m = qobject_cast<ListModel*>(view->model());
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->columns().at(c).field == field) return RecordGrid::shownText(view, row, c);
  return QStringLiteral("<no column>");
}

}  // namespace

class TestRecordTabs : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  void cleanup() { m_db.tearDown(); }

  // tab index, grid, record table, the summed amount's grid field.
  void vehicleTabs_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("insert");  // ?1 car, ?2 date, ?3 amount
    QTest::newRow("fees") << 6 << QStringLiteral("rzdbgrdGF")
                          << QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,dMoney,cFB) VALUES (?,?,?,'F8')");
    QTest::newRow("maintenance") << 7 << QStringLiteral("rzdbgrdBY")
                                 << QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney) VALUES (?,?,?)");
    QTest::newRow("violations") << 8 << QStringLiteral("rzdbgrdWZ")
                                << QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,dMoney,iKF) VALUES (?,?,?,2)");
    QTest::newRow("inspections") << 9 << QStringLiteral("rzdbgrdNJ")
                                 << QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dMoney) VALUES (?,?,?)");
    QTest::newRow("insurance") << 10 << QStringLiteral("rzdbgrdBX")
                               << QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dMoney) VALUES (?,?,?)");
  }
  // Rows of the vehicle only, over its whole history, the total row last,
  // also for plates in Latin letters and with the 藏 and 浙 prefixes.
  void vehicleTabs() {
    QFETCH(int, tab);
    QFETCH(QString, grid);
    QFETCH(QString, insert);
    const QStringList plates = {QStringLiteral("藏A1234"), QStringLiteral("ZZ999"), QStringLiteral("浙B0001")};
    QList<qint64> cars;
    for (const QString& p : plates) cars << Fixture::addCar(p);
    const QList<std::pair<int, double>> amounts = {{0, 100.5}, {0, 20.25}, {1, 7}, {2, 300}, {2, 0.1}};
    for (int i = 0; i < amounts.size(); ++i)
      QVERIFY(Fixture::sql(insert, {cars.at(amounts.at(i).first), dates::param(QDate(2020 + i, 1, 1)), amounts.at(i).second}));
    const qint64 empty = Fixture::addCar(QStringLiteral("AAA000"));

    TfrmCar f(TestSession());
    f.FormShow();
    struct Expect {
      qint64 car;
      int records;
      QString sum;
    };
    for (const Expect& e : {Expect{cars.at(0), 2, QStringLiteral("120.75")}, Expect{cars.at(1), 1, QStringLiteral("7.00")},
                            Expect{cars.at(2), 2, QStringLiteral("300.10")}, Expect{empty, 0, QString()}}) {
      showVehicle(f, QString::number(e.car));
      selectTab(f, tab);
      ListModel* m = modelOf(f, grid);
      QVERIFY(m);
      QCOMPARE(m->rowCount(), e.records + 1);
      const int last = e.records;
      QCOMPARE(m->text(last, QStringLiteral("AutoID")), QStringLiteral("-1"));
      QCOMPARE(m->text(last, QStringLiteral("cCode")), QStringLiteral("总  计"));
      QCOMPARE(shown(f, grid, last, QStringLiteral("dMoney")), e.sum);
      for (int r = 0; r < e.records; ++r) QCOMPARE(m->text(r, QStringLiteral("iCarID")), QString::number(e.car));
    }
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }

  // Refuelling: the total row first, quantity, amount, distance and previous
  // quantity summed, readings 0, the overall consumption per 100 km with two
  // decimals (0 when no distance was driven).
  void refuellingTotalFirst() {
    const qint64 car = Fixture::addCar(QStringLiteral("浙A7777"));
    const qint64 idle = Fixture::addCar(QStringLiteral("浙A8888"));
    const QString insert =
        QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dPrice,dMoney,dDQLC,dSCLC,dSCXC,dSCYL,dSCYH) "
                       "VALUES (?,?,?,7.5,?,?,?,?,?,?)");
    QVERIFY(Fixture::sql(insert, {car, dates::param(QDate(2024, 1, 1)), 30.5, 228.75, 1000, 700, 300, 25, 8.33}));
    QVERIFY(Fixture::sql(insert, {car, dates::param(QDate(2024, 1, 9)), 20, 150, 1400, 1000, 400, 30.5, 7.63}));
    QVERIFY(Fixture::sql(insert, {idle, dates::param(QDate(2024, 1, 9)), 20, 150, 0, 0, 0, 10, 0}));
    TfrmCar f(TestSession());
    f.FormShow();
    const QString grid = QStringLiteral("rzdbgrdJYB");
    showVehicle(f, QString::number(car));
    selectTab(f, 4);
    ListModel* m = modelOf(f, grid);
    QVERIFY(m);
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->text(0, QStringLiteral("AutoID")), QStringLiteral("-1"));
    QCOMPARE(m->text(0, QStringLiteral("cMemo")), QStringLiteral("总  计"));
    QCOMPARE(m->text(0, QStringLiteral("cCode")), QString());
    QCOMPARE(m->rows().value(0, m->rows().columnIndex(QStringLiteral("dQuantity"))).toDouble(), 50.5);
    QCOMPARE(shown(f, grid, 0, QStringLiteral("dMoney")), QStringLiteral("378.75"));
    QCOMPARE(m->rows().value(0, m->rows().columnIndex(QStringLiteral("dSCXC"))).toDouble(), 700.0);
    QCOMPARE(m->rows().value(0, m->rows().columnIndex(QStringLiteral("dDQLC"))).toDouble(), 0.0);
    QCOMPARE(m->rows().value(0, m->rows().columnIndex(QStringLiteral("dSCYH"))).toDouble(), 7.93);
    QCOMPARE(m->text(1, QStringLiteral("dtDate")).left(10), QStringLiteral("2024-01-01"));
    showVehicle(f, QString::number(idle));
    selectTab(f, 4);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->text(0, QStringLiteral("AutoID")), QStringLiteral("-1"));
    QCOMPARE(m->rows().value(0, m->rows().columnIndex(QStringLiteral("dSCYH"))).toDouble(), 0.0);
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }

  // More records than one block of the grid: the tab shows the rows and
  // the total row of the one-statement form of the grid (records and total
  // row by UNION ALL), in the same order; the top rows come from the one
  // run of the statement (a record deleted after the tab opened still
  // shows where it was, no second run shifts the rows).
  void manyRecordsAsOneStatement_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("index");  // in vehicleTabs()
    QTest::addColumn<QString>("insert");  // ?1 car, ?2 date, ?3 amount
    QTest::newRow("refuelling (total first)")
        << 4 << 1
        << QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney,dSCXC,dSCYL) VALUES (?,?,2,?,30,3)");
    QTest::newRow("maintenance") << 7 << 4 << QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney) VALUES (?,?,?)");
    QTest::newRow("violations") << 8 << 5
                                << QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,dMoney,iKF) VALUES (?,?,?,1)");
  }
  void manyRecordsAsOneStatement() {
    QFETCH(int, tab);
    QFETCH(int, index);
    QFETCH(QString, insert);
    const qint64 car = Fixture::addCar(QStringLiteral("川A5150"));
    const qint64 other = Fixture::addCar(QStringLiteral("川A5151"));
    // More than a block (the first is kept from the one run of the
    // statement, the rest are read when shown).
    const int n = int(db::ListRows::kBlock) * 3;
    // Dates out of key order, several records on one day.
    for (int i = 0; i < n; ++i)
      QVERIFY(Fixture::sql(insert, {i % 9 == 0 ? other : car, dates::param(QDate(2023, 1, 1).addDays((i * 37) % 211)),
                                    1.25 * (i % 13)}));
    TfrmCar f(TestSession());
    f.FormShow();
    showVehicle(f, QString::number(car));
    selectTab(f, tab);
    const RecordTabs::Tab& t = RecordTabs::vehicleTabs().at(index);
    ListModel* m = modelOf(f, t.grid);
    QVERIFY(m);
    // The one-statement grid as it stands when the tab opened.
    const db::Stmt one = db::totalRowQuery(t.statement, car);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, one.sql, one.binds));
    QList<QVariantList> expected;
    while (q.next()) {
      QVariantList values;
      for (const QString& c : t.statement.columns) values << q.value(c);
      expected << values;
    }
    QCOMPARE(expected.size(), n - (n + 8) / 9 + 1);
    // A record deleted now, before the grid has read any row: the open grid
    // keeps showing what it opened with.
    const int firstRecord = t.statement.totalFirst ? 1 : 0;
    const int key = int(t.statement.columns.indexOf(QStringLiteral("AutoID")));
    const QString table = QLatin1Char('t') + t.statement.view.mid(1);
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE AutoID=?"),
                         {expected.at(firstRecord).at(key)}));
    QCOMPARE(m->rowCount(), expected.size());
    // The first block as it was when the tab opened.
    for (int row = 0; row < int(db::ListRows::kBlock); ++row) {
      for (int c = 0; c < t.statement.columns.size(); ++c) {
        const QVariant want = expected.at(row).at(c);
        const QVariant got = m->rows().value(row, m->rows().columnIndex(t.statement.columns.at(c)));
        QVERIFY2(sameValue(want, got), qPrintable(QStringLiteral("row %1 %2: %3, one statement %4")
                                                      .arg(row)
                                                      .arg(t.statement.columns.at(c), got.toString(), want.toString())));
      }
    }
    // Opened again: every row and the total row as the one statement gives them.
    showVehicle(f, QString::number(other));
    showVehicle(f, QString::number(car));
    selectTab(f, tab);
    m = modelOf(f, t.grid);
    QVERIFY(db::run(q, one.sql, one.binds));
    expected.clear();
    while (q.next()) {
      QVariantList values;
      for (const QString& c : t.statement.columns) values << q.value(c);
      expected << values;
    }
    QCOMPARE(m->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
      for (int c = 0; c < t.statement.columns.size(); ++c) {
        const QVariant want = expected.at(row).at(c);
        const QVariant got = m->rows().value(row, m->rows().columnIndex(t.statement.columns.at(c)));
        QVERIFY2(sameValue(want, got), qPrintable(QStringLiteral("row %1 %2: %3, one statement %4")
                                      .arg(row)
                                      .arg(t.statement.columns.at(c), got.toString(), want.toString())));
      }
    }
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }

  // From one record tab to the next only the page changes: the toolbar,
  // whose buttons stay as they were (添加 编辑 删除 off), is not repainted;
  // back on the vehicle's page they are on again.
  void switchingRecordTabsLeavesTheToolbar() {
    const qint64 car = Fixture::addCar(QStringLiteral("粤C0002"));
    TfrmCar f(TestSession());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    showVehicle(f, QString::number(car));
    auto* tabs = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    tabs->setCurrentIndex(3);
    QApplication::processEvents();
    struct Painted : QObject {
      QSet<QString> names;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) names.insert(o->objectName());
        return false;
      }
    } painted;
    QWidget* toolbar = f.findChild<QWidget*>(QStringLiteral("ToolBar1"));
    toolbar->installEventFilter(&painted);
    for (QWidget* b : toolbar->findChildren<QToolButton*>()) b->installEventFilter(&painted);
    for (const int index : {4, 7, 10, 3}) {
      tabs->setCurrentIndex(index);
      QApplication::processEvents();
      QVERIFY2(painted.names.isEmpty(), qPrintable(QStringList(painted.names.values()).join(QLatin1Char(','))));
      QVERIFY(!f.findChild<QWidget*>(QStringLiteral("ToolButton4"))->isEnabled());
      QVERIFY(f.findChild<QWidget*>(QStringLiteral("ToolButton10"))->isEnabled());
    }
    tabs->setCurrentIndex(0);
    for (const char* b : {"ToolButton4", "ToolButton5", "ToolButton6", "ToolButton9", "ToolButton10", "ToolButton8"})
      QVERIFY2(f.findChild<QWidget*>(QLatin1String(b))->isEnabled(), b);
    for (const char* b : {"ToolButton1", "ToolButton2"}) QVERIFY2(!f.findChild<QWidget*>(QLatin1String(b))->isEnabled(), b);
  }

  // A vehicle without records: the total row alone, its sums empty.
  void emptyVehicleShowsEmptySums() {
    const qint64 car = Fixture::addCar(QStringLiteral("粤C0001"));
    const RecordTabs::Tab& t = RecordTabs::vehicleTabs().at(5);  // violations
    const db::Stmt st = db::totalRowQuery(t.statement, car);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st.sql, st.binds));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("AutoID")).toInt(), -1);
    QVERIFY(!q.next());
  }

  // The driver's violations: the code bound as text ("0001" is not "1"),
  // points and fines summed, the labels in cDriver and cPName, total last.
  void driverViolations() {
    QVERIFY(Fixture::addDriver(QStringLiteral("0001"), QStringLiteral("张三")));
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("李四")));
    const qint64 car = Fixture::addCar(QStringLiteral("ZZ001"));
    const QString insert = QStringLiteral("INSERT INTO tWZB (iCarID,dtDate,cDriver,iKF,dMoney) VALUES (?,?,?,?,?)");
    QVERIFY(Fixture::sql(insert, {car, dates::param(QDate(2024, 1, 2)), QStringLiteral("0001"), 3, 100}));
    QVERIFY(Fixture::sql(insert, {car, dates::param(QDate(2024, 1, 1)), QStringLiteral("0001"), 6, 200.5}));
    QVERIFY(Fixture::sql(insert, {car, dates::param(QDate(2024, 1, 3)), QStringLiteral("1"), 12, 50}));

    TfrmDriver f(TestSession());
    f.FormShow();
    auto* panel = f.findChild<VehicleListPanel*>(QStringLiteral("DriverPanel"));
    for (int i = 0; i < panel->count(); ++i)
      if (panel->keyAt(i) == QLatin1String("0001")) panel->clickRow(i);
    selectTab(f, 3);
    ListModel* m = modelOf(f, QStringLiteral("rzdbgrdWZ"));
    QVERIFY(m);
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->text(0, QStringLiteral("dtDate")).left(10), QStringLiteral("2024-01-01"));
    QCOMPARE(m->text(0, QStringLiteral("cPName")), QStringLiteral("张三"));
    QCOMPARE(m->text(2, QStringLiteral("cDriver")), QStringLiteral("总  计"));
    QCOMPARE(m->text(2, QStringLiteral("cPName")), QStringLiteral("总  计"));
    QCOMPARE(m->text(2, QStringLiteral("iKF")), QStringLiteral("9"));
    QCOMPARE(shown(f, QStringLiteral("rzdbgrdWZ"), 2, QStringLiteral("dMoney")), QStringLiteral("300.50"));
    QCOMPARE(m->columns().first().field, QStringLiteral("cPName"));
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }
};

QTEST_MAIN(TestRecordTabs)
#include "tst_recordtabs_db.moc"
