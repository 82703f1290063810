/*
 * Keeps a process-wide registry of routines keyed by their lower-cased names, and runs them
 * through call. call looks up the entry, wraps the routine in a Transaction whose mode follows the
 * access it was registered with, and commits only after the routine succeeds. Refusals carry a
 * fixed prefix so that refusalOf can recover the user-facing message.
 */
#include "database/procedures.h"

#include <QHash>

#include "database/sql.h"

namespace db::procedures {
namespace {
struct Entry {
  Procedure proc;
  Access access = Access::Writes;
};
// A function-local static, built on first use, so registrations made from other static
// initialisers find it ready.
QHash<QString, Entry>& registry() {
  static QHash<QString, Entry> r;
  return r;
}
}  // namespace

void add(const QString& name, Procedure proc, Access access) {
  // insert replaces an earlier entry whose name differs only in case, so registering "PrX" after
  // "prx" keeps only the later routine.
  registry().insert(name.toLower(), Entry{std::move(proc), access});
}

Access accessOf(const QString& name) {
  const auto it = registry().constFind(name.toLower());
  return it == registry().constEnd() ? Access::Writes : it->access;
}

bool exists(const QString& name) { return registry().contains(name.toLower()); }

// The keys come back lower-cased, in the hash's unspecified order.
QStringList names() { return registry().keys(); }

namespace {
const QString kRefusalPrefix = QStringLiteral("refused: ");
}

QString refusal(const QString& message) { return kRefusalPrefix + message; }

QString staleRecord() { return QStringLiteral("对不起,该记录已被其他用户修改,请刷新后再操作!"); }

QString refusalOf(const QString& error) {
  // For example "refused: no card" gives "no card", and "commit failed" gives an empty string.
  return error.startsWith(kRefusalPrefix) ? error.mid(kRefusalPrefix.size()) : QString();
}

bool call(const QSqlDatabase& database, const QString& name, const QVariantList& args, ProcResult* result,
          QString* error) {
  const auto it = registry().constFind(name.toLower());
  if (it == registry().constEnd()) {
    if (error) *error = QStringLiteral("unknown procedure: ") + name;
    return false;
  }
  ProcResult local;
  // A local sink means the routine always receives a non-null result pointer, even when the caller
  // passes none.
  ProcResult* out = result ? result : &local;
  *out = {};
  // Our own transaction when the caller has none open; inside the caller's
  // otherwise, so that its rollback undoes the routine too.
  Transaction t(database, it->access == Access::Reads ? Transaction::Mode::Reading : Transaction::Mode::Writing);
  if (!t.usable()) {
    if (error) *error = QStringLiteral("cannot begin a transaction");
    return false;
  }
  if (!it->proc(database, args, out, error)) return false;  // t rolls back when it is ours
  if (t.ok() && !t.commit()) {
    if (error) *error = QStringLiteral("commit failed");
    return false;
  }
  return true;
}

}  // namespace db::procedures
