#pragma once
// The boxes of a refuelling shared by the full form (TfrmJYGL) and the quick
// form (TfrmJYGLQuick): their pickers and look-ups, the handlers run when
// the plate, fuel grade, price, amount and odometer boxes are left (each
// callable directly), the save checks and the derived figures, and the
// record's fields in the order of the insert statement. The rules
// themselves, without widgets, are in core/refuelling.h.
//
// The two forms differ as follows, and say which they are by their Kind:
//   - the full form proposes the previous reading and the price only while
//     adding, checks the odometer only while adding and turns a zero amount
//     into price x quantity;
//   - the quick form is always adding: it always proposes, always checks the
//     odometer and turns a zero quantity into amount / price.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "widgets/dailyform.h"

class QLineEdit;
class QWidget;
class Session;
class TNullableDateEdit;
class TNumericEdit;
class TReferenceEdit;

class RefuelFields : public QObject {
  Q_OBJECT
 public:
  enum class Kind { Full, Quick };
  // root holds the boxes by their names; adding() and editing() tell the
  // form's state (the quick form: always adding).
  RefuelFields(QWidget* root, Session& session, Kind kind, std::function<bool()> adding,
               std::function<bool()> editing);

  TReferenceEdit* plate;     // rzbedtCode
  TReferenceEdit* grade;     // rzbedtYLPZ
  TReferenceEdit* handler;   // rzbedtHandler
  TReferenceEdit* unit;      // rzbedtUnit
  TNumericEdit* price;       // rznedtPrice
  TNumericEdit* money;       // rznedtMoney
  TNumericEdit* quantity;    // rznedtQuantity
  TNumericEdit* odometer;    // rznedtJYLC
  TNumericEdit* prevReading;   // rznedtSCLC
  TNumericEdit* prevQuantity;  // rznedtSCJY
  TNumericEdit* distance;      // rznedtSCXC
  TNumericEdit* consumption;   // rznedtSCHY
  TNullableDateEdit* date;   // rzdtpJYDate
  QLineEdit* memo;           // rzedtMemo

  // Leaving the plate (after its look-up) or picking it: the previous reading
  // and quantity of the vehicle the box now holds (no quantity when it has
  // no refuelling yet).
  void plateLeft();
  // The proposal belongs to no vehicle (a new add: the boxes were emptied).
  void forgetProposal() { proposedFor_.clear(); }
  // Leaving the fuel grade (after its look-up): the price proposal.
  void gradeLeft();
  // Leaving the price or the amount: blanks become "0"; the quantity from
  // amount and price when the price is not 0.
  void priceOrMoneyLeft();
  // Leaving the odometer: distance and consumption, or the refusal of a
  // reading below the previous one.
  void odometerLeft();

  // The save checks in their order (after blank numbers became "0"): the
  // first refusal's message (its box gets the focus), or empty. Price,
  // amount and quantity must be above zero. Before the odometer check a plate
  // typed but not left is looked up, and the previous reading and quantity
  // are proposed again when they belong to another vehicle than the one
  // saved (a plate picked or typed without leaving the box).
  QString checks();
  // After the checks: the zero amount (full) or zero quantity (quick)
  // derived, distance and consumption computed again.
  void completeOnSave();
  // The record's fields in insert order (the card columns are the card
  // steps' own).
  QList<TDailyRecordForm::Field> fields() const;

 private:
  QWidget* root_;
  Session& session_;
  Kind kind_;
  std::function<bool()> adding_;
  std::function<bool()> editing_;
  // The vehicle key whose previous reading and quantity the boxes show.
  QString proposedFor_;
  // The proposal for the plate's vehicle: the failure's message, or empty.
  QString propose();
};
