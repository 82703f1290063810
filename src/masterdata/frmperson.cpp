/*
 * Builds the staff master-data form and registers it under its class name. It sets up a department
 * picker limited to dictionary category "01", with its message for a name that is not found. It
 * then fills a Page that binds the grid, the code, name and pinyin boxes and the data boxes to
 * their columns. Finally it passes the Page and staffSpec to setPage.
 */
#include "masterdata/frmperson.h"

#include "masterdata/organisationstore.h"
#include "ui_frmperson.h"
#include "widgets/commands.h"
#include "widgets/referencelookup.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmPerson"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmPerson(s, o); });
}

TfrmPerson::TfrmPerson(Session& session, QWidget* parent)
    : TMasterDataForm(session, parent), ui(std::make_unique<Ui::TfrmPerson>()) {
  ui->setupUi(this);
  ui->rzbedtDep->setPicker({QStringLiteral("部门信息"), QStringLiteral("tBase"), QStringLiteral("cCode"),
                            QStringLiteral("cName"), QStringLiteral("部门编码"), QStringLiteral("部门名称"),
                            QStringLiteral(" AND cCCode='01'")});
  ui->rzbedtDep->setLookup(ReferenceLookup::dictionary(QStringLiteral("01")),
                           QStringLiteral("对不起，您输入的部门信息不存在!"));
  Page p;
  p.grid = ui->rzdbgrdPerson;
  p.code = ui->rzedtPersonCode;
  p.name = ui->rzedtPersonName;
  p.pinyin = ui->rzedtPersonPY;
  // Each field gives its stored column, its box and, for a reference, the listed column that holds
  // the shown name: the department box stores cDCode but shows cName.
  p.fields = {{QStringLiteral("cDCode"), ui->rzbedtDep, QStringLiteral("cName")},
              {QStringLiteral("cDuty"), ui->rzedtDuty, {}},
              {QStringLiteral("cCardNo"), ui->rzedtPCardNo, {}},
              {QStringLiteral("cSex"), ui->rzcmbPSex, {}},
              {QStringLiteral("cPhone"), ui->rzedtPPhone, {}},
              {QStringLiteral("cEmail"), ui->rzedtPEMail, {}},
              {QStringLiteral("cAddress"), ui->rzedtPAddress, {}}};
  // In this listing cName is the department's name taken from vPerson. The staff member's own name
  // is cPName.
  p.columns = {{QStringLiteral("cPCode"), QStringLiteral("职员编码")},  {QStringLiteral("cPName"), QStringLiteral("职员姓名")},
               {QStringLiteral("cPYCode"), QStringLiteral("拼音简码")}, {QStringLiteral("cName"), QStringLiteral("所在部门")},
               {QStringLiteral("cDuty"), QStringLiteral("职务")},       {QStringLiteral("cCardNo"), QStringLiteral("身份证号")},
               {QStringLiteral("cSex"), QStringLiteral("性别")},        {QStringLiteral("cPhone"), QStringLiteral("联系电话")},
               {QStringLiteral("cEmail"), QStringLiteral("邮箱")},      {QStringLiteral("cAddress"), QStringLiteral("地址")}};
  setPage(p, Organisation::staffSpec());
}

TfrmPerson::~TfrmPerson() = default;
