/*
 * Builds the master-data specs for departments, staff and partner units, and reads and writes the
 * company name kept in tBase under category "16". The specs take the duplicate-name test and the
 * dealer category's name from switches(). switches() returns the override set by setSwitches, or
 * the edition's defaults once resetSwitches clears it. Each spec reads switches() when it is
 * built, so a change reaches only specs built afterwards.
 */
#include "masterdata/organisationstore.h"

#include <QSqlQuery>
#include <optional>

#include "core/authcatalogue.h"
#include "database/sql.h"
#include "platform/edition.h"
#include "platform/pinyin.h"

namespace Organisation {
namespace {

// Holds the function-local override. While it is empty, switches() falls back to forEdition.
std::optional<Switches>& overridden() {
  static std::optional<Switches> s;
  return s;
}

}  // namespace

// Only the desk edition changes the defaults: it drops the duplicate-name test and renames the
// dealer category. Every other edition keeps Switches' own values.
Switches Switches::forEdition() {
  Switches s;
  if (Edition::isDesk()) {
    s.duplicateNameTest = false;
    s.dealerCategoryName = QStringLiteral("4S商家");
  }
  return s;
}

Switches switches() { return overridden() ? *overridden() : Switches::forEdition(); }
void setSwitches(const Switches& s) { overridden() = s; }
void resetSwitches() { overridden().reset(); }

QList<QPair<QString, QString>> unitCategories() {
  return {{QStringLiteral("01"), QStringLiteral("油气站")},
          {QStringLiteral("02"), QStringLiteral("车商")},
          {QStringLiteral("03"), QStringLiteral("保险公司")},
          {QStringLiteral("04"), QStringLiteral("车管所")},
          {QStringLiteral("05"), QStringLiteral("其它")}};
}

QString unitCategoryListName(const QString& code) {
  // Code "02" takes its name from switches(), so under the desk edition the dealer category lists
  // under the desk name. A code outside the list gives an empty string.
  if (code == QLatin1String("02")) return switches().dealerCategoryName;
  for (const auto& c : unitCategories())
    if (c.first == code) return c.second;
  return {};
}

Master::Spec departmentSpec() {
  Master::Spec s;
  s.kindWord = QStringLiteral("部门信息");
  s.setBaseCategory(QStringLiteral("01"));
  s.setRights(QString::fromLatin1(Auth::kCmdDepartments));
  s.codeRequired = QStringLiteral("部门编码不能为空!");
  s.nameRequired = QStringLiteral("部门名称不能为空!");
  s.testDuplicateName = switches().duplicateNameTest;
  s.duplicatePrefix = QStringLiteral("部门:");
  s.duplicateShowsTypedName = true;
  s.openFailure = QStringLiteral("打开基础表失败!");
  s.updateFailure = QStringLiteral("更新基础表错误!");
  s.deleteQuestion = QStringLiteral("请确认是否删除当前部门信息");
  s.deleteFailure = QStringLiteral("删除部门信息失败!");
  s.deleteSuccess = QStringLiteral("删除部门信息成功!");
  // A department can be referenced from staff, drivers and cars. The in-use check matches its code
  // in each listed column.
  s.inUse = {{QStringLiteral("tPerson"), QStringLiteral("cDCode")},
             {QStringLiteral("tDriver"), QStringLiteral("cDepCode")},
             {QStringLiteral("tCar"), QStringLiteral("cDepCode")}};
  return s;
}

Master::Spec staffSpec() {
  Master::Spec s;
  s.kindWord = QStringLiteral("职员信息");
  s.table = QStringLiteral("tPerson");
  s.listFrom = QStringLiteral("vPerson");
  s.codeColumn = QStringLiteral("cPCode");
  s.nameColumn = QStringLiteral("cPName");
  s.dataColumns = {QStringLiteral("cDCode"), QStringLiteral("cDuty"),  QStringLiteral("cCardNo"),
                   QStringLiteral("cSex"),   QStringLiteral("cPhone"), QStringLiteral("cEmail"),
                   QStringLiteral("cAddress")};
  s.codeKind = Master::CodeKind::Integer;
  s.setRights(QString::fromLatin1(Auth::kCmdStaff));
  s.codeRequired = QStringLiteral("职员编码不能为空!");
  s.nameRequired = QStringLiteral("职员名称不能为空!");
  s.testDuplicateName = switches().duplicateNameTest;
  s.duplicatePrefix = QStringLiteral("职员:");
  s.duplicateShowsTypedName = true;
  s.codeTakenMessage = QStringLiteral("对不起,当前职员编号已存在!");
  // A typed department is looked up in dictionary category "01" and refused with this message when
  // it is not found.
  s.references = {Daily::dictionaryItem("cDCode", "01", QStringLiteral("对不起，您输入的部门信息不存在!"))};
  s.openFailure = QStringLiteral("打开职员表失败!");
  s.updateFailure = QStringLiteral("更新职员表错误!");
  s.deleteQuestion = QStringLiteral("请确认是否删除当前职员信息");
  s.deleteFailure = QStringLiteral("删除职员信息失败!");
  s.deleteSuccess = QStringLiteral("删除职员信息成功!");
  // The daily records store the handler's (and the vehicle user's) name, not
  // the staff code: the check looks for the name.
  s.inUse = {{QStringLiteral("tCSCB"), QStringLiteral("cYCR"), true},
             {QStringLiteral("tJYB"), QStringLiteral("cHandler"), true},
             {QStringLiteral("tGFB"), QStringLiteral("cHandler"), true},
             {QStringLiteral("tWXB"), QStringLiteral("cHandler"), true},
             {QStringLiteral("tBYB"), QStringLiteral("cHandler"), true},
             {QStringLiteral("tNJB"), QStringLiteral("cHandler"), true},
             {QStringLiteral("tBXB"), QStringLiteral("cHandler"), true}};
  return s;
}

Master::Spec unitSpec() {
  Master::Spec s;
  s.kindWord = QStringLiteral("往来单位");
  s.table = QStringLiteral("tUnit");
  s.listFrom = QStringLiteral("tUnit");
  // Adds one WHEN code THEN name pair for each category, with the "02" name from switches(). The
  // grid's cLBName therefore follows the edition. A cLB outside the list has no ELSE and so lists
  // as NULL.
  QString cases;
  for (const auto& c : unitCategories())
    cases += QStringLiteral(" WHEN ") + db::quote(c.first) + QStringLiteral(" THEN ") +
             db::quote(unitCategoryListName(c.first));
  s.listSelect = QStringLiteral("*,CASE cLB") + cases + QStringLiteral(" END AS cLBName");
  s.duplicateScope = {QStringLiteral("cLB")};
  s.dataColumns = {QStringLiteral("cLB"),  QStringLiteral("cContact"), QStringLiteral("cPhone"),
                   QStringLiteral("cMobile"), QStringLiteral("cKHH"), QStringLiteral("cZH"),
                   QStringLiteral("cAddress"), QStringLiteral("cMemo")};
  s.setRights(QString::fromLatin1(Auth::kCmdPartners));
  s.codeRequired = QStringLiteral("单位编码不能为空!");
  s.nameRequired = QStringLiteral("单位名称不能为空!");
  s.furtherRequired = {{QStringLiteral("cLB"), QStringLiteral("单位类别不能为空!")}};
  s.testDuplicateName = switches().duplicateNameTest;
  s.duplicatePrefix = QStringLiteral("单位:");
  s.openFailure = QStringLiteral("打开往来单位表失败!");
  s.updateFailure = QStringLiteral("更新往来单位表错误!");
  s.deleteQuestion = QStringLiteral("请确认是否删除当前单位信息");
  s.deleteFailure = QStringLiteral("删除单位信息失败!");
  s.deleteSuccess = QStringLiteral("删除单位信息成功!");
  // These pairs carry no third flag, unlike the staff ones, so the daily tables are searched for
  // the unit's code in cDWBH rather than for a name.
  for (const char* t : {"tJYB", "tGFB", "tWXB", "tBYB", "tNJB", "tBXB"})
    s.inUse << Master::InUse{QString::fromLatin1(t), QStringLiteral("cDWBH")};
  return s;
}

// ok reports only whether the query ran. A run that finds no row still sets ok to true and returns
// an empty Company.
Company readCompany(const QSqlDatabase& db, bool* ok) {
  Company c;
  QSqlQuery q(db);
  const bool good = db::run(q, QStringLiteral("SELECT cName,cPYCode FROM tBase WHERE cCCode='16'"));
  if (ok) *ok = good;
  if (good && q.next()) {
    c.name = q.value(0).toString().trimmed();
    c.pinyin = q.value(1).toString().trimmed();
  }
  return c;
}

// Replaces the stored company by deleting the category "16" rows and inserting one row with code
// "01". The name is trimmed first, and its pinyin initials are upper-cased and saved beside it.
bool saveCompany(const QSqlDatabase& db, const QString& name) {
  const QString n = name.trimmed();
  return db::runBatch(db, {{QStringLiteral("DELETE FROM tBase WHERE cCCode='16'"), {}},
                           {QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName,cPYCode) VALUES ('16','01',?,?)"),
                            {n, Pinyin::initials(n).toUpper()}}});
}

}  // namespace Organisation
