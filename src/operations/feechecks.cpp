/*
 * Configures, lists and checks the fee panel's widgets for both fee forms. setUp picks the
 * category source by quick, and fields maps each widget to its column and role. modeChanged keeps
 * the months box in step with the payment mode. checks returns the first refusal message, or an
 * empty string when the record may be saved.
 */
#include "operations/feechecks.h"

#include <QComboBox>

#include "operations/dailyspecs.h"
#include "ui_frmgfglpanel.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

namespace FeeFields {
namespace {
// The only mode the code compares against. Both comparisons trim the combo's text first.
const QString kOnce = QStringLiteral("一次付");
}

void setUp(Ui::TfrmGFGLPanel& ui, bool quick) {
  if (quick) {
    TDailyRecordForm::setupCategory(ui.rzbedtBYLB, QStringLiteral("费别"), QStringLiteral("13"),
                                    QStringLiteral("对不起，您输入的规费类别不存在!"));
  } else {
    ui.rzbedtBYLB->setPicker({QStringLiteral("费别"), QStringLiteral("vFB"), QStringLiteral("cCode"),
                              QStringLiteral("cName"), QStringLiteral("类别编码"), QStringLiteral("类别名称"),
                              QString()});
    ui.rzbedtBYLB->setLookup(ReferenceLookup::feeCategories(), QStringLiteral("对不起，您输入的规费类别不存在!"));
  }
  TDailyRecordForm::setupStaff(ui.rzbedtHandler);
  TDailyRecordForm::setupUnit(ui.rzbedtUnit, QStringLiteral("05"));
  ui.rzcmbYLPZ->clear();
  ui.rzcmbYLPZ->addItems({kOnce, QStringLiteral("周期付")});
  // Index -1 leaves no mode chosen, so checks refuses the record until one is picked.
  ui.rzcmbYLPZ->setCurrentIndex(-1);
  ui.rznedtMonth->setDecimals(0);
  // The months box starts disabled until modeChanged sees a mode other than kOnce.
  ui.rznedtMonth->setEnabled(false);
}

QList<TDailyRecordForm::Field> fields(Ui::TfrmGFGLPanel& ui) {
  using Role = TDailyRecordForm::Field::Role;
  return {{ui.rzbedtBYLB, QStringLiteral("cFB"), Role::Kind, QStringLiteral("cFBName")},
          {ui.rznedtMoney, QStringLiteral("dMoney"), Role::Money, {}},
          {ui.rzbedtHandler, QStringLiteral("cHandler"), Role::Handler, {}},
          {ui.rzbedtUnit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
          {ui.rzcmbYLPZ, QStringLiteral("cJFFS"), Role::Plain, {}},
          {ui.rznedtMonth, QStringLiteral("iJFZQ"), Role::Integer, {}},
          {ui.rzmemMemo, QStringLiteral("cMemo"), Role::Plain, {}}};
}

void modeChanged(Ui::TfrmGFGLPanel& ui) {
  // Any other text enables the months, including an empty one.
  if (ui.rzcmbYLPZ->currentText().trimmed() != kOnce) {
    ui.rznedtMonth->setEnabled(true);
  } else {
    ui.rznedtMonth->setEnabled(false);
    ui.rznedtMonth->setText(QStringLiteral("0"));
  }
}

// Tests run in box order and stop at the first failure. The period's range is tested last even
// under kOnce, where modeChanged has already set the months to 0.
QString checks(Ui::TfrmGFGLPanel& ui) {
  if (TDailyRecordForm::blank(ui.rzbedtCode)) return QStringLiteral("车牌号不能为空!");
  if (TDailyRecordForm::blank(ui.rzdtpJYDate)) return QStringLiteral("交费日期不能为空!");
  if (TDailyRecordForm::blank(ui.rzbedtBYLB)) return QStringLiteral("交费类别不能为空!");
  if (TDailyRecordForm::zeroOrBad(ui.rznedtMoney)) return QStringLiteral("交费金额能为空或零!");
  if (TDailyRecordForm::blank(ui.rzcmbYLPZ)) return QStringLiteral("交费方式不能为空!");
  // Zero or unreadable months are refused only for modes other than kOnce.
  if (ui.rzcmbYLPZ->currentText().trimmed() != kOnce && TDailyRecordForm::zeroOrBad(ui.rznedtMonth))
    return QStringLiteral("交费周期不能为空或零!");
  if (const QString no = DailySpecs::feePeriod().refusal(ui.rznedtMonth->text()); !no.isEmpty()) return no;
  return {};
}

}  // namespace FeeFields
