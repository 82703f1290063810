// Another desk's work is never put back or cut loose without a word, on both
// engines with two connections: a change whose record another desk changed
// or deleted since it was loaded is refused by every store that changes
// records (fuel cards, income, master data, the archives), and an archive or
// master-data delete and another desk's first use of the record never both
// succeed. The daily record forms have their own table (tst_dailyforms_db).
#include <QSqlQuery>
#include <QtTest>
#include <cmath>
#include <memory>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "fixtures.h"
#include "dailyrecords.h"
#include "masterdata/archivestore.h"
#include "masterdata/cardstore.h"
#include "masterdata/organisationstore.h"
#include "operations/dailyspecs.h"
#include "operations/incomestore.h"
#include "platform/clock.h"
#include "testdb.h"
#include "twodesks.h"
#include "widgets/masterstore.h"

namespace {

enum class Store { Card, Income, Staff, Vehicle, Driver };
enum class Other { None, Changed, Deleted, Held };

// What each store's row is and how another desk changes it.
struct Case {
  QString table;
  QString where;       // selects the record by its key
  QStringList columns; // the columns the change writes (what a form loads)
  QString change;      // another desk's change of one of them
  QString check;       // the changed column, read back
  QString otherValue;  // its value after the other desk's change
  QString mine;        // its value after this desk's change
};

Case caseOf(Store s) {
  switch (s) {
    case Store::Card:
      return {QStringLiteral("tCard"), QStringLiteral("ID=?"), Cards::columns(),
              QStringLiteral("UPDATE tCard SET Remark='乙的备注' WHERE ID=?"), QStringLiteral("Remark"),
              QStringLiteral("乙的备注"), QStringLiteral("甲的备注")};
    case Store::Income:
      return {QStringLiteral("tInMoney"), QStringLiteral("AutoID=?"), Income::columns(),
              QStringLiteral("UPDATE tInMoney SET dMoney=80 WHERE AutoID=?"), QStringLiteral("dMoney"), QStringLiteral("80"),
              QStringLiteral("100")};
    case Store::Staff:
      return {QStringLiteral("tPerson"), QStringLiteral("cPCode=?"),
              Master::MasterStore(Organisation::staffSpec()).writtenColumns(),
              QStringLiteral("UPDATE tPerson SET cPhone='2222' WHERE cPCode=?"), QStringLiteral("cPhone"),
              QStringLiteral("2222"), QStringLiteral("1111")};
    case Store::Vehicle:
      // Another desk dispatched the vehicle: its status must not be put back.
      return {QStringLiteral("tCar"), QStringLiteral("AutoID=?"), Archives::Vehicles::columns(),
              QStringLiteral("UPDATE tCar SET cStatus='02' WHERE AutoID=?"), QStringLiteral("cStatus"),
              QStringLiteral("02"), QStringLiteral("01")};
    case Store::Driver:
      return {QStringLiteral("tDriver"), QStringLiteral("cCode=?"), Archives::Drivers::columns(),
              QStringLiteral("UPDATE tDriver SET cPhone='2222' WHERE cCode=?"), QStringLiteral("cPhone"),
              QStringLiteral("2222"), QStringLiteral("1111")};
  }
  return {};
}

QString stored(const Case& c, const QVariant& key) {
  const QVariant v = db::scalar(Db(), QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(c.check, c.table, c.where), {key});
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble());
  return v.toString().trimmed();
}

}  // namespace

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Other)

