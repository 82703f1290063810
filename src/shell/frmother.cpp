/*
 * Implements an options dialog with four tab pages, each with its own save button: the status
 * board's refresh period, kept in the connection config file; the reminder days and the backup
 * folder, kept through OptionStore; and a set of switches that includes starting with the session.
 * A page's values are read when its tab becomes current, matched by the tab caption, except the
 * refresh period, which is read from the file on each program-made show. Every save goes through
 * savePage, which checks the page's authority code, runs the page's save, reports success and
 * closes the dialog; any failure keeps the dialog open. The dialog registers itself by class name
 * so it can be opened through the form registry.
 */
#include "shell/frmother.h"

#include "core/session.h"
#include "widgets/rights.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

#include "platform/apppaths.h"
#include "platform/autostart.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "widgets/commands.h"
#include "core/authcatalogue.h"
#include "core/configfile.h"
#include "core/dm.h"
#include "core/messages.h"
#include "core/optionstore.h"
#include "ui_frmother.h"

namespace {
const QString kRefreshEntry = QString::fromLatin1(ConfigEntry::RefreshPeriod);
// Bounds applied on save: the period is held to 5..600 seconds and the reminder days to at most
// 1000. The value 5 is also shown when the file holds no usable period.
constexpr int kMinRefresh = 5;
constexpr int kMaxRefresh = 600;
constexpr int kMaxReminderDays = 1000;

const QString kOtherError = Msg::otherError();
const QString kOpenFailed = QStringLiteral("打开基础表失败!");
const QString kUpdateFailed = QStringLiteral("更新基础表错误!");

// Stays empty until setFolderChooser stores one; while it is empty, the platform folder dialog is
// used.
TfrmOther::FolderChooser& folderChooser() {
  static TfrmOther::FolderChooser chooser;
  return chooser;
}

// Digits only; the field may be empty or hold a value under the minimum
// while it is typed, the range is applied on 确定.
bool isNumber(const QString& s) {
  // An empty string is not a number, so callers handle it separately. Any sign, space or point
  // makes the result false: "12" is true, while "-3" and "1.5" are false.
  if (s.isEmpty()) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Registers a creator under the class name during static initialization, so the registry fallback
// can open this dialog by name, with owner as its parent.
Commands::Registration reg(QStringLiteral("TfrmOther"), [](QWidget* owner, Session& session) -> QDialog* { return new TfrmOther(session, owner); });
}  // namespace

void TfrmOther::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

TfrmOther::TfrmOther(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmOther>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(453, 267);
  setSizeGripEnabled(false);

  // The validators admit at most 3 digits for the period and 4 for the days; an empty field is
  // also accepted while typing.
  ui->rzspedtPV->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), ui->rzspedtPV));
  ui->rzsedtTXTS->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), ui->rzsedtTXTS));

  // On the desk edition the autostart box is deleted and the pointer set to null. readSwitchPage
  // and btnOtherOKClick both handle that null.
  if (Edition::isDesk()) {
    // The workstation never starts with the session.
    delete ui->VUruzi;
    ui->VUruzi = nullptr;
    ui->lblOtherNote->setText(QStringLiteral("说明：打印登记单和自动弹出到期提醒在下次登录后生效。"));
  }

  // Enter in a field presses no button: each page has its own 确定.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  connect(ui->RzPageControl1, &QTabWidget::currentChanged, this, &TfrmOther::RzPageControl1Change);
  connect(ui->btnPVOK, &QPushButton::clicked, this, &TfrmOther::btnPVOKClick);
  connect(ui->btnTXTSOK, &QPushButton::clicked, this, &TfrmOther::btnTXTSOKClick);
  connect(ui->btnBackOK, &QPushButton::clicked, this, &TfrmOther::btnBackOKClick);
  connect(ui->btnOtherOK, &QPushButton::clicked, this, &TfrmOther::btnOtherOKClick);
  // All four cancel buttons share btnCancelClick, which rejects the dialog.
  for (QPushButton* b : {ui->btnPVCancel, ui->btnTXTSCancel, ui->btnBackCancel, ui->btnOtherCancel})
    connect(b, &QPushButton::clicked, this, &TfrmOther::btnCancelClick);
  connect(ui->rzbedtBackPathButton, &QToolButton::clicked, this, &TfrmOther::rzbedtBackPathButtonClick);
}

