#pragma once
// The dictionary filter dialog: restricts the list of the dictionary,
// department, staff and partner-unit forms by a code range, a part of the
// name and a part of the pinyin initials.
//
// Protocol (the 查询 command of those forms):
//   1. set BaseFilterKind (the dictionary form: the trimmed caption of its
//      active tab; the others "部门信息", "职员信息", "往来单位");
//   2. show TfrmBaseFilter modally through Modal::exec (ShowBaseFilter does
//      1 to 3 in one call), then free it;
//   3. reload the list with the kind's condition (BaseFilterOf(kind)):
//        const auto c = BaseFilterOf(kind);
//        db::run(q, "SELECT ... WHERE 1=1" + c.where + " ORDER BY ...", ownBinds + c.binds);
//      The 刷新 command empties it (ClearBaseFilter(kind)).
// BaseFilterWhere and BaseFilterBinds hold the result of the dialog shown
// last; lists read only the condition of their own kind.
// BaseFilterWhere holds '?' placeholders only, never typed text; see
// shell/filterstore.h for the exact form of the condition.
#include <QDialog>
#include <QString>
#include <QVariantList>

#include "core/filterstore.h"

class QKeyEvent;
namespace Ui {
class TfrmBaseFilter;
}

// The kind of list being filtered; set by the caller before the dialog shows.
extern QString BaseFilterKind;
// The condition built by 确定: empty (no filter) or parts each beginning
// with " AND ", with '?' where BaseFilterBinds' values go, in order.
// Emptied (with the binds) whenever the dialog is shown.
extern QVariantList BaseFilterBinds;
extern QString BaseFilterWhere;
// Empties BaseFilterWhere and BaseFilterBinds.
void ClearBaseFilter();

// The condition in force for each kind of list, kept while the program runs
// (a form closed and opened again finds its filter), and never shared with a
// list of another kind: ShowBaseFilter stores the dialog's result under its
// kind (an empty condition when the dialog was cancelled). The caller's 刷新
// empties its own kind with ClearBaseFilter(kind).
BaseFilter::Condition BaseFilterOf(const QString& kind);
void SetBaseFilter(const QString& kind, const BaseFilter::Condition& condition);
void ClearBaseFilter(const QString& kind);

class TfrmBaseFilter : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBaseFilter(QWidget* parent = nullptr);
  ~TfrmBaseFilter() override;

 public slots:
  void FormShow();
  void RzBitBtn1Click();
  void RzBitBtn2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Enter in the first three fields moves on to the next field.
  bool rzedtCodeStartKeyPress(QKeyEvent* key);
  bool rzedtCodeEndKeyPress(QKeyEvent* key);
  bool rzedtNameKeyPress(QKeyEvent* key);
  bool moveOnEnter(QKeyEvent* key);

  Ui::TfrmBaseFilter* ui;
};

// The dialog while it exists (the last one created).
extern TfrmBaseFilter* frmBaseFilter;

// Sets BaseFilterKind, shows the dialog modally, frees it and keeps its
// condition as the kind's. True when it was closed with 确定 (the condition
// may still be empty).
bool ShowBaseFilter(QWidget* owner, const QString& kind);
