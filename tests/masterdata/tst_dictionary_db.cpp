// The system dictionary TfrmBase through the real form: every category's
// page (add, stored category, scoped code proposal, in-use guard), the fee
// categories' rule, duplicates within a category only, the filter dropped on
// a change of category, opening on BaseKind (the picker's add shortcut) and
// the authority codes per category.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "queries.h"
#include "masterdata/dictionarystore.h"
#include "masterdata/frmbase.h"
#include "recordforms.h"
#include "testdb.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmfilter.h"
#include "widgets/modal.h"

using namespace RecordForms;

namespace {

// Returns the stored names of one category in code order; the category goes in cCCode and each
// entry's code in cCode, so the order here is also the order of proposed codes.
QStringList namesOf(const QString& category) {
  return Query::values(QStringLiteral("SELECT cName FROM tBase WHERE cCCode=? ORDER BY cCode"), {category});
}

// The form opened on a category, shown.
std::unique_ptr<TfrmBase> openOn(const QString& nodeText) {
  // BaseKind is set before show(), so the form is shown already on that category; an empty string
  // opens the first category, as opensOnFirstCategoryByDefault checks.
  auto f = std::make_unique<TfrmBase>(TestSession());
  f->setProperty("BaseKind", nodeText);
  f->show();
  return f;
}

// Maps which to one of the category's edit box names: 0 the code box, 1 the name box, any other
// value the pinyin box. The node text must name a known category. The result is Latin-1 because
// the click and type helpers take the object name as a char pointer.
QByteArray boxName(const QString& nodeText, int which) {
  const Dictionary::Category* c = Dictionary::categoryOf(nodeText);
  const QString n = which == 0 ? c->codeBox : which == 1 ? c->nameBox : c->pinyinBox;
  return n.toLatin1();
}

// Starts an add with ToolButton4, types only the name and saves with ToolButton2, leaving code and
// pinyin to the form. QVERIFY in a void helper returns only from the helper, so a failed click
// here does not end the calling test.
void addName(TfrmBase* f, const QString& nodeText, const QString& name) {
  QVERIFY(click(f, "ToolButton4"));
  type(f, boxName(nodeText, 1).constData(), name);
  QVERIFY(click(f, "ToolButton2"));
}

}  // namespace

