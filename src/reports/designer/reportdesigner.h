#pragma once
// The end-user report designer: edits a report template file (our .rmf
// format, docs/report-format.md) and saves it in place.
//
//   if (HasRight(session, code, true, this))
//     ReportDesigner::open(rpt::Report::templatePath(name), fieldNames, this);
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "reports/designer/designdocument.h"

class QAction;
class QComboBox;
class QToolBar;
class QToolButton;

namespace Ui {
class FrmReportDesigner;
}
namespace rpt {
class DesignCanvas;
}

namespace ReportDesigner {
// Opens the designer on the template file (a missing file starts a new report bound to that path, and
// the designer says so); fields: the form's field list for field references. Modal. True when saved.
bool open(const QString& templatePath, const QStringList& fields, QWidget* parent);
}  // namespace ReportDesigner

// The designer window ("报表设计 - <file>"): tool bar (保存, 另存为, 页面设置,
// 撤销, 复制, 粘贴, 删除, 文本, 直线, 矩形, 图片, 添加带, 删除带, 对齐网格,
// 缩放, 预览, 退出), the field list, the page, and the properties of the selected
// object and of the current band.
class TfrmReportDesigner : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReportDesigner(QWidget* parent = nullptr);
  ~TfrmReportDesigner() override;

  // Reads the template (see DesignDocument::load); says so when the file is
  // missing and a new report was started. False (after a message) when the
  // file cannot be read or has an error.
  bool openTemplate(const QString& path, const QStringList& fields);
  bool wasSaved() const { return saved_; }

  rpt::DesignDocument& document() { return doc_; }
  rpt::DesignCanvas* canvas() const;

  // Commands (the tool bar's actions call them).
  bool save();
  bool saveAs(const QString& path);  // empty: asks for the file
  void pageSetup();
  void undo();
  void copy();
  void paste();
  void deleteSelection();
  // New objects in the current band; return the new object's index.
  int addMemo(const QString& text = QString());
  int addLine();
  int addRect();
  int addPicture(const QString& file = QString());  // empty: asks for the file
  void addBand(rpt::BandKind kind);
  void removeBand();
  void preview();
  // Puts text at the cursor of the text of the selected memo, or into a new memo.
  void insertText(const QString& text);

  // Asks about unsaved changes; false when the window should stay open.
  bool maybeSave();

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolBar();
  void showProperties();      // the selection's properties into the editors
  void applyProperties();     // the editors' values to the selected object(s)
  rpt::ReportObject fromEditors(const rpt::ReportObject& current) const;
  void updateTitle();
  void addBandMenu();
  int addObject(rpt::ReportObject o);
  rpt::ReportObject newObject(rpt::ReportObject::Kind kind, QRectF rect) const;

  std::unique_ptr<Ui::FrmReportDesigner> ui_;
  rpt::DesignDocument doc_;
  QStringList fields_;
  QList<rpt::ReportObject> clipboard_;
  bool saved_ = false;
  bool showing_ = false;  // filling the editors: their signals change nothing
  QToolBar* toolBar_ = nullptr;
  QToolButton* addBandButton_ = nullptr;
  QComboBox* zoom_ = nullptr;
};
