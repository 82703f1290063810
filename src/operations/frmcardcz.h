#pragma once
// The fuel-card top-up form: the card list on the left, the grid of top-ups
// (one card's or all), the boxes of the shown top-up and the toolbar. Top-ups
// are written only through prCardCZAddCha and prCarCZDel (operations/
// topupstore.h), which keep the card's balance. A top-up dated outside the
// current month keeps its amount read-only and cannot be deleted. The form
// keeps its mode in EditMode and ends with the result "no" (QDialog::Rejected
// stands for it) from 退出 and the close box.
#include <QDialog>
#include <QString>
#include <memory>

class ListModel;
class Session;
namespace Ui {
class TFrmCardCZ;
}

class TFrmCardCZ : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode MEMBER EditMode)

 public:
  explicit TFrmCardCZ(Session& session, QWidget* parent = nullptr);
  ~TFrmCardCZ() override;

  // The main window's preparation: Enable_false(); loadCard(); ShowData("", "").
  void Enable_false();
  void Enable_true();
  void loadCard();
  // Reloads the grid with the top-ups of a card (empty: every card) and moves
  // to the top-up of key topUpKey (exactly), else to the first; shows it.
  void ShowData(const QString& cardKey, const QString& topUpKey);
  // The current-month test of the date text (1, -1, -2); the amount box is
  // read-only outside the month, writable inside, untouched for -2.
  int ChangeMoney(const QString& dateText);
  // The key of the card with this number; 0 for none.
  qint64 BackCardID(const QString& number) const;

  QString cardKey() const { return cardKey_; }
  ListModel* gridModel() const { return model_; }
  int currentRow() const;

  QString EditMode;

 public slots:
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton6Click();  // 删除
  void ToolButton2Click();  // 保存
  void ToolButton1Click();  // 放弃
  void ToolButton8Click();  // 退出
  // A click on a grid cell.
  void gridClick(int row);
  // A card chosen in the list (click or locate).
  void cardChosen(const QString& key);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showRow(int row);
  int rowOfKey(const QString& key) const;
  void setBrowsing(bool browsing);

  Session& session_;
  std::unique_ptr<Ui::TFrmCardCZ> ui;
  ListModel* model_;
  QString cardKey_;  // the current card's key, kept beside lcard
};
