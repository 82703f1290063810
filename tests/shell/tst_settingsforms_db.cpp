// The connection settings form and the other-parameters form, driven
// offscreen on a fresh database of the selected engine.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/session.h"
#include "database/sql.h"
#include "platform/apppaths.h"
#include "platform/autostart.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "widgets/commands.h"
#include "core/configfile.h"
#include "core/dm.h"
#include "shell/frmconnectset.h"
#include "shell/frmother.h"
#include "core/optionstore.h"
#include "fixtures.h"
#include "testdb.h"
#include "testfiles.h"
#include "testwidgets.h"

namespace {
// The exact text a form shows when the logged-in user holds no grant for the action; the authority
// tests expect it as the only message and nothing written.
const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
// Expected on showing either form when Sys.dll's last byte is changed (connectionShow) or cut off
// (refreshShow); the fields are then left empty or at their default.
const QString kBadSign = QStringLiteral("对不起,数据库连接参数文件格式错误!");

using Rows = QList<QPair<QString, QString>>;

// Resolved again on each call rather than kept, so every helper and test reads and writes whatever
// path AppPaths gives at that moment.
QString sysPath() { return AppPaths::file(QStringLiteral("Sys.dll")); }

using TestFiles::readAll;
using TestFiles::verifyWriteAll;
using TestWidgets::child;

// The entries of Sys.dll in file order, as "name=value" lines.
QStringList sysLines() {
  // On any status but Ok the result is a single marker line, so a QCOMPARE against expected lines
  // fails showing "<unreadable>" instead of passing on an empty list.
  QByteArray plain;
  if (ReadConfigFile(sysPath(), &plain) != ConfigStatus::Ok) return {QStringLiteral("<unreadable>")};
  // Entries end in CRLF, so the split leaves one empty last element: "A=1\r\nB=2\r\n" gives
  // ["A=1", "B=2", ""], trimmed below to two lines.
  QStringList lines = QString::fromUtf8(plain).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Writes a Sys.dll holding just these entries, in this order, which sysLines later returns as
// "name=value" lines.
void writeSys(const QList<QPair<QString, QString>>& entries) {
  // Removed first so the file is written from nothing and no earlier entry survives.
  QFile::remove(sysPath());
  QString error;
  QVERIFY2(WriteConfigEntries(sysPath(), entries, &error), qPrintable(error));
}

// Rows of one tBase category as (cCode, cName) pairs, the shape the Rows literals in the data
// tables use.
Rows categoryRows(const QString& category) {
  Rows out;
  QSqlQuery q(Db());
  // Ordered by cCode so comparisons with Rows literals do not depend on insertion order; a failed
  // query yields a "<failed>" row that can match no expected list.
  if (!db::run(q, QStringLiteral("SELECT cCode,cName FROM tBase WHERE cCCode=? ORDER BY cCode"), {category}))
    return {{QStringLiteral("<failed>"), QString()}};
  while (q.next()) out.append({q.value(0).toString(), q.value(1).toString()});
  return out;
}

// Snapshot of the three categories the pages here store: 18 for the backup path, 19 for the
// reminder days, 30 for the switches.
Rows allOptionRows() {
  Rows out;
  for (const QString& c : {QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("30")})
    for (const auto& r : categoryRows(c)) out.append({c + QLatin1Char('/') + r.first, r.second});
  return out;
}

// A statement that must run: its failure fails the test.
void sql(const QString& statement, const QVariantList& binds = {}) { QVERIFY(Fixture::sql(statement, binds)); }

// Delete then add, so calling it twice for the same category and code replaces the row instead of
// adding a second one with that code.
void setOption(const QString& category, const QString& code, const QString& value) {
  sql(QStringLiteral("DELETE FROM tBase WHERE cCCode=? AND cCode=?"), {category, code});
  QVERIFY(Fixture::addBase(category, code, value, std::nullopt));
}

// An enabled user who is no administrator, logged in, with the codes granted
// directly or through a role.
void logInClerk(const QStringList& direct, const QStringList& throughRole = {}) {
  // The clerk is always U01; roles are created only when throughRole is non-empty, so a
  // direct-only clerk belongs to no role.
  QVERIFY(Fixture::addUser({.code = "U01", .name = "测试员"}));
  for (const QString& code : direct) QVERIFY(Fixture::grant("U01", code, Fixture::kToUser, 1));
  if (!throughRole.isEmpty()) {
    QVERIFY(Fixture::addRole("R01", "车管员"));
    QVERIFY(Fixture::addUserToRole("U01", "R01"));
    // Grants go to R01 with kToRole, so the form must follow U01's role membership to find them.
    for (const QString& code : throughRole) QVERIFY(Fixture::grant("R01", code, Fixture::kToRole, 1));
  }
  // Set last, after all rows exist, so the form sees the complete grants for U01 when it checks.
  TestSession().CurUserCode = QStringLiteral("U01");
}

// The trailing blank means an exact comparison against "Admin" would miss; the admin rows of the
// authority tests add no grants and still expect a save.
void logInAdmin() { TestSession().CurUserCode = QStringLiteral("Admin "); }  // trimmed before the test

// Finds a page by its caption with blanks trimmed; returns -1 when no tab carries that caption.
int pageIndex(QTabWidget* tabs, const QString& caption) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i).trimmed() == caption) return i;
  return -1;
}

