// Another desk's work is never put back or cut loose without a word, on both
// engines with two connections: a change whose record another desk changed
// or deleted since it was loaded is refused by every store that changes
// records (fuel cards, income, master data, the archives), and an archive or
// master-data delete and another desk's first use of the record never both
// succeed. The daily record forms have their own table (tst_dailyforms_db).
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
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
#include "masterdata/dictionarystore.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "masterdata/organisationstore.h"
#include "operations/dailyspecs.h"
#include "operations/incomestore.h"
#include "operations/tripstore.h"
#include "platform/clock.h"
#include "recordforms.h"
#include "testdb.h"
#include "twodesks.h"
#include "widgets/dialogs.h"
#include "widgets/listmodel.h"
#include "widgets/masterstore.h"
#include "widgets/vehiclelistpanel.h"

namespace {

enum class Store { Card, Income, Staff, Vehicle, Driver, Review };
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
    case Store::Review:
      return {QStringLiteral("tNSB"), QStringLiteral("AutoID=?"), Archives::Drivers::reviewColumns(),
              QStringLiteral("UPDATE tNSB SET cMemo='乙的备注' WHERE AutoID=?"), QStringLiteral("cMemo"),
              QStringLiteral("乙的备注"), QStringLiteral("甲的备注")};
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

namespace {

// A record naming a staff member or a dictionary item, and the delete of
// what it names.
struct Naming {
  QString kind;      // maintenance, fee, violation, inspection, insurance, refuelling, dispatch, repair,
                     // pickup (a repair's pick-up), review (a driver's licence review), vehicle, driver
                     // (a new vehicle or driver archive record)
  QString column;    // the column naming it
  QString category;  // the dictionary item's category; empty: a staff member (or a driver: reviews, vehicles)
  bool picked = true;  // the staff member picked from the list (false: his name typed by hand)
  bool edit = false;   // a change of a stored record to name it (else a new record)
};

Daily::Spec specOf(const QString& kind) {
  if (kind == QLatin1String("maintenance")) return DailySpecs::maintenance();
  if (kind == QLatin1String("fee")) return DailySpecs::fees();
  if (kind == QLatin1String("violation")) return DailySpecs::violations();
  if (kind == QLatin1String("inspection")) return DailySpecs::inspections();
  if (kind == QLatin1String("insurance")) return DailySpecs::insurance();
  if (kind == QLatin1String("refuelling")) return DailySpecs::refuelling();
  if (kind == QLatin1String("dispatch")) return DailySpecs::dispatch();
  return DailySpecs::repairs();
}

}  // namespace

Q_DECLARE_METATYPE(Naming)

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
      case Store::Review:
        return db::insertReturningKey(Db(),
                                      QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate,cMemo) "
                                                     "VALUES ('D01','2024-03-01 00:00:00','2025-02-28 00:00:00','')"),
                                      {}, QStringLiteral("AutoID"));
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
      case Store::Review: {
        Archives::Drivers::Review r;
        r.driver = QStringLiteral("D01");
        r.reviewed = QDate(2024, 3, 1);
        r.validTo = QDate(2025, 2, 28);
        r.memo = QStringLiteral("甲的备注");
        const Archives::SaveResult o = Archives::Drivers::saveReview(Db(), key.toString(), r, loaded);
        return o.saved ? QString() : o.message;
      }
    }
    return QStringLiteral("?");
  }

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    Dlg::clearShown();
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
                                                  {"driver archive", Store::Driver},
                                                  {"licence review", Store::Review}};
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
      QVERIFY(TwoDesks::behindHeld(m_db.params(), hold, [&](const QSqlDatabase& d) { used = useOn(d); }));
      QCOMPARE(used, Daily::vehicleGone());
      QCOMPARE(vehicles(), 0);
      QCOMPARE(uses(), 0);
    }
  }

  // A staff member or a dictionary item deleted by one desk while another
  // desk saves a record naming it (a picked handler or vehicle user; a
  // maintenance, violation, insurance, fee or repair kind, a fuel grade, a
  // dispatch reason), and a driver deleted while a licence review of him is
  // added: the use committed first refuses the delete (its in-use check runs
  // under the item's lock, after the use); the delete committed first
  // refuses the use with the box's own words. A handler typed by hand names
  // no one and is saved as typed.
  void deleteRacesNamedUse_data() {
    QTest::addColumn<Naming>("naming");
    QTest::addColumn<bool>("useFirst");
    const QList<QPair<const char*, Naming>> rows{
        {"maintenance handler", {QStringLiteral("maintenance"), QStringLiteral("cHandler"), {}}},
        {"fee handler", {QStringLiteral("fee"), QStringLiteral("cHandler"), {}}},
        {"inspection handler", {QStringLiteral("inspection"), QStringLiteral("cHandler"), {}}},
        {"insurance handler", {QStringLiteral("insurance"), QStringLiteral("cHandler"), {}}},
        {"refuelling handler", {QStringLiteral("refuelling"), QStringLiteral("cHandler"), {}}},
        {"repair handler", {QStringLiteral("repair"), QStringLiteral("cHandler"), {}}},
        {"dispatch vehicle user", {QStringLiteral("dispatch"), QStringLiteral("cYCR"), {}}},
        {"maintenance handler changed", {QStringLiteral("maintenance"), QStringLiteral("cHandler"), {}, true, true}},
        {"maintenance kind", {QStringLiteral("maintenance"), QStringLiteral("cLB"), QStringLiteral("10")}},
        {"fee kind", {QStringLiteral("fee"), QStringLiteral("cFB"), QStringLiteral("13")}},
        {"violation kind", {QStringLiteral("violation"), QStringLiteral("cLB"), QStringLiteral("11")}},
        {"insurance kind", {QStringLiteral("insurance"), QStringLiteral("cLB"), QStringLiteral("12")}},
        {"fuel grade", {QStringLiteral("refuelling"), QStringLiteral("cPZ"), QStringLiteral("08")}},
        {"dispatch reason", {QStringLiteral("dispatch"), QStringLiteral("cCCYY"), QStringLiteral("17")}},
        {"maintenance kind changed", {QStringLiteral("maintenance"), QStringLiteral("cLB"), QStringLiteral("10"), true, true}},
        {"repair kind at pick-up", {QStringLiteral("pickup"), QStringLiteral("cWXLB"), QStringLiteral("09")}},
        {"licence review's driver", {QStringLiteral("review"), QStringLiteral("cCode"), {}}},
        {"vehicle archive's driver", {QStringLiteral("vehicle"), QStringLiteral("cDriverCode"), {}}},
        {"vehicle archive's make", {QStringLiteral("vehicle"), QStringLiteral("cPPM"), QStringLiteral("05")}},
        {"vehicle archive's department", {QStringLiteral("vehicle"), QStringLiteral("cDepCode"), QStringLiteral("01")}},
        {"driver archive's nation", {QStringLiteral("driver"), QStringLiteral("cMZ"), QStringLiteral("03")}},
        {"staff member's department", {QStringLiteral("staff"), QStringLiteral("cDCode"), QStringLiteral("01")}},
    };
    for (const auto& [name, n] : rows) {
      QTest::addRow("%s, used first", name) << n << true;
      QTest::addRow("%s, deleted first", name) << n << false;
    }
    const Naming typed{QStringLiteral("maintenance"), QStringLiteral("cHandler"), {}, false};
    QTest::addRow("maintenance handler typed by hand, deleted first") << typed << false;
  }
  void deleteRacesNamedUse() {
    QFETCH(Naming, naming);
    QFETCH(bool, useFirst);
    const bool person = naming.kind == QLatin1String("staff");
    const bool archive = naming.kind == QLatin1String("vehicle") || naming.kind == QLatin1String("driver") || person;
    const bool review = naming.kind == QLatin1String("review");
    // A driver named (by a review or a vehicle), a staff member, or a dictionary item.
    const bool driver = naming.category.isEmpty() && (review || archive);
    const bool staff = naming.category.isEmpty() && !driver;
    const QString code = staff ? QStringLiteral("8") : driver ? QStringLiteral("D08") : QStringLiteral("91");
    if (staff)
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('8','钱七','QQ')")));
    else if (driver)
      QVERIFY(Fixture::addDriver(code, QStringLiteral("孙八")));
    else
      QVERIFY(Fixture::addBase(naming.category, code, QStringLiteral("乙类")));
    // The store of what is named and its delete.
    const Dictionary::Category* category = nullptr;
    for (const Dictionary::Category& c : Dictionary::categories())
      if (c.category == naming.category) category = &c;
    const Master::MasterStore master(staff                                   ? Organisation::staffSpec()
                                     : naming.category == QLatin1String("01") ? Organisation::departmentSpec()
                                     : Dictionary::spec(category ? *category : Dictionary::categories().first()));
    auto remove = [&] {
      return driver ? Archives::Drivers::remove(Db(), code, QStringLiteral("删除驾驶员失败!")) : master.remove(Db(), code);
    };
    const QString gone = [&] {
      if (staff) return QStringLiteral("对不起，您输入的职员信息不存在!");
      if (driver) return QStringLiteral("对不起，您输入的驾驶员信息不存在!");
      if (naming.kind == QLatin1String("pickup")) return QStringLiteral("对不起，您输入的维修类别不存在!");
      if (naming.column == QLatin1String("cPPM")) return QStringLiteral("对不起，您输入的车辆品牌不存在!");
      if (naming.column == QLatin1String("cDepCode") || naming.column == QLatin1String("cDCode")) return QStringLiteral("对不起，您输入的部门信息不存在!");
      if (naming.column == QLatin1String("cMZ")) return QStringLiteral("对不起，您输入的民族信息不存在!");
      for (const Daily::Reference& ref : specOf(naming.kind).references)
        if (ref.column == naming.column) return ref.gone;
      return QStringLiteral("?");
    }();
    QVERIFY(gone.endsWith(QStringLiteral("不存在!")));

    const Daily::Store store(specOf(naming.kind));
    const QString table = review                               ? QStringLiteral("tNSB")
                          : naming.kind == QLatin1String("vehicle") ? QStringLiteral("tCar")
                          : naming.kind == QLatin1String("driver")  ? QStringLiteral("tDriver")
                          : person                                  ? QStringLiteral("tPerson")
                                                                    : store.spec().table;
    // The record as its form hands it over, naming the item (or, for a
    // change, naming another one first: stored before the race).
    auto record = [&](bool naming_) {
      Daily::Record r = naming.kind == QLatin1String("dispatch") ? DailyRecords::trip(car, QDate(2024, 3, 5), 1200)
                        : naming.kind == QLatin1String("repair") || naming.kind == QLatin1String("pickup")
                            ? DailyRecords::repair(car, QDate(2024, 3, 5))
                            : Daily::Record{};
      r.carId = car;
      r.date = QDate(2024, 3, 5);
      auto set = [&](const QString& column, const QVariant& v) {
        for (auto& value : r.values)
          if (value.first == column) {
            value.second = v;
            return;
          }
        r.values.append({column, v});
      };
      if (naming.kind == QLatin1String("fee")) {
        r.kind = QStringLiteral("31");
        set(QStringLiteral("cFB"), r.kind);
      }
      if (naming.kind == QLatin1String("violation")) set(QStringLiteral("cDriver"), QStringLiteral("D01"));
      if (naming.kind != QLatin1String("dispatch") && naming.kind != QLatin1String("repair") &&
          naming.kind != QLatin1String("pickup") && naming.kind != QLatin1String("violation")) {
        r.cents = 30000;
        set(QStringLiteral("dMoney"), 300.0);
      }
      if (!naming_) {
        if (naming.column == QLatin1String("cHandler")) set(naming.column, QStringLiteral("张三"));
        if (naming.category == QLatin1String("10")) {
          set(naming.column, QStringLiteral("92"));
        }
        return r;
      }
      if (staff) {
        set(naming.column, QStringLiteral("钱七"));
        if (naming.column == QLatin1String("cHandler")) {
          r.handlerName = QStringLiteral("钱七");
          if (naming.picked) r.handlerKey = code;
        } else if (naming.picked) {
          r.picked.insert(naming.column, code);
        }
      } else if (naming.kind != QLatin1String("pickup")) {
        set(naming.column, code);
        if (naming.column == QLatin1String("cFB")) r.kind = code;
      }
      return r;
    };
    // A stored record the change (or the pick-up) is made on.
    qint64 key = -1;
    QVariantMap loaded;
    if (naming.edit || naming.kind == QLatin1String("pickup")) {
      if (naming.category == QLatin1String("10")) QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("92"), QStringLiteral("甲类")));
      const Daily::Record first = record(false);
      const Daily::Outcome o = store.add(Db(), first);
      QVERIFY2(o.ok, qPrintable(o.message));
      key = o.key;
      loaded = db::loaded::read(Db(), table, {QStringLiteral("AutoID=?"), {key}}, store.writtenColumns(first));
    }
    // Another desk's use of the item; the message, empty when it was saved.
    auto useOn = [&](const QSqlDatabase& d) -> QString {
      if (review) {
        Archives::Drivers::Review r;
        r.driver = code;
        r.reviewed = QDate(2024, 3, 1);
        r.validTo = QDate(2025, 2, 28);
        const Archives::SaveResult o = Archives::Drivers::saveReview(d, QString(), r);
        return o.saved ? QString() : o.message;
      }
      if (naming.kind == QLatin1String("vehicle")) {
        QVariantMap v;
        v.insert(QStringLiteral("cCode"), QStringLiteral("京E001"));
        v.insert(QStringLiteral("cStatus"), QStringLiteral("01"));
        v.insert(naming.column, code);
        const Archives::SaveResult o = Archives::Vehicles::save(d, true, QString(), v, QStringLiteral("京E001"));
        return o.saved ? QString() : o.message;
      }
      if (naming.kind == QLatin1String("driver")) {
        QVariantMap v;
        v.insert(QStringLiteral("cCode"), QStringLiteral("D09"));
        v.insert(QStringLiteral("cName"), QStringLiteral("周九"));
        v.insert(naming.column, code);
        const Archives::SaveResult o = Archives::Drivers::save(d, true, v, QStringLiteral("周九"));
        return o.saved ? QString() : o.message;
      }
      if (person) {
        Master::Record v;
        v.insert(QStringLiteral("cPCode"), QStringLiteral("9"));
        v.insert(QStringLiteral("cPName"), QStringLiteral("周九"));
        v.insert(naming.column, code);
        const Master::SaveResult o = Master::MasterStore(Organisation::staffSpec()).save(d, Master::Mode::Add, v);
        return o.saved ? QString() : o.message;
      }
      if (naming.kind == QLatin1String("pickup")) {
        Trips::Pickup p;
        p.date = p.sendDate = QDate(2024, 3, 6);
        p.category = code;
        p.cents = 50000;
        const Daily::Outcome o = Trips::recordPickup(d, key, car, true, p);
        return o.ok ? QString() : o.message;
      }
      Daily::Record r = record(true);
      r.loaded = loaded;
      const Daily::Outcome o = naming.edit ? store.edit(d, key, r) : store.add(d, r);
      return o.ok ? QString() : o.message;
    };
    // The records naming the item.
    auto uses = [&] {
      if (review) return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tNSB WHERE cCode=?"), {code}).toInt();
      if (archive)
        return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(table, naming.column), {code})
            .toInt();
      const QVariant named = staff ? QVariant(QStringLiteral("钱七")) : QVariant(code);
      return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(table, naming.column), {named})
          .toInt();
    };
    auto items = [&] {
      if (staff) return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tPerson WHERE cPCode=?"), {code}).toInt();
      if (driver) return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tDriver WHERE cCode=?"), {code}).toInt();
      return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode=? AND cCode=?"),
                        {naming.category, code})
          .toInt();
    };
    QCOMPARE(uses(), 0);

    if (useFirst) {
      // The other desk's use holds the item while this desk's delete waits.
      QString used = QStringLiteral("not run");
      TwoDesks::HeldChange other(m_db.params(), [&](const QSqlDatabase& d) {
        used = useOn(d);
        return used.isEmpty();
      });
      QVERIFY2(other.start(), qPrintable(used + other.error()));
      const QString refused = remove();
      QVERIFY2(other.finish(), qPrintable(other.error()));
      QVERIFY2(refused.startsWith(QStringLiteral("该数据在 ")) && refused.endsWith(QStringLiteral("表中已被使用,不能删除!")),
               qPrintable(refused));
      QCOMPARE(items(), 1);
      QCOMPARE(uses(), 1);
      return;
    }
    // This desk's delete holds the item while the other desk's use waits.
    QString used = QStringLiteral("not run");
    auto hold = std::make_unique<db::Transaction>(Db());
    QVERIFY(hold->ok());
    QCOMPARE(remove(), QString());
    QVERIFY(TwoDesks::behindHeld(m_db.params(), hold, [&](const QSqlDatabase& d) { used = useOn(d); }));
    QCOMPARE(items(), 0);
    if (!naming.picked) {
      // Typed by hand: saved as typed, as before.
      QCOMPARE(used, QString());
      QCOMPARE(uses(), 1);
      return;
    }
    QCOMPARE(used, gone);
    QCOMPARE(uses(), 0);
  }

  // An archive's change refused because another desk deleted the record
  // (or changed it) meanwhile, through the real form: the message, browsing
  // again, the list refilled so that a deleted record leaves it and the row
  // that took its place (the last one at the end) is current and shown; a
  // changed record stays current and is shown as stored.
  void archiveEditRefusedRefillsTheList_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("row");  // the row of the record edited
    for (const char* archive : {"vehicle", "driver"}) {
      QTest::addRow("%s deleted, a middle row", archive) << QString::fromLatin1(archive) << "delete" << 1;
      QTest::addRow("%s deleted, the last row", archive) << QString::fromLatin1(archive) << "delete" << 3;
      QTest::addRow("%s changed", archive) << QString::fromLatin1(archive) << "change" << 1;
    }
  }
  void archiveEditRefusedRefillsTheList() {
    QFETCH(QString, archive);
    QFETCH(QString, other);
    QFETCH(int, row);
    const bool vehicles = archive == QLatin1String("vehicle");
    // Four records in the list (the vehicle and the driver of init and three more).
    for (int i = 1; i <= 3; ++i) {
      if (vehicles)
        QVERIFY(Fixture::addCar(QStringLiteral("京D4000%1").arg(i)) > 0);
      else
        QVERIFY(Fixture::addDriver(QStringLiteral("D4%1").arg(i), QStringLiteral("司机%1").arg(i)));
    }
    std::unique_ptr<QDialog> form;
    VehicleListPanel* list = nullptr;
    if (vehicles) {
      auto f = std::make_unique<TfrmCar>(TestSession());
      f->FormShow();
      list = f->findChild<VehicleListPanel*>(QStringLiteral("CarPanel"));
      form = std::move(f);
    } else {
      auto f = std::make_unique<TfrmDriver>(TestSession());
      f->FormShow();
      list = f->findChild<VehicleListPanel*>(QStringLiteral("DriverPanel"));
      form = std::move(f);
    }
    QVERIFY(list);
    QCOMPARE(list->count(), 4);
    list->clickRow(row);
    const QString key = list->keyAt(row);
    const QString text = list->textAt(row);
    const char* shownBox = vehicles ? "rzedtCode" : "rzedtName";
    QCOMPARE(RecordForms::box(form.get(), shownBox), text);
    // The neighbour that takes its place when it is deleted.
    const QString next = row + 1 < list->count() ? list->keyAt(row + 1) : list->keyAt(row - 1);
    const QString nextText = row + 1 < list->count() ? list->textAt(row + 1) : list->textAt(row - 1);

    QVERIFY(RecordForms::click(form.get(), "ToolButton5"));  // 编辑
    const char* typedBox = vehicles ? "rzedtDescription" : "rzedtAddress";
    RecordForms::type(form.get(), typedBox, QStringLiteral("甲的说明"));
    {
      TwoDesks::Desk b(m_db.params());
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      const QString table = vehicles ? QStringLiteral("tCar") : QStringLiteral("tDriver");
      const QString where = vehicles ? QStringLiteral("AutoID=?") : QStringLiteral("cCode=?");
      const QVariant k = vehicles ? QVariant(key.toLongLong()) : QVariant(key);
      const QString column = vehicles ? QStringLiteral("cDescription") : QStringLiteral("cAddress");
      QVERIFY(db::exec(b.db(),
                       other == QLatin1String("delete")
                           ? QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where)
                           : QStringLiteral("UPDATE %1 SET %2='乙的说明' WHERE %3").arg(table, column, where),
                       {k}));
    }
    Dlg::clearShown();
    QVERIFY(RecordForms::click(form.get(), "ToolButton2"));  // 保存
    QCOMPARE(form->property("EditMode").toString(), QString());
    if (other == QLatin1String("delete")) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,待编辑的数据不存在!")});
      QCOMPARE(list->count(), 3);
      QCOMPARE(list->model()->rowOfKey(key), -1);
      QCOMPARE(list->currentKey(), next);
      QCOMPARE(RecordForms::box(form.get(), shownBox), nextText);
      QCOMPARE(form->property(vehicles ? "CurCarID" : "CurDriverCode").toString(), next);
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{db::loaded::changedText()});
      QCOMPARE(list->count(), 4);
      QCOMPARE(list->currentKey(), key);
      QCOMPARE(RecordForms::box(form.get(), shownBox), text);
      QCOMPARE(RecordForms::box(form.get(), typedBox), QStringLiteral("乙的说明"));
    }
  }

  // A licence review changed or deleted by another desk while this desk
  // edits it, through the driver form: refused with the driver archive's
  // texts, nothing written, browsing again with the stored reviews shown
  // (the changed review current, as stored).
  void reviewEditRefusedShowsTheStoredReviews_data() {
    QTest::addColumn<QString>("other");
    QTest::newRow("changed") << "change";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("unchanged") << "none";
  }
  void reviewEditRefusedShowsTheStoredReviews() {
    QFETCH(QString, other);
    for (const char* memo : {"第一次", "第二次"})
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate,cMemo) "
                                          "VALUES ('D01','2024-03-01 00:00:00','2025-02-28 00:00:00',?)"),
                           {QString::fromUtf8(memo)}));
    auto f = std::make_unique<TfrmDriver>(TestSession());
    f->FormShow();
    auto* list = f->findChild<VehicleListPanel*>(QStringLiteral("DriverPanel"));
    QVERIFY(list);
    list->clickRow(list->model()->rowOfKey(QStringLiteral("D01")));
    auto* pages = f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QVERIFY(pages);
    pages->setCurrentIndex(2);
    QCOMPARE(f->reviewModel()->rowCount(), 2);
    f->reviewClick(1);
    const QString key = f->reviewKey();
    QCOMPARE(f->reviewModel()->text(1, QStringLiteral("AutoID")), key);
    auto* memo = f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("第二次"));
    QVERIFY(RecordForms::click(f.get(), "ToolButton13"));  // review 编辑
    memo->setPlainText(QStringLiteral("甲的备注"));
    if (other != QLatin1String("none")) {
      TwoDesks::Desk b(m_db.params());
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      QVERIFY(db::exec(b.db(),
                       other == QLatin1String("delete") ? QStringLiteral("DELETE FROM tNSB WHERE AutoID=?")
                                                        : QStringLiteral("UPDATE tNSB SET cMemo='乙的备注' WHERE AutoID=?"),
                       {key.toLongLong()}));
    }
    Dlg::clearShown();
    QVERIFY(RecordForms::click(f.get(), "ToolButton16"));  // review 保存
    QCOMPARE(f->nsEditMode(), QString());
    const QVariant stored = db::scalar(Db(), QStringLiteral("SELECT cMemo FROM tNSB WHERE AutoID=?"), {key.toLongLong()});
    if (other == QLatin1String("none")) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
      QCOMPARE(stored.toString(), QStringLiteral("甲的备注"));
      return;
    }
    if (other == QLatin1String("delete")) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,待编辑的数据不存在!")});
      QVERIFY(!stored.isValid() || stored.isNull());
      QCOMPARE(f->reviewModel()->rowCount(), 1);
      QCOMPARE(memo->toPlainText(), QStringLiteral("第一次"));
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{db::loaded::changedText()});
    QCOMPARE(stored.toString(), QStringLiteral("乙的备注"));
    QCOMPARE(f->reviewKey(), key);
    QCOMPARE(memo->toPlainText(), QStringLiteral("乙的备注"));
    QVERIFY(memo->isReadOnly());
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
