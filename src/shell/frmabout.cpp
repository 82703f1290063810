/*
 * Shows the about dialog: a painted emblem, the session's version string and a label that acts as
 * a link to downloadUrl. The constructor builds the form, gives the label its resting style and
 * makes the dialog the label's event filter. eventFilter then sends enter, leave and left-button
 * release on that label to the hover styling and to opening the page through QDesktopServices. A
 * Commands::Registration at namespace scope pairs the name TfrmAbout with a factory that builds
 * the dialog from an owner widget and a session.
 */
#include "shell/frmabout.h"

#include "core/session.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "widgets/commands.h"
#include "core/dm.h"
#include "ui_frmabout.h"

namespace {
Commands::Registration registration(QStringLiteral("TfrmAbout"), [](QWidget* owner, Session& session) { return new TfrmAbout(session, owner); });

// The program's emblem: a blue disc with a stylised bird's wing.
QPixmap emblem(int size) {
  // All coordinates are fractions of size, so the drawing scales; at 96 the disc is inset 2 px to
  // 92 by 92 and the gradient centre sits at (33.6, 28.8), lighter towards the top left.
  QPixmap pm(size, size);
  // Without the transparent fill the corners outside the disc would hold undefined pixels.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(size * 0.35, size * 0.3, size * 0.8);
  g.setColorAt(0, QColor(0x8f, 0xb8, 0xe8));
  g.setColorAt(1, QColor(0x1a, 0x44, 0x70));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
  QPainterPath wing;
  wing.moveTo(size * 0.18, size * 0.62);
  wing.cubicTo(size * 0.35, size * 0.30, size * 0.62, size * 0.22, size * 0.84, size * 0.30);
  wing.cubicTo(size * 0.62, size * 0.40, size * 0.50, size * 0.55, size * 0.42, size * 0.78);
  // Two cubic curves make the wing's outline; closing the subpath joins the second curve's end
  // back to the start.
  wing.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(wing);
  return pm;
}

// font() and palette() hand back copies, so each is changed and set back; QLabel draws its text in
// WindowText.
void styleLink(QWidget* link, bool hover) {
  QFont f = link->font();
  f.setUnderline(hover);
  f.setItalic(hover);
  link->setFont(f);
  QPalette pal = link->palette();
  pal.setColor(QPalette::WindowText, hover ? QColor(Qt::red) : QColor(0x00, 0x00, 0x80));  // navy
  link->setPalette(pal);
}
}  // namespace

TfrmAbout::TfrmAbout(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmAbout>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  ui->Image1->setPixmap(emblem(96));
  ui->lblVersion->setText(QStringLiteral("版本：") + session_.VersionStr);
  ui->lblLink->setToolTip(downloadUrl().toString());
  // The label's hover and click are handled in eventFilter, not through signals.
  ui->lblLink->installEventFilter(this);
  styleLink(ui->lblLink, false);
  connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);
  // Fixed single border, centred over the window that opened it.
  adjustSize();
  // The layout's size with a floor of 420 by 230: a hint of 380 by 250 gives 420 by 250.
  setFixedSize(sizeHint().expandedTo(QSize(420, 230)));
  // window() centres the box over the whole top-level window even when the parent is a child
  // widget.
  if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
}

TfrmAbout::~TfrmAbout() = default;

QUrl TfrmAbout::downloadUrl() { return QUrl(QStringLiteral("https://www.example.com/lanque/carrow/download.html")); }

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->lblLink) {
    switch (event->type()) {
      case QEvent::Enter:
        lblLinkMouseEnter();
        break;
      case QEvent::Leave:
        lblLinkMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        // The cast holds because a MouseButtonRelease event is a QMouseEvent; other buttons do
        // nothing.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) lblLinkClick();
        break;
      default:
        break;
    }
  }
  // No event is consumed, so the label still gets all of its own.
  return QDialog::eventFilter(watched, event);
}

void TfrmAbout::lblLinkMouseEnter() { styleLink(ui->lblLink, true); }
void TfrmAbout::lblLinkMouseLeave() { styleLink(ui->lblLink, false); }
void TfrmAbout::lblLinkClick() { QDesktopServices::openUrl(downloadUrl()); }
void TfrmAbout::btnOKClick() { accept(); }
