/*
 * Edits the server, database name and password kept in the connection file at ConnectionFilePath.
 * Each program-made show runs FormShow, which empties the fields and reloads them from the file;
 * RzBitBtn1Click checks the authority only when a user is logged in, validates the name and the
 * entries the file can hold, then writes the file. The dialog filters Return and Enter on the
 * three edits to move focus instead of pressing a button.
 */
#include "shell/frmconnectset.h"

#include "core/session.h"
#include "widgets/rights.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/apppaths.h"
#include "widgets/dialogs.h"
#include "widgets/commands.h"
#include "core/configfile.h"
#include "core/messages.h"
#include "database/dialect.h"
#include "core/dm.h"
#include "ui_frmconnectset.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmConnectSet"), [](QWidget* owner, Session& session) -> QDialog* {
  return new TfrmConnectSet(session, owner);
});
}  // namespace

TfrmConnectSet::TfrmConnectSet(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmConnectSet>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  setFixedSize(356, 213);
  setSizeGripEnabled(false);

  // Enter moves on to the next field instead of pressing a button.
  for (QLineEdit* e : {ui->rzedtServerName, ui->rzedtDBName, ui->rzedtPWD}) e->installEventFilter(this);
  // Neither button is marked default; Return in the edits is taken by eventFilter.
  ui->RzBitBtn1->setDefault(false);
  ui->RzBitBtn2->setDefault(false);

  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmConnectSet::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmConnectSet::RzBitBtn2Click);
}

TfrmConnectSet::~TfrmConnectSet() = default;

void TfrmConnectSet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as restoring from minimised;
  // skipping them keeps typed values instead of reloading the file.
  if (!e->spontaneous()) FormShow();
}

bool TfrmConnectSet::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Return or keypad Enter, with no modifier other than the keypad flag; Shift+Return passes
    // through.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      focusNextChild();
      // Consuming the key keeps it from the edit and from the dialog's buttons.
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmConnectSet::FormShow() {
  ui->rzedtServerName->clear();
  ui->rzedtDBName->clear();
  ui->rzedtPWD->clear();
  ConnectionSettings settings;
  switch (ReadConnectionSettings(ConnectionFilePath(), &settings)) {
    case ConfigStatus::Missing:
      // No file leaves the fields empty and shows nothing.
      return;
    case ConfigStatus::BadSign:
      // A file that fails its check also leaves the fields empty, after the message.
      Dlg::info(QStringLiteral("对不起,数据库连接参数文件格式错误!"), this);
      return;
    case ConfigStatus::Ok:
      break;
  }
  ui->rzedtServerName->setText(settings.server);
  ui->rzedtDBName->setText(settings.dbName);
  ui->rzedtPWD->setText(settings.password);
}

void TfrmConnectSet::RzBitBtn1Click() {
  // The start-up opens this form before anybody has logged in.
  if (!session_.CurUserCode.trimmed().isEmpty() && !HasRight(session_, QStringLiteral("060301"), true, this)) return;

  // An empty server name is valid: it selects the embedded database.
  const QString server = ui->rzedtServerName->text().trimmed();
  const QString dbName = ui->rzedtDBName->text().trimmed();
  if (dbName.isEmpty()) {
    Dlg::info(QStringLiteral("数据库名不能为空！"), this);
    ui->rzedtDBName->setFocus();
    return;
  }
  // A plain name only: the embedded database is data/<name>.db.
  if (const QString problem = db::databaseNameProblem(dbName); !problem.isEmpty()) {
    Dlg::info(problem, this);
    ui->rzedtDBName->setFocus();
    return;
  }

  QString error;
  // The password is trimmed like the other two fields before it is checked and saved.
  const ConnectionSettings settings{server, dbName, ui->rzedtPWD->text().trimmed()};
  // A value the file cannot hold (characters outside GBK) is refused by name.
  if (!CheckConfigEntries({{QString::fromLatin1(ConfigEntry::Server), settings.server},
                           {QString::fromLatin1(ConfigEntry::DBName), settings.dbName},
                           {QString::fromLatin1(ConfigEntry::Password), settings.password}},
                          &error)) {
    Dlg::info(error, this);
    return;
  }
  if (!WriteConnectionSettings(ConnectionFilePath(), settings, &error)) {
    // The writer's own error text is not shown, only the general message.
    Dlg::info(Msg::otherError(), this);
    return;
  }
  Dlg::info(QStringLiteral("设置参数成功!"), this);
  // Closes only after the file has been written.
  accept();
}

void TfrmConnectSet::RzBitBtn2Click() { reject(); }
