#pragma once
// The reference picker: one modal list of keys and names, set up through the
// shared GRefer settings (shell/grefer.h). The caller sets the seven settings,
// runs the picker and, when it closes with OK, reads the key and name of the
// current row (both empty when the list has no rows).
#include <QDialog>
#include <QString>

#include "widgets/grefer.h"

class QModelIndex;
class QSqlQueryModel;
class Session;

namespace Ui {
class TfrmGRefer;
}

class TfrmGRefer : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmGRefer(Session& session, QWidget* parent = nullptr);
  ~TfrmGRefer() override;

  // Shows the picker modally (Modal::exec). True when it closed with OK; then
  // *key and *name hold the current row's key and name, both empty when the
  // list has no rows. Cancel leaves them untouched.
  bool pick(QString* key, QString* name);
  // Creates a picker over the current settings, picks and frees it.
  static bool Pick(Session& session, QWidget* parent, QString* key, QString* name);

  // The list statement last opened (empty before the first).
  QString listStatement() const { return listSql_; }
  // Rows in the list (every row fetched).
  int rowCount() const;
  // The current row (-1 when the list is empty).
  int currentRow() const;
  // Key (编码) and name (名称) of the current row; empty when the list is empty.
  QString currentKey() const;
  QString currentName() const;

 public slots:
  // Takes the shared settings and builds the labels, titles and list from
  // them; runs once, when the picker is first shown (or by pick()).
  void FormShow();
  // Enter in a search field: searches and moves the current row. Enter in a
  // search field whose texts have been searched (the list as first shown
  // counts as searched with empty texts), and Enter anywhere else, confirms:
  // 确定 is the default button.
  void rzedtCodeKeyPress();
  void rzedtNameKeyPress();
  // 确定: searches only for search texts not yet searched and only when the
  // user has not chosen a row since, then closes with OK.
  void RzBitBtn1Click();
  // 取消
  void RzBitBtn2Click();
  // Double-click on a row: closes with OK without searching.
  void rzdbgrdDataDblClick(const QModelIndex& index);
  // The add shortcut of GReferKind.
  void RzToolbarButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // (Re)opens the list; false (after the message) when it cannot be opened.
  bool openList();
  // Runs the search of both fields; false (after the message) when it fails.
  bool search();
  // The search texts differ from those last searched.
  bool searchPending() const;
  void setCurrentRow(int row);
  void fetchAll() const;
  QString cellText(int row, int column) const;
  void userMovedCurrent();

  Session& session_;
  Ui::TfrmGRefer* ui;
  QSqlQueryModel* model_;
  // The settings taken when the picker is first shown: a form opened by the
  // add shortcut may run pickers of its own, which rewrite the shared settings.
  GRefer::Settings settings_;
  QString listSql_;
  bool shown_ = false;
  // Search texts of the last search (the list as first shown counts as a
  // search with empty texts).
  QString searchedCode_;
  QString searchedName_;
  // The user moved the current row since the last search or list load.
  bool userChoseRow_ = false;
  // Set while the program itself moves the current row.
  bool movingCurrent_ = false;
};

// The picker while it exists (set by its constructor, cleared when it goes).
extern TfrmGRefer* frmGRefer;
