#pragma once
// Authority tests as the forms make them: the refusal message, and the
// toolbar state of a record form.
#include <QString>

class QWidget;
class Session;

// The session's user holds the code; otherwise shows the refusal message
// when `tell` is set and returns false.
bool HasRight(const Session& session, const QString& authCode, bool tell = true, QWidget* parent = nullptr);

// Enables a record form's toolbar buttons for browsing or editing.
void SetButtonEnable(QWidget* form, bool browse);
