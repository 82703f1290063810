/*
 * Shows the vehicles as icon lists, one list per tab. Each tab is filtered by its status code and
 * by the brand, model, type and plate boxes. The lists refresh on a timer, on the refresh button,
 * on a filter pick, on Enter and on a tab switch. CreateView runs the current tab's query and
 * merges the rows into that tab's list by vehicle key, with shownPerTab_ mirroring the items so
 * that unchanged icons cost no widget work. A right click on an icon looks up its plate, enables
 * the menu commands its status allows and keeps its key in popupCarId_. Each command then checks
 * the right and the vehicle again before opening its dialog.
 */
#include "operations/frmcardstatus.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include "core/configfile.h"
#include "core/session.h"
#include "masterdata/frmcar.h"
#include "operations/frmgfglquick.h"
#include "operations/frmjyglquick.h"
#include "operations/tripdialogs.h"
#include "ui_frmcardstatus.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/guarded.h"
#include "widgets/modal.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {
// Registered under this name so the command table can create the form with the parent and session
// it is given.
Commands::Registration reg(QStringLiteral("TfrmCardStatus"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmCardStatus(s, o); });

const QString kVehicleTableFailure = QStringLiteral("打开车辆表失败!");
// An icon's vehicle key (tCar AutoID).
constexpr int kKeyRole = Qt::UserRole;
// Its picture's index in images_ (-1: none).
constexpr int kImageRole = Qt::UserRole + 1;

// A vehicle drawn in the colour of its status, 32 x 32.
QIcon statusImage(const QColor& colour) {
  // A body, a cabin and two black wheels are drawn on a transparent pixmap, each outlined in a
  // darker shade of the fill colour.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(colour.darker(150));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(2, 12, 28, 11), 3, 3);
  p.drawRoundedRect(QRectF(8, 6, 16, 9), 3, 3);
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(6, 20, 7, 7));
  p.drawEllipse(QRectF(19, 20, 7, 7));
  return QIcon(pm);
}

}  // namespace

