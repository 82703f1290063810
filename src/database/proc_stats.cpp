// The statistics routines: sp_FYTJwithoutTotal and sp_FYTJ (cost statistics),
// prCarMonth (monthly report) and prdepttj (department statistics).
//
// Rules shared by the four, chosen so that their money agrees with the cost
// ledger tFYMX and with the cost detail report over the same period:
//  - Every amount comes from the ledger (one row per cost-bearing record),
//    summed per vehicle key; the figures are rounded to cents.
//  - A date text is read as a day ("yyyy-MM-dd", "/" or "." also accepted, a
//    time after it ignored); a period holds its first and its last day whole:
//    dtDate >= start 00:00:00 and dtDate < the day after the end. An empty
//    start or end leaves that side open; an end before the start selects
//    nothing. A text that is not a date fails the routine.
//  - A plate text matches the plates containing it, a department name the
//    departments whose name contains it (as the cost detail report filters),
//    case-insensitively, '%' and '_' literally.
//  - A total row, where the routine gives one, comes last: "总计:N条" (N the
//    data rows) in the first column, the sums of the amount columns, -1 for a
//    key column.
//  - A condition over the result columns (the grid's filter, made by the
//    program from structured conditions) arrives as SQL text with '?' for
//    each value and the values after it; it may name only the result columns
//    and the operators of a grid filter, and it applies before the total row
//    is summed.
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/columnsum.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/procedures.h"
#include "database/rowreader.h"
#include "database/sql.h"