// Makes every INSERT into tBase fail, so that a save's DELETE has already run
// when its batch fails.
void blockInserts() {
  // PostgreSQL needs a trigger function before the trigger; SQLite raises the error inside the
  // trigger body. Both abort every INSERT into tBase, while a DELETE still runs.
  if (TestDb::usePg()) {
    sql(QStringLiteral("CREATE FUNCTION tbase_block() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'blocked'; END $$"));
    sql(QStringLiteral("CREATE TRIGGER tbase_block BEFORE INSERT ON tBase FOR EACH ROW EXECUTE FUNCTION tbase_block()"));
  } else {
    sql(QStringLiteral("CREATE TRIGGER tbase_block BEFORE INSERT ON tBase BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
  }
}
}  // namespace

// Each test function and each data row runs between init and cleanup, so it gets a freshly set up
// database, the Hub edition and no autostart entry.
class TestSettingsForms : public QObject {
  Q_OBJECT

 private:
  // Set up in init and torn down in cleanup for every test, so rows written by one test never
  // reach the next.
  TestDb m_db;
  // Lives as long as the test object, so the config home it provides stays valid for the whole run
  // and is removed afterwards.
  QTemporaryDir m_configHome;

 private slots:
  void initTestCase() {
    // An invalid temporary directory would leave XDG_CONFIG_HOME pointing nowhere usable, so the
    // run stops here.
    QVERIFY(m_configHome.isValid());
    // Set once before any test runs, so all tests share this folder for the rest of the process.
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
  }

  void init() {
    // Every test needs a working database, so a failed setup fails the test before any form is
    // built.
    QVERIFY(m_db.setUp());
    Edition::set(Edition::Kind::Hub);
    // An empty chooser undoes the one backupFolderButton installs, so no other test gets its
    // scripted answers.
    TfrmOther::setFolderChooser({});
    // Removing the entry before each test lets cancelClosesWithoutWriting prove that a cancel
    // creates none.
    QFile::remove(Autostart::entryPath());
  }

  void cleanup() {
    // Restores Hub after deskSwitchPage so a Desk setting never leaks into the next test.
    Edition::set(Edition::Kind::Hub);
    TfrmOther::setFolderChooser({});
    // Clears the login, so the next test starts with nobody logged in; connectionAuthority's first
    // row relies on that.
    TestSession().CurUserCode.clear();
    m_db.tearDown();
  }

  // --- both forms: registration and layout ---------------------------------

  void formsAreRegisteredWithTheirLayout() {
    // Built through the registry by class name, which also proves the name maps to TfrmConnectSet.
    std::unique_ptr<QDialog> c(Commands::createForm(QStringLiteral("TfrmConnectSet"), nullptr, TestSession()));
    QVERIFY(qobject_cast<TfrmConnectSet*>(c.get()));
    QCOMPARE(c->windowTitle(), QStringLiteral("数据库连接参数设置"));
    QVERIFY(c->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Equal minimum and maximum sizes mean the form cannot be resized.
    QCOMPARE(c->minimumSize(), QSize(356, 213));
    QCOMPARE(c->maximumSize(), QSize(356, 213));
    // Button texts carry a leading blank and blanks between characters, and are compared exactly.
    QCOMPARE(child<QPushButton>(c.get(), "RzBitBtn1")->text(), QStringLiteral(" 确 定"));
    QCOMPARE(child<QPushButton>(c.get(), "RzBitBtn2")->text(), QStringLiteral(" 取 消"));
    QVERIFY(child<QLineEdit>(c.get(), "rzedtServerName"));
    QVERIFY(child<QLineEdit>(c.get(), "rzedtDBName"));
    QCOMPARE(child<QLineEdit>(c.get(), "rzedtPWD")->echoMode(), QLineEdit::Password);
    // The hint is found by a fragment of its text, wherever the label sits on the form.
    bool hint = false;
    for (const QLabel* l : c->findChildren<QLabel*>())
      hint = hint || l->text().contains(QStringLiteral("服务器名为空时"));
    QVERIFY(hint);

    std::unique_ptr<QDialog> o(Commands::createForm(QStringLiteral("TfrmOther"), nullptr, TestSession()));
    QVERIFY(qobject_cast<TfrmOther*>(o.get()));
    QCOMPARE(o->windowTitle(), QStringLiteral(" 其它参数设置"));
    QCOMPARE(o->minimumSize(), QSize(453, 267));
    QCOMPARE(o->maximumSize(), QSize(453, 267));
    auto* tabs = child<QTabWidget>(o.get(), "RzPageControl1");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 4);
    const QStringList captions{QStringLiteral("刷新设置"), QStringLiteral("提醒设置"), QStringLiteral("备份设置"),
                               QStringLiteral("其它设置")};
    // Both arrays run parallel to captions by index: page i must hold oks[i] and cancels[i].
    const char* oks[] = {"btnPVOK", "btnTXTSOK", "btnBackOK", "btnOtherOK"};
    const char* cancels[] = {"btnPVCancel", "btnTXTSCancel", "btnBackCancel", "btnOtherCancel"};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(tabs->tabText(i).trimmed(), captions.at(i));
      QWidget* page = tabs->widget(i);
      // Searched within the page widget, so each pair of buttons must sit on its own page.
      auto* ok = page->findChild<QPushButton*>(QLatin1String(oks[i]));
      auto* cancel = page->findChild<QPushButton*>(QLatin1String(cancels[i]));
      QVERIFY2(ok && cancel, oks[i]);
      QCOMPARE(ok->text(), QStringLiteral(" 确 定"));
      QCOMPARE(cancel->text(), QStringLiteral(" 取 消"));
      bool explained = false;
      // Each page must carry a label beginning with the explanation caption.
      for (const QLabel* l : page->findChildren<QLabel*>())
        explained = explained || l->text().startsWith(QStringLiteral("说明"));
      QVERIFY2(explained, qPrintable(captions.at(i)));
    }
    QVERIFY(child<QLineEdit>(o.get(), "rzspedtPV"));
    QVERIFY(child<QLineEdit>(o.get(), "rzsedtTXTS"));
    QVERIFY(child<QLineEdit>(o.get(), "rzbedtBackPath"));
    auto* print = child<QCheckBox>(o.get(), "rzchkPrintDJD");
    auto* dq = child<QCheckBox>(o.get(), "rzchkDQForm");
    auto* autostart = child<QCheckBox>(o.get(), "VUruzi");
    QCOMPARE(print->text(), QStringLiteral(" 是否打印车辆使用登记单"));
    QCOMPARE(dq->text(), QStringLiteral(" 是否自动弹出“到期提醒”窗体"));
    QCOMPARE(autostart->text(), QStringLiteral(" 是否开机自动启用软件"));
    // States on a freshly built form that has not yet read the database: both options off,
    // autostart on.
    QVERIFY(!print->isChecked());
    QVERIFY(!dq->isChecked());
    QVERIFY(autostart->isChecked());
  }

  // The number fields take digits only, may be empty and may hold a value
  // below the minimum while it is typed.
  void numberFieldsTakeDigitsOnly() {
    TfrmOther form(TestSession());
    // Both number fields of the refresh and reminder pages are checked the same way.
    for (const char* name : {"rzspedtPV", "rzsedtTXTS"}) {
      auto* e = child<QLineEdit>(&form, name);
      e->clear();
      // Typed one character at a time; of "3a-b" only the digit is kept, so the text is "3".
      QTest::keyClicks(e, QStringLiteral("3a-b"));
      QCOMPARE(e->text(), QStringLiteral("3"));
      e->clear();
      QCOMPARE(e->text(), QString());
    }
  }

  // --- connection settings -----------------------------------------------

  void connectionShow_data() {
    // "badsign" keeps the entries but replaces the file's last byte, which the form must report.
    QTest::addColumn<QString>("file");  // "ok", "missing", "badsign"
    QTest::addColumn<QString>("message");
    QTest::newRow("fills the fields") << "ok" << QString();
    QTest::newRow("missing file leaves them empty") << "missing" << QString();
    QTest::newRow("wrong trailer") << "badsign" << kBadSign;
  }
  void connectionShow() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    // A complete file of four entries; the form shows only the three connection entries.
    writeSys({{"DBServer", "db.example:5433"}, {"DBName", "fleet"}, {"PWD", "s3cret"}, {"CTSXPL", "9"}});
    if (file == QLatin1String("missing")) QFile::remove(sysPath());
    if (file == QLatin1String("badsign")) {
      QByteArray bytes = readAll(sysPath());
      // Only the final byte is changed; the rest of the file stays as writeSys left it.
      bytes[bytes.size() - 1] = '\x19';
      verifyWriteAll(sysPath(), bytes);
    }
    TfrmConnectSet form(TestSession());
    // A stale value set before showing proves that showing clears the field even when the file is
    // missing or damaged.
    child<QLineEdit>(&form, "rzedtServerName")->setText(QStringLiteral("left over"));
    form.show();
    // Only the intact file fills the fields; missing and damaged files leave all three empty.
    const bool filled = file == QLatin1String("ok");
    QCOMPARE(child<QLineEdit>(&form, "rzedtServerName")->text(), filled ? QStringLiteral("db.example:5433") : QString());
    QCOMPARE(child<QLineEdit>(&form, "rzedtDBName")->text(), filled ? QStringLiteral("fleet") : QString());
    QCOMPARE(child<QLineEdit>(&form, "rzedtPWD")->text(), filled ? QStringLiteral("s3cret") : QString());
    QCOMPARE(Dlg::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
  }

  void connectionSave_data() {
    // Values are trimmed on save: " pg.example:5433 " becomes "pg.example:5433", "  fleet2 "
    // becomes "fleet2", " p w  " becomes "p w" with its inner blank kept.
    QTest::addColumn<QString>("file");  // the Sys.dll before: "existing", "missing", "damaged"
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("expected");
    // CTSXPL=7 from the existing file is kept after the three connection lines.
    QTest::newRow("keeps the refresh period")
        << "existing" << " pg.example:5433 "
        << QStringList{"DBServer=pg.example:5433", "DBName=fleet2", "PWD=p w", "CTSXPL=7"};
    // Without a file, the save writes exactly the three connection lines in this order.
    QTest::newRow("from nothing in order")
        << "missing" << "pg.example" << QStringList{"DBServer=pg.example", "DBName=fleet2", "PWD=p w"};
    // A damaged file is replaced, not refused, and nothing of it survives.
    QTest::newRow("over a damaged file") << "damaged" << "pg.example"
                                         << QStringList{"DBServer=pg.example", "DBName=fleet2", "PWD=p w"};
    // A server of blanks only is written as an empty value, with the other entries as usual.
    QTest::newRow("empty server: embedded database")
        << "existing" << "   " << QStringList{"DBServer=", "DBName=fleet2", "PWD=p w", "CTSXPL=7"};
  }
  void connectionSave() {
    QFETCH(QString, file);
    QFETCH(QString, server);
    QFETCH(QStringList, expected);
    // The base file carries CTSXPL=7 so the "existing" rows can check that a save keeps it.
    writeSys({{"DBServer", "old"}, {"DBName", "oldname"}, {"PWD", "oldpw"}, {"CTSXPL", "7"}});
    if (file == QLatin1String("missing")) QFile::remove(sysPath());
    // Text with no valid trailer makes the file unreadable as a config file before the save.
    if (file == QLatin1String("damaged")) verifyWriteAll(sysPath(), "garbage without trailer");

    // Logged in as administrator so the authority check lets the save through.
    logInAdmin();
    TfrmConnectSet form(TestSession());
    form.show();
    // Cleared after showing, so only messages from the save are compared.
    Dlg::clearShown();
    child<QLineEdit>(&form, "rzedtServerName")->setText(server);
    child<QLineEdit>(&form, "rzedtDBName")->setText(QStringLiteral("  fleet2 "));
    child<QLineEdit>(&form, "rzedtPWD")->setText(QStringLiteral(" p w  "));
    child<QPushButton>(&form, "RzBitBtn1")->click();

    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置参数成功!")});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(sysLines(), expected);
    // The open connection is not touched by a save.
    QVERIFY(TestSession().adoCon->isOpen());
  }

  void connectionRefusesEmptyDatabaseName() {
    // Byte snapshot of the file before the save; equal afterwards means nothing was written.
    const QByteArray before = readAll(sysPath());
    logInAdmin();
    TfrmConnectSet form(TestSession());
    form.show();
    child<QLineEdit>(&form, "rzedtServerName")->setText(QStringLiteral("pg.example"));
    // Blanks only count as empty because the name is trimmed before the check.
    child<QLineEdit>(&form, "rzedtDBName")->setText(QStringLiteral("   "));
    child<QPushButton>(&form, "RzBitBtn1")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("数据库名不能为空！")});
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(readAll(sysPath()), before);
  }

  // A password the file cannot hold is refused with the characters named;
  // nothing is written and the form stays open.
  void connectionRefusesPasswordOutsideGbk() {
    const QByteArray before = readAll(sysPath());
    logInAdmin();
    TfrmConnectSet form(TestSession());
    form.show();
    Dlg::clearShown();
    child<QLineEdit>(&form, "rzedtDBName")->setText(QStringLiteral("fleet"));
    // The Hangul character is the one the file cannot hold; the refusal must name both the entry
    // PWD and that character.
    child<QLineEdit>(&form, "rzedtPWD")->setText(QStringLiteral("pw한1"));
    child<QPushButton>(&form, "RzBitBtn1")->click();
    QCOMPARE(Dlg::shownTexts().size(), 1);
    QVERIFY2(Dlg::shownTexts()[0].contains(QStringLiteral("PWD")) && Dlg::shownTexts()[0].contains(QStringLiteral("한")),
             qPrintable(Dlg::shownTexts()[0]));
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(readAll(sysPath()), before);
  }

  void connectionAuthority_data() {
    // "" leaves nobody logged in, which cleanup guarantees.
    QTest::addColumn<QString>("user");  // "", "clerk", "admin"
    QTest::addColumn<QStringList>("direct");
    QTest::addColumn<QStringList>("role");
    QTest::addColumn<bool>("saves");
    // With nobody logged in no authority is checked and the save goes through.
    QTest::newRow("nobody logged in: no test") << "" << QStringList() << QStringList() << true;
    QTest::newRow("clerk without the code") << "clerk" << QStringList() << QStringList() << false;
    // 060401 is the refresh page's code (see pageAuthority), not the connection form's, so it does
    // not let the clerk save.
    QTest::newRow("clerk with another code") << "clerk" << QStringList{"060401"} << QStringList() << false;
    // 060301 is the code the connection form checks, whether granted to U01 directly or through
    // R01.
    QTest::newRow("clerk granted directly") << "clerk" << QStringList{"060301"} << QStringList() << true;
    QTest::newRow("clerk granted by role") << "clerk" << QStringList() << QStringList{"060301"} << true;
    QTest::newRow("administrator") << "admin" << QStringList() << QStringList() << true;
  }
  void connectionAuthority() {
    QFETCH(QString, user);
    QFETCH(QStringList, direct);
    QFETCH(QStringList, role);
    QFETCH(bool, saves);
    if (user == QLatin1String("clerk")) logInClerk(direct, role);
    if (user == QLatin1String("admin")) logInAdmin();
    // Taken after logging in but before the form exists, so it holds the file as the refused save
    // must leave it.
    const QByteArray before = readAll(sysPath());

    TfrmConnectSet form(TestSession());
    form.show();
    child<QLineEdit>(&form, "rzedtDBName")->setText(QStringLiteral("other"));
    child<QPushButton>(&form, "RzBitBtn1")->click();

    if (saves) {
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置参数成功!")});
      // Only the changed entry is looked for; the other lines depend on the file m_db set up.
      QVERIFY(sysLines().contains(QStringLiteral("DBName=other")));
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
      QCOMPARE(readAll(sysPath()), before);
      // A refusal leaves the form open for another try.
      QVERIFY(form.isVisible());
    }
  }

  void connectionCancelWritesNothing() {
    const QByteArray before = readAll(sysPath());
    TfrmConnectSet form(TestSession());
    form.show();
    child<QLineEdit>(&form, "rzedtDBName")->setText(QStringLiteral("other"));
    child<QPushButton>(&form, "RzBitBtn2")->click();
    // The cancel button rejects the dialog and shows no message.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    QCOMPARE(readAll(sysPath()), before);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void connectionEnterMovesToNextField() {
    TfrmConnectSet form(TestSession());
    form.show();
    QApplication::setActiveWindow(&form);
    // Focus moves can only be checked on an active window; offscreen platforms may give none, and
    // the test is then skipped.
    if (!QTest::qWaitForWindowActive(&form)) QSKIP("the platform gives no active window");
    auto* server = child<QLineEdit>(&form, "rzedtServerName");
    auto* name = child<QLineEdit>(&form, "rzedtDBName");
    auto* pwd = child<QLineEdit>(&form, "rzedtPWD");
    server->setFocus();
    // Return and keypad Enter both move focus down the fields in order.
    QTest::keyClick(server, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), pwd);
    QTest::keyClick(pwd, Qt::Key_Return);
    // Enter in the last field moves to the OK button instead of clicking it.
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&form, "RzBitBtn1"));
    // Enter in the fields saved nothing.
    QVERIFY(Dlg::shownTexts().isEmpty());
    QVERIFY(form.isVisible());
  }

  // --- refresh period ----------------------------------------------------

  void refreshShow_data() {
    // Same file modes as connectionShow, plus a file that lacks the CTSXPL entry.
    QTest::addColumn<QString>("file");  // "entry", "no entry", "missing", "badsign"
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // The stored value is trimmed: " 12 " shows as "12".
    QTest::newRow("stored period") << "entry" << " 12 " << "12" << QString();
    // An empty, non-numeric or absent period, or an unreadable file, shows the default "5".
    QTest::newRow("empty entry") << "entry" << "" << "5" << QString();
    QTest::newRow("not a number") << "entry" << "abc" << "5" << QString();
    QTest::newRow("no entry") << "no entry" << "" << "5" << QString();
    QTest::newRow("missing file") << "missing" << "" << "5" << QString();
    QTest::newRow("wrong trailer") << "badsign" << "12" << "5" << kBadSign;
  }
  void refreshShow() {
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    // The file still names the test database so the connection entries stay valid.
    QList<QPair<QString, QString>> entries{{"DBServer", m_db.dbServer()}, {"DBName", m_db.dbName()}};
    if (file != QLatin1String("no entry")) entries.append({"CTSXPL", stored});
    writeSys(entries);
    if (file == QLatin1String("missing")) QFile::remove(sysPath());
    // chopped(1) cuts off the last byte, leaving the file without its full trailer.
    if (file == QLatin1String("badsign")) verifyWriteAll(sysPath(), readAll(sysPath()).chopped(1));

    TfrmOther form(TestSession());
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(2);
    // Cleared before show so the comparison counts only messages the showing produced.
    Dlg::clearShown();
    form.show();
    QCOMPARE(child<QLineEdit>(&form, "rzspedtPV")->text(), shown);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(Dlg::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
  }

  // Saved periods are kept within 5 to 600: "3" and "0" become 5, "999" becomes 600, and "030"
  // becomes "30".
  void refreshSave_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("below the minimum") << "3" << "5";
    QTest::newRow("zero") << "0" << "5";
    QTest::newRow("minimum") << "5" << "5";
    QTest::newRow("ordinary") << "12" << "12";
    QTest::newRow("leading zeros") << "030" << "30";
    QTest::newRow("maximum") << "600" << "600";
    QTest::newRow("above the maximum") << "999" << "600";
  }
  void refreshSave() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // The file lacks CTSXPL, so the save must append the period as the fourth line.
    writeSys({{"DBServer", m_db.dbServer()}, {"DBName", m_db.dbName()}, {"PWD", m_db.password()}});
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    Dlg::clearShown();
    auto* pv = child<QLineEdit>(&form, "rzspedtPV");
    pv->clear();
    // Typed by key clicks so the field's digit-only input handling is exercised.
    QTest::keyClicks(pv, typed);
    child<QPushButton>(&form, "btnPVOK")->click();

    // The clamped value is written back into the field as well as into the file.
    QCOMPARE(pv->text(), saved);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置参数成功!")});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The connection lines stay in place; the period is appended after them.
    QCOMPARE(sysLines(), (QStringList{QStringLiteral("DBServer=") + m_db.dbServer(),
                                      QStringLiteral("DBName=") + m_db.dbName(),
                                      QStringLiteral("PWD=") + m_db.password(), QStringLiteral("CTSXPL=") + saved}));
    // A later save replaces the line in place.
    TfrmOther again(TestSession());
    // A fresh form reads the period back from Sys.dll and shows the saved, clamped value.
    again.show();
    QCOMPARE(child<QLineEdit>(&again, "rzspedtPV")->text(), saved);
  }

  void refreshRefusesEmpty() {
    writeSys({{"DBServer", m_db.dbServer()}, {"DBName", m_db.dbName()}, {"CTSXPL", "8"}});
    const QByteArray before = readAll(sysPath());
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    // Blanks only count as an empty period; the save is refused and CTSXPL=8 stays.
    child<QLineEdit>(&form, "rzspedtPV")->setText(QStringLiteral("  "));
    child<QPushButton>(&form, "btnPVOK")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("刷新频率不能为空！")});
    QVERIFY(form.isVisible());
    QCOMPARE(readAll(sysPath()), before);
  }

  // --- page reading --------------------------------------------------------

  void reminderAndBackupPagesRead_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("category");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("shown");
    // Rows are inserted 0002 then 0001, yet 0001's value " 12 " is shown trimmed, so the row read
    // is the lowest code, not the first inserted.
    QTest::newRow("reminder: first row trimmed")
        << "提醒设置" << "rzsedtTXTS" << "19" << Rows{{"0002", "99"}, {"0001", " 12 "}} << "12";
    // For the reminder days, no row or a blank value shows "0"; for the backup path no row shows
    // an empty field.
    QTest::newRow("reminder: no row gives 0") << "提醒设置" << "rzsedtTXTS" << "19" << Rows() << "0";
    QTest::newRow("reminder: empty value gives 0") << "提醒设置" << "rzsedtTXTS" << "19" << Rows{{"0001", " "}} << "0";
    QTest::newRow("backup: first row trimmed")
        << "备份设置" << "rzbedtBackPath" << "18" << Rows{{"0001", " /srv/backup/ "}, {"0002", "/x/"}} << "/srv/backup/";
    QTest::newRow("backup: no row is empty") << "备份设置" << "rzbedtBackPath" << "18" << Rows() << "";
  }
  void reminderAndBackupPagesRead() {
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, category);
    QFETCH(Rows, rows);
    QFETCH(QString, shown);
    // Clears the category so only the listed rows exist when the page reads it.
    sql(QStringLiteral("DELETE FROM tBase WHERE cCCode=?"), {category});
    for (const auto& r : rows) setOption(category, r.first, r.second);

    TfrmOther form(TestSession());
    form.show();
    auto* edit = child<QLineEdit>(&form, field.toLatin1().constData());
    // Stale text before switching proves the page rereads its value on each switch.
    edit->setText(QStringLiteral("stale"));
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    // The database is read when the page is made current, not when the form is shown.
    tabs->setCurrentIndex(pageIndex(tabs, page));
    QCOMPARE(edit->text(), shown);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void switchPageRead_data() {
    QTest::addColumn<QString>("value");  // of "0001"; "<none>": no row
    QTest::addColumn<bool>("before");    // state of the two first boxes before
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<QString>("message");
    // "0002" holds "True" and "0003" holds "0" in every row.
    QTest::newRow("TRUE") << "TRUE" << false << true << true << false << QString();
    QTest::newRow("false") << "false" << true << false << true << false << QString();
    QTest::newRow("True with blanks") << " True " << false << true << true << false << QString();
    QTest::newRow("1") << "1" << false << true << true << false << QString();
    QTest::newRow("-1") << "-1" << false << true << true << false << QString();
    QTest::newRow("0") << "0" << true << false << true << false << QString();
    // Empty and missing values leave the print box as it was, so these rows start it checked.
    QTest::newRow("empty keeps the box") << "" << true << true << true << false << QString();
    QTest::newRow("no row keeps the box") << "<none>" << true << true << true << false << QString();
    // An invalid value stops the reading at 0001 with a message: print and reminder keep their
    // false start and autostart keeps its default checked state.
    QTest::newRow("abc stops the reading")
        << "abc" << false << false << false << true << QStringLiteral("其它错误!");
    QTest::newRow("yes is no boolean") << "yes" << false << false << false << true << QStringLiteral("其它错误!");
  }
  void switchPageRead() {
    QFETCH(QString, value);
    QFETCH(bool, before);
    QFETCH(bool, print);
    QFETCH(bool, reminder);
    QFETCH(bool, autostart);
    QFETCH(QString, message);
    // Category 30 is emptied so only the three rows set below are present.
    sql(QStringLiteral("DELETE FROM tBase WHERE cCCode='30'"));
    if (value != QLatin1String("<none>")) setOption("30", "0001", value);
    setOption("30", "0002", "True");
    setOption("30", "0003", "0");

    TfrmOther form(TestSession());
    form.show();
    auto* printBox = child<QCheckBox>(&form, "rzchkPrintDJD");
    auto* reminderBox = child<QCheckBox>(&form, "rzchkDQForm");
    // Set after showing but before switching pages, so the page read is what changes them.
    printBox->setChecked(before);
    reminderBox->setChecked(before);
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("其它设置")));
    QCOMPARE(printBox->isChecked(), print);
    QCOMPARE(reminderBox->isChecked(), reminder);
    QCOMPARE(child<QCheckBox>(&form, "VUruzi")->isChecked(), autostart);
    QCOMPARE(Dlg::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
  }

  void pageReadFailure_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("提醒设置") << "提醒设置";
    QTest::newRow("备份设置") << "备份设置";
    QTest::newRow("其它设置") << "其它设置";
  }
  void pageReadFailure() {
    QFETCH(QString, page);
    TfrmOther form(TestSession());
    form.show();
    // Dropped after showing, so only the page switch that follows meets the missing table.
    QVERIFY(TestDb::dropTable(QStringLiteral("tBase")));
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, page));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("打开基础表失败!")});
    // 刷新设置 reads nothing from the database.
    Dlg::clearShown();
    // Switching back to the first page shows nothing, since it does not read tBase.
    tabs->setCurrentIndex(0);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // --- saves of the option rows ----------------------------------------------

  void reminderSave_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Rows>("rows");  // category 19 afterwards
    // The success message is the same for every accepted value; the empty row instead expects the
    // refusal and unchanged rows.
    const QString ok = QStringLiteral("设置提醒天数成功!");
    QTest::newRow("15") << "15" << ok << Rows{{"0001", "15"}};
    QTest::newRow("0 is due today") << "0" << ok << Rows{{"0001", "0"}};
    QTest::newRow("1000") << "1000" << ok << Rows{{"0001", "1000"}};
    // Days above 1000 are saved as 1000; 0 is accepted and "007" is stored as "7".
    QTest::newRow("above 1000") << "4000" << ok << Rows{{"0001", "1000"}};
    QTest::newRow("leading zeros") << "007" << ok << Rows{{"0001", "7"}};
    QTest::newRow("empty refused") << "" << QStringLiteral("提醒天数不能为空!") << Rows{{"0001", "30"}, {"0002", "x"}};
  }
  void reminderSave() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(Rows, rows);
    setOption("19", "0002", "x");  // the whole category is rewritten
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("提醒设置")));
    // The page shows 30 days from the database before the field is changed.
    QCOMPARE(child<QLineEdit>(&form, "rzsedtTXTS")->text(), QStringLiteral("30"));
    auto* days = child<QLineEdit>(&form, "rzsedtTXTS");
    days->clear();
    QTest::keyClicks(days, typed);
    child<QPushButton>(&form, "btnTXTSOK")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QCOMPARE(categoryRows("19"), rows);
    // The form closes accepted only when the save went through, that is when something was typed.
    QCOMPARE(form.result() == QDialog::Accepted, !typed.isEmpty());
  }

  void backupFolderButton_data() {
    QTest::addColumn<QString>("initial");
    // Each click takes the next answer; an empty answer acts as a cancelled chooser.
    QTest::addColumn<QStringList>("answers");  // one per click; "" cancels
    QTest::addColumn<QString>("expected");
    // A chosen folder gets a trailing separator; one already ending in "/" keeps a single one, and
    // "/" stays "/".
    QTest::newRow("chosen folder") << "" << QStringList{"/srv/backup"} << "/srv/backup/";
    QTest::newRow("chosen folder with separator") << "/old/" << QStringList{"/srv/backup/"} << "/srv/backup/";
    // A cancel keeps the typed text, trimmed, with a separator appended; "  /srv/x  " becomes
    // "/srv/x/", and an empty field stays empty.
    QTest::newRow("cancel appends to typed text") << "/srv/bak" << QStringList{""} << "/srv/bak/";
    // The second click offers "/srv/bak/" and is cancelled, which keeps the first result
    // unchanged.
    QTest::newRow("cancelled second chooser") << "" << QStringList{"/srv/bak", ""} << "/srv/bak/";
    QTest::newRow("root stays") << "" << QStringList{"/"} << "/";
    QTest::newRow("cancel on empty") << "" << QStringList{""} << "";
    QTest::newRow("blanks trimmed") << "  /srv/x  " << QStringList{""} << "/srv/x/";
    QTest::newRow("chinese folder") << "" << QStringList{"/srv/车队备份"} << "/srv/车队备份/";
  }
  void backupFolderButton() {
    QFETCH(QString, initial);
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);
    QStringList offered;
    // Records the path offered to each chooser call and answers from the list; an exhausted list
    // answers empty.
    TfrmOther::setFolderChooser([&](QWidget*, const QString& current) {
      offered.append(current);
      return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    TfrmOther form(TestSession());
    auto* path = child<QLineEdit>(&form, "rzbedtBackPath");
    path->setText(initial);
    // Counted before clicking, because each call removes one answer from the list.
    const int clicks = answers.size();
    for (int i = 0; i < clicks; ++i) child<QToolButton>(&form, "rzbedtBackPathButton")->click();
    QCOMPARE(offered.size(), clicks);
    // The first chooser opens at the field's text with its blanks trimmed.
    QCOMPARE(offered.first(), initial.trimmed());
    QCOMPARE(path->text(), expected);
  }

  void backupSave_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Rows>("rows");  // category 18 afterwards
    const QString ok = QStringLiteral("设置路径成功!");
    // The path is stored trimmed, and quotes, "%" and "_" are kept as plain text.
    QTest::newRow("folder") << " /srv/backup/ " << ok << Rows{{"0001", "/srv/backup/"}};
    QTest::newRow("quotes and percent stay text") << "/srv/o'brien/50%_备份/" << ok
                                                  << Rows{{"0001", "/srv/o'brien/50%_备份/"}};
    // A path of blanks only is refused and the old row "/old/" stays.
    QTest::newRow("empty refused") << "   " << QStringLiteral("数据库备份路径不能为空!") << Rows{{"0001", "/old/"}};
  }
  void backupSave() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(Rows, rows);
    setOption("18", "0001", "/old/");
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("备份设置")));
    // The page reads the "/old/" row set above before the field is replaced.
    QCOMPARE(child<QLineEdit>(&form, "rzbedtBackPath")->text(), QStringLiteral("/old/"));
    child<QLineEdit>(&form, "rzbedtBackPath")->setText(typed);
    child<QPushButton>(&form, "btnBackOK")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QCOMPARE(categoryRows("18"), rows);
  }

  void switchesSave_data() {
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("autostart");
    // Every combination ends with exactly codes 0001, 0002 and 0003 in category 30, as True or
    // False.
    QTest::newRow("print, start with the session") << true << false << true;
    QTest::newRow("reminder only") << false << true << false;
    QTest::newRow("all on") << true << true << true;
    QTest::newRow("all off") << false << false << false;
  }
  void switchesSave() {
    QFETCH(bool, print);
    QFETCH(bool, reminder);
    QFETCH(bool, autostart);
    setOption("30", "0009", "stray");  // the whole category is rewritten
    // The entry holds the opposite state before, so the save must write it.
    QVERIFY(Autostart::setValue(autostart ? QString() : QStringLiteral("/opt/elsewhere/carrowhub")));
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("其它设置")));
    child<QCheckBox>(&form, "rzchkPrintDJD")->setChecked(print);
    child<QCheckBox>(&form, "rzchkDQForm")->setChecked(reminder);
    child<QCheckBox>(&form, "VUruzi")->setChecked(autostart);
    child<QPushButton>(&form, "btnOtherOK")->click();

    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置其它参数成功!")});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    auto text = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    // The stray 0009 row is gone; the three codes hold print, reminder and autostart in that
    // order.
    QCOMPARE(categoryRows("30"), (Rows{{"0001", text(print)}, {"0002", text(reminder)}, {"0003", text(autostart)}}));
    // The entry file exists after every save; its value is the executable path when autostart is
    // on and empty when off.
    QVERIFY(QFile::exists(Autostart::entryPath()));
    QCOMPARE(Autostart::value(), autostart ? AppPaths::executablePath() : QString());
  }

  void deskSwitchPage() {
    // The Desk edition shows and saves only the print and reminder options.
    Edition::set(Edition::Kind::Desk);
    setOption("30", "0001", "True");
    setOption("30", "0002", "False");
    setOption("30", "0003", "abc");  // never read by the workstation
    setOption("30", "0009", "stray");
    QVERIFY(Autostart::setValue(QStringLiteral("/opt/carrowhub/carrowhub")));
    // Byte snapshot of the autostart entry, which a Desk save must leave as it was.
    const QByteArray entry = readAll(Autostart::entryPath());
    logInAdmin();

    std::unique_ptr<QDialog> form(Commands::createForm(QStringLiteral("TfrmOther"), nullptr, TestSession()));
    form->show();
    auto* box = form->findChild<QCheckBox*>(QStringLiteral("VUruzi"));
    // On Desk the autostart box is either absent or hidden.
    QVERIFY(!box || !box->isVisible());
    auto* tabs = child<QTabWidget>(form.get(), "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("其它设置")));
    QVERIFY(Dlg::shownTexts().isEmpty());
    // 0001 "True" checks print and 0002 "False" leaves reminder unchecked; 0003 "abc" shows no
    // message because it is skipped.
    QVERIFY(child<QCheckBox>(form.get(), "rzchkPrintDJD")->isChecked());
    QVERIFY(!child<QCheckBox>(form.get(), "rzchkDQForm")->isChecked());

    // Only the reminder box changes, so the save's rows show exactly what Desk writes.
    child<QCheckBox>(form.get(), "rzchkDQForm")->setChecked(true);
    child<QPushButton>(form.get(), "btnOtherOK")->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置其它参数成功!")});
    // Only the two options it shows: carrowhub's autostart row (and any other) stays.
    QCOMPARE(categoryRows("30"), (Rows{{"0001", "True"}, {"0002", "True"}, {"0003", "abc"}, {"0009", "stray"}}));
    QCOMPARE(readAll(Autostart::entryPath()), entry);
  }

  void hubReadsTheAutostartRow() {
    // The same row the workstation ignores stops the reading in carrowhub.
    setOption("30", "0003", "abc");
    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, QStringLiteral("其它设置")));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("其它错误!")});
  }

  // A failing batch rolls back the DELETE and the form stays open.
  void saveFailureRollsBack_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("提醒设置") << "提醒设置" << "btnTXTSOK";
    QTest::newRow("备份设置") << "备份设置" << "btnBackOK";
    QTest::newRow("其它设置") << "其它设置" << "btnOtherOK";
  }
  // Edits land on every page so whichever button is clicked has something to write.
  void saveFailureRollsBack() {
    QFETCH(QString, page);
    QFETCH(QString, button);
    setOption("18", "0001", "/old/");
    // An entry exists beforehand so its bytes can be compared after the failed save.
    QVERIFY(Autostart::setValue(QStringLiteral("/opt/carrowhub/carrowhub")));
    const QByteArray entry = readAll(Autostart::entryPath());
    // Taken after setOption, so the snapshot includes the "/old/" backup row the failed save must
    // keep.
    const Rows before = allOptionRows();
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, page));
    child<QLineEdit>(&form, "rzsedtTXTS")->setText(QStringLiteral("15"));
    child<QLineEdit>(&form, "rzbedtBackPath")->setText(QStringLiteral("/new/"));
    child<QCheckBox>(&form, "VUruzi")->setChecked(false);
    // Inserts are blocked only after the page was read, so the failure hits the save and not the
    // read.
    blockInserts();
    Dlg::clearShown();
    child<QPushButton>(&form, button.toLatin1().constData())->click();

    // The only message is the update error; no success message precedes it.
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("更新基础表错误!")});
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(allOptionRows(), before);
    // Even with autostart unchecked, a failed save leaves the entry file unchanged.
    QCOMPARE(readAll(Autostart::entryPath()), entry);
  }

  // Each page's 确定 tests its own code; a refusal writes nothing.
  void pageAuthority_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("success");
    // One row per page: its caption, its OK button, the code it checks and its success message.
    const struct {
      const char* page;
      const char* button;
      const char* code;
      const char* success;
    } pages[] = {{"刷新设置", "btnPVOK", "060401", "设置参数成功!"},
                 {"提醒设置", "btnTXTSOK", "060402", "设置提醒天数成功!"},
                 {"备份设置", "btnBackOK", "060403", "设置路径成功!"},
                 {"其它设置", "btnOtherOK", "060404", "设置其它参数成功!"}};
    for (const auto& p : pages) {
      // Each page gives two rows: granted with the success message, refused with an empty one.
      QTest::addRow("%s granted", p.code) << QString::fromUtf8(p.page) << QString::fromLatin1(p.button)
                                          << QString::fromLatin1(p.code) << QString::fromUtf8(p.success);
      QTest::addRow("%s refused", p.code) << QString::fromUtf8(p.page) << QString::fromLatin1(p.button)
                                          << QString::fromLatin1(p.code) << QString();
    }
  }
  void pageAuthority() {
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(QString, success);
    // Refused rows hold every other page's code, so only the right code counts.
    QStringList granted{"060401", "060402", "060403", "060404", "060301"};
    if (success.isEmpty()) granted.removeAll(code);
    else granted = QStringList{code};
    // Codes are granted through the role only.
    logInClerk({}, granted);
    setOption("18", "0001", "/old/");
    const Rows before = allOptionRows();
    const QByteArray sysBefore = readAll(sysPath());

    TfrmOther form(TestSession());
    form.show();
    auto* tabs = child<QTabWidget>(&form, "RzPageControl1");
    tabs->setCurrentIndex(pageIndex(tabs, page));
    // Values are set on every page so a granted save from any page changes something.
    child<QLineEdit>(&form, "rzspedtPV")->setText(QStringLiteral("20"));
    child<QLineEdit>(&form, "rzsedtTXTS")->setText(QStringLiteral("15"));
    child<QLineEdit>(&form, "rzbedtBackPath")->setText(QStringLiteral("/new/"));
    child<QCheckBox>(&form, "rzchkPrintDJD")->setChecked(true);
    Dlg::clearShown();
    child<QPushButton>(&form, button.toLatin1().constData())->click();

    if (success.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
      QVERIFY(form.isVisible());
      QCOMPARE(allOptionRows(), before);
      QCOMPARE(readAll(sysPath()), sysBefore);
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{success});
      QCOMPARE(form.result(), int(QDialog::Accepted));
      // The refresh page writes Sys.dll while the other pages write tBase, so either one changing
      // counts as a save.
      QVERIFY(allOptionRows() != before || readAll(sysPath()) != sysBefore);
    }
  }

  void cancelClosesWithoutWriting_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("刷新设置") << "btnPVCancel";
    QTest::newRow("提醒设置") << "btnTXTSCancel";
    QTest::newRow("备份设置") << "btnBackCancel";
    QTest::newRow("其它设置") << "btnOtherCancel";
  }
  void cancelClosesWithoutWriting() {
    QFETCH(QString, button);
    const Rows before = allOptionRows();
    const QByteArray sysBefore = readAll(sysPath());
    logInAdmin();
    TfrmOther form(TestSession());
    form.show();
    child<QLineEdit>(&form, "rzspedtPV")->setText(QStringLiteral("20"));
    child<QLineEdit>(&form, "rzsedtTXTS")->setText(QStringLiteral("15"));
    child<QPushButton>(&form, button.toLatin1().constData())->click();
    // Each page's cancel button rejects the form without writing.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    QCOMPARE(allOptionRows(), before);
    QCOMPARE(readAll(sysPath()), sysBefore);
    // init removed the entry, so its absence shows a cancel never creates one.
    QVERIFY(!QFile::exists(Autostart::entryPath()));
  }

  // --- the option rows store -------------------------------------------------

  void parseSwitch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("value");
    // Words are matched without regard to case: "tRuE" is true and "FALSE" is false.
    QTest::newRow("True") << "True" << true << true;
    QTest::newRow("tRuE") << "tRuE" << true << true;
    QTest::newRow("FALSE") << "FALSE" << true << false;
    // Numbers are valid too: zero, including "0.0", is false and any other value, such as "-1" or
    // "1.5", is true.
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("0.0") << "0.0" << true << false;
    QTest::newRow("2") << "2" << true << true;
    QTest::newRow("-1") << "-1" << true << true;
    QTest::newRow("1.5") << "1.5" << true << true;
    // Other words, "nan", "inf", hexadecimal and empty text are all invalid.
    QTest::newRow("abc") << "abc" << false << false;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("nan") << "nan" << false << false;
    QTest::newRow("inf") << "inf" << false << false;
    QTest::newRow("0x1") << "0x1" << false << false;
    QTest::newRow("empty") << "" << false << false;
  }
  void parseSwitch() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, value);
    // Starts opposite to the expected value, so a parse that leaves the output untouched fails the
    // comparison.
    bool on = !value;
    QCOMPARE(OptionStore::parseSwitch(text, &on), valid);
    // The output is compared only for valid text; for invalid text only the return value is
    // checked.
    if (valid) QCOMPARE(on, value);
  }
};

// Builds the application object the widgets need and runs every private slot, each data row
// between init and cleanup.
QTEST_MAIN(TestSettingsForms)
#include "tst_settingsforms_db.moc"
