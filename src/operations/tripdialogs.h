#pragma once
// What the status board opens for the vehicle it shows (tCar AutoID and
// plate): the quick dispatch and quick repair dialogs, and the return and
// pick-up dialogs for the vehicle's latest open trip or repair. Each shows its
// dialog modally and returns its result (QDialog::Accepted when something was
// saved; -1 when there was nothing to open). The board tests the authority
// codes itself before calling ("020101", "020401", "020104", "020404") and
// refreshes afterwards.
#include <QString>

class QWidget;
class Session;

namespace TripDialogs {

int quickDispatch(Session& session, qint64 carId, const QString& plate, QWidget* parent);  // TfrmCCDJQuick
int quickRepair(Session& session, qint64 carId, const QString& plate, QWidget* parent);    // TfrmWXDJQuick
int returnLatest(Session& session, qint64 carId, QWidget* parent);  // TfrmCLSC, return date empty
int pickupLatest(Session& session, qint64 carId, QWidget* parent);  // TfrmWXQC, category and cost loaded

}  // namespace TripDialogs
