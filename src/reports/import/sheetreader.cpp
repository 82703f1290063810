/*
 * Holds the cell-text rules both readers share and picks a reader by the file's first eight bytes.
 * A workbook given the other extension is therefore still read by the reader its content needs.
 */
#include "reports/import/sheetreader.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

namespace Sheets {

QString numberText(double v) {
  // Example: 3.0 gives 3 and 2.5 gives 2.5. Values beyond 1e15, NaN and infinities use the
  // shortest 'g' form.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString serialDateText(double serial, bool dateOnly, bool date1904) {
  const QDateTime base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
  const qint64 ms = std::llround(serial * 86400000.0);
  const qint64 secs = (ms + 500) / 1000;  // to the nearest second
  const QDateTime dt = base.addSecs(secs);
  // A fraction below one day is a pure time: 0.75 gives 18:00:00.
  if (serial < 1.0 && !date1904 && !dateOnly) return dt.time().toString(QStringLiteral("HH:mm:ss"));
  if (dateOnly || dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::unique_ptr<SheetReader> readerFor(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray head = f.read(8);
  if (head == QByteArray::fromHex("d0cf11e0a1b11ae1")) return makeXlsReader();
  if (head.startsWith("PK\x03\x04")) return makeXlsxReader();
  return nullptr;
}

bool readSheet(const QString& path, const QString& sheet, Rows* rows, QString* error) {
  auto reader = readerFor(path);
  if (!reader) {
    if (error) *error = QStringLiteral("not a spreadsheet: ") + path;
    return false;
  }
  return reader->read(path, sheet, rows, error);
}

}  // namespace Sheets
