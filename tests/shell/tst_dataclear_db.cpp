// The data clearing form and prDataClear on a fresh database of the
// selected engine: the parameters the form passes, the two confirmations,
// the rows each operation leaves, and the rollback of a failure.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

#include "core/session.h"
#include "database/dates.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "platform/clock.h"
#include "shell/frmdataclear.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

using TestWidgets::child;

namespace {
// Exercises the data clearing form and prDataClear on a freshly set up database. Each test seeds
// business rows on two dates, one row per archive table, dictionary rows and a role with a grant,
// then drives the form's controls and compares per-table row counts with expected ones. counts()
// reads the live counts in a fixed order, and expect() builds the same ordered list from the
// seeded numbers overridden by a test's changes, so one QCOMPARE shows exactly which table
// differs. The form's lastCall() exposes the op, table code and date it passed to the routine, and
// the last tests call prDataClear directly with arguments it must refuse.
struct Dated {
  const char* table;
  const char* column;
};
// Each business table with the date column seed() fills; this order also fixes the order of the
// counts() and expect() lists.
const Dated kBusiness[] = {{"tCSCB", "dtCCDate"}, {"tNJB", "dtDate"},   {"tNSB", "dtNSDate"}, {"tBXB", "dtDate"},
                           {"tBYB", "dtDate"},    {"tWXB", "dtSXDate"}, {"tWZB", "dtDate"},   {"tJYB", "dtDate"},
                           {"tGFB", "dtDate"},    {"tFYMX", "dtDate"},  {"tInMoney", "dtDate"}, {"tCardCZ", "dt"}};
// Archive tables, one seeded row each; the archive group and the "all archive tables" entry are
// expected to empty all of them.
const char* const kArchives[] = {"tPerson", "tDriver", "tDriverImg", "tCar", "tCarImg", "tUnit", "tCard"};

// Being void, a failing statement records the failure and returns from this helper only, so seed()
// goes on with the next insert.
void sql(const QString& s, const QVariantList& b = {}) { QVERIFY(Fixture::sql(s, b)); }

// Returns -1 when the query fails or gives no row, for example on a dropped table, so a missing
// table shows as "=-1" in counts() instead of aborting the test.
int count(const QString& table) {
  QSqlQuery q(Db());
  if (!db::run(q, QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) return -1;
  return q.value(0).toInt();
}

// Two rows in every business table: one on 2024-01-10 and one on 2024-03-10;
// the trips and repairs get a returned/picked-up row and an open one on the
// early date as well. One row in every archive table, dictionary rows,
// option rows, a role with a grant and a membership.
void seed() {
  // Twelve tables times two dates gives two rows per business table before the extra rows below.
  for (const Dated& d : kBusiness)
    for (const char* day : {"2024-01-10", "2024-03-10"})
      sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(d.table), QLatin1String(d.column)),
          {dates::param(QDate::fromString(QLatin1String(day), Qt::ISODate))});
  const QVariant early = dates::param(QDate(2024, 1, 10));
  // Runs before the extra inserts, so only the two dated rows get a return or pick-up date; the
  // rows inserted next keep it empty and count as open, which is why expect() starts tCSCB and
  // tWXB at 3.
  sql(QStringLiteral("UPDATE tCSCB SET dtSCDate=?"), {early});
  sql(QStringLiteral("UPDATE tWXB SET dtQCDate=?"), {early});
  sql(QStringLiteral("INSERT INTO tCSCB (dtCCDate) VALUES (?)"), {early});  // not yet returned
  sql(QStringLiteral("INSERT INTO tWXB (dtSXDate) VALUES (?)"), {early});   // not yet picked up
  sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName) VALUES ('1','甲')"));
  QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("乙")));
  sql(QStringLiteral("INSERT INTO tDriverImg (cCode) VALUES ('1')"));
  QVERIFY(Fixture::addCar(QStringLiteral("京A1"), QStringLiteral("02")) > 0);
  sql(QStringLiteral("INSERT INTO tCarImg (iPID) VALUES (1)"));
  QVERIFY(Fixture::addUnit(QStringLiteral("0001"), QStringLiteral("单位"), QString(), QStringLiteral("02")));
  sql(QStringLiteral("INSERT INTO tCard (Card) VALUES ('C1')"));
  // Dictionary rows of kinds 05, 01 and 16; the dictionary group is expected to remove exactly two
  // tBase rows, so the 16 row stays.
  QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("品牌")));
  QVERIFY(Fixture::addBase(QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("部门")));
  QVERIFY(Fixture::addBase(QStringLiteral("16"), QStringLiteral("01"), QStringLiteral("公司")));
  QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("角色")));
  // expect() assumes two tUser rows after seeding and no operation is expected to change that
  // number.
  QVERIFY(Fixture::addUser({.code = QStringLiteral("1"), .name = QStringLiteral("甲")}));
  QVERIFY(Fixture::addUserToRole(QStringLiteral("1"), QStringLiteral("0001")));
  QVERIFY(Fixture::grant(QStringLiteral("0001"), QStringLiteral("01"), Fixture::kToRole));
}

