/*
 * Records vehicle dispatches, both as a full record form over the trip list and as a one-shot
 * quick dialog, and registers both by name with Commands. The two share one panel layout and one
 * DispatchFields object, which wires the panel's pickers and look-ups, maps widgets to stored
 * columns, checks the required fields, reads the vehicle when the plate box is left, turns the
 * reason name into its code and adds the time parts to a record. TfrmCCDJ feeds these into the
 * TDailyRecordForm hooks and adds return and reprint buttons. TfrmCCDJQuick runs the whole add
 * itself and closes once it has saved.
 */
#include "operations/frmccdj.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include "core/session.h"
#include "core/vehiclestatus.h"
#include "database/dates.h"
#include "database/sql.h"
#include "operations/dailyspecs.h"
#include "operations/frmclsc.h"
#include "operations/tripstore.h"
#include "operations/usesheet.h"
#include "platform/clock.h"
#include "ui_frmccdjpanel.h"
#include "ui_frmquickframe.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {

using Role = TDailyRecordForm::Field::Role;

// Each registration pairs a command name with a factory that builds the dialog on the given
// session and parent widget.
Commands::Registration regCCDJ(QStringLiteral("TfrmCCDJ"),
                               [](QWidget* o, Session& s) -> QDialog* { return new TfrmCCDJ(s, o); });
Commands::Registration regCCDJQuick(QStringLiteral("TfrmCCDJQuick"),
                                    [](QWidget* o, Session& s) -> QDialog* { return new TfrmCCDJQuick(s, o); });

// The field name is taken as Latin-1 and the caption as UTF-8, so the Chinese titles below
// survive.
ListModel::Column col(const char* field, const char* title) {
  return {QString::fromLatin1(field), QString::fromUtf8(title)};
}

// Builds a picker over the shared dictionary table tBase, showing cCode and cName and limited to
// one category by the quoted cCCode filter. For example, ("目的地", "15", ...) lists only rows with
// cCCode '15'.
GRefer::Settings dictionary(const char* word, const char* cat, const char* keyCaption, const char* nameCaption) {
  return {QString::fromUtf8(word), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
          QString::fromUtf8(keyCaption), QString::fromUtf8(nameCaption),
          QStringLiteral(" AND cCCode=") + db::quote(QString::fromLatin1(cat))};
}

// The plate pickers' extra filter: vehicles whose cStatus is '03' are not offered.
const QString kCarPicker = QStringLiteral(" AND cStatus<>'03'");

}  // namespace

// ---- The shared dispatch fields --------------------------------------------

