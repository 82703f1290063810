// The statistics reports: cost statistics, the monthly report, income,
// top-ups and department statistics. The figures of the routines are
// checked against sums the test works out itself from the fixture rows it
// wrote (per vehicle, kind, month, year so far, across a year's turn); the
// forms through their real windows (filters, grid, footers, print, export).
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QPainter>
#include <cmath>
#include <functional>
#include <tuple>

#include "core/gridfilter.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "platform/clock.h"
#include "platform/edition.h"
#include "statementcounter.h"
#include "reports/dateedits.h"
#include "reports/engine/report.h"
#include "reports/engine/reportrender.h"
#include "reports/export/exportdialog.h"
#include "reports/frmprint.h"
#include "reports/reportforms.h"
#include "testdb.h"
#include "testfiles.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/referencefield.h"

using QueryReports::Def;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

struct Car {
  QString plate;
  QString dept;  // department name ("" none)
  QString type;
  qint64 id = -1;
};

struct Cost {
  int car;  // index into cars; -1: a vehicle that no longer exists
  QDateTime when;
  QString kind;
  qint64 cents;
};

const QHash<QString, QString> kKindNames = {{"F1", "油费"},   {"F2", "维修费"},   {"F3", "保养费"},
                                            {"F4", "违章罚款"}, {"F5", "年检费"}, {"F6", "保险费"},
                                            {"F8", "养路费"}, {"F9", "路桥费"}, {"G1", "停车费"}};

qint64 toCents(const QVariant& v) { return std::llround(v.toDouble() * 100.0); }

// The sheet's rows from row 4 on (data and total).
int sheetRows(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
           file, QStringLiteral("xl/worksheets/sheet1.xml")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
  int n = 0;
  static const QRegularExpression row(QStringLiteral("<row r=\"(\\d+)\""));
  auto it = row.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext())
    if (it.next().captured(1).toInt() >= 4) ++n;
  return n;
}

}  // namespace

