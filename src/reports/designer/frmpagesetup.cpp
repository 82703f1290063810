/*
 * A dialog for paper, orientation, margins and the report's default font. The constructor fills
 * the controls from the given PageSetup and FontSpec, and choosing a named paper locks the size
 * fields to that paper's values. After the dialog closes, page() and defaultFont() build the
 * results from the controls.
 */
#include "reports/designer/frmpagesetup.h"

#include "ui_frmpagesetup.h"

namespace {
struct Paper {
  const char* name;
  double w, h;
};
// Portrait sizes in mm. Combo indexes 0 to 5 index this table directly, so its order must match
// the first six cmbPaper entries.
constexpr Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297},       {"A5", 148, 210},
                             {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
constexpr int kCustom = 6;  // "自定义" in cmbPaper
}  // namespace

TfrmPageSetup::TfrmPageSetup(const rpt::PageSetup& page, const rpt::FontSpec& font, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmPageSetup>()), font_(font) {
  ui_->setupUi(this);
  int paper = kCustom;
  // A named paper is preselected only when both its name (ignoring case) and its exact size match;
  // otherwise the custom entry is chosen.
  for (int i = 0; i < kCustom; ++i)
    if (page.paper.compare(QLatin1String(kPapers[i].name), Qt::CaseInsensitive) == 0 &&
        page.paperSize == QSizeF(kPapers[i].w, kPapers[i].h))
      paper = i;
  ui_->cmbPaper->setCurrentIndex(paper);
  ui_->spnPaperWidth->setValue(page.paperSize.width());
  ui_->spnPaperHeight->setValue(page.paperSize.height());
  ui_->cmbOrientation->setCurrentIndex(page.landscape ? 1 : 0);
  ui_->spnMarginLeft->setValue(page.margins.left());
  ui_->spnMarginTop->setValue(page.margins.top());
  ui_->spnMarginRight->setValue(page.margins.right());
  ui_->spnMarginBottom->setValue(page.margins.bottom());
  ui_->cmbFontName->setCurrentText(font.family);
  ui_->spnFontSize->setValue(font.size);
  // Called directly because the earlier setCurrentIndex ran before the connection, and the size
  // fields' enabled state must still follow that selection.
  cmbPaperChange();
  connect(ui_->cmbPaper, &QComboBox::currentIndexChanged, this, &TfrmPageSetup::cmbPaperChange);
  connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmPageSetup::~TfrmPageSetup() = default;

void TfrmPageSetup::cmbPaperChange() {
  const int i = ui_->cmbPaper->currentIndex();
  const bool custom = i < 0 || i >= kCustom;
  ui_->spnPaperWidth->setEnabled(custom);
  ui_->spnPaperHeight->setEnabled(custom);
  if (!custom) {
    ui_->spnPaperWidth->setValue(kPapers[i].w);
    ui_->spnPaperHeight->setValue(kPapers[i].h);
  }
}

rpt::PageSetup TfrmPageSetup::page() const {
  rpt::PageSetup p;
  const int i = ui_->cmbPaper->currentIndex();
  p.paperSize = QSizeF(ui_->spnPaperWidth->value(), ui_->spnPaperHeight->value());
  // A custom paper is named from its size, for example "200x300".
  p.paper = i >= 0 && i < kCustom ? QString::fromLatin1(kPapers[i].name)
                                  : QStringLiteral("%1x%2").arg(p.paperSize.width()).arg(p.paperSize.height());
  p.landscape = ui_->cmbOrientation->currentIndex() == 1;
  p.margins = QMarginsF(ui_->spnMarginLeft->value(), ui_->spnMarginTop->value(), ui_->spnMarginRight->value(),
                        ui_->spnMarginBottom->value());
  return p;
}

rpt::FontSpec TfrmPageSetup::defaultFont() const {
  // Starting from the given font keeps any FontSpec settings the dialog does not show.
  rpt::FontSpec f = font_;
  f.family = ui_->cmbFontName->currentText().trimmed();
  f.size = ui_->spnFontSize->value();
  return f;
}
