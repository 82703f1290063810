/*
 * Builds the main window's menu bar and side bar from CommandTable's groups and keeps id-keyed
 * maps of actions, buttons and menus, which setCodedCommandsEnabled and applyRights later switch
 * on or off. Each chosen command reaches runCommand, which either calls a built-in handler (status
 * board, calculator, editor, backup, restore, exit) or opens a modal form through createForm,
 * which looks in the typed form table first and then in the class-name registry. Function-local
 * statics hold the latest window and the test hooks for file dialogs, form table and program end,
 * shared by every instance. The constructor closes coded commands, FormShow reopens them from the
 * user's codes on the first show, and FormActivate runs once on the first activation.
 */
#include "shell/frmmain.h"

#include "core/session.h"
#include "widgets/rights.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "database/sql.h"
#include "platform/clock.h"
#include "widgets/dialogs.h"
#include "platform/launcher.h"
#include "widgets/modal.h"
#include "database/backup.h"
#include "database/schema.h"
#include "widgets/commands.h"
#include "core/dm.h"
#include "core/messages.h"
#include "ui_frmmain.h"

using CommandTable::Command;
using CommandTable::Group;
using CommandTable::Open;

namespace {

// An older backup that a restore in place cannot bring up to this version:
// the two ways to restore it.
QString restoreNotUpgradableText(int backupVersion) {
  // The first arg fills %1 with the backup's version and the second fills %2 with the program's
  // schema version.
  return QStringLiteral("数据恢复失败!\n备份的数据库版本(%1)低于程序的版本(%2)。数据库未作改动。\n"
                        "数据库登录帐户不能创建数据库,恢复时无法升级该备份。可任选其一:\n"
                        "1. 允许该登录帐户创建数据库(CREATEDB)后再恢复,恢复时将逐版升级该备份;\n"
                        "2. 用制作该备份的程序版本恢复,再运行 carrowdb upgrade 升级数据库。")
      .arg(backupVersion)
      .arg(db::schema::kVersion);
}

// A function-local static, so it is built on first use and shared by every window. The QPointer
// becomes null when its window is destroyed, so instance() cannot return a dangling pointer.
QPointer<TfrmMain>& current() {
  static QPointer<TfrmMain> w;
  return w;
}

// Stays empty until setFileChooser stores one; while it is empty, chooseFile falls back to
// platformChooser.
TfrmMain::FileChooser& fileChooser() {
  static TfrmMain::FileChooser c;
  return c;
}

// Null means CommandForms::builtIn(). The table pointed to is not owned here, so whoever calls
// setFormTable must keep it alive.
const CommandForms::Table*& formTable() {
  static const CommandForms::Table* t = nullptr;
  return t;
}

// The id must name a command in CommandTable; Q_ASSERT checks this in debug builds only, before
// the dereference.
const Command& commandById(const char* id) {
  const Command* c = CommandTable::findById(QLatin1String(id));
  Q_ASSERT(c);
  return *c;
}

// Stays empty until setProgramEnder is called; endProgram then falls back to
// QCoreApplication::exit(0).
std::function<void()>& programEnder() {
  static std::function<void()> e;
  return e;
}

// Shown when a step throws a std::exception, or when a base-table query fails.
const QString kOtherError = Msg::otherError();
const QString kBaseTableError = QStringLiteral("打开基础表错误!");

// Panels of the status bar: design text, width, centred.
struct PanelDesign {
  const char16_t* text;
  int width;
  bool centred;
};
// Positions 0..4 are the operator, clock, weekday, company and maker panels. Later code sets their
// texts through panels_[i] by these positions, so the order matters.
const PanelDesign kPanels[5] = {
    {u" 操作员：", 140, false},   {u" 系统时间：", 160, false}, {u"星期日", 80, true},
    {u" 使用单位：", 270, false}, {u" 软件开发商：", 250, false},
};

// Timer1 refreshes this once a minute, so the minute is the finest unit shown.
QString clockText() {
  return QStringLiteral(" 系统时间：") + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QString weekdayText(const QDate& day) {
  static const QString names = QStringLiteral("一二三四五六日");
  // dayOfWeek gives 1..7 starting from Monday, so d - 1 indexes the seven characters; a Wednesday
  // gives d = 3 and character index 2. An invalid date falls back to Sunday, index 6.
  const int d = day.isValid() ? day.dayOfWeek() : 7;  // 1 Monday .. 7 Sunday
  return QStringLiteral(" 星期") + names.at(d - 1);
}

// SaveDialog1 for the backup, OpenDialog1 for the restore.
QString platformChooser(QWidget* parent, const TfrmMain::FileRequest& r) {
  QFileDialog dialog(parent, r.caption, r.startDir);
  dialog.setObjectName(r.save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
  // The save dialog proposes r.proposedName and does not ask about overwriting, because
  // actBackupClick asks itself after ruling out the live database file.
  if (r.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the program asks itself
    dialog.selectFile(r.proposedName);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a missing file is reported by the restore
  }
  // A cancel and an empty selection both return an empty string, which every caller treats as no
  // choice.
  if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

TfrmMain::TfrmMain(Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), ui(std::make_unique<Ui::TfrmMain>()) {
  ui->setupUi(this);
  setWindowState(Qt::WindowMaximized);
  current() = this;

  // Five labels are made in kPanels order and kept in panels_, so their texts can later be set by
  // index alone.
  for (int i = 0; i < 5; ++i) {
    auto* label = new QLabel(QString::fromUtf16(kPanels[i].text), ui->dxStatusBar1);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    int width = kPanels[i].width;
    // The clock panel is never narrower than its text in the running font.
    if (i == 1)
      width = qMax(width, label->fontMetrics().horizontalAdvance(QStringLiteral(" 系统时间：0000-00-00 00:00")) +
                              2 * label->frameWidth() + 8);
    // For the clock panel, the width becomes the larger of 160 and the sample text's width in the
    // current font plus both frame borders plus 8 pixels.
    label->setFixedWidth(width);
    label->setAlignment(kPanels[i].centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    ui->dxStatusBar1->addWidget(label);
    panels_[i] = label;
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Fires every 60000 ms, that is once a minute, and repaints only the clock panel; the weekday
  // panel is set only in FormShow.
  Timer1->setInterval(60000);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
  Timer1->start();

  // Must run before setCodedCommandsEnabled, which finds actions and buttons only through the maps
  // that buildCommands fills.
  buildCommands();
  // Until FormShow has tested the user's codes, nothing that needs a code is open.
  setCodedCommandsEnabled(false);
}

TfrmMain::~TfrmMain() {
  // The docked board is deleted here, and the static pointer is cleared only if it still points to
  // this window, so a newer window's registration survives.
  freeStatusBoard();
  if (current() == this) current() = nullptr;
}

TfrmMain* TfrmMain::instance() { return current().data(); }

void TfrmMain::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }
void TfrmMain::setFormTable(const CommandForms::Table* table) { formTable() = table; }
void TfrmMain::setProgramEnder(std::function<void()> ender) { programEnder() = std::move(ender); }

void TfrmMain::setCaptionAndMaker(const QString& caption, const QString& makerPanelText) {
  setWindowTitle(caption);
  panels_[4]->setText(makerPanelText);
}

void TfrmMain::setClientPicture(const QString& imagePath) {
  const QImage img = QImageReader(imagePath).read();
  // An unreadable or missing image leaves the label's design style and text in place; only a
  // decoded image replaces them.
  if (img.isNull()) return;
  ui->Image2->setStyleSheet(QString());
  ui->Image2->setText(QString());
  ui->Image2->setPixmap(QPixmap::fromImage(img));
}

QAction* TfrmMain::commandAction(const QString& id) const { return actions_.value(id); }
QToolButton* TfrmMain::sideBarButton(const QString& id) const { return buttons_.value(id); }

// ---- building the two bars ----------------------------------------------------

void TfrmMain::buildCommands() {
  for (const Group& g : CommandTable::groups()) {
    // Menu bar.
    QMenu* menu = nullptr;
    // A group with onBar gets no menu: its commands become actions directly on the menu bar. Every
    // group still gets a side-bar page further down, whatever its onBar value.
    if (!g.onBar) {
      menu = ui->MainMenu1->addMenu(g.captionText());
      menu->setObjectName(g.menuName());
      menu->menuAction()->setObjectName(g.menuName() + QStringLiteral("Action"));
      menus_.insert(QLatin1String(g.id), menu);
    }
    for (const Command& c : g.commands) {
      QAction* a = nullptr;
      if (menu) {
        if (CommandTable::separatorBefore(c)) menu->addSeparator();
        a = menu->addAction(c.captionText());
      } else {
        a = ui->MainMenu1->addAction(c.captionText());
      }
      a->setObjectName(c.actionName());
      const Command* cmd = &c;
      // The lambda captures the address of the table's command, so the command is read when the
      // action fires, not copied.
      connect(a, &QAction::triggered, this, [this, cmd] { runCommand(*cmd); });
      // Keyed by command id. The same id keys buttons_, which is how applyRights reaches both
      // widgets of one command.
      actions_.insert(QLatin1String(c.id), a);
    }

    // Side bar.
    auto* page = new QWidget(ui->RzGroupBar1);
    page->setObjectName(g.pageName());
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    // Only the items that sideBarItems picks for the group get buttons, so a command can have an
    // action but no button; the lookups elsewhere therefore allow a missing button.
    for (const Command* c : CommandTable::sideBarItems(g)) {
      auto* b = new QToolButton(page);
      b->setObjectName(c->buttonName());
      b->setText(c->captionText());
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      b->setMinimumHeight(28);
      connect(b, &QToolButton::clicked, this, [this, c] { runCommand(*c); });
      lay->addWidget(b);
      buttons_.insert(QLatin1String(c->id), b);
    }
    lay->addStretch(1);
    ui->RzGroupBar1->addItem(page, g.sideBarCaption());
  }
  ui->RzGroupBar1->setCurrentIndex(0);
}

// Touches only what carries a code: group menus with a code and commands with a code. An onBar
// group has no entry in menus_, so its lookup returns null and is skipped.
void TfrmMain::setCodedCommandsEnabled(bool enabled) {
  for (const Group& g : CommandTable::groups()) {
    if (g.hasCode())
      if (QMenu* m = menus_.value(QLatin1String(g.id))) m->menuAction()->setEnabled(enabled);
    for (const Command& c : g.commands) {
      if (!c.hasCode()) continue;
      if (QAction* a = actions_.value(QLatin1String(c.id))) a->setEnabled(enabled);
      if (QToolButton* b = buttons_.value(QLatin1String(c.id))) b->setEnabled(enabled);
    }
  }
}

void TfrmMain::applyRights() {
  // Every code the user holds, in one statement; a failure holds none.
  const UserRights rights = LoadUserRights(session_.db(), session_.CurUserCode);
  const auto holds = [&](const QString& code) { return rights.holds(code); };
  for (const Group& g : CommandTable::groups()) {
    // A group without a code is open to everyone. A coded group the user lacks gets its menu entry
    // closed, and every coded action inside it is closed too.
    const bool groupOn = !g.hasCode() || holds(g.codeText());
    if (g.hasCode())
      if (QMenu* m = menus_.value(QLatin1String(g.id))) m->menuAction()->setEnabled(groupOn);
    for (const Command& c : g.commands) {
      if (!c.hasCode()) continue;
      const bool own = holds(c.codeText());
      // A disabled group closes all its commands in the menu bar; the side
      // bar follows only the command's own code.
      if (QAction* a = actions_.value(QLatin1String(c.id))) a->setEnabled(own && groupOn);
      if (QToolButton* b = buttons_.value(QLatin1String(c.id))) b->setEnabled(own);
    }
  }
}

// ---- window events ----------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs only on the first show, so showing the window again after a hide does not reset
  // the panels or the rights.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

bool TfrmMain::event(QEvent* event) {
  // Only the first activation (right after the login) counts: every modal
  // window that closes activates the main window again.
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    // Queued, so FormActivate runs from the event loop after this event has been handled rather
    // than inside it.
    QMetaObject::invokeMethod(this, &TfrmMain::FormActivate, Qt::QueuedConnection);
  }
  return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // endingQuietly_ skips the question after a restore, or after a restore error that throws.
  // Otherwise answering No ignores the event and keeps the window open.
  if (!endingQuietly_ && !Dlg::confirm(QStringLiteral("请确认是否退出系统"), this, QStringLiteral("确认"))) {
    event->ignore();
    return;
  }
  event->accept();
  // The clock is stopped and the board is deleted before endProgram, so neither of them runs while
  // the program ends.
  Timer1->stop();
  freeStatusBoard();
  endProgram();
}

void TfrmMain::endProgram() {
  // programEnding is emitted before either ender runs, so its receivers see it while the
  // application is still up.
  emit programEnding();
  if (programEnder())
    programEnder()();
  else
    QCoreApplication::exit(0);
}

void TfrmMain::FormShow() {
  try {
    panels_[0]->setText(QStringLiteral(" 操作员：") + session_.CurUserName);
    panels_[1]->setText(clockText());
    panels_[2]->setText(weekdayText(Clock::today()));

    // Commands that need a code stay closed unless the codes were tested.
    setCodedCommandsEnabled(false);
    QSqlQuery q(session_.db());
    // If this query fails, the return skips applyRights and the coded commands stay closed. A
    // query that finds no row gives an empty company name.
    if (!db::run(q, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='16' AND cCode='01'"))) {
      Dlg::info(kBaseTableError, this);
      return;
    }
    session_.UseUnitName = q.next() ? db::text(q, QStringLiteral("cName")) : QString();
    q.finish();
    panels_[3]->setText(QStringLiteral(" 使用单位：") + session_.UseUnitName.trimmed());
    applyRights();
  } catch (const std::exception&) {
    Dlg::info(kOtherError, this);
  }
}

void TfrmMain::Timer1Timer() { panels_[1]->setText(clockText()); }

void TfrmMain::FormActivate() {
  try {
    QSqlQuery q(session_.db());
    if (!db::run(q, QStringLiteral("SELECT cName FROM tBase WHERE cCCode='30' AND cCode='0002'"))) {
      Dlg::info(kBaseTableError, this);
      return;
    }
    // The setting counts as on only when a row exists and its value, trimmed and upper-cased,
    // equals TRUE. For example, " true " is on, while "yes" or a missing row is off.
    const bool wanted = q.next() && db::text(q, QStringLiteral("cName")).trimmed().toUpper() == QLatin1String("TRUE");
    q.finish();
    // Both the setting and the user's right 0301 are needed. Because activated_ is already set, a
    // refusal here means the reminder is not tried again in this session.
    if (!wanted || !CheckUserRight(session_.db(), session_.CurUserCode.trimmed(), QStringLiteral("0301"))) return;
    // Opened on activation the reminder keeps its borderless design.
    CommandForms::Prepare prepare;
    // The unique_ptr deletes the form after its modal loop ends. prepareForm is not applied here;
    // only the table entry's own preparation is.
    std::unique_ptr<QDialog> form(createForm(commandById("Reminder"), this, &prepare));
    if (!form) return;
    if (prepare) prepare(form.get());
    form->setWindowFlags(form->windowFlags() | Qt::FramelessWindowHint);
    Modal::exec(form.get());
  } catch (const std::exception&) {
    Dlg::info(kOtherError, this);
  }
}

// ---- commands -----------------------------------------------------------------

bool TfrmMain::RunCommand(const QString& caption) {
  const Command* c = CommandTable::findByCaption(caption);
  if (!c) return false;
  // The bars close a command whose code the user does not hold; a command
  // run by its caption is tested here, so no way around that remains.
  if (c->hasCode() && !session_.hasRight(c->codeText())) return false;
  return runCommand(*c);
}

// Every built-in handler except the board returns true even when it only shows a message, such as
// when no calculator is found. The board reports success by whether a board now exists.
bool TfrmMain::runCommand(const Command& c) {
  switch (c.open) {
    case Open::Docked:
      actVehicleStatusClick();
      return board_ != nullptr;
    case Open::Calculator:
      actCalculatorClick();
      return true;
    case Open::TextEditor:
      actNotepadClick();
      return true;
    case Open::Backup:
      actBackupClick();
      return true;
    case Open::Restore:
      actRestoreClick();
      return true;
    case Open::Exit:
      actExitClick();
      return true;
    default:
      return openForm(c);
  }
}

bool TfrmMain::openForm(const Command& c) {
  // A code tested at choosing time goes through HasRight, and a refusal returns false before any
  // form is built.
  if (c.hasCodeWhenChosen() && !HasRight(session_, c.codeWhenChosenText(), true, this)) return false;
  // Application- and window-owned forms alike get the main window as their
  // parent, so the modal form stays over it; both are freed after closing.
  CommandForms::Prepare prepare;
  std::unique_ptr<QDialog> form(createForm(c, this, &prepare));
  if (!form) return false;
  // prepareForm runs before the entry's own prepare, so an entry's preparation can override the
  // window's property or flag changes.
  prepareForm(c, form.get());
  if (prepare) prepare(form.get());
  Modal::exec(form.get());
  return true;
}

QDialog* TfrmMain::createForm(const Command& c, QWidget* owner, CommandForms::Prepare* prepare) {
  // A table set by setFormTable replaces the built-in table entirely. A command missing from it,
  // or whose entry has no create, falls through to the class-name registry.
  const CommandForms::Table& table = formTable() ? *formTable() : CommandForms::builtIn();
  const auto it = table.constFind(c.idText());
  if (it != table.constEnd() && it->create) {
    if (prepare) *prepare = it->prepare;
    return it->create(owner, session_);
  }
  // Forms not yet in the typed table open through the registry by class name.
  if (prepare) *prepare = {};
  // A null or empty formClass means no form can be made, and the caller then returns false.
  if (!c.formClass || !*c.formClass) return nullptr;
  return Commands::createForm(c.formClassText(), owner, session_);
}

// What the window itself does to every form of a kind of command.
void TfrmMain::prepareForm(const Command& c, QDialog* form) {
  switch (c.open) {
    case Open::VehicleCleared:
      form->setProperty("SelectedCarID", QString());
      break;
    case Open::CategoryCleared:
      form->setProperty("BaseKind", QString());
      break;
    case Open::SingleBorder:
      // The frameless flag is removed and a title, a close button and the fixed-size hint are
      // added. This happens before Modal::exec shows the form.
      form->setWindowFlags((form->windowFlags() & ~Qt::FramelessWindowHint) | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
      break;
    default:
      break;
  }
}

void TfrmMain::freeStatusBoard() {
  // Deleting the widget also takes it out of RzPanel1's layout, so the client panel is empty again
  // before another board is placed.
  if (board_) delete board_.data();
  board_ = nullptr;
}

void TfrmMain::actVehicleStatusClick() {
  // Any previous board is freed first, so at most one board is docked at a time.
  freeStatusBoard();
  CommandForms::Prepare prepare;
  QDialog* f = createForm(commandById("VehicleStatus"), ui->RzPanel1, &prepare);
  if (!f) return;
  if (prepare) prepare(f);
  // A plain child of the client panel, filling it, without a modal loop.
  f->setParent(ui->RzPanel1, Qt::Widget);
  f->setAutoFillBackground(true);
  // The board goes into cell 0,0 when the panel uses a grid layout, and is otherwise appended to
  // whatever layout the panel has.
  if (auto* grid = qobject_cast<QGridLayout*>(ui->RzPanel1->layout()))
    grid->addWidget(f, 0, 0);
  else
    ui->RzPanel1->layout()->addWidget(f);
  board_ = f;
  f->show();
  f->raise();
}

void TfrmMain::actCalculatorClick() {
  if (!Launcher::startCalculator()) Dlg::info(QStringLiteral("未找到可用的计算器程序!"), this);
}

void TfrmMain::actNotepadClick() {
  if (!Launcher::startTextEditor()) Dlg::info(QStringLiteral("未找到可用的记事本程序!"), this);
}

void TfrmMain::actExitClick() { close(); }

QString TfrmMain::chooseFile(const FileRequest& request) {
  return fileChooser() ? fileChooser()(this, request) : platformChooser(this, request);
}

void TfrmMain::actBackupClick() {
  try {
    // An empty backup folder in the session is filled with the default folder once, and that value
    // is kept for later backups and restores.
    if (session_.BackupPath.trimmed().isEmpty()) session_.BackupPath = Backup::defaultFolder();
    FileRequest r;
    r.save = true;
    r.caption = QStringLiteral("数据备份");
    r.startDir = session_.BackupPath.trimmed();
    r.proposedName = Backup::proposedFileName(Clock::now());
    const QString file = chooseFile(r).trimmed();
    if (file.isEmpty()) return;
    const auto failed = [this](const QString& reason) {
      Dlg::info(QStringLiteral("数据备份失败!") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason), this);
    };
    // Refused before the overwrite question: the live database file itself.
    if (const QString problem = Backup::targetProblem(*session_.adoCon, file); !problem.isEmpty()) {
      failed(problem);
      return;
    }
    // The overwrite question belongs to the program, because the save dialog was set not to ask.
    if (QFileInfo::exists(file) && !Dlg::confirm(QStringLiteral("文件已存在,请确认是否覆盖"), this)) return;
    // The wait cursor covers only backupTo; it is restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = Backup::backupTo(*session_.adoCon, file, &error);
    QApplication::restoreOverrideCursor();
    if (ok)
      Dlg::info(QStringLiteral("数据备份成功!"), this);
    else
      failed(error);
  } catch (const std::exception&) {
    Dlg::info(kOtherError, this);
  }
}

void TfrmMain::actRestoreClick() {
  try {
    if (session_.BackupPath.trimmed().isEmpty()) session_.BackupPath = Backup::defaultFolder();
    FileRequest r;
    r.save = false;
    r.caption = QStringLiteral("数据恢复");
    r.startDir = session_.BackupPath.trimmed();
    const QString file = chooseFile(r).trimmed();
    if (file.isEmpty()) return;
    // This check comes before the board is freed, so a wrong choice leaves the board docked.
    if (!QFileInfo(file).isFile()) {
      Dlg::info(QStringLiteral("对不起,文件不存在,不能恢复!"), this);
      return;
    }
    // The board queries the connection that the restore closes.
    freeStatusBoard();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    int backupVersion = 0;
    const Backup::Outcome outcome = Backup::restore(*session_.adoCon, file, &error, nullptr, &backupVersion);
    QApplication::restoreOverrideCursor();
    // Only Restored ends the program. Every other outcome leaves the window open without the board
    // that was freed above.
    switch (outcome) {
      case Backup::Outcome::Restored:
        Dlg::info(QStringLiteral("数据恢复成功,请重新运行程序!"), this);
        // Makes closeEvent skip the exit question.
        endingQuietly_ = true;
        close();
        break;
      case Backup::Outcome::MissingFile:
        Dlg::info(QStringLiteral("对不起,文件不存在,不能恢复!"), this);
        break;
      case Backup::Outcome::MaintenanceUnavailable:
        Dlg::info(QStringLiteral("打开Master表失败!"), this);
        break;
      case Backup::Outcome::Busy:
        Dlg::info(QStringLiteral("数据恢复失败!\n") + db::busyText() + QStringLiteral("数据库未作改动。"), this);
        break;
      case Backup::Outcome::OtherVersion:
        // The middle word comes from the comparison: a backup at version 3 against schema 5 takes
        // the "lower" word, while 7 against 5 takes the "higher" one.
        Dlg::info(QStringLiteral("数据恢复失败!\n备份的数据库版本(%1)%2程序的版本(%3)。数据库未作改动。")
                      .arg(backupVersion)
                      .arg(backupVersion < db::schema::kVersion ? QStringLiteral("低于") : QStringLiteral("高于"))
                      .arg(db::schema::kVersion),
                  this);
        break;
      case Backup::Outcome::OlderNotUpgradable:
        Dlg::info(restoreNotUpgradableText(backupVersion), this);
        break;
      case Backup::Outcome::NotABackup:
      case Backup::Outcome::Failed:
        Dlg::info(QStringLiteral("数据恢复失败,请重新运行程序!"), this);
        break;
    }
  } catch (const std::exception&) {
    // The cursor is restored here as well, because a throw from Backup::restore skips the restore
    // call after it. The program then ends without asking.
    QApplication::restoreOverrideCursor();
    Dlg::info(Msg::otherErrorRestart(), this);
    endingQuietly_ = true;
    close();
  }
}
