#pragma once
// The quick refuelling form: one refuelling of one vehicle, always adding,
// without list, grid, fuel card, month lock or printing. It writes the same
// tJYB record and "F1" ledger row as the refuelling form through the same
// store (no card: Cardid 0, CardYe the negative amount) and closes after a
// save. The status board presets the vehicle (setVehicle) after testing
// "020201"; the form tests no code itself.
#include <QDialog>
#include <memory>

#include "core/dailystore.h"

class RefuelFields;
class Session;
namespace Ui {
class TfrmJYGLQuick;
}

class TfrmJYGLQuick : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmJYGLQuick(Session& session, QWidget* parent = nullptr);
  ~TfrmJYGLQuick() override;
  // The vehicle refuelled (tCar AutoID and plate).
  void setVehicle(const QString& carId, const QString& plate);
  RefuelFields& fields() const { return *fields_; }

 public slots:
  void FormShow();
  void RzBitBtn1Click();  // 确定: save and close
  void RzBitBtn2Click();  // 取消

 protected:
  void showEvent(QShowEvent* event) override;
  // The form always adds: Esc never closes it and drops what was typed
  // (取消 and the close box do).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmJYGLQuick> ui;
  RefuelFields* fields_;
  Daily::Store store_;
  bool shown_ = false;
};
