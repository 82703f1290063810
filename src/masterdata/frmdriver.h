#pragma once
// The driver archive: the driver list with its locate box, the detail page
// with the master-data toolbar, the photographs, the licence reviews (tNSB)
// with their own toolbar and mode NSEditMode, and the violation tab. The
// shown driver's code is CurDriverCode.
//
// The workstation build lists drivers by code and saves a name that another
// driver has (setWorkstationRules, set from the Edition by default).
#include <QString>
#include <memory>

#include "masterdata/archiveform.h"

class ListModel;
namespace Ui {
class TfrmDriver;
}

class TfrmDriver : public TArchiveForm {
  Q_OBJECT
  Q_PROPERTY(QString NSEditMode READ nsEditMode)
  Q_PROPERTY(QString CurDriverCode READ curDriverCode)

 public:
  explicit TfrmDriver(Session& session, QWidget* parent = nullptr);
  ~TfrmDriver() override;

  QString nsEditMode() const { return nsEditMode_; }
  QString curDriverCode() const;
  // Workstation: drivers listed by code, no duplicate-name test.
  void setWorkstationRules(bool on);
  bool workstationRules() const { return workstation_; }
  ListModel* reviewModel() const { return reviews_; }
  // The current review's key (empty: none).
  QString reviewKey() const;

 public slots:
  void FormShow() override;
  void ShowDetail() override;
  // The reviews of the shown driver; the first is shown, or the one of key
  // `keep` while it is there.
  void ShowNS(const QString& keep = QString());
  void ToolButton4Click();   // 添加
  void ToolButton5Click();   // 编辑
  void ToolButton6Click();   // 删除
  void ToolButton2Click();   // 保存
  void ToolButton12Click();  // review 添加
  void ToolButton13Click();  // review 编辑
  void ToolButton14Click();  // review 删除
  void ToolButton16Click();  // review 保存
  void ToolButton17Click();  // review 放弃
  void reviewClick(int row);
  void tabChange(int index);
  void nameChange();

 protected:
  void setBrowsing(bool browsing) override;
  void forgetCurrent() override;
  void setCurrentKey(const QString& key) override;
  // The driver or one of its reviews is being added or edited.
  bool isEditing() const override { return !editMode_.isEmpty() || !nsEditMode_.isEmpty(); }

 private:
  void setBoxes(bool writable, bool empty);
  void setReviewBrowsing(bool browsing);
  void enableTabs();
  void selectTab(int index);
  QString shownCode() const;

  std::unique_ptr<Ui::TfrmDriver> ui;
  ListModel* reviews_;
  QString nsEditMode_;
  // The shown review's written columns as loaded (a change is saved only onto them).
  QVariantMap reviewLoaded_;
  bool workstation_ = false;
};
