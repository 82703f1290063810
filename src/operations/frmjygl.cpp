/*
 * The refuelling form on top of TDailyRecordForm: the constructor puts its panel into the detail
 * area, builds the shared RefuelFields, sets up the card picker and the print button, and hands
 * the grid columns and fields to configure. While adding, EJYKButtonClick, EJYKExit and checks
 * keep the card box's help keyword (the card key) and proposal_ (the balance that may be spent) in
 * step. checks refuses an amount above proposal_, and completeRecord passes the card number and,
 * when adding, the card key to the store. The base class calls the protected overrides;
 * ToolButton9Click and PrintJYDJ fill the voucher template from the boxes.
 */
#include "operations/frmjygl.h"

#include <QToolButton>

#include "core/monthlock.h"
#include "core/refuelling.h"
#include "core/session.h"
#include "database/dialect.h"
#include "operations/dailyspecs.h"
#include "operations/refuelfields.h"
#include "platform/clock.h"
#include "reports/frmprint.h"
#include "ui_frmjyglpanel.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/toolbarkeys.h"

namespace {

// Registers the form under its class name, so the command table can create it with the session and
// the owner widget.
Commands::Registration reg(QStringLiteral("TfrmJYGL"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmJYGL(s, o); });

// Field names are ASCII and read as Latin-1; titles are Chinese and read as UTF-8.
ListModel::Column col(const char* field, const char* title) {
  return {QString::fromLatin1(field), QString::fromUtf8(title)};
}

// Text that does not parse counts as 0, so an unreadable amount is never above the proposal in
// checks.
qint64 hundredths(const TNumericEdit* b) {
  bool ok = false;
  const qint64 v = Daily::parseCents(b->text(), &ok);
  return ok ? v : 0;
}

const QString kPrintFailure = QStringLiteral("打印失败,请退出后重试!");

}  // namespace

TfrmJYGL::TfrmJYGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmJYGLPanel>()) {
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmJYGL"));
  setWindowTitle(QStringLiteral("车辆加油管理"));
  // The two predicates are evaluated on each call, so the fields follow the mode as it changes:
  // the first is true only while adding, the second whenever the form is not browsing.
  fields_ = new RefuelFields(
      detailPanel(), session, RefuelFields::Kind::Full, [this] { return mode() == Daily::Mode::Add; },
      [this] { return mode() != Daily::Mode::Browse; });

  // The card picker lists "卡号:<number> 余额:<balance> 部门:<station>".
  const db::Dialect& d = db::Dialect::of(session.db());
  ui->EJYK->setSession(&session);
  // The LEFT OUTER JOIN keeps cards that have no matching unit, and COALESCE keeps the shown text
  // from becoming NULL when the station name is missing.
  ui->EJYK->setPicker({QStringLiteral("卡号"), QStringLiteral("tCard a LEFT OUTER JOIN tUnit b ON a.GSYZ=b.cCode "),
                       QStringLiteral("a.ID"),
                       QStringLiteral("'卡号:'||a.Card||' 余额:'||") + d.moneyText(QStringLiteral("a.JE")) +
                           QStringLiteral("||' 部门:'||COALESCE(b.cName,'')"),
                       QStringLiteral("卡号编码"), QStringLiteral("卡    号"), QString()});
  connect(ui->EJYK, &TReferenceEdit::picked, this, &TfrmJYGL::EJYKButtonClick);
  connect(ui->EJYK, &TReferenceEdit::left, this, &TfrmJYGL::EJYKExit);
  // Clearing the box by typing drops the proposal at once, before the box is left.
  connect(ui->EJYK, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.trimmed().isEmpty()) proposal_ = 0;
  });

  // The base toolbar's hidden 查询 button becomes 打印 here; nothing is connected if the button is not
  // found.
  if (auto* print = findChild<QToolButton*>(QStringLiteral("ToolButton9"))) {
    print->setText(QStringLiteral("打印"));
    print->setVisible(true);
    connect(print, &QToolButton::clicked, this, &TfrmJYGL::ToolButton9Click);
    ToolbarKeys::bind(print, ToolbarKeys::Print);
  }

  Config c;
  c.spec = DailySpecs::refuelling();
  c.banner = QStringLiteral("车 辆 加 油 管 理");
  c.columns = {col("cCode", "车牌号"),      col("dtDate", "加油日期"),   col("cName", "油料品种"),
               col("dPrice", "单价"),       col("dQuantity", "数量"),    col("Card", "卡号"),
               col("dMoney", "金额"),       col("CardYe", "余额"),       col("cHandler", "经办人"),
               col("cUName", "加油站"),     col("dDQLC", "加油里程"),    col("dSCLC", "上次加油里程"),
               col("dSCYL", "上次油量"),    col("dSCXC", "上次行程"),    col("dSCYH", "上次油耗"),
               col("cMemo", "备注")};
  c.moneyColumns = {QStringLiteral("dPrice"), QStringLiteral("dMoney"), QStringLiteral("CardYe")};
  c.fields = fields_->fields();
  configure(c);
}

