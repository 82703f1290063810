// The typed command table: every entry belongs to a command of the main
// window and creates a form of its own on a real session.
#include <QDialog>
#include <QTest>
#include <memory>

#include "core/commandtable.h"
#include "core/session.h"
#include "shell/commandforms.h"
#include "testdb.h"
#include "widgets/dialogs.h"

class TestCommandForms : public QObject {
  Q_OBJECT
  TestDb db_;

 private slots:
  void init() {
    QVERIFY(db_.setUp());
    Dlg::setScripted(true);
    Dlg::clearShown();
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  void cleanup() { db_.tearDown(); }

  void everyEntryNamesACommandAndCreatesItsForm() {
    const auto& table = CommandForms::builtIn();
    QVERIFY(!table.isEmpty());
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
      const CommandTable::Command* c = CommandTable::findById(it.key());
      QVERIFY2(c, qPrintable(QStringLiteral("no command ") + it.key()));
      QVERIFY2(it->create, qPrintable(it.key()));
      std::unique_ptr<QDialog> form(it->create(nullptr, TestSession()));
      QVERIFY2(form, qPrintable(it.key()));
      if (it->prepare) it->prepare(form.get());
    }
  }
};

QTEST_MAIN(TestCommandForms)
#include "tst_commandforms_db.moc"
