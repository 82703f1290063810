/*
 * A semi-transparent reminder dialog with five tabs: licence, maintenance, inspection, fee and
 * insurance. Each tab is a Page that ties it to its days box, grid and model. FormShow reads the
 * look-ahead days and writes them into every days box while filling_ is set, then loads the active
 * tab. Only the active tab is loaded, and it reloads when the tab changes, a days box changes, or
 * the combo or RzLabel6 is used. The maintenance tab switches between mileage and period columns
 * according to the combo.
 */
#include "operations/frmmrtx.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>

#include "core/session.h"
#include "platform/clock.h"
#include "ui_frmmrtx.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/guarded.h"
#include "widgets/listmodel.h"
#include "widgets/recordgrid.h"
#include "widgets/spinedit.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmMRTX"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmMRTX(s, o); });

using Columns = QList<ListModel::Column>;
// Both arguments are read as UTF-8, because the maintenance field names are Chinese.
ListModel::Column col(const char* field, const char* title) {
  return {QString::fromUtf8(field), QString::fromUtf8(title)};
}

const QString kMileage = QStringLiteral("按里程");

// The maintenance grid's columns by mode, its widths by field name.
Columns mileageColumns() {
  // AutoID comes last in the mileage columns; load relies on this to hide the key column.
  return {col("车牌号", "车牌号"),         col("保养日期", "保养日期"),   col("保养类别", "保养类别"),
          col("保养费用", "保养费用"),     col("上次保养里程", "上次保养里程"), col("保养间隔里程", "保养间隔里程"),
          col("当前里程", "当前里程"),     col("经办人", "经办人"),       col("保养点", "保养点"),
          col("保养项目", "保养项目"),     col("备注", "备注"),           col("AutoID", "AutoID")};
}
// AutoID also comes last in the period columns.
Columns periodColumns() {
  return {col("车牌号", "车牌号"),   col("保养日期", "保养日期"), col("保养周期(天)", "保养周期(天)"),
          col("保养类别", "保养类别"), col("保养费用", "保养费用"), col("保养里程", "保养里程"),
          col("经办人", "经办人"),   col("保养点", "保养点"),     col("保养项目", "保养项目"),
          col("备注", "备注"),       col("AutoID", "AutoID")};
}
int widthOf(const QString& field) {
  static const QHash<QString, int> widths = {
      {QStringLiteral("车牌号"), 74},       {QStringLiteral("保养日期"), 90},     {QStringLiteral("保养周期(天)"), 80},
      {QStringLiteral("保养类别"), 126},    {QStringLiteral("保养费用"), 78},     {QStringLiteral("保养里程"), 78},
      {QStringLiteral("上次保养里程"), 78}, {QStringLiteral("保养间隔里程"), 78}, {QStringLiteral("当前里程"), 78},
      {QStringLiteral("经办人"), 67},       {QStringLiteral("保养点"), 126},      {QStringLiteral("保养项目"), 160},
      {QStringLiteral("备注"), 160}};
  // Fields without a width, such as AutoID, get -1, so load leaves their width as it is.
  return widths.value(field, -1);
}

}  // namespace

// One reminder tab: its kind, its sheet, its days box, its grid and its model.
struct TfrmMRTX::Page {
  Reminder::Tab tab;
  QWidget* sheet;
  TSpinEdit* days;
  QTableView* grid;
  ListModel* model;
};

