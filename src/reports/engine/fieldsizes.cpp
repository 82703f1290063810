/*
 * Maps a report field's name and optional display format to a FieldSize, which gives a kind and a
 * sample widest value to lay out with. fieldSize tests the format first and then a fixed sequence
 * of name tests: Chinese words found anywhere in the trimmed name ignoring case, and lower-cased
 * stored names matched exactly or by prefix. The first test that matches wins, so the order of the
 * tests settles names that match several. The helpers dateTime, day and number build the shared
 * samples, and make marks a value as wrapping whenever it is given more than one line.
 */
#include "reports/engine/fieldsizes.h"

#include <QDateTime>
#include <QStringList>

#include "reports/engine/valueformat.h"

namespace rpt {
namespace {

// True as soon as one word occurs in s, ignoring case; an empty list gives false.
bool containsAny(const QString& s, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (s.contains(QString::fromUtf16(w), Qt::CaseInsensitive)) return true;
  return false;
}

// wraps is derived from maxLines, so a one-line default never wraps.
FieldSize make(FieldKind kind, QVariant widest, int maxLines = 1) {
  return FieldSize{kind, std::move(widest), maxLines > 1, maxLines};
}

// A narrow column may show the time under the day (the text breaks at the blank).
FieldSize dateTime() { return make(FieldKind::DateTime, QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), 2); }
// A day is stored with the time 00:00:00: a day cell must print the day alone.
FieldSize day() { return make(FieldKind::Day, QDateTime(QDate(2028, 12, 28), QTime(0, 0))); }
FieldSize number() { return make(FieldKind::Number, 9999999.99); }

}  // namespace

FieldSize fieldSize(const QString& field, const QString& format) {
  // Only the name is trimmed; the format is tested as given.
  const QString f = field.trimmed();
  if (!format.isEmpty()) {
    // A date format decides alone: an hour letter makes it a date-time, anything else a day, e.g.
    // "yyyy-MM-dd hh:mm" gives dateTime() and "yyyy-MM-dd" gives day().
    if (isDateTimeFormat(format))
      return (format.contains(QLatin1Char('h')) || format.contains(QLatin1Char('H'))) ? dateTime() : day();
  }
  const QString lower = f.toLower();
  // Unit prices and consumption per 100 km stay below ten thousand.
  const bool small = containsAny(f, {u"单价", u"油耗"}) || lower == QLatin1String("dprice") || lower == QLatin1String("dscyh");
  // A number format (one holding 0 or #) makes the field a number before any other name test, e.g.
  // 单价 with "0.00" gives the 9999.99 sample.
  if (!format.isEmpty() && !isDateTimeFormat(format) && (format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'))))
    return small ? make(FieldKind::Number, 9999.99) : number();
  // Time names are tested before day names, so a name holding both 时间 and 日期 is a date-time.
  if (containsAny(f, {u"时间"}) || lower == QLatin1String("ccdt")) return dateTime();
  if (containsAny(f, {u"日期", u"生日", u"年审", u"期限", u"预计返回"}) || lower.startsWith(QLatin1String("dt")) ||
      lower.contains(QLatin1String("date")))
    return day();
  if (containsAny(f, {u"身份证"}) || lower == QLatin1String("ccardno")) return make(FieldKind::IdNumber, QStringLiteral("44030519851231002X"));
  if (containsAny(f, {u"车架号", u"vin"}) || lower == QLatin1String("ccjh"))
    return make(FieldKind::Vin, QStringLiteral("LSVAU2180N2183294"));
  if (containsAny(f, {u"保单号", u"卡号", u"证号", u"章号", u"发动机号", u"单号"}) || lower == QLatin1String("card") ||
      lower == QLatin1String("cbdh") || lower == QLatin1String("cfdj") || lower == QLatin1String("cjzh"))
    return make(FieldKind::LongNumber, QStringLiteral("PDZA2024440305123456"));
  if (containsAny(f, {u"车牌", u"carid", u"plate"})) return make(FieldKind::Plate, QStringLiteral("粤BD12345"));
  // Names of things that end like a kind, a way or a unit ("交费类别", "收费单位").
  for (const char16_t* w : {u"类别", u"方式", u"单位", u"公司", u"品种", u"部门", u"状态", u"品牌", u"型号"})
    if (f.endsWith(QString::fromUtf16(w))) return make(FieldKind::Word, QStringLiteral("东风天龙重型牵引"), 2);
  // small is tested again for fields without a number format; it must come before the number word
  // list, which also matches 油耗 and 价 and would give the larger sample.
  if (small) return make(FieldKind::Number, 9999.99);
  if (containsAny(f, {u"金额", u"费", u"价", u"款", u"余额", u"里程", u"数量", u"油耗", u"耗油", u"扣分", u"周期", u"座位",
                      u"载重", u"行程", u"上次加油", u"合计", u"小计", u"总额", u"累计", u"升", u"cardje", u"cardye"}))
    return number();
  // A stored name starting with a lower-case d or i followed by an upper-case letter, e.g.
  // "dPrice" or "iCount", counts as a number.
  if (f.size() > 1 && (f[0] == QLatin1Char('d') || f[0] == QLatin1Char('i')) && f[1].isUpper()) return number();
  if (containsAny(f, {u"电话", u"手机", u"phone"})) return make(FieldKind::Phone, QStringLiteral("0755-88886666-808"));
  if (containsAny(f, {u"邮箱", u"email"})) return make(FieldKind::Email, QStringLiteral("zhangweiming@163.com"));
  if (containsAny(f, {u"性别"}) || lower == QLatin1String("csex")) return make(FieldKind::Sex, QStringLiteral("女"));
  if (containsAny(f, {u"驾照类别"}) || lower == QLatin1String("clb")) return make(FieldKind::LicenceClass, QStringLiteral("A1A2D"));
  if (containsAny(f, {u"备注", u"说明", u"地址", u"住址", u"项目", u"材料", u"人员", u"目的地", u"经历", u"地点", u"原因", u"位置",
                      u"机关", u"memo"}))
    return make(FieldKind::FreeText, QStringLiteral("更换左前轮胎并补充冷却液驾驶员已签字"), 3);
  if (containsAny(f, {u"姓名", u"驾驶员", u"经办人", u"用车人", u"制表人", u"司机", u"负责人", u"联系人", u"审核", u"handler",
                      u"driver", u"jsy"}))
    return make(FieldKind::Person, QStringLiteral("欧阳海棠梅"));
  // Any name no test matched is treated as a dictionary word that may wrap over two lines.
  return make(FieldKind::Word, QStringLiteral("东风天龙重型牵引"), 2);
}

QString widestTotalText() { return QStringLiteral("总计:999999条"); }

}  // namespace rpt