DispatchFields::DispatchFields(Session& session, Ui::TfrmCCDJPanel& ui, QWidget* form)
    : QObject(form), session_(session), ui_(ui), form_(form) {
  // The driver picker has no extra filter: every row of tDriver is offered.
  ui_.rzbedtHandler->setPicker({QStringLiteral("驾驶员"), QStringLiteral("tDriver"), QStringLiteral("cCode"),
                                QStringLiteral("cName"), QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"),
                                QString()});
  ui_.rzbedtHandler->setLookup(ReferenceLookup::drivers(), QStringLiteral("对不起，您输入的驾驶员信息不存在!"));
  // The department: picked; its key stays under typed or erased text. Leaving
  // it looks nothing up, but a name typed without a pick is looked up by the
  // save (found: its code; none: refused), never stored without its code.
  ui_.rzbedtDep->setKeepsKeyWhenTyped(true);
  ui_.rzbedtDep->setProperty(TDailyRecordForm::kKeepsKeyWhenBlank, true);
  ui_.rzbedtDep->setLookup(ReferenceLookup::dictionary(QStringLiteral("01")),
                           QStringLiteral("对不起，您输入的部门信息不存在!"));
  ui_.rzbedtDep->setLooksUpOnLeaving(false);
  connect(ui_.rzbedtDep, &TReferenceEdit::pickRequested, this, [this] { Guard::run(form_, [&] { depPick(); }); });
  connect(ui_.rzbedtYCR, &TReferenceEdit::pickRequested, this, [this] { Guard::run(form_, [&] { ycrPick(); }); });
  ui_.rzbedtCCYY->setPicker(dictionary("出车原因", "17", "原因编码", "出车原因"));
  ui_.rzbedtMDD->setPicker(dictionary("目的地", "15", "地点编码", "地点名称"));
  ui_.rzdtpJYTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  ui_.rzedtYJHCTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void DispatchFields::depPick() {
  // The person picker is filtered by department, so a person picked for the previous department is
  // cleared before the department changes.
  ui_.rzbedtYCR->clearReference();
  // The picker exists only for the length of the pick and is removed afterwards, so outside a pick
  // the box relies on its look-up alone.
  ui_.rzbedtDep->setPicker(dictionary("部门信息", "01", "部门编码", "部门名称"));
  ui_.rzbedtDep->pick();
  ui_.rzbedtDep->clearPicker();
}

void DispatchFields::ycrPick() {
  // Both the kept key and the visible text are required. A department whose text was erased but
  // whose key was kept (setKeepsKeyWhenTyped) is treated as not chosen.
  const QString dep = ui_.rzbedtDep->helpKeyword().trimmed();
  if (dep.isEmpty() || ui_.rzbedtDep->text().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("对不起，请先选择部门！"), form_);
    ui_.rzbedtDep->setFocus();
    return;
  }
  // Offers only the tPerson rows whose cDcode equals the chosen department's key.
  ui_.rzbedtYCR->setPicker({QStringLiteral("职员"), QStringLiteral("tPerson"), QStringLiteral("cPCode"),
                            QStringLiteral("cPName"), QStringLiteral("职员编码"), QStringLiteral("职员姓名"),
                            QStringLiteral(" and cDcode=") + db::quote(dep)});
  ui_.rzbedtYCR->pick();
  ui_.rzbedtYCR->clearPicker();
}

// Maps each panel widget to its stored column. For the driver and the two coded fields, the last
// item names a second column that holds the shown name, such as cCCYY with cCCYYName.
QList<TDailyRecordForm::Field> DispatchFields::fields() const {
  return {{ui_.rzbedtHandler, QStringLiteral("cDriver"), Role::Driver, QStringLiteral("cDriverName")},
          {ui_.rzbedtYCR, QStringLiteral("cYCR"), Role::Plain, {}},
          {ui_.rzedtSXR, QStringLiteral("cSXRY"), Role::Plain, {}},
          {ui_.rzbedtCCYY, QStringLiteral("cCCYY"), Role::Code, QStringLiteral("cCCYYName")},
          {ui_.rzmemSXYY, QStringLiteral("cCCSM"), Role::Plain, {}},
          {ui_.rzbedtMDD, QStringLiteral("cMDD"), Role::Plain, {}},
          {ui_.rznedtCCLC, QStringLiteral("dCCLC"), Role::Decimal, {}},
          {ui_.rzedtYJHCDate, QStringLiteral("dtYJHCDate"), Role::Plain, {}},
          {ui_.rzbedtDep, QStringLiteral("cDCode"), Role::Code, QStringLiteral("cDCodeName")}};
}

