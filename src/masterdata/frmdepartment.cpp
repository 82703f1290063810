/*
 * Builds the department form by handing the base master-data form one page: the grid, the code,
 * name and pinyin boxes, and three grid columns with their captions, together with the department
 * spec from the organisation store. Everything beyond this wiring is done by TMasterDataForm.
 */
#include "masterdata/frmdepartment.h"

#include "masterdata/organisationstore.h"
#include "ui_frmdepartment.h"
#include "widgets/commands.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmDepartment"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmDepartment(s, o); });
}

TfrmDepartment::TfrmDepartment(Session& session, QWidget* parent)
    : TMasterDataForm(session, parent), ui(std::make_unique<Ui::TfrmDepartment>()) {
  ui->setupUi(this);
  Page p;
  p.grid = ui->rzdbgrdDep;
  p.code = ui->rzedtDepCode;
  p.name = ui->rzedtDepName;
  p.pinyin = ui->rzedtDepPY;
  p.columns = {{QStringLiteral("cCode"), QStringLiteral("部门编码")},
               {QStringLiteral("cName"), QStringLiteral("部门名称")},
               {QStringLiteral("cPYCode"), QStringLiteral("拼音简码")}};
  setPage(p, Organisation::departmentSpec());
}

TfrmDepartment::~TfrmDepartment() = default;
