// The reference picker TfrmGRefer: its list statement, the search, what the
// caller reads after 确定 / double-click / 取消, and the add shortcut, driven
// offscreen on a fresh database of the selected engine.
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "core/session.h"
#include "database/sql.h"
#include "widgets/dialogs.h"
#include "platform/edition.h"
#include "widgets/modal.h"
#include "core/authcatalogue.h"
#include "widgets/commands.h"
#include "core/dm.h"
#include "widgets/frmgrefer.h"
#include "widgets/grefer.h"
#include "fixtures.h"
#include "testdb.h"
#include "testwidgets.h"

namespace {
using Fixture::addBase;
using Fixture::addCar;
using Fixture::addDriver;
using TestWidgets::child;

const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");

// A form registered under a class name for the add shortcut; the test's modal
// hook answers it.
class DummyForm : public QDialog {
  Q_OBJECT
 public:
  explicit DummyForm(const QString& cls, QWidget* owner) : QDialog(owner), cls_(cls) {}
  QString cls_;
};

// The fee-category view: the database's own when it has one, else a stand-in
// with the view's columns whose configured order differs from the code order.
bool ensureFeeView() {
  return Fixture::ensureFeeView(
      QStringLiteral("CREATE VIEW vFB AS SELECT cCode,cName,0 AS iOrder FROM tBase WHERE cCCode='13' "
                     "UNION ALL SELECT cCode,cName,2 AS iOrder FROM tBase WHERE cCCode='99' AND cCode='F8' "
                     "UNION ALL SELECT cCode,cName,1 AS iOrder FROM tBase WHERE cCCode='99' AND cCode='F9'"));
}

GRefer::Settings settings(const QString& kind, const QString& table, const QString& code, const QString& name,
                          const QString& codeCaption, const QString& nameCaption, const QString& where) {
  return {kind, table, code, name, codeCaption, nameCaption, where};
}
GRefer::Settings driverSettings(const QString& kind = QStringLiteral("驾驶员")) {
  return settings(kind, QStringLiteral("tDriver"), QStringLiteral("cCode"), QStringLiteral("cName"),
                  QStringLiteral("驾驶员编码"), QStringLiteral("驾驶员姓名"), QString());
}

QTableView* grid(QDialog* d) { return d->findChild<QTableView*>(QStringLiteral("rzdbgrdData")); }

QStringList column(QDialog* d, int c) {
  QStringList out;
  QAbstractItemModel* m = grid(d)->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
  return out;
}

int rowOf(QDialog* d, const QString& key) { return column(d, 0).indexOf(key); }

void clickRow(QDialog* d, int row, bool twice = false) {
  QTableView* v = grid(d);
  const QModelIndex idx = v->model()->index(row, 1);
  v->scrollTo(idx);
  const QPoint at = v->visualRect(idx).center();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
}

void typeInto(QDialog* d, const char* field, const QString& text) {
  auto* e = child<QLineEdit>(d, field);
  e->setFocus();
  e->clear();
  TestWidgets::typeKeys(e, text);
}

void enterIn(QDialog* d, const char* field) { QTest::keyClick(child<QLineEdit>(d, field), Qt::Key_Return); }

void press(QDialog* d, const char* button) {
  QTest::mouseClick(child<QAbstractButton>(d, button), Qt::LeftButton);
}

// One run of the picker through Modal::exec: `drive` acts on the shown picker.
// Forms opened from it are recorded and answered by `onForm`.
struct Run {
  bool accepted = false;
  QString key = QStringLiteral("<untouched>");
  QString name = QStringLiteral("<untouched>");
  QStringList gridKeys;  // the list when the picker closed
  QString current;       // its current key then
};

struct Opened {
  QString cls;
  QString baseKind;
};
}  // namespace

class TestGRefer : public QObject {
  Q_OBJECT

 private:
  TestDb m_db;
  QList<Opened> m_opened;
  std::function<void(QDialog*)> m_onForm;

