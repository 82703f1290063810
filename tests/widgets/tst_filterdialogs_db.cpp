// The dictionary filter dialog TfrmBaseFilter: labels per kind, the
// condition it hands back, and that condition run against staff and
// department lists on the selected engine.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

#include "database/sql.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/commands.h"
#include "core/dm.h"
#include "core/filterstore.h"
#include "widgets/frmfilter.h"
#include "fixtures.h"
#include "testdb.h"
#include "testwidgets.h"

namespace {

// The four boxes of the filter dialog: start and end of the code range, part of the name, part of
// the pinyin code.
struct Fields {
  QString start, end, name, pinyin;
};

// Returns null, with a warning from TestWidgets::child, when the dialog has no box of that name.
QLineEdit* edit(QDialog* d, const char* name) { return TestWidgets::child<QLineEdit>(d, name); }

// Opens the dialog the way the list forms do; `act` runs while it is shown.
bool runFilter(const QString& kind, const std::function<void(QDialog*)>& act) {
  // act is captured by reference, so the hook is cleared once ShowBaseFilter returns. The dialog's
  // result after act becomes ShowBaseFilter's return value; hide closes the dialog without
  // changing that result.
  Modal::setHook([&](QDialog* d) {
    d->show();
    act(d);
    const int r = d->result();
    d->hide();
    return r;
  });
  const bool accepted = ShowBaseFilter(nullptr, kind);
  Modal::setHook({});
  return accepted;
}

// Blank strings are set as well, so every box holds only this run's text. RzBitBtn1 is the 确 定
// button (see dialogLayout).
void fillAndConfirm(QDialog* d, const Fields& f) {
  edit(d, "rzedtCodeStart")->setText(f.start);
  edit(d, "rzedtCodeEnd")->setText(f.end);
  edit(d, "rzedtName")->setText(f.name);
  edit(d, "rzedtPYCode")->setText(f.pinyin);
  QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
}

// The list statement with the filter appended, as the list forms run it.
QStringList listCodes(const QString& head, const QVariantList& ownBinds, const QString& where,
                      const QVariantList& binds) {
  QSqlQuery q(Db());
  QString error;
  // Each filter begins with " AND ", so it joins a head that already ends in a WHERE clause.
  // ownBinds come first because the head's ? stands before the filter's. For the department list
  // that gives "01" for cCCode, then the filter's binds.
  if (!db::run(q, head + where, ownBinds + binds, &error)) {
    qWarning("list statement failed: %s", qPrintable(error));
    // A failed statement returns a marker list that no expected list equals, so the comparison
    // fails and shows the marker.
    return {QStringLiteral("<failed>")};
  }
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  // Sorted as strings in C++, so the result does not depend on the engine's row order: "10" comes
  // before "2".
  std::sort(out.begin(), out.end());
  return out;
}

// 1=1 gives the filter's leading AND something to follow.
const QString kStaffList = QStringLiteral("SELECT cPCode FROM tPerson WHERE 1=1");
// Category 01 holds the four departments seeded below. Category 03 reuses codes 0001 and 0002 and
// has a name with 车, so these must be kept out.
const QString kDeptList = QStringLiteral("SELECT cCode FROM tBase WHERE cCCode=?");

QStringList staff(const QString& where, const QVariantList& binds) { return listCodes(kStaffList, {}, where, binds); }
QStringList depts(const QString& where, const QVariantList& binds) {
  return listCodes(kDeptList, {QStringLiteral("01")}, where, binds);
}

QStringList sorted(QStringList l) {
  std::sort(l.begin(), l.end());
  return l;
}

}  // namespace

class TestFilterDialogs : public QObject {
  Q_OBJECT

 private:
  TestDb m_db;

