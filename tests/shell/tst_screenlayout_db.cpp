// What the forms show, on both engines: message boxes as wide as their text
// up to a limit and never cutting it; a caption on every form, the login
// window's in both programs; the red "*" of a required field beside the
// label it marks; the date boxes' calendar opened by F4 and Alt+Down; a
// report's date box one Tab stop.
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/session.h"
#include "fixtures.h"
#include "operations/frmclsc.h"
#include "operations/frmwxqc.h"
#include "platform/clock.h"
#include "platform/edition.h"
#include "reports/dateedits.h"
#include "shell/commandforms.h"
#include "shell/frmlogin.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"

namespace {

using TestWidgets::activate;

// Every form of the command table and every form registered by its class
// name, created (and prepared) for a test; fn gets each with its name.
void forEachForm(const std::function<void(QDialog*, const QString&)>& fn) {
  QStringList ids = CommandForms::builtIn().keys();
  ids.sort();
  for (const QString& id : ids) {
    const CommandForms::Entry& e = CommandForms::builtIn().value(id);
    std::unique_ptr<QDialog> f(e.create(nullptr, TestSession()));
    if (!f) continue;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    if (e.prepare) e.prepare(f.get());
    fn(f.get(), id);
    if (QTest::currentTestFailed()) return;
  }
  for (const QString& name : Commands::registeredForms()) {
    std::unique_ptr<QDialog> f(Commands::createForm(name, nullptr, TestSession()));
    if (!f) continue;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    fn(f.get(), name);
    if (QTest::currentTestFailed()) return;
  }
  for (QDialog* d : {static_cast<QDialog*>(new TfrmCLSC(TestSession())), static_cast<QDialog*>(new TfrmWXQC(TestSession()))}) {
    std::unique_ptr<QDialog> f(d);
    fn(f.get(), QString::fromLatin1(d->metaObject()->className()));
    if (QTest::currentTestFailed()) return;
  }
}

// Where a label's text ends, in window coordinates.
int textEnd(const QLabel* l) {
  const int x = l->mapTo(l->window(), QPoint(0, 0)).x();
  if (l->alignment() & Qt::AlignRight) return x + l->width() - l->contentsMargins().right();
  return x + l->contentsMargins().left() + l->fontMetrics().horizontalAdvance(l->text());
}

bool isStar(const QLabel* l) { return l->text() == QLatin1String("*"); }

}  // namespace

