// The import form on a fresh database of the selected engine: its layout,
// an upload from the .xls fixture with its messages, log, status and
// progress, a failed upload that stores nothing, and the help document.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>

#include "core/session.h"
#include "fixtures.h"
#include "queries.h"
#include "platform/apppaths.h"
#include "platform/launcher.h"
#include "shell/frmdata.h"
#include "testdb.h"
#include "testfiles.h"
#include "testwidgets.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"

using TestWidgets::child;

class TestImportForm : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
  }
  void cleanup() {
    TFrmData::setFileChooser({});
    Launcher::setOpener({});
    m_db.tearDown();
  }

  void importForm() {
    QVERIFY(Fixture::addDriverReferences());
    std::unique_ptr<QDialog> d(Commands::createForm(QStringLiteral("TFrmData"), nullptr, TestSession()));
    auto* f = qobject_cast<TFrmData*>(d.get());
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("数据导入管理"));
    QVERIFY(child<QRadioButton>(f, "RDriver")->isChecked());
    QCOMPARE(child<QRadioButton>(f, "RDriver")->text(), QStringLiteral("驾使员档案表"));
    QCOMPARE(child<QLabel>(f, "LPG")->text(), QStringLiteral("请稍等...."));
    QVERIFY(child<QLineEdit>(f, "file_name")->isReadOnly());
    TFrmData::setFileChooser([](QWidget*) { return TestFiles::importWorkbook(QStringLiteral("xls")); });
    f->SpeedButton1Click();
    child<QLineEdit>(f, "sheet")->setText(QStringLiteral(" 驾驶员 "));
    f->spb2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"数据在上传成功!"});
    QCOMPARE(Query::count(QStringLiteral("tDriver")), 3);
    QVERIFY(child<QPlainTextEdit>(f, "RM")->toPlainText().startsWith(QStringLiteral("第: 1行收集成功!")));
    QCOMPARE(child<QLabel>(f, "LPG")->text(), QStringLiteral("数据文件上传OK...."));
    QCOMPARE(child<QProgressBar>(f, "PG")->value(), 3);
    // The same sheet again: the names are taken, nothing more is stored.
    Dlg::clearShown();
    f->spb2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"数据在上传失败!"});
    QCOMPARE(Query::count(QStringLiteral("tDriver")), 3);
    Dlg::clearShown();
    child<QLineEdit>(f, "sheet")->setText(QStringLiteral("Sheet9"));
    f->spb2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"打开数据表失败!"});
    Dlg::clearShown();
    child<QLineEdit>(f, "sheet")->setText(QStringLiteral("驾驶员"));
    child<QRadioButton>(f, "RCar")->setChecked(true);  // a driver sheet read as vehicles
    f->spb2Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"数据在上传失败!"});

    // Help: missing, then opened with the desktop's program.
    Dlg::clearShown();
    f->lhelpClick();
    QCOMPARE(Dlg::shownTexts(), QStringList{"系统没有检索到帮助文档！"});
    TestFiles::verifyWriteAll(AppPaths::file(QStringLiteral("帮助说明.doc")), "doc");
    QUrl opened;
    Launcher::setOpener([&](const QUrl& u) {
      opened = u;
      return true;
    });
    Dlg::clearShown();
    f->lhelpClick();
    QVERIFY(Dlg::shownTexts().isEmpty());
    QCOMPARE(opened.toLocalFile(), QFileInfo(AppPaths::file(QStringLiteral("帮助说明.doc"))).absoluteFilePath());
    f->reject();
    QCOMPARE(f->result(), 7);
  }
};

QTEST_MAIN(TestImportForm)
#include "tst_importform_db.moc"
