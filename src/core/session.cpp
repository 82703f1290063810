/*
 * Gives the connection's database, or an invalid one without a connection, and checks rights for
 * the logged-in user.
 */
#include "core/session.h"

#include "core/dm.h"
#include "database/connection.h"

QSqlDatabase Session::db() const { return adoCon ? adoCon->db() : QSqlDatabase(); }

bool Session::hasRight(const QString& authCode) const { return CheckUserRight(db(), CurUserCode, authCode); }
