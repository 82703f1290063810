#pragma once
// The main window: every command twice (menu bar and side bar), enabled by
// the logged-in user's authority codes, the status bar with the clock, the
// docked vehicle status board, the reminder after the login, backup and
// restore, and the end of the program.
#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "core/commandtable.h"
#include "shell/commandforms.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

class Session;

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(Session& session, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Set by the login: the window caption and the text of the maker panel (4).
  void setCaptionAndMaker(const QString& caption, const QString& makerPanelText);
  // The picture of the client panel (Image2).
  void setClientPicture(const QString& imagePath);

  // The most recently created main window that still exists (for code that
  // must reach the commands, such as a form running another command).
  static TfrmMain* instance();

  // Runs the command with that caption as if it had been chosen. False when
  // no command has that caption, when the user does not hold its code (no
  // message: its bars are closed), when a test at choosing refuses it, or
  // when the command's form is not available.
  bool RunCommand(const QString& caption);

  // The docked vehicle status board, or nullptr.
  QDialog* statusBoard() const { return board_.data(); }

  // The menu-bar action and side-bar button of a command (by command id).
  QAction* commandAction(const QString& id) const;
  QToolButton* sideBarButton(const QString& id) const;

  // ---- replaceable for tests ---------------------------------------------
  // The backup and restore file dialogs. Returns the chosen file or empty.
  struct FileRequest {
    bool save = false;
    QString caption;
    QString startDir;
    QString proposedName;  // save only
  };
  using FileChooser = std::function<QString(QWidget* parent, const FileRequest& request)>;
  static void setFileChooser(FileChooser chooser);  // empty: the platform dialogs
  // The typed table of what each command opens (default CommandForms::builtIn()).
  // The table is not copied: it must outlive its use.
  static void setFormTable(const CommandForms::Table* table);  // nullptr: the built-in table
  // What ends the program (default QCoreApplication::exit(0)).
  static void setProgramEnder(std::function<void()> ender);  // empty: the default

 signals:
  // Emitted right before the program is ended (after Yes, or after a restore).
  void programEnding();

 public slots:
  // Window shown: panel texts, the company name, enabling by authority codes.
  void FormShow();
  // The first activation after the login: the expiry reminder when asked for.
  void FormActivate();
  void Timer1Timer();

  void actVehicleStatusClick();
  void actCalculatorClick();
  void actNotepadClick();
  void actBackupClick();
  void actRestoreClick();
  void actExitClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void buildCommands();
  void setCodedCommandsEnabled(bool enabled);
  void applyRights();
  bool runCommand(const CommandTable::Command& command);
  bool openForm(const CommandTable::Command& command);
  // The command's form from its typed entry, else from the form registered
  // under its class name; nullptr when neither makes one. *prepare gets the
  // entry's preparation (empty for a registered form).
  QDialog* createForm(const CommandTable::Command& command, QWidget* owner, CommandForms::Prepare* prepare);
  void prepareForm(const CommandTable::Command& command, QDialog* form);
  void freeStatusBoard();
  void endProgram();
  QString chooseFile(const FileRequest& request);

  Session& session_;
  std::unique_ptr<Ui::TfrmMain> ui;
  QLabel* panels_[5] = {};
  QTimer* Timer1 = nullptr;
  QHash<QString, QAction*> actions_;        // command id -> menu-bar action
  QHash<QString, QToolButton*> buttons_;    // command id -> side-bar button
  QHash<QString, QMenu*> menus_;            // group id -> menu
  QPointer<QDialog> board_;
  bool shown_ = false;
  bool activated_ = false;
  bool endingQuietly_ = false;
};