namespace {

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// A day from a parameter text: empty -> null date (open side); invalid -> false.
bool readDay(const QVariant& v, QDate* day) {
  const QString t = v.toString().trimmed();
  *day = QDate();
  if (t.isEmpty()) return true;
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
  const auto m = re.match(t);
  if (!m.hasMatch()) return false;
  *day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  return day->isValid();
}

// " AND <col> >= ? AND <col> < ?" for an inclusive day range.
void period(const QString& col, const QDate& from, const QDate& to, QString* sql, QVariantList* binds) {
  if (from.isValid()) {
    *sql += QStringLiteral(" AND ") + col + QStringLiteral(">=?");
    *binds << dates::param(from);
  }
  if (to.isValid()) {
    *sql += QStringLiteral(" AND ") + col + QStringLiteral("<?");
    *binds << dates::param(to.addDays(1));
  }
}

// The sum of an amount column in whole cents (an integer sum: exact on both
// engines, and cheaper than PostgreSQL's numeric sum); NULL when no row has
// a value.
QString centsSum(const QString& expr) {
  return QStringLiteral("SUM(CAST(ROUND((") + expr + QStringLiteral(")*100) AS BIGINT))");
}

// The same on SQLite through cents_sum() (each stored amount taken to its
// cent and added as an integer, at the cost of SUM: the per-row ROUND and
// CAST above cost a third more), where a SUM of the stored doubles would
// drift from the exact sum once a group's amounts are large (217 amounts,
// one of 9,999,999,999,999.99: a cent lost).
QString amountSum(const db::Dialect& dialect, const QString& expr) {
  return dialect.pick(QStringLiteral("cents_sum(") + expr + QLatin1Char(')'), centsSum(expr));
}

// The condition over the result columns: only those names, grid operators,
// '?' placeholders, numbers and brackets. Anything else fails the routine.
bool conditionOk(const QString& cond, const QStringList& columns) {
  static const QSet<QString> words = {QStringLiteral("AND"),  QStringLiteral("OR"),      QStringLiteral("NOT"),
                                      QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("IN"),
                                      QStringLiteral("IS"),   QStringLiteral("NULL")};
  QSet<QString> names;
  for (const QString& c : columns) names.insert(c.toUpper());
  static const QRegularExpression token(QStringLiteral("[A-Za-z_][A-Za-z_0-9]*|\\d+(?:\\.\\d+)?|<>|<=|>=|[=<>(),?]|\\s+"));
  qsizetype at = 0;
  while (at < cond.size()) {
    const auto m = token.match(cond, at, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch() || m.capturedLength() == 0) return false;
    const QString t = m.captured();
    if (t.front().isLetter() || t.front() == QLatin1Char('_')) {
      const QString up = t.toUpper();
      if (!words.contains(up) && !names.contains(up)) return false;
    }
    at += m.capturedLength();
  }
  return true;
}

// The trailing condition arguments from position `at`: its text, then its values.
bool readCondition(const QVariantList& args, int at, const QStringList& columns, QString* sql, QVariantList* binds,
                   QString* error) {
  sql->clear();
  binds->clear();
  if (args.size() <= at) return true;
  const QString cond = args.at(at).toString().trimmed();
  *binds = args.mid(at + 1);
  if (cond.isEmpty()) return binds->isEmpty() || fail(error, QStringLiteral("values without a condition"));
  if (!conditionOk(cond, columns)) return fail(error, QStringLiteral("the condition names what the result does not hold"));
  if (cond.count(QLatin1Char('?')) != binds->size())
    return fail(error, QStringLiteral("the condition's values do not match its placeholders"));
  // " and <cond>" as the screen's filter text gives it, or the bare condition.
  static const QRegularExpression leadingAnd(QStringLiteral("^AND\\s+"), QRegularExpression::CaseInsensitiveOption);
  *sql = QStringLiteral(" AND (") + QString(cond).remove(leadingAnd) + QLatin1Char(')');
  return true;
}

QString totalText(qsizetype rows) { return QStringLiteral("总计:%1条").arg(rows); }

// Amount columns of the ledger's fixed cost kinds, in the order they show.
struct Kind {
  const char* code;
  const char16_t* name;
};
constexpr Kind kFixedKinds[] = {{"F1", u"油费"},   {"F2", u"维修费"}, {"F3", u"保养费"}, {"F4", u"违章罚款"},
                                {"F5", u"年检费"}, {"F6", u"保险费"}, {"F8", u"养路费"}, {"F9", u"路桥费"}};

// sp_FYTJwithoutTotal / sp_FYTJ (cCode, dtStart, dtEnd, BM):
// one row per vehicle with ledger rows in the period, ordered by plate:
//   车牌号, 部门, 车辆类别 (the vehicle's department and type names),
//   one amount column per cost kind: 油费, 维修费, 保养费, 违章罚款, 年检费,
//   保险费, 养路费, 路桥费 always, then every other kind found in the selection
//   (dictionary category "13", named by its name; an unknown code by itself)
//   in code order, and 合计, the vehicle's sum over all kinds.
// A ledger row whose vehicle no longer exists counts under an empty plate
// when neither plate nor department restricts the selection. sp_FYTJ adds
// the total row.
bool costStatistics(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error,
                    bool withTotal) {
  if (args.size() != 4) return fail(error, QStringLiteral("sp_FYTJ takes 4 parameters"));
  const QString plate = args.at(0).toString().trimmed();
  const QString dept = args.at(3).toString().trimmed();
  QDate from, to;
  if (!readDay(args.at(1), &from) || !readDay(args.at(2), &to))
    return fail(error, QStringLiteral("sp_FYTJ: a date text is no date"));

  // The vehicles of the selection, in plate order.
  struct Vehicle {
    QString plate, dept, type;
  };
  QList<qint64> order;
  QHash<qint64, Vehicle> vehicles;
  {
    QString sql = QStringLiteral(
        "SELECT c.AutoID,c.cCode,d.cName,t.cName FROM tCar c "
        "LEFT OUTER JOIN tBase d ON c.cDepCode=d.cCode AND d.cCCode='01' "
        "LEFT OUTER JOIN tBase t ON c.cLBM=t.cCode AND t.cCCode='07' WHERE 1=1");
    QVariantList binds;
    if (!plate.isEmpty()) {
      sql += QStringLiteral(" AND c.cCode LIKE ?") + db::likeEscape();
      binds << db::containsPattern(plate);
    }
    if (!dept.isEmpty()) {
      sql += QStringLiteral(" AND d.cName LIKE ?") + db::likeEscape();
      binds << db::containsPattern(dept);
    }
    sql += QStringLiteral(" ORDER BY c.cCode,c.AutoID");
    // Stepped on the engine's own handle (in the caller's transaction): no
    // driver row or variant per row.
    db::RowReader r;
    if (!r.run(db, sql, binds, error)) return false;
    while (r.next()) {
      const qint64 id = r.integer(0);
      order << id;
      vehicles.insert(id, {QString::fromUtf8(r.text(1)), QString::fromUtf8(r.text(2)), QString::fromUtf8(r.text(3))});
    }
    if (r.failed()) return fail(error, r.error());
  }
  const bool restricted = !plate.isEmpty() || !dept.isEmpty();

  // The ledger's sums per vehicle and kind, read in the order of the index
  // (vehicle, kind, date, amount) alone: the period is tested on the index
  // entries, not searched through the date index (which would read every
  // row's table page and sort them all for the grouping).
  const db::Dialect& dialect = db::Dialect::of(db);
  // Each group's sum in whole cents (exact at any size of amount).
  const QString kindExpr = dialect.groupingText(QStringLiteral("a.cFB"));
  const QString centsExpr = amountSum(dialect, QStringLiteral("a.dMoney"));
  QString sql = QStringLiteral("SELECT a.iCarID,") + kindExpr + QLatin1Char(',') + centsExpr +
                QStringLiteral(" FROM tFYMX a WHERE 1=1");
  QVariantList binds;
  period(dialect.unindexed(QStringLiteral("a.dtDate")), from, to, &sql, &binds);
  sql += QStringLiteral(" GROUP BY a.iCarID,") + kindExpr;
  // Kind codes compare without regard to case (as the text columns do): one
  // spelling stands for all of a code's. Each group's kind is found by the
  // bytes read (a handful of distinct texts over thousands of groups), its
  // spelling worked out once per distinct text.
  QList<QString> kindCodes;           // kind number -> the spelling shown
  QHash<QString, int> kindByUpper;    // upper-case code -> kind number
  QHash<QByteArray, int> kindByBytes;  // the text as read -> kind number
  for (const Kind& k : kFixedKinds) {
    kindByUpper.insert(QString::fromLatin1(k.code).toUpper(), int(kindCodes.size()));
    kindCodes << QString::fromLatin1(k.code);
  }
  const int fixedKinds = int(kindCodes.size());
  std::vector<bool> kindSeen(size_t(fixedKinds), false);
  const auto kindOf = [&](const char* text, int length) {
    const QByteArray bytes = QByteArray::fromRawData(text ? text : "", text ? length : 0);
    if (const auto it = kindByBytes.constFind(bytes); it != kindByBytes.constEnd()) return *it;
    const QString read = QString::fromUtf8(bytes).trimmed();
    int kind = kindByUpper.value(read.toUpper(), -1);
    if (kind < 0) {
      kind = int(kindCodes.size());
      kindCodes << read;
      kindByUpper.insert(read.toUpper(), kind);
      kindSeen.push_back(false);
    }
    kindByBytes.insert(QByteArray(bytes.constData(), bytes.size()), kind);
    return kind;
  };
  // Per vehicle (-1: a ledger row without one) its cents per kind number.
  QHash<qint64, std::vector<qint64>> sums;
  bool orphans = false;
  const auto addGroup = [&](qint64 car, int kind, qint64 cents) {
    if (!vehicles.contains(car)) {
      if (restricted) return;
      orphans = true;
    }
    std::vector<qint64>& byKind = sums[car];
    if (byKind.size() <= size_t(kind)) byKind.resize(size_t(kind) + 1, 0);
    byKind[size_t(kind)] += cents;
    kindSeen[size_t(kind)] = true;
  };
  {
    // The groups stepped on the engine's own handle.
    db::RowReader r;
    if (!r.run(db, sql, binds, error)) return false;
    while (r.next()) {
      const qint64 car = r.isNull(0) ? -1 : r.integer(0);
      const QByteArrayView kindText = r.text(1);
      addGroup(car, kindOf(kindText.data(), int(kindText.size())), r.integer(2));
    }
    if (r.failed()) return fail(error, r.error());
  }
  // The kind columns: the fixed kinds, then every other kind read, in code
  // order.
  QList<int> columnKinds;  // column -> kind number
  QStringList names;
  for (int k = 0; k < fixedKinds; ++k) {
    columnKinds << k;
    names << QString::fromUtf16(kFixedKinds[k].name);
  }
  QList<int> others;
  for (int k = fixedKinds; k < int(kindCodes.size()); ++k)
    if (kindSeen[size_t(k)]) others << k;
  std::sort(others.begin(), others.end(), [&](int a, int b) { return kindCodes[a] < kindCodes[b]; });
  if (!others.isEmpty()) {
    QHash<QString, QString> dictionary;
    QSqlQuery d(db);
    if (!db::run(d, QStringLiteral("SELECT cCode,cName FROM tBase WHERE cCCode='13'"), {}, error)) return false;
    while (d.next()) dictionary.insert(d.value(0).toString().trimmed().toUpper(), d.value(1).toString().trimmed());
    for (int k : others) {
      const QString& code = kindCodes[k];
      QString name = dictionary.value(code.toUpper());
      if (name.isEmpty()) name = code;
      if (names.contains(name, Qt::CaseInsensitive) || name == QLatin1String("合计")) name += QStringLiteral("(%1)").arg(code);
      columnKinds << k;
      names << name;
    }
  }

  result->columns = QStringList{QStringLiteral("车牌号"), QStringLiteral("部门"), QStringLiteral("车辆类别")} + names +
                    QStringList{QStringLiteral("合计")};
  const int amountColumns = int(columnKinds.size());
  QVector<qint64> totals(amountColumns + 1, 0);
  result->rows.reserve(sums.size() + 2);
  const auto addRow = [&](const Vehicle& v, const std::vector<qint64>& byKind) {
    QVariantList row;
    row.reserve(3 + amountColumns + 1);
    row << v.plate << v.dept << v.type;
    qint64 all = 0;
    for (int i = 0; i < amountColumns; ++i) {
      const size_t k = size_t(columnKinds[i]);
      const qint64 x = k < byKind.size() ? byKind[k] : 0;
      row << double(x) / 100.0;
      totals[i] += x;
      all += x;
    }
    row << double(all) / 100.0;
    totals[amountColumns] += all;
    result->rows << row;
  };
  for (qint64 id : order)
    if (const auto it = sums.constFind(id); it != sums.constEnd()) addRow(vehicles.value(id), *it);
  if (orphans) {
    std::vector<qint64> merged(kindCodes.size(), 0);
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
      if (!vehicles.contains(it.key()))
        for (size_t k = 0; k < it.value().size(); ++k) merged[k] += it.value()[k];
    addRow({}, merged);
  }
  if (withTotal) {
    QVariantList row{totalText(result->rows.size()), QVariant(), QVariant()};
    for (qint64 t : totals) row << db::exactAmount(t);
    result->rows << row;
  }
  return true;
}

// prCarMonth (OP, Mbedt, MEndt, Ybedt, SW, BM [, condition, values...]):
// every vehicle of the selection (SW its key, "0" or empty for all; BM the
// department name, contained), ordered by plate, with
//   BX insurance (F6) and NJ inspection (F5): the year so far, since both
//     are paid once a year and the month alone would mostly show nothing;
//   JY fuel (F1), WX repair (F2), YL road-maintenance fee (F8): the month,
//   JYLJ, WXLJ, YLLJ: the same, the year so far.
// The month is [Mbedt's day, MEndt's day), the year so far [Ybedt's day,
// MEndt's day): the times of the bound texts are ignored, so a record made
// at midnight on the 1st belongs to its month. A vehicle without costs shows
// zeros.
// OP 0 columns: Car, BM, BX, NJ, JY, JYLJ, WX, WXLJ, YL, YLLJ, AutoID.
// OP 1 columns: 车牌号, 部门, 保险费, 年检费, 燃油费本月, 燃油费累计,
//   修理费本月, 修理费累计, 养路费本月, 养路费累计, AutoID, and the total row.
// The condition (the grid's filter) is written in the OP 0 names.
bool carMonth(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() < 6) return fail(error, QStringLiteral("prCarMonth takes 6 parameters"));
  bool opOk = false;
  const int op = args.at(0).toInt(&opOk);
  if (!opOk || (op != 0 && op != 1)) return fail(error, QStringLiteral("prCarMonth: OP is 0 or 1"));
  QDate month, next, year;
  if (!readDay(args.at(1), &month) || !readDay(args.at(2), &next) || !readDay(args.at(3), &year) ||
      !month.isValid() || !next.isValid() || !year.isValid())
    return fail(error, QStringLiteral("prCarMonth: a bound is no date"));
  const QString sw = args.at(4).toString().trimmed();
  const QString dept = args.at(5).toString().trimmed();
  static const QStringList screen = {QStringLiteral("Car"), QStringLiteral("BM"),   QStringLiteral("BX"),
                                     QStringLiteral("NJ"),  QStringLiteral("JY"),   QStringLiteral("JYLJ"),
                                     QStringLiteral("WX"),  QStringLiteral("WXLJ"), QStringLiteral("YL"),
                                     QStringLiteral("YLLJ"), QStringLiteral("AutoID")};
  QString cond;
  QVariantList condBinds;
  if (!readCondition(args, 6, screen, &cond, &condBinds, error)) return false;

