/*
 * Drives the vehicle archive form. The vehicle list picks a vehicle, ShowDetail reads it from
 * vrptCar into the boxes, and the toolbar adds, edits, saves and deletes it through
 * Archives::Vehicles. The current key lives in curCarId(), shared by every instance and cleared
 * when a form is destroyed. The shown record's AutoID sits in the code box's HelpKeyword property,
 * which shownKey() returns. editMode_ holds the add or edit word while an entry is open and is
 * empty while browsing; until it is cleared, a list choice and a tab change do nothing. loaded_
 * keeps the written columns from the last read as an edit's comparison base.
 */
#include "masterdata/frmcar.h"

#include <QListView>
#include <QTableView>

#include "core/dm.h"
#include "core/session.h"
#include "database/loadedrow.h"
#include "database/dates.h"
#include "database/money.h"
#include "masterdata/archiveform.h"
#include "masterdata/archivestore.h"
#include "masterdata/recordtabs.h"
#include "ui_frmcar.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/photostrip.h"
#include "widgets/recordgrid.h"
#include "widgets/referencelookup.h"
#include "widgets/rights.h"
#include "widgets/vehiclelistpanel.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmCar"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmCar(s, o); });

// CurCarID lives as long as the program, like the unit variable it stands for.
QString& curCarId() {
  // A single string for the whole program: a second open form reads and overwrites the same key.
  static QString id;
  return id;
}

// Right codes of the eight record tabs: kTabCodes[i] enables tab 3 + i.
const char* const kTabCodes[] = {"010203", "010204", "010205", "010206", "010207", "010208", "010209", "010210"};
using ArchiveForm::kNone;
using ArchiveForm::trimmedText;

QString numberText(const QVariant& v) {
  // A NULL column leaves the box empty instead of showing 0.
  if (v.isNull()) return {};
  return TNumericEdit::shortestText(v.toDouble());
}

}  // namespace

