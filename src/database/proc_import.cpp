// prSavetoDriver and prSavetoCar: the spreadsheet import's routines. Each
// call stores one batch of rows; it runs inside the caller's transaction
// (the import's one transaction spans every batch) and never commits.
//
// Parameters, by position: the number of rows in the batch as text, then one
// value list per column. A value list is a QStringList with one value per
// row, so no separator can be confused with cell text; a plain text is read
// as "##"-terminated values (a##b##c##), as a batch typed by hand is.
// Every list must hold exactly that many values.
//
// A row that breaks a rule fails the whole call (the caller rolls back);
// the error text is "<row in batch>\t<column title>\t<reason>", so the
// caller can name the sheet row and column.
//
// Rules (both routines):
// - Values are trimmed. An empty value stores NULL for dates and numbers and
//   the empty text otherwise, except where a value is required.
// - A reference is given by name or by code: the row whose name equals the
//   value (without regard to case) is taken first, else the row whose code
//   equals it; an unknown value fails the row ("不存在"). An empty value
//   stores the empty text.
// - Dates: yyyy-MM-dd, yyyy/M/d, yyyy.M.d, yyyyMMdd or yyyy年M月d日, each
//   optionally followed by a time hh:mm[:ss]; anything else fails the row.
// - Numbers: thousands separators (",", "，") and blanks are removed; the rest
//   must read as a number; amounts are rounded to cents and must fit the
//   money columns (db::money, the same bound on every engine); whole-number
//   columns take no fraction.
//
// prSavetoDriver (19): :row, 姓名, pinyin initials, 性别, 身份证号, 生日, 民族,
//   籍贯, 联系电话, 邮箱, 驾驶证号, 驾照类别, 发证机关, 发证日期, 家庭住址,
//   工作经历, 所属部门, 最近年审, 有效期限.
//   - 姓名 is required and unique among the drivers, those stored and those
//     of the same import (as the driver form tests).
//   - The code is the greatest numeric driver code plus one, row by row.
//   - 性别 is 男, 女 or empty. 民族: dictionary category 03; 籍贯: 04;
//     所属部门: departments (category 01).
//   - 最近年审 and 有效期限, when either is given, make the driver's first
//     review row (tNSB).
// prSavetoCar (22): :row, 车牌号, 车辆说明, 车辆品牌, 车辆型号, 车辆类别, 驾驶员,
//   购置日期, 购买价格, 停放位置, 耗油量, 发动机号, 车架号, 载重, 座位数, 备注,
//   初始里程, 所属部门, 购入单位, 保养间隔里程, 保养周期, 状态.
//   - 车牌号 is required and unique among the vehicles, stored or imported.
//   - 车辆品牌: category 05; 车辆型号: 06; 车辆类别: 07; 所属部门: 01;
//     驾驶员: tDriver; 购入单位: partner units of category 02.
//   - 状态: 01/可用, 02/出车, 03/维修, 04/其它; empty is 01.
//   - 座位数 and 保养周期 are whole numbers; the other numbers are amounts.
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

#include "database/connection.h"
#include "database/dates.h"
#include "database/dialect.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"

