#pragma once
// Driving a master-data record form (TMasterDataForm) as a user does: its
// toolbar buttons by name, its boxes by name, the rows of its grid, and the
// filter dialog it opens.
#include <QString>
#include <QStringList>
#include <functional>

class TMasterDataForm;
class QWidget;

namespace RecordForms {

// Clicks a button of the form (ToolButton4 ...); false when it is disabled
// (nothing happens then, as for the user).
bool click(QWidget* form, const char* button);
// The trimmed texts of a grid column, top to bottom (every row).
QStringList column(const TMasterDataForm* form, int column);
// The trimmed text of a field of the current row.
QString currentText(const TMasterDataForm* form, const QString& field);
// A box's text (QLineEdit, TReferenceEdit, QComboBox's current text).
QString box(const QWidget* form, const char* name);
// Replaces a line edit's text as typing does (textEdited and textChanged).
void type(QWidget* form, const char* name, const QString& text);
// Selects the combo item with that text (-1: none).
void choose(QWidget* form, const char* name, const QString& itemText);
// True when a box is writable (line edit not read-only, combo enabled).
bool writable(const QWidget* form, const char* name);

struct Filter {
  QString codeStart, codeEnd, name, pinyin;
};
// Answers the next filter dialog with these fields and 确定, or 取消 when
// accept is false. The answer is used once.
void answerFilter(const Filter& f, bool accept = true);
// Removes a pending filter answer and the modal hook.
void resetModal();

}  // namespace RecordForms