TfrmCar::TfrmCar(Session& session, QWidget* parent)
    : TArchiveForm(session, parent), ui(std::make_unique<Ui::TfrmCar>()) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  ui->CarPanel->setSource(session, VehicleListPanel::vehicles());
  // The list is the archive's records: the vehicle under the cursor is shown.
  ui->CarPanel->setRole(ListBinding::Role::Record);
  ui->PhotoStrip1->setSpec(session, PhotoStrip::vehicleSpec());
  ui->ToolButton9->hide();
  ui->ToolButton10->hide();
  const auto dict = [&](TReferenceEdit* e, const QString& kind, const QString& cat, const QString& codeCap,
                        const QString& nameCap, const QString& notFound) {
    ArchiveForm::setDictionaryBox(session, e, kind, cat, codeCap, nameCap, notFound);
  };
  dict(ui->rzbedtPP, QStringLiteral("车辆品牌"), QStringLiteral("05"), QStringLiteral("品牌编码"),
       QStringLiteral("品牌名称"), QStringLiteral("对不起，您输入的车辆品牌不存在!"));
  dict(ui->rzbedtXH, QStringLiteral("车辆型号"), QStringLiteral("06"), QStringLiteral("型号编码"),
       QStringLiteral("型号名称"), QStringLiteral("对不起，您输入的车辆型号不存在!"));
  dict(ui->rzbedtLX, QStringLiteral("车辆类别"), QStringLiteral("07"), QStringLiteral("类别编码"),
       QStringLiteral("类别名称"), QStringLiteral("对不起，您输入的车辆类别不存在!"));
  dict(ui->rzbedtDep, QStringLiteral("部门信息"), QStringLiteral("01"), QStringLiteral("部门编码"),
       QStringLiteral("部门名称"), QStringLiteral("对不起，您输入的部门信息不存在!"));
  ui->rzbedtDriver->setSession(&session);
  ui->rzbedtDriver->setPicker({QStringLiteral("驾驶员"), QStringLiteral("tDriver"), QStringLiteral("cCode"),
                               QStringLiteral("cName"), QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"),
                               QString()});
  ui->rzbedtDriver->setLookup(ReferenceLookup::drivers(), QStringLiteral("对不起，您输入的驾驶员信息不存在!"));
  ui->rzbedtUnit->setSession(&session);
  ui->rzbedtUnit->setPicker({QStringLiteral("往来单位"), QStringLiteral("tUnit"), QStringLiteral("cCode"),
                             QStringLiteral("cName"), QStringLiteral("单位编码"), QStringLiteral("单位名称"),
                             QStringLiteral(" AND cLB='02'")});
  ui->rzbedtUnit->setLookup(ReferenceLookup::units(QStringLiteral("02")), QStringLiteral("对不起，您输入的单位信息不存在!"));
  const QStringList status{QStringLiteral("可用"), QStringLiteral("出车"), QStringLiteral("维修"), QStringLiteral("其它")};
  // Item data is the stored status code: index 0 gives "01", index 3 gives "04"; ShowDetail
  // selects by this code.
  for (int i = 0; i < status.size(); ++i) ui->rzcmbStatus->addItem(status.at(i), QStringLiteral("0%1").arg(i + 1));
  // The five decimal boxes show two decimals; the days and seats boxes are filled as whole numbers
  // instead.
  for (TNumericEdit* n : {ui->rznedtMoney, ui->rznedtInit, ui->rznedtBYLC, ui->rznedtHYL, ui->rznedtZZ}) n->setDecimals(2);

  // Enter moves on in the vehicle's boxes on both pages (the memo aside).
  EnterMovesOn::install(ui->RzGroupBox2);
  EnterMovesOn::install(ui->RzGroupBox3);
  ArchiveForm::connectToolbar(this, ui.get());
  connect(ui->RzPageControl1, &QTabWidget::currentChanged, this, &TfrmCar::tabChange);
  connect(ui->CarPanel, &VehicleListPanel::chosen, this, [this](const QString& key) {
    // A row chosen while adding or editing is ignored, so the open entry keeps its vehicle.
    if (!editMode_.isEmpty()) return;
    curCarId() = key;
    ArchiveForm::guarded(this, [this] { ShowDetail(); });
  });
}

// Destroying the form forgets the current vehicle, so the next FormShow starts on the list's first
// row.
TfrmCar::~TfrmCar() { curCarId().clear(); }

QString TfrmCar::curCarID() const { return curCarId(); }

// The AutoID of the vehicle in the boxes; empty after setBoxes clears them, as while adding.
QString TfrmCar::shownKey() const { return ui->rzedtCode->property("HelpKeyword").toString(); }

void TfrmCar::forgetCurrent() { curCarId().clear(); }

void TfrmCar::setCurrentKey(const QString& key) { curCarId() = key; }

void TfrmCar::ShowAllCar() { ui->CarPanel->fill(); }

void TfrmCar::FormShow() {
  ArchiveForm::guarded(this, [this] {
    ShowAllCar();
    setBrowsing(true);
    editMode_.clear();
    ArchiveForm::selectTabQuietly(ui->RzPageControl1, 0);
    // With no remembered vehicle the first row is shown; an empty list leaves the key empty and
    // the boxes blank.
    if (curCarId().isEmpty() && ui->CarPanel->count() > 0) curCarId() = ui->CarPanel->keyAt(0);
    ShowDetail();
  });
}

void TfrmCar::enableTabs() {
  // The two vehicle pages and the photo page are always open; only the record tabs depend on the
  // user's rights.
  for (int i = 0; i < 3; ++i) ui->RzPageControl1->setTabEnabled(i, true);
  // The user's codes in one statement for the eight record tabs.
  const UserRights rights = LoadUserRights(session_.db(), session_.CurUserCode);
  for (int i = 0; i < 8; ++i) ui->RzPageControl1->setTabEnabled(3 + i, rights.holds(QString::fromLatin1(kTabCodes[i])));
}

void TfrmCar::setBrowsing(bool browsing) {
  SetButtonEnable(this, browsing);
  ui->CarPanel->setBrowsing(browsing);
}

