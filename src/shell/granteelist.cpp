/*
 * Fills a list widget with roles or users from AdminStore. One of four reads is chosen from the
 * kind and from whether a locate text is given.
 */
#include "shell/granteelist.h"

#include <QListWidget>

#include "widgets/dialogs.h"
#include "widgets/listitems.h"

namespace GranteeList {

QString openFailedText(AdminStore::Grantee kind) {
  return kind == AdminStore::Grantee::Role ? QStringLiteral("打开角色表失败!") : QStringLiteral("打开用户表失败!");
}

bool fill(QListWidget* list, const QSqlDatabase& db, AdminStore::Grantee kind, const std::optional<QString>& locate,
          QWidget* parent) {
  QList<AdminStore::Entry> rows;
  const bool role = kind == AdminStore::Grantee::Role;
  // Any locate value, even an empty text, takes the locate read; only nullopt lists all.
  const bool ok = locate ? (role ? AdminStore::locateRoles(db, *locate, &rows) : AdminStore::locateUsers(db, *locate, &rows))
                         : (role ? AdminStore::listRoles(db, &rows) : AdminStore::listUsers(db, &rows));
  if (!ok) {
    Dlg::info(openFailedText(kind), parent);
    return false;
  }
  list->clear();
  for (const auto& r : rows) ListItems::add(list, r.name, r.code);
  return true;
}

}  // namespace GranteeList
