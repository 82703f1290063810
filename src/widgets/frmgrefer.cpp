/*
 * Lets the user pick one code and name from a reference list. FormShow reads the current GRefer
 * settings once and loads the list into a lazily fetched query model. Enter in the code or name
 * field runs a search that moves the current row to the first row whose code starts with the code
 * found. 确定 or a double click then accepts the current row. A flag tells the program's own row
 * moves from the user's, so 确定 never replaces a row the user chose.
 */
#include "widgets/frmgrefer.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <exception>

#include "database/sql.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "core/messages.h"
#include "core/session.h"
#include "widgets/rights.h"
#include "widgets/grefer.h"
#include "ui_frmgrefer.h"

namespace {
// Column widths in pixels, code then name, the name narrower in the desk edition.
constexpr int kCodeWidth = 102;
constexpr int kNameWidth = 300;
constexpr int kNameWidthDesk = 202;
}  // namespace

TfrmGRefer* frmGRefer = nullptr;

TfrmGRefer::TfrmGRefer(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(new Ui::TfrmGRefer), model_(new QSqlQueryModel(this)) {
  ui->setupUi(this);
  frmGRefer = this;
  model_->setObjectName(QStringLiteral("ADOQuery2"));  // the list; the search runs as ADOQuery1
  // Single border: a fixed size and no resize grip.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(472, 289);
  ui->rzdbgrdData->setModel(model_);
  ui->rzdbgrdData->verticalHeader()->hide();

  // Enter in a search field searches; Enter anywhere else (and in a search
  // field whose texts were searched already) confirms with 确定.
  ui->rzedtCode->installEventFilter(this);
  ui->rzedtName->installEventFilter(this);
  // Being the default button, 确定 is what Enter presses in a field with nothing new to search.
  ui->RzBitBtn1->setDefault(true);
  // A button that has the focus is the one Enter presses (取消 as well).
  ui->RzBitBtn1->setAutoDefault(true);
  ui->RzBitBtn2->setAutoDefault(true);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmGRefer::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmGRefer::RzBitBtn2Click);
  connect(ui->rzdbgrdData, &QTableView::doubleClicked, this, &TfrmGRefer::rzdbgrdDataDblClick);
  connect(ui->RzToolbarButton1, &QToolButton::clicked, this, &TfrmGRefer::RzToolbarButton1Click);
  // Every current-row change, made by the user or by the program, reaches userMovedCurrent;
  // movingCurrent_ tells the two apart.
  connect(ui->rzdbgrdData->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { userMovedCurrent(); });
}

TfrmGRefer::~TfrmGRefer() {
  if (frmGRefer == this) frmGRefer = nullptr;
  delete ui;
}

// FormShow runs before exec, and shown_ turns the later showEvent call into a no-op; key and name
// are read after the dialog has closed but before it is destroyed.
bool TfrmGRefer::pick(QString* key, QString* name) {
  FormShow();
  const int result = Modal::exec(this);
  GReferKind.clear();
  if (result != QDialog::Accepted) return false;
  if (key) *key = currentKey();
  if (name) *name = currentName();
  return true;
}

bool TfrmGRefer::Pick(Session& session, QWidget* parent, QString* key, QString* name) {
  TfrmGRefer picker(session, parent);
  return picker.pick(key, name);
}

void TfrmGRefer::FormShow() {
  if (shown_) return;
  shown_ = true;
  settings_ = GRefer::Settings::current();
  ui->rzlblCode->setText(settings_.codeCaption.trimmed() + QLatin1Char(':'));
  ui->rzlblName->setText(settings_.nameCaption.trimmed() + QLatin1Char(':'));
  searchedCode_.clear();
  searchedName_.clear();
  openList();
}

void TfrmGRefer::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmGRefer::done(int result) {
  GReferKind.clear();
  QDialog::done(result);
}

bool TfrmGRefer::openList() {
  const GRefer::Settings& s = settings_;
  listSql_ = GRefer::listStatement(s);
  // Resetting the query can move the current index, and the flag keeps that from counting as the
  // user's choice.
  movingCurrent_ = true;
  const bool ok = db::setModelQuery(*model_, session_.db(), listSql_) && !model_->lastError().isValid();
  if (!ok) model_->clear();
  movingCurrent_ = false;
  if (!ok) {
    Dlg::info(GRefer::openErrorText(s.table), this);
    return false;
  }
  model_->setHeaderData(0, Qt::Horizontal, s.codeCaption.trimmed());
  model_->setHeaderData(1, Qt::Horizontal, s.nameCaption.trimmed());
  ui->rzdbgrdData->setColumnWidth(0, kCodeWidth);
  ui->rzdbgrdData->setColumnWidth(1, Edition::isDesk() ? kNameWidthDesk : kNameWidth);
  // A reloaded list starts on row 0 with no user choice, so a later 确定 may search again.
  userChoseRow_ = false;
  if (model_->rowCount() > 0) setCurrentRow(0);
  return true;
}

