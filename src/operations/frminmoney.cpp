/*
 * Keeps income records per vehicle. The vehicle list panel chooses a vehicle; ShowData loads that
 * vehicle's incomes into the grid, and showRow copies the current row into the boxes, keeping its
 * key (shownKey_) and loaded values (loaded_). EditMode holds "增加" or "编辑" while adding or editing
 * and is empty while browsing. ReadFalse, ReadTrue and setBrowsing switch the boxes and toolbar
 * between the two states. ToolButton2Click checks and saves through Income::add or Income::edit,
 * ToolButton6Click deletes the shown income, and ToolButton1Click drops what was typed and reads
 * the stored records again.
 */
#include "operations/frminmoney.h"

#include <QCloseEvent>
#include <QListView>
#include <QPlainTextEdit>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/loadedrow.h"
#include "database/money.h"
#include "database/sql.h"
#include "masterdata/archiveform.h"
#include "operations/incomestore.h"
#include "platform/clock.h"
#include "ui_frminmoney.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/listbinding.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"
#include "widgets/vehiclelistpanel.h"

namespace {
// Registers the form under "TFrmInMoney"; the factory creates it with the opener as parent.
Commands::Registration reg(QStringLiteral("TFrmInMoney"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TFrmInMoney(s, o); });
}  // namespace