TfrmOther::~TfrmOther() = default;

void TfrmOther::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous shows come from the window system, such as restoring from minimised. Only a show
  // made by the program reloads the period and returns to the first page.
  if (!e->spontaneous()) FormShow();
}

void TfrmOther::FormShow() {
  QByteArray text;
  // A missing file leaves the field as designed, and a bad signature only shows a warning.
  switch (ReadConfigFile(ConnectionFilePath(), &text)) {
    case ConfigStatus::Missing:
      break;
    case ConfigStatus::BadSign:
      Dlg::info(QStringLiteral("对不起,数据库连接参数文件格式错误!"), this);
      break;
    case ConfigStatus::Ok: {
      // The status board counts an empty or unreadable period as 5 seconds.
      const QString period = ReadConfigValue(text, kRefreshEntry).trimmed();
      // For example, " 30 " trims to 30 and is shown, while an empty or "abc" value shows 5.
      ui->rzspedtPV->setText(isNumber(period) ? period : QString::number(kMinRefresh));
      break;
    }
  }
  ui->RzPageControl1->setCurrentIndex(0);
}

void TfrmOther::RzPageControl1Change(int index) {
  // Pages are matched by trimmed tab caption, so renaming a tab in the form design stops its page
  // from loading.
  const QString caption = ui->RzPageControl1->tabText(index).trimmed();
  if (caption == QStringLiteral("备份设置"))
    readBackupPage();
  else if (caption == QStringLiteral("提醒设置"))
    readReminderPage();
  else if (caption == QStringLiteral("其它设置"))
    readSwitchPage();
  // 刷新设置 reads nothing: its value comes from Sys.dll when the form is shown.
}

void TfrmOther::readBackupPage() {
  QString path;
  if (!OptionStore::readFirstValue(session_.db(), OptionStore::kBackupCategory, &path)) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  ui->rzbedtBackPath->setText(path);
}

void TfrmOther::readReminderPage() {
  QString days;
  if (!OptionStore::readFirstValue(session_.db(), OptionStore::kReminderCategory, &days)) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  // An empty stored value is shown as 0.
  ui->rzsedtTXTS->setText(days.isEmpty() ? QStringLiteral("0") : days);
}

void TfrmOther::readSwitchPage() {
  QList<OptionStore::Row> rows;
  if (!OptionStore::readCategory(session_.db(), OptionStore::kSwitchCategory, &rows)) {
    Dlg::info(kOpenFailed, this);
    return;
  }
  for (const OptionStore::Row& row : rows) {
    if (row.value.trimmed().isEmpty()) continue;  // a box without a value keeps its state
    const QString code = row.code.trimmed();
    QCheckBox* box = nullptr;
    if (code == OptionStore::kPrintSheetCode)
      box = ui->rzchkPrintDJD;
    else if (code == OptionStore::kReminderFormCode)
      box = ui->rzchkDQForm;
    else if (code == OptionStore::kAutostartCode)
      box = ui->VUruzi;  // null in carrowdesk: the row is not read there
    // Codes with no matching box are skipped, including the autostart row on the desk edition,
    // where the box was deleted.
    if (!box) continue;
    bool on = false;
    // A value that parseSwitch rejects stops the loop, so the boxes for later rows keep their
    // previous state.
    if (!OptionStore::parseSwitch(row.value, &on)) {
      Dlg::info(kOtherError, this);
      return;
    }
    box->setChecked(on);
  }
}

void TfrmOther::savePage(const char* authCode, const std::function<bool()>& save, const QString& saved) {
  // The code is checked only when saving, so a user without it can still open the page and see its
  // values.
  if (!HasRight(session_, QString::fromLatin1(authCode), true, this)) return;
  if (!save()) return;
  Dlg::info(saved, this);
  // Any successful save closes the whole dialog, so unsaved edits on the other pages are dropped.
  accept();
}

bool TfrmOther::readNumber(QLineEdit* field, const QString& emptyMessage, int digits, int* value) {
  const QString typed = field->text().trimmed();
  if (typed.isEmpty()) {
    Dlg::info(emptyMessage, this);
    field->setFocus();
    return false;
  }
  if (!isNumber(typed)) return tell(false, kOtherError);
  *value = typed.left(digits).toInt();
  return true;
}

