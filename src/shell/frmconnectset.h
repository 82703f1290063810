#pragma once
// The connection settings form: the database server, database name and
// password of the connection file Sys.dll beside the executable. Opened by
// the main window's 连接参数 command and, with nobody logged in, by the
// start-up when no connection can be made. New settings take effect at the
// next start; the open connection is left as it is.
//
// An empty server name selects the embedded database data/<DBName>.db; a
// server name is a PostgreSQL host[:port].
#include <QDialog>
#include <memory>

class Session;

namespace Ui {
class TfrmConnectSet;
}

class TfrmConnectSet : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConnectSet(Session& session, QWidget* parent = nullptr);
  ~TfrmConnectSet() override;

 public slots:
  // Empties the fields and fills them from Sys.dll (run on every show).
  void FormShow();
  // 确定: authority "060301" when a user is logged in, validation, save.
  void RzBitBtn1Click();
  // 取消: closes without writing.
  void RzBitBtn2Click();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmConnectSet> ui;
};