class TestOtherDesk : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car = -1;

  // The record of the store as another form would have added it; its key.
  QVariant addRecord(Store s) {
    switch (s) {
      case Store::Card:
        return db::insertReturningKey(Db(),
                                      QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) "
                                                     "VALUES ('C001','2024-01-01 00:00:00','P01','U01',1000,0,'')"),
                                      {}, QStringLiteral("ID"));
      case Store::Income: {
        Income::Values v;
        v.carId = car;
        v.date = v.handled = QDate(2024, 3, 1);
        v.kind = QStringLiteral("31");
        v.cents = 10000;
        v.memo = QStringLiteral("半天");
        return Income::add(Db(), v);
      }
      case Store::Staff:
        if (!Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode,cPhone) VALUES ('7','王五','WW','1111')")))
          return {};
        return QStringLiteral("7");
      case Store::Vehicle: return car;
      case Store::Driver:
        if (!Fixture::addDriver(QStringLiteral("D07"), QStringLiteral("赵六"))) return {};
        return QStringLiteral("D07");
    }
    return {};
  }

  // This desk's change (a new remark, or a new name), saved with the values
  // it loaded: the message shown, empty when saved.
  QString change(Store s, const QVariant& key, const QVariantMap& loaded) {
    switch (s) {
      case Store::Card: {
        Cards::Values v;
        v.number = QStringLiteral("C001");
        v.date = QStringLiteral("2024-01-01");
        v.handler = QStringLiteral("P01");
        v.station = QStringLiteral("U01");
        v.balance = QStringLiteral("1000");
        v.loadedBalance = QStringLiteral("1000.00");
        v.remark = QStringLiteral("甲的备注");
        v.loaded = loaded;
        QString refusal;
        return Cards::save(Db(), key.toString(), v, &refusal) > 0 ? QString() : refusal;
      }
      case Store::Income: {
        Income::Values v;
        v.carId = car;
        v.date = v.handled = QDate(2024, 3, 1);
        v.kind = QStringLiteral("31");
        v.cents = 10000;
        v.memo = QStringLiteral("半天租车");
        v.loaded = loaded;
        QString refusal;
        return Income::edit(Db(), key.toLongLong(), v, nullptr, &refusal) ? QString() : refusal;
      }
      case Store::Staff: {
        const Master::MasterStore store(Organisation::staffSpec());
        Master::Record r{{QStringLiteral("cPCode"), QStringLiteral("7")},
                         {QStringLiteral("cPName"), QStringLiteral("王五一")},
                         {QStringLiteral("cPhone"), QStringLiteral("1111")}};
        const Master::SaveResult o = store.save(Db(), Master::Mode::Edit, r, loaded);
        return o.saved ? QString() : o.message;
      }
      case Store::Vehicle: {
        QVariantMap v = Archives::Vehicles::loaded(Db(), key.toString());
        v.insert(QStringLiteral("cCode"), QStringLiteral("京A001"));
        v.insert(QStringLiteral("cStatus"), QStringLiteral("01"));
        v.insert(QStringLiteral("cDescription"), QStringLiteral("甲的说明"));
        const Archives::SaveResult o =
            Archives::Vehicles::save(Db(), false, key.toString(), v, QStringLiteral("京A001"), loaded);
        return o.saved ? QString() : o.message;
      }
      case Store::Driver: {
        QVariantMap v = Archives::Drivers::loaded(Db(), key.toString());
        v.insert(QStringLiteral("cCode"), QStringLiteral("D07"));
        v.insert(QStringLiteral("cName"), QStringLiteral("赵六"));
        v.insert(QStringLiteral("cPhone"), QStringLiteral("1111"));
        v.insert(QStringLiteral("cAddress"), QStringLiteral("甲的地址"));
        const Archives::SaveResult o = Archives::Drivers::save(Db(), false, v, QStringLiteral("赵六"), true, loaded);
        return o.saved ? QString() : o.message;
      }
    }
    return QStringLiteral("?");
  }

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("31"), QStringLiteral("运费")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // Stored and loaded values compared exactly: NULL only equals NULL,
  // amounts to the cent, dates by value, texts as they are.
  void sameValue_data() {
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("same");
    QTest::newRow("NULL, NULL") << QVariant() << QVariant() << true;
    QTest::newRow("NULL, empty text") << QVariant() << QVariant(QString()) << false;
    QTest::newRow("empty text, NULL") << QVariant(QStringLiteral("")) << QVariant() << false;
    QTest::newRow("100, 100.00") << QVariant(qlonglong(100)) << QVariant(100.0) << true;
    QTest::newRow("100.00, 100.01") << QVariant(100.0) << QVariant(100.01) << false;
    QTest::newRow("13 digits to the cent") << QVariant(9999999999999.99) << QVariant(9999999999999.98) << false;
    QTest::newRow("number, its text") << QVariant(80.0) << QVariant(QStringLiteral("80.00")) << true;
    QTest::newRow("13 digits, text and number")
        << QVariant(QStringLiteral("9999999999999.99")) << QVariant(9999999999999.99) << true;
    // A third decimal rounds half away from zero, as a typed amount does;
    // through a double 1.005 and 0.285 fall below the half.
    QTest::newRow("1.005, 1.01") << QVariant(QStringLiteral("1.005")) << QVariant(1.01) << true;
    QTest::newRow("0.285, 0.29") << QVariant(QStringLiteral("0.285")) << QVariant(0.29) << true;
    QTest::newRow("-0.145, -0.15") << QVariant(QStringLiteral("-0.145")) << QVariant(-0.15) << true;
    QTest::newRow("0, NULL") << QVariant(0.0) << QVariant() << false;
    QTest::newRow("text, other case") << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("ABC")) << false;
    QTest::newRow("text, trailing space") << QVariant(QStringLiteral("半天")) << QVariant(QStringLiteral("半天 ")) << false;
    QTest::newRow("date, its text") << QVariant(QDate(2024, 3, 1)) << QVariant(QStringLiteral("2024-03-01 00:00:00"))
                                    << true;
    QTest::newRow("date, another day") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))
                                       << QVariant(QDateTime(QDate(2024, 3, 2), QTime(0, 0))) << false;
  }
  void sameValue() {
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, stored);
    QFETCH(bool, same);
    QCOMPARE(db::loaded::same(loaded, stored), same);
  }

  // Each store's change with the values its form loaded: refused when another
  // desk changed the record (also when it commits while this desk waits on
  // the row) or deleted it; nothing written, the other desk's value kept.
  void staleChangeRefused_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<Other>("other");
    const QList<QPair<const char*, Store>> stores{{"fuel card", Store::Card},
                                                  {"income", Store::Income},
                                                  {"staff", Store::Staff},
                                                  {"vehicle archive", Store::Vehicle},
                                                  {"driver archive", Store::Driver}};
    for (const auto& [name, s] : stores) {
      QTest::addRow("%s: unchanged", name) << s << Other::None;
      QTest::addRow("%s: changed", name) << s << Other::Changed;
      QTest::addRow("%s: changed while this desk waits", name) << s << Other::Held;
      QTest::addRow("%s: deleted", name) << s << Other::Deleted;
    }
  }
  void staleChangeRefused() {
    QFETCH(Store, store);
    QFETCH(Other, other);
    const Case c = caseOf(store);
    const QVariant key = addRecord(store);
    QVERIFY(key.isValid() && key.toString() != QLatin1String("-1"));
    bool found = false;
    const QVariantMap loaded = db::loaded::read(Db(), c.table, {c.where, {key}}, c.columns, &found);
    QVERIFY(found);
    QCOMPARE(loaded.size(), c.columns.size());

    std::unique_ptr<TwoDesks::HeldChange> hold;
    if (other == Other::Changed || other == Other::Deleted) {
      TwoDesks::Desk b(m_db.params());
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      const QString sql = other == Other::Changed
                              ? c.change
                              : QStringLiteral("DELETE FROM %1 WHERE %2").arg(c.table, c.where);
      QVERIFY(db::exec(b.db(), sql, {key}));
    } else if (other == Other::Held) {
      hold = std::make_unique<TwoDesks::HeldChange>(m_db.params(),
                                                    [&](const QSqlDatabase& d) { return db::exec(d, c.change, {key}); });
      QVERIFY2(hold->start(), qPrintable(hold->error()));
    }
    const QString message = change(store, key, loaded);
    if (hold) QVERIFY2(hold->finish(), qPrintable(hold->error()));

    switch (other) {
      case Other::None:
        QCOMPARE(message, QString());
        QCOMPARE(stored(c, key), c.mine);
        break;
      case Other::Changed:
      case Other::Held:
        QCOMPARE(message, db::loaded::changedText());
        QCOMPARE(stored(c, key), c.otherValue);
        break;
      case Other::Deleted:
        // The master-data and archive forms keep their own words for a
        // record deleted before its change was saved.
        QCOMPARE(message, store == Store::Card || store == Store::Income ? db::loaded::deletedText()
                                                                         : QStringLiteral("对不起,待编辑的数据不存在!"));
        QVERIFY(!db::hasRow(Db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(c.table, c.where), {key}));
        break;
    }
  }

  // A vehicle delete and another desk's dispatch of it at the same moment:
  // the dispatch committed first refuses the delete (its in-use check runs
  // under the vehicle's lock, after the dispatch); the delete committed first
  // refuses the dispatch (it reads the vehicle with its lock and finds it
  // gone). Never a trip of a deleted vehicle; the same for a repair, a fee
  // and an income record (every add of a daily record and of income reads
  // the vehicle so).
  void deleteRacesFirstUse_data() {
    QTest::addColumn<QString>("use");
    QTest::addColumn<bool>("useFirst");
    // Income records are no use that keeps a vehicle (the delete does not
    // test them), but none is added for a vehicle already deleted.
    for (const char* use : {"dispatch", "repair", "fee", "income"}) {
      if (QLatin1String(use) != QLatin1String("income"))
        QTest::addRow("%s committed first", use) << QString::fromLatin1(use) << true;
      QTest::addRow("delete committed first, %s", use) << QString::fromLatin1(use) << false;
    }
  }
  void deleteRacesFirstUse() {
    QFETCH(QString, use);
    QFETCH(bool, useFirst);
    // Another desk's use of the vehicle; the message, empty when it was saved.
    auto useOn = [&](const QSqlDatabase& d) -> QString {
      if (use == QLatin1String("income")) {
        Income::Values v;
        v.carId = car;
        v.date = v.handled = QDate(2024, 3, 1);
        v.kind = QStringLiteral("31");
        v.cents = 10000;
        bool gone = false;
        if (Income::add(d, v, &gone) >= 0) return {};
        return gone ? Daily::vehicleGone() : QStringLiteral("failed");
      }
      Daily::Outcome o;
      if (use == QLatin1String("dispatch"))
        o = Daily::Store(DailySpecs::dispatch()).add(d, DailyRecords::trip(car, QDate(2024, 3, 5), 1200));
      else if (use == QLatin1String("repair"))
        o = Daily::Store(DailySpecs::repairs()).add(d, DailyRecords::repair(car, QDate(2024, 3, 5)));
      else {
        Daily::Record r;
        r.carId = car;
        r.date = QDate(2024, 3, 5);
        r.cents = 30000;
        r.kind = QStringLiteral("31");
        r.handlerName = QStringLiteral("张三");
        r.values = {{QStringLiteral("cFB"), QStringLiteral("31")}, {QStringLiteral("dMoney"), 300.0},
                    {QStringLiteral("cHandler"), QStringLiteral("张三")}, {QStringLiteral("cDWBH"), QString()},
                    {QStringLiteral("cJFFS"), QStringLiteral("一次付")}, {QStringLiteral("iJFZQ"), 0},
                    {QStringLiteral("cMemo"), QString()}};
        o = Daily::Store(DailySpecs::fees()).add(d, r);
      }
      return o.ok ? QString() : o.message;
    };
    const QString failure = QStringLiteral("删除车牌号失败!");
    const QString inUse = Archives::Vehicles::checkInUse(Db(), QString::number(car));
    QCOMPARE(inUse, QStringLiteral("正常"));  // the question is asked
    const QStringList tables{QStringLiteral("tCSCB"), QStringLiteral("tWXB"), QStringLiteral("tGFB"),
                             QStringLiteral("tInMoney")};
    auto uses = [&] {
      int n = 0;
      for (const QString& t : tables)
        n += db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iCarID=?").arg(t), {car}).toInt();
      return n;
    };
    auto vehicles = [&] { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCar WHERE AutoID=?"), {car}).toInt(); };
    if (useFirst) {
      // The other desk's use holds the vehicle while this desk's delete waits.
      QString used = QStringLiteral("not run");
      TwoDesks::HeldChange other(m_db.params(), [&](const QSqlDatabase& d) {
        used = useOn(d);
        return used.isEmpty();
      });
      QVERIFY2(other.start(), qPrintable(used + other.error()));
      const QString refused = Archives::Vehicles::remove(Db(), QString::number(car), failure);
      QVERIFY2(other.finish(), qPrintable(other.error()));
      QVERIFY2(refused.startsWith(QStringLiteral("该数据在 ")) && refused.endsWith(QStringLiteral("表中已被使用,不能删除!")),
               qPrintable(refused));
      QCOMPARE(vehicles(), 1);
      QCOMPARE(uses(), 1);
    } else {
      // This desk's delete holds the vehicle while the other desk's use waits.
      QString used = QStringLiteral("not run");
      auto hold = std::make_unique<db::Transaction>(Db());
      QVERIFY(hold->ok());
      QCOMPARE(Archives::Vehicles::remove(Db(), QString::number(car), failure), QString());
      std::atomic<bool> waiting{false};
      const db::Params params = m_db.params();
      std::unique_ptr<QThread> desk(QThread::create([&] {
        db::ScopedConnection c(params);
        if (!c.isOpen()) return;
        waiting = true;
        used = useOn(c.db());
      }));
      desk->start();
      // Until the other desk waits for this one's transaction (bounded).
      for (int i = 0; i < 300 && !waiting; ++i) QThread::msleep(10);
      QThread::msleep(300);
      QVERIFY(hold->commit());
      hold.reset();
      QVERIFY(desk->wait(30000));
      QCOMPARE(used, Daily::vehicleGone());
      QCOMPARE(vehicles(), 0);
      QCOMPARE(uses(), 0);
    }
  }

  // A staff member deleted by one desk while another saves a change of him:
  // one of them is refused; never the change saved onto a deleted record, and
  // the delete checks use and deletes in one transaction.
  void masterDeleteChecksUnderLock() {
    const Master::MasterStore staff(Organisation::staffSpec());
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('8','钱七','QQ')")));
    QCOMPARE(staff.checkInUse(Db(), QStringLiteral("8")), QStringLiteral("正常"));
    // Another desk records a repair handled by him while this desk's question is shown.
    TwoDesks::Desk b(m_db.params());
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    Daily::Record r = DailyRecords::repair(car, QDate(2024, 3, 5));
    for (auto& v : r.values)
      if (v.first == QLatin1String("cHandler")) v.second = QStringLiteral("钱七");
    const Daily::Outcome o = Daily::Store(DailySpecs::repairs()).add(b.db(), r);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString refused = staff.remove(Db(), QStringLiteral("8"));
    QCOMPARE(refused, QStringLiteral("该数据在 tWXB 表中已被使用,不能删除!"));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tPerson WHERE cPCode='8'")));
    // Deleted by the other desk meanwhile: said so.
    QVERIFY(db::exec(b.db(), QStringLiteral("DELETE FROM tPerson WHERE cPCode='8'")));
    QCOMPARE(staff.remove(Db(), QStringLiteral("8")), db::loaded::deletedText());
  }
};

QTEST_MAIN(TestOtherDesk)
#include "tst_otherdesk_db.moc"
