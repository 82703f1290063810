/*
 * Adds one fee record for one vehicle in a small modal dialog: the shared fee panel is set up
 * inside the dialog's detail frame. The constructor prepares the panel through FeeFields in quick
 * mode, makes every reference box writable and gives the plate box its picker and look-up;
 * setVehicle presets the plate before showing. The first show sets the date to today and leaves
 * the mode combo unselected. RzBitBtn1Click checks, builds one record from the panel and adds it
 * through the fee store, accepting the dialog only on success.
 */
#include "operations/frmgfglquick.h"

#include <QComboBox>
#include <QKeyEvent>
#include <exception>

#include "core/session.h"
#include "operations/dailyspecs.h"
#include "operations/feechecks.h"
#include "platform/clock.h"
#include "ui_frmgfglpanel.h"
#include "ui_frmgfglquick.h"
#include "widgets/guarded.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/toolbarkeys.h"

TfrmGFGLQuick::TfrmGFGLQuick(Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      ui(std::make_unique<Ui::TfrmGFGLQuick>()),
      fields_(std::make_unique<Ui::TfrmGFGLPanel>()),
      store_(DailySpecs::fees()) {
  ui->setupUi(this);
  fields_->setupUi(ui->pnlDetail);
  // Closing hides the dialog without deleting it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  FeeFields::setUp(*fields_, /*quick=*/true);
  // Every field is writable and every look-up runs whenever the field is left.
  for (auto* r : ui->pnlDetail->findChildren<TReferenceEdit*>()) {
    r->setSession(&session_);
    r->setEditing(true);
    r->setReadOnly(false);
  }
  fields_->rzbedtCode->setPicker({QString(), QStringLiteral("tCar"), QStringLiteral("AutoID"), QStringLiteral("cCode"),
                                  QStringLiteral("编号"), QStringLiteral("车牌号"), QString()});
  fields_->rzbedtCode->setLookup(ReferenceLookup::vehicles(), QStringLiteral("对不起，您输入的车牌号不存在!"));
  EnterMovesOn::install(ui->pnlDetail);
  // Each change of the mode combo lets FeeFields adjust the panel to the chosen mode.
  connect(fields_->rzcmbYLPZ, &QComboBox::currentIndexChanged, this, [this] { FeeFields::modeChanged(*fields_); });
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmGFGLQuick::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmGFGLQuick::RzBitBtn2Click);
  // 确定 saves by its key; Enter on the focused button presses it.
  ToolbarKeys::bind(ui->RzBitBtn1, ToolbarKeys::Save);
  ToolbarKeys::enterPresses(ui->RzBitBtn2);
}

TfrmGFGLQuick::~TfrmGFGLQuick() = default;

void TfrmGFGLQuick::setVehicle(const QString& carId, const QString& plate) {
  fields_->rzbedtCode->setReference(carId, plate);
}

void TfrmGFGLQuick::keyPressEvent(QKeyEvent* event) {
  // Esc is ignored always, since the dialog is always adding.
  if (escapeIgnored(event, true)) return;
  QDialog::keyPressEvent(event);
}

void TfrmGFGLQuick::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmGFGLQuick::FormShow() {
  fields_->rzdtpJYDate->setDate(Clock::today());
  {
    // The signal is blocked so clearing the combo to no selection does not run
    // FeeFields::modeChanged.
    const QSignalBlocker block(fields_->rzcmbYLPZ);
    fields_->rzcmbYLPZ->setCurrentIndex(-1);
  }
  fields_->rzbedtBYLB->setFocus();
}

void TfrmGFGLQuick::RzBitBtn1Click() {
  Guard::run(this, [&] {
    // Blank number boxes are filled with zero before the checks, so they pass as 0. The fee checks
    // run first and the format checks only when the fee checks found nothing; the first refusal
    // found is the one shown.
    TDailyRecordForm::zeroFillBlanks(ui->pnlDetail);
    QString refused = FeeFields::checks(*fields_);
    if (refused.isEmpty()) refused = TDailyRecordForm::checkFormats(ui->pnlDetail);
    if (!refused.isEmpty()) {
      Dlg::info(refused, this);
      return;
    }
    // Runs only after every check passed, just before the record is read from the panel.
    TDailyRecordForm::clearBlankKeys(ui->pnlDetail);
    const Daily::Record r =
        TDailyRecordForm::recordOf(fields_->rzbedtCode, fields_->rzdtpJYDate, FeeFields::fields(*fields_));
    // On a failed add the message is shown and the dialog stays open with what was typed.
    const Daily::Outcome o = store_.add(session_.db(), r);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

// 取消 gives Rejected and adds nothing.
void TfrmGFGLQuick::RzBitBtn2Click() { reject(); }
