#pragma once
// The list panel on the left of the vehicle, driver, record and card forms:
// the group "查询：" with the locate box `edtLocate` above the list
// `rzlstCard`. Items follow the hidden-key layout (widgets/listitems.h): the
// shown text padded to 100 GBK bytes, then the key.
//
//   panel->setSource(Session&, VehicleListPanel::vehicles());
//   panel->fill();                       // ShowAllCar
//   connect(panel, &VehicleListPanel::chosen, this, &Form::showRecords);
//   panel->setSelectedKey(k); panel->selectKey(k);
//
// Two ways to locate on Enter:
//  - Refill (vehicle and driver archives, daily records): the list is refilled
//    with the rows whose shown column contains the typed text (bound, matched
//    literally, without regard to case); no row keeps "-999" as the selected
//    key and emits chosen("-999"); otherwise the first item is chosen. An empty
//    text lists every row.
//  - Exact (card lists, the income form's plates): the first item whose shown
//    text equals the trimmed typed text (without regard to case) is chosen;
//    the list is not refilled. When none is equal the panel says so
//    (Source::notFound) and no item stays selected, so that the records of
//    the item chosen before do not look found; the typed text is kept,
//    selected for typing again.
//
// An item is chosen however it becomes current (a click, the arrow keys, a
// locate; widgets/listbinding.h), but only while the panel is browsing
// (setBrowsing(true)); the form disables the locate group while it adds or
// edits. The list only chooses what the form's grid shows (Del there deletes
// nothing) unless the form says that it is the list of its records
// (setRole(ListBinding::Role::Record): the vehicle and driver archives).
#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "database/listrows.h"
#include "widgets/listbinding.h"

class QGroupBox;
class QLineEdit;
class QListView;
class Session;

// The rows of the panel's list: shown texts and keys (each held in one
// buffer, as read), the item text in the hidden-key layout made only when a
// row is drawn (Qt::DisplayRole), the key in Qt::UserRole, the shown text in
// Qt::UserRole + 1.
class HiddenKeyListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  void reset(const QStringList& texts, const QStringList& keys);
  // The same over the columns as read (no string per row).
  void resetColumns(db::TextColumn texts, db::TextColumn keys);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QString key(int row) const { return inRange(row) ? keys_.at(row).toString() : QString(); }
  QString text(int row) const { return inRange(row) ? texts_.at(row).toString() : QString(); }
  // The first row whose key equals key, or -1.
  int rowOfKey(const QString& key) const;

 private:
  bool inRange(int row) const { return row >= 0 && row < keys_.size(); }
  db::TextColumn texts_;
  db::TextColumn keys_;
  mutable QHash<QString, int> rowByKey_;
  mutable bool scanned_ = false;
};

class VehicleListPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString SelectedKey READ selectedKey WRITE setSelectedKey)

 public:
  // What the list shows: key and shown column of a table, the order and the
  // message when the list cannot be read. Names are written by the program.
  struct Source {
    QString table;
    QString keyColumn;
    QString textColumn;
    QString orderBy;
    QString openFailure;
    // An exact locate that finds nothing: "%1" the typed text.
    QString notFound;
  };
  enum class LocateMode { Refill, Exact };
  static constexpr const char* kNone = "-999";

  // Vehicles by plate: "SELECT AutoID,cCode FROM tCar ORDER BY cCode".
  static Source vehicles();
  // Drivers by name: "SELECT cCode,cName FROM tDriver ORDER BY cName,cCode".
  static Source drivers();
  // Fuel cards: "SELECT ID,Card FROM tCard ORDER BY Card DESC".
  static Source cards();

  explicit VehicleListPanel(QWidget* parent = nullptr);

  void setSource(Session& session, const Source& source, LocateMode mode = LocateMode::Refill);
  const Source& source() const { return source_; }
  LocateMode locateMode() const { return mode_; }

  QGroupBox* group() const { return group_; }
  QLineEdit* locateBox() const { return locate_; }
  QListView* list() const { return list_; }
  HiddenKeyListModel* model() const { return model_; }

  // ShowAllCar: the list cleared and refilled with every row, no selection.
  // A statement that fails shows the open failure and leaves the list as it
  // was; false then.
  bool fill();
  // Enter in the locate box (only while browsing): see the header.
  void locate();
  // Runs the refilling search for a text (without the browsing test);
  // false when the statement failed.
  bool refillMatching(const QString& text);

  // The kept key (SelectedCarID, CurCarID, CurDriverCode): empty, a key, or "-999".
  QString selectedKey() const { return selectedKey_; }
  void setSelectedKey(const QString& key) { selectedKey_ = key.trimmed(); }
  // Selects the first item whose key equals key; the selection stays when
  // none does. True when one was selected.
  bool selectKey(const QString& key);
  // The key and the shown text of the selected item (empty without one).
  QString currentKey() const;
  QString currentText() const;
  bool hasSelection() const;
  int count() const;
  QString keyAt(int row) const;
  QString textAt(int row) const;
  // The first item as chosen (after a refill): key kept, chosen() emitted.
  // False when the list is empty (the key is then "-999" and chosen("-999")
  // is emitted too).
  bool chooseFirst();
  // Chooses the item at row as a click does (only while browsing).
  void clickRow(int row);

  // What the list is to the form: a chooser (the default) or its records.
  void setRole(ListBinding::Role role);

  bool isBrowsing() const { return browsing_; }
  // Browsing: the locate group enabled, clicks and Enter act. Otherwise
  // the group is disabled.
  void setBrowsing(bool browsing);

 signals:
  // A vehicle (driver, card) was chosen by a click, the keys or a locate; "-999" when a
  // refilling locate found nothing. selectedKey() holds it.
  void chosen(const QString& key);

 private:
  bool load(const QString& sql, const QVariantList& binds);
  int currentRow() const;
  // The item at row becomes the chosen one (only while browsing).
  void choose(int row);

  Session* session_ = nullptr;
  Source source_;
  LocateMode mode_ = LocateMode::Refill;
  QGroupBox* group_;
  QLineEdit* locate_;
  QListView* list_;
  HiddenKeyListModel* model_;
  QString selectedKey_;
  bool browsing_ = true;
};
