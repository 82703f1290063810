/*
 * Implements the shared dialog for daily vehicle records: a vehicle list, a grid of the chosen
 * vehicle's records whose last row is a total row, and a detail panel of fields. configure() runs
 * once after the derived form has built its panel; the first show then runs FormShow, which fills
 * the list, picks a vehicle and calls ShowDetail. ShowDetail reopens the grid and loads a row into
 * the fields through rzdbgrdJYBCellClick and loadRow. The toolbar slots switch mode_ between
 * Browse, Add and Edit, and mode_ decides whether rows load and whether Esc works. Save builds a
 * record with recordOf, hands it to the store, then reloads in Browse.
 */
#include "widgets/dailyform.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/session.h"
#include "database/dates.h"
#include "database/loadedrow.h"
#include "database/money.h"
#include "database/sql.h"
#include "platform/clock.h"
#include "ui_dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/listbinding.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"
#include "widgets/vehiclelistpanel.h"

namespace {

const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
const QString kCarFailure = QStringLiteral("打开车辆表失败!");

// Stripes (odd record numbers the window colour, even ones RGB 233,240,246;
// the current row highlighted with black text, as every other grid draws
// it; a form may go without), amounts as "0.00" aligned right and dates as
// "yyyy-MM-dd", with their time of day when they have one
// ("yyyy-MM-dd HH:mm:ss"). The cells are text alone: drawn as the record
// grids draw theirs, each row in its stripe's palette.
class StripeDelegate : public RecordGrid::TextCellDelegate {
 public:
  // The model is kept so that a cell's column index can be turned into its field name, which picks
  // the money and date formatting.
  StripeDelegate(ListModel* model, QObject* parent) : RecordGrid::TextCellDelegate(parent, true), model_(model) {}
  QStringList moneyColumns;
  bool stripes = true;

 protected:
  // The base option is filled first, and then its palette, background and text are replaced. The
  // background is overwritten only when cellPalette set a brush; with stripes off the brush keeps
  // its default NoBrush style, so the style's own background stays.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    QBrush background;
    option->palette = cellPalette(*option, index, &background);
    if (background.style() != Qt::NoBrush) option->backgroundBrush = background;
    Qt::Alignment align = option->displayAlignment;
    option->text = cellText(index, *option, &align);
    option->displayAlignment = align;
  }
  // Money columns are matched by field name, case-insensitively, and get right alignment; every
  // other column keeps the alignment already in the option.
  QString cellText(const QModelIndex& index, const QStyleOptionViewItem&, Qt::Alignment* align) const override {
    if (moneyColumns.contains(model_->columns().value(index.column()).field, Qt::CaseInsensitive))
      *align = Qt::AlignRight | Qt::AlignVCenter;
    return textOf(index);
  }
  // Rows are striped by model row parity. Row 0 (record 1) gets the palette's Base colour, and row
  // 1 gets RGB 233,240,246. For example, row 3 gives 3 % 2 = 1, so it takes the tinted stripe.
  const QPalette& cellPalette(const QStyleOptionViewItem& option, const QModelIndex& index,
                              QBrush* background) const override {
    // With stripes off the grid's own palette is returned and the background is left untouched.
    if (!stripes) return option.palette;
    // The two rows' palettes are made once per grid palette, not per cell.
    if (option.palette.cacheKey() != paletteKey_) {
      // A new cacheKey means the grid's palette changed, so both row palettes are rebuilt from it.
      paletteKey_ = option.palette.cacheKey();
      for (int odd = 0; odd < 2; ++odd) {
        QPalette& p = rowPalettes_[odd];
        p = option.palette;
        stripes_[odd] = odd ? QColor(233, 240, 246) : p.color(QPalette::Base);
        // Selected rows keep black text in both stripes instead of the style's highlighted-text
        // colour.
        p.setColor(QPalette::HighlightedText, Qt::black);
      }
    }
    const int odd = index.row() % 2;
    *background = stripes_[odd];
    return rowPalettes_[odd];
  }

