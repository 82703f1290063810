/*
 * Freezes an item view's current row while a caller's test says a record is being edited. One
 * Guard per view, owned by the view and found again by its object name, filters key presses on the
 * view and mouse presses, releases, double clicks and moves on its viewport. When the test is
 * unset or returns false, every event passes on.
 */
#include "widgets/fixedlist.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

namespace {

constexpr char kName[] = "carrowFixedWhileEditing";

class Guard : public QObject {
 public:
  Guard(QAbstractItemView* view, std::function<bool()> editing) : QObject(view), view_(view), editing_(std::move(editing)) {
    setObjectName(QLatin1String(kName));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  void setTest(std::function<bool()> editing) { editing_ = std::move(editing); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (watched == view_ && editing_ && editing_()) {
          // Leaving the list and the form's own keys pass; every other key
          // would move the current row (or search for a row by its text).
          switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter: break;
            // Taking the key here keeps the view's own handler from moving the current row.
            default: return true;
          }
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (watched == view_->viewport() && editing_ && editing_()) return true;
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractItemView* view_;
  std::function<bool()> editing_;
};

}  // namespace

namespace FixedList {

void whileEditing(QAbstractItemView* view, std::function<bool()> editing) {
  if (!view) return;
  // Any direct child with this object name is taken to be the guard, so a second call only swaps
  // the test.
  if (QObject* g = view->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
    static_cast<Guard*>(g)->setTest(std::move(editing));
  else
    new Guard(view, std::move(editing));
}

}  // namespace FixedList
