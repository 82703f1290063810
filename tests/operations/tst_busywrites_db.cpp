// Every path that writes, while another program holds the database (SQLite:
// its write lock, the lock given back just as this desk's BEGIN gives up;
// PostgreSQL: a table the path needs, under a short lock timeout): nothing is
// written, the busy text is what the form shows, and once the other program
// is done the same save goes through. A save behind a lock held longer than
// the program's own wait returns busy instead of waiting it out. Two
// administrators deleting each other at the same moment leave one enabled.
#include <QSemaphore>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <sqlite3.h>

#include "core/adminstore.h"
#include "core/dailystore.h"
#include "core/optionstore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/dialect.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "dailyrecords.h"
#include "fixtures.h"
#include "masterdata/archivestore.h"
#include "masterdata/cardstore.h"
#include "masterdata/organisationstore.h"
#include "operations/dailyspecs.h"
#include "operations/topupstore.h"
#include "operations/tripstore.h"
#include "platform/clock.h"
#include "testdb.h"

namespace {

using DailyRecords::repair;
using DailyRecords::trip;

// The tables snapshot() reads before and after each path; a path that wrote only to a table
// outside this list would not change the snapshot.
const QStringList kTables = {QStringLiteral("tCar"),     QStringLiteral("tCSCB"),    QStringLiteral("tWXB"),
                             QStringLiteral("tFYMX"),    QStringLiteral("tCard"),    QStringLiteral("tCardCZ"),
                             QStringLiteral("tJYB"),     QStringLiteral("tUser"),    QStringLiteral("tUserRole"),
                             QStringLiteral("tURAuth"),  QStringLiteral("tBase"),    QStringLiteral("tRole")};

// Every row of the tables the paths write, as text, in a fixed order.
QString snapshot() {
  QStringList out;
  for (const QString& t : kTables) {
    QSqlQuery q(Db());
    // A table that cannot be read gives a text naming it instead of stopping, so the
    // before-and-after comparison still differs from a good snapshot and the test fails there.
    if (!db::run(q, QStringLiteral("SELECT * FROM ") + t)) return QStringLiteral("unreadable ") + t;
    QStringList rows;
    while (q.next()) {
      QStringList values;
      // Each column becomes text and a row is its values joined by '|', so rows compare as plain
      // strings.
      for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
      rows << values.join(QLatin1Char('|'));
    }
    // Sorting makes the snapshot depend only on the rows, not on the order the engine happens to
    // return them.
    rows.sort();
    out << t + QLatin1Char(':') + rows.join(QLatin1Char('\n'));
  }
  // The table sections are joined with a separator line, so rows of neighbouring tables cannot run
  // together.
  return out.join(QLatin1String("\n--\n"));
}

// Trimmed so that a status padded with blanks still compares equal to a plain code such as "01".
QString status(qint64 car) {
  return db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car}).toString().trimmed();
}

// A card-paid refuelling dated 2024-03-15: the amount goes both into cents and, through
// db::money::param, into dMoney, and the extra values name the card by key and by its number C100,
// the number of the card init inserts.
Daily::Record refuelling(qint64 car, qint64 card, qint64 cents) {
  Daily::Record r;
  r.carId = car;
  r.date = QDate(2024, 3, 15);
  r.cents = cents;
  r.values = {{QStringLiteral("cPZ"), QStringLiteral("01")}, {QStringLiteral("dMoney"), db::money::param(cents)}};
  r.extra = {{QStringLiteral("cardId"), card}, {QStringLiteral("card"), QStringLiteral("C100")}};
  return r;
}

// A return at 18:00 on the given day of March 2024 carrying the amount in cents and the place
// text; the last field is left empty.
Trips::Return returnAt(int day, qint64 cents) {
  return {QDateTime(QDate(2024, 3, day), QTime(18, 0)), cents, QStringLiteral("车库"), QString()};
}
// A pick-up dated 2024-03-12 with code "01", the given cents and a second date of 2024-03-10; the
// other fields are empty.
Trips::Pickup pickupOf(qint64 cents) {
  return {QDate(2024, 3, 12), QStringLiteral("01"), {}, {}, cents, {}, QDate(2024, 3, 10), {}, {}};
}

// The keys of the records the paths work on.
struct Keys {
  // Each key starts at -1 so an unset one can be told from a real one; init rebuilds all of them
  // for every test.
  qint64 carOut = -1, carBack = -1, carInRepair = -1, carRepaired = -1, carFree = -1;
  qint64 openTrip = -1, returnedTrip = -1, openRepair = -1, pickedRepair = -1;
  qint64 card = -1, topUp = -1, refuel = -1;
};

