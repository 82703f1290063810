/*
 * A record dialog that ties one Page of widgets (a list grid plus code, name, pinyin and extra
 * detail boxes) to a MasterStore built from a Master::Spec. setPage wires the grid, the key
 * filters and the toolbar, and FormShow and ShowDetail reload the list and choose its current row.
 * While browsing, rowClick copies that row into the boxes. The add and edit handlers switch mode_
 * and make the boxes writable. Save, cancel, delete, query and refresh hand their work to the
 * store, return to browsing and reload, with locateCode_ choosing the row to show; mode_,
 * locateCode_ and loaded_ are the state these handlers share.
 */
#include "widgets/masterform.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <exception>

#include "core/session.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "platform/pinyin.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/frmfilter.h"
#include "widgets/listbinding.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {
}

TMasterDataForm::TMasterDataForm(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), model_(new ListModel(this)) {
  // A single, fixed border with the close and minimise boxes.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
}

TMasterDataForm::~TMasterDataForm() = default;

void TMasterDataForm::setPage(const Page& page, const Master::Spec& spec) {
  // Only a previous grid that is being replaced drops the shared model; a grid kept for the new
  // page is simply given the model again below.
  if (page_.grid && page_.grid != page.grid) page_.grid->setModel(nullptr);
  // Drops the previous name box's links to this form so nameChange is not connected twice, nor
  // left on a box the new page no longer uses.
  if (page_.name) disconnect(page_.name, nullptr, this, nullptr);
  page_ = page;
  // The store is rebuilt from the spec and the model cleared, so no rows or columns of a previous
  // page survive.
  store_ = Master::MasterStore(spec);
  model_->clear();
  model_->setColumns(page.columns);
  if (QTableView* g = page_.grid) {
    g->setModel(model_);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows of one height and no row numbers: a list of any length lays out at once.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionsMovable(false);
    // The detail shows the grid's current row however it became current (a
    // click, the keys, the form's positioning), so that the commands act on
    // the row under the cursor.
    // While adding or editing the current row stays on the record being edited.
    ListBinding::bind(g, [this](int row) { rowClick(row); }, ListBinding::Role::Record,
                      [this] { return mode_ != Master::Mode::Browse; });
  }
  RecordGrid::letTabLeave(this);
  if (page_.name) connect(page_.name, &QLineEdit::textChanged, this, &TMasterDataForm::nameChange);
  for (QWidget* w : detailWidgets()) {
    // Removing before installing leaves exactly one filter on each widget when setPage runs again
    // over the same boxes.
    w->removeEventFilter(this);
    w->installEventFilter(this);
  }
  for (const Field& f : page_.fields)
    if (auto* ref = qobject_cast<TReferenceEdit*>(f.widget)) ref->setSession(&session_);
  // Connected only on the first call: later pages reuse the same buttons, and connecting again
  // would run each handler twice per click.
  if (!toolbarConnected_) {
    toolbarConnected_ = true;
    const struct {
      const char* name;
      void (TMasterDataForm::*handler)();
    } buttons[] = {{"ToolButton1", &TMasterDataForm::ToolButton1Click},  {"ToolButton2", &TMasterDataForm::ToolButton2Click},
                   {"ToolButton4", &TMasterDataForm::ToolButton4Click},  {"ToolButton5", &TMasterDataForm::ToolButton5Click},
                   {"ToolButton6", &TMasterDataForm::ToolButton6Click},  {"ToolButton8", &TMasterDataForm::ToolButton8Click},
                   {"ToolButton9", &TMasterDataForm::ToolButton9Click},  {"ToolButton10", &TMasterDataForm::ToolButton10Click}};
    // A button name not found among the children is skipped, so that command is simply not
    // connected.
    for (const auto& b : buttons)
      if (auto* button = findChild<QAbstractButton*>(QLatin1String(b.name)))
        connect(button, &QAbstractButton::clicked, this, b.handler);
    ToolbarKeys::install(this, ToolbarKeys::kMaster);
  }
}

// Collects the value boxes in page order (code, name and pinyin when set, then each field's
// widget), leaving nulls out; the Enter filter, emptyBoxes and the edit command all walk this
// list.
QList<QWidget*> TMasterDataForm::detailWidgets() const {
  QList<QWidget*> out;
  for (QWidget* w : {static_cast<QWidget*>(page_.code), static_cast<QWidget*>(page_.name),
                     static_cast<QWidget*>(page_.pinyin)})
    if (w) out << w;
  for (const Field& f : page_.fields)
    if (f.widget) out << f.widget;
  return out;
}

