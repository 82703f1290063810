// The data module's shared routines.
#include <QListWidget>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "core/session.h"
#include "database/sql.h"
#include "platform/edition.h"
#include "core/dm.h"
#include "widgets/rights.h"
#include "widgets/listitems.h"
#include "core/password.h"
#include "fixtures.h"
#include "statementcounter.h"
#include "testdb.h"

class TestDm : public QObject {
  Q_OBJECT
  TestDb t;

  // Wraps Fixture::grant in QVERIFY, so a failed insert marks the calling test as failed. QVERIFY
  // only returns from this helper, so the caller keeps running and may report further failures.
  static void grant(const QString& who, const QString& code, int flag) { QVERIFY(Fixture::grant(who, code, flag)); }
  // Sets the user's code, name and pinyin to the same string and passes the used and admin flags
  // through. checkUserRight relies on those flags to build an enabled ordinary user and a disabled
  // administrator.
  static void addUser(const QString& code, int used, int admin) {
    QVERIFY(Fixture::addUser({.code = code, .name = code, .pinyin = code, .used = used, .admin = admin}));
  }

 private slots:
  // Each test starts on a freshly set-up database; if setUp fails, the test function is not run.
  void init() { QVERIFY(t.setUp()); }
  // filterTextToSql switches the edition for each data row, so the edition is put back to Hub
  // here; otherwise a Desk setting would carry into later tests.
  void cleanup() {
    t.tearDown();
    Edition::set(Edition::Kind::Hub);
  }

