#pragma once
// The look-up that runs when a reference field is left with typed text: the
// text is searched as a substring of the kind's columns (code, name, pinyin
// initials; plates for vehicles) and the row found gives the field its key
// and name. An exact match of a searched column wins over substring matches,
// then rows come in a fixed order, so a typed "京A1" finds 京A1, never 京A12.
//
// Table, columns and condition are written by the program; the typed text is
// only ever bound.
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "database/connection.h"
#include "database/sql.h"

class ReferenceLookup {
 public:
  enum class Outcome { Found, NotFound, Failed };
  struct Result {
    Outcome outcome = Outcome::NotFound;
    QString key;         // trimmed key of the row found
    QString name;        // trimmed name of the row found
    QVariantMap values;  // the extra columns of the row found, by their names as given
    QString error;       // driver message when the statement failed
    bool found() const { return outcome == Outcome::Found; }
  };

  // An empty look-up (isValid() false): the field has none, like staff fields.
  ReferenceLookup() = default;
  // table: a table or view; key and name columns; the columns searched with
  // LIKE '%text%'; condition: a program-built condition ANDed to the search
  // (empty: none; literals in it quoted with db::quote); the message shown
  // when the statement cannot be run.
  ReferenceLookup(QString table, QString keyField, QString nameField, QStringList searchFields,
                  QString condition = {}, QString openFailureMessage = {});

  // Dictionary entries of a category (tBase.cCCode, such as "05"), by code,
  // name or pinyin initials; "打开基础表失败!".
  static ReferenceLookup dictionary(const QString& category);
  // Drivers by code, name or pinyin initials; "打开驾驶员表失败!".
  static ReferenceLookup drivers();
  // Partner units of a category (tUnit.cLB, such as "02"; empty: every unit),
  // by code, name or pinyin initials; "打开对方单位表失败!".
  static ReferenceLookup units(const QString& category);
  // Staff by code, name or pinyin initials: key cPCode, name cPName;
  // "打开职员表失败!". Staff fields have no look-up on leaving; a form whose
  // column holds the staff code resolves typed text with it when saving.
  static ReferenceLookup staff();
  // Vehicles by plate: key AutoID, name cCode; "打开车辆表失败!".
  static ReferenceLookup vehicles();
  // Fee categories of the view vFB by code or name; "打开基础表失败!".
  static ReferenceLookup feeCategories();

  // Also reads these columns of the row found (into Result::values), such as
  // cStatus and dInit of a vehicle.
  ReferenceLookup& withValues(const QStringList& columns);
  ReferenceLookup& withOpenFailureMessage(const QString& message);

  bool isValid() const { return !table_.isEmpty(); }
  QString table() const { return table_; }
  QString keyField() const { return keyField_; }
  QString nameField() const { return nameField_; }
  QStringList searchFields() const { return searchFields_; }
  QString condition() const { return condition_; }
  QStringList valueFields() const { return valueFields_; }
  QString openFailureMessage() const { return openFailureMessage_; }

  // The statement for the trimmed text on the engine.
  db::Stmt statement(const QString& text, db::Engine engine) const;

  // Looks the trimmed text up on DM's connection. Shows nothing.
  Result lookup(const QSqlDatabase& db, const QString& text) const;
  // True when a row was found; *key and *name then hold its trimmed key and
  // name. False when none was found or the statement failed (*failed says
  // which when given).
  bool find(const QSqlDatabase& db, const QString& text, QString* key, QString* name, bool* failed = nullptr) const;

 private:
  QString table_;
  QString keyField_;
  QString nameField_;
  QStringList searchFields_;
  QString condition_;
  QStringList valueFields_;
  QString openFailureMessage_;
};
