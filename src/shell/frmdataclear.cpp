/*
 * Deletes data through the routine prDataClear. Three modes: initialise (RBini) with group check
 * boxes, business records (RRYW) by table code and cut-off date, or archive tables by table code.
 * optionChanged and kindChanged show only the panels of the current mode; hovering a group check
 * box shows its hint in RLShow through eventFilter. spb2Click asks twice, builds a Call (op,
 * table, dt), records it in last_ and runs the routine in one transaction.
 */
#include "shell/frmdataclear.h"

#include <QEvent>
#include <QShowEvent>

#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "platform/clock.h"
#include "ui_frmdataclear.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

namespace {
Commands::Registration reg(QStringLiteral("TFrmDataClear"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TFrmDataClear(s, o); });

// Six spaces indent each continuation line of the hints.
const QString kSix = QStringLiteral("      ");
const QString kBusinessLines = kSix + QStringLiteral("〖出收车辆表〗 〖车辆年检表〗 〖车辆年审表〗\r\n") + kSix +
                               QStringLiteral("〖车辆保险表〗 〖车辆保养表〗 〖车辆维修表〗\r\n") + kSix +
                               QStringLiteral("〖车辆违章表〗 〖车辆加油表〗 〖车辆规费表〗\r\n");

// box is the object name of a group check box; colour is a style-sheet colour for its hint.
struct Hint {
  const char* box;
  QString text;
  const char* colour;
};

// Built once on first use and shared by the constructor and showGroupHint.
const QList<Hint>& hints() {
  static const QList<Hint> h{
      {"RCywsj",
       QStringLiteral("提示：初始化业务表,系统将会清理以下表中数据。\r\n") + kBusinessLines + kSix +
           QStringLiteral("〖车辆收入表〗 〖车辆费用明细〗〖加油卡记录表〗"),
       "red"},
      {"RCdasj",
       QStringLiteral("提示：初始化档案表,系统将会清理以下表中数据。\r\n") + kSix +
           QStringLiteral("〖职员档案表〗 〖司机档案表〗\r\n") + kSix + QStringLiteral("〖车辆档案表〗 〖来往单位表〗\r\n") +
           kSix + QStringLiteral("〖油卡档案表〗 "),
       "#006699"},
      {"RCstzd",
       QStringLiteral("提示：初始化系统字典,系统将会清理数据字典表中数据。\r\n") + kSix +
           QStringLiteral("例如：〖车辆档案中〗 \"车辆品牌\" \"车辆类别\"\r\n") + kSix + kSix +
           QStringLiteral("〖司机档案中〗 \"部门选项\" \"民族选项\""),
       "navy"},
      {"RCyfqx", QStringLiteral("提示：初始化用户权限,系统将会清理权限表中数据。\r\n") + kSix +
                     QStringLiteral("例如：你设定的角色,员工的权限！"),
       "#808000"},
  };
  return h;
}

// code is the table value passed to prDataClear for the item.
struct Item {
  const char16_t* text;
  int code;
};
// 所有业务表 carries 10, the single business tables 11 to 22.
const Item kBusinessItems[] = {{u"所有业务表", 10}, {u"出收车辆表", 11}, {u"车辆年检表", 12}, {u"车辆年审表", 13},
                               {u"车辆保险表", 14}, {u"车辆保养表", 15}, {u"车辆维修表", 16}, {u"车辆违章表", 17},
                               {u"车辆加油表", 18}, {u"车辆规费表", 19}, {u"车辆费用明细", 20}, {u"车辆收入表", 21},
                               {u"加油卡记录表", 22}};
// 所有档案表 carries 0, the single archive tables 1 to 5.
const Item kArchiveItems[] = {{u"所有档案表", 0}, {u"职员档案表", 1}, {u"司机档案表", 2},
                              {u"车辆档案表", 3}, {u"来往单位表", 4}, {u"油卡档案表", 5}};
}  // namespace

TFrmDataClear::TFrmDataClear(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TFrmDataClear>()) {
  ui->setupUi(this);
  setFixedSize(size());
  // The lists take choices only: no typed text can reach the routine.
  for (const Item& i : kBusinessItems) ui->RCYW->addItem(QString::fromUtf16(i.text), i.code);
  for (const Item& i : kArchiveItems) ui->RCdn->addItem(QString::fromUtf16(i.text), i.code);
  ui->RCYW->setEditable(false);
  ui->RCdn->setEditable(false);
  // Every business table the clean-up list offers, the fuel-card records included.
  ui->RLShow->setText(QStringLiteral("提示：系统将会清理以下表中数据。   \r\n") + kBusinessLines + kSix +
                      QStringLiteral("〖车辆收入表〗 〖车辆费用明细〗〖加油卡记录表〗"));
  // A hint whose box is not found by name is skipped.
  for (const Hint& h : hints())
    if (QObject* box = findChild<QObject*>(QLatin1String(h.box))) box->installEventFilter(this);
  connect(ui->RBini, &QRadioButton::toggled, this, &TFrmDataClear::optionChanged);
  connect(ui->RRYW, &QRadioButton::toggled, this, &TFrmDataClear::kindChanged);
  connect(ui->spb2, &QPushButton::clicked, this, &TFrmDataClear::spb2Click);
  // Sets the first panel and field visibility to match the radio buttons as loaded.
  optionChanged();
  kindChanged();
  // The default date is set here at construction, not on each show.
  FormShow();
}

