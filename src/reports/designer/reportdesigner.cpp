#include "reports/designer/reportdesigner.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/apppaths.h"
#include "reports/designer/designcanvas.h"
#include "reports/designer/frmpagesetup.h"
#include "reports/frmprint.h"
#include "ui_frmreportdesigner.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

using rpt::BandKind;
using rpt::ReportObject;

namespace ReportDesigner {
bool open(const QString& templatePath, const QStringList& fields, QWidget* parent) {
  TfrmReportDesigner frm(parent);
  if (!frm.openTemplate(templatePath, fields)) return false;
  Modal::exec(&frm);
  return frm.wasSaved();
}
}  // namespace ReportDesigner

namespace {
QString bandTitle(BandKind k) {
  switch (k) {
    case BandKind::Title: return QStringLiteral("标题（Title）");
    case BandKind::PageHeader: return QStringLiteral("页眉（PageHeader）");
    case BandKind::ColumnHeader: return QStringLiteral("列标题（ColumnHeader）");
    case BandKind::Data: return QStringLiteral("数据（Data）");
    case BandKind::Summary: return QStringLiteral("汇总（Summary）");
    case BandKind::PageFooter: return QStringLiteral("页脚（PageFooter）");
  }
  return {};
}

bool sameObject(const ReportObject& a, const ReportObject& b) {
  return a.kind == b.kind && a.name == b.name && a.rect == b.rect && a.text == b.text && a.format == b.format &&
         a.font.family == b.font.family && a.font.size == b.font.size && a.font.bold == b.font.bold &&
         a.font.italic == b.font.italic && a.font.underline == b.font.underline && a.align == b.align &&
         a.frame == b.frame && a.wrap == b.wrap && a.fill == b.fill && a.penWidth == b.penWidth &&
         a.color == b.color && a.file == b.file && a.stretch == b.stretch;
}

// The editor's value, or the object's own when the editor shows that value
// rounded to its decimals: finer positions are not moved by editing
// another property.
double edited(double current, const QDoubleSpinBox* box) {
  const double shown = std::clamp(std::round(current * std::pow(10.0, box->decimals())) / std::pow(10.0, box->decimals()),
                                  box->minimum(), box->maximum());
  return qFuzzyCompare(1 + shown, 1 + box->value()) ? current : box->value();
}

const Qt::Alignment kHAligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
const Qt::Alignment kVAligns[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
}  // namespace

TfrmReportDesigner::TfrmReportDesigner(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmReportDesigner>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  ui_->splitter->setStretchFactor(1, 1);
  ui_->canvas->setDocument(&doc_);
  buildToolBar();

  connect(&doc_, &rpt::DesignDocument::changed, this, [this] {
    showProperties();
    updateTitle();
  });
  connect(ui_->canvas, &rpt::DesignCanvas::selectionChanged, this, &TfrmReportDesigner::showProperties);
  connect(ui_->canvas, &rpt::DesignCanvas::currentBandChanged, this, &TfrmReportDesigner::showProperties);
  connect(ui_->canvas, &rpt::DesignCanvas::refused, this, [this](const QString& why) { Dlg::info(why, this); });

  // Every editor applies its value when it is left or changed.
  auto apply = [this] {
    if (!showing_) applyProperties();
  };
  connect(ui_->edtName, &QLineEdit::editingFinished, this, apply);
  connect(ui_->btnApplyText, &QPushButton::clicked, this, apply);
  ui_->edtText->installEventFilter(this);
  connect(ui_->cmbFontName, &QComboBox::activated, this, apply);
  connect(ui_->cmbFontName->lineEdit(), &QLineEdit::editingFinished, this, apply);
  connect(ui_->cmbFormat, &QComboBox::activated, this, apply);
  connect(ui_->cmbFormat->lineEdit(), &QLineEdit::editingFinished, this, apply);
  connect(ui_->edtPicture, &QLineEdit::editingFinished, this, apply);
  for (QDoubleSpinBox* s : {ui_->spnFontSize, ui_->spnLineWidth, ui_->spnLeft, ui_->spnTop, ui_->spnWidth, ui_->spnHeight})
    connect(s, &QDoubleSpinBox::valueChanged, this, apply);
  for (QCheckBox* c : {ui_->chkBold, ui_->chkItalic, ui_->chkUnderline, ui_->chkWrap, ui_->chkFrameLeft,
                       ui_->chkFrameTop, ui_->chkFrameRight, ui_->chkFrameBottom, ui_->chkStretch})
    connect(c, &QCheckBox::toggled, this, apply);
  connect(ui_->cmbHAlign, &QComboBox::currentIndexChanged, this, apply);
  connect(ui_->cmbVAlign, &QComboBox::currentIndexChanged, this, apply);
  connect(ui_->btnPicture, &QToolButton::clicked, this, [this] {
    const QString imageDir = AppPaths::file(QStringLiteral("image"));
    QString f = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), imageDir,
                                             QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (f.isEmpty()) return;
    const QString rel = QDir(imageDir).relativeFilePath(f);
    ui_->edtPicture->setText(rel.startsWith(QLatin1String("..")) ? f : rel);
    applyProperties();
  });
  connect(ui_->spnBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
    if (showing_) return;
    QString why;
    if (!doc_.setBandHeight(ui_->canvas->currentBand(), h, &why) && !why.isEmpty()) Dlg::info(why, this);
  });

  // Fields and the special references.
  auto insertField = [this] {
    if (auto* it = ui_->lstFields->currentItem()) insertText(QLatin1Char('[') + it->text() + QLatin1Char(']'));
  };
  connect(ui_->lstFields, &QListWidget::itemDoubleClicked, this, insertField);
  connect(ui_->btnInsertField, &QPushButton::clicked, this, insertField);
  connect(ui_->btnInsertPage, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("[PAGE#]")); });
  connect(ui_->btnInsertTotalPages, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("[TOTALPAGES]")); });
  connect(ui_->btnInsertDate, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("[DATE]")); });
  showProperties();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

