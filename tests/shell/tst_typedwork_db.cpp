// What a clerk types while adding or changing a record is never thrown away
// without a word, through the real forms by keys on both engines: in every
// form with a list of its records, the list whose current row is the shown
// record stays on it while the form adds or edits, whatever keys or clicks
// it gets, and the typing stays (the record grids, the master-data lists,
// the dictionary's category tree); the dictionary saves the typed entry into
// the category it was typed in; Esc in a quick form keeps what was typed.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "formtests.h"
#include "masterdata/dictionarystore.h"
#include "masterdata/frmbase.h"
#include "masterdata/frmjyk.h"
#include "operations/frmcardcz.h"
#include "operations/frmccdj.h"
#include "operations/frmgfglquick.h"
#include "operations/frmjyglquick.h"
#include "operations/frmwxdj.h"
#include "platform/clock.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace {

using TestWidgets::activate;
using TestWidgets::focusName;
using TestWidgets::focused;
using TestWidgets::key;
using TestWidgets::typeText;

int count(const QString& sql, const QVariantList& binds = {}) { return db::scalar(Db(), sql, binds).toInt(); }

// A form by its class name, prepared as the main window opens it.
std::unique_ptr<QDialog> openForm(const QString& name) {
  std::unique_ptr<QDialog> f(Commands::createForm(name, nullptr, TestSession()));
  if (auto* topUps = qobject_cast<TFrmCardCZ*>(f.get())) {
    topUps->Enable_false();
    topUps->loadCard();
    topUps->ShowData(QString(), QString());
  }
  if (auto* cards = qobject_cast<TFrmJYK*>(f.get())) {
    cards->Enable_false();
    cards->loadCard();
    cards->ShowData(QString());
  }
  return f;
}

QString caption(const QAbstractButton* b) { return b->text().remove(QLatin1Char(' ')).remove(QChar(0x3000)); }

// The form's shown button with that caption (保存, 添加 ...).
QAbstractButton* button(const QWidget* form, const QString& text) {
  for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
    if (caption(b) == text && b->isVisibleTo(form)) return b;
  return nullptr;
}

// A box the clerk types free text into (a plain line edit or a memo, not a
// reference, number or date box, whose leaving looks the text up or checks
// it): the focused one, else the first (or last) of the form's tab order.
QWidget* textBox(QWidget* form, bool last = false) {
  const auto plain = [form](QWidget* w) {
    const bool line = w->metaObject() == &QLineEdit::staticMetaObject && !static_cast<QLineEdit*>(w)->isReadOnly();
    const bool memo = w->metaObject() == &QPlainTextEdit::staticMetaObject && !static_cast<QPlainTextEdit*>(w)->isReadOnly();
    return (line || memo) && w->window() == form && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
  };
  if (!last && focused() && plain(focused())) return focused();
  QWidget* found = nullptr;
  for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
    if (plain(w)) {
      found = w;
      if (!last) break;
    }
  return found;
}

QString textOf(const QWidget* box) {
  if (auto* m = qobject_cast<const QPlainTextEdit*>(box)) return m->toPlainText();
  if (auto* e = qobject_cast<const QLineEdit*>(box)) return e->text();
  return {};
}

// Rows of a list or grid (a tree's top-level nodes).
int rowsOf(const QAbstractItemView* view) { return view->model() ? view->model()->rowCount() : 0; }

// The row of a view next to its current one (the row below, the row above on the last).
int anotherRow(const QAbstractItemView* view) {
  const int current = view->currentIndex().row();
  return current + 1 < rowsOf(view) ? current + 1 : qMax(0, current - 1);
}

}  // namespace