namespace {

struct RowError {
  int row;
  QString column;
  QString reason;
};

QString errorText(const RowError& e) { return QStringLiteral("%1\t%2\t%3").arg(e.row).arg(e.column, e.reason); }

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// The value lists of the call, each of `count` trimmed values.
bool readLists(const QVariantList& args, int expectedArgs, QList<QStringList>* lists, int* count, QString* error) {
  if (args.size() != expectedArgs)
    return fail(error, QStringLiteral("expects %1 parameters, got %2").arg(expectedArgs).arg(args.size()));
  bool ok = false;
  *count = args.at(0).toString().trimmed().toInt(&ok);
  if (!ok || *count < 0) return fail(error, QStringLiteral("the row count is not a number"));
  lists->clear();
  for (int i = 1; i < args.size(); ++i) {
    QStringList values;
    const QVariant& v = args.at(i);
    if (v.typeId() == QMetaType::QStringList) {
      values = v.toStringList();
    } else {
      QString t = v.toString();
      if (t.endsWith(QLatin1String("##"))) t.chop(2);
      values = *count == 0 ? QStringList() : t.split(QStringLiteral("##"));
    }
    if (values.size() != *count)
      return fail(error, QStringLiteral("parameter %1 holds %2 values for %3 rows").arg(i + 1).arg(values.size()).arg(*count));
    for (QString& s : values) {
      s = s.trimmed();
      if (s.isNull()) s = QStringLiteral("");  // the empty text, never NULL
    }
    lists->append(values);
  }
  return true;
}

// name (case-folded) -> code and code (case-folded) -> code of one table.
struct Lookup {
  QHash<QString, QString> byName;
  QHash<QString, QString> byCode;
  bool load(const QSqlDatabase& d, const QString& sql, const QVariantList& binds, QString* error) {
    QSqlQuery q(d);
    if (!db::run(q, sql, binds, error)) return false;
    while (q.next()) {
      const QString code = q.value(0).toString().trimmed();
      const QString name = q.value(1).toString().trimmed().toCaseFolded();
      if (!byName.contains(name)) byName.insert(name, code);
      byCode.insert(code.toCaseFolded(), code);
    }
    return true;
  }
  // The code of a value; nullopt when unknown. Empty stays empty.
  std::optional<QString> resolve(const QString& value) const {
    if (value.isEmpty()) return QStringLiteral("");
    const QString k = value.toCaseFolded();
    if (auto it = byName.constFind(k); it != byName.constEnd()) return *it;
    if (auto it = byCode.constFind(k); it != byCode.constEnd()) return *it;
    return std::nullopt;
  }
};

bool dictionary(const QSqlDatabase& d, const char* category, Lookup* out, QString* error) {
  return out->load(d, QStringLiteral("SELECT cCode,cName FROM tBase WHERE cCCode=?"), {QString::fromLatin1(category)},
                   error);
}

// One INSERT prepared once and run for every row of the call.
class Insert {
 public:
  Insert(const QSqlDatabase& d, const QString& sql) : q_(d), sql_(sql) {}
  bool run(const QVariantList& binds, QString* error) {
    if (const QString refusal = db::textRefusal(binds); !refusal.isEmpty()) return fail(error, refusal);
    if (!prepared_) {
      if (!q_.prepare(sql_)) return fail(error, q_.lastError().text());
      prepared_ = true;
    }
    for (int i = 0; i < binds.size(); ++i) q_.bindValue(i, binds.at(i));
    if (!q_.exec()) return fail(error, q_.lastError().text());
    return true;
  }

 private:
  QSqlQuery q_;
  QString sql_;
  bool prepared_ = false;
};

// A date value: invalid QVariant-to-bind for empty; false when unreadable.
bool readDate(const QString& text, QVariant* out) {
  if (text.isEmpty()) {
    *out = dates::param(QDateTime());
    return true;
  }
  static const QRegularExpression re(QStringLiteral(
      "^(\\d{4})\\s*(?:[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?|(\\d{2})(\\d{2}))"
      "(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return false;
  const int y = m.captured(1).toInt();
  const int mo = (m.captured(2).isEmpty() ? m.captured(4) : m.captured(2)).toInt();
  const int dd = (m.captured(3).isEmpty() ? m.captured(5) : m.captured(3)).toInt();
  const QDate date(y, mo, dd);
  if (!date.isValid()) return false;
  QTime time(0, 0);
  if (!m.captured(6).isEmpty()) {
    time = QTime(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).isEmpty() ? 0 : m.captured(8).toInt());
    if (!time.isValid()) return false;
  }
  *out = dates::param(QDateTime(date, time));
  return true;
}

// A number value; NULL for empty. Answers the reason a row fails, or the
// empty text when the value is good.
QString readNumber(const QString& text, bool whole, QVariant* out) {
  QString t = text;
  t.remove(QLatin1Char(',')).remove(QChar(0xFF0C)).remove(QLatin1Char(' '));
  if (t.isEmpty()) {
    *out = QVariant(QMetaType(whole ? QMetaType::Int : QMetaType::Double));
    return {};
  }
  const QString notNumber = QStringLiteral("“%1”不是%2").arg(text, whole ? QStringLiteral("整数") : QStringLiteral("数字"));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || std::isnan(v)) return notNumber;
  if (whole) {
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 2e9) return notNumber;
    *out = static_cast<int>(v);
    return {};
  }
  double cents = 0;
  if (!db::money::roundToCents(v, &cents)) return QStringLiteral("“%1”超出金额范围").arg(text);
  *out = cents;
  return {};
}