TFrmInMoney::TFrmInMoney(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TFrmInMoney>()), model_(new ListModel(this)) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  ui->pnlVehicles->setSource(session, VehicleListPanel::vehicles(), VehicleListPanel::LocateMode::Exact);
  // Each pair is a model column name and its grid header title; showRow reads further columns
  // (AutoID, iCarID, cFB, Driver, cHandler, cDWBH) from the same rows.
  model_->setColumns({{QStringLiteral("cCode"), QStringLiteral("车牌号")},
                      {QStringLiteral("dtDate"), QStringLiteral("收入日期")},
                      {QStringLiteral("FBNC"), QStringLiteral("收入费别")},
                      {QStringLiteral("dMoney"), QStringLiteral("收入金额")},
                      {QStringLiteral("SJNC"), QStringLiteral("司机")},
                      {QStringLiteral("DriverSR"), QStringLiteral("司机提成")},
                      {QStringLiteral("ZYNC"), QStringLiteral("经办人")},
                      {QStringLiteral("JBDT"), QStringLiteral("经办日期")},
                      {QStringLiteral("DWNC"), QStringLiteral("收入单位")},
                      {QStringLiteral("cMemo"), QStringLiteral("备注")}});
  // Amounts as money ("0.00"), dates with their time of day when they have one.
  RecordGrid::setUp(ui->rzdbgrdsrb, model_, {QStringLiteral("dMoney"), QStringLiteral("DriverSR")}, {QStringLiteral("JBDT")});
  ui->rzdbgrdsrb->setAlternatingRowColors(true);
  QPalette pal = ui->rzdbgrdsrb->palette();
  // Alternate rows get a fixed tint, and highlighted text stays black so a selected row remains
  // readable.
  pal.setColor(QPalette::AlternateBase, QColor(0xE9, 0xF0, 0xF6));
  pal.setColor(QPalette::HighlightedText, Qt::black);
  ui->rzdbgrdsrb->setPalette(pal);
  // Both amounts take two decimals and accept negative values.
  for (TNumericEdit* n : {ui->rznedtMoney, ui->SJTC}) {
    n->setDecimals(2);
    n->setAllowNegative(true);
  }
  // Each reference box needs the session for its picker and look-up.
  for (TReferenceEdit* r : {ui->rzbedtCode, ui->rzdriver, ui->rzbedtHandler, ui->rzbedtUnit, ui->SRFB})
    r->setSession(&session);
  ui->rzbedtCode->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                             QStringLiteral("编号"), QStringLiteral("车牌号"), QString()});
  ui->rzdriver->setPicker({QString(), QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
                           QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"), QString()});
  ui->rzbedtHandler->setPicker({QStringLiteral("职员"), QStringLiteral("tPerson"), QStringLiteral("cPCode"),
                                QStringLiteral("cPName"), QStringLiteral("职员编码"), QStringLiteral("职员姓名"), QString()});
  // The unit picker is narrowed by the extra condition on cLB, and the category picker below by
  // the one on cCCode.
  ui->rzbedtUnit->setPicker({QStringLiteral("往来单位"), QStringLiteral("tUnit"), QStringLiteral("cCode"),
                             QStringLiteral("cName"), QStringLiteral("单位编码"), QStringLiteral("单位名称"),
                             QStringLiteral(" AND cLB='05'")});
  ui->SRFB->setPicker({QStringLiteral("费别"), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                       QStringLiteral("类别编码"), QStringLiteral("类别名称"), QStringLiteral(" and cCCode='13' ")});
  // Leaving a box looks nothing up (references come from the pickers and the
  // list), but the save looks up a name typed without a pick, so that it is
  // stored with its key or refused, never dropped: the vehicle and the
  // category with the form's own refusals, the others with their kind's.
  const QList<QPair<TReferenceEdit*, QPair<ReferenceLookup, QString>>> lookups = {
      {ui->rzbedtCode, {ReferenceLookup::vehicles(), QStringLiteral("对不起,车牌号无效!")}},
      {ui->SRFB, {ReferenceLookup::dictionary(QStringLiteral("13")), QStringLiteral("对不起,收入费别无效!")}},
      {ui->rzbedtUnit, {ReferenceLookup::units(QStringLiteral("05")), QStringLiteral("对不起，您输入的单位信息不存在!")}},
      {ui->rzdriver, {ReferenceLookup::drivers(), QStringLiteral("对不起，您输入的驾驶员信息不存在!")}},
      {ui->rzbedtHandler, {ReferenceLookup::staff(), QStringLiteral("对不起，您输入的职员信息不存在!")}}};
  // Each box gets its look-up and refusal text, but leaving it runs nothing; ToolButton2Click runs
  // the look-ups through lookUpTyped.
  for (const auto& l : lookups) {
    l.first->setLookup(l.second.first, l.second.second);
    l.first->setLooksUpOnLeaving(false);
  }
  // The toolbar is connected with no delete key, so ToolButton6Click deletes only by its button.
  ArchiveForm::connectToolbar(this, ui.get(), ToolbarKeys::kNoDeleteKey);
  // Enter moves on from box to box (the remark keeps it for new lines);
  // deleting asks no question: no delete key.
  EnterMovesOn::install(ui->RzGroupBox2);
  connect(ui->ToolButton9, &QToolButton::clicked, this, &TFrmInMoney::ToolButton9Click);
  connect(ui->ToolButton10, &QToolButton::clicked, this, &TFrmInMoney::ToolButton10Click);
  // The income under the grid's cursor is the one shown, changed and
  // deleted, however the cursor got there; the vehicle list only chooses
  // the vehicle whose incomes the grid shows.
  // While adding or editing the grid stays on the record being edited.
  ListBinding::bind(ui->rzdbgrdsrb, [this](int row) { gridClick(row); }, ListBinding::Role::Record,
                    [this] { return !EditMode.isEmpty(); });
  connect(ui->pnlVehicles, &VehicleListPanel::chosen, this, &TFrmInMoney::vehicleChosen);
  // The form starts in the browsing state.
  SetButtonEnable(this, true);
}

TFrmInMoney::~TFrmInMoney() = default;

void TFrmInMoney::setBrowsing(bool browsing) {
  SetButtonEnable(this, browsing);
  // The two extra buttons stay hidden whatever the state.
  ui->ToolButton9->setVisible(false);
  ui->ToolButton10->setVisible(false);
  ui->pnlVehicles->setBrowsing(browsing);
}

// Clears all five references, sets both amounts to "0" and both dates to today. The remark is left
// as it is, which is why ToolButton1Click clears it separately.
void TFrmInMoney::iniform() {
  for (TReferenceEdit* r : {ui->rzbedtCode, ui->rzdriver, ui->rzbedtHandler, ui->rzbedtUnit, ui->SRFB})
    r->clearReference();
  ui->rznedtMoney->setText(QStringLiteral("0"));
  ui->SJTC->setText(QStringLiteral("0"));
  ui->rzdtpJYDate->setDate(Clock::today());
  ui->JBDT->setDate(Clock::today());
}

// Reference boxes stay enabled but read only, so their text remains readable; the date boxes are
// disabled instead.
void TFrmInMoney::ReadTrue() {
  for (TReferenceEdit* r : {ui->rzbedtCode, ui->rzdriver, ui->rzbedtHandler, ui->rzbedtUnit, ui->SRFB}) {
    r->setReadOnly(true);
    r->setEnabled(true);
    r->setEditing(false);
  }
  ui->rznedtMoney->setReadOnly(true);
  ui->SJTC->setReadOnly(true);
  ui->rzmemMemo->setReadOnly(true);
  ui->rzdtpJYDate->setEnabled(false);
  ui->JBDT->setEnabled(false);
}

// Leaves the enabled state of the plate box alone; ToolButton4Click and ToolButton5Click set it
// themselves.
void TFrmInMoney::ReadFalse() {
  for (TReferenceEdit* r : {ui->rzbedtCode, ui->rzdriver, ui->rzbedtHandler, ui->rzbedtUnit, ui->SRFB}) {
    r->setReadOnly(false);
    r->setEditing(true);
  }
  ui->rznedtMoney->setReadOnly(false);
  ui->SJTC->setReadOnly(false);
  ui->rzmemMemo->setReadOnly(false);
  ui->rzdtpJYDate->setEnabled(true);
  ui->JBDT->setEnabled(true);
}

void TFrmInMoney::loadData() { ui->pnlVehicles->fill(); }

int TFrmInMoney::currentRow() const {
  const QModelIndex i = ui->rzdbgrdsrb->currentIndex();
  // -1 when the grid has no current row.
  return i.isValid() ? i.row() : -1;
}

void TFrmInMoney::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TFrmInMoney::FormShow() {
  Guard::run(this, [&] {
    // Order matters: browsing state, no edit mode, defaults, the vehicle list filled, boxes read
    // only, then the first vehicle, if any, is clicked so its incomes are shown.
    setBrowsing(true);
    EditMode.clear();
    iniform();
    loadData();
    ReadTrue();
    if (ui->pnlVehicles->count() > 0) ui->pnlVehicles->clickRow(0);
  });
}

void TFrmInMoney::ShowData(bool keepRow, const QString& carKey) {
  // The row is taken before the reload so keepRow can return to about the same place.
  const int before = currentRow();
  const db::Stmt st = Income::gridStatement(carKey);
  QString error;
  // Painting is paused during the reload and the column fitting, and is turned back on even when
  // the open fails.
  ui->rzdbgrdsrb->setUpdatesEnabled(false);
  const bool opened = model_->open(session_.db(), st.sql, st.binds, QString(), QString(), &error);
  // Columns sized to their titles and texts (dates with their time whole).
  if (opened) fitColumnsToContents(ui->rzdbgrdsrb);
  ui->rzdbgrdsrb->setUpdatesEnabled(true);
  if (!opened) return;
  int row = model_->rowCount() > 0 ? 0 : -1;
  // keepRow keeps the old row, clamped to the new count: old row 5 with 3 rows left gives row 2.
  // Otherwise the first row is used, or -1 on an empty result.
  if (keepRow && before >= 0 && model_->rowCount() > 0) row = qMin(before, model_->rowCount() - 1);
  if (row >= 0) {
    // Quiet keeps the cursor move from calling gridClick, so showRow runs once below.
    ListBinding::Quiet quiet(ui->rzdbgrdsrb);
    ui->rzdbgrdsrb->setCurrentIndex(model_->index(row, 0));
  }
  // With no rows showRow changes nothing, and the boxes keep what the caller set, such as
  // iniform's defaults.
  showRow(row);
}

void TFrmInMoney::showRow(int row) {
  // t gives a column's text and v its raw value. loaded_ is the row's snapshot that
  // ToolButton2Click hands to Income::edit with the income's columns.
  if (row < 0 || row >= model_->rowCount()) return;
  auto t = [&](const char* f) { return model_->text(row, QLatin1String(f)); };
  auto v = [&](const char* f) { return model_->rows().value(row, model_->rows().columnIndex(QLatin1String(f))); };
  shownKey_ = t("AutoID").toLongLong();
  loaded_ = db::loaded::ofRow(model_->rows(), row);
  ui->lbid->setProperty("HelpKeyword", t("AutoID"));
  ui->rzbedtCode->setReference(t("iCarID"), t("cCode"));
  // Only the date part of the stored values is shown.
  ui->rzdtpJYDate->setDate(dates::parse(v("dtDate")).date());
  ui->SRFB->setReference(t("cFB"), t("FBNC"));
  ui->rznedtMoney->setValue(v("dMoney").toDouble());
  ui->rzdriver->setReference(t("Driver"), t("SJNC"));
  ui->SJTC->setValue(v("DriverSR").toDouble());
  ui->rzbedtHandler->setReference(t("cHandler"), t("ZYNC"));
  ui->JBDT->setDate(dates::parse(v("JBDT")).date());
  ui->rzbedtUnit->setReference(t("cDWBH"), t("DWNC"));
  ui->rzmemMemo->setPlainText(v("cMemo").toString());
}

void TFrmInMoney::gridClick(int row) {
  if (model_->rowCount() == 0) return;
  // While editing, the cursor is moved back to the row whose AutoID is shownKey_, so the grid
  // stays on the edited record; if no row matches, the cursor stays where it went.
  if (!EditMode.isEmpty()) {
    for (int r = 0; r < model_->rowCount(); ++r)
      if (shownKey_ >= 0 && model_->text(r, QStringLiteral("AutoID")).toLongLong() == shownKey_) {
        ui->rzdbgrdsrb->setCurrentIndex(model_->index(r, 0));
        break;
      }
    return;
  }
  {
    // Quiet so the cursor move does not call back into gridClick.
    ListBinding::Quiet quiet(ui->rzdbgrdsrb);
    ui->rzdbgrdsrb->setCurrentIndex(model_->index(row, 0));
  }
  showRow(row);
}

void TFrmInMoney::vehicleChosen(const QString& key) {
  Guard::run(this, [&] {
    // Choosing another vehicle is ignored while adding or editing.
    if (!EditMode.isEmpty()) return;
    iniform();
    // The plate box is preset with the chosen key and the list's text, then the grid starts at the
    // first income.
    ui->rzbedtCode->setReference(key, ui->pnlVehicles->currentText());
    ShowData(false, key);
  });
}

void TFrmInMoney::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("020901"), true, this)) return;
  EditMode = QStringLiteral("增加");
  ReadFalse();
  ui->rzbedtCode->setEnabled(true);
  // The vehicle key and plate are read before iniform clears them, then restored, so a new income
  // is for the vehicle being shown.
  const QString key = ui->rzbedtCode->helpKeyword(), plate = ui->rzbedtCode->text();
  iniform();
  ui->rzbedtCode->setReference(key, plate);
  setBrowsing(false);
  EnterMovesOn::enter(ui->rzdtpJYDate);
}

