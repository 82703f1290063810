#include "database/schema.h"

#include <QRegularExpression>

#include "database/dialect.h"

namespace db::schema {
namespace {

Column T(const char* n) { return {QString::fromLatin1(n), Type::Text, {}}; }
Column D(const char* n) { return {QString::fromLatin1(n), Type::Date, {}}; }
Column M(const char* n, const char* dflt = "") { return {QString::fromLatin1(n), Type::Money, QString::fromLatin1(dflt)}; }
Column I(const char* n, const char* dflt = "") { return {QString::fromLatin1(n), Type::Int, QString::fromLatin1(dflt)}; }
Column B(const char* n) { return {QString::fromLatin1(n), Type::Bit, {}}; }
Column K(const char* n) { return {QString::fromLatin1(n), Type::Identity, {}}; }
Column L(const char* n) { return {QString::fromLatin1(n), Type::Blob, {}}; }

QList<Table> buildTables() {
  return {
      // Users, roles and authorities.
      {"tUser", {T("cUCode"), T("cUName"), T("cPYCode"), T("cPWD"), B("bUsed"), B("bAdmin")}, {"cUCode"}},
      {"tRole", {T("cRCode"), T("cRName")}, {"cRCode"}},
      {"tUserRole", {T("cUCode"), T("cRCode")}, {"cUCode", "cRCode"}},
      {"tURAuth", {T("cURCode"), T("cACode"), I("iFlag"), I("iState")}, {"cURCode", "cACode", "iFlag"}},
      {"tAuth", {T("cACode"), T("cAName"), T("cPACode")}, {"cACode"}},
      // Dictionary, options, departments and the company name.
      {"tBase", {T("cCCode"), T("cCode"), T("cName"), T("cPYCode")}, {"cCCode", "cCode"}},
      // Staff and partner units.
      {"tPerson",
       {T("cPCode"), T("cPName"), T("cPYCode"), T("cDCode"), T("cDuty"), T("cCardNo"), T("cSex"), T("cPhone"),
        T("cEmail"), T("cAddress")},
       {"cPCode"}},
      {"tUnit",
       {T("cCode"), T("cName"), T("cPYCode"), T("cLB"), T("cContact"), T("cPhone"), T("cMobile"), T("cKHH"),
        T("cZH"), T("cAddress"), T("cMemo")},
       {"cCode"}},
      // Drivers with their reviews and photographs.
      {"tDriver",
       {T("cCode"), T("cName"), T("cPYCode"), T("cSex"), T("cCardNo"), D("dtBirthday"), T("cMZ"), T("cJG"),
        T("cDepCode"), T("cPhone"), T("cEMail"), T("cJZH"), T("cLB"), T("cFZJG"), D("dtFZRQ"), T("cAddress"),
        T("cGZJL")},
       {"cCode"}},
      {"tNSB", {K("AutoID"), T("cCode"), D("dtNSDate"), D("dtYXDate"), T("cMemo")}, {}},
      {"tDriverImg", {K("AutoID"), T("cCode"), L("oleImg")}, {}},
      // Vehicles and their photographs.
      {"tCar",
       {K("AutoID"), T("cCode"), T("cDescription"), T("cPPM"), T("cCXM"), T("cLBM"), T("cDriverCode"), D("dtDate"),
        T("cUnitCode"), M("dMoney"), M("dInit"), T("cDepCode"), M("dBYJGLC"), I("iDays"), T("cPosition"),
        T("cStatus"), M("dHYL"), T("cFDJ"), T("cCJH"), M("dZZ"), I("iZW"), T("cMemo")},
       {}},
      {"tCarImg", {K("AutoID"), I("iPID"), L("oleImg")}, {}},
      // Fuel cards and their top-ups.
      {"tCard", {K("ID"), T("Card"), D("DT"), T("JBR"), T("GSYZ"), M("JE"), M("LJJE"), T("Remark")}, {}},
      {"tCardCZ", {K("id"), I("Card"), D("dt"), T("JBR"), M("JE"), M("YE"), T("Remark")}, {}},
      // The cost ledger.
      {"tFYMX",
       {K("AutoID"), I("iPID"), D("dtDate"), T("cFB"), M("dMoney"), I("iCarID"), T("cHandler"), T("cDWBH")},
       {}},
      // Daily records.
      {"tBYB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cLB"), T("cBYXM"), M("dMoney"), M("dBYLC"), T("cHandler"),
        T("cDWBH"), T("cMemo")},
       {}},
      {"tGFB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cFB"), M("dMoney"), T("cHandler"), T("cDWBH"), T("cJFFS"),
        I("iJFZQ"), T("cMemo")},
       {}},
      {"tWZB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cDriver"), T("cAddress"), T("cLB"), I("iKF"), M("dMoney"),
        T("cMemo")},
       {}},
      {"tNJB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cNJZH"), T("cDWBH"), T("cHandler"), M("dMoney"), D("dtNext"),
        T("cMemo")},
       {}},
      {"tBXB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cBDH"), T("cDWBH"), T("cLB"), T("cBXXM"), M("dMoney"),
        T("cHandler"), D("dtCBDate"), T("cMemo")},
       {}},
      {"tJYB",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cPZ"), M("dQuantity"), M("dPrice"), M("dMoney"), T("cHandler"),
        T("cDWBH"), M("dDQLC"), M("dSCLC"), M("dSCXC"), M("dSCYL"), M("dSCYH"), I("Cardid", "0"), M("CardJe", "0"),
        M("CardYe", "0"), T("cMemo")},
       {}},
      {"tInMoney",
       {K("AutoID"), I("iCarID"), D("dtDate"), T("cFB"), M("dMoney"), T("cHandler"), D("JBDT"), T("cDWBH"),
        T("Driver"), M("DriverSR"), T("cMemo")},
       {}},
      {"tCSCB",
       {K("AutoID"), I("iCarID"), D("dtCCDate"), T("cDriver"), T("cYCR"), T("cSXRY"), T("cCCYY"), T("cCCSM"),
        T("cMDD"), M("dCCLC"), D("dtYJHCDate"), T("cDCode"), D("dtSCDate"), M("dSCLC"), T("cTFWZ"), T("cMemo")},
       {}},
      {"tWXB",
       {K("AutoID"), I("iCarID"), D("dtSXDate"), T("cSXYY"), T("cHandler"), T("cDWBH"), D("dtYJDate"),
        D("dtQCDate"), T("cWXLB"), T("cWXXM"), T("cSYCL"), M("dMoney"), T("cMemo")},
       {}},
      // The schema version stamp that the programs check.
      {"tDBVersion", {I("iVersion")}, {}},
  };
}

