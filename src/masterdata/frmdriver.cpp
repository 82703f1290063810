/*
 * Runs the driver archive: a driver list panel beside a page control whose tabs hold the driver's
 * boxes, photographs, licence reviews and violations. The current driver code lives in a
 * function-static string; a pick in the list, a save or a delete sets it and then calls
 * ShowDetail, which loads that driver. The main toolbar adds, edits, saves and deletes drivers
 * under editMode_. The review tab has its own toolbar, its own mode nsEditMode_, and reviews from
 * vNSB held in reviews_. Both saves pass the columns loaded with the shown row, and a stale result
 * reloads that row.
 */
#include "masterdata/frmdriver.h"


#include "core/session.h"
#include "database/loadedrow.h"
#include "database/dates.h"
#include "masterdata/archiveform.h"
#include "masterdata/archivestore.h"
#include "masterdata/recordtabs.h"
#include "platform/clock.h"
#include "platform/edition.h"
#include "platform/pinyin.h"
#include "ui_frmdriver.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/listmodel.h"
#include "widgets/photostrip.h"
#include "widgets/recordgrid.h"
#include "widgets/referencelookup.h"
#include "widgets/rights.h"
#include "widgets/vehiclelistpanel.h"

namespace {
// Ties the class name to a factory that builds the form with the given widget as parent and the
// given session.
Commands::Registration reg(QStringLiteral("TfrmDriver"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmDriver(s, o); });

// CurDriverCode lives as long as the program, like the unit variable it stands for.
QString& curDriver() {
  // A function-local static, built on first use, so it outlives each form. The destructor and
  // forgetCurrent clear it, and FormShow then falls back to the list's first row.
  static QString code;
  return code;
}

using ArchiveForm::kNone;
using ArchiveForm::trimmedText;
// Authority code for the violations tab. It is checked with false as the third HasRight argument,
// while the toolbar rights pass true.
const QString kViolations = QStringLiteral("050604");

}  // namespace

