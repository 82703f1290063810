#include "benchsupport.h"

#include <algorithm>
#include <cstdio>

#include "core/dbinstall.h"
#include "database/dbsetup.h"
#include "database/sql.h"

namespace Bench {

PgServer PgServer::fromEnv() {
  PgServer s;
  s.host = qEnvironmentVariable("CARROW_TEST_PGHOST", QStringLiteral("127.0.0.1"));
  s.port = qEnvironmentVariableIntValue("CARROW_TEST_PGPORT");
  s.user = qEnvironmentVariable("CARROW_TEST_PGUSER", QStringLiteral("postgres"));
  s.password = qEnvironmentVariable("CARROW_TEST_PGPASSWORD");
  return s;
}

QString PgServer::address() const { return host + QLatin1Char(':') + QString::number(port); }

db::Params PgServer::admin() const {
  db::Params p;
  p.engine = db::Engine::PostgreSQL;
  p.host = host;
  p.port = port;
  p.dbName = QStringLiteral("postgres");
  p.user = user;
  p.password = password;
  return p;
}

bool PgServer::createInstalled(const QString& name, db::Params* out, QString* error) const {
  if (!DbSetup::createPgDatabase(host, port, user, password, name, QStringLiteral("sa"), QStringLiteral("bench-pw"),
                                 error))
    return false;
  *out = db::Params::fromConfig(address(), name, QStringLiteral("bench-pw"), QString());
  return DbSetup::install(*out, DbInstall::options(), error);
}

bool PgServer::drop(const QString& name, QString* error) const {
  db::ScopedConnection c(admin(), error);
  return c.isOpen() &&
         db::exec(c.db(), QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"), {}, error);
}

double median(QList<double> v) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  return v.at(v.size() / 2);
}

#ifdef CARROW_BENCH_LIBPQ
PGconn* connectLibpq(const db::Params& p) {
  const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                  .arg(p.host)
                                  .arg(p.port)
                                  .arg(p.dbName, p.user, p.password)
                                  .toUtf8();
  PGconn* c = PQconnectdb(conninfo.constData());
  if (PQstatus(c) == CONNECTION_OK) return c;
  std::printf("libpq: %s\n", PQerrorMessage(c));
  PQfinish(c);
  return nullptr;
}
#endif

}  // namespace Bench
