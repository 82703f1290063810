// Departments, staff, partner units and the company name through the real
// forms: add, edit, cancel, delete, in-use refusals, duplicate names (case
// ignored), code proposals, live pinyin, hostile text, the filter kept per
// form, authority refusals, failures that keep the typed values, the
// workstation's switches, and the company name at the next login.
#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "core/session.h"
#include "database/sql.h"
#include "fixtures.h"
#include "queries.h"
#include "masterdata/frmcompany.h"
#include "masterdata/frmbase.h"
#include "masterdata/frmdepartment.h"
#include "masterdata/frmperson.h"
#include "masterdata/frmunit.h"
#include "masterdata/organisationstore.h"
#include "platform/edition.h"
#include "platform/pinyin.h"
#include "recordforms.h"
#include "shell/frmmain.h"
#include "testdb.h"
#include "twodesks.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmfilter.h"
#include "widgets/frmgrefer.h"
#include "widgets/grefer.h"
#include "widgets/modal.h"
#include "widgets/referencefield.h"

using namespace RecordForms;

namespace {

// Drives the department, staff and partner-unit master-data forms and the company-name dialog
// through their widgets against a test database, then checks the stored rows, the texts recorded
// by Dlg and each form's edit mode. The helpers map a Kind to its form class, its code, name and
// pinyin box names, a direct SQL insert and a name query, so data-driven slots can run one
// scenario over all three kinds. Before each slot, init prepares the database, makes Admin the
// session user, clears the recorded dialogs, resets the organisation switches and drops the three
// saved filters. Failures are injected with a trigger named fail_stmt, on SQLite or PostgreSQL.
// kRefusal holds the permission-refusal text that the rights tests expect.
const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");

// Picks which of the three forms a helper or data row is about; Q_DECLARE_METATYPE below lets
// QTest data columns carry it.
enum class Kind { Department, Staff, Unit };

// Builds the form for k on the shared TestSession() and shows it before returning the owning
// pointer, so callers can click toolbar buttons and read the list straight away.
std::unique_ptr<TMasterDataForm> openForm(Kind k) {
  std::unique_ptr<TMasterDataForm> f;
  switch (k) {
    case Kind::Department: f = std::make_unique<TfrmDepartment>(TestSession()); break;
    case Kind::Staff: f = std::make_unique<TfrmPerson>(TestSession()); break;
    case Kind::Unit: f = std::make_unique<TfrmUnit>(TestSession()); break;
  }
  f->show();
  return f;
}

// Object names of one form's code, name and pinyin boxes, passed as C strings to the RecordForms
// helpers click, type, box and writable.
struct Boxes {
  const char* code;
  const char* name;
  const char* pinyin;
};
// Maps each kind to its box names. The trailing empty return is reached only for a value outside
// the three enumerators, and it yields null pointers.
Boxes boxesOf(Kind k) {
  switch (k) {
    case Kind::Department: return {"rzedtDepCode", "rzedtDepName", "rzedtDepPY"};
    case Kind::Staff: return {"rzedtPersonCode", "rzedtPersonName", "rzedtPersonPY"};
    case Kind::Unit: return {"rzedtUCode", "rzedtUName", "rzedtUPYCode"};
  }
  return {};
}

// A row of the kind written directly.
bool addRow(Kind k, const QString& code, const QString& name, const QString& unitCategory = QStringLiteral("01")) {
  switch (k) {
    // Departments go into tBase under category "01", the same scope that namesIn reads, and are
    // given an empty pinyin.
    case Kind::Department: return Fixture::addBase(QStringLiteral("01"), code, name, QString());
    case Kind::Staff:
      // The staff insert fills cPYCode itself with Pinyin::initials(name), because here the row is
      // written without the form.
      return Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES (?,?,?)"),
                          {code, name, Pinyin::initials(name)});
    // unitCategory is the stored category code, "01" by default, not the combo text that
    // addThroughForm takes.
    case Kind::Unit: return Fixture::addUnit(code, name, QString(), unitCategory);
  }
  return false;
}

// Returns the stored names of one kind in code order, so tests can compare them by position.
// Departments are limited to category "01", which keeps the "03" row added in proposals out of the
// count.
QStringList namesIn(Kind k) {
  QString sql;
  switch (k) {
    case Kind::Department: sql = QStringLiteral("SELECT cName FROM tBase WHERE cCCode='01' ORDER BY cCode"); break;
    case Kind::Staff: sql = QStringLiteral("SELECT cPName FROM tPerson ORDER BY cPCode"); break;
    case Kind::Unit: sql = QStringLiteral("SELECT cName FROM tUnit ORDER BY cCode"); break;
  }
  return Query::values(sql);
}

// Adds through the form: 添加, the name (and for units the category), 保存.
void addThroughForm(TMasterDataForm* f, Kind k, const QString& name, const QString& unitCategory = QStringLiteral("油气站")) {
  // ToolButton4 is 添加 and ToolButton2 is 保存, as layout checks. QVERIFY in a void helper only
  // returns from the helper, so after a failed click the calling test carries on and fails on its
  // own later checks.
  QVERIFY(click(f, "ToolButton4"));
  type(f, boxesOf(k).name, name);
  // Only units have a category, and it is chosen by its displayed text: the default 油气站 carries
  // data "01", the same category as addRow's default.
  if (k == Kind::Unit) choose(f, "rzcmbUType", unitCategory);
  QVERIFY(click(f, "ToolButton2"));
}

