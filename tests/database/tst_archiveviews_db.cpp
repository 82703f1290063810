// The views of the driver and vehicle archives on both engines: their
// columns in order and the names they join in.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "database/sql.h"
#include "fixtures.h"
#include "testdb.h"

namespace {
// Checks, on whichever engine TestDb sets up, that the driver, annual-check and vehicle views
// expose exactly the expected columns in their order, and that their name columns pick up the
// names joined in from base entries, units and drivers. columnsOf reads the column names from an
// empty result of SELECT * (WHERE 1=0 returns no rows but keeps the record layout) and lowers
// them, so the comparison ignores the case each engine reports. A failed query gives an empty
// list, which then fails the comparison. Each test runs on a database set up in init and torn down
// in cleanup.
QStringList columnsOf(const QString& view) {
  QSqlQuery q(Db());
  if (!db::run(q, QStringLiteral("SELECT * FROM ") + view + QStringLiteral(" WHERE 1=0"))) return {};
  QStringList out;
  for (int i = 0; i < q.record().count(); ++i) out << q.record().fieldName(i).toLower();
  return out;
}
// Splits a comma-separated literal into lower-case names, e.g. "AutoID,cCode" gives autoid and
// ccode; nothing is trimmed, so the lists must carry no spaces.
QStringList lower(const char* list) { return QString::fromLatin1(list).toLower().split(QLatin1Char(',')); }
}  // namespace

class TestArchiveViews : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() { QVERIFY(m_db.setUp()); }
  void cleanup() { m_db.tearDown(); }

  void columns_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("vDriver") << QStringLiteral("vDriver")
                             << lower("cCode,cName,cPYCode,cSex,cCardNo,dtBirthday,cMZ,cJG,cDepCode,cPhone,cEMail,cJZH,cLB,"
                                      "cFZJG,dtFZRQ,cAddress,cGZJL,cMZName,cJGName,cDepName");
    QTest::newRow("vNSB") << QStringLiteral("vNSB") << lower("AutoID,cCode,dtNSDate,dtYXDate,cMemo,cName");
    // The view is asked for as VrptCar here and as vrptCar in namesJoinedIn; both spellings must
    // reach the same view.
    QTest::newRow("vrptCar") << QStringLiteral("VrptCar")
                             << lower("AutoID,cCode,cDescription,cPPM,cCXM,cLBM,cDriverCode,dtDate,cUnitCode,dMoney,dInit,"
                                      "cDepCode,dBYJGLC,iDays,cPosition,cStatus,dHYL,cFDJ,cCJH,dZZ,iZW,cMemo,cPPName,"
                                      "cXHName,cLBName,cDriverName,cUnitName,cDepName,cStatusName");
  }
  void columns() {
    QFETCH(QString, view);
    QFETCH(QStringList, expected);
    QCOMPARE(columnsOf(view), expected);
  }

  void namesJoinedIn() {
    // Four base entries in different categories all share the code 0001, so the single code
    // written into cMZ, cJG, cDepCode and cPPM below must pick a different name through each join.
    QVERIFY(Fixture::addBase(QStringLiteral("03"), QStringLiteral("0001"), QStringLiteral("汉族")));
    QVERIFY(Fixture::addBase(QStringLiteral("04"), QStringLiteral("0001"), QStringLiteral("广东")));
    QVERIFY(Fixture::addBase(QStringLiteral("01"), QStringLiteral("0001"), QStringLiteral("车队")));
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("解放")));
    QVERIFY(Fixture::addUnit(QStringLiteral("0001"), QStringLiteral("车行"), QStringLiteral("CH"), QStringLiteral("02")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tDriver (cCode,cName,cMZ,cJG,cDepCode) VALUES ('1','张三','0001','0001','0001')")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tNSB (cCode,cMemo) VALUES ('1','x')")));
    const qint64 car = Fixture::addCar(QStringLiteral("粤B1"), QStringLiteral("03"));
    // No WHERE: every row of tCar gets these codes, the car just added among them.
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cPPM='0001',cDriverCode='1',cUnitCode='0001',cDepCode='0001'")));
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT cMZName,cJGName,cDepName FROM vDriver WHERE cCode='1'")));
    QVERIFY(q.next());
    // The names are concatenated, so one comparison checks all three joins and their order.
    QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), QStringLiteral("汉族广东车队"));
    QVERIFY(db::run(q, QStringLiteral("SELECT cName FROM vNSB WHERE cCode='1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
    // The id returned by addCar is bound as the only parameter, so exactly that car is read.
    QVERIFY(db::run(q, QStringLiteral("SELECT cPPName,cDriverName,cUnitName,cDepName,cStatusName FROM vrptCar WHERE AutoID=?"), {car}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + q.value(3).toString() +
                 q.value(4).toString(),
             QStringLiteral("解放张三车行车队维修"));
  }
};

QTEST_MAIN(TestArchiveViews)
#include "tst_archiveviews_db.moc"