// What the form shows after a path: empty when it saved.
using Path = std::function<QString(const QSqlDatabase&, const Keys&)>;

// Each overload turns an outcome into the text the form would show, so every row of the table can
// be compared with db::busyText() and with the empty string the same way.
QString shown(const Daily::Outcome& o) { return o.ok ? QString() : o.message; }
QString shown(const TopUp::Outcome& o) { return o.ok ? QString() : o.message; }
// For paths that only report success or failure, the text comes from db::failureMessage on the
// connection that ran the path, given 操作失败! as well.
QString shown(const QSqlDatabase& d, bool ok) {
  return ok ? QString() : db::failureMessage(d, QStringLiteral("操作失败!"));
}

struct Row {
  const char* name;
  // Only used on PostgreSQL; on SQLite the holder's open transaction alone is what the path runs
  // into.
  const char* pgLock;  // the table another PostgreSQL session holds
  Path path;
};

// Built once in a function-local static, so the row indices that the data function hands out stay
// valid for the test; each path runs twice, first behind the lock and then after it.
const QList<Row>& rows() {
  static const QList<Row> r = {
      {"first return", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         // The first return of the still open trip; the changed and cleared returns below work on
         // the trip init already returned.
         return shown(Trips::recordReturn(d, k.openTrip, k.carOut, true, returnAt(16, 150000)));
       }},
      {"changed return", "tCSCB",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Trips::recordReturn(d, k.returnedTrip, k.carBack, false, returnAt(16, 160000)));
       }},
      {"cleared return", "tCar",
       [](const QSqlDatabase& d, const Keys& k) { return shown(Trips::clearReturn(d, k.returnedTrip, k.carBack)); }},
      {"first pick-up", "tFYMX",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Trips::recordPickup(d, k.openRepair, k.carInRepair, true, pickupOf(30000)));
       }},
      {"changed pick-up", "tFYMX",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Trips::recordPickup(d, k.pickedRepair, k.carRepaired, false, pickupOf(45000)));
       }},
      {"cleared pick-up", "tCar",
       [](const QSqlDatabase& d, const Keys& k) { return shown(Trips::clearPickup(d, k.pickedRepair, k.carRepaired)); }},
      {"dispatch", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         // Dispatches the car init left free, so this row is a new insert rather than an edit.
         return shown(Daily::Store(DailySpecs::dispatch()).add(d, trip(k.carFree, QDate(2024, 3, 15), 1200)));
       }},
      {"dispatch changed", "tCSCB",
       [](const QSqlDatabase& d, const Keys& k) {
         // Edits the open trip to start on 2024-03-02 with a new amount.
         return shown(Daily::Store(DailySpecs::dispatch()).edit(d, k.openTrip, trip(k.carOut, QDate(2024, 3, 2), 1300)));
       }},
      {"dispatch deleted", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Daily::Store(DailySpecs::dispatch()).remove(d, k.openTrip));
       }},
      {"repair", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Daily::Store(DailySpecs::repairs()).add(d, repair(k.carFree, QDate(2024, 3, 15))));
       }},
      {"refuelling with a card", "tCard",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(Daily::Store(DailySpecs::refuelling()).add(d, refuelling(k.carFree, k.card, 2500)));
       }},
      {"refuelling deleted", "tCard",
       [](const QSqlDatabase& d, const Keys& k) { return shown(Daily::Store(DailySpecs::refuelling()).remove(d, k.refuel)); }},
      {"top-up", "tCard",
       [](const QSqlDatabase& d, const Keys& k) {
         // Tops up the card by 60, handled by P01; the same seven values as the card routine row
         // below, which calls the stored routine directly.
         return shown(TopUp::save(d, {QStringLiteral("1"), QStringLiteral("0"), QString::number(k.card),
                                      QStringLiteral("2024-03-15"), QStringLiteral("60"), QStringLiteral("P01"), {}}));
       }},
      {"top-up deleted", "tCard",
       [](const QSqlDatabase& d, const Keys& k) { return shown(TopUp::remove(d, QString::number(k.topUp))); }},
      {"fuel card balance", "tCard",
       [](const QSqlDatabase& d, const Keys& k) {
         // Cards::save hands back a key, negative when it failed; the values change the card's
         // balance fields.
         const qint64 saved = Cards::save(d, QString::number(k.card),
                                          {QStringLiteral("C100"), QStringLiteral("2024-01-01"), QStringLiteral("P01"),
                                           QString(), QStringLiteral("900"), QStringLiteral("改"), QStringLiteral("1075")});
         // Any non-negative key counts as saved.
         return shown(d, saved >= 0);
       }},
      {"card routine", "tCard",
       [](const QSqlDatabase& d, const Keys& k) {
         return shown(d, db::procedures::call(d, QStringLiteral("prCardCZAddCha"),
                                              {QStringLiteral("1"), QStringLiteral("0"), QString::number(k.card),
                                               QStringLiteral("2024-03-15"), QStringLiteral("70"), QStringLiteral("P01"),
                                               QString()}));
       }},
      {"vehicle archive saved", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         // The vehicle is loaded, an untouched copy kept, and only its description changed, so the
         // save is an edit of an existing archive entry passed both the edited and the loaded
         // values.
         const QString key = QString::number(k.carFree);
         QVariantMap v = Archives::Vehicles::loaded(d, key);
         const QVariantMap loaded = v;
         v.insert(QStringLiteral("cDescription"), QStringLiteral("改"));
         const Archives::SaveResult r =
             Archives::Vehicles::save(d, false, key, v, v.value(QStringLiteral("cCode")).toString(), loaded);
         return r.saved ? QString() : r.message;
       }},
      {"vehicle archive deleted", "tCar",
       [](const QSqlDatabase& d, const Keys& k) {
         // This remove already returns the text the form shows, empty when it deleted, so no
         // shown() is needed.
         return Archives::Vehicles::remove(d, QString::number(k.carFree), QStringLiteral("删除车牌号失败!"));
       }},
      {"administrator deleted", "tUser",
       [](const QSqlDatabase& d, const Keys&) {
         // A1 deletes A2; anything but Deleted counts as a failure, whose text then comes from the
         // connection.
         return shown(d, AdminStore::deleteUserBy(d, QStringLiteral("A2"), QStringLiteral("A1")) ==
                             AdminStore::UserDeletion::Deleted);
       }},
      {"user deleted", "tURAuth",
       [](const QSqlDatabase& d, const Keys&) { return shown(d, AdminStore::deleteUser(d, QStringLiteral("U1"))); }},
      {"grants saved", "tUserRole",
       [](const QSqlDatabase& d, const Keys&) {
         // Gives U1 function 0201 at level 2 and the role R1, replacing the grant and role init
         // set up.
         return shown(d, AdminStore::saveGrants(d, AdminStore::Grantee::User, QStringLiteral("U1"),
                                                QList<AdminStore::Grant>{{QStringLiteral("0201"), 2}},
                                                QStringList{QStringLiteral("R1")}));
       }},
      {"reminder days", "tBase",
       [](const QSqlDatabase& d, const Keys&) { return shown(d, OptionStore::saveReminderDays(d, QStringLiteral("9"))); }},
      {"company", "tBase",
       [](const QSqlDatabase& d, const Keys&) { return shown(d, Organisation::saveCompany(d, QStringLiteral("新公司"))); }},
  };
  return r;
}

