#include "shell/commandforms.h"

#include "masterdata/frmcar.h"
#include "masterdata/frmdriver.h"
#include "masterdata/frmjyk.h"
#include "operations/dailyforms.h"
#include "shell/frmabout.h"
#include "shell/frmconnectset.h"
#include "shell/frmother.h"

namespace CommandForms {

const Table& builtIn() {
  static const Table table = {
      {QStringLiteral("Connection"), form<TfrmConnectSet>()},
      {QStringLiteral("Options"), form<TfrmOther>()},
      {QStringLiteral("About"), form<TfrmAbout>()},
      {QStringLiteral("Maintenance"), form<TfrmBYGL>()},
      {QStringLiteral("Fees"), form<TfrmGFGL>()},
      {QStringLiteral("Violations"), form<TfrmWZGL>()},
      {QStringLiteral("Inspections"), form<TfrmNJGL>()},
      {QStringLiteral("Insurance"), form<TfrmBXGL>()},
      {QStringLiteral("Vehicles"), form<TfrmCar>()},
      {QStringLiteral("Drivers"), form<TfrmDriver>()},
      {QStringLiteral("FuelCards"), form<TFrmJYK>([](TFrmJYK& f) {
         f.Enable_false();
         f.loadCard();
         f.ShowData(QString());
       })},
  };
  return table;
}

}  // namespace CommandForms