// The indexes that lists, pickers, in-use checks, deletes, reports and the
// rights check filter or join on (primary keys are indexed by themselves).
QList<Index> buildIndexes() {
  QList<Index> ix;
  auto add = [&ix](const char* table, std::initializer_list<const char*> cols, int since, int until = 0) {
    Index i;
    i.table = QString::fromLatin1(table);
    for (const char* c : cols) i.columns << QString::fromLatin1(c);
    i.since = since;
    i.until = until;
    ix << i;
  };
  // Users, roles and authorities: members of a role, holders of a code,
  // children in the authority tree.
  add("tUserRole", {"cRCode"}, 2);
  add("tURAuth", {"cACode"}, 2);
  add("tAuth", {"cPACode"}, 2);
  // Master data: departments, dictionary codes in use, drivers' records.
  add("tPerson", {"cDCode"}, 2);
  add("tDriver", {"cDepCode"}, 2);
  add("tDriver", {"cMZ"}, 2);
  add("tDriver", {"cJG"}, 2);
  add("tDriver", {"cName"}, 3);
  // A record's photographs and licence reviews, read by their owner in order.
  add("tCarImg", {"iPID", "AutoID"}, 3);
  add("tDriverImg", {"cCode", "AutoID"}, 3);
  add("tNSB", {"cCode", "AutoID"}, 3);
  add("tNSB", {"cCode"}, 2);
  add("tDriverImg", {"cCode"}, 2);
  add("tCar", {"cCode"}, 2);
  add("tCar", {"cDriverCode"}, 2);
  add("tCar", {"cUnitCode"}, 2);
  add("tCar", {"cDepCode"}, 2);
  add("tCar", {"cPPM"}, 2);
  add("tCar", {"cCXM"}, 2);
  add("tCar", {"cLBM"}, 2);
  add("tCarImg", {"iPID"}, 2);
  // Fuel cards and their top-ups.
  add("tCard", {"Card"}, 2);
  add("tCardCZ", {"Card", "dt"}, 2);
  add("tCardCZ", {"dt"}, 2);
  // The ledger and the daily records: one vehicle's rows in date order (and
  // key order within a day: 打印 reads a vehicle's first records and then
  // those after the last one read through it, no sort), a date range, the
  // partner unit, and the dictionary codes in use.
  add("tFYMX", {"iCarID", "dtDate"}, 2, 7);
  add("tFYMX", {"iCarID", "dtDate", "AutoID"}, 7);
  add("tFYMX", {"dtDate"}, 2);
  add("tFYMX", {"iPID"}, 2);
  add("tFYMX", {"cDWBH"}, 2);
  for (const char* t : {"tBYB", "tGFB", "tWZB", "tNJB", "tBXB", "tJYB", "tInMoney"}) {
    add(t, {"iCarID", "dtDate"}, 2, 7);
    add(t, {"iCarID", "dtDate", "AutoID"}, 7);
    add(t, {"dtDate"}, 2);
  }
  for (const char* t : {"tBYB", "tGFB", "tNJB", "tBXB", "tJYB", "tInMoney"}) add(t, {"cDWBH"}, 2);
  add("tBYB", {"cLB"}, 2);
  add("tGFB", {"cFB"}, 2);
  add("tWZB", {"cLB"}, 2);
  add("tWZB", {"cDriver"}, 2);
  add("tBXB", {"cLB"}, 2);
  add("tJYB", {"cPZ"}, 2);
  add("tJYB", {"Cardid"}, 2);
  add("tCSCB", {"iCarID", "dtCCDate"}, 2, 7);
  add("tCSCB", {"iCarID", "dtCCDate", "AutoID"}, 7);
  add("tCSCB", {"dtCCDate"}, 2);
  add("tCSCB", {"cDriver"}, 2);
  add("tCSCB", {"cDCode"}, 2);
  add("tCSCB", {"cYCR"}, 2);
  add("tCSCB", {"cCCYY"}, 2);
  add("tWXB", {"iCarID", "dtSXDate"}, 2, 7);
  add("tWXB", {"iCarID", "dtSXDate", "AutoID"}, 7);
  add("tWXB", {"dtSXDate"}, 2);
  add("tWXB", {"cDWBH"}, 2);
  add("tWXB", {"cWXLB"}, 2);
  // The statistics read every row of a period grouped by vehicle (and kind)
  // from these alone, in their order: no table page, no sort.
  add("tFYMX", {"iCarID", "cFB", "dtDate", "dMoney"}, 5);
  add("tJYB", {"iCarID", "dtDate", "dQuantity"}, 5);
  add("tCSCB", {"iCarID", "dtCCDate", "dCCLC", "dSCLC"}, 5);
  // The expiry reminder: each key's due dates (the latest due day of a
  // vehicle or driver) and the due dates in a window, in listed order.
  add("tBXB", {"iCarID", "dtCBDate"}, 5);
  add("tBXB", {"dtCBDate", "iCarID"}, 5);
  add("tNJB", {"iCarID", "dtNext"}, 5);
  add("tNJB", {"dtNext", "iCarID"}, 5);
  add("tNSB", {"cCode", "dtYXDate"}, 5);
  add("tNSB", {"dtYXDate", "cCode"}, 5);
  for (const int at : {1, 0}) {
    Index fee;
    fee.table = QStringLiteral("tGFB");
    fee.columns = {QStringLiteral("iCarID")};
    fee.since = 5;
    fee.expression = [](Engine e) { return feeDueExpression(e); };
    fee.expressionAt = at;
    fee.expressionName = QStringLiteral("due");
    ix << fee;
  }
  // A vehicle's greatest odometer readings (maintenance by mileage).
  add("tJYB", {"iCarID", "dDQLC"}, 5);
  add("tCSCB", {"iCarID", "dSCLC"}, 5);
  add("tCSCB", {"iCarID", "dCCLC"}, 5);
  // A vehicle's latest maintenance: latest date, then the higher reading.
  add("tBYB", {"iCarID", "dtDate", "dBYLC"}, 5);
  // A driver's violations in date order (the driver archive's tab).
  add("tWZB", {"cDriver", "dtDate"}, 5);
  return ix;
}

}  // namespace

