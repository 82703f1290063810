#pragma once
// The date box of every form: it can be empty, accepts typed text that the
// form tests with isValid(), and carries a calendar button (hidden while the
// box is read-only) whose pick writes the date as "yyyy-MM-dd". F4 or Alt+Down
// opens the calendar as the button does; there the arrow keys move, Enter
// picks and Esc closes it.
//
//   box->setDate(QDate());       // empty
//   box->setTodayEmptied();      // empty text, the calendar opens on today
//   if (!box->isValid()) Dlg::info("对不起,收入日期无效!");
//   box->date();                 // invalid when empty or not a date
#include <QDate>
#include <QLineEdit>

class QToolButton;
class QCalendarWidget;

class TNullableDateEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNullableDateEdit(QWidget* parent = nullptr);

  // The date of the text; invalid when the text is blank or no date.
  QDate date() const { return parse(text()); }
  // Shows the date as "yyyy-MM-dd"; an invalid date empties the box.
  void setDate(const QDate& d);
  // Empties the text; the calendar still opens on today (Clock::today()).
  void setTodayEmptied();
  bool isEmpty() const { return text().trimmed().isEmpty(); }
  // The text is a date.
  bool isValid() const { return date().isValid(); }
  // The date the calendar opens on: the box's date, else the one set by
  // setTodayEmptied(), else today.
  QDate calendarDate() const;

  QToolButton* calendarButton() const { return button_; }
  // Opens the calendar; a date picked there is written into the box.
  void showCalendar();
  // The calendar while it is open (tests pick from it), else nullptr.
  QCalendarWidget* calendar() const { return calendar_; }

  // "2024-05-01", "2024-5-1", "2024/5/1", "2024.5.1", "20240501", with an
  // optional time after a blank; invalid for anything else.
  static QDate parse(const QString& text);

 signals:
  void datePicked(const QDate& d);

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeButton();
  QToolButton* button_;
  QCalendarWidget* calendar_ = nullptr;
  QDate emptiedDate_;
};