TfrmCardStatus::TfrmCardStatus(Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      ui(std::make_unique<Ui::TfrmCardStatus>()),
      menu_(new QMenu(this)),
      timer_(new QTimer(this)) {
  ui->setupUi(this);
  // The form is deleted once closed, so RzBitBtn2Click's close() ends its life.
  setAttribute(Qt::WA_DeleteOnClose);
  // Four pictures with indexes 0 to 3. kImageRole and CardStatus::imageIndex refer to them by
  // index, and -1 means no picture.
  images_ = {statusImage(QColor(46, 160, 67)), statusImage(QColor(30, 110, 220)), statusImage(QColor(210, 50, 40)),
             statusImage(QColor(150, 150, 150))};
  const QList<QLabel*> legend = {ui->Image1, ui->Image2, ui->Image3, ui->Image4};
  // The legend labels show the same pictures in the same order, so label i explains picture i.
  for (int i = 0; i < legend.size(); ++i) legend.at(i)->setPixmap(images_.at(i).pixmap(32, 32));

  // Tabs 2 to 5 carry the status they show.
  const QStringList codes = {QString(), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                             QStringLiteral("04")};
  // Tab 0 gets an empty code. CreateView reads this property back and passes it to the icon query
  // as the status.
  for (int i = 0; i < codes.size(); ++i) ui->RzPageControl1->widget(i)->setProperty("statusCode", codes.at(i));

  // The filter boxes: pick-only; brand, model and type keep the picked key
  // under edited text.
  struct Box {
    TReferenceEdit* edit;
    GRefer::Settings picker;
  };
  const QList<Box> boxes = {
      {ui->rzbedtPP, {QStringLiteral("车辆品牌"), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                      QStringLiteral("品牌编码"), QStringLiteral("品牌名称"), QStringLiteral(" AND cCCode='05'")}},
      {ui->rzbedtXH, {QStringLiteral("车辆型号"), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                      QStringLiteral("型号编码"), QStringLiteral("型号名称"), QStringLiteral(" AND cCCode='06'")}},
      {ui->rzbedtLX, {QStringLiteral("车辆类别"), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                      QStringLiteral("类别编码"), QStringLiteral("类别名称"), QStringLiteral(" AND cCCode='07'")}},
      {ui->CarCode, {QStringLiteral("车牌号"), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                     QStringLiteral("车牌编码"), QStringLiteral("车牌号"), QStringLiteral(" and  ccode<>''")}},
  };
  for (const Box& b : boxes) {
    b.edit->setSession(&session_);
    b.edit->setPicker(b.picker);
    b.edit->setEditing(true);  // the pick button shows
    // Only the plate box drops its picked key when typed into.
    b.edit->setKeepsKeyWhenTyped(b.edit != ui->CarCode);
    // Lets eventFilter give Enter in these boxes its refresh-or-move-on handling.
    b.edit->installEventFilter(this);
    connect(b.edit, &TReferenceEdit::picked, this, [this, e = b.edit] {
      // OK with an empty list emptied box and key: no refresh.
      if (!e->text().trimmed().isEmpty()) filterPicked();
    });
  }

  // The menu, in its order, with separators.
  const auto item = [this](const char* name, const char* caption, void (TfrmCardStatus::*slot)()) {
    // Each action gets an object name so command() can find it again by that name.
    QAction* a = menu_->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
  };
  menu_->setObjectName(QStringLiteral("PopupMenu1"));
  item("N1", "出车登记", &TfrmCardStatus::N1Click);
  item("N3", "收车登记", &TfrmCardStatus::N3Click);
  menu_->addSeparator()->setObjectName(QStringLiteral("N9"));
  item("N2", "维修登记", &TfrmCardStatus::N2Click);
  item("N4", "维修取车", &TfrmCardStatus::N4Click);
  menu_->addSeparator()->setObjectName(QStringLiteral("N5"));
  item("N6", "加油管理", &TfrmCardStatus::N6Click);
  item("N7", "规费管理", &TfrmCardStatus::N7Click);
  menu_->addSeparator()->setObjectName(QStringLiteral("N8"));
  item("N10", "车辆档案", &TfrmCardStatus::N10Click);

  timer_->setObjectName(QStringLiteral("Timer1"));
  connect(timer_, &QTimer::timeout, this, &TfrmCardStatus::Timer1Timer);
  // Switching tabs refreshes the newly current tab and builds its list on the first visit.
  connect(ui->RzPageControl1, &QTabWidget::currentChanged, this, &TfrmCardStatus::CreateView);
  // Closing a tab is handled like the exit button: the timer stops and the whole form closes.
  connect(ui->RzPageControl1, &QTabWidget::tabCloseRequested, this, &TfrmCardStatus::RzBitBtn2Click);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmCardStatus::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmCardStatus::RzBitBtn2Click);
  ToolbarKeys::bind(ui->RzBitBtn1, ToolbarKeys::Refresh);
  ToolbarKeys::bind(ui->RzBitBtn2, ToolbarKeys::Exit);
}

TfrmCardStatus::~TfrmCardStatus() = default;

// Searches the menu's children by object name; a name not given through item() returns null.
QAction* TfrmCardStatus::command(const char* name) const { return menu_->findChild<QAction*>(QLatin1String(name)); }

void TfrmCardStatus::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show runs FormShow, because shown_ is set inside it. Hiding and showing again
  // neither refreshes nor starts the timer a second time.
  if (shown_) return;
  FormShow();
}

void TfrmCardStatus::FormShow() {
  shown_ = true;
  Guard::run(this, [this] {
    CreateView();
    startTimer();
  });
}