 public:
  // Null or invalid values show as empty text. Money columns go through TNumericEdit::twoDecimals.
  // Fields whose names start with "dt", in any case, go through dates::displayValue. Everything
  // else is shown as its trimmed string.
  QString textOf(const QModelIndex& index) const {
    const QString field = model_->columns().value(index.column()).field;
    const QVariant v = index.data();
    if (v.isNull() || !v.isValid()) return {};
    if (moneyColumns.contains(field, Qt::CaseInsensitive)) return TNumericEdit::twoDecimals(v.toDouble());
    // The date alone, or with its time of day when it has one, read from
    // its digits (no local-time conversion).
    if (field.startsWith(QLatin1String("dt"), Qt::CaseInsensitive)) return dates::displayValue(v).toString().trimmed();
    return v.toString().trimmed();
  }
  // Column fitting measures the shown text alone in the grid's font (one
  // line, no layout; neither the style option nor the stripes' palette is
  // filled for it).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return shownTextSize(option, textOf(index));
  }

 private:
  ListModel* model_;
  // -1 matches no palette, so the first cellPalette call always builds the row palettes. These
  // members are mutable because they are filled inside const paint calls.
  mutable qint64 paletteKey_ = -1;
  mutable QPalette rowPalettes_[2];  // even, odd rows
  mutable QColor stripes_[2];
};

// The text is read by widget kind in this order; a QLineEdit subclass is read through its
// QLineEdit text. Any other widget gives an empty string, so blank() treats it as blank.
QString trimmedText(const QWidget* w) {
  if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText().trimmed();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText().trimmed();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().trimmed();
  return {};
}

}  // namespace

TDailyRecordForm::TDailyRecordForm(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TDailyFrame>()), model_(new ListModel(this)) {
  // setupUi must come first: every ui-> member used below is created here.
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  ui->rzdbgrdJYB->setModel(model_);
  ui->rzdbgrdJYB->verticalHeader()->hide();
  ui->rzdbgrdJYB->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // configure() later static_casts the grid's delegate to StripeDelegate, so the delegate set here
  // must stay a StripeDelegate.
  ui->rzdbgrdJYB->setItemDelegate(new StripeDelegate(model_, this));
  connect(ui->ToolButton4, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton4Click);
  connect(ui->ToolButton5, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton5Click);
  connect(ui->ToolButton6, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton6Click);
  connect(ui->ToolButton2, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton2Click);
  connect(ui->ToolButton1, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton1Click);
  connect(ui->ToolButton10, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton10Click);
  connect(ui->ToolButton8, &QToolButton::clicked, this, &TDailyRecordForm::ToolButton8Click);
  // The vehicle list: its group keeps the name of the daily forms' layout.
  ui->pnlVehicles->group()->setObjectName(QStringLiteral("RzGroupBox2"));
  ui->pnlVehicles->setSource(session_, VehicleListPanel::vehicles());
  // The vehicle list chooses what the grid shows (the panel binds it as a
  // chooser: Del there deletes nothing).
  connect(ui->pnlVehicles, &VehicleListPanel::chosen, this, [this] { guarded([&] { ShowDetail(); }); });
  // The detail shows the grid's current row however it became current (a
  // click, the keys, the form's positioning), so that 编辑 and 删除 act on
  // the row under the cursor. While adding or editing the grid keeps its
  // current row on the record being edited, as the vehicle list keeps its
  // vehicle.
  ListBinding::bind(ui->rzdbgrdJYB, [this](int) { rzdbgrdJYBCellClick(); }, ListBinding::Role::Record,
                    [this] { return mode_ != Daily::Mode::Browse; });
}

TDailyRecordForm::~TDailyRecordForm() = default;

QWidget* TDailyRecordForm::detailPanel() const { return ui->pnlDetail; }
QTableView* TDailyRecordForm::grid() const { return ui->rzdbgrdJYB; }
QListView* TDailyRecordForm::vehicleList() const { return ui->pnlVehicles->list(); }
VehicleListPanel* TDailyRecordForm::vehiclePanel() const { return ui->pnlVehicles; }
QString TDailyRecordForm::selectedCarId() const { return ui->pnlVehicles->selectedKey(); }
void TDailyRecordForm::setSelectedCarId(const QString& id) { ui->pnlVehicles->setSelectedKey(id); }

