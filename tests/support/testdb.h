#pragma once
// A fresh database for each test, on the engine the test run selects
// (CARROW_TEST_ENGINE=sqlite|pg), opened as DM's connection.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "database/connection.h"

class TDM;
class Session;

// The connection of the test database set up last (invalid before).
QSqlDatabase Db();
// A session on that connection, nobody logged in until a test sets a user.
Session& TestSession();


class TestDb {
 public:
  TestDb();
  ~TestDb();
  static bool usePg();
  // Drops a table of the current test database, with the views that read
  // it, so that statements on it fail (failure paths).
  static bool dropTable(const QString& table);
  // Creates a new database with the schema and seeds, a DM holding its
  // connection, and a program folder (AppPaths) in a temporary directory
  // with a Sys.dll pointing at the database. False (with a message) on failure.
  bool setUp();
  void tearDown();
  const db::Params& params() const { return params_; }
  Session& session() { return *session_; }
  QString programDir() const;
  // The connection file entries that reach this database.
  QString dbServer() const;
  QString dbName() const;
  QString password() const;

 private:
  db::Params params_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<Session> session_;
  QString pgDbName_;
};

// PostgreSQL test server login (superuser), from the environment.
struct PgAdmin {
  QString host;
  int port;
  QString user;
  QString password;
  static PgAdmin fromEnv();
  // Runs one statement with this login (from the environment) on a database
  // of the test server. False, with the driver's message in *error, on failure.
  static bool exec(const QString& database, const QString& sql, QString* error = nullptr);
};