const QList<Table>& tables() {
  static const QList<Table> t = buildTables();
  return t;
}

const QList<Index>& indexes() {
  static const QList<Index> i = buildIndexes();
  return i;
}

const QList<Migration>& migrations() {
  // No version so far moves data.
  static const QList<Migration> m;
  return m;
}

QList<Index> indexesOver(const QString& function, Engine e, int version) {
  QList<Index> out;
  const QRegularExpression call(QStringLiteral("\\b") + QRegularExpression::escape(function) + QStringLiteral("\\s*\\("),
                                QRegularExpression::CaseInsensitiveOption);
  for (const Index& i : indexes())
    if (i.liveAt(version) && i.expression && call.match(i.expression(e)).hasMatch()) out << i;
  return out;
}

QString Index::name() const {
  QStringList parts = columns;
  if (expression) parts.insert(qBound(0, expressionAt, int(parts.size())), expressionName);
  return QStringLiteral("ix_") + table + QLatin1Char('_') + parts.join(QLatin1Char('_'));
}

QStringList Index::terms(Engine e) const {
  QStringList out = columns;
  if (expression) out.insert(qBound(0, expressionAt, int(out.size())), QLatin1Char('(') + expression(e) + QLatin1Char(')'));
  return out;
}

QString feeDueExpression(Engine e, const QString& alias) {
  const Dialect& d = Dialect::of(e);
  return d.addDays(d.addMonths(alias + QStringLiteral("dtDate"), QStringLiteral("COALESCE(") + alias + QStringLiteral("iJFZQ,0)")),
                   QStringLiteral("-1"));
}