  // The ledger's sums per vehicle, in whole cents on both engines (exact at
  // any size of amount). On SQLite the rows are read in the order of the
  // covering index (vehicle, kind, date, amount), the period tested on its
  // entries ('+': a range search of the date index would read every row's
  // table page and sort them all for the grouping), each kind compared in
  // the collation of its column. PostgreSQL first groups the rows by vehicle,
  // kind and whether they fall in the month, hashing the kind as plain
  // upper-case text (comparing citext lower-cases both sides every time) and
  // summing integer cents (no numeric adding); the few groups per vehicle are
  // then spread over the columns. The result shows each sum as an amount
  // (what the grid's condition compares) and hands on its cents.
  const db::Dialect& dialect = db::Dialect::of(db);
  static const char* const kSums[8][3] = {{"BX", "F6", ""}, {"NJ", "F5", ""},     {"JY", "F1", "m"},
                                          {"JYLJ", "F1", ""}, {"WX", "F2", "m"}, {"WXLJ", "F2", ""},
                                          {"YL", "F8", "m"},  {"YLLJ", "F8", ""}};
  QStringList liteSums, pgSums, shown, hidden;
  for (const auto& c : kSums) {
    const QString name = QLatin1String(c[0]), kind = QLatin1String(c[1]);
    const bool month = *c[2] != 0;
    liteSums << QStringLiteral("cents_sum(CASE WHEN a.cFB='%1'%2 THEN a.dMoney ELSE 0 END) AS %3")
                    .arg(kind, month ? QStringLiteral(" AND a.m=1") : QString(), name);
    pgSums << QStringLiteral("SUM(CASE WHEN g.k='%1'%2 THEN g.s ELSE 0 END) AS %3")
                  .arg(kind, month ? QStringLiteral(" AND g.m=1") : QString(), name);
    shown << QStringLiteral("COALESCE(s.%1,0)/100.0 AS %1").arg(name);
    hidden << QStringLiteral("CAST(COALESCE(s.%1,0) AS BIGINT) AS zc%1_").arg(name);
  }
  const QString sums = dialect.pick(
      QStringLiteral("SELECT a.iCarID,") + liteSums.join(QLatin1Char(',')) +
          QStringLiteral(" FROM (SELECT iCarID,cFB,dMoney,CASE WHEN dtDate>=? THEN 1 ELSE 0 END AS m FROM tFYMX "
                         "WHERE cFB IN ('F1','F2','F5','F6','F8') AND +dtDate>=? AND +dtDate<?) a GROUP BY a.iCarID"),
      QStringLiteral("SELECT g.iCarID,") + pgSums.join(QLatin1Char(',')) +
          QStringLiteral(" FROM (SELECT a.iCarID,UPPER(CAST(a.cFB AS text)) AS k,CASE WHEN a.dtDate>=? THEN 1 ELSE 0 "
                         "END AS m,") +
          centsSum(QStringLiteral("a.dMoney")) +
          QStringLiteral(
              " AS s FROM tFYMX a WHERE a.dtDate>=? AND a.dtDate<? GROUP BY 1,2,3) g "
              "WHERE g.k IN ('F1','F2','F5','F6','F8') GROUP BY g.iCarID"));
  QString sql = QStringLiteral("SELECT * FROM (SELECT c.cCode AS Car,d.cName AS BM,") + shown.join(QLatin1Char(',')) +
                QStringLiteral(",c.AutoID AS AutoID,") + hidden.join(QLatin1Char(',')) +
                QStringLiteral(" FROM tCar c "
                               "LEFT OUTER JOIN tBase d ON c.cDepCode=d.cCode AND d.cCCode='01' "
                               "LEFT OUTER JOIN (") +
                sums + QStringLiteral(") s ON s.iCarID=c.AutoID WHERE 1=1");
  QVariantList binds{dates::param(month), dates::param(year), dates::param(next)};
  if (!sw.isEmpty() && sw != QLatin1String("0")) {
    bool ok = false;
    const qlonglong key = sw.toLongLong(&ok);
    sql += QStringLiteral(" AND c.AutoID=?");
    binds << (ok ? key : -1);  // text that is no key selects no vehicle
  }
  if (!dept.isEmpty()) {
    sql += QStringLiteral(" AND d.cName LIKE ?") + db::likeEscape();
    binds << db::containsPattern(dept);
  }
  sql += QStringLiteral(") t WHERE 1=1") + cond + QStringLiteral(" ORDER BY Car,AutoID");
  binds << condBinds;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
  if (!db::run(q, sql, binds, error)) return false;
  QVector<qint64> totals(8, 0);
  while (q.next()) {
    QVariantList row{q.value(0).toString(), q.value(1).isNull() ? QVariant() : QVariant(q.value(1).toString())};
    for (int i = 0; i < 8; ++i) {
      const qint64 x = q.value(11 + i).toLongLong();
      row << double(x) / 100.0;
      totals[i] += x;
    }
    row << q.value(10).toLongLong();
    result->rows << row;
  }
  if (op == 0) {
    result->columns = screen;
    return true;
  }
  result->columns = {QStringLiteral("车牌号"),     QStringLiteral("部门"),       QStringLiteral("保险费"),
                     QStringLiteral("年检费"),     QStringLiteral("燃油费本月"), QStringLiteral("燃油费累计"),
                     QStringLiteral("修理费本月"), QStringLiteral("修理费累计"), QStringLiteral("养路费本月"),
                     QStringLiteral("养路费累计"), QStringLiteral("AutoID")};
  QVariantList total{totalText(result->rows.size()), QVariant()};
  for (qint64 t : totals) total << db::exactAmount(t);
  total << -1;
  result->rows << total;
  return true;
}