bool TfrmGRefer::search() {
  const GRefer::Settings& s = settings_;
  const QString code = ui->rzedtCode->text().trimmed();
  const QString name = ui->rzedtName->text().trimmed();
  // The texts count as searched before the query runs, so a failed or empty search is not repeated
  // by Enter or 确定 until a text changes.
  searchedCode_ = code;
  searchedName_ = name;
  userChoseRow_ = false;
  const QSqlDatabase d = session_.db();
  const db::Stmt st = GRefer::searchStatement(s, code, name, db::engineOf(d));
  QSqlQuery q(d);
  if (!db::run(q, st.sql, st.binds)) {
    Dlg::info(GRefer::openErrorText(s.table), this);
    return false;
  }
  // No match leaves the current row where it was.
  if (!q.next()) return true;
  const QString found = q.value(0).toString().trimmed();
  q.finish();
  // The list is fetched only as far as the row found, as scrolling would.
  for (int row = 0;; ++row) {
    while (row >= model_->rowCount() && model_->canFetchMore()) model_->fetchMore();
    if (row >= model_->rowCount()) break;
    // The cell is not trimmed, so a padded code "A01  " matches the found code "A01"; the first
    // such row wins, so a row "A010" listed before it would be chosen.
    if (cellText(row, 0).startsWith(found)) {
      setCurrentRow(row);
      break;
    }
  }
  return true;
}

void TfrmGRefer::fetchAll() const {
  while (model_->canFetchMore()) model_->fetchMore();
}

int TfrmGRefer::rowCount() const {
  fetchAll();
  return model_->rowCount();
}

int TfrmGRefer::currentRow() const {
  const QModelIndex idx = ui->rzdbgrdData->currentIndex();
  if (idx.isValid()) return idx.row();
  // Without a current index the first row counts as current, so accepting an untouched list gives
  // row 0; an empty list gives -1 and an empty key and name.
  return model_->rowCount() > 0 ? 0 : -1;
}

QString TfrmGRefer::cellText(int row, int column) const {
  return model_->data(model_->index(row, column)).toString();
}

QString TfrmGRefer::currentKey() const {
  const int row = currentRow();
  return row < 0 ? QString() : cellText(row, 0);
}

QString TfrmGRefer::currentName() const {
  const int row = currentRow();
  return row < 0 ? QString() : cellText(row, 1);
}

void TfrmGRefer::setCurrentRow(int row) {
  movingCurrent_ = true;
  const QModelIndex idx = model_->index(row, 0);
  ui->rzdbgrdData->setCurrentIndex(idx);
  ui->rzdbgrdData->scrollTo(idx);
  movingCurrent_ = false;
}

void TfrmGRefer::userMovedCurrent() {
  if (!movingCurrent_) userChoseRow_ = true;
}

bool TfrmGRefer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == ui->rzedtCode || watched == ui->rzedtName)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter with any modifier but the keypad flag passes on, and so does Enter when both fields
    // equal what was last searched.
    if (enter && !(key->modifiers() & ~Qt::KeypadModifier) && searchPending()) {
      if (watched == ui->rzedtCode)
        rzedtCodeKeyPress();
      else
        rzedtNameKeyPress();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmGRefer::searchPending() const {
  return ui->rzedtCode->text().trimmed() != searchedCode_ || ui->rzedtName->text().trimmed() != searchedName_;
}

void TfrmGRefer::rzedtCodeKeyPress() { search(); }

void TfrmGRefer::rzedtNameKeyPress() { search(); }

void TfrmGRefer::RzBitBtn1Click() {
  // Only texts that were typed but not yet searched are searched, and a row
  // the user chose is never replaced by a search match.
  const QString code = ui->rzedtCode->text().trimmed();
  const QString name = ui->rzedtName->text().trimmed();
  const bool typed = !code.isEmpty() || !name.isEmpty();
  const bool unsearched = code != searchedCode_ || name != searchedName_;
  // Typing "A" and clicking 确定 searches for it and accepts the match; a row the user clicked since
  // the last reload or search is accepted as it is.
  if (typed && unsearched && !userChoseRow_) search();
  accept();
}

void TfrmGRefer::RzBitBtn2Click() { reject(); }

// An invalid index is ignored; otherwise the row the click made current is accepted.
void TfrmGRefer::rzdbgrdDataDblClick(const QModelIndex& index) {
  if (!index.isValid()) return;
  accept();
}

void TfrmGRefer::RzToolbarButton1Click() {
  try {
    if (const auto shortcut = GRefer::addShortcut(settings_.kind)) {
      // Without the right, nothing else runs, the reload included; with no shortcut for the kind,
      // the list is still reloaded.
      if (!HasRight(session_, shortcut->authCode, true, this)) return;
      const QString baseKind = shortcut->baseKind;
      Commands::runForm(shortcut->formClass, this, session_, [baseKind](QDialog* form) {
        if (!baseKind.isEmpty()) form->setProperty(GRefer::kBaseKindProperty, baseKind);
      });
    }
    // The search fields keep their texts.
    openList();
  } catch (const std::exception&) {
    Dlg::info(Msg::otherError(), this);
  }
}
