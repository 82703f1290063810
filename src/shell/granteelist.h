#pragma once
// The list of roles or users with hidden keys, as the role, user and
// authority forms show it: all entries, or those the locate box finds.
#include <QString>
#include <optional>

#include "core/adminstore.h"

class QListWidget;
class QSqlDatabase;
class QWidget;

namespace GranteeList {
// "打开角色表失败!" or "打开用户表失败!".
QString openFailedText(AdminStore::Grantee kind);
// Fills the list with every entry, or with those matching `locate`. A failed
// read shows openFailedText, leaves the list as it was and returns false.
bool fill(QListWidget* list, const QSqlDatabase& db, AdminStore::Grantee kind, const std::optional<QString>& locate,
          QWidget* parent);
}  // namespace GranteeList