// Returns the first refusal in the order plate, dispatch date, driver. An empty string means every
// required field is filled.
QString DispatchFields::checks() const {
  if (TDailyRecordForm::blank(ui_.rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (ui_.rzdtpJYDate->text().trimmed().isEmpty()) return QStringLiteral("出车日期不能为空!");
  if (TDailyRecordForm::blank(ui_.rzbedtHandler)) return QStringLiteral("驾驶员不能为空!");
  return {};
}

void DispatchFields::plateLeft(bool adding) {
  // A plate without a key (typed but never picked or found) reads nothing; an unparsable key would
  // read vehicle 0.
  const QString key = ui_.rzbedtCode->helpKeyword().trimmed();
  if (key.isEmpty()) return;
  const VehicleStatus::Vehicle v = VehicleStatus::read(session_.db(), key.toLongLong());
  // A read that failed is only reported and leaves the box alone. A vehicle that is not found
  // makes the box refuse its text.
  if (v.outcome == VehicleStatus::Vehicle::Outcome::Failed) {
    Dlg::info(v.message, form_);
    return;
  }
  if (v.outcome != VehicleStatus::Vehicle::Outcome::Found) {
    ui_.rzbedtCode->refuse(v.message);
    return;
  }
  // The status refusal applies only to a new dispatch, so editing an existing trip still accepts a
  // vehicle whose status would now be refused.
  if (adding) {
    const QString refusal = VehicleStatus::refusal(v.status, v.plate);
    if (!refusal.isEmpty()) {
      ui_.rzbedtCode->refuse(refusal);
      return;
    }
  }
  // The initial reading is kept in cents. For example, 1234567 cents becomes 12345.67.
  InitMileage = static_cast<double>(v.initCents) / 100.0;
  // Rewrites the box with the stored key and plate, replacing whatever spelling was typed.
  ui_.rzbedtCode->setReference(QString::number(v.key), v.plate);
  if (!adding) return;
  bool ok = false;
  // The proposal is read only when adding, and *proposal is used only after ok is true. 150000
  // cents would show as "1500" in the odometer box.
  const auto proposal = Trips::proposedReading(session_.db(), v.key, v.initCents, &ok);
  if (!ok) {
    Dlg::info(QStringLiteral("打开出车表失败!"), form_);
    return;
  }
  ui_.rznedtCCLC->setText(TNumericEdit::shortestText(static_cast<double>(*proposal) / 100.0));
}

// An empty name clears the code and counts as resolved. Otherwise the resolved code is stored even
// when resolution fails, and r.ok is the result.
bool DispatchFields::FuCCYY() {
  const QString name = ui_.rzbedtCCYY->text().trimmed();
  if (name.isEmpty()) {
    ui_.rzbedtCCYY->setHelpKeyword(QString());
    return true;
  }
  const Trips::Reason r = Trips::resolveReason(session_.db(), name);
  ui_.rzbedtCCYY->setHelpKeyword(r.code);
  return r.ok;
}

void DispatchFields::complete(Daily::Record& r) const {
  // Only the time part is set here; the dispatch date itself comes from the date box through the
  // record.
  r.time = ui_.rzdtpJYTime->time();
  // Replaces the expected-return value with one parameter that joins the date box and the time
  // box, or with null when the date is blank, so a time without a date is dropped.
  for (auto& v : r.values)
    if (v.first == QLatin1String("dtYJHCDate"))
      v.second = ui_.rzedtYJHCDate->isEmpty()
                     ? QVariant()
                     : dates::param(QDateTime(ui_.rzedtYJHCDate->date(), ui_.rzedtYJHCTime->time()));
}

QString DispatchFields::odometerRefusal() const {
  bool ok = false;
  // An odometer text that cannot be parsed gives the generic refusal. Otherwise the reading in
  // cents, with the vehicle key, goes to the trip store's departure check.
  const qint64 cents = Daily::parseCents(ui_.rznedtCCLC->text(), &ok);
  if (!ok) return QStringLiteral("其它错误!");
  return Trips::departureRefusal(session_.db(), ui_.rzbedtCode->helpKeyword().toLongLong(), cents);
}

// ---- The dispatch form -------------------------------------------------------

TfrmCCDJ::TfrmCCDJ(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmCCDJPanel>()) {
  // The panel must be built before DispatchFields, which keeps a reference to these widgets.
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmCCDJ"));
  setWindowTitle(QStringLiteral("车辆出车管理"));
  fields_ = std::make_unique<DispatchFields>(session_, *ui, this);
  // The object is detached from its QObject parent so that only the unique_ptr deletes it. Without
  // this, Qt's child deletion and the unique_ptr would both delete it.
  fields_->setParent(nullptr);
  Config c;
  c.spec = DailySpecs::dispatch();
  c.banner = QStringLiteral("车 辆 出 车 登 记");
  c.columns = {col("cCode", "车牌号"),     col("dtCCDate", "出车时间"),  col("cDriverName", "驾驶员"),
               col("cYCR", "用车人"),      col("cSXRY", "随行人员"),     col("cMDD", "目的地"),
               col("dCCLC", "出车里程"),   col("dtYJHCDate", "预计返回"), col("cCCYYName", "出车原因"),
               col("cCCSM", "出车说明"),   col("dtSCDate", "收车时间"),  col("dSCLC", "收车里程"),
               col("dXSLC", "本次行程"),   col("cTFWZ", "停放位置"),     col("cMemo", "备注")};
  // dXSLC (the trip distance) is listed among the money columns.
  c.moneyColumns = {QStringLiteral("dXSLC")};
  c.fields = fields_->fields();
  c.stripes = false;
  configure(c);
  ui->rzbedtCode->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                             QStringLiteral("编号"), QStringLiteral("车牌号"), kCarPicker});
  connect(ui->rzbedtCode, &TReferenceEdit::left, this, &TfrmCCDJ::rzbedtCodeExit);
  connect(ui->rzbedtCCYY, &TReferenceEdit::left, this, &TfrmCCDJ::rzbedtCCYYExit);
  // Both toolbar buttons are looked up by name and used without a null check, so the base form
  // must provide them.
  auto* b9 = findChild<QToolButton*>(QStringLiteral("ToolButton9"));
  b9->setText(QStringLiteral("收车"));
  b9->setVisible(true);
  connect(b9, &QToolButton::clicked, this, &TfrmCCDJ::ToolButton9Click);
  ToolbarKeys::bind(b9, ToolbarKeys::Finish);
  auto* b13 = findChild<QToolButton*>(QStringLiteral("ToolButton13"));
  b13->setToolTip(QStringLiteral("补打车辆使用登记单"));
  b13->setVisible(true);
  connect(b13, &QToolButton::clicked, this, &TfrmCCDJ::ToolButton13Click);
  ToolbarKeys::bind(b13, ToolbarKeys::Print);
  connect(grid(), &QTableView::doubleClicked, this, &TfrmCCDJ::rzdbgrdJYBDblClick);
}

