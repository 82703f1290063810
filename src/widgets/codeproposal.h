#pragma once
// New codes as the largest existing one plus one. Only codes made of digits
// count, so a stray code such as "A1" never blocks the proposal. Table,
// column and scope are written by the program; scope values are bound.
//
//   CodeProposal::nextFourDigit(db, "tBase", "cCode", {"cCCode", "05"}, &ok)  // "0011" after "0009","0010"
//   CodeProposal::nextInteger(db, "tPerson", "cPCode", {}, &ok)               // "11" after "9","10"
#include <QSqlDatabase>
#include <QString>

namespace CodeProposal {

// A column = value condition the codes are taken within (empty column: none).
struct Scope {
  QString column;
  QString value;
};

// The largest code made of digits within the scope, as a number; -1 when
// there is none. *ok is false when the statement fails.
qlonglong largest(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope,
                  bool* ok);
// Four digits with leading zeros: "0001" for the first, else largest + 1
// ('%.4d', so 9999 is followed by "10000"). Empty when the statement fails.
QString nextFourDigit(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope = {},
                      bool* ok = nullptr);
// A plain number: "1" for the first, else largest + 1. Empty on failure.
QString nextInteger(const QSqlDatabase& db, const QString& table, const QString& column, const Scope& scope = {},
                    bool* ok = nullptr);

}  // namespace CodeProposal
