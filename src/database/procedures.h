#pragma once
// The stored routines of the database, written in C++ and kept in one
// registry by name. Each runs in one transaction on the caller's
// connection: its own when the caller has none open (a write transaction,
// or one that only reads for a routine registered as reading), else the
// caller's. A routine whose transaction cannot begin does not run
// (lastFailureBusy tells whether the database was busy).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace db {

struct ProcResult {
  QStringList columns;        // result columns, for routines that return rows
  QList<QVariantList> rows;
};

using Procedure = std::function<bool(const QSqlDatabase& db, const QVariantList& args, ProcResult* result,
                                     QString* error)>;

namespace procedures {
// What a routine does to the database: a routine that writes runs in a
// write transaction; one that only reads (the statistics) in a transaction
// that only reads, so it runs while another program writes and never holds
// up another desk's save.
enum class Access { Writes, Reads };
// Registers a routine under its name (names compare without regard to case).
void add(const QString& name, Procedure proc, Access access = Access::Writes);
// How the named routine was registered (Writes for an unknown name).
Access accessOf(const QString& name);
bool exists(const QString& name);
// Runs the routine; an unknown name fails like a statement that cannot run.
bool call(const QSqlDatabase& db, const QString& name, const QVariantList& args, ProcResult* result = nullptr,
          QString* error = nullptr);
QStringList names();
// The end of the error text of a routine that refused to overwrite a card
// balance changed since the caller loaded it (prCardAddCha).
inline constexpr const char* kStaleBalance = "stale balance";
// A routine that refuses for a reason the user is to read (a record another
// desk deleted, a balance that would go below zero) fails with the error
// text refusal(message); refusalOf gives the message back, empty for the
// error text of any other failure.
QString refusal(const QString& message);
QString refusalOf(const QString& error);
// The message of a routine that refuses to change a record another desk
// changed since the caller loaded it.
QString staleRecord();
}  // namespace procedures

}  // namespace db
