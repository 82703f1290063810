// prDataClear :OP,:Table,:dt — empties parts of the database for the data
// clearing form. Runs inside the caller's transaction and never commits
// itself; any failing statement fails the whole call.
//
// OP 0, initialise: Table is the sum of the checked groups, each once:
//   1  business records: tCSCB, tNJB, tNSB, tBXB, tBYB, tWXB, tWZB, tJYB,
//      tGFB, tInMoney, tFYMX, tCardCZ; vehicles that were out on a trip or
//      in repair are set back to "01" (available), as no open record is left.
//   3  archives: tPerson, tDriver with tDriverImg and tNSB, tCar with
//      tCarImg, tUnit, tCard.
//   5  system dictionary: the tBase categories the dictionary and the
//      department form keep (01, 03 to 13, 15, 17); the option rows (18, 19,
//      30) and the company name (16) stay.
//   11 users' authorities: tRole, tUserRole, tURAuth. The users themselves
//      and the authority catalogue stay, so that "Admin" can still log in.
//   dt is not used. A sum that no combination of groups gives is refused.
// OP 1, clean-up:
//   Table 10 to 22, business records dated before dt (at 00:00 of that day;
//   dt as 'yyyy-MM-dd' or 'yyyy-MM-dd HH:mm:ss', anything else is refused):
//     10 all of 11-22; 11 tCSCB (dtCCDate), 12 tNJB (dtDate), 13 tNSB
//     (dtNSDate), 14 tBXB, 15 tBYB, 17 tWZB, 18 tJYB, 19 tGFB, 20 tFYMX,
//     21 tInMoney (dtDate), 16 tWXB (dtSXDate), 22 tCardCZ (dt).
//     A trip not yet returned (dtSCDate NULL) and a repair not yet picked up
//     (dtQCDate NULL) are kept whatever their date: their vehicles are still
//     out, and removing them would leave the vehicle's status stranded.
//     Each code clears only the table its item names; the cost ledger
//     (tFYMX) is cleaned up by its own item (or by 10).
//   Table 0 to 5, archives (dt not used): 0 all of 1-5; 1 tPerson; 2 tDriver
//     with tDriverImg and tNSB; 3 tCar with tCarImg; 4 tUnit; 5 tCard.
// Any other OP or Table fails with a message.
#include <QDateTime>
#include <QSet>

#include "database/dates.h"
#include "database/procedures.h"
#include "database/sql.h"