// "table=count" for every table the operations touch.
QStringList counts() {
  QStringList out;
  // Business tables first, then archives, then the shared tables, the same order expect() uses.
  for (const Dated& d : kBusiness) out << QStringLiteral("%1=%2").arg(QLatin1String(d.table)).arg(count(QLatin1String(d.table)));
  for (const char* t : kArchives) out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(count(QLatin1String(t)));
  for (const char* t : {"tBase", "tRole", "tUserRole", "tURAuth", "tUser", "tAuth"})
    out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(count(QLatin1String(t)));
  return out;
}

// The expected counts: the seeded ones with the changes given.
QStringList expect(const QMap<QString, int>& changes) {
  QMap<QString, int> c;
  for (const Dated& d : kBusiness) c[QLatin1String(d.table)] = 2;
  // Two dated rows plus the open trip or repair row.
  c[QStringLiteral("tCSCB")] = 3;
  c[QStringLiteral("tWXB")] = 3;
  for (const char* t : kArchives) c[QLatin1String(t)] = 1;
  c[QStringLiteral("tRole")] = 1;
  c[QStringLiteral("tUserRole")] = 1;
  c[QStringLiteral("tURAuth")] = 1;
  c[QStringLiteral("tUser")] = 2;
  // Read live when expect() runs, so tAuth only holds the list's shape and is never checked
  // against a seeded number.
  c[QStringLiteral("tAuth")] = count(QStringLiteral("tAuth"));
  // Every caller overrides this; left unset it would only match a missing tBase, since count()
  // also returns -1 on failure.
  c[QStringLiteral("tBase")] = -1;  // filled below
  // Keys outside the three table lists are stored but never printed, so they cannot affect the
  // comparison.
  for (auto it = changes.begin(); it != changes.end(); ++it) c[it.key()] = it.value();
  QStringList out;
  for (const Dated& d : kBusiness) out << QStringLiteral("%1=%2").arg(QLatin1String(d.table)).arg(c[QLatin1String(d.table)]);
  for (const char* t : kArchives) out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(c[QLatin1String(t)]);
  for (const char* t : {"tBase", "tRole", "tUserRole", "tURAuth", "tUser", "tAuth"})
    out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(c[QLatin1String(t)]);
  return out;
}
}  // namespace

class TestDataClear : public QObject {
  Q_OBJECT
  TestDb m_db;
  // tBase row count right after seeding; expected tBase values are given relative to it, e.g.
  // baseRows_ - 2 after the dictionary group.
  int baseRows_ = 0;