class TestStatReports : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void cleanupTestCase() {
    Modal::setHook({});
    ExportDialog::setChooser({});
    Edition::set(Edition::Kind::Hub);
  }

  void init() {
    Edition::set(Edition::Kind::Hub);
    QVERIFY(db_.setUp());
    Clock::set(at(2024, 3, 20, 9));
    Dlg::clearShown();
    QVERIFY(Fixture::addUser({QStringLiteral("boss"), QStringLiteral("老板"), std::nullopt, QString(), 1, 1}));
    QVERIFY(Fixture::addUser({QStringLiteral("clerk"), QStringLiteral("职员"), std::nullopt, QString(), 1, 0}));
    TestSession().CurUserCode = QStringLiteral("boss");
    TestSession().UseUnitName = QStringLiteral("测试公司");
    QVERIFY(seed());
    const QDir from(QString::fromLocal8Bit(qgetenv("CARROW_BIN_DIR")) + QStringLiteral("/rpt"));
    QDir(db_.programDir()).mkpath(QStringLiteral("rpt"));
    for (const QString& file : from.entryList({QStringLiteral("*.rmf")}))
      QFile::copy(from.filePath(file), db_.programDir() + QStringLiteral("/rpt/") + file);
    printed_ = 0;
    lastPrint_.reset();
    Modal::setHook([this](QDialog* d) {
      if (auto* p = qobject_cast<TFrmPrint*>(d)) {
        ++printed_;
        printedPages_ = p->pageCount();
        lastPrint_ = std::make_unique<rpt::Report>(p->report());
      }
      return int(QDialog::Accepted);
    });
    ExportDialog::setChooser([this](QWidget*) { return dir_.filePath(QStringLiteral("out.xlsx")); });
  }
  void cleanup() { db_.tearDown(); }

  // sp_FYTJwithoutTotal / sp_FYTJ: per vehicle and kind over a period.
  void costStatistics_data() {
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("dept");
    QTest::newRow("everything") << QString() << QDate() << QDate() << QString();
    QTest::newRow("January, first and last day whole") << QString() << QDate(2024, 1, 1) << QDate(2024, 1, 31)
                                                        << QString();
    QTest::newRow("across the year's turn") << QString() << QDate(2023, 12, 31) << QDate(2024, 1, 1) << QString();
    QTest::newRow("one day") << QString() << QDate(2024, 3, 31) << QDate(2024, 3, 31) << QString();
    QTest::newRow("open start") << QString() << QDate() << QDate(2024, 2, 1) << QString();
    QTest::newRow("open end") << QString() << QDate(2024, 3, 1) << QDate() << QString();
    QTest::newRow("plate part, any case") << QStringLiteral("a") << QDate() << QDate() << QString();
    QTest::newRow("department part") << QString() << QDate() << QDate() << QStringLiteral("运输");
    QTest::newRow("plate and department") << QStringLiteral("京B") << QDate() << QDate() << QStringLiteral("行政");
    QTest::newRow("nothing matches") << QStringLiteral("%") << QDate() << QDate() << QString();
    QTest::newRow("end before start") << QString() << QDate(2024, 2, 1) << QDate(2024, 1, 1) << QString();
  }
  void costStatistics() {
    QFETCH(QString, plate);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, dept);
    const QVariantList args{plate, from.isValid() ? from.toString(Qt::ISODate) : QString(),
                            to.isValid() ? to.toString(Qt::ISODate) : QString(), dept};
    db::ProcResult screen, print;
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("sp_FYTJwithoutTotal"), args, &screen, &error), qPrintable(error));
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("sp_fytj"), args, &print, &error), qPrintable(error));

    // Expected, from the fixture rows.
    const bool restricted = !plate.isEmpty() || !dept.isEmpty();
    QMap<QString, QMap<QString, qint64>> want;  // plate -> kind name -> cents
    QSet<QString> kinds;
    for (const Cost& c : costs_) {
      if (from.isValid() && c.when.date() < from) continue;
      if (to.isValid() && c.when.date() > to) continue;
      if (c.car < 0) {
        if (restricted) continue;
      } else {
        const Car& car = cars_[c.car];
        if (!plate.isEmpty() && !car.plate.contains(plate, Qt::CaseInsensitive)) continue;
        if (!dept.isEmpty() && !car.dept.contains(dept)) continue;
      }
      want[c.car < 0 ? QString() : cars_[c.car].plate][kKindNames.value(c.kind)] += c.cents;
      kinds.insert(c.kind);
    }
    QStringList columns{"车牌号", "部门", "车辆类别", "油费", "维修费", "保养费", "违章罚款", "年检费", "保险费", "养路费", "路桥费"};
    if (kinds.contains(QStringLiteral("G1"))) columns << QStringLiteral("停车费");
    columns << QStringLiteral("合计");
    QCOMPARE(screen.columns, columns);
    QCOMPARE(print.columns, columns);
    QCOMPARE(screen.rows.size(), want.size());
    QCOMPARE(print.rows.size(), want.size() + 1);
    QMap<QString, qint64> totals;
    qint64 all = 0;
    for (int r = 0; r < screen.rows.size(); ++r) {
      const QVariantList& row = screen.rows[r];
      QCOMPARE(print.rows[r], row);
      const QString p = row[0].toString();
      QVERIFY2(want.contains(p), qPrintable(p));
      qint64 sum = 0;
      for (int i = 3; i < columns.size() - 1; ++i) {
        QCOMPARE(toCents(row[i]), want[p].value(columns[i]));
        sum += toCents(row[i]);
        totals[columns[i]] += toCents(row[i]);
      }
      QCOMPARE(toCents(row.last()), sum);
      all += sum;
      if (!p.isEmpty()) {
        for (const Car& c : cars_)
          if (c.plate == p) {
            QCOMPARE(row[1].toString(), c.dept);
            QCOMPARE(row[2].toString(), c.type);
          }
      }
    }
    // Plate order, a vanished vehicle last.
    QStringList plates;
    for (const QVariantList& row : screen.rows) plates << row[0].toString();
    QStringList sorted = plates;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
      return !a.isEmpty() && (b.isEmpty() || a.compare(b, Qt::CaseInsensitive) < 0);
    });
    QCOMPARE(plates, sorted);
    const QVariantList& total = print.rows.last();
    QCOMPARE(total[0].toString(), QStringLiteral("总计:%1条").arg(want.size()));
    for (int i = 3; i < columns.size() - 1; ++i) QCOMPARE(toCents(total[i]), totals.value(columns[i]));
    QCOMPARE(toCents(total.last()), all);
  }

  // Kind codes are compared without regard to case: a ledger row of 'f1' is
  // fuel with those of 'F1' (one 油费 column), 'g1' the dictionary's G1.
  void costStatisticsKindsIgnoreCase() {
    const qint64 id = cars_[0].id;
    const QList<QPair<QString, double>> rows = {
        {"f1", 1.00}, {"F1", 2.00}, {"f1 ", 0.29}, {"g1", 0.50}, {"G1", 0.25}, {"f2", 4.35}};
    for (const auto& r : rows)
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)"),
                           {id, dates::param(at(2030, 6, 1)), r.first, r.second}));
    db::ProcResult r;
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("sp_FYTJ"), {QString(), "2030-01-01", "2030-12-31", QString()}, &r,
                                  &error),
             qPrintable(error));
    QCOMPARE(r.columns, QStringList({"车牌号", "部门", "车辆类别", "油费", "维修费", "保养费", "违章罚款", "年检费", "保险费",
                                     "养路费", "路桥费", "停车费", "合计"}));
    QCOMPARE(r.rows.size(), 2);  // the vehicle and the total
    const QVariantList& row = r.rows.first();
    QCOMPARE(row[0].toString(), cars_[0].plate);
    QCOMPARE(toCents(row[3]), qint64(329));   // 油费
    QCOMPARE(toCents(row[4]), qint64(435));   // 维修费
    QCOMPARE(toCents(row[11]), qint64(75));   // 停车费
    QCOMPARE(toCents(row[12]), qint64(839));  // 合计
  }

  // The statistics agree with the ledger and with the cost detail report of
  // the same period, kind by kind.
  void costStatisticsAgreeWithDetail_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("plate");
    QTest::newRow("January") << QDate(2024, 1, 1) << QDate(2024, 1, 31) << QString();
    QTest::newRow("year's turn") << QDate(2023, 12, 1) << QDate(2024, 1, 1) << QString();
    QTest::newRow("one vehicle, March") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringLiteral("京A1");
  }
  void costStatisticsAgreeWithDetail() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, plate);
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYMXQuery"), nullptr, TestSession()));
    auto* detail = qobject_cast<TQueryForm*>(d.get());
    detail->show();
    detail->buttonEdit(QStringLiteral("rzbedtCode"))->setText(plate);
    detail->dateEdit(QStringLiteral("rzdtpStart"))->setValue(from);
    detail->dateEdit(QStringLiteral("rzdtpEnd"))->setValue(to);
    detail->ToolButton4Click();
    QMap<QString, qint64> byKind;
    qint64 all = 0;
    auto* m = detail->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      const qint64 c = toCents(m->value(r, m->columnOf(QStringLiteral("dMoney"))));
      byKind[m->value(r, m->columnOf(QStringLiteral("cFBName"))).toString()] += c;
      all += c;
    }
    QVERIFY(all > 0);
    // The ledger itself.
    QString ledgerSql = QStringLiteral("SELECT SUM(a.dMoney) FROM tFYMX a LEFT JOIN tCar c ON a.iCarID=c.AutoID "
                                       "WHERE a.dtDate>=? AND a.dtDate<?");
    QVariantList binds{dates::param(from), dates::param(to.addDays(1))};
    if (!plate.isEmpty()) {
      ledgerSql += QStringLiteral(" AND c.cCode=?");
      binds << plate;
    }
    QCOMPARE(toCents(db::scalar(Db(), ledgerSql, binds)), all);

    db::ProcResult stats;
    QVERIFY(db::procedures::call(Db(), QStringLiteral("sp_FYTJ"),
                                 {plate, from.toString(Qt::ISODate), to.toString(Qt::ISODate), QString()}, &stats));
    const QVariantList& total = stats.rows.last();
    for (int i = 3; i < stats.columns.size() - 1; ++i)
      QCOMPARE(toCents(total[i]), byKind.value(stats.columns[i]));
    QCOMPARE(toCents(total.last()), all);
  }

  // prCarMonth: the month and the year so far, per vehicle.
  void monthly_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("car");  // -1 all
    QTest::addColumn<QString>("dept");
    QTest::addColumn<bool>("lowerCase");  // more costs whose kind codes are written in lower case
    QTest::newRow("January: midnight of the 1st, last day late") << 2024 << 1 << -1 << QString() << false;
    QTest::newRow("February") << 2024 << 2 << -1 << QString() << false;
    QTest::newRow("March, one vehicle") << 2024 << 3 << 0 << QString() << false;
    QTest::newRow("December, year's turn") << 2023 << 12 << -1 << QString() << false;
    QTest::newRow("December 2024") << 2024 << 12 << -1 << QString() << false;
    QTest::newRow("department") << 2024 << 3 << -1 << QStringLiteral("行政") << false;
    QTest::newRow("vehicle without costs") << 2024 << 3 << 3 << QString() << false;
    QTest::newRow("kind codes in lower case") << 2024 << 2 << -1 << QString() << true;
    QTest::newRow("kind codes in lower case, one vehicle") << 2024 << 1 << 1 << QString() << true;
  }
  void monthly() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, car);
    QFETCH(QString, dept);
    QFETCH(bool, lowerCase);
    if (lowerCase) {
      // The same kinds typed in lower case count with them; a code that is
      // none of the report's kinds in any case counts nowhere.
      const QList<Cost> more = {{0, at(2024, 2, 10, 8), "f1", 1111},  {0, at(2024, 1, 20), "f6", 2222},
                                {1, at(2024, 1, 31, 23), "f2", 333},  {1, at(2024, 2, 1), "f8", 4444},
                                {2, at(2024, 2, 29, 12), "f5", 555},  {1, at(2024, 1, 5), "f3", 666},
                                {2, at(2024, 2, 2), "g1", 777},       {0, at(2024, 1, 1), "f2", 888}};
      for (const Cost& c : more) {
        QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
                             {cars_[c.car].id, dates::param(c.when), c.kind, c.cents / 100.0}));
        costs_ << c;
      }
    }
    const QDate first(year, month, 1);
    const QDate next = first.addMonths(1);
    const QVariantList args{0, first.toString(Qt::ISODate), next.toString(Qt::ISODate),
                            QDate(year, 1, 1).toString(Qt::ISODate),
                            car < 0 ? QStringLiteral("0") : QString::number(cars_[car].id), dept};
    db::ProcResult screen, print;
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCarMonth"), args, &screen));
    QVariantList printArgs = args;
    printArgs[0] = 1;
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCarMonth"), printArgs, &print));
    QCOMPARE(screen.columns, QStringList({"Car", "BM", "BX", "NJ", "JY", "JYLJ", "WX", "WXLJ", "YL", "YLLJ", "AutoID"}));
    QCOMPARE(print.columns, QStringList({"车牌号", "部门", "保险费", "年检费", "燃油费本月", "燃油费累计", "修理费本月",
                                         "修理费累计", "养路费本月", "养路费累计", "AutoID"}));
    // Expected per vehicle: the month [first, next), the year [1 Jan, next).
    QList<int> chosen;
    for (int i = 0; i < cars_.size(); ++i)
      if ((car < 0 || car == i) && (dept.isEmpty() || cars_[i].dept.contains(dept))) chosen << i;
    std::sort(chosen.begin(), chosen.end(),
              [this](int a, int b) { return cars_[a].plate.compare(cars_[b].plate, Qt::CaseInsensitive) < 0; });
    QCOMPARE(screen.rows.size(), chosen.size());
    QCOMPARE(print.rows.size(), chosen.size() + 1);
    QVector<qint64> totals(8, 0);
    for (int r = 0; r < chosen.size(); ++r) {
      const Car& c = cars_[chosen[r]];
      const auto sum = [&](const char* kind, bool monthOnly) {
        qint64 s = 0;
        for (const Cost& x : costs_)
          if (x.car == chosen[r] && x.kind.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0 && x.when.date() < next &&
              x.when.date() >= (monthOnly ? first : QDate(year, 1, 1)))
            s += x.cents;
        return s;
      };
      const QVector<qint64> want{sum("F6", false), sum("F5", false), sum("F1", true), sum("F1", false),
                                 sum("F2", true),  sum("F2", false), sum("F8", true), sum("F8", false)};
      const QVariantList& row = screen.rows[r];
      QCOMPARE(row[0].toString(), c.plate);
      QCOMPARE(row[1].toString(), c.dept);
      for (int i = 0; i < 8; ++i) {
        QCOMPARE(toCents(row[2 + i]), want[i]);
        totals[i] += want[i];
      }
      QCOMPARE(row[10].toLongLong(), c.id);
      QCOMPARE(print.rows[r], row);
    }
    const QVariantList& total = print.rows.last();
    QCOMPARE(total[0].toString(), QStringLiteral("总计:%1条").arg(chosen.size()));
    for (int i = 0; i < 8; ++i) QCOMPARE(toCents(total[2 + i]), totals[i]);
    QCOMPARE(total[10].toInt(), -1);
  }

  // Amounts at the bound, exact to the cent in every routine on both
  // engines: a vehicle's 217 refuellings, the first 9,999,999,999,999.99
  // (adding the stored doubles in their order loses two cents), a repair
  // refunded at the bound's negative, a second vehicle at the bound; the
  // total rows beyond 15 digits come as exact text.
  void amountsAtTheBound() {
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tFYMX")));
    constexpr qint64 kBound = 999999999999999;  // 9,999,999,999,999.99 in cents
    QList<Cost> costs;
    costs << Cost{0, at(2024, 3, 1), "F1", kBound};
    for (int i = 0; i < 216; ++i) costs << Cost{0, at(2024, 3, 1).addSecs(60 * (i + 1)), "F1", 29 + (i * 2 * 7919) % 99999};
    costs << Cost{0, at(2024, 3, 2), "F2", -kBound} << Cost{0, at(2024, 3, 3), "F2", 101530};
    costs << Cost{1, at(2024, 3, 4), "F1", kBound} << Cost{1, at(2024, 3, 5), "F1", 29};
    {
      db::Transaction tr(Db());
      for (const Cost& c : costs)
        QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
                             {cars_[c.car].id, dates::param(c.when), c.kind, db::money::param(c.cents)}));
      QVERIFY(tr.commit());
    }
    const auto sum = [&](int car, const QString& kind) {
      qint64 s = 0;
      for (const Cost& c : costs)
        if ((car < 0 || c.car == car) && (kind.isEmpty() || c.kind == kind)) s += c.cents;
      return s;
    };
    // The naive sum really drifts here (what the routines must not do).
    double drift = 0;
    for (const Cost& c : costs)
      if (c.car == 0 && c.kind == QLatin1String("F1")) drift += c.cents / 100.0;
    QVERIFY(std::llround(drift * 100) != sum(0, "F1"));
    const auto exact = [](const QVariant& v) { return db::money::centsOf(v); };
    const auto rowOf = [](const db::ProcResult& r, const QString& plate) {
      for (const QVariantList& row : r.rows)
        if (row.value(0).toString() == plate) return row;
      return QVariantList();
    };
    const QString car0 = cars_[0].plate, car1 = cars_[1].plate;

    db::ProcResult month;
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prCarMonth"),
                                  {1, "2024-03-01", "2024-04-01", "2024-01-01", "0", QString()}, &month, &error),
             qPrintable(error));
    for (int car : {0, 1}) {
      const QVariantList row = rowOf(month, cars_[car].plate);
      QCOMPARE(exact(row.value(4)), sum(car, "F1"));  // 燃油费本月
      QCOMPARE(exact(row.value(5)), sum(car, "F1"));  // 燃油费累计
      QCOMPARE(exact(row.value(7)), sum(car, "F2"));  // 修理费累计
    }
    QCOMPARE(exact(month.rows.last().value(5)), sum(-1, "F1"));
    QCOMPARE(month.rows.last().value(5).toString(), db::money::text(sum(-1, "F1")));
    QCOMPARE(exact(month.rows.last().value(7)), sum(-1, "F2"));

    db::ProcResult cost;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("sp_FYTJ"), {QString(), "2024-01-01", "2024-12-31", QString()},
                                  &cost, &error),
             qPrintable(error));
    const int fuel = int(cost.columns.indexOf(QStringLiteral("油费")));
    const int all = int(cost.columns.indexOf(QStringLiteral("合计")));
    QVERIFY(fuel > 0 && all > fuel);
    QCOMPARE(exact(rowOf(cost, car0).value(fuel)), sum(0, "F1"));
    QCOMPARE(exact(rowOf(cost, car0).value(all)), sum(0, QString()));
    QCOMPARE(exact(rowOf(cost, car1).value(all)), sum(1, QString()));
    QCOMPARE(exact(cost.rows.last().value(fuel)), sum(-1, "F1"));
    QCOMPARE(exact(cost.rows.last().value(all)), sum(-1, QString()));

    db::ProcResult dept;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prdepttj"), {1, QString(), "2024-01-01", "2024-12-31", QString()},
                                  &dept, &error),
             qPrintable(error));
    qint64 byDept = 0;
    for (const QVariantList& row : dept.rows.mid(0, dept.rows.size() - 1)) {
      qint64 want = 0;
      for (int car : {0, 1})
        if (cars_[car].dept == row.value(0).toString()) want += sum(car, QString());
      QCOMPARE(exact(row.value(3)), want);
      byDept += want;
    }
    QCOMPARE(byDept, sum(-1, QString()));
    QCOMPARE(exact(dept.rows.last().value(3)), sum(-1, QString()));
  }

  // prdepttj: fuel quantity from the refuellings, kilometres from the trips,
  // money from the ledger; each source on its own, and the three together.
  void departments_data() {
    QTest::addColumn<QString>("source");  // which source the fixture keeps
    QTest::addColumn<QString>("code");    // department code, "" all
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    for (const char* src : {"fuel", "trips", "ledger", "all"}) {
      QTest::addRow("%s, all departments, everything", src) << QString::fromLatin1(src) << QString() << QDate() << QDate();
      QTest::addRow("%s, D1, January", src) << QString::fromLatin1(src) << QStringLiteral("D1") << QDate(2024, 1, 1)
                                            << QDate(2024, 1, 31);
    }
    QTest::newRow("all, year's turn") << "all" << QString() << QDate(2023, 12, 31) << QDate(2024, 1, 1);
  }
  void departments() {
    QFETCH(QString, source);
    QFETCH(QString, code);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Vehicles without a department in each way it happens, beside 京C4 (no
    // code) and the records of a vehicle that no longer exists: an empty
    // code, and the code of a vehicle type (a code of another category of
    // the dictionary, no department's). All of them are one row.
    for (const auto& [plate, depCode] : {std::pair{"京D5", ""}, std::pair{"京E6", "T2"}}) {
      const qint64 id = Fixture::addCar(QString::fromUtf8(plate));
      QVERIFY(id > 0);
      QVERIFY(Fixture::sql("UPDATE tCar SET cDepCode=? WHERE AutoID=?", {QString::fromLatin1(depCode), id}));
      cars_.append({QString::fromUtf8(plate), QString(), QString(), id});
      const int car = int(cars_.size()) - 1;
      const Cost fuel{car, at(2024, 1, 20, 9), QString(), 1500 + car};
      const Cost cost{car, at(2024, 1, 20, 10), QStringLiteral("F2"), 33300 + car};
      const Cost trip{car, at(2024, 1, 20, 11), QString(), 1250};
      QVERIFY(Fixture::sql("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney) VALUES (?,?,?,1)",
                           {id, dates::param(fuel.when), fuel.cents / 100.0}));
      QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
                           {id, dates::param(cost.when), cost.kind, cost.cents / 100.0}));
      QVERIFY(Fixture::sql("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC,dSCLC) VALUES (?,?,10,22.5)",
                           {id, dates::param(trip.when)}));
      fuel_.append(fuel);
      costs_.append(cost);
      trips_.append(trip);
    }
    if (source != QLatin1String("fuel") && source != QLatin1String("all")) QVERIFY(Fixture::sql("DELETE FROM tJYB"));
    if (source != QLatin1String("trips") && source != QLatin1String("all")) QVERIFY(Fixture::sql("DELETE FROM tCSCB"));
    if (source != QLatin1String("ledger") && source != QLatin1String("all")) QVERIFY(Fixture::sql("DELETE FROM tFYMX"));
    const bool fuel = source == QLatin1String("fuel") || source == QLatin1String("all");
    const bool trips = source == QLatin1String("trips") || source == QLatin1String("all");
    const bool ledger = source == QLatin1String("ledger") || source == QLatin1String("all");
    const auto inPeriod = [&](const QDate& d) { return (!from.isValid() || d >= from) && (!to.isValid() || d <= to); };
    const QHash<QString, QString> codeOf = {{"运输部", "D1"}, {"行政部", "D2"}, {"", ""}};
    struct Sums {
      qint64 sl = 0, gls = 0, je = 0;
    };
    QMap<QString, Sums> want;
    const auto deptOf = [&](int car) { return car < 0 ? QString() : cars_[car].dept; };
    const auto counts = [&](int car) { return code.isEmpty() || (car >= 0 && codeOf.value(cars_[car].dept) == code); };
    if (fuel)
      for (const auto& f : fuel_)
        if (inPeriod(f.when.date()) && counts(f.car)) want[deptOf(f.car)].sl += f.cents;
    if (trips)
      for (const auto& t : trips_)
        if (inPeriod(t.when.date()) && counts(t.car)) want[deptOf(t.car)].gls += t.cents;
    if (ledger)
      for (const Cost& c : costs_)
        if (inPeriod(c.when.date()) && counts(c.car)) want[deptOf(c.car)].je += c.cents;
    db::ProcResult r;
    const QVariantList args{1, code, from.isValid() ? from.toString(Qt::ISODate) : QString(),
                            to.isValid() ? to.toString(Qt::ISODate) : QString(), QString()};
    QString error;
    QVERIFY2(db::procedures::call(Db(), QStringLiteral("prdepttj"), args, &r, &error), qPrintable(error));
    QCOMPARE(r.columns, QStringList({"Na", "SL", "GLS", "JE"}));
    QCOMPARE(r.rows.size(), want.size() + 1);
    Sums all;
    int i = 0;
    for (auto it = want.constBegin(); it != want.constEnd(); ++it, ++i) {
      const QVariantList& row = r.rows[i];
      QCOMPARE(row[0].toString(), it.key());
      QCOMPARE(toCents(row[1]), it->sl);
      QCOMPARE(toCents(row[2]), it->gls);
      QCOMPARE(toCents(row[3]), it->je);
      all.sl += it->sl;
      all.gls += it->gls;
      all.je += it->je;
    }
    QCOMPARE(r.rows.last()[0].toString(), QStringLiteral("总计:%1条").arg(want.size()));
    QCOMPARE(toCents(r.rows.last()[1]), all.sl);
    QCOMPARE(toCents(r.rows.last()[2]), all.gls);
    QCOMPARE(toCents(r.rows.last()[3]), all.je);
  }

  // The statistics read the ledger, the refuellings and the trips through
  // their covering indexes alone, in the order of their grouping: no table
  // page (no bare scan, no search through an index that is not covering) and
  // no temporary B-tree beside a read of those tables (the department
  // statistics sort their few rows per vehicle and department only); with
  // and without the planner's statistics. The statements are the ones the
  // routines run, with their values.
  void statisticsPlans_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("analysed");
    const QList<std::tuple<const char*, QString, QVariantList>> calls = {
        {"cost statistics, a year", "sp_FYTJ", {QString(), "2024-01-01", "2024-12-31", QString()}},
        {"cost statistics, no period", "sp_FYTJwithoutTotal", {QString(), QString(), QString(), QString()}},
        {"cost statistics, plate and department", "sp_FYTJ", {"京", "2024-02-01", "2024-03-31", "运输"}},
        {"department statistics, a year", "prdepttj", {1, QString(), "2024-01-01", "2024-12-31", QString()}},
        {"department statistics, one department, filtered",
         "prdepttj",
         {0, "D1", "2024-01-01", "2024-01-31", "(JE > ?)", 1.0}},
        {"monthly report", "prCarMonth", {1, "2024-03-01", "2024-04-01", "2024-01-01", "0", QString()}},
        {"monthly report, one department, filtered",
         "prCarMonth",
         {0, "2024-06-01", "2024-07-01", "2024-01-01", "0", "运输", "(JY > ?)", 1.0}},
    };
    for (const auto& [name, routine, args] : calls)
      for (bool analysed : {false, true})
        QTest::addRow("%s, %s", name, analysed ? "analysed" : "no statistics") << routine << args << analysed;
  }
  void statisticsPlans() {
    if (TestDb::usePg()) QSKIP("the plan is read from SQLite's EXPLAIN QUERY PLAN");
    QFETCH(QString, routine);
    QFETCH(QVariantList, args);
    QFETCH(bool, analysed);
    {
      db::Transaction tr(Db());
      for (int i = 0; i < 3000; ++i) {
        const qint64 car = cars_[i % cars_.size()].id;
        const QString when = dates::param(at(2024, 1, 1).addDays(i % 300)).toString();
        QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
                             {car, when, QStringLiteral("F%1").arg(1 + i % 6), 1 + i % 50}));
        if (i % 3 == 0) {
          QVERIFY(Fixture::sql("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney) VALUES (?,?,30,200)", {car, when}));
          QVERIFY(Fixture::sql("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC,dSCLC) VALUES (?,?,?,?)", {car, when, i, i + 20}));
        }
      }
      QVERIFY(tr.commit());
    }
    if (analysed) QVERIFY(Fixture::sql("ANALYZE"));
    QStringList statements;
    {
      StatementCounter trace(Db());
      QVERIFY(trace.active());
      db::ProcResult r;
      QString error;
      QVERIFY2(db::procedures::call(Db(), routine, args, &r, &error), qPrintable(error));
      QVERIFY(!r.rows.isEmpty());
      statements = trace.texts();
    }
    static const QRegularExpression large(QStringLiteral("\\b(tFYMX|tJYB|tCSCB)\\b"));
    static const QRegularExpression bareScan(QStringLiteral("^SCAN (\\S+)$"));
    int read = 0;
    for (const QString& sql : statements) {
      struct Step {
        int parent;
        QString detail;
      };
      QMap<int, Step> steps;
      QSqlQuery q(Db());
      QVERIFY2(db::run(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql), qPrintable(sql));
      while (q.next()) steps.insert(q.value(0).toInt(), {q.value(1).toInt(), q.value(3).toString()});
      QStringList lines;
      for (const Step& s : steps) lines << s.detail;
      const QString shown = sql + QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  "));
      const auto readsLarge = [](const QString& detail) {
        return detail.contains(QRegularExpression(QStringLiteral("INDEX ix_(tFYMX|tJYB|tCSCB)_")));
      };
      // Every large table of the statement is read through a covering index.
      auto tables = large.globalMatch(sql);
      while (tables.hasNext()) {
        const QString table = tables.next().captured(1);
        bool covered = false;
        for (const Step& s : steps)
          covered = covered || s.detail.contains(QStringLiteral("COVERING INDEX ix_") + table + QLatin1Char('_'));
        QVERIFY2(covered, qPrintable(shown));
        ++read;
      }
      for (auto it = steps.constBegin(); it != steps.constEnd(); ++it) {
        const QString& detail = it->detail;
        // No index of a large table that sends each entry to its table page.
        if (readsLarge(detail)) QVERIFY2(detail.contains(QLatin1String("COVERING INDEX")), qPrintable(shown));
        // A bare scan is of a subquery's rows only, never of a table.
        const auto m = bareScan.match(detail);
        if (m.hasMatch()) {
          bool subquery = false;
          for (const Step& s : steps)
            subquery = subquery || s.detail == QStringLiteral("CO-ROUTINE ") + m.captured(1) ||
                       s.detail == QStringLiteral("MATERIALIZE ") + m.captured(1);
          QVERIFY2(subquery, qPrintable(shown));
        }
        // A temporary B-tree sorts nothing read from a large table at its level.
        if (detail.contains(QLatin1String("TEMP B-TREE")))
          for (const Step& s : steps)
            QVERIFY2(s.parent != it->parent || !readsLarge(s.detail), qPrintable(shown));
      }
    }
    QVERIFY2(read >= (routine == QLatin1String("prdepttj") ? 3 : 1), qPrintable(statements.join(QLatin1Char('\n'))));
  }

  // The grid's filter reaches the routines as a condition with bound values;
  // anything but the result's columns and the grid's operators is refused.
  void routineConditions() {
    db::ProcResult r;
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prdepttj"), {1, QString(), QString(), QString(), QStringLiteral("(JE > ?)"), 100.0}, &r));
    QCOMPARE(r.rows.size(), 3);  // two departments (the costs without one stay under 100) and the total
    for (int i = 0; i + 1 < r.rows.size(); ++i) QVERIFY(r.rows[i][3].toDouble() > 100.0);
    QString error;
    for (const QString& bad : {QStringLiteral("(JE > 0) OR 1=1; DROP TABLE tFYMX"), QStringLiteral("(Na = 'x')"),
                               QStringLiteral("(cName = ?)"), QStringLiteral("(JE > ?) --")}) {
      QVERIFY2(!db::procedures::call(Db(), QStringLiteral("prdepttj"), {1, QString(), QString(), QString(), bad, 1}, &r, &error),
               qPrintable(bad));
    }
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prdepttj"), {1, QString(), QString(), QString(), QStringLiteral("(JE > ?)")}, &r));
    QVERIFY(db::hasRow(Db(), QStringLiteral("SELECT 1 FROM tFYMX")));
    QVERIFY(db::procedures::call(Db(), QStringLiteral("prCarMonth"),
                                 {1, "2024-03-01", "2024-04-01", "2024-01-01", "0", "", QStringLiteral("(BM LIKE ?)"), "%行政%"}, &r));
    QCOMPARE(r.rows.size(), 2);
    // Bad dates and options fail as statements do.
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("sp_FYTJ"), {"", "2024-13-01", "", ""}, &r));
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prCarMonth"), {2, "2024-03-01", "2024-04-01", "2024-01-01", "0", ""}, &r));
    QVERIFY(!db::procedures::call(Db(), QStringLiteral("prdepttj"), {0, "", "03/01/2024", "", ""}, &r));
  }

  // The cost statistics form: columns built from the result, one footer per
  // column after two runs, print fills the template's pairs by name.
  void costStatisticsForm() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYTJQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    QCOMPARE(f->shownRows(), 0);  // showing runs nothing
    QCOMPARE(f->dateEdit(QStringLiteral("rzdtpStart"))->value(), QDate(2024, 3, 20));
    f->dateEdit(QStringLiteral("rzdtpStart"))->setValue(QDate(2024, 1, 1));  // a date change runs it
    QCOMPARE(f->shownRows(), 4);  // three vehicles and the removed one's costs
    f->ToolButton4Click();
    QCOMPARE(f->model()->columnCount(), 13);  // with 停车费
    const QTableView* g = f->grid();
    QCOMPARE(g->columnWidth(0), 82);
    QCOMPARE(g->columnWidth(1), 125);
    QCOMPARE(g->columnWidth(2), 87);
    for (int i = 3; i < 13; ++i) QCOMPARE(g->columnWidth(i), 88);
    QCOMPARE(f->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("油费"));
    QCOMPARE(f->footerText(QStringLiteral("车牌号")), QStringLiteral("总计：4条"));
    QVERIFY(f->footerText(QStringLiteral("部门")).isEmpty());
    QCOMPARE(f->model()->data(f->model()->index(0, 3)).toString().count(QLatin1Char('.')), 1);
    qint64 fuel = 0;
    for (const Cost& c : costs_)
      if (c.kind == QLatin1String("F1") && c.when.date() >= QDate(2024, 1, 1) && c.when.date() <= QDate(2024, 3, 20))
        fuel += c.cents;
    QCOMPARE(f->footerText(QStringLiteral("油费")), QString::number(fuel / 100.0, 'f', 2));
    QVERIFY(f->grid()->horizontalHeader());

    f->ToolButton5Click();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(printed_, 1);
    QVERIFY(lastPrint_);
    QVERIFY(lastPrint_->reportTemplate()->objects[lastPrint_->reportTemplate()->memoIndex("memData0")].text ==
            QStringLiteral("[\"油费\"]"));
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), 5);
    // The statistics print landscape: so does the sheet, one page wide.
    {
      QProcess p;
      p.start(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))"),
               dir_.filePath(QStringLiteral("out.xlsx"))});
      QVERIFY(p.waitForFinished(30000));
      const QByteArray sheet = p.readAllStandardOutput();
      QVERIFY2(sheet.contains("orientation=\"landscape\"") && sheet.contains("<pageSetUpPr fitToPage=\"1\"/>"),
               sheet.right(400).constData());
    }

    // Nothing in the period: only the total row, which is no data.
    Dlg::clearShown();
    f->buttonEdit(QStringLiteral("rzbedtCode"))->setText(QStringLiteral("无此车"));
    f->ToolButton5Click();
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList({QStringLiteral("对不起，当前无数据!"), QStringLiteral("对不起，当前无数据!")}));
  }

  // A template with four pairs and more amount columns prints them all: its
  // pairs are spread over their width, one per column; one with more pairs
  // than columns leaves the others where they are and does not print them.
  void costTemplatePairs_data() {
    QTest::addColumn<int>("pairs");
    QTest::newRow("four pairs") << 4;
    QTest::newRow("fourteen pairs") << 14;
  }
  void costTemplatePairs() {
    QFETCH(int, pairs);
    QString t = QStringLiteral("[Page]\n[Band Title]\nHeight=10\nMemo memCompanyName: 0,0,100,5 | text=\n"
                               "[Band ColumnHeader]\nHeight=6\n");
    for (int k = 0; k < pairs; ++k)
      t += QStringLiteral("Memo memCaption%1: %2,0,30,6 | text=左%1\n").arg(k).arg(k * 30);
    t += QStringLiteral("[Band Data]\nHeight=6\nMemo: 0,0,20,6 | text=[车牌号]\n");
    for (int k = 0; k < pairs; ++k) t += QStringLiteral("Memo memData%1: %2,0,30,6 | text=-\n").arg(k).arg(k * 30);
    QFile file(db_.programDir() + QStringLiteral("/rpt/车辆费用统计表.rmf"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(t.toUtf8());
    file.close();
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYTJQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->clear();
    f->ToolButton5Click();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(printed_, 1);
    const auto tpl = lastPrint_->reportTemplate();
    const QStringList amounts{"油费", "维修费", "保养费", "违章罚款", "年检费", "保险费", "养路费", "路桥费", "停车费", "合计"};
    const int memos = qMax(pairs, int(amounts.size()));
    for (int k = 0; k < memos; ++k) {
      QVERIFY(tpl->hasMemo(QStringLiteral("memData%1").arg(k)));
      QVERIFY(tpl->hasMemo(QStringLiteral("memCaption%1").arg(k)));
      const auto& data = tpl->objects[tpl->memoIndex(QStringLiteral("memData%1").arg(k))];
      const auto& caption = tpl->objects[tpl->memoIndex(QStringLiteral("memCaption%1").arg(k))];
      // Caption over its column, all within the width the pairs had.
      QCOMPARE(caption.rect.left(), data.rect.left());
      QCOMPARE(caption.rect.width(), data.rect.width());
      QVERIFY(data.rect.right() <= pairs * 30 + 1e-6);
      const bool printed = tpl->band(rpt::BandKind::Data).objects.contains(tpl->memoIndex(QStringLiteral("memData%1").arg(k)));
      if (k < amounts.size()) {
        QCOMPARE(data.text, QStringLiteral("[\"%1\"]").arg(amounts[k]));
        QVERIFY(printed);
      } else {
        // More memos than columns: those beyond the last are not printed.
        QCOMPARE(data.text, QStringLiteral("-"));
        QVERIFY(!printed);
      }
    }
  }

  // With one, four, eight and twelve kinds besides the standard ones in the
  // period, the printed statistics hold every kind and 合计, with the right
  // total, and no cell is cut; no empty framed column follows 合计. With
  // twelve kinds and the yearly sums of a busy fleet (about 1.16 million
  // per kind and vehicle, 13.9 million of fuel in all) the amounts do not fit
  // their columns legibly on one page: they go on over a second page of
  // columns with the plate repeated, every figure whole on one line and at
  // least kLegibleFigure points, the captions as large as the figures.
  void costStatisticsPrintEveryColumn_data() {
    QTest::addColumn<int>("others");
    QTest::addColumn<qint64>("cents");      // each further kind's amount
    QTest::addColumn<qint64>("fuelCents");  // more fuel per vehicle (0: none)
    QTest::addColumn<int>("columnPages");
    QTest::newRow("the dictionary kind only") << 1 << qint64(987654321) << qint64(0) << 1;
    QTest::newRow("four other kinds") << 4 << qint64(987654321) << qint64(0) << 1;
    QTest::newRow("eight other kinds") << 8 << qint64(987654321) << qint64(0) << 2;
    QTest::newRow("twelve other kinds, yearly sums") << 12 << qint64(115945222) << qint64(462716032) << 2;
  }
  void costStatisticsPrintEveryColumn() {
    QFETCH(int, others);
    QFETCH(qint64, cents);
    QFETCH(qint64, fuelCents);
    QFETCH(int, columnPages);
    const QStringList names{"洗车费", "过路过桥费", "加班餐费", "审车代办费", "车辆清洁费", "轮胎更换费",
                            "临时租车费", "高速公路通行费", "车辆装潢费", "代驾服务费", "停车场月租费"};
    QStringList captions{"油费", "维修费", "保养费", "违章罚款", "年检费", "保险费", "养路费", "路桥费", "停车费"};
    for (int k = 0; k + 1 < others; ++k) {
      const QString code = QStringLiteral("H%1").arg(k + 1, 2, 10, QLatin1Char('0'));
      QVERIFY(Fixture::addBase("13", code, names[k]));
      captions << names[k];
      // Large amounts, so that the narrower columns are put to the test.
      const qint64 c = cents + 1111 * k;
      QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
                           {cars_[k % 3].id, dates::param(at(2024, 2, 10 + k)), code, c / 100.0}));
      costs_.append({k % 3, at(2024, 2, 10 + k), code, c});
    }
    for (int car = 0; fuelCents > 0 && car < 3; ++car) {
      QVERIFY(Fixture::sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,'F1',?)",
                           {cars_[car].id, dates::param(at(2024, 3, 2)), (fuelCents + car) / 100.0}));
      costs_.append({car, at(2024, 3, 2), "F1", fuelCents + car});
    }
    qint64 total = 0;
    for (const Cost& c : costs_)
      if (c.when.date() >= QDate(2024, 1, 1) && c.when.date() <= QDate(2024, 3, 20)) total += c.cents;
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TfrmFYTJQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    QVERIFY(f);
    f->show();
    f->dateEdit(QStringLiteral("rzdtpStart"))->setValue(QDate(2024, 1, 1));
    QCOMPARE(f->model()->columnCount(), 3 + 8 + others + 1);
    // The figures the print must show whole: every amount of the grid.
    QStringList figures;
    for (int r = 0; r < f->model()->rowCount(); ++r)
      for (int c = 3; c < f->model()->columnCount(); ++c)
        figures << QString::number(f->model()->index(r, c).data(Qt::EditRole).toDouble(), 'f', 2);
    f->ToolButton5Click();
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(printed_, 1);
    QVERIFY(lastPrint_);
    // No framed memo of the template is left without a column.
    const auto tpl = lastPrint_->reportTemplate();
    for (rpt::BandKind band : {rpt::BandKind::ColumnHeader, rpt::BandKind::Data})
      for (int i : tpl->band(band).objects) {
        const rpt::ReportObject& o = tpl->objects[i];
        if (o.name.startsWith(QStringLiteral("memData")))
          QVERIFY2(!o.text.isEmpty(), qPrintable(o.name + QStringLiteral(" is printed without a column")));
      }
    const QString pdf = dir_.filePath(QStringLiteral("stats.pdf"));
    QVERIFY2(lastPrint_->exportPdf(pdf), qPrintable(lastPrint_->errorString()));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(text.contains(QStringLiteral("合计")), qPrintable(text));
    for (const QString& c : std::as_const(captions)) QVERIFY2(text.contains(c), qPrintable(c));
    const QString sum = QString::number(total / 100.0, 'f', 2);
    QVERIFY2(text.contains(sum), qPrintable(sum + QLatin1Char(' ') + text));
    rpt::PageRenderer renderer(*lastPrint_->document());
    QImage page(1200, 900, QImage::Format_RGB32);
    page.setDotsPerMeterX(4724);
    page.setDotsPerMeterY(4724);
    QPainter painter(&page);
    for (int i = 0; i < lastPrint_->pageCount(); ++i) QVERIFY(renderer.paint(painter, i));
    painter.end();
    QCOMPARE(renderer.cutCellCount(), 0);

    // From the word boxes: every figure whole as one word, none smaller
    // than kLegibleFigure; each page of columns starts with the plates.
    const QList<QList<TestFiles::PdfWord>> pages = TestFiles::pdfWords(pdf);
    QCOMPARE(pages.size(), lastPrint_->pageCount());
    QCOMPARE(pages.size(), columnPages);  // the few vehicles fit one page down
    QSet<QString> words;
    double figureSize = 1e9, captionSize = 1e9;
    static const QRegularExpression number(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    for (const auto& words1 : pages) {
      bool plates = false;
      for (const TestFiles::PdfWord& w : words1) {
        words << w.text;
        if (number.match(w.text).hasMatch()) figureSize = qMin(figureSize, w.box.height());
        if (captions.contains(w.text)) captionSize = qMin(captionSize, w.box.height());
        plates = plates || w.text == cars_[0].plate;
      }
      QVERIFY(plates);
    }
    for (const QString& fig : std::as_const(figures)) QVERIFY2(words.contains(fig), qPrintable(fig + " is not one word"));
    QVERIFY2(words.contains(sum), qPrintable(sum));
    QVERIFY2(figureSize >= rpt::kLegibleFigure - 0.3, qPrintable(QString::number(figureSize)));
    QVERIFY2(captionSize >= figureSize - 0.3, qPrintable(QStringLiteral("%1 < %2").arg(captionSize).arg(figureSize)));
    if (qEnvironmentVariableIsSet("CARROW_KEEP_PDF"))
      QFile::copy(pdf, qEnvironmentVariable("CARROW_KEEP_PDF") + QStringLiteral("/stats%1.pdf").arg(others));
  }

  // The monthly report's year and month: messages, bounds, the list of years.
  void monthlyForm_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("current month") << "2024" << "03" << QString() << 4;
    QTest::newRow("year typed outside the list") << "2016" << "02" << QString() << 4;
    QTest::newRow("no year") << "" << "03" << QStringLiteral("请录入 \"年\"!") << -1;
    QTest::newRow("no month") << "2024" << " " << QStringLiteral("请录入 \"月\"!") << -1;
    QTest::newRow("month 13") << "2024" << "13" << QStringLiteral("请录入合法的\"年\" 或 \"月\"!") << -1;
    QTest::newRow("letters") << "2024" << "三月" << QStringLiteral("请录入合法的\"年\" 或 \"月\"!") << -1;
    QTest::newRow("year letters") << "二〇二四" << "03" << QStringLiteral("请录入合法的\"年\" 或 \"月\"!") << -1;
  }
  void monthlyForm() {
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, message);
    QFETCH(int, rows);
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmYbb"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    QComboBox* en = f->combo(QStringLiteral("en"));
    QCOMPARE(en->count(), 10);
    QCOMPARE(en->itemText(9), QStringLiteral("2024"));
    QCOMPARE(en->currentText(), QStringLiteral("2024"));
    QCOMPARE(f->combo(QStringLiteral("ey"))->currentText(), QStringLiteral("03"));
    QCOMPARE(f->shownRows(), 4);  // showing runs it
    QCOMPARE(f->footerText(QStringLiteral("Car")), QStringLiteral("总计：4条"));
    en->setCurrentText(year);
    f->combo(QStringLiteral("ey"))->setCurrentText(month);
    QCOMPARE(Dlg::shownTexts(), QStringList());
    f->ToolButton4Click();
    if (message.isEmpty()) {
      QCOMPARE(Dlg::shownTexts(), QStringList());
      QCOMPARE(f->shownRows(), rows);
      f->ToolButton5Click();
      f->ToolButton6Click();
      QCOMPARE(printed_, 1);
      QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
      QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), rows + 1);
    } else {
      f->ToolButton5Click();
      f->ToolButton6Click();
      QCOMPARE(Dlg::shownTexts(), QStringList({message, message, message}));
      QCOMPARE(printed_, 0);
    }
  }

  // The monthly report: a picked vehicle, a plate typed without a pick, the
  // department's grid filter in print and export; the refusal at showing.
  void monthlyFilters() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmYbb"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    TReferenceEdit* plate = f->buttonEdit(QStringLiteral("rzbedtCode"));
    plate->setReference(QString::number(cars_[1].id), cars_[1].plate);
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 1);
    // Typed over: the typed plate's vehicle, not the last pick's; a plate
    // of no vehicle selects none.
    const auto typeAndLeave = [plate](const QString& text) {
      plate->setFocus();
      plate->selectAll();
      TestWidgets::typeKeys(plate, text);
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(plate, &out);
    };
    typeAndLeave(cars_[0].plate);
    QCOMPARE(f->shownRows(), 1);
    QCOMPARE(f->model()->value(0, 0).toString(), cars_[0].plate);
    // A plate of no vehicle is refused with the box's message; nothing runs.
    Dlg::clearShown();
    typeAndLeave(QStringLiteral("无此车"));
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起，您输入的车牌号不存在!")});
    QCOMPARE(f->shownRows(), 1);
    QCOMPARE(f->model()->value(0, 0).toString(), cars_[0].plate);
    Dlg::clearShown();
    plate->clearReference();
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 4);
    GridFilter::Filter g;
    g.add({QStringLiteral("BM"), GridFilter::Op::Equal, {QStringLiteral("运输部")}});
    f->setColumnFilter(QStringLiteral("BM"), g);
    QCOMPARE(f->shownRows(), 2);
    const auto printRows = f->routineRows(1);
    QVERIFY(printRows);
    QCOMPARE(printRows->rows.size(), 3);

    TestSession().CurUserCode = QStringLiteral("clerk");
    Dlg::clearShown();
    std::unique_ptr<QDialog> d2(Commands::createForm(QStringLiteral("TFrmYbb"), nullptr, TestSession()));
    d2->show();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("对不起，您无该项操作权限，请与管理员联系!")});
  }

  // Text typed into the monthly report's plate box or the department
  // statistics' department box, then 统计, 打印 and 导出 pressed without
  // leaving the box (the toolbar takes no focus): the text is looked up by
  // name as a reference field looks it up, never passed as a key; text that
  // names nothing is refused with the box's message and nothing runs.
  void typedReportKeys_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");     // the box's text after the look-up
    QTest::addColumn<QStringList>("rows");  // first column of the grid; empty: refused
    const QString monthly = QStringLiteral("TFrmYbb");
    const QString dept = QStringLiteral("TFrmDeptQuery");
    QTest::newRow("monthly: a whole plate") << monthly << "rzbedtCode" << "京B2" << "京B2" << QStringList{"京B2"};
    QTest::newRow("monthly: part of a plate") << monthly << "rzbedtCode" << "C4" << "京C4" << QStringList{"京C4"};
    // A vehicle's key typed as text names no plate (the vehicle 粤Z has no
    // digit in its plate).
    QTest::newRow("monthly: a vehicle's key") << monthly << "rzbedtCode" << "<key>" << "<key>" << QStringList();
    QTest::newRow("monthly: no such plate") << monthly << "rzbedtCode" << "无此车" << "无此车" << QStringList();
    QTest::newRow("department: a whole name") << dept << "rzbedtDep" << "行政部" << "行政部" << QStringList{"行政部"};
    QTest::newRow("department: part of a name") << dept << "rzbedtDep" << "运输" << "运输部" << QStringList{"运输部"};
    // A department's code typed as text names no department.
    QTest::newRow("department: a code") << dept << "rzbedtDep" << "D2" << "D2" << QStringList();
    QTest::newRow("department: no such name") << dept << "rzbedtDep" << "后勤部" << "后勤部" << QStringList();
  }
  void typedReportKeys() {
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, rows);
    const qint64 key = Fixture::addCar(QStringLiteral("粤Z"));
    QVERIFY(key > 0);
    typed.replace(QStringLiteral("<key>"), QString::number(key));
    shown.replace(QStringLiteral("<key>"), QString::number(key));
    std::unique_ptr<QDialog> d(Commands::createForm(form, nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    if (form == QLatin1String("TFrmDeptQuery")) {
      f->dateEdit(QStringLiteral("Bedt"))->setValue(QDate(2023, 1, 1));
      f->dateEdit(QStringLiteral("Endt"))->setValue(QDate(2025, 12, 31));
    }
    f->ToolButton4Click();
    const int before = f->shownRows();
    QVERIFY(before > 1);
    TReferenceEdit* e = f->buttonEdit(box);
    // An earlier pick, typed over.
    if (box == QLatin1String("rzbedtCode"))
      e->setReference(QString::number(cars_[0].id), cars_[0].plate);
    else
      e->setReference(QStringLiteral("D1"), QStringLiteral("运输部"));
    e->setFocus();
    e->selectAll();
    TestWidgets::typeKeys(e, typed);
    QVERIFY(e->helpKeyword().isEmpty());
    Dlg::clearShown();
    f->ToolButton4Click();
    QCOMPARE(e->text(), shown);
    if (rows.isEmpty()) {
      const QString refusal = box == QLatin1String("rzbedtCode") ? QStringLiteral("对不起，您输入的车牌号不存在!")
                                                                 : QStringLiteral("对不起，您输入的部门信息不存在!");
      QCOMPARE(Dlg::shownTexts(), QStringList{refusal});
      QCOMPARE(f->shownRows(), before);  // nothing ran
      f->ToolButton5Click();
      f->ToolButton6Click();
      QCOMPARE(Dlg::shownTexts(), (QStringList{refusal, refusal, refusal}));
      QCOMPARE(printed_, 0);
      return;
    }
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QStringList first;
    for (int r = 0; r < f->shownRows(); ++r) first << f->model()->value(r, 0).toString();
    QCOMPARE(first, rows);
    f->ToolButton5Click();
    QCOMPARE(printed_, 1);
  }

  // Income: mandatory dates, two equal records print as two rows, the
  // department filter; carrowdesk without departments.
  void income_data() {
    QTest::addColumn<bool>("desk");
    QTest::newRow("carrowhub") << false;
    QTest::newRow("carrowdesk") << true;
  }
  void income() {
    QFETCH(bool, desk);
    Edition::set(desk ? Edition::Kind::Desk : Edition::Kind::Hub);
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmInQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    QCOMPARE(f->windowTitle(), QStringLiteral("车辆收入报表"));
    QCOMPARE(f->buttonEdit(QStringLiteral("rzbedtDep")) != nullptr, !desk);
    QCOMPARE(f->model()->columnOf(QStringLiteral("CLbm")) >= 0, !desk);
    QCOMPARE(f->shownRows(), 0);  // today: nothing
    f->dateEdit(QStringLiteral("Bedt"))->setValue(QDate(2024, 1, 1));
    QCOMPARE(f->shownRows(), 0);  // a date change runs nothing
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 3);
    QCOMPARE(f->footerText(QStringLiteral("dMoney")), QStringLiteral("700.00"));
    QCOMPARE(f->footerText(QStringLiteral("cCode")), QStringLiteral("总计：3条"));
    // The two equal records stay two rows in print and export.
    const auto st = f->printStatement(false);
    QVERIFY(st);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st->sql, st->binds));
    int n = 0;
    QVariantList last;
    while (q.next()) {
      ++n;
      last.clear();
      for (int i = 0; i < q.record().count(); ++i) last << q.value(i);
    }
    QCOMPARE(n, 4);
    QCOMPARE(last.size(), desk ? 11 : 12);
    QCOMPARE(last.first().toString(), QStringLiteral("总计:3条"));
    QCOMPARE(toCents(last[3]), 70000);
    QCOMPARE(last.last().toInt(), -1);
    QCOMPARE(st->sql.contains(QStringLiteral("tBase g")), !desk);
    f->ToolButton5Click();
    f->ToolButton6Click();
    QCOMPARE(printed_, 1);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), 4);
    if (!desk) {
      f->buttonEdit(QStringLiteral("rzbedtDep"))->setText(QStringLiteral("运输"));
      f->ToolButton4Click();
      QCOMPARE(f->shownRows(), 2);
    }
    // An empty date: the same message for query, print and export.
    Dlg::clearShown();
    f->dateEdit(QStringLiteral("Endt"))->clear();
    f->ToolButton4Click();
    f->ToolButton5Click();
    f->ToolButton6Click();
    const QString bad = QStringLiteral("日期格式错误!");
    QCOMPARE(Dlg::shownTexts(), QStringList({bad, bad, bad}));
    Edition::set(Edition::Kind::Hub);
  }

  // The total row of print and export holds the exact sum of the amounts:
  // 123.45 + 653.57 is 777.02, not the 777.0200000000001 that adding the
  // embedded engine's doubles gives (a spreadsheet's number cell shows it).
  void incomeTotalIsExact() {
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tInMoney")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,DriverSR) VALUES "
                                        "(?,?,'G1',123.45,0.1),(?,?,'G1',653.57,0.2)"),
                {cars_[0].id, dates::param(at(2024, 2, 1)), cars_[1].id, dates::param(at(2024, 2, 2))}));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmInQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("Bedt"))->setValue(QDate(2024, 1, 1));
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 2);
    const auto st = f->printStatement(true);
    QVERIFY(st);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st->sql, st->binds));
    QVariantList last;
    while (q.next()) {
      last.clear();
      for (int i = 0; i < q.record().count(); ++i) last << q.value(i);
    }
    QCOMPARE(last.first().toString(), QStringLiteral("总计:2条"));
    // Exactly (QCOMPARE would compare doubles with a tolerance).
    QCOMPARE(QString::number(last[3].toDouble(), 'g', 17), QString::number(777.02, 'g', 17));
    QCOMPARE(QString::number(last[4].toDouble(), 'g', 17), QString::number(0.3, 'g', 17));
  }

  // Top-ups: the last 30 days, every keystroke, newest first, total last.
  void topUps() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmJYKCZQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    QCOMPARE(f->dateEdit(QStringLiteral("bedt"))->value(), QDate(2024, 2, 19));
    QCOMPARE(f->shownRows(), 2);
    QLineEdit* card = f->plainEdit(QStringLiteral("EJYK"));
    card->setText(QStringLiteral("1234"));
    QCOMPARE(f->shownRows(), 0);
    card->setText(QStringLiteral("448"));
    QCOMPARE(f->shownRows(), 2);
    card->clear();
    f->dateEdit(QStringLiteral("bedt"))->clear();
    f->dateEdit(QStringLiteral("endt"))->clear();
    QCOMPARE(f->shownRows(), 4);
    QCOMPARE(f->model()->value(0, 1).toDateTime().date(), QDate(2024, 3, 10));
    QCOMPARE(f->footerText(QStringLiteral("JE")), QStringLiteral("1000.00"));
    const auto st = f->printStatement(false);
    QSqlQuery q(Db());
    QVERIFY(db::run(q, st->sql, st->binds));
    QList<QDate> order;
    QString lastCard;
    while (q.next()) {
      order << q.value(1).toDate();
      if (!q.value(1).isNull()) order.last() = dates::parse(q.value(1)).date();
      lastCard = q.value(0).toString();
    }
    QCOMPARE(order.size(), 5);
    QCOMPARE(order.first(), QDate(2024, 3, 10));
    QCOMPARE(order[3], QDate(2023, 12, 31));
    QCOMPARE(lastCard, QStringLiteral("总计:4条"));
    // A grid condition on 备注 prints through a.Remark.
    GridFilter::Filter g;
    g.add({QStringLiteral("Remark"), GridFilter::Op::Like, {QStringLiteral("%首充%")}});
    f->setColumnFilter(QStringLiteral("Remark"), g);
    QCOMPARE(f->shownRows(), 1);
    const auto filtered = f->printStatement(false);
    QVERIFY(filtered->sql.contains(QStringLiteral("a.Remark")));
    f->ToolButton5Click();
    f->ToolButton6Click();
    QCOMPARE(printed_, 1);
    QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), 2);
  }

  // Department statistics: nothing at showing, a pick runs it, the grid
  // filter narrows print and export, the period memo.
  void departmentForm() {
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmDeptQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    QCOMPARE(f->shownRows(), 0);
    QCOMPARE(f->dateEdit(QStringLiteral("Bedt"))->value(), QDate(2024, 3, 20));
    f->dateEdit(QStringLiteral("Bedt"))->setValue(QDate(2023, 1, 1));
    f->dateEdit(QStringLiteral("Endt"))->setValue(QDate(2025, 12, 31));
    QCOMPARE(f->shownRows(), 0);  // dates run nothing
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 3);
    f->buttonEdit(QStringLiteral("rzbedtDep"))->setReference(QStringLiteral("D1"), QStringLiteral("运输部"));
    f->ToolButton4Click();
    QCOMPARE(f->shownRows(), 1);
    QCOMPARE(f->model()->value(0, 0).toString(), QStringLiteral("运输部"));
    f->buttonEdit(QStringLiteral("rzbedtDep"))->clearReference();
    f->ToolButton4Click();
    GridFilter::Filter g;
    g.add({QStringLiteral("JE"), GridFilter::Op::Greater, {100.0}});
    f->setColumnFilter(QStringLiteral("JE"), g);
    const int shown = f->shownRows();
    QVERIFY(shown >= 1 && shown < 3);
    const auto rows = f->routineRows(1);
    QCOMPARE(rows->rows.size(), shown + 1);
    f->ToolButton5Click();
    QCOMPARE(printed_, 1);
    QVERIFY(lastPrint_);
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("Excel 文件保存成功!")});
    QCOMPARE(sheetRows(dir_.filePath(QStringLiteral("out.xlsx"))), shown + 1);
    // A sheet that cannot be written: the report's own message.
    Dlg::clearShown();
    ExportDialog::setChooser([this](QWidget*) { return dir_.filePath(QStringLiteral("no such folder/out.xlsx")); });
    f->ToolButton6Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("导出车辆部门统计表失败!")});
  }

  // The period memo is optional.
  void departmentPeriodMemo() {
    rpt::Report r;
    QVERIFY(r.load(db_.programDir() + QStringLiteral("/rpt/车辆部门统计表.rmf")));
    QVERIFY(r.hasMemo(QStringLiteral("MBMTJDT")));
    const Def& def = *QueryReports::byClass(QStringLiteral("TFrmDeptQuery"));
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmDeptQuery"), nullptr, TestSession()));
    auto* f = qobject_cast<TQueryForm*>(d.get());
    f->show();
    f->dateEdit(QStringLiteral("Bedt"))->setValue(QDate(2024, 1, 1));
    QCOMPARE(def.memos(*f, {}).value(QStringLiteral("MBMTJDT")), QStringLiteral("统计时间:2024-01-01 至 2024-03-20"));
    // Without the memo the report prints as usual.
    QFile file(db_.programDir() + QStringLiteral("/rpt/车辆部门统计表.rmf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.remove(QRegularExpression(QStringLiteral("Memo MBMTJDT:[^\n]*\n")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    f->ToolButton4Click();
    f->ToolButton5Click();
    QCOMPARE(Dlg::shownTexts(), QStringList());
    QCOMPARE(printed_, 1);
  }

 private:
  bool seed() {
    using Fixture::sql;
    bool ok = Fixture::addBase("01", "D1", "运输部") && Fixture::addBase("01", "D2", "行政部") &&
              Fixture::addBase("07", "D1", "轿车") && Fixture::addBase("07", "T2", "货车") &&
              Fixture::addBase("13", "G1", "停车费") && Fixture::addDriver("10", "张三") &&
              sql("INSERT INTO tPerson (cPCode,cPName) VALUES ('S1','李经理')") &&
              Fixture::addUnit("U5", "客户一", QString(), "05");
    if (!ok) return false;
    cars_ = {{"京A1", "运输部", "轿车"}, {"京B2", "行政部", "货车"}, {"京a3", "运输部", ""}, {"京C4", "", "轿车"}};
    const QHash<QString, QString> deptCode{{"运输部", "D1"}, {"行政部", "D2"}};
    // Codes are per category of the dictionary: 轿车 has the code of 运输部.
    const QHash<QString, QString> typeCode{{"轿车", "D1"}, {"货车", "T2"}};
    for (Car& c : cars_) {
      c.id = Fixture::addCar(c.plate);
      if (c.id < 0) return false;
      if (!sql("UPDATE tCar SET cDepCode=?,cLBM=? WHERE AutoID=?",
               {c.dept.isEmpty() ? QVariant() : QVariant(deptCode.value(c.dept)),
                c.type.isEmpty() ? QVariant() : QVariant(typeCode.value(c.type)), c.id}))
        return false;
    }
    // The ledger: every kind on the edges of months and of the year, for three vehicles.
    const QList<QDateTime> whens = {at(2023, 12, 31, 22),    at(2024, 1, 1),         at(2024, 1, 15, 10),
                                    at(2024, 1, 31, 23, 30), at(2024, 2, 1),         at(2024, 2, 29, 12),
                                    at(2024, 3, 1),          at(2024, 3, 31, 23, 59, 59), at(2024, 12, 31, 18),
                                    at(2025, 1, 1)};
    const QStringList kinds = {"F1", "F2", "F3", "F4", "F5", "F6", "F8", "F9", "G1"};
    costs_.clear();
    for (int car = 0; car < 3; ++car)
      for (int w = 0; w < whens.size(); ++w)
        for (int k = 0; k < kinds.size(); ++k) {
          if ((car + w + k) % 3 == 0) continue;  // not every kind every time
          if (kinds[k] == QLatin1String("G1") && w < 6) continue;  // the dictionary kind from February 29 on
          costs_.append({car, whens[w], kinds[k], 1000 * (car + 1) + 100 * k + 7 * w + 25});
        }
    costs_.append({-1, at(2024, 1, 10), "F1", 4321});  // its vehicle was removed
    for (const Cost& c : costs_)
      if (!sql("INSERT INTO tFYMX (iPID,iCarID,dtDate,cFB,dMoney) VALUES (0,?,?,?,?)",
               {c.car < 0 ? 999999 : cars_[c.car].id, dates::param(c.when), c.kind, c.cents / 100.0}))
        return false;
    // Refuelling quantities and trips (their own sources for the department report).
    fuel_ = {{0, at(2024, 1, 1), "", 4050}, {1, at(2024, 1, 31, 23), "", 2000}, {0, at(2023, 12, 31, 8), "", 1234},
             {3, at(2024, 2, 2), "", 999}, {-1, at(2024, 1, 5), "", 100}};
    for (const Cost& f : fuel_)
      if (!sql("INSERT INTO tJYB (iCarID,dtDate,dQuantity,dMoney) VALUES (?,?,?,1)",
               {f.car < 0 ? 999999 : cars_[f.car].id, dates::param(f.when), f.cents / 100.0}))
        return false;
    // Trips: distance = return minus departure odometer; an open trip counts 0.
    struct Trip {
      int car;
      QDateTime when;
      double out, back;
    };
    const QList<Trip> trips = {{0, at(2024, 1, 1, 8), 100, 150.5}, {2, at(2024, 1, 31, 20), 200, 260},
                               {1, at(2024, 1, 2), 10, 0},         {1, at(2023, 12, 31, 23), 5, 25}};
    trips_.clear();
    for (const Trip& t : trips) {
      if (!sql("INSERT INTO tCSCB (iCarID,dtCCDate,dCCLC,dSCLC) VALUES (?,?,?,?)",
               {cars_[t.car].id, dates::param(t.when), t.out, t.back == 0 ? QVariant() : QVariant(t.back)}))
        return false;
      trips_.append({t.car, t.when, "", t.back == 0 ? 0 : std::llround((t.back - t.out) * 100)});
    }
    // Income: two equal records of one vehicle, one of another.
    ok = sql("INSERT INTO tInMoney (iCarID,dtDate,cFB,dMoney,cHandler,cDWBH,Driver,DriverSR) VALUES "
             "(?,?,'G1',200,'S1','U5','10',20),(?,?,'G1',200,'S1','U5','10',20),(?,?,NULL,300,NULL,NULL,NULL,NULL)",
             {cars_[0].id, dates::param(at(2024, 2, 1)), cars_[0].id, dates::param(at(2024, 2, 1)), cars_[1].id,
              dates::param(at(2024, 3, 1))});
    if (!ok) return false;
    // Fuel cards and top-ups.
    ok = sql("INSERT INTO tCard (Card,DT,JE,LJJE) VALUES ('1234567890',?,0,0),('4488',?,0,0)",
             {dates::param(at(2023, 1, 1)), dates::param(at(2023, 1, 1))});
    if (!ok) return false;
    const QVariant c1 = db::scalar(Db(), "SELECT ID FROM tCard WHERE Card='1234567890'");
    const QVariant c2 = db::scalar(Db(), "SELECT ID FROM tCard WHERE Card='4488'");
    return sql("INSERT INTO tCardCZ (Card,dt,JBR,JE,YE,Remark) VALUES (?,?,'S1',100,100,'首充'),(?,?,'S1',200,300,NULL),"
               "(?,?,'S1',300,300,NULL),(?,?,'S1',400,700,NULL)",
               {c1, dates::param(at(2023, 12, 31)), c1, dates::param(at(2024, 1, 15)), c2,
                dates::param(at(2024, 3, 1)), c2, dates::param(at(2024, 3, 10))});
  }

  TestDb db_;
  QTemporaryDir dir_;
  QList<Car> cars_;
  QList<Cost> costs_;
  QList<Cost> fuel_;   // quantities in hundredths
  QList<Cost> trips_;  // distances in hundredths
  int printed_ = 0;
  int printedPages_ = 0;
  std::unique_ptr<rpt::Report> lastPrint_;
};

QTEST_MAIN(TestStatReports)
#include "tst_statreports_db.moc"