// The shared fields are found by object name, so the panel must already be built. Any of them may
// be missing, which is why plate_, date_ and money_ are null-checked throughout. Calling this a
// second time would connect lookedUp again.
void TDailyRecordForm::configure(const Config& config) {
  config_ = config;
  store_ = Daily::Store(config.spec);
  ui->lblBanner->setText(config.banner);
  model_->setColumns(config.columns);
  // This static_cast relies on the constructor having installed a StripeDelegate.
  auto* delegate = static_cast<StripeDelegate*>(ui->rzdbgrdJYB->itemDelegate());
  delegate->moneyColumns = config.moneyColumns;
  delegate->stripes = config.stripes;
  plate_ = findChild<TReferenceEdit*>(QStringLiteral("rzbedtCode"));
  date_ = findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"));
  money_ = findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"));
  for (auto* r : findChildren<TReferenceEdit*>()) r->setSession(&session_);
  EnterMovesOn::install(detailPanel());
  ToolbarKeys::install(this, ToolbarKeys::kDaily);
  if (plate_) {
    plate_->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                       QStringLiteral("编号"), QStringLiteral("车牌号"), QString()});
    plate_->setLookup(ReferenceLookup::vehicles().withValues({QStringLiteral("cStatus")}),
                      QStringLiteral("对不起，您输入的车牌号不存在!"));
    // The vehicle status guard applies only while adding. The looked-up values include cStatus for
    // the derived form's vehicleRefusal, and a non-empty refusal is handed back to the plate box.
    connect(plate_, &TReferenceEdit::lookedUp, this, [this] {
      if (mode_ != Daily::Mode::Add) return;
      const QString refusal = vehicleRefusal(plate_->lastLookup().values);
      if (!refusal.isEmpty()) plate_->refuse(refusal);
    });
  }
  setBrowsing(true);
}

// The columns are searched by field name, case-insensitively. The loop does not stop early, so if
// a field appears twice the last column wins. The text comes from the delegate, so it matches what
// the grid shows.
QString TDailyRecordForm::shownText(int row, const QString& field) const {
  int column = -1;
  for (int i = 0; i < model_->columns().size(); ++i)
    if (model_->columns().at(i).field.compare(field, Qt::CaseInsensitive) == 0) column = i;
  if (column < 0) return {};
  return static_cast<const StripeDelegate*>(ui->rzdbgrdJYB->itemDelegate())->textOf(model_->index(row, column));
}

// The plate code, the date and the amount, with empty parts dropped and the rest joined by two
// spaces. A row with no amount therefore shows only the plate and the date.
QString TDailyRecordForm::namedRecord(int row) const {
  QStringList parts{model_->text(row, QStringLiteral("cCode")), shownText(row, config_.spec.dateColumn),
                    shownText(row, QStringLiteral("dMoney"))};
  parts.removeAll(QString());
  return parts.join(QStringLiteral("  "));
}

int TDailyRecordForm::currentRow() const {
  const QModelIndex i = ui->rzdbgrdJYB->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// Out-of-range rows are ignored. The index is always placed in column 0.
void TDailyRecordForm::setCurrentRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  ui->rzdbgrdJYB->setCurrentIndex(model_->index(row, 0));
}

// Every QLineEdit or QPlainTextEdit under the detail panel, subclasses included.
QList<QWidget*> TDailyRecordForm::allFields() const {
  QList<QWidget*> out;
  for (QWidget* w : detailPanel()->findChildren<QWidget*>())
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) out << w;
  return out;
}

void TDailyRecordForm::emptyFields() {
  for (QWidget* w : allFields()) {
    // The reference check must come before the QLineEdit check, so that references are cleared
    // through clearReference and not just as plain text.
    if (qobject_cast<TNullableDateEdit*>(w)) continue;  // dates: each step sets its own
    if (auto* r = qobject_cast<TReferenceEdit*>(w))
      r->clearReference();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
      e->clear();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
      m->clear();
  }
}

void TDailyRecordForm::setFieldsEditable(bool editable) {
  for (QWidget* w : allFields()) {
    if (auto* r = qobject_cast<TReferenceEdit*>(w)) {
      r->setReadOnly(!editable);
      r->setEditing(editable);
    } else if (auto* d = qobject_cast<TNullableDateEdit*>(w)) {
      // Date edits are disabled rather than made read-only.
      d->setEnabled(editable);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setReadOnly(!editable);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->setReadOnly(!editable);
    }
  }
  // The derived form's own controls follow the same editable state.
  setOwnEditing(editable);
}

