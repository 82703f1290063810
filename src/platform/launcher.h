#pragma once
// Starts the desktop's own programs: a calculator, a text editor, the
// default program for a document.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Launcher {
// Program names tried in order; the first one installed (found on PATH) is
// started.
QStringList calculatorCandidates();
QStringList textEditorCandidates();

// Start the first installed candidate, detached; if it cannot be started the
// next installed one is tried. False when none is installed or none starts
// (the caller tells the user).
bool startCalculator();
bool startTextEditor();
// Opens the file with the desktop's default program for it. False when the
// file does not exist or the desktop cannot open it.
bool openDocument(const QString& path);

// Tests: replace starting a program (given its full path) or opening a URL.
// An empty function restores the default.
using Starter = std::function<bool(const QString& program)>;
void setStarter(Starter starter);
using Opener = std::function<bool(const QUrl& url)>;
void setOpener(Opener opener);
}  // namespace Launcher
