#include "shell/commandforms.h"

#include "reports/reportforms.h"
#include "shell/frmabout.h"
#include "shell/frmconnectset.h"
#include "shell/frmother.h"

namespace CommandForms {

const Table& builtIn() {
  static const Table table = {
      {QStringLiteral("Connection"), form<TfrmConnectSet>()},
      {QStringLiteral("Options"), form<TfrmOther>()},
      {QStringLiteral("About"), form<TfrmAbout>()},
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
  };
  return table;
}

}  // namespace CommandForms
