// The daily record forms through the real forms on both engines: add, edit
// and delete with the ledger row after each, the guards, the total row's
// place, the fee category change, the quick fee form, failures injected at
// each statement (nothing changes, the form keeps its mode and input), bad
// input, and the views' columns.
#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <sqlite3.h>

#include "core/costledger.h"
#include "core/dailystore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/dialect.h"
#include "database/loadedrow.h"
#include "database/sql.h"
#include "fixtures.h"
#include "testwidgets.h"
#include "operations/dailyforms.h"
#include "operations/dailyspecs.h"
#include "operations/frmccdj.h"
#include "operations/frmgfglquick.h"
#include "platform/clock.h"
#include "shell/frmmain.h"
#include "widgets/modal.h"
#include "widgets/frmgrefer.h"
#include <QPushButton>
#include <QToolButton>
#include "recordforms.h"
#include "testdb.h"
#include "twodesks.h"
#include "widgets/dialogs.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

using namespace RecordForms;

namespace {

enum class Kind { Maintenance, Fee, Violation, Inspection, Insurance };

struct KindInfo {
  const char* table;
  const char* costKind;  // the ledger's cFB ("" : the fee's category, F8 here)
  const char* handler;   // the ledger's cHandler after the add
  const char* unit;      // the ledger's cDWBH after the add (NULL for violations)
};

KindInfo info(Kind k) {
  switch (k) {
    case Kind::Maintenance: return {"tBYB", "F3", "P01", "U02"};
    case Kind::Fee: return {"tGFB", "F8", "P01", "U05"};
    case Kind::Violation: return {"tWZB", "F4", "D01", nullptr};
    case Kind::Inspection: return {"tNJB", "F5", "P01", "U04"};
    case Kind::Insurance: return {"tBXB", "F6", "P01", "U03"};
  }
  return {};
}

std::unique_ptr<TDailyRecordForm> openForm(Kind k) {
  std::unique_ptr<TDailyRecordForm> f;
  switch (k) {
    case Kind::Maintenance: f = std::make_unique<TfrmBYGL>(TestSession()); break;
    case Kind::Fee: f = std::make_unique<TfrmGFGL>(TestSession()); break;
    case Kind::Violation: f = std::make_unique<TfrmWZGL>(TestSession()); break;
    case Kind::Inspection: f = std::make_unique<TfrmNJGL>(TestSession()); break;
    case Kind::Insurance: f = std::make_unique<TfrmBXGL>(TestSession()); break;
  }
  f->show();
  return f;
}

TReferenceEdit* ref(QWidget* f, const char* name) { return f->findChild<TReferenceEdit*>(QLatin1String(name)); }
void memo(QWidget* f, const char* name, const QString& text) {
  f->findChild<QPlainTextEdit*>(QLatin1String(name))->setPlainText(text);
}
QString memoText(QWidget* f, const char* name) {
  return f->findChild<QPlainTextEdit*>(QLatin1String(name))->toPlainText();
}

// Fills every field of an added record with valid values and the amount.
void fill(Kind k, QWidget* f, const QString& amount) {
  switch (k) {
    case Kind::Maintenance:
      ref(f, "rzbedtBYLB")->setReference(QStringLiteral("01"), QStringLiteral("常规保养"));
      ref(f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      ref(f, "rzbedtUnit")->setReference(QStringLiteral("U02"), QStringLiteral("保养厂"));
      type(f, "rznedtMoney", amount);
      type(f, "rznedtBYLC", QStringLiteral("1000"));
      break;
    case Kind::Fee:
      ref(f, "rzbedtBYLB")->setReference(QStringLiteral("F8"), QStringLiteral("养路费"));
      ref(f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      ref(f, "rzbedtUnit")->setReference(QStringLiteral("U05"), QStringLiteral("交通局"));
      type(f, "rznedtMoney", amount);
      choose(f, "rzcmbYLPZ", QStringLiteral("周期付"));
      type(f, "rznedtMonth", QStringLiteral("12"));
      break;
    case Kind::Violation:
      ref(f, "rzbedtBYLB")->setReference(QStringLiteral("01"), QStringLiteral("超速"));
      ref(f, "rzbedtHandler")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
      type(f, "rznedtKF", QStringLiteral("3"));
      type(f, "rznedtMoney", amount);
      memo(f, "rzmemAddress", QStringLiteral("北四环"));
      break;
    case Kind::Inspection:
      type(f, "rzedtNJZH", QStringLiteral("NJ-1"));
      ref(f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      ref(f, "rzbedtUnit")->setReference(QStringLiteral("U04"), QStringLiteral("车管所"));
      type(f, "rznedtMoney", amount);
      break;
    case Kind::Insurance:
      ref(f, "rzbedtBYLB")->setReference(QStringLiteral("01"), QStringLiteral("交强险"));
      type(f, "rzedtBDH", QStringLiteral("BD-1"));
      ref(f, "rzbedtHandler")->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      ref(f, "rzbedtUnit")->setReference(QStringLiteral("U03"), QStringLiteral("保险公司"));
      type(f, "rznedtMoney", amount);
      f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->setDate(QDate(2025, 3, 14));
      break;
  }
  memo(f, "rzmemMemo", QStringLiteral("it's 100% \"quoted\""));
}

struct LedgerRow {
  int count = 0;
  qint64 pid = -1;
  QString kind;
  double money = 0;
  qint64 carId = -1;
  QString handler;
  QVariant unit;
  QDate date;
};

LedgerRow ledger() {
  LedgerRow r;
  QSqlQuery q(Db());
  if (!db::run(q, QStringLiteral("SELECT iPID,cFB,dMoney,iCarID,cHandler,cDWBH,dtDate FROM tFYMX"))) return r;
  while (q.next()) {
    ++r.count;
    r.pid = q.value(0).toLongLong();
    r.kind = q.value(1).toString();
    r.money = q.value(2).toDouble();
    r.carId = q.value(3).toLongLong();
    r.handler = q.value(4).toString();
    r.unit = q.value(5);
    r.date = q.value(6).toDate().isValid() ? q.value(6).toDate()
                                           : QDate::fromString(q.value(6).toString().left(10), Qt::ISODate);
  }
  return r;
}

int count(const QString& table) {
  return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Fails every statement of a kind on a table (the injected failure), on either engine.
bool failOn(const QString& table, const QString& event) {
  if (!TestDb::usePg())
    return Fixture::sql(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                            .arg(event, table));
  return Fixture::sql(QStringLiteral("CREATE OR REPLACE FUNCTION fail_stmt() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$$BEGIN RAISE EXCEPTION 'injected'; END$$")) &&
         Fixture::sql(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION fail_stmt()")
                          .arg(event, table));
}
bool stopFailing(const QString& table, const QString& event) {
  return Fixture::sql(TestDb::usePg() ? QStringLiteral("DROP TRIGGER fail_%1 ON %2").arg(event, table)
                                      : QStringLiteral("DROP TRIGGER fail_%1").arg(event));
}

// Clicks the grid's row (as a mouse click does).
void clickRow(TDailyRecordForm* f, int row) {
  f->setCurrentRow(row);
  f->rzdbgrdJYBCellClick();
}

QStringList gridColumn(TDailyRecordForm* f, const QString& field) {
  QStringList out;
  for (int r = 0; r < f->gridModel()->rowCount(); ++r) out << f->gridModel()->text(r, field);
  return out;
}

using TestWidgets::answerPicker;

// A maintenance form with the dispatch and repair forms' status guard.
class GuardedForm : public TfrmBYGL {
 public:
  using TfrmBYGL::TfrmBYGL;

 protected:
  QString vehicleRefusal(const QVariantMap& values) override {
    return Daily::statusRefusal(values.value(QStringLiteral("cStatus")).toString(), plate()->text());
  }
};

QString lastShown() {
  const QStringList t = Dlg::shownTexts();
  return t.isEmpty() ? QString() : t.last();
}

// A fee record as the fee form hands it to the store (insert order).
Daily::Record feeRecord(qint64 carId, const QString& kind, qint64 cents) {
  Daily::Record r;
  r.carId = carId;
  r.date = QDate(2024, 3, 15);
  r.cents = cents;
  r.kind = kind;
  r.handlerKey = QStringLiteral("P01");
  r.handlerName = QStringLiteral("张三");
  r.values = {{QStringLiteral("cFB"), kind.isEmpty() ? QVariant() : QVariant(kind)},
              {QStringLiteral("dMoney"), static_cast<double>(cents) / 100.0},
              {QStringLiteral("cHandler"), r.handlerName},
              {QStringLiteral("cDWBH"), QStringLiteral("U05")},
              {QStringLiteral("cJFFS"), QStringLiteral("一次付")},
              {QStringLiteral("iJFZQ"), 0},
              {QStringLiteral("cMemo"), QString()}};
  return r;
}

// The fee records and their ledger rows as "key:kind:amount", ordered; a
// NULL kind shows as "-".
QStringList feesAndLedger() {
  QStringList out;
  for (const QString& sql : {QStringLiteral("SELECT 'fee',AutoID,cFB,dMoney FROM tGFB ORDER BY AutoID"),
                             QStringLiteral("SELECT 'ledger',iPID,cFB,dMoney FROM tFYMX ORDER BY iPID,cFB")}) {
    QSqlQuery q(Db());
    if (!db::run(q, sql)) return {QStringLiteral("query failed")};
    while (q.next())
      out << QStringLiteral("%1 %2:%3:%4")
                 .arg(q.value(0).toString(), q.value(1).toString(),
                      q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toString(),
                      QString::number(q.value(3).toDouble()));
  }
  return out;
}

// Counts the calls of SQLite's busy handler of a connection: the second
// connection is waiting for the first one's write lock.
int countBusy(void* flag, int calls) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  if (calls > 1000) return 0;  // about ten seconds: give up as a timeout would
  sqlite3_sleep(10);
  return 1;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestDailyForms : public QObject {
  Q_OBJECT
  TestDb m_db;
  qint64 car1 = -1, car2 = -1;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::clearShown();
    car1 = Fixture::addCar(QStringLiteral("京A001"));
    car2 = Fixture::addCar(QStringLiteral("京B002"));
    QVERIFY(car1 > 0 && car2 > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("01"), QStringLiteral("常规保养")));
    QVERIFY(Fixture::addBase(QStringLiteral("11"), QStringLiteral("01"), QStringLiteral("超速")));
    QVERIFY(Fixture::addBase(QStringLiteral("12"), QStringLiteral("01"), QStringLiteral("交强险")));
    QVERIFY(Fixture::addBase(QStringLiteral("13"), QStringLiteral("21"), QStringLiteral("过桥费"), QStringLiteral("gqf")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("保养厂"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U03"), QStringLiteral("保险公司"), QString(), QStringLiteral("03")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U04"), QStringLiteral("车管所"), QString(), QStringLiteral("04")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U05"), QStringLiteral("交通局"), QString(), QStringLiteral("05")));
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
  }
  void cleanup() {
    Daily::Store::setFailureHook({});
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // Each view has the columns the grids and archive tabs rely on, in order.
  void views_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("columns");
    QTest::newRow("vBYB") << "vBYB" << "AutoID,iCarID,dtDate,cLB,cBYXM,dMoney,dBYLC,cHandler,cDWBH,cMemo,cLBName,cUName,cCode";
    QTest::newRow("vGFB") << "vGFB" << "AutoID,iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,cJFFS,iJFZQ,cMemo,cFBName,cUName,cCode";
    QTest::newRow("vWZB") << "vWZB" << "AutoID,iCarID,dtDate,cDriver,cAddress,iKF,dMoney,cLB,cMemo,cLBName,cPName,cCode";
    QTest::newRow("vNJB") << "vNJB" << "AutoID,iCarID,dtDate,cNJZH,dMoney,cDWBH,cHandler,dtNext,cMemo,cUName,cCode";
    QTest::newRow("vBXB") << "vBXB" << "AutoID,iCarID,dtDate,cBDH,cDWBH,cLB,cBXXM,dMoney,cHandler,dtCBDate,cMemo,cLBName,cUName,cCode";
    QTest::newRow("vFB") << "vFB" << "cCode,cName,iOrder";
  }
  void views() {
    QFETCH(QString, view);
    QFETCH(QString, columns);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(view)));
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i);
    QCOMPARE(names.join(QLatin1Char(',')).toLower(), columns.toLower());
  }

  // vFB lists F8, F9 and the fee categories of dictionary category "13".
  void feeCategoryView() {
    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT cCode,cName FROM vFB ORDER BY iOrder,cCode")));
    QStringList rows;
    while (q.next()) rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    QCOMPARE(rows, (QStringList{"F8=养路费", "F9=路桥费", "21=过桥费"}));
  }

  // Add, edit and delete through each form; the ledger row after each.
  void addEditDelete_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("maintenance") << Kind::Maintenance;
    QTest::newRow("fee") << Kind::Fee;
    QTest::newRow("violation") << Kind::Violation;
    QTest::newRow("inspection") << Kind::Inspection;
    QTest::newRow("insurance") << Kind::Insurance;
  }
  void addEditDelete() {
    QFETCH(Kind, kind);
    const KindInfo ki = info(kind);
    auto f = openForm(kind);
    // The form opens on the first vehicle in plate order.
    QCOMPARE(f->selectedCarId(), QString::number(car1));
    QCOMPARE(f->gridModel()->rowCount(), 1);  // the total row alone
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(ref(f.get(), "rzbedtCode")->helpKeyword(), QString::number(car1));
    fill(kind, f.get(), QStringLiteral("123.45"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(count(QString::fromLatin1(ki.table)), 1);
    const qint64 key = db::scalar(Db(), QStringLiteral("SELECT AutoID FROM %1").arg(QString::fromLatin1(ki.table))).toLongLong();
    LedgerRow l = ledger();
    QCOMPARE(l.count, 1);
    QCOMPARE(l.pid, key);
    QCOMPARE(l.kind, QString::fromLatin1(ki.costKind));
    QCOMPARE(l.money, 123.45);
    QCOMPARE(l.carId, car1);
    QCOMPARE(l.handler, QString::fromLatin1(ki.handler));
    if (ki.unit)
      QCOMPARE(l.unit.toString(), QString::fromLatin1(ki.unit));
    else
      QVERIFY(l.unit.isNull());
    QCOMPARE(l.date, QDate(2024, 3, 15));
    // The saved record is current, the total row last, and the fields show it.
    QCOMPARE(f->gridModel()->rowCount(), 2);
    QCOMPARE(f->currentRow(), 0);
    QCOMPARE(f->shownKey(), key);
    QCOMPARE(f->gridModel()->text(1, QStringLiteral("cCode")), QStringLiteral("总  计"));
    QCOMPARE(f->gridModel()->text(1, QStringLiteral("AutoID")), QStringLiteral("-1"));
    QCOMPARE(memoText(f.get(), "rzmemMemo"), QStringLiteral("it's 100% \"quoted\""));

    // Edit: a new amount and date; the handler's name unchanged keeps its code.
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
    QVERIFY(!writable(f.get(), "rzbedtCode"));
    type(f.get(), "rznedtMoney", QStringLiteral("200"));
    f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->setDate(QDate(2024, 3, 10));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    l = ledger();
    QCOMPARE(l.count, 1);
    QCOMPARE(l.money, 200.0);
    QCOMPARE(l.date, QDate(2024, 3, 10));
    QCOMPARE(l.handler, QString::fromLatin1(ki.handler));
    QCOMPARE(l.kind, QString::fromLatin1(ki.costKind));

    // Delete: the question, then record and ledger row together.
    Dlg::queueAnswer(Dlg::Answer::No);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(count(QString::fromLatin1(ki.table)), 1);
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QVERIFY(lastShown().startsWith(QStringLiteral("删除")) && lastShown().endsWith(QStringLiteral("数据成功!")));
    QCOMPARE(count(QString::fromLatin1(ki.table)), 0);
    QCOMPARE(ledger().count, 0);
    QCOMPARE(f->gridModel()->rowCount(), 1);
  }

  // Guards: no records, the total row, no vehicle chosen, no right.
  void guards_data() { addEditDelete_data(); }
  void guards() {
    QFETCH(Kind, kind);
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(lastShown(), QStringLiteral("当前无数据,不能编辑!"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("当前无数据,不能删除!"));
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(kind, f.get(), QStringLiteral("10"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    // The total row current: refused.
    clickRow(f.get(), f->gridModel()->rowCount() - 1);
    QVERIFY(f->shownKey() > 0);  // the click on the total row loads nothing
    QVERIFY(click(f.get(), "ToolButton5"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,不能编辑合计行!"));
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,不能删除合计行!"));
    // After 全部 no vehicle is chosen.
    QVERIFY(click(f.get(), "ToolButton10"));
    QCOMPARE(f->gridModel()->rowCount(), 2);
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(lastShown(), QStringLiteral("请先选择车牌号!"));
    QCOMPARE(f->editMode(), QString());
    // A user without the rights.
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("普通")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    for (const char* b : {"ToolButton4", "ToolButton5", "ToolButton6"}) {
      Dlg::clearShown();
      QVERIFY(click(f.get(), b));
      QCOMPARE(lastShown(), QStringLiteral("对不起，您无该项操作权限，请与管理员联系!"));
    }
    QCOMPARE(f->editMode(), QString());
  }

  // A failure at any statement of a save or delete changes nothing and keeps
  // the form in its mode with the typed input.
  void atomicity_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("message");
    QTest::newRow("maintenance ledger insert") << Kind::Maintenance << "tFYMX" << "INSERT" << "更新费用明细表错误!";
    QTest::newRow("maintenance record insert") << Kind::Maintenance << "tBYB" << "INSERT" << "更新保养表错误!";
    QTest::newRow("fee ledger insert") << Kind::Fee << "tFYMX" << "INSERT" << "更新费用明细表错误!";
    QTest::newRow("violation ledger insert") << Kind::Violation << "tFYMX" << "INSERT" << "更新费用明细表错误!";
  }
  void atomicity() {
    QFETCH(Kind, kind);
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, message);
    auto f = openForm(kind);
    QVERIFY(failOn(table, event));
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(kind, f.get(), QStringLiteral("55.5"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), message);
    QCOMPARE(count(QString::fromLatin1(info(kind).table)), 0);
    QCOMPARE(ledger().count, 0);
    QCOMPARE(f->editMode(), QStringLiteral("增加"));
    QCOMPARE(box(f.get(), "rznedtMoney"), QStringLiteral("55.5"));
    QCOMPARE(memoText(f.get(), "rzmemMemo"), QStringLiteral("it's 100% \"quoted\""));
    // Once the failure is gone the same input saves.
    QVERIFY(stopFailing(table, event));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(ledger().count, 1);
  }

  // Edit and delete: a failure at the ledger statement rolls the record back.
  void atomicityEditDelete() {
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Maintenance, f.get(), QStringLiteral("80"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QVERIFY(failOn(QStringLiteral("tFYMX"), QStringLiteral("UPDATE")));
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rznedtMoney", QStringLiteral("90"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("更新费用明细表错误!"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tBYB")).toDouble(), 80.0);
    QCOMPARE(ledger().money, 80.0);
    QCOMPARE(f->editMode(), QStringLiteral("编辑"));
    QCOMPARE(box(f.get(), "rznedtMoney"), QStringLiteral("90"));
    QVERIFY(click(f.get(), "ToolButton1"));  // 放弃
    QVERIFY(failOn(QStringLiteral("tFYMX"), QStringLiteral("DELETE")));
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("删除保养数据失败!"));
    QCOMPARE(count(QStringLiteral("tBYB")), 1);
    QCOMPARE(ledger().count, 1);
    // The store's own steps, failed by the hook: nothing half done either.
    QVERIFY(stopFailing(QStringLiteral("tFYMX"), QStringLiteral("DELETE")));
    Daily::Store::setFailureHook([](const QString& step) { return step == QLatin1String("delete-ledger"); });
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), QStringLiteral("删除保养数据失败!"));
    QCOMPARE(count(QStringLiteral("tBYB")), 1);
  }

  // An edit of a record deleted meanwhile is reported, changes nothing, and
  // the form shows the stored records again.
  void editOfDeletedRecord() {
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Maintenance, f.get(), QStringLiteral("80"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBYB")));
    type(f.get(), "rznedtMoney", QStringLiteral("90"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), Daily::goneMessage());
    QCOMPARE(f->editMode(), QString());
    QCOMPARE(f->gridModel()->rowCount(), 1);  // the total row alone
    QCOMPARE(ledger().money, 80.0);
    QCOMPARE(ledger().count, 1);
    // Deleting it (the grid still shows it) says so too and keeps the ledger row.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) VALUES (?,'2024-01-02 00:00:00',10,1)"),
                         {car1}));
    QVERIFY(f->ShowDetail());
    QVERIFY(f->shownKey() > 0);
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tBYB")));
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(lastShown(), Daily::goneMessage());
  }

