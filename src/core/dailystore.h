#pragma once
// The statements and rules shared by the daily record forms (maintenance,
// fees, violations, inspections, insurance; refuelling, dispatch and repair
// configure the same store): the grid statement with its total row, the save
// (record statement and ledger statement in one transaction), the delete
// (record and ledger row together), and the amount rule. No widgets: the
// record form (widgets/dailyform.h) and the quick forms drive it; tests call
// it directly.
//
// A record kind is a Daily::Spec (see operations/dailyspecs.cpp).
#include <QDate>
#include <QTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "database/totalrow.h"

namespace Daily {

enum class Mode { Browse, Add, Edit };
// EditMode as the forms keep it: "", "增加", "编辑".
QString modeText(Mode m);

// The message of every edit or delete of a record that is gone.
QString goneMessage();
// Other fixed messages of the pattern.
QString ledgerFailure();   // "更新费用明细表错误!"
QString savedMessage();    // "操作成功!"
QString vehicleGone();     // "对不起，您输入的车牌号不存在!": adding for a vehicle deleted meanwhile

struct Record;

// Further statements of a record kind that run inside the record's
// transaction (the refuelling's card payment). Each may change the record
// about to be written (a value computed in the transaction) and refuses with
// a message, which rolls everything back and is shown. `stored` holds the
// storedColumns of the record as it was, read in the same transaction.
struct Steps {
  QStringList storedColumns;
  // Before the insert.
  std::function<QString(const QSqlDatabase&, Record&)> beforeAdd;
  // Before the update of the record of `key`.
  std::function<QString(const QSqlDatabase&, qint64 key, Record&, const QVariantMap& stored)> beforeEdit;
  // After the record and its ledger row were deleted.
  std::function<QString(const QSqlDatabase&, qint64 key, const QVariantMap& stored)> afterRemove;
  bool any() const { return beforeAdd || beforeEdit || afterRemove; }
};

// A whole-number column with a sensible bound (a fee's period in months):
// the store refuses a value outside 0..max, the form says the same.
struct Range {
  QString column;  // iJFZQ
  QString label;   // 交费周期
  qint64 max = 0;  // 1200
  QString unit;    // 个月
  // The refusal of the typed or stored text; empty when it is within the
  // bound or not a whole number (that has its own message).
  QString refusal(const QString& text) const;
};

// A master record a column of the kind names (the driver, the partner unit,
// the staff handler, a dictionary item): read with its lock when a record
// naming it is added or changed, so that a delete of it
// (db::loaded::removeHeld) either sees the record and is refused or the save
// finds it gone and is refused with `gone`. A change that keeps the value it
// loaded holds nothing: the stored record names it already.
struct Reference {
  QString column;       // cDriver
  QString table;        // tDriver
  QString keyColumn;    // cCode
  QString gone;         // "对不起，您输入的驾驶员信息不存在!"
  QString scopeColumn;  // a dictionary item's category column (cCCode); empty: none
  QString scopeValue;   // its category ("10")
  // The column stores the record's name (a staff handler): what is held is
  // the code picked for it (Record::handlerKey for the handler column,
  // Record::picked otherwise); a name typed by hand holds nothing.
  bool byName = false;
  QStringList fixedKeys;  // codes that name no row (the statutory fee kinds F8, F9)
};

// Reads the master record `key` names with its lock inside the caller's
// transaction (see Reference): empty when it is there (or the key is empty
// or fixed), ref.gone when it is gone, failureMessage(db, failure) when the
// statement failed.
QString holdReference(const QSqlDatabase& db, const Reference& ref, const QString& key, const QString& failure);

// A dictionary item (tBase of a category) named by its code in `column`.
Reference dictionaryItem(const char* column, const char* category, const QString& gone);

// Holds (holdReference) each master record that `values` names in a
// reference's column, unless `loaded` (the stored row, empty when adding)
// names the same one already: the stored record holds it then. Empty when all
// are there; else the first refusal.
QString holdChanged(const QSqlDatabase& db, const QList<Reference>& refs, const QVariantMap& values,
                    const QVariantMap& loaded, const QString& failure);

struct Spec {
  QString table;               // tBYB
  db::TotalRowSpec grid;       // the view and its total row
  QString costKind;            // "F3"; empty: the record's own kind column
  QString kindColumn;          // the column holding the kind when costKind is empty (cFB)
  QString handlerColumn = QStringLiteral("cHandler");  // the record column holding the handler
  bool handlerIsCode = false;  // the record stores the handler's code (violations: the driver)
  bool writesUnit = true;      // the ledger row names the partner unit (not for F4)
  QStringList integerColumns;  // columns that take whole numbers only (iKF, iJFZQ)
  QList<Range> ranges;         // whole-number columns with a bound (iJFZQ)
  QString dateColumn = QStringLiteral("dtDate");  // the record's date (dtCCDate, dtSXDate)
  bool ledgerOnSave = true;    // add and edit write the ledger row (not trips and repairs)
  QString claimStatus;         // adding claims the vehicle for this status ("02" trip, "03" repair;
                               // core/vehiclestatus.h) in the record's transaction; a vehicle that
                               // already has an open record of the kind is refused
  QString openColumn;          // deleting a record whose openColumn is NULL (open trip or repair)
                               // makes the vehicle available ("01") in the same transaction, or
                               // what its other open record gives (VehicleStatus::settle)
  QString authCode;            // the form's four digits ("0205")
  QString openFailure;         // "打开保养表失败!"
  QString updateFailure;       // "更新保养表错误!"
  QString deleteQuestion;      // "请确认是否删除当前保养记录"
  QString deleteFailure;       // "删除保养数据失败!"
  QString deleteSuccess;       // "删除保养数据成功!"
  QString kindMissing;         // "交费类别不能为空!": a record with its own kind column needs one
  Steps steps;                 // the kind's further statements (none for most)
  QList<Reference> references; // master records named by columns (the vehicle is always one)
};

// A record as the form hands it over: vehicle, date and the further columns
// in the order of the kind's insert statement.
struct Record {
  qint64 carId = -1;
  QDate date;
  QList<QPair<QString, QVariant>> values;
  qint64 cents = 0;       // the amount (dMoney) in cents, also written to the ledger
  QString handlerKey;     // staff (or driver) code; empty when typed by hand
  QString handlerName;    // the name written to the record (staff handlers)
  QString unitKey;        // partner unit
  QString kind;           // the cost kind of a record with its own kind column
  QTime time;             // the time of the date column (dispatch); invalid: 00:00:00
  QVariantMap extra;      // values only the kind's steps read (the card's number)
  // The codes picked into columns that store a name (column -> code; the
  // vehicle user): held as the handler's code is. Empty: typed by hand.
  QVariantMap picked;
  // A change: the record's written columns (the date column and every
  // column of `values`) as the form loaded them (db::loaded). The edit is
  // refused, nothing written, when the stored record no longer holds them.
  // Empty: written without that test.
  QVariantMap loaded;
};

struct Outcome {
  bool ok = false;
  QString message;  // shown when not ok (the success message of a delete when ok)
  qint64 key = -1;  // the record's key
};

// The vehicle-status guard of the dispatch and repair forms (and their quick
// forms) while adding: the refusal for a vehicle out ("02") or in repair
// ("03"), empty for any other status.
QString statusRefusal(const QString& status, const QString& plate);

// An amount typed in a box: digits with an optional sign and decimal part;
// more than two decimals are rounded to cents (half away from zero). Letters,
// thousands separators, an empty text or more whole digits than the money
// columns hold (db::money, 13): *ok false.
qint64 parseCents(const QString& text, bool* ok);
// Whether the text is a number beyond that bound (db::money::tooLarge()
// says so to the user).
bool tooLarge(const QString& text);
// A whole number ("3"; not "3.5").
bool isWholeNumber(const QString& text);

class Store {
 public:
  Store() = default;
  explicit Store(Spec spec) : spec_(std::move(spec)) {}
  const Spec& spec() const { return spec_; }

