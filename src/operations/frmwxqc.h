#pragma once
// The pick-up dialog TfrmWXQC (" 车辆维修管理〖 取车 〗"): the pick-up part of
// one repair (date, category, items, materials, cost, remark) and its ledger
// row "F2". TfrmWXQC::open loads it for the three openers:
//
//   TfrmWXQC::open(session, repairKey, TfrmWXQC::Opener::Button, form);      // 取车: no category or cost loaded
//   TfrmWXQC::open(session, repairKey, TfrmWXQC::Opener::DoubleClick, form);
//   TfrmWXQC::openLatest(session, carId, board);                             // the status board
//
// The result is QDialog::Accepted after a save or a clear, -1 when nothing
// opened. The mode is the stored repair's whatever the opener: an open
// repair opens as a first pick-up (after "020404"), a picked-up one as a
// recorded pick-up (saved under "020405", cleared under "020406"). The
// board's opener tells "对不起，当前车牌号无对应的维修登记记录!" for a vehicle
// without an open repair ("打开维修表失败!" when it cannot be read).
#include <QDialog>
#include <QVariantMap>
#include <memory>

class Session;
namespace Ui {
class TfrmWXQC;
}

class TfrmWXQC : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString HelpKeyword READ helpKeyword)
 public:
  enum class Mode { FirstPickup, RecordedPickup };
  enum class Opener { Button, DoubleClick, Board };

  explicit TfrmWXQC(Session& session, QWidget* parent = nullptr);
  ~TfrmWXQC() override;

  // Loads a repair (a row of vWXB, column names in lower case) in a mode.
  void load(const QVariantMap& repair, Mode mode, Opener opener);
  Mode mode() const { return mode_; }
  QString helpKeyword() const { return QString::number(repairKey_); }

  static int open(Session& session, qint64 repairKey, Opener opener, QWidget* parent);
  static int openLatest(Session& session, qint64 carId, QWidget* parent);

 public slots:
  void RzBitBtn1Click();  // 取 车 / 保 存
  void RzBitBtn3Click();  // 删 除: clears the recorded pick-up
  void RzBitBtn2Click();  // 退 出

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmWXQC> ui;
  Mode mode_ = Mode::FirstPickup;
  qint64 repairKey_ = -1;
  qint64 carId_ = -1;
};
