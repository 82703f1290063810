#pragma once
// The fee fields shared by the fee form (TfrmGFGL) and the quick fee form
// (TfrmGFGLQuick): their set-up, the record's fields, the payment mode rule
// and the save checks.
#include <QList>
#include <QString>

#include "widgets/dailyform.h"

namespace Ui {
class TfrmGFGLPanel;
}

namespace FeeFields {

// The pickers and look-ups: the fee form's categories from vFB (code or
// name), the quick form's from dictionary category "13" (also pinyin).
void setUp(Ui::TfrmGFGLPanel& ui, bool quick);
QList<TDailyRecordForm::Field> fields(Ui::TfrmGFGLPanel& ui);
// "一次付" disables the months and sets them to 0; any other mode enables them.
void modeChanged(Ui::TfrmGFGLPanel& ui);
QString checks(Ui::TfrmGFGLPanel& ui);

}  // namespace FeeFields
