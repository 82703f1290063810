// Users, password change, roles and the authority trees, driven through
// the real forms on a fresh database of the selected engine.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/adminstore.h"
#include "core/authcatalogue.h"
#include "core/dm.h"
#include "core/loginstore.h"
#include "core/password.h"
#include "core/session.h"
#include "fixtures.h"
#include "queries.h"
#include "shell/frmchangepwd.h"
#include "shell/frmmain.h"
#include "shell/frmrole.h"
#include "shell/frmroleauth.h"
#include "shell/frmuser.h"
#include "shell/frmuserauth.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/authtree.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"
#include "widgets/listitems.h"
#include "widgets/modal.h"

using TestWidgets::child;

namespace {
// The text every form shows when the logged-in user lacks the right for an operation; tests
// compare against it once the user's own grants are gone.
const QString kRefusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");

// Wraps Fixture::sql in QVERIFY so a failed statement marks the running test failed; QVERIFY
// returns only from this helper, so the calling test goes on and later checks may fail too.
void sql(const QString& s, const QVariantList& b = {}) { QVERIFY(Fixture::sql(s, b)); }

// Writes a tPerson row only, with no tUser row; the user form looks codes up here when one is
// typed or picked, so a code must be staff before it can become a user.
void addStaff(const QString& code, const QString& name) {
  sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName) VALUES (?,?)"), {code, name});
}

// A clerk who is no administrator, logged in, holding the codes directly.
void logIn(const QString& code, const QStringList& codes) {
  // Creates the clerk without the admin field set, unlike the seeded Admin row, which is the only
  // one with bAdmin=1 at start.
  QVERIFY(Fixture::addUser({.code = code, .name = QStringLiteral("操作员")}));
  // Fixture::kToUser stores each code as a direct user grant, read back by grantsOf with flag 1,
  // rather than through a role membership.
  for (const QString& c : codes) QVERIFY(Fixture::grant(code, c, Fixture::kToUser));
  // TestSession() is shared by every form built in the test; setting CurUserCode makes the forms
  // act for this user, and cleanup clears it again.
  TestSession().CurUserCode = code;
}

// Takes the key part of each row in list order, so checks compare codes instead of the padded
// display text that ListItems builds at the given width.
QStringList listKeys(QListWidget* list, int width = ListItems::kWidth) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << ListItems::keyOf(list->item(i), width);
  return out;
}

// Query::rows joins the selected columns with '|', so each entry reads like "0102|2"; sorting by
// cACode keeps the comparisons independent of insert order. Flag 1 holds kToUser grants and flag 2
// holds kToRole grants.
QStringList grantsOf(const QString& code, int flag) {
  return Query::rows(QStringLiteral("SELECT cACode,iState FROM tURAuth WHERE cURCode=? AND iFlag=? ORDER BY cACode"),
                {code, flag});
}
}  // namespace

