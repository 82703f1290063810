#pragma once
// The seed content of a new database, from the program's own catalogue.
#include <QString>

#include "database/dbsetup.h"

namespace DbInstall {
// The authority catalogue and "Admin" with this password (empty: none).
DbSetup::Options options(const QString& adminPassword = {});
}  // namespace DbInstall
