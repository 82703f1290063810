#pragma once
// Dispatch records: the dispatch form TfrmCCDJ (a configuration of
// TDailyRecordForm on tCSCB / vCSCB) and the quick dispatch dialog
// TfrmCCDJQuick that the status board opens for one vehicle. Both share the
// dispatch fields (DispatchFields): the pickers, the plate look-up with the
// status guard and the odometer proposal, the dispatch reason found or
// created on leaving its field, the save checks; the vehicle-use sheet is
// printed by UseSheet::print with the saved trip's key.
//
// The status board:
//   TfrmCCDJQuick f(session, board);
//   f.setVehicle(carId, plate);     // after testing "020101"
//   Modal::exec(&f);                // Accepted: the trip was saved
// (or TripDialogs::quickDispatch, operations/tripdialogs.h).
#include <QDialog>
#include <memory>

#include "widgets/dailyform.h"

namespace Ui {
class TfrmCCDJPanel;
class TfrmQuickFrame;
}  // namespace Ui

// The fields shared by the two forms, on a panel set up from frmccdjpanel.ui.
class DispatchFields : public QObject {
  Q_OBJECT
 public:
  DispatchFields(Session& session, Ui::TfrmCCDJPanel& ui, QWidget* form);
  // The fields in the order of the insert statement (after iCarID, dtCCDate).
  QList<TDailyRecordForm::Field> fields() const;
  // The save checks: "车牌号不能为空!", "出车日期不能为空!", "驾驶员不能为空!".
  QString checks() const;
  // The plate left (or preset): adding applies the status guard; the
  // initial reading is kept and, adding, the departure odometer proposed.
  void plateLeft(bool adding);
  // FuCCYY: resolves the typed reason (found, or created at once); true when
  // the trip may be saved with it. The field's key follows.
  bool FuCCYY();
  // The departure date-time and expected return of the boxes into the record.
  void complete(Daily::Record& r) const;
  // The departure reading check of a new trip, read now.
  QString odometerRefusal() const;
  double InitMileage = 0;

 private:
  void depPick();
  void ycrPick();
  Session& session_;
  Ui::TfrmCCDJPanel& ui_;
  QWidget* form_;
};

class TfrmCCDJ : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmCCDJ(Session& session, QWidget* parent = nullptr);
  ~TfrmCCDJ() override;
  DispatchFields* dispatchFields() const { return fields_.get(); }

 public slots:
  void ToolButton9Click();     // 收车
  void ToolButton13Click();    // 打印
  void rzdbgrdJYBDblClick();
  void rzbedtCodeExit();       // the plate left
  void rzbedtCCYYExit();       // the reason left
  // Prints the current row's vehicle-use sheet.
  void printCCDJ();

 protected:
  QString checks() override;
  void showDefaults() override;
  void addDefaults() override;
  void setOwnEditing(bool editing) override;
  void loadOwn(int row) override;
  QString vehicleRefusal(const QVariantMap& values) override;
  bool confirmSave() override;
  void completeRecord(Daily::Record& r) override;
  void afterSave(qint64 key) override;

 private:
  std::unique_ptr<Ui::TfrmCCDJPanel> ui;
  std::unique_ptr<DispatchFields> fields_;
  bool loadedReturned_ = false;
};

class TfrmCCDJQuick : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCCDJQuick(Session& session, QWidget* parent = nullptr);
  ~TfrmCCDJQuick() override;
  // The vehicle of the trip (tCar AutoID and plate), set before showing.
  void setVehicle(qint64 carId, const QString& plate);
  DispatchFields* dispatchFields() const { return fields_.get(); }
  // The key of the trip saved (-1 before).
  qint64 savedKey() const { return savedKey_; }

 public slots:
  void FormShow();
  void FormActivate();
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
  std::unique_ptr<Ui::TfrmCCDJPanel> ui;
  std::unique_ptr<DispatchFields> fields_;
  qint64 savedKey_ = -1;
  bool shown_ = false;
};
