#pragma once
// The reference picker's shared settings and the statements it runs.
//
// A caller describes what the picker (TfrmGRefer) lists in the seven shared
// settings below, shows the picker and reads the picked key and name from it.
// Table and column names are always written by the program; GReferWhere is a
// program-built condition (empty or beginning with " AND ") into which callers
// put picked keys only through db::quote(). Typed search text never becomes
// statement text: it is bound.
#include <QString>
#include <QVariantList>
#include <optional>

#include "database/connection.h"
#include "database/sql.h"

// Table or view to list, or a join written as table text.
extern QString GReferTable;
// Key column: first list column, shown under the title "编码".
extern QString GReferCodeField;
// Name column: second list column, shown under "名称".
extern QString GReferNameField;
// Title of the key column and label of the key search field.
extern QString GReferCodeCaption;
// Title of the name column and label of the name search field.
extern QString GReferNameCaption;
// Extra list condition, empty or beginning with " AND ".
extern QString GReferWhere;
// Kind word selecting the add shortcut (empty: none); cleared whenever the
// picker closes.
extern QString GReferKind;

namespace GRefer {

// The seven settings as one value, for callers that keep a field's set-up.
struct Settings {
  QString kind;
  QString table;
  QString codeField;
  QString nameField;
  QString codeCaption;
  QString nameCaption;
  QString where;

  // The shared settings as they stand.
  static Settings current();
  // Writes every one of the seven shared settings.
  void apply() const;
};

// The list statement: "SELECT <key> AS 编码,<name> AS 名称 FROM <table> WHERE 1=1 ",
// then the extra condition as a line of its own when its trimmed text is not
// empty, then the order: " ORDER BY iOrder,cCode" for exactly "vFB", else by
// the key column, or by the name column when the key column is exactly "AutoID".
QString listStatement(const Settings& s);

// The search: key column and name column each LIKE the trimmed search text
// (bound, '%', '_' and '\' matched literally); no ordering, no extra
// condition; only the first match is read, so only one row is fetched.
db::Stmt searchStatement(const Settings& s, const QString& codeText, const QString& nameText, db::Engine engine);

// The column as it may stand left of LIKE or '=' against a bound text on the
// engine, whatever its type (the dialect's asText): integer keys compare as
// text, and text columns keep their case-insensitive comparison.
QString textOperand(const QString& column, db::Engine engine);

// "打开" + trimmed table + "表错误!": a list or search that cannot be opened.
QString openErrorText(const QString& table);

// The add shortcut of a kind word.
struct AddShortcut {
  QString kind;       // the kind word (GReferKind)
  QString authCode;   // authority code tested first
  QString formClass;  // form opened through the command registry
  QString baseKind;   // dictionary category (BaseKind) for TfrmBase; else empty
};
// The shortcut of a kind word; none for an empty or unknown word.
std::optional<AddShortcut> addShortcut(const QString& kind);
// Every kind word that has a shortcut, in the picker's table order.
QList<AddShortcut> addShortcuts();

// The dictionary form and the property through which it gets its category.
inline constexpr char kDictionaryForm[] = "TfrmBase";
inline constexpr char kBaseKindProperty[] = "BaseKind";

}  // namespace GRefer
