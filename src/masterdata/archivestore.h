#pragma once
// The statements and rules of the driver and vehicle archives: loading one
// record from its view, the save steps with their checks and messages, the
// in-use checks, the delete, and the drivers' licence reviews. No widgets;
// the forms (frmcar, frmdriver) drive these, tests call them directly.
// Every value is bound.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Archives {

// Whole numbers as the boxes with the format ',0;(,0)' show them: "1,000",
// "(1,000)" is -1000, blank is 0. *ok false for anything else.
qlonglong parseWholeNumber(const QString& text, bool* ok);
// The same format: 1000 -> "1,000", -1000 -> "(1,000)".
QString formatWholeNumber(qlonglong value);

struct SaveResult {
  bool saved = false;
  QString message;  // shown when not saved
  QString key;      // the saved record's key
  bool stale = false;  // refused: changed or deleted since the form loaded it
};

// One row of a view by its key column; empty map when there is none.
// *ok false when the statement failed.
QVariantMap loadRow(const QSqlDatabase& db, const QString& view, const QString& keyColumn, const QVariant& key,
                    bool* ok);

namespace Vehicles {
// The columns of tCar written by the form, in statement order (AutoID aside).
QStringList columns();
// Save steps 4 to 9 for adding (key empty) or editing the vehicle with key:
// the values by column (texts trimmed, numbers as numbers, dtDate a QDate or
// invalid for NULL). The new vehicle's key comes from its own insert.
// A change writes only onto the vehicle as loaded (loaded(): its written
// columns as the form read them); changed or deleted by another workstation
// since, it is refused with db::loaded's text and nothing is written. Every
// step runs in one write transaction; a busy database gives the busy text.
SaveResult save(const QSqlDatabase& db, bool adding, const QString& key, const QVariantMap& values,
                const QString& typedPlate, const QVariantMap& loaded = {});
// The vehicle's written columns as stored (what a change is compared with).
QVariantMap loaded(const QSqlDatabase& db, const QString& key);
// The in-use checks in order: "正常" or the first other answer.
QString checkInUse(const QSqlDatabase& db, const QString& key);
// Deletes the vehicle unless it is in use: the in-use checks and the delete
// in one write transaction holding the vehicle's row (db::loaded::removeHeld;
// a record added for the vehicle reads it with its lock first). Empty when
// deleted; else the in-use answer, db::loaded::deletedText(), or `failure`
// (the busy text when the database was busy).
QString remove(const QSqlDatabase& db, const QString& key, const QString& failure);
}  // namespace Vehicles

namespace Drivers {
QStringList columns();
// The code proposed for a new driver: the largest numeric code + 1, "1" for
// the first; empty when the statement fails.
QString proposeCode(const QSqlDatabase& db, bool* ok);
// Save steps 3 to 8: checkDuplicateName off for the workstation build.
// A change as for vehicles: refused when the driver was changed or deleted
// since `loaded` was read.
SaveResult save(const QSqlDatabase& db, bool adding, const QVariantMap& values, const QString& typedName,
                bool checkDuplicateName = true, const QVariantMap& loaded = {});
QVariantMap loaded(const QSqlDatabase& db, const QString& code);
QString checkInUse(const QSqlDatabase& db, const QString& code);
// As Vehicles::remove, for the driver of that code.
QString remove(const QSqlDatabase& db, const QString& code, const QString& failure);

// Licence reviews (tNSB).
struct Review {
  QString driver;  // tDriver.cCode
  QDate reviewed;  // dtNSDate
  QDate validTo;   // dtYXDate
  QString memo;
};
// The review's checks: "" when it may be saved, else the message.
QString checkReview(const QString& driverText, const QString& reviewedText, const QString& validText,
                    const QDate& reviewed, const QDate& validTo);
// The columns of tNSB a change of a review writes (what the form keeps as loaded).
QStringList reviewColumns();
// Adds (key empty) or changes a review, in one write transaction. A new
// review reads its driver with its lock first (a delete of the driver either
// sees the review or the review finds the driver gone: "对不起，您输入的驾驶员信息不存在!").
// A change writes only onto the review as loaded (`loaded`: reviewColumns()
// as the form read them); changed or deleted by another workstation since,
// it is refused with the driver archive's texts (stale set) and nothing is
// written. Refused or failed: the message (the busy text when busy).
SaveResult saveReview(const QSqlDatabase& db, const QString& key, const Review& r, const QVariantMap& loaded = {});
int removeReview(const QSqlDatabase& db, const QString& key);
// Proposed valid-until date: one year after the date less one day.
QDate proposedValidTo(const QDate& reviewed);
}  // namespace Drivers

}  // namespace Archives
