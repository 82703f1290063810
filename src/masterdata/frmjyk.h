#pragma once
// The fuel-card form: the card list on the left, the grid of every card with
// its balance, the boxes of the shown card and the toolbar. Cards are
// created and changed through prCardAddCha and deleted directly; the form
// keeps its mode in EditMode and ends with the result "no" (QDialog::Rejected
// stands for it) from 退出 and the close box.
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <memory>

class ListModel;
class Session;
namespace Ui {
class TFrmJYK;
}

class TFrmJYK : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode MEMBER EditMode)

 public:
  explicit TFrmJYK(Session& session, QWidget* parent = nullptr);
  ~TFrmJYK() override;

  // The main window's preparation: Enable_false(); loadCard(); ShowData("").
  void Enable_false();
  void Enable_true();
  void loadCard();
  // Reloads the grid; with a number, moves to that card (exactly, else the
  // first whose number begins with it) and shows it; with a key, to the card
  // of that key; otherwise the first card. No card: the boxes are emptied.
  void ShowData(const QString& card, const QString& key = {});
  // The key of the card shown in the boxes (empty: none).
  QString shownKey() const { return shownKey_; }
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
  // Esc is ignored while adding or editing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showRow(int row);
  void clearShown();
  int rowOfKey(const QString& key) const;
  int rowOfNumber(const QString& number) const;
  void setBrowsing(bool browsing);

  Session& session_;
  std::unique_ptr<Ui::TFrmJYK> ui;
  ListModel* model_;
  QString shownKey_;
  QString loadedBalance_;  // the shown card's balance as loaded
  QVariantMap loaded_;     // the shown card's grid row as loaded
};