TfrmCCDJ::~TfrmCCDJ() = default;

QString TfrmCCDJ::checks() { return fields_->checks(); }

// The status comes from the loaded values, but the plate in the message is whatever the box shows.
QString TfrmCCDJ::vehicleRefusal(const QVariantMap& values) {
  return VehicleStatus::refusal(values.value(QStringLiteral("cStatus")).toString(), ui->rzbedtCode->text());
}

void TfrmCCDJ::rzbedtCodeExit() {
  guarded([&] {
    // Browsing or an empty box reads nothing. Only Add mode applies the status refusal and the
    // proposed reading.
    if (mode() == Daily::Mode::Browse || ui->rzbedtCode->text().trimmed().isEmpty()) return;
    fields_->plateLeft(mode() == Daily::Mode::Add);
  });
}

void TfrmCCDJ::rzbedtCCYYExit() {
  guarded([&] {
    if (mode() == Daily::Mode::Browse) return;
    const QString name = ui->rzbedtCCYY->text().trimmed();
    if (!fields_->FuCCYY()) Dlg::info(Trips::reasonFailureNotice(name), this);
  });
}

// Browse defaults: reprint on, return off, the return panel hidden, and both time boxes disabled
// at 00:00.
void TfrmCCDJ::showDefaults() {
  findChild<QToolButton*>(QStringLiteral("ToolButton13"))->setEnabled(true);
  findChild<QToolButton*>(QStringLiteral("ToolButton9"))->setEnabled(false);
  ui->Panel1->setVisible(false);
  loadedReturned_ = false;
  ui->rzdtpJYTime->setEnabled(false);
  ui->rzdtpJYTime->setTime(QTime(0, 0));
  ui->rzedtYJHCDate->setDate(QDate());
  ui->rzedtYJHCTime->setEnabled(false);
  ui->rzedtYJHCTime->setTime(QTime(0, 0));
}