TfrmDriver::TfrmDriver(Session& session, QWidget* parent)
    : TArchiveForm(session, parent), ui(std::make_unique<Ui::TfrmDriver>()), reviews_(new ListModel(this)) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  ui->PhotoStrip1->setSpec(session, PhotoStrip::driverSpec());
  // These four buttons stay hidden, although setReviewBrowsing still toggles 19 and 20.
  ui->ToolButton9->hide();
  ui->ToolButton10->hide();
  ui->ToolButton19->hide();
  ui->ToolButton20->hide();
  ui->rzedtCode->setDecimals(0);
  // There are only these two entries. Add picks index 0, and a stored sex not in the list gives
  // findText -1 in ShowDetail, which leaves the box blank.
  ui->rzcmbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
  const auto dict = [&](TReferenceEdit* e, const QString& kind, const QString& cat, const QString& codeCap,
                        const QString& nameCap, const QString& notFound) {
    ArchiveForm::setDictionaryBox(session, e, kind, cat, codeCap, nameCap, notFound);
  };
  // The category strings pick the tBase category of each dictionary; "01" is the department
  // category the department form also uses.
  dict(ui->rzbedtMZ, QStringLiteral("民族"), QStringLiteral("03"), QStringLiteral("民族编码"), QStringLiteral("民族名称"),
       QStringLiteral("对不起，您输入的民族信息不存在!"));
  dict(ui->rzbedtJG, QStringLiteral("籍贯"), QStringLiteral("04"), QStringLiteral("籍贯编码"), QStringLiteral("籍贯名称"),
       QStringLiteral("对不起，您输入的籍贯信息不存在!"));
  dict(ui->rzbedtDep, QStringLiteral("部门信息"), QStringLiteral("01"), QStringLiteral("部门编码"),
       QStringLiteral("部门名称"), QStringLiteral("对不起，您输入的部门信息不存在!"));
  ui->rzedtDriverCode->setSession(&session);
  // The review's driver box picks and looks up rows of tDriver by cCode and cName.
  ui->rzedtDriverCode->setPicker({QString(), QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
                                  QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"), QString()});
  ui->rzedtDriverCode->setLookup(ReferenceLookup::drivers(), QStringLiteral("对不起，您输入的驾驶员信息不存在!"));
  reviews_->setColumns({{QStringLiteral("cName"), QStringLiteral("驾驶员")},
                        {QStringLiteral("dtNSDate"), QStringLiteral("年审日期")},
                        {QStringLiteral("dtYXDate"), QStringLiteral("年审到期")},
                        {QStringLiteral("cMemo"), QStringLiteral("备注")}});
  ui->rzdbgrdNSB->setModel(reviews_);
  for (QTableView* g : {ui->rzdbgrdNSB, ui->rzdbgrdWZ}) {
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  // Enter moves on in the driver's boxes and in the review's (memos aside).
  EnterMovesOn::install(ui->RzGroupBox2);
  EnterMovesOn::install(ui->RzGroupBox4);
  ArchiveForm::connectToolbar(this, ui.get());
  connect(ui->ToolButton12, &QToolButton::clicked, this, &TfrmDriver::ToolButton12Click);
  connect(ui->ToolButton13, &QToolButton::clicked, this, &TfrmDriver::ToolButton13Click);
  connect(ui->ToolButton14, &QToolButton::clicked, this, &TfrmDriver::ToolButton14Click);
  connect(ui->ToolButton16, &QToolButton::clicked, this, &TfrmDriver::ToolButton16Click);
  connect(ui->ToolButton17, &QToolButton::clicked, this, &TfrmDriver::ToolButton17Click);
  // ToolButton22 on the review toolbar runs the same handler as ToolButton8.
  connect(ui->ToolButton22, &QToolButton::clicked, this, &TfrmDriver::ToolButton8Click);
  // The review page's toolbar has the same keys; only the shown page's act.
  ToolbarKeys::bind(ui->ToolButton12, ToolbarKeys::Add);
  ToolbarKeys::bind(ui->ToolButton13, ToolbarKeys::Edit);
  ToolbarKeys::bind(ui->ToolButton14, ToolbarKeys::Delete);
  ToolbarKeys::bind(ui->ToolButton16, ToolbarKeys::Save);
  ToolbarKeys::bind(ui->ToolButton17, ToolbarKeys::Cancel);
  ToolbarKeys::bind(ui->ToolButton22, ToolbarKeys::Exit);
  // The review under the cursor is the one shown, edited and deleted.
  ListBinding::bind(ui->rzdbgrdNSB, [this](int row) { reviewClick(row); });
  connect(ui->RzPageControl1, &QTabWidget::currentChanged, this, &TfrmDriver::tabChange);
  connect(ui->rzedtName, &QLineEdit::textChanged, this, &TfrmDriver::nameChange);
  // A pick is ignored while a driver is being added or edited, so the boxes being typed into are
  // not overwritten.
  connect(ui->DriverPanel, &VehicleListPanel::chosen, this, [this](const QString& key) {
    if (!editMode_.isEmpty()) return;
    curDriver() = key;
    ArchiveForm::guarded(this, [this] { ShowDetail(); });
  });
  // workstation_ also decides the fourth save argument in ToolButton2Click, where it is passed
  // negated.
  setWorkstationRules(Edition::isDesk());
}

TfrmDriver::~TfrmDriver() { curDriver().clear(); }

void TfrmDriver::setWorkstationRules(bool on) {
  workstation_ = on;
  VehicleListPanel::Source s = VehicleListPanel::drivers();
  // In the desk edition the list is ordered by code; otherwise the source's own order is kept.
  if (on) s.orderBy = QStringLiteral("cCode");
  ui->DriverPanel->setSource(session_, s);
  // The list is the archive's records: the driver under the cursor is shown.
  ui->DriverPanel->setRole(ListBinding::Role::Record);
}

QString TfrmDriver::curDriverCode() const { return curDriver(); }

QString TfrmDriver::shownCode() const { return ui->rzedtCode->text().trimmed(); }

// The shown review's AutoID is kept as the HelpKeyword property of its date box. It is empty when
// no review is shown or a new one is being entered.
QString TfrmDriver::reviewKey() const { return ui->rzdtpNSDate->property("HelpKeyword").toString(); }

void TfrmDriver::forgetCurrent() { curDriver().clear(); }

void TfrmDriver::setCurrentKey(const QString& key) { curDriver() = key; }

void TfrmDriver::selectTab(int index) { ArchiveForm::selectTabQuietly(ui->RzPageControl1, index); }

void TfrmDriver::FormShow() {
  ArchiveForm::guarded(this, [this] {
    ui->DriverPanel->fill();
    setBrowsing(true);
    editMode_.clear();
    nsEditMode_.clear();
    selectTab(0);
    // The list is filled first, so with no current code the first row's key can become current
    // before ShowDetail runs.
    if (curDriver().isEmpty() && ui->DriverPanel->count() > 0) curDriver() = ui->DriverPanel->keyAt(0);
    ShowDetail();
  });
}

void TfrmDriver::enableTabs() {
  // Tabs 0 to 2 are always enabled; tab 3 (violations) depends on the right.
  for (int i = 0; i < 3; ++i) ui->RzPageControl1->setTabEnabled(i, true);
  ui->RzPageControl1->setTabEnabled(3, HasRight(session_, kViolations, false, this));
}

void TfrmDriver::setBrowsing(bool browsing) {
  SetButtonEnable(this, browsing);
  ui->DriverPanel->setBrowsing(browsing);
}

void TfrmDriver::setReviewBrowsing(bool browsing) {
  // Browsing enables add, edit, delete, exit and the two hidden buttons, and disables save and
  // cancel; editing flips both sets.
  for (QToolButton* b : {ui->ToolButton12, ui->ToolButton13, ui->ToolButton14, ui->ToolButton22, ui->ToolButton19,
                         ui->ToolButton20})
    b->setEnabled(browsing);
  ui->ToolButton16->setEnabled(!browsing);
  ui->ToolButton17->setEnabled(!browsing);
}

void TfrmDriver::setBoxes(bool writable, bool empty) {
  const QList<QLineEdit*> lines = {ui->rzedtCode,  ui->rzedtName,  ui->rzedtPYCode, ui->rzedtCardNo, ui->rzbedtMZ,
                                   ui->rzbedtJG,   ui->rzedtPhone, ui->rzedtEMail,  ui->rzbedtDep,   ui->rzedtJZH,
                                   ui->rzedtLB,    ui->rzedtFZJG,  ui->rzedtAddress};
  ArchiveForm::setLineBoxes(lines, writable, empty);
  // The non-line widgets are handled here because setLineBoxes is given only the line boxes;
  // QDate() leaves a date box without a date.
  if (empty) {
    ui->rzcmbSex->setCurrentIndex(-1);
    ui->rzMemGZJL->clear();
    ui->rzdtpBirthday->setDate(QDate());
    ui->rzdtpFZRQ->setDate(QDate());
  }
  ui->rzcmbSex->setEnabled(writable);
  ui->rzMemGZJL->setReadOnly(!writable);
  ui->rzdtpBirthday->setEnabled(writable);
  ui->rzdtpFZRQ->setEnabled(writable);
}

void TfrmDriver::ShowDetail() {
  // loaded_ is cleared first, so a failed or empty load leaves no old base row for a later edit
  // save.
  loaded_.clear();
  const QString code = curDriver().trimmed();
  // Keeps the list's selection in step with the driver being shown.
  if (!code.isEmpty()) ui->DriverPanel->selectKey(code);
  setBoxes(false, true);
  ui->rzedtDriverCode->clearReference();
  ui->rzedtDriverCode->setReadOnly(true);
  ui->DriverPanel->setBrowsing(true);
  enableTabs();
  // With no code, or kNone, the boxes stay empty and read-only.
  if (code.isEmpty() || code == QLatin1String(kNone)) return;
  bool ok = false;
  const QVariantMap row = Archives::loadRow(session_.db(), QStringLiteral("vDriver"), QStringLiteral("cCode"), code, &ok);
  if (!ok) {
    Dlg::info(QStringLiteral("打开驾驶员表失败!"), this);
    return;
  }
  // No matching row in vDriver: the boxes stay empty.
  if (row.isEmpty()) return;
  // The written columns as loaded, from the same read as the boxes.
  loaded_ = db::loaded::pick(row, Archives::Drivers::columns());
  ui->rzedtCode->setText(trimmedText(row, "cCode"));
  ui->rzedtName->setText(trimmedText(row, "cName"));
  ui->rzedtPYCode->setText(trimmedText(row, "cPYCode"));
  ui->rzedtCardNo->setText(trimmedText(row, "cCardNo"));
  ui->rzcmbSex->setCurrentIndex(ui->rzcmbSex->findText(trimmedText(row, "cSex")));
  ui->rzdtpBirthday->setDate(dates::parse(row.value(QStringLiteral("dtbirthday"))).date());
  ui->rzbedtMZ->setReference(trimmedText(row, "cMZ"), trimmedText(row, "cMZName"));
  ui->rzbedtJG->setReference(trimmedText(row, "cJG"), trimmedText(row, "cJGName"));
  ui->rzbedtDep->setReference(trimmedText(row, "cDepCode"), trimmedText(row, "cDepName"));
  ui->rzedtPhone->setText(trimmedText(row, "cPhone"));
  ui->rzedtEMail->setText(trimmedText(row, "cEMail"));
  ui->rzedtJZH->setText(trimmedText(row, "cJZH"));
  ui->rzedtLB->setText(trimmedText(row, "cLB"));
  ui->rzedtFZJG->setText(trimmedText(row, "cFZJG"));
  ui->rzdtpFZRQ->setDate(dates::parse(row.value(QStringLiteral("dtfzrq"))).date());
  ui->rzedtAddress->setText(trimmedText(row, "cAddress"));
  ui->rzMemGZJL->setPlainText(trimmedText(row, "cGZJL"));
}

void TfrmDriver::nameChange() {
  // Initials follow the name only while adding or editing, so the name that ShowDetail loads does
  // not overwrite the stored pinyin.
  if (editMode_.isEmpty()) return;
  ui->rzedtPYCode->setText(Pinyin::initials(ui->rzedtName->text().trimmed()).toUpper());
}

void TfrmDriver::tabChange(int index) {
  // Tab changes during a driver edit are ignored; add and edit also disable tabs 1 to 3.
  if (!editMode_.isEmpty()) return;
  ArchiveForm::guarded(this, [&] {
    // With nothing selected in the list, the code box gets kNone, so the pages below query for no
    // driver.
    if (!ui->DriverPanel->hasSelection()) ui->rzedtCode->setText(QString::fromLatin1(kNone));
    if (index == 1) {
      ui->PhotoStrip1->setOwner(shownCode(), ui->rzedtName->text());
      ui->PhotoStrip1->rebuild();
    }
    if (index == 2) {
      setReviewBrowsing(true);
      ShowNS();
    }
    // The violations right is checked again on every tab change.
    ui->RzPageControl1->setTabEnabled(3, HasRight(session_, kViolations, false, this));
    // The driver's violations, the code bound as text ("-999" without a driver).
    if (index == 3) {
      const QString code = shownCode().isEmpty() ? QString::fromLatin1(kNone) : shownCode();
      RecordTabs::load(session_.db(), ui->rzdbgrdWZ, RecordTabs::driverViolations(), code, this);
    }
  });
}

void TfrmDriver::ToolButton4Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("05060101"), true, this)) return;
    bool ok = false;
    // The store proposes the new driver's code; a failed read stops the add before any box is
    // opened.
    const QString code = Archives::Drivers::proposeCode(session_.db(), &ok);
    if (!ok) {
      Dlg::info(QStringLiteral("打开驾驶员表失败!"), this);
      return;
    }
    selectTab(0);
    setBoxes(true, true);
    ui->rzedtCode->setText(code);
    // The pinyin box stays read-only because nameChange fills it from the name.
    ui->rzedtPYCode->setReadOnly(true);
    ui->DriverPanel->setBrowsing(false);
    ui->rzcmbSex->setCurrentIndex(0);
    // Tabs 1 to 3 stay locked until the save succeeds or the mode is left.
    for (int i = 1; i < 4; ++i) ui->RzPageControl1->setTabEnabled(i, false);
    SetButtonEnable(this, false);
    // ToolButton2Click compares editMode_ against this same literal to tell an add from an edit.
    editMode_ = QStringLiteral("增加");
    EnterMovesOn::enter(ui->rzedtName);
  });
}