 private slots:
  void initTestCase() {
    QVERIFY(m_db.setUp());
    // Codes of different lengths (2, 10, 11), letter codes, and names with a quote, a percent and
    // an underscore give the range, the order and the LIKE escaping each a row that only the right
    // behaviour matches.
    const QList<QStringList> people = {
        {"1", "张三", "ZS"},      {"2", "李四", "LS"},         {"3", "王五", "WW"},
        {"10", "赵六", "ZL"},     {"11", "钱七", "QQ"},        {"A1", "O'Neil", "ONEIL"},
        {"A2", "百%之百", "B%ZB"}, {"B1", "甲_乙", "J_Y"},     {"B2", "甲乙丙", "JYB"},
    };
    for (const QStringList& p : people)
      QVERIFY(db::exec(Db(), "INSERT INTO tPerson (cPCode, cPName, cPYCode) VALUES (?, ?, ?)", {p[0], p[1], p[2]}));
    const QList<QStringList> base = {
        {"01", "0001", "办公室", "BGS"}, {"01", "0002", "财务部", "CWB"}, {"01", "0010", "车队", "CD"},
        {"01", "0100", "维修车间", "WXCJ"}, {"03", "0001", "汉族", "HZ"},  {"03", "0002", "车族", "CZ"},
    };
    // Fixture::addBase takes category, code, name and pinyin, in that order.
    for (const QStringList& b : base) QVERIFY(Fixture::addBase(b[0], b[1], b[2], b[3]));
  }
  void init() {
    // runFilter and the tests that show the dialog directly leave the kind, the condition and the
    // messages behind. Each test starts from none of them.
    Dlg::clearShown();
    BaseFilterKind.clear();
    ClearBaseFilter();
  }
  void cleanupTestCase() { m_db.tearDown(); }

  // --- the dialog --------------------------------------------------------

  void dialogLayout() {
    TfrmBaseFilter d;
    QCOMPARE(d.size(), QSize(301, 163));
    // Minimum equal to maximum means the dialog cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.findChild<QLabel*>("rzlblPYCode")->text(), QStringLiteral("拼音简码："));
    QCOMPARE(d.findChild<QPushButton*>("RzBitBtn1")->text(), QStringLiteral(" 确 定"));
    QCOMPARE(d.findChild<QPushButton*>("RzBitBtn2")->text(), QStringLiteral(" 取 消"));
    for (const char* name : {"rzedtCodeStart", "rzedtCodeEnd", "rzedtName", "rzedtPYCode"})
      QVERIFY2(edit(&d, name), name);
    // Constructing the dialog makes it the global frmBaseFilter.
    QVERIFY(frmBaseFilter == &d);
    QVERIFY(Commands::hasForm(QStringLiteral("TfrmBaseFilter")));
  }

