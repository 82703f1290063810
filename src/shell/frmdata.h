#pragma once
// The import form: a driver or vehicle archive kept in a spreadsheet
// (.xls or .xlsx) is uploaded into the database in one transaction, with a
// log of every row and batch.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class Session;

namespace Ui {
class TFrmData;
}

class TFrmData : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmData(Session& session, QWidget* parent = nullptr);
  ~TFrmData() override;

  // The file dialog of 打开文档...: answers the chosen path, empty when
  // cancelled. Tests replace it; an empty function restores the dialog.
  using FileChooser = std::function<QString(QWidget* parent)>;
  static void setFileChooser(FileChooser chooser);

 public slots:
  void SpeedButton1Click();  // 打开文档...
  void spb2Click();          // 上传文件
  void lhelpClick();         // 帮助...
  // Closing ends the modal loop with "No" (7), on which the owner frees the form.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHelpHover(bool over);
  void repaintNow(bool force);

  Session& session_;
  std::unique_ptr<Ui::TFrmData> ui;
  QElapsedTimer lastPaint_;
};
