#pragma once
// The other-parameters form: the status board's refresh period (kept in the
// connection file Sys.dll of this computer), and the option rows of tBase
// (reminder look-ahead, backup folder and the switches of category 30),
// plus starting with the desktop session (carrowhub only). Each page has its
// own 确定 and 取消; 取消 always closes without writing.
//
// In carrowdesk the 其它设置 page has no start-with-the-session box: it reads
// and writes only the switches "0001" and "0002" and never touches the
// autostart entry.
#include <QDialog>
#include <functional>
#include <memory>

class Session;

namespace Ui {
class TfrmOther;
}

class TfrmOther : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOther(Session& session, QWidget* parent = nullptr);
  ~TfrmOther() override;

  // The folder chooser of the backup page: given the form and the field's
  // current text, answers the chosen folder or empty when cancelled. Tests
  // replace it; an empty function restores the system folder dialog.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
  static void setFolderChooser(FolderChooser chooser);

 public slots:
  // Reads the refresh period from Sys.dll and activates the first page (run on every show).
  void FormShow();
  // Reads the option rows of the page that became active.
  void RzPageControl1Change(int index);

  void btnPVOKClick();      // 刷新设置 确定 ("060401")
  void btnTXTSOKClick();    // 提醒设置 确定 ("060402")
  void btnBackOKClick();    // 备份设置 确定 ("060403")
  void btnOtherOKClick();   // 其它设置 确定 ("060404")
  void btnCancelClick();    // every page's 取消
  void rzbedtBackPathButtonClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void readBackupPage();
  void readReminderPage();
  void readSwitchPage();
  // Every page's 确定: the page's authority code, then `save` (which shows
  // its own message and answers false when it cannot save), then the page's
  // success message, and the form closes.
  void savePage(const char* authCode, const std::function<bool()>& save, const QString& saved);
  // A number field as 确定 reads it: empty shows `emptyMessage` and focuses
  // the field, anything but digits shows 其它错误; else its first `digits`
  // digits in *value.
  bool readNumber(class QLineEdit* field, const QString& emptyMessage, int digits, int* value);
  // Shows `message` unless ok; answers ok.
  bool tell(bool ok, const QString& message);

  Session& session_;
  std::unique_ptr<Ui::TfrmOther> ui;
};