void TDailyRecordForm::setBrowsing(bool browse) { SetButtonEnable(this, browse); }

void TDailyRecordForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only on the first show; later shows leave the list and grid as they were.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TDailyRecordForm::closeEvent(QCloseEvent* event) {
  setSelectedCarId(QString());
  QDialog::closeEvent(event);
}

void TDailyRecordForm::keyPressEvent(QKeyEvent* event) {
  // escapeIgnored receives whether the form is adding or editing; when it returns true the key is
  // consumed here.
  if (escapeIgnored(event, mode_ != Daily::Mode::Browse)) return;
  QDialog::keyPressEvent(event);
}

void TDailyRecordForm::FormShow() {
  guarded([&] {
    ShowAllCar();
    setBrowsing(true);
    mode_ = Daily::Mode::Browse;
    // When no vehicle is selected yet, the first one in the list is selected. An empty list leaves
    // the id empty, and ShowDetail queries with it.
    if (selectedCarId().isEmpty() && ui->pnlVehicles->count() > 0) setSelectedCarId(ui->pnlVehicles->keyAt(0));
    ShowDetail();
  });
}

void TDailyRecordForm::ShowAllCar() { ui->pnlVehicles->fill(); }

void TDailyRecordForm::locate() {
  guarded([&] {
    if (mode_ != Daily::Mode::Browse) return;
    // Ignored while adding or editing, so the vehicle cannot change under an unsaved record.
    ui->pnlVehicles->locate();
  });
}

void TDailyRecordForm::rzlstCardClick() {
  guarded([&] {
    if (mode_ != Daily::Mode::Browse || !ui->pnlVehicles->hasSelection()) return;
    // This replays a click on the list's current row, which is how a delete refreshes the grid.
    ui->pnlVehicles->clickRow(ui->pnlVehicles->list()->currentIndex().row());
  });
}

bool TDailyRecordForm::ShowDetail() {
  if (!selectedCarId().isEmpty()) ui->pnlVehicles->selectKey(selectedCarId());
  // The fields are emptied and locked, and the date shows today, before the query runs. If the
  // open fails, the panel is left in this empty, read-only state.
  emptyFields();
  setFieldsEditable(false);
  if (date_) date_->setDate(Clock::today());
  showDefaults();
  ui->pnlVehicles->setBrowsing(true);
  // shownKey_ is reset so that the check below can tell whether moving the current row already
  // loaded a row.
  shownKey_ = -1;
  const db::Stmt st = store_.gridRecords(session_.db(), selectedCarId());
  QString error;
  // The store builds the statement for the selected vehicle, and the store's grid settings are
  // passed to the model.
  if (!model_->open(session_.db(), st.sql, st.binds, QString(), QString(), &error, &store_.spec().grid)) {
    Dlg::info(config_.spec.openFailure, this);
    return false;
  }
  fitColumnsToContents(ui->rzdbgrdJYB);
  const int rows = model_->rowCount();
  // The cursor goes to the last record before the total row. With 5 rows (4 records and the total)
  // it lands on row 3. A single row can only be the total row, so it becomes current but nothing
  // is loaded.
  if (rows > 1)
    setCurrentRow(rows - 2);
  else if (rows == 1)
    setCurrentRow(0);
  // Made current, the row is shown; and so is a row that was current already.
  if (shownKey_ < 0) rzdbgrdJYBCellClick();
  return true;
}

void TDailyRecordForm::rzdbgrdJYBCellClick() {
  guarded([&] {
    if (mode_ != Daily::Mode::Browse) return;
    const int rows = model_->rowCount();
    const int row = currentRow();
    // Nothing is loaded for an empty grid, when there is no current row, or on the last (total)
    // row.
    if (rows == 0 || row < 0 || row == rows - 1) return;
    loadRow(row);
  });
}

