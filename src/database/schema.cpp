#include "database/schema.h"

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

QList<View>& viewList() {
  // The fee categories: the two statutory fees the system supplies itself,
  // then the fee and income categories of the dictionary.
  static QList<View> v = {
      {QStringLiteral("vFB"),
       QStringLiteral("SELECT 'F8' AS cCode,'养路费' AS cName,1 AS iOrder UNION ALL SELECT 'F9','路桥费',2 "
                      "UNION ALL SELECT cCode,cName,10 FROM tBase WHERE cCCode='13'"),
       QStringLiteral("SELECT CAST('F8' AS citext) AS cCode,CAST('养路费' AS citext) AS cName,1 AS iOrder "
                      "UNION ALL SELECT CAST('F9' AS citext),CAST('路桥费' AS citext),2 "
                      "UNION ALL SELECT cCode,cName,10 FROM tBase WHERE cCCode='13'")},
  };
  return v;
}

}  // namespace

const QList<Table>& tables() {
  static const QList<Table> t = buildTables();
  return t;
}

const QList<View>& views() { return viewList(); }

namespace {
QList<Index>& indexList() {
  static QList<Index> list;
  return list;
}
}  // namespace

const QList<Index>& indexes() { return indexList(); }

void registerIndex(const Index& i) {
  for (Index& existing : indexList())
    if (existing.name.compare(i.name, Qt::CaseInsensitive) == 0) {
      existing = i;
      return;
    }
  indexList().append(i);
}

void registerView(const View& v) {
  for (View& existing : viewList())
    if (existing.name.compare(v.name, Qt::CaseInsensitive) == 0) {
      existing = v;
      return;
    }
  viewList().append(v);
}

QString columnType(Type t, Engine e) {
  const bool pg = e == Engine::PostgreSQL;
  switch (t) {
    case Type::Text: return pg ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE ZH");
    case Type::Date: return pg ? QStringLiteral("timestamp(0) without time zone") : QStringLiteral("TEXT");
    case Type::Money: return pg ? QStringLiteral("numeric(18,2)") : QStringLiteral("REAL");
    case Type::Int: return QStringLiteral("INTEGER");
    case Type::Bit: return pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER");
    case Type::Identity:
      return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Type::Blob: return pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
  }
  return {};
}

QString createTableSql(const Table& t, Engine e) {
  QStringList cols;
  for (const Column& c : t.columns) {
    QString def = c.name + QLatin1Char(' ') + columnType(c.type, e);
    if (!c.defaultValue.isEmpty()) def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    cols << def;
  }
  if (!t.primaryKey.isEmpty()) cols << QStringLiteral("PRIMARY KEY (") + t.primaryKey.join(QLatin1Char(',')) + ')';
  return QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
         QLatin1Char(')');
}

}  // namespace db::schema
