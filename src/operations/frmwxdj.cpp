/*
 * Adds and picks up repair records. TfrmWXDJ fills in the hooks of TDailyRecordForm for repairs:
 * grid columns, field list, checks, and a 取车 button plus grid double-click that open the pick-up
 * dialog TfrmWXQC. TfrmWXDJQuick adds one repair through Daily::Store outside that form. Both
 * share the RepairFields helpers for set-up, field order and checks, and both run guardPlateLeft
 * when the plate field is left. The quick dialog keeps savedKey_ at -1 until a save succeeds.
 */
#include "operations/frmwxdj.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

#include "core/session.h"
#include "core/vehiclestatus.h"
#include "operations/dailyspecs.h"
#include "operations/frmwxqc.h"
#include "platform/clock.h"
#include "ui_frmquickframe.h"
#include "ui_frmwxdjpanel.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {

using Role = TDailyRecordForm::Field::Role;

// Each registration maps a command name to a factory that builds the dialog with the given session
// and parent.
Commands::Registration regWXDJ(QStringLiteral("TfrmWXDJ"),
                               [](QWidget* o, Session& s) -> QDialog* { return new TfrmWXDJ(s, o); });
Commands::Registration regWXDJQuick(QStringLiteral("TfrmWXDJQuick"),
                                    [](QWidget* o, Session& s) -> QDialog* { return new TfrmWXDJQuick(s, o); });

// The field name is read as Latin-1 and the title as UTF-8, because titles are Chinese literals.
ListModel::Column col(const char* field, const char* title) {
  return {QString::fromLatin1(field), QString::fromUtf8(title)};
}

// The picker lists tCar keyed by AutoID and shows cCode; the added condition leaves out vehicles
// whose cStatus is '02' or '03'.
GRefer::Settings carPicker() {
  return {QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"), QStringLiteral("编号"),
          QStringLiteral("车牌号"), QStringLiteral(" AND cStatus<>'02' AND cStatus<>'03'")};
}

// The status guard on leaving the plate while adding, also when the text is
// the one preset (the look-up is then skipped): a vehicle out or in repair
// by now is refused and the field emptied, as the dispatch form does.
void guardPlateLeft(Session& session, TReferenceEdit* plate) {
  // The key is the reference's help keyword. With no key or no text there is nothing to check, so
  // the field is left as it is.
  const QString key = plate->helpKeyword().trimmed();
  if (key.isEmpty() || plate->text().trimmed().isEmpty()) return;
  const VehicleStatus::Vehicle v = VehicleStatus::read(session.db(), key.toLongLong());
  // A failed read only informs and keeps the plate; any other outcome besides Found empties the
  // field with the read's message.
  if (v.outcome == VehicleStatus::Vehicle::Outcome::Failed) {
    Dlg::info(v.message, plate->window());
    return;
  }
  if (v.outcome != VehicleStatus::Vehicle::Outcome::Found) {
    plate->refuse(v.message);
    return;
  }
  // An empty refusal means the stored status allows the vehicle.
  const QString refusal = VehicleStatus::refusal(v.status, v.plate);
  if (!refusal.isEmpty()) plate->refuse(refusal);
}

}  // namespace

