#pragma once
// A Windows-style ini file in the GBK code page (Config_ini.ini).
// QSettings is not used: it writes UTF-8 and escapes non-ASCII section
// names, so the files would no longer match what the programs expect.
//
// Semantics follow GetPrivateProfileString / WritePrivateProfileString:
//  - "[section]" headers; "key=value" lines; everything else is kept as is;
//  - section and key names are trimmed and matched without regard to case;
//    the first matching section and the first matching key win;
//  - values are trimmed of surrounding blanks, and one pair of matching
//    quotes around the whole value is dropped;
//  - every line is kept, so saving changes only the lines that were set.
#include <QString>
#include <QStringList>

class IniFile {
 public:
  IniFile() = default;
  // Loads the file (see load()).
  explicit IniFile(const QString& path);

  // Replaces the contents with the file's lines. A missing or unreadable
  // file leaves the ini empty and returns false. The text is GBK; a file
  // that starts with a UTF-8 byte order mark is read as UTF-8.
  bool load(const QString& path);
  // Writes every line in GBK with CR LF line ends, atomically.
  bool save(const QString& path) const;
  static bool exists(const QString& path);

  bool contains(const QString& section, const QString& key) const;
  QString value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
  // Replaces the key's line in place; a missing key goes after the last
  // non-blank line of its section, a missing section at the end of the file.
  // Line breaks in the value cannot be stored and are dropped.
  void setValue(const QString& section, const QString& key, const QString& value);

  // The file's text, one entry per line, as it will be saved.
  QStringList lines() const { return m_lines; }
  // The bytes save() writes.
  QByteArray toBytes() const;

 private:
  // Index of the section's header line, or -1.
  int findSection(const QString& section) const;
  // End of the section starting at header (index of the next header or size).
  int sectionEnd(int header) const;
  // Index of the key's line within the section, or -1.
  int findKey(int header, const QString& key) const;

  QStringList m_lines;
};
