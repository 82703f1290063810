#pragma once
// The expiry reminder: five tabs (licence reviews, maintenance, inspections,
// periodic fees, insurance), each with its look-ahead in days and a grid of
// what falls due (operations/reminderstore.h). Semi-transparent and modal;
// the main window opens it with a single-line border, or borderless after
// the login, when only the tabs' close button closes it. Read only.
#include <QDialog>
#include <QString>
#include <memory>

#include "operations/reminderstore.h"

class Session;
class ListModel;
class QTableView;
class TSpinEdit;
namespace Ui {
class TfrmMRTX;
}

class TfrmMRTX : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString RemindDays READ remindDays)

 public:
  explicit TfrmMRTX(Session& session, QWidget* parent = nullptr);
  ~TfrmMRTX() override;

  QString remindDays() const { return remindDays_; }
  // The tab's grid and its days box.
  QTableView* grid(Reminder::Tab tab) const;
  TSpinEdit* daysBox(Reminder::Tab tab) const;
  ListModel* model(Reminder::Tab tab) const;

 public slots:
  void FormShow();
  // Loads the active tab (show, tab change, a days box changed, mode click).
  void LoadActiveTab();
  // A click on the mode list or its label "显示方式：".
  void rzcmbXSFSClick();
  // The tabs' close button.
  void RzPageControl1Close();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page;
  const Page* activePage() const;
  void load(const Page& page);

  Session& session_;
  std::unique_ptr<Ui::TfrmMRTX> ui;
  QList<Page*> pages_;
  QString remindDays_;
  bool shown_ = false;
  bool filling_ = false;
};