  // Runs 执行 with both questions answered OK.
  void execute(TFrmDataClear& f) {
    // Clearing first makes shownTexts().last() refer to this run's final message.
    Dlg::clearShown();
    f.spb2Click();
  }

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    // Fixed before the form is built: the default cutoff 2024-01-31 and the initialise date
    // "2024-04-30" both follow from this time.
    Clock::set(QDateTime(QDate(2024, 4, 30), QTime(10, 0)));
    seed();
    baseRows_ = count(QStringLiteral("tBase"));
    // Drops anything recorded while seeding so each test sees only its own dialogs.
    Dlg::clearShown();
  }
  void cleanup() {
    // Resets the fixed time before the database goes, so the next test starts without it.
    Clock::set({});
    m_db.tearDown();
  }

  void layoutAndDefaults() {
    // Built through the command registry by class name, as the shell does, so the registration is
    // tested too.
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmDataClear"), nullptr, TestSession()));
    auto* f = qobject_cast<TFrmDataClear*>(d.get());
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("数据清除管理"));
    QCOMPARE(child<QDateEdit>(f, "cdt")->date(), QDate(2024, 1, 31));
    QVERIFY(child<QRadioButton>(f, "RByw")->isChecked());
    QVERIFY(child<QRadioButton>(f, "RRYW")->isChecked());
    QVERIFY(child<QCheckBox>(f, "RCywsj")->isChecked());
    auto* yw = child<QComboBox>(f, "RCYW");
    auto* dn = child<QComboBox>(f, "RCdn");
    QVERIFY(!yw->isEditable());
    QVERIFY(!dn->isEditable());
    // Thirteen entries: index 0 is the all-tables entry and twelve follow, matching kBusiness.
    QCOMPARE(yw->count(), 13);
    QCOMPARE(dn->count(), 6);
    QCOMPARE(yw->currentText(), QStringLiteral("所有业务表"));
    QCOMPARE(dn->currentText(), QStringLiteral("所有档案表"));
    // Visibility checks need a shown window; before show() every child reports not visible.
    f->show();
    QVERIFY(child<QWidget>(f, "RPywdata")->isVisible());
    QVERIFY(!child<QWidget>(f, "RPinidata")->isVisible());
    QVERIFY(yw->isVisible() && !dn->isVisible());
    child<QRadioButton>(f, "RRdn")->setChecked(true);
    QVERIFY(!yw->isVisible() && dn->isVisible() && !child<QWidget>(f, "cdt")->isVisible());
    child<QRadioButton>(f, "RBini")->setChecked(true);
    QVERIFY(!child<QWidget>(f, "RPywdata")->isVisible());
    QVERIFY(child<QWidget>(f, "RPinidata")->isVisible());
    // The hint names every business table the clean-up list offers.
    const QString hint = child<QLabel>(f, "RLShow")->text();
    // Starts at 1 to skip the all-tables entry, which the hint does not have to name.
    for (int i = 1; i < yw->count(); ++i)
      QVERIFY2(hint.contains(QStringLiteral("〖") + yw->itemText(i) + QStringLiteral("〗")), qPrintable(yw->itemText(i)));
  }

  void questionsMustBothBeAnswered_data() {
    QTest::addColumn<int>("declined");  // which question is declined
    QTest::newRow("first") << 1;
    QTest::newRow("second") << 2;
  }
  void questionsMustBothBeAnswered() {
    QFETCH(int, declined);
    TFrmDataClear f(TestSession());
    // All business tables and a future cutoff: had the clear run, every business row would go and
    // the count comparison would catch it.
    child<QComboBox>(&f, "RCYW")->setCurrentIndex(0);
    child<QDateEdit>(&f, "cdt")->setDate(QDate(2030, 1, 1));
    // Answers are used in order, so queuing Ok first makes the second question the one that gets
    // Cancel.
    if (declined == 2) Dlg::queueAnswer(Dlg::Answer::Ok);
    Dlg::queueAnswer(Dlg::Answer::Cancel);
    const QStringList before = counts();
    f.spb2Click();
    QCOMPARE(counts(), before);
    // The number of dialogs equals the declined question, so no further question or message
    // follows a Cancel.
    QCOMPARE(Dlg::shown().size(), declined);
    QCOMPARE(Dlg::shown().first().caption, QStringLiteral("警告"));
    QVERIFY(Dlg::shown().first().text.contains(QStringLiteral("请先备份数据库")));
    QCOMPARE(f.lastCall().op, -1);
  }

  // The table code is the sum of the checked groups: 1 for business, 11 for authorities (12 − 1),
  // 8 for archives plus dictionary, giving 1 + 8 + 11 = 20 for all four.
  void initialiseByGroups_data() {
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("table");
    QTest::newRow("business") << QStringList{"RCywsj"} << 1;
    QTest::newRow("business and authorities") << QStringList{"RCywsj", "RCyfqx"} << 12;
    QTest::newRow("archives and dictionary") << QStringList{"RCdasj", "RCstzd"} << 8;
    QTest::newRow("all four") << QStringList{"RCywsj", "RCdasj", "RCstzd", "RCyfqx"} << 20;
  }
  void initialiseByGroups() {
    QFETCH(QStringList, boxes);
    QFETCH(int, table);
    TFrmDataClear f(TestSession());
    child<QRadioButton>(&f, "RBini")->setChecked(true);
    // Every box is set explicitly because RCywsj starts checked.
    for (const char* b : {"RCywsj", "RCdasj", "RCstzd", "RCyfqx"})
      child<QCheckBox>(&f, b)->setChecked(boxes.contains(QLatin1String(b)));
    execute(f);
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("操作成功!"));
    QCOMPARE(f.lastCall().op, 0);
    QCOMPARE(f.lastCall().table, table);
    QCOMPARE(f.lastCall().dt, QStringLiteral("2024-04-30"));
    QMap<QString, int> changes;
    changes[QStringLiteral("tBase")] = baseRows_;
    if (boxes.contains(QStringLiteral("RCywsj"))) {
      for (const Dated& d : kBusiness) changes[QLatin1String(d.table)] = 0;
      // Skipped when archives are cleared too: tCar is then empty and q.next() would fail.
      if (!boxes.contains(QStringLiteral("RCdasj"))) {
        QSqlQuery q(Db());
        QVERIFY(db::run(q, QStringLiteral("SELECT cStatus FROM tCar")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("01"));  // no open trip left
      }
    }
    if (boxes.contains(QStringLiteral("RCdasj"))) {
      for (const char* t : kArchives) changes[QLatin1String(t)] = 0;
      changes[QStringLiteral("tNSB")] = 0;  // the drivers' reviews go with the drivers
    }
    if (boxes.contains(QStringLiteral("RCstzd"))) changes[QStringLiteral("tBase")] = baseRows_ - 2;  // 05 and 01
    if (boxes.contains(QStringLiteral("RCyfqx")))
      for (const char* t : {"tRole", "tUserRole", "tURAuth"}) changes[QLatin1String(t)] = 0;
    QCOMPARE(counts(), expect(changes));
  }

  void nothingChecked() {
    // Unchecking the one box checked by default leaves no group, so the form answers with a prompt
    // instead of clearing.
    TFrmDataClear f(TestSession());
    child<QRadioButton>(&f, "RBini")->setChecked(true);
    child<QCheckBox>(&f, "RCywsj")->setChecked(false);
    execute(f);
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("请选择你执行的选项！"));
  }

  void businessCleanUpBeforeTheDate() {
    TFrmDataClear f(TestSession());
    // Cutoff on the later date: the 2024-01-10 row is removed and the 2024-03-10 row kept, so tJYB
    // goes from 2 to 1.
    child<QDateEdit>(&f, "cdt")->setDate(QDate(2024, 3, 10));  // rows on that day stay
    auto* yw = child<QComboBox>(&f, "RCYW");
    yw->setCurrentIndex(yw->findText(QStringLiteral("车辆加油表")));
    execute(f);
    QCOMPARE(f.lastCall().op, 1);
    QCOMPARE(f.lastCall().table, 18);
    QCOMPARE(f.lastCall().dt, QStringLiteral("2024-03-10"));
    QCOMPARE(counts(), expect({{QStringLiteral("tJYB"), 1}, {QStringLiteral("tBase"), baseRows_}}));

    // Index 0 (all business tables) passes code 10 and takes each table's early row, leaving 1 per
    // table and 2 in the two tables with open rows.
    yw->setCurrentIndex(0);
    execute(f);
    QCOMPARE(f.lastCall().table, 10);
    QMap<QString, int> changes{{QStringLiteral("tBase"), baseRows_}};
    for (const Dated& d : kBusiness) changes[QLatin1String(d.table)] = 1;
    changes[QStringLiteral("tCSCB")] = 2;  // the open trip stays
    changes[QStringLiteral("tWXB")] = 2;   // the open repair stays
    QCOMPARE(counts(), expect(changes));
  }

  void archiveCleanUp() {
    TFrmDataClear f(TestSession());
    child<QRadioButton>(&f, "RRdn")->setChecked(true);
    auto* dn = child<QComboBox>(&f, "RCdn");
    dn->setCurrentIndex(dn->findText(QStringLiteral("车辆档案表")));
    execute(f);
    QCOMPARE(f.lastCall().table, 3);
    // Archive clean-up sends no date.
    QCOMPARE(f.lastCall().dt, QString());
    // The vehicle entry, code 3, takes tCar and its tCarImg rows together.
    QCOMPARE(counts(), expect({{QStringLiteral("tCar"), 0}, {QStringLiteral("tCarImg"), 0},
                               {QStringLiteral("tBase"), baseRows_}}));
    // The all-archives entry, code 0, empties every archive table and tNSB as the initialise case
    // does.
    dn->setCurrentIndex(0);
    execute(f);
    QCOMPARE(f.lastCall().op, 1);
    QCOMPARE(f.lastCall().table, 0);
    QMap<QString, int> changes{{QStringLiteral("tBase"), baseRows_}, {QStringLiteral("tNSB"), 0}};
    for (const char* t : kArchives) changes[QLatin1String(t)] = 0;
    QCOMPARE(counts(), expect(changes));
  }

  void failureRollsBackEveryTable() {
    // Initialise then fails after earlier tables were already cleared, so rows left in tJYB and
    // tCSCB prove the whole run was rolled back.
    QVERIFY(TestDb::dropTable(QStringLiteral("tCardCZ")));  // the last business table
    TFrmDataClear f(TestSession());
    child<QRadioButton>(&f, "RBini")->setChecked(true);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT COUNT(*) FROM tJYB")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // Releases the active result before the routine uses the same connection.
    q.finish();
    execute(f);
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("对不起,操作失败!"));
    QCOMPARE(count(QStringLiteral("tJYB")), 2);
    QCOMPARE(count(QStringLiteral("tCSCB")), 3);
    // A failed run must not leave the connection inside a transaction.
    QVERIFY(!db::inTransaction(Db()));
  }

  void routineRefusesWhatItDoesNotKnow_data() {
    QTest::addColumn<QVariantList>("args");
    // Each row breaks one rule: 2 is no group sum, 21 exceeds the 20 of all four, 7 is no table
    // code, the date is not ISO, op 2 is unknown, and the last gives two of three arguments.
    QTest::newRow("sum of no groups") << QVariantList{0, 2, QString()};
    QTest::newRow("sum too large") << QVariantList{0, 21, QString()};
    QTest::newRow("unknown table") << QVariantList{1, 7, QString()};
    QTest::newRow("unreadable date") << QVariantList{1, 18, QStringLiteral("31/01/2024")};
    QTest::newRow("unknown op") << QVariantList{2, 1, QString()};
    QTest::newRow("too few") << QVariantList{1, 18};
  }
  void routineRefusesWhatItDoesNotKnow() {
    QFETCH(QVariantList, args);
    const QStringList before = counts();
    QString error;
    // Called directly with no result target; only the refusal and its error text matter.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prDataClear"), args, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(counts(), before);
  }
};

QTEST_MAIN(TestDataClear)
#include "tst_dataclear_db.moc"