void TDailyRecordForm::loadRow(int row) {
  // The record's stored values as shown: a change is saved only onto them.
  loadedRow_ = db::loaded::ofRow(model_->rows(), row);
  bool ok = false;
  // An AutoID that does not parse as a number leaves shownKey_ at -1, which makes the edit and
  // delete buttons act on no record.
  shownKey_ = model_->text(row, QStringLiteral("AutoID")).toLongLong(&ok);
  if (!ok) shownKey_ = -1;
  if (plate_) plate_->setReference(model_->text(row, QStringLiteral("iCarID")), model_->text(row, QStringLiteral("cCode")));
  if (date_) {
    // The date is cleared first, so a stored value that does not parse leaves the box empty
    // instead of showing today.
    date_->setDate(QDate());
    const QDateTime d = dates::parse(model_->rows().value(row, model_->rows().columnIndex(config_.spec.dateColumn)));
    if (d.isValid()) date_->setDate(d.date());
  }
  for (const Field& f : config_.fields) {
    // A reference shows its name column when one is configured; otherwise it shows the written
    // column.
    const QString shown = model_->text(row, f.nameColumn.isEmpty() ? f.column : f.nameColumn);
    if (auto* r = qobject_cast<TReferenceEdit*>(f.widget)) {
      // A Handler's name is the stored value, so the reference gets no key.
      if (f.role == Field::Role::Handler)
        r->setReference(QString(), shown);
      else
        r->setReference(model_->text(row, f.column), shown);
    } else if (auto* n = qobject_cast<TNumericEdit*>(f.widget)) {
      const QVariant v = model_->rows().value(row, model_->rows().columnIndex(f.column));
      if (v.isNull() || !v.isValid())
        n->clear();
      else
        n->setValue(v.toDouble());
    } else if (auto* d = qobject_cast<TNullableDateEdit*>(f.widget)) {
      const QDateTime dt = dates::parse(model_->rows().value(row, model_->rows().columnIndex(f.column)));
      d->setDate(dt.isValid() ? dt.date() : QDate());
    } else if (auto* c = qobject_cast<QComboBox*>(f.widget)) {
      // findText returns -1 for a name not in the list, which leaves the combo with no selection.
      c->setCurrentIndex(c->findText(shown));
    } else if (auto* e = qobject_cast<QLineEdit*>(f.widget)) {
      e->setText(shown);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(f.widget)) {
      m->setPlainText(shown);
    }
  }
  // The derived form loads its own controls last, after the shared ones are filled.
  loadOwn(row);
}

void TDailyRecordForm::ToolButton4Click() {
  guarded([&] {
    // The right code is the spec's authCode plus "01" for adding; "02" and "03" below guard
    // editing and deleting.
    if (!HasRight(session_, config_.spec.authCode + QStringLiteral("01"), true, this)) return;
    if (ui->pnlVehicles->count() == 0 || !ui->pnlVehicles->hasSelection()) {
      Dlg::info(QStringLiteral("请先选择车牌号!"), this);
      return;
    }
    emptyFields();
    setFieldsEditable(true);
    // The new record starts on the vehicle chosen in the list.
    if (plate_) plate_->setReference(ui->pnlVehicles->currentKey(), ui->pnlVehicles->currentText());
    if (date_) {
      date_->setEnabled(true);
      date_->setDate(Clock::today());
    }
    // mode_ is set before addDefaults, so the hook already sees the Add mode.
    mode_ = Daily::Mode::Add;
    addDefaults();
    ui->pnlVehicles->setBrowsing(false);
    setBrowsing(false);
    if (plate_) plate_->setFocus();
  });
}

void TDailyRecordForm::ToolButton5Click() {
  guarded([&] {
    if (!HasRight(session_, config_.spec.authCode + QStringLiteral("02"), true, this)) return;
    const int rows = model_->rowCount();
    // Fewer than two rows means there is no record besides the total row. An empty plate key means
    // no row was loaded into the fields.
    if (rows < 2 || !plate_ || plate_->helpKeyword().isEmpty()) {
      Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
      return;
    }
    if (currentRow() == rows - 1) {
      Dlg::info(QStringLiteral("对不起,不能编辑合计行!"), this);
      return;
    }
    setFieldsEditable(true);
    ui->pnlVehicles->setBrowsing(false);
    // The plate stays locked while editing, so an edit cannot move a record to another vehicle.
    plate_->setReadOnly(true);
    plate_->setEditing(false);
    mode_ = Daily::Mode::Edit;
    setOwnEditing(true);
    setBrowsing(false);
    if (date_) EnterMovesOn::enter(date_);
    editStarted();
  });
}