// Fails every insert (or delete) of a table's rows that meet the condition:
// the injected failure, on either engine.
bool failStatements(const QString& table, const QString& condition = QStringLiteral("1=1"),
                    const QString& event = QStringLiteral("INSERT")) {
  // A DELETE trigger sees the old row and an INSERT trigger sees the new one, so the condition's
  // column is qualified with the matching prefix.
  const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD.") : QStringLiteral("NEW.");
  // Only cCCode is qualified: "cCCode='16'" becomes "NEW.cCCode='16'" for an insert. The default
  // "1=1" has nothing to replace, so it fails every row; any other column name would stay
  // unqualified.
  const QString when = QString(condition).replace(QStringLiteral("cCCode"), row + QStringLiteral("cCCode"));
  // SQLite takes the condition and the abort directly in the trigger body.
  if (!TestDb::usePg())
    return Fixture::sql(QStringLiteral("CREATE TRIGGER fail_stmt BEFORE %1 ON %2 WHEN %3 "
                                       "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                            .arg(event, table, when));
  // PostgreSQL first needs a trigger function and then a row trigger whose WHEN condition is in
  // parentheses. Both are named fail_stmt, so a test can install only one injected failure.
  return Fixture::sql(QStringLiteral("CREATE FUNCTION fail_stmt() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$$BEGIN RAISE EXCEPTION 'injected'; END$$")) &&
         Fixture::sql(QStringLiteral("CREATE TRIGGER fail_stmt BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                                     "EXECUTE FUNCTION fail_stmt()")
                          .arg(event, table, when));
}
// Shorthand for failStatements with the INSERT event.
bool failInserts(const QString& table, const QString& condition = QStringLiteral("1=1")) {
  return failStatements(table, condition);
}

}  // namespace

// Needed for addColumn<Kind> and QFETCH(Kind, ...). It sits outside the anonymous namespace
// because the macro specialises a template at global scope.
Q_DECLARE_METATYPE(Kind)

class TestOrganisation : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // Runs before every test row, data rows included, so each row starts from a prepared database
  // with no recorded dialogs.
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    TestSession().CurUserName = QStringLiteral("系统管理员");
    Dlg::clearShown();
    Organisation::resetSwitches();
    // Filters are saved per form kind under these names and outlive a form, as
    // filterKeptPerFormKind shows. Clearing them stops one test's filter from shaping another
    // test's lists.
    for (const char* k : {"部门信息", "职员信息", "往来单位"}) ClearBaseFilter(QString::fromUtf8(k));
  }
  // resetModal drops any hook set with Modal::setHook. The edition goes back to Hub because
  // workstationSwitches switches it to Desk.
  void cleanup() {
    resetModal();
    Organisation::resetSwitches();
    Edition::set(Edition::Kind::Hub);
    m_db.tearDown();
  }

  // Titles and button texts are compared exactly, including their leading and padding blanks.
  void layout() {
    TfrmDepartment d(TestSession());
    QCOMPARE(d.windowTitle(), QStringLiteral(" 部门信息"));
    const QList<QPair<const char*, QString>> buttons = {
        {"ToolButton4", "  添加  "}, {"ToolButton5", " 编辑 "}, {"ToolButton6", " 删除 "}, {"ToolButton2", " 保存 "},
        {"ToolButton1", " 放弃 "},   {"ToolButton9", "查询"},    {"ToolButton10", "刷新"},  {"ToolButton8", "退出"}};
    for (const auto& b : buttons)
      QCOMPARE(d.findChild<QAbstractButton*>(QLatin1String(b.first))->text(), b.second);
    TfrmPerson p(TestSession());
    QCOMPARE(p.windowTitle(), QStringLiteral(" 职员信息"));
    QStringList titles;
    for (const auto& c : p.listModel()->columns()) titles << c.title;
    QCOMPARE(titles, QStringList({"职员编码", "职员姓名", "拼音简码", "所在部门", "职务", "身份证号", "性别", "联系电话",
                                  "邮箱", "地址"}));
    TfrmUnit u(TestSession());
    QCOMPARE(u.windowTitle(), QStringLiteral(" 往来单位信息"));
    auto* type = u.findChild<QComboBox*>(QStringLiteral("rzcmbUType"));
    QStringList items;
    // Each entry is recorded as text=data. The data is the stored category code, so choosing 保险公司
    // stores "03", which addEditCancelDelete then reads back from cLB.
    for (int i = 0; i < type->count(); ++i) items << type->itemText(i) + QLatin1Char('=') + type->itemData(i).toString();
    QCOMPARE(items, QStringList({"油气站=01", "车商=02", "保险公司=03", "车管所=04", "其它=05"}));
    // Every form is opened by its class name, as the main window and the picker do.
    for (const char* cls : {"TfrmDepartment", "TfrmPerson", "TfrmUnit", "TfrmCompany", "TfrmBase"})
      QVERIFY2(Commands::hasForm(QString::fromLatin1(cls)), cls);
  }

  // --- code proposals ----------------------------------------------------------

  void proposals_data() {
    // Department and unit proposals are zero-padded to four digits, one above the highest code.
    // Staff codes are compared as numbers: "9" and "10" give "11", and a code such as "A12" that
    // is not a number is ignored, so "7" and "A12" give "8".
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("department, none") << Kind::Department << QStringList() << "0001";
    QTest::newRow("department, 0009 0010") << Kind::Department << QStringList{"0009", "0010"} << "0011";
    QTest::newRow("staff, none") << Kind::Staff << QStringList() << "1";
    QTest::newRow("staff, 9 10 (numbers, not text)") << Kind::Staff << QStringList{"9", "10"} << "11";
    QTest::newRow("staff, a code that is no number") << Kind::Staff << QStringList{"7", "A12"} << "8";
    QTest::newRow("unit, none") << Kind::Unit << QStringList() << "0001";
    QTest::newRow("unit, 0009 0010") << Kind::Unit << QStringList{"0009", "0010"} << "0011";
  }
  void proposals() {
    QFETCH(Kind, kind);
    QFETCH(QStringList, codes);
    QFETCH(QString, proposed);
    // Seeds the codes of the data row, named 名0, 名1 and so on.
    for (int i = 0; i < codes.size(); ++i) QVERIFY(addRow(kind, codes[i], QStringLiteral("名%1").arg(i)));
    // Rows of other scopes never count: another dictionary category.
    QVERIFY(Fixture::addBase(QStringLiteral("03"), QStringLiteral("0500"), QStringLiteral("汉族")));
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(box(f.get(), boxesOf(kind).code), proposed);
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    // The generated codes stay closed to typing; the staff code may be typed.
    QCOMPARE(writable(f.get(), boxesOf(kind).code), kind == Kind::Staff);
    QVERIFY(!writable(f.get(), boxesOf(kind).pinyin));
  }

  // --- add, edit, cancel, delete -----------------------------------------------

  void addEditCancelDelete_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("department") << Kind::Department;
    QTest::newRow("staff") << Kind::Staff;
    QTest::newRow("unit") << Kind::Unit;
  }
  // One add, edit, cancel and delete cycle per kind, starting from an empty table.
  void addEditCancelDelete() {
    QFETCH(Kind, kind);
    const Boxes b = boxesOf(kind);
    auto f = openForm(kind);
    QCOMPARE(f->listModel()->rowCount(), 0);
    // An empty list: nothing to edit or delete.
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList({"当前无数据,不能编辑!", "当前无数据,不能删除!"}));
    Dlg::clearShown();

    // Adding: the toolbar switches, the boxes open, pinyin follows the name live.
    QVERIFY(click(f.get(), "ToolButton4"));
    // In add mode 添加 is disabled and 保存 is enabled.
    QVERIFY(!f->findChild<QAbstractButton*>(QStringLiteral("ToolButton4"))->isEnabled());
    QVERIFY(f->findChild<QAbstractButton*>(QStringLiteral("ToolButton2"))->isEnabled());
    // Pinyin is recomputed on each name change in add mode: the expected "LQ(A1)" shows the
    // Chinese reduced to initials, the blank dropped and the ASCII part kept.
    type(f.get(), b.name, QStringLiteral("蓝鹊 (A1)"));
    QCOMPARE(box(f.get(), b.pinyin), QStringLiteral("LQ(A1)"));
    if (kind == Kind::Unit) choose(f.get(), "rzcmbUType", QStringLiteral("保险公司"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(namesIn(kind), QStringList{"蓝鹊 (A1)"});
    // The first code of an empty table follows the proposal rules: "1" for staff, "0001"
    // otherwise.
    const QString firstCode = kind == Kind::Staff ? QStringLiteral("1") : QStringLiteral("0001");
    // After a save the form locates the new row by its code and shows it in the detail.
    QCOMPARE(f->locateCode(), firstCode);
    QCOMPARE(box(f.get(), b.code), firstCode);
    QCOMPARE(box(f.get(), b.pinyin), QStringLiteral("LQ(A1)"));
    if (kind == Kind::Unit) {
      QCOMPARE(box(f.get(), "rzcmbUType"), QStringLiteral("保险公司"));
      QCOMPARE(Db().isValid(), true);
      // cLB holds the combo's data value, not its text.
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cLB FROM tUnit")).toString(), QStringLiteral("03"));
    }

    // Browsing: typing in the name box leaves the pinyin alone.
    QVERIFY(!writable(f.get(), b.name));
    f->findChild<QLineEdit*>(QLatin1String(b.name))->setText(QStringLiteral("别的"));
    QCOMPARE(box(f.get(), b.pinyin), QStringLiteral("LQ(A1)"));

    // Two more rows; a cancelled add returns to the last row.
    Dlg::clearShown();
    addThroughForm(f.get(), kind, QStringLiteral("第二"));
    addThroughForm(f.get(), kind, QStringLiteral("第三"));
    QCOMPARE(f->listModel()->rowCount(), 3);
    // A click on the first row fills the detail.
    f->rowClick(0);
    QCOMPARE(box(f.get(), b.name), QStringLiteral("蓝鹊 (A1)"));
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), b.name, QStringLiteral("放弃的"));
    // 放弃 after an add goes to the last row, index 2, not to row 0 that was clicked before 添加.
    QVERIFY(click(f.get(), "ToolButton1"));
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(f->currentRow(), 2);
    QCOMPARE(box(f.get(), b.name), QStringLiteral("第三"));
    QCOMPARE(namesIn(kind).size(), 3);

    // Editing the first row keeps its code; saving it unchanged succeeds.
    f->page().grid->setCurrentIndex(f->listModel()->index(0, 0));
    f->rowClick(0);
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
    QVERIFY(!writable(f.get(), b.code));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    QCOMPARE(f->currentRow(), 0);
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), b.name, QStringLiteral("改过的"));
    // The edited name re-derives its pinyin just as an added one does.
    QCOMPARE(box(f.get(), b.pinyin), QStringLiteral("GGD"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(namesIn(kind).first(), QStringLiteral("改过的"));
    QCOMPARE(box(f.get(), b.code), firstCode);
    // A cancelled edit returns to the edited row with its stored values.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), b.name, QStringLiteral("不要"));
    QVERIFY(click(f.get(), "ToolButton1"));
    QCOMPARE(f->currentRow(), 0);
    QCOMPARE(box(f.get(), b.name), QStringLiteral("改过的"));

    // Delete: No keeps the row, Yes deletes it; the last row is current after.
    Dlg::clearShown();
    // The queued No answers only the first confirmation. The second click finds no queued answer
    // and the deletion goes ahead.
    Dlg::queueAnswer(Dlg::Answer::No);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(namesIn(kind).size(), 3);
    QVERIFY(click(f.get(), "ToolButton6"));
    const QString what = kind == Kind::Department ? QStringLiteral("部门") : kind == Kind::Staff ? QStringLiteral("职员") : QStringLiteral("单位");
    // The question names the record it deletes: the current row's code and name.
    const QString ask = "请确认是否删除当前" + what + "信息\n" + firstCode + "  改过的";
    // Both confirmations are recorded, with the same text, before the success message.
    QCOMPARE(Dlg::shownTexts(), QStringList({ask, ask, "删除" + what + "信息成功!"}));
    QCOMPARE(Dlg::shown().at(0).caption, QStringLiteral("确认"));
    QCOMPARE(namesIn(kind), QStringList({"第二", "第三"}));
    // Of the two remaining rows the last one, index 1, becomes current, and locateCode is cleared
    // once a delete has finished.
    QCOMPARE(f->currentRow(), 1);
    QCOMPARE(f->locateCode(), QString());
  }

  // --- save refusals --------------------------------------------------------------

  void required_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    // A name of blanks counts as empty, so the name is trimmed before the check.
    QTest::newRow("department name") << Kind::Department << "  " << "" << "部门名称不能为空!";
    QTest::newRow("staff name") << Kind::Staff << "" << "" << "职员名称不能为空!";
    QTest::newRow("unit name") << Kind::Unit << "" << "油气站" << "单位名称不能为空!";
    QTest::newRow("unit category") << Kind::Unit << "中石化" << "" << "单位类别不能为空!";
  }
  void required() {
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, message);
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), boxesOf(kind).name, name);
    if (kind == Kind::Unit) choose(f.get(), "rzcmbUType", category);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    // A refused save stays in add mode and writes nothing.
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QVERIFY(namesIn(kind).isEmpty());
  }

  // First save: the proposed code "6" has been blanked, so it is refused. Second save: "5" already
  // belongs to a row. The typed name and duty must survive both refusals.
  void staffCodeRequiredAndTaken() {
    QVERIFY(addRow(Kind::Staff, QStringLiteral("5"), QStringLiteral("张三")));
    auto f = openForm(Kind::Staff);
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(box(f.get(), "rzedtPersonCode"), QStringLiteral("6"));
    type(f.get(), "rzedtPersonCode", QString());
    type(f.get(), "rzedtPersonName", QStringLiteral("李四"));
    QVERIFY(click(f.get(), "ToolButton2"));
    type(f.get(), "rzedtPersonCode", QStringLiteral("5"));
    type(f.get(), "rzedtDuty", QStringLiteral("司机"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList({"职员编码不能为空!", "对不起,当前职员编号已存在!"}));
    // Still adding, nothing typed lost.
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(box(f.get(), "rzedtPersonName"), QStringLiteral("李四"));
    QCOMPARE(box(f.get(), "rzedtDuty"), QStringLiteral("司机"));
    QCOMPARE(namesIn(Kind::Staff), QStringList{"张三"});
    // The code box takes digits only.
    auto* code = f->findChild<QLineEdit*>(QStringLiteral("rzedtPersonCode"));
    code->clear();
    // The code box's input rule drops the letter and the dash: keyClicks "1a2-" leaves "12".
    QTest::keyClicks(code, QStringLiteral("1a2-"));
    QCOMPARE(code->text(), QStringLiteral("12"));
  }

  // A code of digits is one number: "007" is the code "7", taken or saved as "7".
  void staffCodeIsItsIntegerText() {
    QVERIFY(addRow(Kind::Staff, QStringLiteral("7"), QStringLiteral("张三")));
    auto f = openForm(Kind::Staff);
    // "007" is the number 7, which is already taken, and the box is rewritten to "7". "0008" is
    // stored as "8" and "000" as "0".
    const struct {
      QString typed, name, message, boxAfter;
    } cases[] = {
        {QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("对不起,当前职员编号已存在!"), QStringLiteral("7")},
        {QStringLiteral("0008"), QStringLiteral("李四"), QStringLiteral("操作成功!"), {}},
        {QStringLiteral("000"), QStringLiteral("王五"), QStringLiteral("操作成功!"), {}},
    };
    for (const auto& c : cases) {
      Dlg::clearShown();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "rzedtPersonCode", c.typed);
      type(f.get(), "rzedtPersonName", c.name);
      QVERIFY(click(f.get(), "ToolButton2"));
      QCOMPARE(Dlg::shownTexts(), QStringList{c.message});
      if (!c.boxAfter.isEmpty()) QCOMPARE(box(f.get(), "rzedtPersonCode"), c.boxAfter);
      // Cancels only when the save was refused, so the next case starts a fresh add from browse
      // mode.
      if (f->editMode() == QStringLiteral("增加")) QVERIFY(click(f.get(), "ToolButton1"));
    }
    // Query::rows joins each row's columns with '|'. The codes sort as text: "0", "7", "8".
    QCOMPARE(Query::rows(QStringLiteral("SELECT cPCode,cPName FROM tPerson ORDER BY cPCode")),
             (QStringList{QStringLiteral("0|王五"), QStringLiteral("7|张三"), QStringLiteral("8|李四")}));
  }

  void duplicates_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: saved
    // Names are compared case-blind, but the message shows the name exactly as it was typed.
    QTest::newRow("department, other case") << Kind::Department << "ABC" << "abc" << "部门:abc 已存在，请查证!";
    QTest::newRow("department, blanks around (shown as typed)")
        << Kind::Department << "车队" << " 车队 " << "部门: 车队  已存在，请查证!";
    QTest::newRow("department, quote") << Kind::Department << "O'Neil" << "o'neil" << "部门:o'neil 已存在，请查证!";
    // % and _ are compared literally, so "a_b" does not clash with "a%b" and is saved.
    QTest::newRow("department, pattern characters are no pattern") << Kind::Department << "a%b" << "a_b" << "";
    QTest::newRow("staff, other case") << Kind::Staff << "Tom" << "TOM" << "职员:TOM 已存在，请查证!";
    QTest::newRow("staff, Chinese") << Kind::Staff << "张三" << "张三" << "职员:张三 已存在，请查证!";
    // The trailing blank is trimmed away, and both rows are in category "01" (addRow's default,
    // and 油气站 for addThroughForm), so they clash.
    QTest::newRow("unit, same category") << Kind::Unit << "中石化" << "中石化 " << "单位:中石化 已存在，请查证!";
  }
  void duplicates() {
    QFETCH(Kind, kind);
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Every kind is seeded with code "0001", staff included, because only the name matters here.
    QVERIFY(addRow(kind, QStringLiteral("0001"), existing));
    auto f = openForm(kind);
    addThroughForm(f.get(), kind, typed);
    if (message.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
      QCOMPARE(namesIn(kind).size(), 2);
    } else {
      QCOMPARE(Dlg::shownTexts(), QStringList{message});
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
      QCOMPARE(namesIn(kind).size(), 1);
    }
  }

  void unitDuplicateOnlyWithinCategory() {
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达"), QStringLiteral("01")));
    auto f = openForm(Kind::Unit);
    // 车商 stores "02" while the existing row is "01", so the same name is accepted.
    addThroughForm(f.get(), Kind::Unit, QStringLiteral("通达"), QStringLiteral("车商"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    // Editing the new one into the first one's category clashes.
    QVERIFY(click(f.get(), "ToolButton5"));
    choose(f.get(), "rzcmbUType", QStringLiteral("油气站"));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"单位:通达 已存在，请查证!"});
  }

  void workstationSwitches() {
    // The workstation: no duplicate-name test here, "4S商家" for category 02
    // in the list while the choice list keeps "车商".
    Edition::set(Edition::Kind::Desk);
    // Switching the edition changes what Organisation::switches() returns; setting the edition is
    // enough.
    QCOMPARE(Organisation::switches().dealerCategoryName, QStringLiteral("4S商家"));
    QVERIFY(!Organisation::switches().duplicateNameTest);
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("车队")));
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达"), QStringLiteral("02")));
    {
      auto f = openForm(Kind::Department);
      // With the duplicate test off, a second 车队 is saved.
      addThroughForm(f.get(), Kind::Department, QStringLiteral("车队"));
      QCOMPARE(namesIn(Kind::Department).size(), 2);
    }
    auto u = openForm(Kind::Unit);
    QCOMPARE(u->findChild<QComboBox*>(QStringLiteral("rzcmbUType"))->itemText(1), QStringLiteral("车商"));
    // The list column cLBName shows the workstation's name for category "02", while the detail
    // combo keeps 车商.
    QCOMPARE(currentText(u.get(), QStringLiteral("cLBName")), QStringLiteral("4S商家"));
    QCOMPARE(box(u.get(), "rzcmbUType"), QStringLiteral("车商"));
    addThroughForm(u.get(), Kind::Unit, QStringLiteral("通达"), QStringLiteral("车商"));
    QCOMPARE(namesIn(Kind::Unit).size(), 2);
    // Both rows store "02", so the renamed label changes only what is shown.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tUnit WHERE cLB='02'")).toInt(), 2);
    QCOMPARE(currentText(u.get(), QStringLiteral("cLBName")), QStringLiteral("4S商家"));
    QCOMPARE(box(u.get(), "rzcmbUType"), QStringLiteral("车商"));
    // The switch can be set without the edition.
    Edition::set(Edition::Kind::Hub);
    // Setting the switches directly, still under Hub, turns off the staff form's duplicate-name
    // test.
    Organisation::setSwitches({false, QStringLiteral("车商")});
    QVERIFY(!Organisation::staffSpec().testDuplicateName);
  }

  void hostileTextSavedAndFoundLiterally_data() {
    QTest::addColumn<QString>("name");
    // Each value contains characters that matter to SQL literals or LIKE patterns. The last is 600
    // copies of one character, to test length.
    QTest::newRow("quotes") << "O'Brien \"Bob\"";
    QTest::newRow("percent") << "100%";
    QTest::newRow("underscore") << "a_b";
    QTest::newRow("bracket") << "[x]";
    QTest::newRow("statement") << "x'); DELETE FROM tPerson; --";
    QTest::newRow("long") << QString(600, QChar(0x9E4A));
  }
  void hostileTextSavedAndFoundLiterally() {
    QFETCH(QString, name);
    // Decoys that a pattern would match.
    QVERIFY(addRow(Kind::Staff, QStringLiteral("1"), QStringLiteral("100x")));
    QVERIFY(addRow(Kind::Staff, QStringLiteral("2"), QStringLiteral("aXb")));
    QVERIFY(addRow(Kind::Staff, QStringLiteral("3"), QStringLiteral("x")));
    auto f = openForm(Kind::Staff);
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzedtPersonName", name);
    // The same text goes into every free-text box of the staff form, and the address is read back
    // below.
    for (const char* b : {"rzedtDuty", "rzedtPCardNo", "rzedtPPhone", "rzedtPEMail", "rzedtPAddress"})
      type(f.get(), b, name);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    // Four rows: the seeded three plus the new one, so nothing in the text was run as a statement.
    QCOMPARE(namesIn(Kind::Staff).size(), 4);
    QCOMPARE(box(f.get(), "rzedtPersonName"), name);
    QCOMPARE(box(f.get(), "rzedtPAddress"), name);
    // The filter on the name finds exactly that row.
    answerFilter({{}, {}, name, {}});
    QVERIFY(click(f.get(), "ToolButton9"));
    // Column 1 of the staff list is the name.
    QCOMPARE(column(f.get(), 1), QStringList{name});
  }

  // --- in use ---------------------------------------------------------------------

  void inUse_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");  // the using row, with ? for the code or name
    QTest::addColumn<bool>("byName");
    // Each row gives the table whose row refers to the record. byName marks columns that hold the
    // staff member's name rather than a code.
    QTest::newRow("department by staff") << Kind::Department << "tPerson"
                                         << "INSERT INTO tPerson (cPCode,cPName,cDCode) VALUES ('9','x',?)" << false;
    QTest::newRow("department by driver") << Kind::Department << "tDriver"
                                          << "INSERT INTO tDriver (cCode,cName,cDepCode) VALUES ('9','x',?)" << false;
    QTest::newRow("department by vehicle") << Kind::Department << "tCar"
                                           << "INSERT INTO tCar (cCode,cDepCode) VALUES ('京A1',?)" << false;
    QTest::newRow("unit by refuelling") << Kind::Unit << "tJYB" << "INSERT INTO tJYB (iCarID,cDWBH) VALUES (1,?)" << false;
    QTest::newRow("unit by insurance") << Kind::Unit << "tBXB" << "INSERT INTO tBXB (iCarID,cDWBH) VALUES (1,?)" << false;
    QTest::newRow("staff as vehicle user") << Kind::Staff << "tCSCB" << "INSERT INTO tCSCB (iCarID,cYCR) VALUES (1,?)" << true;
    QTest::newRow("staff as refuelling handler") << Kind::Staff << "tJYB"
                                                 << "INSERT INTO tJYB (iCarID,cHandler) VALUES (1,?)" << true;
    QTest::newRow("staff as repair handler") << Kind::Staff << "tWXB"
                                             << "INSERT INTO tWXB (iCarID,cHandler) VALUES (1,?)" << true;
  }
  void inUse() {
    QFETCH(Kind, kind);
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(bool, byName);
    const QString code = kind == Kind::Staff ? QStringLiteral("7") : QStringLiteral("0007");
    QVERIFY(addRow(kind, code, QStringLiteral("王五")));
    // Binds the name or the code into the using row, according to byName.
    QVERIFY(Fixture::sql(insert, {byName ? QStringLiteral("王五") : code}));
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton6"));
    // The refusal names the table where the use was found.
    QCOMPARE(Dlg::shownTexts(), QStringList{"该数据在 " + table + " 表中已被使用,不能删除!"});
    QCOMPARE(namesIn(kind).size(), 1);
    // After the name in the handler column is replaced by the code, nothing refers to the record
    // any more, and the delete goes through with its confirmation.
    if (byName) {
      // Handler columns hold names: the staff code there is no use of it.
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE ") + table + (table == "tCSCB" ? " SET cYCR=?" : " SET cHandler=?"),
                           {code}));
      Dlg::clearShown();
      QVERIFY(click(f.get(), "ToolButton6"));
      QCOMPARE(Dlg::shownTexts(), QStringList({"请确认是否删除当前职员信息\n" + code + "  王五", "删除职员信息成功!"}));
      QVERIFY(namesIn(kind).isEmpty());
    }
  }

  // These uses (tCSCB.cDCode, tCar.cUnitCode) are not among the checked columns, so each delete
  // goes ahead: no queued answer is needed and both tables end up empty.
  void notTestedUsesDoNotBlock() {
    // A department used only by dispatch records, a unit used only by vehicles.
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("车队")));
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,cDCode) VALUES (1,'0001')")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCar (cCode,cUnitCode) VALUES ('京A1','0001')")));
    for (Kind k : {Kind::Department, Kind::Unit}) {
      auto f = openForm(k);
      QVERIFY(click(f.get(), "ToolButton6"));
      QVERIFY(namesIn(k).isEmpty());
    }
  }

  // --- concurrency and failures -------------------------------------------------

  void codeTakenMeanwhileIsRenumbered() {
    // The proposal "0001" is taken when 添加 is clicked. The direct insert below claims it before
    // 保存.
    auto f = openForm(Kind::Department);
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(box(f.get(), "rzedtDepCode"), QStringLiteral("0001"));
    type(f.get(), "rzedtDepName", QStringLiteral("财务部"));
    // Another workstation takes 0001 first.
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("办公室")));
    // The save notices the clash, stores the next free code, "0002", and shows it in the code box.
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cCode FROM tBase WHERE cName='财务部'")).toString(),
             QStringLiteral("0002"));
    QCOMPARE(box(f.get(), "rzedtDepCode"), QStringLiteral("0002"));
  }

  // Another workstation changed the record since it was shown (a further
  // column only): the save is refused, nothing typed here is written, and
  // the stored record is shown again.
  void editOfChangedRecord() {
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达")));
    auto f = openForm(Kind::Unit);
    QVERIFY(click(f.get(), "ToolButton5"));
    {
      // Desk opens a second connection with the same parameters. The scope closes it before the
      // save.
      TwoDesks::Desk other(m_db.params());
      QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
      // Only cPhone changes, not a box being edited, and the save is still refused.
      QVERIFY(db::exec(other.db(), QStringLiteral("UPDATE tUnit SET cPhone='2222' WHERE cCode='0001'")));
    }
    type(f.get(), "rzedtUName", QStringLiteral("通达物流"));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起,该记录已被其他用户修改,请刷新后再操作!"});
    // The form leaves edit mode and reloads, so the typed 通达物流 is replaced by the stored name.
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(namesIn(Kind::Unit), QStringList{QStringLiteral("通达")});
    QCOMPARE(box(f.get(), "rzedtUName"), QStringLiteral("通达"));
  }

  void editOfDeletedRecord() {
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达")));
    auto f = openForm(Kind::Unit);
    QVERIFY(click(f.get(), "ToolButton5"));
    // Removes the record while the form is still editing it.
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tUnit")));
    QVERIFY(click(f.get(), "ToolButton2"));
    // Said so, and the stored list shown again.
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起,待编辑的数据不存在!"});
    QCOMPARE(f->editMode(), QString());
    QVERIFY(namesIn(Kind::Unit).isEmpty());
  }

  void failedSaveKeepsEverything() {
    QVERIFY(addRow(Kind::Staff, QStringLiteral("1"), QStringLiteral("张三")));
    // The trigger is created after the seed row, so only the form's insert fails.
    QVERIFY(failInserts(QStringLiteral("tPerson")));
    auto f = openForm(Kind::Staff);
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzedtPersonName", QStringLiteral("李四"));
    type(f.get(), "rzedtPPhone", QStringLiteral("12345"));
    choose(f.get(), "rzcmbPSex", QStringLiteral("女"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"更新职员表错误!"});
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(box(f.get(), "rzedtPersonName"), QStringLiteral("李四"));
    QCOMPARE(box(f.get(), "rzedtPPhone"), QStringLiteral("12345"));
    QCOMPARE(box(f.get(), "rzcmbPSex"), QStringLiteral("女"));
    // The list is left as it was, with the seed row only.
    QCOMPARE(column(f.get(), 1), QStringList{"张三"});
  }

  void failedDeleteKeepsTheRow() {
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0001"), QStringLiteral("通达")));
    QVERIFY(addRow(Kind::Unit, QStringLiteral("0002"), QStringLiteral("顺风")));
    // Every delete from tUnit fails from here on.
    QVERIFY(failStatements(QStringLiteral("tUnit"), QStringLiteral("1=1"), QStringLiteral("DELETE")));
    auto f = openForm(Kind::Unit);
    QVERIFY(click(f.get(), "ToolButton6"));
    // The form opens on its last row, 0002, so the confirmation names it, and the failure is
    // reported after the question.
    QCOMPARE(Dlg::shownTexts(), QStringList({"请确认是否删除当前单位信息\n0002  顺风", "删除单位信息失败!"}));
    QCOMPARE(namesIn(Kind::Unit).size(), 2);
    QCOMPARE(column(f.get(), 1), QStringList({"通达", "顺风"}));
    // The row that failed to delete stays current.
    QCOMPARE(f->currentRow(), 1);
  }

  // The detail shows the current row however it became current: moved by
  // the keys or clicked.
  void detailFollowsTheCurrentRow() {
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("办公室")));
    QVERIFY(addRow(Kind::Department, QStringLiteral("0002"), QStringLiteral("车队")));
    auto f = openForm(Kind::Department);
    QTableView* grid = f->page().grid;
    // The form opens on the last row, 车队.
    QCOMPARE(box(f.get(), "rzedtDepName"), QStringLiteral("车队"));
    grid->setFocus();
    // The grid needs focus for Key_Up, which moves from row 1 to row 0.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(f->currentRow(), 0);
    QCOMPARE(box(f.get(), "rzedtDepName"), QStringLiteral("办公室"));
    // Clicks column 1, the name cell, of row 1 in viewport coordinates.
    const QRect cell = grid->visualRect(f->listModel()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(box(f.get(), "rzedtDepName"), QStringLiteral("车队"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(f->listModel()->index(0, 1)).center());
    QCOMPARE(box(f.get(), "rzedtDepName"), QStringLiteral("办公室"));
    QCOMPARE(box(f.get(), "rzedtDepCode"), QStringLiteral("0001"));
    // Enter in a box moves on to the next one.
    QVERIFY(click(f.get(), "ToolButton4"));
    auto* name = f->findChild<QLineEdit*>(QStringLiteral("rzedtDepName"));
    // hasFocus is true only for the focus widget of the active window, so the form is made active
    // first.
    QApplication::setActiveWindow(f.get());
    name->setFocus();
    QVERIFY(name->hasFocus());
    // Return moves focus to the next box instead of being taken by the name box.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!name->hasFocus());
  }

  void listThatCannotOpen() {
    // With tUnit gone, the form's list query fails.
    QVERIFY(TestDb::dropTable(QStringLiteral("tUnit")));
    auto f = openForm(Kind::Unit);
    QCOMPARE(Dlg::shownTexts(), QStringList{"打开往来单位表失败!"});
    QCOMPARE(f->listModel()->rowCount(), 0);
    Dlg::clearShown();
    // 添加 tries to open the table again, gets the same message and stays in browse mode.
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"打开往来单位表失败!"});
    QCOMPARE(f->editMode(), QString());
  }

  // --- rights -----------------------------------------------------------------------

  void rightsRefused_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("granted");
    QTest::newRow("department") << Kind::Department << "050101";
    QTest::newRow("staff") << Kind::Staff << "050201";
    QTest::newRow("unit") << Kind::Unit << "050301";
  }
  void rightsRefused() {
    QFETCH(Kind, kind);
    QFETCH(QString, granted);
    // u1 holds only the granted code of the data row, which the test's own comment calls the add
    // code.
    QVERIFY(Fixture::addUser({.code = QStringLiteral("u1"), .name = QStringLiteral("录入员")}));
    QVERIFY(Fixture::grant(QStringLiteral("u1"), granted, Fixture::kToUser));
    // The session user is switched only after the grant, so the form checks rights for u1.
    TestSession().CurUserCode = QStringLiteral("u1");
    // Gives 编辑 and 删除 a row to act on, so the refusal comes from rights and not from an empty
    // list.
    QVERIFY(addRow(kind, QStringLiteral("0001"), QStringLiteral("甲")));
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(Dlg::shownTexts(), QStringList({kRefusal, kRefusal}));
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(namesIn(kind).size(), 1);
    // The add code alone lets the user add.
    Dlg::clearShown();
    addThroughForm(f.get(), kind, QStringLiteral("乙"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
  }

  // --- filter ------------------------------------------------------------------------

  void filterKeptPerFormKind() {
    // Codes 1, 2 and 3 come from counting the rows already stored.
    for (const QString& n : {QStringLiteral("张三"), QStringLiteral("张四"), QStringLiteral("李五")})
      QVERIFY(addRow(Kind::Staff, QString::number(namesIn(Kind::Staff).size() + 1), n));
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("办公室")));
    {
      auto f = openForm(Kind::Staff);
      // The name field 张 matches two of the three rows.
      answerFilter({{}, {}, QStringLiteral("张"), {}});
      QVERIFY(click(f.get(), "ToolButton9"));
      QCOMPARE(column(f.get(), 1), QStringList({"张三", "张四"}));
    }
    // Another form's list is not touched by it (its columns differ: cPName).
    {
      // The department form opens unfiltered, and no error is recorded, because the staff filter
      // is kept under the staff form's name.
      auto d = openForm(Kind::Department);
      QCOMPARE(column(d.get(), 1), QStringList{"办公室"});
      QVERIFY(Dlg::shownTexts().isEmpty());
    }
    // Reopened, the staff list is still filtered, until 刷新.
    {
      auto f = openForm(Kind::Staff);
      QCOMPARE(column(f.get(), 1), QStringList({"张三", "张四"}));
      // 刷新 drops the saved filter and shows all three rows.
      QVERIFY(click(f.get(), "ToolButton10"));
      QCOMPARE(column(f.get(), 1).size(), 3);
      // The fourth field, "L", matches the pinyin of 李五 only.
      answerFilter({{}, {}, {}, QStringLiteral("L")});
      QVERIFY(click(f.get(), "ToolButton9"));
      QCOMPARE(column(f.get(), 1), QStringList{"李五"});
      // A cancelled dialog removes the filter.
      answerFilter({{}, {}, QStringLiteral("张"), {}}, false);
      QVERIFY(click(f.get(), "ToolButton9"));
      QCOMPARE(column(f.get(), 1).size(), 3);
    }
    // Reopened after the cancel, the list is unfiltered.
    auto f = openForm(Kind::Staff);
    QCOMPARE(column(f.get(), 1).size(), 3);
  }

  void positionsByPartialKey() {
    for (int i = 1; i <= 3; ++i) QVERIFY(addRow(Kind::Unit, QStringLiteral("000%1").arg(i), QStringLiteral("单位%1").arg(i)));
    auto f = openForm(Kind::Unit);
    // The form opens on the last of the three rows.
    QCOMPARE(f->currentRow(), 2);
    f->page().grid->setCurrentIndex(f->listModel()->index(1, 0));
    f->rowClick(1);
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(click(f.get(), "ToolButton1"));
    // 放弃 after 编辑 returns to the row being edited, located again by its key.
    QCOMPARE(f->currentRow(), 1);
    QCOMPARE(box(f.get(), "rzedtUName"), QStringLiteral("单位2"));
  }

  // --- the staff member's department -----------------------------------------------

  void staffDepartmentReference() {
    QVERIFY(addRow(Kind::Department, QStringLiteral("0001"), QStringLiteral("办公室")));
    // Runs before 0002 is added, so only 0001 gets the pinyin "BGS".
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tBase SET cPYCode='BGS' WHERE cCCode='01'")));
    QVERIFY(addRow(Kind::Department, QStringLiteral("0002"), QStringLiteral("车队")));
    auto f = openForm(Kind::Staff);
    auto* dep = f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtDep"));
    // The reference box is read-only while browsing and opens in add or edit mode.
    QVERIFY(dep->isReadOnly());
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzedtPersonName", QStringLiteral("张三"));
    // Lowercase "bgs" finds the "BGS" pinyin, so the lookup ignores case.
    type(f.get(), "rzbedtDep", QStringLiteral("bgs"));
    QVERIFY(dep->lookupNow());
    // helpKeyword holds the found department's code, while the box shows its name.
    QCOMPARE(dep->helpKeyword(), QStringLiteral("0001"));
    QCOMPARE(dep->text(), QStringLiteral("办公室"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cDCode FROM tPerson")).toString(), QStringLiteral("0001"));
    // The list's cName column shows the department name for the saved code.
    QCOMPARE(currentText(f.get(), QStringLiteral("cName")), QStringLiteral("办公室"));
    QCOMPARE(dep->text(), QStringLiteral("办公室"));
    // Not found: message, box emptied.
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rzbedtDep", QStringLiteral("没有"));
    // A failed lookup records the message and empties the box.
    QVERIFY(!dep->lookupNow());
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，您输入的部门信息不存在!"});
    QCOMPARE(dep->text(), QString());
    // Text typed just before 保存 (the toolbar takes no focus) is looked up by the save.
    QVERIFY(click(f.get(), "ToolButton1"));
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rzbedtDep", QStringLiteral("车队"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cDCode FROM tPerson")).toString(), QStringLiteral("0002"));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rzbedtDep", QStringLiteral("不存在的部门"));
    // A failed lookup at save time keeps edit mode and stores nothing.
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，您输入的部门信息不存在!"});
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cDCode FROM tPerson")).toString(), QStringLiteral("0002"));
    // A blank department box saves no department.
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cDCode FROM tPerson")).toString(), QString());
  }

  // --- the picker's add shortcut ------------------------------------------------------

  void pickerAddShortcutOpensTheForms_data() {
    // kind names the GRefer setting, code is the right granted later, and form is the dialog class
    // expected to open.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("form");
    QTest::newRow("部门信息") << "部门信息" << "050101" << "TfrmDepartment";
    QTest::newRow("职员") << "职员" << "050201" << "TfrmPerson";
    QTest::newRow("往来单位") << "往来单位" << "050301" << "TfrmUnit";
    QTest::newRow("车辆类别") << "车辆类别" << "05050501" << "TfrmBase";
  }
  void pickerAddShortcutOpensTheForms() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, form);
    QVERIFY(Fixture::addUser({.code = QStringLiteral("u1"), .name = QStringLiteral("录入员")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    // Configures the picker for this kind over tBase, with its code and name columns and captions.
    GRefer::Settings{kind, QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                     QStringLiteral("编码"), QStringLiteral("名称"), QString()}
        .apply();
    TfrmGRefer picker(TestSession());
    picker.FormShow();
    QStringList opened;
    // Catches the modal dialog the picker opens. It shows the dialog, records its class and, for
    // TfrmBase, the category, then rejects it at once so exec never blocks the test.
    Modal::setHook([&](QDialog* d) {
      d->show();
      opened << QString::fromLatin1(d->metaObject()->className());
      if (auto* b = qobject_cast<TfrmBase*>(d)) opened << b->currentCategory();
      d->reject();
      return d->result();
    });
    // Refused without the add code.
    picker.RzToolbarButton1Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    QVERIFY(opened.isEmpty());
    QVERIFY(Fixture::grant(QStringLiteral("u1"), code, Fixture::kToUser));
    picker.RzToolbarButton1Click();
    // The hook is cleared before the checks, so a failing check leaves no hook behind.
    Modal::setHook({});
    QCOMPARE(opened.value(0), form);
    // 车辆类别 opens the generic TfrmBase on the category 车辆类型.
    if (form == QLatin1String("TfrmBase")) QCOMPARE(opened.value(1), QStringLiteral("车辆类型"));
  }

  // --- company ----------------------------------------------------------------------

  void companyNameAtNextLogin() {
    // Removing the category "16" rows makes the dialog start with an empty name.
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBase WHERE cCCode='16'")));
    {
      TfrmCompany c(TestSession());
      c.show();
      QCOMPARE(box(&c, "rzedtCompanyName"), QString());
      // Typed with blanks around it and stored trimmed. The pinyin follows live, as on the other
      // forms.
      type(&c, "rzedtCompanyName", QStringLiteral(" 蓝鹊运输公司 "));
      QCOMPARE(box(&c, "rzedtCompanyNamePY"), QStringLiteral("LQYSGS"));
      // RzBitBtn1 saves and accepts the dialog.
      c.findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click();
      QCOMPARE(Dlg::shownTexts(), QStringList{"操作成功!"});
      QCOMPARE(c.result(), int(QDialog::Accepted));
    }
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='16' AND cCode='01'")).toString(),
             QStringLiteral("蓝鹊运输公司"));
    // The session of this login keeps its name; the next login reads the new one.
    QCOMPARE(TestSession().UseUnitName, QString());
    TfrmMain w(TestSession());
    w.FormShow();
    QCOMPARE(TestSession().UseUnitName, QStringLiteral("蓝鹊运输公司"));
    // Reopened, the form shows the saved row.
    TfrmCompany c(TestSession());
    c.show();
    QCOMPARE(box(&c, "rzedtCompanyName"), QStringLiteral("蓝鹊运输公司"));
    QCOMPARE(box(&c, "rzedtCompanyNamePY"), QStringLiteral("LQYSGS"));
  }

  void companyRefusals() {
    QVERIFY(Fixture::addBase(QStringLiteral("16"), QStringLiteral("01"), QStringLiteral("旧公司"), QStringLiteral("JGS")));
    {
      TfrmCompany c(TestSession());
      c.show();
      // A name of blanks is refused, and the dialog stays open.
      type(&c, "rzedtCompanyName", QStringLiteral("  "));
      c.findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click();
      QCOMPARE(Dlg::shownTexts(), QStringList{"单位名称不能为空!"});
      QVERIFY(c.isVisible());
    }
    // Without "050401".
    QVERIFY(Fixture::addUser({.code = QStringLiteral("u1"), .name = QStringLiteral("录入员")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    Dlg::clearShown();
    TfrmCompany c(TestSession());
    c.show();
    type(&c, "rzedtCompanyName", QStringLiteral("新公司"));
    c.findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='16'")).toString(),
             QStringLiteral("旧公司"));
    // 取 消 closes without saving.
    c.findChild<QPushButton*>(QStringLiteral("RzBitBtn2"))->click();
    QCOMPARE(c.result(), int(QDialog::Rejected));
  }

  void companyFailedInsertKeepsOldName() {
    QVERIFY(Fixture::addBase(QStringLiteral("16"), QStringLiteral("01"), QStringLiteral("旧公司"), QStringLiteral("JGS")));
    // Only inserts into category "16" fail, so the save's delete of the old row succeeds before
    // the insert aborts.
    QVERIFY(failInserts(QStringLiteral("tBase"), QStringLiteral("cCCode='16'")));
    TfrmCompany c(TestSession());
    c.show();
    type(&c, "rzedtCompanyName", QStringLiteral("新公司"));
    c.findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"更新基础表错误!"});
    QVERIFY(c.isVisible());
    // The result stays 0; the failed save did not accept the dialog.
    QCOMPARE(c.result(), 0);
    // The delete ran in the same transaction and was rolled back with it.
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cName FROM tBase WHERE cCCode='16'")).toString(),
             QStringLiteral("旧公司"));
    // The next login still reads the old name, because the rollback kept the old row.
    TfrmMain w(TestSession());
    w.FormShow();
    QCOMPARE(TestSession().UseUnitName, QStringLiteral("旧公司"));
  }
};

// Creates the application object the widget tests need and runs every private slot, with init and
// cleanup around each one.
QTEST_MAIN(TestOrganisation)
#include "tst_organisation_db.moc"
