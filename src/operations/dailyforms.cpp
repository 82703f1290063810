/*
 * Five record dialogs on the TDailyRecordForm base, each made creatable by name through a Commands
 * registration. Every constructor builds its generated panel into the base's detail panel and sets
 * up lookups and pickers. It then passes a Config with the store spec, banner, grid columns and
 * field bindings to configure. checks returns the first failed rule's message, an empty string
 * meaning the record may be saved. The showDefaults and addDefaults overrides set per-form field
 * states, and the fees form keeps its payment-mode combo in step through FeeFields.
 */
#include "operations/dailyforms.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include "core/session.h"
#include "operations/dailyspecs.h"
#include "operations/feechecks.h"
#include "platform/clock.h"
#include "ui_frmbxglpanel.h"
#include "ui_frmbyglpanel.h"
#include "ui_frmgfglpanel.h"
#include "ui_frmnjglpanel.h"
#include "ui_frmwzglpanel.h"
#include "widgets/commands.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

namespace {

using Role = TDailyRecordForm::Field::Role;

// Pairs a form name with a factory that builds the form for the given session and parent. The
// objects below are created during static initialisation, and each name matches the objectName its
// form sets.
template <class Form>
Commands::Registration registration(const char* name) {
  return Commands::Registration(QString::fromLatin1(name),
                                [](QWidget* o, Session& s) -> QDialog* { return new Form(s, o); });
}

Commands::Registration regBYGL = registration<TfrmBYGL>("TfrmBYGL");
Commands::Registration regGFGL = registration<TfrmGFGL>("TfrmGFGL");
Commands::Registration regWZGL = registration<TfrmWZGL>("TfrmWZGL");
Commands::Registration regNJGL = registration<TfrmNJGL>("TfrmNJGL");
Commands::Registration regBXGL = registration<TfrmBXGL>("TfrmBXGL");

ListModel::Column col(const char* field, const char* title) {
  return {QString::fromLatin1(field), QString::fromUtf8(title)};
}

}  // namespace

// ---- Maintenance --------------------------------------------------------