// With no connection file there is no automatic refresh. A file that fails its signature shows a
// message and likewise starts no timer.
void TfrmCardStatus::startTimer() {
  QByteArray plain;
  switch (ReadConfigFile(ConnectionFilePath(), &plain)) {
    case ConfigStatus::Missing:
      return;  // no automatic refresh
    case ConfigStatus::BadSign:
      Dlg::info(QStringLiteral("对不起,数据库连接参数文件格式错误!"), this);
      return;
    case ConfigStatus::Ok:
      break;
  }
  // The configured period passes through CardStatus::refreshSeconds and is then turned into
  // milliseconds for the timer.
  const int seconds = CardStatus::refreshSeconds(ReadConfigValue(plain, QString::fromLatin1(ConfigEntry::RefreshPeriod)));
  timer_->setInterval(seconds * 1000);
  timer_->start();
}

// Each tab's list is a child named tmpListView plus the tab's object name and is found again by
// that name, so a tab holds at most one list. With create false the method only looks.
QListWidget* TfrmCardStatus::viewOf(int tab, bool create) {
  QWidget* sheet = ui->RzPageControl1->widget(tab);
  if (!sheet) return nullptr;
  const QString name = QStringLiteral("tmpListView") + sheet->objectName();
  if (auto* v = sheet->findChild<QListWidget*>(name)) return v;
  if (!create) return nullptr;
  auto* v = new QListWidget(sheet);
  v->setObjectName(name);
  v->setViewMode(QListView::IconMode);
  v->setIconSize(QSize(32, 32));
  v->setMovement(QListView::Static);
  v->setResizeMode(QListView::Adjust);
  v->setUniformItemSizes(true);
  v->setGridSize(QSize(96, 60));
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setContextMenuPolicy(Qt::CustomContextMenu);
  // Right clicks that miss an icon show nothing. The icon's text, the trimmed plate, is what
  // ListItemPopup looks up.
  connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
    QListWidgetItem* it = v->itemAt(pos);
    if (!it) return;
    ListItemPopup(it->text(), v->viewport()->mapToGlobal(pos));
  });
  // The tab page must already have a layout for the list to be added to.
  sheet->layout()->addWidget(v);
  return v;
}

// Only finds the current tab's list and never creates one, so it is null before that tab's first
// refresh.
QListWidget* TfrmCardStatus::activeView() const {
  QWidget* sheet = ui->RzPageControl1->currentWidget();
  return sheet ? sheet->findChild<QListWidget*>(QStringLiteral("tmpListView") + sheet->objectName()) : nullptr;
}

// Grows shownPerTab_ so the tab index has an entry.
std::vector<TfrmCardStatus::Shown>& TfrmCardStatus::shownOf(int tab, QListWidget* view) {
  if (shownPerTab_.size() <= size_t(tab)) shownPerTab_.resize(size_t(tab) + 1);
  std::vector<Shown>& shown = shownPerTab_[size_t(tab)];
  // Icons this form did not make (none normally): known by their items.
  if (shown.size() != size_t(view->count())) {
    // The mirror is rebuilt only when its length differs from the item count. Rebuilt entries take
    // key and image from the items and leave the other members as a default Shown has them.
    shown.assign(size_t(view->count()), Shown());
    for (int r = 0; r < view->count(); ++r) {
      shown[size_t(r)].key = view->item(r)->data(kKeyRole).toLongLong();
      shown[size_t(r)].image = view->item(r)->data(kImageRole).toInt();
    }
  }
  return shown;
}

