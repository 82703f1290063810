#include "masterdata/frmjyk.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>

#include "core/session.h"
#include "database/dates.h"
#include "database/loadedrow.h"
#include "database/money.h"
#include "database/sql.h"
#include "masterdata/archiveform.h"
#include "masterdata/cardstore.h"
#include "platform/clock.h"
#include "ui_frmjyk.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/listbinding.h"
#include "widgets/listmodel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/recordgrid.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"
#include "widgets/vehiclelistpanel.h"

namespace {
Commands::Registration reg(QStringLiteral("TFrmJYK"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TFrmJYK(s, o); });
const QString kFailed = QStringLiteral("操作失败!");
const QString kDone = QStringLiteral("操作成功!");
}  // namespace

TFrmJYK::TFrmJYK(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TFrmJYK>()), model_(new ListModel(this)) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  ui->CardPanel->setSource(session, VehicleListPanel::cards(), VehicleListPanel::LocateMode::Exact);
  ui->CardPanel->list()->setObjectName(QStringLiteral("Card"));
  model_->setColumns({{QStringLiteral("Card"), QStringLiteral("卡号")},
                      {QStringLiteral("DT"), QStringLiteral("办卡日期")},
                      {QStringLiteral("JE"), QStringLiteral("当前金额")},
                      {QStringLiteral("LJJE"), QStringLiteral("累计充值")},
                      {QStringLiteral("cPName"), QStringLiteral("经办人")},
                      {QStringLiteral("cName"), QStringLiteral("购买油站")},
                      {QStringLiteral("Remark"), QStringLiteral("备注")}});
  // The balances as money ("500.00"), the dates as dates.
  RecordGrid::setUp(ui->rzdbgrdJYB, model_, {QStringLiteral("JE"), QStringLiteral("LJJE")}, {QStringLiteral("DT")});
  ui->rzdbgrdJYB->setAlternatingRowColors(true);
  QPalette pal = ui->rzdbgrdJYB->palette();
  pal.setColor(QPalette::AlternateBase, QColor(0xE9, 0xF0, 0xF6));
  pal.setColor(QPalette::HighlightedText, Qt::black);
  ui->rzdbgrdJYB->setPalette(pal);
  ui->INJE->setDecimals(2);
  // A minus sign typed is kept, so that the save refuses the balance with
  // its message rather than the box turning -100 into 100 unseen.
  ui->INJE->setAllowNegative(true);
  ui->ejbr->setSession(&session);
  ui->ejbr->setPicker({QString(), QStringLiteral("tPerson"), QStringLiteral("cPCode"), QStringLiteral("cPName"),
                       QStringLiteral("职员编码"), QStringLiteral("职员姓名"), QString()});
  ui->ejyz->setSession(&session);
  ui->ejyz->setPicker({QStringLiteral("往来单位"), QStringLiteral("tUnit"), QStringLiteral("cCode"),
                       QStringLiteral("cName"), QStringLiteral("单位编码"), QStringLiteral("单位名称"),
                       QStringLiteral(" AND cLB='01'")});
  // Leaving the handler or the station looks nothing up; a name typed without
  // a pick is looked up by the save and stored with its code, or refused.
  ui->ejbr->setLookup(ReferenceLookup::staff(), QStringLiteral("对不起，您输入的职员信息不存在!"));
  ui->ejyz->setLookup(ReferenceLookup::units(QStringLiteral("01")), QStringLiteral("对不起，您输入的单位信息不存在!"));
  for (TReferenceEdit* r : {ui->ejbr, ui->ejyz}) r->setLooksUpOnLeaving(false);
  // Enter moves on from box to box (the remark too: it is one line).
  EnterMovesOn::install(ui->RzGroupBox2);
  ArchiveForm::connectToolbar(this, ui.get(), ToolbarKeys::kNoDeleteKey);
  // Deleting asks no question here: no delete key.
  // The card under the grid's cursor is the one shown, changed and deleted,
  // however the cursor got there; the card list only moves the grid's cursor.
  // While adding or editing the grid stays on the record being edited.
  ListBinding::bind(ui->rzdbgrdJYB, [this](int row) { gridClick(row); }, ListBinding::Role::Record,
                    [this] { return !EditMode.isEmpty(); });
  connect(ui->CardPanel, &VehicleListPanel::chosen, this, &TFrmJYK::cardChosen);
  setBrowsing(true);
}

TFrmJYK::~TFrmJYK() = default;

void TFrmJYK::setBrowsing(bool browsing) {
  SetButtonEnable(this, browsing);
  ui->CardPanel->setBrowsing(browsing);
}

void TFrmJYK::Enable_false() {
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->EJYK), static_cast<QLineEdit*>(ui->INJE),
                       static_cast<QLineEdit*>(ui->ejbr), static_cast<QLineEdit*>(ui->ejyz), ui->eremark})
    e->setEnabled(false);
  for (TReferenceEdit* r : {ui->ejbr, ui->ejyz}) {
    r->setReadOnly(true);
    r->setEditing(false);
  }
  // 办卡日期 is typed only while adding or changing a card.
  ui->edt->setEnabled(false);
}

