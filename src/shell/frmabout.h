#pragma once
// The about box: the program, its maker and a link to the download page.
#include <QDialog>
#include <QUrl>
#include <memory>

class Session;

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(Session& session, QWidget* parent = nullptr);
  ~TfrmAbout() override;

  // The page the link opens.
  static QUrl downloadUrl();

 public slots:
  void lblLinkMouseEnter();
  void lblLinkMouseLeave();
  void lblLinkClick();
  void btnOKClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Session& session_;
  std::unique_ptr<Ui::TfrmAbout> ui;
};
