#pragma once
// The vehicle archive: the vehicle list with its locate box, the detail
// pages, the photographs and the record tabs (enabled by their authority
// codes), with the toolbar of the master-data forms. The key of the shown
// vehicle is CurCarID; it is also kept in the plate box's HelpKeyword.
#include <QString>
#include <memory>

#include "masterdata/archiveform.h"

namespace Ui {
class TfrmCar;
}

class TfrmCar : public TArchiveForm {
  Q_OBJECT
  Q_PROPERTY(QString CurCarID READ curCarID)

 public:
  explicit TfrmCar(Session& session, QWidget* parent = nullptr);
  ~TfrmCar() override;

  QString curCarID() const;
  // The shown vehicle's key ("-999" without one).
  QString shownKey() const;

 public slots:
  void FormShow() override;
  void ShowAllCar();
  // Loads the vehicle in CurCarID into the boxes.
  void ShowDetail() override;
  void ToolButton4Click();  // 添加
  void ToolButton5Click();  // 编辑
  void ToolButton6Click();  // 删除
  void ToolButton2Click();  // 保存
  void tabChange(int index);

 protected:
  void setBrowsing(bool browsing) override;
  void forgetCurrent() override;
  void setCurrentKey(const QString& key) override;

 private:
  void setBoxes(bool writable, bool empty);
  void enableTabs();

  std::unique_ptr<Ui::TfrmCar> ui;
};
