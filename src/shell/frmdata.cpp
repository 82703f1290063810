/*
 * Uploads a driver or vehicle spreadsheet through Import::upload, which returns its outcome when
 * it has run, inside the click. spb2Click clears the log, progress bar and paint timer, then
 * passes a Sink of three callbacks: log lines go to RM with a throttled forced repaint, status
 * text to LPG, and progress sets PG's maximum and value. The file chooser is one replaceable
 * static function for every instance. The help label behaves as a link that opens a document with
 * the desktop's program.
 */
#include "shell/frmdata.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>

#include "core/session.h"
#include "platform/apppaths.h"
#include "platform/launcher.h"
#include "reports/import/importer.h"
#include "ui_frmdata.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

namespace {
Commands::Registration reg(QStringLiteral("TFrmData"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TFrmData(s, o); });

TFrmData::FileChooser& chooser() {
  // A function-local static: one chooser for every form, empty until setFileChooser is called.
  static TFrmData::FileChooser c;
  return c;
}
constexpr int kResultNo = 7;
}  // namespace

void TFrmData::setFileChooser(FileChooser c) { chooser() = std::move(c); }

TFrmData::TFrmData(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TFrmData>()) {
  ui->setupUi(this);
  ui->lhelp->setCursor(Qt::PointingHandCursor);
  ui->lhelp->installEventFilter(this);
  setHelpHover(false);
  ui->PG->setMinimum(0);
  connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmData::SpeedButton1Click);
  connect(ui->spb2, &QPushButton::clicked, this, &TFrmData::spb2Click);
}

TFrmData::~TFrmData() = default;

// Closing or Escape ends exec() with kResultNo (7) instead of QDialog::Rejected (0).
void TFrmData::reject() { done(kResultNo); }

void TFrmData::SpeedButton1Click() {
  // A non-empty chooser replaces the file dialog entirely.
  const QString path = chooser() ? chooser()(this)
                                 : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                QStringLiteral("Excel(*.xls *.xlsx)"));
  // A cancelled choice keeps the previous path.
  if (!path.isEmpty()) ui->file_name->setText(QDir::toNativeSeparators(path));
}

void TFrmData::repaintNow(bool force) {
  // The log, status and progress are repainted as the rows go by, at most
  // every 50 ms, so that a long sheet is not slowed by painting.
  if (!force && lastPaint_.isValid() && lastPaint_.elapsed() < 50) return;
  lastPaint_.restart();
  // repaint() paints at once, which update() would not while the import holds the event loop.
  if (isVisible()) repaint();
}

void TFrmData::spb2Click() {
  const QString file = ui->file_name->text().trimmed();
  const QString sheet = ui->sheet->text().trimmed();
  ui->RM->clear();
  ui->PG->setValue(0);
  // Invalidated so the first log line of this upload paints.
  lastPaint_.invalidate();
  Import::Sink sink;
  sink.log = [this](const QString& t) {
    ui->RM->appendPlainText(t);
    repaintNow(false);
  };
  // The status text has no repaint of its own; it shows at the next log repaint or the final one.
  sink.status = [this](const QString& t) { ui->LPG->setText(t); };
  sink.progress = [this](int pos, int max) {
    ui->PG->setMaximum(max);
    ui->PG->setValue(pos);
  };
  const Import::Kind kind = ui->RDriver->isChecked() ? Import::Kind::Driver : Import::Kind::Car;
  const Import::Outcome o = Import::upload(session_.db(), file, sheet, kind, sink);
  // Only a successful upload fills the bar; any other outcome leaves it where the import stopped.
  if (o == Import::Outcome::Ok) ui->PG->setValue(ui->PG->maximum());
  // Forced so the last lines appear even within 50 ms of the previous paint.
  repaintNow(true);
  Dlg::info(Import::outcomeText(o), this);
}

void TFrmData::lhelpClick() {
  const QString path = AppPaths::file(QStringLiteral("帮助说明.doc"));
  if (!QFileInfo::exists(path)) {
    Dlg::info(QStringLiteral("系统没有检索到帮助文档！"), this);
    return;
  }
  // The desktop's default program for the document.
  if (!Launcher::openDocument(path)) Dlg::info(QStringLiteral("系统没有可以打开帮助文档的程序！"), this);
}

void TFrmData::setHelpHover(bool over) {
  ui->lhelp->setStyleSheet(over ? QStringLiteral("color: navy; text-decoration: underline; font-style: italic;")
                                : QStringLiteral("color: #006699; text-decoration: none; font-style: normal;"));
}

bool TFrmData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->lhelp) {
    if (event->type() == QEvent::Enter) setHelpHover(true);
    else if (event->type() == QEvent::Leave) setHelpHover(false);
    else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      lhelpClick();
      // A left click is consumed; enter and leave still reach the label.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