// writable switches every box between read-only and editable; empty also clears the values,
// including the hidden key, so shownKey() is empty afterwards.
void TfrmCar::setBoxes(bool writable, bool empty) {
  const QList<QLineEdit*> lines = {ui->rzedtCode,   ui->rzedtDescription, ui->rzbedtPP,    ui->rzbedtXH,
                                   ui->rzbedtLX,    ui->rzbedtDriver,     ui->rzbedtUnit,  ui->rznedtMoney,
                                   ui->rznedtInit,  ui->rznedtBYLC,       ui->rznedtByZQ,  ui->rzbedtDep,
                                   ui->rzedtPosition, ui->rznedtHYL,      ui->rzedtFDJH,   ui->rzedtCJH,
                                   ui->rznedtZZ,    ui->rznedtZW};
  ArchiveForm::setLineBoxes(lines, writable, empty);
  if (empty) {
    ui->rzedtCode->setProperty("HelpKeyword", QString());
    ui->rzmemMemo->clear();
    ui->rzcmbStatus->setCurrentIndex(-1);
    ui->rzdtpGRDate->setDate(QDate());
  }
  ui->rzmemMemo->setReadOnly(!writable);
  ui->rzcmbStatus->setEnabled(writable);
  ui->rzdtpGRDate->setEnabled(writable);
}

void TfrmCar::ShowDetail() {
  // Cleared first, so a failed or empty read leaves no comparison base from the previous vehicle.
  loaded_.clear();
  const QString id = curCarId().trimmed();
  if (!id.isEmpty()) ui->CarPanel->selectKey(id);
  // The boxes are emptied and locked before the read, so nothing of the previous vehicle stays
  // shown whatever the read returns.
  setBoxes(false, true);
  ui->CarPanel->setBrowsing(true);
  enableTabs();
  // An empty, non-numeric or negative key leaves blank boxes without running a statement.
  if (id.isEmpty()) return;
  bool ok = false;
  const qlonglong key = id.toLongLong(&ok);
  if (!ok || key < 0) return;
  const QVariantMap row = Archives::loadRow(session_.db(), QStringLiteral("vrptCar"), QStringLiteral("AutoID"), key, &ok);
  if (!ok) {
    // A failed read shows a message and leaves the boxes blank.
    Dlg::info(QStringLiteral("打开车辆表失败!"), this);
    return;
  }
  // A key with no row also leaves the boxes blank and loaded_ empty.
  if (row.isEmpty()) return;
  // The written columns as loaded, from the same read as the boxes.
  loaded_ = db::loaded::pick(row, Archives::Vehicles::columns());
  ui->rzedtCode->setText(trimmedText(row, "cCode"));
  ui->rzedtCode->setProperty("HelpKeyword", trimmedText(row, "AutoID"));
  ui->rzedtDescription->setText(trimmedText(row, "cDescription"));
  ui->rzbedtPP->setReference(trimmedText(row, "cPPM"), trimmedText(row, "cPPName"));
  ui->rzbedtXH->setReference(trimmedText(row, "cCXM"), trimmedText(row, "cXHName"));
  ui->rzbedtLX->setReference(trimmedText(row, "cLBM"), trimmedText(row, "cLBName"));
  ui->rzbedtDriver->setReference(trimmedText(row, "cDriverCode"), trimmedText(row, "cDriverName"));
  ui->rzbedtUnit->setReference(trimmedText(row, "cUnitCode"), trimmedText(row, "cUnitName"));
  ui->rzbedtDep->setReference(trimmedText(row, "cDepCode"), trimmedText(row, "cDepName"));
  ui->rzdtpGRDate->setDate(dates::parse(row.value(QStringLiteral("dtdate"))).date());
  ui->rznedtMoney->setText(numberText(row.value(QStringLiteral("dmoney"))));
  ui->rznedtInit->setText(numberText(row.value(QStringLiteral("dinit"))));
  ui->rznedtBYLC->setText(numberText(row.value(QStringLiteral("dbyjglc"))));
  ui->rznedtHYL->setText(numberText(row.value(QStringLiteral("dhyl"))));
  ui->rznedtZZ->setText(numberText(row.value(QStringLiteral("dzz"))));
  const QVariant days = row.value(QStringLiteral("idays"));
  // Whole numbers get thousands separators: 12000 shows as "12,000", -5 as "(5)".
  ui->rznedtByZQ->setText(days.isNull() ? QString() : Archives::formatWholeNumber(days.toLongLong()));
  const QVariant seats = row.value(QStringLiteral("izw"));
  ui->rznedtZW->setText(seats.isNull() ? QString() : Archives::formatWholeNumber(seats.toLongLong()));
  // findData gives -1 for a code not in the list, which leaves the status box without a selection.
  ui->rzcmbStatus->setCurrentIndex(ui->rzcmbStatus->findData(trimmedText(row, "cStatus")));
  ui->rzedtPosition->setText(row.value(QStringLiteral("cposition")).toString());
  ui->rzedtFDJH->setText(row.value(QStringLiteral("cfdj")).toString());
  ui->rzedtCJH->setText(row.value(QStringLiteral("ccjh")).toString());
  ui->rzmemMemo->setPlainText(row.value(QStringLiteral("cmemo")).toString());
}

