#pragma once
// The refuelling form (TfrmJYGL): the daily record form of tJYB with the
// odometer and consumption figures, payment from a fuel card, the
// current-month lock and the refuelling voucher. A configuration of
// TDailyRecordForm; the boxes' rules are shared with the quick form
// (RefuelFields), the card statements run in the record's transaction
// (core/refuelling.h).
//
// The card shown is the card charged: while adding, the card key follows
// the card box (a pick loads the card; a number typed over it takes that
// number's card, or none; an emptied box has none), and the balance
// proposal goes with it. While editing the card box is read-only and the
// stored card is never rewritten.
#include <memory>

#include "widgets/dailyform.h"

class RefuelFields;
class QToolButton;
namespace Ui {
class TfrmJYGLPanel;
}

class TfrmJYGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmJYGL(Session& session, QWidget* parent = nullptr);
  ~TfrmJYGL() override;

  RefuelFields& fields() const { return *fields_; }
  // The current-month test of a date text (1 inside, -1 outside, -2 not a
  // date); the amount box becomes read-only outside the month and writable
  // inside; an unreadable text leaves it as it is.
  int ChangeMoney(const QString& dateText);
  // Loads the card of a key into the card, station and amount boxes and
  // makes its balance the proposal; false when there is no such card.
  bool CardResult(const QString& cardKey);
  // The key of the card with this number; 0 for none.
  qint64 BackCardID(const QString& number) const;
  // The balance proposal (hundredths): the picked card's balance while
  // adding, the record's amount while a record is shown or edited.
  qint64 proposal() const { return proposal_; }

 public slots:
  void ToolButton9Click();  // 打印
  // Leaving the card box.
  void EJYKExit();
  // The card picker's OK.
  void EJYKButtonClick();
  // Prints the voucher of the shown record; false (with the message) when
  // the template cannot be read or lacks one of the memos.
  bool PrintJYDJ();

 protected:
  QString checks() override;
  void beforeSave() override;
  void completeRecord(Daily::Record& record) override;
  bool deleteAllowed() override;
  void editStarted() override;
  void addDefaults() override;
  void loadOwn(int row) override;

 private:
  std::unique_ptr<Ui::TfrmJYGLPanel> ui;
  RefuelFields* fields_;
  qint64 proposal_ = 0;
};