void TfrmDriver::ToolButton5Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("05060102"), true, this)) return;
    if (!ArchiveForm::hasShownRecord(this, ui->DriverPanel, shownCode(), QStringLiteral("当前无数据,不能编辑!"))) return;
    selectTab(0);
    setBoxes(true, false);
    // The code is the record's key, so it can't be changed while editing.
    ui->rzedtCode->setReadOnly(true);
    ui->rzedtPYCode->setReadOnly(true);
    ui->DriverPanel->setBrowsing(false);
    for (int i = 1; i < 4; ++i) ui->RzPageControl1->setTabEnabled(i, false);
    SetButtonEnable(this, false);
    editMode_ = QStringLiteral("编辑");
    EnterMovesOn::enter(ui->rzedtName);
  });
}

void TfrmDriver::ToolButton2Click() {
  ArchiveForm::guarded(this, [this] {
    // The untrimmed name is passed to the save as well, next to the trimmed one in the map.
    const QString typedName = ui->rzedtName->text();
    const QString code = ui->rzedtCode->text().trimmed();
    if (code.isEmpty()) {
      Dlg::info(QStringLiteral("驾驶员编号不能为空!"), this);
      return;
    }
    if (typedName.trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("驾驶员姓名不能为空!"), this);
      return;
    }
    // A date box may be left empty, but a non-empty date that isn't valid is refused, naming which
    // date is wrong.
    for (TNullableDateEdit* d : {ui->rzdtpBirthday, ui->rzdtpFZRQ})
      if (!d->isEmpty() && !d->isValid()) {
        Dlg::info(d == ui->rzdtpBirthday ? QStringLiteral("出生日期不正确!") : QStringLiteral("发证日期不正确!"), this);
        return;
      }
    const auto ref = ArchiveForm::referenceCode;
    QVariantMap v;
    v.insert(QStringLiteral("cCode"), code);
    v.insert(QStringLiteral("cName"), typedName.trimmed());
    // The pinyin is recomputed from the name at save time rather than read from the box.
    v.insert(QStringLiteral("cPYCode"), Pinyin::initials(typedName.trimmed()).toUpper());
    v.insert(QStringLiteral("cSex"), ui->rzcmbSex->currentText());
    v.insert(QStringLiteral("cCardNo"), ui->rzedtCardNo->text().trimmed());
    v.insert(QStringLiteral("dtBirthday"), ui->rzdtpBirthday->date());
    v.insert(QStringLiteral("cMZ"), ref(ui->rzbedtMZ));
    v.insert(QStringLiteral("cJG"), ref(ui->rzbedtJG));
    v.insert(QStringLiteral("cPhone"), ui->rzedtPhone->text().trimmed());
    v.insert(QStringLiteral("cEMail"), ui->rzedtEMail->text().trimmed());
    v.insert(QStringLiteral("cDepCode"), ref(ui->rzbedtDep));
    v.insert(QStringLiteral("cJZH"), ui->rzedtJZH->text().trimmed());
    v.insert(QStringLiteral("cLB"), ui->rzedtLB->text().trimmed());
    v.insert(QStringLiteral("cFZJG"), ui->rzedtFZJG->text().trimmed());
    v.insert(QStringLiteral("dtFZRQ"), ui->rzdtpFZRQ->date());
    v.insert(QStringLiteral("cAddress"), ui->rzedtAddress->text().trimmed());
    v.insert(QStringLiteral("cGZJL"), ui->rzMemGZJL->toPlainText().trimmed());
    const bool adding = editMode_ == QStringLiteral("增加");
    // An add has no loaded row to compare against, so an empty map is passed instead of loaded_.
    const Archives::SaveResult r = Archives::Drivers::save(session_.db(), adding, v, typedName, !workstation_,
                                                           adding ? QVariantMap() : loaded_);
    if (!r.saved) {
      Dlg::info(r.message, this);
      reloadWhenStale(r.stale, ui->DriverPanel, shownCode());
      return;
    }
    Dlg::info(QStringLiteral("操作成功!"), this);
    setBrowsing(true);
    ArchiveForm::refill(ui->DriverPanel);
    // r.key becomes current, so the list and boxes show the driver under the key the store
    // reports.
    curDriver() = r.key;
    editMode_.clear();
    ShowDetail();
  });
}

