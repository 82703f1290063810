/*
 * Builds a new database's seed options: one authority per catalogue entry with its parent code,
 * plus the administrator's stored password hash.
 */
#include "core/dbinstall.h"

#include "core/authcatalogue.h"
#include "core/password.h"

namespace DbInstall {

DbSetup::Options options(const QString& adminPassword) {
  DbSetup::Options o;
  for (const auto& entry : Auth::catalogue()) {
    const QString code = QString::fromLatin1(entry.code);
    o.authorities.append({code, QString::fromUtf8(entry.name), Auth::parentOf(code)});
  }
  o.adminPasswordHash = Password::hashForStorage(adminPassword);
  return o;
}

}  // namespace DbInstall
