/*
 * Keeps an ini file as its list of lines, so setValue edits one line and save writes the others
 * back unchanged. load decodes GBK, or UTF-8 after a byte order mark, and splits on any line end;
 * toBytes joins the lines in GBK with CR LF. Lookups scan the lines on each call: findSection
 * finds the header, sectionEnd the next header, and findKey the first key line between them.
 * contains, value and setValue are built on these three.
 */
#include "platform/inifile.h"

#include "platform/atomicwrite.h"

#include "platform/gbk.h"
#include "platform/lines.h"

#include <QFile>
#include <QFileInfo>

namespace {
// "[name]" → name (trimmed); not a header → null string.
QString headerName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return QString();
  const QString name = t.mid(1, close - 1).trimmed();
  // Makes "[]" give an empty but non-null name, so it still counts as a header.
  return name.isNull() ? QStringLiteral("") : name;
}

bool isHeader(const QString& line) { return !headerName(line).isNull(); }

bool sameName(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

QString unquoted(QString v) {
  v = v.trimmed();
  if (v.size() >= 2) {
    const QChar first = v.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first) v = v.mid(1, v.size() - 2);
  }
  return v;
}

}  // namespace

IniFile::IniFile(const QString& path) { load(path); }

bool IniFile::exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isFile();
}

bool IniFile::load(const QString& path) {
  m_lines.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  QString text;
  // A file starting with the UTF-8 byte order mark is read as UTF-8 without the mark; any other
  // file as GBK.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    text = QString::fromUtf8(bytes.mid(3));
  else
    text = Gbk::decode(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.isEmpty()) return true;
  m_lines = text.split(QLatin1Char('\n'));
  // A final line end would leave an empty last entry; dropping it keeps "a\nb\n" at two lines, so
  // save adds no blank line.
  if (text.endsWith(QLatin1Char('\n'))) m_lines.removeLast();
  return true;
}

QByteArray IniFile::toBytes() const {
  QByteArray out;
  for (const QString& line : m_lines) {
    out += Gbk::encode(line);
    out += "\r\n";
  }
  return out;
}

bool IniFile::save(const QString& path) const {
  // A full disk leaves the old file whole.
  return AtomicWrite::write(path, toBytes(), nullptr);
}

int IniFile::findSection(const QString& section) const {
  for (int i = 0; i < m_lines.size(); ++i) {
    const QString name = headerName(m_lines.at(i));
    if (!name.isNull() && sameName(name, section)) return i;
  }
  return -1;
}

int IniFile::sectionEnd(int header) const {
  int i = header + 1;
  while (i < m_lines.size() && !isHeader(m_lines.at(i))) ++i;
  return i;
}

int IniFile::findKey(int header, const QString& key) const {
  const int end = sectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const QString& line = m_lines.at(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    // Lines without "=" are skipped; the key is the text before the first "=", trimmed and
    // compared without regard to case.
    if (sameName(line.left(eq), key)) return i;
  }
  return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const {
  const int header = findSection(section);
  return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
  const int header = findSection(section);
  if (header < 0) return defaultValue;
  const int at = findKey(header, key);
  if (at < 0) return defaultValue;
  const QString& line = m_lines.at(at);
  // The value is everything after the first "=", so "k=a=b" yields "a=b".
  return unquoted(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  // Line breaks are removed from both key and value, so one call never adds more than one line.
  const QString entry = Lines::oneLine(key.trimmed()) + QLatin1Char('=') + Lines::oneLine(value);
  int header = findSection(section);
  if (header < 0) {
    m_lines.append(QLatin1Char('[') + Lines::oneLine(section.trimmed()) + QLatin1Char(']'));
    m_lines.append(entry);
    return;
  }
  const int at = findKey(header, key);
  if (at >= 0) {
    m_lines[at] = entry;
    return;
  }
  int insertAt = sectionEnd(header);
  while (insertAt > header + 1 && m_lines.at(insertAt - 1).trimmed().isEmpty()) --insertAt;
  m_lines.insert(insertAt, entry);
}
