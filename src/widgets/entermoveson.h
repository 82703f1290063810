#pragma once
// Enter in a box moves the focus on to the next box, as in every record form.
//
//   EnterMovesOn::install(panel);   // every line edit and drop-down list in it
#include <QObject>

class QWidget;

class EnterMovesOn : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Installs one filter (owned by `panel`) on the panel's line edits and drop-down lists.
  static void install(QWidget* panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