QString View::text(Engine e) const {
  return Dialect::of(e).pick(sqlite, postgresql);
}

QString columnType(Type t, Engine e) { return Dialect::of(e).columnType(t); }

QString createTableSql(const Table& t, Engine e, int version) {
  QStringList cols;
  for (const Column& c : t.columns) {
    if (c.since > version) continue;
    QString def = c.name + QLatin1Char(' ') + columnType(c.type, e);
    if (!c.defaultValue.isEmpty()) def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    cols << def;
  }
  if (!t.primaryKey.isEmpty()) cols << QStringLiteral("PRIMARY KEY (") + t.primaryKey.join(QLatin1Char(',')) + ')';
  return QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
         QLatin1Char(')');
}

namespace {
QString createIndexSql(const Index& i, Engine e) {
  return Dialect::of(e).createIndexSql(i.name(), i.table, i.terms(e), i.unique);
}
}  // namespace

QStringList rebuildIndexStatements(const Index& i, Engine e) {
  // Dropped and made anew from its text: REINDEX would compute the
  // expression a server session read before the function changed (it keeps
  // an index's expressions with SQL functions' bodies written in).
  return {Dialect::of(e).dropIndexSql(i.name()), createIndexSql(i, e)};
}

QStringList createStatements(Engine e, int version) {
  QStringList out = Dialect::of(e).setupStatements();
  for (const Table& t : tables())
    if (t.since <= version) out << createTableSql(t, e, version);
  for (const Index& i : indexes())
    if (i.liveAt(version)) out << createIndexSql(i, e);
  out << createViewStatements(version, e);
  return out;
}

QStringList dropViewStatements(Engine e) {
  QStringList out;
  const QList<View>& v = views();
  for (auto it = v.crbegin(); it != v.crend(); ++it) out << Dialect::of(e).dropViewSql(it->name);
  return out;
}

QStringList stepStatements(int to, Engine e) {
  const Dialect& d = Dialect::of(e);
  QStringList out = d.setupStatements();
  // The set-up statements have just given the function its new body.
  for (const QString& function : d.functionsChangedAt(to))
    for (const Index& i : indexesOver(function, e, to - 1)) out << rebuildIndexStatements(i, e);
  for (const Table& t : tables()) {
    if (t.since == to) {
      out << createTableSql(t, e, to);
      continue;
    }
    if (t.since > to) continue;
    for (const Column& c : t.columns) {
      if (c.since != to) continue;
      QString def = QStringLiteral("ALTER TABLE ") + t.name + QStringLiteral(" ADD COLUMN ") + c.name +
                    QLatin1Char(' ') + columnType(c.type, e);
      if (!c.defaultValue.isEmpty()) def += QStringLiteral(" DEFAULT ") + c.defaultValue;
      out << def;
    }
  }
  for (const Index& i : indexes())
    if (i.since == to) out << createIndexSql(i, e);
  for (const Index& i : indexes())
    if (i.until == to) out << d.dropIndexSql(i.name());
  return out;
}

QStringList createViewStatements(int version, Engine e) {
  QStringList out;
  for (const View& v : views())
    if (v.since <= version) out << QStringLiteral("CREATE VIEW ") + v.name + QStringLiteral(" AS ") + v.text(e);
  return out;
}

}  // namespace db::schema
