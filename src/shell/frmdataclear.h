#pragma once
// The data clearing form: initialises groups of tables, or deletes the
// business records before a date, or clears archive tables, through the
// routine prDataClear in one transaction, after two confirmations.
#include <QDialog>
#include <memory>

class Session;

namespace Ui {
class TFrmDataClear;
}

class TFrmDataClear : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmDataClear(Session& session, QWidget* parent = nullptr);
  ~TFrmDataClear() override;

  // The parameters 执行 would pass (after its checks), for tests and logs.
  struct Call {
    int op = -1;
    int table = -1;
    QString dt;
  };
  const Call& lastCall() const { return last_; }

 public slots:
  void FormShow();
  void spb2Click();  // 执行
  void optionChanged();
  void kindChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;

 private:
  void showGroupHint(QObject* box);
  Session& session_;
  std::unique_ptr<Ui::TFrmDataClear> ui;
  Call last_;
};