TfrmMRTX::TfrmMRTX(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmMRTX>()) {
  ui->setupUi(this);
  RecordGrid::letTabLeave(this);
  // Semi-transparent: 180 of 255.
  setWindowOpacity(180.0 / 255.0);
  using T = Reminder::Tab;
  struct Def {
    T tab;
    QWidget* sheet;
    TSpinEdit* days;
    QTableView* grid;
    QLabel* label;
    Columns columns;
    QStringList money;
  };
  const QList<Def> defs = {
      {T::Licence, ui->TabSheet5, ui->rzsedtTXTS5, ui->rzdbgrdNS, ui->RzLabel5,
       {col("dtYXDate", "有效期限"), col("cJZH", "驾驶证号"), col("dtNSDate", "年审日期"), col("cFZJG", "发证机关"),
        col("cName", "驾驶员")},
       {}},
      {T::Maintenance, ui->TabSheet4, ui->rzsedtTXTS4, ui->rzdbgrdBY, ui->RzLabel4, mileageColumns(),
       {QStringLiteral("保养费用")}},
      {T::Inspection, ui->TabSheet2, ui->rzsedtTXTS2, ui->rzdbgrdNJ, ui->RzLabel2,
       {col("dtNext", "有效期限"), col("cCode", "车牌号"), col("dtDate", "年检日期"), col("cNJZH", "年检章号"),
        col("dMoney", "费用"), col("cHandler", "经办人"), col("cUName", "年检单位"), col("cMemo", "备注")},
       {QStringLiteral("dMoney")}},
      {T::Fee, ui->TabSheet3, ui->rzsedtTXTS3, ui->rzdbgrdGF, ui->RzLabel3,
       {col("dtDate", "交费日期"), col("cJFFS", "交费方式"), col("iJFZQ", "交费周期"), col("cCode", "车牌号"),
        col("cFBName", "交费类别"), col("dMoney", "交费金额"), col("cHandler", "经办人"), col("cUName", "收费单位"),
        col("cMemo", "备注")},
       {QStringLiteral("dMoney")}},
      {T::Insurance, ui->TabSheet1, ui->rzsedtTXTS, ui->rzdbgrdJYB, ui->RzLabel1,
       {col("dtCBDate", "有效期限"), col("cCode", "车牌号"), col("dtDate", "保险日期"), col("cLBName", "保险类别"),
        col("cBDH", "保单号"), col("dMoney", "保单金额"), col("cHandler", "经办人"), col("cUName", "保险公司"),
        col("cBXXM", "保险项目"), col("cMemo", "备注")},
       {QStringLiteral("dMoney")}},
  };
  for (const Def& d : defs) {
    auto* model = new ListModel(this);
    model->setColumns(d.columns);
    RecordGrid::setUp(d.grid, model, d.money, {QStringLiteral("保养日期")});
    // The days box sits inside its label, over the blanks after "未来".
    const QString head = QStringLiteral("未来 ");
    // The label is made at least 8 pixels wider than its text, so the days box placed over it does
    // not get clipped.
    d.label->setMinimumWidth(d.label->fontMetrics().horizontalAdvance(d.label->text()) + 8);
    d.days->setParent(d.label);
    // The box starts after the width of "未来 " and spans fifteen blanks minus 8 pixels, but never
    // less than 40. It is 4 pixels taller than the label, and the label grows to match.
    const int x = d.label->fontMetrics().horizontalAdvance(head);
    const int w = d.label->fontMetrics().horizontalAdvance(QStringLiteral("               ")) - 8;
    d.days->setGeometry(x, 0, qMax(w, 40), d.label->sizeHint().height() + 4);
    d.label->setMinimumHeight(d.days->height());
    d.days->show();
    // While filling_ is set, a changed days box does not reload, so filling the boxes in FormShow
    // causes no reloads.
    connect(d.days, &QLineEdit::textChanged, this, [this] {
      if (!filling_) LoadActiveTab();
    });
    // The pages are owned by pages_ and deleted in the destructor.
    pages_ << new Page{d.tab, d.sheet, d.days, d.grid, model};
  }
  // A click on RzLabel6 acts like choosing from the display-mode combo; see eventFilter.
  ui->RzLabel6->installEventFilter(this);
  connect(ui->rzcmbXSFS, &QComboBox::activated, this, &TfrmMRTX::rzcmbXSFSClick);
  connect(ui->RzPageControl1, &QTabWidget::currentChanged, this, [this] {
    if (!filling_) LoadActiveTab();
  });
  connect(ui->RzPageControl1, &QTabWidget::tabCloseRequested, this, &TfrmMRTX::RzPageControl1Close);
}

TfrmMRTX::~TfrmMRTX() { qDeleteAll(pages_); }

// Returns null for a tab that has no page; daysBox and model below do the same.
QTableView* TfrmMRTX::grid(Reminder::Tab tab) const {
  for (const Page* p : pages_)
    if (p->tab == tab) return p->grid;
  return nullptr;
}