void TFrmJYK::Enable_true() {
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->EJYK), static_cast<QLineEdit*>(ui->INJE),
                       static_cast<QLineEdit*>(ui->ejbr), static_cast<QLineEdit*>(ui->ejyz), ui->eremark})
    e->setEnabled(true);
  for (TReferenceEdit* r : {ui->ejbr, ui->ejyz}) {
    r->setReadOnly(false);
    r->setEditing(true);
  }
  ui->edt->setEnabled(true);
}

void TFrmJYK::loadCard() { ui->CardPanel->fill(); }

int TFrmJYK::currentRow() const {
  const QModelIndex i = ui->rzdbgrdJYB->currentIndex();
  return i.isValid() ? i.row() : -1;
}

int TFrmJYK::rowOfKey(const QString& key) const {
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->text(r, QStringLiteral("ID")) == key) return r;
  return -1;
}

int TFrmJYK::rowOfNumber(const QString& number) const {
  const QString n = number.trimmed();
  if (n.isEmpty()) return -1;
  int prefix = -1;
  for (int r = 0; r < model_->rowCount(); ++r) {
    const QString c = model_->text(r, QStringLiteral("Card"));
    if (c.compare(n, Qt::CaseInsensitive) == 0) return r;
    if (prefix < 0 && c.startsWith(n, Qt::CaseInsensitive)) prefix = r;
  }
  return prefix;
}

// No card shown: the boxes emptied and no key kept.
void TFrmJYK::clearShown() {
  shownKey_.clear();
  ui->EJYK->clear();
  ui->ejbr->clearReference();
  ui->ejyz->clearReference();
  ui->INJE->clear();
  ui->eremark->clear();
}

void TFrmJYK::ShowData(const QString& card, const QString& key) {
  QString error;
  if (!model_->open(session_.db(), Cards::gridStatement(), {}, QString(), QString(), &error)) {
    Dlg::info(QStringLiteral("加载加油卡失败!"), this);
    return;
  }
  fitColumnsToContents(ui->rzdbgrdJYB);
  int row = model_->rowCount() > 0 ? 0 : -1;
  if (!card.trimmed().isEmpty()) {
    const int found = rowOfNumber(ui->EJYK->text());
    if (found >= 0) row = found;
  }
  if (const int keyed = key.isEmpty() ? -1 : rowOfKey(key); keyed >= 0) row = keyed;
  if (row < 0) {
    clearShown();  // no card: none is shown
    return;
  }
  showRow(row);
}

void TFrmJYK::showRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  {
    ListBinding::Quiet quiet(ui->rzdbgrdJYB);
    ui->rzdbgrdJYB->setCurrentIndex(model_->index(row, 0));
  }
  auto t = [&](const char* f) { return model_->text(row, QLatin1String(f)); };
  shownKey_ = t("ID");
  loaded_ = db::loaded::ofRow(model_->rows(), row);
  ui->EJYK->setText(t("Card"));
  ui->ejbr->setReference(t("JBR"), t("cPName"));
  ui->ejyz->setReference(t("GSYZ"), t("cName"));
  const double balance = model_->rows().value(row, model_->rows().columnIndex(QStringLiteral("JE"))).toDouble();
  ui->INJE->setValue(balance);
  loadedBalance_ = QString::number(balance, 'f', 2);
  const QDateTime dt = dates::parse(model_->rows().value(row, model_->rows().columnIndex(QStringLiteral("DT"))));
  ui->edt->setDate(dt.date());
  ui->eremark->setText(t("Remark"));
}

void TFrmJYK::gridClick(int row) {
  if (model_->rowCount() == 0) return;
  if (!EditMode.isEmpty()) {
    const int back = rowOfNumber(ui->EJYK->text());
    if (back >= 0) ui->rzdbgrdJYB->setCurrentIndex(model_->index(back, 0));
    return;
  }
  showRow(row);
}

void TFrmJYK::cardChosen(const QString& key) {
  if (!EditMode.isEmpty()) return;
  showRow(rowOfKey(key));
}

void TFrmJYK::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("050701"), true, this)) return;
  EditMode = QStringLiteral("增加");
  Enable_true();
  ui->EJYK->clear();
  ui->ejbr->clearReference();
  ui->ejyz->clearReference();
  ui->eremark->clear();
  ui->INJE->setText(QStringLiteral("0"));
  if (ui->edt->isEmpty()) ui->edt->setDate(Clock::today());
  setBrowsing(false);
  EnterMovesOn::enter(ui->EJYK);
}

void TFrmJYK::ToolButton5Click() {
  if (!HasRight(session_, QStringLiteral("050702"), true, this)) return;
  if (shownKey_.isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
    return;
  }
  EditMode = QStringLiteral("编辑");
  Enable_true();
  ui->EJYK->setEnabled(false);
  setBrowsing(false);
  EnterMovesOn::enter(ui->ejbr);
}

