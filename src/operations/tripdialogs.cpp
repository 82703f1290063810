/*
 * Opens the quick dispatch and repair forms modally for one vehicle, and hands the return and
 * pick-up dialogs to their forms' openLatest; each returns the int it gets.
 */
#include "operations/tripdialogs.h"

#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "widgets/modal.h"

namespace TripDialogs {

int quickDispatch(Session& session, qint64 carId, const QString& plate, QWidget* parent) {
  // The form lives on the stack until Modal::exec returns.
  TfrmCCDJQuick f(session, parent);
  f.setVehicle(carId, plate);
  return Modal::exec(&f);
}

int quickRepair(Session& session, qint64 carId, const QString& plate, QWidget* parent) {
  TfrmWXDJQuick f(session, parent);
  f.setVehicle(carId, plate);
  return Modal::exec(&f);
}

int returnLatest(Session& session, qint64 carId, QWidget* parent) { return TfrmCLSC::openLatest(session, carId, parent); }

int pickupLatest(Session& session, qint64 carId, QWidget* parent) { return TfrmWXQC::openLatest(session, carId, parent); }

}  // namespace TripDialogs