int TMasterDataForm::currentRow() const {
  // -1 for no grid, an empty model or no valid current index; otherwise the current index's row.
  if (!page_.grid || model_->rowCount() == 0) return -1;
  return page_.grid->currentIndex().isValid() ? page_.grid->currentIndex().row() : -1;
}

void TMasterDataForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ limits this to the first show, so hiding and showing the dialog again neither resizes
  // nor reloads it.
  if (!shown_) {
    shown_ = true;
    // Freezes the size the layout produced, matching the fixed-border flags set in the
    // constructor.
    setFixedSize(size());
    // Centred on the screen (a dialog with an owner is centred on it by Qt).
    if (!parentWidget())
      if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The first list load happens here, once the size is fixed and the dialog is being shown.
    FormShow();
  }
}

void TMasterDataForm::keyPressEvent(QKeyEvent* event) {
  if (escapeIgnored(event, mode_ != Master::Mode::Browse)) return;
  // Enter moves from the last box on to 保存, and there saves.
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

bool TMasterDataForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter moves on to the next box.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on any detail box moves focus on and is consumed; other keys, other widgets and other
    // events reach the base class.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && detailWidgets().contains(watched)) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMasterDataForm::setBrowsing(bool browse) {
  // Besides the toolbar state, every reference box is put into editing when not browsing and out
  // of it when browsing.
  SetButtonEnable(this, browse);
  for (const Field& f : page_.fields) {
    if (auto* ref = qobject_cast<TReferenceEdit*>(f.widget)) ref->setEditing(!browse);
  }
}

// Clears every detail box and sets whether it can be written: combos lose their selection and are
// enabled or disabled, reference and line boxes are emptied and made read-only or writable.
void TMasterDataForm::emptyBoxes(bool writable) {
  for (QWidget* w : detailWidgets()) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      combo->setCurrentIndex(-1);
      combo->setEnabled(writable);
    } else if (auto* ref = qobject_cast<TReferenceEdit*>(w)) {
      // The key in HelpKeyword stays; the save empties it with a blank text.
      const QString key = ref->helpKeyword();
      ref->setText(QString());
      ref->setHelpKeyword(key);
      ref->setReadOnly(!writable);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->clear();
      edit->setReadOnly(!writable);
    }
  }
}

void TMasterDataForm::FormShow() {
  // With locateCode_ cleared, the reload below makes the last row current.
  setBrowsing(true);
  mode_ = Master::Mode::Browse;
  locateCode_.clear();
  ShowDetail();
}

bool TMasterDataForm::ShowDetail() {
  emptyBoxes(false);
  const Master::Spec& spec = store_.spec();
  // The statement carries the kind's base filter, so the query and refresh commands change what
  // this load returns.
  const db::Stmt st = store_.listStatement(BaseFilterOf(spec.kindWord));
  QString error;
  // The trimmed locateCode_ goes to the model with the code column so it can find the row to
  // position on; on failure the boxes stay empty and read-only.
  if (!model_->open(session_.db(), st.sql, st.binds, spec.codeColumn, locateCode_.trimmed(), &error)) {
    Dlg::info(spec.openFailure, this);
    return false;
  }
  fitColumnsToContents(page_.grid);
  const int rows = model_->rowCount();
  int row = -1;
  // With a locate code, the located row or else row 0; without one, the last row (12 rows make row
  // 11 current). No rows leaves row at -1 and nothing current.
  if (rows > 0) {
    if (!locateCode_.trimmed().isEmpty()) {
      row = model_->rows().locatedRow();
      if (row < 0) row = 0;  // none matches: the first row stays current
    } else {
      row = rows - 1;
    }
  }
  if (page_.grid && row >= 0) {
    const QModelIndex i = model_->index(row, 0);
    page_.grid->setCurrentIndex(i);
    page_.grid->scrollTo(i);
  }
  // Fills the boxes from the chosen row; rowClick does nothing unless mode_ is Browse.
  if (row >= 0) rowClick(row);
  return true;
}