namespace RepairFields {

// Both repair dialogs share this set-up; "02" selects which units the repair-shop field offers.
void setUp(Ui::TfrmWXDJPanel& ui) {
  TDailyRecordForm::setupStaff(ui.rzbedtHandler);
  TDailyRecordForm::setupUnit(ui.rzbedtUnit, QStringLiteral("02"));
}

// The unit field also carries cUName, its display-name column, beside the cDWBH key.
QList<TDailyRecordForm::Field> fields(Ui::TfrmWXDJPanel& ui) {
  return {{ui.rzmemSXYY, QStringLiteral("cSXYY"), Role::Plain, {}},
          {ui.rzbedtHandler, QStringLiteral("cHandler"), Role::Handler, {}},
          {ui.rzbedtUnit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
          {ui.rzdtpedtYJDate, QStringLiteral("dtYJDate"), Role::Plain, {}}};
}

QString checks(Ui::TfrmWXDJPanel& ui) {
  // The checks run in order and the first failure's message is returned; an empty string means
  // every check passed.
  if (TDailyRecordForm::blank(ui.rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (ui.rzdtpJYDate->text().trimmed().isEmpty()) return QStringLiteral("送修日期不能为空!");
  if (TDailyRecordForm::blank(ui.rzbedtUnit)) return QStringLiteral("修理厂不能为空!");
  // The date order is checked only when an expected date is entered and both dates are valid. For
  // example, sent on 5 March and expected on 3 March is refused, while equal dates pass.
  if (!ui.rzdtpedtYJDate->isEmpty() && ui.rzdtpJYDate->isValid() && ui.rzdtpedtYJDate->isValid() &&
      ui.rzdtpJYDate->date() > ui.rzdtpedtYJDate->date())
    return QStringLiteral("预计取车日期不能小于送修日期!");
  return {};
}

}  // namespace RepairFields

// ---- The repair form ---------------------------------------------------------

TfrmWXDJ::TfrmWXDJ(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmWXDJPanel>()) {
  // The panel is built before configure because RepairFields::fields refers to its widgets.
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmWXDJ"));
  setWindowTitle(QStringLiteral("车辆维修管理"));
  RepairFields::setUp(*ui);
  Config c;
  c.spec = DailySpecs::repairs();
  c.banner = QStringLiteral("车 辆 维 修 登 记");
  c.columns = {col("cCode", "车牌号"),    col("dtSXDate", "送修日期"), col("cUName", "修理厂"),
               col("dtYJDate", "预计取车"), col("cLBName", "维修类别"), col("dMoney", "金额"),
               col("cSXYY", "送修原因"),   col("dtQCDate", "取车日期"), col("cWXXM", "维修项目"),
               col("cSYCL", "使用材料"),   col("cHandler", "经办人"),   col("cMemo", "备注")};
  c.fields = RepairFields::fields(*ui);
  c.stripes = false;
  configure(c);
  ui->rzbedtCode->setPicker(carPicker());
  // ToolButton9 is looked up by name on the base form's toolbar, relabelled 取车, made visible and
  // bound to the Finish key.
  auto* b9 = findChild<QToolButton*>(QStringLiteral("ToolButton9"));
  b9->setText(QStringLiteral("取车"));
  b9->setVisible(true);
  connect(b9, &QToolButton::clicked, this, &TfrmWXDJ::ToolButton9Click);
  ToolbarKeys::bind(b9, ToolbarKeys::Finish);
  connect(grid(), &QTableView::doubleClicked, this, &TfrmWXDJ::rzdbgrdJYBDblClick);
  // The plate is guarded only while adding, and guarded() wraps the check.
  connect(ui->rzbedtCode, &TReferenceEdit::left, this, [this] {
    guarded([&] {
      if (mode() == Daily::Mode::Add) guardPlateLeft(session_, ui->rzbedtCode);
    });
  });
}

TfrmWXDJ::~TfrmWXDJ() = default;

QString TfrmWXDJ::checks() { return RepairFields::checks(*ui); }

// The status comes from the looked-up values, and the plate shown in the refusal is the field's
// text.
QString TfrmWXDJ::vehicleRefusal(const QVariantMap& values) {
  return VehicleStatus::refusal(values.value(QStringLiteral("cStatus")).toString(), ui->rzbedtCode->text());
}

void TfrmWXDJ::showDefaults() {
  // The pick-up button starts disabled and Panel1 hidden; loadOwn sets both again for each loaded
  // row.
  findChild<QToolButton*>(QStringLiteral("ToolButton9"))->setEnabled(false);
  ui->Panel1->setVisible(false);
  loadedPicked_ = false;
  ui->rzdtpedtYJDate->setDate(QDate());
}

void TfrmWXDJ::addDefaults() {
  ui->Panel1->setVisible(false);
  loadedPicked_ = false;
  ui->rzdtpedtYJDate->setEnabled(true);
  ui->rzdtpedtYJDate->setDate(QDate());
}

void TfrmWXDJ::setOwnEditing(bool editing) {
  // A repair already picked up keeps its send date locked while it is edited; nothing here enables
  // it again.
  if (editing && mode() == Daily::Mode::Edit && loadedPicked_) ui->rzdtpJYDate->setEnabled(false);
}

void TfrmWXDJ::loadOwn(int row) {
  // A repair counts as picked up when its dtQCDate text is not blank; only open repairs show
  // Panel1 and enable 取车.
  loadedPicked_ = !gridModel()->text(row, QStringLiteral("dtQCDate")).trimmed().isEmpty();
  ui->Panel1->setVisible(!loadedPicked_);
  findChild<QToolButton*>(QStringLiteral("ToolButton9"))->setEnabled(!loadedPicked_);
}

void TfrmWXDJ::ToolButton9Click() {
  guarded([&] {
    // The button needs right "020404" even for a picked-up row.
    if (!HasRight(session_, QStringLiteral("020404"), true, this)) return;
    const int rows = gridModel()->rowCount();
    const int row = currentRow();
    // Fewer than two rows, no current row, or the last row opens nothing. For example, with 5 rows
    // the current row 4 is ignored.
    if (rows < 2 || row < 0 || row == rows - 1) return;
    const qint64 key = gridModel()->text(row, QStringLiteral("AutoID")).toLongLong();
    // ToolButton1Click runs only when the pick-up dialog was accepted.
    if (TfrmWXQC::open(session_, key, TfrmWXQC::Opener::Button, this) == QDialog::Accepted) ToolButton1Click();
  });
}

void TfrmWXDJ::rzdbgrdJYBDblClick() {
  guarded([&] {
    const int rows = gridModel()->rowCount();
    const int row = currentRow();
    // Only an open repair asks for "020404" here; a picked-up one opens without it, and TfrmWXQC
    // asks "020405" before saving. The right is asked before the row and mode checks.
    const bool open = row >= 0 && gridModel()->text(row, QStringLiteral("dtQCDate")).trimmed().isEmpty();
    if (open && !HasRight(session_, QStringLiteral("020404"), true, this)) return;
    // Outside Browse mode a double-click opens nothing.
    if (rows < 2 || row < 0 || row == rows - 1 || mode() != Daily::Mode::Browse) return;
    const qint64 key = gridModel()->text(row, QStringLiteral("AutoID")).toLongLong();
    if (TfrmWXQC::open(session_, key, TfrmWXQC::Opener::DoubleClick, this) == QDialog::Accepted) ToolButton1Click();
  });
}

// ---- The quick repair dialog ---------------------------------------------------

TfrmWXDJQuick::TfrmWXDJQuick(Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      frame_(std::make_unique<Ui::TfrmQuickFrame>()),
      ui(std::make_unique<Ui::TfrmWXDJPanel>()) {
  frame_->setupUi(this);
  // The shared frame supplies the banner and buttons, and the repair panel goes into its
  // pnlDetail.
  ui->setupUi(frame_->pnlDetail);
  setObjectName(QStringLiteral("TfrmWXDJQuick"));
  setWindowTitle(QStringLiteral("车辆维修登记"));
  frame_->lblBanner->setText(QStringLiteral("车 辆 维 修 登 记"));
  ui->Panel1->setVisible(false);
  RepairFields::setUp(*ui);
  // Every reference field is given the session and made editable, since this dialog only adds.
  for (auto* r : frame_->pnlDetail->findChildren<TReferenceEdit*>()) {
    r->setSession(&session_);
    r->setEditing(true);
    r->setReadOnly(false);
  }
  ui->rzbedtCode->setPicker(carPicker());
  // The look-up also returns cStatus, so lookedUp can refuse an unavailable vehicle at once.
  ui->rzbedtCode->setLookup(ReferenceLookup::vehicles().withValues({QStringLiteral("cStatus")}),
                            QStringLiteral("对不起，您输入的车牌号不存在!"));
  connect(ui->rzbedtCode, &TReferenceEdit::lookedUp, this, [this] {
    const QString refusal = VehicleStatus::refusal(
        ui->rzbedtCode->lastLookup().values.value(QStringLiteral("cStatus")).toString(), ui->rzbedtCode->text());
    if (!refusal.isEmpty()) ui->rzbedtCode->refuse(refusal);
  });
  connect(ui->rzbedtCode, &TReferenceEdit::left, this,
          [this] { Guard::run(this, [&] { guardPlateLeft(session_, ui->rzbedtCode); }); });
  EnterMovesOn::install(frame_->pnlDetail);
  connect(frame_->RzBitBtn1, &QPushButton::clicked, this, &TfrmWXDJQuick::RzBitBtn1Click);
  connect(frame_->RzBitBtn2, &QPushButton::clicked, this, &TfrmWXDJQuick::RzBitBtn2Click);
  // 确定 saves by its key; Enter on the focused button presses it.
  ToolbarKeys::bind(frame_->RzBitBtn1, ToolbarKeys::Save);
  ToolbarKeys::enterPresses(frame_->RzBitBtn2);
}

TfrmWXDJQuick::~TfrmWXDJQuick() = default;

void TfrmWXDJQuick::setVehicle(qint64 carId, const QString& plate) {
  // The car id becomes the reference key and the trimmed plate its text.
  ui->rzbedtCode->setReference(QString::number(carId), plate.trimmed());
}

void TfrmWXDJQuick::keyPressEvent(QKeyEvent* event) {
  if (escapeIgnored(event, true)) return;
  QDialog::keyPressEvent(event);
}

void TfrmWXDJQuick::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ makes FormShow run on the first show only, so showing again keeps what was typed.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmWXDJQuick::FormShow() {
  // The send date starts at today, the expected date blank, and focus goes to the handler.
  ui->rzdtpJYDate->setDate(Clock::today());
  ui->rzdtpedtYJDate->setDate(QDate());
  ui->rzbedtHandler->setFocus();
}

void TfrmWXDJQuick::RzBitBtn1Click() {
  Guard::run(this, [&] {
    // Once saved, another click does nothing, so a repair is never added twice.
    if (savedKey_ >= 0) return;
    QString refused = RepairFields::checks(*ui);
    // Format checks run only after the field checks pass, so only one message is shown.
    if (refused.isEmpty()) refused = TDailyRecordForm::checkFormats(frame_->pnlDetail);
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    // Blank reference keys are cleared before the record is read from the fields.
    TDailyRecordForm::clearBlankKeys(frame_->pnlDetail);
    const Daily::Record r = TDailyRecordForm::recordOf(ui->rzbedtCode, ui->rzdtpJYDate, RepairFields::fields(*ui));
    // The store claims the vehicle: one that is out or in repair by now is refused.
    const Daily::Outcome o = Daily::Store(DailySpecs::repairs()).add(session_.db(), r);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    // savedKey_ is set before accept, so savedKey() is valid once the dialog returns Accepted.
    savedKey_ = o.key;
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

void TfrmWXDJQuick::RzBitBtn2Click() { reject(); }
