#include "operations/frmcardcz.h"

#include <QCloseEvent>
#include <QListView>

#include "core/monthlock.h"
#include "core/refuelling.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "masterdata/archiveform.h"
#include "operations/topupstore.h"
#include "platform/clock.h"
#include "ui_frmcardcz.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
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
Commands::Registration reg(QStringLiteral("TFrmCardCZ"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TFrmCardCZ(s, o); });
const QString kDone = QStringLiteral("操作成功!");
}  // namespace

TFrmCardCZ::TFrmCardCZ(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TFrmCardCZ>()), model_(new ListModel(this)) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  ui->CardPanel->setSource(session, VehicleListPanel::cards(), VehicleListPanel::LocateMode::Exact);
  ui->CardPanel->list()->setObjectName(QStringLiteral("Card"));
  model_->setColumns({{QStringLiteral("Card"), QStringLiteral("卡号")},
                      {QStringLiteral("dt"), QStringLiteral("充值日期")},
                      {QStringLiteral("JE"), QStringLiteral("充值金额")},
                      {QStringLiteral("YE"), QStringLiteral("余额")},
                      {QStringLiteral("cPName"), QStringLiteral("经办人")},
                      {QStringLiteral("Remark"), QStringLiteral("备注")}});
  // Amounts as money ("0.00"), dates with their time of day when they have one.
  RecordGrid::setUp(ui->rzdbgrdJYB, model_, {QStringLiteral("JE"), QStringLiteral("YE")});
  ui->rzdbgrdJYB->setAlternatingRowColors(true);
  QPalette pal = ui->rzdbgrdJYB->palette();
  pal.setColor(QPalette::AlternateBase, QColor(0xE9, 0xF0, 0xF6));
  pal.setColor(QPalette::HighlightedText, Qt::black);
  ui->rzdbgrdJYB->setPalette(pal);
  ui->INJE->setDecimals(2);
  ui->INJE->setAllowNegative(false);  // a top-up loads money: above zero
  ui->ejbr->setSession(&session);
  ui->ejbr->setPicker({QString(), QStringLiteral("tPerson"), QStringLiteral("cPCode"), QStringLiteral("cPName"),
                       QStringLiteral("职员编码"), QStringLiteral("职员姓名"), QString()});
  // Leaving the handler looks nothing up; a name typed without a pick is
  // looked up by the save and stored with its code, or refused.
  ui->ejbr->setLookup(ReferenceLookup::staff(), QStringLiteral("对不起，您输入的职员信息不存在!"));
  ui->ejbr->setLooksUpOnLeaving(false);
  ArchiveForm::connectToolbar(this, ui.get(), ToolbarKeys::kNoDeleteKey);
  // Enter moves on from box to box; deleting asks no question: no delete key.
  EnterMovesOn::install(ui->RzGroupBox2);
  // The top-up under the grid's cursor is the one shown, changed and deleted,
  // however the cursor got there; the card list only chooses the card whose
  // top-ups the grid shows.
  // While adding or editing the grid stays on the record being edited.
  ListBinding::bind(ui->rzdbgrdJYB, [this](int row) { gridClick(row); }, ListBinding::Role::Record,
                    [this] { return !EditMode.isEmpty(); });
  connect(ui->CardPanel, &VehicleListPanel::chosen, this, &TFrmCardCZ::cardChosen);
  setBrowsing(true);
}

TFrmCardCZ::~TFrmCardCZ() = default;

void TFrmCardCZ::setBrowsing(bool browsing) {
  SetButtonEnable(this, browsing);
  ui->CardPanel->setBrowsing(browsing);
}

void TFrmCardCZ::Enable_false() {
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->EJYK), static_cast<QLineEdit*>(ui->EDT),
                       static_cast<QLineEdit*>(ui->INJE), static_cast<QLineEdit*>(ui->ejbr), ui->eremark})
    e->setEnabled(false);
  ui->ejbr->setReadOnly(true);
  ui->ejbr->setEditing(false);
}

void TFrmCardCZ::Enable_true() {
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->EJYK), static_cast<QLineEdit*>(ui->EDT),
                       static_cast<QLineEdit*>(ui->INJE), static_cast<QLineEdit*>(ui->ejbr), ui->eremark})
    e->setEnabled(true);
  ui->INJE->setReadOnly(false);
  ui->ejbr->setReadOnly(false);
  ui->ejbr->setEditing(true);
  // The number names the card the top-up goes to; it is never typed.
  ui->EJYK->setEnabled(false);
}

void TFrmCardCZ::loadCard() { ui->CardPanel->fill(); }

int TFrmCardCZ::currentRow() const {
  const QModelIndex i = ui->rzdbgrdJYB->currentIndex();
  return i.isValid() ? i.row() : -1;
}

int TFrmCardCZ::rowOfKey(const QString& key) const {
  const QString k = key.trimmed();
  if (k.isEmpty()) return -1;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->text(r, QStringLiteral("id")) == k) return r;
  return -1;
}

