/*
 * Starts desktop programs by name or opens files, with test hooks standing in for the real calls.
 * Each candidate name is looked up on PATH in order; the first one found that starts wins, and one
 * that fails to start lets the search go on. openDocument turns an existing path into an absolute
 * file URL before passing it to the opener hook or to the desktop services.
 */
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Launcher {
namespace {
Starter& starterHook() {
  static Starter s;
  return s;
}
Opener& openerHook() {
  static Opener o;
  return o;
}

bool start(const QString& program) {
  // A set hook replaces the real start, so tests receive the full path instead of a process being
  // launched.
  if (starterHook()) return starterHook()(program);
  return QProcess::startDetached(program, {});
}

bool startFirstInstalled(const QStringList& candidates) {
  for (const QString& name : candidates) {
    const QString program = QStandardPaths::findExecutable(name);
    if (!program.isEmpty() && start(program)) return true;
  }
  return false;
}
}  // namespace

QStringList calculatorCandidates() {
  return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
          QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList textEditorCandidates() {
  return {QStringLiteral("gedit"),    QStringLiteral("gnome-text-editor"), QStringLiteral("kate"),
          QStringLiteral("kwrite"),   QStringLiteral("mousepad"),          QStringLiteral("pluma"),
          QStringLiteral("xed"),      QStringLiteral("leafpad")};
}

bool startCalculator() { return startFirstInstalled(calculatorCandidates()); }
bool startTextEditor() { return startFirstInstalled(textEditorCandidates()); }

bool openDocument(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return false;
  const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  if (openerHook()) return openerHook()(url);
  return QDesktopServices::openUrl(url);
}

void setStarter(Starter starter) { starterHook() = std::move(starter); }
void setOpener(Opener opener) { openerHook() = std::move(opener); }
}  // namespace Launcher