// Returns ok unchanged, so a save can end with return tell(...).
bool TfrmOther::tell(bool ok, const QString& message) {
  if (!ok) Dlg::info(message, this);
  return ok;
}

void TfrmOther::btnPVOKClick() {
  savePage(Auth::kSaveRefresh, [this] {
    int seconds = 0;
    if (!readNumber(ui->rzspedtPV, QStringLiteral("刷新频率不能为空！"), 4, &seconds)) return false;
    // For example, 2 is saved as 5 and 900 as 600. The field first shows the bounded text, and
    // that same text is written to the file.
    ui->rzspedtPV->setText(QString::number(qBound(kMinRefresh, seconds, kMaxRefresh)));
    QString error;
    return tell(WriteConfigEntries(ConnectionFilePath(), {{kRefreshEntry, ui->rzspedtPV->text().trimmed()}}, &error),
                kOtherError);
  }, QStringLiteral("设置参数成功!"));
}

void TfrmOther::btnTXTSOKClick() {
  savePage(Auth::kSaveReminder, [this] {
    int days = 0;
    if (!readNumber(ui->rzsedtTXTS, QStringLiteral("提醒天数不能为空!"), 5, &days)) return false;
    // Only the upper bound applies: 0 stays 0 and 1500 becomes 1000.
    ui->rzsedtTXTS->setText(QString::number(qMin(days, kMaxReminderDays)));
    return tell(OptionStore::saveReminderDays(session_.db(), ui->rzsedtTXTS->text().trimmed()), kUpdateFailed);
  }, QStringLiteral("设置提醒天数成功!"));
}

void TfrmOther::rzbedtBackPathButtonClick() {
  const QString current = ui->rzbedtBackPath->text().trimmed();
  const QString chosen =
      folderChooser() ? folderChooser()(this, current)
                      : QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份路径"), current);
  // An empty result, such as a cancelled dialog, keeps the current path.
  if (!chosen.isEmpty()) ui->rzbedtBackPath->setText(chosen);
  // A folder ends with the separator; the root "/" is left as it is, and a
  // folder that already ends with one (a cancelled second choice) keeps it.
  const QString path = ui->rzbedtBackPath->text().trimmed();
  if (path.size() > 1 && !path.endsWith(QLatin1Char('/'))) ui->rzbedtBackPath->setText(path + QLatin1Char('/'));
}

void TfrmOther::btnBackOKClick() {
  savePage(Auth::kSaveBackupPath, [this] {
    const QString path = ui->rzbedtBackPath->text().trimmed();
    // An empty path is refused with a message, and focus goes back to the field.
    if (path.isEmpty()) {
      Dlg::info(QStringLiteral("数据库备份路径不能为空!"), this);
      ui->rzbedtBackPath->setFocus();
      return false;
    }
    return tell(OptionStore::saveBackupPath(session_.db(), path), kUpdateFailed);
  }, QStringLiteral("设置路径成功!"));
}

void TfrmOther::btnOtherOKClick() {
  savePage(Auth::kSaveOptions, [this] {
    // Autostart is handled only when its box exists and the edition is not the desk one; otherwise
    // saveSwitches gets withAutostart false.
    const bool withAutostart = ui->VUruzi != nullptr && !Edition::isDesk();
    OptionStore::Switches s;
    s.printSheet = ui->rzchkPrintDJD->isChecked();
    s.reminderForm = ui->rzchkDQForm->isChecked();
    s.autostart = withAutostart && ui->VUruzi->isChecked();
    if (!tell(OptionStore::saveSwitches(session_.db(), s, withAutostart), kUpdateFailed)) return false;
    // When autostart is handled, its value is set to the executable path if the box is checked and
    // to an empty string if it is not. When autostart is skipped, the switches alone decide
    // success.
    return !withAutostart ||
           tell(Autostart::setValue(s.autostart ? AppPaths::executablePath() : QString()), kOtherError);
  }, QStringLiteral("设置其它参数成功!"));
}

void TfrmOther::btnCancelClick() { reject(); }