void TfrmCardStatus::CreateView() {
  Guard::run(this, [this] {
    const int tab = ui->RzPageControl1->currentIndex();
    QListWidget* view = viewOf(tab, true);
    if (!view) return;
    CardStatus::Filter f;
    f.brandText = ui->rzbedtPP->text();
    f.brandKey = ui->rzbedtPP->helpKeyword();
    f.modelText = ui->rzbedtXH->text();
    f.modelKey = ui->rzbedtXH->helpKeyword();
    f.typeText = ui->rzbedtLX->text();
    f.typeKey = ui->rzbedtLX->helpKeyword();
    f.plate = ui->CarCode->text();
    // The status this tab filters by, as stored on the tab in the constructor.
    const QString status = ui->RzPageControl1->widget(tab)->property("statusCode").toString();
    const db::Stmt st = CardStatus::iconsStatement(status, f);
    // Filter text that the database layer refuses stops the refresh before anything is queried.
    if (const QString refusal = db::textRefusal(st.binds); !refusal.isEmpty()) {
      Dlg::info(refusal, this);
      return;  // the view keeps its icons
    }
    // One reader is reused across refreshes. The query returns plate, status and key as columns 0,
    // 1 and 2.
    db::RowReader& rows = reader_;
    if (!rows.run(session_.db(), st.sql, st.binds)) {
      Dlg::info(kVehicleTableFailure, this);
      return;  // the view keeps its icons
    }
    // The rows are merged with the icons as they are read, both in the
    // order of the vehicles' keys: a row that is the vehicle of the next icon
    // with the same plate and status bytes costs a comparison and nothing
    // more; the rest become edits, and the view changes only once every row
    // was read. (Rows out of key order would still show as read, only
    // without keeping their icons' items.)
    std::vector<Shown>& shown = shownOf(tab, view);
    struct Edit {
      enum Kind { Drop, Update, Insert } kind;
      size_t at;  // the icon dropped or updated, or the one inserted before
      Shown row;
    };
    std::vector<Edit> edits;
    size_t next = 0;
    while (rows.next()) {
      const qint64 key = rows.integer(2);
      while (next < shown.size() && shown[next].key < key) edits.push_back({Edit::Drop, next++, {}});
      const QByteArrayView plate = rows.text(0);
      const QByteArrayView status = rows.text(1);
      const bool listed = next < shown.size() && shown[next].key == key;
      // Comparing raw bytes lets an unchanged row pass without building any strings.
      if (listed && shown[next].known && shown[next].plate == plate && shown[next].status == status) {
        ++next;
        continue;
      }
      Shown row;
      row.key = key;
      row.plate = plate.toByteArray();
      row.status = status.toByteArray();
      row.image = CardStatus::imageIndex(QString::fromUtf8(row.status));
      row.known = true;
      if (listed)
        edits.push_back({Edit::Update, next++, std::move(row)});
      else
        edits.push_back({Edit::Insert, next, std::move(row)});
    }
    // A failure after some rows were read leaves the collected edits unapplied, so the view stays
    // exactly as it was.
    if (rows.failed()) {
      Dlg::info(kVehicleTableFailure, this);
      return;  // the view keeps its icons
    }
    while (next < shown.size()) edits.push_back({Edit::Drop, next++, {}});
    if (edits.empty()) {
      view->setVisible(true);
      return;  // nothing changed
    }
    // The vehicle the keyboard stands on and the selected ones, by their
    // keys: a refresh keeps them where they are still shown.
    const QListWidgetItem* was = view->currentItem();
    const QVariant currentKey = was ? was->data(kKeyRole) : QVariant();
    QSet<qint64> selected;
    for (const QListWidgetItem* it : view->selectedItems()) selected.insert(it->data(kKeyRole).toLongLong());
    // Only what changed is rebuilt: an icon whose vehicle is still listed
    // keeps its item (and with it the current vehicle and the selection),
    // with its caption and picture updated when they changed; icons of
    // vehicles no longer listed go, new ones are put in their place.
    bool structural = false;
    // Repainting is suspended only at the first drop or insert. Caption and picture updates alone
    // leave the view's item structure unchanged.
    const auto structuralChange = [&] {
      if (!structural) view->setUpdatesEnabled(false);
      structural = true;
    };
    std::vector<Shown> now;
    now.reserve(shown.size() + edits.size());
    // kept indexes the old mirror. Entries before it have been moved into now or dropped.
    size_t kept = 0;  // shown[0, kept) are in `now`
    const auto keepUpTo = [&](size_t at) {
      for (; kept < at; ++kept) now.push_back(std::move(shown[kept]));
    };
    for (Edit& e : edits) {
      keepUpTo(e.at);
      // now holds exactly the items that precede this point in the edited view, so its size is the
      // view row to work on.
      const int position = int(now.size());  // in the view as edited so far
      switch (e.kind) {
        case Edit::Drop:
          structuralChange();
          // takeItem only detaches the item, so delete frees it. kept steps past the dropped entry
          // without copying it.
          delete view->takeItem(position);
          ++kept;
          break;
        case Edit::Update: {
          QListWidgetItem* item = view->item(position);
          const QString text = QString::fromUtf8(e.row.plate).trimmed();
          if (item->text() != text) item->setText(text);
          // shown[kept] still holds the old entry here, so its image is what the item currently
          // shows.
          if (shown[kept].image != e.row.image) {
            item->setData(kImageRole, e.row.image);
            item->setIcon(e.row.image >= 0 ? images_.at(e.row.image) : QIcon());
          }
          now.push_back(std::move(e.row));
          ++kept;
          break;
        }
        // kept does not advance, because the old entry at kept still lies after the inserted icon.
        case Edit::Insert: {
          structuralChange();
          auto* item = new QListWidgetItem(QString::fromUtf8(e.row.plate).trimmed());
          item->setData(kKeyRole, e.row.key);
          item->setData(kImageRole, e.row.image);
          if (e.row.image >= 0) item->setIcon(images_.at(e.row.image));
          view->insertItem(position, item);
          now.push_back(std::move(e.row));
          break;
        }
      }
    }
    // Old entries after the last edit are carried over unchanged.
    keepUpTo(shown.size());
    shown = std::move(now);
    // After drops or inserts, the current item and the selection are set again by key. NoUpdate
    // keeps setCurrentItem from altering the restored selection.
    if (structural) {
      QListWidgetItem* current = nullptr;
      for (int r = 0; r < view->count(); ++r) {
        QListWidgetItem* item = view->item(r);
        const qint64 key = item->data(kKeyRole).toLongLong();
        if (currentKey.isValid() && currentKey.toLongLong() == key) current = item;
        if (selected.contains(key) && !item->isSelected()) item->setSelected(true);
      }
      if (current && view->currentItem() != current) view->setCurrentItem(current, QItemSelectionModel::NoUpdate);
      if (current) view->scrollToItem(current);
      view->setUpdatesEnabled(true);
    }
    view->setVisible(true);
  });
}