class TestTypedWork : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car1 = -1;
  qint64 car2 = -1;

 private slots:
  void init() {
    QVERIFY(FormTests::setUp(m_db));
    // Pickers and dialogs the forms open are answered with 取消.
    FormTests::cancelDialogs();
    // Two rows in every list of every form.
    car1 = Fixture::addCar(QStringLiteral("京A001"));
    car2 = Fixture::addCar(QStringLiteral("京A002"));
    QVERIFY(car1 > 0 && car2 > 0);
    for (int c = 1; c <= 20; ++c)
      for (int i = 1; i <= 2; ++i)
        QVERIFY(Fixture::addBase(QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("770%1").arg(i), QStringLiteral("条目%1-%2").arg(c).arg(i)));
    for (int i = 1; i <= 2; ++i) {
      const QString n = QString::number(i);
      QVERIFY(Fixture::addDriver(QStringLiteral("D0") + n, QStringLiteral("司机") + n));
      QVERIFY(Fixture::addUnit(QStringLiteral("U0") + n, QStringLiteral("单位") + n, QString(), QStringLiteral("01")));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES (?,?,'zy')"),
                           {QStringLiteral("P0") + n, QStringLiteral("职员") + n}));
      QVERIFY(Fixture::addUser({QStringLiteral("U7") + n, QStringLiteral("用户") + n}));
      QVERIFY(Fixture::addRole(QStringLiteral("R7") + n, QStringLiteral("角色") + n));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES (?,'2024-01-01 00:00:00',100,100)"),
                           {QStringLiteral("C0") + n}));
      const QString day = QStringLiteral("2024-03-0%1 00:00:00").arg(i);
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCardCZ (Card,dt,JBR,JE,YE) VALUES ((SELECT MIN(ID) FROM tCard),?,'P01',?,?)"),
                           {day, 100 * i, 100 * i}));
      for (const char* table : {"tBYB", "tGFB", "tWZB", "tNJB", "tBXB", "tJYB", "tInMoney"})
        QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO %1 (iCarID,dtDate,dMoney) VALUES (?,?,?)").arg(QLatin1String(table)),
                             {car1, day, 10 * i}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,cDriver,dCCLC,dtSCDate,dSCLC) VALUES (?,?,'D01',?,?,?)"),
                           {car1, day, 100 * i, day, 100 * i + 50}));
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,cDWBH,dtQCDate,cWXLB,dMoney) VALUES (?,?,'U02',?,'01',5)"),
                           {car1, day, day}));
    }
  }
  void cleanup() { FormTests::tearDown(m_db); }

  // --- the lists stay on the record being typed ---------------------------------

  // Every form with a list of its records, adding (Ctrl+N) and editing (F2):
  // after typing into the first box, each list or grid on show is given the
  // keys that move a current row (Down, Up, End, Home, PgDown, a letter) and
  // a click on another row. The current row stays where it was (on the
  // record being edited), the form still adds or edits and the typing stays.
  void listsStayWhileTyping_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("edit");
    const QStringList forms = {"TfrmJYGL", "TfrmCCDJ",     "TfrmWXDJ", "TfrmBYGL",  "TfrmGFGL",   "TfrmWZGL",
                               "TfrmNJGL", "TfrmBXGL",     "TfrmDepartment", "TfrmUnit", "TfrmPerson", "TfrmBase",
                               "TfrmCar",  "TfrmDriver",   "TFrmJYK",  "TFrmCardCZ", "TFrmInMoney", "TfrmUser",
                               "TfrmRole"};
    for (const QString& f : forms) {
      QTest::newRow(qPrintable(f + QStringLiteral(", adding"))) << f << false;
      // The user list offers no edit command.
      if (f != QLatin1String("TfrmUser")) QTest::newRow(qPrintable(f + QStringLiteral(", editing"))) << f << true;
    }
  }
  void listsStayWhileTyping() {
    QFETCH(QString, form);
    QFETCH(bool, edit);
    std::unique_ptr<QDialog> f = openForm(form);
    QVERIFY(f);
    QVERIFY(activate(f.get()));
    QAbstractButton* save = button(f.get(), QStringLiteral("保存"));
    QVERIFY(save);
    QVERIFY(!save->isEnabled());
    // The shown lists and grids with rows (not their headers).
    QList<QAbstractItemView*> lists;
    for (QAbstractItemView* view : f->findChildren<QAbstractItemView*>())
      if (!qobject_cast<QHeaderView*>(view) && view->isVisible() && view->isEnabled() && rowsOf(view) >= 2) lists << view;
    QVERIFY2(!lists.isEmpty(), "no list with two rows");
    key(edit ? Qt::Key_F2 : Qt::Key_N, edit ? Qt::NoModifier : Qt::ControlModifier);
    QVERIFY2(save->isEnabled(), qPrintable(QStringLiteral("not adding or editing: ") + Dlg::shownTexts().join(u'|')));
    QWidget* box = textBox(f.get());
    QVERIFY2(box, qPrintable(focusName()));
    box->setFocus(Qt::TabFocusReason);  // its text selected
    typeText(QStringLiteral("乙醇"));
    const QString typed = textOf(box);
    QVERIFY2(typed.contains(QStringLiteral("乙醇")), qPrintable(box->objectName() + QLatin1Char(' ') + typed));
    Dlg::clearShown();
    // Each list is fixed: disabled (as the daily forms' vehicle list), or
    // moved by neither keys nor clicks.
    QStringList moved;
    for (QAbstractItemView* view : lists) {
      if (!view->isEnabled() || !view->isVisible()) continue;
      const QString where = QString::fromLatin1(view->metaObject()->className()) + QLatin1Char(' ') + view->objectName();
      const QModelIndex current = view->currentIndex();
      view->setFocus(Qt::TabFocusReason);
      for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_C}) {
        QTest::keyClick(view, k);
        if (view->currentIndex() != current) moved << where + QStringLiteral(" by ") + QKeySequence(k).toString();
      }
      const QModelIndex other = view->model()->index(anotherRow(view), 0);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
      if (view->currentIndex() != current) moved << where + QStringLiteral(" by a click");
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
    QVERIFY(f->isVisible());
    QVERIFY(save->isEnabled());
    QCOMPARE(textOf(box), typed);
    QCOMPARE(Dlg::shownTexts(), QStringList());
  }

  // The dictionary: Ctrl+N, 95号乙醇汽油 typed, then the category tree moved
  // by the keys and by a click on another category: the category stays and
  // so does the typing; Ctrl+S saves the entry into the category typed in.
  void dictionaryKeepsItsCategoryWhileTyping_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("adding") << false;
    QTest::newRow("editing") << true;
  }
  void dictionaryKeepsItsCategoryWhileTyping() {
    QFETCH(bool, edit);
    const Dictionary::Category* oil = Dictionary::categoryOf(QStringLiteral("油料品种"));
    QVERIFY(oil);
    TfrmBase f(TestSession());
    f.setProperty("BaseKind", oil->nodeText);
    QVERIFY(activate(&f));
    QCOMPARE(f.currentCategory(), oil->nodeText);
    auto* tree = f.findChild<QTreeWidget*>(QStringLiteral("RzTreeView1"));
    QVERIFY(tree);
    QTreeWidgetItem* node = tree->currentItem();
    QVERIFY(node);
    key(edit ? Qt::Key_F2 : Qt::Key_N, edit ? Qt::NoModifier : Qt::ControlModifier);
    auto* name = f.findChild<QLineEdit*>(oil->nameBox);
    QCOMPARE(focused(), name);
    name->selectAll();
    typeText(QStringLiteral("95号乙醇汽油"));
    tree->setFocus(Qt::BacktabFocusReason);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home})
      QTest::keyClick(tree, k);
    QTreeWidgetItem* other = tree->itemBelow(node) ? tree->itemBelow(node) : tree->itemAbove(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
    QCOMPARE(tree->currentItem(), node);
    QCOMPARE(f.currentCategory(), oil->nodeText);
    QCOMPARE(name->text(), QStringLiteral("95号乙醇汽油"));
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cCCode=? AND cName='95号乙醇汽油'"), {oil->category}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName='95号乙醇汽油'")), 1);
    // Browsing again, the tree chooses the category as before.
    tree->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tree, Qt::Key_Down);
    QVERIFY(f.currentCategory() != oil->nodeText);
  }

  // --- the quick forms keep their typing on Esc ------------------------------------

  // The quick refuelling, fee, dispatch and repair forms always add: Esc
  // leaves them open with what was typed, as in 收车 and 取车; 取消 still
  // closes them, writing nothing.
  void quickFormsKeepTypingOnEsc_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("quick refuelling") << "TfrmJYGLQuick";
    QTest::newRow("quick fee") << "TfrmGFGLQuick";
    QTest::newRow("quick dispatch") << "TfrmCCDJQuick";
    QTest::newRow("quick repair") << "TfrmWXDJQuick";
  }
  void quickFormsKeepTypingOnEsc() {
    QFETCH(QString, form);
    std::unique_ptr<QDialog> f;
    if (form == QLatin1String("TfrmGFGLQuick")) {
      auto* q = new TfrmGFGLQuick(TestSession());
      q->setVehicle(QString::number(car2), QStringLiteral("京A002"));
      f.reset(q);
    } else if (form == QLatin1String("TfrmJYGLQuick")) {
      auto* q = new TfrmJYGLQuick(TestSession());
      q->setVehicle(QString::number(car2), QStringLiteral("京A002"));
      f.reset(q);
    } else if (form == QLatin1String("TfrmCCDJQuick")) {
      auto* q = new TfrmCCDJQuick(TestSession());
      q->setVehicle(car2, QStringLiteral("京A002"));
      f.reset(q);
    } else {
      auto* q = new TfrmWXDJQuick(TestSession());
      q->setVehicle(car2, QStringLiteral("京A002"));
      f.reset(q);
    }
    QVERIFY(activate(f.get()));
    QApplication::processEvents();
    // The last box of free text (the remark).
    QWidget* memo = textBox(f.get(), true);
    QVERIFY(memo);
    memo->setFocus(Qt::TabFocusReason);
    typeText(QStringLiteral("半天"));
    const auto text = [memo] { return textOf(memo); };
    QVERIFY(text().contains(QStringLiteral("半天")));
    key(Qt::Key_Escape);
    QVERIFY(f->isVisible());
    QVERIFY(text().contains(QStringLiteral("半天")));
    QCOMPARE(focused(), memo);
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn2")), Qt::LeftButton);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Rejected));
    for (const char* table : {"tJYB", "tGFB", "tCSCB", "tWXB"})
      QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iCarID=?").arg(QLatin1String(table)), {car2}), 0);
  }
};

QTEST_MAIN(TestTypedWork)
#include "tst_typedwork_db.moc"
