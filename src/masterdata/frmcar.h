#pragma once
// The vehicle archive: the vehicle list with its locate box, the detail
// pages, the photographs and the record tabs (enabled by their authority
// codes), with the toolbar of the master-data forms. The key of the shown
// vehicle is CurCarID; it is also kept in the plate box's HelpKeyword.
#include <QDialog>
#include <QString>
#include <memory>

class Session;
namespace Ui {
class TfrmCar;
}

class TfrmCar : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode READ editMode)
  Q_PROPERTY(QString CurCarID READ curCarID)

 public:
  explicit TfrmCar(Session& session, QWidget* parent = nullptr);
  ~TfrmCar() override;

  QString editMode() const { return editMode_; }
  QString curCarID() const;
  // The shown vehicle's key ("-999" without one).
  QString shownKey() const;

 public slots:
  void FormShow();
  void ShowAllCar();
  // Loads the vehicle in CurCarID into the boxes.
  void ShowDetail();
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton6Click();  // 删除
  void ToolButton2Click();  // 保存
  void ToolButton1Click();  // 放弃
  void ToolButton8Click();  // 退出
  void tabChange(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void setBoxes(bool writable, bool empty);
  void setBrowsing(bool browsing);
  void enableTabs();
  template <typename F>
  void guarded(F&& f);

  Session& session_;
  std::unique_ptr<Ui::TfrmCar> ui;
  QString editMode_;
  bool shown_ = false;
};