void TfrmCardStatus::Timer1Timer() { CreateView(); }

void TfrmCardStatus::RzBitBtn1Click() { CreateView(); }

void TfrmCardStatus::RzBitBtn2Click() {
  // The timer is stopped before closing so that no refresh fires while the form goes away.
  timer_->stop();
  close();
}

void TfrmCardStatus::filterPicked() { CreateView(); }

// Enter in a filter box refreshes when the box has text and otherwise moves focus to the next box,
// wrapping from CarCode to rzbedtPP. The key is consumed either way.
bool TfrmCardStatus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      auto* box = qobject_cast<TReferenceEdit*>(watched);
      const QList<TReferenceEdit*> order = {ui->rzbedtPP, ui->rzbedtXH, ui->rzbedtLX, ui->CarCode};
      const qsizetype at = order.indexOf(box);
      if (at >= 0) {
        if (!box->text().trimmed().isEmpty())
          CreateView();
        else
          order.at((at + 1) % order.size())->setFocus();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmCardStatus::ListItemPopup(const QString& plate, const QPoint& globalPos) {
  Guard::run(this, [&] {
    // The vehicle is looked up by the icon's plate, not by its key.
    const CardStatus::Vehicle v = CardStatus::byPlate(session_.db(), plate);
    if (!v.ok) {
      Dlg::info(kVehicleTableFailure, this);
      return;
    }
    if (!v.found) {
      Dlg::info(QStringLiteral("对不起，车牌号：") + plate.trimmed() + QStringLiteral(" 不存在!"), this);
      return;
    }
    // Every action is enabled first. Then the four status-dependent ones are set from enabledFor,
    // so N6, N7 and N10 stay enabled for any status.
    for (QAction* a : menu_->actions()) a->setEnabled(true);
    const CardStatus::Enabled e = CardStatus::enabledFor(v.status);
    command("N1")->setEnabled(e.dispatch);
    command("N3")->setEnabled(e.giveBack);
    command("N2")->setEnabled(e.repair);
    command("N4")->setEnabled(e.pickUp);
    // The key is kept for the command picked from the menu, which looks the vehicle up again by
    // this key.
    popupCarId_ = v.key;
    menu_->popup(globalPos + QPoint(5, 15));
  });
}

// The right is checked first, then the remembered key is read again. *vehicle is filled and true
// returned only when the statement runs and the vehicle is found.
bool TfrmCardStatus::commandVehicle(const QString& code, CardStatus::Vehicle* vehicle) {
  if (!HasRight(session_, code, true, this)) return false;
  if (popupCarId_.trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("对不起，车牌不存在!"), this);
    return false;
  }
  *vehicle = CardStatus::byKey(session_.db(), popupCarId_);
  if (!vehicle->ok) {
    Dlg::info(kVehicleTableFailure, this);
    return false;
  }
  if (!vehicle->found) {
    Dlg::info(QStringLiteral("对不起，当前车牌号不存在!"), this);
    return false;
  }
  return true;
}