TfrmJYGL::~TfrmJYGL() = default;

int TfrmJYGL::ChangeMoney(const QString& dateText) {
  // An unreadable date returns before the amount box is touched; otherwise the box is writable
  // only inside the current month.
  const MonthLock::Result r = MonthLock::test(TNullableDateEdit::parse(dateText), Clock::today());
  if (r == MonthLock::Unreadable) return r;
  fields_->money->setReadOnly(r != MonthLock::Inside);
  return r;
}

bool TfrmJYGL::CardResult(const QString& cardKey) {
  bool ok = false;
  // The key must be a whole number after trimming, so an empty or non-numeric key returns false
  // without a database read.
  const qint64 id = cardKey.trimmed().toLongLong(&ok);
  if (!ok) return false;
  const auto card = Refuel::loadCard(session_.db(), id);
  if (!card) return false;
  ui->EJYK->setReference(QString::number(card->id), card->number);
  fields_->unit->setReference(card->station, card->stationName);
  fields_->money->setText(Refuel::shortest(card->balance));
  proposal_ = card->balance;
  return true;
}

qint64 TfrmJYGL::BackCardID(const QString& number) const { return Refuel::cardIdOf(session_.db(), number); }

void TfrmJYGL::EJYKButtonClick() {
  guarded([&] {
    // An empty help keyword means no card was picked, so there is no balance to spend.
    if (ui->EJYK->helpKeyword().isEmpty()) {
      proposal_ = 0;
      return;
    }
    CardResult(ui->EJYK->helpKeyword());
  });
}

void TfrmJYGL::EJYKExit() {
  const QString number = ui->EJYK->text().trimmed();
  if (number.isEmpty()) {
    ui->EJYK->setHelpKeyword(QString());
    proposal_ = 0;
    return;
  }
  const qint64 id = BackCardID(number);
  // The unknown number is reported in every mode, but only adding goes on to change the card key.
  if (id == 0) Dlg::info(Refuel::unknownCard(number), this);
  if (mode() != Daily::Mode::Add || QString::number(id) == ui->EJYK->helpKeyword()) return;
  // A number typed over the picked card: that number's card pays, or none.
  ui->EJYK->setHelpKeyword(id == 0 ? QString() : QString::number(id));
  const auto card = id == 0 ? std::nullopt : Refuel::loadCard(session_.db(), id);
  proposal_ = card ? card->balance : 0;
}

// The shared field checks run first; the card is checked only when they pass, and the first
// refusal wins.
QString TfrmJYGL::checks() {
  const QString refused = fields_->checks();
  if (!refused.isEmpty()) return refused;
  const QString number = ui->EJYK->text().trimmed();
  // No card number means no card is charged: while adding the key and the proposal are cleared and
  // nothing is refused.
  if (number.isEmpty()) {
    if (mode() == Daily::Mode::Add) {
      ui->EJYK->setHelpKeyword(QString());
      proposal_ = 0;
    }
    return {};
  }
  const qint64 id = BackCardID(number);
  if (id == 0) {
    ui->EJYK->setFocus();
    return Refuel::unknownCard(number);
  }
  // While editing the stored card is kept, so neither the key nor the balance is checked.
  if (mode() != Daily::Mode::Add) return {};
  // The key is synced again here, because a number may have been typed without the box being left,
  // so EJYKExit never ran.
  if (QString::number(id) != ui->EJYK->helpKeyword()) {
    ui->EJYK->setHelpKeyword(QString::number(id));
    const auto card = Refuel::loadCard(session_.db(), id);
    proposal_ = card ? card->balance : 0;
  }
  // The amount may equal the proposal but not exceed it; with a proposal of 5000 hundredths, 5001
  // is refused and focus goes to the amount box.
  if (hundredths(fields_->money) > proposal_) {
    fields_->money->setFocus();
    return Refuel::balanceRefusal(number, proposal_);
  }
  return {};
}