rpt::DesignCanvas* TfrmReportDesigner::canvas() const { return ui_->canvas; }

void TfrmReportDesigner::buildToolBar() {
  toolBar_ = new QToolBar(ui_->wgtToolBar);
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* lay = new QVBoxLayout(ui_->wgtToolBar);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(toolBar_);
  auto act = [this](const char* name, const QString& text, auto slot, QKeySequence key = {}) {
    QAction* a = toolBar_->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  act("actSave", QStringLiteral("保存"), [this] { save(); }, QKeySequence::Save);
  act("actSaveAs", QStringLiteral("另存为"), [this] { saveAs(QString()); });
  act("actPageSetup", QStringLiteral("页面设置"), [this] { pageSetup(); });
  toolBar_->addSeparator();
  act("actUndo", QStringLiteral("撤销"), [this] { undo(); }, QKeySequence::Undo);
  act("actCopy", QStringLiteral("复制"), [this] { copy(); }, QKeySequence::Copy);
  act("actPaste", QStringLiteral("粘贴"), [this] { paste(); }, QKeySequence::Paste);
  act("actDelete", QStringLiteral("删除"), [this] { deleteSelection(); }, QKeySequence::Delete);
  toolBar_->addSeparator();
  act("actAddMemo", QStringLiteral("文本"), [this] { addMemo(); });
  act("actAddLine", QStringLiteral("直线"), [this] { addLine(); });
  act("actAddRect", QStringLiteral("矩形"), [this] { addRect(); });
  act("actAddPicture", QStringLiteral("图片"), [this] { addPicture(); });
  toolBar_->addSeparator();
  addBandButton_ = new QToolButton(toolBar_);
  addBandButton_->setObjectName(QStringLiteral("btnAddBand"));
  addBandButton_->setText(QStringLiteral("添加带"));
  addBandButton_->setPopupMode(QToolButton::InstantPopup);
  addBandButton_->setMenu(new QMenu(addBandButton_));
  connect(addBandButton_->menu(), &QMenu::aboutToShow, this, &TfrmReportDesigner::addBandMenu);
  toolBar_->addWidget(addBandButton_);
  act("actRemoveBand", QStringLiteral("删除带"), [this] { removeBand(); });
  toolBar_->addSeparator();
  QAction* snap = act("actSnap", QStringLiteral("对齐网格"), [this](bool on) { ui_->canvas->setSnap(on); });
  snap->setCheckable(true);
  snap->setChecked(ui_->canvas->snap());
  zoom_ = new QComboBox(toolBar_);
  zoom_->setObjectName(QStringLiteral("cmbZoom"));
  for (int percent : {50, 75, 100, 125, 150, 200}) zoom_->addItem(QStringLiteral("%1%").arg(percent), percent);
  zoom_->setCurrentIndex(2);
  connect(zoom_, &QComboBox::currentIndexChanged, this,
          [this] { ui_->canvas->setZoom(zoom_->currentData().toInt()); });
  toolBar_->addWidget(zoom_);
  act("actPreview", QStringLiteral("预览"), [this] { preview(); });
  toolBar_->addSeparator();
  act("actExit", QStringLiteral("退出"), [this] { reject(); });
}

void TfrmReportDesigner::addBandMenu() {
  QMenu* menu = addBandButton_->menu();
  menu->clear();
  for (int i = 0; i < rpt::kBandKindCount; ++i) {
    const auto kind = static_cast<BandKind>(i);
    QAction* a = menu->addAction(bandTitle(kind), this, [this, kind] { addBand(kind); });
    a->setEnabled(!doc_.tpl().bands[i].present);
  }
}

bool TfrmReportDesigner::openTemplate(const QString& path, const QStringList& fields) {
  fields_ = fields;
  ui_->lstFields->clear();
  ui_->lstFields->addItems(fields);
  QString error;
  switch (doc_.load(path, fields, &error)) {
    case rpt::DesignDocument::LoadResult::Failed:
      Dlg::info(QStringLiteral("%1\n请改正模板文件后再打开设计器。").arg(error), parentWidget());
      return false;
    case rpt::DesignDocument::LoadResult::NewReport:
      Dlg::info(QStringLiteral("找不到报表模板文件：%1\n已新建一个报表，保存时将创建该文件。")
                    .arg(QDir::toNativeSeparators(doc_.filePath())),
                parentWidget());
      break;
    case rpt::DesignDocument::LoadResult::Loaded:
      break;
  }
  updateTitle();
  return true;
}

void TfrmReportDesigner::updateTitle() {
  setWindowTitle(QStringLiteral("报表设计 - %1%2")
                     .arg(QFileInfo(doc_.filePath()).fileName(), doc_.isModified() ? QStringLiteral(" *") : QString()));
  ui_->lblStatus->setText(QDir::toNativeSeparators(doc_.filePath()));
  if (QAction* a = findChild<QAction*>(QStringLiteral("actUndo"))) a->setEnabled(doc_.canUndo());
}

bool TfrmReportDesigner::save() {
  QString error;
  if (!doc_.save(doc_.filePath(), &error)) {
    Dlg::info(error, this);
    return false;
  }
  saved_ = true;
  return true;
}

bool TfrmReportDesigner::saveAs(const QString& path) {
  QString target = path;
  if (target.isEmpty())
    target = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), doc_.filePath(),
                                          QStringLiteral("报表模板 (*.rmf)"));
  if (target.isEmpty()) return false;
  QString error;
  if (!doc_.save(target, &error)) {
    Dlg::info(error, this);
    return false;
  }
  saved_ = true;
  return true;
}