void TMasterDataForm::rowClick(int row) {
  guarded([&] {
    // Ignored while adding or editing, so moving in the grid cannot overwrite typed values, and
    // for rows outside the model.
    if (mode_ != Master::Mode::Browse || row < 0 || row >= model_->rowCount()) return;
    const Master::Spec& spec = store_.spec();
    // Kept so that a later edit's save can pick the written columns from it and be refused if
    // another workstation changed the record.
    loaded_ = db::loaded::ofRow(model_->rows(), row);
    if (page_.code) page_.code->setText(model_->text(row, spec.codeColumn));
    if (page_.name) page_.name->setText(model_->text(row, spec.nameColumn));
    if (page_.pinyin) page_.pinyin->setText(model_->text(row, spec.pinyinColumn));
    for (const Field& f : page_.fields) {
      // The shown text comes from listColumn when set (such as a reference's name), else from the
      // written column.
      const QString shown = model_->text(row, f.listColumn.isEmpty() ? f.column : f.listColumn);
      if (auto* combo = qobject_cast<QComboBox*>(f.widget)) {
        // Items that carry their codes are found by the row's code (the list
        // may name a code otherwise than the choice list does), others by text.
        const bool coded = combo->count() > 0 && combo->itemData(0).isValid() &&
                           model_->rows().columnIndex(f.column) >= 0;
        // Either lookup gives -1 when nothing matches, which leaves the combo with no selection.
        combo->setCurrentIndex(coded ? combo->findData(model_->text(row, f.column))
                                     : combo->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive));
      } else if (auto* ref = qobject_cast<TReferenceEdit*>(f.widget)) {
        // The reference box gets both its key (the written column) and the name it shows.
        ref->setReference(model_->text(row, f.column), shown);
      } else if (auto* edit = qobject_cast<QLineEdit*>(f.widget)) {
        edit->setText(shown);
      }
    }
  });
}

void TMasterDataForm::ToolButton4Click() {
  guarded([&] {
    const Master::Spec& spec = store_.spec();
    if (!HasRight(session_, spec.addCode, true, this)) return;
    bool ok = false;
    // A failed proposal shows openFailure and leaves the form browsing with its boxes untouched.
    const QString code = store_.proposeCode(session_.db(), &ok);
    if (!ok) {
      Dlg::info(spec.openFailure, this);
      return;
    }
    // The boxes are emptied and made writable first, so only the proposed code is prefilled.
    emptyBoxes(true);
    if (page_.code) page_.code->setText(code);
    mode_ = Master::Mode::Add;
    setBrowsing(false);
    locateCode_.clear();
    if (page_.name) page_.name->setFocus();
  });
}

void TMasterDataForm::ToolButton5Click() {
  guarded([&] {
    if (!HasRight(session_, store_.spec().editCode, true, this)) return;
    // The boxes already hold the current record from rowClick, so editing only makes them writable
    // and keeps their values.
    if (model_->rowCount() == 0) {
      Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
      return;
    }
    for (QWidget* w : detailWidgets()) {
      if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEnabled(true);
      else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setReadOnly(false);
    }
    // The record keeps its code.
    if (page_.code) page_.code->setReadOnly(true);
    mode_ = Master::Mode::Edit;
    setBrowsing(false);
    // The record's own code is kept so that cancel, a stale refusal or a successful save reload
    // onto the same record.
    locateCode_ = page_.code ? page_.code->text().trimmed() : QString();
    if (page_.name) EnterMovesOn::enter(page_.name);
  });
}

// Builds the record keyed by column: a combo gives its item data when it has any, else its text,
// and empty with no selection; a reference box gives its HelpKeyword key, or empty when its text
// is blank; a line box its text. Pinyin is left out, since the store derives it from the name.
Master::Record TMasterDataForm::typedRecord() const {
  Master::Record r;
  const Master::Spec& spec = store_.spec();
  r.insert(spec.codeColumn, page_.code ? page_.code->text() : QString());
  r.insert(spec.nameColumn, page_.name ? page_.name->text() : QString());
  for (const Field& f : page_.fields) {
    QString v;
    if (auto* combo = qobject_cast<QComboBox*>(f.widget)) {
      if (combo->currentIndex() >= 0) {
        const QVariant data = combo->currentData();
        v = data.isValid() ? data.toString() : combo->currentText();
      }
    } else if (auto* ref = qobject_cast<TReferenceEdit*>(f.widget)) {
      v = ref->text().trimmed().isEmpty() ? QString() : ref->helpKeyword();
    } else if (auto* edit = qobject_cast<QLineEdit*>(f.widget)) {
      v = edit->text();
    }
    r.insert(f.column, v);
  }
  return r;
}