  void labelsPerKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("codeLabel");
    QTest::addColumn<QString>("nameLabel");
    const QList<QStringList> rows = {
        {"部门信息", "部门编码：", "部门名称："}, {"职员信息", "职员编码：", "职员姓名："},
        {"民族信息", "民族编码：", "民族名称："}, {"籍贯信息", "籍贯编码：", "籍贯名称："},
        {"车辆品牌", "品牌编码：", "品牌名称："}, {"车辆型号", "型号编码：", "型号名称："},
        {"车辆类型", "类型编码：", "类型名称："}, {"油料品种", "油品编码：", "油品名称："},
        {"维修类别", "类别编码：", "类别名称："}, {"保养类别", "类别编码：", "类别名称："},
        {"违章类别", "类别编码：", "类别名称："}, {"保险类别", "类别编码：", "类别名称："},
        {"费类信息", "类别编码：", "类别名称："}, {"往来单位", "单位编码：", "单位名称："},
        {"目的地信息", "地点编码：", "地点名称："}, {"出车原因", "原因编码：", "出车原因："},
        {"驾驶员信息", "用户编码：", "用户名称："}, {"", "用户编码：", "用户名称："},
    };
    // The empty kind needs a readable row name. It gets the same 用户 labels as 驾驶员信息.
    for (const QStringList& r : rows) QTest::newRow(qPrintable(r[0].isEmpty() ? "(none)" : r[0])) << r[0] << r[1] << r[2];
  }
  void labelsPerKind() {
    QFETCH(QString, kind);
    QFETCH(QString, codeLabel);
    QFETCH(QString, nameLabel);
    QString caption, code, name;
    runFilter(kind, [&](QDialog* d) {
      caption = d->windowTitle();
      code = d->findChild<QLabel*>("rzlblCode")->text();
      name = d->findChild<QLabel*>("rzlblName")->text();
    });
    QCOMPARE(caption, kind + QStringLiteral("〖过滤窗体〗"));
    QCOMPARE(code, codeLabel);
    QCOMPARE(name, nameLabel);
    // No message is shown for any kind, the empty one included.
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void unknownKindBuildsNothing() {
    // 驾驶员信息 has labels but no condition: the dialog is accepted, yet the filter stays empty
    // although every box is filled.
    QVERIFY(runFilter(QStringLiteral("驾驶员信息"), [](QDialog* d) { fillAndConfirm(d, {"1", "9", "张", "Z"}); }));
    QCOMPARE(BaseFilterWhere, QString());
    QVERIFY(BaseFilterBinds.isEmpty());
  }

  // Shown again, the dialog forgets the earlier filter; cancelled, the
  // caller's list shows every row again.
  void showingAndCancellingDropTheFilter() {
    QVERIFY(runFilter(QStringLiteral("职员信息"), [](QDialog* d) { fillAndConfirm(d, {"", "", "张", ""}); }));
    // Only 张三 has 张 in the name.
    QCOMPARE(staff(BaseFilterWhere, BaseFilterBinds), QStringList{"1"});

    // Shown directly (no helper): FormShow empties the condition at once.
    {
      BaseFilterKind = QStringLiteral("职员信息");
      TfrmBaseFilter d;
      d.show();
      QVERIFY(BaseFilterWhere.isEmpty());
      QVERIFY(BaseFilterBinds.isEmpty());
      d.hide();
    }
    QVERIFY(runFilter(QStringLiteral("职员信息"), [](QDialog* d) { fillAndConfirm(d, {"", "", "张", ""}); }));
    const bool accepted = runFilter(QStringLiteral("职员信息"), [](QDialog* d) {
      edit(d, "rzedtName")->setText(QStringLiteral("李"));
      QTest::mouseClick(d->findChild<QPushButton*>("RzBitBtn2"), Qt::LeftButton);
    });
    QVERIFY(!accepted);
    QCOMPARE(BaseFilterWhere, QString());
    QVERIFY(BaseFilterBinds.isEmpty());
    // After the cancel, all nine people are listed again.
    QCOMPARE(staff(BaseFilterWhere, BaseFilterBinds).size(), 9);
  }

  void enterMovesOnFromTheFirstThreeFields() {
    BaseFilterKind = QStringLiteral("部门信息");
    TfrmBaseFilter d;
    d.show();
    d.activateWindow();
    // Focus and key events need an active window. Without one, hasFocus would be false even after
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    const QStringList order = {"rzedtCodeStart", "rzedtCodeEnd", "rzedtName", "rzedtPYCode"};
    edit(&d, "rzedtCodeStart")->setFocus();
    // Three moves are checked: start to end, end to name, name to pinyin.
    for (int i = 0; i + 1 < order.size(); ++i) {
      QLineEdit* from = edit(&d, qPrintable(order[i]));
      QVERIFY(from->hasFocus());
      QTest::keyClick(from, Qt::Key_Return);
      QVERIFY2(edit(&d, qPrintable(order[i + 1]))->hasFocus(), qPrintable(order[i]));
    }
    // Enter in the pinyin field neither moves nor closes the dialog.
    QTest::keyClick(edit(&d, "rzedtPYCode"), Qt::Key_Return);
    QVERIFY(d.isVisible());
    // A dialog that was never closed also reports Rejected. Together with isVisible, this shows
    // that Enter did not accept the dialog.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(BaseFilterWhere.isEmpty());
  }

  // --- the condition's text --------------------------------------------

  void conditionText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("binds");
    // The order is passed as an int so that the test data holds a plain type. conditionText casts
    // it back.
    const int text = int(BaseFilter::CodeOrder::Text);
    const int num = int(BaseFilter::CodeOrder::NumbersWhenDigits);
    // Every LIKE carries ESCAPE '\', so a backslash in the pattern makes the next % or _ literal.
    const QString esc = QStringLiteral(" ESCAPE '\\'");
    // Blank and all-space boxes are trimmed to nothing, which gives no condition and no binds.
    QTest::newRow("nothing") << "部门信息" << QStringList{"", " ", "  ", ""} << num << "" << QVariantList{};
    // Bounds are trimmed (" B7 " becomes B7) and bound, never written into the text. An end alone
    // gives <=, a start alone gives >=.
    QTest::newRow("only end, text") << "职员信息" << QStringList{"", " B7 ", "", ""} << text << " AND cPCode<=?"
                                    << QVariantList{"B7"};
    QTest::newRow("only start, text") << "部门信息" << QStringList{"A", "", "", ""} << text << " AND cCode>=?"
                                      << QVariantList{"A"};
    // The code column follows the kind: cCode for 往来单位 and 部门信息, cPCode for 职员信息.
    QTest::newRow("range, text") << "往来单位" << QStringList{"A", "B", "", ""} << text
                                 << " AND cCode BETWEEN ? AND ?" << QVariantList{"A", "B"};
    // NumbersWhenDigits changes the text only when both bounds are all digits. A–B and 2–B stay a
    // plain BETWEEN.
    QTest::newRow("range of letters stays text") << "职员信息" << QStringList{"A", "B", "", ""} << num
                                                 << " AND cPCode BETWEEN ? AND ?" << QVariantList{"A", "B"};
    QTest::newRow("one bound not digits: text") << "职员信息" << QStringList{"2", "B", "", ""} << num
                                                << " AND cPCode BETWEEN ? AND ?" << QVariantList{"2", "B"};
    // The name is trimmed and wrapped in % on both sides, so it matches anywhere in the field.
    QTest::newRow("only the name") << "职员信息" << QStringList{"", "", " 张 ", ""} << num
                                   << " AND cPName LIKE ?" + esc << QVariantList{"%张%"};
    QTest::newRow("only the pinyin") << "车辆品牌" << QStringList{"", "", "", "dz"} << num
                                     << " AND cPYCode LIKE ?" + esc << QVariantList{"%dz%"};
    QTest::newRow("name with wildcards") << "部门信息" << QStringList{"", "", "5%_'", ""} << num
                                         << " AND cName LIKE ?" + esc << QVariantList{"%5\\%\\_'%"};
    QTest::newRow("all, text") << "出车原因" << QStringList{"1", "2", "a", "b"} << text
                               << " AND cCode BETWEEN ? AND ? AND cName LIKE ?" + esc + " AND cPYCode LIKE ?" + esc
                               << QVariantList{"1", "2", "%a%", "%b%"};
  }
  void conditionText() {
    QFETCH(QString, kind);
    QFETCH(QStringList, fields);
    QFETCH(int, order);
    QFETCH(QString, where);
    QFETCH(QVariantList, binds);
    const BaseFilter::Condition c = BaseFilter::build(kind, fields[0], fields[1], fields[2], fields[3],
                                                      static_cast<BaseFilter::CodeOrder>(order));
    QCOMPARE(c.where, where);
    QCOMPARE(c.binds, binds);
    QCOMPARE(c.isEmpty(), where.isEmpty());
    // One bind for each ?, so the engine receives the bounds and patterns in the order the text
    // uses them.
    QCOMPARE(int(c.where.count(QLatin1Char('?'))), int(c.binds.size()));
  }

  void numericRangeKeepsBindsInOrder() {
    const BaseFilter::Condition c =
        BaseFilter::build(QStringLiteral("职员信息"), "2", "10", "张", "", BaseFilter::CodeOrder::NumbersWhenDigits);
    // 2 and 10 are both digits, so the code comparison becomes a CASE expression. Its binds come
    // first, and the name pattern is last.
    QVERIFY(c.where.startsWith(QStringLiteral(" AND (CASE WHEN ")));
    QVERIFY(c.where.endsWith(QStringLiteral(" AND cPName LIKE ? ESCAPE '\\'")));
    QCOMPARE(int(c.where.count(QLatin1Char('?'))), int(c.binds.size()));
    QCOMPARE(c.binds.last(), QVariant(QStringLiteral("%张%")));
    // The absence of "10" in the text shows the bounds went into the binds, even in the CASE form.
    QVERIFY(!c.where.contains(QStringLiteral("10")));  // bounds never in the text
  }

  // --- the condition on the list ----------------------------------------

  void staffList_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");
    // Each expected list goes through sorted() before the comparison, so it can be written in any
    // order.
    QTest::newRow("no filter") << QStringList{"", "", "", ""}
                               << QStringList{"1", "10", "11", "2", "3", "A1", "A2", "B1", "B2"};
    // As numbers, 2 to 10 gives 2, 3 and 10. 1 and 11 fall outside, and no letter code is
    // included.
    QTest::newRow("2 to 10 as numbers") << QStringList{"2", "10", "", ""} << QStringList{"10", "2", "3"};
    QTest::newRow("up to 2") << QStringList{"", "2", "", ""} << QStringList{"1", "2"};
    // Letter codes compare as text: after every digit in both collations.
    QTest::newRow("from 3") << QStringList{"3", "", "", ""}
                            << QStringList{"10", "11", "3", "A1", "A2", "B1", "B2"};
    // A start above the end gives no rows; the bounds are not swapped.
    QTest::newRow("reversed range") << QStringList{"10", "2", "", ""} << QStringList{};
    QTest::newRow("letters A1..A9") << QStringList{"A1", "A9", "", ""} << QStringList{"A1", "A2"};
    QTest::newRow("name part") << QStringList{"", "", "张", ""} << QStringList{"1"};
    QTest::newRow("name with a quote") << QStringList{"", "", "O'N", ""} << QStringList{"A1"};
    // Only 百%之百 contains a literal %. As a wildcard, % would match every name.
    QTest::newRow("percent is literal") << QStringList{"", "", "%", ""} << QStringList{"A2"};
    QTest::newRow("underscore is literal") << QStringList{"", "", "甲_", ""} << QStringList{"B1"};
    // A lowercase z matches ZS, ZL and B%ZB, so the pinyin match ignores case.
    QTest::newRow("pinyin any case") << QStringList{"", "", "", "z"} << QStringList{"1", "10", "A2"};
    // Codes 1 to 3 are ZS, LS and WW. Only the first two contain S.
    QTest::newRow("range and pinyin") << QStringList{"1", "3", "", "S"} << QStringList{"1", "2"};
    // Codes 1 to 11 as numbers, narrowed by 赵 and ZL, leave 10 alone.
    QTest::newRow("range, name and pinyin") << QStringList{"1", "11", "赵", "ZL"} << QStringList{"10"};
  }
  void staffList() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    QVERIFY(runFilter(QStringLiteral("职员信息"),
                      [&](QDialog* d) { fillAndConfirm(d, {fields[0], fields[1], fields[2], fields[3]}); }));
    QCOMPARE(staff(BaseFilterWhere, BaseFilterBinds), sorted(expected));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // In text order (the list's collation) a range of 2 to 10 holds nothing.
  void textOrderFollowsTheCollation_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");
    // As text, "10" sorts before "2", so a range from 2 to 10 is empty.
    QTest::newRow("2 to 10") << QStringList{"2", "10"} << QStringList{};
    // As text, 10 to 2 holds 10, 11 and 2. Letter codes sort after every digit and stay outside.
    QTest::newRow("10 to 2") << QStringList{"10", "2"} << QStringList{"10", "11", "2"};
    // Up to "10" as text gives "1" and "10"; "11" is greater than "10".
    QTest::newRow("up to 10") << QStringList{"", "10"} << QStringList{"1", "10"};
  }
  void textOrderFollowsTheCollation() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    // Text order is forced even though the bounds are digits. listCodes sorts, and the expected
    // lists are already in that order.
    const BaseFilter::Condition c = BaseFilter::build(QStringLiteral("职员信息"), fields[0], fields[1], {}, {},
                                                      BaseFilter::CodeOrder::Text);
    QCOMPARE(staff(c.where, c.binds), expected);
  }

  void departmentList_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");
    // A text range over zero-padded codes: "0100" sorts after "0010".
    QTest::newRow("0001 to 0010") << QStringList{"0001", "0010", "", ""} << QStringList{"0001", "0002", "0010"};
    // As numbers, 1 and 2 match 0001 and 0002, since leading zeros do not count.
    QTest::newRow("1 to 2 as numbers") << QStringList{"1", "2", "", ""} << QStringList{"0001", "0002"};
    // As a number, 0010 is 10 and stays out, while 0100 is 100 and is listed. Compared as text,
    // "0100" would sort before "11".
    QTest::newRow("from 11") << QStringList{"11", "", "", ""} << QStringList{"0100"};
    // 车 appears in 车队 and 维修车间. 车族 in category 03 is kept out by the list's cCCode.
    QTest::newRow("name part") << QStringList{"", "", "车", ""} << QStringList{"0010", "0100"};
    // The lowercase cw matches CWB.
    QTest::newRow("pinyin part") << QStringList{"", "", "", "cw"} << QStringList{"0002"};
  }
  void departmentList() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    QVERIFY(runFilter(QStringLiteral("部门信息"),
                      [&](QDialog* d) { fillAndConfirm(d, {fields[0], fields[1], fields[2], fields[3]}); }));
    // There is no sorted() here: listCodes already sorts, and the expected lists are written in
    // that order.
    QCOMPARE(depts(BaseFilterWhere, BaseFilterBinds), expected);
  }
};

QTEST_MAIN(TestFilterDialogs)
#include "tst_filterdialogs_db.moc"
