// The row reader on the engine under test: every value read as the
// driver's own query reads it (integers, texts, NULLs) with values bound,
// on the engine's handle and with a result of another query still
// streaming on the connection; rows of the connection's own open
// transaction; a connection opened again; failures with their message.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "core/session.h"
#include "database/connection.h"
#include "database/rowreader.h"
#include "database/sql.h"
#include "testdb.h"

class TestRowReader : public QObject {
  Q_OBJECT
  TestDb t;

  // The rows of the statement as the reader gives them: per value "NULL",
  // or its text, and for the columns up to `integers` its integer too.
  static QStringList read(const QString& sql, const QVariantList& binds, QString* error = nullptr, int integers = 0) {
    db::RowReader r;
    QStringList out;
    if (!r.run(Db(), sql, binds, error)) return {QStringLiteral("failed")};
    while (r.next()) {
      QStringList row;
      for (int c = 0; c < r.columns(); ++c)
        row << (r.isNull(c) ? QStringLiteral("NULL")
                            : QString::fromUtf8(r.text(c)) +
                                  (c < integers ? QLatin1Char('#') + QString::number(r.integer(c)) : QString()));
      out << row.join(QLatin1Char(';'));
    }
    if (r.failed()) out << QStringLiteral("failed: ") + r.error();
    return out;
  }

 private slots:
  void init() { QVERIFY(t.setUp()); }
  void cleanup() { t.tearDown(); }

