/*
 * Helpers for tests that read and write whole files, run an external program and keep its standard
 * output, and read PDFs back as text, document info or word boxes per page. pdfText, pdfInfo and
 * pdfWords all go through programOutput, so each one has the one-minute limit and returns empty
 * text on failure. pdfWords always requires a zero exit code.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "buildinfo.h"

namespace TestFiles {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders are made only with Dirs::Create. A failed mkpath is not reported and shows up as the
// open failing. A short write also gives false.
bool writeAll(const QString& path, const QByteArray& bytes, Dirs dirs) {
  if (dirs == Dirs::Create) QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// QVERIFY and QCOMPARE return from this function only. The caller keeps running after a failure,
// while the failure stays recorded on the current test.
void verifyWriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

QString programOutput(const QString& program, const QStringList& args, ExitCode exit) {
  QProcess p;
  p.start(program, args);
  // A process that cannot start also fails waitForFinished, so it also gives an empty string. With
  // ExitCode::Any, a run that reports failure still returns its output.
  if (!p.waitForFinished(60000)) return {};
  if (exit == ExitCode::MustBeZero && p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path, ExitCode exit) {
  return programOutput(QStringLiteral("/usr/bin/pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, exit);
}

QString pdfInfo(const QString& path) { return programOutput(QStringLiteral("/usr/bin/pdfinfo"), {path}); }

QList<QList<PdfWord>> pdfWords(const QString& path) {
  const QString html = programOutput(
      QStringLiteral("/usr/bin/pdftotext"),
      {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")},
      ExitCode::MustBeZero);
  QList<QList<PdfWord>> pages;
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  // Splitting on "<page " leaves the header before the first page at index 0, and mid(1) drops it.
  // A page without words still adds an empty list, so the list indexes match the page numbers.
  for (const QString& page : html.split(QStringLiteral("<page ")).mid(1)) {
    QList<PdfWord> words;
    auto it = word.globalMatch(page);
    while (it.hasNext()) {
      const auto m = it.next();
      QString text = m.captured(5);
      // &amp; is replaced last, so the text "&amp;lt;" becomes "&lt;" and not "<".
      text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
          .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
          .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
          .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
      words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                    text});
    }
    pages.append(words);
  }
  return pages;
}

// CARROW_SOURCE_DIR is fixed when the program is built, so the data is read from the source tree
// whatever the working folder.
QString fixedTemplatePath() {
  return QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("tests/reports/data/fixedlayout.rmf"));
}

QStringList sampleColumns() {
  return {QStringLiteral("车牌号"), QStringLiteral("dDate"),  QStringLiteral("sOilType"), QStringLiteral("dQty"),
          QStringLiteral("dPrice"), QStringLiteral("dMoney"), QStringLiteral("sMemo")};
}

QString importWorkbook(const QString& ext) {
  return QDir(QStringLiteral(CARROW_SOURCE_DIR)).filePath(QStringLiteral("tests/reports/data/import.") + ext);
}

}  // namespace TestFiles