// The values of `keys` that a table already holds in `column` (case-folded).
bool existing(const QSqlDatabase& d, const QString& table, const QString& column, const QStringList& keys,
              QSet<QString>* out, QString* error) {
  QStringList wanted;
  for (const QString& k : keys)
    if (!k.isEmpty()) wanted << k;
  if (wanted.isEmpty()) return true;
  QStringList marks;
  QVariantList binds;
  for (const QString& k : wanted) {
    marks << QStringLiteral("?");
    binds << k;
  }
  QSqlQuery q(d);
  if (!db::run(q,
               QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)").arg(column, table, marks.join(QLatin1Char(','))),
               binds, error))
    return false;
  while (q.next()) out->insert(q.value(0).toString().trimmed().toCaseFolded());
  return true;
}

// Fails the row when the value is in `taken` or repeats an earlier row; else remembers it.
bool unique(const QString& value, QSet<QString>* taken) {
  const QString k = value.toCaseFolded();
  if (taken->contains(k)) return false;
  taken->insert(k);
  return true;
}

// The greatest driver code made of digits only, plus one (1 for none).
bool nextDriverCode(const QSqlDatabase& d, qint64* next, QString* error) {
  const QString sql = QStringLiteral("SELECT MAX(") + db::Dialect::of(d).digitsAsNumber(QStringLiteral("cCode")) +
                      QStringLiteral(") FROM tDriver");
  bool ok = false;
  const QVariant v = db::scalar(d, sql, {}, &ok);
  if (!ok) return fail(error, QStringLiteral("cannot read the driver codes"));
  *next = v.isNull() ? 1 : qMax<qint64>(0, v.toLongLong()) + 1;
  return true;
}

// ---- prSavetoDriver ------------------------------------------------------------

enum DriverArg {
  dName, dPY, dSex, dCardNo, dBirthday, dMZ, dJG, dPhone, dEMail, dJZH, dLB, dFZJG, dFZRQ, dAddress, dGZJL, dDep,
  dNSDate, dYXDate, kDriverLists
};
const char16_t* const kDriverTitles[] = {u"姓名",     u"姓名",     u"性别",     u"身份证号", u"生日",     u"民族",
                                         u"籍贯",     u"联系电话", u"邮箱",     u"驾驶证号", u"驾照类别", u"发证机关",
                                         u"发证日期", u"家庭住址", u"工作经历", u"所属部门", u"最近年审", u"有效期限"};

