/*
 * A one-shot add dialog for refuelling: RefuelFields in its Quick kind, with both mode predicates
 * always true, makes every box writable. The plate box gets a vehicle picker and look-up, and
 * Enter moves between boxes. 确定 zero-fills blanks, runs the field and format checks, builds a
 * record and adds it through a Daily::Store. It accepts only on success; 取消 rejects.
 */
#include "operations/frmjyglquick.h"

#include <QKeyEvent>

#include "core/session.h"
#include "operations/dailyspecs.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "ui_frmjyglquick.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/nullabledateedit.h"
#include "widgets/referencefield.h"
#include "widgets/toolbarkeys.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmJYGLQuick"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmJYGLQuick(s, o); });
}  // namespace

TfrmJYGLQuick::TfrmJYGLQuick(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmJYGLQuick>()), store_(DailySpecs::refuelling()) {
  ui->setupUi(this);
  // A fixed-size dialog with minimize and close buttons but no maximize.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  fields_ = new RefuelFields(ui->pnlDetail, session, RefuelFields::Kind::Quick, [] { return true; }, [] { return true; });
  fields_->plate->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                             QStringLiteral("编号"), QStringLiteral("车牌号"), QString()});
  fields_->plate->setLookup(ReferenceLookup::vehicles(), QStringLiteral("对不起，您输入的车牌号不存在!"));
  // Always adding: every box writable, every look-up runs when its box is left.
  for (auto* r : ui->pnlDetail->findChildren<TReferenceEdit*>()) {
    r->setEditing(true);
    r->setReadOnly(false);
  }
  // Enter moves focus to the next box in the detail panel.
  EnterMovesOn::install(ui->pnlDetail);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmJYGLQuick::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmJYGLQuick::RzBitBtn2Click);
  // 确定 saves by its key; Enter on the focused button presses it.
  ToolbarKeys::bind(ui->RzBitBtn1, ToolbarKeys::Save);
  // Enter on a focused 取消 presses it, so it cancels instead of reaching the dialog's default
  // handling.
  ToolbarKeys::enterPresses(ui->RzBitBtn2);
}

TfrmJYGLQuick::~TfrmJYGLQuick() = default;

void TfrmJYGLQuick::setVehicle(const QString& carId, const QString& plate) {
  fields_->plate->setReference(carId.trimmed(), plate.trimmed());
}

void TfrmJYGLQuick::keyPressEvent(QKeyEvent* event) {
  // Esc is swallowed here; other keys go to QDialog.
  if (escapeIgnored(event, true)) return;
  QDialog::keyPressEvent(event);
}

void TfrmJYGLQuick::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only on the first show, so showing the dialog again does not reset the date or
  // focus.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmJYGLQuick::FormShow() {
  fields_->date->setDate(Clock::today());
  fields_->plate->setFocus();
}

void TfrmJYGLQuick::RzBitBtn1Click() {
  Guard::run(this, [&] {
    // Blanks are zero-filled before the checks so the format checks see numbers; the field checks
    // run first and only the first refusal is shown.
    TDailyRecordForm::zeroFillBlanks(ui->pnlDetail);
    QString refused = fields_->checks();
    if (refused.isEmpty()) refused = TDailyRecordForm::checkFormats(ui->pnlDetail);
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    fields_->completeOnSave();
    // Blank keys are cleared after completeOnSave has filled what it can, and before the record is
    // built from the boxes.
    TDailyRecordForm::clearBlankKeys(ui->pnlDetail);
    const Daily::Record r = TDailyRecordForm::recordOf(fields_->plate, fields_->date, fields_->fields());
    const Daily::Outcome o = store_.add(session_.db(), r);
    // A failed add keeps the dialog open with everything typed, so the user can correct it and
    // press 确定 again.
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

void TfrmJYGLQuick::RzBitBtn2Click() { reject(); }
