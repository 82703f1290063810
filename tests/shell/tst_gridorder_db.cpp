// The order of the record grids on both engines: every daily record form's
// grid statement (every form of the command table that is a daily record
// form, so a new record kind is covered without listing it here) runs on
// SQLite without a temporary B-tree, for every vehicle and for one; plates
// come in pinyin order with Latin before Chinese in a daily grid (with its
// total row last) and in a report; the total row's sums come from the rows
// read, as the one-statement form of the grid gives them.
#include <QSqlQuery>
#include <QTest>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/dialect.h"
#include "database/listrows.h"
#include "database/sql.h"
#include "database/totalrow.h"
#include "fixtures.h"
#include "operations/dailyforms.h"
#include "operations/dailyspecs.h"
#include "reports/queryform.h"
#include "shell/commandforms.h"
#include "testdb.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"

namespace {

// Plates as entered, and the order the grids must show them in: Latin
// before Chinese, letters without regard to case, Chinese by pinyin.
const QStringList kPlates = {QStringLiteral("京A001"), QStringLiteral("粤B003"), QStringLiteral("ZZZ"),
                             QStringLiteral("阿A002"), QStringLiteral("abc1"),  QStringLiteral("鄂C004")};
const QStringList kPinyinOrder = {QStringLiteral("abc1"),  QStringLiteral("ZZZ"),   QStringLiteral("阿A002"),
                                  QStringLiteral("鄂C004"), QStringLiteral("京A001"), QStringLiteral("粤B003")};

// The Daily::Spec of every daily record form the program offers as a command.
QList<QPair<QString, Daily::Spec>> dailySpecs() {
  QList<QPair<QString, Daily::Spec>> out;
  const CommandForms::Table& table = CommandForms::builtIn();
  QStringList ids = table.keys();
  ids.sort();
  for (const QString& id : ids) {
    std::unique_ptr<QDialog> form(table.value(id).create(nullptr, TestSession()));
    if (auto* daily = qobject_cast<TDailyRecordForm*>(form.get())) out.append({id, daily->store().spec()});
  }
  return out;
}

QStringList explain(const db::Stmt& st) {
  QSqlQuery q(Db());
  QStringList details;
  if (!db::run(q, QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.binds)) return {QStringLiteral("(failed)")};
  while (q.next()) details << q.value(3).toString();
  return details;
}

}  // namespace

class TestGridOrder : public QObject {
  Q_OBJECT
  TestDb db_;

 private slots:
  void init() {
    QVERIFY(db_.setUp());
    Dlg::setScripted(true);
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().CurUserName = QStringLiteral("系统管理员");
  }
  void cleanup() { db_.tearDown(); }

  // Every daily grid reads the vehicles through their plate index and the
  // records through (vehicle, date): no temporary B-tree for ORDER BY.
  void dailyGridsNeedNoSort() {
    if (TestDb::usePg()) QSKIP("the plan is read from SQLite's EXPLAIN QUERY PLAN");
    const auto specs = dailySpecs();
    QVERIFY2(specs.size() >= 5, "the command table offers the daily record forms");
    for (const auto& [id, spec] : specs) {
      const Daily::Store store(spec);
      for (const QString& car : {QString(), QStringLiteral("1")}) {
        const QStringList plan = explain(store.gridRecords(Db(), car));
        const QString shown = id + QStringLiteral(" (") + (car.isEmpty() ? QStringLiteral("全部") : car) +
                              QStringLiteral("): ") + plan.join(QStringLiteral(" | "));
        QVERIFY2(!plan.isEmpty() && !plan.contains(QStringLiteral("(failed)")), qPrintable(shown));
        for (const QString& step : plan) QVERIFY2(!step.contains(QStringLiteral("TEMP B-TREE")), qPrintable(shown));
      }
    }
  }