  // The grid's records of a vehicle (SelectedCarID; "" every vehicle; "-999"
  // or any key without records: none), in the grid's order without a sort;
  // the grid adds the total row (spec().grid) while it reads them:
  //   model.open(db, st.sql, st.binds, {}, {}, &error, &store.spec().grid);
  db::Stmt gridRecords(const QSqlDatabase& db, const QString& selectedCarId) const;
  // The same grid as one statement with its total row last (UNION ALL; it
  // reads the view twice: for what needs the grid as one statement).
  db::Stmt gridStatement(const QString& selectedCarId) const;

  // Inserts the record and its ledger row in one transaction; the new key
  // comes from the insert itself. The vehicle is read first with its lock
  // (db::loaded::held), so a vehicle deleted meanwhile refuses the record
  // (vehicleGone) and a delete waiting on it then sees the record. A record without a vehicle (carId 0 or
  // less) or, for a kind of its own, without its kind is refused.
  Outcome add(const QSqlDatabase& db, const Record& r) const;
  // Updates the record of key and its ledger row in one transaction, the
  // record locked from its first read (Dialect::lockingRows). A record
  // deleted meanwhile is reported (goneMessage), one changed since it was
  // loaded (r.loaded) too (db::loaded::changedText), and nothing changes. The
  // ledger row keeps its handler code when the handler's name is unchanged
  // and no code was picked; it follows a changed cost kind.
  Outcome edit(const QSqlDatabase& db, qint64 key, const Record& r) const;
  // Deletes the record of key and its ledger row (by the kind stored, read
  // under the record's lock) together.
  Outcome remove(const QSqlDatabase& db, qint64 key) const;
  // The columns an edit of r writes: the date column and those of r.values
  // (what r.loaded is to hold).
  QStringList writtenColumns(const Record& r) const;

  // Tests: a failure injected at a named step ("record", "ledger",
  // "delete-record", "delete-ledger"); the hook returns true to fail it.
  static void setFailureHook(std::function<bool(const QString& step)> hook);
  // True when the hook fails the named step (the kinds' own steps ask too).
  static bool failing(const QString& step);

 private:
  QString kindOf(const Record& r) const;
  // The master records the record names, read with their locks: empty, or
  // the refusal of one that is gone (or of a failed read).
  // A change holds only the references whose value differs from the
  // stored one (`stored`: the record's reference columns read under its
  // lock; empty when adding).
  QString holdReferences(const QSqlDatabase& db, const Record& r, const QVariantMap& stored) const;
  // Why the record cannot be saved before any statement runs; empty when it can.
  QString refusal(const Record& r, bool adding) const;
  Spec spec_;
};

}  // namespace Daily