// Another program's long write: a transaction on a connection of its own.
// On PostgreSQL it also holds one table.
struct Holder {
  // A connection of its own, so its transaction is a second writer to the database just as another
  // program would be.
  db::Connection c;
  std::unique_ptr<db::Transaction> t;
  QString error;
  // On return, error is empty only when the hold is in place: a failed open, a failed BEGIN or, on
  // PostgreSQL, a failed table lock each leave a message.
  Holder(const db::Params& p, const QString& pgTable) {
    if (!c.open(p, &error)) return;
    t = std::make_unique<db::Transaction>(c.db());
    if (!t->ok()) error = QStringLiteral("the holder could not begin");
    else if (TestDb::usePg() &&
             !db::exec(c.db(), QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(pgTable), {}, &error))
      t.reset();
  }
  // Rolls back, so nothing the holder did stays; it may already have run from the SQLite busy
  // handler before the destructor calls it again.
  void release() {
    if (t) t->rollback();
  }
  ~Holder() {
    release();
    t.reset();
    db::forgetStatements(c.name());
  }
};

// This desk's SQLite connection: the first time it meets the other
// program's lock it gives up at once, and the other program's write ends at
// that very moment (the BEGIN failed, the database is free again).
std::function<void()>* g_onBusy = nullptr;
// Installed as this desk's SQLite busy handler. Returning 0 tells SQLite to stop retrying, so the
// statement fails with SQLITE_BUSY at its first conflict. The pointer is cleared before the holder
// is released, so a later busy call releases nothing, and a null pointer afterwards shows that the
// path did meet the lock.
int giveUpAndRelease(void*, int) {
  if (std::function<void()>* release = g_onBusy) {
    g_onBusy = nullptr;
    (*release)();
  }
  return 0;
}

}  // namespace