void TfrmCardStatus::N1Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020101"), &v)) return;
    // Refreshes after the dialog because a dispatch can change the vehicle's status icon.
    TripDialogs::quickDispatch(session_, v.key.toLongLong(), v.plate, this);
    CreateView();
  });
}

void TfrmCardStatus::N2Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020401"), &v)) return;
    // Like N1Click, refreshes afterwards because a repair can change the status.
    TripDialogs::quickRepair(session_, v.key.toLongLong(), v.plate, this);
    CreateView();
  });
}

void TfrmCardStatus::N3Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020104"), &v)) return;
    // Refreshes afterwards because returning the latest trip can change the status.
    TripDialogs::returnLatest(session_, v.key.toLongLong(), this);
    CreateView();
  });
}

void TfrmCardStatus::N4Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020404"), &v)) return;
    // Refreshes afterwards because picking up from repair can change the status.
    TripDialogs::pickupLatest(session_, v.key.toLongLong(), this);
    CreateView();
  });
}

void TfrmCardStatus::N6Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020201"), &v)) return;
    // Owned by a unique_ptr, so the quick form is freed when the command returns. No refresh
    // follows this one.
    std::unique_ptr<TfrmJYGLQuick> f(new TfrmJYGLQuick(session_, this));
    f->setVehicle(v.key, v.plate);
    Modal::exec(f.get());
  });
}

void TfrmCardStatus::N7Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("020301"), &v)) return;
    // Like N6Click, the quick fee form is freed on return and the icons are not refreshed.
    std::unique_ptr<TfrmGFGLQuick> f(new TfrmGFGLQuick(session_, this));
    f->setVehicle(v.key, v.plate);
    Modal::exec(f.get());
  });
}

void TfrmCardStatus::N10Click() {
  Guard::run(this, [this] {
    CardStatus::Vehicle v;
    if (!commandVehicle(QStringLiteral("0102"), &v)) return;
    // The archive opens as it opens by itself, not on this vehicle.
    std::unique_ptr<TfrmCar> f(new TfrmCar(session_, this));
    Modal::exec(f.get());
    // Refreshes after the archive closes, since vehicles may have been added, changed or removed
    // there.
    CreateView();
  });
}
