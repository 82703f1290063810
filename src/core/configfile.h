#pragma once
// The connection file Sys.dll beside the executable.
//
// Layout: the enciphered text (byte i of the plain text XOR byte i mod 11 of
// ConfigKey(), the key restarting at the first byte), then the four trailer
// bytes ConfigSign in plain. The plain text is GBK, one "name=value" entry a
// line (DBServer, DBName, PWD, CTSXPL); readers accept CR LF and LF, writers
// use CR LF and keep every line they do not change.
//
// Entries are matched on their name: the text before the first "=", trimmed,
// without regard to case. Values are taken as written (not trimmed).
//
// Nothing here logs the plain text or any value: it holds the password.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The trailer that marks a connection file: 0x13 0x63 0x0B 0x18.
inline constexpr char ConfigSign[4] = {'\x13', '\x63', '\x0B', '\x18'};
// The cipher key used when Config_ini.ini does not set one.
inline constexpr char DefaultConfigKey[] = "QWTRMNX1987";
// The password key used when Config_ini.ini does not set one.
inline constexpr quint16 DefaultPWDKey = 5173;

// Key of the connection file: value "ConfigKey" of section "安全" in
// Config_ini.ini beside the executable when present and non-empty (its GBK
// bytes), else DefaultConfigKey. Read on every call; never written.
QByteArray ConfigKey();
// Key of the stored passwords: value "PWDKey" of section "安全" when it is a
// number 0..65535, else DefaultPWDKey.
quint16 PWDKey();

// True when the last four bytes are ConfigSign (shorter than four: false).
bool CheckConfigSign(const QByteArray& bytes);
// XORs every byte with the key repeated from the first byte; applying it
// twice restores the bytes. An empty key leaves the bytes alone.
void XorStream(QByteArray& bytes, const QByteArray& key);
// Plain text → file contents: enciphered with ConfigKey(), trailer appended.
QByteArray EncodeConfig(const QByteArray& plainText);
// File contents → plain text: the last four bytes dropped, the rest
// deciphered. Does not check the trailer (see CheckConfigSign).
QByteArray DecodeConfig(const QByteArray& fileContents);

// The value of the entry (everything after the first "=" of its line); empty
// when there is no such entry or its line has no "=". Returns whether the
// entry was found.
bool ReadConfigValue(const QByteArray& plainText, const QString& name, QString* value);
QString ReadConfigValue(const QByteArray& plainText, const QString& name);
// A new plain text with the entry set to name.trimmed() + "=" + value: the
// entry's line replaced in place, or appended as the new last line. An empty
// (blank) name returns the text unchanged; line breaks in the value cannot be
// stored and are dropped.
QByteArray WriteConfigValue(const QByteArray& plainText, const QString& name, const QString& value);

// The connection file beside the executable, and its entries.
inline constexpr char ConnectionFileName[] = "Sys.dll";
namespace ConfigEntry {
inline constexpr char Server[] = "DBServer";  // empty: the embedded database; else host[:port]
inline constexpr char DBName[] = "DBName";
inline constexpr char Password[] = "PWD";
inline constexpr char RefreshPeriod[] = "CTSXPL";  // the status board's period in seconds
}  // namespace ConfigEntry
// AppPaths::file(ConnectionFileName).
QString ConnectionFilePath();

// The characters of `text` that GBK cannot hold (each once, in order); the
// connection file would store them as "?".
QString UnstorableConfigChars(const QString& text);
// Whether WriteConfigEntries would accept the entries: names without "=" or
// line breaks, values without line breaks, and names and values that GBK
// can hold. On refusal returns false with a message (naming the entry and
// the characters) in *error.
bool CheckConfigEntries(const QList<QPair<QString, QString>>& entries, QString* error);

enum class ConfigStatus { Ok, Missing, BadSign };
// Reads and deciphers the file. A missing or unreadable file is Missing, a
// file without the trailer BadSign; plainText is set only on Ok.
ConfigStatus ReadConfigFile(const QString& path, QByteArray* plainText);
// Sets the entries in order (refused as CheckConfigEntries says) over the old file's text (a missing file or one
// with a bad trailer counts as empty) and saves atomically, readable and
// writable by the owner only. On failure returns false with a message in
// *error (when given) and leaves the old file as it was.
bool WriteConfigEntries(const QString& path, const QList<QPair<QString, QString>>& entries, QString* error);

// The three entries that reach the database, values as written.
struct ConnectionSettings {
  QString server;
  QString dbName;
  QString password;
};
// Reads them from the file (ReadConfigFile's status; *settings set only on Ok).
ConfigStatus ReadConnectionSettings(const QString& path, ConnectionSettings* settings);
// Writes them through WriteConfigEntries, every other line kept.
bool WriteConnectionSettings(const QString& path, const ConnectionSettings& settings, QString* error);
