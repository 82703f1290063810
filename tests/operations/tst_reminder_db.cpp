// The expiry reminder on both engines: which rows each tab lists for a
// look-ahead and a day (a table of cases with the clock set), the latest
// row per vehicle or driver, month-end clamping of fee due dates, the
// mileage mode, and the form: the look-ahead from category "19", an emptied
// days box, the mode list, transparency and the tab's close button.
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "core/session.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/sql.h"
#include "fixtures.h"
#include "operations/frmmrtx.h"
#include "operations/reminderstore.h"
#include "platform/clock.h"
#include "shell/frmmain.h"
#include "widgets/modal.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/spinedit.h"

using Reminder::Tab;

namespace {

// One record: whose (plate or driver code), its date, and for fees the
// payment mode and months, for maintenance the vehicle's period in days.
struct Rec {
  const char* who;
  QDate date;
  int period = 0;
  const char* mode = "周期付";
};

struct Case {
  const char* name;
  Tab tab;
  int days;
  QDate today;
  QList<Rec> records;
  QStringList listed;  // who, in listed order (due date, then key)
};

QDate d(int y, int m, int day) { return QDate(y, m, day); }
const QDate kToday(2024, 3, 10);
QDate in(int n) { return kToday.addDays(n); }

QList<Case> cases() {
  return {
      {"insurance window", Tab::Insurance, 30, kToday,
       {{"A", in(20)}, {"B", in(30)}, {"C", in(31)}, {"D", in(-7)}, {"E", in(-8)}, {"F", in(0)}},
       {"D", "F", "A", "B"}},
      {"insurance look-ahead 0", Tab::Insurance, 0, kToday, {{"A", in(0)}, {"B", in(1)}, {"C", in(-7)}}, {"C", "A"}},
      {"insurance latest row only", Tab::Insurance, 30, kToday,
       {{"A", in(10)}, {"A", in(40)}, {"B", in(-20)}, {"B", in(5)}},
       {"B"}},
      {"insurance ties list both", Tab::Insurance, 30, kToday, {{"A", in(3)}, {"A", in(3)}}, {"A", "A"}},
      {"inspection", Tab::Inspection, 30, kToday, {{"A", in(20)}, {"B", in(40)}, {"C", in(-8)}, {"C", in(-9)}}, {"A"}},
      {"licence per driver", Tab::Licence, 30, kToday, {{"D1", in(10)}, {"D2", in(5)}, {"D2", in(100)}}, {"D1"}},
      {"fee 15 March + 3 months due 14 June", Tab::Fee, 7, d(2024, 6, 7), {{"A", d(2024, 3, 15), 3}}, {"A"}},
      {"fee one day short of the window", Tab::Fee, 6, d(2024, 6, 7), {{"A", d(2024, 3, 15), 3}}, {}},
      {"fee 31 January + 1 month clamps (leap year)", Tab::Fee, 0, d(2024, 3, 6), {{"A", d(2024, 1, 31), 1}}, {"A"}},
      {"fee clamped due 28 February has passed 8 days", Tab::Fee, 0, d(2024, 3, 7), {{"A", d(2024, 1, 31), 1}}, {}},
      {"fee 31 January + 1 month clamps (common year)", Tab::Fee, 0, d(2023, 3, 6), {{"A", d(2023, 1, 31), 1}}, {"A"}},
      {"fee from a leap day", Tab::Fee, 0, d(2025, 2, 27), {{"A", d(2024, 2, 29), 12}}, {"A"}},
      {"fee from a leap day expired", Tab::Fee, 0, d(2025, 3, 7), {{"A", d(2024, 2, 29), 12}}, {}},
      {"later one-off fee hides an older periodic one", Tab::Fee, 30, d(2024, 3, 25),
       {{"A", d(2024, 1, 1), 3}, {"A", d(2024, 5, 1), 0, "一次付"}},
       {}},
      {"older one-off fee does not hide a periodic one", Tab::Fee, 30, d(2024, 3, 25),
       {{"A", d(2024, 1, 1), 3}, {"A", d(2024, 2, 1), 0, "一次付"}},
       {"A"}},
      {"maintenance period 90 days from 1 January due 30 March", Tab::Maintenance, 29, d(2024, 3, 1),
       {{"A", d(2024, 1, 1), 90}},
       {"A"}},
      {"maintenance period one day short", Tab::Maintenance, 28, d(2024, 3, 1), {{"A", d(2024, 1, 1), 90}}, {}},
      {"maintenance latest per plate", Tab::Maintenance, 29, d(2024, 3, 1),
       {{"A", d(2024, 1, 1), 60}, {"A", d(2024, 2, 1), 60}},
       {}},
      {"maintenance without a period never falls due", Tab::Maintenance, 30, d(2024, 3, 1),
       {{"A", d(2024, 3, 1), 0}},
       {}},
  };
}

QString whoColumn(Tab tab) { return tab == Tab::Maintenance ? QStringLiteral("车牌号") : QStringLiteral("cCode"); }

}  // namespace