int TFrmCardCZ::ChangeMoney(const QString& dateText) {
  const MonthLock::Result r = MonthLock::test(TNullableDateEdit::parse(dateText), Clock::today());
  if (r == MonthLock::Unreadable) return r;
  ui->INJE->setReadOnly(r != MonthLock::Inside);
  return r;
}

qint64 TFrmCardCZ::BackCardID(const QString& number) const { return Refuel::cardIdOf(session_.db(), number); }

void TFrmCardCZ::ShowData(const QString& cardKey, const QString& topUpKey) {
  const db::Stmt st = TopUp::gridStatement(cardKey);
  QString error;
  if (!model_->open(session_.db(), st.sql, st.binds, QString(), QString(), &error)) {
    Dlg::info(QStringLiteral("加载加油卡失败!"), this);
    return;
  }
  // Columns sized to their titles and texts (the card number whole).
  fitColumnsToContents(ui->rzdbgrdJYB);
  int row = rowOfKey(topUpKey);
  if (row < 0 && model_->rowCount() > 0) row = 0;
  if (row < 0) {
    // No top-up of the card: none is shown (the card's number stays).
    ui->EJYK->setReference(QString(), ui->EJYK->text());
    ui->EDT->setDate(QDate());
    ui->INJE->clear();
    ui->ejbr->clearReference();
    ui->eremark->clear();
    return;
  }
  showRow(row);
}

void TFrmCardCZ::showRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  {
    ListBinding::Quiet quiet(ui->rzdbgrdJYB);
    ui->rzdbgrdJYB->setCurrentIndex(model_->index(row, 0));
  }
  auto t = [&](const char* f) { return model_->text(row, QLatin1String(f)); };
  cardKey_ = t("Carid");
  ui->EJYK->setReference(t("id"), t("Card"));
  ui->EDT->setDate(dates::parse(model_->rows().value(row, model_->rows().columnIndex(QStringLiteral("dt")))).date());
  ui->INJE->setValue(model_->rows().value(row, model_->rows().columnIndex(QStringLiteral("JE"))).toDouble());
  ui->ejbr->setReference(t("JBR"), t("cPName"));
  ui->eremark->setText(t("Remark"));
}

void TFrmCardCZ::gridClick(int row) {
  if (model_->rowCount() == 0) return;
  if (!EditMode.isEmpty()) {
    const int back = rowOfKey(ui->EJYK->helpKeyword());
    if (back >= 0) ui->rzdbgrdJYB->setCurrentIndex(model_->index(back, 0));
    return;
  }
  showRow(row);
}

void TFrmCardCZ::cardChosen(const QString& key) {
  if (!EditMode.isEmpty()) return;
  cardKey_ = key;
  // The number of the chosen card, without the key of a top-up shown before
  // (of another card): until one of this card's top-ups is shown, there is
  // none to change or delete.
  ui->EJYK->setReference(QString(), ui->CardPanel->currentText());
  ShowData(cardKey_, QString());
}

void TFrmCardCZ::ToolButton4Click() {
  if (!HasRight(session_, QStringLiteral("021001"), true, this)) return;
  // The top-up goes to the card shown, whose box is never typed into: with
  // none shown there is nothing to add to.
  if (ui->EJYK->text().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("对不起卡号不能为空!"), this);
    return;
  }
  EditMode = QStringLiteral("增加");
  Enable_true();
  ui->INJE->setText(QStringLiteral("0"));
  ui->EDT->setDate(Clock::today());
  setBrowsing(false);
  EnterMovesOn::enter(ui->EDT);
}

void TFrmCardCZ::ToolButton5Click() {
  if (!HasRight(session_, QStringLiteral("021002"), true, this)) return;
  if (model_->rowCount() == 0 || ui->EJYK->helpKeyword().trimmed().isEmpty()) return;
  EditMode = QStringLiteral("编辑");
  Enable_true();
  ui->EDT->setEnabled(false);
  ChangeMoney(ui->EDT->text());
  setBrowsing(false);
  EnterMovesOn::enter(ui->INJE);
}