namespace {

struct Dated {
  int code;
  const char* table;
  const char* dateColumn;
  const char* keepOpen;  // condition of rows kept whatever their date, or nullptr
};

const Dated kBusiness[] = {
    {11, "tCSCB", "dtCCDate", "dtSCDate IS NULL"}, {12, "tNJB", "dtDate", nullptr},
    {13, "tNSB", "dtNSDate", nullptr},             {14, "tBXB", "dtDate", nullptr},
    {15, "tBYB", "dtDate", nullptr},               {16, "tWXB", "dtSXDate", "dtQCDate IS NULL"},
    {17, "tWZB", "dtDate", nullptr},               {18, "tJYB", "dtDate", nullptr},
    {19, "tGFB", "dtDate", nullptr},               {20, "tFYMX", "dtDate", nullptr},
    {21, "tInMoney", "dtDate", nullptr},           {22, "tCardCZ", "dt", nullptr},
};

const QList<QStringList>& archiveTables() {
  // Index = archive code 1..5.
  static const QList<QStringList> t{{},
                                    {QStringLiteral("tPerson")},
                                    {QStringLiteral("tDriver"), QStringLiteral("tDriverImg"), QStringLiteral("tNSB")},
                                    {QStringLiteral("tCar"), QStringLiteral("tCarImg")},
                                    {QStringLiteral("tUnit")},
                                    {QStringLiteral("tCard")}};
  return t;
}

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

bool run(const QSqlDatabase& d, const QString& sql, const QVariantList& binds, QString* error) {
  return db::exec(d, sql, binds, error);
}

bool clearAll(const QSqlDatabase& d, const QStringList& tables, QString* error) {
  for (const QString& t : tables)
    if (!run(d, QStringLiteral("DELETE FROM ") + t, {}, error)) return false;
  return true;
}

bool initialise(const QSqlDatabase& d, int sum, QString* error) {
  // The group codes 1, 3, 5 and 11 give a different sum for every combination.
  static const int groups[] = {1, 3, 5, 11};
  int chosen = -1;
  for (int mask = 1; mask < 16; ++mask) {
    int s = 0;
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) s += groups[i];
    if (s == sum) chosen = mask;
  }
  if (chosen < 0) return fail(error, QStringLiteral("prDataClear: no combination of groups gives %1").arg(sum));
  if (chosen & 1) {
    QStringList tables;
    for (const Dated& b : kBusiness) tables << QString::fromLatin1(b.table);
    if (!clearAll(d, tables, error)) return false;
    if (!run(d, QStringLiteral("UPDATE tCar SET cStatus='01' WHERE cStatus IN ('02','03')"), {}, error)) return false;
  }
  if (chosen & 2) {
    QStringList tables;
    for (int i = 1; i <= 5; ++i) tables << archiveTables().at(i);
    if (!clearAll(d, tables, error)) return false;
  }
  if (chosen & 4) {
    if (!run(d,
             QStringLiteral("DELETE FROM tBase WHERE cCCode IN "
                            "('01','03','04','05','06','07','08','09','10','11','12','13','15','17')"),
             {}, error))
      return false;
  }
  if (chosen & 8) {
    if (!clearAll(d, {QStringLiteral("tURAuth"), QStringLiteral("tUserRole"), QStringLiteral("tRole")}, error))
      return false;
  }
  return true;
}

bool cleanBusiness(const QSqlDatabase& d, int code, const QString& dtText, QString* error) {
  const QDateTime parsed = dates::parse(dtText);
  if (!parsed.isValid()) return fail(error, QStringLiteral("prDataClear: unreadable date '%1'").arg(dtText));
  const QVariant before = dates::param(QDateTime(parsed.date(), QTime(0, 0)));
  for (const Dated& b : kBusiness) {
    if (code != 10 && code != b.code) continue;
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(QLatin1String(b.table), QLatin1String(b.dateColumn));
    if (b.keepOpen) sql += QStringLiteral(" AND NOT (%1)").arg(QLatin1String(b.keepOpen));
    if (!run(d, sql, {before}, error)) return false;
  }
  return true;
}

bool cleanArchive(const QSqlDatabase& d, int code, QString* error) {
  if (code == 0) {
    QStringList tables;
    for (int i = 1; i <= 5; ++i) tables << archiveTables().at(i);
    return clearAll(d, tables, error);
  }
  return clearAll(d, archiveTables().at(code), error);
}

bool prDataClear(const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
  if (args.size() != 3) return fail(error, QStringLiteral("prDataClear takes :OP,:Table,:dt"));
  bool okOp = false, okTable = false;
  const int op = args.at(0).toString().trimmed().toInt(&okOp);
  const int table = args.at(1).toString().trimmed().toInt(&okTable);
  if (!okOp || !okTable) return fail(error, QStringLiteral("prDataClear: OP and Table must be numbers"));
  if (op == 0) return initialise(d, table, error);
  if (op == 1 && table >= 10 && table <= 22) return cleanBusiness(d, table, args.at(2).toString(), error);
  if (op == 1 && table >= 0 && table <= 5) return cleanArchive(d, table, error);
  return fail(error, QStringLiteral("prDataClear: unknown operation %1/%2").arg(op).arg(table));
}

struct Register {
  Register() { db::procedures::add(QStringLiteral("prDataClear"), prDataClear); }
} reg;

}  // namespace
