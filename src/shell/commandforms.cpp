/*
 * Builds the table of built-in command forms. Each command id maps through CommandForms::form to a
 * factory that constructs its form class with the session and owner, and the CardTopUp and
 * FuelCards entries also carry a preparation run on the created form before it is shown. The
 * report ids open the TQueryForm subclasses of reportforms.h, whose constructors look up their
 * definitions by class name. The table is a function-local static, built on the first call and
 * returned by reference from then on.
 */
#include "shell/commandforms.h"

#include "masterdata/frmbase.h"
#include "masterdata/frmcompany.h"
#include "masterdata/frmdepartment.h"
#include "masterdata/frmperson.h"
#include "masterdata/frmunit.h"
#include "reports/reportforms.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "masterdata/frmjyk.h"
#include "operations/dailyforms.h"
#include "operations/frmccdj.h"
#include "operations/frmwxdj.h"
#include "operations/frmcardstatus.h"
#include "operations/frmmrtx.h"
#include "operations/frmcardcz.h"
#include "operations/frminmoney.h"
#include "operations/frmjygl.h"
#include "shell/frmabout.h"
#include "shell/frmchangepwd.h"
#include "shell/frmconnectset.h"
#include "shell/frmdata.h"
#include "shell/frmdataclear.h"
#include "shell/frmother.h"
#include "shell/frmrole.h"
#include "shell/frmuser.h"

namespace CommandForms {

const Table& builtIn() {
  // Ids must stay distinct: QHash keeps one entry per key, so a repeated id here would lose one of
  // its forms.
  static const Table table = {
      {QStringLiteral("Connection"), form<TfrmConnectSet>()},
      {QStringLiteral("Options"), form<TfrmOther>()},
      {QStringLiteral("About"), form<TfrmAbout>()},
      {QStringLiteral("Departments"), form<TfrmDepartment>()},
      {QStringLiteral("Staff"), form<TfrmPerson>()},
      {QStringLiteral("Partners"), form<TfrmUnit>()},
      {QStringLiteral("Company"), form<TfrmCompany>()},
      {QStringLiteral("Dictionary"), form<TfrmBase>()},
      {QStringLiteral("Roles"), form<TfrmRole>()},
      {QStringLiteral("Users"), form<TfrmUser>()},
      {QStringLiteral("ChangePassword"), form<TfrmChangePWD>()},
      {QStringLiteral("Import"), form<TFrmData>()},
      {QStringLiteral("DataClear"), form<TFrmDataClear>()},
      {QStringLiteral("ReportVehicles"), form<TfrmCarQuery>()},
      {QStringLiteral("ReportDrivers"), form<TfrmDriverQuery>()},
      {QStringLiteral("ReportTrips"), form<TfrmCLCCQuery>()},
      {QStringLiteral("ReportRefuelling"), form<TfrmJYQuery>()},
      {QStringLiteral("ReportFees"), form<TfrmGFQuery>()},
      {QStringLiteral("ReportRepairs"), form<TfrmWXQuery>()},
      {QStringLiteral("ReportMaintenance"), form<TfrmBYQuery>()},
      {QStringLiteral("ReportViolations"), form<TfrmWZQuery>()},
      {QStringLiteral("ReportInspections"), form<TfrmNJQuery>()},
      {QStringLiteral("ReportInsurance"), form<TfrmBXQuery>()},
      {QStringLiteral("ReportCostDetail"), form<TfrmFYMXQuery>()},
      {QStringLiteral("Dispatch"), form<TfrmCCDJ>()},
      {QStringLiteral("Repairs"), form<TfrmWXDJ>()},
      {QStringLiteral("ReportCostSummary"), form<TfrmFYTJQuery>()},
      {QStringLiteral("ReportIncome"), form<TFrmInQuery>()},
      {QStringLiteral("ReportCardTopUp"), form<TFrmJYKCZQuery>()},
      {QStringLiteral("ReportDepartments"), form<TFrmDeptQuery>()},
      {QStringLiteral("ReportMonthly"), form<TFrmYbb>()},
      {QStringLiteral("Maintenance"), form<TfrmBYGL>()},
      {QStringLiteral("Fees"), form<TfrmGFGL>()},
      {QStringLiteral("Violations"), form<TfrmWZGL>()},
      {QStringLiteral("Inspections"), form<TfrmNJGL>()},
      {QStringLiteral("Insurance"), form<TfrmBXGL>()},
      {QStringLiteral("Refuelling"), form<TfrmJYGL>()},
      {QStringLiteral("Income"), form<TFrmInMoney>()},
      {QStringLiteral("CardTopUp"), form<TFrmCardCZ>([](TFrmCardCZ& f) {
         // Runs on the TFrmCardCZ itself, since form<> casts the dialog back to its class; the
         // three calls are made in this order before the first show, with empty strings for both
         // ShowData arguments.
         f.Enable_false();
         f.loadCard();
         f.ShowData(QString(), QString());
       })},
      {QStringLiteral("Vehicles"), form<TfrmCar>()},
      {QStringLiteral("Drivers"), form<TfrmDriver>()},
      {QStringLiteral("Reminder"), form<TfrmMRTX>()},
      {QStringLiteral("VehicleStatus"), form<TfrmCardStatus>()},
      {QStringLiteral("FuelCards"), form<TFrmJYK>([](TFrmJYK& f) {
         // The same preparation for the fuel card form, whose ShowData takes a single empty
         // string.
         f.Enable_false();
         f.loadCard();
         f.ShowData(QString());
       })},
  };
  // Every call returns this same table; callers read it and never copy it into a new one.
  return table;
}

}  // namespace CommandForms
