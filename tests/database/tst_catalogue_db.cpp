// The database's views and the stored routines the forms call by name: each
// view is a view of the versioned schema, exists on the engine under any
// spelling of its name and has the columns its readers count on; each
// routine is in the registry; an unknown name fails like a statement.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "database/procedures.h"
#include "database/schema.h"
#include "database/sql.h"
#include "testdb.h"

using Positions = QList<QPair<int, QString>>;

class TestCatalogue : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(db_.setUp()); }
  void cleanup() { db_.tearDown(); }

  // Every view the forms read, with its column count (0: the count is the
  // view's own choice) and the columns read at fixed positions (1-based).
  void views_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("columns");
    QTest::addColumn<Positions>("at");
    using P = Positions;
    QTest::newRow("vBYB") << "vBYB" << 13 << P{{1, "AutoID"}, {6, "dMoney"}, {13, "cCode"}};
    QTest::newRow("vGFB") << "vGFB" << 13 << P{{1, "AutoID"}, {5, "dMoney"}, {13, "cCode"}};
    QTest::newRow("vWZB") << "vWZB" << 12 << P{{1, "AutoID"}, {6, "iKF"}, {7, "dMoney"}, {12, "cCode"}};
    QTest::newRow("vNJB") << "vNJB" << 11 << P{{1, "AutoID"}, {5, "dMoney"}, {11, "cCode"}};
    QTest::newRow("vBXB") << "vBXB" << 14 << P{{1, "AutoID"}, {8, "dMoney"}, {14, "cCode"}};
    QTest::newRow("vJYB") << "vJYB" << 22 << P{{1, "AutoID"}, {5, "dQuantity"}, {7, "dMoney"}, {22, "cCode"}};
    QTest::newRow("vCSCB") << "vCSCB" << 21 << P{{1, "AutoID"}, {3, "dtCCDate"}, {16, "dXSLC"}, {18, "cCode"}, {21, "cDCodeName"}};
    QTest::newRow("vWXB") << "vWXB" << 16 << P{{1, "AutoID"}, {12, "dMoney"}, {16, "cCode"}};
    QTest::newRow("vrptCSCB") << "vrptCSCB" << 0 << P{};
    QTest::newRow("vPerson") << "vPerson" << 11 << P{{1, "cPCode"}, {11, "cName"}};
    QTest::newRow("vDriver") << "vDriver" << 20 << P{{1, "cCode"}, {20, "cDepName"}};
    QTest::newRow("vNSB") << "vNSB" << 6 << P{{1, "AutoID"}, {6, "cName"}};
    QTest::newRow("VrptCar") << "VrptCar" << 29 << P{{1, "AutoID"}, {2, "cCode"}, {29, "cStatusName"}};
    QTest::newRow("vrptDriver") << "vrptDriver" << 24 << P{{1, "cCode"}, {22, "iKF"}};
    QTest::newRow("vFB") << "vFB" << 3 << P{{1, "cCode"}, {2, "cName"}, {3, "iOrder"}};
    QTest::newRow("vrptNSB") << "vrptNSB" << 0 << P{};
    QTest::newRow("vBYLCDQ") << "vBYLCDQ" << 0 << P{};
    QTest::newRow("vrptBYTX") << "vrptBYTX" << 0 << P{};
  }
  void views() {
    QFETCH(QString, view);
    QFETCH(int, columns);
    QFETCH(Positions, at);
    bool declared = false;
    for (const auto& v : db::schema::views()) declared = declared || v.name.compare(view, Qt::CaseInsensitive) == 0;
    QVERIFY2(declared, qPrintable(view + QStringLiteral(" is not a view of the schema")));
    // Names compare without regard to case.
    for (const QString& name : {view, view.toUpper(), view.toLower()}) {
      QSqlQuery q(Db());
      QVERIFY2(db::run(q, QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" WHERE 1=0")), qPrintable(name));
      const QSqlRecord r = q.record();
      if (columns > 0) QCOMPARE(r.count(), columns);
      for (const auto& [pos, field] : at)
        QVERIFY2(r.fieldName(pos - 1).compare(field, Qt::CaseInsensitive) == 0,
                 qPrintable(QStringLiteral("%1 column %2: %3").arg(name).arg(pos).arg(r.fieldName(pos - 1))));
    }
  }

  void procedures_data() {
    QTest::addColumn<QString>("name");
    for (const char* p : {"prCardAddCha", "prCardCZAddCha", "prCarCZDel", "prSavetoDriver", "prSavetoCar",
                          "prDataClear", "sp_FYTJwithoutTotal", "sp_FYTJ", "prCarMonth", "prdepttj"})
      QTest::newRow(p) << QString::fromLatin1(p);
  }
  void procedures() {
    QFETCH(QString, name);
    QVERIFY2(db::procedures::exists(name), qPrintable(name));
    QVERIFY(db::procedures::exists(name.toUpper()));
    // Called with no parameters, each refuses as a failing statement does.
    db::ProcResult r;
    QString error;
    QVERIFY(!db::procedures::call(Db(), name, {}, &r, &error));
    QVERIFY(!error.isEmpty());
  }

  void unknownRoutineFails() {
    QString error;
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prNoSuchRoutine"), {}, nullptr, &error));
    QVERIFY(error.contains(QStringLiteral("prNoSuchRoutine")));
  }

 private:
  TestDb db_;
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue_db.moc"
