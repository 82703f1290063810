#pragma once
// The end-user report designer, opened by the report forms' 设计 command on
// the form's template (a missing file starts a new report bound to that path).
#include <QString>
#include <QStringList>

class QWidget;

namespace ReportDesigner {
// Opens the designer modally on the template; `fields` are the form's print
// field names offered for field references. False when it could not open.
bool open(const QString& templatePath, const QStringList& fields, QWidget* parent);
}  // namespace ReportDesigner
