// The report template parser (.rmf files), and the page geometry and memo
// references a parsed template hands to the layout.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "reports/engine/reporttemplate.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  rpt::ReportTemplate t;
  QString error;
  if (!t.parse(bytes, QStringLiteral("fuzz.rmf"), &error)) {
    fuzz::check(!error.isEmpty());
    return 0;
  }
  t.page.contentRect();
  for (const rpt::Band& band : t.bands)
    for (int index : band.objects) fuzz::check(index >= 0 && index < t.objects.size());
  for (const rpt::ReportObject& o : t.objects) {
    t.memoIndex(o.name);
    QList<rpt::TextPart> parts;
    rpt::parseMemoText(o.text, &parts, &error);
  }
  return 0;
}
