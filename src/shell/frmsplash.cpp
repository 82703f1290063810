/*
 * Frameless splash window that shows the program version. CheckConnect leaves the database
 * connection to Startup::connect, where an empty answer means success. runProgress centres and
 * shows the window, runs the optional work, then appends '>' marks until the fixed time from
 * splashTimings has passed and waits a final pause.
 */
#include "shell/frmsplash.h"

#include "core/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QScreen>
#include <QThread>

#include "widgets/dialogs.h"
#include "core/dm.h"
#include "shell/startup.h"
#include "ui_frmsplash.h"

TfrmSplash::TfrmSplash(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), ui(std::make_unique<Ui::TfrmSplash>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setFixedSize(505, 276);
  ui->BerSion->setText(QStringLiteral("版本：") + session_.VersionStr);
}

TfrmSplash::~TfrmSplash() = default;

bool TfrmSplash::CheckConnect() {
  const QString message = Startup::connect(session_);
  // Startup::connect answers an empty string on success, or the message to show.
  if (message.isEmpty()) return true;
  Dlg::info(message);
  return false;
}

void TfrmSplash::setPicture(const QString& file) {
  QImageReader reader(file);
  const QImage img = reader.read();
  // An unreadable or missing file leaves the designed picture and the title in place; the title is
  // hidden only when a picture was loaded.
  if (img.isNull()) return;
  ui->Image1->setPixmap(QPixmap::fromImage(img));
  ui->lblTitle->hide();
}

QString TfrmSplash::progressText() const { return ui->lblplan->text(); }

bool TfrmSplash::runProgress(const std::function<bool()>& work) {
  const Startup::SplashTimings& t = Startup::splashTimings();
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  show();
  // Let the window system map the window; user input is not processed.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
  ui->lblplan->setText(QStringLiteral("数据加载中 >"));
  QElapsedTimer timer;
  // The timer starts before the work, so time spent in the work counts against totalMs.
  timer.start();
  if (work) {
    repaint();
    if (!work()) return false;
  }
  int marks = 0;
  // Each step sleeps stepMs and adds one mark until maxMarks: with maxMarks 3 the label ends at
  // "数据加载中 >>>>" however long the loop runs.
  while (timer.elapsed() <= t.totalMs) {
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(t.stepMs));
    if (marks < t.maxMarks) {
      ui->lblplan->setText(ui->lblplan->text() + QLatin1Char('>'));
      ++marks;
    }
  }
  repaint();
  QThread::msleep(static_cast<unsigned long>(t.afterMs));
  return true;
}