bool prSavetoDriver(const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
  QList<QStringList> v;
  int n = 0;
  if (!readLists(args, 1 + kDriverLists, &v, &n, error)) return false;
  Lookup mz, jg, dep;
  if (!dictionary(d, "03", &mz, error) || !dictionary(d, "04", &jg, error) || !dictionary(d, "01", &dep, error))
    return false;
  QSet<QString> names;
  if (!existing(d, QStringLiteral("tDriver"), QStringLiteral("cName"), v.at(dName), &names, error)) return false;
  qint64 next = 0;
  if (!nextDriverCode(d, &next, error)) return false;

  Insert driverRow(d, QStringLiteral("INSERT INTO tDriver (cCode,cName,cPYCode,cSex,cCardNo,dtBirthday,cMZ,cJG,"
                                     "cDepCode,cPhone,cEMail,cJZH,cLB,cFZJG,dtFZRQ,cAddress,cGZJL) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
  Insert reviewRow(d, QStringLiteral("INSERT INTO tNSB (cCode,dtNSDate,dtYXDate) VALUES (?,?,?)"));
  for (int r = 0; r < n; ++r) {
    auto bad = [&](int arg, const QString& reason) {
      return fail(error, errorText({r + 1, QString::fromUtf16(kDriverTitles[arg]), reason}));
    };
    for (int a = 0; a < kDriverLists; ++a)
      if (const QString refusal = db::textRefusal(v.at(a).at(r)); !refusal.isEmpty()) return bad(a, refusal);
    const QString name = v.at(dName).at(r);
    if (name.isEmpty()) return bad(dName, QStringLiteral("不能为空"));
    if (!unique(name, &names)) return bad(dName, QStringLiteral("驾驶员“%1”已存在").arg(name));
    const QString sex = v.at(dSex).at(r);
    if (!sex.isEmpty() && sex != QStringLiteral("男") && sex != QStringLiteral("女"))
      return bad(dSex, QStringLiteral("“%1”不是男或女").arg(sex));
    QVariant birthday, fzrq, nsDate, yxDate;
    for (auto [arg, out] : {std::pair{dBirthday, &birthday}, {dFZRQ, &fzrq}, {dNSDate, &nsDate}, {dYXDate, &yxDate}})
      if (!readDate(v.at(arg).at(r), out)) return bad(arg, QStringLiteral("“%1”不是日期").arg(v.at(arg).at(r)));
    QString codes[3];
    const std::pair<DriverArg, const Lookup*> refs[] = {{dMZ, &mz}, {dJG, &jg}, {dDep, &dep}};
    for (int i = 0; i < 3; ++i) {
      const auto c = refs[i].second->resolve(v.at(refs[i].first).at(r));
      if (!c) return bad(refs[i].first, QStringLiteral("“%1”不存在").arg(v.at(refs[i].first).at(r)));
      codes[i] = *c;
    }
    const QString code = QString::number(next++);
    if (!driverRow.run(
                  {code, name, v.at(dPY).at(r).toUpper(), sex, v.at(dCardNo).at(r), birthday, codes[0], codes[1],
                   codes[2], v.at(dPhone).at(r), v.at(dEMail).at(r), v.at(dJZH).at(r), v.at(dLB).at(r),
                   v.at(dFZJG).at(r), fzrq, v.at(dAddress).at(r), v.at(dGZJL).at(r)},
                  error))
      return false;
    if (!v.at(dNSDate).at(r).isEmpty() || !v.at(dYXDate).at(r).isEmpty()) {
      if (!reviewRow.run({code, nsDate, yxDate}, error))
        return false;
    }
  }
  return true;
}

// ---- prSavetoCar ---------------------------------------------------------------

enum CarArg {
  cPlate, cDesc, cBrand, cModel, cType, cDriver, cDate, cMoney, cPosition, cHYL, cFDJ, cCJH, cZZ, cZW, cMemo, cInit,
  cDep, cUnit, cBYJGLC, cDays, cStatusArg, kCarLists
};
const char16_t* const kCarTitles[] = {u"车牌号",   u"车辆说明", u"车辆品牌", u"车辆型号",     u"车辆类别", u"驾驶员",
                                      u"购置日期", u"购买价格", u"停放位置", u"耗油量",       u"发动机号", u"车架号",
                                      u"载重",     u"座位数",   u"备注",     u"初始里程",     u"所属部门", u"购入单位",
                                      u"保养间隔里程", u"保养周期", u"状态"};

bool prSavetoCar(const QSqlDatabase& d, const QVariantList& args, db::ProcResult*, QString* error) {
  QList<QStringList> v;
  int n = 0;
  if (!readLists(args, 1 + kCarLists, &v, &n, error)) return false;
  Lookup brand, model, type, dep, driver, unit;
  if (!dictionary(d, "05", &brand, error) || !dictionary(d, "06", &model, error) ||
      !dictionary(d, "07", &type, error) || !dictionary(d, "01", &dep, error) ||
      !driver.load(d, QStringLiteral("SELECT cCode,cName FROM tDriver"), {}, error) ||
      !unit.load(d, QStringLiteral("SELECT cCode,cName FROM tUnit WHERE cLB='02'"), {}, error))
    return false;
  QSet<QString> plates;
  if (!existing(d, QStringLiteral("tCar"), QStringLiteral("cCode"), v.at(cPlate), &plates, error)) return false;
  static const QHash<QString, QString> statuses{
      {QStringLiteral("01"), QStringLiteral("01")}, {QStringLiteral("可用"), QStringLiteral("01")},
      {QStringLiteral("02"), QStringLiteral("02")}, {QStringLiteral("出车"), QStringLiteral("02")},
      {QStringLiteral("03"), QStringLiteral("03")}, {QStringLiteral("维修"), QStringLiteral("03")},
      {QStringLiteral("04"), QStringLiteral("04")}, {QStringLiteral("其它"), QStringLiteral("04")},
      {QString(), QStringLiteral("01")}};

  Insert carRow(d, QStringLiteral("INSERT INTO tCar (cCode,cDescription,cPPM,cCXM,cLBM,cDriverCode,dtDate,cUnitCode,"
                                  "dMoney,dInit,cDepCode,dBYJGLC,iDays,cPosition,cStatus,dHYL,cFDJ,cCJH,dZZ,iZW,cMemo) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
  for (int r = 0; r < n; ++r) {
    auto bad = [&](int arg, const QString& reason) {
      return fail(error, errorText({r + 1, QString::fromUtf16(kCarTitles[arg]), reason}));
    };
    for (int a = 0; a < kCarLists; ++a)
      if (const QString refusal = db::textRefusal(v.at(a).at(r)); !refusal.isEmpty()) return bad(a, refusal);
    const QString plate = v.at(cPlate).at(r);
    if (plate.isEmpty()) return bad(cPlate, QStringLiteral("不能为空"));
    if (!unique(plate, &plates)) return bad(cPlate, QStringLiteral("车牌号“%1”已存在").arg(plate));
    QString codes[6];
    const std::pair<CarArg, const Lookup*> refs[] = {{cBrand, &brand}, {cModel, &model}, {cType, &type},
                                                     {cDriver, &driver}, {cDep, &dep}, {cUnit, &unit}};
    for (int i = 0; i < 6; ++i) {
      const auto c = refs[i].second->resolve(v.at(refs[i].first).at(r));
      if (!c) return bad(refs[i].first, QStringLiteral("“%1”不存在").arg(v.at(refs[i].first).at(r)));
      codes[i] = *c;
    }
    QVariant date;
    if (!readDate(v.at(cDate).at(r), &date)) return bad(cDate, QStringLiteral("“%1”不是日期").arg(v.at(cDate).at(r)));
    QVariant money, hyl, zz, init, byjglc, zw, days;
    for (auto [arg, out, whole] : {std::tuple{cMoney, &money, false}, {cHYL, &hyl, false}, {cZZ, &zz, false},
                                   {cInit, &init, false}, {cBYJGLC, &byjglc, false}, {cZW, &zw, true},
                                   {cDays, &days, true}})
      if (const QString reason = readNumber(v.at(arg).at(r), whole, out); !reason.isEmpty()) return bad(arg, reason);
    const auto status = statuses.constFind(v.at(cStatusArg).at(r));
    if (status == statuses.constEnd())
      return bad(cStatusArg, QStringLiteral("“%1”不是可用、出车、维修或其它").arg(v.at(cStatusArg).at(r)));
    if (!carRow.run(
                  {plate, v.at(cDesc).at(r), codes[0], codes[1], codes[2], codes[3], date, codes[5], money, init,
                   codes[4], byjglc, days, v.at(cPosition).at(r), *status, hyl, v.at(cFDJ).at(r), v.at(cCJH).at(r),
                   zz, zw, v.at(cMemo).at(r)},
                  error))
      return false;
  }
  return true;
}

struct Register {
  Register() {
    db::procedures::add(QStringLiteral("prSavetoDriver"), prSavetoDriver);
    db::procedures::add(QStringLiteral("prSavetoCar"), prSavetoCar);
  }
} reg;

}  // namespace