// Each test gets a fresh database from init and drops it in cleanup. The shared session's user is
// Admin, so rights never block, except in rightsPerCategory, which switches to a user with one
// grant. Dialog texts are gathered by Dlg and compared as lists, in the order shown.
class TestDictionary : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    // TestSession is shared by all tests, so the user is set back here after rightsPerCategory
    // changed it.
    TestSession().CurUserCode = QStringLiteral("Admin");
    Dlg::clearShown();
  }
  void cleanup() {
    resetModal();
    m_db.tearDown();
  }

  // Tree node i, tab page i and Dictionary::categories() entry i must agree for all 13 categories.
  // Each page needs its three boxes and its grid. Only the name box is typed into, so the code and
  // pinyin boxes start disabled.
  void layout() {
    TfrmBase f(TestSession());
    QCOMPARE(f.windowTitle(), QStringLiteral(" 基础档案"));
    auto* tree = f.findChild<QTreeWidget*>(QStringLiteral("RzTreeView1"));
    QStringList nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) nodes << tree->topLevelItem(i)->text(0);
    QCOMPARE(nodes, QStringList({"民族信息", "籍贯信息", "车辆品牌", "车辆型号", "车辆类型", "油料品种", "维修类别",
                                 "保养类别", "违章类别", "保险类别", "费类信息", "出车原因", "目的地信息"}));
    auto* pages = f.findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    QCOMPARE(pages->count(), 13);
    for (int i = 0; i < 13; ++i) {
      const Dictionary::Category& c = Dictionary::categories().at(i);
      QCOMPARE(pages->tabText(i), c.nodeText);
      for (const QString& name : {c.codeBox, c.nameBox, c.pinyinBox})
        QVERIFY2(pages->widget(i)->findChild<QLineEdit*>(name), qPrintable(name));
      QVERIFY2(pages->widget(i)->findChild<QTableView*>(c.grid), qPrintable(c.grid));
      QVERIFY(!pages->widget(i)->findChild<QLineEdit*>(c.codeBox)->isEnabled());
      QVERIFY(!pages->widget(i)->findChild<QLineEdit*>(c.pinyinBox)->isEnabled());
    }
    const QString note = f.findChild<QLabel*>(QStringLiteral("RzLabelFeeNote"))->text();
    // The note must match exactly, including the ideographic space U+3000 before the line break.
    QCOMPARE(note, QStringLiteral("  系统提示：油费/维修费/保养费/违章罚款/年检费/保险费/养路费/路桥费") + QChar(0x3000) +
                       QStringLiteral("\n  以上费用类别系统自动添加！此处不予显示！"));
  }

  void opensOnFirstCategoryByDefault() {
    // An empty BaseKind falls back to page 0, and the list model carries that category's three
    // column titles.
    auto f = openOn(QString());
    QCOMPARE(f->currentCategory(), QStringLiteral("民族信息"));
    QCOMPARE(f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->currentIndex(), 0);
    QStringList titles;
    for (const auto& c : f->listModel()->columns()) titles << c.title;
    QCOMPARE(titles, QStringList({"民族编码", "民族名称", "拼音简码"}));
  }

  void everyCategory_data() {
    QTest::addColumn<QString>("node");
    // One data row per category, named by its node text, so everyCategory runs once for each of
    // the 13 categories.
    for (const Dictionary::Category& c : Dictionary::categories()) QTest::newRow(qPrintable(c.nodeText)) << c.nodeText;
  }
  void everyCategory() {
    QFETCH(QString, node);
    const Dictionary::Category* c = Dictionary::categoryOf(node);
    QVERIFY(c);
    // Rows of another category never count for the proposal or the duplicate test.
    const QString other = c->category == QLatin1String("05") ? QStringLiteral("06") : QStringLiteral("05");
    QVERIFY(Fixture::addBase(other, QStringLiteral("0009"), QStringLiteral("同名")));
    QVERIFY(Fixture::addBase(c->category, QStringLiteral("0009"), QStringLiteral("已有"), QStringLiteral("YY")));
    QVERIFY(Fixture::addBase(c->category, QStringLiteral("0010"), QStringLiteral("另有"), QStringLiteral("LY")));

    // Only the category's own two rows are listed. The last row (index 1) is current, and its name
    // fills the name box.
    auto f = openOn(node);
    QCOMPARE(f->currentCategory(), node);
    QCOMPARE(column(f.get(), 1), QStringList({"已有", "另有"}));
    QCOMPARE(f->currentRow(), 1);
    QCOMPARE(box(f.get(), boxName(node, 1).constData()), QStringLiteral("另有"));

    // The highest code in the category is 0010, so the add proposes 0011, keeping four digits. The
    // other category's 0009 plays no part.
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(box(f.get(), boxName(node, 0).constData()), QStringLiteral("0011"));
    // The pinyin box follows the typed name: 同名 gives TM, which is also what lands in cPYCode.
    type(f.get(), boxName(node, 1).constData(), QStringLiteral("同名"));
    QCOMPARE(box(f.get(), boxName(node, 2).constData()), QStringLiteral("TM"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    QCOMPARE(namesOf(c->category), QStringList({"已有", "另有", "同名"}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cPYCode FROM tBase WHERE cCCode=? AND cCode='0011'"), {c->category})
                 .toString(),
             QStringLiteral("TM"));

    // A second entry of a name (in another case) is refused with the same words everywhere.
    Dlg::clearShown();
    // The same name again in the same category is refused. ToolButton1 then abandons the add, so
    // the delete below starts from the list.
    addName(f.get(), node, QStringLiteral("已有"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"类型名称:已有 已存在，请查证!"});
    QVERIFY(click(f.get(), "ToolButton1"));

    // The delete guard of the category.
    Dlg::clearShown();
    // Makes row 0 (code 0009, 已有) current both in the view and through rowClick, so the delete
    // acts on it.
    f->page().grid->setCurrentIndex(f->listModel()->index(0, 0));
    f->rowClick(0);
    // For a guarded category, a row in the using table that references code 0009 makes the delete
    // refuse, naming that table, and all three rows stay. tDriver also needs its own cCode, so its
    // insert sets cCode to '1'. The guarded case ends here.
    if (!c->inUseTable.isEmpty()) {
      QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(c->inUseTable, c->inUseColumn);
      if (c->inUseTable == QLatin1String("tDriver"))
        insert = QStringLiteral("INSERT INTO tDriver (cCode,%1) VALUES ('1',?)").arg(c->inUseColumn);
      QVERIFY(Fixture::sql(insert, {QStringLiteral("0009")}));
      QVERIFY(click(f.get(), "ToolButton6"));
      QCOMPARE(Dlg::shownTexts(), QStringList{"该数据在 " + c->inUseTable + " 表中已被使用,不能删除!"});
      QCOMPARE(namesOf(c->category).size(), 3);
      return;
    }
    // Destinations are stored as text: always deletable.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,cMDD) VALUES (1,'已有')")));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList({"请确认是否删除当前记录\n0009  已有", "删除记录成功!"}));
    QCOMPARE(namesOf(c->category), QStringList({"另有", "同名"}));
    // With 0009 gone, the two remaining rows are 另有 and 同名, and row 1 stays current.
    QCOMPARE(f->currentRow(), 1);
  }

  // An empty message means the name is accepted. The refused rows show that whole reserved names,
  // names that are part of one (路桥, even the single character 费) and a reserved name with blanks
  // around it (its message shows the trimmed name) are all turned away. An empty name gets the
  // required-field message instead.
  void feeCategoryRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("停车费") << "停车费" << "";
    QTest::newRow("路桥") << "路桥" << "类别名称:路桥 系统已经自动添加!";
    QTest::newRow("违章罚款") << "违章罚款" << "类别名称:违章罚款 系统已经自动添加!";
    QTest::newRow("费") << "费" << "类别名称:费 系统已经自动添加!";
    QTest::newRow("保险费 with blanks") << " 保险费 " << "类别名称:保险费 系统已经自动添加!";
    QTest::newRow("empty: the required message") << "" << "类别名称不能为空!";
  }
  void feeCategoryRule() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    auto f = openOn(QStringLiteral("费类信息"));
    addName(f.get(), QStringLiteral("费类信息"), name);
    // When accepted, exactly one row is stored in category 13. When refused, the form stays in add
    // mode (增加) and category 13 stays empty.
    if (message.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
      QCOMPARE(namesOf(QStringLiteral("13")), QStringList{name});
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
      QVERIFY(namesOf(QStringLiteral("13")).isEmpty());
    }
  }

  void feeCategoryUsedElsewhereCanGo() {
    // Fee entry 0001 is referenced from tInMoney and tFYMX, yet deleting it from the form empties
    // category 13: these tables do not guard the delete. The only row is current when the form
    // opens, so ToolButton6 acts on it.
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("0001"), QStringLiteral("停车费")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tInMoney (iCarID,cFB) VALUES (1,'0001')")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iPID,cFB) VALUES (1,'0001')")));
    auto f = openOn(QStringLiteral("费类信息"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QVERIFY(namesOf(QStringLiteral("13")).isEmpty());
  }

  void filterDroppedOnCategoryChange() {
    // answerFilter supplies the filter dialog's four answers; here only the third is given, 红,
    // which leaves 红旗. Switching to 车辆型号 and back drops that filter, so both brands show again.
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("红旗"), QStringLiteral("HQ")));
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("0002"), QStringLiteral("解放"), QStringLiteral("JF")));
    auto f = openOn(QStringLiteral("车辆品牌"));
    answerFilter({{}, {}, QStringLiteral("红"), {}});
    QVERIFY(click(f.get(), "ToolButton9"));
    QCOMPARE(column(f.get(), 1), QStringList{"红旗"});
    QVERIFY(f->selectCategory(QStringLiteral("车辆型号")));
    QVERIFY(f->selectCategory(QStringLiteral("车辆品牌")));
    QCOMPARE(column(f.get(), 1), QStringList({"红旗", "解放"}));
    // A code range on the page's own kind.
    answerFilter({QStringLiteral("0002"), {}, {}, {}});
    // With only the first answer set, 0002, the range keeps 解放 (0002) and drops 红旗 (0001).
    // ToolButton10 then brings back both rows.
    QVERIFY(click(f.get(), "ToolButton9"));
    QCOMPARE(column(f.get(), 1), QStringList{"解放"});
    QVERIFY(click(f.get(), "ToolButton10"));
    QCOMPARE(column(f.get(), 1).size(), 2);
  }

  // An entry being added keeps its category: no other category is opened
  // over it (the typing would be lost without a word); after 放弃 the
  // category changes as before.
  void changingCategoryKeepsTheEntry() {
    // While the add is open, selectCategory returns false and leaves the category, the mode and
    // the typed name as they were. After ToolButton1 nothing is stored, the switch succeeds and
    // the add button is enabled again.
    auto f = openOn(QStringLiteral("车辆品牌"));
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzedtPPName", QStringLiteral("半截"));
    QVERIFY(!f->selectCategory(QStringLiteral("油料品种")));
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(f->currentCategory(), QStringLiteral("车辆品牌"));
    QCOMPARE(box(f.get(), "rzedtPPName"), QStringLiteral("半截"));
    QVERIFY(click(f.get(), "ToolButton1"));
    QVERIFY(namesOf(QStringLiteral("05")).isEmpty());
    QVERIFY(f->selectCategory(QStringLiteral("油料品种")));
    QCOMPARE(f->currentCategory(), QStringLiteral("油料品种"));
    QVERIFY(f->findChild<QAbstractButton*>(QStringLiteral("ToolButton4"))->isEnabled());
  }

  void openedByAddShortcutThenByMainWindow() {
    // The picker's add shortcut opens the registered form with BaseKind set.
    QString opened;
    // The hook stands in for the modal run: it shows the dialog, records the category it opened
    // on, rejects it and returns that result. runForm's last argument sets BaseKind before the
    // hook sees the dialog.
    Modal::setHook([&](QDialog* d) {
      d->show();
      opened = static_cast<TfrmBase*>(d)->currentCategory();
      d->reject();
      return d->result();
    });
    QVERIFY(Commands::runForm(QStringLiteral("TfrmBase"), nullptr, TestSession(),
                              [](QDialog* d) { d->setProperty("BaseKind", QStringLiteral("车辆类型")); }));
    QCOMPARE(opened, QStringLiteral("车辆类型"));
    // The main window's command clears the category: 民族信息 again.
    QVERIFY(Commands::runForm(QStringLiteral("TfrmBase"), nullptr, TestSession(),
                              [](QDialog* d) { d->setProperty("BaseKind", QString()); }));
    QCOMPARE(opened, QStringLiteral("民族信息"));
    // The hook captures the local opened by reference, so it is removed before the test returns.
    Modal::setHook({});
    // Closing empties BaseKind.
    auto f = openOn(QStringLiteral("籍贯信息"));
    // Rejecting the form also clears its BaseKind property.
    f->reject();
    QCOMPARE(f->baseKind(), QString());
  }

  void rightsPerCategory() {
    // u1 holds only the code 05050301. Add is refused on 车辆型号 and no mode is entered, while on
    // 车辆品牌 the same add succeeds, so rights are checked per category and not per form.
    QVERIFY(Fixture::addUser({.code = QStringLiteral("u1"), .name = QStringLiteral("录入员")}));
    // The brand category's add code only.
    QVERIFY(Fixture::grant(QStringLiteral("u1"), QStringLiteral("05050301"), Fixture::kToUser));
    TestSession().CurUserCode = QStringLiteral("u1");
    auto f = openOn(QStringLiteral("车辆型号"));
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，您无该项操作权限，请与管理员联系!"});
    QCOMPARE(f->editMode(), QString());
    QVERIFY(f->selectCategory(QStringLiteral("车辆品牌")));
    Dlg::clearShown();
    addName(f.get(), QStringLiteral("车辆品牌"), QStringLiteral("红旗"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
  }

  void codeTakenMeanwhileAndEditOfDeleted() {
    // The add opens on an empty category 17, so it proposes 0001. Another row takes 0001 before
    // the save, and the save stores 送货 as 0002 and shows that code in the box.
    auto f = openOn(QStringLiteral("出车原因"));
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzedtYYName", QStringLiteral("送货"));
    QVERIFY(Fixture::addBase(QStringLiteral("17"), QStringLiteral("0001"), QStringLiteral("开会")));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cCode FROM tBase WHERE cCCode='17' AND cName='送货'")).toString(),
             QStringLiteral("0002"));
    QCOMPARE(box(f.get(), "rzedtYYCode"), QStringLiteral("0002"));
    Dlg::clearShown();
    // An edit is started and its row is deleted underneath it. Saving then reports the missing row
    // and leaves edit mode.
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBase WHERE cCCode='17' AND cCode='0002'")));
    QVERIFY(click(f.get(), "ToolButton2"));
    // Said so, and the stored list shown again.
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起,待编辑的数据不存在!"});
    QCOMPARE(f->editMode(), QString());
  }

  void failuresNameTheDataTable() {
    // With tBase dropped, opening shows the open-failure text once and the list has no rows.
    QVERIFY(TestDb::dropTable(QStringLiteral("tBase")));
    auto f = openOn(QStringLiteral("车辆品牌"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"打开数据表失败!"});
    QCOMPARE(f->listModel()->rowCount(), 0);
  }
};

QTEST_MAIN(TestDictionary)
#include "tst_dictionary_db.moc"
