// The local configuration file Config_ini.ini: the ini parser, its updates
// and the programs' reading of their settings from it.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/configfile.h"
#include "core/localconfig.h"
#include "platform/inifile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = fuzz::writeFile(QStringLiteral("Config_ini.ini"), bytes);
  IniFile ini;
  fuzz::check(ini.load(path));
  const QStringList lines = ini.lines();
  // Look-ups with names taken from the file itself.
  for (const QString& line : lines.mid(0, 8)) {
    const QString section = line.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    const QString key = line.section(QLatin1Char('='), 0, 0);
    ini.contains(section, key);
    ini.value(section, key);
  }
  // A value set is read back (trimmed and unquoted as any value is).
  ini.setValue(QStringLiteral("安全"), QStringLiteral("PWDKey"), QStringLiteral("123"));
  fuzz::check(ini.value(QStringLiteral("安全"), QStringLiteral("PWDKey")) == QLatin1String("123"));
  ini.toBytes();
  // The programs' readers of the same file.
  ReadLocalConfig();
  ConfigKey();
  PWDKey();
  return 0;
}
