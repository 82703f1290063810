// The helpers the readers share when they run a statement through the
// engine's own interface: which values each set binds on SQLite's handle and
// how SQLite stores them, '?' placeholders numbered for libpq, the values as
// libpq takes them, and numbers read from their text.
#include <QDate>
#include <QDateTime>
#include <QTest>
#include <cmath>
#include <limits>

#include "database/enginestatement.h"

using db::engine::SqliteBinds;

// Registers the bind-set enum with QMetaType so that QTest::addColumn<SqliteBinds> and QFETCH can
// carry it in data rows.
Q_DECLARE_METATYPE(SqliteBinds)

namespace {

// An in-memory SQLite database, closed when it goes.
struct Memory {
  // sqlite3_open sets the handle except when it cannot allocate memory, so a null here means no
  // database was opened.
  sqlite3* h = nullptr;
  // Each ":memory:" connection gets its own private database, so every test row starts empty and
  // independent of the others.
  Memory() { sqlite3_open(":memory:", &h); }
  // Statements must be finalized before this runs, or sqlite3_close returns SQLITE_BUSY and leaves
  // the database open; the tests below finalize first.
  ~Memory() { sqlite3_close(h); }
};

}  // namespace

class TestEngineStatement : public QObject {
  Q_OBJECT

 private slots:
  // What SQLite holds for a bound value: its type and its literal, or
  // "refused" where the set leaves the value to the driver.
  void sqliteBinding_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<SqliteBinds>("set");
    QTest::addColumn<QString>("held");
    // Holds one expected result per bind set, so each value is written once here and turned into
    // three data rows by the loop below.
    const struct {
      const char* name;
      QVariant value;
      const char* driver;
      const char* numbers;
      const char* any;
    } rows[] = {
        {"invalid", QVariant(), "null NULL", "null NULL", "null NULL"},
        {"null text", QVariant(QMetaType(QMetaType::QString)), "null NULL", "null NULL", "null NULL"},
        {"int", QVariant(int(-7)), "integer -7", "integer -7", "integer -7"},
        {"long long", QVariant(qlonglong(1) << 40), "integer 1099511627776", "integer 1099511627776",
         "integer 1099511627776"},
        {"bool", QVariant(true), "integer 1", "integer 1", "integer 1"},
        {"unsigned", QVariant(uint(4000000000u)), "refused", "integer 4000000000", "integer 4000000000"},
        {"short", QVariant::fromValue(short(3)), "refused", "integer 3", "text '3'"},
        {"real", QVariant(2.5), "real 2.5", "real 2.5", "real 2.5"},
        {"text", QVariant(QStringLiteral("京A 车")), "text '京A 车'", "text '京A 车'", "text '京A 车'"},
        {"empty text", QVariant(QString(QLatin1String(""))), "text ''", "text ''", "text ''"},
        {"date", QVariant(QDate(2024, 1, 2)), "refused", "refused", "text '2024-01-02'"},
    };
    // A value such as "short" becomes three rows, "short, as the driver", "short, numbers" and
    // "short, any", expecting "refused", "integer 3" and "text '3'".
    for (const auto& r : rows) {
      QTest::addRow("%s, as the driver", r.name) << r.value << SqliteBinds::Driver << QString::fromUtf8(r.driver);
      QTest::addRow("%s, numbers", r.name) << r.value << SqliteBinds::Numbers << QString::fromUtf8(r.numbers);
      QTest::addRow("%s, any", r.name) << r.value << SqliteBinds::Any << QString::fromUtf8(r.any);
    }
  }
  void sqliteBinding() {
    QFETCH(QVariant, value);
    QFETCH(SqliteBinds, set);
    QFETCH(QString, held);
    // A fresh database for every row, so no state is left over from the previous one.
    Memory m;
    QVERIFY(m.h);
    sqlite3_stmt* s = nullptr;
    // The single parameter ?1 is read twice, so one bound value feeds both typeof and quote; -1
    // makes SQLite read the text up to its terminating NUL.
    QCOMPARE(sqlite3_prepare_v2(m.h, "SELECT typeof(?1)||' '||quote(?1)", -1, &s, nullptr), SQLITE_OK);
    // A false return counts as the set refusing the value; nothing is stepped in that case.
    const bool bound = db::engine::bindSqlite(s, {value}, set);
    // Stays "refused" when binding fails and also when the step yields no row.
    QString got = QStringLiteral("refused");
    if (bound && sqlite3_step(s) == SQLITE_ROW)
      got = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    // Finalized before m closes the handle, because an open statement would keep sqlite3_close
    // from closing it.
    sqlite3_finalize(s);
    QCOMPARE(got, held);
  }

  // Every value binds to its own placeholder, in order.
  void sqliteBindsInOrder() {
    Memory m;
    sqlite3_stmt* s = nullptr;
    // The three anonymous placeholders are numbered 1, 2 and 3 from left to right; quote() is
    // needed on the third because NULL concatenated with anything gives NULL and would wipe out
    // the whole text.
    QCOMPARE(sqlite3_prepare_v2(m.h, "SELECT ?||'/'||?||'/'||quote(?)", -1, &s, nullptr), SQLITE_OK);
    for (SqliteBinds set : {SqliteBinds::Driver, SqliteBinds::Numbers, SqliteBinds::Any}) {
      // A statement that has been stepped must be reset before it is bound again, or the bind
      // calls return SQLITE_MISUSE; on the first pass the reset does nothing.
      sqlite3_reset(s);
      // Text, int and NULL bind under all three sets according to the table above, so no set may
      // refuse any of them here.
      QVERIFY(db::engine::bindSqlite(s, {QStringLiteral("a"), 2, QVariant()}, set));
      QCOMPARE(sqlite3_step(s), SQLITE_ROW);
      QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), QStringLiteral("a/2/NULL"));
    }
    sqlite3_finalize(s);
  }

  // '?' outside quoted texts and quoted names numbered $1, $2 ...
  void numbered_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << "SELECT 1" << "SELECT 1" << 0;
    QTest::newRow("two") << "SELECT a FROM t WHERE b=? AND c<?" << "SELECT a FROM t WHERE b=$1 AND c<$2" << 2;
    QTest::newRow("in a text") << "SELECT '?' , ?" << "SELECT '?' , $1" << 1;
    QTest::newRow("in a name") << "SELECT \"a?\" FROM t WHERE x=?" << "SELECT \"a?\" FROM t WHERE x=$1" << 1;
    // A double quote inside single-quoted text opens no name, and a single quote inside a quoted
    // name opens no text, so neither inner '?' is numbered.
    QTest::newRow("quote inside the other quote") << "SELECT '\"?' , ? , \"'?\"" << "SELECT '\"?' , $1 , \"'?\"" << 1;
    // Placeholders past the ninth take two digits: $10 and $11.
    QTest::newRow("ten and more") << "VALUES (?,?,?,?,?,?,?,?,?,?,?)" << "VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)" << 11;
    // numbered returns bytes, and the result is decoded as UTF-8 here, so multibyte text has to
    // come through unchanged.
    QTest::newRow("chinese text") << "SELECT '车?' || ?" << "SELECT '车?' || $1" << 1;
  }
  void numbered() {
    QFETCH(QString, sql);
    QFETCH(QString, out);
    QFETCH(int, count);
    // Starts at -1, so the "none" row shows that numbered does write a count of 0.
    int n = -1;
    QCOMPARE(QString::fromUtf8(db::engine::numbered(sql, &n)), out);
    QCOMPARE(n, count);
  }

  // A value as libpq takes it: its text and type, or not sent on this path.
  void pgValues_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("type");
    QTest::newRow("invalid") << QVariant() << true << true << QByteArray() << 0u;
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << true << true << QByteArray() << 0u;
    QTest::newRow("int") << QVariant(-5) << true << false << QByteArray("-5") << 23u;
    QTest::newRow("short") << QVariant::fromValue(short(9)) << true << false << QByteArray("9") << 23u;
    // The integer rows share one type up to INT32_MAX and switch to another just past it, in
    // either direction, as this row and the next two show.
    QTest::newRow("int range end") << QVariant(qlonglong(INT32_MAX)) << true << false << QByteArray("2147483647") << 23u;
    QTest::newRow("past int") << QVariant(qlonglong(INT32_MAX) + 1) << true << false << QByteArray("2147483648") << 20u;
    QTest::newRow("below int") << QVariant(qlonglong(INT32_MIN) - 1) << true << false << QByteArray("-2147483649") << 20u;
    QTest::newRow("bool") << QVariant(false) << true << false << QByteArray("f") << 16u;
    // A double is sent with enough digits to round-trip exactly, so 0.1 goes out as
    // "0.10000000000000001".
    QTest::newRow("real") << QVariant(0.1) << true << false << QByteArray("0.10000000000000001") << 1700u;
    // NaN and infinity are not sent at all, rather than being sent as text.
    QTest::newRow("not a number") << QVariant(std::nan("")) << false << false << QByteArray() << 0u;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << false << false << QByteArray() << 0u;
    QTest::newRow("text") << QVariant(QStringLiteral("京A")) << true << false << QStringLiteral("京A").toUtf8() << 0u;
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << true << false << QByteArray("2024-02-29") << 0u;
    // An invalid date is refused, while a valid date goes out as its ISO text.
    QTest::newRow("no date") << QVariant(QDate()) << false << false << QByteArray() << 0u;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 0))) << false << false << QByteArray()
                                   << 0u;
    QTest::newRow("bytes") << QVariant(QByteArray("ab")) << false << false << QByteArray() << 0u;
  }
  void pgValues() {
    QFETCH(QVariant, value);
    QFETCH(bool, sent);
    QFETCH(bool, null);
    QFETCH(QByteArray, text);
    QFETCH(uint, type);
    QByteArray t;
    // The outputs start at values that no sent non-NULL row expects, so a field that pgParam
    // leaves unwritten fails the comparison.
    Oid o = 99;
    bool n = true;
    QCOMPARE(db::engine::pgParam(value, &t, &o, &n), sent);
    // For refused values the outputs are left unchecked.
    if (!sent) return;
    QCOMPARE(n, null);
    QCOMPARE(t, text);
    QCOMPARE(uint(o), type);
  }

  // A statement's values together: NULL as no text, the signature its text
  // and types; a value not sent or placeholders not one per value refuse it.
  void pgStatement() {
    db::engine::PgStatement st;
    // There are three '?' outside quotes for three values; the quoted '?' is neither numbered nor
    // counted.
    QVERIFY(st.set(QStringLiteral("SELECT ?,'?',?,?"), {QVariant(), 7, QStringLiteral("x")}));
    QCOMPARE(st.count, 3);
    QCOMPARE(st.text, QByteArray("SELECT $1,'?',$2,$3"));
    // A NULL value is passed as a null pointer, not as empty text.
    QVERIFY(st.values[0] == nullptr);
    QCOMPARE(QByteArray(st.values[1]), QByteArray("7"));
    QCOMPARE(QByteArray(st.values[2]), QByteArray("x"));
    // The signature is the numbered text followed by each value's type as pgParam gives it: 0 for
    // the NULL, 23 for 7 and 0 for "x".
    QCOMPARE(st.signature(), QByteArray("SELECT $1,'?',$2,$3 0 23 0"));

    // Another type of value: another statement to prepare.
    db::engine::PgStatement wide;
    // 1 << 40 is beyond 32 bits, so it takes a different type from 7 and the signatures differ
    // even though the text is the same.
    QVERIFY(wide.set(QStringLiteral("SELECT ?,'?',?,?"), {QVariant(), qlonglong(1) << 40, QStringLiteral("x")}));
    QVERIFY(wide.signature() != st.signature());

    // Two placeholders but one value: refused.
    QVERIFY(!st.set(QStringLiteral("SELECT ?,?"), {1}));
    // One placeholder but two values: refused.
    QVERIFY(!st.set(QStringLiteral("SELECT ?"), {1, 2}));
    // pgParam does not send bytes, so one such value makes the whole set refused.
    QVERIFY(!st.set(QStringLiteral("SELECT ?"), {QVariant(QByteArray("ab"))}));
  }

  // Numbers from the text an engine gives.
  void numbersFromText() {
    // The length is passed explicitly, since the functions read only the bytes they are given.
    const auto integer = [](const char* t) { return db::engine::integerOf(t, qsizetype(qstrlen(t))); };
    const auto real = [](const char* t) { return db::engine::realOf(t, qsizetype(qstrlen(t))); };
    QCOMPARE(integer("123"), qint64(123));
    QCOMPARE(integer("-9223372036854775808"), std::numeric_limits<qint64>::min());
    // Text with a fractional part of zeros still yields its whole number, as an engine may give a
    // decimal column in that form.
    QCOMPARE(integer("12345.00"), qint64(12345));
    // Empty or non-numeric text gives 0, with no error reported.
    QCOMPARE(integer(""), qint64(0));
    QCOMPARE(integer("abc"), qint64(0));
    QCOMPARE(real("1.5"), 1.5);
    QCOMPARE(real("-0.25"), -0.25);
    QCOMPARE(real("12"), 12.0);
    // isnan is used because NaN never compares equal, not even to itself.
    QVERIFY(std::isnan(real("NaN")));
    QCOMPARE(real("Infinity"), std::numeric_limits<double>::infinity());
    QCOMPARE(real("-Infinity"), -std::numeric_limits<double>::infinity());
    // Only the given bytes count.
    QCOMPARE(db::engine::integerOf("4711", 2), qint64(47));
  }
};

QTEST_GUILESS_MAIN(TestEngineStatement)
#include "tst_enginestatement.moc"