void TMasterDataForm::ToolButton2Click() {
  guarded([&] {
    if (mode_ == Master::Mode::Browse) return;
    for (const Field& f : page_.fields) {
      auto* ref = qobject_cast<TReferenceEdit*>(f.widget);
      if (!ref) continue;
      // A reference box blanked by hand loses its key before the save reads it.
      if (ref->text().trimmed().isEmpty()) {
        ref->setHelpKeyword(QString());
        continue;
      }
      // The toolbar takes no focus, so text typed just before 保存 has not been
      // looked up yet: look it up now rather than save it without its key; a
      // text that names nothing stops the save with the box's message.
      if (!ref->lookupNow()) return;
    }
    // Only an edit passes the loaded row, cut down to the columns the save writes; an add passes
    // nothing, so no change check is made.
    const QVariantMap loaded =
        mode_ == Master::Mode::Edit ? db::loaded::pick(loaded_, store_.writtenColumns()) : QVariantMap();
    const Master::SaveResult r = store_.save(session_.db(), mode_, typedRecord(), loaded);
    // Set before the saved flag is checked, so the code box shows the code the store settled on
    // even when a later step refused the save.
    if (!r.newCode.isEmpty() && page_.code) page_.code->setText(r.newCode);
    // A refused save keeps the current mode so the user can correct the boxes; only a stale
    // refusal returns to browsing and reloads.
    if (!r.saved) {
      if (!r.message.isEmpty()) Dlg::info(r.message, this);
      // Changed or deleted by another workstation: the stored list again.
      if (r.stale) {
        locateCode_ = page_.code ? page_.code->text().trimmed() : QString();
        mode_ = Master::Mode::Browse;
        setBrowsing(true);
        ShowDetail();
      }
      return;
    }
    Dlg::info(QStringLiteral("操作成功!"), this);
    // Back to browsing, reloaded onto r.code, which is the renumbered code when the typed one had
    // been taken.
    mode_ = Master::Mode::Browse;
    setBrowsing(true);
    locateCode_ = r.code;
    ShowDetail();
  });
}

void TMasterDataForm::ToolButton1Click() {
  guarded([&] {
    // After an add the list reloads on its last row, after an edit on the edited record; while
    // browsing locateCode_ keeps its value.
    if (mode_ == Master::Mode::Add)
      locateCode_.clear();
    else if (mode_ == Master::Mode::Edit)
      locateCode_ = page_.code ? page_.code->text().trimmed() : QString();
    mode_ = Master::Mode::Browse;
    setBrowsing(true);
    ShowDetail();
  });
}

void TMasterDataForm::ToolButton6Click() {
  guarded([&] {
    const Master::Spec& spec = store_.spec();
    if (!HasRight(session_, spec.deleteCode, true, this)) return;
    if (model_->rowCount() == 0) {
      Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
      return;
    }
    const QString code = page_.code ? page_.code->text().trimmed() : QString();
    // Checked before asking, so the question only appears for a record not in use; remove repeats
    // the check inside its own transaction.
    const QString answer = store_.checkInUse(session_.db(), code);
    if (answer != QStringLiteral("正常")) {
      Dlg::info(answer, this);
      return;
    }
    // The question names the record it deletes (its code and name).
    QStringList named{code};
    if (page_.name) named << page_.name->text().trimmed();
    // Drops an empty code or name, so the question never shows a stray separator.
    named.removeAll(QString());
    if (!Dlg::confirm(spec.deleteQuestion + QLatin1Char('\n') + named.join(QStringLiteral("  ")), this)) return;
    // Used or deleted meanwhile by another workstation: refused with its answer.
    if (const QString refused = store_.remove(session_.db(), code); !refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    Dlg::info(spec.deleteSuccess, this);
    mode_ = Master::Mode::Browse;
    setBrowsing(true);
    locateCode_.clear();
    ShowDetail();
  });
}

void TMasterDataForm::ToolButton9Click() {
  // The list is reloaded from browsing on its last row after the filter dialog, whatever the
  // dialog's outcome.
  ShowBaseFilter(this, store_.spec().kindWord);
  mode_ = Master::Mode::Browse;
  setBrowsing(true);
  locateCode_.clear();
  ShowDetail();
}

void TMasterDataForm::ToolButton10Click() {
  // Clearing the kind's base filter makes the reload list every row of the scope.
  ClearBaseFilter(store_.spec().kindWord);
  mode_ = Master::Mode::Browse;
  setBrowsing(true);
  locateCode_.clear();
  ShowDetail();
}

void TMasterDataForm::ToolButton8Click() { close(); }

void TMasterDataForm::nameChange() {
  // Runs only while adding or editing and with both boxes present; the pinyin shown is the same
  // upper-cased initials of the trimmed name that the save writes.
  if (mode_ == Master::Mode::Browse || !page_.name || !page_.pinyin) return;
  page_.pinyin->setText(Pinyin::initials(page_.name->text().trimmed()).toUpper());
}