void TfrmJYGL::beforeSave() { fields_->completeOnSave(); }

void TfrmJYGL::completeRecord(Daily::Record& record) {
  const QString number = ui->EJYK->text().trimmed();
  record.extra.insert(QStringLiteral("card"), number);
  // cardId is written only when adding, and is 0 when the card box is empty.
  if (mode() == Daily::Mode::Add)
    record.extra.insert(QStringLiteral("cardId"), number.isEmpty() ? 0 : ui->EJYK->helpKeyword().toLongLong());
}

bool TfrmJYGL::deleteAllowed() {
  // A record dated outside the current month, or with an unreadable date, cannot be deleted.
  if (MonthLock::test(TNullableDateEdit::parse(fields_->date->text()), Clock::today()) != MonthLock::Inside) {
    Dlg::questionOk(Refuel::lockedDelete(), this);
    return false;
  }
  return true;
}

// The date and card of a stored record stay fixed while editing; the amount is writable only if
// its date falls inside the current month.
void TfrmJYGL::editStarted() {
  fields_->date->setEnabled(false);
  ui->EJYK->setReadOnly(true);
  ui->EJYK->setEditing(false);
  ChangeMoney(fields_->date->text());
  fields_->grade->setFocus();
}

void TfrmJYGL::addDefaults() {
  proposal_ = 0;
  fields_->forgetProposal();
}

void TfrmJYGL::loadOwn(int row) {
  ui->EJYK->setReference(gridModel()->text(row, QStringLiteral("Cardid")), gridModel()->text(row, QStringLiteral("Card")));
  // The proposal becomes the amount box's current text, not the card's balance.
  proposal_ = hundredths(fields_->money);
}

void TfrmJYGL::ToolButton9Click() {
  const int rows = gridModel()->rowCount();
  // The message for the last row shows it is the total row, so fewer than two rows means there is
  // no record to print.
  if (rows < 2) {
    Dlg::info(QStringLiteral("当前无数据,不能打印!"), this);
    return;
  }
  if (currentRow() == rows - 1) {
    Dlg::info(QStringLiteral("对不起,不能打印合计行!"), this);
    return;
  }
  PrintJYDJ();
}

bool TfrmJYGL::PrintJYDJ() {
  TFrmPrint frm(this);
  rpt::Report& report = frm.report();
  const QList<QPair<const char*, QString>> memos = {
      {"Mcar", fields_->plate->text()},          {"MJYK", ui->EJYK->text()},
      {"MYLPZ", fields_->grade->text()},         {"MJYDT", fields_->date->text()},
      {"MJE", fields_->money->text()},           {"MDJ", fields_->price->text()},
      {"MJBR", fields_->handler->text()},        {"MSL", fields_->quantity->text()},
      {"MJYLC", fields_->odometer->text()},      {"MSCJY", fields_->prevQuantity->text()},
      {"MSCXC", fields_->distance->text()},      {"MJYZ", fields_->unit->text()},
      {"MBZ", fields_->memo->text()}};
  bool ok = report.load(QStringLiteral("车辆加油记录单.rmf"));
  // Once a memo cannot be set, ok stays false and the remaining memos are skipped.
  for (const auto& m : memos) ok = ok && report.setMemoText(QLatin1String(m.first), m.second);
  // The company name memo is optional: it is filled only when present, and its result does not
  // affect ok.
  if (ok && report.hasMemo(QStringLiteral("memCompanyName")))
    report.setMemoText(QStringLiteral("memCompanyName"), session_.UseUnitName.trimmed());
  if (!ok || !report.prepare()) {
    Dlg::info(kPrintFailure, this);
    return false;
  }
  // A failed preview preparation returns false without the print failure message.
  if (!frm.prepare()) return false;
  Modal::exec(&frm);
  return true;
}