Daily::Record TDailyRecordForm::recordOf(const TReferenceEdit* plate, const TNullableDateEdit* date,
                                         const QList<Field>& fields) {
  Daily::Record r;
  // The car id is the plate's key read as a number; a non-numeric key gives 0 under Qt's
  // toLongLong, and -1 means there is no plate box.
  r.carId = plate ? plate->helpKeyword().toLongLong() : -1;
  r.date = date ? date->date() : QDate();
  // Each field becomes one column-value pair in config order, which must match the store's insert
  // order. Some roles also copy their value into named members of the record.
  for (const Field& f : fields) {
    QVariant v;
    auto* ref = qobject_cast<TReferenceEdit*>(f.widget);
    switch (f.role) {
      case Field::Role::Money: {
        bool ok = false;
        // The ok flag is ignored here because checkFormats has already refused bad amounts before
        // a save reaches recordOf.
        r.cents = Daily::parseCents(trimmedText(f.widget), &ok);
        v = db::money::param(r.cents);
        break;
      }
      case Field::Role::Decimal: {
        bool ok = false;
        v = db::money::param(Daily::parseCents(trimmedText(f.widget), &ok));
        break;
      }
      case Field::Role::Integer: {
        const QString t = trimmedText(f.widget);
        // Whole numbers are written as integers; any other text is written as it stands.
        v = Daily::isWholeNumber(t) ? QVariant(t.toLongLong()) : QVariant(t);
        break;
      }
      case Field::Role::Handler:
        v = trimmedText(f.widget);
        r.handlerName = v.toString();
        r.handlerKey = ref ? ref->helpKeyword().trimmed() : QString();
        break;
      case Field::Role::Driver:
        v = ref ? ref->helpKeyword().trimmed() : QString();
        r.handlerKey = v.toString();
        break;
      case Field::Role::Unit:
        v = ref ? ref->helpKeyword().trimmed() : QString();
        r.unitKey = v.toString();
        break;
      case Field::Role::Kind:
        v = ref ? ref->helpKeyword().trimmed() : QString();
        r.kind = v.toString();
        break;
      case Field::Role::Code:
        v = ref ? ref->helpKeyword().trimmed() : QString();
        break;
      case Field::Role::Plain:
        if (auto* d = qobject_cast<TNullableDateEdit*>(f.widget))
          v = dates::param(d->date());
        else
          v = trimmedText(f.widget);
        // A name picked from a list (the vehicle user): its code is held by the save.
        if (ref && !ref->helpKeyword().trimmed().isEmpty()) r.picked.insert(f.column, ref->helpKeyword().trimmed());
        break;
    }
    r.values.append({f.column, v});
  }
  return r;
}

