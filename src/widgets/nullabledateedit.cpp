/*
 * Turns a line edit into a date box that may stay empty. The text itself is the value: date()
 * parses it on every call through parse(), so no date is stored beside it. A tool button laid over
 * the right end opens a popup calendar that starts on calendarDate(). A pick there goes back
 * through setDate() and emits datePicked. emptiedDate_ only chooses where the calendar opens for a
 * box emptied by setTodayEmptied(); setDate() or any user edit forgets it. placeButton() runs on
 * every resize and read-only change so the button and the text margin follow the box.
 */
#include "widgets/nullabledateedit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/clock.h"

// The button takes no focus, so clicking it leaves the keyboard in the text.
TNullableDateEdit::TNullableDateEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setText(QStringLiteral("▾"));
  connect(button_, &QToolButton::clicked, this, &TNullableDateEdit::showCalendar);
  // textEdited fires only for typing, not for setText() or clear(), so the first keystroke drops
  // the remembered date and programmatic changes do not.
  connect(this, &QLineEdit::textEdited, this, [this] { emptiedDate_ = QDate(); });
  // The button's name follows the box's with "Btn" appended, so a box named "edDate" gets a button
  // named "edDateBtn".
  connect(this, &QObject::objectNameChanged, this,
          [this](const QString& name) { button_->setObjectName(name + QStringLiteral("Btn")); });
  placeButton();
}

QDate TNullableDateEdit::parse(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return {};
  // Everything from the first blank on is dropped, so "2024-05-01 10:30" parses as "2024-05-01".
  const int blank = t.indexOf(QLatin1Char(' '));
  if (blank > 0) t = t.left(blank);
  static const QRegularExpression sep(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
  static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
  QRegularExpressionMatch m = sep.match(t);
  if (!m.hasMatch()) m = compact.match(t);
  if (!m.hasMatch()) return {};
  // Text that matches but names no day, such as month 13 or "2023-02-30", gives an invalid QDate,
  // so isValid() is false for it.
  return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

void TNullableDateEdit::setDate(const QDate& d) {
  emptiedDate_ = QDate();
  setText(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void TNullableDateEdit::setTodayEmptied() {
  clear();
  emptiedDate_ = Clock::today();
}

QDate TNullableDateEdit::calendarDate() const {
  if (isValid()) return date();
  if (emptiedDate_.isValid()) return emptiedDate_;
  return Clock::today();
}

void TNullableDateEdit::showCalendar() {
  // The button click also reaches here, so this repeats the read-only test of the key path and
  // adds the enabled test.
  if (isReadOnly() || !isEnabled()) return;
  // A Qt::Popup frame closes on a click outside it, and WA_DeleteOnClose then deletes it with its
  // calendar. The destroyed connection below resets calendar_, so calendar() returns nullptr once
  // the popup is gone.
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  calendar_ = new QCalendarWidget(popup);
  calendar_->setSelectedDate(calendarDate());
  layout->addWidget(calendar_);
  const auto pick = [this, popup](const QDate& d) {
    setDate(d);
    emit datePicked(d);
    popup->close();
  };
  connect(calendar_, &QCalendarWidget::clicked, this, pick);
  // clicked covers the mouse and activated covers Enter and double-click, so both of them pick the
  // date.
  connect(calendar_, &QCalendarWidget::activated, this, pick);
  connect(popup, &QObject::destroyed, this, [this] { calendar_ = nullptr; });
  // The popup is placed just under the box's bottom-left corner, in screen coordinates.
  popup->move(mapToGlobal(QPoint(0, height())));
  popup->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void TNullableDateEdit::keyPressEvent(QKeyEvent* event) {
  // F4 counts only with no modifier other than the keypad flag; Down needs Alt and may carry other
  // modifiers.
  const bool opens = (event->key() == Qt::Key_F4 && !(event->modifiers() & ~Qt::KeypadModifier)) ||
                     (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
  if (opens && !isReadOnly()) {
    event->accept();
    showCalendar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TNullableDateEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::ReadOnlyChange) placeButton();
}

void TNullableDateEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeButton();
}

void TNullableDateEdit::placeButton() {
  button_->setHidden(isReadOnly());
  // For example, height 24 and frame 2 give a 20×20 button at x = width − 22, y = 2, and a right
  // text margin of 20 so typing never runs under it. While the box is read-only the button is
  // hidden and the margin goes back to 0.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int h = qMax(0, height() - 2 * frame);
  button_->setGeometry(width() - frame - h, frame, h, h);
  setTextMargins(0, 0, button_->isHidden() ? 0 : h, 0);
}
