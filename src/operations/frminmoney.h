#pragma once
// The income form: the vehicle list on the left, the grid of the chosen
// vehicle's income records in key order, the boxes of the shown record and
// the toolbar. References are set only through the pickers and the list;
// every command is one statement (operations/incomestore.h). The form keeps
// its mode in EditMode and ends with the result "no" (QDialog::Rejected
// stands for it) from 退出 and the close box.
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <memory>

class ListModel;
class Session;
namespace Ui {
class TFrmInMoney;
}

class TFrmInMoney : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode MEMBER EditMode)

 public:
  explicit TFrmInMoney(Session& session, QWidget* parent = nullptr);
  ~TFrmInMoney() override;

  // Every reference box emptied with its key, numbers "0", dates today (the
  // remark is kept).
  void iniform();
  void ReadTrue();   // read-only, dates disabled
  void ReadFalse();  // writable, dates enabled
  void loadData();   // the vehicle list
  // Reloads the grid for a vehicle (empty: every vehicle); keepRow keeps the
  // row position, otherwise the first row is current. Shows the current row.
  void ShowData(bool keepRow, const QString& carKey);
  // The key of the shown record (-1: none).
  qint64 shownKey() const { return shownKey_; }
  ListModel* gridModel() const { return model_; }
  int currentRow() const;

  QString EditMode;

 public slots:
  void FormShow();
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton6Click();  // 删除
  void ToolButton2Click();  // 保存
  void ToolButton1Click();  // 放弃
  void ToolButton8Click();  // 退出
  void ToolButton9Click() {}   // 查询 (hidden, does nothing)
  void ToolButton10Click() {}  // 全部 (hidden, does nothing)
  void gridClick(int row);
  void vehicleChosen(const QString& key);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showRow(int row);
  void setBrowsing(bool browsing);

  Session& session_;
  std::unique_ptr<Ui::TFrmInMoney> ui;
  ListModel* model_;
  qint64 shownKey_ = -1;
  QVariantMap loaded_;  // the shown record's grid row as loaded
  bool shown_ = false;
};
