// The plans of the expiry reminder's tabs and of the archives' record tabs
// (SQLite's EXPLAIN QUERY PLAN): each reads the record tables through an
// index, never scanning one whole, and needs no temporary B-tree to order
// or group its rows. Only the vehicle and driver tables (the lists every
// form shows whole) may be scanned. On PostgreSQL the same statements run
// and their plans are not read.
#include <QSqlQuery>
#include <QTest>

#include "core/session.h"
#include "database/dialect.h"
#include "database/sql.h"
#include "database/totalrow.h"
#include "masterdata/recordtabs.h"
#include "operations/reminderstore.h"
#include "testdb.h"

namespace {

// The record tables: thousands of rows each, so never read whole.
const QStringList kLarge = {"tBXB", "tNJB", "tNSB", "tGFB", "tBYB", "tJYB", "tCSCB", "tWZB", "tWXB", "tFYMX"};

QStringList explain(const db::Stmt& st) {
  QSqlQuery q(Db());
  QStringList details;
  if (!db::run(q, QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.binds)) return {QStringLiteral("(failed)")};
  while (q.next()) details << q.value(3).toString();
  return details;
}

// A step that reads a whole record table ("SCAN r", "SCAN tBYB", "SCAN x").
bool scansLargeTable(const QString& step, const db::Stmt& st) {
  if (!step.startsWith(QLatin1String("SCAN "))) return false;
  const QString name = step.mid(5).section(QLatin1Char(' '), 0, 0);
  if (kLarge.contains(name, Qt::CaseInsensitive)) return true;
  // An alias: the table it stands for in the statement or its view.
  for (const QString& t : kLarge) {
    const QRegularExpression as(QStringLiteral("\\b%1\\s+(AS\\s+)?%2\\b").arg(t, QRegularExpression::escape(name)),
                                QRegularExpression::CaseInsensitiveOption);
    if (as.match(st.sql).hasMatch()) return true;
    for (const auto& v : {"vBXB", "vNJB", "vrptNSB", "vGFB", "vBYB", "vJYB", "vCSCB", "vWZB", "vWXB", "vrptBYTX", "vBYLCDQ"}) {
      if (!st.sql.contains(QLatin1String(v), Qt::CaseInsensitive)) continue;
      const QVariant text = db::scalar(Db(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type='view' AND name=?"),
                                       {QString::fromLatin1(v)});
      if (as.match(text.toString()).hasMatch()) return true;
    }
  }
  return false;
}

}  // namespace

class TestTabPlans : public QObject {
  Q_OBJECT
  TestDb db_;

  void check(const QString& what, const db::Stmt& st, bool sortsListedRows = false) {
    // The statement runs on either engine.
    QSqlQuery q(Db());
    QVERIFY2(db::run(q, st.sql, st.binds), qPrintable(what + QStringLiteral(": ") + st.sql));
    if (TestDb::usePg()) return;
    const QStringList plan = explain(st);
    const QString shown = what + QStringLiteral(": ") + plan.join(QStringLiteral(" | "));
    QVERIFY2(!plan.isEmpty() && !plan.contains(QStringLiteral("(failed)")), qPrintable(shown));
    for (const QString& step : plan) {
      QVERIFY2(!scansLargeTable(step, st), qPrintable(shown));
      if (step.contains(QLatin1String("TEMP B-TREE"))) {
        // Maintenance by period orders its listed rows (at most a day's rows
        // per plate) by a due date computed from two tables: that sort is
        // of the result, not of a table.
        QVERIFY2(sortsListedRows && step == QLatin1String("USE TEMP B-TREE FOR ORDER BY"), qPrintable(shown));
      }
    }
  }

 private slots:
  void init() {
    QVERIFY(db_.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  void cleanup() { db_.tearDown(); }

  void reminderTabs_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("days");
    QTest::newRow("licence") << int(Reminder::Tab::Licence) << 30;
    QTest::newRow("inspection") << int(Reminder::Tab::Inspection) << 0;
    QTest::newRow("fee") << int(Reminder::Tab::Fee) << 45;
    QTest::newRow("insurance") << int(Reminder::Tab::Insurance) << 7;
    QTest::newRow("maintenance by period") << int(Reminder::Tab::Maintenance) << 30;
  }
  void reminderTabs() {
    QFETCH(int, tab);
    QFETCH(int, days);
    const auto t = Reminder::Tab(tab);
    check(Reminder::caption(t), Reminder::dueStatement(Db(), t, days, QDate(2024, 6, 15)),
          t == Reminder::Tab::Maintenance);
  }

  void reminderByMileage() { check(QStringLiteral("保养到期 (按里程)"), Reminder::mileageStatement()); }

  void recordTabs() {
    const db::Engine e = db::engineOf(Db());
    for (const RecordTabs::Tab& t : RecordTabs::vehicleTabs())
      check(t.grid + QStringLiteral(" (") + t.statement.view + QLatin1Char(')'),
            db::gridRecordsQuery(t.statement, qlonglong(1), e));
    const RecordTabs::Tab& d = RecordTabs::driverViolations();
    check(QStringLiteral("driver ") + d.grid, db::gridRecordsQuery(d.statement, QStringLiteral("0001"), e));
  }
};

QTEST_MAIN(TestTabPlans)
#include "tst_tabplans_db.moc"