void TfrmCar::tabChange(int index) {
  // While adding or editing, a tab change runs nothing here.
  if (!editMode_.isEmpty()) return;
  ArchiveForm::guarded(this, [&] {
    if (!ui->CarPanel->hasSelection()) ui->rzedtCode->setProperty("HelpKeyword", QString::fromLatin1(kNone));
    // Browsing (as setBrowsing(true)), with 添加, 编辑 and 删除 only on the
    // vehicle's own pages: each button set once to its final state, as a
    // button enabled and disabled again in one switch would repaint the
    // toolbar (and the form under it) for nothing.
    ui->CarPanel->setBrowsing(true);
    for (QToolButton* b : {ui->ToolButton1, ui->ToolButton2}) b->setEnabled(false);
    for (QToolButton* b : {ui->ToolButton8, ui->ToolButton9, ui->ToolButton10}) b->setEnabled(true);
    for (QToolButton* b : {ui->ToolButton4, ui->ToolButton5, ui->ToolButton6}) b->setEnabled(index < 2);
    // The photo page is rebuilt on each visit for the shown vehicle's key and plate.
    if (index == 2) {
      ui->PhotoStrip1->setOwner(shownKey(), ui->rzedtCode->text());
      ui->PhotoStrip1->rebuild();
    }
    // Tabs 3 to 10: the vehicle's records ("-999" without a vehicle).
    if (index >= 3 && index - 3 < RecordTabs::vehicleTabs().size()) {
      const RecordTabs::Tab& tab = RecordTabs::vehicleTabs().at(index - 3);
      bool ok = false;
      const qlonglong key = shownKey().trimmed().toLongLong(&ok);
      // A record tab whose grid isn't found on the form is left unloaded.
      auto* grid = findChild<QTableView*>(tab.grid);
      if (grid) RecordTabs::load(session_.db(), grid, tab, ok ? key : qlonglong(-999), this);
    }
  });
}

void TfrmCar::ToolButton4Click() {
  ArchiveForm::guarded(this, [this] {
    // Adding needs right 01020101.
    if (!HasRight(session_, QStringLiteral("01020101"), true, this)) return;
    ArchiveForm::selectTabQuietly(ui->RzPageControl1, 0);
    // Empty writable boxes clear the hidden key, so shownKey() stays empty while adding.
    setBoxes(true, true);
    ui->CarPanel->setBrowsing(false);
    // A new vehicle starts with the first status, code "01".
    ui->rzcmbStatus->setCurrentIndex(0);
    // Photos and record tabs stay closed until the vehicle is saved and has a key.
    for (int i = 2; i < ui->RzPageControl1->count(); ++i) ui->RzPageControl1->setTabEnabled(i, false);
    SetButtonEnable(this, false);
    // The save compares this word to tell an add from an edit.
    editMode_ = QStringLiteral("增加");
    EnterMovesOn::enter(ui->rzedtCode);
  });
}

