#pragma once
// The widest value a report field realistically holds, judged from its name
// (the column alias a template refers to, Chinese or the stored field name)
// and the display format of the memo that shows it. Templates are laid out
// for these values, and the check of the shipped templates prints them:
// a day 10 characters, a date-time 19, an ID number 18, a VIN 17, policy
// and card numbers 20, a plate 8, amounts up to 9,999,999.99, free text
// wrapped over a few lines (18 characters in three lines).
#include <QString>
#include <QVariant>

namespace rpt {

enum class FieldKind {
  DateTime,    // 出车时间: yyyy-MM-dd hh:mm:ss, the time may go under the day
  Day,         // 加油日期, 生日, 最近年审, 有效期限: yyyy-MM-dd
  Number,      // amounts, quantities, mileages, points
  Plate,       // 车牌号
  IdNumber,    // 身份证号
  Vin,         // 车架号
  LongNumber,  // 保单号, 卡号, 驾驶证号, 发动机号, 年检章号
  Phone,       // 联系电话
  Email,       // 邮箱
  Sex,         // 性别
  LicenceClass,  // 驾照类别
  Person,      // 姓名, 驾驶员, 经办人: a name, one line
  Word,        // dictionary names (brand, model, department, unit): may wrap
  FreeText,    // 备注, 说明, 地址: wraps
};

struct FieldSize {
  FieldKind kind = FieldKind::Word;
  QVariant widest;     // the value to lay out and check with
  bool wraps = false;  // a cell may show it over more than one line
  int maxLines = 1;    // the lines a laid-out cell gives it
};

// `format` is the memo's display format for the field, when it has one: a
// date or number format decides the kind before the name does.
FieldSize fieldSize(const QString& field, const QString& format = QString());

// The text of the total row's first cell for a report of a great many rows
// ("总计:999999条"): the first column of a list whose totals print as a
// last data row (a template without a summary band) holds it too.
QString widestTotalText();

}  // namespace rpt