  // Plates in pinyin order, Latin first, in the maintenance grid under 全部
  // (the total row last with the sums) and in the vehicle report.
  void platesInPinyinOrder() {
    QList<qint64> cars;
    for (const QString& plate : kPlates) {
      const qint64 car = Fixture::addCar(plate);
      QVERIFY(car > 0);
      cars << car;
    }
    // Two records for the first vehicle (dated out of key order), one for the others.
    for (int i = 0; i < cars.size(); ++i)
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) VALUES (?,?,?,1)"),
                           {cars.at(i), QStringLiteral("2024-01-0%1 00:00:00").arg(i + 2), 10.25 + i}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) VALUES (?,'2024-01-01 00:00:00',NULL,1)"),
                         {cars.first()}));

    TfrmBYGL form(TestSession());
    form.show();
    form.ToolButton10Click();  // 全部
    const ListModel* m = form.gridModel();
    QStringList plates, dates;
    for (int r = 0; r < m->rowCount(); ++r) {
      plates << m->text(r, QStringLiteral("cCode"));
      dates << m->text(r, QStringLiteral("dtDate")).left(10);
    }
    QStringList expected;
    for (const QString& p : kPinyinOrder) {
      expected << p;
      if (p == kPlates.first()) expected << p;  // its two records
    }
    expected << QStringLiteral("总  计");
    QCOMPARE(plates, expected);
    const int first = plates.indexOf(kPlates.first());
    QCOMPARE(dates.mid(first, 2), QStringList({QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02")}));
    const int last = m->rowCount() - 1;
    QCOMPARE(m->text(last, QStringLiteral("AutoID")), QStringLiteral("-1"));
    // 10.25 + 11.25 + ... + 15.25, the record without an amount counting 0.
    const QVariant sum = m->rows().value(last, m->rows().columnIndex(QStringLiteral("dMoney")));
    QCOMPARE(sum.toDouble(), 10.25 * 6 + 15);

    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmCarQuery"), nullptr, TestSession()));
    auto* report = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(report);
    report->show();
    report->ToolButton4Click();
    int plateColumn = -1;
    for (int c = 0; c < report->proxy()->columnCount(); ++c)
      if (report->proxy()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("车牌号")) plateColumn = c;
    QVERIFY(plateColumn >= 0);
    QStringList reported;
    for (int r = 0; r < report->proxy()->rowCount(); ++r)
      reported << report->proxy()->index(r, plateColumn).data().toString().trimmed();
    QCOMPARE(reported, kPinyinOrder);
  }

  // The total row added while the rows are read equals the one-statement
  // grid's (UNION ALL) total row on every daily kind: key, label, sums with
  // their kind (whole numbers stay whole), its place last or first, and
  // NULL sums when there are no records.
  void totalRowAsTheOneStatementGrid_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("records");
    for (int k = 0; k < 5; ++k)
      for (bool first : {false, true})
        for (bool records : {true, false})
          QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                       .arg(k)
                                       .arg(first ? QStringLiteral("first") : QStringLiteral("last"),
                                            records ? QStringLiteral("records") : QStringLiteral("none"))))
              << k << first << records;
  }
  void totalRowAsTheOneStatementGrid() {
    QFETCH(int, kind);
    QFETCH(bool, first);
    QFETCH(bool, records);
    const Daily::Spec specs[] = {DailySpecs::maintenance(), DailySpecs::fees(), DailySpecs::violations(),
                                 DailySpecs::inspections(), DailySpecs::insurance()};
    db::TotalRowSpec spec = specs[kind].grid;
    spec.totalFirst = first;
    const qint64 car = Fixture::addCar(QStringLiteral("京A1"));
    const QString table = specs[kind].table;
    const QString amounts = kind == 2 ? QStringLiteral("iKF,dMoney") : QStringLiteral("dMoney");
    if (records) {
      for (const QString& values : {QStringLiteral("3,12.5"), QStringLiteral("2,7.25"), QStringLiteral("NULL,NULL")}) {
        const QString v = kind == 2 ? values : values.section(QLatin1Char(','), 1);
        QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO %1 (iCarID,dtDate,%2) VALUES (?,'2024-02-01 00:00:00',%3)")
                                 .arg(table, amounts, v),
                             {car}));
      }
    }
    for (const QVariant& filter : {QVariant(), QVariant(car)}) {
      db::ListRows rows;
      const db::Stmt st = db::gridRecordsQuery(spec, filter, db::Dialect::of(Db()).engine());
      QString error;
      QVERIFY2(rows.open(Db(), st.sql, st.binds, {}, {}, &error, &spec), qPrintable(error));
      const db::Stmt one = db::totalRowQuery(spec, filter);
      db::ListRows expected;
      QVERIFY2(expected.open(Db(), one.sql, one.binds, {}, {}, &error), qPrintable(error));
      QCOMPARE(rows.count(), expected.count());
      QCOMPARE(rows.count(), records ? 4 : 1);
      for (int r = 0; r < rows.count(); ++r) {
        for (const QString& column : spec.columns) {
          const QVariant a = rows.value(r, rows.columnIndex(column));
          const QVariant b = expected.value(r, expected.columnIndex(column));
          // Amounts compared as numbers (PostgreSQL's numeric may come as text "12.50").
          bool numberA = false, numberB = false;
          const double x = a.toString().toDouble(&numberA), y = b.toString().toDouble(&numberB);
          const bool same = a.isNull() == b.isNull() &&
                            (a.toString() == b.toString() || (numberA && numberB && x == y));
          QVERIFY2(same,
                   qPrintable(QStringLiteral("row %1 %2: %3 against %4").arg(r).arg(column, a.toString(), b.toString())));
        }
      }
    }
  }
};

QTEST_MAIN(TestGridOrder)
#include "tst_gridorder_db.moc"
