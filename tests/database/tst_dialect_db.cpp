// The dialect's expressions on the engine under test give the same answers
// on both engines.
#include <QSqlQuery>
#include <QTest>

#include "database/dialect.h"
#include "database/sql.h"
#include "testdb.h"

class TestDialectDb : public QObject {
  Q_OBJECT
  TestDb t;

 private slots:
  void init() { QVERIFY(t.setUp()); }
  void cleanup() { t.tearDown(); }

  // Codes made of digits only count as numbers (new driver codes follow the
  // greatest); anything else counts as none, whatever the engine's casts do.
  void digitsAsNumberTakesDigitsOnly() {
    const struct {
      const char* code;
      qint64 value;  // -1: not a number
    } cases[] = {
        {"123", 123}, {"007", 7}, {"0", 0}, {"123456789012345678", 123456789012345678LL},
        {"1234567890123456789", -1}, {"12abc", -1}, {" 12", -1}, {"12 ", -1}, {"-5", -1}, {"+5", -1},
        {"1.5", -1}, {"1e3", -1}, {"", -1}, {"abc", -1}, {"１２", -1}, {"٣", -1},
    };
    const QString expr = db::Dialect::of(Db()).digitsAsNumber(QStringLiteral("cCode"));
    int row = 0;
    for (const auto& c : cases) {
      const QString name = QStringLiteral("code %1").arg(++row);
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('05',?,?)"),
                       {QString::fromUtf8(c.code), name}));
      bool ok = false;
      const QVariant v = db::scalar(Db(), QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM tBase WHERE cName=?"),
                                    {name}, &ok);
      QVERIFY2(ok, c.code);
      QCOMPARE(v.isNull() ? -1 : v.toLongLong(), c.value);
    }
    bool ok = false;
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT MAX(") + expr + QStringLiteral(") FROM tBase WHERE cCCode='05'"),
                        {}, &ok)
                 .toLongLong(),
             123456789012345678LL);
    QVERIFY(ok);
  }

  // The list's fast path reads through SQLite's own handle; a server's
  // connection has none. A query's driver gives the same handle.
  void embeddedHandleOnlyOnTheEmbeddedEngine() {
    const db::Dialect& dialect = db::Dialect::of(Db());
    QCOMPARE(dialect.embeddedHandle(Db()) != nullptr, !dialect.hasServer());
    QSqlQuery q(Db());
    QCOMPARE(db::Dialect::of(q.driver()).embeddedHandle(q.driver()), dialect.embeddedHandle(Db()));
    QVERIFY(!dialect.embeddedHandle(static_cast<const QSqlDriver*>(nullptr)));
  }
};

QTEST_GUILESS_MAIN(TestDialectDb)
#include "tst_dialect_db.moc"
