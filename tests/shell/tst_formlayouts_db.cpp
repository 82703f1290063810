// Every form the main window opens, shown at the size it opens with: no
// caption, label or button narrower or lower than its text, no control
// outside the window, and the window no smaller than its layout asks.
// CARROW_FORM_SHOTS=<folder> also saves a picture of each form there.
#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "core/session.h"
#include "shell/commandforms.h"
#include "shell/frmlogin.h"
#include "shell/frmroleauth.h"
#include "shell/frmuserauth.h"
#include "operations/frmgfglquick.h"
#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/frmfilter.h"
#include "widgets/frmgrefer.h"

namespace {

// A widget is shown to the user when it and all its parents up to the form
// are visible and, inside a tab widget, on the current page.
bool onScreen(const QWidget* w, const QWidget* form) {
  for (const QWidget* p = w; p && p != form; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return true;
}

QString describe(const QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  return QStringLiteral("%1 \"%2\" (%3x%4)")
      .arg(w->objectName(), text.left(30))
      .arg(w->width())
      .arg(w->height());
}

// The problems of one form as shown: each a line naming the widget.
QStringList layoutProblems(QWidget* form) {
  QStringList problems;
  const QSize min = form->layout() ? form->layout()->totalMinimumSize() : form->minimumSizeHint();
  if (form->width() < min.width() || form->height() < min.height())
    problems << QStringLiteral("window %1x%2 smaller than its layout's minimum %3x%4")
                    .arg(form->width())
                    .arg(form->height())
                    .arg(min.width())
                    .arg(min.height());
  const QRect inside = form->rect();
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!onScreen(w, form) || w->isWindow()) continue;
    // Children of scroll areas may lie beyond the visible part.
    bool scrolled = false;
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
      if (qobject_cast<QScrollArea*>(p) || qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
    if (scrolled) continue;
    const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
    if (!inside.contains(r)) problems << QStringLiteral("outside the window: ") + describe(w);

    // A record grid shows a few rows, not just its header and total row.
    if (auto* grid = qobject_cast<QTableView*>(w)) {
      if (grid->maximumHeight() < QWIDGETSIZE_MAX) continue;  // a one-row footer by design
      const int row = grid->verticalHeader()->defaultSectionSize();
      const int need = grid->horizontalHeader()->height() + 4 * row;
      if (grid->height() < need)
        problems << QStringLiteral("grid %1 is %2 high, too low for four rows (%3)")
                        .arg(grid->objectName())
                        .arg(grid->height())
                        .arg(need);
      continue;
    }
    const bool texted = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
    if (!texted) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
      if (l->hasScaledContents()) continue;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      if (b->text().trimmed().isEmpty()) continue;
    // The text itself must fit: a label's whole text, a button's text
    // beside its check mark or inside its frame (its margins may shrink).
    QString text;
    int room = w->width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      room -= 2 * l->frameWidth() + 2 * l->margin();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      QStyleOptionButton opt;
      opt.initFrom(b);
      const int indicator = (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                                ? w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w) +
                                      w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, w)
                                : 4;
      room -= indicator;
    }
    if (Qt::mightBeRichText(text)) continue;
    const QFontMetrics fm = w->fontMetrics();
    int wide = 0;
    const QStringList lines = text.remove(QLatin1Char('&')).split(QLatin1Char('\n'));
    for (const QString& line : lines) wide = qMax(wide, fm.horizontalAdvance(line));
    if (wide > room || fm.height() * lines.size() > w->height())
      problems << QStringLiteral("text cut off: %1 needs %2x%3").arg(describe(w)).arg(wide).arg(fm.height());
  }
  return problems;
}

void shoot(QWidget* form, const QString& name) {
  const QString dir = qEnvironmentVariable("CARROW_FORM_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  form->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Shows the form as it opens, checks it and every page of its tab widgets.
QStringList check(QDialog* form, const QString& name) {
  form->show();
  QTest::qWait(20);
  QStringList problems;
  const auto tabs = form->findChildren<QTabWidget*>();
  shoot(form, name);
  problems << layoutProblems(form);
  for (QTabWidget* t : tabs) {
    if (!onScreen(t, form)) continue;
    const int current = t->currentIndex();
    for (int i = 0; i < t->count(); ++i) {
      if (i == current) continue;
      t->setCurrentIndex(i);
      QTest::qWait(5);
      shoot(form, name + QLatin1Char('-') + QString::number(i));
      for (const QString& p : layoutProblems(form))
        problems << QStringLiteral("page %1: ").arg(t->tabText(i)) + p;
    }
    t->setCurrentIndex(current);
  }
  problems.removeDuplicates();
  form->hide();
  return problems;
}

}  // namespace

class TestFormLayouts : public QObject {
  Q_OBJECT
  TestDb db_;

 private slots:
  void init() {
    QVERIFY(db_.setUp());
    Dlg::setScripted(true);
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().CurUserName = QStringLiteral("系统管理员");
  }
  void cleanup() { db_.tearDown(); }

  void everyCommandFormFitsItsContents_data() {
    QTest::addColumn<QString>("command");
    const auto& table = CommandForms::builtIn();
    QStringList ids = table.keys();
    ids.sort();
    for (const QString& id : ids) QTest::newRow(qPrintable(id)) << id;
  }
  void everyCommandFormFitsItsContents() {
    QFETCH(QString, command);
    const CommandForms::Entry entry = CommandForms::builtIn().value(command);
    std::unique_ptr<QDialog> form(entry.create(nullptr, TestSession()));
    if (entry.prepare) entry.prepare(form.get());
    const QStringList problems = check(form.get(), command);
    for (const QString& p : problems) qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), "the form does not fit its contents (listed above)");
  }

  void dialogsOpenedFromFormsFitTheirContents() {
    struct Case {
      const char* name;
      std::function<QDialog*()> make;
    };
    const Case cases[] = {
        
        {"RoleAuth", []() -> QDialog* { return new TfrmRoleAuth(TestSession()); }},
        {"UserAuth", []() -> QDialog* { return new TfrmUserAuth(TestSession()); }},
        {"Filter", []() -> QDialog* { return new TfrmBaseFilter(); }},
        {"Picker", []() -> QDialog* { return new TfrmGRefer(TestSession()); }},
        {"QuickFee", []() -> QDialog* { return new TfrmGFGLQuick(TestSession()); }},
        {"QuickDispatch", []() -> QDialog* { return new TfrmCCDJQuick(TestSession()); }},
        {"QuickRepair", []() -> QDialog* { return new TfrmWXDJQuick(TestSession()); }},
        {"Return", []() -> QDialog* { return new TfrmCLSC(TestSession()); }},
        {"PickUp", []() -> QDialog* { return new TfrmWXQC(TestSession()); }},
    };
    QStringList all;
    for (const Case& c : cases) {
      std::unique_ptr<QDialog> form(c.make());
      for (const QString& p : check(form.get(), QLatin1String(c.name)))
        all << QLatin1String(c.name) + QStringLiteral(": ") + p;
    }
    for (const QString& p : all) qWarning("%s", qPrintable(p));
    QVERIFY2(all.isEmpty(), "forms that do not fit their contents (listed above)");
  }
};

QTEST_MAIN(TestFormLayouts)
#include "tst_formlayouts_db.moc"
