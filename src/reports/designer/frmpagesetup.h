#pragma once
// 页面设置 of the report designer: paper (named or width x height), orientation,
// margins and the default font of the memos.
#include <QDialog>
#include <memory>

#include "reports/engine/reporttemplate.h"

namespace Ui {
class FrmPageSetup;
}

class TfrmPageSetup : public QDialog {
  Q_OBJECT
 public:
  TfrmPageSetup(const rpt::PageSetup& page, const rpt::FontSpec& font, QWidget* parent = nullptr);
  ~TfrmPageSetup() override;
  rpt::PageSetup page() const;
  rpt::FontSpec defaultFont() const;

 private:
  void cmbPaperChange();
  std::unique_ptr<Ui::FrmPageSetup> ui_;
  rpt::FontSpec font_;
};