void TfrmDriver::ToolButton6Click() {
  ArchiveForm::guarded(this, [this] {
    const QSqlDatabase db = session_.db();
    // The two lambdas capture db by reference and are used within the deleteShown call that
    // follows.
    const ArchiveForm::Deletion deletion{
        QStringLiteral("05060103"), QStringLiteral("驾驶员"),
        shownCode() + QStringLiteral("  ") + ui->rzedtName->text().trimmed(),
        [&](const QString& code) { return Archives::Drivers::checkInUse(db, code); },
        [&](const QString& code, const QString& failure) { return Archives::Drivers::remove(db, code, failure); }};
    if (!ArchiveForm::deleteShown(session_, this, ui->DriverPanel, shownCode(), deletion)) return;
    setBrowsing(true);
    editMode_.clear();
    ArchiveForm::refill(ui->DriverPanel);
    // After a delete the first remaining row is clicked; with none left, kNone makes ShowDetail
    // clear the boxes.
    if (ui->DriverPanel->count() > 0) {
      ui->DriverPanel->clickRow(0);
    } else {
      curDriver() = QString::fromLatin1(kNone);
      ShowDetail();
    }
  });
}

// ---- licence reviews ----------------------------------------------------

void TfrmDriver::ShowNS(const QString& keep) {
  // The review part is reset to read-only, showing today's date and the proposed valid-to date
  // until a review row is loaded.
  reviewLoaded_.clear();
  ui->rzedtDriverCode->clearReference();
  ui->rzedtDriverCode->setReadOnly(true);
  ui->rzedtDriverCode->setEditing(false);
  ui->rzdtpNSDate->setProperty("HelpKeyword", QString());
  ui->rzmemMemo->clear();
  ui->rzmemMemo->setReadOnly(true);
  ui->rzdtpNSDate->setDate(Clock::today());
  ui->rzdtpYXDate->setDate(Archives::Drivers::proposedValidTo(Clock::today()));
  ui->rzdtpNSDate->setEnabled(false);
  ui->rzdtpYXDate->setEnabled(false);
  enableTabs();
  QString error;
  // Reviews are filtered by the code in the code box, so they follow whatever ShowDetail or
  // tabChange put there, including kNone.
  if (!reviews_->open(session_.db(), QStringLiteral("SELECT * FROM vNSB WHERE cCode=? ORDER BY AutoID"), {shownCode()},
                      QString(), QString(), &error)) {
    Dlg::info(QStringLiteral("打开年审表失败!"), this);
    return;
  }
  fitColumnsToContents(ui->rzdbgrdNSB);
  if (reviews_->rowCount() > 0) {
    int row = 0;
    // keep is an AutoID, and the last row with that AutoID is selected, else row 0. For example,
    // after a stale save of review 17 the cursor returns to review 17 if it still exists.
    for (int i = 0; !keep.isEmpty() && i < reviews_->rowCount(); ++i)
      if (reviews_->text(i, QStringLiteral("AutoID")) == keep) row = i;
    ui->rzdbgrdNSB->setCurrentIndex(reviews_->index(row, 0));
    reviewClick(row);
  }
}