  void readsValuesAsTheDriver() {
    for (int i = 0; i < 300; ++i)
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode,cStatus,iDays) VALUES (?,?,?)"),
                       {QStringLiteral("粤B%1 ").arg(i, 4, 10, QLatin1Char('0')),
                        i % 7 ? QVariant(QStringLiteral("0%1").arg(1 + i % 4)) : QVariant(),
                        i % 5 ? QVariant(i * 1000003 - 150000000) : QVariant()}));
    const QString sql = QStringLiteral(
        "SELECT AutoID,iDays,AutoID*4000000000 AS big,cCode,cStatus FROM tCar WHERE AutoID>=? AND cCode LIKE ? "
        "ORDER BY AutoID");
    const QVariantList binds = {qlonglong(3), QStringLiteral("粤B%")};
    QSqlQuery q(Db());
    QVERIFY(db::run(q, sql, binds));
    QStringList expected;
    while (q.next()) {
      QStringList row;
      for (int c = 0; c < q.record().count(); ++c) {
        if (q.isNull(c)) {
          row << QStringLiteral("NULL");
          continue;
        }
        const QVariant v = q.value(c);
        row << v.toString() + (c < 3 ? QLatin1Char('#') + QString::number(v.toLongLong()) : QString());
      }
      expected << row.join(QLatin1Char(';'));
    }
    QCOMPARE(expected.size(), 298);
    QCOMPARE(read(sql, binds, nullptr, 3), expected);
    // With a result of another query still streaming on the connection.
    QSqlQuery pending(Db());
    QVERIFY(db::run(pending, QStringLiteral("SELECT AutoID FROM tCar ORDER BY AutoID")));
    QVERIFY(pending.next());
    QCOMPARE(read(sql, binds, nullptr, 3), expected);
  }

  // Each value's kind and its value as the driver's query (numbers at low
  // precision) gives it: whole numbers of both widths, amounts, dates with
  // and without a time, texts, NULLs; a kind's own reading (integer, real,
  // the date's text) equal to that value.
  void typedValuesAsTheDriver() {
    const QVariantList rows[] = {
        {QStringLiteral("粤B0001"), QStringLiteral("2024-02-29 00:00:00"), 1234.56, 30},
        {QStringLiteral("京A 2"), QStringLiteral("2024-03-01 23:59:58"), -0.01, QVariant()},
        {QVariant(), QVariant(), QVariant(), -7},
    };
    for (const QVariantList& r : rows)
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode,dtDate,dMoney,iDays) VALUES (?,?,?,?)"), r));
    const QString sql = QStringLiteral(
        "SELECT AutoID,iDays,AutoID*4000000000 AS big,dMoney,cCode,dtDate,COUNT(*) OVER () AS n FROM tCar "
        "ORDER BY AutoID");
    QSqlQuery q(Db());  // whole, not streamed: the reader's run would end a streamed result
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QVERIFY(db::runScrollable(q, sql));
    db::RowReader r;
    QVERIFY(r.run(Db(), sql));
    int seen = 0;
    while (q.next()) {
      QVERIFY(r.next());
      for (int c = 0; c < r.columns(); ++c) {
        const QString at = QStringLiteral("row %1 column %2").arg(seen).arg(c);
        const QVariant expected = q.value(c);
        const QVariant v = r.value(c);
        if (expected.isNull()) {
          QVERIFY2(r.held(c) == db::RowReader::Null && !v.isValid(), qPrintable(at));
          continue;
        }
        QVERIFY2(v.typeId() == expected.typeId(), qPrintable(at + QLatin1Char(' ') + v.typeName()));
        QVERIFY2(v == expected, qPrintable(at + QLatin1Char(' ') + v.toString() + " / " + expected.toString()));
        switch (r.held(c)) {
          case db::RowReader::Integer: QCOMPARE(r.integer(c), expected.toLongLong()); break;
          case db::RowReader::Real: QCOMPARE(r.real(c), expected.toDouble()); break;
          case db::RowReader::Text: QCOMPARE(QString::fromUtf8(r.text(c)), expected.toString()); break;
          case db::RowReader::DateText:
            QCOMPARE(QString::fromUtf8(r.text(c)), expected.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            break;
          default: QFAIL(qPrintable(at + QStringLiteral(": kind")));
        }
      }
      ++seen;
    }
    QVERIFY(!r.next());
    QCOMPARE(seen, 3);
  }

  // The reader reads on the connection's own session: what its open
  // transaction wrote and has not committed, and after a rollback not.
  void readsInTheConnectionsTransaction() {
    const QString sql = QStringLiteral("SELECT cCode FROM tCar ORDER BY AutoID");
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode) VALUES ('A1')")));
    {
      db::Transaction tr(Db());
      QVERIFY(tr.ok());
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode) VALUES ('A2')")));
      QCOMPARE(read(sql, {}), (QStringList{"A1", "A2"}));
      // A failing statement inside it fails with the engine's message.
      QString error;
      QCOMPARE(read(QStringLiteral("SELECT nosuch FROM tCar"), {}, &error), QStringList{"failed"});
      QVERIFY2(error.contains(QLatin1String("nosuch"), Qt::CaseInsensitive), qPrintable(error));
      tr.rollback();
    }
    QCOMPARE(read(sql, {}), QStringList{"A1"});
    // The connection opened again: the reader reads on the new one.
    TestSession().adoCon->close();
    QVERIFY(TestSession().adoCon->reopen());
    QCOMPARE(read(sql, {}), QStringList{"A1"});
  }

  // A reader kept for the next run runs its statement again on the server
  // without preparing it anew (PostgreSQL): one statement for any number of
  // runs and values, a new one for a new text, none once the reader goes;
  // after the connection was opened again it prepares it there.
  void keptReaderPreparesOnce() {
    if (!TestDb::usePg()) QSKIP("statements prepared on a server");
    for (const char* plate : {"A1", "A2", "B1"})
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode) VALUES (?)"), {QLatin1String(plate)}));
    const auto prepared = [] {
      return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'carrow_rows_%'"))
          .toInt();
    };
    const auto plates = [](db::RowReader& r, const QString& sql, const QVariantList& binds) {
      QStringList out;
      if (!r.run(Db(), sql, binds)) return QStringList{QStringLiteral("failed")};
      while (r.next()) out << QString::fromUtf8(r.text(0));
      return out;
    };
    const QString byPrefix = QStringLiteral("SELECT cCode FROM tCar WHERE cCode LIKE ? ORDER BY AutoID");
    {
      db::RowReader r;
      QCOMPARE(plates(r, byPrefix, {QStringLiteral("A%")}), (QStringList{"A1", "A2"}));
      QCOMPARE(plates(r, byPrefix, {QStringLiteral("B%")}), QStringList{"B1"});
      QCOMPARE(prepared(), 1);
      QCOMPARE(plates(r, QStringLiteral("SELECT cCode FROM tCar ORDER BY AutoID DESC"), {}),
               (QStringList{"B1", "A2", "A1"}));
      QCOMPARE(prepared(), 1);
      TestSession().adoCon->close();
      QVERIFY(TestSession().adoCon->reopen());
      QCOMPARE(prepared(), 0);
      QCOMPARE(plates(r, byPrefix, {QStringLiteral("A%")}), (QStringList{"A1", "A2"}));
      QCOMPARE(prepared(), 1);
    }
    QCOMPARE(prepared(), 0);
  }

  // Failures: no rows and the message, as db::run gives it.
  void failuresGiveTheirMessage() {
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode) VALUES ('A1')")));
    struct Case {
      QString sql;
      QVariantList binds;
    };
    const QList<Case> cases = {
        {QStringLiteral("SELECT nosuch FROM tCar"), {}},
        {QStringLiteral("SELECT cCode FROM tCar; DELETE FROM tCar"), {}},
        {QStringLiteral("SELECT cCode FROM tCar WHERE cCode=?"), {QStringLiteral("A") + QChar(0) + QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
      QString expected;
      QSqlQuery q(Db());
      QVERIFY(!db::run(q, c.sql, c.binds, &expected));
      QString error;
      QCOMPARE(read(c.sql, c.binds, &error), QStringList{"failed"});
      // The message's first and last lines (between them the driver quotes
      // the statement under the name it prepared it by).
      const auto ends = [](const QString& m) { return m.section(QLatin1Char('\n'), 0, 0) + m.section(QLatin1Char('\n'), -1); };
      QCOMPARE(ends(error), ends(expected));
    }
    QCOMPARE(read(QStringLiteral("SELECT cCode FROM tCar"), {}), QStringList{"A1"});
  }
};

QTEST_MAIN(TestRowReader)
#include "tst_rowreader_db.moc"