void TFrmJYK::ToolButton2Click() {
  const QString number = ui->EJYK->text().trimmed();
  if (number.isEmpty()) {
    Dlg::info(QStringLiteral("对不起卡号不能为空!"), this);
    return;
  }
  if (!ui->edt->isValid()) {
    Dlg::info(QStringLiteral("对不起充值日期不正确!"), this);
    return;
  }
  if (const QString refusal = db::textRefusal(QVariantList{number, ui->eremark->text()}); !refusal.isEmpty()) {
    Dlg::info(refusal, this);
    return;
  }
  // Names typed but not picked: looked up now (the toolbar takes no focus).
  if (const QString typed = TDailyRecordForm::lookUpTyped(ui->RzGroupBox2); !typed.isEmpty()) {
    Dlg::info(typed, this);
    return;
  }
  const bool adding = EditMode == QStringLiteral("增加");
  if (adding && Cards::CheckCard(session_.db(), number) > 0) {
    Dlg::info(QStringLiteral("对不起卡号:\"") + number + QStringLiteral("\"已存在!"), this);
    return;
  }
  Cards::Values v;
  v.number = number;
  v.date = ui->edt->date().toString(QStringLiteral("yyyy-MM-dd"));
  v.handler = ui->ejbr->text().trimmed().isEmpty() ? QString() : ui->ejbr->helpKeyword();
  v.station = ui->ejyz->text().trimmed().isEmpty() ? QString() : ui->ejyz->helpKeyword();
  v.balance = ui->INJE->textOrZero();
  v.remark = ui->eremark->text();
  if (!adding) {
    v.loadedBalance = loadedBalance_;
    v.loaded = db::loaded::pick(loaded_, Cards::columns());
  }
  qint64 balanceCents = 0;
  const db::money::Parsed balance = db::money::parse(v.balance, &balanceCents);
  if (balance == db::money::Parsed::TooLarge) {
    Dlg::info(db::money::tooLarge(), this);
    ui->INJE->setFocus();
    return;
  }
  // A balance below zero is refused where it would be written: a new card,
  // or a balance changed on the screen (one shown as loaded stays as it is).
  qint64 loadedCents = 0;
  const bool balanceKept = !adding && db::money::parse(loadedBalance_, &loadedCents) == db::money::Parsed::Ok &&
                           loadedCents == balanceCents;
  if (balance == db::money::Parsed::Ok && balanceCents < 0 && !balanceKept) {
    Dlg::info(db::money::negativeCardBalance(number), this);
    ui->INJE->setFocus();
    return;
  }
  const bool numberOk = balance == db::money::Parsed::Ok;
  QString refusal;
  const qint64 saved =
      numberOk ? Cards::save(session_.db(), adding ? QStringLiteral("0") : shownKey_, v, &refusal) : -1;
  if (saved == Cards::kStaleBalance) {
    // Another desk refuelled with or topped up this card since it was shown:
    // nothing is written; the card is shown again with its balance now.
    Dlg::info(QStringLiteral("对不起,该加油卡的余额已被其他用户修改,请核对后重新编辑!"), this);
    EditMode.clear();
    ShowData(number);
    Enable_false();
    setBrowsing(true);
    return;
  }
  if (saved < 0) {
    Dlg::info(refusal.isEmpty() ? db::failureMessage(session_.db(), kFailed) : refusal, this);
    // Changed or deleted by another workstation: the stored cards again.
    if (refusal == db::loaded::changedText() || refusal == db::loaded::deletedText()) {
      EditMode.clear();
      ShowData(number);
      Enable_false();
      setBrowsing(true);
    }
    return;
  }
  if (adding) loadCard();
  Dlg::info(kDone, this);
  EditMode.clear();
  ShowData(number);
  Enable_false();
  setBrowsing(true);
}

void TFrmJYK::ToolButton6Click() {
  if (!HasRight(session_, QStringLiteral("050703"), true, this)) return;
  if (shownKey_.isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
    return;
  }
  if (Cards::remove(session_.db(), shownKey_) != 1) {
    Dlg::info(db::failureMessage(session_.db(), kFailed), this);
    return;
  }
  Dlg::info(kDone, this);
  EditMode.clear();
  clearShown();
  ShowData(QString());
  loadCard();
  Enable_false();
  setBrowsing(true);
}

void TFrmJYK::ToolButton1Click() {
  // What was typed is dropped: the card shown before (the one being
  // changed) is read again as it is stored.
  const QString shown = shownKey_;
  EditMode.clear();
  Enable_false();
  setBrowsing(true);
  ShowData(QString(), shown);
}

void TFrmJYK::ToolButton8Click() { done(QDialog::Rejected); }

void TFrmJYK::keyPressEvent(QKeyEvent* event) {
  if (escapeIgnored(event, !EditMode.isEmpty())) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

void TFrmJYK::closeEvent(QCloseEvent* event) {
  setResult(QDialog::Rejected);
  QDialog::closeEvent(event);
}