class TestReminder : public QObject {
  Q_OBJECT
  TestDb m_db;
  QHash<QString, qint64> cars_;

  qint64 car(const QString& plate) {
    if (!cars_.contains(plate)) cars_.insert(plate, Fixture::addCar(plate));
    return cars_.value(plate);
  }

  bool write(Tab tab, const Rec& r) {
    const QString who = QString::fromUtf8(r.who);
    const QVariant date = dates::param(r.date);
    switch (tab) {
      case Tab::Insurance:
        return Fixture::sql(QStringLiteral("INSERT INTO tBXB (iCarID,dtDate,dtCBDate,dMoney) VALUES (?,?,?,100)"),
                            {car(who), dates::param(r.date.addYears(-1)), date});
      case Tab::Inspection:
        return Fixture::sql(QStringLiteral("INSERT INTO tNJB (iCarID,dtDate,dtNext,dMoney) VALUES (?,?,?,50)"),
                            {car(who), dates::param(r.date.addYears(-1)), date});
      case Tab::Licence:
        if (!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tDriver WHERE cCode=?"), {who}) &&
            !Fixture::addDriver(who, QStringLiteral("司机") + who))
          return false;
        return Fixture::sql(QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate) VALUES (?,?,?)"),
                            {who, dates::param(r.date.addYears(-1)), date});
      case Tab::Fee:
        return Fixture::sql(
            QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) VALUES (?,?,'F8',10,?,?)"),
            {car(who), date, QString::fromUtf8(r.mode), r.period});
      case Tab::Maintenance:
        return Fixture::sql(QStringLiteral("UPDATE tCar SET iDays=? WHERE AutoID=?"), {r.period, car(who)}) &&
               Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) VALUES (?,?,80,1000)"),
                            {car(who), date});
    }
    return false;
  }

  QStringList listed(Tab tab, int days, const QDate& today) {
    const db::Stmt st = Reminder::dueStatement(Db(), tab, days, today);
    QSqlQuery q(Db());
    if (!db::run(q, st.sql, st.binds)) {
      qWarning("%s", qPrintable(st.sql));
      return {QStringLiteral("<failed>")};
    }
    QStringList out;
    while (q.next()) out << db::text(q, whoColumn(tab));
    return out;
  }

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    cars_.clear();
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  void cleanup() {
    Modal::setHook({});
    Clock::set({});
    m_db.tearDown();
  }

  void dueRows() {
    for (const Case& c : cases()) {
      for (const char* t : {"tBXB", "tNJB", "tNSB", "tGFB", "tBYB"}) QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
      for (const Rec& r : c.records) QVERIFY2(write(c.tab, r), c.name);
      const QStringList got = listed(c.tab, c.days, c.today);
      QVERIFY2(got == c.listed, qPrintable(QStringLiteral("%1: listed %2, expected %3")
                                               .arg(QString::fromUtf8(c.name), got.join(QLatin1Char(',')),
                                                    c.listed.join(QLatin1Char(',')))));
    }
  }

  // The clamp itself, on the engine: 31 January + 1 month.
  void monthEndClamp() {
    const db::Dialect& dl = db::Dialect::of(Db());
    const QVariant v = db::scalar(Db(), QStringLiteral("SELECT ") +
                                            dl.addDays(dl.addMonths(QStringLiteral("?"), QStringLiteral("1")),
                                                       QStringLiteral("-1")),
                                  {dates::param(QDate(2023, 1, 31))});
    QCOMPARE(dates::parse(v).date(), QDate(2023, 2, 27));
  }

  void mileage_data() {
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("current");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("openTrip");  // the current reading is an open trip's departure, not a refuelling's
    QTest::newRow("reached") << 5000.0 << 25000.0 << true << false;
    QTest::newRow("one short") << 5000.0 << 24999.0 << false << false;
    QTest::newRow("interval 0") << 0.0 << 90000.0 << false << false;
    QTest::newRow("reached by an open trip's departure") << 5000.0 << 25500.0 << true << true;
  }
  void mileage() {
    QFETCH(double, interval);
    QFETCH(double, current);
    QFETCH(bool, listed);
    QFETCH(bool, openTrip);
    const qint64 a = Fixture::addCar(QStringLiteral("粤A001"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dBYJGLC=?,dInit=1000 WHERE AutoID=?"), {interval, a}));
    // An older maintenance at a higher reading does not count: the latest
    // (by date) does, so a reminder taken from the highest reading (22000,
    // due at 27000) would miss the vehicle.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dBYLC,dMoney) VALUES (?,?,22000,1)"),
                         {a, dates::param(QDate(2024, 1, 1))}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dBYLC,dMoney) VALUES (?,?,20000,1)"),
                         {a, dates::param(QDate(2024, 2, 1))}));
    // The current reading is the greatest known: a refuelling's, or the
    // departure reading of the trip the vehicle is out on.
    if (openTrip)
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC) VALUES (?,?,?)"),
                           {a, dates::param(QDate(2024, 2, 10)), current}));
    else
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dDQLC,dMoney) VALUES (?,?,?,1)"),
                           {a, dates::param(QDate(2024, 2, 10)), current}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tJYB (iCarID,dtDate,dDQLC,dMoney) VALUES (?,?,21000,1)"),
                         {a, dates::param(QDate(2024, 2, 5))}));
    QSqlQuery q(Db());
    QVERIFY(db::run(q, Reminder::mileageStatement().sql));
    QCOMPARE(q.next(), listed);
    if (listed) {
      QCOMPARE(db::text(q, QStringLiteral("车牌号")), QStringLiteral("粤A001"));
      QCOMPARE(db::field(q, QStringLiteral("上次保养里程")).toDouble(), 20000.0);
      QCOMPARE(db::field(q, QStringLiteral("当前里程")).toDouble(), current);
    }
  }

  // The maintenance counted from is the vehicle's latest: the latest date
  // (a record without a date never), on one day the higher reading (one
  // without a reading last), then the later record; another vehicle's
  // records never count.
  void mileageLatestMaintenance_data() {
    QTest::addColumn<QStringList>("records");  // "yyyy-MM-dd=reading", "-" for NULL
    QTest::addColumn<int>("latest");           // index of the record listed; -1 none
    QTest::newRow("a record without a date is never the latest") << QStringList{"2024-01-01=20000", "-=30000"} << 0;
    QTest::newRow("only records without a date") << QStringList{"-=20000", "-=21000", "-=-"} << 1;
    QTest::newRow("one day: the higher reading")
        << QStringList{"2024-02-01=20000", "2024-02-01=21000", "2024-01-01=30000"} << 1;
    QTest::newRow("one day: a missing reading last") << QStringList{"2024-02-01=-", "2024-02-01=19000"} << 1;
    QTest::newRow("one day and reading: the later record") << QStringList{"2024-02-01=19000", "2024-02-01=19000"} << 1;
    QTest::newRow("no maintenance") << QStringList{} << -1;
  }
  void mileageLatestMaintenance() {
    QFETCH(QStringList, records);
    QFETCH(int, latest);
    const qint64 a = Fixture::addCar(QStringLiteral("粤A001"));
    const qint64 b = Fixture::addCar(QStringLiteral("粤A002"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dBYJGLC=5000,dInit=40000")));
    // The other vehicle's maintenance is later and higher; it is not due itself.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dBYLC,dMoney) VALUES (?,?,39000,1)"),
                         {b, dates::param(QDate(2024, 3, 1))}));
    QList<qint64> keys;
    for (const QString& r : records) {
      const QStringList parts = r.split(QLatin1Char('='));
      const QVariant when = parts[0] == QLatin1String("-")
                                ? QVariant()
                                : dates::param(QDate::fromString(parts[0], Qt::ISODate));
      const QVariant reading = parts[1] == QLatin1String("-") ? QVariant() : QVariant(parts[1].toDouble());
      keys << db::insertReturningKey(Db(), QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dBYLC,dMoney) VALUES (?,?,?,1)"),
                                     {a, when, reading}, QStringLiteral("AutoID"));
      QVERIFY(keys.last() > 0);
    }
    // Every vehicle with maintenance, due or not, and its latest record.
    QSqlQuery all(Db());
    QVERIFY(db::run(all, QStringLiteral("SELECT iCarID,AutoID FROM vBYLCDQ ORDER BY iCarID")));
    QHash<qint64, qint64> latestOf;
    while (all.next()) latestOf.insert(all.value(0).toLongLong(), all.value(1).toLongLong());
    QCOMPARE(latestOf.value(b), db::scalar(Db(), QStringLiteral("SELECT AutoID FROM tBYB WHERE iCarID=?"), {b}).toLongLong());
    QCOMPARE(latestOf.size(), latest < 0 ? 1 : 2);
    if (latest >= 0) QCOMPARE(latestOf.value(a), keys.at(latest));
    // The reminder lists the vehicle whose latest reading plus the interval is reached.
    QSqlQuery q(Db());
    QVERIFY(db::run(q, Reminder::mileageStatement().sql));
    QStringList listed;
    while (q.next()) listed << db::text(q, QStringLiteral("车牌号"));
    const bool due = latest >= 0 && records.at(latest).section(QLatin1Char('='), 1) != QLatin1String("-");
    QCOMPARE(listed, due ? QStringList{QStringLiteral("粤A001")} : QStringList{});
  }

  void lookAhead_data() {
    QTest::addColumn<QString>("stored");  // "-" : no row
    QTest::addColumn<QString>("days");
    QTest::newRow("no category 19 row") << QStringLiteral("-") << QStringLiteral("0");
    QTest::newRow("empty name") << QString() << QStringLiteral("0");
    QTest::newRow("fifteen") << QStringLiteral(" 15 ") << QStringLiteral("15");
  }
  void lookAhead() {
    QFETCH(QString, stored);
    QFETCH(QString, days);
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBase WHERE cCCode='19'")));
    if (stored != QLatin1String("-")) QVERIFY(Fixture::addBase(QStringLiteral("19"), QStringLiteral("01"), stored));
    TfrmMRTX f(TestSession());
    f.FormShow();
    QCOMPARE(f.remindDays(), days);
    for (Tab t : {Tab::Licence, Tab::Maintenance, Tab::Inspection, Tab::Fee, Tab::Insurance})
      QCOMPARE(f.daysBox(t)->text(), days);
  }

  // The form: opens on the licence tab, loads a tab when chosen and when its
  // days change; an emptied days box leaves the grid as it was.
  void formLoading() {
    Clock::set(QDateTime(kToday, QTime(8, 30)));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBase WHERE cCCode='19'")));
    QVERIFY(Fixture::addBase(QStringLiteral("19"), QStringLiteral("01"), QStringLiteral("30")));
    QVERIFY(write(Tab::Insurance, {"A", in(20)}));
    QVERIFY(write(Tab::Insurance, {"B", in(40)}));
    QVERIFY(write(Tab::Licence, {"D1", in(1)}));
    TfrmMRTX f(TestSession());
    f.show();
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(qRound(f.windowOpacity() * 255), 180);
    auto* pages = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet5"));
    QCOMPARE(f.model(Tab::Licence)->rowCount(), 1);
    QCOMPARE(f.model(Tab::Licence)->text(0, QStringLiteral("cName")), QStringLiteral("司机D1"));

    pages->setCurrentWidget(f.findChild<QWidget*>(QStringLiteral("TabSheet1")));
    QCOMPARE(f.model(Tab::Insurance)->rowCount(), 1);
    f.daysBox(Tab::Insurance)->setText(QStringLiteral("45"));
    QCOMPARE(f.model(Tab::Insurance)->rowCount(), 2);
    f.daysBox(Tab::Insurance)->setText(QString());
    QCOMPARE(f.model(Tab::Insurance)->rowCount(), 2);
    f.daysBox(Tab::Insurance)->setText(QStringLiteral("0"));
    QCOMPARE(f.model(Tab::Insurance)->rowCount(), 0);
    QVERIFY(Dlg::shownTexts().isEmpty());

    // The tab's close button closes the window.
    QVERIFY(f.isVisible());
    emit pages->tabCloseRequested(pages->currentIndex());
    QVERIFY(!f.isVisible());
  }

  // The main window opens the reminder itself: borderless after the login
  // when the option asks for it, with a border from its command.
  void openedByTheMainWindow() {
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tBase SET cName='TRUE' WHERE cCCode='30' AND cCode='0002'")));
    QList<std::pair<QString, bool>> opened;
    Modal::setHook([&](QDialog* d) {
      opened << std::make_pair(QString::fromLatin1(d->metaObject()->className()),
                               d->windowFlags().testFlag(Qt::FramelessWindowHint));
      return int(QDialog::Rejected);
    });
    TfrmMain w(TestSession());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    QCoreApplication::processEvents();
    QVERIFY(w.RunCommand(QStringLiteral("到期提醒")));
    QCOMPARE(opened, (QList<std::pair<QString, bool>>{{"TfrmMRTX", true}, {"TfrmMRTX", false}}));
  }

  // Maintenance: mileage first (days box disabled, days ignored), then by
  // period through the mode list; an emptied days box in mileage mode still loads.
  void formMaintenanceModes() {
    Clock::set(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    QVERIFY(write(Tab::Maintenance, {"P1", QDate(2024, 1, 1), 90}));
    const qint64 m = Fixture::addCar(QStringLiteral("M1"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET dBYJGLC=5000,dInit=30000 WHERE AutoID=?"), {m}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dBYLC,dMoney) VALUES (?,?,20000,1)"),
                         {m, dates::param(QDate(2023, 1, 1))}));
    TfrmMRTX f(TestSession());
    f.show();
    auto* pages = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    auto* mode = f.findChild<QComboBox*>(QStringLiteral("rzcmbXSFS"));
    f.daysBox(Tab::Maintenance)->setText(QString());
    pages->setCurrentWidget(f.findChild<QWidget*>(QStringLiteral("TabSheet4")));
    QCOMPARE(mode->currentText(), QStringLiteral("按里程"));
    QVERIFY(!f.daysBox(Tab::Maintenance)->isEnabled());
    ListModel* model = f.model(Tab::Maintenance);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->text(0, QStringLiteral("车牌号")), QStringLiteral("M1"));
    QTableView* grid = f.grid(Tab::Maintenance);
    QVERIFY(grid->isColumnHidden(model->columnCount() - 1));
    QCOMPARE(model->headerData(model->columnCount() - 1, Qt::Horizontal).toString(), QStringLiteral("AutoID"));

    mode->setCurrentIndex(mode->findText(QStringLiteral("按周期")));
    f.rzcmbXSFSClick();
    QVERIFY(f.daysBox(Tab::Maintenance)->isEnabled());
    QCOMPARE(model->rowCount(), 1);  // the empty days box loads nothing: still the mileage rows
    QCOMPARE(model->text(0, QStringLiteral("车牌号")), QStringLiteral("M1"));
    f.daysBox(Tab::Maintenance)->setText(QStringLiteral("29"));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->text(0, QStringLiteral("车牌号")), QStringLiteral("P1"));
    QCOMPARE(model->text(0, QStringLiteral("保养周期(天)")), QStringLiteral("90"));
    QVERIFY(grid->isColumnHidden(model->columnCount() - 1));
    QCOMPARE(grid->columnWidth(0), 74);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }
};

QTEST_MAIN(TestReminder)
#include "tst_reminder_db.moc"
