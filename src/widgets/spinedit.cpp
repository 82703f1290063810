/*
 * A line edit that acts as a bounded integer box: a validator limits typing to the range, and Up,
 * Down and the wheel step it by one.
 */
#include "widgets/spinedit.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QWheelEvent>

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent) { updateValidator(); }

void TSpinEdit::setMinimum(int v) {
  min_ = v;
  updateValidator();
}

void TSpinEdit::setMaximum(int v) {
  max_ = v;
  updateValidator();
}

// A fresh validator is installed on every bound change, so typing always follows the current min_
// and max_.
void TSpinEdit::updateValidator() { setValidator(new QIntValidator(min_, max_, this)); }

void TSpinEdit::stepBy(int steps) {
  bool ok = false;
  const int now = text().trimmed().toInt(&ok);
  // With the range 0 to 99, "98" stepped by +5 gives 99. Blank or non-numeric text gives min_
  // whatever the step.
  const int next = ok ? qBound(min_, now + steps, max_) : min_;
  setText(QString::number(next));
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    stepBy(event->key() == Qt::Key_Up ? 1 : -1);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
  // The wheel steps only when the box is enabled and editable. Otherwise the line edit handles the
  // event itself.
  if (!isReadOnly() && isEnabled() && event->angleDelta().y() != 0) {
    stepBy(event->angleDelta().y() > 0 ? 1 : -1);
    event->accept();
    return;
  }
  QLineEdit::wheelEvent(event);
}