TfrmBYGL::TfrmBYGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmBYGLPanel>()) {
  // setupUi must come first, because the setup calls and field bindings below refer to widgets it
  // creates.
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmBYGL"));
  setWindowTitle(QStringLiteral("车辆保养管理"));
  setupCategory(ui->rzbedtBYLB, QStringLiteral("保养类别"), QStringLiteral("10"),
                QStringLiteral("对不起，您输入的保养类别不存在!"));
  setupStaff(ui->rzbedtHandler);
  setupUnit(ui->rzbedtUnit, QStringLiteral("02"));
  setupItems(ui->RBYXM, ui->rzmemSXYY, QStringLiteral("保养类别"), QStringLiteral("10"));
  Config c;
  c.spec = DailySpecs::maintenance();
  c.banner = QStringLiteral("车 辆 保 养 管 理");
  c.columns = {col("cCode", "车牌号"),   col("dtDate", "保养日期"), col("cLBName", "保养类别"),
               col("dMoney", "金额"),    col("dBYLC", "保养里程"),  col("cHandler", "经办人"),
               col("cUName", "保养点"),  col("cBYXM", "保养项目"),  col("cMemo", "备注")};
  // Each binding names the widget, the record column it edits and its Role, plus, for code fields,
  // the view column that holds the shown name (cLBName, cUName).
  c.fields = {{ui->rzbedtBYLB, QStringLiteral("cLB"), Role::Code, QStringLiteral("cLBName")},
              {ui->rzmemSXYY, QStringLiteral("cBYXM"), Role::Plain, {}},
              {ui->rznedtMoney, QStringLiteral("dMoney"), Role::Money, {}},
              {ui->rznedtBYLC, QStringLiteral("dBYLC"), Role::Decimal, {}},
              {ui->rzbedtHandler, QStringLiteral("cHandler"), Role::Handler, {}},
              {ui->rzbedtUnit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
              {ui->rzmemMemo, QStringLiteral("cMemo"), Role::Plain, {}}};
  configure(c);
}

TfrmBYGL::~TfrmBYGL() = default;

// Rules run in order and the first failure's message is returned. The mileage rule needs a query,
// so it runs last and only when adding.
QString TfrmBYGL::checks() {
  if (blank(ui->rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (blank(ui->rzdtpJYDate)) return QStringLiteral("保养日期不能为空!");
  if (blank(ui->rzbedtBYLB)) return QStringLiteral("保养类别不能为空!");
  if (zeroOrBad(ui->rznedtMoney)) return QStringLiteral("保养金额能为空或零!");
  if (zeroOrBad(ui->rznedtBYLC)) return QStringLiteral("保养里程不能为空或零!");
  if (mode() == Daily::Mode::Add) {
    bool ok = false;
    // The previous mileage is read for the vehicle whose key is kept in the plate field's
    // helpKeyword. A failed read blocks the save with the open-failure message.
    const auto last = DailySpecs::latestMileage(session_.db(), ui->rzbedtCode->helpKeyword().toLongLong(), &ok);
    if (!ok) return QStringLiteral("打开保养表失败!");
    bool parsed = false;
    // Mileages are compared in cents, and a vehicle with no previous record skips the rule. A
    // typed 12345.5 parses to 1234550, so against a previous 1234550 an equal mileage is refused
    // too; the message shows the previous value divided back by 100.
    if (last && Daily::parseCents(ui->rznedtBYLC->text(), &parsed) <= *last)
      return QStringLiteral("该车牌的保养里程不能小于上次的保养里程：") +
             TNumericEdit::shortestText(static_cast<double>(*last) / 100.0) + QStringLiteral(" !");
  }
  return {};
}

// ---- Statutory fees ------------------------------------------------------

TfrmGFGL::TfrmGFGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmGFGLPanel>()) {
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmGFGL"));
  setWindowTitle(QStringLiteral("车辆规费管理"));
  FeeFields::setUp(*ui, /*quick=*/false);
  // The combo's changes reach FeeFields::modeChanged only while adding or editing, so loading a
  // record in Browse mode does not rework the dependent fields.
  connect(ui->rzcmbYLPZ, &QComboBox::currentIndexChanged, this, [this] {
    if (mode() != Daily::Mode::Browse) rzcmbYLPZChange();
  });
  Config c;
  c.spec = DailySpecs::fees();
  c.banner = QStringLiteral("车 辆 规 费 管 理");
  c.columns = {col("cCode", "车牌号"),    col("dtDate", "交费日期"), col("cFBName", "交费类别"),
               col("dMoney", "交费金额"), col("cHandler", "经办人"), col("cUName", "收费单位"),
               col("cJFFS", "交费方式"),  col("iJFZQ", "交费周期"),  col("cMemo", "备注")};
  c.fields = FeeFields::fields(*ui);
  configure(c);
}

TfrmGFGL::~TfrmGFGL() = default;

void TfrmGFGL::rzcmbYLPZChange() { FeeFields::modeChanged(*ui); }

QString TfrmGFGL::checks() { return FeeFields::checks(*ui); }

void TfrmGFGL::showDefaults() {
  // Signals are blocked so that clearing the combo does not run the change handler. The combo and
  // month field are then disabled; setOwnEditing enables only the combo again.
  const QSignalBlocker block(ui->rzcmbYLPZ);
  ui->rzcmbYLPZ->setCurrentIndex(-1);
  ui->rzcmbYLPZ->setEnabled(false);
  ui->rznedtMonth->setEnabled(false);
}

void TfrmGFGL::addDefaults() {
  // Adding starts with no payment mode, again without firing the change handler.
  const QSignalBlocker block(ui->rzcmbYLPZ);
  ui->rzcmbYLPZ->setCurrentIndex(-1);
}

void TfrmGFGL::setOwnEditing(bool editing) { ui->rzcmbYLPZ->setEnabled(editing); }

// ---- Violations ----------------------------------------------------------

TfrmWZGL::TfrmWZGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmWZGLPanel>()) {
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmWZGL"));
  setWindowTitle(QStringLiteral("车辆违章处理"));
  setupCategory(ui->rzbedtBYLB, QStringLiteral("违章类别"), QStringLiteral("11"),
                QStringLiteral("对不起，您输入的违章类别不存在!"));
  // The handler field picks from tDriver (code cCode, name cName) rather than from staff, and its
  // lookup rejects drivers it cannot find.
  ui->rzbedtHandler->setPicker({QStringLiteral("驾驶员"), QStringLiteral("tDriver"), QStringLiteral("cCode"),
                                QStringLiteral("cName"), QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"),
                                QString()});
  ui->rzbedtHandler->setLookup(ReferenceLookup::drivers(), QStringLiteral("对不起，您输入的驾驶员信息不存在!"));
  // No decimals, because the points are bound to iKF as Role::Integer.
  ui->rznedtKF->setDecimals(0);
  Config c;
  c.spec = DailySpecs::violations();
  c.banner = QStringLiteral("车 辆 违 章 处 理");
  c.columns = {col("cCode", "车牌号"),   col("dtDate", "违章日期"), col("cLBName", "违章类别"),
               col("cPName", "驾驶员"),  col("iKF", "扣分"),        col("dMoney", "罚款"),
               col("cAddress", "违章地点"), col("cMemo", "备注")};
  c.fields = {{ui->rzbedtHandler, QStringLiteral("cDriver"), Role::Driver, QStringLiteral("cPName")},
              {ui->rzmemAddress, QStringLiteral("cAddress"), Role::Plain, {}},
              {ui->rzbedtBYLB, QStringLiteral("cLB"), Role::Code, QStringLiteral("cLBName")},
              {ui->rznedtKF, QStringLiteral("iKF"), Role::Integer, {}},
              {ui->rznedtMoney, QStringLiteral("dMoney"), Role::Money, {}},
              {ui->rzmemMemo, QStringLiteral("cMemo"), Role::Plain, {}}};
  configure(c);
}

TfrmWZGL::~TfrmWZGL() = default;

QString TfrmWZGL::checks() {
  if (blank(ui->rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (blank(ui->rzdtpJYDate)) return QStringLiteral("违章日期不能为空!");
  if (blank(ui->rzbedtBYLB)) return QStringLiteral("违章类别不能为空!");
  if (blank(ui->rzbedtHandler)) return QStringLiteral("驾驶员不能为空!");
  // Either points or a fine is enough; only a record with both zero or invalid is refused.
  if (zeroOrBad(ui->rznedtKF) && zeroOrBad(ui->rznedtMoney)) return QStringLiteral("扣分和罚款金额不能同时为零!");
  return {};
}

// ---- Annual inspections --------------------------------------------------

TfrmNJGL::TfrmNJGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmNJGLPanel>()) {
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmNJGL"));
  setWindowTitle(QStringLiteral("车辆年检管理"));
  setupStaff(ui->rzbedtHandler);
  setupUnit(ui->rzbedtUnit, QStringLiteral("04"));
  Config c;
  c.spec = DailySpecs::inspections();
  c.banner = QStringLiteral("车 辆 年 检 管 理");
  c.columns = {col("cCode", "车牌号"), col("dtDate", "年检日期"), col("cNJZH", "年检章号"),
               col("dMoney", "费用"),  col("cHandler", "经办人"), col("cUName", "年检单位"),
               col("dtNext", "有效期限"), col("cMemo", "备注")};
  c.fields = {{ui->rzedtNJZH, QStringLiteral("cNJZH"), Role::Plain, {}},
              {ui->rzbedtUnit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
              {ui->rzbedtHandler, QStringLiteral("cHandler"), Role::Handler, {}},
              {ui->rznedtMoney, QStringLiteral("dMoney"), Role::Money, {}},
              {ui->rzdtpNext, QStringLiteral("dtNext"), Role::Plain, {}},
              {ui->rzmemMemo, QStringLiteral("cMemo"), Role::Plain, {}}};
  configure(c);
}

TfrmNJGL::~TfrmNJGL() = default;

// One year on, less a day, so validity ends on the eve of the anniversary. addYears moves a
// leap-day start to the 28th first, so it then ends on the 27th.
QDate TfrmNJGL::defaultValidUntil(const QDate& from) { return from.addYears(1).addDays(-1); }

QString TfrmNJGL::checks() {
  if (blank(ui->rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (blank(ui->rzedtNJZH)) return QStringLiteral("年检章号不能为空!");
  if (blank(ui->rzdtpJYDate)) return QStringLiteral("年检日期不能为空!");
  if (blank(ui->rzdtpNext)) return QStringLiteral("有效期不能为空!");
  // Compared only when both dates are valid; equal dates pass, so a validity ending on the
  // inspection day itself is allowed.
  if (ui->rzdtpJYDate->isValid() && ui->rzdtpNext->isValid() && ui->rzdtpJYDate->date() > ui->rzdtpNext->date())
    return QStringLiteral("有效期不能小于年检日期!");
  return {};
}

// Both modes propose a year's validity counted from today's date via Clock, not from the
// inspection date field.
void TfrmNJGL::showDefaults() { ui->rzdtpNext->setDate(defaultValidUntil(Clock::today())); }

void TfrmNJGL::addDefaults() { ui->rzdtpNext->setDate(defaultValidUntil(Clock::today())); }

// ---- Insurance -----------------------------------------------------------

TfrmBXGL::TfrmBXGL(Session& session, QWidget* parent)
    : TDailyRecordForm(session, parent), ui(std::make_unique<Ui::TfrmBXGLPanel>()) {
  ui->setupUi(detailPanel());
  setObjectName(QStringLiteral("TfrmBXGL"));
  setWindowTitle(QStringLiteral("车辆保险管理"));
  setupCategory(ui->rzbedtBYLB, QStringLiteral("保险类别"), QStringLiteral("12"),
                QStringLiteral("对不起，您输入的保险类别不存在!"));
  setupStaff(ui->rzbedtHandler);
  setupUnit(ui->rzbedtUnit, QStringLiteral("03"));
  setupItems(ui->RBXXM, ui->rzmemBXXM, QStringLiteral("保险类别"), QStringLiteral("12"));
  Config c;
  c.spec = DailySpecs::insurance();
  c.banner = QStringLiteral("车 辆 保 险 管 理");
  c.columns = {col("cCode", "车牌号"),    col("dtDate", "保险日期"),   col("cLBName", "保险类别"),
               col("cBDH", "保单号"),     col("dMoney", "保单金额"),   col("cHandler", "经办人"),
               col("cUName", "保险公司"), col("dtCBDate", "有效期限"), col("cBXXM", "保险项目"),
               col("cMemo", "备注")};
  c.fields = {{ui->rzedtBDH, QStringLiteral("cBDH"), Role::Plain, {}},
              {ui->rzbedtUnit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
              {ui->rzbedtBYLB, QStringLiteral("cLB"), Role::Code, QStringLiteral("cLBName")},
              {ui->rzmemBXXM, QStringLiteral("cBXXM"), Role::Plain, {}},
              {ui->rznedtMoney, QStringLiteral("dMoney"), Role::Money, {}},
              {ui->rzbedtHandler, QStringLiteral("cHandler"), Role::Handler, {}},
              {ui->rzdtpNext, QStringLiteral("dtCBDate"), Role::Plain, {}},
              {ui->rzmemMemo, QStringLiteral("cMemo"), Role::Plain, {}}};
  configure(c);
}

TfrmBXGL::~TfrmBXGL() = default;

QString TfrmBXGL::checks() {
  if (blank(ui->rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (blank(ui->rzbedtBYLB)) return QStringLiteral("保险类别不能为空!");
  if (blank(ui->rzedtBDH)) return QStringLiteral("保单号不能为空!");
  if (zeroOrBad(ui->rznedtMoney)) return QStringLiteral("保险费不能为空或零!");
  if (blank(ui->rzdtpJYDate)) return QStringLiteral("保险日期不能为空!");
  if (blank(ui->rzdtpNext)) return QStringLiteral("有效期限不能为空!");
  // Same rule as the inspection form: an end on the insurance date itself passes.
  if (ui->rzdtpJYDate->isValid() && ui->rzdtpNext->isValid() && ui->rzdtpJYDate->date() > ui->rzdtpNext->date())
    return QStringLiteral("有效期限不能小于保险日期!");
  return {};
}

// The validity date is set to a null QDate in both modes, so unlike the inspection form no
// validity end is proposed.
void TfrmBXGL::showDefaults() { ui->rzdtpNext->setDate(QDate()); }

void TfrmBXGL::addDefaults() { ui->rzdtpNext->setDate(QDate()); }
