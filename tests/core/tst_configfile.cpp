// The connection file Sys.dll: cipher, trailer, entries and file helpers.
#include "platform/apppaths.h"
#include "platform/gbk.h"
#include "core/configfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "testfiles.h"

namespace {
// QByteArray::fromHex skips characters that are not hex digits, so the spaced byte lists below can
// be written as text.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

using TestFiles::readAll;
using TestFiles::verifyWriteAll;

// The owner must be able to read and write. The owner's execute bit and every group and other bit
// must be clear, so masking with that set gives no flags.
void verifyOwnerOnly(const QString& path) {
  const QFileDevice::Permissions perms = QFile::permissions(path);
  QVERIFY(perms.testFlag(QFileDevice::ReadOwner));
  QVERIFY(perms.testFlag(QFileDevice::WriteOwner));
  const QFileDevice::Permissions others = QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                          QFileDevice::ExeOther;
  QCOMPARE(perms & others, QFileDevice::Permissions());
}

// The four-byte trailer that EncodeConfig appends and CheckConfigSign looks for at the very end of
// a file.
const QByteArray kSign("\x13\x63\x0B\x18", 4);
}  // namespace

class TestConfigFile : public QObject {
  Q_OBJECT

 private:
  // A temporary program directory shared by every test. Config_ini.ini and Sys.dll are written
  // into it and removed after each test.
  QTemporaryDir m_dir;
  QString path(const QString& name) const { return m_dir.filePath(name); }
  // Ini text is written as GBK bytes; the configKey row with a Chinese key shows that ConfigKey
  // reads them as GBK.
  void writeLocalIni(const QString& text) { verifyWriteAll(AppPaths::file("Config_ini.ini"), Gbk::encode(text)); }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // Points AppPaths::file at the temporary directory, so ConfigKey and PWDKey read the test's
    // ini file and nothing else.
    AppPaths::setProgramDir(m_dir.path());
  }
  void cleanup() {
    // Both files go after every test and every data row. A row with no ini (a null string)
    // therefore finds no file left by the row before it.
    QFile::remove(AppPaths::file("Config_ini.ini"));
    QFile::remove(path("Sys.dll"));
  }
  // Resets the program directory to empty once all tests have run.
  void cleanupTestCase() { AppPaths::setProgramDir(QString()); }

  // --- cipher and trailer -------------------------------------------------

  void encodeMatchesKnownBytes() {
    const QByteArray plain = "DBServer=(local)\r\nPWD=1\r\n";
    const QByteArray cipher = hex("15 15 07 37 3f 38 3d 43 04 10 5b 3e 34 35 3e 64 43 52 61 6e 7c 0a 60 5a 5e");
    const QByteArray encoded = EncodeConfig(plain);
    // The trailer adds exactly four bytes: the 25 plain bytes here become 29.
    QCOMPARE(encoded.size(), plain.size() + 4);
    QCOMPARE(encoded.left(plain.size()), cipher);
    QCOMPARE(encoded.right(4), kSign);
    // DecodeConfig strips the trailer and applies the same XOR, which undoes the encoding.
    QCOMPARE(DecodeConfig(cipher + kSign), plain);
  }

  void xorStreamRepeatsKeyAndRestores() {
    const QByteArray key = "QWTRMNX1987";
    QByteArray zeros(25, '\0');
    // XorStream works in place. Applied to zero bytes, it writes the key bytes themselves, which
    // shows how the key repeats.
    XorStream(zeros, key);
    // On zero bytes the output is the key itself, restarting every 11 bytes.
    QCOMPARE(zeros, key + key + key.left(3));

    // GBK text with multi-byte characters must come back unchanged after two passes of the same
    // key, since XOR undoes itself.
    const QByteArray original = Gbk::encode(QStringLiteral("DBName=车队\r\nPWD=口令 ÿ"));
    QByteArray data = original;
    XorStream(data, key);
    QVERIFY(data != original);
    XorStream(data, key);
    QCOMPARE(data, original);

    QByteArray untouched = original;
    // An empty key leaves the data as it was.
    XorStream(untouched, QByteArray());
    QCOMPARE(untouched, original);
  }

  void checkConfigSign_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    // CheckConfigSign is true only when the last four bytes equal the trailer. Inputs shorter than
    // four bytes, a changed first or last trailer byte, or other bytes after the trailer all fail.
    // The trailer alone, with no text, passes.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("three trailer bytes") << kSign.right(3) << false;
    QTest::newRow("trailer only") << kSign << true;
    QTest::newRow("text and trailer") << QByteArray("abc") + kSign << true;
    QTest::newRow("last byte wrong") << QByteArray("abc") + kSign.left(3) + '\x19' << false;
    QTest::newRow("first byte wrong") << QByteArray("abc\x14\x63\x0B\x18", 7) << false;
    QTest::newRow("trailer not at end") << kSign + "abcd" << false;
  }
  void checkConfigSign() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QCOMPARE(CheckConfigSign(bytes), ok);
  }

  void decodeUndoesEncode_data() {
    QTest::addColumn<QByteArray>("plain");
    // A round trip must hold from empty input up to GBK text; the empty row gives a file that is
    // just the trailer.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("entries") << QByteArray("DBServer=srv\r\nDBName=fleet\r\nPWD=s3cret\r\nCTSXPL=30\r\n");
    QTest::newRow("chinese") << Gbk::encode(QStringLiteral("DBName=蓝鹊车队\r\n"));
  }
  void decodeUndoesEncode() {
    QFETCH(QByteArray, plain);
    QCOMPARE(DecodeConfig(EncodeConfig(plain)), plain);
  }

  // --- entries --------------------------------------------------------------

  void readConfigValue_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    const QByteArray four = "DBServer=srv\r\nDBName=fleet\r\nPWD=s3cret\r\nCTSXPL=30\r\n";
    // Names match without regard to case and with the name trimmed. The value is everything after
    // the first =, kept as it is, and the first matching line wins.
    QTest::newRow("first") << four << "DBServer" << true << "srv";
    QTest::newRow("middle") << four << "PWD" << true << "s3cret";
    QTest::newRow("last") << four << "CTSXPL" << true << "30";
    QTest::newRow("name case ignored") << four << "dbname" << true << "fleet";
    QTest::newRow("name trimmed") << four << " PWD " << true << "s3cret";
    QTest::newRow("LF line ends") << QByteArray("DBServer=srv\nPWD=lf\n") << "PWD" << true << "lf";
    QTest::newRow("no final line end") << QByteArray("DBServer=srv\r\nPWD=tail") << "PWD" << true << "tail";
    QTest::newRow("value not trimmed") << QByteArray("PWD= a b \r\n") << "PWD" << true << " a b ";
    QTest::newRow("value keeps later =") << QByteArray("PWD=a=b==\r\n") << "PWD" << true << "a=b==";
    QTest::newRow("empty value") << QByteArray("PWD=\r\nDBName=x\r\n") << "PWD" << true << "";
    QTest::newRow("blanks around key") << QByteArray("  PWD\t=v\r\n") << "PWD" << true << "v";
    // The first line whose key is PWD ends the search even though it has no =. The result is found
    // with an empty value, and PWD=later is never reached.
    QTest::newRow("line without = ends the search")
        << QByteArray("PWD\r\nPWD=later\r\n") << "PWD" << true << "";
    QTest::newRow("other line without = skipped")
        << QByteArray("PWDX\r\nnote\r\nPWD=x\r\n") << "PWD" << true << "x";
    QTest::newRow("first of two") << QByteArray("PWD=1\r\nPWD=2\r\n") << "PWD" << true << "1";
    // Only the key before = is compared, so pwdhost in DBServer's value and the key OLDPWD do not
    // match PWD.
    QTest::newRow("name inside another value") << QByteArray("DBServer=pwdhost\r\nPWD=p\r\n") << "PWD" << true
                                               << "p";
    QTest::newRow("name inside another name") << QByteArray("OLDPWD=o\r\nPWD=p\r\n") << "PWD" << true << "p";
    QTest::newRow("only in another line") << QByteArray("DBServer=pwdhost\r\n") << "PWD" << false << "";
    QTest::newRow("missing") << four << "Port" << false << "";
    QTest::newRow("empty text") << QByteArray() << "PWD" << false << "";
    // An empty name is never found, even against a line whose key is empty.
    QTest::newRow("empty name") << QByteArray("=x\r\n\r\n") << "" << false << "";
    QTest::newRow("chinese value") << Gbk::encode(QStringLiteral("DBName=蓝鹊车队\r\n")) << "DBName" << true
                                   << QStringLiteral("蓝鹊车队");
  }
  void readConfigValue() {
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // got starts as stale, so the test shows that ReadConfigValue overwrites it, with an empty
    // string when the name is missing.
    QString got = QStringLiteral("stale");
    QCOMPARE(ReadConfigValue(text, name, &got), found);
    QCOMPARE(got, value);
    // The form without an output pointer returns the same value, empty when the name is absent.
    QCOMPARE(ReadConfigValue(text, name), value);
  }

  void writeConfigValue_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    // The result uses CR LF line ends. A matched line becomes the trimmed given name, =, then the
    // value; a missing name is appended as the last line. A final line with no line end gets CR LF
    // before the append.
    QTest::newRow("from nothing") << QByteArray() << "DBServer" << "srv" << QByteArray("DBServer=srv\r\n");
    QTest::newRow("replace keeps position")
        << QByteArray("DBServer=srv\r\nPWD=old\r\nCTSXPL=30\r\n") << "PWD" << "new"
        << QByteArray("DBServer=srv\r\nPWD=new\r\nCTSXPL=30\r\n");
    QTest::newRow("append as last line") << QByteArray("DBServer=srv\r\nDBName=fleet\r\n") << "PWD" << "p"
                                         << QByteArray("DBServer=srv\r\nDBName=fleet\r\nPWD=p\r\n");
    QTest::newRow("append after unterminated line")
        << QByteArray("DBServer=srv") << "PWD" << "p" << QByteArray("DBServer=srv\r\nPWD=p\r\n");
    QTest::newRow("LF text written with CR LF")
        << QByteArray("DBServer=srv\nPWD=old\n") << "PWD" << "new" << QByteArray("DBServer=srv\r\nPWD=new\r\n");
    // The line " pwd = old" is replaced as a whole by PWD=new, spelled as given and without
    // blanks.
    QTest::newRow("name case ignored, line rewritten")
        << QByteArray(" pwd = old\r\n") << "PWD" << "new" << QByteArray("PWD=new\r\n");
    QTest::newRow("name trimmed") << QByteArray() << "  PWD " << "p" << QByteArray("PWD=p\r\n");
    QTest::newRow("value kept as given") << QByteArray() << "PWD" << " a=b " << QByteArray("PWD= a=b \r\n");
    QTest::newRow("empty value") << QByteArray("PWD=old\r\n") << "PWD" << "" << QByteArray("PWD=\r\n");
    QTest::newRow("line without = replaced") << QByteArray("PWD\r\nX=1\r\n") << "PWD" << "p"
                                             << QByteArray("PWD=p\r\nX=1\r\n");
    QTest::newRow("other lines kept") << QByteArray("; note\r\n\r\nOdd line\r\nPWD=old\r\n") << "PWD" << "p"
                                      << QByteArray("; note\r\n\r\nOdd line\r\nPWD=p\r\n");
    QTest::newRow("name inside another value")
        << QByteArray("DBServer=pwdhost\r\n") << "PWD" << "p" << QByteArray("DBServer=pwdhost\r\nPWD=p\r\n");
    // CR and LF are removed from the value, so a value cannot add a line: a\r\nCTSXPL=1 becomes
    // the single line PWD=aCTSXPL=1.
    QTest::newRow("line breaks in value dropped")
        << QByteArray() << "PWD" << "a\r\nCTSXPL=1" << QByteArray("PWD=aCTSXPL=1\r\n");
    // A name that trims to empty returns the text byte for byte, still with its LF line ends.
    QTest::newRow("empty name changes nothing") << QByteArray("PWD=p\n") << " " << "x" << QByteArray("PWD=p\n");
    // The value is stored as GBK, two bytes for each of the two characters here.
    QTest::newRow("chinese value") << QByteArray("DBName=old\r\n") << "DBName" << QStringLiteral("蓝鹊")
                                   << QByteArray("DBName=\xC0\xB6\xC8\xB5\r\n");
  }
  void writeConfigValue() {
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(WriteConfigValue(text, name, value), expected);
  }

  void writingFromNothingKeepsFirstWriteOrder() {
    QByteArray text;
    // The first write of each name fixes its line. The second PWD write replaces that line in
    // place, so PWD stays second and CTSXPL, written last, is appended.
    text = WriteConfigValue(text, "DBServer", "srv");
    text = WriteConfigValue(text, "PWD", "p1");
    text = WriteConfigValue(text, "DBName", "fleet");
    text = WriteConfigValue(text, "PWD", "p2");
    text = WriteConfigValue(text, "CTSXPL", "30");
    QCOMPARE(text, QByteArray("DBServer=srv\r\nPWD=p2\r\nDBName=fleet\r\nCTSXPL=30\r\n"));
  }

  // Writing the password once replaced a server line whose value held "pwd".
  void passwordDoesNotOverwriteServerHoldingItsName() {
    // The server value holds the password's name in lower case. PWD must be appended as a new
    // line, and changing it again must touch only the PWD line.
    QByteArray text = WriteConfigValue(QByteArray(), "DBServer", "pwdhost");
    text = WriteConfigValue(text, "PWD", "secret");
    QCOMPARE(ReadConfigValue(text, "DBServer"), QStringLiteral("pwdhost"));
    QCOMPARE(ReadConfigValue(text, "PWD"), QStringLiteral("secret"));
    text = WriteConfigValue(text, "PWD", "changed");
    QCOMPARE(text, QByteArray("DBServer=pwdhost\r\nPWD=changed\r\n"));
  }

  // --- keys from Config_ini.ini ---------------------------------------------

  void configKey_data() {
    // ConfigKey reads ConfigKey in the [安全] section of Config_ini.ini. A missing file, a missing
    // section or an empty value fall back to QWTRMNX1987. The name's case is ignored, the value is
    // trimmed, and a Chinese key is returned as its GBK bytes.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("no file") << QString() << QByteArray("QWTRMNX1987");
    QTest::newRow("no section") << "[使用单位]\r\ncompany_Name=x\r\n" << QByteArray("QWTRMNX1987");
    QTest::newRow("empty value") << "[安全]\r\nConfigKey=\r\n" << QByteArray("QWTRMNX1987");
    QTest::newRow("set") << "[安全]\r\nConfigKey=ABC\r\n" << QByteArray("ABC");
    QTest::newRow("key name case ignored") << "[安全]\r\nconfigkey = XY \r\n" << QByteArray("XY");
    QTest::newRow("chinese key as GBK") << "[安全]\r\nConfigKey=钥\r\n" << Gbk::encode(QStringLiteral("钥"));
  }
  void configKey() {
    QFETCH(QString, ini);
    QFETCH(QByteArray, key);
    // A null ini means no file is written for this row; cleanup has removed any earlier one.
    if (!ini.isNull()) writeLocalIni(ini);
    QCOMPARE(ConfigKey(), key);

    const QByteArray plain = "DBServer=srv\r\n";
    QByteArray expected = plain;
    // The expected cipher is XOR with the key from the row. EncodeConfig and DecodeConfig must
    // therefore use whatever ConfigKey returns, followed by the same trailer.
    XorStream(expected, key);
    QCOMPARE(EncodeConfig(plain), expected + kSign);
    QCOMPARE(DecodeConfig(expected + kSign), plain);
  }

  void pwdKey_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("key");
    // PWDKey is read from [安全] PWDKey and trimmed; 65535 is the largest value accepted. A value of
    // 65536 or -1, text that is not a number, an empty value or a missing entry all give 5173.
    QTest::newRow("no file") << QString() << 5173;
    QTest::newRow("absent") << "[安全]\r\nConfigKey=ABC\r\n" << 5173;
    QTest::newRow("set") << "[安全]\r\nPWDKey=1234\r\n" << 1234;
    QTest::newRow("blanks") << "[安全]\r\nPWDKey= 42 \r\n" << 42;
    QTest::newRow("largest") << "[安全]\r\nPWDKey=65535\r\n" << 65535;
    QTest::newRow("too large") << "[安全]\r\nPWDKey=65536\r\n" << 5173;
    QTest::newRow("negative") << "[安全]\r\nPWDKey=-1\r\n" << 5173;
    QTest::newRow("not a number") << "[安全]\r\nPWDKey=abc\r\n" << 5173;
    QTest::newRow("empty") << "[安全]\r\nPWDKey=\r\n" << 5173;
  }
  void pwdKey() {
    QFETCH(QString, ini);
    QFETCH(int, key);
    if (!ini.isNull()) writeLocalIni(ini);
    // Converted to int so that it compares with the int data column.
    QCOMPARE(int(PWDKey()), key);
  }

  // --- files ----------------------------------------------------------------

  void readConfigFileStatus() {
    const QString file = path("Sys.dll");
    QByteArray plain = "untouched";
    // A missing file gives Missing and leaves the output as it was.
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Missing);
    QCOMPARE(plain, QByteArray("untouched"));

    // Correct cipher text but the wrong trailer is refused.
    const QByteArray cipher = hex("15 15 07 37 3f 38 3d 43 04 10 5b 3e 34 35 3e 64 43 52 61 6e 7c 0a 60 5a 5e");
    // The right cipher with a changed last trailer byte is refused as BadSign, and plain stays
    // untouched.
    verifyWriteAll(file, cipher + QByteArray("\x13\x63\x0B\x19", 4));
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::BadSign);
    QCOMPARE(plain, QByteArray("untouched"));
    // A file shorter than the trailer is also BadSign.
    verifyWriteAll(file, kSign.left(3));
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::BadSign);

    verifyWriteAll(file, cipher + kSign);
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Ok);
    QCOMPARE(plain, QByteArray("DBServer=(local)\r\nPWD=1\r\n"));
    QCOMPARE(ReadConfigValue(plain, "DBServer"), QStringLiteral("(local)"));

    // A file that is only the trailer reads as Ok with empty text.
    verifyWriteAll(file, kSign);
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Ok);
    QCOMPARE(plain, QByteArray());
  }

  void writeConfigEntriesFromNothing() {
    const QString file = path("Sys.dll");
    QString error = QStringLiteral("stale");
    // Creates the file from nothing and writes the entries in the given order. On success the
    // error text is cleared; DBName is stored as GBK and the file is left readable by its owner
    // only.
    QVERIFY(WriteConfigEntries(file,
                               {{"DBServer", "srv"}, {"DBName", QStringLiteral("车队")}, {"PWD", "p"}, {"CTSXPL", "30"}},
                               &error));
    QVERIFY(error.isEmpty());
    const QByteArray bytes = readAll(file);
    QVERIFY(CheckConfigSign(bytes));
    QCOMPARE(DecodeConfig(bytes), QByteArray("DBServer=srv\r\nDBName=\xB3\xB5\xB6\xD3\r\nPWD=p\r\nCTSXPL=30\r\n"));
    verifyOwnerOnly(file);
  }

  // The connection entries through their one reader and writer: the file the
  // programs read, other lines kept, values as written.
  void connectionSettingsRoundTrip() {
    const QString file = path("Sys.dll");
    // Prefilled with x, so the Missing case can be seen to leave the struct untouched.
    ConnectionSettings read{"x", "x", "x"};
    QCOMPARE(ReadConnectionSettings(file, &read), ConfigStatus::Missing);
    QCOMPARE(read.dbName, QStringLiteral("x"));  // untouched
    verifyWriteAll(file, EncodeConfig("CTSXPL=30\r\nPWD=old\r\n"));
    // Existing lines keep their order and PWD is replaced in place; DBServer and then DBName are
    // appended. The password's blanks and = are stored as typed.
    QVERIFY(WriteConnectionSettings(file, {"db:5433", QStringLiteral("车队"), " p=w "}, nullptr));
    QCOMPARE(DecodeConfig(readAll(file)),
             QByteArray("CTSXPL=30\r\nPWD= p=w \r\nDBServer=db:5433\r\nDBName=\xB3\xB5\xB6\xD3\r\n"));
    QCOMPARE(ReadConnectionSettings(file, &read), ConfigStatus::Ok);
    QCOMPARE(read.server, QStringLiteral("db:5433"));
    QCOMPARE(read.dbName, QStringLiteral("车队"));
    QCOMPARE(read.password, QStringLiteral(" p=w "));
    // ConnectionFilePath names a file called Sys.dll.
    QCOMPARE(QFileInfo(ConnectionFilePath()).fileName(), QStringLiteral("Sys.dll"));
    verifyWriteAll(file, "no trailer");
    // A file without the trailer makes the settings read fail with BadSign.
    QCOMPARE(ReadConnectionSettings(file, &read), ConfigStatus::BadSign);
  }

  void writeConfigEntriesKeepsOtherLines() {
    const QString file = path("Sys.dll");
    // The LF-ended file is rewritten with CR LF. Note stays, PWD is replaced in place and DBName,
    // which was absent, is appended.
    verifyWriteAll(file, EncodeConfig("DBServer=pwdhost\nNote=keep me\nPWD=old\nCTSXPL=30\n"));
    // Group and other read bits are set first, so the write can be seen to clear them.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                    QFileDevice::ReadGroup);
    QVERIFY(WriteConfigEntries(file, {{"PWD", "new"}, {"DBName", "fleet"}}, nullptr));
    QByteArray plain;
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Ok);
    QCOMPARE(plain, QByteArray("DBServer=pwdhost\r\nNote=keep me\r\nPWD=new\r\nCTSXPL=30\r\nDBName=fleet\r\n"));
    // A file others could read is narrowed to the owner.
    verifyOwnerOnly(file);
  }

  void writeConfigEntriesDropsUnreadableOldFile() {
    const QString file = path("Sys.dll");
    // The last trailer byte is replaced by a zero byte, so the old file fails the trailer check.
    // The writer then starts from empty text, and only PWD=p remains.
    verifyWriteAll(file, EncodeConfig("DBServer=old\r\nPWD=old\r\n").chopped(1) + '\0');
    QVERIFY(WriteConfigEntries(file, {{"PWD", "p"}}, nullptr));
    QByteArray plain;
    QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Ok);
    QCOMPARE(plain, QByteArray("PWD=p\r\n"));
  }

  void writeConfigEntriesFailures() {
    QString error;
    // The directory does not exist: the write fails, says why, and creates no file.
    const QString unwritable = path("no-such-dir/Sys.dll");
    QVERIFY(!WriteConfigEntries(unwritable, {{"PWD", "p"}}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(unwritable));

    const QString file = path("Sys.dll");
    const QByteArray before = EncodeConfig("PWD=old\r\n");
    verifyWriteAll(file, before);
    // The refused cases are a value with a line break, an empty name, a name holding =, and a name
    // with a line break in the second entry. Any one of them refuses the whole write, even when
    // the other entries are valid, and the file stays byte for byte as before. WriteConfigValue
    // instead drops the line breaks.
    const QList<QPair<QString, QString>> refused[] = {
        {{"PWD", "a\nCTSXPL=1"}}, {{"", "x"}}, {{"A=B", "x"}}, {{"PWD", "ok"}, {"X\r\nY", "x"}}};
    for (const auto& entries : refused) {
      error.clear();
      QVERIFY(!WriteConfigEntries(file, entries, &error));
      QVERIFY(!error.isEmpty());
      QCOMPARE(readAll(file), before);
    }
  }

  // Characters outside GBK would be written as "?": a server login created
  // with the typed password would then differ from the stored one.
  void writeConfigEntriesRefusesWhatGbkCannotHold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Empty means the value is accepted; otherwise it holds the characters that the message must
    // name.
    QTest::addColumn<QString>("named");  // the characters the message names; empty: accepted
    QTest::newRow("Chinese, full-width and euro") << "PWD" << QStringLiteral("密码，€１") << QString();
    // A literal ? is accepted, because it is itself a GBK character.
    QTest::newRow("a literal question mark") << "PWD" << QStringLiteral("a?b") << QString();
    QTest::newRow("emoji") << "PWD" << QStringLiteral("pw\U0001F600x") << QStringLiteral("\U0001F600");
    QTest::newRow("Korean and Thai, each once") << "PWD" << QStringLiteral("한한ไ1") << QStringLiteral("한ไ");
    QTest::newRow("Devanagari in the database name") << "DBName" << QStringLiteral("fleetक") << QStringLiteral("क");
    QTest::newRow("lone surrogate") << "PWD" << QString(QChar(0xD800)) + "x" << QString(QChar(0xD800));
  }

  void writeConfigEntriesRefusesWhatGbkCannotHold() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, named);
    const QString file = path("Sys.dll");
    const QByteArray before = EncodeConfig("PWD=old\r\n");
    verifyWriteAll(file, before);
    // UnstorableConfigChars lists each character GBK cannot hold once, in the order first seen:
    // 한한ไ1 gives 한ไ.
    QCOMPARE(UnstorableConfigChars(value), named);
    QString error;
    const QList<QPair<QString, QString>> entries{{"DBServer", "srv"}, {name, value}};
    // The check alone and the write must agree. A refused write leaves an error naming the entry,
    // the characters and GBK, and leaves the file untouched.
    QCOMPARE(CheckConfigEntries(entries, &error), named.isEmpty());
    QCOMPARE(WriteConfigEntries(file, entries, &error), named.isEmpty());
    if (named.isEmpty()) {
      QByteArray plain;
      QCOMPARE(ReadConfigFile(file, &plain), ConfigStatus::Ok);
      // On success the value read back equals the typed one exactly, including full-width
      // characters and the euro sign.
      QCOMPARE(ReadConfigValue(plain, name), value);
    } else {
      QVERIFY2(error.contains(name) && error.contains(named) && error.contains("GBK"), qPrintable(error));
      QCOMPARE(readAll(file), before);
    }
  }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
