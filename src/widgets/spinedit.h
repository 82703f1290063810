#pragma once
// A whole-number box with a range that may be left blank (a spin box whose
// text can be emptied): typed digits within the range, Up and Down step by
// one, the wheel too. text() is what the user sees; an empty text means "no
// value" to the form that reads it.
#include <QLineEdit>

class TSpinEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(int maximum READ maximum WRITE setMaximum)

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  void setMinimum(int v);
  void setMaximum(int v);
  // Steps the value (a blank box starts from the minimum).
  void stepBy(int steps);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void updateValidator();
  int min_ = 0;
  int max_ = 99;
};
