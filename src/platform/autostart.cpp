/*
 * Keeps an XDG autostart desktop entry under the config home. setValue writes the executable path
 * into Exec, quoted and escaped, or writes an empty Exec with Hidden=true when the path is empty.
 * value reads back the unquoted program, or an empty string when the file is missing or hidden.
 * renew writes only when the stored program differs.
 */
#include "platform/autostart.h"

#include "platform/atomicwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {
namespace {
const QString kEntryName = QStringLiteral("VAZAVUV.desktop");
const QString kReservedInExec = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString configHome() {
  const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification requires.
  if (!env.isEmpty() && QDir::isAbsolutePath(env)) return env;
  return QDir::homePath() + QStringLiteral("/.config");
}

// One argument of an Exec line: quoted when it holds a reserved character,
// with ", `, $ and \ escaped inside the quotes; % doubled.
QString execArgument(const QString& arg) {
  // Any reserved character quotes the whole argument: /opt/a b/run is written inside double
  // quotes. A path with none is written bare, with only % doubled, so 50% becomes 50%%.
  bool needsQuotes = false;
  for (const QChar c : arg)
    if (kReservedInExec.contains(c)) needsQuotes = true;
  QString out;
  if (needsQuotes) out += QLatin1Char('"');
  for (const QChar c : arg) {
    if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
      out += QLatin1Char('\\');
    if (c == QLatin1Char('%')) out += QLatin1Char('%');
    out += c;
  }
  if (needsQuotes) out += QLatin1Char('"');
  return out;
}

// The escapes of a value of type string.
QString escapeString(const QString& s) {
  QString out;
  for (const QChar c : s) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\t': out += QLatin1String("\\t"); break;
      case '\r': out += QLatin1String("\\r"); break;
      default: out += c;
    }
  }
  return out;
}

QString unescapeString(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    // A lone trailing backslash is kept as it is.
    if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const QChar n = s.at(++i);
    switch (n.unicode()) {
      case 's': out += QLatin1Char(' '); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case '\\': out += QLatin1Char('\\'); break;
      // An unknown escape keeps both characters, so a backslash that execArgument added before a
      // quote or dollar survives until firstArgument removes it.
      default: out += c; out += n;
    }
  }
  return out;
}

// The program of an Exec line (its first argument), unquoted.
QString firstArgument(const QString& exec) {
  const QString line = exec.trimmed();
  QString out;
  // Inside quotes a backslash takes the next character literally and the first unescaped quote
  // ends the program; unquoted, the program ends at the first whitespace.
  if (line.startsWith(QLatin1Char('"'))) {
    for (qsizetype i = 1; i < line.size(); ++i) {
      const QChar c = line.at(i);
      if (c == QLatin1Char('"')) break;
      if (c == QLatin1Char('\\') && i + 1 < line.size()) {
        out += line.at(++i);
        continue;
      }
      out += c;
    }
  } else {
    for (const QChar c : line) {
      if (c.isSpace()) break;
      out += c;
    }
  }
  // Undoes the % doubling done by execArgument.
  out.replace(QLatin1String("%%"), QLatin1String("%"));
  return out;
}
}  // namespace

QString entryPath() { return configHome() + QStringLiteral("/autostart/") + kEntryName; }

QString value() {
  QFile f(entryPath());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  bool inEntry = false;
  bool hidden = false;
  QString exec;
  for (QString line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // Only keys in the [Desktop Entry] group count; a later Exec or Hidden line overrides an
      // earlier one.
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString val = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("Exec"))
      exec = unescapeString(val);
    else if (key == QLatin1String("Hidden"))
      hidden = val == QLatin1String("true");
  }
  // A hidden entry reads as no autostart, the same as a missing file.
  if (hidden) return QString();
  return firstArgument(exec);
}

bool setValue(const QString& executablePath) {
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=蓝鹊车辆管理系统\n");
  if (executablePath.isEmpty()) {
    text += QStringLiteral("Exec=\nHidden=true\n");
  } else {
    text += QStringLiteral("Exec=") + escapeString(execArgument(executablePath)) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
  }
  return AtomicWrite::write(path, text.toUtf8(), nullptr);
}

bool renew(const QString& executablePath) {
  const QString current = value();
  // An empty current value always leads to a rewrite, so renew with an empty path writes the
  // hidden entry again.
  if (!current.isEmpty() && current == executablePath) return true;
  return setValue(executablePath);
}
}  // namespace Autostart
