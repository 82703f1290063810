#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "buildinfo.h"

namespace TestFiles {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes, Dirs dirs) {
  if (dirs == Dirs::Create) QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void verifyWriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

QString programOutput(const QString& program, const QStringList& args, ExitCode exit) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return {};
  if (exit == ExitCode::MustBeZero && p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path, ExitCode exit) {
  return programOutput(QStringLiteral("/usr/bin/pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, exit);
}

QString pdfInfo(const QString& path) { return programOutput(QStringLiteral("/usr/bin/pdfinfo"), {path}); }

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
