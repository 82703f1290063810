#pragma once
// Repair records: the repair form TfrmWXDJ (a configuration of
// TDailyRecordForm on tWXB / vWXB) and the quick repair dialog TfrmWXDJQuick
// that the status board opens for one vehicle. Adding a repair claims the
// vehicle ("03") in the record's transaction; the pick-up (TfrmWXQC) writes
// the cost and its ledger row.
//
// The status board:
//   TfrmWXDJQuick f(session, board);
//   f.setVehicle(carId, plate);     // after testing "020401"
//   Modal::exec(&f);                // Accepted: the repair was saved
// (or TripDialogs::quickRepair, operations/tripdialogs.h).
#include <QDialog>
#include <memory>

#include "widgets/dailyform.h"

namespace Ui {
class TfrmWXDJPanel;
class TfrmQuickFrame;
}  // namespace Ui

namespace RepairFields {
// Pickers and look-ups of the repair fields (the plate's picker leaves out
// vehicles out or in repair).
void setUp(Ui::TfrmWXDJPanel& ui);
// The fields in the order of the insert statement (after iCarID, dtSXDate).
QList<TDailyRecordForm::Field> fields(Ui::TfrmWXDJPanel& ui);
// "车牌号不能为空!", "送修日期不能为空!", "修理厂不能为空!", "预计取车日期不能小于送修日期!".
QString checks(Ui::TfrmWXDJPanel& ui);
}  // namespace RepairFields

class TfrmWXDJ : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmWXDJ(Session& session, QWidget* parent = nullptr);
  ~TfrmWXDJ() override;

 public slots:
  void ToolButton9Click();  // 取车
  void rzdbgrdJYBDblClick();

 protected:
  QString checks() override;
  void showDefaults() override;
  void addDefaults() override;
  void setOwnEditing(bool editing) override;
  void loadOwn(int row) override;
  QString vehicleRefusal(const QVariantMap& values) override;

 private:
  std::unique_ptr<Ui::TfrmWXDJPanel> ui;
  bool loadedPicked_ = false;
};

class TfrmWXDJQuick : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmWXDJQuick(Session& session, QWidget* parent = nullptr);
  ~TfrmWXDJQuick() override;
  void setVehicle(qint64 carId, const QString& plate);
  qint64 savedKey() const { return savedKey_; }

 public slots:
  void FormShow();
  void RzBitBtn1Click();  // 确 定
  void RzBitBtn2Click();  // 取 消

 protected:
  void showEvent(QShowEvent* event) override;
  // The form always adds: Esc never closes it and drops what was typed
  // (取消 and the close box do).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmQuickFrame> frame_;
  std::unique_ptr<Ui::TfrmWXDJPanel> ui;
  qint64 savedKey_ = -1;
  bool shown_ = false;
};
