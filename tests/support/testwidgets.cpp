#include "testwidgets.h"

#include <QTest>

namespace TestWidgets {

void typeKeys(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace TestWidgets
