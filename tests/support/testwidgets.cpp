/*
 * Drives forms through synthetic key and mouse events, and answers the reference picker through
 * the Modal hook. key and typeText look up the focused widget again for each key and process
 * events afterwards, so focus moves made by the form are followed.
 */
#include "testwidgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "widgets/frmgrefer.h"
#include "widgets/modal.h"

namespace TestWidgets {

void typeKeys(QWidget* w, const QString& text) {
  // Key_unknown with the character as the event's text lets any script through. Unlike typeText,
  // no queued events are processed afterwards.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void answerPicker(const QString& name) {
  // This function does not clear the hook. Any dialog that is not a TfrmGRefer is rejected.
  Modal::setHook([name](QDialog* d) -> int {
    auto* p = qobject_cast<TfrmGRefer*>(d);
    if (!p) return QDialog::Rejected;
    p->show();
    auto* v = p->findChild<QTableView*>(QStringLiteral("rzdbgrdData"));
    // Every row whose column 1 equals name gets clicked, so with duplicates the last one ends up
    // current. With no match, the current row stays and 确定 is still pressed.
    for (int r = 0; r < v->model()->rowCount(); ++r)
      if (v->model()->index(r, 1).data().toString() == name)
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r, 1)).center());
    QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
    return p->result();
  });
}

QWidget* focused() { return QApplication::focusWidget(); }
QString focusName() { return focused() ? focused()->objectName() : QStringLiteral("<none>"); }

void key(Qt::Key k, Qt::KeyboardModifiers mods) {
  QWidget* w = focused();
  QVERIFY2(w, "no widget has the focus");
  QTest::keyClick(w, k, mods);
  QApplication::processEvents();
}

void typeText(const QString& text) {
  for (const QChar c : text) {
    QWidget* w = focused();
    QVERIFY2(w, "no widget has the focus");
    // ASCII goes through keyClick so the key code matches the character. Other characters travel
    // only as the event's text, with key 0.
    if (c.unicode() < 128) {
      QTest::keyClick(w, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  QApplication::processEvents();
}

bool activate(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  return QTest::qWaitForWindowActive(w);
}

}  // namespace TestWidgets