TFrmDataClear::~TFrmDataClear() = default;

void TFrmDataClear::showEvent(QShowEvent* e) { QDialog::showEvent(e); }

// The cut-off starts ninety days before today.
void TFrmDataClear::FormShow() { ui->cdt->setDate(Clock::today().addDays(-90)); }

void TFrmDataClear::optionChanged() {
  const bool ini = ui->RBini->isChecked();
  ui->RPinidata->setVisible(ini);
  ui->RPywdata->setVisible(!ini);
}

void TFrmDataClear::kindChanged() {
  const bool business = ui->RRYW->isChecked();
  ui->RCYW->setVisible(business);
  ui->RCdn->setVisible(!business);
  // The cut-off date belongs only to business deletion; archive clearing takes none.
  ui->cdt->setVisible(business);
  ui->ldt->setVisible(business);
  ui->LTS->setVisible(business);
}

bool TFrmDataClear::eventFilter(QObject* watched, QEvent* event) {
  // Only the hint boxes have this filter installed, so only they change RLShow.
  if (event->type() == QEvent::Enter) showGroupHint(watched);
  return QDialog::eventFilter(watched, event);
}

// An object with no matching hint leaves RLShow as it is.
void TFrmDataClear::showGroupHint(QObject* box) {
  for (const Hint& h : hints())
    if (box->objectName() == QLatin1String(h.box)) {
      ui->RLShow->setText(h.text);
      ui->RLShow->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(h.colour)));
    }
}

void TFrmDataClear::spb2Click() {
  // Cleared first, so a cancelled confirmation leaves lastCall() as op -1, table -1, empty date.
  last_ = {};
  if (!Dlg::okCancel(QStringLiteral("警告：你正在删除数据，你确定要清除数据吗？\n提示：为了不造成不必要的损失，请先备份数据库！"),
                     QStringLiteral("警告"), this))
    return;
  if (!Dlg::okCancel(QStringLiteral("你确定要清除数据吗？"), QStringLiteral("提示"), this)) return;
  Call c;
  if (ui->RBini->isChecked()) {
    // Weights 1, 3, 5 and 11, so each of the fifteen combinations has its own sum: business plus
    // dictionary gives 6, all four give 20.
    c.table = (ui->RCywsj->isChecked() ? 1 : 0) + (ui->RCdasj->isChecked() ? 3 : 0) +
              (ui->RCstzd->isChecked() ? 5 : 0) + (ui->RCyfqx->isChecked() ? 11 : 0);
    if (c.table == 0) {
      Dlg::info(QStringLiteral("请选择你执行的选项！"), this);
      return;
    }
    // Initialising passes op 0 with today's date.
    c.op = 0;
    c.dt = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
  } else if (ui->RRYW->isChecked()) {
    c.table = ui->RCYW->currentData().toInt();
    // An invalid date becomes empty and stops here with the message.
    c.dt = ui->cdt->date().isValid() ? ui->cdt->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    if (c.dt.isEmpty()) {
      Dlg::info(QStringLiteral("对不起,日期格式错误!"), this);
      ui->cdt->setFocus();
      return;
    }
    c.op = 1;
  } else {
    // Archive clearing passes an empty date.
    c.table = ui->RCdn->currentData().toInt();
    c.op = 1;
  }
  // Recorded before the transaction, so it holds the parameters even when the call fails.
  last_ = c;
  db::Transaction t(session_.db());
  QString error;
  // An unusable transaction, a failed call or a failed commit rolls back and shows the database's
  // failure message.
  if (!t.usable() ||
      !db::procedures::call(session_.db(), QStringLiteral("prDataClear"), {c.op, c.table, c.dt}, nullptr, &error) ||
      (t.ok() && !t.commit())) {
    t.rollback();
    Dlg::info(db::failureMessage(session_.db(), QStringLiteral("对不起,操作失败!")), this);
    return;
  }
  Dlg::info(QStringLiteral("操作成功!"), this);
}
