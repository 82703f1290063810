// Two desks refuelling with the same fuel card at the same time: two
// processes (each with its own connection, on either engine) save card-paid
// refuellings through the refuelling store against one card. Afterwards the
// card's balance is the start less every amount, to the cent, and the
// balances the records kept (CardYe) are the card's real balances one after
// the other: sorted, each is the one before less that record's amount.
//
// CARROW_CARD_RACE_SAVES sets how many refuellings each desk saves (500 by
// default; a few seconds on either engine).
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/sql.h"
#include "fixtures.h"
#include "operations/dailyspecs.h"
#include "testdb.h"

namespace {

const char* const kWorker = "CARROW_CARD_RACE_WORKER";

int savesPerDesk() {
  const int n = qEnvironmentVariableIntValue("CARROW_CARD_RACE_SAVES");
  if (n > 0) return n;
  return 500;
}

// The amount of a desk's i-th refuelling in cents: different on each desk,
// odd cents so that lost or doubled updates show.
qint64 amountOf(int desk, int i) { return 100 + 37 * desk + (i % 89) * 3 + 1; }

// A desk: saves its refuellings through the store on a connection of its
// own. The parameters come from the environment the test gives it.
int runDesk() {
  db::Params p;
  p.engine = qEnvironmentVariable("CARROW_RACE_ENGINE") == QLatin1String("pg") ? db::Engine::PostgreSQL : db::Engine::SQLite;
  p.sqliteFile = qEnvironmentVariable("CARROW_RACE_FILE");
  p.host = qEnvironmentVariable("CARROW_RACE_HOST");
  p.port = qEnvironmentVariableIntValue("CARROW_RACE_PORT");
  p.dbName = qEnvironmentVariable("CARROW_RACE_DB");
  p.user = qEnvironmentVariable("CARROW_RACE_USER");
  p.password = qEnvironmentVariable("CARROW_RACE_PASSWORD");
  const int desk = qEnvironmentVariableIntValue(kWorker);
  const qint64 car = qEnvironmentVariable("CARROW_RACE_CAR").toLongLong();
  const qint64 card = qEnvironmentVariable("CARROW_RACE_CARD").toLongLong();
  const int saves = qEnvironmentVariableIntValue("CARROW_RACE_SAVES");
  db::Connection c;
  QString error;
  if (!c.open(p, &error)) {
    fprintf(stderr, "desk %d: %s\n", desk, qPrintable(error));
    return 2;
  }
  const Daily::Store store(DailySpecs::refuelling());
  for (int i = 0; i < saves; ++i) {
    Daily::Record r;
    r.carId = car;
    r.date = QDate::currentDate();
    r.cents = amountOf(desk, i);
    r.values = {{QStringLiteral("cPZ"), QStringLiteral("01")},
                {QStringLiteral("dQuantity"), 10.0},
                {QStringLiteral("dPrice"), 7.5},
                {QStringLiteral("dMoney"), static_cast<double>(r.cents) / 100.0},
                {QStringLiteral("cHandler"), QStringLiteral("desk%1").arg(desk)},
                {QStringLiteral("cMemo"), QString::number(desk)}};
    r.extra = {{QStringLiteral("cardId"), card}, {QStringLiteral("card"), QStringLiteral("RACE")}};
    const Daily::Outcome o = store.add(c.db(), r);
    if (!o.ok) {
      fprintf(stderr, "desk %d, refuelling %d: %s\n", desk, i, qPrintable(o.message));
      return 1;
    }
  }
  return 0;
}

}  // namespace

class TestCardConcurrency : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() { QVERIFY(m_db.setUp()); }
  void cleanup() { m_db.tearDown(); }

  void twoDesksShareOneCard() {
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    const qint64 start = 100000000;  // 1,000,000.00
    const qint64 card = db::insertReturningKey(
        Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES ('RACE','2024-01-01 00:00:00',?,0)"),
        {static_cast<double>(start) / 100.0}, QStringLiteral("ID"));
    QVERIFY(card > 0);
    const int saves = savesPerDesk();

    const db::Params& p = m_db.params();
    QList<QProcess*> desks;
    for (int desk = 1; desk <= 2; ++desk) {
      auto* proc = new QProcess(this);
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kWorker), QString::number(desk));
      env.insert(QStringLiteral("CARROW_RACE_ENGINE"), p.engine == db::Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"));
      env.insert(QStringLiteral("CARROW_RACE_FILE"), p.sqliteFile);
      env.insert(QStringLiteral("CARROW_RACE_HOST"), p.host);
      env.insert(QStringLiteral("CARROW_RACE_PORT"), QString::number(p.port));
      env.insert(QStringLiteral("CARROW_RACE_DB"), p.dbName);
      env.insert(QStringLiteral("CARROW_RACE_USER"), p.user);
      env.insert(QStringLiteral("CARROW_RACE_PASSWORD"), p.password);
      env.insert(QStringLiteral("CARROW_RACE_CAR"), QString::number(car));
      env.insert(QStringLiteral("CARROW_RACE_CARD"), QString::number(card));
      env.insert(QStringLiteral("CARROW_RACE_SAVES"), QString::number(saves));
      proc->setProcessEnvironment(env);
      proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      desks << proc;
    }
    for (QProcess* d : desks) d->start(QCoreApplication::applicationFilePath(), {});
    for (QProcess* d : desks) {
      QVERIFY(d->waitForFinished(300000));
      QCOMPARE(d->exitStatus(), QProcess::NormalExit);
      QCOMPARE(d->exitCode(), 0);
    }

    qint64 spent = 0;
    for (int desk = 1; desk <= 2; ++desk)
      for (int i = 0; i < saves; ++i) spent += amountOf(desk, i);
    const qint64 balance =
        std::llround(db::scalar(Db(), QStringLiteral("SELECT JE FROM tCard WHERE ID=?"), {card}).toDouble() * 100.0);
    QCOMPARE(balance, start - spent);

    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT CardJe,CardYe FROM tJYB WHERE Cardid=?"), {card}));
    QList<QPair<qint64, qint64>> rows;  // (balance after, amount)
    while (q.next())
      rows << qMakePair(std::llround(q.value(1).toDouble() * 100.0), std::llround(q.value(0).toDouble() * 100.0));
    QCOMPARE(rows.size(), 2 * saves);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    qint64 before = start;
    for (const auto& r : rows) {
      QCOMPARE(r.first, before - r.second);
      before = r.first;
    }
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tFYMX WHERE cFB='F1'")).toInt(), 2 * saves);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(kWorker)) {
    QCoreApplication app(argc, argv);
    return runDesk();
  }
  QApplication app(argc, argv);
  TestCardConcurrency t;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&t, argc, argv);
}

#include "tst_cardconcurrency_db.moc"