void TFrmInMoney::ToolButton5Click() {
  // Needs "020902" and at least one income; the plate box is disabled so an edited income keeps
  // its vehicle.
  if (!HasRight(session_, QStringLiteral("020902"), true, this)) return;
  if (model_->rowCount() == 0) {
    Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
    return;
  }
  EditMode = QStringLiteral("编辑");
  ReadFalse();
  ui->rzbedtCode->setEnabled(false);
  setBrowsing(false);
  EnterMovesOn::enter(ui->rzdtpJYDate);
}

void TFrmInMoney::ToolButton2Click() {
  Guard::run(this, [&] {
    // Does nothing unless adding or editing. The checks run in order: typed names, plate,
    // category, both dates, too-large amounts, then the remark, and each refusal focuses its box.
    if (EditMode.isEmpty()) return;
    auto refuse = [this](QWidget* w, const char* text) {
      Dlg::info(QString::fromUtf8(text), this);
      w->setFocus();
    };
    // Names typed but not picked: looked up now (the toolbar takes no focus).
    if (const QString typed = TDailyRecordForm::lookUpTyped(ui->RzGroupBox2); !typed.isEmpty()) {
      Dlg::info(typed, this);
      return;
    }
    if (ui->rzbedtCode->text().trimmed().isEmpty() || ui->rzbedtCode->helpKeyword().trimmed().isEmpty())
      return refuse(ui->rzbedtCode, "对不起,车牌号无效!");
    if (ui->SRFB->text().trimmed().isEmpty() || ui->SRFB->helpKeyword().trimmed().isEmpty())
      return refuse(ui->SRFB, "对不起,收入费别无效!");
    if (!ui->rzdtpJYDate->isValid()) return refuse(ui->rzdtpJYDate, "对不起,收入日期无效!");
    if (!ui->JBDT->isValid()) return refuse(ui->JBDT, "对不起,经办日期无效!");
    for (TNumericEdit* n : {ui->rznedtMoney, ui->SJTC})
      if (Daily::tooLarge(n->text())) {
        Dlg::info(db::money::tooLarge(), this);
        n->setFocus();
        return;
      }
    if (const QString refusal = db::textRefusal(ui->rzmemMemo->toPlainText()); !refusal.isEmpty()) {
      Dlg::info(refusal, this);
      ui->rzmemMemo->setFocus();
      return;
    }
    Income::Values v;
    bool okMoney = false, okCommission = false;
    v.carId = ui->rzbedtCode->helpKeyword().trimmed().toLongLong();
    v.date = ui->rzdtpJYDate->date();
    v.kind = ui->SRFB->helpKeyword().trimmed();
    v.cents = Daily::parseCents(ui->rznedtMoney->textOrZero(), &okMoney);
    // Handler, unit and driver are optional: a blank name stores an empty key rather than a stale
    // one.
    v.handler = ui->rzbedtHandler->text().trimmed().isEmpty() ? QString() : ui->rzbedtHandler->helpKeyword().trimmed();
    v.handled = ui->JBDT->date();
    v.unit = ui->rzbedtUnit->text().trimmed().isEmpty() ? QString() : ui->rzbedtUnit->helpKeyword().trimmed();
    v.driver = ui->rzdriver->text().trimmed().isEmpty() ? QString() : ui->rzdriver->helpKeyword().trimmed();
    v.commission = Daily::parseCents(ui->SJTC->textOrZero(), &okCommission);
    v.memo = ui->rzmemMemo->toPlainText().trimmed();
    const bool adding = EditMode == QStringLiteral("增加");
    // Only an edit carries the loaded values, so Income::edit can report a record changed or
    // deleted elsewhere.
    if (!adding) v.loaded = db::loaded::pick(loaded_, Income::columns());
    bool gone = false, vehicleGone = false;
    QString refused;
    // If either amount fails to parse, neither add nor edit runs, and the message falls back to
    // the database failure text or "操作失败!".
    const bool saved = okMoney && okCommission &&
                       (adding ? Income::add(session_.db(), v, &vehicleGone) >= 0
                               : Income::edit(session_.db(), shownKey_, v, &gone, &refused));
    // A vehicle reported gone by the add replaces any other refusal text.
    if (vehicleGone) refused = Daily::vehicleGone();
    if (!saved) {
      Dlg::info(!refused.isEmpty() ? refused : db::failureMessage(session_.db(), QStringLiteral("操作失败!")), this);
      // Changed or deleted by another workstation: the stored records again.
      if (refused == db::loaded::changedText() || refused == db::loaded::deletedText()) {
        EditMode.clear();
        ReadTrue();
        setBrowsing(true);
        ShowData(true, QString::number(v.carId));
      }
      return;
    }
    // After an add the grid starts at its first row; after an edit it keeps its position.
    ShowData(!adding, QString::number(v.carId));
    Dlg::info(QStringLiteral("操作成功!"), this);
    EditMode.clear();
    ReadTrue();
    setBrowsing(true);
  });
}

