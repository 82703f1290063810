/*
 * Reads and writes the enciphered connection file. ReadConfigFile checks the four-byte trailer and
 * deciphers through DecodeConfig. ReadConfigValue and WriteConfigValue work on the plain text as a
 * list of lines. WriteConfigEntries validates with CheckConfigEntries, merges each entry into the
 * old text in order, enciphers with EncodeConfig and saves atomically. The cipher key is fetched
 * on every call, so a file written under one ConfigKey reads back only under the same key. Text
 * crosses between QString and bytes through GBK, which is why characters GBK cannot hold are
 * refused before writing.
 */
#include "core/configfile.h"

#include "platform/apppaths.h"
#include "platform/atomicwrite.h"
#include "platform/gbk.h"
#include "platform/inifile.h"
#include "platform/lines.h"

#include <QFile>
#include <QFileDevice>

namespace {
const QString kLocalConfigName = QStringLiteral("Config_ini.ini");
const QString kSecuritySection = QStringLiteral("安全");

// A missing settings file yields an empty string, which both callers take as the cue to use their
// default.
QString securitySetting(const QString& key) {
  const QString path = AppPaths::file(kLocalConfigName);
  if (!IniFile::exists(path)) return QString();
  return IniFile(path).value(kSecuritySection, key);
}

// Lines of the plain text without their CR LF / LF ends; a final line end
// does not start another line.
QList<QByteArray> splitLines(const QByteArray& text) {
  QList<QByteArray> lines;
  // Empty text gives no lines at all, not a single empty line.
  if (text.isEmpty()) return lines;
  lines = text.split('\n');
  // Example: "a=1\r\nb=2\r\n" splits into "a=1\r", "b=2\r" and ""; the trailing empty piece is
  // dropped and the CRs are chopped, leaving two lines.
  if (text.endsWith('\n')) lines.removeLast();
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

// Every line, the last one included, gets CR LF, so a text that lacked a final line end gains one
// after a read and write.
QByteArray joinLines(const QList<QByteArray>& lines) {
  QByteArray out;
  for (const QByteArray& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// The entry's line: its name is the text before the first "=" (the whole
// line when there is none), trimmed and compared without regard to case.
qsizetype findEntry(const QList<QByteArray>& lines, const QString& name) {
  const QString wanted = name.trimmed();
  // A blank name matches nothing, so it can never select a blank or nameless line.
  if (wanted.isEmpty()) return -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines.at(i);
    const qsizetype eq = line.indexOf('=');
    // Only the name part is decoded. For example, the line " dbserver = x" matches the name
    // "DBServer" because both sides are trimmed and compared without case. The first match wins,
    // so a later line with the same name is never read or rewritten.
    const QString key = Gbk::decode(eq < 0 ? line : line.left(eq)).trimmed();
    if (key.compare(wanted, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}
}  // namespace

QByteArray ConfigKey() {
  const QString key = securitySetting(QStringLiteral("ConfigKey"));
  // Once set, the key is used as its GBK bytes, and its length becomes the period of the XOR.
  if (key.isEmpty()) return QByteArray(DefaultConfigKey);
  return Gbk::encode(key);
}

quint16 PWDKey() {
  bool ok = false;
  const uint key = securitySetting(QStringLiteral("PWDKey")).toUInt(&ok);
  // Both "abc" (toUInt fails) and "70000" (above 0xFFFF) fall back to DefaultPWDKey.
  return ok && key <= 0xFFFF ? static_cast<quint16>(key) : DefaultPWDKey;
}

bool CheckConfigSign(const QByteArray& bytes) {
  // Only the trailer is tested, so four trailer bytes with nothing before them pass.
  return bytes.size() >= 4 && bytes.endsWith(QByteArray(ConfigSign, sizeof ConfigSign));
}

void XorStream(QByteArray& bytes, const QByteArray& key) {
  if (key.isEmpty()) return;
  const qsizetype n = key.size();
  char* data = bytes.data();
  // Byte i uses key byte i % n; with a 3-byte key, bytes 0, 3 and 6 all use key byte 0. data()
  // detaches a shared array first, so only this copy changes.
  for (qsizetype i = 0; i < bytes.size(); ++i) data[i] = static_cast<char>(data[i] ^ key.at(i % n));
}

QByteArray EncodeConfig(const QByteArray& plainText) {
  // The caller's array stays as it was; the trailer is appended after enciphering and so stays in
  // plain.
  QByteArray out = plainText;
  XorStream(out, ConfigKey());
  out.append(ConfigSign, sizeof ConfigSign);
  return out;
}

QByteArray DecodeConfig(const QByteArray& fileContents) {
  // Contents of four bytes or fewer leave nothing to decipher and yield an empty text.
  QByteArray out = fileContents.size() > 4 ? fileContents.left(fileContents.size() - 4) : QByteArray();
  XorStream(out, ConfigKey());
  return out;
}

bool ReadConfigValue(const QByteArray& plainText, const QString& name, QString* value) {
  const QList<QByteArray> lines = splitLines(plainText);
  const qsizetype at = findEntry(lines, name);
  QString found;
  if (at >= 0) {
    const QByteArray& line = lines.at(at);
    const qsizetype eq = line.indexOf('=');
    // The value keeps its spaces: "PWD= a " gives " a ". A line without "=" counts as found but
    // yields an empty value.
    if (eq >= 0) found = Gbk::decode(line.mid(eq + 1));
  }
  // *value is overwritten even when the entry is absent, so no earlier value survives.
  if (value) *value = found;
  return at >= 0;
}

QString ReadConfigValue(const QByteArray& plainText, const QString& name) {
  QString value;
  ReadConfigValue(plainText, name, &value);
  return value;
}

QByteArray WriteConfigValue(const QByteArray& plainText, const QString& name, const QString& value) {
  // Otherwise findEntry would match nothing and a nameless "=value" line would be appended.
  if (name.trimmed().isEmpty()) return plainText;
  QList<QByteArray> lines = splitLines(plainText);
  // The name is stored trimmed and the value as given; both pass through Lines::oneLine so the
  // entry stays on one line.
  const QByteArray entry = Gbk::encode(Lines::oneLine(name.trimmed())) + '=' + Gbk::encode(Lines::oneLine(value));
  const qsizetype at = findEntry(lines, name);
  // Only the first line with that name is replaced; every other line keeps its place and text.
  if (at >= 0)
    lines[at] = entry;
  else
    lines.append(entry);
  return joinLines(lines);
}

ConfigStatus ReadConfigFile(const QString& path, QByteArray* plainText) {
  QFile f(path);
  // Any failure to open, not just absence, is reported as Missing.
  if (!f.open(QIODevice::ReadOnly)) return ConfigStatus::Missing;
  const QByteArray bytes = f.readAll();
  if (!CheckConfigSign(bytes)) return ConfigStatus::BadSign;
  // On Missing and BadSign the caller's buffer is left untouched.
  if (plainText) *plainText = DecodeConfig(bytes);
  return ConfigStatus::Ok;
}

QString UnstorableConfigChars(const QString& text) {
  QString out;
  // Fast path: when the whole text survives a GBK round trip, nothing needs collecting.
  if (Gbk::decode(Gbk::encode(text)) == text) return out;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is taken as one character, so a character outside the BMP is tested and
    // reported whole, not as two halves.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    const QString ch = text.mid(i, n);
    i += n;
    // Each unstorable character is reported only once, in the order of its first appearance.
    if (out.contains(ch)) continue;
    // A character survives when its GBK bytes read back as itself.
    if (Gbk::decode(Gbk::encode(ch)) != ch) out += ch;
  }
  return out;
}

bool CheckConfigEntries(const QList<QPair<QString, QString>>& entries, QString* error) {
  auto fail = [error](const QString& message) {
    if (error) *error = message;
    return false;
  };
  for (const auto& entry : entries) {
    const QString& name = entry.first;
    // A name containing "=" would split at a different place when read back, and a line break
    // would start a new entry.
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\n')) ||
        name.contains(QLatin1Char('\r')))
      return fail(QStringLiteral("连接文件的项目名称无效：%1").arg(name));
    if (entry.second.contains(QLatin1Char('\n')) || entry.second.contains(QLatin1Char('\r')))
      return fail(QStringLiteral("连接文件的项目 %1 的值不能包含换行。").arg(name.trimmed()));
    // Both the name and the value are tested; the first entry at fault stops the check with its
    // own message.
    for (const QString& text : {name, entry.second}) {
      const QString bad = UnstorableConfigChars(text);
      if (!bad.isEmpty())
        return fail(QStringLiteral("连接文件的项目 %1 含有 GBK 编码无法保存的字符：%2，请改用其他字符。")
                        .arg(name.trimmed(), bad));
    }
  }
  // Success clears any earlier message in *error.
  if (error) error->clear();
  return true;
}

bool WriteConfigEntries(const QString& path, const QList<QPair<QString, QString>>& entries, QString* error) {
  auto fail = [error](const QString& message) {
    if (error) *error = message;
    return false;
  };
  // Validation runs before the old file is read, so a refused entry leaves the file untouched.
  if (!CheckConfigEntries(entries, error)) return false;

  QByteArray text;
  // When the old file is unreadable or lacks the trailer, writing starts from an empty text, and
  // none of its lines carry over.
  if (ReadConfigFile(path, &text) != ConfigStatus::Ok) text.clear();
  // Entries are applied in order, so a later entry whose name differs only in case overwrites the
  // earlier one's line.
  for (const auto& entry : entries) text = WriteConfigValue(text, entry.first, entry.second);
  const QByteArray bytes = EncodeConfig(text);

  // Private to the owner before it replaces the old file; a full disk leaves
  // the old file whole.
  QString why;
  if (!AtomicWrite::write(path, bytes, &why, true))
    return fail(QStringLiteral("无法保存连接文件 %1：%2").arg(path, why));
  if (error) error->clear();
  return true;
}

QString ConnectionFilePath() { return AppPaths::file(QString::fromLatin1(ConnectionFileName)); }

ConfigStatus ReadConnectionSettings(const QString& path, ConnectionSettings* settings) {
  QByteArray text;
  const ConfigStatus status = ReadConfigFile(path, &text);
  // A missing entry reads as an empty string, the same result as an entry with an empty value.
  if (status == ConfigStatus::Ok && settings) {
    settings->server = ReadConfigValue(text, QString::fromLatin1(ConfigEntry::Server));
    settings->dbName = ReadConfigValue(text, QString::fromLatin1(ConfigEntry::DBName));
    settings->password = ReadConfigValue(text, QString::fromLatin1(ConfigEntry::Password));
  }
  return status;
}

bool WriteConnectionSettings(const QString& path, const ConnectionSettings& settings, QString* error) {
  // CTSXPL and any other lines pass through unchanged, because WriteConfigEntries rewrites only
  // the three named entries.
  return WriteConfigEntries(path,
                            {{QString::fromLatin1(ConfigEntry::Server), settings.server},
                             {QString::fromLatin1(ConfigEntry::DBName), settings.dbName},
                             {QString::fromLatin1(ConfigEntry::Password), settings.password}},
                            error);
}