void TfrmReportDesigner::pageSetup() {
  TfrmPageSetup dlg(doc_.tpl().page, doc_.tpl().defaultFont, this);
  if (Modal::exec(&dlg) != QDialog::Accepted) return;
  QString why;
  if (!doc_.setPage(dlg.page(), dlg.defaultFont(), &why)) Dlg::info(why, this);
}

void TfrmReportDesigner::undo() { doc_.undo(); }

void TfrmReportDesigner::copy() {
  clipboard_.clear();
  for (int i : ui_->canvas->selection()) clipboard_ << doc_.tpl().objects[i];
}

void TfrmReportDesigner::paste() {
  if (clipboard_.isEmpty()) return;
  // Into the current band when it is another one than the copies came from
  // (a spot of it was clicked): there at the same places. Else beside the
  // originals, 2 mm off.
  const int target = static_cast<int>(ui_->canvas->currentBand());
  bool moveOver = doc_.tpl().bands[target].present;
  for (const ReportObject& o : clipboard_) {
    QString why;
    moveOver = moveOver && o.band != target &&
               (o.kind != ReportObject::Memo || rpt::DesignDocument::checkMemoText(o.text, static_cast<BandKind>(target), &why));
  }
  QList<ReportObject> copies = clipboard_;
  if (moveOver)
    for (ReportObject& o : copies) o.band = target;
  ui_->canvas->setSelection(doc_.pasteObjects(copies, moveOver ? QPointF() : QPointF(2, 2)));
}

void TfrmReportDesigner::deleteSelection() {
  const QList<int> sel = ui_->canvas->selection();
  if (sel.isEmpty()) return;
  ui_->canvas->setSelection({});
  doc_.removeObjects(sel);
}

