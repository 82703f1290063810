// Local files of the programs: the GBK ini, Config_ini.ini, the autostart
// entry, and starting the desktop's programs.
#include "platform/apppaths.h"
#include "platform/autostart.h"
#include "platform/gbk.h"
#include "platform/inifile.h"
#include "platform/launcher.h"
#include "core/localconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "testfiles.h"

namespace {
using TestFiles::readAll;
using TestFiles::writeAll;

// "用户名：" in GBK, ending with the full-width colon A3 BA.
const QByteArray kUserSectionGbk("\xD3\xC3\xBB\xA7\xC3\xFB\xA3\xBA");

// Stored as GBK by sampleIniPath. Each iniValue row probes one case here: a key before any
// section, padded names and values, quoted values, an empty value, a value holding '=', a comment
// line, a repeated key, and a second section whose name differs only in case.
const char kSampleIni[] =
    "top=before any section\r\n"
    "[启动图片]\r\n"
    "image_0=splash.jpg\r\n"
    "\r\n"
    "[ Settings ]\r\n"
    "  Width  =  640  \r\n"
    "Title=\"  quoted  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Eq=a=b\r\n"
    "; comment=not a key\r\n"
    "Width=second\r\n"
    "[settings]\r\n"
    "Height=ignored, second section of the same name\r\n"
    "[用户名：]\r\n"
    "Userlogin=张三\r\n";
}  // namespace

class TestPlatformFiles : public QObject {
  Q_OBJECT

 private:
  // Made the program folder in initTestCase, so Config_ini.ini and the sample files all land here.
  QTemporaryDir m_dir;
  // PATH and XDG_CONFIG_HOME as found at start. Cleanup puts them back after every test, since the
  // autostart and launcher tests overwrite them.
  QByteArray m_savedPath;
  QByteArray m_savedXdg;
  QString path(const QString& name) const { return m_dir.filePath(name); }
  // Rewrites sample.ini on each call, so every data row loads the same bytes.
  QString sampleIniPath() {
    const QString p = path("sample.ini");
    writeAll(p, Gbk::encode(QString::fromUtf8(kSampleIni)));
    return p;
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    AppPaths::setProgramDir(m_dir.path());
    m_savedPath = qgetenv("PATH");
    m_savedXdg = qgetenv("XDG_CONFIG_HOME");
  }
  // Runs after each test. Deleting Config_ini.ini lets the local config tests start from no file.
  // The starter and opener are reset to empty functions, so no test's lambda, which captures that
  // test's locals, outlives it.
  void cleanup() {
    QFile::remove(AppPaths::file("Config_ini.ini"));
    qputenv("PATH", m_savedPath);
    qputenv("XDG_CONFIG_HOME", m_savedXdg);
    Launcher::setStarter({});
    Launcher::setOpener({});
  }
  // Clears the program folder set in initTestCase once all tests are done.
  void cleanupTestCase() { AppPaths::setProgramDir(QString()); }

  // --- IniFile ----------------------------------------------------------------

