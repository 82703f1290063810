#pragma once
#include <QWidget>
#include <functional>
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
  // Shows the window and runs the progress marks for the fixed time. The
  // work, when given, runs once the window is painted with its first mark,
  // within the fixed time; when it answers false the progress stops there
  // and runProgress answers false.
  bool runProgress(const std::function<bool()>& work = {});
  QString progressText() const;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmSplash> ui;
};