void TfrmCCDJ::addDefaults() {
  findChild<QToolButton*>(QStringLiteral("ToolButton13"))->setEnabled(false);
  ui->Panel1->setVisible(false);
  loadedReturned_ = false;
  ui->rzdtpJYTime->setEnabled(true);
  ui->rzdtpJYTime->setTime(Clock::now().time());
  ui->rzedtYJHCDate->setEnabled(true);
  ui->rzedtYJHCDate->setDate(QDate());
  ui->rzedtYJHCTime->setEnabled(true);
  ui->rzedtYJHCTime->setTime(QTime(0, 0));
  // The chosen vehicle: its initial reading and the proposal, read now.
  fields_->InitMileage = 0;
  // Runs only if a plate key is already present, because plateLeft returns at once on an empty
  // key.
  fields_->plateLeft(true);
}

void TfrmCCDJ::setOwnEditing(bool editing) {
  findChild<QToolButton*>(QStringLiteral("ToolButton13"))->setEnabled(!editing);
  ui->rzdtpJYTime->setEnabled(editing);
  ui->rzedtYJHCTime->setEnabled(editing);
  // A trip that has already returned keeps its dispatch date, time and odometer locked while it is
  // edited. Any other case re-enables the odometer.
  if (editing && mode() == Daily::Mode::Edit && loadedReturned_) {
    ui->rzdtpJYDate->setEnabled(false);
    ui->rzdtpJYTime->setEnabled(false);
    ui->rznedtCCLC->setEnabled(false);
  } else {
    ui->rznedtCCLC->setEnabled(true);
  }
}

void TfrmCCDJ::loadOwn(int row) {
  const auto& rows = gridModel()->rows();
  const QDateTime out = dates::parse(rows.value(row, rows.columnIndex(QStringLiteral("dtCCDate"))));
  // An unreadable or empty date shows 00:00 rather than keeping the previous row's time.
  ui->rzdtpJYTime->setTime(out.isValid() ? out.time() : QTime(0, 0));
  const QDateTime back = dates::parse(rows.value(row, rows.columnIndex(QStringLiteral("dtYJHCDate"))));
  ui->rzedtYJHCTime->setTime(back.isValid() ? back.time() : QTime(0, 0));
  const QVariant returned = rows.value(row, rows.columnIndex(QStringLiteral("dtSCDate")));
  // The trip counts as returned when dtSCDate holds any non-blank value. The return panel is shown
  // and the return button enabled only for trips still out.
  loadedReturned_ = !(returned.isNull() || !returned.isValid() || returned.toString().trimmed().isEmpty());
  ui->Panel1->setVisible(!loadedReturned_);
  findChild<QToolButton*>(QStringLiteral("ToolButton9"))->setEnabled(!loadedReturned_);
}

bool TfrmCCDJ::confirmSave() {
  const QString name = ui->rzbedtCCYY->text().trimmed();
  // A reason that cannot be resolved asks whether to go on anyway; declining cancels the save.
  if (!name.isEmpty() && !fields_->FuCCYY() && !Dlg::confirmInfo(Trips::reasonFailureQuestion(name), this))
    return false;
  // The odometer is checked only for new dispatches, so edits skip it.
  if (mode() == Daily::Mode::Add) {
    const QString refused = fields_->odometerRefusal();
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return false;
    }
  }
  return true;
}

void TfrmCCDJ::completeRecord(Daily::Record& r) { fields_->complete(r); }

// Printing needs both the session's PrintDJD flag at 1 and the 020104's sibling right 020107.
void TfrmCCDJ::afterSave(qint64 key) {
  // The saved trip's own sheet (not the vehicle's latest trip).
  if (session_.PrintDJD == 1 && session_.hasRight(QStringLiteral("020107")))
    UseSheet::print(session_, key, UseSheet::Margin::Dispatch, this);
}

