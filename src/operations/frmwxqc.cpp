#include "operations/frmwxqc.h"

#include "core/dailystore.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "operations/tripstore.h"
#include "platform/clock.h"
#include "ui_frmwxqc.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/hintlabel.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {

const QString kFirstCaption = QStringLiteral("维修登记信息   (状态：未取车)");
const QString kRecordedCaption = QStringLiteral("维修登记信息   (状态：已取车)");

QString textOf(const QVariantMap& row, const char* column) {
  return row.value(QString::fromLatin1(column).toLower()).toString().trimmed();
}

QDate dateOf(const QVariantMap& row, const char* column) {
  return dates::parse(row.value(QString::fromLatin1(column).toLower())).date();
}

}  // namespace

TfrmWXQC::TfrmWXQC(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmWXQC>()) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("TfrmWXQC"));
  for (auto* r : findChildren<TReferenceEdit*>()) r->setSession(&session_);
  for (auto* r : {ui->rzbedtCode, ui->rzbedtHandler, ui->rzbedtUnit}) {
    r->setReadOnly(true);
    r->setEditing(false);
  }
  ui->rzmemSXYY->setReadOnly(true);
  ui->rzdtpJYDate->setEnabled(false);
  ui->rzdtpedtYJDate->setEnabled(false);
  // The dialog is always editable: the category is looked up whenever left.
  TDailyRecordForm::setupCategory(ui->rzbedtWXLB, QString(), QStringLiteral("09"),
                                  QStringLiteral("对不起，您输入的维修类别不存在!"));
  ui->rzbedtWXLB->setEditing(true);
  ui->RBWXXM->setPicker({QString(), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                         QStringLiteral("类别编码"), QStringLiteral("类别名称"), QStringLiteral(" AND cCCode='09'")});
  ui->RBWXXM->setFixedSize(22, 31);
  connect(ui->RBWXXM, &TReferenceEdit::picked, this, [this] {
    const QString name = ui->RBWXXM->text().trimmed();
    ui->RBWXXM->clearReference();
    const QString joined = TDailyRecordForm::appendItem(ui->rzedtMemXM->toPlainText(), name);
    if (joined != ui->rzedtMemXM->toPlainText()) ui->rzedtMemXM->setPlainText(joined);
  });
  // Enter moves on from box to box (memos aside).
  EnterMovesOn::install(this);
  HintLabel::fitRuleLines(ui->RzLabel1);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmWXQC::RzBitBtn1Click);
  connect(ui->RzBitBtn3, &QPushButton::clicked, this, &TfrmWXQC::RzBitBtn3Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmWXQC::RzBitBtn2Click);
  // 保存 and 退出 by their keys; Enter on the focused button presses it.
  // 删除 clears the recorded pick-up of the one record shown: there is no list
  // to delete from, and in a box Del is the box's key, so it has no key.
  ToolbarKeys::bind(ui->RzBitBtn1, ToolbarKeys::Save);
  ToolbarKeys::enterPresses(ui->RzBitBtn3);
  ToolbarKeys::bind(ui->RzBitBtn2, ToolbarKeys::Exit);
}

TfrmWXQC::~TfrmWXQC() = default;

void TfrmWXQC::load(const QVariantMap& repair, Mode mode, Opener opener) {
  mode_ = mode;
  repairKey_ = repair.value(QStringLiteral("autoid")).toLongLong();
  carId_ = repair.value(QStringLiteral("icarid")).toLongLong();
  ui->rzbedtCode->setReference(QString::number(carId_), textOf(repair, "cCode"));
  ui->rzdtpJYDate->setDate(dateOf(repair, "dtSXDate"));
  ui->rzbedtUnit->setReference(textOf(repair, "cDWBH"), textOf(repair, "cUName"));
  ui->rzmemSXYY->setPlainText(textOf(repair, "cSXYY"));
  ui->rzdtpedtYJDate->setDate(dateOf(repair, "dtYJDate"));
  // The ledger's handler is a staff code: the one staff member of that name
  // (none or several: empty), whichever opener.
  const QString handler = textOf(repair, "cHandler");
  ui->rzbedtHandler->setReference(Trips::staffCodeByName(session_.db(), handler), handler);
  const bool first = mode == Mode::FirstPickup;
  ui->RzGroupBox1->setTitle(first ? kFirstCaption : kRecordedCaption);
  ui->RzBitBtn1->setText(first ? QStringLiteral(" 取 车") : QStringLiteral(" 保 存"));
  ui->RzBitBtn3->setEnabled(!first);
  // A first pick-up opens with today, a recorded one with its stored date.
  ui->rzdtpQCDate->setDate(first ? Clock::today() : dateOf(repair, "dtQCDate"));
  ui->rzbedtWXLB->clearReference();
  ui->rzedtMemXM->clear();
  ui->rzmemSYCL->clear();
  ui->rznedtMoney->clear();
  ui->rzmemMemo->clear();
  if (!first || opener != Opener::Button) {
    ui->rzbedtWXLB->setReference(textOf(repair, "cWXLB"), textOf(repair, "cLBName"));
    const QVariant money = repair.value(QStringLiteral("dmoney"));
    if (!money.isNull() && money.isValid()) ui->rznedtMoney->setValue(money.toDouble());
    ui->rzedtMemXM->setPlainText(textOf(repair, "cWXXM"));
    ui->rzmemSYCL->setPlainText(textOf(repair, "cSYCL"));
    ui->rzmemMemo->setPlainText(textOf(repair, "cMemo"));
  }
}