void TFrmInMoney::ToolButton6Click() {
  Guard::run(this, [&] {
    // Needs "020903" and at least one income. The income under the cursor (shownKey_) is deleted
    // without a question, and the grid then reloads the chosen vehicle from its first row.
    if (!HasRight(session_, QStringLiteral("020903"), true, this)) return;
    if (model_->rowCount() == 0) {
      Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
      return;
    }
    if (!Income::remove(session_.db(), shownKey_)) {
      Dlg::info(db::failureMessage(session_.db(), QStringLiteral("删除数据失败!")), this);
      return;
    }
    Dlg::info(QStringLiteral("删除数据成功!"), this);
    EditMode.clear();
    ShowData(false, ui->pnlVehicles->currentKey());
    ReadTrue();
    setBrowsing(true);
  });
}

void TFrmInMoney::ToolButton1Click() {
  Guard::run(this, [&] {
    // What was typed is dropped: the income shown before (the one being
    // changed) is read again as it is stored, among the chosen vehicle's.
    const qint64 shown = shownKey_;
    EditMode.clear();
    ReadTrue();
    setBrowsing(true);
    const QString car = ui->pnlVehicles->selectedKey();
    const int item = ui->pnlVehicles->model()->rowOfKey(car);
    iniform();
    // The plate box shows the selected vehicle's text, or stays blank when the key is not in the
    // list.
    ui->rzbedtCode->setReference(car, item >= 0 ? ui->pnlVehicles->textAt(item) : QString());
    ui->rzmemMemo->clear();
    // Resetting the key keeps any stale value from being shown after the reload.
    shownKey_ = -1;
    ui->lbid->setProperty("HelpKeyword", QString());
    ShowData(false, car);
    // The income shown before is selected again if it is still listed; gridClick shows it, since
    // edit mode is already cleared.
    for (int r = 0; r < model_->rowCount(); ++r)
      if (model_->text(r, QStringLiteral("AutoID")).toLongLong() == shown) gridClick(r);
  });
}

// 退出 gives Rejected.
void TFrmInMoney::ToolButton8Click() { done(QDialog::Rejected); }

void TFrmInMoney::keyPressEvent(QKeyEvent* event) {
  // Esc does nothing while adding or editing; Enter on a toolbar button presses it.
  if (escapeIgnored(event, !EditMode.isEmpty())) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

void TFrmInMoney::closeEvent(QCloseEvent* event) {
  // The close box also gives Rejected.
  setResult(QDialog::Rejected);
  QDialog::closeEvent(event);
}