  // Each row pairs a plain text with the digit string Encrypt must produce under key 5173. The "张"
  // row gives nine digits, as many as the two-character "12" row, consistent with one character
  // counting as two GBK bytes.
  void encryptKeepsTheOldDigits_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("digits");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("5124");
    QTest::newRow("12") << QStringLiteral("12") << QStringLiteral("512443426");
    QTest::newRow("admin") << QStringLiteral("admin") << QStringLiteral("520443508262062250347199");
    QTest::newRow("chinese is two GBK bytes") << QStringLiteral("张") << QStringLiteral("534443349");
  }
  void encryptKeepsTheOldDigits() {
    QFETCH(QString, plain);
    QFETCH(QString, digits);
    QCOMPARE(TDM::Encrypt(plain, 5173), digits);
    // A key one higher must change the output for any non-empty text, so the key really takes
    // part. Empty text gives empty digits under any key, hence the exception.
    QVERIFY(plain.isEmpty() || TDM::Encrypt(plain, 5174) != digits);
  }

  void passwordsAreStoredAsSaltedHashes() {
    // Empty passwords are stored as empty text rather than hashed.
    QCOMPARE(Password::hashForStorage(QString()), QString());
    const QString h1 = Password::hashForStorage(QStringLiteral("secret"));
    const QString h2 = Password::hashForStorage(QStringLiteral("secret"));
    QVERIFY(h1.startsWith(QLatin1String("$argon2id$")));
    // Two hashes of the same password differ, so tests must check them with verify and never
    // compare the strings.
    QVERIFY(h1 != h2);  // salted
    QVERIFY(Password::verify(h1, QStringLiteral("secret")));
    QVERIFY(!Password::verify(h1, QStringLiteral("Secret")));
    // An empty stored value matches only an empty password.
    QVERIFY(Password::verify(QString(), QString()));
    QVERIFY(!Password::verify(QString(), QStringLiteral("x")));
    // "5124" is what Encrypt gives for "1" in the data above. A stored value in that older digit
    // form still verifies, and the out flag reports that the match used the older form.
    bool old = false;
    QVERIFY(Password::verify(QStringLiteral("5124"), QStringLiteral("1"), &old));
    QVERIFY(old);
  }

  // U1 is an enabled non-administrator in role 0001. OFFADMIN is an administrator with used set to
  // 0, in role 0002. In the expected answers, a flag-1 row counts only for the user it names, and
  // a flag-2 row counts for every user in the named role.
  void checkUserRight() {
    addUser(QStringLiteral("U1"), 1, 0);
    addUser(QStringLiteral("OFFADMIN"), 0, 1);
    QVERIFY(Fixture::addUserToRole(QStringLiteral("U1"), QStringLiteral("0001")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("OFFADMIN"), QStringLiteral("0002")));
    grant(QStringLiteral("U1"), QStringLiteral("0202"), 1);
    grant(QStringLiteral("0001"), QStringLiteral("020201"), 2);
    grant(QStringLiteral("0002"), QStringLiteral("0601"), 2);
    grant(QStringLiteral("0001"), QStringLiteral("0301"), 1);  // a user grant to a code named like a role
    // "Admin" is not added here but must already exist as an enabled administrator. " admin "
    // shows that the user lookup ignores case and surrounding spaces. A name carrying a quote and
    // an OR clause must hold nothing, because it is matched as a value.
    struct Case {
      const char* user;
      const char* code;
      bool held;
    } cases[] = {
        {"Admin", "0703", true},       {" admin ", "99", true},        // enabled administrator holds every code
        {"U1", "0202", true},          {"U1", "020201", true},          // own grant, role grant
        {"U1", "0203", false},         {"U1", "0301", false},           // flag 1 rows of other codes do not count
        {"OFFADMIN", "0601", true},    {"OFFADMIN", "0703", false},     // disabled administrator: grants only
        {"' OR '1'='1", "0202", false},
    };
    // Each case is asked twice, once through the single-code query and once through the loaded
    // set, and both answers must agree.
    for (const Case& c : cases) {
      const QString what = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.user), QString::fromUtf8(c.code));
      QVERIFY2(CheckUserRight(Db(), QString::fromUtf8(c.user), QString::fromUtf8(c.code)) == c.held,
               qPrintable(what));
      // The codes loaded at once give the same answers.
      const UserRights rights = LoadUserRights(Db(), QString::fromUtf8(c.user));
      QVERIFY(rights.ok);
      QVERIFY2(rights.holds(QString::fromUtf8(c.code)) == c.held, qPrintable(what));
    }
    // U1's set holds its own grant and its role's flag-2 grant, but not 0301, whose flag-1 row
    // names the role code 0001 as if it were a user.
    QCOMPARE(LoadUserRights(Db(), QStringLiteral("U1")).codes, (QSet<QString>{"0202", "020201"}));
    // holds trims the code it is given before looking it up.
    QVERIFY(LoadUserRights(Db(), QStringLiteral("U1")).holds(QStringLiteral(" 0202 ")));
    {
      // The counter only counts statements run while it exists; the count is compared only when
      // the counter reports itself active.
      const StatementCounter counter(Db());
      QVERIFY(CheckUserRight(Db(), QStringLiteral("U1"), QStringLiteral("020201")));
      QVERIFY(!CheckUserRight(Db(), QStringLiteral("U1"), QStringLiteral("0203")));
      if (counter.active()) QCOMPARE(counter.count(), 2);  // one statement per check
    }
    // A statement that cannot run holds nothing, for the administrator too.
    QVERIFY(db::exec(Db(), QStringLiteral("DROP TABLE tURAuth")));
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("U1"), QStringLiteral("0202")));
    // Even the enabled administrator is denied, so a failed query is never taken as a grant.
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("Admin"), QStringLiteral("0202")));
    // A failed load sets ok to false and leaves the set empty, so callers must check ok to tell
    // failure apart from no rights.
    const UserRights broken = LoadUserRights(Db(), QStringLiteral("Admin"));
    QVERIFY(!broken.ok);
    QVERIFY(!broken.holds(QStringLiteral("0202")));
  }

  // The value is appended to a statement prefix that ends in "cName=". The same row counts as
  // existing when the last argument is 0 but not when it is 1.
  void checkRecordExists() {
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('03','0001','汉族')")));
    QVERIFY(CheckRecordExists(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='03' AND cName="),
                              QStringLiteral("汉族"), QString(), 0));
    QVERIFY(!CheckRecordExists(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='03' AND cName="),
                               QStringLiteral("汉族"), QString(), 1));
    // The quote-and-OR value finds no row, so it is compared as one whole value.
    QVERIFY(!CheckRecordExists(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cName="),
                               QStringLiteral("x' OR '1'='1"), QString(), 0));
    QVERIFY(CheckRecordExists(Db(), QStringLiteral("SELECT nothing FROM tNoSuchTable WHERE a="), QStringLiteral("1"),
                              QString(), 0));  // a failed test blocks like a duplicate
  }

  // One car uses department 0001 and one tJYB row refers to car ID 1.
  void checkDataInUse() {
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tCar (cCode,cDepCode) VALUES ('京A1','0001')")));
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tJYB (iCarID) VALUES (1)")));
    // The result is text, not a flag: "正常" means the value is unused and may be deleted.
    QCOMPARE(CheckDataInUse(Db(), QStringLiteral("tCar"), QStringLiteral("cDepCode"), QStringLiteral("0002")),
             QStringLiteral("正常"));
    // The table name is trimmed before it goes into the message.
    QCOMPARE(CheckDataInUse(Db(), QStringLiteral(" tCar "), QStringLiteral("cDepCode"), QStringLiteral("0001")),
             QStringLiteral("该数据在 tCar 表中已被使用,不能删除!"));
    QCOMPARE(CheckDataInUse(Db(), QStringLiteral("tJYB"), QStringLiteral("iCarID"), QStringLiteral("1")),
             QStringLiteral("该数据在 tJYB 表中已被使用,不能删除!"));
    // A table that cannot be opened gives its own message, which differs from "正常".
    QCOMPARE(CheckDataInUse(Db(), QStringLiteral("tNoSuch"), QStringLiteral("cCode"), QStringLiteral("1")),
             QStringLiteral("打开tNoSuch表失败!"));
  }

  // Each row gives the edition, a filter written with Chinese operator words, and the exact SQL
  // expected. The NULL forms keep two spaces before "is". Operator words inside quotes, including
  // doubled quotes, stay untouched. An unbalanced quote yields an empty string.
  void filterTextToSql_data() {
    QTest::addColumn<bool>("desk");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sql");
    QTest::newRow("two equal conditions") << false << QStringLiteral("a 等于 '1' 并且 b 等于 '2'")
                                          << QStringLiteral("a = '1' AND b = '2'");
    QTest::newRow("is null") << false << QStringLiteral("a 为 NULL") << QStringLiteral("a  is Null");
    QTest::newRow("is not null") << false << QStringLiteral("a 不为 NULL") << QStringLiteral("a  is Not Null");
    QTest::newRow("quoted values untouched") << false << QStringLiteral("a 等于 '为等于并且' 并且 b 小于等于 '5'")
                                             << QStringLiteral("a = '为等于并且' AND b <= '5'");
    QTest::newRow("doubled quote") << false << QStringLiteral("a 等于 'O''为' 并且 b 大于 '1'")
                                   << QStringLiteral("a = 'O''为' AND b > '1'");
    QTest::newRow("between") << false << QStringLiteral("a 在...之间 '1' 并且 '2'")
                             << QStringLiteral("a BETWEEN '1' AND '2'");
    QTest::newRow("like") << false << QStringLiteral("a 不相似 '%x%'") << QStringLiteral("a not like '%x%'");
    QTest::newRow("or") << false << QStringLiteral("a 等于 '或者' 或者 b 为 NULL")
                        << QStringLiteral("a = '或者' OR b  is Null");
    QTest::newRow("desk or") << true << QStringLiteral("a 等于 '1' 或者 b 等于 '2'")
                             << QStringLiteral("a = '1' OR b = '2'");
    QTest::newRow("unbalanced quote") << false << QStringLiteral("a 等于 'x") << QString();
    // carrowdesk translates the NULL forms as carrowhub does ("= NULL" would match nothing).
    QTest::newRow("desk null") << true << QStringLiteral("a 为 NULL") << QStringLiteral("a  is Null");
    QTest::newRow("desk not null") << true << QStringLiteral("a 不为 NULL") << QStringLiteral("a  is Not Null");
    QTest::newRow("desk two conditions") << true << QStringLiteral("a 等于 '1' 并且 b 不等于 '2'")
                                         << QStringLiteral("a = '1' AND b <> '2'");
  }
  void filterTextToSql() {
    QFETCH(bool, desk);
    QFETCH(QString, filter);
    QFETCH(QString, sql);
    // The edition is set before translating; cleanup restores Hub.
    Edition::set(desk ? Edition::Kind::Desk : Edition::Kind::Hub);
    QCOMPARE(FilterTextToSQL(filter), sql);
  }

  void hiddenKeyListItems() {
    // A two-character name with a one-character key makes a 99-character item text, so the name is
    // padded to a fixed width ahead of the key.
    QCOMPARE(ListItems::itemText(QStringLiteral("张三"), QStringLiteral("7")).size(), 2 + 96 + 1);
    // keyFromText trims the key read back from the padded text.
    QCOMPARE(ListItems::keyFromText(ListItems::itemText(QStringLiteral(" 张三 "), QStringLiteral(" 0012 "))),
             QStringLiteral("0012"));
    // With an empty name, no key is read back from the text.
    QCOMPARE(ListItems::keyFromText(ListItems::itemText(QString(), QStringLiteral("5"))), QString());
    // A display text longer than the width would corrupt the key read from
    // the text; the key kept in the item stays right.
    QListWidget list;
    // Sixty copies of one character come to 120 GBK bytes, which is past the default width, so
    // reading by position goes wrong while keyOf still returns the stored key.
    const QString longName(60, QChar(0x5F20));  // 120 GBK bytes
    ListItems::add(&list, longName, QStringLiteral("0001"));
    ListItems::add(&list, QStringLiteral("李四"), QStringLiteral("0002"));
    QCOMPARE(ListItems::keyOf(list.item(0)), QStringLiteral("0001"));
    QVERIFY(ListItems::keyFromText(list.item(0)->text()) != QStringLiteral("0001"));
    QCOMPARE(ListItems::indexOfKey(&list, QStringLiteral("0002")), 1);
    // The width of 300 has to be passed to both calls; a text built at one width is read back at
    // that same width.
    QCOMPARE(ListItems::keyFromText(ListItems::itemText(QStringLiteral("角色"), QStringLiteral("0003"), 300), 300),
             QStringLiteral("0003"));
  }

  // SetButtonEnable finds the buttons by their object names, so the names must be ToolButton plus
  // the number. true disables 1 and 2 and enables the others; false reverses every one. The
  // buttons belong to form and are deleted with it.
  void setButtonEnable() {
    QWidget form;
    for (int i : {1, 2, 4, 5, 6, 8, 10}) {
      auto* b = new QToolButton(&form);
      b->setObjectName(QStringLiteral("ToolButton%1").arg(i));
    }
    SetButtonEnable(&form, true);
    auto enabled = [&](int i) { return form.findChild<QWidget*>(QStringLiteral("ToolButton%1").arg(i))->isEnabled(); };
    QVERIFY(!enabled(1) && !enabled(2) && enabled(4) && enabled(5) && enabled(6) && enabled(8) && enabled(10));
    SetButtonEnable(&form, false);
    QVERIFY(enabled(1) && enabled(2) && !enabled(4) && !enabled(5) && !enabled(6) && !enabled(8) && !enabled(10));
  }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestDm)
#include "tst_dm_db.moc"