  Run pickWith(const std::function<void(TfrmGRefer*)>& drive) {
    Run run;
    Modal::setHook([&](QDialog* d) -> int {
      if (auto* p = qobject_cast<TfrmGRefer*>(d)) {
        p->show();
        QApplication::setActiveWindow(p);
        QApplication::processEvents();
        drive(p);
        run.gridKeys = column(p, 0);
        run.current = p->currentKey();
        if (p->isVisible()) p->reject();
        return p->result();
      }
      auto* f = qobject_cast<DummyForm*>(d);
      m_opened.append({f ? f->cls_ : QString::fromLatin1(d->metaObject()->className()),
                       d->property(GRefer::kBaseKindProperty).toString()});
      if (m_onForm) m_onForm(d);
      return QDialog::Rejected;
    });
    run.accepted = TfrmGRefer::Pick(TestSession(), nullptr, &run.key, &run.name);
    Modal::setHook({});
    return run;
  }

  static void registerDummy(const QString& cls) {
    Commands::registerForm(cls, [cls](QWidget* owner, Session&) -> QDialog* { return new DummyForm(cls, owner); });
  }

 private slots:
  void initTestCase() {
    // Stand-ins for the forms the add shortcut opens (they replace the real
    // ones in this test program only).
    registerDummy(QStringLiteral("TfrmDriver"));
    registerDummy(QStringLiteral("TfrmBase"));
  }

  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Edition::set(Edition::Kind::Hub);
    m_opened.clear();
    m_onForm = nullptr;
    GRefer::Settings{}.apply();
  }

  void cleanup() {
    Modal::setHook({});
    m_db.tearDown();
  }

  // --- the list -----------------------------------------------------------

  // Which rows the list holds and in which order, for the settings callers
  // use: the extra condition applies (a picked key in it quoted, a trailing
  // comment harmless), the order follows the key column, the name column
  // for the exact key name "AutoID".
  void listOrderAndCondition_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("codeField");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("expectedNames");

    QTest::newRow("by key, condition")
        << "tBase" << "cCode" << "cName" << " AND cCCode='05'" << QStringList{"东风", "解放", "红旗"};
    QTest::newRow("condition ending in a comment keeps the order")
        << "tBase" << "cCode" << "cName" << " AND cCCode='05' -- 品牌" << QStringList{"东风", "解放", "红旗"};
    QTest::newRow("picked key quoted in the condition")
        << "tBase" << "cCode" << "cName" << " AND cCCode=" + db::quote("0'5") << QStringList{"引号类"};
    QTest::newRow("blank condition left out")
        << "tDriver" << "cCode" << "cName" << "   " << QStringList{"张三", "王五", "李四"};
    QTest::newRow("AutoID key: by name") << "tCar" << "AutoID" << "cCode" << " AND cCode<>'京C3'"
                                         << QStringList{"京A1", "京A12", "京B2"};
    QTest::newRow("Autoid spelled otherwise: by key")
        << "tCar" << "Autoid" << "cCode" << "" << QStringList{"京B2", "京A12", "京A1", "京C3"};
  }
  void listOrderAndCondition() {
    QFETCH(QString, table);
    QFETCH(QString, codeField);
    QFETCH(QString, nameField);
    QFETCH(QString, where);
    QFETCH(QStringList, expectedNames);
    QVERIFY(addBase("05", "0002", "解放"));
    QVERIFY(addBase("05", "0001", "东风"));
    QVERIFY(addBase("06", "0000", "其他型号"));
    QVERIFY(addBase("05", "0003", "红旗"));
    QVERIFY(addBase("0'5", "0009", "引号类"));
    for (const char* plate : {"京B2", "京A12", "京A1", "京C3"}) QVERIFY(addCar(QString::fromUtf8(plate)) > 0);
    QVERIFY(addDriver("3", "李四"));
    QVERIFY(addDriver("1", "张三"));
    QVERIFY(addDriver("2", "王五"));
    settings(QString(), table, codeField, nameField, QStringLiteral("编码"), QStringLiteral("名称"), where).apply();
    TfrmGRefer picker(TestSession());
    picker.FormShow();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(column(&picker, 1), expectedNames);
  }

  // What the list shows, in which order, under which titles.
  void listRows_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expectedNames");

    QTest::newRow("dictionary category by code") << "dictionary" << QStringList{"东风", "解放", "红旗"};
    QTest::newRow("vehicles by plate") << "vehicles" << QStringList{"京A1", "京A12", "京B2"};
    QTest::newRow("drivers by code") << "drivers" << QStringList{"张三", "王五", "李四"};
  }
  void listRows() {
    QFETCH(QString, kind);
    QFETCH(QStringList, expectedNames);
    QVERIFY(addBase("05", "0002", "解放"));
    QVERIFY(addBase("05", "0001", "东风"));
    QVERIFY(addBase("06", "0000", "其他型号"));
    QVERIFY(addBase("05", "0003", "红旗"));
    QVERIFY(addCar("京B2") > 0);
    QVERIFY(addCar("京A12") > 0);
    QVERIFY(addCar("京A1") > 0);
    QVERIFY(addDriver("3", "李四"));
    QVERIFY(addDriver("1", "张三"));
    QVERIFY(addDriver("2", "王五"));
    if (kind == "dictionary")
      settings("车辆品牌", "tBase", "cCode", "cName", " 品牌编码 ", "品牌名称", " AND cCCode='05'").apply();
    else if (kind == "vehicles")
      settings(QString(), "tCar", "AutoID", "cCode", "编号", "车牌号", QString()).apply();
    else
      driverSettings().apply();
    const GRefer::Settings s = GRefer::Settings::current();

    TfrmGRefer picker(TestSession());
    picker.FormShow();
    QCOMPARE(column(&picker, 1), expectedNames);
    QCOMPARE(picker.currentRow(), 0);
    QCOMPARE(picker.currentName(), expectedNames.first());
    QTableView* v = grid(&picker);
    QCOMPARE(v->model()->headerData(0, Qt::Horizontal).toString(), s.codeCaption.trimmed());
    QCOMPARE(v->model()->headerData(1, Qt::Horizontal).toString(), s.nameCaption.trimmed());
    QCOMPARE(picker.findChild<QLabel*>("rzlblCode")->text(), s.codeCaption.trimmed() + ":");
    QCOMPARE(picker.findChild<QLabel*>("rzlblName")->text(), s.nameCaption.trimmed() + ":");
    QCOMPARE(v->columnWidth(0), 102);
    QCOMPARE(v->columnWidth(1), 300);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void windowAndDeskColumn() {
    driverSettings().apply();
    {
      TfrmGRefer picker(TestSession());
      QCOMPARE(picker.windowTitle(), QStringLiteral(" 通用过滤窗体"));
      QCOMPARE(picker.size(), QSize(472, 289));
      QCOMPARE(picker.findChild<QPushButton*>("RzBitBtn1")->text(), QStringLiteral(" 确 定"));
      QCOMPARE(picker.findChild<QPushButton*>("RzBitBtn2")->text(), QStringLiteral(" 取 消"));
      QCOMPARE(picker.findChild<QToolButton*>("RzToolbarButton1")->toolTip(), QStringLiteral("添加基础设置"));
      QTableView* v = grid(&picker);
      QCOMPARE(v->selectionBehavior(), QAbstractItemView::SelectRows);
      QCOMPARE(v->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    Edition::set(Edition::Kind::Desk);
    TfrmGRefer picker(TestSession());
    picker.FormShow();
    QCOMPARE(grid(&picker)->columnWidth(1), 202);
    Edition::set(Edition::Kind::Hub);
  }

  void feeCategoriesInConfiguredOrder() {
    QVERIFY(addBase("13", "0002", "停车费"));
    QVERIFY(addBase("13", "0001", "洗车费"));
    QVERIFY(addBase("99", "F8", "养路费"));
    QVERIFY(addBase("99", "F9", "路桥费"));
    QVERIFY(ensureFeeView());
    QList<QPair<int, QString>> rows;
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT iOrder,cCode FROM vFB")));
    while (q.next()) rows.append({q.value(0).toInt(), q.value(1).toString()});
    std::sort(rows.begin(), rows.end());
    QStringList expected;
    for (const auto& r : rows) expected << r.second;
    QVERIFY(expected.size() >= 2);

    settings("费别", "vFB", "cCode", "cName", "类别编码", "类别名称", QString()).apply();
    {
      TfrmGRefer picker(TestSession());
      picker.FormShow();
      QCOMPARE(column(&picker, 0), expected);
    }
    // Only the exact name chooses the configured order; otherwise by key.
    settings("费别", "vfb", "cCode", "cName", "类别编码", "类别名称", QString()).apply();
    TfrmGRefer picker(TestSession());
    picker.FormShow();
    expected.sort();
    QCOMPARE(column(&picker, 0), expected);
  }

  void openFailure() {
    settings(QString(), " tNoSuch ", "cCode", "cName", "编码", "名称", QString()).apply();
    const Run run = pickWith([](TfrmGRefer* p) {
      typeInto(p, "rzedtCode", "1");
      enterIn(p, "rzedtCode");
      press(p, "RzBitBtn1");
    });
    // The list, then the search on Enter; 确定 does not repeat a search
    // already run for the same text.
    QCOMPARE(Dlg::shownTexts(),
             QStringList({QStringLiteral("打开tNoSuch表错误!"), QStringLiteral("打开tNoSuch表错误!")}));
    // The picker stayed usable; an empty list confirmed gives no key and no name.
    QVERIFY(run.accepted);
    QVERIFY(run.gridKeys.isEmpty());
    QCOMPARE(run.key, QString());
    QCOMPARE(run.name, QString());
  }

  // --- the search ---------------------------------------------------------

  // Typed text is matched literally: quotes, %, _, [ and \ neither fail the
  // statement nor act as wildcards. Each decoy comes first in the list and
  // would be the match if the character were a wildcard.
  void searchIsLiteral_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedKey");

    QTest::newRow("quote in name") << "rzedtName" << "O'B" << "16";
    QTest::newRow("quote in code") << "rzedtCode" << "K'" << "K'9";
    QTest::newRow("percent") << "rzedtName" << "50%" << "12";
    QTest::newRow("underscore") << "rzedtName" << "a_b" << "13";
    QTest::newRow("bracket") << "rzedtName" << "[x]" << "14";
    QTest::newRow("backslash") << "rzedtName" << "c\\d" << "15";
    QTest::newRow("case of latin letters ignored") << "rzedtName" << "o'b" << "16";
  }
  void searchIsLiteral() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expectedKey);
    // Decoys first (codes 01..05 sort before the targets 12..16, K'9).
    QVERIFY(addDriver("01", "5000"));
    QVERIFY(addDriver("02", "axb"));
    QVERIFY(addDriver("03", "x"));
    QVERIFY(addDriver("04", "cd"));
    QVERIFY(addDriver("05", "O"));
    QVERIFY(addDriver("12", "50%"));
    QVERIFY(addDriver("13", "a_b"));
    QVERIFY(addDriver("14", "[x]"));
    QVERIFY(addDriver("15", "c\\d"));
    QVERIFY(addDriver("16", "O'Brien"));
    QVERIFY(addDriver("K'9", "K"));
    driverSettings().apply();

    TfrmGRefer picker(TestSession());
    picker.show();
    QCOMPARE(picker.currentKey(), QStringLiteral("01"));
    typeInto(&picker, qPrintable(field), text);
    enterIn(&picker, qPrintable(field));
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(picker.currentKey(), expectedKey);
  }

  // Where the search moves the current row.
  void searchMovesCurrentRow_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedKey");

    QTest::newRow("by name") << "" << "红旗" << "0003";
    QTest::newRow("by code and name") << "02" << "解" << "0002";
    QTest::newRow("code and name must both match") << "0003" << "解放" << "0001";
    QTest::newRow("nothing found: row stays") << "" << "无此品牌" << "0001";
    // The search ignores the extra condition; a match the list does not hold
    // leaves the current row.
    QTest::newRow("match outside the list: row stays") << "" << "其他型号" << "0001";
  }
  void searchMovesCurrentRow() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, expectedKey);
    QVERIFY(addBase("05", "0001", "东风"));
    QVERIFY(addBase("05", "0002", "解放"));
    QVERIFY(addBase("05", "0003", "红旗"));
    QVERIFY(addBase("06", "0009", "其他型号"));
    settings("车辆品牌", "tBase", "cCode", "cName", "品牌编码", "品牌名称", " AND cCCode='05'").apply();

    TfrmGRefer picker(TestSession());
    picker.show();
    typeInto(&picker, "rzedtCode", code);
    typeInto(&picker, "rzedtName", name);
    enterIn(&picker, "rzedtName");
    QCOMPARE(picker.currentKey(), expectedKey);
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // A match far down a long list: the list is fetched only as the grid
  // scrolls, and the search still lands on the row.
  void searchFindsARowBeyondTheFirstFetch() {
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tDriver (cCode,cName) VALUES ('0000','张')")));
    {
      db::Transaction tx(Db());
      for (int i = 1; i <= 1200; ++i)
        QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tDriver (cCode,cName) VALUES (?,?)"),
                             {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("司机%1").arg(i)}));
      QVERIFY(tx.commit());
    }
    driverSettings().apply();
    TfrmGRefer picker(TestSession());
    picker.show();
    typeInto(&picker, "rzedtName", QStringLiteral("司机1187"));
    enterIn(&picker, "rzedtName");
    QCOMPARE(picker.currentKey(), QStringLiteral("1187"));
    QCOMPARE(grid(&picker)->currentIndex().row(), 1187);
    typeInto(&picker, "rzedtName", QStringLiteral("司机0"));  // no such name: the row stays
    enterIn(&picker, "rzedtName");
    QCOMPARE(picker.currentKey(), QStringLiteral("1187"));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // The vehicle picker searches its integer key column as text as well.
  void vehicleSearch_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");  // "key:<plate>" for the vehicle's AutoID
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("by plate") << "rzedtName" << "B2" << "京B2";
    QTest::newRow("by key") << "rzedtCode" << "key:京C3" << "京C3";
  }
  void vehicleSearch() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expectedName);
    QHash<QString, qint64> ids;
    for (const QString plate : {"京A1", "京B2", "京C3"}) {
      ids.insert(plate, addCar(plate));
      QVERIFY(ids.value(plate) > 0);
    }
    if (text.startsWith("key:")) text = QString::number(ids.value(text.mid(4)));
    settings(QString(), "tCar", "AutoID", "cCode", "编号", "车牌号", QString()).apply();
    TfrmGRefer picker(TestSession());
    picker.show();
    typeInto(&picker, qPrintable(field), text);
    enterIn(&picker, qPrintable(field));
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(picker.currentName(), expectedName);
  }

  // --- what the caller reads ----------------------------------------------

  void callerReads_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expectedKey");

    // A clicked row is what 确定 returns, search fields empty or not.
    QTest::newRow("click, 确定") << "click 3;ok" << true << "3";
    QTest::newRow("typed, click, 确定: the click wins") << "type 王五;click 4;ok" << true << "4";
    QTest::newRow("search, click, 确定") << "type 王五;enter;click 1;ok" << true << "1";
    // Typed text not yet searched is searched by 确定.
    QTest::newRow("typed, 确定 searches") << "type 王五;ok" << true << "2";
    QTest::newRow("search, 确定 keeps the match") << "type 王五;enter;ok" << true << "2";
    QTest::newRow("empty fields, 确定 keeps the first row") << "ok" << true << "1";
    QTest::newRow("double-click") << "type 王五;dbl 4" << true << "4";
    QTest::newRow("取消") << "click 3;cancel" << false << "<untouched>";
    // Enter: in a search field it searches what is new there, and confirms
    // once the texts are searched; in the grid it confirms (确定 is the
    // default button); on 取消 it cancels.
    QTest::newRow("Enter, fields empty: the first row") << "enter" << true << "1";
    QTest::newRow("search, then Enter confirms the match") << "type 王五;enter;enter" << true << "2";
    QTest::newRow("search, click, Enter in the field: the click wins") << "type 王五;enter;click 4;enter" << true << "4";
    QTest::newRow("click, Enter in the grid") << "click 3;gridenter" << true << "3";
    QTest::newRow("search, Enter in the grid") << "type 赵六;enter;gridenter" << true << "4";
    QTest::newRow("Enter on 取消") << "click 3;cancelenter" << false << "<untouched>";
  }
  void callerReads() {
    QFETCH(QString, steps);
    QFETCH(bool, accepted);
    QFETCH(QString, expectedKey);
    QVERIFY(addDriver("1", "张三"));
    QVERIFY(addDriver("2", "王五"));
    QVERIFY(addDriver("3", "李四"));
    QVERIFY(addDriver("4", "赵六"));
    driverSettings().apply();
    const QHash<QString, QString> names{{"1", "张三"}, {"2", "王五"}, {"3", "李四"}, {"4", "赵六"}};

    const Run run = pickWith([&](TfrmGRefer* p) {
      for (const QString& step : steps.split(';')) {
        const QString arg = step.section(' ', 1);
        if (step.startsWith("type "))
          typeInto(p, "rzedtName", arg);
        else if (step == "enter")
          enterIn(p, "rzedtName");
        else if (step.startsWith("click "))
          clickRow(p, rowOf(p, arg));
        else if (step.startsWith("dbl "))
          clickRow(p, rowOf(p, arg), true);
        else if (step == "ok")
          press(p, "RzBitBtn1");
        else if (step == "cancel")
          press(p, "RzBitBtn2");
        else if (step == "gridenter" || step == "cancelenter") {
          QWidget* w = step == "gridenter" ? static_cast<QWidget*>(grid(p)) : child<QAbstractButton>(p, "RzBitBtn2");
          w->setFocus();
          QTest::keyClick(w, Qt::Key_Return);
        }
        if (!p->isVisible()) break;
      }
    });
    QCOMPARE(run.accepted, accepted);
    QCOMPARE(run.key, expectedKey);
    QCOMPARE(run.name, accepted ? names.value(expectedKey) : QStringLiteral("<untouched>"));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void kindClearedOnClose_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("确定") << "RzBitBtn1";
    QTest::newRow("取消") << "RzBitBtn2";
  }
  void kindClearedOnClose() {
    QFETCH(QString, button);
    driverSettings().apply();
    pickWith([&](TfrmGRefer* p) { press(p, qPrintable(button)); });
    QCOMPARE(GReferKind, QString());
    // The other settings keep their values.
    QCOMPARE(GReferTable, QStringLiteral("tDriver"));
    QCOMPARE(GReferCodeField, QStringLiteral("cCode"));
  }

  // --- the add shortcut ---------------------------------------------------

  void shortcutTable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("baseKind");

    QTest::newRow("民族") << "民族" << "05050101" << "TfrmBase" << "民族信息";
    QTest::newRow("籍贯") << "籍贯" << "05050201" << "TfrmBase" << "籍贯信息";
    QTest::newRow("车辆品牌") << "车辆品牌" << "05050301" << "TfrmBase" << "车辆品牌";
    QTest::newRow("车辆型号") << "车辆型号" << "05050401" << "TfrmBase" << "车辆型号";
    QTest::newRow("车辆类别") << "车辆类别" << "05050501" << "TfrmBase" << "车辆类型";
    QTest::newRow("油料品种") << "油料品种" << "05050601" << "TfrmBase" << "油料品种";
    QTest::newRow("保养类别") << "保养类别" << "05050801" << "TfrmBase" << "保养类别";
    QTest::newRow("违章类别") << "违章类别" << "05050901" << "TfrmBase" << "违章类别";
    QTest::newRow("保险类别") << "保险类别" << "05051001" << "TfrmBase" << "保险类别";
    QTest::newRow("费别") << "费别" << "05051101" << "TfrmBase" << "费类信息";
    QTest::newRow("出车原因") << "出车原因" << "05051201" << "TfrmBase" << "出车原因";
    QTest::newRow("目的地") << "目的地" << "05051301" << "TfrmBase" << "目的地信息";
    QTest::newRow("驾驶员") << "驾驶员" << "05060101" << "TfrmDriver" << "";
    QTest::newRow("职员") << "职员" << "050201" << "TfrmPerson" << "";
    QTest::newRow("部门信息") << "部门信息" << "050101" << "TfrmDepartment" << "";
    QTest::newRow("往来单位") << "往来单位" << "050301" << "TfrmUnit" << "";
    QTest::newRow("维修类别 has none") << "维修类别" << "" << "" << "";
    QTest::newRow("unknown word") << "车辆" << "" << "" << "";
    QTest::newRow("empty") << "" << "" << "" << "";
  }
  void shortcutTable() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, form);
    QFETCH(QString, baseKind);
    const auto s = GRefer::addShortcut(kind);
    QCOMPARE(s.has_value(), !code.isEmpty());
    if (!s) return;
    QCOMPARE(s->authCode, code);
    QVERIFY2(Auth::contains(code), "the code is in the authority catalogue");
    QCOMPARE(s->formClass, form);
    QCOMPARE(s->baseKind, baseKind);
  }

  // Pressing the add button: the code is tested, the form opened through the
  // registry (the dictionary on its category), and the list rebuilt; a
  // refusal shows the message and changes nothing.
  void addShortcut_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QString>("openedForm");
    QTest::addColumn<QString>("baseKind");
    QTest::addColumn<bool>("refused");

    QTest::newRow("驾驶员, administrator") << "驾驶员" << "Admin" << QStringList() << "TfrmDriver" << "" << false;
    QTest::newRow("驾驶员, granted") << "驾驶员" << "u1" << QStringList{"05060101"} << "TfrmDriver" << "" << false;
    QTest::newRow("驾驶员, refused") << "驾驶员" << "u1" << QStringList{"050601", "05060102"} << "" << "" << true;
    QTest::newRow("驾驶员, granted to a role")
        << "驾驶员" << "u1" << QStringList{"role:05060101"} << "TfrmDriver" << "" << false;
    QTest::newRow("车辆类别 opens 车辆类型")
        << "车辆类别" << "u1" << QStringList{"05050501"} << "TfrmBase" << "车辆类型" << false;
    QTest::newRow("车辆类别, refused") << "车辆类别" << "u1" << QStringList{"05050301"} << "" << "" << true;
  }
  void addShortcut() {
    QFETCH(QString, kind);
    QFETCH(QString, user);
    QFETCH(QStringList, grants);
    QFETCH(QString, openedForm);
    QFETCH(QString, baseKind);
    QFETCH(bool, refused);
    QVERIFY(Fixture::addUser({.code = "u1", .name = "操作员"}));
    QVERIFY(Fixture::addRole("r1", "角色"));
    QVERIFY(Fixture::addUserToRole("u1", "r1"));
    for (const QString& g : grants) {
      if (g.startsWith("role:"))
        QVERIFY(Fixture::grant("r1", g.mid(5), Fixture::kToRole));
      else
        QVERIFY(Fixture::grant("u1", g, Fixture::kToUser));
    }
    TestSession().CurUserCode = user;
    QVERIFY(addDriver("1", "张三"));
    driverSettings(kind).apply();

    // The opened form adds a driver and, as a form with pickers of its own
    // may, rewrites the shared settings.
    m_onForm = [](QDialog*) {
      addDriver("2", "新司机");
      settings("民族", "tBase", "cCode", "cName", "民族编码", "民族名称", " AND cCCode='03'").apply();
    };
    QStringList before;
    QStringList texts;
    const Run run = pickWith([&](TfrmGRefer* p) {
      typeInto(p, "rzedtName", "司机");
      before = column(p, 0);
      // A driver added elsewhere meanwhile: only a rebuilt list shows it.
      addDriver("3", "另一位");
      press(p, "RzToolbarButton1");
      texts = QStringList{p->findChild<QLineEdit*>("rzedtName")->text()};
      press(p, "RzBitBtn2");
    });
    QCOMPARE(before, QStringList{"1"});
    if (refused) {
      QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
      QVERIFY(m_opened.isEmpty());
      QCOMPARE(run.gridKeys, QStringList{"1"});  // not rebuilt
    } else {
      QVERIFY(Dlg::shownTexts().isEmpty());
      QCOMPARE(m_opened.size(), 1);
      QCOMPARE(m_opened.first().cls, openedForm);
      QCOMPARE(m_opened.first().baseKind, baseKind);
      // Rebuilt from the picker's own settings, the search text kept.
      QCOMPARE(run.gridKeys, QStringList({"1", "2", "3"}));
      QCOMPARE(texts, QStringList{"司机"});
    }
    QCOMPARE(GReferKind, QString());
  }

  // A kind word with no form to open, or none at all, rebuilds the list.
  void addShortcutRebuilds_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("往来单位") << "往来单位";
    QTest::newRow("维修类别") << "维修类别";
    QTest::newRow("unknown word") << "其他";
    QTest::newRow("no kind") << "";
  }
  void addShortcutRebuilds() {
    QFETCH(QString, kind);
    QVERIFY(addDriver("1", "张三"));
    driverSettings(kind).apply();
    const bool formRegistered = kind == "往来单位" && Commands::hasForm(QStringLiteral("TfrmUnit"));
    const Run run = pickWith([&](TfrmGRefer* p) {
      QVERIFY(addDriver("2", "李四"));
      clickRow(p, 0);
      press(p, "RzToolbarButton1");
      press(p, "RzBitBtn1");
    });
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(m_opened.size(), formRegistered ? 1 : 0);
    QCOMPARE(run.gridKeys, QStringList({"1", "2"}));
    QVERIFY(run.accepted);
    QCOMPARE(run.key, QStringLiteral("1"));  // the first row after the rebuild
  }
};

QTEST_MAIN(TestGRefer)
#include "tst_grefer_db.moc"