void TfrmCar::ToolButton5Click() {
  ArchiveForm::guarded(this, [this] {
    if (!HasRight(session_, QStringLiteral("01020102"), true, this)) return;
    // Editing needs right 01020102 and a shown vehicle; without either the form stays as it is.
    if (!ArchiveForm::hasShownRecord(this, ui->CarPanel, shownKey(), QStringLiteral("当前无数据,不能编辑!"))) return;
    // From the photo page or a record tab the form returns to the first page, where the boxes are.
    if (ui->RzPageControl1->currentIndex() > 1) {
      ArchiveForm::selectTabQuietly(ui->RzPageControl1, 0);
    }
    // The boxes become writable with their values kept, so loaded_ still matches what the form
    // read.
    setBoxes(true, false);
    ui->CarPanel->setBrowsing(false);
    for (int i = 2; i < ui->RzPageControl1->count(); ++i) ui->RzPageControl1->setTabEnabled(i, false);
    SetButtonEnable(this, false);
    editMode_ = QStringLiteral("编辑");
  });
}

void TfrmCar::ToolButton2Click() {
  ArchiveForm::guarded(this, [this] {
    // Kept as typed and passed to the save; the cCode written is the trimmed text.
    const QString typedPlate = ui->rzedtCode->text();
    if (typedPlate.trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("车牌号不能为空!"), this);
      return;
    }
    if (ui->rzcmbStatus->currentText().trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("当前状态不能为空!"), this);
      return;
    }
    QVariantMap v;
    auto text = [](QLineEdit* e) { return e->text().trimmed(); };
    const auto ref = ArchiveForm::referenceCode;
    // Numbers: an empty box means 0; anything else must be a number.
    struct Num {
      TNumericEdit* box;
      const char* column;
      const char* label;
    };
    for (const Num& n : {Num{ui->rznedtMoney, "dMoney", "购买价格"}, Num{ui->rznedtInit, "dInit", "初始里程"},
                         Num{ui->rznedtBYLC, "dBYJGLC", "保养间隔里程"}, Num{ui->rznedtHYL, "dHYL", "耗油量"},
                         Num{ui->rznedtZZ, "dZZ", "载重"}}) {
      // A blank box is set to 0 on screen before the checks, so the form shows the value that is
      // saved.
      if (n.box->isBlank()) n.box->setText(QStringLiteral("0"));
      // Beyond the bound of the number columns (the box keeps every digit typed).
      qint64 cents = 0;
      // A number beyond the columns' bound is refused before the box's own parse, and focus goes
      // to that box.
      if (db::money::parse(n.box->text(), &cents) == db::money::Parsed::TooLarge) {
        Dlg::info(db::money::tooLarge(), this);
        n.box->setFocus();
        return;
      }
      bool ok = false;
      const double d = n.box->value(&ok);
      if (!ok) {
        Dlg::info(QString::fromUtf8(n.label) + QStringLiteral("不是有效的数字!"), this);
        return;
      }
      // Stored as a double under the table's column name, e.g. dMoney.
      v.insert(QString::fromLatin1(n.column), d);
    }
    struct Whole {
      QLineEdit* box;
      const char* column;
      const char* label;
    };
    for (const Whole& w : {Whole{ui->rznedtByZQ, "iDays", "保养周期(天)"}, Whole{ui->rznedtZW, "iZW", "座位数"}}) {
      if (w.box->text().trimmed().isEmpty()) w.box->setText(QStringLiteral("0"));
      bool ok = false;
      // Separators and parentheses are accepted: "1,000" gives 1000 and "(1,000)" gives -1000; any
      // other text stops the save.
      const qlonglong n = Archives::parseWholeNumber(w.box->text(), &ok);
      if (!ok) {
        Dlg::info(QString::fromUtf8(w.label) + QStringLiteral("不是有效的整数!"), this);
        return;
      }
      v.insert(QString::fromLatin1(w.column), n);
    }
    // An empty purchase date is allowed; only a filled-in date that isn't valid is refused.
    if (!ui->rzdtpGRDate->isEmpty() && !ui->rzdtpGRDate->isValid()) {
      Dlg::info(QStringLiteral("购入日期不正确!"), this);
      return;
    }
    v.insert(QStringLiteral("cCode"), text(ui->rzedtCode));
    v.insert(QStringLiteral("cDescription"), text(ui->rzedtDescription));
    v.insert(QStringLiteral("cPPM"), ref(ui->rzbedtPP));
    v.insert(QStringLiteral("cCXM"), ref(ui->rzbedtXH));
    v.insert(QStringLiteral("cLBM"), ref(ui->rzbedtLX));
    v.insert(QStringLiteral("cDriverCode"), ref(ui->rzbedtDriver));
    v.insert(QStringLiteral("cUnitCode"), ref(ui->rzbedtUnit));
    v.insert(QStringLiteral("cDepCode"), ref(ui->rzbedtDep));
    v.insert(QStringLiteral("dtDate"), ui->rzdtpGRDate->date());
    v.insert(QStringLiteral("cPosition"), text(ui->rzedtPosition));
    v.insert(QStringLiteral("cStatus"), ui->rzcmbStatus->currentData().toString());
    v.insert(QStringLiteral("cFDJ"), text(ui->rzedtFDJH));
    v.insert(QStringLiteral("cCJH"), text(ui->rzedtCJH));
    v.insert(QStringLiteral("cMemo"), ui->rzmemMemo->toPlainText().trimmed());
    // Adding passes no key and no loaded values; editing passes the shown AutoID and the loaded_
    // of the last ShowDetail.
    const bool adding = editMode_ == QStringLiteral("增加");
    const Archives::SaveResult r =
        Archives::Vehicles::save(session_.db(), adding, adding ? QString() : shownKey(), v, typedPlate,
                                 adding ? QVariantMap() : loaded_);
    // A refused or failed save keeps the form in its mode so the entry can be corrected; r.stale
    // goes to reloadWhenStale with the list and the shown key.
    if (!r.saved) {
      Dlg::info(r.message, this);
      reloadWhenStale(r.stale, ui->CarPanel, shownKey());
      return;
    }
    Dlg::info(QStringLiteral("操作成功!"), this);
    setBrowsing(true);
    editMode_.clear();
    // The list is refilled before the key is set, so ShowDetail can select the saved vehicle's
    // row, new or changed.
    ArchiveForm::refill(ui->CarPanel);
    curCarId() = r.key;
    // Reading the saved row again renews loaded_ for the next edit.
    ShowDetail();
  });
}

void TfrmCar::ToolButton6Click() {
  ArchiveForm::guarded(this, [this] {
    // Taken once; both lambdas below use it while deleteShown runs.
    const QSqlDatabase db = session_.db();
    // Right 01020103, the plate for the question, then the in-use check and the delete, each given
    // the key.
    const ArchiveForm::Deletion deletion{
        QStringLiteral("01020103"), QStringLiteral("车牌号"), ui->rzedtCode->text(),
        [&](const QString& key) { return Archives::Vehicles::checkInUse(db, key); },
        [&](const QString& key, const QString& failure) { return Archives::Vehicles::remove(db, key, failure); }};
    // Unless the delete completes, the form stays as it is.
    if (!ArchiveForm::deleteShown(session_, this, ui->CarPanel, shownKey(), deletion)) return;
    setBrowsing(true);
    editMode_.clear();
    ArchiveForm::refill(ui->CarPanel);
    if (ui->CarPanel->count() > 0) {
      // The first remaining vehicle is chosen; with none left the key becomes kNone before
      // ShowDetail runs.
      ui->CarPanel->clickRow(0);
    } else {
      curCarId() = QString::fromLatin1(kNone);
      ShowDetail();
    }
  });
}
