/*
 * Reports an unexpected handler error by showing Msg::otherError() over the form.
 */
#include "widgets/guarded.h"

#include "core/messages.h"
#include "widgets/dialogs.h"

namespace Guard {
void showOtherError(QWidget* form) { Dlg::info(Msg::otherError(), form); }
}  // namespace Guard
