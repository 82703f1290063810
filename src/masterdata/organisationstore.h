#pragma once
// The organisation's own master data: departments (tBase category "01"),
// staff (tPerson, listed from vPerson), partner units (tUnit) and the own
// company's name (tBase category "16"). The lists are described as
// Master::Spec for the record-form kit; the company name has its own two
// routines.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include "widgets/masterstore.h"

namespace Organisation {

// What the workstation program does differently in these forms. Read from
// the program's Edition unless a test or the workstation sets it.
struct Switches {
  // Departments, staff and partner units refuse a name that exists already.
  bool duplicateNameTest = true;
  // The name the partner list shows for category "02" (the form's choice
  // list always offers "车商").
  QString dealerCategoryName = QStringLiteral("车商");
  static Switches forEdition();  // carrowhub: as above; carrowdesk: no test, "4S商家"
};
Switches switches();
void setSwitches(const Switches& s);
void resetSwitches();  // back to the Edition's

// Partner categories (tUnit.cLB) with their names in the form's choice list,
// in its order.
QList<QPair<QString, QString>> unitCategories();
// The name the partner list shows for a category (the switches' name for "02").
QString unitCategoryListName(const QString& code);

Master::Spec departmentSpec();
Master::Spec staffSpec();
Master::Spec unitSpec();

// The company name and its initials: empty when there is no row; *ok false
// when the statement fails.
struct Company {
  QString name;
  QString pinyin;
};
Company readCompany(const QSqlDatabase& db, bool* ok);
// Replaces the company row by one with the trimmed name, in one transaction:
// a failure keeps the old row. False on failure.
bool saveCompany(const QSqlDatabase& db, const QString& name);

}  // namespace Organisation