void TfrmDriver::reviewClick(int row) {
  // Clicks are ignored while a review is being added or edited, and when the row is out of range.
  if (!nsEditMode_.isEmpty() || row < 0 || row >= reviews_->rowCount()) return;
  ui->rzdbgrdNSB->setCurrentIndex(reviews_->index(row, 0));
  const db::ListRows& rows = reviews_->rows();
  // reviewLoaded_ is the base an edit save compares against, taken from the same row as the boxes.
  reviewLoaded_ = db::loaded::pick(db::loaded::ofRow(rows, row), Archives::Drivers::reviewColumns());
  ui->rzdtpNSDate->setProperty("HelpKeyword", reviews_->text(row, QStringLiteral("AutoID")));
  ui->rzedtDriverCode->setReference(reviews_->text(row, QStringLiteral("cCode")), reviews_->text(row, QStringLiteral("cName")));
  ui->rzdtpNSDate->setDate(dates::parse(rows.value(row, rows.columnIndex(QStringLiteral("dtNSDate")))).date());
  ui->rzdtpYXDate->setDate(dates::parse(rows.value(row, rows.columnIndex(QStringLiteral("dtYXDate")))).date());
  ui->rzmemMemo->setPlainText(reviews_->text(row, QStringLiteral("cMemo")));
}