ReportObject TfrmReportDesigner::newObject(ReportObject::Kind kind, QRectF rect) const {
  ReportObject o;
  o.kind = kind;
  o.band = static_cast<int>(ui_->canvas->currentBand());
  const double bandHeight = doc_.tpl().bands[o.band].height;
  if (kind != ReportObject::Line) rect.setHeight(std::min(rect.height(), bandHeight));
  o.rect = rect;
  o.font = doc_.tpl().defaultFont;
  return o;
}

int TfrmReportDesigner::addObject(ReportObject o) {
  const int i = doc_.addObject(o);
  ui_->canvas->setSelection({i});
  return i;
}

int TfrmReportDesigner::addMemo(const QString& text) {
  ReportObject o = newObject(ReportObject::Memo, QRectF(0, 0, 30, 6));
  o.text = text;
  QString why;
  if (!rpt::DesignDocument::checkMemoText(text, static_cast<BandKind>(o.band), &why)) {
    Dlg::info(why, this);
    return -1;
  }
  return addObject(o);
}

int TfrmReportDesigner::addLine() {
  ReportObject o = newObject(ReportObject::Line, QRectF(QPointF(0, 1), QPointF(40, 1)));
  return addObject(o);
}

int TfrmReportDesigner::addRect() { return addObject(newObject(ReportObject::Rect, QRectF(0, 0, 30, 10))); }

int TfrmReportDesigner::addPicture(const QString& file) {
  QString f = file;
  if (f.isEmpty()) {
    const QString imageDir = AppPaths::file(QStringLiteral("image"));
    f = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), imageDir,
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (f.isEmpty()) return -1;
    const QString rel = QDir(imageDir).relativeFilePath(f);
    if (!rel.startsWith(QLatin1String(".."))) f = rel;
  }
  QString why;
  if (!rpt::DesignDocument::checkPlainValue(QStringLiteral("图片文件名"), f, &why)) {
    Dlg::info(why, this);
    return -1;
  }
  ReportObject o = newObject(ReportObject::Picture, QRectF(0, 0, 30, 20));
  o.file = f.trimmed();
  return addObject(o);
}

void TfrmReportDesigner::addBand(BandKind kind) {
  if (doc_.addBand(kind, kind == BandKind::Data ? 6 : 10)) ui_->canvas->setCurrentBand(kind);
}

void TfrmReportDesigner::removeBand() {
  const BandKind kind = ui_->canvas->currentBand();
  const rpt::Band& band = doc_.tpl().band(kind);
  if (!band.present) return;
  if (!band.objects.isEmpty() &&
      !Dlg::confirm(QStringLiteral("删除带“%1”及其中的 %2 个对象？").arg(bandTitle(kind)).arg(band.objects.size()), this))
    return;
  QString why;
  ui_->canvas->setSelection({});
  if (!doc_.removeBand(kind, &why) && !why.isEmpty()) Dlg::info(why, this);
}

void TfrmReportDesigner::preview() {
  QString why;
  if (!doc_.check(&why)) {
    Dlg::info(why, this);
    return;
  }
  // The layout as it stands, through the print preview: one row that shows
  // each field's name where its value will be.
  QTemporaryDir dir;
  const QString path = dir.filePath(QFileInfo(doc_.filePath()).fileName());
  QFile f(path);
  if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(doc_.text()) < 0) {
    Dlg::info(QStringLiteral("无法预览：%1").arg(f.errorString()), this);
    return;
  }
  f.close();
  TFrmPrint frm(this);
  if (!frm.loadTemplate(path)) return;
  if (frm.hasMemo(QStringLiteral("memCompanyName"))) frm.setMemoText(QStringLiteral("memCompanyName"), QStringLiteral("（使用单位名称）"));
  if (!fields_.isEmpty()) {
    QVariantList row;
    for (const QString& name : fields_) row << QVariant(QLatin1Char('[') + name + QLatin1Char(']'));
    frm.setData(rpt::DataSource(fields_, {row}));
  }
  if (frm.prepare()) Modal::exec(&frm);
}

void TfrmReportDesigner::insertText(const QString& text) {
  const QList<int> sel = ui_->canvas->selection();
  if (sel.size() == 1 && doc_.tpl().objects[sel.first()].kind == ReportObject::Memo) {
    ui_->edtText->insertPlainText(text);
    applyProperties();
    return;
  }
  addMemo(text);
}