// QtTest calls init before and cleanup after every test function and every data row, so each case
// runs on its own fresh database from m_db.
class TestAdminForms : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  // setUp must succeed before any form is built; clearShown empties the recorded dialog texts so
  // shownTexts only holds what this test makes the forms show.
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
  }
  // TestSession() and the modal hook outlive a single test, so they are reset here; a hook left in
  // place would answer the next test's dialogs.
  void cleanup() {
    Modal::setHook({});
    TestSession().CurUserCode.clear();
    TestSession().CurUserPWD.clear();
    m_db.tearDown();
  }

  // Commands::createForm builds a form from its class name and yields null for an unregistered
  // name; unique_ptr deletes each form once it has been checked.
  void formsAreRegistered() {
    for (const char* name : {"TfrmUser", "TfrmChangePWD", "TfrmRole"}) {
      std::unique_ptr<QDialog> f(Commands::createForm(QString::fromLatin1(name), nullptr, TestSession()));
      QVERIFY2(f, name);
    }
  }

  // ---- users ------------------------------------------------------------------

  void userSaveChecksStaffAndDuplicates() {
    // The clerk holds 060201 and nothing else, so every save below runs as a non-administrator.
    logIn(QStringLiteral("9001"), {QStringLiteral("060201")});
    addStaff(QStringLiteral("0001"), QStringLiteral("张三"));
    // A code with a quote and a capital letter; below it is typed in lower case with spaces around
    // it and still matches this row.
    addStaff(QStringLiteral("O'1"), QStringLiteral("李四"));
    TfrmUser f(TestSession());
    f.FormShow();
    auto* code = child<QLineEdit>(&f, "rzedtCode");
    auto* name = child<QLineEdit>(&f, "rzedtName");
    auto* py = child<QLineEdit>(&f, "rzedtPYCode");
    // ToolButton5 must not be visible for this clerk once the form is shown.
    QVERIFY(!child<QToolButton>(&f, "ToolButton5")->isVisibleTo(&f));

    // One refused save: what is typed into the code box, the single message expected, and what the
    // code box holds afterwards.
    struct Case {
      QString typed;
      QString message;
      QString codeAfter;
    };
    // "9001" exists in tUser but not in tPerson, so the staff lookup refuses it like an unknown
    // code.
    const QList<Case> cases{
        {QString(), QStringLiteral("用户编码不能为空!"), QString()},
        {QStringLiteral("7777"), QStringLiteral("对不起，您输入的职员信息不存在!"), QString()},
        {QStringLiteral("9001"), QStringLiteral("对不起，您输入的职员信息不存在!"), QString()},  // a user, not staff
    };
    // ToolButton4Click enters add mode, shown by EditMode "增加", and RzGroupBox1 stays disabled
    // while adding.
    f.ToolButton4Click();
    QCOMPARE(f.EditMode(), QStringLiteral("增加"));
    QVERIFY(!child<QWidget>(&f, "RzGroupBox1")->isEnabled());
    // Each refused save clears the code box and keeps add mode, so the next case is typed into the
    // same add.
    for (const Case& c : cases) {
      Dlg::clearShown();
      code->setText(c.typed);
      f.ToolButton2Click();
      QCOMPARE(Dlg::shownTexts(), QStringList{c.message});
      QCOMPARE(code->text(), c.codeAfter);
      QCOMPARE(f.EditMode(), QStringLiteral("增加"));
    }
    // A holder of 060201 alone makes no administrator: the box stays disabled,
    // and a ticked box is refused before anything is written.
    auto* admin = child<QCheckBox>(&f, "rzchkAdmin");
    // The checkbox is disabled for a clerk, but setChecked still works in code; this is how the
    // refusal inside the save is reached.
    QVERIFY(!admin->isEnabled());
    Dlg::clearShown();
    code->setText(QStringLiteral("0001"));
    admin->setChecked(true);
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,只有管理员才能设置是否管理员!")});
    // Admin is still the only administrator, so the refused save wrote nothing.
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode FROM tUser WHERE bAdmin=1")), QStringList{QStringLiteral("Admin")});
    QCOMPARE(f.EditMode(), QStringLiteral("增加"));
    admin->setChecked(false);

    // A staff code typed by hand (with a quote) is completed from tPerson.
    Dlg::clearShown();
    // Spaces and a lower-case "o": the save trims the code and finds tPerson's "O'1", which is the
    // spelling that gets stored.
    code->setText(QStringLiteral(" o'1 "));
    // The typed name is not kept; name and cPYCode are filled from the tPerson row, so 李四 gives
    // "LS".
    name->setText(QStringLiteral("随便"));
    // rzchkReset is ticked, and the new row ends up with an empty cPWD, as the fourth field of the
    // expected row shows.
    child<QCheckBox>(&f, "rzchkReset")->setChecked(true);
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    // Fields in order are code, name, pinyin code, password, bUsed and bAdmin: an empty password,
    // enabled, and no administrator.
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin FROM tUser WHERE cUCode<>'Admin' "
                                   "AND cUCode<>'9001'")),
             QStringList{QStringLiteral("O'1|李四|LS||1|0")});
    // A successful save returns the form to browse mode, with an empty EditMode, and selects the
    // new user, whose name and pinyin now fill the boxes.
    QCOMPARE(f.EditMode(), QString());
    QCOMPARE(f.selectedCode(), QStringLiteral("O'1"));
    QCOMPARE(name->text(), QStringLiteral("李四"));
    QCOMPARE(py->text(), QStringLiteral("LS"));

    // Adding the same staff member again is a duplicate.
    f.ToolButton4Click();
    // The exact stored code this time; the duplicate check is against tUser, and the staff lookup
    // has already passed.
    code->setText(QStringLiteral("O'1"));
    Dlg::clearShown();
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,该用户编号已存在!")});

    // The new user logs in with an empty password.
    Session s(TestSession().adoCon);
    // authenticate returns an empty string on success and the refusal text otherwise; a new
    // Session on the same connection shows the stored row, not form state, allows the empty
    // password.
    QCOMPARE(LoginStore::authenticate(s, QStringLiteral("O'1"), QString()), QString());
  }

  // An administrator may make another one.
  void administratorSetsTheAdministratorFlag() {
    // The seeded Admin has bAdmin=1, which enables the checkbox once add mode starts.
    TestSession().CurUserCode = QStringLiteral("Admin");
    addStaff(QStringLiteral("3"), QStringLiteral("赵三"));
    TfrmUser f(TestSession());
    f.FormShow();
    f.ToolButton4Click();
    auto* admin = child<QCheckBox>(&f, "rzchkAdmin");
    // For an administrator the box is enabled in add mode, and a ticked box is saved as bAdmin=1
    // below.
    QVERIFY(admin->isEnabled());
    child<QLineEdit>(&f, "rzedtCode")->setText(QStringLiteral("3"));
    admin->setChecked(true);
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(Query::rows(QStringLiteral("SELECT bAdmin FROM tUser WHERE cUCode='3'")), QStringList{QStringLiteral("1")});
  }

  // Picking a staff member while browsing rewrites the code box; 删除 still
  // deletes the user shown in the list, not the picked code.
  void userDeleteAfterStaffPickTakesTheShownUser() {
    // The clerk holds 060203 and nothing else, which is enough here to delete an ordinary user.
    logIn(QStringLiteral("9001"), {QStringLiteral("060203")});
    // Each pair becomes both staff and a user, so both can be listed and both can be picked from
    // the staff list.
    for (const auto& [code, name] : {std::pair{QStringLiteral("5"), QStringLiteral("王五")},
                                     std::pair{QStringLiteral("6"), QStringLiteral("赵六")}}) {
      addStaff(code, name);
      QVERIFY(Fixture::addUser({.code = code, .name = name}));
    }
    // A direct grant on "6", used at the end to show that deleting "5" did not touch "6"'s rows.
    QVERIFY(Fixture::grant(QStringLiteral("6"), QStringLiteral("0102"), Fixture::kToUser));
    TfrmUser f(TestSession());
    f.FormShow();
    auto* list = child<QListWidget>(&f, "rzlstCard");
    // indexOfKey finds the row by code; the test calls rzlstCardClick itself after setCurrentRow
    // so the form loads user "5" into its boxes.
    list->setCurrentRow(ListItems::indexOfKey(list, QStringLiteral("5")));
    f.rzlstCardClick();
    // While the hook is set, Modal hands each modal dialog to it and uses its return value as the
    // result; only the staff picker TfrmGRefer is driven, and anything else is rejected.
    Modal::setHook([](QDialog* d) -> int {
      auto* p = qobject_cast<TfrmGRefer*>(d);
      if (!p) return QDialog::Rejected;
      // Showing the picker gives the grid real geometry, so visualRect and the mouse click land on
      // an actual cell.
      p->show();
      auto* v = p->findChild<QTableView*>(QStringLiteral("rzdbgrdData"));
      // Finds the row whose column 1 reads 赵六 and selects it both by index and by a click, as a
      // user would.
      for (int r = 0; r < v->model()->rowCount(); ++r)
        if (v->model()->index(r, 1).data().toString() == QStringLiteral("赵六")) {
          v->setCurrentIndex(v->model()->index(r, 1));
          QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r, 1)).center());
        }
      // RzBitBtn1 confirms the pick, and the dialog's own result is returned so the form sees the
      // choice accepted.
      QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
      return p->result();
    });
    // The picker writes "6" into the code box while the list still shows "5" as selected.
    f.rzedtCodeButtonClick();
    QCOMPARE(child<QLineEdit>(&f, "rzedtCode")->text(), QStringLiteral("6"));
    Dlg::clearShown();
    // The question names "5  王五", the list's user, and that user is the one deleted.
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(),
             (QStringList{QStringLiteral("请确认是否删除当前所选用户\n5  王五"), QStringLiteral("删除用户数据成功!")}));
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode FROM tUser WHERE cUCode IN ('5','6')")),
             QStringList{QStringLiteral("6")});
    // "6" keeps its row and its direct grant, still in state 2.
    QCOMPARE(grantsOf(QStringLiteral("6"), 1), QStringList{QStringLiteral("0102|2")});
  }

  // An administrator holds every right: only an enabled administrator
  // deletes one, whatever the delete code; the flag is read again when the
  // delete runs (another workstation may have set it meanwhile).
  void userDeleteOfAnAdministrator_data() {
    // Each row decides who is logged in, whether target "7" becomes an administrator only after
    // the form has loaded it, the exact dialog texts in order, and whether the row is gone.
    QTest::addColumn<bool>("byAdministrator");
    QTest::addColumn<bool>("flagSetMeanwhile");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    const QString onlyAdmins = QStringLiteral("对不起,只有管理员才能删除管理员!");
    // The question names the user it deletes: code and name.
    const QString ask = QStringLiteral("请确认是否删除当前所选用户\n7  钱七");
    // "7" is already an administrator when loaded, so the clerk is refused before any question is
    // asked.
    QTest::newRow("clerk holding 060203") << false << false << QStringList{onlyAdmins} << false;
    // "7" loads as an ordinary user, so the question is asked; the flag is read again at delete
    // time and the clerk is then refused.
    QTest::newRow("clerk, flag set after the user was shown") << false << true << QStringList{ask, onlyAdmins} << false;
    // An enabled administrator answers the question and the delete goes through.
    QTest::newRow("administrator") << true << false << QStringList{ask, QStringLiteral("删除用户数据成功!")} << true;
  }
  void userDeleteOfAnAdministrator() {
    QFETCH(bool, byAdministrator);
    QFETCH(bool, flagSetMeanwhile);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    if (byAdministrator) {
      QVERIFY(Fixture::addUser({.code = QStringLiteral("9001"), .name = QStringLiteral("主管"), .admin = 1}));
      TestSession().CurUserCode = QStringLiteral("9001");
    } else {
      logIn(QStringLiteral("9001"), {QStringLiteral("060203")});
    }
    addStaff(QStringLiteral("7"), QStringLiteral("钱七"));
    // With flagSetMeanwhile the row starts with bAdmin=0, so the form loads "7" as an ordinary
    // user.
    QVERIFY(Fixture::addUser({.code = QStringLiteral("7"), .name = QStringLiteral("钱七"), .admin = flagSetMeanwhile ? 0 : 1}));
    TfrmUser f(TestSession());
    f.FormShow();
    auto* list = child<QListWidget>(&f, "rzlstCard");
    list->setCurrentRow(ListItems::indexOfKey(list, QStringLiteral("7")));
    f.rzlstCardClick();
    // Changed straight in the database after the form loaded "7", so the form's own copy of the
    // flag is now stale.
    if (flagSetMeanwhile) sql(QStringLiteral("UPDATE tUser SET bAdmin=1 WHERE cUCode='7'"));
    Dlg::clearShown();
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), messages);
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode FROM tUser WHERE cUCode='7'")),
             deleted ? QStringList() : QStringList{QStringLiteral("7")});
  }

  // The store's own guard: "Admin" and the last enabled administrator stay,
  // a non-administrator deletes no administrator; an administrator deletes
  // another while one stays enabled.
  void userDeletionGuard_data() {
    // Calls AdminStore::deleteUserBy directly, with no form, to check the outcomes and their texts
    // against the users set up below.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("by");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    using D = AdminStore::UserDeletion;
    // The seeded Admin is refused as built in, even when an enabled administrator asks.
    QTest::newRow("the seeded Admin") << "Admin" << "8" << int(D::BuiltIn) << "对不起,系统管理员 Admin 不能删除!";
    // "8" deleting itself would leave no enabled administrator.
    QTest::newRow("the last enabled administrator") << "8" << "8" << int(D::LastAdministrator)
                                                    << "对不起,不能删除最后一个管理员!";
    QTest::newRow("an administrator by a clerk") << "8" << "5" << int(D::AdministratorsOnly)
                                                 << "对不起,只有管理员才能删除管理员!";
    // "9" has bAdmin=1 but bUsed=0, and a disabled administrator is refused like a clerk.
    QTest::newRow("an administrator by a disabled one") << "8" << "9" << int(D::AdministratorsOnly)
                                                        << "对不起,只有管理员才能删除管理员!";
    // Deleting the disabled "9" is allowed because "8" stays enabled; a Deleted outcome has an
    // empty message.
    QTest::newRow("a disabled administrator") << "9" << "8" << int(D::Deleted) << "";
    QTest::newRow("a clerk by an administrator") << "5" << "8" << int(D::Deleted) << "";
  }
  void userDeletionGuard() {
    QFETCH(QString, target);
    QFETCH(QString, by);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    // Admin no longer an administrator: "8" is the only enabled one.
    sql(QStringLiteral("UPDATE tUser SET bAdmin=0 WHERE cUCode='Admin'"));
    QVERIFY(Fixture::addUser({.code = QStringLiteral("8"), .name = QStringLiteral("主管"), .admin = 1}));
    // used = 0 writes "9" as disabled while keeping its administrator flag.
    QVERIFY(Fixture::addUser({.code = QStringLiteral("9"), .name = QStringLiteral("停用主管"), .used = 0, .admin = 1}));
    QVERIFY(Fixture::addUser({.code = QStringLiteral("5"), .name = QStringLiteral("王五")}));
    // Db() is the test's database connection; the returned enum is compared as an int against the
    // data row.
    const AdminStore::UserDeletion d = AdminStore::deleteUserBy(Db(), target, by);
    QCOMPARE(int(d), outcome);
    // userDeletionRefusal turns the outcome into its dialog text, which is empty for Deleted.
    QCOMPARE(AdminStore::userDeletionRefusal(d), message);
    // The count is "0" only for Deleted, so every refusal has left the target row in place.
    QCOMPARE(Query::rows(QStringLiteral("SELECT COUNT(*) FROM tUser WHERE cUCode=?"), {target}),
             QStringList{outcome == int(AdminStore::UserDeletion::Deleted) ? QStringLiteral("0") : QStringLiteral("1")});
  }

  void userListHidesAdminAndLocates() {
    // The clerk gets no grants at all, yet the form still lists users and filters them.
    logIn(QStringLiteral("1"), {});
    // The new Admin name contains the locate text used below, so Admin would match if it were
    // listed.
    sql(QStringLiteral("UPDATE tUser SET cUName='系统管理员' WHERE cUCode='Admin'"));
    QVERIFY(Fixture::addUser({.code = QStringLiteral("12"), .name = QStringLiteral("管理员'乙")}));
    TfrmUser f(TestSession());
    f.FormShow();
    auto* list = child<QListWidget>(&f, "rzlstCard");
    // Admin is left out of the list even though the table holds it; only "1" and "12" appear.
    QCOMPARE(listKeys(list), (QStringList{QStringLiteral("1"), QStringLiteral("12")}));
    auto* locate = child<QLineEdit>(&f, "edtLocate");
    // A fragment with a quote matches "12" by part of its name; Admin matches too but stays
    // hidden.
    locate->setText(QStringLiteral("管理员'"));
    // Filtering also selects the first match and fills the code box with its code.
    f.edtLocateKeyPress();
    QCOMPARE(listKeys(list), QStringList{QStringLiteral("12")});
    QCOMPARE(child<QLineEdit>(&f, "rzedtCode")->text(), QStringLiteral("12"));
    // "%" is matched literally, so no name contains it and the list empties.
    locate->setText(QStringLiteral("%"));
    f.edtLocateKeyPress();
    QCOMPARE(list->count(), 0);
    // With nothing listed, selectedCode is "-999", the code box is cleared, and no message is
    // shown.
    QCOMPARE(f.selectedCode(), QStringLiteral("-999"));
    QCOMPARE(child<QLineEdit>(&f, "rzedtCode")->text(), QString());
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void userDeleteTakesMembershipsAndOwnGrants() {
    // 060203 lets the clerk delete and 060201 lets it add, since both are needed further down.
    logIn(QStringLiteral("9001"), {QStringLiteral("060203"), QStringLiteral("060201")});
    addStaff(QStringLiteral("5"), QStringLiteral("王五"));
    QVERIFY(Fixture::addUser({.code = QStringLiteral("5"), .name = QStringLiteral("王五")}));
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("车管")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("5"), QStringLiteral("0001")));
    QVERIFY(Fixture::grant(QStringLiteral("5"), QStringLiteral("0102"), Fixture::kToUser));
    QVERIFY(Fixture::grant(QStringLiteral("0001"), QStringLiteral("0102"), Fixture::kToRole));
    // A kToRole row under code "5" belongs to a role with that code, not to the user, and must
    // survive the user's deletion.
    QVERIFY(Fixture::grant(QStringLiteral("5"), QStringLiteral("0101"), Fixture::kToRole));  // a role coded "5"
    TfrmUser f(TestSession());
    // The qualified call runs TfrmUser's own FormShow, skipping any override.
    f.TfrmUser::FormShow();
    auto* list = child<QListWidget>(&f, "rzlstCard");
    list->setCurrentRow(ListItems::indexOfKey(list, QStringLiteral("5")));
    f.rzlstCardClick();

    // The queued No answers the next confirmation, so the first delete changes nothing; without a
    // queued answer the second delete goes ahead.
    Dlg::queueAnswer(Dlg::Answer::No);
    f.ToolButton6Click();
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode FROM tUser WHERE cUCode='5'")), QStringList{QStringLiteral("5")});

    Dlg::clearShown();
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(),
             (QStringList{QStringLiteral("请确认是否删除当前所选用户\n5  王五"), QStringLiteral("删除用户数据成功!")}));
    QCOMPARE(Query::rows(QStringLiteral("SELECT cUCode FROM tUser WHERE cUCode='5'")), QStringList());
    // Deleting the user removes its memberships as well as its flag 1 grants.
    QCOMPARE(Query::rows(QStringLiteral("SELECT cRCode FROM tUserRole WHERE cUCode='5'")), QStringList());
    QCOMPARE(grantsOf(QStringLiteral("5"), 1), QStringList());
    // Only the user's own grants go: the role's and a role with the same code stay.
    QCOMPARE(grantsOf(QStringLiteral("0001"), 2), QStringList{QStringLiteral("0102|2")});
    QCOMPARE(grantsOf(QStringLiteral("5"), 2), QStringList{QStringLiteral("0101|2")});

    // Added again, the user holds nothing it held before.
    f.ToolButton4Click();
    // Re-adding "5" from tPerson makes a new user; CheckUserRight shows it holds neither the old
    // direct grant nor the role's.
    child<QLineEdit>(&f, "rzedtCode")->setText(QStringLiteral("5"));
    f.ToolButton2Click();
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("5"), QStringLiteral("0102")));

    // The logged-in user cannot delete itself; a refused code changes nothing.
    list->setCurrentRow(ListItems::indexOfKey(list, QStringLiteral("9001")));
    // "9001" is the logged-in user, whose deletion is refused by message.
    f.rzlstCardClick();
    Dlg::clearShown();
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,不能删除当前登录的用户!")});
    // With its grants deleted the clerk is refused on both delete and add, though the form was
    // shown while they existed, so rights are checked at each click; add mode is not entered.
    sql(QStringLiteral("DELETE FROM tURAuth WHERE cURCode='9001'"));
    Dlg::clearShown();
    f.ToolButton6Click();
    f.ToolButton4Click();
    QCOMPARE(Dlg::shownTexts(), (QStringList{kRefusal, kRefusal}));
    QCOMPARE(f.EditMode(), QString());
  }

  // A double-click hands the selected user's code to TfrmUserAuth; the hook records it and returns
  // 0 instead of running the dialog.
  void userDoubleClickOpensAuthorityForm() {
    logIn(QStringLiteral("1"), {QStringLiteral("060201")});
    QVERIFY(Fixture::addUser({.code = QStringLiteral("12"), .name = QStringLiteral("乙")}));
    QString opened;
    Modal::setHook([&](QDialog* d) {
      if (auto* a = qobject_cast<TfrmUserAuth*>(d)) opened = a->UserAuthCode;
      return 0;
    });
    TfrmUser f(TestSession());
    f.FormShow();
    auto* list = child<QListWidget>(&f, "rzlstCard");
    // Row 1 is "12", since the list shows "1" and "12" in that order.
    list->setCurrentRow(1);
    f.rzlstCardDblClick();
    QCOMPARE(opened, QStringLiteral("12"));
    opened.clear();
    // In add mode a double-click opens no authority form.
    f.ToolButton4Click();
    f.rzlstCardDblClick();
    QCOMPARE(opened, QString());
  }

  // ---- password change -----------------------------------------------------

  void changePassword_data() {
    // The fields typed into old, new and confirm, the single message expected, and whether the
    // stored password changes.
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newTyped");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    // The confirm mismatch is reported before the old password is checked.
    QTest::newRow("mismatch before wrong old") << "wrong" << "a" << "b" << "新密码确认不一致!" << false;
    QTest::newRow("wrong old") << "wrong" << "a" << "a" << "对不起,旧密码错误!" << false;
    // The old password is compared with case intact.
    QTest::newRow("case matters") << "OLD-PW" << "a" << "a" << "对不起,旧密码错误!" << false;
    // New and confirm match once trimmed, and an empty new password is accepted.
    QTest::newRow("empty new") << "old-pw" << "" << "  " << "修改密码成功!" << true;
    // The typed old password is trimmed before the check; twenty characters is the whole of
    // rzedtNew's maxLength.
    QTest::newRow("twenty characters") << " old-pw " << "12345678901234567890" << "12345678901234567890"
                                       << "修改密码成功!" << true;
    // A quote and non-Latin text go through the store and back through login.
    QTest::newRow("chinese") << "old-pw" << "新密码'一二" << "新密码'一二" << "修改密码成功!" << true;
  }
  void changePassword() {
    QFETCH(QString, oldTyped);
    QFETCH(QString, newTyped);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    // The user starts with a real stored hash, so the old password check goes through Password.
    const QString oldHash = Password::hashForStorage(QStringLiteral("old-pw"));
    QVERIFY(Fixture::addUser({.code = QStringLiteral("7"), .name = QStringLiteral("七"), .password = oldHash}));
    Session& s = TestSession();
    // Logging in through the shared session sets user 7 and its stored hash there, and the form
    // reads both.
    QCOMPARE(LoginStore::authenticate(s, QStringLiteral("7"), QStringLiteral("old-pw")), QString());
    TfrmChangePWD f(s);
    child<QLineEdit>(&f, "rzedtOld")->setText(oldTyped);
    child<QLineEdit>(&f, "rzedtNew")->setText(newTyped);
    child<QLineEdit>(&f, "rzedtConfirm")->setText(confirm);
    // rzedtNew limits input to 20 characters and hides it.
    QCOMPARE(child<QLineEdit>(&f, "rzedtNew")->maxLength(), 20);
    QCOMPARE(child<QLineEdit>(&f, "rzedtNew")->echoMode(), QLineEdit::Password);
    f.RzBitBtn1Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    // value(0) gives an empty QString if the row is missing, which would fail the comparisons
    // below.
    const QString stored = Query::rows(QStringLiteral("SELECT cPWD FROM tUser WHERE cUCode='7'")).value(0);
    if (!changed) {
      QCOMPARE(stored, oldHash);
      QCOMPARE(s.CurUserPWD, oldHash);
      return;
    }
    // On success the session's CurUserPWD is updated to the value that was stored.
    QCOMPARE(s.CurUserPWD, stored);
    const QString plain = newTyped.trimmed();
    // An empty password is stored as an empty string; any other is stored as a PHC-style Argon2id
    // string.
    if (plain.isEmpty()) QCOMPARE(stored, QString());
    else QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
    // A new Session shows the database, not the old session, now holds the password, trimmed as
    // entered.
    Session again(s.adoCon);
    QCOMPARE(LoginStore::authenticate(again, QStringLiteral("7"), plain), QString());
    // The old password is now refused with the wrong password text.
    QCOMPARE(LoginStore::authenticate(again, QStringLiteral("7"), QStringLiteral("old-pw")),
             QStringLiteral("对不起,密码错误!"));
  }

  // ---- roles -----------------------------------------------------------------

  void roleCodesAndSilentRenumbering() {
    // The clerk holds 060101 and 060102 and nothing else.
    logIn(QStringLiteral("1"), {QStringLiteral("060101"), QStringLiteral("060102")});
    TfrmRole f(TestSession());
    f.FormShow();
    auto* code = child<QLineEdit>(&f, "rzedtCode");
    auto* name = child<QLineEdit>(&f, "rzedtName");
    // With no roles the proposed code is "0001", four digits with leading zeros.
    f.ToolButton4Click();
    QCOMPARE(code->text(), QStringLiteral("0001"));
    // ToolButton1Click leaves add mode without saving, since "0001" is never written.
    f.ToolButton1Click();
    QVERIFY(Fixture::addRole(QStringLiteral("0009"), QStringLiteral("甲")));
    QVERIFY(Fixture::addRole(QStringLiteral("0010"), QStringLiteral("乙")));
    // The proposal is one above the highest code: from "0010" it gives "0011".
    f.ToolButton4Click();
    QCOMPARE(code->text(), QStringLiteral("0011"));
    name->setText(QStringLiteral("丙'角色"));
    // Another row takes the proposed code after it was shown; the save still succeeds, with no
    // extra message, under "0012".
    QVERIFY(Fixture::addRole(QStringLiteral("0011"), QStringLiteral("别人的")));  // meanwhile
    Dlg::clearShown();
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("操作成功!")});
    QCOMPARE(Query::rows(QStringLiteral("SELECT cRCode,cRName FROM tRole ORDER BY cRCode")),
             (QStringList{QStringLiteral("0009|甲"), QStringLiteral("0010|乙"), QStringLiteral("0011|别人的"),
                          QStringLiteral("0012|丙'角色")}));
    QCOMPARE(f.selectedCode(), QStringLiteral("0012"));

    // Editing a role that has vanished.
    f.ToolButton5Click();
    // The role in edit mode is deleted behind the form, so the save finds no row to change and
    // says so.
    name->setText(QStringLiteral("改名"));
    sql(QStringLiteral("DELETE FROM tRole WHERE cRCode='0012'"));
    Dlg::clearShown();
    f.ToolButton2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起,待编辑的数据不存在!")});
  }

  void roleDoubleClickOpensAuthorityForm() {
    logIn(QStringLiteral("1"), {QStringLiteral("060101")});
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("甲")));
    QVERIFY(Fixture::addRole(QStringLiteral("0002"), QStringLiteral("乙")));
    // The sentinel tells "no form opened" apart from a form opened with an empty code.
    QString opened = QStringLiteral("<none>");
    Modal::setHook([&](QDialog* d) {
      if (auto* a = qobject_cast<TfrmRoleAuth*>(d)) opened = a->RoleAuthCode;
      return 0;
    });
    TfrmRole f(TestSession());
    f.FormShow();
    child<QListWidget>(&f, "rzlstCard")->setCurrentRow(1);
    f.rzlstCardDblClick();
    // Row 1 is "0002", and its code is handed to TfrmRoleAuth before the hook runs.
    QCOMPARE(opened, QStringLiteral("0002"));
    opened = QStringLiteral("<none>");
    f.ToolButton4Click();
    f.rzlstCardDblClick();
    QCOMPARE(opened, QStringLiteral("<none>"));
  }

  void roleDeleteGuardAndGrants() {
    // The clerk holds 060101 and 060103 and nothing else.
    logIn(QStringLiteral("1"), {QStringLiteral("060101"), QStringLiteral("060103")});
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("甲")));
    QVERIFY(Fixture::addRole(QStringLiteral("0002"), QStringLiteral("乙")));
    // Role "0001" gets a member, so deleting it is refused with the table name.
    QVERIFY(Fixture::addUserToRole(QStringLiteral("1"), QStringLiteral("0001")));
    QVERIFY(Fixture::grant(QStringLiteral("0002"), QStringLiteral("0102"), Fixture::kToRole));
    // A flag 1 row under "0002" belongs to a user with that code and must survive the role's
    // deletion.
    QVERIFY(Fixture::grant(QStringLiteral("0002"), QStringLiteral("0101"), Fixture::kToUser));  // a user "0002"
    TfrmRole f(TestSession());
    f.FormShow();
    // The first role is selected as soon as the form is shown, so the delete below targets "0001".
    QCOMPARE(f.selectedCode(), QStringLiteral("0001"));
    // The refusal comes before any question, so shownTexts holds a single text.
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("该数据在 tUserRole 表中已被使用,不能删除!")});
    auto* list = child<QListWidget>(&f, "rzlstCard");
    list->setCurrentRow(1);
    f.rzlstCardClick();
    Dlg::clearShown();
    f.ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(),
             (QStringList{QStringLiteral("请确认是否删除当前所选角色\n0002  乙"), QStringLiteral("删除角色数据成功!")}));
    // Only the role's flag 2 grants go; the flag 1 row under the same code stays.
    QCOMPARE(grantsOf(QStringLiteral("0002"), 2), QStringList());
    QCOMPARE(grantsOf(QStringLiteral("0002"), 1), QStringList{QStringLiteral("0101|2")});
    // The next role reuses the code and inherits nothing.
    f.ToolButton4Click();
    // With "0002" gone the highest code is "0001", so the freed code is proposed again.
    QCOMPARE(child<QLineEdit>(&f, "rzedtCode")->text(), QStringLiteral("0002"));
    child<QLineEdit>(&f, "rzedtName")->setText(QStringLiteral("新"));
    f.ToolButton2Click();
    QVERIFY(Fixture::addUserToRole(QStringLiteral("1"), QStringLiteral("0002")));
    // The re-created "0002" holds nothing its earlier namesake held, even for a member.
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("1"), QStringLiteral("0102")));
  }

  // ---- the tree --------------------------------------------------------------

  void treeIsBuiltFromTheCatalogue() {
    // The database's tAuth holds as many rows as Auth::catalogue(), so the tree is checked against
    // the same data.
    const int catalogueRows = Query::rows(QStringLiteral("SELECT COUNT(*) FROM tAuth")).value(0).toInt();
    QCOMPARE(catalogueRows, Auth::catalogue().size());
    QTreeWidget w;
    AuthTree t(&w);
    QList<AdminStore::AuthRow> rows;
    QVERIFY(AdminStore::catalogue(Db(), &rows));
    // The third field is the parent code; "99" names no row, so this row has no parent to hang
    // under.
    rows.append({QStringLiteral("9901"), QStringLiteral("孤儿"), QStringLiteral("99")});  // no such parent
    t.build(rows);
    // After build, nodeCount is one above the catalogue row count, yet the orphan cannot be found.
    QCOMPARE(t.nodeCount(), catalogueRows + 1);
    QVERIFY(!t.find(QStringLiteral("9901")));
    QCOMPARE(w.topLevelItem(0)->text(0), QStringLiteral("权限列表"));
    QVERIFY(w.topLevelItem(0)->isExpanded());
    // Each node hangs under its parent code, for example 020201 under 0202, and a two-digit code
    // such as 01 sits directly under the root item.
    QCOMPARE(t.find(QStringLiteral("020201"))->parent(), t.find(QStringLiteral("0202")));
    QCOMPARE(t.find(QStringLiteral("01"))->parent(), w.topLevelItem(0));
  }

  // States are 1 unchecked, 2 checked and 3 partly checked.
  void treeClicks_data() {
    // Clicks (a code, '-' before it to uncheck) and the states left, as
    // "code=state" for the nodes named.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");
    // Checking 0101 leaves its sibling 0102 and 0102's child 010201 at 1, and makes parent 01 and
    // top node 00 partly checked, 3.
    QTest::newRow("one of a group") << QStringList{"0101"}
                                    << QStringList{"00=3", "01=3", "0101=2", "0102=1", "010201=1"};
    // Checking a group checks every node below it.
    QTest::newRow("whole group") << QStringList{"01"}
                                 << QStringList{"00=3", "01=2", "0101=2", "0102=2", "010201=2", "01020101=2"};
    // One checked leaf four levels down makes each ancestor up to 00 partly checked.
    QTest::newRow("leaf deep down") << QStringList{"01020101"}
                                    << QStringList{"00=3", "01=3", "0102=3", "010201=3", "01020101=2"};
    // Unchecking one child of a checked group makes the group partly checked and leaves the other
    // children checked.
    QTest::newRow("group then one off") << QStringList{"01", "-0101"}
                                        << QStringList{"01=3", "0101=1", "0102=2"};
    // Clicking a partly checked group checks the whole group; it does not uncheck it.
    QTest::newRow("partial group clicked") << QStringList{"0101", "01"} << QStringList{"01=2", "0101=2", "0102=2"};
    QTest::newRow("everything") << QStringList{"00"} << QStringList{"00=2", "07=2", "0704=2"};
    QTest::newRow("everything then none") << QStringList{"00", "-00"} << QStringList{"00=1", "07=1", "0704=1"};
  }
  void treeClicks() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    QTreeWidget w;
    AuthTree t(&w);
    QList<AdminStore::AuthRow> rows;
    QVERIFY(AdminStore::catalogue(Db(), &rows));
    t.build(rows);
    // Copied by value so the leading '-' can be stripped in place.
    for (QString c : clicks) {
      const bool off = c.startsWith(QLatin1Char('-'));
      if (off) c.remove(0, 1);
      QTreeWidgetItem* it = t.find(c);
      QVERIFY2(it, qPrintable(c));
      // AuthTree reacts to the state change itself, so no mouse event is needed for the
      // propagation.
      it->setCheckState(0, off ? Qt::Unchecked : Qt::Checked);  // as a click does
    }
    for (const QString& e : expected) {
      const QString code = e.section(QLatin1Char('='), 0, 0);
      // Each entry is rebuilt from the code and stateOf, so a mismatch shows the actual state in
      // the failure.
      QCOMPARE(QStringLiteral("%1=%2").arg(code).arg(AuthTree::stateOf(t.find(code))), e);
    }
    // Loading sets node by node without propagation.
    t.setAll(Qt::Unchecked);
    // load sets nodes one at a time and does not touch their parents, so 01 stays at 1.
    t.load({{QStringLiteral("0101"), 2}});
    QCOMPARE(AuthTree::stateOf(t.find(QStringLiteral("01"))), 1);
  }

  // ---- grants through the forms -----------------------------------------------

  void roleGrantsRoundTripAndRights() {
    // Auth::kRoleSaveRights is the one code the clerk holds, so saving role grants is allowed.
    logIn(QStringLiteral("1"), {QString::fromLatin1(Auth::kRoleSaveRights)});
    QVERIFY(Fixture::addUser({.code = QStringLiteral("2"), .name = QStringLiteral("乙")}));
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("车管")));
    QVERIFY(Fixture::addRole(QStringLiteral("0002"), QStringLiteral("财务")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("2"), QStringLiteral("0002")));
    // A grant row with a NULL iState, written directly because the fixtures set a state.
    sql(QStringLiteral("INSERT INTO tURAuth (cURCode,cACode,iFlag,iState) VALUES ('0002','0704',2,NULL)"));
    {
      TfrmRoleAuth f(TestSession());
      // RoleAuthCode must be set before FormShow, which loads that role's name and grants.
      f.RoleAuthCode = QStringLiteral("0002");
      f.FormShow();
      QCOMPARE(f.loadedCode(), QStringLiteral("0002"));
      QCOMPARE(child<QLabel>(&f, "rzlblName")->text(), QStringLiteral("财务"));
      QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("0704"))), 1);  // NULL loads unchecked
      // Checking 0101 also makes 01 and 00 partly checked, and all three are saved.
      f.tree()->find(QStringLiteral("0101"))->setCheckState(0, Qt::Checked);
      f.RzBitBtn3Click();
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("设置当前角色权限成功!")});
    }
    // Partly checked ancestors are stored with state 3, and the NULL 0704 row, now unchecked, is
    // gone.
    QCOMPARE(grantsOf(QStringLiteral("0002"), 2),
             (QStringList{QStringLiteral("00|3"), QStringLiteral("01|3"), QStringLiteral("0101|2")}));
    // CheckUserRight counts a partly checked group as held, so member "2" holds 01 through role
    // "0002".
    QVERIFY(CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("01")));
    QVERIFY(CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("0101")));
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("0102")));
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("0704")));
    {
      TfrmRoleAuth f(TestSession());
      f.RoleAuthCode = QStringLiteral("0002");
      f.FormShow();
      // Reloading gives back the saved states, partial groups included.
      QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("00"))), 3);
      QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("01"))), 3);
      QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("0101"))), 2);
      // A locate that finds nothing leaves nothing to save.
      child<QLineEdit>(&f, "edtLocate")->setText(QStringLiteral("没有'这个"));
      f.edtLocateKeyPress();
      QCOMPARE(f.loadedCode(), QString());
      Dlg::clearShown();
      f.RzBitBtn3Click();
      QVERIFY(Dlg::shownTexts().isEmpty());
      QCOMPARE(Query::rows(QStringLiteral("SELECT COUNT(*) FROM tURAuth WHERE cURCode=''")), QStringList{"0"});
    }
    // Without the save right nothing is written.
    sql(QStringLiteral("DELETE FROM tURAuth WHERE cURCode='1'"));
    // No RoleAuthCode and no save right; RzBitBtn2Click clears every node, and the refused save
    // keeps the three saved rows.
    TfrmRoleAuth f(TestSession());
    f.FormShow();
    f.RzBitBtn2Click();
    Dlg::clearShown();
    f.RzBitBtn3Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    QCOMPARE(grantsOf(QStringLiteral("0002"), 2).size(), 3);
  }

  void userGrantsAndMemberships() {
    // Auth::kUserSaveRights is what allows saving user grants and memberships here.
    logIn(QStringLiteral("1"), {QString::fromLatin1(Auth::kUserSaveRights)});
    QVERIFY(Fixture::addUser({.code = QStringLiteral("12"), .name = QStringLiteral("乙")}));
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("车管")));
    QVERIFY(Fixture::addRole(QStringLiteral("0002"), QStringLiteral("含0001的名字")));
    QVERIFY(Fixture::grant(QStringLiteral("12"), QStringLiteral("0704"), Fixture::kToUser));
    QVERIFY(Fixture::grant(QStringLiteral("0001"), QStringLiteral("0703"), Fixture::kToRole));
    TfrmUserAuth f(TestSession());
    f.UserAuthCode = QStringLiteral("12");
    f.FormShow();
    QCOMPARE(f.loadedCode(), QStringLiteral("12"));
    QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("0704"))), 2);
    // "1" is a prefix of "12", and loading "12" does not pick up the grant stored under "1".
    QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("060204"))), 1);  // user "1"'s grant stays with "1"
    auto* grid = child<QTableView>(&f, "rzdbgrdRole");
    // Move Right: the role whose name holds another's code is still added; twice adds once.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    f.RzToolbarButton1Click();
    f.RzToolbarButton1Click();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    f.RzToolbarButton1Click();
    QCOMPARE(f.roleCodes(), (QStringList{QStringLiteral("0002"), QStringLiteral("0001")}));
    // RzToolbarButton3 clears the member list and RzToolbarButton4 adds every role in grid order.
    f.RzToolbarButton3Click();
    QCOMPARE(f.roleCodes(), QStringList());
    f.RzToolbarButton4Click();
    QCOMPARE(f.roleCodes(), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    auto* roles = child<QListWidget>(&f, "rzlstRole");
    roles->setCurrentRow(1);
    // RzToolbarButton2 removes the selected member, row 1 "0002".
    f.RzToolbarButton2Click();
    QCOMPARE(f.roleCodes(), QStringList{QStringLiteral("0001")});
    QVERIFY(roles->item(0)->text().startsWith(QStringLiteral("车管")));
    // 车管 is 2 characters but 4 GBK bytes, so 296 spaces pad it to 300 bytes; with the 4-character
    // key the text is 2+296+4 = 302.
    QCOMPARE(roles->item(0)->text().size(), 300 - 2 + 4);  // padded to 300 GBK bytes, then the key

    // All unchecked, one role: direct grants go, the membership stays.
    f.RzBitBtn2Click();
    // RzBitBtn2 unchecked every node before this save, so the direct grants of "12" are removed
    // and the membership in "0001" is kept.
    f.RzBitBtn3Click();
    QCOMPARE(Dlg::shownTexts().last(), QStringLiteral("设置当前用户权限成功!"));
    QCOMPARE(grantsOf(QStringLiteral("12"), 1), QStringList());
    QCOMPARE(Query::rows(QStringLiteral("SELECT cRCode FROM tUserRole WHERE cUCode='12'")), QStringList{"0001"});
    // 0703 is still held through role "0001", while the direct 0704 grant is gone.
    QVERIFY(CheckUserRight(Db(), QStringLiteral("12"), QStringLiteral("0703")));
    QVERIFY(!CheckUserRight(Db(), QStringLiteral("12"), QStringLiteral("0704")));

    // The other user of a shorter code loads its own grants.
    auto* list = child<QListWidget>(&f, "rzlstCard");
    // Selecting "1" in the same form loads its own grants and memberships, none at all.
    list->setCurrentRow(ListItems::indexOfKey(list, QStringLiteral("1")));
    f.rzlstCardClick();
    QCOMPARE(AuthTree::stateOf(f.tree()->find(QStringLiteral("060204"))), 2);
    QCOMPARE(f.roleCodes(), QStringList());
  }

  void grantsReachTheMainWindowAtTheNextLogin() {
    // Every modal dialog returns 0 at once, so TfrmMain's dialogs do not block the test.
    Modal::setHook([](QDialog*) { return 0; });
    QVERIFY(Fixture::addUser({.code = QStringLiteral("2"), .name = QStringLiteral("乙")}));
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("车管")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("2"), QStringLiteral("0001")));
    Session& s = TestSession();
    s.CurUserCode = QStringLiteral("2");
    // TfrmMain sets its actions at FormShow from the session's user, who holds no grant yet.
    TfrmMain before(s);
    before.FormShow();
    QVERIFY(!before.commandAction(QStringLiteral("Vehicles"))->isEnabled());

    // With no RoleAuthCode set, the saved role is "0001", the only role here, and CheckUserRight
    // below depends on that.
    s.CurUserCode = QStringLiteral("Admin");  // the administrator grants 车辆档案 to the role
    {
      TfrmRoleAuth f(s);
      f.FormShow();
      f.tree()->find(QStringLiteral("0102"))->setCheckState(0, Qt::Checked);
      f.RzBitBtn3Click();
    }
    // CheckUserRight reads the database, so the new grant is held at once.
    QVERIFY(CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("0102")));  // the next check holds it
    QVERIFY(CheckUserRight(Db(), QStringLiteral("2"), QStringLiteral("01")));    // the partly checked group too
    // The earlier main window keeps the actions it set when shown.
    QVERIFY(!before.commandAction(QStringLiteral("Vehicles"))->isEnabled());     // menus stay until the next login
    s.CurUserCode = QStringLiteral("2");
    // A new main window shown for "2" reads the grants again, which is what a new login does.
    TfrmMain after(s);
    after.FormShow();
    QVERIFY(after.commandAction(QStringLiteral("Vehicles"))->isEnabled());
    // Only 0102 was granted, so the VehicleStatus command stays disabled.
    QVERIFY(!after.commandAction(QStringLiteral("VehicleStatus"))->isEnabled());
  }

  void savesNothingFromAnUnloadedTree() {
    // The clerk holds both save codes, so any refusal below comes from the failed load, not from
    // rights.
    logIn(QStringLiteral("1"), {QString::fromLatin1(Auth::kUserSaveRights), QString::fromLatin1(Auth::kRoleSaveRights)});
    QVERIFY(Fixture::addUser({.code = QStringLiteral("2"), .name = QStringLiteral("乙")}));
    QVERIFY(Fixture::addRole(QStringLiteral("0001"), QStringLiteral("车管")));
    QVERIFY(Fixture::addRole(QStringLiteral("0002"), QStringLiteral("财务")));
    QVERIFY(Fixture::addUserToRole(QStringLiteral("2"), QStringLiteral("0001")));
    QVERIFY(Fixture::grant(QStringLiteral("2"), QStringLiteral("0704"), Fixture::kToUser));
    QVERIFY(Fixture::grant(QStringLiteral("0001"), QStringLiteral("0703"), Fixture::kToRole));
    // With tAuth gone the authority forms cannot read the catalogue.
    QVERIFY(TestDb::dropTable(QStringLiteral("tAuth")));
    {
      TfrmUserAuth f(TestSession());
      f.UserAuthCode = QStringLiteral("2");
      f.FormShow();
      // Other texts may be shown as well; only the open failure is required.
      QVERIFY(Dlg::shownTexts().contains(QStringLiteral("打开权限表失败!")));
      // nodeCount is 1 because no catalogue rows were read into the tree.
      QCOMPARE(f.tree()->nodeCount(), 1);
      auto* grid = child<QTableView>(&f, "rzdbgrdRole");
      // Grid row 1 is "0002", added to the memberships already loaded.
      grid->setCurrentIndex(grid->model()->index(1, 1));
      f.RzToolbarButton1Click();
      // The save writes memberships only; the grant of 0704 survives though the tree shows nothing
      // checked.
      f.RzBitBtn3Click();
      // Only the memberships, which were read, are written.
      QCOMPARE(grantsOf(QStringLiteral("2"), 1), QStringList{QStringLiteral("0704|2")});
      QCOMPARE(Query::rows(QStringLiteral("SELECT cRCode FROM tUserRole WHERE cUCode='2' ORDER BY cRCode")),
               (QStringList{"0001", "0002"}));
    }
    {
      TfrmRoleAuth f(TestSession());
      f.RoleAuthCode = QStringLiteral("0001");
      f.FormShow();
      Dlg::clearShown();
      // The role form with the same empty tree shows nothing on save, and role "0001" keeps its
      // 0703 grant.
      f.RzBitBtn3Click();
      QVERIFY(Dlg::shownTexts().isEmpty());
      QCOMPARE(grantsOf(QStringLiteral("0001"), 2), QStringList{QStringLiteral("0703|2")});
    }
  }
};

// QTEST_MAIN runs every private slot of the class; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(TestAdminForms)
#include "tst_adminforms_db.moc"
