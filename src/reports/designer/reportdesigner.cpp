/*
 * Shows a notice that the report designer is unavailable and returns false, ignoring the template
 * path and fields.
 */
#include "reports/designer/reportdesigner.h"

#include "widgets/dialogs.h"

namespace ReportDesigner {

bool open(const QString& templatePath, const QStringList& fields, QWidget* parent) {
  Q_UNUSED(templatePath);
  Q_UNUSED(fields);
  Dlg::info(QStringLiteral("报表设计器不可用"), parent);
  return false;
}

}  // namespace ReportDesigner
