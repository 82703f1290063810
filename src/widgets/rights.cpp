/*
 * Checks a session's rights, optionally telling the user of a refusal, and switches a record
 * form's toolbar buttons between browsing and editing.
 */
#include "widgets/rights.h"

#include <QWidget>

#include "core/authcatalogue.h"
#include "core/session.h"
#include "widgets/dialogs.h"

bool HasRight(const Session& session, const QString& authCode, bool tell, QWidget* parent) {
  if (session.hasRight(authCode)) return true;
  if (tell) Dlg::info(Auth::refusalText(), parent);
  return false;
}

void SetButtonEnable(QWidget* form, bool browse) {
  if (!form) return;
  // ToolButton1 and ToolButton2 are enabled only while editing, and the rest only while browsing.
  // A button the form lacks is skipped.
  static const struct {
    const char* name;
    bool whenBrowsing;
  } buttons[] = {{"ToolButton1", false}, {"ToolButton2", false}, {"ToolButton4", true}, {"ToolButton5", true},
                 {"ToolButton6", true},  {"ToolButton8", true},  {"ToolButton9", true}, {"ToolButton10", true}};
  for (const auto& b : buttons)
    if (auto* w = form->findChild<QWidget*>(QLatin1String(b.name))) w->setEnabled(b.whenBrowsing == browse);
}

