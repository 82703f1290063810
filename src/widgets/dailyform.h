#pragma once
// The base of every daily record form (maintenance, fees, violations,
// inspections, insurance; refuelling, dispatch and repairs configure it the
// same way): the vehicle list with its locate box, the grid of the chosen
// vehicle's records ending with the total row, the detail panel, and the
// toolbar add / edit / delete / save / cancel / all / close with the
// browsing, adding and editing states.
//
// A form derives from TDailyRecordForm, sets its panel up from its own .ui
// file on detailPanel() (the shared names rzbedtCode, rzdtpJYDate,
// rznedtMoney, rzmemMemo are found by name), and calls configure() with its
// Daily::Spec (core/dailystore.h), grid columns and fields listed in the
// order of its insert statement. It overrides checks() for its save checks
// and the hooks for its own controls. Everything else is here.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <memory>

#include "core/dailystore.h"
#include "widgets/guarded.h"
#include "widgets/listmodel.h"

class QLineEdit;
class QPlainTextEdit;
class QListView;
class QTableView;
class QGroupBox;
class QWidget;
class Session;
class TReferenceEdit;
class TNullableDateEdit;
class TNumericEdit;
class VehicleListPanel;
namespace Ui {
class TDailyFrame;
}

class TDailyRecordForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString EditMode READ editMode)
  Q_PROPERTY(QString SelectedCarID READ selectedCarId WRITE setSelectedCarId)

 public:
  // A detail field beyond the plate and the date, in insert order.
  struct Field {
    enum class Role {
      Plain,    // written as shown (text, memo, chosen item, number)
      Money,    // the amount: also the ledger's amount
      Integer,  // whole numbers (points, months)
      Handler,  // staff handler: its name written, its code to the ledger
      Driver,   // driver handler: its code written and to the ledger (F4)
      Unit,     // partner unit: its code written and to the ledger
      Kind,     // the record's own cost kind (fee category): its code written
      Code,     // another reference (category): its code written
      Decimal,  // another decimal (mileage): rounded to hundredths
    };
    QWidget* widget = nullptr;
    QString column;       // the column written
    Role role = Role::Plain;
    QString nameColumn;   // the grid column shown in a reference (its name); empty: column
  };
  struct Config {
    Daily::Spec spec;
    QString banner;                       // "车 辆 保 养 管 理"
    QList<ListModel::Column> columns;     // grid columns (field, title)
    QStringList moneyColumns = {QStringLiteral("dMoney")};  // shown as "0.00"
    QList<Field> fields;
    bool stripes = true;                  // the grid's row stripes (not dispatch, repairs)
  };

  explicit TDailyRecordForm(Session& session, QWidget* parent = nullptr);
  ~TDailyRecordForm() override;

  QString editMode() const { return Daily::modeText(mode_); }
  Daily::Mode mode() const { return mode_; }
  // SelectedCarID, kept by the vehicle list panel.
  QString selectedCarId() const;
  void setSelectedCarId(const QString& id);
  // The key of the record whose values the fields show (-1: none).
  qint64 shownKey() const { return shownKey_; }
  // The shown record's values as its grid row was loaded (every column).
  const QVariantMap& loadedRow() const;
  const Daily::Store& store() const { return store_; }
  ListModel* gridModel() const { return model_; }
  QTableView* grid() const;
  QListView* vehicleList() const;
  VehicleListPanel* vehiclePanel() const;
  // Checks shared by the forms.
  static bool blank(const QWidget* box);
  // A numeric box whose amount is empty, not a number or zero.
  static bool zeroOrBad(const TNumericEdit* box);
  // The items appender: "\" + name added to the items text unless the name
  // occurs in it already.
  static QString appendItem(const QString& items, const QString& name);
  // Reference fields set up alike in every form: the staff handler (picker,
  // no look-up), a partner unit of a unit category, a dictionary category.
  static void setupStaff(TReferenceEdit* field);
  static void setupUnit(TReferenceEdit* field, const QString& unitCategory);
  static void setupCategory(TReferenceEdit* field, const QString& kindWord, const QString& category,
                            const QString& notFound);
  // An items pick button beside an items memo: a picked name is appended.
  void setupItems(TReferenceEdit* button, QPlainTextEdit* items, const QString& kindWord, const QString& category);
  // The record of the fields as the save hands it to the store (shared with
  // the quick forms, which have no grid).
  static Daily::Record recordOf(const TReferenceEdit* plate, const TNullableDateEdit* date, const QList<Field>& fields);
  // Save steps shared with the quick forms: blank numeric boxes become "0";
  // after the form's checks, numbers that are no numbers and dates that are
  // no dates are refused, then reference boxes typed but not left (the
  // toolbar and the buttons' clicks come before the box's own look-up) are
  // looked up (lookUpTyped); the message, or empty when all pass; keys of
  // blank references are cleared.
  static void zeroFillBlanks(QWidget* panel);
  static QString checkFormats(QWidget* panel);
  // The look-up of every reference box of the panel whose typed text has no
  // key yet, as leaving it does: found sets the key; text that names nothing
  // (or a vehicle the form refuses) empties the box and its message is
  // returned, the focus in the box; empty when every box holds its key.
  // Blank boxes keep their keys here: clearBlankKeys, which the save runs
  // afterwards, clears them (or keeps them where a box says so). Any dialog
  // with reference boxes runs it before saving, whatever its kind.
  static QString lookUpTyped(QWidget* panel);
  // A reference field with the property kKeepsKeyWhenBlank set to true keeps
  // its key (the dispatch's department, whose picked code stays).
  static void clearBlankKeys(QWidget* panel);
  static constexpr const char* kKeepsKeyWhenBlank = "keepsKeyWhenBlank";
  // A grid cell's text as the grid shows it (amounts "0.00", dates with their
  // time of day when they have one); empty for a column the grid lacks.
  QString shownText(int row, const QString& field) const;
  // The grid's current row (-1 without rows). While browsing the detail
  // shows it: moving it by any means loads the row.
  int currentRow() const;
  void setCurrentRow(int row);

 public slots:
  void FormShow();
  void ShowAllCar();
  bool ShowDetail();
  // Enter in edtLocate (only while browsing).
  void locate();
  void rzlstCardClick();
  // The grid's current row moved (a click, the keys, the form): loads it
  // (only while browsing, not the total row).
  void rzdbgrdJYBCellClick();
  void ToolButton4Click();   // 添加
  void ToolButton5Click();   // 编辑
  void ToolButton6Click();   // 删除
  void ToolButton2Click();   // 保存
  void ToolButton1Click();   // 放弃
  void ToolButton10Click();  // 全部
  void ToolButton8Click();   // 退出

 protected:
  // The panel the form's own .ui sets itself up on.
  QWidget* detailPanel() const;
  // Call once after the panel is set up.
  void configure(const Config& config);
  const Config& config() const { return config_; }

  // The form's save checks in its order, after blank numbers became "0":
  // the first failing check's message, or empty.
  virtual QString checks() { return {}; }
  // Adding: the form's own defaults after the shared ones.
  virtual void addDefaults() {}
  // Show records: the form's own controls after the shared ones are emptied.
  virtual void showDefaults() {}
  // Adding or editing (true) or browsing (false): the form's own controls.
  virtual void setOwnEditing(bool) {}
  // Loading a grid row: the form's own controls.
  virtual void loadOwn(int) {}
  // Saving, after every check passed: the form's derived values.
  virtual void beforeSave() {}
  // Saving: the form's own values added to the record the fields give.
  virtual void completeRecord(Daily::Record&) {}
  // Deleting, after the shared guards and before the question: false stops
  // (the form has said why).
  virtual bool deleteAllowed() { return true; }
  // Editing has begun (the shared boxes are writable, the focus in the date).
  virtual void editStarted() {}
  // Refusal of a vehicle looked up while adding (the dispatch and repair
  // forms' status guard); empty lets it pass.
  virtual QString vehicleRefusal(const QVariantMap&) { return {}; }
  // Saving, after the checks and the clearing of blank keys: the form's own
  // questions and checks that read the database now (false ends the save;
  // the form has shown why).
  virtual bool confirmSave() { return true; }
  // After a committed save, the grid shown again: the saved record's key.
  virtual void afterSave(qint64) {}



  TReferenceEdit* plate() const { return plate_; }
  TNullableDateEdit* date() const { return date_; }

  template <typename F>
  void guarded(F&& f) {
    Guard::run(this, std::forward<F>(f));
  }

  Session& session_;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc is ignored while adding or editing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setBrowsing(bool browse);
  void emptyFields();
  void setFieldsEditable(bool editable);
  void loadRow(int row);
  void reloadAfterStale();
  // A row as the delete question names it: plate, date and amount.
  QString namedRecord(int row) const;
  QList<QWidget*> allFields() const;

  std::unique_ptr<Ui::TDailyFrame> ui;
  Config config_;
  Daily::Store store_;
  ListModel* model_;
  TReferenceEdit* plate_ = nullptr;
  TNullableDateEdit* date_ = nullptr;
  TNumericEdit* money_ = nullptr;
  Daily::Mode mode_ = Daily::Mode::Browse;
  qint64 shownKey_ = -1;
  QVariantMap loadedRow_;  // the shown record's grid row as loaded
  bool shown_ = false;
};