TSpinEdit* TfrmMRTX::daysBox(Reminder::Tab tab) const {
  for (const Page* p : pages_)
    if (p->tab == tab) return p->days;
  return nullptr;
}

ListModel* TfrmMRTX::model(Reminder::Tab tab) const {
  for (const Page* p : pages_)
    if (p->tab == tab) return p->model;
  return nullptr;
}

void TfrmMRTX::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

bool TfrmMRTX::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->RzLabel6 && event->type() == QEvent::MouseButtonRelease) {
    rzcmbXSFSClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmMRTX::FormShow() {
  // shown_ is set here too, so a direct call to FormShow is not repeated by the first show.
  shown_ = true;
  Guard::run(this, [this] {
    bool ok = false;
    const QString days = Reminder::lookAheadDays(session_.db(), &ok);
    // On failure the boxes keep their old values and nothing is loaded.
    if (!ok) {
      Dlg::info(QStringLiteral("打开基础表失败!"), this);
      return;
    }
    remindDays_ = days;
    filling_ = true;
    // The days boxes, the combo and the tab index are set with reloads blocked, followed by a
    // single load of the active tab.
    for (Page* p : pages_) p->days->setText(remindDays_);
    ui->rzcmbXSFS->setCurrentIndex(ui->rzcmbXSFS->findText(kMileage));
    // The combo has just been set to mileage, which does not use days, so the maintenance days box
    // is disabled.
    ui->rzsedtTXTS4->setEnabled(false);
    ui->RzPageControl1->setCurrentIndex(0);
    filling_ = false;
    LoadActiveTab();
  });
}

void TfrmMRTX::rzcmbXSFSClick() {
  // The maintenance days box is enabled only when the mode is not mileage.
  ui->rzsedtTXTS4->setEnabled(ui->rzcmbXSFS->currentText() != kMileage);
  LoadActiveTab();
}

void TfrmMRTX::RzPageControl1Close() { close(); }

// The active tab is matched by its trimmed caption rather than by its index; if no caption
// matches, it returns null and nothing loads.
const TfrmMRTX::Page* TfrmMRTX::activePage() const {
  // The tab is recognised by its trimmed caption.
  const QString caption = ui->RzPageControl1->tabText(ui->RzPageControl1->currentIndex()).trimmed();
  for (const Page* p : pages_)
    if (Reminder::caption(p->tab) == caption) return p;
  return nullptr;
}

void TfrmMRTX::LoadActiveTab() {
  Guard::run(this, [this] {
    if (const Page* p = activePage()) load(*p);
  });
}

void TfrmMRTX::load(const Page& page) {
  // Mileage mode applies only to the maintenance tab; every other tab always uses its days.
  const bool mileage = page.tab == Reminder::Tab::Maintenance && ui->rzcmbXSFS->currentText() == kMileage;
  db::Stmt st;
  if (mileage) {
    // The days are not used by mileage.
    st = Reminder::mileageStatement();
  } else {
    const QString n = page.days->text().trimmed();
    // An empty or non-numeric days box leaves the grid showing what it had.
    if (n.isEmpty()) return;  // the grid keeps what it shows
    bool ok = false;
    const int days = n.toInt(&ok);
    if (!ok) return;
    // Negative days are treated as 0, so -3 looks ahead 0 days from today.
    st = Reminder::dueStatement(session_.db(), page.tab, qMax(days, 0), Clock::today());
  }
  // The maintenance columns are set before opening, so that the model's columns match the chosen
  // statement.
  if (page.tab == Reminder::Tab::Maintenance) page.model->setColumns(mileage ? mileageColumns() : periodColumns());
  if (!page.model->open(session_.db(), st.sql, st.binds, QString(), QString())) {
    Dlg::info(Reminder::openFailure(page.tab), this);
    return;
  }
  if (page.tab == Reminder::Tab::Maintenance) {
    const auto& cols = page.model->columns();
    for (int i = 0; i < cols.size(); ++i) {
      // Only the last column is hidden, and the widths apply to the fields listed in widthOf.
      page.grid->setColumnHidden(i, i == cols.size() - 1);  // the key
      const int w = widthOf(cols.at(i).field);
      if (w > 0) page.grid->setColumnWidth(i, w);
    }
  }
}