// prdepttj (op, BM, bedt, endt, Va [, values...]): one row per department
// with activity in the period, ordered by name:
//   Na   the department's name (empty for vehicles without a department),
//   SL   fuel quantity: tJYB.dQuantity of the refuellings dated in the period,
//   GLS  kilometres: the trips (tCSCB) that left in the period, each its
//        returned minus its departure odometer, 0 while not returned (as the
//        trip report's distance),
//   JE   money: the cost ledger tFYMX in the period (every cost kind),
// each by the record's vehicle and that vehicle's department (a code of the
// dictionary's department category "01"). Everything without a department
// makes one row with an empty name: vehicles with no code, with a code that
// names no department, and records whose vehicle no longer exists. BM (a
// department code) restricts to that department; Va is the grid's filter
// over Na, SL, GLS and JE. op 1 adds the total row.
bool deptStatistics(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() < 5) return fail(error, QStringLiteral("prdepttj takes 5 parameters"));
  bool opOk = false;
  const int op = args.at(0).toInt(&opOk);
  if (!opOk || (op != 0 && op != 1)) return fail(error, QStringLiteral("prdepttj: op is 0 or 1"));
  const QString bm = args.at(1).toString().trimmed();
  QDate from, to;
  if (!readDay(args.at(2), &from) || !readDay(args.at(3), &to))
    return fail(error, QStringLiteral("prdepttj: a date text is no date"));
  static const QStringList columns = {QStringLiteral("Na"), QStringLiteral("SL"), QStringLiteral("GLS"),
                                      QStringLiteral("JE")};
  QString cond;
  QVariantList condBinds;
  if (!readCondition(args, 4, columns, &cond, &condBinds, error)) return false;

  // Each source summed per vehicle in cents, read in the order of its
  // covering index (vehicle, date, values): the period is tested on the
  // index entries, so no table page is read and nothing is sorted; only the
  // few rows per vehicle are then grouped by department.
  const db::Dialect& dialect = db::Dialect::of(db);
  QVariantList binds;
  const auto source = [&](const QString& select, const QString& table, const QString& dateCol) {
    QString s = QStringLiteral("SELECT iCarID,") + select + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE 1=1");
    period(dialect.unindexed(dateCol), from, to, &s, &binds);
    return s + QStringLiteral(" GROUP BY iCarID");
  };
  const QString fuel = source(amountSum(dialect, QStringLiteral("dQuantity")) + QStringLiteral(" AS SL,0 AS GLS,0 AS JE"),
                              QStringLiteral("tJYB"), QStringLiteral("dtDate"));
  const QString trips = source(
      QStringLiteral("0 AS SL,") +
          amountSum(dialect, QStringLiteral("CASE WHEN COALESCE(dSCLC,0)=0 THEN 0 ELSE COALESCE(dSCLC,0)-COALESCE(dCCLC,0) END")) +
          QStringLiteral(" AS GLS,0 AS JE"),
      QStringLiteral("tCSCB"), QStringLiteral("dtCCDate"));
  const QString money = source(QStringLiteral("0 AS SL,0 AS GLS,") + amountSum(dialect, QStringLiteral("dMoney")) +
                                   QStringLiteral(" AS JE"),
                               QStringLiteral("tFYMX"), QStringLiteral("dtDate"));
  // Grouped by the department row found (none: one group of NULLs); the
  // sums shown as amounts (what the grid's condition compares), their cents
  // handed on.
  QString sql = QStringLiteral(
                    "SELECT * FROM (SELECT COALESCE(d.cName,'') AS Na,SUM(x.SL)/100.0 AS SL,SUM(x.GLS)/100.0 AS GLS,"
                    "SUM(x.JE)/100.0 AS JE,CAST(SUM(x.SL) AS BIGINT) AS zcSL_,CAST(SUM(x.GLS) AS BIGINT) AS zcGLS_,"
                    "CAST(SUM(x.JE) AS BIGINT) AS zcJE_ FROM (") +
                fuel + QStringLiteral(" UNION ALL ") + trips + QStringLiteral(" UNION ALL ") + money +
                QStringLiteral(") x LEFT OUTER JOIN tCar c ON x.iCarID=c.AutoID "
                               "LEFT OUTER JOIN tBase d ON c.cDepCode=d.cCode AND d.cCCode='01' WHERE 1=1");
  if (!bm.isEmpty()) {
    sql += QStringLiteral(" AND c.cDepCode=?");
    binds << bm;
  }
  sql += QStringLiteral(" GROUP BY d.cCode,d.cName) t WHERE 1=1") + cond + QStringLiteral(" ORDER BY Na");
  binds << condBinds;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
  if (!db::run(q, sql, binds, error)) return false;
  result->columns = columns;
  QVector<qint64> totals(3, 0);
  while (q.next()) {
    QVariantList row{q.value(0).toString()};
    for (int i = 0; i < 3; ++i) {
      const qint64 x = q.value(4 + i).toLongLong();
      row << double(x) / 100.0;
      totals[i] += x;
    }
    result->rows << row;
  }
  if (op == 1) {
    QVariantList total{totalText(result->rows.size())};
    for (qint64 t : totals) total << db::exactAmount(t);
    result->rows << total;
  }
  return true;
}

// The statistics only read.
[[maybe_unused]] const bool registered = [] {
  constexpr auto reads = db::procedures::Access::Reads;
  db::procedures::add(QStringLiteral("sp_FYTJwithoutTotal"),
                      [](const QSqlDatabase& db, const QVariantList& a, db::ProcResult* r, QString* e) {
                        return costStatistics(db, a, r, e, false);
                      }, reads);
  db::procedures::add(QStringLiteral("sp_FYTJ"),
                      [](const QSqlDatabase& db, const QVariantList& a, db::ProcResult* r, QString* e) {
                        return costStatistics(db, a, r, e, true);
                      }, reads);
  db::procedures::add(QStringLiteral("prCarMonth"), carMonth, reads);
  db::procedures::add(QStringLiteral("prdepttj"), deptStatistics, reads);
  return true;
}();

}  // namespace
