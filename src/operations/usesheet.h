#pragma once
// The vehicle-use sheet (车辆使用登记单) of one trip, printed by the dispatch
// form (打印 and after a save) and by the quick dispatch form: one question,
// one statement (Trips::useSheetStatement, the trip's own key) and one
// template, rpt/车辆使用登记单.rmf, in the print preview.
#include <QString>

class QWidget;
class Session;

namespace UseSheet {

inline const QString kTemplate = QStringLiteral("车辆使用登记单.rmf");

enum class Margin {
  Template,  // the template's own page (the quick form)
  Dispatch,  // the dispatch form: the first page's left margin 20 mm
};

// Asks "请确认是否打印车辆使用登记单" (caption "确认"); on Yes reads the
// trip's row and shows the sheet in the preview. False when the user says No
// or the sheet cannot be shown (after its message: "打开出车记录表失败!",
// "对不起，当前无数据!" or the template's).
bool print(Session& session, qint64 tripKey, Margin margin, QWidget* parent);

}  // namespace UseSheet
