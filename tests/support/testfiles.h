#pragma once
// Files the tests write and read back, and the output of the programs that
// read them (pdftotext, pdfinfo).
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace TestFiles {

// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);

// Replaces the file's content; false when it cannot be written. With
// Dirs::Create the missing folders on its path are made first.
enum class Dirs { Existing, Create };
bool writeAll(const QString& path, const QByteArray& bytes, Dirs dirs = Dirs::Existing);

// writeAll as checks of the running test: the file opens, every byte is written.
void verifyWriteAll(const QString& path, const QByteArray& bytes);

// What a program writes to standard output; empty when it does not finish
// within a minute or, with ExitCode::MustBeZero, when it reports a failure.
enum class ExitCode { Any, MustBeZero };
QString programOutput(const QString& program, const QStringList& args, ExitCode exit = ExitCode::Any);

// The text of a PDF as pdftotext reads it, pages separated by form feeds.
QString pdfText(const QString& path, ExitCode exit = ExitCode::Any);
// pdfinfo's description of a PDF (pages, paper size, ...).
QString pdfInfo(const QString& path);
// The words of a PDF, page by page, as pdftotext -bbox gives them: the box
// in points (its height is the size of the font the word is drawn at, the
// font's ascent to its descent) and the text.
struct PdfWord {
  QRectF box;
  QString text;
};
QList<QList<PdfWord>> pdfWords(const QString& path);

// A template of fixed geometry (a copy of an earlier sample report, kept in
// tests/reports/data) that the paging, navigation and designer tests count
// rows and positions by, and the columns its data has.
QString fixedTemplatePath();
QStringList sampleColumns();

// The import workbook in the source tree (tests/reports/data/import.<ext>,
// ext "xls" or "xlsx"): a sheet of drivers and one of vehicles.
QString importWorkbook(const QString& ext);

}  // namespace TestFiles