void TfrmReportDesigner::showProperties() {
  showing_ = true;
  const QList<int> sel = ui_->canvas->selection();
  const bool one = sel.size() == 1;
  const ReportObject o = sel.isEmpty() ? ReportObject() : doc_.tpl().objects[sel.first()];
  bool memo = !sel.isEmpty(), anyPicture = false;  // all memos; any picture among them
  for (int i : sel) {
    memo = memo && doc_.tpl().objects[i].kind == ReportObject::Memo;
    anyPicture = anyPicture || doc_.tpl().objects[i].kind == ReportObject::Picture;
  }
  const bool pic = one && o.kind == ReportObject::Picture;
  static const char* const kinds[] = {"文本", "直线", "矩形", "图片"};
  ui_->lblKindValue->setText(!one ? (sel.isEmpty() ? QStringLiteral("（未选择）")
                                                   : QStringLiteral("已选择 %1 个对象").arg(sel.size()))
                                  : QString::fromUtf8(kinds[o.kind]));
  // Several objects share their style (the first one's shows); name, text,
  // place and picture belong to one object.
  ui_->grpProperties->setEnabled(!sel.isEmpty());
  ui_->edtName->setText(o.name);
  ui_->edtName->setEnabled(one);
  ui_->wgtText->setEnabled(one && memo);
  for (QWidget* w : {ui_->wgtFont, ui_->wgtStyle, ui_->wgtAlign, static_cast<QWidget*>(ui_->chkWrap), ui_->wgtFrame,
                     static_cast<QWidget*>(ui_->cmbFormat)})
    w->setEnabled(memo);
  ui_->wgtPicture->setEnabled(pic);
  ui_->chkStretch->setEnabled(pic);
  ui_->spnLineWidth->setEnabled(!sel.isEmpty() && !anyPicture);
  for (QWidget* w : {ui_->spnLeft, ui_->spnTop, ui_->spnWidth, ui_->spnHeight}) w->setEnabled(one);
  if (ui_->edtText->toPlainText() != (one ? o.text : QString())) {
    ui_->edtText->setPlainText(one ? o.text : QString());
    ui_->edtText->moveCursor(QTextCursor::End);  // fields go to the end unless the cursor is put elsewhere
  }
  ui_->cmbFontName->setCurrentText(o.font.family);
  ui_->spnFontSize->setValue(o.font.size);
  ui_->chkBold->setChecked(o.font.bold);
  ui_->chkItalic->setChecked(o.font.italic);
  ui_->chkUnderline->setChecked(o.font.underline);
  for (int i = 0; i < 4; ++i)
    if (o.align & kHAligns[i]) ui_->cmbHAlign->setCurrentIndex(i);
  if (!(o.align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify))) ui_->cmbHAlign->setCurrentIndex(0);
  for (int i = 0; i < 3; ++i)
    if (o.align & kVAligns[i]) ui_->cmbVAlign->setCurrentIndex(i);
  ui_->chkWrap->setChecked(o.wrap);
  ui_->chkFrameLeft->setChecked(o.frame & rpt::FrameLeft);
  ui_->chkFrameTop->setChecked(o.frame & rpt::FrameTop);
  ui_->chkFrameRight->setChecked(o.frame & rpt::FrameRight);
  ui_->chkFrameBottom->setChecked(o.frame & rpt::FrameBottom);
  ui_->spnLineWidth->setValue(o.penWidth);
  ui_->cmbFormat->setCurrentText(o.format);
  ui_->edtPicture->setText(o.file);
  ui_->chkStretch->setChecked(o.stretch);
  ui_->spnLeft->setValue(o.rect.x());
  ui_->spnTop->setValue(o.rect.y());
  ui_->spnWidth->setValue(o.rect.width());
  ui_->spnHeight->setValue(o.rect.height());

  const BandKind band = ui_->canvas->currentBand();
  const bool present = doc_.tpl().band(band).present;
  ui_->grpBand->setEnabled(present);
  ui_->lblBandName->setText(present ? bandTitle(band) : QStringLiteral("（无）"));
  ui_->spnBandHeight->setValue(doc_.tpl().band(band).height);
  showing_ = false;
}

