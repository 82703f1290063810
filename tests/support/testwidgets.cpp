#include "testwidgets.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "widgets/frmgrefer.h"
#include "widgets/modal.h"

namespace TestWidgets {

void typeKeys(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void answerPicker(const QString& name) {
  Modal::setHook([name](QDialog* d) -> int {
    auto* p = qobject_cast<TfrmGRefer*>(d);
    if (!p) return QDialog::Rejected;
    p->show();
    auto* v = p->findChild<QTableView*>(QStringLiteral("rzdbgrdData"));
    for (int r = 0; r < v->model()->rowCount(); ++r)
      if (v->model()->index(r, 1).data().toString() == name)
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r, 1)).center());
    QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("RzBitBtn1")), Qt::LeftButton);
    return p->result();
  });
}

}  // namespace TestWidgets
