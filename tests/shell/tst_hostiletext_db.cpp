// Text holding NUL (U+0000) on every save path: the one statement path
// refuses it before the engine sees it (alike on both engines), and the
// forms say so, naming the character, instead of a duplicate name or a
// failed table.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/session.h"
#include "database/procedures.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmcar.h"
#include "masterdata/frmdepartment.h"
#include "operations/dailyforms.h"
#include "platform/clock.h"
#include "queries.h"
#include "recordforms.h"
#include "reports/import/importer.h"
#include "shell/frmuser.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/referencefield.h"

using namespace RecordForms;

namespace {
const QString kRefusal = QStringLiteral("对不起,输入的内容含有不能保存的字符 NUL (U+0000),请删除后再保存!");

QString withNul(const QString& a, const QString& b) { return a + QChar(u'\0') + b; }

int count(const QString& table) { return db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
}  // namespace

class TestHostileText : public QObject {
  Q_OBJECT
  TestDb m_db;

 private slots:
  void init() {
    QVERIFY(m_db.setUp());
    TestSession().CurUserCode = QStringLiteral("Admin");
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    Dlg::clearShown();
  }
  void cleanup() {
    Clock::set(QDateTime());
    m_db.tearDown();
  }

  // Every statement of the one path, reading or writing, refuses the text
  // before it is prepared; other values pass.
  void statementPathRefusesNul() {
    QString error;
    QVERIFY(!db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0001',?)"),
                      {withNul(QStringLiteral("车"), QStringLiteral("队"))}, &error));
    QCOMPARE(error, kRefusal);
    bool ok = true;
    db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tBase WHERE cName=?"), {withNul({}, {})}, &ok);
    QVERIFY(!ok);
    QSqlQuery q(Db());
    QVERIFY(!db::run(q, QStringLiteral("SELECT 1 FROM tBase WHERE cName=?"), {withNul(QStringLiteral("a"), {})}, &error));
    QCOMPARE(error, kRefusal);
    QCOMPARE(count(QStringLiteral("tBase WHERE cCCode='01'")), 0);
    // The same statement with clean text runs, and the connection is sound.
    QVERIFY(db::exec(Db(), QStringLiteral("INSERT INTO tBase (cCCode,cCode,cName) VALUES ('01','0001',?)"),
                     {QStringLiteral("车队")}));
    QCOMPARE(count(QStringLiteral("tBase WHERE cCCode='01'")), 1);
  }

  // Each form's save stops with the message naming the character; nothing is written.
  void formsRefuseNul_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("master-data kit (department name)") << "department";
    QTest::newRow("daily-record kit (maintenance memo)") << "maintenance";
    QTest::newRow("vehicle archive (plate)") << "vehicle";
    QTest::newRow("user (code)") << "user";
  }
  void formsRefuseNul() {
    QFETCH(QString, form);
    const qint64 car = Fixture::addCar(QStringLiteral("京A001"));
    QVERIFY(car > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("10"), QStringLiteral("01"), QStringLiteral("常规保养")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("保养厂"), QString(), QStringLiteral("02")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tPerson (cPCode,cPName,cPYCode) VALUES ('P01','张三','zs')")));
    const QStringList before{QString::number(count(QStringLiteral("tBase"))), QString::number(count(QStringLiteral("tBYB"))),
                             QString::number(count(QStringLiteral("tCar"))), QString::number(count(QStringLiteral("tUser"))),
                             QString::number(count(QStringLiteral("tFYMX")))};
    std::unique_ptr<QWidget> w;
    if (form == QLatin1String("department")) {
      auto f = std::make_unique<TfrmDepartment>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "rzedtDepName", withNul(QStringLiteral("车"), QStringLiteral("队")));
      QVERIFY(click(f.get(), "ToolButton2"));
      w = std::move(f);
    } else if (form == QLatin1String("maintenance")) {
      auto f = std::make_unique<TfrmBYGL>(TestSession());
      f->show();
      QVERIFY(click(f.get(), "ToolButton4"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtBYLB"))->setReference(QStringLiteral("01"), QStringLiteral("常规保养"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtHandler"))->setReference(QStringLiteral("P01"), QStringLiteral("张三"));
      f->findChild<TReferenceEdit*>(QStringLiteral("rzbedtUnit"))->setReference(QStringLiteral("U02"), QStringLiteral("保养厂"));
      type(f.get(), "rznedtMoney", QStringLiteral("10"));
      type(f.get(), "rznedtBYLC", QStringLiteral("1000"));
      f->findChild<QPlainTextEdit*>(QStringLiteral("rzmemMemo"))->setPlainText(withNul(QStringLiteral("换"), QStringLiteral("油")));
      QVERIFY(click(f.get(), "ToolButton2"));
      QCOMPARE(f->editMode(), QStringLiteral("增加"));
      w = std::move(f);
    } else if (form == QLatin1String("vehicle")) {
      auto f = std::make_unique<TfrmCar>(TestSession());
      f->FormShow();
      QVERIFY(click(f.get(), "ToolButton4"));
      type(f.get(), "rzedtCode", withNul(QStringLiteral("粤B"), QStringLiteral("1")));
      QVERIFY(click(f.get(), "ToolButton2"));
      w = std::move(f);
    } else {
      auto f = std::make_unique<TfrmUser>(TestSession());
      f->FormShow();
      f->ToolButton4Click();
      f->findChild<QLineEdit*>(QStringLiteral("rzedtCode"))->setText(withNul(QStringLiteral("P01"), {}));
      f->ToolButton2Click();
      w = std::move(f);
    }
    QCOMPARE(Dlg::shownTexts(), QStringList{kRefusal});
    const QStringList after{QString::number(count(QStringLiteral("tBase"))), QString::number(count(QStringLiteral("tBYB"))),
                            QString::number(count(QStringLiteral("tCar"))), QString::number(count(QStringLiteral("tUser"))),
                            QString::number(count(QStringLiteral("tFYMX")))};
    QCOMPARE(after, before);
  }

  // The import names the sheet row and column of the text.
  void importRefusesNulWithItsRow() {
    const QStringList titles = Import::titles(Import::Kind::Car);
    Sheets::Rows rows{titles};
    QStringList a(titles.size()), b(titles.size());
    a[titles.indexOf(QStringLiteral("车牌号"))] = QStringLiteral("京A1");
    b[titles.indexOf(QStringLiteral("车牌号"))] = QStringLiteral("京A2");
    b[titles.indexOf(QStringLiteral("备注"))] = withNul(QStringLiteral("备"), QStringLiteral("注"));
    rows << a << b;
    QStringList log;
    QCOMPARE(Import::uploadRows(Db(), rows, Import::Kind::Car, {[&](const QString& t) { log << t; }, {}, {}}),
             Import::Outcome::Failed);
    QVERIFY2(log.contains(QStringLiteral("第: 2行 备注: ") + kRefusal), qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(count(QStringLiteral("tCar")), 0);
  }
};

QTEST_MAIN(TestHostileText)
#include "tst_hostiletext_db.moc"