class TestBusyWrites : public QObject {
  Q_OBJECT
  TestDb m_db;
  // Keys of the records init creates, read by every row's path.
  Keys k;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    // The paths run as the administrator Admin.
    TestSession().CurUserCode = QStringLiteral("Admin");
    // A fixed clock at 2024-03-15 10:00, the same day the records below use, so no path depends on
    // today's date.
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("大修")));
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));
    // P01 is the person the card, its top-ups and the card rows name as handler.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    k = Keys();
    // Five cars, one for each state a path starts from: out on a trip, back from one, in repair,
    // picked up from repair, and free.
    k.carOut = Fixture::addCar(QStringLiteral("京A001"));
    k.carBack = Fixture::addCar(QStringLiteral("京A002"));
    k.carInRepair = Fixture::addCar(QStringLiteral("京A003"));
    k.carRepaired = Fixture::addCar(QStringLiteral("京A004"));
    k.carFree = Fixture::addCar(QStringLiteral("京A005"));
    QVERIFY(k.carOut > 0 && k.carBack > 0 && k.carInRepair > 0 && k.carRepaired > 0 && k.carFree > 0);
    const Daily::Store dispatch(DailySpecs::dispatch());
    const Daily::Store repairs(DailySpecs::repairs());
    Daily::Outcome o = dispatch.add(Db(), trip(k.carOut, QDate(2024, 3, 1), 1200));
    QVERIFY2(o.ok, qPrintable(o.message));
    k.openTrip = o.key;
    o = dispatch.add(Db(), trip(k.carBack, QDate(2024, 3, 1), 1200));
    QVERIFY2(o.ok, qPrintable(o.message));
    k.returnedTrip = o.key;
    // The second trip is returned on day 2, so the changed and cleared return rows have a return
    // to work on.
    QVERIFY(Trips::recordReturn(Db(), k.returnedTrip, k.carBack, true, returnAt(2, 140000)).ok);
    o = repairs.add(Db(), repair(k.carInRepair, QDate(2024, 3, 1)));
    QVERIFY2(o.ok, qPrintable(o.message));
    k.openRepair = o.key;
    o = repairs.add(Db(), repair(k.carRepaired, QDate(2024, 3, 1)));
    QVERIFY2(o.ok, qPrintable(o.message));
    k.pickedRepair = o.key;
    // The second repair is picked up for 200.00, so the changed and cleared pick-up rows have a
    // pick-up to change.
    QVERIFY(Trips::recordPickup(Db(), k.pickedRepair, k.carRepaired, true, pickupOf(20000)).ok);
    // Card C100 with a balance of 1000 and nothing topped up yet.
    k.card = db::insertReturningKey(
        Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES ('C100',?,'P01','',1000,0,'')"),
        {QStringLiteral("2024-01-01 00:00:00")}, QStringLiteral("ID"));
    QVERIFY(k.card > 0);
    // A top-up of 100 on 2024-03-10, whose key the top-up deletion row removes.
    const TopUp::Outcome t = TopUp::save(Db(), {QStringLiteral("1"), QStringLiteral("0"), QString::number(k.card),
                                                QStringLiteral("2024-03-10"), QStringLiteral("100"),
                                                QStringLiteral("P01"), {}});
    QVERIFY2(t.ok, qPrintable(t.message));
    k.topUp = t.key;
    // A card-paid refuelling of 25.00 on the car out, whose key the refuelling deletion row
    // removes.
    o = Daily::Store(DailySpecs::refuelling()).add(Db(), refuelling(k.carOut, k.card, 2500));
    QVERIFY2(o.ok, qPrintable(o.message));
    k.refuel = o.key;
    // A1 and A2 are the two administrators the administrator rows and the race test delete.
    QVERIFY(Fixture::addUser({QStringLiteral("A1"), QStringLiteral("管理员甲"), std::nullopt, QString(), 1, 1}));
    QVERIFY(Fixture::addUser({QStringLiteral("A2"), QStringLiteral("管理员乙"), std::nullopt, QString(), 1, 1}));
    // U1 belongs to role R1 and holds a grant of 0202, so deleting the user and saving grants both
    // have rows to remove or replace.
    QVERIFY(Fixture::addUser({QStringLiteral("U1"), QStringLiteral("用户甲")}));
    QVERIFY(Fixture::addRole(QStringLiteral("R1"), QStringLiteral("角色甲")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("U1"), QStringLiteral("R1")));
    QVERIFY(Fixture::grant(QStringLiteral("U1"), QStringLiteral("0202"), Fixture::kToUser));
  }
  void cleanup() {
    // The pointer may still aim at the release function of a finished row, which no longer exists,
    // so it is cleared before the next test.
    g_onBusy = nullptr;
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  void pathBehindAnotherProgram_data() {
    QTest::addColumn<int>("row");
    // One data row per path, named after it, carrying the path's index into rows().
    for (int i = 0; i < rows().size(); ++i) QTest::newRow(rows().at(i).name) << i;
  }
  void pathBehindAnotherProgram() {
    QFETCH(int, row);
    const Row& r = rows().at(row);
    const bool pg = TestDb::usePg();
    // The raw SQLite handle is needed to install the busy handler; PostgreSQL has none.
    sqlite3* handle = pg ? nullptr : db::Dialect::of(Db()).embeddedHandle(Db());
    // Taken before the holder starts, so the comparison afterwards covers everything the failed
    // path might have written.
    const QString before = snapshot();
    {
      // The holder lives only in this block; leaving it rolls the holder back and frees the
      // database for the second run.
      Holder other(m_db.params(), QLatin1String(r.pgLock));
      QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
      // Captures the holder by reference, so g_onBusy is only valid inside this block.
      std::function<void()> release = [&other] { other.release(); };
      if (pg) {
        // This desk's wait for locks, made short.
        QVERIFY(db::exec(Db(), QStringLiteral("SET lock_timeout = 300")));
      } else {
        // sqlite3_busy_handler replaces any busy timeout the connection had, so this desk stops
        // waiting and gives up at its first conflict.
        g_onBusy = &release;
        sqlite3_busy_handler(handle, &giveUpAndRelease, nullptr);
      }
      const QString message = r.path(Db(), k);
      if (!pg) {
        // Still set means the busy handler never ran, so the path never met the holder's lock and
        // the row tests nothing.
        QVERIFY2(!g_onBusy, "the path met no lock");
        // sqlite3_busy_timeout replaces giveUpAndRelease with SQLite's own waiting handler of 5000
        // ms, so the later statements and the second run wait normally.
        sqlite3_busy_timeout(handle, 5000);
      }
      // Every row must show the same busy text, whatever store or routine wrote.
      QCOMPARE(message, db::busyText());
    }
    // The holder has rolled back and the path failed, so an unchanged snapshot means the path left
    // nothing behind.
    QCOMPARE(snapshot(), before);
    // Once the other program is done the same path saves.
    const QString again = r.path(Db(), k);
    // The same call with the same keys now saves, so the busy failure came from the lock alone and
    // not from the data.
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QVERIFY(snapshot() != before);
  }

  // A save behind another program's lock held longer than this desk waits
  // (the connection as the program opens it): the busy text, not a wait for
  // as long as the other write lasts; nothing written.
  void saveBehindALongLockIsBusy() {
    // Copied by value because the holder thread uses the parameters while the main thread goes on.
    const db::Params params = m_db.params();
    // holding tells the main thread that the holder has its lock or has given up; done tells the
    // holder that the save has its answer.
    QSemaphore holding, done;
    QString holdError;
    std::unique_ptr<QThread> holder(QThread::create([&] {
      {
        db::Connection c;
        if (c.open(params, &holdError)) {
          db::Transaction t(c.db());
          // A no-op update of the free car's row still makes this transaction a writer and holds
          // that row, the row whose status the test checks afterwards.
          if (!t.ok() ||
              !db::exec(c.db(), QStringLiteral("UPDATE tCar SET cStatus=cStatus WHERE AutoID=?"), {k.carFree}, &holdError))
            holdError += QStringLiteral(" (no hold)");
          // Released in both branches, so the main thread never waits forever when the holder
          // could not open.
          holding.release();
          // Far longer than the program's wait: given back when the save has
          // its answer, or at the latest after two minutes.
          done.tryAcquire(1, 120000);
        } else {
          holding.release();
        }
        db::forgetStatements(c.name());
      }
    }));
    holder->start();
    // The save starts only once the hold is in place, so it always meets the lock.
    holding.acquire();
    // Runs on the test's own connection, with the wait that connection was opened with.
    const Daily::Outcome o =
        Daily::Store(DailySpecs::dispatch()).add(Db(), trip(k.carFree, QDate(2024, 3, 15), 1200));
    // Lets the holder end its transaction at once instead of sitting out the whole two minutes.
    done.release();
    // Bounded above the holder's two-minute limit, so a holder that never ends fails the test
    // instead of hanging it.
    QVERIFY(holder->wait(180000));
    QVERIFY2(holdError.isEmpty(), qPrintable(holdError));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, db::busyText());
    // Status still 01 and no trip row for the car: the busy save wrote nothing.
    QCOMPARE(status(k.carFree), QStringLiteral("01"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCSCB WHERE iCarID=?"), {k.carFree}).toInt(), 0);
  }

  // Two administrators delete each other at the same moment: one deletion
  // stands, the other is refused, and one administrator stays enabled.
  void administratorsDeleteEachOther() {
    const db::Params params = m_db.params();
    // Ten rounds, because a race between two threads may not show in any one of them.
    for (int round = 0; round < 10; ++round) {
      // The previous round deleted one administrator, so both are removed and added again before
      // each round.
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tUser WHERE cUCode IN ('A1','A2')")));
      QVERIFY(Fixture::addUser({QStringLiteral("A1"), QStringLiteral("管理员甲"), std::nullopt, QString(), 1, 1}));
      QVERIFY(Fixture::addUser({QStringLiteral("A2"), QStringLiteral("管理员乙"), std::nullopt, QString(), 1, 1}));
      // Only these two are enabled administrators.
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tUser SET bUsed=0 WHERE bAdmin=1 AND cUCode NOT IN ('A1','A2')")));
      // Both threads open their connections before either deletes, so the two deletions start as
      // close together as possible; a thread whose open failed still arrives, so the other is not
      // left waiting at the barrier.
      std::barrier sync(2);
      // Failed by default, so a thread that never ran its deletion cannot count as Deleted.
      AdminStore::UserDeletion outcome[2] = {AdminStore::UserDeletion::Failed, AdminStore::UserDeletion::Failed};
      QString openError[2];
      auto work = [&](int i) {
        db::Connection c;
        const bool opened = c.open(params, &openError[i]);
        sync.arrive_and_wait();
        if (!opened) return;
        const QString me = i == 0 ? QStringLiteral("A1") : QStringLiteral("A2");
        const QString them = i == 0 ? QStringLiteral("A2") : QStringLiteral("A1");
        // The first argument is the user deleted, the second the one deleting: A1 deletes A2 and
        // A2 deletes A1.
        outcome[i] = AdminStore::deleteUserBy(c.db(), them, me);
        db::forgetStatements(c.name());
      };
      std::unique_ptr<QThread> a(QThread::create(work, 0));
      std::unique_ptr<QThread> b(QThread::create(work, 1));
      a->start();
      b->start();
      // Each thread gets 60 seconds, so a deadlock ends the test instead of hanging it.
      QVERIFY(a->wait(60000) && b->wait(60000));
      QVERIFY2(openError[0].isEmpty() && openError[1].isEmpty(), qPrintable(openError[0] + openError[1]));
      // Exactly one deletion stands; two would leave no administrator, none would mean both were
      // refused.
      const int deleted = int(outcome[0] == AdminStore::UserDeletion::Deleted) +
                          int(outcome[1] == AdminStore::UserDeletion::Deleted);
      QCOMPARE(deleted, 1);
      const AdminStore::UserDeletion refused =
          outcome[0] == AdminStore::UserDeletion::Deleted ? outcome[1] : outcome[0];
      // The losing deletion must be one of the two administrator refusals, not a plain failure.
      QVERIFY(refused == AdminStore::UserDeletion::AdministratorsOnly ||
              refused == AdminStore::UserDeletion::LastAdministrator);
      // Exactly one of the pair is still an enabled administrator after each round.
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tUser WHERE bAdmin=1 AND bUsed=1 AND "
                                               "cUCode IN ('A1','A2')"))
                   .toInt(),
               1);
    }
  }
};

// Generates the test program's main, which runs every private slot of TestBusyWrites.
QTEST_MAIN(TestBusyWrites)
#include "tst_busywrites_db.moc"
