// The main window's commands for the archives: the typed entries create the
// forms and prepare the fuel-card form as the window does; the class names
// are registered for the picker's add shortcut.
#include <QLineEdit>
#include <QListView>
#include <QtTest>

#include "fixtures.h"
#include "masterdata/frmjyk.h"
#include "shell/commandforms.h"
#include "testdb.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

class TestArchiveCommands : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() { QVERIFY(m_db.setUp()); }
  void cleanup() { m_db.tearDown(); }

  // For each of the three command ids, the table entry must create a dialog whose runtime class is
  // the paired name, and that same name must be registered with Commands::hasForm.
  void formsByCommandAndByClass() {
    const struct {
      const char* id;
      const char* cls;
    } forms[] = {{"Vehicles", "TfrmCar"}, {"Drivers", "TfrmDriver"}, {"FuelCards", "TFrmJYK"}};
    for (const auto& f : forms) {
      QVERIFY2(CommandForms::builtIn().contains(QLatin1String(f.id)), f.id);
      // The dialog is created without a parent, so the unique_ptr owns it and deletes it at the
      // end of each pass.
      std::unique_ptr<QDialog> d(CommandForms::builtIn().value(QLatin1String(f.id)).create(nullptr, TestSession()));
      QVERIFY(d);
      QCOMPARE(QString::fromLatin1(d->metaObject()->className()), QLatin1String(f.cls));
      QVERIFY2(Commands::hasForm(QLatin1String(f.cls)), f.cls);
    }
  }

  void fuelCardsArePrepared() {
    // Exactly one card row is inserted first, so the prepared form should list one card and show
    // its number 'C1'.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('C1',5,0)")));
    const CommandForms::Entry e = CommandForms::builtIn().value(QStringLiteral("FuelCards"));
    QVERIFY(e.prepare);
    std::unique_ptr<QDialog> d(e.create(nullptr, TestSession()));
    // The entry's prepare runs after create, on the dialog that create returned.
    e.prepare(d.get());
    QCOMPARE(d->findChild<QListView*>(QStringLiteral("Card"))->model()->rowCount(), 1);
    auto* number = d->findChild<QLineEdit*>(QStringLiteral("EJYK"));
    QCOMPARE(number->text(), QStringLiteral("C1"));
    // The prepared card number is shown but disabled for editing.
    QVERIFY(!number->isEnabled());
  }
};

QTEST_MAIN(TestArchiveCommands)
#include "tst_archivecommands_db.moc"
