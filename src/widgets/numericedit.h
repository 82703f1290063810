#pragma once
// The numeric box of every form: typed digits with an optional decimal part,
// shown in the display format "#########0.##" (no thousands separators, at
// most `decimals` decimals, trailing zeros dropped), blank allowed.
//
//   box->setDecimals(0);          // integer-only (codes, iKF, iDays, months)
//   box->isBlank();               // nothing typed
//   box->textOrZero();            // "empty means 0": "0" for a blank box
//   box->setValue(12345.6 - 12000.2);  // shows "345.4": the shortest text
//
// Whole digits: a box with decimals (amounts, prices, readings) has by
// default the bound of an amount of money (db::money, 13 whole digits) and
// keeps every digit typed beyond it, so that the save refuses the number
// with db::money::tooLarge() instead of storing a number cut short as it was
// typed. An integer box (codes, counts, months) takes at most 10 whole
// digits by default; a bound given with setIntegerDigits is the box's own,
// and no digit beyond it is taken.
#include <QLineEdit>
#include <QString>

class TNumericEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
  Q_PROPERTY(int integerDigits READ integerDigits WRITE setIntegerDigits)
  Q_PROPERTY(bool allowNegative READ allowNegative WRITE setAllowNegative)

 public:
  explicit TNumericEdit(QWidget* parent = nullptr);

  int decimals() const { return decimals_; }
  void setDecimals(int decimals);
  int integerDigits() const;
  void setIntegerDigits(int digits);
  bool allowNegative() const { return allowNegative_; }
  void setAllowNegative(bool on);

  bool isBlank() const { return text().trimmed().isEmpty(); }
  // The value; 0 for a blank box. *ok false when the text is not a number.
  double value(bool* ok = nullptr) const;
  // Shows the value in the display format (rounded to the decimals).
  void setValue(double v);
  // The trimmed text, or "0" for a blank box.
  QString textOrZero() const;

  // The shortest text of a value rounded to `decimals` decimals: 345.4, 12, 0.05.
  static QString shortestText(double v, int decimals = 2);
  // "0.00": always two decimals.
  static QString twoDecimals(double v);

 private:
  void updateValidator();
  int decimals_ = 2;
  int integerDigits_ = 0;  // 0: the default of the box's kind
  bool allowNegative_ = false;
};
