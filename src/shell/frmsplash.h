#pragma once
#include <QWidget>
#include <memory>

class Session;

namespace Ui {
class TfrmSplash;
}

// The splash window shown while the program comes up.
class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSplash(Session& session, QWidget* parent = nullptr);
  ~TfrmSplash() override;

  // Opens the database from Sys.dll; shows the message and answers false
  // when that fails.
  bool CheckConnect();
  void setPicture(const QString& file);
  // Shows the window and runs the progress marks for the fixed time.
  void runProgress();
  QString progressText() const;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmSplash> ui;
};
