/*
 * Asks for confirmation, runs Trips::useSheetStatement for the trip, copies the column names and
 * at most one row into an rpt::DataSource, and loads kTemplate into a TFrmPrint. It then fills the
 * company memo when the template has one, sets a left margin of 20 for the dispatch form, and
 * shows the preview modally.
 */
#include "operations/usesheet.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "core/session.h"
#include "operations/tripstore.h"
#include "reports/frmprint.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"

namespace UseSheet {

bool print(Session& session, qint64 tripKey, Margin margin, QWidget* parent) {
  if (!Dlg::confirm(QStringLiteral("请确认是否打印车辆使用登记单"), parent)) return false;
  const db::Stmt st = Trips::useSheetStatement(tripKey);
  QSqlQuery q(session.db());
  q.setForwardOnly(true);
  if (!db::run(q, st.sql, st.binds)) {
    Dlg::info(QStringLiteral("打开出车记录表失败!"), parent);
    return false;
  }
  // The statement names one trip: read it to know whether it is there.
  QStringList columns;
  QList<QVariantList> rows;
  // Only the first row is copied.
  if (q.next()) {
    QVariantList row;
    for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
    rows << row;
  }
  // Field names come from the record, which describes the columns even when there is no row.
  for (int i = 0; i < q.record().count(); ++i) columns << q.record().fieldName(i);
  if (rows.isEmpty()) {
    Dlg::info(QStringLiteral("对不起，当前无数据!"), parent);
    return false;
  }
  TFrmPrint frm(parent);
  if (!frm.loadTemplate(kTemplate)) return false;
  const QString company = QStringLiteral("memCompanyName");
  if (frm.hasMemo(company)) frm.setMemoText(company, session.UseUnitName.trimmed());
  if (margin == Margin::Dispatch) {
    rpt::PageSetup page = frm.report().reportTemplate()->page;
    page.margins.setLeft(20);
    frm.report().setPageSetup(page);
  }
  frm.setData(rpt::DataSource(columns, rows));
  if (!frm.prepare()) return false;
  Modal::exec(&frm);
  // True once the preview was shown, whatever the user does in it.
  return true;
}

}  // namespace UseSheet
