#pragma once
// The quick fee form: one fee for one vehicle, without list, grid or toolbar.
// It shares the fee fields, checks and store with the fee form; the status
// board presets the vehicle (setVehicle) after testing "020301".
#include <QDialog>
#include <memory>

#include "core/dailystore.h"

class Session;
namespace Ui {
class TfrmGFGLQuick;
class TfrmGFGLPanel;
}  // namespace Ui

class TfrmGFGLQuick : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmGFGLQuick(Session& session, QWidget* parent = nullptr);
  ~TfrmGFGLQuick() override;
  // The vehicle the fee is for (tCar AutoID and plate).
  void setVehicle(const QString& carId, const QString& plate);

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
  std::unique_ptr<Ui::TfrmGFGLQuick> ui;
  std::unique_ptr<Ui::TfrmGFGLPanel> fields_;
  Daily::Store store_;
  bool shown_ = false;
};