void TFrmCardCZ::ToolButton2Click() {
  if (EditMode.isEmpty()) return;
  const QString number = ui->EJYK->text().trimmed();
  auto refuse = [this](QWidget* w, const QString& text) {
    Dlg::info(text, this);
    w->setFocus();
  };
  if (number.isEmpty()) return refuse(ui->INJE, QStringLiteral("对不起卡号不能为空!"));
  if (ui->EDT->text().trimmed().isEmpty()) return refuse(ui->EDT, QStringLiteral("对不起充值日期不能为空!"));
  if (!ui->EDT->isValid()) return refuse(ui->EDT, QStringLiteral("对不起充值日期不正确!"));
  if (ui->INJE->text().trimmed().isEmpty()) return refuse(ui->INJE, QStringLiteral("对不起充值金额不能为空!"));
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->EJYK), ui->eremark})
    if (const QString refusal = db::textRefusal(e->text()); !refusal.isEmpty()) return refuse(e, refusal);
  // A handler typed but not picked: looked up now (the toolbar takes no focus).
  if (const QString typed = TDailyRecordForm::lookUpTyped(ui->RzGroupBox2); !typed.isEmpty()) {
    Dlg::info(typed, this);
    return;
  }
  const qint64 card = BackCardID(number);
  if (card == 0)
    return refuse(ui->INJE, QStringLiteral("对不起卡号不存在,请选创建卡号: ") + number + QStringLiteral(" "));
  const bool adding = EditMode == QStringLiteral("增加");
  qint64 cents = 0;
  switch (db::money::parse(ui->INJE->text(), &cents)) {
    case db::money::Parsed::Ok: break;
    case db::money::Parsed::TooLarge: return refuse(ui->INJE, db::money::tooLarge());
    case db::money::Parsed::NotNumber: return refuse(ui->INJE, QStringLiteral("对不起充值金额不正确!"));
  }
  const MonthLock::Result lock = MonthLock::test(ui->EDT->date(), Clock::today());
  // Changing: the amount the top-up holds (a lock that set in since the
  // edit began, at midnight at a month's end, forbids changing it).
  const int row = adding ? -1 : rowOfKey(ui->EJYK->helpKeyword());
  const qint64 loaded =
      row < 0 ? 0 : db::money::centsOf(model_->rows().value(row, model_->rows().columnIndex(QStringLiteral("JE"))));
  const bool amountChanged = adding || row < 0 || cents != loaded;
  if (amountChanged && cents <= 0) return refuse(ui->INJE, QStringLiteral("对不起充值金额必须大于0!"));
  if (!adding && amountChanged && lock != MonthLock::Inside)
    return refuse(ui->INJE, QStringLiteral("对不起,当前充值记录已月结不能修改金额!"));
  TopUp::Values v;
  v.op = QString::number(lock);
  v.key = adding ? QStringLiteral("0") : ui->EJYK->helpKeyword();
  // Adding: the card whose number is shown; changing: the top-up's own card.
  v.card = adding ? QString::number(card) : cardKey_;
  v.date = ui->EDT->date().toString(QStringLiteral("yyyy-MM-dd"));
  v.amount = db::money::text(cents);
  v.handler = ui->ejbr->text().trimmed().isEmpty() ? QString() : ui->ejbr->helpKeyword();
  v.remark = ui->eremark->text();
  // The amount shown when the top-up was loaded: a change another desk made
  // to it since is never overwritten.
  if (!adding && row >= 0) v.loadedAmount = db::money::text(loaded);
  const TopUp::Outcome saved = TopUp::save(session_.db(), v);
  if (!saved.ok) {
    Dlg::info(saved.message, this);
    if (saved.message == db::procedures::staleRecord()) {
      // Nothing was written; the top-up is shown again as it is now.
      EditMode.clear();
      ShowData(cardKey_, v.key);
      Enable_false();
      setBrowsing(true);
    }
    return;
  }
  ShowData(v.card, adding ? QString() : QString::number(saved.key));
  Dlg::info(kDone, this);
  EditMode.clear();
  Enable_false();
  setBrowsing(true);
}

void TFrmCardCZ::ToolButton6Click() {
  if (!HasRight(session_, QStringLiteral("021003"), true, this)) return;
  if (model_->rowCount() == 0 || ui->EJYK->helpKeyword().trimmed().isEmpty()) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
    return;
  }
  if (ChangeMoney(ui->EDT->text()) != MonthLock::Inside) {
    Dlg::info(QStringLiteral("对不起,当前充值记录已月结不能删除!"), this);
    return;
  }
  if (const TopUp::Outcome gone = TopUp::remove(session_.db(), ui->EJYK->helpKeyword()); !gone.ok) {
    Dlg::info(gone.message, this);
    return;
  }
  Dlg::info(kDone, this);
  EditMode.clear();
  ShowData(cardKey_, QString());
  Enable_false();
  setBrowsing(true);
}

void TFrmCardCZ::ToolButton1Click() {
  // What was typed is dropped: the top-up shown before (the one being
  // changed) is read again as it is stored.
  const QString shown = ui->EJYK->helpKeyword();
  EditMode.clear();
  Enable_false();
  setBrowsing(true);
  ShowData(cardKey_, shown);
}

void TFrmCardCZ::ToolButton8Click() { done(QDialog::Rejected); }

void TFrmCardCZ::keyPressEvent(QKeyEvent* event) {
  // Esc does nothing while adding or editing; Enter on a toolbar button presses it.
  if (escapeIgnored(event, !EditMode.isEmpty())) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

void TFrmCardCZ::closeEvent(QCloseEvent* event) {
  setResult(QDialog::Rejected);
  QDialog::closeEvent(event);
}
