/*
 * Drives a form's widgets as a user would, finding each child by object name with findChild.
 * click, type and choose act on buttons, line edits and combos. box and writable read them back,
 * giving placeholder texts such as "<no box>" so that a comparison shows what was missing.
 * answerFilter installs a one-shot Modal hook that fills and closes the next dialog opened;
 * resetModal clears a hook that was never used.
 */
#include "recordforms.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "widgets/masterform.h"
#include "widgets/modal.h"

namespace RecordForms {

bool click(QWidget* form, const char* button) {
  auto* b = form->findChild<QAbstractButton*>(QLatin1String(button));
  if (!b) {
    qWarning("no button %s", button);
    return false;
  }
  // A disabled button is not clicked and reports false without a warning, unlike a missing one.
  if (!b->isEnabled()) return false;
  b->click();
  return true;
}

QStringList column(const TMasterDataForm* form, int c) {
  QStringList out;
  const ListModel* m = form->listModel();
  // Walks the form's list model row by row, trimming each cell's text.
  for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, c)).toString().trimmed();
  return out;
}

QString currentText(const TMasterDataForm* form, const QString& field) {
  const int row = form->currentRow();
  // With no current row, a placeholder stands in for the text, so a comparison fails visibly
  // rather than reading row -1.
  return row < 0 ? QStringLiteral("<no row>") : form->listModel()->text(row, field);
}

QString box(const QWidget* form, const char* name) {
  // Combos are looked up first, so a name that matches both kinds reads the combo.
  if (auto* combo = form->findChild<QComboBox*>(QLatin1String(name))) return combo->currentText();
  if (auto* edit = form->findChild<QLineEdit*>(QLatin1String(name))) return edit->text();
  qWarning("no box %s", name);
  return QStringLiteral("<no box>");
}

void type(QWidget* form, const char* name, const QString& text) {
  auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
  if (!edit) {
    qWarning("no box %s", name);
    return;
  }
  // Clearing with selectAll and del rather than setText goes through the edit's user-editing path,
  // like the insert after it.
  edit->selectAll();
  edit->del();
  edit->insert(text);  // emits textEdited and textChanged as typing does
}

void choose(QWidget* form, const char* name, const QString& itemText) {
  auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
  if (!combo) {
    qWarning("no combo %s", name);
    return;
  }
  // An empty text selects no item. A text not in the list also gives -1 from findText, so it
  // deselects as well.
  combo->setCurrentIndex(itemText.isEmpty() ? -1 : combo->findText(itemText));
}

bool writable(const QWidget* form, const char* name) {
  if (auto* combo = form->findChild<QComboBox*>(QLatin1String(name))) return combo->isEnabled();
  // A line edit must be enabled and not read-only. A name that matches neither kind counts as not
  // writable.
  if (auto* edit = form->findChild<QLineEdit*>(QLatin1String(name))) return edit->isEnabled() && !edit->isReadOnly();
  return false;
}

void answerFilter(const Filter& f, bool accept) {
  // The filter and flag are captured by value into the hook.
  Modal::setHook([f0 = f, accept0 = accept](QDialog* d) {
    // Resetting the hook destroys this function: copy what it needs first.
    const Filter f = f0;
    const bool accept = accept0;
    // Clearing the hook before filling the dialog makes the answer apply to this one dialog only.
    Modal::setHook({});
    d->show();
    auto set = [d](const char* n, const QString& t) {
      if (auto* e = d->findChild<QLineEdit*>(QLatin1String(n))) e->setText(t);
    };
    set("rzedtCodeStart", f.codeStart);
    set("rzedtCodeEnd", f.codeEnd);
    set("rzedtName", f.name);
    set("rzedtPYCode", f.pinyin);
    // RzBitBtn1 gives 确定 and RzBitBtn2 gives 取消. The dialog's result after the click becomes the
    // answer to the modal call.
    d->findChild<QPushButton*>(QLatin1String(accept ? "RzBitBtn1" : "RzBitBtn2"))->click();
    const int r = d->result();
    d->hide();
    return r;
  });
}

void resetModal() { Modal::setHook({}); }

}  // namespace RecordForms
