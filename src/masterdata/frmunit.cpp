/*
 * Builds the partner-unit form and registers it under its class name. It fills the category combo
 * from unitCategories, with each code stored as the item's data. It then binds the grid and boxes
 * to tUnit's columns through a Page and passes that Page and unitSpec to setPage.
 */
#include "masterdata/frmunit.h"

#include "masterdata/organisationstore.h"
#include "ui_frmunit.h"
#include "widgets/commands.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmUnit"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmUnit(s, o); });
}

TfrmUnit::TfrmUnit(Session& session, QWidget* parent)
    : TMasterDataForm(session, parent), ui(std::make_unique<Ui::TfrmUnit>()) {
  ui->setupUi(this);
  // The five categories in their order, each carrying its code.
  for (const auto& c : Organisation::unitCategories()) ui->rzcmbUType->addItem(c.second, c.first);
  // The combo starts with no category chosen. unitSpec lists cLB as further required, with its own
  // message when it is empty.
  ui->rzcmbUType->setCurrentIndex(-1);
  Page p;
  p.grid = ui->rzdbgrdUnit;
  p.code = ui->rzedtUCode;
  p.name = ui->rzedtUName;
  p.pinyin = ui->rzedtUPYCode;
  // cLB holds the stored category code. cLBName is the name the listing computes from it with the
  // CASE in unitSpec's listSelect.
  p.fields = {{QStringLiteral("cLB"), ui->rzcmbUType, QStringLiteral("cLBName")},
              {QStringLiteral("cContact"), ui->rzedtUContact, {}},
              {QStringLiteral("cPhone"), ui->rzedtUPhone, {}},
              {QStringLiteral("cMobile"), ui->rzedtUMobile, {}},
              {QStringLiteral("cKHH"), ui->rzedtBank, {}},
              {QStringLiteral("cZH"), ui->rzedtAcc, {}},
              {QStringLiteral("cAddress"), ui->rzedtAddress, {}},
              {QStringLiteral("cMemo"), ui->rzedtMemo, {}}};
  p.columns = {{QStringLiteral("cCode"), QStringLiteral("单位编码")},    {QStringLiteral("cName"), QStringLiteral("单位名称")},
               {QStringLiteral("cPYCode"), QStringLiteral("拼音简码")},  {QStringLiteral("cLBName"), QStringLiteral("单位类别")},
               {QStringLiteral("cContact"), QStringLiteral("联系人")},   {QStringLiteral("cPhone"), QStringLiteral("电话")},
               {QStringLiteral("cMobile"), QStringLiteral("手机")},      {QStringLiteral("cKHH"), QStringLiteral("开户银行")},
               {QStringLiteral("cZH"), QStringLiteral("银行帐号")},      {QStringLiteral("cAddress"), QStringLiteral("地址")},
               {QStringLiteral("cMemo"), QStringLiteral("备注")}};
  setPage(p, Organisation::unitSpec());
}

TfrmUnit::~TfrmUnit() = default;
