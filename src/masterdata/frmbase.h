#pragma once
// The system dictionary TfrmBase: the tree of the thirteen categories on the
// left and, for the selected one, its page with the list and the boxes. Each
// category is a page of the record-form kit with its own Master::Spec
// (masterdata/dictionarystore.h).
//
// BaseKind: the node text the form opens on (empty: 民族信息); set by the
// picker's add shortcut before the form is shown, emptied when it closes.
#include <QString>
#include <memory>

#include "widgets/masterform.h"

class QTreeWidgetItem;
namespace Ui {
class TfrmBase;
}

class TfrmBase : public TMasterDataForm {
  Q_OBJECT
  Q_PROPERTY(QString BaseKind MEMBER baseKind_)

 public:
  explicit TfrmBase(Session& session, QWidget* parent = nullptr);
  ~TfrmBase() override;

  QString baseKind() const { return baseKind_; }
  // The node text of the selected category.
  QString currentCategory() const;

 public slots:
  void FormShow() override;
  // Selecting a tree node: its page, browsing, no filter, reload. While an
  // entry is added or edited the category stays (the tree is fixed then).
  void RzTreeView1Change(QTreeWidgetItem* node);
  // Selects the category with that node text (runs the change); false when
  // none has it, or while an entry is added or edited (it keeps its category).
  bool selectCategory(const QString& nodeText);

 protected:
  void done(int result) override;

 private:
  Page pageOf(int index) const;
  std::unique_ptr<Ui::TfrmBase> ui;
  QString baseKind_;
};
