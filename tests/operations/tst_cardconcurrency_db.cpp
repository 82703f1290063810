// Two desks refuelling with the same fuel card at the same time: two
// processes (each with its own connection, on either engine) save card-paid
// refuellings through the refuelling store against one card. Afterwards the
// card's balance is the start less every amount, to the cent, and the
// balances the records kept (CardYe) are the card's real balances one after
// the other: sorted, each is the one before less that record's amount.
//
// CARROW_CARD_RACE_SAVES sets how many refuellings each desk saves (500 by
// default; a few seconds on either engine).
//
// Two desks changing and deleting the same top-up: the second waits for the
// first and then works on what the first wrote (or is refused because the
// top-up is gone), never a deadlock; the card's balance and its topped-up
// total always agree with the top-ups. A refuelling paid with a card that
// another desk spent after the form loaded it is charged against the
// balance the card holds at the save.
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <memory>
#include <sqlite3.h>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/dialect.h"
#include "database/procedures.h"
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

int countBusy(void* flag, int calls) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  if (calls > 1000) return 0;  // about ten seconds: give up as a timeout would
  sqlite3_sleep(10);
  return 1;
}

qint64 cents(const QVariant& v) { return std::llround(v.toDouble() * 100.0); }

struct CardState {
  qint64 je = 0, ljje = 0;
};
CardState cardState(qint64 card) {
  QSqlQuery q(Db());
  CardState s;
  if (db::run(q, QStringLiteral("SELECT JE,LJJE FROM tCard WHERE ID=?"), {card}) && q.next()) {
    s.je = cents(q.value(0));
    s.ljje = cents(q.value(1));
  }
  return s;
}
// The card's balance is its opening balance plus its top-ups; its topped-up
// total is the sum of its top-ups.
qint64 topUpSum(qint64 card) {
  return cents(db::scalar(Db(), QStringLiteral("SELECT COALESCE(SUM(JE),0) FROM tCardCZ WHERE Card=?"), {card}));
}

qint64 newCard(const QString& number, qint64 opening) {
  return db::insertReturningKey(
      Db(), QStringLiteral("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES (?,'2024-01-01 00:00:00',?,0)"),
      {number, static_cast<double>(opening) / 100.0}, QStringLiteral("ID"));
}

QVariantList change(qint64 topUp, qint64 card, const QString& amount) {
  return {QStringLiteral("1"), QString::number(topUp), QString::number(card), QDate::currentDate().toString(Qt::ISODate),
          amount, QString(), QString()};
}
QVariantList add(qint64 card, const QString& amount) { return change(0, card, amount); }

// What a desk's call came to: "ok", the refusal the user reads, or the
// failure text itself.
QString callOn(const QSqlDatabase& db, const QString& proc, const QVariantList& args, qint64* key = nullptr) {
  QString error;
  db::ProcResult r;
  if (db::procedures::call(db, proc, args, &r, &error)) {
    if (key && !r.rows.isEmpty()) *key = r.rows.first().value(0).toLongLong();
    return QStringLiteral("ok");
  }
  const QString refused = db::procedures::refusalOf(error);
  return refused.isEmpty() ? QStringLiteral("failed: ") + error : refused;
}

const QString kGone = QStringLiteral("对不起,该记录已被其他用户删除,请刷新后再操作!");

}  // namespace

