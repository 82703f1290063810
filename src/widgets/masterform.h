#pragma once
// The base of every master-data record form (departments, staff, partner
// units, the dictionary's categories): a list grid, a detail panel and the
// toolbar add / edit / delete / save / cancel / query / refresh / close,
// with the browsing, adding and editing states, the reload and positioning,
// the row click, the code proposal, the save and delete steps with their
// messages, the filter dialog and the live pinyin initials.
//
// A form derives from TMasterDataForm, lays itself out from its .ui file
// (toolbar buttons ToolButton1..ToolButton10 by their names), describes its
// grid and boxes as a Page and its statements and messages as a Master::Spec
// (in its store), and calls setPage(). Everything else is here; see
// docs/record-forms.md.
#include <QDialog>
#include <QList>
#include <QString>
#include <exception>

#include "widgets/guarded.h"
#include "widgets/listmodel.h"
#include "widgets/masterstore.h"

class QComboBox;
class QLineEdit;
class QTableView;
class Session;

class TMasterDataForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode READ editMode)
  Q_PROPERTY(QString LocateCode READ locateCode)

 public:
  // A detail box beyond code, name and pinyin.
  struct Field {
    QString column;      // the column written (cDCode, cSex, cLB ...)
    QWidget* widget;     // QLineEdit, TReferenceEdit (key in HelpKeyword) or QComboBox
    // The list column shown in the box (a reference's name, a drop-down
    // list's text); empty: column itself.
    QString listColumn;
  };
  // One list with its detail boxes (a form has one; the dictionary one per category).
  struct Page {
    QTableView* grid = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* pinyin = nullptr;
    QList<Field> fields;
    QList<ListModel::Column> columns;
  };

  explicit TMasterDataForm(Session& session, QWidget* parent = nullptr);
  ~TMasterDataForm() override;

  // Makes the page and its store current: the grid shows the list model and
  // the boxes follow the commands. Call after setupUi; again for another page.
  void setPage(const Page& page, const Master::Spec& spec);
  const Page& page() const { return page_; }
  const Master::MasterStore& store() const { return store_; }
  ListModel* listModel() const { return model_; }

  Master::Mode mode() const { return mode_; }
  QString editMode() const { return Master::modeText(mode_); }
  QString locateCode() const { return locateCode_; }
  // The grid's current row (-1 when the list is empty).
  int currentRow() const;

 public slots:
  // Show: browsing, EditMode and LocateCode cleared, list reloaded.
  virtual void FormShow();
  // ShowDetail: boxes emptied and read-only, list statement with the filter,
  // positioning (LocateCode as a partial key, else the last row), row click.
  // False when the list cannot be opened.
  bool ShowDetail();
  // The detail boxes take the values of a list row (only while browsing).
  void rowClick(int row);
  void ToolButton4Click();   // 添加
  void ToolButton5Click();   // 编辑
  void ToolButton6Click();   // 删除
  void ToolButton2Click();   // 保存
  void ToolButton1Click();   // 放弃
  void ToolButton9Click();   // 查询
  void ToolButton10Click();  // 刷新
  void ToolButton8Click();   // 退出
  // The name box changed: the pinyin box follows while adding or editing.
  void nameChange();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc is ignored while adding or editing.
  void keyPressEvent(QKeyEvent* event) override;
  // Browsing (true) or adding/editing (false): toolbar and boxes.
  void setBrowsing(bool browse);
  // Runs a handler inside the catch-all that shows "其它错误!".
  template <typename F>
  void guarded(F&& f) {
    Guard::run(this, std::forward<F>(f));
  }

  Session& session_;

 private:
  void emptyBoxes(bool writable);
  Master::Record typedRecord() const;
  QList<QWidget*> detailWidgets() const;

  Page page_;
  Master::MasterStore store_;
  ListModel* model_;
  Master::Mode mode_ = Master::Mode::Browse;
  QVariantMap loaded_;  // the shown record's list row as loaded
  QString locateCode_;
  bool shown_ = false;
  bool toolbarConnected_ = false;
};
