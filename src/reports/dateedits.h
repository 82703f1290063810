#pragma once
// A date edit of the report filters that can be empty (a filter that does
// not apply): it shows "yyyy-MM-dd" or nothing. Delete or Backspace with the
// whole text selected, or clear(), empties it; choosing a date fills it.
// Tab and Shift+Tab leave the box at once, as they leave any other box (the
// year, month and day are reached with the arrow keys or by typing).
#include <QDate>
#include <QDateEdit>

class TDateFilterEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit TDateFilterEdit(QWidget* parent = nullptr);
  bool isEmpty() const;
  // The date, or an invalid date when empty.
  QDate value() const;
  void setValue(const QDate& date);  // an invalid date empties the edit
  void clear() override;

 signals:
  // The date was set, changed or emptied.
  void valueChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
};
