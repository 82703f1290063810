// Start-up and login: the connection from Sys.dll, the autostart renewal,
// the ini file, the login paths and the main window's caption.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "core/session.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/autostart.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "core/configfile.h"
#include "core/dm.h"
#include "shell/frmconnectset.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/frmsplash.h"
#include "core/localconfig.h"
#include "core/loginstore.h"
#include "core/password.h"
#include "shell/startup.h"
#include "fixtures.h"
#include "testdb.h"

// Records the windows shown, in order, each with "+db" when the session's
// connection was open as it showed.
class ShowLog : public QObject {
 public:
  // Object names of the watched windows, in the order their Show events arrived; a name ends in
  // "+db" when the session's connection was already open at that moment.
  QStringList shown;
  void watch(QWidget* w) { w->installEventFilter(this); }
  // Returns false so the window still handles each event itself. Only Show events are logged, so
  // hiding a window adds nothing to the list.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      shown << o->objectName() + (TestSession().adoCon->isOpen() ? QStringLiteral("+db") : QString());
    return false;
  }
};

// A short splash time for a test, restored afterwards.
struct ShortSplash {
  // Copied when the object is built, before the constructor body below replaces the shared
  // timings, so the destructor puts back whatever was in force before.
  const Startup::SplashTimings saved = Startup::splashTimings();
  // Writes through the reference that splashTimings() returns, so every splash built while this
  // object lives uses these values. The last value, 49, matches the 49 marks the splash tests
  // expect.
  ShortSplash() { Startup::splashTimings() = {100, 1, 0, 49}; }
  ~ShortSplash() { Startup::splashTimings() = saved; }
};

// Each test slot runs against a database that init() prepares and cleanup() tears down.
// XDG_CONFIG_HOME is pointed at a temporary folder, so the autostart entry checked here is kept
// inside it.
class TestStartup : public QObject {
  Q_OBJECT
  TestDb t;
  // Lives as long as the test object, so the folder and anything written under it last through all
  // the slots.
  QTemporaryDir xdg;

  // Adds a user who is not an admin, named after its code. A QVERIFY failure here returns only
  // from this helper; QTest still records the failure against the calling test.
  static void addUser(const QString& code, const QString& py, const QString& stored, int used) {
    QVERIFY(Fixture::addUser({.code = code,
                              .name = code + QStringLiteral("名"),
                              .pinyin = py,
                              .password = stored,
                              .used = used,
                              .admin = 0}));
  }