void TfrmCCDJ::ToolButton9Click() {
  guarded([&] {
    if (!HasRight(session_, QStringLiteral("020104"), true, this)) return;
    const int rows = gridModel()->rowCount();
    const int row = currentRow();
    // Fewer than two rows means there is no data row, and the last row is the total row; both
    // cases, and no selection, do nothing.
    if (rows < 2 || row < 0 || row == rows - 1) return;
    const qint64 key = gridModel()->text(row, QStringLiteral("AutoID")).toLongLong();
    // ToolButton1Click runs only when the return dialog was accepted.
    if (TfrmCLSC::open(session_, key, TfrmCLSC::Opener::Button, this) == QDialog::Accepted) ToolButton1Click();
  });
}

void TfrmCCDJ::rzdbgrdJYBDblClick() {
  guarded([&] {
    const int rows = gridModel()->rowCount();
    const int row = currentRow();
    // The return right is asked only for a trip still out; a returned trip opens without it.
    // Outside Browse mode the double-click does nothing.
    const bool open = row >= 0 && gridModel()->text(row, QStringLiteral("dtSCDate")).trimmed().isEmpty();
    if (open && !HasRight(session_, QStringLiteral("020104"), true, this)) return;
    if (rows < 2 || row < 0 || row == rows - 1 || mode() != Daily::Mode::Browse) return;
    const qint64 key = gridModel()->text(row, QStringLiteral("AutoID")).toLongLong();
    if (TfrmCLSC::open(session_, key, TfrmCLSC::Opener::DoubleClick, this) == QDialog::Accepted) ToolButton1Click();
  });
}

void TfrmCCDJ::ToolButton13Click() {
  guarded([&] {
    if (!HasRight(session_, QStringLiteral("020107"), true, this)) return;
    printCCDJ();
  });
}

void TfrmCCDJ::printCCDJ() {
  const int rows = gridModel()->rowCount();
  // Needs a data row and a keyed plate; the total row is refused separately below.
  if (rows < 2 || ui->rzbedtCode->helpKeyword().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能打印出车登记单!"), this);
    return;
  }
  if (currentRow() == rows - 1) {
    Dlg::info(QStringLiteral("对不起,不能打印合计行!"), this);
    return;
  }
  UseSheet::print(session_, gridModel()->text(currentRow(), QStringLiteral("AutoID")).toLongLong(),
                  UseSheet::Margin::Dispatch, this);
}

// ---- The quick dispatch dialog ------------------------------------------------

TfrmCCDJQuick::TfrmCCDJQuick(Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      frame_(std::make_unique<Ui::TfrmQuickFrame>()),
      ui(std::make_unique<Ui::TfrmCCDJPanel>()) {
  frame_->setupUi(this);
  // The panel goes inside the frame's detail area, so the frame must be set up first.
  ui->setupUi(frame_->pnlDetail);
  setObjectName(QStringLiteral("TfrmCCDJQuick"));
  setWindowTitle(QStringLiteral("车辆出车登记"));
  frame_->lblBanner->setText(QStringLiteral("车 辆 出 车 登 记"));
  ui->Panel1->setVisible(false);
  fields_ = std::make_unique<DispatchFields>(session_, *ui, this);
  fields_->setParent(nullptr);
  // Always adding: every field writable, every look-up active.
  for (auto* r : frame_->pnlDetail->findChildren<TReferenceEdit*>()) {
    r->setSession(&session_);
    r->setEditing(true);
    r->setReadOnly(false);
  }
  ui->rzbedtCode->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                             QStringLiteral("编号"), QStringLiteral("车牌号"), kCarPicker});
  ui->rzbedtCode->setLookup(ReferenceLookup::vehicles(), QStringLiteral("对不起，您输入的车牌号不存在!"));
  EnterMovesOn::install(frame_->pnlDetail);
  // Leaving the plate always applies the new-dispatch rules: the status refusal and the proposed
  // reading.
  connect(ui->rzbedtCode, &TReferenceEdit::left, this,
          [this] { Guard::run(this, [&] { fields_->plateLeft(true); }); });
  connect(ui->rzbedtCCYY, &TReferenceEdit::left, this, [this] {
    Guard::run(this, [&] {
      const QString name = ui->rzbedtCCYY->text().trimmed();
      if (!fields_->FuCCYY()) Dlg::info(Trips::reasonFailureNotice(name), this);
    });
  });
  connect(frame_->RzBitBtn1, &QPushButton::clicked, this, &TfrmCCDJQuick::RzBitBtn1Click);
  connect(frame_->RzBitBtn2, &QPushButton::clicked, this, &TfrmCCDJQuick::RzBitBtn2Click);
  // 确定 saves by its key; Enter on the focused button presses it.
  ToolbarKeys::bind(frame_->RzBitBtn1, ToolbarKeys::Save);
  ToolbarKeys::enterPresses(frame_->RzBitBtn2);
}