void TDailyRecordForm::ToolButton2Click() {
  guarded([&] {
    if (mode_ == Daily::Mode::Browse) return;
    // The save steps run in this order: blanks become zero, then the form's checks, then format
    // checks and look-ups, then beforeSave, blank-key clearing and confirmSave. The first refusal
    // stops the save and leaves the form in its editing state.
    zeroFillBlanks(detailPanel());
    QString refused = checks();
    if (refused.isEmpty()) refused = checkFormats(detailPanel());
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    beforeSave();
    clearBlankKeys(detailPanel());
    if (!confirmSave()) return;
    Daily::Record record = recordOf(plate_, date_, config_.fields);
    completeRecord(record);
    // When editing, the values loaded from the grid are kept for the columns the store writes; the
    // store compares them against the stored row.
    if (mode_ == Daily::Mode::Edit) record.loaded = db::loaded::pick(loadedRow_, store_.writtenColumns(record));
    const Daily::Outcome o =
        mode_ == Daily::Mode::Add ? store_.add(session_.db(), record) : store_.edit(session_.db(), shownKey_, record);
    if (!o.ok) {
      Dlg::info(o.message, this);
      // A changed or deleted record is recognised by comparing the store's message with
      // db::loaded's texts, and the grid is then reloaded. Any other failure leaves the entered
      // values in place for correction.
      if (mode_ == Daily::Mode::Edit &&
          (o.message == db::loaded::changedText() || o.message == db::loaded::deletedText()))
        reloadAfterStale();
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    setBrowsing(true);
    ShowAllCar();
    mode_ = Daily::Mode::Browse;
    // After a save the list points at the saved vehicle, so the reloaded grid shows its records.
    setSelectedCarId(QString::number(record.carId));
    ui->pnlVehicles->locateBox()->clear();
    ShowDetail();
    afterSave(o.key);
  });
}

void TDailyRecordForm::reloadAfterStale() {
  // Another workstation changed or deleted the record: the stored records
  // are shown again, the cursor on this one while it exists.
  const qint64 key = shownKey_;
  setBrowsing(true);
  mode_ = Daily::Mode::Browse;
  ShowDetail();
  // The search stops before the total row. When the key is gone, the cursor stays where ShowDetail
  // put it, and setCurrentRow lets the binding load the row it finds.
  for (int row = 0; row + 1 < model_->rowCount(); ++row)
    if (model_->text(row, QStringLiteral("AutoID")).toLongLong() == key) {
      if (row != currentRow()) setCurrentRow(row);
      break;
    }
}

const QVariantMap& TDailyRecordForm::loadedRow() const { return loadedRow_; }

void TDailyRecordForm::ToolButton1Click() {
  guarded([&] {
    // Cancelling discards the fields' edits by reloading the vehicle's records from the database.
    setBrowsing(true);
    mode_ = Daily::Mode::Browse;
    ShowDetail();
  });
}

void TDailyRecordForm::ToolButton10Click() {
  guarded([&] {
    ShowAllCar();
    ui->pnlVehicles->locateBox()->clear();
    // The selected vehicle is cleared, and the grid is then reopened with an empty car id.
    setSelectedCarId(QString());
    setBrowsing(true);
    mode_ = Daily::Mode::Browse;
    ShowDetail();
  });
}

void TDailyRecordForm::ToolButton8Click() { close(); }

void TDailyRecordForm::ToolButton6Click() {
  guarded([&] {
    if (!HasRight(session_, config_.spec.authCode + QStringLiteral("03"), true, this)) return;
    const int rows = model_->rowCount();
    // These are the same guards as editing: a loaded record must exist and the total row cannot be
    // chosen.
    if (rows < 2 || !plate_ || plate_->helpKeyword().isEmpty()) {
      Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
      return;
    }
    if (currentRow() == rows - 1) {
      Dlg::info(QStringLiteral("对不起,不能删除合计行!"), this);
      return;
    }
    if (!deleteAllowed()) return;
    // The question names the record by plate, date and amount.
    if (!Dlg::confirm(config_.spec.deleteQuestion + QLatin1Char('\n') + namedRecord(currentRow()), this)) return;
    const Daily::Outcome o = store_.remove(session_.db(), shownKey_);
    // The store's message is shown whether the delete succeeded or failed.
    Dlg::info(o.message, this);
    if (!o.ok) return;
    mode_ = Daily::Mode::Browse;
    // Without a list selection the whole view is reset; otherwise the list click is replayed to
    // reload that vehicle.
    if (!ui->pnlVehicles->hasSelection())
      ToolButton10Click();
    else
      rzlstCardClick();
  });
}

bool TDailyRecordForm::blank(const QWidget* box) {
  // Date edits are judged by their own emptiness; any other widget is judged by its trimmed text.
  if (auto* d = qobject_cast<const TNullableDateEdit*>(box)) return d->isEmpty();
  return trimmedText(box).isEmpty();
}

// For example, "0.00" gives 0 cents and an unparsable text gives ok false; both count as zero or
// bad.
bool TDailyRecordForm::zeroOrBad(const TNumericEdit* box) {
  bool ok = false;
  const qint64 cents = Daily::parseCents(box->text(), &ok);
  return !ok || cents == 0;
}

// For example, items "A\B" with name "C" give "A\B\C", while name "B" leaves the items unchanged.
// An empty name also changes nothing.
QString TDailyRecordForm::appendItem(const QString& items, const QString& name) {
  const QString t = items.trimmed();
  const QString n = name.trimmed();
  if (n.isEmpty() || t.contains(n)) return items;
  return t + QLatin1Char('\\') + n;
}

void TDailyRecordForm::setupStaff(TReferenceEdit* field) {
  // Only a picker over tPerson is set, with no look-up, so typed names are not checked against the
  // table.
  field->setPicker({QStringLiteral("职员"), QStringLiteral("tPerson"), QStringLiteral("cPCode"), QStringLiteral("cPName"),
                    QStringLiteral("职员编码"), QStringLiteral("职员姓名"), QString()});
}

void TDailyRecordForm::setupUnit(TReferenceEdit* field, const QString& unitCategory) {
  field->setPicker({QStringLiteral("往来单位"), QStringLiteral("tUnit"), QStringLiteral("cCode"), QStringLiteral("cName"),
                    QStringLiteral("单位编码"), QStringLiteral("单位名称"),
                    QStringLiteral(" AND cLB=") + db::quote(unitCategory)});
  field->setLookup(ReferenceLookup::units(unitCategory), QStringLiteral("对不起，您输入的单位信息不存在!"));
}

void TDailyRecordForm::setupCategory(TReferenceEdit* field, const QString& kindWord, const QString& category,
                                     const QString& notFound) {
  field->setPicker({kindWord, QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                    QStringLiteral("类别编码"), QStringLiteral("类别名称"),
                    QStringLiteral(" AND cCCode=") + db::quote(category)});
  field->setLookup(ReferenceLookup::dictionary(category), notFound);
}

void TDailyRecordForm::setupItems(TReferenceEdit* button, QPlainTextEdit* items, const QString& kindWord,
                                  const QString& category) {
  button->setPicker({kindWord, QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                     QStringLiteral("类别编码"), QStringLiteral("类别名称"),
                     QStringLiteral(" AND cCCode=") + db::quote(category)});
  button->setFixedSize(22, 31);
  // The button serves only as a picker. The picked name is read, the button is emptied, and the
  // name is appended to the memo; the memo is rewritten only when the text changed.
  connect(button, &TReferenceEdit::picked, this, [button, items] {
    const QString name = button->text().trimmed();
    button->clearReference();
    const QString joined = appendItem(items->toPlainText(), name);
    if (joined != items->toPlainText()) items->setPlainText(joined);
  });
}

void TDailyRecordForm::zeroFillBlanks(QWidget* panel) {
  for (auto* n : panel->findChildren<TNumericEdit*>())
    if (n->isBlank()) n->setText(QStringLiteral("0"));
}

QString TDailyRecordForm::checkFormats(QWidget* panel) {
  // The first failing box gets the focus and its message is returned. Numbers are checked first,
  // then dates, then look-ups. An unparsable number counts as too large when Daily::tooLarge says
  // so, and as a format error otherwise.
  for (auto* n : panel->findChildren<TNumericEdit*>()) {
    bool ok = false;
    Daily::parseCents(n->text(), &ok);
    if (!ok) {
      n->setFocus();
      if (Daily::tooLarge(n->text())) return db::money::tooLarge();
      return QStringLiteral("对不起,数值格式不正确!");
    }
  }
  for (auto* d : panel->findChildren<TNullableDateEdit*>())
    if (!d->isEmpty() && !d->isValid()) {
      d->setFocus();
      return QStringLiteral("对不起,日期格式不正确!");
    }
  return lookUpTyped(panel);
}

QString TDailyRecordForm::lookUpTyped(QWidget* panel) {
  for (auto* r : panel->findChildren<TReferenceEdit*>()) {
    // resolveForSave looks up typed text that has no key yet; the first refusal stops the loop
    // with the focus in that box.
    const QString refused = r->resolveForSave();
    if (!refused.isEmpty()) {
      r->setFocus();
      return refused;
    }
  }
  return {};
}

void TDailyRecordForm::clearBlankKeys(QWidget* panel) {
  for (auto* r : panel->findChildren<TReferenceEdit*>())
    if (r->text().trimmed().isEmpty() && !r->property(kKeepsKeyWhenBlank).toBool()) r->setHelpKeyword(QString());
}