class TestScreenLayout : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::setScripted(true);
    // A form that opens another on showing gets it closed at once.
    Modal::setHook([](QDialog*) { return int(QDialog::Rejected); });
    QVERIFY(Fixture::addCar(QStringLiteral("京A10001")) > 0);
  }
  void cleanup() {
    Modal::setHook({});
    Dlg::setScripted(true);
    Clock::set(QDateTime());
    Edition::set(Edition::Kind::Hub);
    m_db.tearDown();
  }

  // --- message boxes --------------------------------------------------------------

  // The longest texts the programs show: the box grows to its text, wraps it
  // beyond a limit (a path breaks at its separators), and the label's text
  // fits the room it has; the box stays on the screen and keeps the room
  // its caption needs.
  void messageBoxShowsItsWholeText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete question") << "confirm" << "请确认是否删除当前部门信息";
    QTest::newRow("delete question, long name")
        << "confirm" << "请确认是否删除当前往来单位信息：北京市朝阳区东三环中路汽车维修服务有限责任公司第二分公司";
    QTest::newRow("status refusal") << "info" << "对不起，车牌号：京A10001 当前处于出车状态,不存进行登记操作!";
    QTest::newRow("return refusal")
        << "info"
        << "对不起，车牌号：京A10001 另有未收车的出车记录（出车时间：2024-03-15 08:00:00），不能删除收车信息!";
    QTest::newRow("exported file")
        << "info"
        << "已导出PDF文件：/home/clerk/文档/车辆管理/报表/2024年3月/车辆加油记录单_京A10001_2024-03-01至2024-03-31.pdf";
    QTest::newRow("short notice") << "info" << "操作成功!";
  }
  void messageBoxShowsItsWholeText() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    Dlg::setScripted(false);
    QString seen, fault;
    int width = 0, screen = 0;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen = label ? label->text() : QString();
        width = box->width();
        screen = box->screen()->availableGeometry().width();
        if (!label) {
          fault = QStringLiteral("no label");
        } else if (label->wordWrap()) {
          if (label->heightForWidth(label->width()) > label->height())
            fault = QStringLiteral("wrapped text %1 px high in %2 px").arg(label->heightForWidth(label->width())).arg(label->height());
        } else if (label->sizeHint().width() > label->width()) {
          fault = QStringLiteral("text %1 px wide in %2 px").arg(label->sizeHint().width()).arg(label->width());
        }
        if (fault.isEmpty() && box->width() < Dlg::captionRoom(*box))
          fault = QStringLiteral("box %1 px, caption needs %2").arg(box->width()).arg(Dlg::captionRoom(*box));
        box->done(QMessageBox::Yes);
      }
    });
    if (kind == QLatin1String("confirm"))
      Dlg::confirm(text);
    else
      Dlg::info(text);
    QCOMPARE(seen, text);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(width <= screen, qPrintable(QStringLiteral("box %1 px on a screen of %2").arg(width).arg(screen)));
  }

  // --- captions -------------------------------------------------------------------

  // Every form has a caption of its own (an empty one shows the program's name).
  void everyFormHasACaption() {
    forEachForm([](QDialog* f, const QString& name) {
      QVERIFY2(!f->windowTitle().trimmed().isEmpty(), qPrintable(name));
    });
  }

  void loginCaption_data() {
    QTest::addColumn<bool>("desk");
    QTest::newRow("carrowhub") << false;
    QTest::newRow("carrowdesk") << true;
  }
  void loginCaption() {
    QFETCH(bool, desk);
    Edition::set(desk ? Edition::Kind::Desk : Edition::Kind::Hub);
    TfrmLogin login(TestSession());
    QCOMPARE(login.windowTitle(), QStringLiteral("登录"));
  }

  // --- required marks -------------------------------------------------------------

  // A red "*" stands right after the text of the label it marks, in the same
  // row, nearer to it than to the label that follows (a mark at the end of
  // its row, after its box, is nobody else's).
  void requiredMarksBesideTheirLabels() {
    int stars = 0;
    forEachForm([&stars](QDialog* f, const QString& name) {
      f->resize(f->sizeHint().expandedTo(QSize(900, 600)));
      f->show();
      QVERIFY(QTest::qWaitForWindowExposed(f));
      const QList<QLabel*> labels = f->findChildren<QLabel*>();
      for (const QLabel* star : labels) {
        if (!isStar(star) || !star->isVisibleTo(f)) continue;
        ++stars;
        const QRect s(star->mapTo(f, QPoint(0, 0)), star->size());
        const QLabel* own = nullptr;
        int gap = INT_MAX, next = INT_MAX;
        for (const QLabel* l : labels) {
          if (l == star || isStar(l) || !l->isVisibleTo(f) || l->text().trimmed().isEmpty()) continue;
          const QRect r(l->mapTo(f, QPoint(0, 0)), l->size());
          if (r.bottom() < s.top() || r.top() > s.bottom()) continue;  // another row
          if (r.left() < s.left() && s.left() - textEnd(l) < gap) {
            gap = s.left() - textEnd(l);
            own = l;
          }
          if (r.left() >= s.right()) next = qMin(next, r.left() - s.right());
        }
        const QString what = name + QLatin1Char('/') + star->objectName();
        QVERIFY2(own, qPrintable(what + QStringLiteral(": no label before it")));
        // A mark at the end of its row (after its box, nothing beyond) is
        // nobody else's; one followed by a label stands right after its own.
        QVERIFY2(next == INT_MAX || (gap <= 12 && gap < next),
                 qPrintable(what + QStringLiteral(": %1 px after \"%2\", %3 px before the next label")
                                       .arg(gap)
                                       .arg(own->text())
                                       .arg(next == INT_MAX ? -1 : next)));
      }
      f->hide();
    });
    QVERIFY(stars > 0);
  }

  // --- date boxes -----------------------------------------------------------------

  // F4 and Alt+Down open a date box's calendar with the focus in it; the
  // arrows move the day, Enter writes it into the box, Esc closes the
  // calendar leaving the box as it was.
  void dateBoxCalendarByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
  }
  void dateBoxCalendarByKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* box = new TNullableDateEdit(&host);
    auto* after = new QLineEdit(&host);
    layout->addWidget(box);
    layout->addWidget(after);
    box->setDate(QDate(2024, 3, 15));
    QVERIFY(activate(&host));
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(box->calendar());
    QTRY_VERIFY(box->calendar()->isVisible());
    QCOMPARE(box->calendar()->selectedDate(), QDate(2024, 3, 15));
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->parentWidget() : nullptr,
                 static_cast<QWidget*>(box->calendar()));  // the calendar's day table
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!box->calendar());
    QCOMPARE(box->text(), QStringLiteral("2024-03-23"));
    // Esc leaves the date alone.
    QApplication::setActiveWindow(&host);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(box->calendar() && box->calendar()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!box->calendar());
    QCOMPARE(box->text(), QStringLiteral("2024-03-23"));
    // A read-only box opens nothing.
    box->setReadOnly(true);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!box->calendar());
  }

  // A report's date box is one Tab stop: Tab leaves it for the next box and
  // Shift+Tab comes back to it, each with one key press, on every report.
  void reportDateBoxIsOneTabStop() {
    int boxes = 0;
    forEachForm([&boxes](QDialog* f, const QString& name) {
      const QList<TDateFilterEdit*> dates = f->findChildren<TDateFilterEdit*>();
      if (dates.isEmpty()) return;
      QVERIFY(activate(f));
      for (TDateFilterEdit* d : dates) {
        if (!d->isVisibleTo(f) || !d->isEnabled()) continue;
        ++boxes;
        const QString what = name + QLatin1Char('/') + d->objectName();
        d->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY2(d->hasFocus() || d->isAncestorOf(QApplication::focusWidget()), qPrintable(what));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY2(next && next != d && !d->isAncestorOf(next), qPrintable(what + QStringLiteral(": Tab stayed")));
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* back = QApplication::focusWidget();
        QVERIFY2(back == d || d->isAncestorOf(back),
                 qPrintable(what + QStringLiteral(": Shift+Tab from %1 reached %2")
                                       .arg(next->objectName(), back ? back->objectName() : QStringLiteral("nothing"))));
      }
      f->hide();
    });
    QVERIFY(boxes > 0);
  }
};

QTEST_MAIN(TestScreenLayout)
#include "tst_screenlayout_db.moc"