TfrmCCDJQuick::~TfrmCCDJQuick() = default;

// Sets only the key and the trimmed plate. The vehicle is not read here, so the initial reading
// and the proposal wait until the plate box is left.
void TfrmCCDJQuick::setVehicle(qint64 carId, const QString& plate) {
  ui->rzbedtCode->setReference(QString::number(carId), plate.trimmed());
}

void TfrmCCDJQuick::keyPressEvent(QKeyEvent* event) {
  // A key that escapeIgnored claims never reaches QDialog, so Escape does not close the dialog by
  // that path.
  if (escapeIgnored(event, true)) return;
  QDialog::keyPressEvent(event);
}

void TfrmCCDJQuick::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The setup runs on the first show only. FormActivate is queued with a zero delay so it runs
  // after the show has been processed.
  if (!shown_) {
    shown_ = true;
    FormShow();
    QTimer::singleShot(0, this, &TfrmCCDJQuick::FormActivate);
  }
}

void TfrmCCDJQuick::FormShow() {
  ui->rzdtpJYDate->setDate(Clock::today());
  ui->rzdtpJYTime->setTime(Clock::now().time());
  ui->rzedtYJHCDate->setDate(QDate());
  ui->rzedtYJHCTime->setTime(QTime(0, 0));
  // The plate has the focus from the start (activating the dialog focuses it
  // again): a box focused first and left before the window is active would
  // keep showing a caret where typing does not go.
  ui->rzbedtCode->setFocus();
}

void TfrmCCDJQuick::FormActivate() { ui->rzbedtCode->setFocus(); }

void TfrmCCDJQuick::RzBitBtn1Click() {
  Guard::run(this, [&] {
    // Once a key is saved, a second press does nothing, so a repeated Enter cannot insert the trip
    // twice.
    if (savedKey_ >= 0) return;  // saved: the dialog closes
    // Blanks are zero-filled before the checks and blank keys cleared after them, so the format
    // check sees filled numbers.
    TDailyRecordForm::zeroFillBlanks(frame_->pnlDetail);
    QString refused = fields_->checks();
    if (refused.isEmpty()) refused = TDailyRecordForm::checkFormats(frame_->pnlDetail);
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    TDailyRecordForm::clearBlankKeys(frame_->pnlDetail);
    const QString name = ui->rzbedtCCYY->text().trimmed();
    // Unlike the form's confirmSave, an unresolved reason here is only reported and the save goes
    // on with whatever code FuCCYY stored.
    if (!name.isEmpty() && !fields_->FuCCYY()) Dlg::info(Trips::reasonFailureNotice(name), this);
    refused = fields_->odometerRefusal();
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    Daily::Record r = TDailyRecordForm::recordOf(ui->rzbedtCode, ui->rzdtpJYDate, fields_->fields());
    fields_->complete(r);
    // Uses the same dispatch spec as the full form, so both write the same table and columns.
    const Daily::Outcome o = Daily::Store(DailySpecs::dispatch()).add(session_.db(), r);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    savedKey_ = o.key;
    Dlg::info(Daily::savedMessage(), this);
    // The key came from the insert: the sheet is this trip's, and the dialog
    // closes whatever the printing does.
    if (session_.PrintDJD == 1 && session_.hasRight(QStringLiteral("020107")))
      UseSheet::print(session_, o.key, UseSheet::Margin::Template, this);
    accept();
  });
}

// Cancel rejects without saving anything.
void TfrmCCDJQuick::RzBitBtn2Click() { reject(); }
