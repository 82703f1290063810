#pragma once
// The one way the programs show message boxes. Every notice, question and
// warning goes through here so that captions and icons stay consistent and
// tests can script the answers.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Dlg {

enum class Answer { Yes, No, Ok, Cancel };

// "提示" with an information icon.
void info(const QString& text, QWidget* parent = nullptr);
// Yes/No with a question icon; caption "确认" unless given. True on Yes.
bool confirm(const QString& text, QWidget* parent = nullptr, const QString& caption = QStringLiteral("确认"));
// Yes/No captioned "提示" with an information icon (return, pick-up forms).
bool confirmInfo(const QString& text, QWidget* parent = nullptr);
// OK box with a question icon (the refuelling month-lock refusal).
void questionOk(const QString& text, QWidget* parent = nullptr, const QString& caption = QStringLiteral("确认"));
// OK/Cancel warning box; true on OK.
bool okCancel(const QString& text, const QString& caption, QWidget* parent = nullptr);

// Yes/No/Cancel with a question icon, caption "确认" unless given (e.g. save
// the changes before closing?). Scripted without a queued answer: Cancel.
Answer yesNoCancel(const QString& text, QWidget* parent = nullptr, const QString& caption = QStringLiteral("确认"));

// The width a box needs so that its title bar shows its whole caption (the
// caption, the window icon and three title-bar buttons); every box shown is
// at least this wide.
int captionRoom(const QWidget& box);

// ---- test scripting ---------------------------------------------------
// While scripted, no box is shown: every call records its text and takes
// the next queued answer (Yes/Ok when the queue is empty).
struct Shown {
  QString caption;
  QString text;
  QString kind;  // "info", "question", "warning"
};
void setScripted(bool on);
bool isScripted();
void queueAnswer(Answer a);
QList<Shown> shown();
QStringList shownTexts();
void clearShown();

}  // namespace Dlg
