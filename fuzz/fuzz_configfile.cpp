// The connection file Sys.dll: trailer, cipher and entries, read as the
// programs read it, and each entry written back and read again.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/configfile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckConfigSign(bytes);
  const QByteArray plain = DecodeConfig(bytes);
  fuzz::check(EncodeConfig(plain).left(plain.size()) == bytes.left(plain.size()));
  for (const char* name : {"DBServer", "DBName", "PWD", "CTSXPL"}) {
    QString value;
    ReadConfigValue(plain, QString::fromLatin1(name), &value);
    // What the writer accepts reads back unchanged.
    if (CheckConfigEntries({{QString::fromLatin1(name), value}}, nullptr)) {
      const QByteArray written = WriteConfigValue(plain, QString::fromLatin1(name), value);
      fuzz::check(ReadConfigValue(written, QString::fromLatin1(name)) == value);
    }
  }
  // A name taken from the input itself (its first line).
  const QString name = QString::fromUtf8(plain.left(plain.indexOf('\n')).left(32));
  ReadConfigValue(plain, name);
  WriteConfigValue(plain, name, QStringLiteral("x"));
  // The whole file as the programs read it.
  ReadConfigFile(fuzz::writeFile(QStringLiteral("Sys.dll"), bytes), nullptr);
  return 0;
}
