#pragma once
// The statements and rules of a master-data list (departments, staff,
// partner units, each dictionary category): list, code proposal, the save
// steps with their checks and messages, the in-use checks and the delete.
// No widgets: a MasterForm (widgets/masterform.h) drives it, tests call it
// directly. An area describes each of its lists as a MasterSpec in its own
// store (such as masterdata/organisationstore.h) and hands it to MasterStore.
//
// Every value written or compared is bound; table and column names come from
// the MasterSpec, never from typed text.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "core/dailystore.h"
#include "core/filterstore.h"
#include "database/sql.h"

namespace Master {

enum class Mode { Browse, Add, Edit };
// EditMode as the forms keep it: "", "增加", "编辑".
QString modeText(Mode m);

enum class CodeKind {
  FourDigit,  // "0001": largest + 1 as four digits (dictionary, departments, units)
  Integer,    // "1": largest + 1 as a plain number (staff); a code of digits
              // added is saved as its integer text ("007" as "7")
};
// A code of ASCII digits without its leading zeros ("007" -> "7", "000" -> "0");
// any other code as it is.
QString integerText(const QString& code);

// One in-use check of the delete: a row of table holding the value in column.
struct InUse {
  QString table;
  QString column;
  // The value tested is the record's name instead of its code (columns that
  // store a staff member's name).
  bool byName = false;
};

struct Spec {
  QString kindWord;       // the filter kind ("部门信息", a dictionary node text)
  QString table;          // the table written: tBase, tPerson, tUnit
  QString listFrom;       // FROM of the list: a table or view (vPerson)
  QString listSelect = QStringLiteral("*");  // the list's select list
  QString codeColumn = QStringLiteral("cCode");
  QString nameColumn = QStringLiteral("cName");
  QString pinyinColumn = QStringLiteral("cPYCode");
  // A fixed scope of every statement (tBase category), written on insert.
  QString scopeColumn;
  QString scopeValue;
  // Record columns that scope the duplicate-name test (the partner category).
  QStringList duplicateScope;
  // Further columns written by insert and update, in statement order.
  QStringList dataColumns;
  CodeKind codeKind = CodeKind::FourDigit;

  QString addCode, editCode, deleteCode;  // authority codes

  QString codeRequired;  // "部门编码不能为空!"
  QString nameRequired;
  // Further required columns with their messages, in the form's order.
  QList<QPair<QString, QString>> furtherRequired;

  bool testDuplicateName = true;
  QString duplicatePrefix;              // "部门:" (+ name + " 已存在，请查证!")
  bool duplicateShowsTypedName = false; // the name as typed instead of trimmed
  bool existenceBeforeDuplicate = false;  // the dictionary's order of the save steps
  // Adding under a code taken meanwhile: this message (staff), or, when
  // empty, the next free code is proposed and used.
  QString codeTakenMessage;
  // A rule on the trimmed name tested before anything else (the fee
  // categories); answers the message, or empty when the name passes.
  std::function<QString(const QString& name)> nameRule;

  QString openFailure;      // list, proposal, existence: "打开职员表失败!"
  QString renumberFailure;  // proposal of the next free code at save (default: openFailure)
  QString updateFailure;    // "更新职员表错误!"
  QString deleteQuestion;   // "请确认是否删除当前职员信息"
  QString deleteFailure;
  QString deleteSuccess;
  QList<InUse> inUse;
  // Master records the record names (a staff member's department): read
  // with their locks when a save names them, so that their delete either
  // sees the record (and is refused) or the save finds them gone.
  QList<Daily::Reference> references;

  // Rows of one tBase category (cCCode), written to and listed from tBase.
  void setBaseCategory(const QString& category);
  // addCode, editCode, deleteCode: the command's authority code followed by
  // the operation ("01" add, "02" edit, "03" delete).
  void setRights(const QString& command);
};

// A record: trimmed values by column (code, name and the data columns).
using Record = QHash<QString, QString>;

struct SaveResult {
  bool saved = false;
  QString message;  // shown when not saved (empty: nothing to show)
  QString code;     // the code saved under (a renumbered code when taken)
  // A renumbered code to put in the code box, also when the save failed later.
  QString newCode;
  bool stale = false;  // refused: changed or deleted since the form loaded it
};

class MasterStore {
 public:
  MasterStore() = default;
  explicit MasterStore(Spec spec) : spec_(std::move(spec)) {}
  const Spec& spec() const { return spec_; }

  // The list statement with the filter condition before its ORDER BY.
  db::Stmt listStatement(const BaseFilter::Condition& filter = {}) const;
  // The code proposed for a new record; empty (with *ok false) on failure.
  QString proposeCode(const QSqlDatabase& db, bool* ok) const;
  // The save steps for adding or editing (values trimmed here), in one
  // write transaction. An edit with `loaded` (the written columns as the
  // form loaded them, db::loaded) is refused, nothing written, when another
  // workstation changed or deleted the record since (db::loaded's texts).
  SaveResult save(const QSqlDatabase& db, Mode mode, const Record& record, const QVariantMap& loaded = {}) const;
  // The columns an edit writes: name, pinyin and the data columns.
  QStringList writtenColumns() const;
  // The in-use checks in order: "正常", or the first other answer.
  QString checkInUse(const QSqlDatabase& db, const QString& code) const;
  // Deletes the record unless it is in use: the in-use checks and the
  // delete in one write transaction holding the record's row
  // (db::loaded::removeHeld). Empty when deleted; else the in-use answer,
  // db::loaded::deletedText(), or the delete failure (the busy text when so).
  QString remove(const QSqlDatabase& db, const QString& code) const;

  // Single steps, for tests and for forms with rules of their own.
  bool isDuplicateName(const QSqlDatabase& db, const Record& record) const;
  // True when the code exists; *ok false when the test failed.
  bool codeExists(const QSqlDatabase& db, const QString& code, bool* ok) const;

 private:
  QString scopeWhere(QVariantList& binds) const;
  Spec spec_;
};

}  // namespace Master
