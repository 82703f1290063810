#pragma once
// The return dialog TfrmCLSC (" 车辆收车管理"): the return part of one trip
// (return date and time, odometer, parking place, remark). It never picks its
// trip itself: TfrmCLSC::open loads it for the three openers.
//
//   TfrmCLSC::open(session, tripKey, TfrmCLSC::Opener::Button, form);      // 收车: return date now
//   TfrmCLSC::open(session, tripKey, TfrmCLSC::Opener::DoubleClick, form); // return date empty
//   TfrmCLSC::openLatest(session, carId, board);                           // the status board
//
// The result is QDialog::Accepted after a save or a clear (the opener
// reloads), Rejected after 退出, -1 when nothing opened. The mode is the
// stored trip's whatever the opener: an open trip opens as a first return
// (after "020104"), a returned one as a recorded return (saved under
// "020105", cleared under "020106").
#include <QDialog>
#include <QVariantMap>
#include <memory>

class Session;
namespace Ui {
class TfrmCLSC;
}

class TfrmCLSC : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString HelpKeyword READ helpKeyword)
 public:
  enum class Mode { FirstReturn, RecordedReturn };
  enum class Opener { Button, DoubleClick, Board };

  explicit TfrmCLSC(Session& session, QWidget* parent = nullptr);
  ~TfrmCLSC() override;

  // Fills the reason list (dictionary "17"); false after "打开车辆表失败!".
  bool fillReasons();
  // Loads a trip (a row of vCSCB, column names in lower case) in a mode.
  void load(const QVariantMap& trip, Mode mode, Opener opener);
  Mode mode() const { return mode_; }
  QString helpKeyword() const { return QString::number(tripKey_); }

  // The loader of every opener: reads the trip now, fills the list, loads
  // it in the mode its stored return gives and shows the dialog modally. -1
  // when the trip cannot be read or "020104" is refused.
  static int open(Session& session, qint64 tripKey, Opener opener, QWidget* parent);
  // The status board: the vehicle's latest open trip; -1 when it has none
  // ("对不起，当前车牌号无对应的出车记录!") or it cannot be read ("打开出车表失败!").
  static int openLatest(Session& session, qint64 carId, QWidget* parent);

 public slots:
  void FormShow();
  void RzBitBtn1Click();  // 收 车 / 保 存
  void RzBitBtn3Click();  // 删 除: clears the recorded return
  void RzBitBtn2Click();  // 退 出
  void rznedtSCLCExit();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmCLSC> ui;
  Mode mode_ = Mode::FirstReturn;
  qint64 tripKey_ = -1;
  qint64 carId_ = -1;
  bool shown_ = false;
};