void TfrmDriver::ToolButton12Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("05060301"), true, this)) return;
    if (!ArchiveForm::hasShownRecord(this, ui->DriverPanel, shownCode(), QStringLiteral("请先选择驾驶员!"))) return;
    // Every tab except the review tab is disabled while a review is being added.
    for (int i = 0; i < 4; ++i)
      if (i != 2) ui->RzPageControl1->setTabEnabled(i, false);
    ui->rzedtDriverCode->setReadOnly(false);
    ui->rzedtDriverCode->setEditing(true);
    // The new review starts out for the shown driver; the driver box is editable, so another
    // driver can be picked.
    ui->rzedtDriverCode->setReference(shownCode(), ui->rzedtName->text().trimmed());
    ui->rzdtpNSDate->setProperty("HelpKeyword", QString());
    ui->rzmemMemo->clear();
    ui->rzmemMemo->setReadOnly(false);
    ui->rzdtpNSDate->setEnabled(true);
    ui->rzdtpYXDate->setEnabled(true);
    ui->rzdtpNSDate->setDate(Clock::today());
    ui->rzdtpYXDate->setDate(Archives::Drivers::proposedValidTo(Clock::today()));
    setReviewBrowsing(false);
    nsEditMode_ = QStringLiteral("增加");
    EnterMovesOn::enter(ui->rzedtDriverCode);
  });
}

