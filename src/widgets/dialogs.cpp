/*
 * Shows every program message box through one helper that relabels the buttons and widens short
 * boxes so their caption fits. While scripting is on, no box is shown. Each call instead logs its
 * caption, text and kind to one shared static record and takes the oldest queued answer, or a
 * default that each caller picks. setScripted empties both the queue and the log, so tests switch
 * it on first and queue answers afterwards.
 */
#include "widgets/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace Dlg {
namespace {
// Shared test state: on sends every public call down the log-and-answer path, answers is a
// first-in-first-out queue with one answer taken per call, and shown keeps each call's caption,
// text and kind in call order.
struct Script {
  bool on = false;
  QList<Answer> answers;
  QList<Shown> shown;
};
Script& script() {
  static Script s;
  return s;
}

}  // namespace

// Adds the caption's advance, four title-bar glyphs and one font height, each glyph being at least
// the title bar's height and at least two font heights. With a font height of 16, a title-bar
// height of 30 and a caption 40 wide: glyph = max(30, 32) = 32, so 40 + 4 × 32 + 16 = 184.
int captionRoom(const QWidget& box) {
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  const int glyph = qMax(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), 2 * title.height());
  return title.horizontalAdvance(box.windowTitle()) + 4 * glyph + title.height();
}

namespace {

// Logs the call before answering, so a call made with an empty queue is still recorded, then takes
// the oldest queued answer, or dflt when none is left.
Answer scripted(const QString& caption, const QString& text, const QString& kind, Answer dflt) {
  script().shown.append({caption, text, kind});
  if (script().answers.isEmpty()) return dflt;
  return script().answers.takeFirst();
}

QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // A short notice ("操作成功!") makes a narrow box whose title bar cuts its
  // caption: the box is at least as wide as the caption and the title bar's
  // window icon and three buttons. Only a text narrower than that gets the
  // wider minimum: a fixed minimum replaces the text's own, and the box,
  // which sizes itself by the minimum, would cut a longer text instead of
  // growing to it and wrapping it beyond its limit.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    const int room = captionRoom(box);
    if (label->minimumSizeHint().width() < room) label->setMinimumWidth(room);
  }
  // box.button gives null for a button outside the set, so only the buttons asked for are
  // relabelled.
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否(&N)"));
  if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
  return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void info(const QString& text, QWidget* parent) {
  if (script().on) {
    scripted(QStringLiteral("提示"), text, QStringLiteral("info"), Answer::Ok);
    return;
  }
  ask(parent, QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok);
}

bool confirm(const QString& text, QWidget* parent, const QString& caption) {
  // With nothing queued this counts as Yes; a queued Ok, No or Cancel gives false.
  if (script().on) return scripted(caption, text, QStringLiteral("question"), Answer::Yes) == Answer::Yes;
  return ask(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool confirmInfo(const QString& text, QWidget* parent) {
  if (script().on)
    return scripted(QStringLiteral("提示"), text, QStringLiteral("info"), Answer::Yes) == Answer::Yes;
  return ask(parent, QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void questionOk(const QString& text, QWidget* parent, const QString& caption) {
  if (script().on) {
    scripted(caption, text, QStringLiteral("question"), Answer::Ok);
    return;
  }
  ask(parent, QMessageBox::Question, caption, text, QMessageBox::Ok);
}

bool okCancel(const QString& text, const QString& caption, QWidget* parent) {
  if (script().on) {
    const Answer a = scripted(caption, text, QStringLiteral("warning"), Answer::Ok);
    // Both Ok and Yes count as confirming, so a test may queue either.
    return a == Answer::Ok || a == Answer::Yes;
  }
  return ask(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

Answer yesNoCancel(const QString& text, QWidget* parent, const QString& caption) {
  if (script().on) return scripted(caption, text, QStringLiteral("question"), Answer::Cancel);
  switch (ask(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

// Empties the queue and the log on every switch, so answers queued before this call are lost.
void setScripted(bool on) {
  script().on = on;
  script().answers.clear();
  script().shown.clear();
}
bool isScripted() { return script().on; }
void queueAnswer(Answer a) { script().answers.append(a); }
QList<Shown> shown() { return script().shown; }
QStringList shownTexts() {
  QStringList out;
  for (const auto& s : script().shown) out << s.text;
  return out;
}
void clearShown() { script().shown.clear(); }

}  // namespace Dlg
