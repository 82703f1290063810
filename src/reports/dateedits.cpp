#include "reports/dateedits.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The minimum date stands for "empty" and shows the blank special text.
const QDate kEmpty(1900, 1, 1);
}  // namespace

TDateFilterEdit::TDateFilterEdit(QWidget* parent) : QDateEdit(parent) {
  setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  setCalendarPopup(true);
  setMinimumDate(kEmpty);
  setSpecialValueText(QStringLiteral(" "));
  setDate(kEmpty);
  connect(this, &QDateEdit::dateChanged, this, [this] { emit valueChanged(); });
}

bool TDateFilterEdit::isEmpty() const { return date() == kEmpty; }

QDate TDateFilterEdit::value() const { return isEmpty() ? QDate() : date(); }

void TDateFilterEdit::setValue(const QDate& d) { setDate(d.isValid() && d > kEmpty ? d : kEmpty); }

void TDateFilterEdit::clear() { setDate(kEmpty); }

void TDateFilterEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
      (isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
    clear();
    return;
  }
  QDateEdit::keyPressEvent(event);
}

bool TDateFilterEdit::focusNextPrevChild(bool next) {
  // QDateTimeEdit walks its sections with Tab; the box is one stop.
  return QWidget::focusNextPrevChild(next);
}
