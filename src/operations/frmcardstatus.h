#pragma once
// The vehicle status board: every vehicle as an icon of its status, one tab
// per status, the filter bar (brand, model, type by picked key; plate by
// typed text), a timer refresh at the connection file's period, and the
// right-click menu that starts the daily operations of one vehicle (quick
// dispatch, return, quick repair, pick-up, quick refuelling, quick fee, the
// vehicle archive). Not modal: the main window docks it into its client
// area. It writes nothing itself.
#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "database/rowreader.h"
#include "operations/cardstatusstore.h"

class Session;
class QListWidget;
class QMenu;
class QAction;
class QTimer;
namespace Ui {
class TfrmCardStatus;
}

class TfrmCardStatus : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString PopupCarID READ popupCarId)

 public:
  explicit TfrmCardStatus(Session& session, QWidget* parent = nullptr);
  ~TfrmCardStatus() override;

  QString popupCarId() const { return popupCarId_; }
  // The icon view of the active tab (nullptr before it was built).
  QListWidget* activeView() const;
  QMenu* popupMenu() const { return menu_; }
  QTimer* refreshTimer() const { return timer_; }
  // The menu's command items by name (N1 ... N10).
  QAction* command(const char* name) const;
  // The status images: "01" 0, "02" 1, "03" 2, "04" 3.
  const QList<QIcon>& images() const { return images_; }

 public slots:
  void FormShow();
  // Builds the active tab (the refresh).
  void CreateView();
  void Timer1Timer();
  void RzBitBtn1Click();  // 刷新
  void RzBitBtn2Click();  // 关闭
  // The right-click on an icon: the status looked up by plate, the menu's
  // items enabled by it, the menu popped up at the point + (5, 15).
  void ListItemPopup(const QString& plate, const QPoint& globalPos);
  void N1Click();   // 出车登记
  void N3Click();   // 收车登记
  void N2Click();   // 维修登记
  void N4Click();   // 维修取车
  void N6Click();   // 加油管理
  void N7Click();   // 规费管理
  void N10Click();  // 车辆档案

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidget* viewOf(int tab, bool create);
  // What a view's icons were made from, one per icon in its order: the
  // vehicle's key, its plate and status as the statement gave them (a
  // refresh tells an unchanged vehicle by comparing them as read), and its
  // picture. known: plate and status were read (else only the key is).
  struct Shown {
    qint64 key = 0;
    QByteArray plate;
    QByteArray status;
    int image = -1;
    bool known = false;
  };
  std::vector<Shown>& shownOf(int tab, QListWidget* view);
  void startTimer();
  // The command's right and the right-clicked vehicle; the vehicle or not.
  bool commandVehicle(const QString& code, CardStatus::Vehicle* vehicle);
  void filterPicked();

  Session& session_;
  std::unique_ptr<Ui::TfrmCardStatus> ui;
  QMenu* menu_;
  QTimer* timer_;
  QList<QIcon> images_;
  QString popupCarId_;
  std::vector<std::vector<Shown>> shownPerTab_;
  db::RowReader reader_;  // kept: the next refresh runs its statement again
  bool shown_ = false;
};