  // Changing a fee's category takes its ledger row along; the delete finds it.
  void feeCategoryChange() {
    auto f = openForm(Kind::Fee);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Fee, f.get(), QStringLiteral("300"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(ledger().kind, QStringLiteral("F8"));
    QVERIFY(click(f.get(), "ToolButton5"));
    ref(f.get(), "rzbedtBYLB")->setReference(QStringLiteral("21"), QStringLiteral("过桥费"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    const LedgerRow l = ledger();
    QCOMPARE(l.count, 1);
    QCOMPARE(l.kind, QStringLiteral("21"));
    QCOMPARE(f->gridModel()->text(0, QStringLiteral("cFBName")), QStringLiteral("过桥费"));
    Dlg::queueAnswer(Dlg::Answer::Yes);
    QVERIFY(click(f.get(), "ToolButton6"));
    QCOMPARE(ledger().count, 0);
  }

  // The payment mode: once sets the months to 0; periodic needs months.
  void feeMode() {
    auto f = openForm(Kind::Fee);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Fee, f.get(), QStringLiteral("300"));
    type(f.get(), "rznedtMonth", QString());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("交费周期不能为空或零!"));
    choose(f.get(), "rzcmbYLPZ", QStringLiteral("一次付"));
    QCOMPARE(box(f.get(), "rznedtMonth"), QStringLiteral("0"));
    QVERIFY(!f->findChild<QWidget*>(QStringLiteral("rznedtMonth"))->isEnabled());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iJFZQ FROM tGFB")).toInt(), 0);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cJFFS FROM tGFB")).toString(), QStringLiteral("一次付"));
  }

  // The handler's code: kept when the name is unchanged, dropped when the
  // name is typed anew, the new code when picked.
  void handlerCodeOnEdit() {
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Maintenance, f.get(), QStringLiteral("80"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(ref(f.get(), "rzbedtHandler")->helpKeyword(), QString());  // loading restores the name only
    QVERIFY(click(f.get(), "ToolButton5"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(ledger().handler, QStringLiteral("P01"));
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rzbedtHandler", QStringLiteral("王五"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(ledger().handler, QString());
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cHandler FROM tBYB")).toString(), QStringLiteral("王五"));
  }

  // The total row comes last (or first when asked) whatever the plates'
  // order, on both engines: plates that sort after "总" in pinyin or Latin.
  void totalRowPlacement() {
    const qint64 late = Fixture::addCar(QStringLiteral("最Z999"));
    const qint64 latin = Fixture::addCar(QStringLiteral("ZZZ"));
    for (qint64 car : {car1, late, latin})
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tBYB (iCarID,dtDate,dMoney,dBYLC) VALUES (?,'2024-01-02 00:00:00',10,1)"),
                           {car}));
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton10"));
    const QStringList plates = gridColumn(f.get(), QStringLiteral("cCode"));
    QCOMPARE(plates.size(), 4);
    QCOMPARE(plates.last(), QStringLiteral("总  计"));
    QCOMPARE(gridColumn(f.get(), QStringLiteral("AutoID")).last(), QStringLiteral("-1"));
    QCOMPARE(f->gridModel()->rows().value(3, f->gridModel()->rows().columnIndex(QStringLiteral("dMoney"))).toDouble(), 30.0);
    QVERIFY(plates.indexOf(QStringLiteral("ZZZ")) < plates.indexOf(QStringLiteral("京A001")));  // Latin before Chinese
    QCOMPARE(f->currentRow(), 2);
    // The same builder with the total row first.
    db::TotalRowSpec s = DailySpecs::maintenance().grid;
    s.totalFirst = true;
    const db::Stmt st = db::totalRowQuery(s);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st.sql, st.binds));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("AutoID")).toInt(), -1);
    // A locate that matches no plate: the total row alone, with empty sums.
    f->findChild<QLineEdit*>(QStringLiteral("edtLocate"))->setText(QStringLiteral("无此车"));
    f->locate();
    QCOMPARE(f->selectedCarId(), QStringLiteral("-999"));
    QCOMPARE(f->gridModel()->rowCount(), 1);
    QVERIFY(f->gridModel()->rows().value(0, f->gridModel()->rows().columnIndex(QStringLiteral("dMoney"))).isNull());
    QVERIFY(click(f.get(), "ToolButton4"));
    QCOMPARE(lastShown(), QStringLiteral("请先选择车牌号!"));
  }

  // Amounts: separators and letters refused with the Part's message, more
  // than two decimals rounded, negative amounts kept.
  void badInput_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("stored");
    QTest::newRow("separator") << "1,000" << "保养金额能为空或零!" << 0.0;
    QTest::newRow("letters") << "12a" << "保养金额能为空或零!" << 0.0;
    QTest::newRow("zero") << "0.00" << "保养金额能为空或零!" << 0.0;
    QTest::newRow("empty") << "" << "保养金额能为空或零!" << 0.0;
    QTest::newRow("three decimals") << "12.345" << "操作成功!" << 12.35;
    QTest::newRow("negative") << "-5" << "操作成功!" << -5.0;
  }
  void badInput() {
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(double, stored);
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Maintenance, f.get(), QString());
    f->findChild<QLineEdit*>(QStringLiteral("rznedtMoney"))->setText(amount);  // past the box's validator
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), message);
    if (stored != 0.0) {
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tBYB")).toDouble(), stored);
      QCOMPARE(ledger().money, stored);
    } else {
      QCOMPARE(count(QStringLiteral("tBYB")), 0);
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
    }
  }

  // Points with decimals: refused by the store (SQLite would keep 3.5).
  void violationPointsWithDecimals() {
    auto f = openForm(Kind::Violation);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Violation, f.get(), QStringLiteral("100"));
    f->findChild<QLineEdit*>(QStringLiteral("rznedtKF"))->setText(QStringLiteral("3.5"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("更新违章表错误!"));
    QCOMPARE(count(QStringLiteral("tWZB")), 0);
    QCOMPARE(ledger().count, 0);
    // Points without a fine pass, with a ledger row of 0.
    type(f.get(), "rznedtKF", QStringLiteral("2"));
    type(f.get(), "rznedtMoney", QString());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(ledger().money, 0.0);
    QVERIFY(ledger().unit.isNull());
    // Neither points nor fine.
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Violation, f.get(), QStringLiteral("0"));
    type(f.get(), "rznedtKF", QStringLiteral("0"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("扣分和罚款金额不能同时为零!"));
    // The total row sums points and fines.
    QVERIFY(click(f.get(), "ToolButton1"));
    const int last = f->gridModel()->rowCount() - 1;
    QCOMPARE(f->gridModel()->text(last, QStringLiteral("iKF")).toDouble(), 2.0);
  }

  // Maintenance: the checks in order and the mileage rule.
  void maintenanceChecks() {
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->setDate(QDate());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("保养日期不能为空!"));
    QCOMPARE(box(f.get(), "rznedtMoney"), QStringLiteral("0"));  // empty numbers became 0
    f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->setDate(QDate(2024, 3, 1));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("保养类别不能为空!"));
    fill(Kind::Maintenance, f.get(), QStringLiteral("50"));
    type(f.get(), "rznedtBYLC", QString());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("保养里程不能为空或零!"));
    type(f.get(), "rznedtBYLC", QStringLiteral("1000"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    // The next one, dated earlier, must still show more than 1000.
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Maintenance, f.get(), QStringLiteral("50"));
    f->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpJYDate"))->setDate(QDate(2024, 1, 1));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("该车牌的保养里程不能小于上次的保养里程：1000 !"));
    type(f.get(), "rznedtBYLC", QStringLiteral("1000.5"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    // Editing never applies the rule.
    QVERIFY(click(f.get(), "ToolButton5"));
    type(f.get(), "rznedtBYLC", QStringLiteral("1"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
  }

  // The items pick buttons append the picked names through the real picker.
  void itemsPicker() {
    QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("02"), QStringLiteral("换机油")));
    auto f = openForm(Kind::Maintenance);
    auto* button = ref(f.get(), "RBYXM");
    QVERIFY(!button->pickButton()->isVisibleTo(f.get()));  // browsing: no pick button
    QVERIFY(click(f.get(), "ToolButton4"));
    QVERIFY(button->pickButton()->isVisibleTo(f.get()));
    answerPicker(QStringLiteral("换机油"));
    QTest::mouseClick(button->pickButton(), Qt::LeftButton);
    QCOMPARE(memoText(f.get(), "rzmemSXYY"), QStringLiteral("\\换机油"));
    answerPicker(QStringLiteral("常规保养"));
    QTest::mouseClick(button->pickButton(), Qt::LeftButton);
    answerPicker(QStringLiteral("换机油"));
    QTest::mouseClick(button->pickButton(), Qt::LeftButton);
    Modal::setHook({});
    QCOMPARE(memoText(f.get(), "rzmemSXYY"), QStringLiteral("\\换机油\\常规保养"));
    QCOMPARE(button->text(), QString());
  }

  // A typed plate: the exact plate wins over longer ones; none empties the field.
  void plateLookup() {
    const qint64 longer = Fixture::addCar(QStringLiteral("京A0011"));
    QVERIFY(longer > 0);
    auto f = openForm(Kind::Maintenance);
    QVERIFY(click(f.get(), "ToolButton4"));
    type(f.get(), "rzbedtCode", QStringLiteral("京a001"));
    QVERIFY(ref(f.get(), "rzbedtCode")->lookupNow());
    QCOMPARE(ref(f.get(), "rzbedtCode")->helpKeyword(), QString::number(car1));
    type(f.get(), "rzbedtCode", QStringLiteral("沪"));
    QVERIFY(!ref(f.get(), "rzbedtCode")->lookupNow());
    QCOMPARE(lastShown(), QStringLiteral("对不起，您输入的车牌号不存在!"));
    QCOMPARE(ref(f.get(), "rzbedtCode")->text(), QString());
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("车牌号不能为空!"));
  }

  // Enter moves on to the next field in the tab order.
  void enterMovesOn() {
    auto f = openForm(Kind::Maintenance);
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QVERIFY(click(f.get(), "ToolButton4"));
    auto* plateBox = ref(f.get(), "rzbedtCode");
    plateBox->setFocus();
    QTest::keyClick(plateBox, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ref(f.get(), "rzbedtBYLB")));
    QCOMPARE(plateBox->helpKeyword(), QString::number(car1));  // the preset vehicle stays
  }

  // The status guard hook: while adding, a vehicle out or in repair is refused.
  void statusGuardHook() {
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus='02' WHERE AutoID=?"), {car2}));
    GuardedForm f(TestSession());
    f.show();
    QVERIFY(click(&f, "ToolButton4"));
    type(&f, "rzbedtCode", QStringLiteral("京B002"));
    ref(&f, "rzbedtCode")->lookupNow();
    QCOMPARE(lastShown(), QStringLiteral("对不起，车牌号：京B002 当前处于出车状态,不存进行登记操作!"));
    QCOMPARE(ref(&f, "rzbedtCode")->helpKeyword(), QString());
    type(&f, "rzbedtCode", QStringLiteral("京A001"));
    QVERIFY(ref(&f, "rzbedtCode")->lookupNow());
    QCOMPARE(ref(&f, "rzbedtCode")->helpKeyword(), QString::number(car1));
  }

  // The items picker's appender.
  void itemsAppender_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("first") << "" << "换机油" << "\\换机油";
    QTest::newRow("second") << "\\换机油" << "换滤芯" << "\\换机油\\换滤芯";
    QTest::newRow("present") << "\\换机油\\换滤芯" << "换机油" << "\\换机油\\换滤芯";
    QTest::newRow("part of a longer name") << "\\换机油滤芯" << "机油" << "\\换机油滤芯";
    QTest::newRow("empty name") << "\\a" << "" << "\\a";
  }
  void itemsAppender() {
    QFETCH(QString, items);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(TDailyRecordForm::appendItem(items, name), result);
  }

  // Inspection: the valid-until default and checks; insurance: check order.
  void inspectionAndInsurance() {
    QCOMPARE(TfrmNJGL::defaultValidUntil(QDate(2024, 3, 15)), QDate(2025, 3, 14));
    QCOMPARE(TfrmNJGL::defaultValidUntil(QDate(2024, 2, 29)), QDate(2025, 2, 27));
    auto n = openForm(Kind::Inspection);
    QCOMPARE(n->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->date(), QDate(2025, 3, 14));
    QVERIFY(click(n.get(), "ToolButton4"));
    fill(Kind::Inspection, n.get(), QString());
    n->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->setDate(QDate(2024, 3, 14));
    QVERIFY(click(n.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("有效期不能小于年检日期!"));
    n->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->setDate(QDate(2024, 3, 15));
    QVERIFY(click(n.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));  // an empty fee is 0
    QCOMPARE(ledger().money, 0.0);

    auto b = openForm(Kind::Insurance);
    QVERIFY(click(b.get(), "ToolButton4"));
    QVERIFY(b->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->isEmpty());
    QVERIFY(click(b.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("保险类别不能为空!"));
    fill(Kind::Insurance, b.get(), QStringLiteral("0.00"));
    QVERIFY(click(b.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("保险费不能为空或零!"));
    type(b.get(), "rznedtMoney", QStringLiteral("900"));
    b->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->setDate(QDate());
    QVERIFY(click(b.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("有效期限不能为空!"));
    b->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpNext"))->setText(QStringLiteral("2024-13-45"));
    QVERIFY(click(b.get(), "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起,日期格式不正确!"));
    QCOMPARE(count(QStringLiteral("tBXB")), 0);
  }

  // The quick fee form: dictionary category "13" with pinyin, look-ups that
  // always run, closing on save, staying open after a failure.
  void quickFee() {
    TfrmGFGLQuick q(TestSession());
    q.setVehicle(QString::number(car2), QStringLiteral("京B002"));
    q.show();
    auto* cat = ref(&q, "rzbedtBYLB");
    QVERIFY(cat->isEditing());
    QVERIFY(cat->hasLookup());
    type(&q, "rzbedtBYLB", QStringLiteral("gqf"));
    QVERIFY(cat->lookupNow());
    QCOMPARE(cat->helpKeyword(), QStringLiteral("21"));
    type(&q, "rzbedtBYLB", QStringLiteral("养路"));  // F8 is not in dictionary category "13"
    QVERIFY(!cat->lookupNow());
    QCOMPARE(lastShown(), QStringLiteral("对不起，您输入的规费类别不存在!"));
    cat->setReference(QStringLiteral("21"), QStringLiteral("过桥费"));
    type(&q, "rznedtMoney", QStringLiteral("15"));
    QVERIFY(failOn(QStringLiteral("tFYMX"), QStringLiteral("INSERT")));
    choose(&q, "rzcmbYLPZ", QStringLiteral("一次付"));
    QVERIFY(click(&q, "RzBitBtn1"));
    QCOMPARE(lastShown(), QStringLiteral("更新费用明细表错误!"));
    QVERIFY(q.isVisible());
    QCOMPARE(count(QStringLiteral("tGFB")), 0);
    QVERIFY(stopFailing(QStringLiteral("tFYMX"), QStringLiteral("INSERT")));
    QVERIFY(click(&q, "RzBitBtn1"));
    QCOMPARE(lastShown(), QStringLiteral("操作成功!"));
    QCOMPARE(q.result(), int(QDialog::Accepted));
    QVERIFY(!q.isVisible());
    const LedgerRow l = ledger();
    QCOMPARE(l.kind, QStringLiteral("21"));
    QCOMPARE(l.carId, car2);
    QCOMPARE(l.money, 15.0);
  }

  // The store refuses what the forms refuse before it: a record without a
  // vehicle, a fee without a category; nothing is written.
  void storeRefusals_data() {
    QTest::addColumn<qlonglong>("carId");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("vehicle 0") << 0LL << "F8" << "车牌号不能为空!";
    QTest::newRow("no vehicle") << -1LL << "F8" << "车牌号不能为空!";
    QTest::newRow("fee without category") << 1LL << "" << "交费类别不能为空!";
    QTest::newRow("fee with a blank category") << 1LL << "  " << "交费类别不能为空!";
  }
  void storeRefusals() {
    QFETCH(qlonglong, carId);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const qint64 car = carId == 1 ? car1 : carId;
    const Daily::Store fees(DailySpecs::fees());
    Daily::Outcome o = fees.add(Db(), feeRecord(car, kind, 1000));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, message);
    QCOMPARE(count(QStringLiteral("tGFB")), 0);
    QCOMPARE(ledger().count, 0);
    // A maintenance record (its kind fixed) without a vehicle neither.
    Daily::Record m;
    m.carId = 0;
    m.date = QDate(2024, 3, 15);
    if (car <= 0) {
      QCOMPARE(Daily::Store(DailySpecs::maintenance()).add(Db(), m).message, message);
      QCOMPARE(count(QStringLiteral("tBYB")), 0);
      return;
    }
    // An edit that drops the category is refused too and changes nothing.
    o = fees.add(Db(), feeRecord(car1, QStringLiteral("F8"), 1000));
    QVERIFY(o.ok);
    const Daily::Outcome e = fees.edit(Db(), o.key, feeRecord(car1, kind, 2000));
    QVERIFY(!e.ok);
    QCOMPARE(e.message, message);
    QCOMPARE(feesAndLedger(), (QStringList{QStringLiteral("fee %1:F8:10").arg(o.key),
                                           QStringLiteral("ledger %1:F8:10").arg(o.key)}));
  }

  // A fee's period goes up to a hundred years: beyond it the store refuses
  // the add and the edit, and the fee form says so when 保存 is pressed
  // (the box takes ten digits); nothing is written.
  void feePeriodBound_data() {
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("message");  // empty: saved
    const QString beyond = QStringLiteral("交费周期不能超过1200个月!");
    QTest::newRow("a hundred years") << "1200" << "";
    QTest::newRow("a month more") << "1201" << beyond;
    QTest::newRow("nine digits") << "999999999" << beyond;
    QTest::newRow("ten digits") << "9999999999" << beyond;
    QTest::newRow("negative") << "-1" << QStringLiteral("交费周期不能为负数!");
  }
  void feePeriodBound() {
    QFETCH(QString, months);
    QFETCH(QString, message);
    const Daily::Store fees(DailySpecs::fees());
    Daily::Record r = feeRecord(car1, QStringLiteral("F8"), 1000);
    for (auto& v : r.values)
      if (v.first == QLatin1String("iJFZQ"))
        v.second = Daily::isWholeNumber(months) ? QVariant(months.toLongLong()) : QVariant(months);
    const Daily::Outcome added = fees.add(Db(), r);
    QCOMPARE(added.ok, message.isEmpty());
    QCOMPARE(added.message, message);
    QCOMPARE(count(QStringLiteral("tGFB")), message.isEmpty() ? 1 : 0);
    QCOMPARE(ledger().count, message.isEmpty() ? 1 : 0);
    if (message.isEmpty()) {
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iJFZQ FROM tGFB")).toString(), months);
      return;
    }
    const Daily::Outcome kept = fees.add(Db(), feeRecord(car1, QStringLiteral("F8"), 1000));
    QVERIFY(kept.ok);
    const Daily::Outcome edited = fees.edit(Db(), kept.key, r);
    QVERIFY(!edited.ok);
    QCOMPARE(edited.message, message);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT iJFZQ FROM tGFB")).toInt(), 0);
    if (months.startsWith(QLatin1Char('-'))) return;  // the box takes no sign
    auto f = openForm(Kind::Fee);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(Kind::Fee, f.get(), QStringLiteral("300"));
    type(f.get(), "rznedtMonth", months);
    QCOMPARE(box(f.get(), "rznedtMonth"), months);
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), message);
    QCOMPARE(count(QStringLiteral("tGFB")), 1);
  }

  // A fee and its ledger row of a NULL kind (saved before the category was
  // required): the edit moves that very row to the new kind, the delete
  // removes it.
  void nullKindLedgerRow() {
    const Daily::Store fees(DailySpecs::fees());
    qint64 keys[2];
    for (qint64& key : keys) {
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tGFB (iCarID,dtDate,cFB,dMoney,cJFFS,iJFZQ) "
                                          "VALUES (?,'2024-01-02 00:00:00',NULL,10,'一次付',0)"),
                           {car1}));
      key = db::scalar(Db(), QStringLiteral("SELECT MAX(AutoID) FROM tGFB")).toLongLong();
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iPID,dtDate,cFB,dMoney,iCarID) "
                                          "VALUES (?,'2024-01-02 00:00:00',NULL,10,?)"),
                           {key, car1}));
    }
    QVERIFY(fees.edit(Db(), keys[0], feeRecord(car1, QStringLiteral("21"), 2000)).ok);
    const Daily::Outcome d = fees.remove(Db(), keys[1]);
    QVERIFY(d.ok);
    QCOMPARE(d.message, QStringLiteral("删除规费数据成功!"));
    QCOMPARE(feesAndLedger(), (QStringList{QStringLiteral("fee %1:21:20").arg(keys[0]),
                                           QStringLiteral("ledger %1:21:20").arg(keys[0])}));
  }

  // Two workstations at one fee: the first changes its category inside its
  // transaction while the second edits or deletes the same fee. The second
  // waits for the first (PostgreSQL: the record's row lock; SQLite: the write
  // lock, within the busy wait) and then works on what the first saved:
  // exactly one ledger row per fee, of the fee's kind, none left over.
  void twoWorkstationsOneFee_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("edit while the category changes") << false;
    QTest::newRow("delete while the category changes") << true;
  }
  void twoWorkstationsOneFee() {
    QFETCH(bool, remove);
    const Daily::Store fees(DailySpecs::fees());
    const Daily::Outcome added = fees.add(Db(), feeRecord(car1, QStringLiteral("F8"), 30000));
    QVERIFY(added.ok);
    const qint64 key = added.key;
    const db::Params params = m_db.params();
    const bool pg = TestDb::usePg();

    auto first = std::make_unique<db::Transaction>(Db());
    QVERIFY(first->ok());
    QVERIFY(fees.edit(Db(), key, feeRecord(car1, QStringLiteral("21"), 30000)).ok);  // not committed yet

    std::atomic<bool> started{false}, waiting{false};
    std::atomic<qint64> backend{0};
    Daily::Outcome second;
    QString openError;
    std::unique_ptr<QThread> other(QThread::create([&] {
      db::ScopedConnection c(params, &openError);
      if (!c.isOpen()) {
        started = true;
        return;
      }
      if (pg)
        backend = db::scalar(c.db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
      else
        sqlite3_busy_handler(db::Dialect::of(c.db()).embeddedHandle(c.db()), countBusy, &waiting);
      started = true;
      second = remove ? fees.remove(c.db(), key) : fees.edit(c.db(), key, feeRecord(car1, QStringLiteral("F8"), 45000));
    }));
    other->start();
    // Until the second workstation waits for the first (bounded).
    for (int i = 0; i < 1000 && !waiting; ++i) {
      QThread::msleep(10);
      if (pg && backend > 0)
        waiting = db::scalar(Db(), QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"), {qlonglong(backend)})
                      .toInt() > 0;
      if (started && !pg && other->isFinished()) break;
    }
    const bool waited = waiting;
    QVERIFY(first->commit());
    first.reset();
    QVERIFY(other->wait(30000));
    QVERIFY2(openError.isEmpty(), qPrintable(openError));
    QVERIFY(waited);
    QVERIFY2(second.ok, qPrintable(second.message));
    if (remove)
      QCOMPARE(feesAndLedger(), QStringList());
    else
      QCOMPARE(feesAndLedger(), (QStringList{QStringLiteral("fee %1:F8:450").arg(key),
                                             QStringLiteral("ledger %1:F8:450").arg(key)}));
  }

  // Desks A and B press F2 on one record; B's change is saved first (or
  // holds the row while A's save waits for it). A's save is refused with the
  // text that says so, nothing A typed is written, and A's form shows the
  // stored record again: whether A changed only the remark, the amount too,
  // or typed B's values again (compared with what A loaded, not with what A
  // typed). A record nobody else changed is saved.
  void otherDeskChangedTheRecord_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("other");  // B: amount, memo, date, delete, none
    QTest::addColumn<QString>("mine");   // A: memo, amount, same
    QTest::addColumn<bool>("held");      // B commits while A waits on the row
    QTest::addColumn<QString>("shown");
    const QString changed = db::loaded::changedText(), deleted = db::loaded::deletedText();
    const QList<QPair<QString, Kind>> kinds{{QStringLiteral("maintenance"), Kind::Maintenance},
                                            {QStringLiteral("fee"), Kind::Fee},
                                            {QStringLiteral("violation"), Kind::Violation},
                                            {QStringLiteral("inspection"), Kind::Inspection},
                                            {QStringLiteral("insurance"), Kind::Insurance}};
    for (const auto& [name, kind] : kinds) {
      auto row = [&](const char* what) -> QTestData& { return QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(what))); };
      row("amount changed, remark typed") << kind << "amount" << "memo" << false << changed;
      row("amount changed, amount typed too") << kind << "amount" << "amount" << false << changed;
      row("amount changed, the same amount typed") << kind << "amount" << "same" << false << changed;
      row("remark changed, amount typed") << kind << "memo" << "amount" << false << changed;
      row("date changed, remark typed") << kind << "date" << "memo" << false << changed;
      row("deleted, remark typed") << kind << "delete" << "memo" << false << deleted;
      row("amount changed while A waits") << kind << "amount" << "memo" << true << changed;
      row("unchanged") << kind << "none" << "memo" << false << Daily::savedMessage();
    }
  }
  void otherDeskChangedTheRecord() {
    QFETCH(Kind, kind);
    QFETCH(QString, other);
    QFETCH(QString, mine);
    QFETCH(bool, held);
    QFETCH(QString, shown);
    const QString table = QString::fromLatin1(info(kind).table);
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(kind, f.get(), QStringLiteral("100"));
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), Daily::savedMessage());
    const QString firstMemo = memoText(f.get(), "rzmemMemo");
    const qint64 key = db::scalar(Db(), QStringLiteral("SELECT AutoID FROM %1").arg(table)).toLongLong();
    QVERIFY(click(f.get(), "ToolButton5"));  // A: F2

    // B's change on its own connection.
    QString change;
    QVariantList binds;
    if (other == QLatin1String("amount")) change = QStringLiteral("UPDATE %1 SET dMoney=80 WHERE AutoID=?");
    if (other == QLatin1String("memo")) change = QStringLiteral("UPDATE %1 SET cMemo='乙的备注' WHERE AutoID=?");
    if (other == QLatin1String("date")) {
      change = QStringLiteral("UPDATE %1 SET dtDate=? WHERE AutoID=?");
      binds << QStringLiteral("2024-03-01 00:00:00");
    }
    if (other == QLatin1String("delete")) change = QStringLiteral("DELETE FROM %1 WHERE AutoID=?");
    binds << key;
    auto changeOn = [&](const QSqlDatabase& d) { return db::exec(d, change.arg(table), binds); };
    std::unique_ptr<TwoDesks::HeldChange> hold;
    if (!change.isEmpty()) {
      if (held) {
        hold = std::make_unique<TwoDesks::HeldChange>(m_db.params(), changeOn);
        QVERIFY2(hold->start(), qPrintable(hold->error()));
      } else {
        TwoDesks::Desk b(m_db.params());
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        QVERIFY(changeOn(b.db()));
      }
    }

    // A, still showing 100.
    if (mine == QLatin1String("memo")) memo(f.get(), "rzmemMemo", QStringLiteral("甲的备注"));
    if (mine == QLatin1String("amount")) type(f.get(), "rznedtMoney", QStringLiteral("120"));
    if (mine == QLatin1String("same")) type(f.get(), "rznedtMoney", QStringLiteral("80"));
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    if (hold) QVERIFY2(hold->finish(), qPrintable(hold->error()));
    QCOMPARE(lastShown(), shown);
    QCOMPARE(f->editMode(), QString());

    QSqlQuery q(Db());
    QVERIFY(db::run(q, QStringLiteral("SELECT dMoney,cMemo FROM %1 WHERE AutoID=?").arg(table), {key}));
    if (other == QLatin1String("delete")) {
      QVERIFY(!q.next());
      QCOMPARE(f->gridModel()->rowCount(), 1);  // the total row alone
      return;
    }
    QVERIFY(q.next());
    const qint64 cents = std::llround(q.value(0).toDouble() * 100);
    const QString storedMemo = q.value(1).toString();
    q.finish();
    if (other == QLatin1String("none")) {
      QCOMPARE(cents, qint64(10000));
      QCOMPARE(storedMemo, QStringLiteral("甲的备注"));
      return;
    }
    // B's record as B saved it, and shown so on A's form.
    QCOMPARE(cents, other == QLatin1String("amount") ? qint64(8000) : qint64(10000));
    QCOMPARE(storedMemo, other == QLatin1String("memo") ? QStringLiteral("乙的备注") : firstMemo);
    QCOMPARE(f->shownKey(), key);
    bool ok = false;
    QCOMPARE(Daily::parseCents(box(f.get(), "rznedtMoney"), &ok), cents);
    QCOMPARE(memoText(f.get(), "rzmemMemo"), storedMemo);
  }

  // A staff member or dictionary item picked into a new record and deleted
  // by another desk before 保存: the save is refused with the box's own
  // words, nothing is written, and the form keeps adding with the typing.
  // A handler typed by hand names no staff member and is saved as typed.
  void namedItemDeletedBeforeSave_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("deleted");  // another desk's delete
    QTest::addColumn<bool>("typedHandler");
    QTest::addColumn<QString>("shown");
    const QString staff = QStringLiteral("DELETE FROM tPerson WHERE cPCode='P01'");
    auto item = [](const char* category, const char* code) {
      return QStringLiteral("DELETE FROM tBase WHERE cCCode='%1' AND cCode='%2'").arg(QLatin1String(category), QLatin1String(code));
    };
    const QString staffGone = QStringLiteral("对不起，您输入的职员信息不存在!");
    QTest::newRow("maintenance: handler") << Kind::Maintenance << staff << false << staffGone;
    QTest::newRow("fee: handler") << Kind::Fee << staff << false << staffGone;
    QTest::newRow("inspection: handler") << Kind::Inspection << staff << false << staffGone;
    QTest::newRow("insurance: handler") << Kind::Insurance << staff << false << staffGone;
    QTest::newRow("maintenance: kind") << Kind::Maintenance << item("10", "01") << false
                                       << QStringLiteral("对不起，您输入的保养类别不存在!");
    QTest::newRow("fee: kind") << Kind::Fee << item("13", "21") << false << QStringLiteral("对不起，您输入的规费类别不存在!");
    QTest::newRow("violation: kind") << Kind::Violation << item("11", "01") << false
                                     << QStringLiteral("对不起，您输入的违章类别不存在!");
    QTest::newRow("insurance: kind") << Kind::Insurance << item("12", "01") << false
                                     << QStringLiteral("对不起，您输入的保险类别不存在!");
    QTest::newRow("maintenance: handler typed by hand") << Kind::Maintenance << staff << true << Daily::savedMessage();
    QTest::newRow("insurance: handler typed by hand") << Kind::Insurance << staff << true << Daily::savedMessage();
  }
  void namedItemDeletedBeforeSave() {
    QFETCH(Kind, kind);
    QFETCH(QString, deleted);
    QFETCH(bool, typedHandler);
    QFETCH(QString, shown);
    const QString table = QString::fromLatin1(info(kind).table);
    auto f = openForm(kind);
    QVERIFY(click(f.get(), "ToolButton4"));
    fill(kind, f.get(), QStringLiteral("100"));
    if (kind == Kind::Fee) ref(f.get(), "rzbedtBYLB")->setReference(QStringLiteral("21"), QStringLiteral("过桥费"));
    if (typedHandler) type(f.get(), "rzbedtHandler", QStringLiteral("张三"));
    {
      TwoDesks::Desk b(m_db.params());
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      QVERIFY(db::exec(b.db(), deleted));
    }
    Dlg::clearShown();
    QVERIFY(click(f.get(), "ToolButton2"));
    QCOMPARE(lastShown(), shown);
    if (shown == Daily::savedMessage()) {
      QCOMPARE(count(table), 1);
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cHandler FROM %1").arg(table)).toString(), QStringLiteral("张三"));
      return;
    }
    QCOMPARE(count(table), 0);
    QCOMPARE(ledger().count, 0);
    QCOMPARE(f->editMode(), Daily::modeText(Daily::Mode::Add));
    QCOMPARE(box(f.get(), "rznedtMoney").remove(QLatin1Char(',')).toDouble(), 100.0);
  }

  // The dispatch form's vehicle user, picked from the staff list (stored by
  // name) and deleted by another desk before 保存: refused with the staff
  // box's words, no trip written, the vehicle still at home.
  void dispatchVehicleUserDeletedBeforeSave() {
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('8','钱七','QQ')")));
    TfrmCCDJ f(TestSession());
    f.show();
    QVERIFY(click(&f, "ToolButton4"));
    ref(&f, "rzbedtHandler")->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
    ref(&f, "rzbedtYCR")->setReference(QStringLiteral("8"), QStringLiteral("钱七"));  // as the picker sets it
    {
      TwoDesks::Desk b(m_db.params());
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
      QVERIFY(db::exec(b.db(), QStringLiteral("DELETE FROM tPerson WHERE cPCode='8'")));
    }
    Dlg::clearShown();
    QVERIFY(click(&f, "ToolButton2"));
    QCOMPARE(lastShown(), QStringLiteral("对不起，您输入的职员信息不存在!"));
    QCOMPARE(count(QStringLiteral("tCSCB")), 0);
    QCOMPARE(f.editMode(), Daily::modeText(Daily::Mode::Add));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {car1}).toString(),
             QStringLiteral("01"));
  }

  // A reference box typed but not left before 保存 (the toolbar takes no
  // focus): its text is looked up before the save, found sets the key, text
  // that names nothing is refused with the box's message and nothing is
  // saved; never a record of vehicle 0 or without its category or unit.
  void typedNotLeft_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("maintenance") << Kind::Maintenance;
    QTest::newRow("fee") << Kind::Fee;
    QTest::newRow("violation") << Kind::Violation;
    QTest::newRow("inspection") << Kind::Inspection;
    QTest::newRow("insurance") << Kind::Insurance;
  }
  void typedNotLeft() {
    QFETCH(Kind, kind);
    const QString noPlate = QStringLiteral("对不起，您输入的车牌号不存在!");
    const QString noUnit = QStringLiteral("对不起，您输入的单位信息不存在!");
    struct Case {
      Kind kind;
      const char* box;
      const char* typed;
      const char* column;  // the record's column holding the key
      const char* stored;  // the key saved ("car2": the second vehicle); empty: refused
      QString message;     // the refusal
    };
    const QList<Case> cases = {
        {Kind::Maintenance, "rzbedtCode", "京b002", "iCarID", "car2", {}},
        {Kind::Maintenance, "rzbedtCode", "沪X1", "iCarID", "", noPlate},
        {Kind::Maintenance, "rzbedtBYLB", "常规保养", "cLB", "01", {}},
        {Kind::Maintenance, "rzbedtBYLB", "大修", "cLB", "", QStringLiteral("对不起，您输入的保养类别不存在!")},
        {Kind::Maintenance, "rzbedtUnit", "保养厂", "cDWBH", "U02", {}},
        {Kind::Maintenance, "rzbedtUnit", "无此厂", "cDWBH", "", noUnit},
        {Kind::Fee, "rzbedtCode", "京B002", "iCarID", "car2", {}},
        {Kind::Fee, "rzbedtCode", "沪X1", "iCarID", "", noPlate},
        {Kind::Fee, "rzbedtBYLB", "过桥费", "cFB", "21", {}},
        {Kind::Fee, "rzbedtBYLB", "停车费", "cFB", "", QStringLiteral("对不起，您输入的规费类别不存在!")},
        {Kind::Fee, "rzbedtUnit", "交通局", "cDWBH", "U05", {}},
        {Kind::Fee, "rzbedtUnit", "保养厂", "cDWBH", "", noUnit},  // a unit of another category
        {Kind::Violation, "rzbedtCode", "京B002", "iCarID", "car2", {}},
        {Kind::Violation, "rzbedtCode", "沪X1", "iCarID", "", noPlate},
        {Kind::Violation, "rzbedtBYLB", "超速", "cLB", "01", {}},
        {Kind::Violation, "rzbedtBYLB", "闯红灯", "cLB", "", QStringLiteral("对不起，您输入的违章类别不存在!")},
        {Kind::Violation, "rzbedtHandler", "李四", "cDriver", "D01", {}},
        {Kind::Violation, "rzbedtHandler", "赵六", "cDriver", "", QStringLiteral("对不起，您输入的驾驶员信息不存在!")},
        {Kind::Inspection, "rzbedtCode", "京B002", "iCarID", "car2", {}},
        {Kind::Inspection, "rzbedtCode", "沪X1", "iCarID", "", noPlate},
        {Kind::Inspection, "rzbedtUnit", "车管所", "cDWBH", "U04", {}},
        {Kind::Inspection, "rzbedtUnit", "无此所", "cDWBH", "", noUnit},
        {Kind::Insurance, "rzbedtCode", "京B002", "iCarID", "car2", {}},
        {Kind::Insurance, "rzbedtCode", "沪X1", "iCarID", "", noPlate},
        {Kind::Insurance, "rzbedtBYLB", "交强险", "cLB", "01", {}},
        {Kind::Insurance, "rzbedtBYLB", "车损险", "cLB", "", QStringLiteral("对不起，您输入的保险类别不存在!")},
        {Kind::Insurance, "rzbedtUnit", "保险公司", "cDWBH", "U03", {}},
        {Kind::Insurance, "rzbedtUnit", "无此公司", "cDWBH", "", noUnit},
    };
    const QString table = QString::fromLatin1(info(kind).table);
    auto f = openForm(kind);
    for (const Case& c : cases) {
      if (c.kind != kind) continue;
      const QString typed = QString::fromUtf8(c.typed);
      const QString column = QString::fromLatin1(c.column);
      const QString stored = QString::fromLatin1(c.stored);
      const QByteArray what = QByteArray(c.box) + " = " + c.typed;
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM %1").arg(table)));
      QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tFYMX")));
      Dlg::clearShown();
      f->setSelectedCarId(QString::number(car1));
      QVERIFY(f->ShowDetail());
      QVERIFY2(click(f.get(), "ToolButton4"), what.constData());
      fill(kind, f.get(), QStringLiteral("66"));
      type(f.get(), c.box, typed);  // typed; the next thing is 保存
      QVERIFY2(ref(f.get(), c.box)->helpKeyword().isEmpty(), what.constData());
      QVERIFY2(click(f.get(), "ToolButton2"), what.constData());
      if (stored.isEmpty()) {
        QVERIFY2(lastShown() == c.message, qPrintable(lastShown() + QStringLiteral(" / ") + QString::fromUtf8(what)));
        QVERIFY2(Dlg::shownTexts().size() == 1, what.constData());  // the box's message once, nothing else
        QVERIFY2(count(table) == 0, what.constData());
        QVERIFY2(ledger().count == 0, what.constData());
        QVERIFY2(f->editMode() == QStringLiteral("增加"), what.constData());
        QVERIFY2(ref(f.get(), c.box)->text().isEmpty(), what.constData());
        QVERIFY(click(f.get(), "ToolButton1"));
        continue;
      }
      QVERIFY2(lastShown() == QStringLiteral("操作成功!"), qPrintable(lastShown() + QStringLiteral(" / ") + QString::fromUtf8(what)));
      const QString key = stored == QLatin1String("car2") ? QString::number(car2) : stored;
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT %1 FROM %2").arg(column, table)).toString().trimmed(), key);
      const LedgerRow l = ledger();
      QCOMPARE(l.count, 1);
      QCOMPARE(l.carId, column == QLatin1String("iCarID") ? car2 : car1);
      if (column == QLatin1String("cFB")) QCOMPARE(l.kind, key);
      if (column == QLatin1String("cDWBH")) QCOMPARE(l.unit.toString(), key);
    }
  }

  // The same safeguard in the quick fee form, whose 确定 comes before the box's
  // own look-up: a typed plate and category are looked up, unknown ones refused.
  void quickFeeTypedNotLeft_data() {
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    QTest::newRow("both found") << "京b002" << "gqf" << "操作成功!";
    QTest::newRow("plate unknown") << "沪X1" << "过桥费" << "对不起，您输入的车牌号不存在!";
    QTest::newRow("category unknown") << "京B002" << "养路费" << "对不起，您输入的规费类别不存在!";
  }
  void quickFeeTypedNotLeft() {
    QFETCH(QString, plate);
    QFETCH(QString, category);
    QFETCH(QString, message);
    TfrmGFGLQuick q(TestSession());
    q.show();
    type(&q, "rzbedtCode", plate);
    type(&q, "rzbedtBYLB", category);
    type(&q, "rznedtMoney", QStringLiteral("15"));
    choose(&q, "rzcmbYLPZ", QStringLiteral("一次付"));
    QVERIFY(click(&q, "RzBitBtn1"));
    QCOMPARE(lastShown(), message);
    if (message != QStringLiteral("操作成功!")) {
      QVERIFY(q.isVisible());
      QCOMPARE(count(QStringLiteral("tGFB")), 0);
      QCOMPARE(ledger().count, 0);
      return;
    }
    const LedgerRow l = ledger();
    QCOMPARE(l.carId, car2);
    QCOMPARE(l.kind, QStringLiteral("21"));
  }

  // The ledger is written only inside the caller's transaction.
  void ledgerOutsideTransaction() {
    Ledger::Row r;
    r.pid = 1;
    r.date = QDate(2024, 1, 1);
    r.kind = QStringLiteral("F3");
    r.carId = car1;
    QString error;
    QVERIFY(!Ledger::insert(Db(), r, &error));
    QCOMPARE(ledger().count, 0);
  }

  // The main window opens each form through its command, SelectedCarID
  // cleared; the form's buttons test the form's own codes.
  void commands_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("code");
    QTest::newRow("保养管理") << "保养管理" << "TfrmBYGL" << "0205";
    QTest::newRow("规费管理") << "规费管理" << "TfrmGFGL" << "0203";
    QTest::newRow("违章处理") << "违章处理" << "TfrmWZGL" << "0206";
    QTest::newRow("年检管理") << "年检管理" << "TfrmNJGL" << "0207";
    QTest::newRow("保险管理") << "保险管理" << "TfrmBXGL" << "0208";
  }
  void commands() {
    QFETCH(QString, caption);
    QFETCH(QString, formClass);
    QFETCH(QString, code);
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("调度员")}));
    QVERIFY(Fixture::grant(QStringLiteral("u1"), code, Fixture::kToUser));
    QVERIFY(Fixture::grant(QStringLiteral("u1"), code + QStringLiteral("01"), Fixture::kToUser));
    TestSession().CurUserCode = QStringLiteral("u1");
    QString opened, selectedAtOpen = QStringLiteral("unset"), modeAfterAdd;
    QStringList refusals;
    Modal::setHook([&](QDialog* d) -> int {
      opened = d->objectName();
      selectedAtOpen = d->property("SelectedCarID").toString();
      d->show();
      auto* f = qobject_cast<TDailyRecordForm*>(d);
      if (!f) return QDialog::Rejected;
      Dlg::clearShown();
      click(f, "ToolButton4");  // granted: adding starts
      modeAfterAdd = f->editMode();
      click(f, "ToolButton1");
      click(f, "ToolButton5");  // not granted
      click(f, "ToolButton6");
      refusals = Dlg::shownTexts();
      return QDialog::Rejected;
    });
    {
      TfrmMain w(TestSession());
      w.FormShow();
      QVERIFY(w.RunCommand(caption));
    }
    Modal::setHook({});
    QCOMPARE(opened, formClass);
    QCOMPARE(selectedAtOpen, QString());
    QCOMPARE(modeAfterAdd, QStringLiteral("增加"));
    const QString refusal = QStringLiteral("对不起，您无该项操作权限，请与管理员联系!");
    QCOMPARE(refusals, (QStringList{refusal, refusal}));
  }

  // A command whose code the user does not hold opens nothing.
  void commandRefused() {
    QVERIFY(Fixture::addUser({QStringLiteral("u1"), QStringLiteral("调度员")}));
    TestSession().CurUserCode = QStringLiteral("u1");
    bool opened = false;
    Modal::setHook([&](QDialog*) {
      opened = true;
      return int(QDialog::Rejected);
    });
    TfrmMain w(TestSession());
    w.FormShow();
    w.RunCommand(QStringLiteral("保养管理"));
    Modal::setHook({});
    QVERIFY(!opened);
  }

  // The status guard's refusals (dispatch and repair forms use the hook).
  void statusRefusal_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("at home") << "01" << "";
    QTest::newRow("out") << "02" << "对不起，车牌号：京A001 当前处于出车状态,不存进行登记操作!";
    QTest::newRow("in repair") << "03" << "对不起，车牌号：京A001 当前处于维修状态,不存进行登记操作!";
    QTest::newRow("stopped") << "04" << "";
  }
  void statusRefusal() {
    QFETCH(QString, status);
    QFETCH(QString, message);
    QCOMPARE(Daily::statusRefusal(status, QStringLiteral(" 京A001 ")), message);
  }

  // Amount texts.
  // The violation grid's titles, the amount as 罚款.
  void violationGridTitles() {
    auto f = openForm(Kind::Violation);
    QStringList titles;
    for (const ListModel::Column& c : f->gridModel()->columns()) titles << c.title;
    QCOMPARE(titles, (QStringList{"车牌号", "违章日期", "违章类别", "驾驶员", "扣分", "罚款", "违章地点", "备注"}));
  }

  void parseCents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("cents");
    QTest::newRow("whole") << "12" << true << 1200LL;
    QTest::newRow("one decimal") << "345.4" << true << 34540LL;
    QTest::newRow("round up") << "0.005" << true << 1LL;
    QTest::newRow("round down") << "0.004" << true << 0LL;
    QTest::newRow("negative") << "-1.5" << true << -150LL;
    QTest::newRow("leading point") << ".5" << true << 50LL;
    QTest::newRow("separator") << "1,000" << false << 0LL;
    QTest::newRow("letters") << "1e3" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("point only") << "." << false << 0LL;
  }
  void parseCents() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, cents);
    bool parsed = false;
    QCOMPARE(Daily::parseCents(text, &parsed), cents);
    QCOMPARE(parsed, ok);
  }
};

QTEST_MAIN(TestDailyForms)
#include "tst_dailyforms_db.moc"
