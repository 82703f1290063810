/*
 * Runs the dictionary filter dialog and keeps one filter per list kind. Each show clears the
 * shared result and labels the fields for BaseFilterKind. 确定 builds a condition from the four
 * fields into BaseFilterWhere and BaseFilterBinds. ShowBaseFilter then files that result in a
 * table keyed by the trimmed kind, and lists read their own entry from that table.
 */
#include "widgets/frmfilter.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <exception>

#include "core/messages.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "ui_frmfilter.h"

QString BaseFilterKind;
QString BaseFilterWhere;
QVariantList BaseFilterBinds;
TfrmBaseFilter* frmBaseFilter = nullptr;

namespace {
// A function-local static table, built on first use and shared by every lookup, so an entry
// outlives the forms that read it.
QHash<QString, BaseFilter::Condition>& conditions() {
  static QHash<QString, BaseFilter::Condition> byKind;
  return byKind;
}

const QString kOtherError = Msg::otherError();

// Registers with Commands, under the name TfrmBaseFilter, a factory that builds the dialog with
// the owner as parent; the session goes unused.
Commands::Registration reg(QStringLiteral("TfrmBaseFilter"), [](QWidget* owner, Session&) -> QDialog* {
  return new TfrmBaseFilter(owner);
});
}  // namespace

void ClearBaseFilter() {
  BaseFilterWhere.clear();
  BaseFilterBinds.clear();
}

BaseFilter::Condition BaseFilterOf(const QString& kind) { return conditions().value(kind.trimmed()); }

// Keys are trimmed, so " 部门信息" and "部门信息" share one entry; a condition whose isEmpty is true
// removes the entry instead of storing it.
void SetBaseFilter(const QString& kind, const BaseFilter::Condition& condition) {
  if (condition.isEmpty())
    conditions().remove(kind.trimmed());
  else
    conditions().insert(kind.trimmed(), condition);
}

void ClearBaseFilter(const QString& kind) { conditions().remove(kind.trimmed()); }

TfrmBaseFilter::TfrmBaseFilter(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmBaseFilter) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(301, 163);
  // Only these three edits get the filter, so Enter in the pinyin field is not turned into a move
  // to the next field.
  ui->rzedtCodeStart->installEventFilter(this);
  ui->rzedtCodeEnd->installEventFilter(this);
  ui->rzedtName->installEventFilter(this);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmBaseFilter::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmBaseFilter::RzBitBtn2Click);
  frmBaseFilter = this;
}

TfrmBaseFilter::~TfrmBaseFilter() {
  // Cleared only while the global still points here, so a newer dialog's pointer is kept.
  if (frmBaseFilter == this) frmBaseFilter = nullptr;
  delete ui;
}

void TfrmBaseFilter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!parentWidget()) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  FormShow();
}

void TfrmBaseFilter::FormShow() {
  try {
    // Clearing the previous result on every show means that closing without 确定 leaves the shared
    // where and binds empty.
    ClearBaseFilter();
    setWindowTitle(BaseFilterKind + QStringLiteral("〖过滤窗体〗"));
    if (const auto kind = BaseFilter::kindOf(BaseFilterKind)) {
      ui->rzlblCode->setText(kind->codeLabel);
      ui->rzlblName->setText(kind->nameLabel);
    } else {
      ui->rzlblCode->setText(BaseFilter::defaultCodeLabel());
      ui->rzlblName->setText(BaseFilter::defaultNameLabel());
    }
  } catch (const std::exception&) {
    Dlg::info(kOtherError, this);
  }
}

void TfrmBaseFilter::RzBitBtn1Click() {
  try {
    const BaseFilter::Condition c =
        BaseFilter::build(BaseFilterKind, ui->rzedtCodeStart->text(), ui->rzedtCodeEnd->text(),
                          ui->rzedtName->text(), ui->rzedtPYCode->text());
    BaseFilterWhere = c.where;
    BaseFilterBinds = c.binds;
    accept();
  } catch (const std::exception&) {
    // When build throws, the dialog stays open and the globals keep the empty values the show
    // left.
    Dlg::info(kOtherError, this);
  }
}

void TfrmBaseFilter::RzBitBtn2Click() { reject(); }

bool TfrmBaseFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ui->rzedtCodeStart) return rzedtCodeStartKeyPress(key);
    if (watched == ui->rzedtCodeEnd) return rzedtCodeEndKeyPress(key);
    if (watched == ui->rzedtName) return rzedtNameKeyPress(key);
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmBaseFilter::rzedtCodeStartKeyPress(QKeyEvent* key) { return moveOnEnter(key); }
bool TfrmBaseFilter::rzedtCodeEndKeyPress(QKeyEvent* key) { return moveOnEnter(key); }
bool TfrmBaseFilter::rzedtNameKeyPress(QKeyEvent* key) { return moveOnEnter(key); }

bool TfrmBaseFilter::moveOnEnter(QKeyEvent* key) {
  // Returning true keeps Enter from the edit and the dialog, so it moves the focus instead; every
  // other key returns false and reaches the edit.
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  focusNextChild();
  return true;
}

bool ShowBaseFilter(QWidget* owner, const QString& kind) {
  BaseFilterKind = kind;
  ClearBaseFilter();  // as the dialog does when it shows, even if a hook answers it
  TfrmBaseFilter* dialog = new TfrmBaseFilter(owner);
  const int result = Modal::exec(dialog);
  delete dialog;
  // Stores whatever the globals hold once the dialog is gone: they were cleared above, so a dialog
  // closed without 确定 removes the kind's entry.
  SetBaseFilter(kind, BaseFilter::Condition{BaseFilterWhere, BaseFilterBinds});
  return result == QDialog::Accepted;
}