void TfrmDriver::ToolButton13Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("05060302"), true, this)) return;
    // An edit needs a loaded review, which is known by a non-empty AutoID key.
    if (reviews_->rowCount() == 0 || reviewKey().isEmpty()) {
      Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
      return;
    }
    ui->rzmemMemo->setReadOnly(false);
    ui->rzdtpNSDate->setEnabled(true);
    ui->rzdtpYXDate->setEnabled(true);
    setReviewBrowsing(false);
    nsEditMode_ = QStringLiteral("编辑");
    EnterMovesOn::enter(ui->rzdtpNSDate);
  });
}

void TfrmDriver::ToolButton16Click() {
  ArchiveForm::guarded(this, [this] {
    // A date that cannot be read counts as none: the boxes hold dates only.
    const QDate reviewed = ui->rzdtpNSDate->date();
    const QDate validTo = ui->rzdtpYXDate->date();
    QString driverText = ui->rzedtDriverCode->text();
    // When adding, driver text that did not resolve to a code (empty helpKeyword) is passed to
    // checkReview as blank.
    if (nsEditMode_ == QStringLiteral("增加") && ui->rzedtDriverCode->helpKeyword().trimmed().isEmpty()) driverText.clear();
    // A date that isn't valid is passed as empty text, next to the QDate values.
    const QString refusal = Archives::Drivers::checkReview(driverText, reviewed.isValid() ? ui->rzdtpNSDate->text() : QString(),
                                                           validTo.isValid() ? ui->rzdtpYXDate->text() : QString(), reviewed,
                                                           validTo);
    if (!refusal.isEmpty()) {
      Dlg::info(refusal, this);
      return;
    }
    Archives::Drivers::Review r;
    r.driver = ui->rzedtDriverCode->helpKeyword();
    r.reviewed = reviewed;
    r.validTo = validTo;
    r.memo = ui->rzmemMemo->toPlainText();
    const bool adding = nsEditMode_ == QStringLiteral("增加");
    if (!adding && reviewKey().isEmpty()) {
      Dlg::info(QStringLiteral("当前无数据,不能编辑!"), this);
      return;
    }
    // An empty key tells saveReview to insert a new review.
    const QString key = adding ? QString() : reviewKey();
    const Archives::SaveResult saved =
        Archives::Drivers::saveReview(session_.db(), key, r, adding ? QVariantMap() : reviewLoaded_);
    if (!saved.saved) {
      Dlg::info(saved.message, this);
      if (saved.stale) {
        // Changed or deleted by another workstation: its stored state shown.
        setReviewBrowsing(true);
        nsEditMode_.clear();
        ShowNS(key);
      }
      return;
    }
    Dlg::info(QStringLiteral("操作成功!"), this);
    setReviewBrowsing(true);
    nsEditMode_.clear();
    ShowNS();
  });
}

void TfrmDriver::ToolButton17Click() {
  ArchiveForm::guarded(this, [this] {
    // Cancel discards the typed values by reloading the reviews from the database.
    setReviewBrowsing(true);
    nsEditMode_.clear();
    ShowNS();
  });
}

void TfrmDriver::ToolButton14Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("05060303"), true, this)) return;
    if (reviews_->rowCount() == 0 || reviewKey().isEmpty()) {
      Dlg::info(QStringLiteral("当前无数据,不能删除!"), this);
      return;
    }
    // The question names the review: the driver and the review's date.
    if (!Dlg::confirm(QStringLiteral("请确认是否删除当前年审记录!\n") + ui->rzedtDriverCode->text().trimmed() +
                          QStringLiteral("  ") + ui->rzdtpNSDate->text().trimmed(),
                      this))
      return;
    // Only exactly one removed row counts as success; any other count reports a failure and
    // reloads the list.
    if (Archives::Drivers::removeReview(session_.db(), reviewKey()) != 1) {
      Dlg::info(QStringLiteral("删除年审数据失败!"), this);
      ShowNS();
      return;
    }
    Dlg::info(QStringLiteral("删除年审数据成功!"), this);
    ShowNS();
  });
}