 private slots:
  // Runs once before any test, so every autostart read and write in the slots resolves under the
  // temporary folder.
  void initTestCase() { qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8()); }
  void init() {
    QVERIFY(t.setUp());
    // Removes any autostart entry a previous slot left, so Autostart::value() starts out empty and
    // autostartRenewal can tell "written" from "left alone".
    QFile::remove(xdg.filePath(QStringLiteral("autostart/VAZAVUV.desktop")));
  }
  void cleanup() {
    t.tearDown();
    // Some slots switch to the Desk edition; resetting it here keeps that choice from leaking into
    // later slots, even when a slot stops early on a failed check.
    Edition::set(Edition::Kind::Hub);
  }

  // An empty string from connect means success. The same call also records the database name in
  // CurDBName.
  void connectFromTheConnectionFile() {
    TestSession().adoCon->close();
    QCOMPARE(Startup::connect(TestSession()), QString());
    QVERIFY(TestSession().adoCon->isOpen());
    QCOMPARE(TestSession().CurDBName, t.dbName());
  }

  // The connection settings form, as the start-up offers it after a failed
  // connection, writes a file that the next start connects with.
  void settingsFormWritesWhatTheStartUpReads() {
    TestSession().adoCon->close();
    // With the connection file gone, the connect just below has to fail and return a message,
    // which is the situation in which the start-up offers this form.
    QFile::remove(AppPaths::file(QStringLiteral("Sys.dll")));
    QVERIFY(!Startup::connect(TestSession()).isEmpty());
    TfrmConnectSet form(TestSession());
    form.show();
    form.findChild<QLineEdit*>(QStringLiteral("rzedtServerName"))->setText(t.dbServer());
    form.findChild<QLineEdit*>(QStringLiteral("rzedtDBName"))->setText(t.dbName());
    form.findChild<QLineEdit*>(QStringLiteral("rzedtPWD"))->setText(t.password());
    // The click saves the three fields. The one dialog text expected next confirms the save, and
    // the second connect reads the file the form has just written.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置参数成功!")});
    QCOMPARE(Startup::connect(TestSession()), QString());
    QVERIFY(TestSession().adoCon->isOpen());
  }

  // The settings form refuses a database name that would leave data/.
  void settingsFormRefusesNamesOutsideTheDataFolder() {
    // Keeps the file's bytes, so that after each refused name the test can prove the file was left
    // exactly as it was.
    const QString sys = AppPaths::file(QStringLiteral("Sys.dll"));
    QFile before(sys);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // A parent-folder step, a forward slash and a backslash: each is a name that points outside
    // the data folder.
    for (const QString& name : {QStringLiteral("../evil"), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
      TfrmConnectSet form(TestSession());
      form.show();
      form.findChild<QLineEdit*>(QStringLiteral("rzedtDBName"))->setText(name);
      // Cleared for each name, so the size check below counts only the dialog raised by this
      // click.
      Dlg::clearShown();
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
      QCOMPARE(Dlg::shownTexts().size(), 1);
      // The refusal has to mention the database name field; on failure the actual text is printed.
      QVERIFY2(Dlg::shownTexts().first().contains(QStringLiteral("数据库名")), qPrintable(Dlg::shownTexts().first()));
      // A refused name leaves the form open, so the user can correct it.
      QVERIFY(form.isVisible());
      QFile after(sys);
      QVERIFY(after.open(QIODevice::ReadOnly));
      QCOMPARE(after.readAll(), bytes);
    }
  }

  void connectFailures() {
    TestSession().adoCon->close();
    const QString sys = AppPaths::file(QStringLiteral("Sys.dll"));
    // Moves the connection file aside, so the next two connects find no file at all.
    QFile::rename(sys, sys + QStringLiteral(".keep"));
    // The first start's notice names carrowdb already.
    const QString firstStart = QStringLiteral("\n首次使用:请先在程序目录运行 carrowdb --write-config 安装数据库并写入连接参数文件。");
    // The first-start line begins with a newline and is appended to both missing-file messages
    // below, but not to the format error.
    QCOMPARE(Startup::firstStartLine(), firstStart);
    QCOMPARE(Startup::connect(TestSession()), QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!") + firstStart);
    // For the same missing file, the Desk edition gives different wording than Hub, while still
    // ending with the first-start line.
    Edition::set(Edition::Kind::Desk);
    QCOMPARE(Startup::connect(TestSession()), QStringLiteral("对不起,数据库连接文件不正确,请退出后重试!") + firstStart);
    Edition::set(Edition::Kind::Hub);

    QFile f(sys);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Has the keys but no trailer, which connect reports as a format error without the first-start
    // line.
    f.write("DBServer=\r\nDBName=carrow\r\n");  // no trailer
    f.close();
    QCOMPARE(Startup::connect(TestSession()), QStringLiteral("对不起,数据库连接参数文件格式错误!"));

    // A well-formed file that names a database which does not exist, so the failure happens when
    // the database is opened rather than when the file is read.
    QVERIFY(WriteConfigEntries(sys, {{QStringLiteral("DBServer"), t.dbServer()},
                                     {QStringLiteral("DBName"), t.dbName() + QStringLiteral("_missing")},
                                     {QStringLiteral("PWD"), t.password()}},
                               nullptr));
    const QString message = Startup::connect(TestSession());
    // The message starts with the open-failure prefix and names the missing database; after the
    // failure the connection stays closed.
    QVERIFY2(message.startsWith(QStringLiteral("打开数据库失败!")), qPrintable(message));
    QVERIFY2(message.contains(t.dbName() + QStringLiteral("_missing")), qPrintable(message));
    QVERIFY(!TestSession().adoCon->isOpen());
  }

  // The start: the splash window shows before the connection opens (the
  // connection opens within its fixed time), then the login window, with
  // the user field from the ini file; the login checks the password
  // against the database that opened. A first start creates the ini file
  // and proposes no user.
  void bringUpShowsTheSplashThenTheLogin_data() {
    // One row where a local ini file already exists before the start, and one first start where it
    // does not.
    QTest::addColumn<bool>("iniFile");
    QTest::newRow("ini file present") << true;
    QTest::newRow("first start, no ini file") << false;
  }
  void bringUpShowsTheSplashThenTheLogin() {
    QFETCH(bool, iniFile);
    addUser(QStringLiteral("U1"), QStringLiteral("ZS"), Password::hashForStorage(QStringLiteral("pw1")), 1);
    if (iniFile) {
      // Creates the default ini, then stores U1 as the user to propose, which the name field
      // should show after the start.
      QVERIFY(CreateDefaultLocalConfig());
      QVERIFY(WriteUserLogin(QStringLiteral("U1")));
    }
    // In the first-start row no ini file may exist yet, so the check at the end proves that
    // bringUp created it.
    QVERIFY(!LocalConfigExists() || iniFile);
    // Closed so that bringUp has to open the connection itself. The log then proves the order: the
    // splash shows without "+db" and the login with it.
    TestSession().adoCon->close();
    const ShortSplash timing;
    TfrmSplash splash(TestSession());
    TfrmLogin login(TestSession());
    ShowLog log;
    log.watch(&splash);
    log.watch(&login);
    QVERIFY(Startup::bringUp(TestSession(), splash, login));
    QCOMPARE(log.shown, (QStringList{QStringLiteral("TfrmSplash"), QStringLiteral("TfrmLogin+db")}));
    QVERIFY(splash.isHidden());
    QVERIFY(login.isVisible());
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(TestSession().CurDBName, t.dbName());
    QVERIFY(LocalConfigExists());

    auto* name = login.findChild<QLineEdit*>(QStringLiteral("dxedtName"));
    auto* pwd = login.findChild<QLineEdit*>(QStringLiteral("dxedtPWD"));
    // The ini row proposes U1. A first start leaves the field empty, although a default ini
    // proposes Admin in iniFileFirstAndNextStart.
    QCOMPARE(name->text(), iniFile ? QStringLiteral("U1") : QString());
    name->setText(QStringLiteral("U1"));
    // Return in the password field starts the login. A wrong password gives one dialog and no main
    // window.
    QTest::keyClicks(pwd, QStringLiteral("bad"));
    QTest::keyClick(pwd, Qt::Key_Return);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,密码错误!")});
    QVERIFY(!login.mainWindow());
    pwd->clear();
    // The right password opens the main window and stores the user code in the session.
    QTest::keyClicks(pwd, QStringLiteral("pw1"));
    QTest::keyClick(pwd, Qt::Key_Return);
    QVERIFY(login.mainWindow());
    QCOMPARE(TestSession().CurUserCode, QStringLiteral("U1"));
  }

  // A start that cannot use its database: the same message as the
  // connection alone gives, then no login window; a connection file that
  // cannot be used is told before any window shows, a database that cannot
  // be opened after the splash window is hidden again. A missing ini file
  // stays missing.
  void bringUpWhenTheDatabaseCannotBeUsed_data() {
    // The columns build the connection file in one of three ways: deleted, raw bytes, or written
    // entries with a server and database suffix.
    QTest::addColumn<QString>("server");  // empty: the test's own
    QTest::addColumn<QString>("dbSuffix");
    QTest::addColumn<QByteArray>("fileText");  // written as Sys.dll when not empty
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QString>("message");  // the message, or how it begins; %1 is the database
    QTest::addColumn<bool>("splashShown");
    // Computed while the rows are built, so the no-file row expects exactly the text that connect
    // appends.
    const QString firstStart = Startup::firstStartLine();
    // Both file problems are reported before any window shows, so their rows expect no splash in
    // the log.
    QTest::newRow("no connection file") << QString() << QString() << QByteArray() << true
                                        << QStringLiteral("对不起,数据库连接参数文件不存在,请重新设置!") + firstStart
                                        << false;
    QTest::newRow("damaged connection file") << QString() << QString() << QByteArray("DBServer=\r\nDBName=carrow\r\n")
                                             << false << QStringLiteral("对不起,数据库连接参数文件格式错误!") << false;
    // The file is usable here, so the splash shows first. This row's message is only the prefix
    // and its newline.
    QTest::newRow("database missing") << QString() << QStringLiteral("_missing") << QByteArray() << false
                                      << QStringLiteral("打开数据库失败!\n") << true;
    // Only under PostgreSQL, where port 1 on the loopback address stands for a server that is not
    // running; %1 is filled with the test database name further down.
    if (TestDb::usePg())
      QTest::newRow("server down") << QStringLiteral("127.0.0.1:1") << QString() << QByteArray() << false
                                   << QStringLiteral("打开数据库失败!\n无法打开数据库 127.0.0.1:1/%1,请检查它是否存在、"
                                                     "文件权限或数据库服务器与登录密码。")
                                   << true;
  }
  void bringUpWhenTheDatabaseCannotBeUsed() {
    QFETCH(QString, server);
    QFETCH(QString, dbSuffix);
    QFETCH(QByteArray, fileText);
    QFETCH(bool, removeFile);
    QFETCH(QString, message);
    QFETCH(bool, splashShown);
    TestSession().adoCon->close();
    const QString sys = AppPaths::file(QStringLiteral("Sys.dll"));
    // Exactly one of the three preparations runs, chosen by the row: delete the file, write its
    // raw text, or write entries.
    if (removeFile) {
      QVERIFY(QFile::remove(sys));
    } else if (!fileText.isEmpty()) {
      QFile f(sys);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(fileText);
    } else {
      QVERIFY(WriteConfigEntries(sys, {{QStringLiteral("DBServer"), server.isEmpty() ? t.dbServer() : server},
                                       {QStringLiteral("DBName"), t.dbName() + dbSuffix},
                                       {QStringLiteral("PWD"), t.password()}},
                                 nullptr));
    }
    // Calling connect on its own first yields the exact message bringUp has to show. The
    // connection stays closed, so bringUp has to try again itself.
    const QString connectionAlone = Startup::connect(TestSession());
    QVERIFY(!TestSession().adoCon->isOpen());
    const ShortSplash timing;
    TfrmSplash splash(TestSession());
    TfrmLogin login(TestSession());
    ShowLog log;
    log.watch(&splash);
    log.watch(&login);
    QVERIFY(!Startup::bringUp(TestSession(), splash, login));
    // bringUp shows one dialog, and its text is identical to the message from connect alone.
    QCOMPARE(Dlg::shownTexts(), QStringList{connectionAlone});
    if (message.contains(QLatin1String("%1"))) message = message.arg(t.dbName());
    // The row's message is a prefix of the full text, which may go on with details of the failure.
    QVERIFY2(connectionAlone.startsWith(message), qPrintable(connectionAlone));
    if (!dbSuffix.isEmpty()) QVERIFY2(connectionAlone.contains(t.dbName() + dbSuffix), qPrintable(connectionAlone));
    QCOMPARE(log.shown, splashShown ? QStringList{QStringLiteral("TfrmSplash")} : QStringList());
    QVERIFY(splash.isHidden());
    QVERIFY(login.isHidden());
    QVERIFY(!TestSession().adoCon->isOpen());
    // A failed start creates no ini file.
    QVERIFY(!LocalConfigExists());
  }

  void connectRefusesAnotherSchemaVersion() {
    // Raises the stored schema version one above the current one, so connect refuses it and names
    // carrowdb in its message.
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=iVersion+1")));
    TestSession().adoCon->close();
    const QString message = Startup::connect(TestSession());
    QVERIFY2(message.contains(QLatin1String("carrowdb")), qPrintable(message));
    QVERIFY(!TestSession().adoCon->isOpen());
  }

  // An older database names the upgrade command; a damaged file is not
  // called "not installed"; both name the database.
  void connectTellsOlderAndDamagedApart() {
    // Version 1 counts as older, so the message points to the upgrade command. Under PostgreSQL it
    // names the database, under SQLite the file path.
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tDBVersion SET iVersion=1")));
    TestSession().adoCon->close();
    QString message = Startup::connect(TestSession());
    QVERIFY2(message.startsWith(QStringLiteral("打开数据库失败!")) && message.contains(QLatin1String("carrowdb upgrade")),
             qPrintable(message));
    QVERIFY2(message.contains(TestDb::usePg() ? t.dbName() : t.params().sqliteFile), qPrintable(message));
    // The damaged-file half needs a SQLite file on disk.
    if (TestDb::usePg()) return;
    // Removes the write-ahead log and the shared-memory file, so SQLite cannot rebuild the
    // database from them.
    QFile::remove(t.params().sqliteFile + QStringLiteral("-wal"));
    QFile::remove(t.params().sqliteFile + QStringLiteral("-shm"));
    QFile f(t.params().sqliteFile);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 23 bytes repeated 100 times: the file becomes 2300 bytes of text with no database header.
    f.write(QByteArray("not a database at all. ").repeated(100));
    f.close();
    message = Startup::connect(TestSession());
    QVERIFY2(message.contains(QStringLiteral("已损坏")) && message.contains(t.params().sqliteFile), qPrintable(message));
    QVERIFY(!TestSession().adoCon->isOpen());
  }

  void autostartRenewal_data() {
    // Each row puts the option into tBase under '30'/'0003', or no row at all for "-". Only
    // "False" and "false" keep the entry from being written; a missing row and any other text
    // write it.
    QTest::addColumn<QString>("option");  // "-" for no row
    QTest::addColumn<bool>("written");
    QTest::newRow("no row") << QStringLiteral("-") << true;
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("False") << QStringLiteral("False") << false;
    QTest::newRow("false") << QStringLiteral("false") << false;
    QTest::newRow("other text") << QStringLiteral("x") << true;
  }
  void autostartRenewal() {
    QFETCH(QString, option);
    QFETCH(bool, written);
    // Deleting first means the row is absent unless the insert below adds it back.
    QVERIFY(db::exec(Db(), QStringLiteral("DELETE FROM tBase WHERE cCCode='30' AND cCode='0003'")));
    if (option != QLatin1String("-"))
      QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('30','0003',?)"), {option}));
    Startup::renewAutostart(Db());
    // An empty value means nothing was written; a written entry holds the executable's path.
    QCOMPARE(Autostart::value().isEmpty(), !written);
    if (written) QCOMPARE(Autostart::value(), AppPaths::executablePath());
  }

  // With the Desk edition, a successful connect leaves the autostart entry empty (init removed
  // it).
  void desktopProgramNeverRenews() {
    Edition::set(Edition::Kind::Desk);
    TestSession().adoCon->close();
    QCOMPARE(Startup::connect(TestSession()), QString());
    QVERIFY(Autostart::value().isEmpty());
  }

  void login_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("who");
    // Blank spaces count as no name. The quoted text is looked up as an ordinary code and simply
    // is not found.
    QTest::newRow("empty name") << QStringLiteral("  ") << QString() << QStringLiteral("请输入用户编码!") << QString();
    QTest::newRow("unknown") << QStringLiteral("nobody") << QString() << QStringLiteral("对不起,该用户编码不存在!")
                             << QString();
    QTest::newRow("injection is just unknown") << QStringLiteral("' OR '1'='1") << QString()
                                               << QStringLiteral("对不起,该用户编码不存在!") << QString();
    QTest::newRow("disabled") << QStringLiteral("OFF") << QString() << QStringLiteral("对不起,该用户编码已禁用!")
                              << QString();
    QTest::newRow("wrong password") << QStringLiteral("U1") << QStringLiteral("bad")
                                    << QStringLiteral("对不起,密码错误!") << QString();
    QTest::newRow("right password") << QStringLiteral("U1") << QStringLiteral("pw1") << QString()
                                    << QStringLiteral("U1");
    // "x" finds ZS through its pinyin initials "X", so case does not matter in that match. "ZS" is
    // U1's initials and also ZS's code, and the code wins, so pw2 applies.
    QTest::newRow("by pinyin initials") << QStringLiteral("x") << QStringLiteral("pw2") << QString()
                                        << QStringLiteral("ZS");
    // Lower-case "admin" signs in as "Admin" with an empty password.
    QTest::newRow("admin any case, empty password") << QStringLiteral("admin") << QString() << QString()
                                                    << QStringLiteral("Admin");
    QTest::newRow("code preferred over initials") << QStringLiteral("ZS") << QStringLiteral("pw2") << QString()
                                                  << QStringLiteral("ZS");
    QTest::newRow("old digit password") << QStringLiteral("OLD") << QStringLiteral("12") << QString()
                                        << QStringLiteral("OLD");
  }
  void login() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, who);
    addUser(QStringLiteral("U1"), QStringLiteral("ZS"), Password::hashForStorage(QStringLiteral("pw1")), 1);
    addUser(QStringLiteral("ZS"), QStringLiteral("X"), Password::hashForStorage(QStringLiteral("pw2")), 1);
    // used is 0, which is what gives the disabled message.
    addUser(QStringLiteral("OFF"), QStringLiteral("OFF"), QString(), 0);
    // A password stored in the older form, which the "old digit password" row signs in to with
    // "12".
    addUser(QStringLiteral("OLD"), QStringLiteral("OLD"), TDM::Encrypt(QStringLiteral("12"), 5173), 1);
    // Options read after a successful login: the '18'/'0001' row becomes BackupPath, and the
    // padded ' true ' in '30'/'0001' still sets PrintDJD to 1.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('18','0001','/srv/bk/')")));
    QVERIFY(db::exec(Db(), QStringLiteral("UPDATE tBase SET cName=' true ' WHERE cCCode='30' AND cCode='0001'")));
    // authenticate returns an empty string on success, or else the message it would show.
    QCOMPARE(LoginStore::authenticate(TestSession(), user, password), message);
    if (who.isEmpty()) {
      // A failed login leaves no user code in the session.
      QCOMPARE(TestSession().CurUserCode, QString());
      return;
    }
    QCOMPARE(TestSession().CurUserCode, who);
    QCOMPARE(TestSession().BackupPath, QStringLiteral("/srv/bk/"));
    QCOMPARE(TestSession().PrintDJD, 1);
    // After signing in with the old form, the stored password is an argon2id hash, and the session
    // holds that same hash.
    if (who == QLatin1String("OLD")) {  // the old digits are replaced by a hash
      const QString stored =
          db::scalar(Db(), QStringLiteral("SELECT cPWD FROM tUser WHERE cUCode='OLD'")).toString();
      QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
      QCOMPARE(TestSession().CurUserPWD, stored);
    }
  }

  void loginStopsWhenTheOptionsCannotBeRead() {
    // Without tBase the options cannot be read. authenticate returns the open-failure message, but
    // the user code was stored before the options were read, so it stays set.
    QVERIFY(TestDb::dropTable(QStringLiteral("tBase")));
    QCOMPARE(LoginStore::authenticate(TestSession(), QStringLiteral("Admin"), QString()), QStringLiteral("打开基础表失败!"));
    QCOMPARE(TestSession().CurUserCode, QStringLiteral("Admin"));  // already stored, as the login leaves it
  }

  void captions_data() {
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("panel");
    // Both an empty name and the default ini placeholder give the product caption and makerName()
    // in the panel.
    QTest::newRow("none") << QString() << QStringLiteral("蓝鹊车辆管理系统  V 3.05")
                          << QStringLiteral(" 软件开发商：") + LoginStore::makerName();
    QTest::newRow("placeholder") << QStringLiteral("在此设置公司名称") << QStringLiteral("蓝鹊车辆管理系统  V 3.05")
                                 << QStringLiteral(" 软件开发商：") + LoginStore::makerName();
    // The caption puts the name as given, trailing space included, in front of the rest, while the
    // panel shows the name without that space.
    QTest::newRow("named") << QStringLiteral("东方公司 ") << QStringLiteral("东方公司 车辆管理系统  V 3.05")
                           << QStringLiteral(" 软件开发商：东方公司");
  }
  void captions() {
    QFETCH(QString, organisation);
    QFETCH(QString, caption);
    QFETCH(QString, panel);
    // The version comes from the session, and the expected captions end with it.
    const LoginStore::Caption c = LoginStore::captionFor(organisation, TestSession().VersionStr);
    QCOMPARE(c.caption, caption);
    QCOMPARE(c.makerPanel, panel);
  }

  void iniFileFirstAndNextStart() {
    QVERIFY(!LocalConfigExists());
    // A default ini proposes Admin and holds the company placeholder that captionFor treats as no
    // name.
    QVERIFY(CreateDefaultLocalConfig());
    const LocalConfig c = ReadLocalConfig();
    QCOMPARE(c.userLogin, QStringLiteral("Admin"));
    QCOMPARE(c.companyName, QStringLiteral("在此设置公司名称"));
    // Writing the login user changes only that value; image0 keeps its default.
    QVERIFY(WriteUserLogin(QStringLiteral("张三")));
    QCOMPARE(ReadLocalConfig().userLogin, QStringLiteral("张三"));
    QCOMPARE(ReadLocalConfig().image0, QStringLiteral("在此设置图片名称.jpg"));
  }

  void splashMarksStopAt49() {
    Startup::SplashTimings& timing = Startup::splashTimings();
    const Startup::SplashTimings saved = timing;
    // Time for far more than 49 steps even on a loaded machine.
    timing = {1000, 1, 0, 49};
    TfrmSplash splash(TestSession());
    splash.runProgress();
    QCOMPARE(splash.progressText(), QStringLiteral("数据加载中 >") + QString(49, QLatin1Char('>')));
    timing = saved;
  }

  // Work handed to the splash runs once, while the window shows its first
  // mark; done, the marks go on to their end; refused, they stop there.
  void splashRunsItsWorkOnceShown_data() {
    QTest::addColumn<bool>("workDone");
    QTest::newRow("work done") << true;
    QTest::newRow("work refused") << false;
  }
  void splashRunsItsWorkOnceShown() {
    QFETCH(bool, workDone);
    Startup::SplashTimings& timing = Startup::splashTimings();
    const Startup::SplashTimings saved = timing;
    timing = {1000, 1, 0, 49};
    TfrmSplash splash(TestSession());
    QStringList seen;
    // The work runs once, while the window is visible and shows only its first mark. Its answer is
    // what runProgress returns.
    const bool answer = splash.runProgress([&] {
      seen << (splash.isVisible() ? QStringLiteral("shown ") : QStringLiteral("hidden ")) + splash.progressText();
      return workDone;
    });
    timing = saved;
    QCOMPARE(answer, workDone);
    QCOMPARE(seen, QStringList{QStringLiteral("shown 数据加载中 >")});
    // Work that succeeds lets all 49 marks follow; refused work leaves only the starting mark.
    QCOMPARE(splash.progressText(),
             QStringLiteral("数据加载中 >") + QString(workDone ? 49 : 0, QLatin1Char('>')));
  }

  void loginWindowOpensTheMainWindow() {
    TfrmLogin login(TestSession());
    login.setCompanyName(QStringLiteral("东方公司"));
    login.show();
    auto* name = login.findChild<QLineEdit*>(QStringLiteral("dxedtName"));
    auto* pwd = login.findChild<QLineEdit*>(QStringLiteral("dxedtPWD"));
    QVERIFY(name && pwd);
    // The password field takes at most 20 characters and hides what is typed.
    QCOMPARE(pwd->maxLength(), 20);
    QCOMPARE(pwd->echoMode(), QLineEdit::Password);
    name->setText(QStringLiteral("Admin"));
    pwd->setText(QStringLiteral("wrong"));
    // Clicking sbtnLogin starts a login just as Return does. Admin with an empty password succeeds
    // once the wrong one is cleared.
    QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("sbtnLogin")), Qt::LeftButton);
    QCOMPARE(Dlg::shownTexts().value(0), QStringLiteral("对不起,密码错误!"));
    QVERIFY(!login.mainWindow());
    pwd->clear();
    QTest::keyClick(pwd, Qt::Key_Return);
    QVERIFY(login.mainWindow());
    // The title puts the company name straight before the rest, without a space, and the login
    // window hides once the main window opens.
    QCOMPARE(login.mainWindow()->windowTitle(), QStringLiteral("东方公司车辆管理系统  V 3.05"));
    QVERIFY(login.isHidden());
    QCOMPARE(ReadLocalConfig().userLogin, QStringLiteral("Admin"));
  }
};

// Builds the application object and runs every private slot in order; the moc include is needed
// because TestStartup declares Q_OBJECT in this file.
QTEST_MAIN(TestStartup)
#include "tst_startup_db.moc"