  void iniValue_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // "<default>" when the default is returned
    QTest::newRow("chinese section") << "启动图片" << "image_0" << "splash.jpg";
    QTest::newRow("section and key case ignored") << "SETTINGS" << "width" << "640";
    QTest::newRow("names trimmed") << " Settings " << " Width " << "640";
    QTest::newRow("quotes dropped, inside kept") << "Settings" << "Title" << "  quoted  ";
    QTest::newRow("single quotes dropped") << "Settings" << "Single" << "x";
    QTest::newRow("unmatched quote kept") << "Settings" << "Half" << "\"open";
    QTest::newRow("present and empty") << "Settings" << "Empty" << "";
    QTest::newRow("value with =") << "Settings" << "Eq" << "a=b";
    // The ';' line is a comment, so "comment" is not a key even though the line holds '='.
    QTest::newRow("comment is no key") << "Settings" << "comment" << "<default>";
    // Height appears only under the second section named settings; the first section of that name
    // is the one looked up.
    QTest::newRow("first section of a name wins") << "Settings" << "Height" << "<default>";
    QTest::newRow("full-width colon section") << "用户名：" << "Userlogin" << "张三";
    // Section names match apart from case and outer blanks, so a full-width colon and an ASCII
    // colon name different sections.
    QTest::newRow("ascii colon is another section") << "用户名:" << "Userlogin" << "<default>";
    // An empty section name does not reach keys that come before the first header.
    QTest::newRow("key before any section") << "" << "top" << "<default>";
    QTest::newRow("missing key") << "Settings" << "Depth" << "<default>";
    QTest::newRow("missing section") << "Other" << "Width" << "<default>";
    QTest::newRow("key of another section") << "启动图片" << "Width" << "<default>";
  }
  void iniValue() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    IniFile ini;
    QVERIFY(ini.load(sampleIniPath()));
    // contains must agree with value: true exactly for the rows that do not fall back to the
    // default.
    QCOMPARE(ini.value(section, key, "<default>"), value);
    QCOMPARE(ini.contains(section, key), value != "<default>");
  }

  void iniSetValue_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    // An empty "before" means no file exists on disk, so IniFile builds the whole text itself.
    QTest::newRow("new file") << "" << "使用单位" << "company_Name" << "车队"
                              << "[使用单位]\r\ncompany_Name=车队\r\n";
    // The section is found ignoring case. The key keeps its line but takes the spelling passed in
    // ("X"). The x under [B] is untouched.
    QTest::newRow("replace in place")
        << "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n" << "a" << "X" << "9" << "[A]\r\nX=9\r\ny=2\r\n[B]\r\nx=3\r\n";
    // A new key goes right after the last entry of its section, before the blank line that ends
    // it.
    QTest::newRow("new key after last entry of its section")
        << "[A]\r\nx=1\r\n\r\n[B]\r\nx=3\r\n" << "A" << "z" << "5" << "[A]\r\nx=1\r\nz=5\r\n\r\n[B]\r\nx=3\r\n";
    QTest::newRow("new key in last section") << "[A]\r\nx=1\r\n" << "A" << "z" << "5" << "[A]\r\nx=1\r\nz=5\r\n";
    QTest::newRow("new key in empty section") << "[A]\r\n[B]\r\n" << "A" << "z" << "5" << "[A]\r\nz=5\r\n[B]\r\n";
    QTest::newRow("new section at end") << "; head\r\n[A]\r\nx=1\r\n" << "B" << "y" << "2"
                                        << "; head\r\n[A]\r\nx=1\r\n[B]\r\ny=2\r\n";
    QTest::newRow("LF file saved with CR LF") << "[A]\nx=1\n" << "A" << "x" << "2" << "[A]\r\nx=2\r\n";
    // Line breaks are dropped from values, so "1\r\n[B]" is stored as "1[B]" and cannot open a new
    // section.
    QTest::newRow("line breaks in value dropped") << "" << "A" << "x" << "1\r\n[B]" << "[A]\r\nx=1[B]\r\n";
  }
  void iniSetValue() {
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, after);
    const QString file = path("set.ini");
    // Deletes the previous row's file; with an empty "before" the constructor then meets a missing
    // file.
    QFile::remove(file);
    if (!before.isEmpty()) QVERIFY(writeAll(file, Gbk::encode(before)));
    IniFile ini(file);
    ini.setValue(section, key, value);
    // QString::remove changes value itself. The read-back must equal the value with CR and LF
    // dropped, as in the last data row.
    QCOMPARE(ini.value(section, key), value.remove('\r').remove('\n'));
    QVERIFY(ini.save(file));
    QCOMPARE(readAll(file), Gbk::encode(after));
  }

  void iniKeepsGbkBytes() {
    // Loading and saving an untouched file gives back the same bytes.
    const QByteArray original = "[" + kUserSectionGbk + "]\r\nUserlogin=\xD5\xC5\xC8\xFD\r\n; \xB0\xB2\xC8\xAB\r\n";
    const QString in = path("gbk-in.ini");
    const QString out = path("gbk-out.ini");
    QVERIFY(writeAll(in, original));
    IniFile ini(in);
    QCOMPARE(ini.value(QStringLiteral("用户名："), "Userlogin"), QStringLiteral("张三"));
    QVERIFY(ini.save(out));
    QCOMPARE(readAll(out), original);

    // With no file behind it, setValue encodes a new section name to the same GBK bytes as
    // kUserSectionGbk.
    IniFile fresh;
    fresh.setValue(QStringLiteral("用户名："), "Userlogin", "Admin");
    QCOMPARE(fresh.toBytes(), "[" + kUserSectionGbk + "]\r\nUserlogin=Admin\r\n");
  }

  void iniLoadAndExists() {
    IniFile ini;
    // A failed load leaves no lines, so value falls back to its default.
    QVERIFY(!ini.load(path("missing.ini")));
    QVERIFY(ini.lines().isEmpty());
    QCOMPARE(ini.value("A", "x", "d"), QStringLiteral("d"));
    QVERIFY(!IniFile::exists(path("missing.ini")));
    // A folder does not count as an existing ini file.
    QVERIFY(!IniFile::exists(m_dir.path()));
    QVERIFY(IniFile::exists(sampleIniPath()));

    // A file saved as UTF-8 with a byte order mark by a Linux editor.
    const QString utf8 = path("utf8.ini");
    // A byte order mark and LF lines: the Chinese value still reads back correctly, so this file
    // is read as UTF-8 rather than GBK.
    QVERIFY(writeAll(utf8, "\xEF\xBB\xBF" + QStringLiteral("[使用单位]\ncompany_Name=蓝鹊\n").toUtf8()));
    QCOMPARE(IniFile(utf8).value(QStringLiteral("使用单位"), "company_Name"), QStringLiteral("蓝鹊"));

    // Saving fails when the parent folder does not exist.
    QVERIFY(!IniFile().save(path("no-such-dir/x.ini")));
  }

  // --- Config_ini.ini ---------------------------------------------------------

  void localConfigMissing() {
    // Relies on cleanup having removed Config_ini.ini. With no file, the images and company name
    // are empty while userLogin still falls back to "Admin".
    QVERIFY(!LocalConfigExists());
    const LocalConfig c = ReadLocalConfig();
    QVERIFY(c.image0.isEmpty() && c.image1.isEmpty() && c.image2.isEmpty() && c.companyName.isEmpty());
    QCOMPARE(c.userLogin, QStringLiteral("Admin"));
  }

  void localConfigDefaults() {
    QVERIFY(CreateDefaultLocalConfig());
    QVERIFY(LocalConfigExists());
    const LocalConfig c = ReadLocalConfig();
    QCOMPARE(c.image0, QStringLiteral("在此设置图片名称.jpg"));
    QCOMPARE(c.image1, QStringLiteral("在此设置图片名称.jpg"));
    QCOMPARE(c.image2, QStringLiteral("在此设置图片名称.jpg"));
    QCOMPARE(c.companyName, QStringLiteral("在此设置公司名称"));
    QCOMPARE(c.userLogin, QStringLiteral("Admin"));
    // The raw bytes show the file is GBK with CR LF lines and the user section under its
    // full-width colon name.
    const QByteArray bytes = readAll(AppPaths::file("Config_ini.ini"));
    QVERIFY(bytes.contains("[" + kUserSectionGbk + "]\r\nUserlogin=Admin\r\n"));
    QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("[启动图片]\r\nimage_0=在此设置图片名称.jpg\r\n"))));
    QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("[使用单位]\r\ncompany_Name=在此设置公司名称\r\n"))));
  }

  void localConfigReadsEachSection() {
    // company_Name is padded with blanks, which ReadLocalConfig returns trimmed.
    QVERIFY(writeAll(AppPaths::file("Config_ini.ini"),
                     Gbk::encode(QStringLiteral("[启动图片]\r\nimage_0=a.jpg\r\n[登录图片]\r\nimage_1=b.jpg\r\n"
                                                "[主窗体图片]\r\nimage_2=c.jpg\r\n[使用单位]\r\ncompany_Name= 蓝鹊 \r\n"
                                                "[用户名：]\r\nUserlogin=\r\n"))));
    const LocalConfig c = ReadLocalConfig();
    QCOMPARE(c.image0, QStringLiteral("a.jpg"));
    QCOMPARE(c.image1, QStringLiteral("b.jpg"));
    QCOMPARE(c.image2, QStringLiteral("c.jpg"));
    QCOMPARE(c.companyName, QStringLiteral("蓝鹊"));
    QCOMPARE(c.userLogin, QString());  // present but empty is not the default
  }

  void writeUserLoginKeepsTheRest() {
    const QString file = AppPaths::file("Config_ini.ini");
    // Includes a blank line and a section that ReadLocalConfig does not read. The first
    // WriteUserLogin must keep both byte for byte and append the user section at the end. The
    // second changes only its value.
    const QString before = QStringLiteral("[安全]\r\nPWDKey=42\r\n\r\n[使用单位]\r\ncompany_Name=车队\r\n");
    QVERIFY(writeAll(file, Gbk::encode(before)));
    QVERIFY(WriteUserLogin(QStringLiteral("张三")));
    QCOMPARE(readAll(file), Gbk::encode(before + QStringLiteral("[用户名：]\r\nUserlogin=张三\r\n")));
    QVERIFY(WriteUserLogin("Admin"));
    QCOMPARE(readAll(file), Gbk::encode(before + QStringLiteral("[用户名：]\r\nUserlogin=Admin\r\n")));
    QCOMPARE(ReadLocalConfig().companyName, QStringLiteral("车队"));
  }

  // --- autostart ----------------------------------------------------------------

  void autostartEntryPath() {
    // An absolute XDG_CONFIG_HOME is used as given. A relative one is ignored, giving the same
    // home/.config path as when the variable is unset.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg").toUtf8());
    QCOMPARE(Autostart::entryPath(), m_dir.filePath("xdg/autostart/VAZAVUV.desktop"));
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    QCOMPARE(Autostart::entryPath(), QDir::homePath() + "/.config/autostart/VAZAVUV.desktop");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(Autostart::entryPath(), QDir::homePath() + "/.config/autostart/VAZAVUV.desktop");
  }

  void autostartRoundTrip_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("execLine");
    QTest::newRow("plain") << "/opt/carrow/carrowdesk" << "Exec=/opt/carrow/carrowdesk";
    QTest::newRow("space") << "/opt/my apps/carrowdesk" << "Exec=\"/opt/my apps/carrowdesk\"";
    QTest::newRow("dollar and backtick") << "/opt/a$b`c/carrowdesk" << "Exec=\"/opt/a\\\\$b\\\\`c/carrowdesk\"";
    QTest::newRow("double quote") << "/opt/a\"b/carrowdesk" << "Exec=\"/opt/a\\\\\"b/carrowdesk\"";
    QTest::newRow("backslash") << "/opt/a\\b/carrowdesk" << "Exec=\"/opt/a\\\\\\\\b/carrowdesk\"";
    QTest::newRow("other reserved") << "/opt/a&b(1)/carrowdesk" << "Exec=\"/opt/a&b(1)/carrowdesk\"";
    // A '%' alone needs no quotes, but it is written as "%%" because a single % would begin a
    // field code such as %U.
    QTest::newRow("percent") << "/opt/100%/carrowdesk" << "Exec=/opt/100%%/carrowdesk";
    QTest::newRow("chinese") << QStringLiteral("/opt/车辆管理/carrowdesk")
                             << QStringLiteral("Exec=/opt/车辆管理/carrowdesk");
  }
  void autostartRoundTrip() {
    QFETCH(QString, program);
    QFETCH(QString, execLine);
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg-roundtrip").toUtf8());
    QVERIFY(Autostart::setValue(program));
    QCOMPARE(Autostart::value(), program);
    // Read as UTF-8 and split on LF, so each line is compared without its ending.
    const QStringList lines = QString::fromUtf8(readAll(Autostart::entryPath())).split('\n');
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(lines.contains(QStringLiteral("Name=蓝鹊车辆管理系统")));
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(" | ")));
    // An entry with a program set must not be marked hidden.
    QVERIFY(!lines.contains("Hidden=true"));
  }

  void autostartEmptyValue() {
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg-empty").toUtf8());
    // With no entry file yet, the value is empty.
    QCOMPARE(Autostart::value(), QString());  // no file
    QVERIFY(Autostart::setValue("/opt/carrow/carrowdesk"));
    // An empty value does not delete the entry; it rewrites it with Hidden=true and an empty Exec
    // line.
    QVERIFY(Autostart::setValue(QString()));
    QCOMPARE(Autostart::value(), QString());
    const QStringList lines = QString::fromUtf8(readAll(Autostart::entryPath())).split('\n');
    QVERIFY(lines.contains("Hidden=true"));
    QVERIFY(lines.contains("Exec="));
  }

  void autostartReadsHandWrittenEntries_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("arguments after the program")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=\"/opt/my app/carrowdesk\" --tray %U\n")
        << "/opt/my app/carrowdesk";
    // String escapes are undone before the quoting: \s is a blank.
    QTest::newRow("string escapes") << QByteArray("[Desktop Entry]\r\nExec=\"/opt/a\\sb\"\\s--tray\r\n") << "/opt/a b";
    // Outside quotes an escaped blank still ends the program, so only /opt/a is taken.
    QTest::newRow("escaped blank separates") << QByteArray("[Desktop Entry]\nExec=/opt/a\\sb\n") << "/opt/a";
    // Exec is taken only from the [Desktop Entry] group; the action group's Exec is skipped.
    QTest::newRow("other group ignored")
        << QByteArray("[Desktop Action x]\nExec=/other\n[Desktop Entry]\nExec=/opt/c\n") << "/opt/c";
    // Hidden=true empties the value despite the Exec line, while Hidden=false leaves it.
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/opt/c\nHidden=true\n") << "";
    QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nExec=/opt/c\nHidden=false\n") << "/opt/c";
    QTest::newRow("no exec") << QByteArray("[Desktop Entry]\nType=Application\n") << "";
  }
  void autostartReadsHandWrittenEntries() {
    QFETCH(QByteArray, text);
    QFETCH(QString, value);
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg-hand").toUtf8());
    // Makes the autostart folder first, so the hand-written text can be placed at entryPath
    // directly.
    QVERIFY(QDir().mkpath(m_dir.filePath("xdg-hand/autostart")));
    QVERIFY(writeAll(Autostart::entryPath(), text));
    QCOMPARE(Autostart::value(), value);
  }

  void autostartRenew() {
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg-renew").toUtf8());
    const QString program = "/opt/carrow/carrowdesk";
    // No entry: written.
    QVERIFY(Autostart::renew(program));
    QCOMPARE(Autostart::value(), program);
    // Same value: left alone (a marker line survives).
    const QString file = Autostart::entryPath();
    // The marker would vanish if renew rewrote the file, so its survival shows that an unchanged
    // value leaves the file alone.
    QVERIFY(writeAll(file, readAll(file) + "X-Marker=1\n"));
    QVERIFY(Autostart::renew(program));
    QVERIFY(readAll(file).contains("X-Marker=1"));
    // Different value: rewritten.
    QVERIFY(Autostart::renew("/usr/local/carrow/carrowdesk"));
    QCOMPARE(Autostart::value(), QStringLiteral("/usr/local/carrow/carrowdesk"));
    QVERIFY(!readAll(file).contains("X-Marker=1"));
    // Empty value: written again.
    QVERIFY(Autostart::setValue(QString()));
    // A hidden entry with an empty value counts as different, so renew writes the program again.
    QVERIFY(Autostart::renew(program));
    QCOMPARE(Autostart::value(), program);
  }

  void autostartUnwritable() {
    const QString blocker = path("not-a-dir");
    QVERIFY(writeAll(blocker, "file"));
    // A plain file stands where the config folder should be, so no autostart folder can be made
    // under it.
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    QVERIFY(!Autostart::setValue("/opt/carrow/carrowdesk"));
    QCOMPARE(Autostart::value(), QString());
  }

  // --- launcher -------------------------------------------------------------------

  void launcherPicksFirstInstalled_data() {
    // installed names get dummy scripts in a folder that is the whole PATH. failing names make the
    // starter return false. started lists every name the starter saw.
    QTest::addColumn<bool>("calculator");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("started");  // attempts in order
    QTest::addColumn<bool>("ok");
    // Both files share one folder, so the launcher's own candidate order decides: kcalc is started
    // although xcalc was created first.
    QTest::newRow("calculator: list order, not PATH order")
        << true << QStringList{"xcalc", "kcalc"} << QStringList{} << QStringList{"kcalc"} << true;
    QTest::newRow("calculator: first of list")
        << true << QStringList{"gnome-calculator", "galculator"} << QStringList{} << QStringList{"gnome-calculator"}
        << true;
    QTest::newRow("calculator: none installed") << true << QStringList{} << QStringList{} << QStringList{} << false;
    QTest::newRow("calculator: editors do not count")
        << true << QStringList{"gedit"} << QStringList{} << QStringList{} << false;
    // When a start fails the next installed candidate is tried, and both attempts are recorded.
    QTest::newRow("calculator: next when start fails")
        << true << QStringList{"mate-calc", "xcalc"} << QStringList{"mate-calc"} << QStringList{"mate-calc", "xcalc"}
        << true;
    QTest::newRow("calculator: all fail")
        << true << QStringList{"xcalc"} << QStringList{"xcalc"} << QStringList{"xcalc"} << false;
    QTest::newRow("editor: list order")
        << false << QStringList{"leafpad", "kate", "mousepad"} << QStringList{} << QStringList{"kate"} << true;
    QTest::newRow("editor: last of list") << false << QStringList{"leafpad"} << QStringList{} << QStringList{"leafpad"}
                                          << true;
    // A calculator is never a candidate for the text editor.
    QTest::newRow("editor: none installed") << false << QStringList{"kcalc"} << QStringList{} << QStringList{} << false;
  }
  void launcherPicksFirstInstalled() {
    QFETCH(bool, calculator);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, started);
    QFETCH(bool, ok);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    for (const QString& name : installed) {
      const QString exe = bin.filePath(name);
      QVERIFY(writeAll(exe, "#!/bin/sh\nexit 0\n"));
      // Execute permission for the owner lets the launcher's PATH search accept the script.
      QVERIFY(QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    qputenv("PATH", bin.path().toUtf8());

    QStringList attempts;
    // Records each name it is given. It succeeds only for an absolute path whose name is not in
    // failing, so the launcher must pass the full path it found.
    Launcher::setStarter([&](const QString& program) {
      attempts << QFileInfo(program).fileName();
      return QFileInfo(program).isAbsolute() && !failing.contains(QFileInfo(program).fileName());
    });
    QCOMPARE(calculator ? Launcher::startCalculator() : Launcher::startTextEditor(), ok);
    QCOMPARE(attempts, started);
  }

  void launcherSkipsFilesWithoutExecutePermission() {
    QTemporaryDir bin;
    QVERIFY(writeAll(bin.filePath("gnome-calculator"), "x"));
    QVERIFY(QFile::setPermissions(bin.filePath("gnome-calculator"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    qputenv("PATH", bin.path().toUtf8());
    bool called = false;
    // The assignment yields true, so the lambda both marks the call and reports success.
    Launcher::setStarter([&](const QString&) { return called = true; });
    // Without execute permission the file is no candidate, so the starter is never called and the
    // start fails.
    QVERIFY(!Launcher::startCalculator());
    QVERIFY(!called);
  }

  void launcherOpensDocuments() {
    QList<QUrl> opened;
    Launcher::setOpener([&](const QUrl& url) {
      opened << url;
      return true;
    });
    // A missing file and an empty path both fail before the opener is called.
    QVERIFY(!Launcher::openDocument(path("missing.pdf")));
    QVERIFY(!Launcher::openDocument(QString()));
    QVERIFY(opened.isEmpty());

    const QString doc = path("手册 1.txt");
    QVERIFY(writeAll(doc, "x"));
    QVERIFY(Launcher::openDocument(doc));
    // The opener receives a file URL made from the local path, its space and Chinese characters
    // included.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(doc)});

    // openDocument passes on the opener's failure.
    Launcher::setOpener([](const QUrl&) { return false; });
    QVERIFY(!Launcher::openDocument(doc));
  }
};

QTEST_GUILESS_MAIN(TestPlatformFiles)
#include "tst_platformfiles.moc"