ReportObject TfrmReportDesigner::fromEditors(const ReportObject& cur) const {
  ReportObject o = cur;
  o.name = ui_->edtName->text().trimmed();
  o.rect = QRectF(edited(cur.rect.x(), ui_->spnLeft), edited(cur.rect.y(), ui_->spnTop),
                  edited(cur.rect.width(), ui_->spnWidth), edited(cur.rect.height(), ui_->spnHeight));
  if (o.kind != ReportObject::Picture) o.penWidth = edited(cur.penWidth, ui_->spnLineWidth);
  if (o.kind == ReportObject::Memo) {
    o.text = ui_->edtText->toPlainText();
    o.font.family = ui_->cmbFontName->currentText().trimmed();
    o.font.size = edited(cur.font.size, ui_->spnFontSize);
    o.font.bold = ui_->chkBold->isChecked();
    o.font.italic = ui_->chkItalic->isChecked();
    o.font.underline = ui_->chkUnderline->isChecked();
    o.align = kHAligns[std::max(0, ui_->cmbHAlign->currentIndex())] | kVAligns[std::max(0, ui_->cmbVAlign->currentIndex())];
    o.wrap = ui_->chkWrap->isChecked();
    o.frame = (ui_->chkFrameLeft->isChecked() ? rpt::FrameLeft : 0) | (ui_->chkFrameTop->isChecked() ? rpt::FrameTop : 0) |
              (ui_->chkFrameRight->isChecked() ? rpt::FrameRight : 0) |
              (ui_->chkFrameBottom->isChecked() ? rpt::FrameBottom : 0);
    o.format = ui_->cmbFormat->currentText().trimmed();
  }
  if (o.kind == ReportObject::Picture) {
    o.file = ui_->edtPicture->text().trimmed();
    o.stretch = ui_->chkStretch->isChecked();
  }
  rpt::DesignDocument::tidy(&o);
  return o;
}

void TfrmReportDesigner::applyProperties() {
  const QList<int> sel = ui_->canvas->selection();
  if (sel.isEmpty()) return;
  const ReportObject& first = doc_.tpl().objects[sel.first()];
  const ReportObject wanted = fromEditors(first);
  if (sameObject(wanted, first)) return;
  QList<ReportObject> objects;
  if (sel.size() == 1) {
    objects << wanted;
  } else {
    // Several objects: what was changed against the first one (whose values
    // the editors show) goes to all of them; the rest stays their own.
    for (int i : sel) {
      ReportObject o = doc_.tpl().objects[i];
      if (o.kind != ReportObject::Picture && wanted.penWidth != first.penWidth) o.penWidth = wanted.penWidth;
      if (o.kind == ReportObject::Memo) {
        if (wanted.font.family != first.font.family) o.font.family = wanted.font.family;
        if (wanted.font.size != first.font.size) o.font.size = wanted.font.size;
        if (wanted.font.bold != first.font.bold) o.font.bold = wanted.font.bold;
        if (wanted.font.italic != first.font.italic) o.font.italic = wanted.font.italic;
        if (wanted.font.underline != first.font.underline) o.font.underline = wanted.font.underline;
        const Qt::Alignment h = wanted.align & Qt::AlignHorizontal_Mask, v = wanted.align & Qt::AlignVertical_Mask;
        if (h != (first.align & Qt::AlignHorizontal_Mask)) o.align = h | (o.align & Qt::AlignVertical_Mask);
        if (v != (first.align & Qt::AlignVertical_Mask)) o.align = v | (o.align & Qt::AlignHorizontal_Mask);
        if (wanted.wrap != first.wrap) o.wrap = wanted.wrap;
        const int sides = wanted.frame ^ first.frame;  // the sides switched
        o.frame = (o.frame & ~sides) | (wanted.frame & sides);
        if (wanted.format != first.format) o.format = wanted.format;
      }
      objects << o;
    }
    bool any = false;
    for (qsizetype k = 0; k < sel.size(); ++k) any = any || !sameObject(objects[k], doc_.tpl().objects[sel[k]]);
    if (!any) return;
  }
  QString why;
  // On a refusal the editors keep what was typed, so that it can be mended.
  if (!doc_.setObjects(sel, objects, &why)) Dlg::info(why, this);
}

bool TfrmReportDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->edtText && event->type() == QEvent::FocusOut && !showing_) applyProperties();
  return QDialog::eventFilter(watched, event);
}

bool TfrmReportDesigner::maybeSave() {
  if (!doc_.isModified()) return true;
  switch (Dlg::yesNoCancel(QStringLiteral("报表模板“%1”已修改，是否保存？").arg(QFileInfo(doc_.filePath()).fileName()), this)) {
    case Dlg::Answer::Yes: return save();
    case Dlg::Answer::No: return true;
    default: return false;
  }
}

void TfrmReportDesigner::reject() {
  if (maybeSave()) QDialog::reject();
}
