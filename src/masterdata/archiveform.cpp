/*
 * Holds what the vehicle and driver archive dialogs share. TArchiveForm runs FormShow once on the
 * first show, forgets the current record on close, filters Esc and Enter, and returns to browsing
 * for 放弃. The ArchiveForm helpers set up reference boxes, toggle detail boxes, check and carry out
 * a deletion, and refill the list. Subclasses supply the pure virtual hooks these call:
 * setBrowsing, ShowDetail, setCurrentKey and forgetCurrent.
 */
#include "masterdata/archiveform.h"

#include <algorithm>

#include "widgets/guarded.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <exception>

#include "core/session.h"
#include "database/loadedrow.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/referencelookup.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/vehiclelistpanel.h"

TArchiveForm::TArchiveForm(Session& session, QWidget* parent) : QDialog(parent), session_(session) {}

void TArchiveForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent fires again after each hide and show, and the flag keeps FormShow to the first.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TArchiveForm::closeEvent(QCloseEvent* event) {
  // Runs before the base class closes, while the subclass still holds its current key.
  forgetCurrent();
  QDialog::closeEvent(event);
}

void TArchiveForm::keyPressEvent(QKeyEvent* event) {
  if (escapeIgnored(event, isEditing())) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

void TArchiveForm::ToolButton1Click() {
  ArchiveForm::guarded(this, [this] {
    // Abandons the edit: the mode is cleared first, so ShowDetail reloads the stored record over
    // the typed values.
    setBrowsing(true);
    editMode_.clear();
    ShowDetail();
  });
}

void TArchiveForm::ToolButton8Click() { close(); }

bool TArchiveForm::reloadWhenStale(bool stale, VehicleListPanel* list, const QString& key) {
  if (!stale) return false;
  setBrowsing(true);
  editMode_.clear();
  // The row before refilling, so that a record that has vanished can be replaced by whatever now
  // sits at that row.
  const int was = list->model()->rowOfKey(key.trimmed());
  ArchiveForm::refill(list);
  // The record is still listed, or the list is empty; in the empty case the kNone key makes
  // ShowDetail show no record.
  if (list->model()->rowOfKey(key.trimmed()) >= 0 || list->count() == 0) {
    if (list->count() == 0) setCurrentKey(QString::fromLatin1(ArchiveForm::kNone));
    ShowDetail();
    return true;
  }
  // Gone: the record that took its place (or the last one) is shown.
  list->clickRow(std::clamp(was, 0, list->count() - 1));
  return true;
}

namespace ArchiveForm {

QString trimmedText(const QVariantMap& row, const char* column) {
  return row.value(QString::fromLatin1(column).toLower()).toString().trimmed();
}

QString referenceCode(TReferenceEdit* box) {
  // An erased box can still carry the code of its last pick. Dropping it makes an empty box read
  // as no code.
  if (box->text().trimmed().isEmpty()) box->setHelpKeyword(QString());
  return box->helpKeyword().trimmed();
}

void setDictionaryBox(Session& session, TReferenceEdit* box, const QString& kind, const QString& category,
                      const QString& codeCaption, const QString& nameCaption, const QString& notFound) {
  box->setSession(&session);
  // The extra clause limits the picker's rows to this category of tBase.
  box->setPicker({kind, QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"), codeCaption,
                  nameCaption, QStringLiteral(" AND cCCode='") + category + QLatin1Char('\'')});
  box->setLookup(ReferenceLookup::dictionary(category), notFound);
}

void setLineBoxes(const QList<QLineEdit*>& boxes, bool writable, bool empty) {
  for (QLineEdit* e : boxes) {
    if (empty) e->clear();
    e->setReadOnly(!writable);
    if (auto* r = qobject_cast<TReferenceEdit*>(e)) {
      if (empty) r->clearReference();
      r->setEditing(writable);
    }
  }
}

void selectTabQuietly(QTabWidget* pages, int index) {
  // Signals are blocked so the page change runs no handler. They are unblocked at once so later
  // user clicks still reach it.
  pages->blockSignals(true);
  pages->setCurrentIndex(index);
  pages->blockSignals(false);
}

void guarded(QWidget* form, const std::function<void()>& handler) { Guard::run(form, handler); }

bool hasShownRecord(QWidget* form, const VehicleListPanel* panel, const QString& key, const QString& refusal) {
  // A selected row alone is not enough: the key must be real and not kNone.
  if (panel->hasSelection() && !key.isEmpty() && key != QLatin1String(kNone)) return true;
  Dlg::info(refusal, form);
  return false;
}

bool deleteShown(Session& session, QWidget* form, const VehicleListPanel* panel, const QString& key,
                 const Deletion& deletion) {
  if (!HasRight(session, deletion.rightCode, true, form)) return false;
  if (!hasShownRecord(form, panel, key, QStringLiteral("当前无数据,不能删除!"))) return false;
  // The use test runs before the question. remove() repeats it inside its transaction, because the
  // record may come into use meanwhile.
  const QString answer = deletion.checkInUse(key);
  if (answer != QStringLiteral("正常")) {
    Dlg::info(answer, form);
    return false;
  }
  // The question names the record it deletes.
  QString question = QStringLiteral("请确认是否删除当前") + deletion.noun;
  // The record's name goes on its own line under the question and is left out when blank.
  if (!deletion.named.trimmed().isEmpty()) question += QLatin1Char('\n') + deletion.named.trimmed();
  if (!Dlg::confirm(question, form)) return false;
  // Used meanwhile by another workstation, or deleted: refused with its answer.
  if (const QString refused = deletion.remove(key, QStringLiteral("删除%1失败!").arg(deletion.noun));
      !refused.isEmpty()) {
    Dlg::info(refused, form);
    return false;
  }
  Dlg::info(QStringLiteral("删除%1成功!").arg(deletion.noun), form);
  return true;
}

void refill(VehicleListPanel* panel) {
  panel->locateBox()->clear();
  panel->fill();
}

}  // namespace ArchiveForm