int TfrmWXQC::open(Session& session, qint64 repairKey, Opener opener, QWidget* parent) {
  const QVariantMap repair = Trips::repairRow(session.db(), repairKey);
  if (repair.isEmpty()) {
    Dlg::info(Daily::goneMessage(), parent);
    return -1;
  }
  // The mode is the stored repair's: a picked-up repair opens as a recorded
  // pick-up (saving it needs "020405"), an open one as a first pick-up, which
  // needs "020404".
  const bool picked = !repair.value(QStringLiteral("dtqcdate")).isNull() &&
                      !repair.value(QStringLiteral("dtqcdate")).toString().trimmed().isEmpty();
  if (!picked && !HasRight(session, QStringLiteral("020404"), true, parent)) return -1;
  TfrmWXQC f(session, parent);
  f.load(repair, picked ? Mode::RecordedPickup : Mode::FirstPickup, opener);
  return Modal::exec(&f);
}

int TfrmWXQC::openLatest(Session& session, qint64 carId, QWidget* parent) {
  bool ok = false;
  const qint64 key = Trips::latestOpenRepair(session.db(), carId, &ok);
  if (!ok) {
    Dlg::info(QStringLiteral("打开维修表失败!"), parent);
    return -1;
  }
  if (key < 0) {
    Dlg::info(QStringLiteral("对不起，当前车牌号无对应的维修登记记录!"), parent);
    return -1;
  }
  return open(session, key, Opener::Board, parent);
}

void TfrmWXQC::RzBitBtn1Click() {
  Guard::run(this, [&] {
    if (mode_ == Mode::RecordedPickup && !HasRight(session_, QStringLiteral("020405"), true, this)) return;
    if (ui->rzdtpQCDate->text().trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("取车日期不能为空!"), this);
      return;
    }
    if (!ui->rzdtpQCDate->isValid()) {
      Dlg::info(QStringLiteral("其它错误!"), this);
      return;
    }
    if (ui->rzdtpJYDate->date() > ui->rzdtpQCDate->date()) {
      Dlg::info(QStringLiteral("取车日期不能小于送修日期!"), this);
      return;
    }
    if (ui->rzbedtWXLB->text().trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("维修类别不能为空!"), this);
      return;
    }
    qint64 cents = 0;
    if (!ui->rznedtMoney->text().trimmed().isEmpty()) {
      bool ok = false;
      cents = Daily::parseCents(ui->rznedtMoney->text(), &ok);
      if (!ok) {
        Dlg::info(Daily::tooLarge(ui->rznedtMoney->text()) ? db::money::tooLarge() : QStringLiteral("其它错误!"), this);
        return;
      }
    }
    // A category typed just before the click: its look-up on leaving comes
    // after the click, so the save runs it first.
    if (const QString typed = TDailyRecordForm::lookUpTyped(this); !typed.isEmpty()) {
      Dlg::info(typed, this);
      return;
    }
    if (cents == 0 && !Dlg::confirm(QStringLiteral("维修费用为零,请确认是否正确"), this, QStringLiteral("提示"))) return;
    if (!Dlg::confirm(QStringLiteral("请确认是否进行保存"), this, QStringLiteral("提示"))) return;
    Trips::Pickup p;
    p.date = ui->rzdtpQCDate->date();
    p.category = ui->rzbedtWXLB->helpKeyword();
    p.items = ui->rzedtMemXM->toPlainText();
    p.materials = ui->rzmemSYCL->toPlainText();
    p.cents = cents;
    p.memo = ui->rzmemMemo->toPlainText();
    p.sendDate = ui->rzdtpJYDate->date();
    p.handler = ui->rzbedtHandler->helpKeyword();
    p.unit = ui->rzbedtUnit->helpKeyword();
    const Daily::Outcome o =
        Trips::recordPickup(session_.db(), repairKey_, carId_, mode_ == Mode::FirstPickup, p);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

void TfrmWXQC::RzBitBtn3Click() {
  Guard::run(this, [&] {
    if (!HasRight(session_, QStringLiteral("020406"), true, this)) return;
    if (!Dlg::confirm(QStringLiteral("请确认是否删除当前车牌的取车信息"), this, QStringLiteral("提示"))) return;
    const Daily::Outcome o = Trips::clearPickup(session_.db(), repairKey_, carId_);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

void TfrmWXQC::RzBitBtn2Click() { reject(); }

void TfrmWXQC::keyPressEvent(QKeyEvent* event) {
  // The dialog always edits: Esc never closes it and drops what was typed
  // (退 出 and the close box do); Enter on a button presses it.
  if (escapeIgnored(event, true)) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}