class TestCardConcurrency : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    QVERIFY(Fixture::addBase(QStringLiteral("08"), QStringLiteral("01"), QStringLiteral("92号汽油")));  // the grade refuelled
  }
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

  // The first desk has changed or deleted a top-up and not yet committed;
  // the second changes or deletes the same top-up on its own connection:
  // it waits, then works on what the first wrote.
  void topUpTwoDesks_data() {
    QTest::addColumn<QString>("first");   // "change" (to 150.00) or "delete"
    QTest::addColumn<QString>("second");  // "change" (to 120.00) or "delete"
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("amount");  // the top-up's amount after both; -1 gone
    QTest::newRow("change, change") << "change" << "change" << "ok" << qint64(12000);
    QTest::newRow("delete, change") << "delete" << "change" << kGone << qint64(-1);
    QTest::newRow("change, delete") << "change" << "delete" << "ok" << qint64(-1);
    QTest::newRow("delete, delete") << "delete" << "delete" << kGone << qint64(-1);
  }
  void topUpTwoDesks() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, outcome);
    QFETCH(qint64, amount);
    const qint64 opening = 3333;
    const qint64 card = newCard(QStringLiteral("TWO"), opening);
    qint64 topUp = 0;
    QCOMPARE(callOn(Db(), QStringLiteral("prCardCZAddCha"), add(card, QStringLiteral("100")), &topUp), QStringLiteral("ok"));
    const db::Params params = m_db.params();
    const bool pg = TestDb::usePg();
    auto act = [&](const QSqlDatabase& db, const QString& what, const QString& to) {
      return what == QLatin1String("delete")
                 ? callOn(db, QStringLiteral("prCarCZDel"), {QStringLiteral("1"), QString::number(topUp)})
                 : callOn(db, QStringLiteral("prCardCZAddCha"), change(topUp, card, to));
    };

    auto tx = std::make_unique<db::Transaction>(Db());
    QVERIFY(tx->ok());
    QCOMPARE(act(Db(), first, QStringLiteral("150")), QStringLiteral("ok"));  // not committed yet

    std::atomic<bool> started{false}, waiting{false};
    std::atomic<qint64> backend{0};
    QString got, openError;
    std::unique_ptr<QThread> other(QThread::create([&] {
      db::ScopedConnection c(params, &openError);
      if (c.isOpen()) {
        if (pg)
          backend = db::scalar(c.db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        else
          sqlite3_busy_handler(db::Dialect::of(c.db()).embeddedHandle(c.db()), countBusy, &waiting);
      }
      started = true;
      if (c.isOpen()) got = act(c.db(), second, QStringLiteral("120"));
      if (c.isOpen()) db::forgetStatements(c.db().connectionName());
    }));
    other->start();
    // Until the second desk waits for the first (bounded).
    for (int i = 0; i < 1000 && !waiting; ++i) {
      QThread::msleep(10);
      if (pg && backend > 0)
        waiting = db::scalar(Db(), QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"), {qlonglong(backend)})
                      .toInt() > 0;
      if (started && other->isFinished()) break;
    }
    const bool waited = waiting;
    QVERIFY(tx->commit());
    tx.reset();
    QVERIFY(other->wait(30000));
    QVERIFY2(openError.isEmpty(), qPrintable(openError));
    QVERIFY(waited);
    QCOMPARE(got, outcome);

    const QVariant stored = db::scalar(Db(), QStringLiteral("SELECT JE FROM tCardCZ WHERE id=?"), {topUp});
    QCOMPARE(stored.isValid() ? cents(stored) : qint64(-1), amount);
    const CardState s = cardState(card);
    QCOMPARE(s.ljje, topUpSum(card));
    QCOMPARE(s.je, opening + topUpSum(card));
  }

  // Two desks at once, many times, each changing or deleting the same
  // top-ups in the other order of rows a careless routine would take: every
  // call succeeds or is refused because the top-up is gone; no deadlock or
  // other failure; the card stays consistent with its top-ups.
  void topUpRace() {
    const qint64 opening = 10000;
    const qint64 card = newCard(QStringLiteral("RACE2"), opening);
    const db::Params params = m_db.params();
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
      qint64 topUp = 0;
      QCOMPARE(callOn(Db(), QStringLiteral("prCardCZAddCha"), add(card, QStringLiteral("100.25")), &topUp),
               QStringLiteral("ok"));
      std::barrier sync(2);
      QString got[2], openError[2];
      auto desk = [&](int i) {
        db::Connection c;
        const bool opened = c.open(params, &openError[i]);
        sync.arrive_and_wait();
        if (!opened) return;
        // Desk 0 changes; desk 1 deletes every other round, else changes.
        if (i == 1 && round % 2 == 0)
          got[i] = callOn(c.db(), QStringLiteral("prCarCZDel"), {QStringLiteral("1"), QString::number(topUp)});
        else
          got[i] = callOn(c.db(), QStringLiteral("prCardCZAddCha"),
                          change(topUp, card, QString::number(150 + 7 * i + round) + QStringLiteral(".05")));
        db::forgetStatements(c.name());
      };
      std::unique_ptr<QThread> a(QThread::create(desk, 0));
      std::unique_ptr<QThread> b(QThread::create(desk, 1));
      a->start();
      b->start();
      QVERIFY(a->wait(60000) && b->wait(60000));
      QVERIFY2(openError[0].isEmpty() && openError[1].isEmpty(), qPrintable(openError[0] + openError[1]));
      for (const QString& g : got) QVERIFY2(g == QLatin1String("ok") || g == kGone, qPrintable(g));
      const CardState s = cardState(card);
      QCOMPARE(s.ljje, topUpSum(card));
      QCOMPARE(s.je, opening + topUpSum(card));
    }
  }

  // The refuelling form loaded the card with its balance; another desk then
  // spent from it. The save charges the balance the card holds now: an
  // amount it no longer covers is refused with that balance, one it covers
  // is taken off it.
  void refuellingAfterCardSpentElsewhere() {
    const qint64 car = Fixture::addCar(QStringLiteral("京A009"));
    const qint64 card = newCard(QStringLiteral("SPENT"), 10000);
    const Daily::Store store(DailySpecs::refuelling());
    auto refuel = [&](qint64 amount) {
      Daily::Record r;
      r.carId = car;
      r.date = QDate::currentDate();
      r.cents = amount;
      r.values = {{QStringLiteral("cPZ"), QStringLiteral("01")},
                  {QStringLiteral("dQuantity"), 10.0},
                  {QStringLiteral("dPrice"), 7.5},
                  {QStringLiteral("dMoney"), static_cast<double>(amount) / 100.0}};
      r.extra = {{QStringLiteral("cardId"), card}, {QStringLiteral("card"), QStringLiteral("SPENT")}};
      return r;
    };
    // The form has loaded the card (100.00); the other desk spends 80.00.
    QCOMPARE(cardState(card).je, qint64(10000));
    {
      QString openError;
      db::ScopedConnection other(m_db.params(), &openError);
      QVERIFY2(other.isOpen(), qPrintable(openError));
      const Daily::Outcome spent = store.add(other.db(), refuel(8000));
      QVERIFY2(spent.ok, qPrintable(spent.message));
      db::forgetStatements(other.db().connectionName());
    }
    const Daily::Outcome refused = store.add(Db(), refuel(5000));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("对不起加油卡: SPENT 当前余额:20 元."));
    QCOMPARE(cardState(card).je, qint64(2000));
    const Daily::Outcome charged = store.add(Db(), refuel(1550));
    QVERIFY2(charged.ok, qPrintable(charged.message));
    QCOMPARE(cardState(card).je, qint64(450));
    QCOMPARE(cents(db::scalar(Db(), QStringLiteral("SELECT CardYe FROM tJYB WHERE AutoID=?"), {charged.key})),
             qint64(450));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tJYB")).toInt(), 2);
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
