#include "widgets/listbinding.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "widgets/toolbarkeys.h"

namespace ListBinding {
namespace {

constexpr char kBinderName[] = "carrowListBinding";
constexpr char kRoleProperty[] = "carrowListRole";

// Lives as the list's child: its connections and its event filters end
// with it, and a new binding replaces it.
class Binder : public QObject {
 public:
  Binder(QAbstractItemView* list, std::function<void(int)> show, std::function<bool()> editing)
      : QObject(list), list_(list), show_(std::move(show)), editing_(std::move(editing)) {
    setObjectName(QLatin1String(kBinderName));
    // A press that moves the current row shows it through currentRowChanged;
    // a click that moved nothing (the current row clicked again) shows it
    // again, as the forms always did.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
      if (!movedByPress_) run(i.row());
      movedByPress_ = false;
    });
    if (QItemSelectionModel* selection = list->selectionModel())
      connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        movedByPress_ = true;
        run(current.isValid() ? current.row() : -1);
      });
  }

  int quiet = 0;

 protected:
  // Seen before the list handles the key or the press (which may move the
  // current row).
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool fixed = editing_ && editing_();
    switch (event->type()) {
      case QEvent::KeyPress:
        if (watched == list_ && fixed) {
          // Leaving the list and the form's own keys pass; every other key
          // would move the current row (or search for a row by its text).
          switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter: break;
            default: return true;
          }
        }
        break;
      case QEvent::MouseButtonPress:
        if (watched != list_->viewport()) break;
        if (fixed) return true;
        movedByPress_ = false;
        break;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (watched == list_->viewport() && fixed) return true;
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void run(int row) {
    if (quiet > 0 || !show_) return;
    show_(row);
  }

  QAbstractItemView* list_;
  std::function<void(int)> show_;
  std::function<bool()> editing_;
  bool movedByPress_ = false;
};

Binder* binderOf(const QObject* list) {
  return list ? list->findChild<Binder*>(QLatin1String(kBinderName), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

void bind(QAbstractItemView* list, std::function<void(int row)> show, Role role, std::function<bool()> editing) {
  if (!list) return;
  delete binderOf(list);
  new Binder(list, std::move(show), std::move(editing));
  list->setProperty(kRoleProperty, static_cast<int>(role));
  list->setProperty(ToolbarKeys::kChooserList, role == Role::Chooser);
}

bool isBound(const QWidget* w) { return binderOf(w) != nullptr; }

Role roleOf(const QWidget* w) {
  return w && w->property(kRoleProperty).toInt() == static_cast<int>(Role::Chooser) ? Role::Chooser : Role::Record;
}

bool deletesFrom(const QWidget* w) { return isBound(w) && roleOf(w) == Role::Record; }

Quiet::Quiet(QAbstractItemView* list) : binder_(binderOf(list)) {
  if (auto* b = static_cast<Binder*>(binder_.data())) ++b->quiet;
}

Quiet::~Quiet() {
  if (auto* b = static_cast<Binder*>(binder_.data())) --b->quiet;
}

}  // namespace ListBinding
