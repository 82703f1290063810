// The vehicle status board on both engines: the icons of each tab by
// status, the filter bar (picked keys, typed plate taken literally), the
// refresh period from the connection file and the timer's refresh, the menu
// enabled by the right-clicked vehicle's status, a vehicle deleted under the
// board, the commands' rights and vehicle tests, and the forms they open.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "core/configfile.h"
#include "core/dailystore.h"
#include "core/session.h"
#include "database/connection.h"
#include "database/sql.h"
#include "fixtures.h"
#include "masterdata/frmcar.h"
#include "operations/cardstatusstore.h"
#include "operations/dailyspecs.h"
#include "operations/frmcardstatus.h"
#include "operations/frmccdj.h"
#include "operations/frmclsc.h"
#include "operations/frmwxdj.h"
#include "operations/frmwxqc.h"
#include "operations/frmgfglquick.h"
#include "operations/frmjyglquick.h"
#include "operations/tripstore.h"
#include "testdb.h"
#include "testwidgets.h"
#include "widgets/dialogs.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

namespace {

const char* const kCommands[] = {"N1", "N3", "N2", "N4", "N6", "N7", "N10"};

// A board as the main window shows it; it frees itself when closed.
struct Board {
  QPointer<TfrmCardStatus> f;
  Board() {
    f = new TfrmCardStatus(TestSession());
    f->show();
    QApplication::setActiveWindow(f);
  }
  ~Board() { delete f.data(); }
  TfrmCardStatus* operator->() const { return f.data(); }

  void selectTab(const char* sheet) const {
    auto* tabs = f->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    tabs->setCurrentWidget(tabs->findChild<QWidget*>(QLatin1String(sheet)));
  }
  QStringList plates() const {
    QStringList out;
    QListWidget* v = f->activeView();
    for (int i = 0; v && i < v->count(); ++i) out << v->item(i)->text();
    out.sort();
    return out;
  }
  QStringList enabledCommands() const {
    QStringList out;
    for (const char* c : kCommands)
      if (f->command(c)->isEnabled()) out << QLatin1String(c);
    return out;
  }
};

void setStatus(const QString& plate, const QString& status) {
  QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cStatus=? WHERE cCode=?"), {status, plate}));
}

}  // namespace

class TestCardStatus : public QObject {
  Q_OBJECT
  TestDb m_db;
  QList<QDialog*> opened_;

 private slots:
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    Dlg::clearShown();
    opened_.clear();
    TestSession().CurUserCode = QStringLiteral("Admin");
  }
  void cleanup() {
    Modal::setHook({});
    m_db.tearDown();
  }

  // Every tab lists the vehicles of its status; a status change shows on
  // the next refresh (refresh button, tab change).
  void iconsPerStatus() {
    for (const auto& [plate, status] : QList<std::pair<QString, QString>>{{"A1", "01"}, {"A2", "01"}, {"B1", "02"},
                                                                          {"C1", "03"}, {"D1", "04"}, {"E1", "09"}})
      QVERIFY(Fixture::addCar(plate, status) > 0);
    Board b;
    QCOMPARE(b.f->activeView()->objectName(), QStringLiteral("tmpListViewTabSheet1"));
    QCOMPARE(b.plates(), (QStringList{"A1", "A2", "B1", "C1", "D1", "E1"}));
    // The image by status; none for an unknown status.
    QListWidget* all = b->activeView();
    for (int i = 0; i < all->count(); ++i)
      QCOMPARE(all->item(i)->icon().isNull(), all->item(i)->text() == QLatin1String("E1"));
    b.selectTab("TabSheet2");
    QCOMPARE(b.plates(), (QStringList{"A1", "A2"}));
    b.selectTab("TabSheet3");
    QCOMPARE(b.plates(), QStringList{"B1"});
    b.selectTab("TabSheet4");
    QCOMPARE(b.plates(), QStringList{"C1"});
    b.selectTab("TabSheet5");
    QCOMPARE(b.plates(), QStringList{"D1"});

    // Dispatched: the icon moves from 可用 to 出车 on the refresh.
    setStatus(QStringLiteral("A1"), QStringLiteral("02"));
    b.selectTab("TabSheet2");
    QCOMPARE(b.plates(), QStringList{"A2"});
    b.selectTab("TabSheet3");
    QCOMPARE(b.plates(), (QStringList{"A1", "B1"}));
    // Back home: 刷新 shows it.
    setStatus(QStringLiteral("A1"), QStringLiteral("01"));
    b->RzBitBtn1Click();
    QCOMPARE(b.plates(), QStringList{"B1"});
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void refreshPeriod_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("seconds");
    QTest::newRow("3") << QStringLiteral("3") << 5;
    QTest::newRow("abc") << QStringLiteral("abc") << 5;
    QTest::newRow("empty") << QString() << 5;
    QTest::newRow("4.5") << QStringLiteral("4.5") << 5;
    QTest::newRow("12") << QStringLiteral("12") << 12;
    QTest::newRow("blanks") << QStringLiteral(" 12 ") << 12;
    QTest::newRow("beyond the timer") << QStringLiteral("99999999999") << 2147483;
  }
  void refreshPeriod() {
    QFETCH(QString, configured);
    QFETCH(int, seconds);
    QCOMPARE(CardStatus::refreshSeconds(configured), seconds);
    QString error;
    QVERIFY2(WriteConfigEntries(ConnectionFilePath(), {{QStringLiteral("CTSXPL"), configured}}, &error), qPrintable(error));
    Board b;
    QVERIFY(b->refreshTimer()->isActive());
    QCOMPARE(b->refreshTimer()->interval(), seconds * 1000);
  }

  void noOrBadConnectionFile() {
    QVERIFY(QFile::remove(ConnectionFilePath()));
    {
      Board b;
      QVERIFY(!b->refreshTimer()->isActive());
      QVERIFY(Dlg::shownTexts().isEmpty());
    }
    QFile file(ConnectionFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("DBName=x\r\nCTSXPL=12");
    file.close();
    Board b;
    QVERIFY(!b->refreshTimer()->isActive());
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起,数据库连接参数文件格式错误!"});
  }

  // The timer's tick refreshes the active tab: a vehicle added meanwhile
  // appears, one deleted disappears, without any message.
  void timerTickRefreshes() {
    QVERIFY(Fixture::addCar(QStringLiteral("A1")) > 0);
    QVERIFY(Fixture::addCar(QStringLiteral("A2")) > 0);
    Board b;
    QCOMPARE(b.plates(), (QStringList{"A1", "A2"}));
    QVERIFY(Fixture::addCar(QStringLiteral("A3")) > 0);
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCar WHERE cCode='A1'")));
    QCOMPARE(b.plates(), (QStringList{"A1", "A2"}));
    // The timer drives the refresh: made due now instead of waiting.
    b->refreshTimer()->setInterval(0);
    QTRY_COMPARE(b.plates(), (QStringList{"A2", "A3"}));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // A refresh rebuilds only what changed: an icon whose vehicle is still
  // listed keeps its item (its caption and picture follow the vehicle),
  // a vehicle no longer listed loses its icon, a new one gets its own, in
  // the order the vehicles were entered.
  void refreshRebuildsOnlyWhatChanged() {
    for (const char* plate : {"A1", "A2", "A3", "A4"}) QVERIFY(Fixture::addCar(QLatin1String(plate)) > 0);
    QVERIFY(Fixture::addCar(QStringLiteral("C1"), QStringLiteral("03")) > 0);
    Board b;
    QListWidget* v = b->activeView();
    const auto items = [v] {
      QHash<QString, QListWidgetItem*> out;
      for (int i = 0; i < v->count(); ++i) out.insert(v->item(i)->text(), v->item(i));
      return out;
    };
    const auto order = [v] {
      QStringList out;
      for (int i = 0; i < v->count(); ++i) out << v->item(i)->text();
      return out;
    };
    const QHash<QString, QListWidgetItem*> before = items();
    b->RzBitBtn1Click();
    QCOMPARE(items(), before);
    setStatus(QStringLiteral("A2"), QStringLiteral("03"));
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cCode='A3X' WHERE cCode='A3'")));
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCar WHERE cCode='A4'")));
    QVERIFY(Fixture::addCar(QStringLiteral("A5")) > 0);
    b->RzBitBtn1Click();
    QCOMPARE(order(), (QStringList{"A1", "A2", "A3X", "C1", "A5"}));
    const QHash<QString, QListWidgetItem*> after = items();
    QCOMPARE(after.value(QStringLiteral("A1")), before.value(QStringLiteral("A1")));
    QCOMPARE(after.value(QStringLiteral("A2")), before.value(QStringLiteral("A2")));
    QCOMPARE(after.value(QStringLiteral("A3X")), before.value(QStringLiteral("A3")));
    QCOMPARE(after.value(QStringLiteral("C1")), before.value(QStringLiteral("C1")));
    // In repair now: the repair picture.
    QCOMPARE(after.value(QStringLiteral("A2"))->icon().cacheKey(), after.value(QStringLiteral("C1"))->icon().cacheKey());
    QVERIFY(after.value(QStringLiteral("A1"))->icon().cacheKey() != after.value(QStringLiteral("C1"))->icon().cacheKey());
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // After a refresh every tab shows exactly what a board opened afresh
  // shows (captions, pictures, vehicles, order), whatever changed since the
  // tabs were built: statuses, plates (spaces after a plate alone change no
  // caption), vehicles added and deleted at either end or between; the
  // icon of a vehicle that did not change keeps its item.
  void refreshShowsTheStoredState_data() {
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("statuses") << QStringList{"UPDATE tCar SET cStatus='01' WHERE cCode='A3'",
                                             "UPDATE tCar SET cStatus='03' WHERE cCode='A1'"};
    QTest::newRow("first deleted, one added")
        << QStringList{"DELETE FROM tCar WHERE cCode='A1'", "INSERT INTO tCar (cCode,cStatus) VALUES ('A7','02')"};
    QTest::newRow("last deleted") << QStringList{"DELETE FROM tCar WHERE cCode='A6'"};
    QTest::newRow("one deleted, a later one moved")
        << QStringList{"DELETE FROM tCar WHERE cCode='A3'", "UPDATE tCar SET cStatus='01' WHERE cCode='A5'"};
    QTest::newRow("spaces after a plate") << QStringList{"UPDATE tCar SET cCode='A2  ' WHERE cCode='A2'"};
    QTest::newRow("plate and unknown status")
        << QStringList{"UPDATE tCar SET cCode='B5' WHERE cCode='A5'", "UPDATE tCar SET cStatus='09' WHERE cCode='A4'"};
    QTest::newRow("status emptied") << QStringList{"UPDATE tCar SET cStatus=NULL WHERE cCode='A2'"};
    QTest::newRow("all deleted") << QStringList{"DELETE FROM tCar"};
    QTest::newRow("mixed") << QStringList{"UPDATE tCar SET cStatus='02' WHERE cCode='A2'",
                                          "DELETE FROM tCar WHERE cCode='A4'",
                                          "INSERT INTO tCar (cCode,cStatus) VALUES ('A8','01')",
                                          "UPDATE tCar SET cCode='B6' WHERE cCode='A6'"};
  }
  void refreshShowsTheStoredState() {
    QFETCH(QStringList, changes);
    for (const auto& [plate, status] : QList<std::pair<QString, QString>>{
             {"A1", "01"}, {"A2", "01"}, {"A3", "02"}, {"A4", "03"}, {"A5", "04"}, {"A6", "01"}})
      QVERIFY(Fixture::addCar(plate, status) > 0);
    const char* const sheets[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"};
    // Each icon: caption, picture (index in the board's images), vehicle.
    const auto state = [](const Board& b) {
      QStringList out;
      QListWidget* v = b->activeView();
      for (int i = 0; v && i < v->count(); ++i) {
        const QListWidgetItem* it = v->item(i);
        int image = -1;
        for (int k = 0; k < b->images().size(); ++k)
          if (!it->icon().isNull() && it->icon().cacheKey() == b->images().at(k).cacheKey()) image = k;
        out << it->text() + QLatin1Char('/') + QString::number(image) + QLatin1Char('/') +
                   it->data(Qt::UserRole).toString();
      }
      return out;
    };
    Board b;
    for (const char* sheet : sheets) b.selectTab(sheet);
    b.selectTab(sheets[0]);
    QHash<QString, QListWidgetItem*> before;
    const QStringList was = state(b);
    for (int i = 0; i < was.size(); ++i) before.insert(was.at(i), b->activeView()->item(i));

    for (const QString& change : changes) QVERIFY2(Fixture::sql(change), qPrintable(change));
    b->RzBitBtn1Click();
    for (const char* sheet : sheets) {
      b.selectTab(sheet);
      Board fresh;
      fresh.selectTab(sheet);
      QCOMPARE(state(b), state(fresh));
    }
    b.selectTab(sheets[0]);
    const QStringList now = state(b);
    for (int i = 0; i < now.size(); ++i)
      if (before.contains(now.at(i))) QCOMPARE(b->activeView()->item(i), before.value(now.at(i)));
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  void menuByStatus_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("01 at home") << QStringLiteral("01") << QStringList{"N1", "N2", "N6", "N7", "N10"};
    QTest::newRow("02 out") << QStringLiteral("02") << QStringList{"N3", "N6", "N7", "N10"};
    QTest::newRow("03 in repair") << QStringLiteral("03") << QStringList{"N4", "N6", "N7", "N10"};
    QTest::newRow("04 other") << QStringLiteral("04") << QStringList{"N1", "N3", "N2", "N4", "N6", "N7", "N10"};
  }
  void menuByStatus() {
    QFETCH(QString, status);
    QFETCH(QStringList, enabled);
    const qint64 id = Fixture::addCar(QStringLiteral("粤B1234"), status);
    QVERIFY(Fixture::addCar(QStringLiteral("粤B9999"), QStringLiteral("03")) > 0);
    Board b;
    // Another vehicle first: every item is enabled again before the status counts.
    b->ListItemPopup(QStringLiteral("粤B9999"), QPoint(10, 10));
    b->popupMenu()->hide();
    b->ListItemPopup(QStringLiteral(" 粤B1234 "), QPoint(100, 200));
    QCOMPARE(b.enabledCommands(), enabled);
    QCOMPARE(b->popupCarId(), QString::number(id));
    QVERIFY(b->popupMenu()->isVisible());
    QCOMPARE(b->popupMenu()->pos(), QPoint(105, 215));
    b->popupMenu()->hide();
  }

  // A vehicle deleted under the board: gone at the next refresh without a
  // message; a right-click on its stale icon and a command on it are refused.
  void vehicleDeletedUnderTheBoard() {
    QVERIFY(Fixture::addCar(QStringLiteral("A1")) > 0);
    QVERIFY(Fixture::addCar(QStringLiteral("A2")) > 0);
    Board b;
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    b->popupMenu()->hide();
    QVERIFY(Fixture::sql(QStringLiteral("DELETE FROM tCar WHERE cCode='A1'")));
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，车牌号：A1 不存在!"});
    QVERIFY(!b->popupMenu()->isVisible());
    Dlg::clearShown();
    Modal::setHook([this](QDialog* d) {
      opened_ << d;
      return int(QDialog::Rejected);
    });
    b->N7Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，当前车牌号不存在!"});
    QVERIFY(opened_.isEmpty());
    Dlg::clearShown();
    b->CreateView();
    QCOMPARE(b.plates(), QStringList{"A2"});
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // Nothing right-clicked yet: the command names no vehicle.
  void commandWithoutVehicle() {
    Board b;
    b->N10Click();
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，车牌不存在!"});
  }

  // Each command tests its own code first.
  void commandRights_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("code");
    QTest::newRow("出车登记") << QStringLiteral("N1") << QStringLiteral("020101");
    QTest::newRow("收车登记") << QStringLiteral("N3") << QStringLiteral("020104");
    QTest::newRow("维修登记") << QStringLiteral("N2") << QStringLiteral("020401");
    QTest::newRow("维修取车") << QStringLiteral("N4") << QStringLiteral("020404");
    QTest::newRow("加油管理") << QStringLiteral("N6") << QStringLiteral("020201");
    QTest::newRow("规费管理") << QStringLiteral("N7") << QStringLiteral("020301");
    QTest::newRow("车辆档案") << QStringLiteral("N10") << QStringLiteral("0102");
  }
  void commandRights() {
    QFETCH(QString, command);
    QFETCH(QString, code);
    QVERIFY(Fixture::addCar(QStringLiteral("A1"), QStringLiteral("04")) > 0);
    QVERIFY(Fixture::addUser({.code = "u1", .name = "调度员", .pinyin = "DDY", .password = QString(), .used = 0, .admin = 1}));
    QVERIFY(Fixture::addRole("0001", "调度"));
    QVERIFY(Fixture::addUserToRole("u1", "0001"));
    for (const char* c : {"0101", "020101", "020104", "020401", "020404", "020201", "020301", "0102"})
      if (code != QLatin1String(c)) QVERIFY(Fixture::grant("0001", QLatin1String(c), Fixture::kToRole));
    TestSession().CurUserCode = QStringLiteral("u1");
    Modal::setHook([this](QDialog* d) {
      opened_ << d;
      return int(QDialog::Rejected);
    });
    Board b;
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    b->popupMenu()->hide();
    b->command(qPrintable(command))->trigger();
    QCOMPARE(Dlg::shownTexts(), QStringList{"对不起，您无该项操作权限，请与管理员联系!"});
    QVERIFY(opened_.isEmpty());
  }

  // 规费管理 and 加油管理 open their quick forms on the vehicle; 车辆档案 the archive as
  // it opens by itself, and the board refreshes after it closes. A double
  // click opens nothing.
  void commandsOpenTheirForms() {
    const qint64 id = Fixture::addCar(QStringLiteral("粤A0001"));
    QVERIFY(Fixture::addCar(QStringLiteral("粤A0002")) > 0);
    QString plateShown, archiveClass;
    Modal::setHook([&](QDialog* d) {
      opened_ << d;
      if (qobject_cast<TfrmGFGLQuick*>(d) || qobject_cast<TfrmJYGLQuick*>(d)) {
        auto* plate = d->findChild<TReferenceEdit*>(QStringLiteral("rzbedtCode"));
        plateShown = QString::fromLatin1(d->metaObject()->className()) + QLatin1Char(':') + plate->text() +
                     QLatin1Char('/') + plate->helpKeyword();
        if (opened_.size() == 1) Fixture::addCar(QStringLiteral("粤A0009"));
      }
      if (qobject_cast<TfrmCar*>(d)) {
        archiveClass = QString::fromLatin1(d->metaObject()->className());
        Fixture::addCar(QStringLiteral("粤A0003"));
      }
      return int(QDialog::Rejected);
    });
    Board b;
    QListWidget* v = b->activeView();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualItemRect(v->item(0)).center());
    QVERIFY(opened_.isEmpty());

    b->ListItemPopup(QStringLiteral("粤A0001"), QPoint(1, 1));
    b->popupMenu()->hide();
    b->command("N7")->trigger();
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(plateShown, QStringLiteral("TfrmGFGLQuick:粤A0001/") + QString::number(id));
    b->command("N6")->trigger();
    QCOMPARE(opened_.size(), 2);
    QCOMPARE(plateShown, QStringLiteral("TfrmJYGLQuick:粤A0001/") + QString::number(id));
    // Neither moves a status: no refresh after them.
    QCOMPARE(b.plates(), (QStringList{"粤A0001", "粤A0002"}));

    b->command("N10")->trigger();
    QCOMPARE(opened_.size(), 3);
    QCOMPARE(archiveClass, QStringLiteral("TfrmCar"));
    QCOMPARE(b.plates(), (QStringList{"粤A0001", "粤A0002", "粤A0003", "粤A0009"}));
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }

  // 出车登记 and 维修登记 open their quick dialogs on the vehicle, 收车登记 and
  // 维修取车 the return and pick-up of its open trip and repair; the board
  // refreshes after each, as these move a vehicle's status.
  void tripCommandsOpenTheirDialogs() {
    const qint64 id = Fixture::addCar(QStringLiteral("粤A0001"), QStringLiteral("04"));
    QVERIFY(id > 0);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID, dtCCDate) VALUES (%1, '2026-12-01 08:00:00')").arg(id)));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tWXB (iCarID, dtSXDate) VALUES (%1, '2026-12-02 08:00:00')").arg(id)));
    QStringList classes;
    int added = 0;
    Modal::setHook([&](QDialog* d) {
      opened_ << d;
      classes << QString::fromLatin1(d->metaObject()->className());
      if (auto* plate = d->findChild<TReferenceEdit*>(QStringLiteral("rzbedtCode")))
        classes.last() += QLatin1Char(':') + plate->helpKeyword();
      Fixture::addCar(QStringLiteral("粤B000") + QString::number(++added));
      return int(QDialog::Rejected);
    });
    Board b;
    for (const char* command : {"N1", "N2", "N3", "N4"}) {
      b->ListItemPopup(QStringLiteral("粤A0001"), QPoint(1, 1));
      b->popupMenu()->hide();
      b->command(command)->trigger();
      // Refreshed after the dialog closed: the vehicle its hook added shows.
      QVERIFY2(b.plates().contains(QStringLiteral("粤B000") + QString::number(added)), command);
    }
    QCOMPARE(classes.size(), 4);
    QCOMPARE(classes.at(0), QStringLiteral("TfrmCCDJQuick:") + QString::number(id));
    QCOMPARE(classes.at(1), QStringLiteral("TfrmWXDJQuick:") + QString::number(id));
    QVERIFY2(classes.at(2).startsWith(QStringLiteral("TfrmCLSC")), qPrintable(classes.at(2)));
    QVERIFY2(classes.at(3).startsWith(QStringLiteral("TfrmWXQC")), qPrintable(classes.at(3)));
    QVERIFY2(Dlg::shownTexts().isEmpty(), qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
  }

  // 收车登记 and 维修取车 on a vehicle without an open trip or repair (its
  // trip returned, its repair picked up) say so and open nothing; a table
  // that cannot be read gives the command's open failure.
  void nothingOpenForTheCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dropped");  // the table made unreadable, or none
    QTest::addColumn<QString>("message");
    QTest::newRow("收车登记") << "N3" << "" << "对不起，当前车牌号无对应的出车记录!";
    QTest::newRow("维修取车") << "N4" << "" << "对不起，当前车牌号无对应的维修登记记录!";
    QTest::newRow("收车登记, trips unreadable") << "N3" << "tCSCB" << "打开出车表失败!";
    QTest::newRow("维修取车, repairs unreadable") << "N4" << "tWXB" << "打开维修表失败!";
  }
  void nothingOpenForTheCommand() {
    QFETCH(QString, command);
    QFETCH(QString, dropped);
    QFETCH(QString, message);
    const qint64 id = Fixture::addCar(QStringLiteral("A1"), QStringLiteral("04"));
    QVERIFY(id > 0);
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCSCB (iCarID,dtCCDate,dtSCDate) VALUES (?,'2026-12-01 08:00:00','2026-12-01 18:00:00')"), {id}));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tWXB (iCarID,dtSXDate,dtQCDate) VALUES (?,'2026-12-02 00:00:00','2026-12-03 00:00:00')"), {id}));
    Modal::setHook([this](QDialog* d) {
      opened_ << d;
      return int(QDialog::Rejected);
    });
    Board b;
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    b->popupMenu()->hide();
    if (!dropped.isEmpty()) QVERIFY(m_db.dropTable(dropped));
    b->command(qPrintable(command))->trigger();
    QCOMPARE(Dlg::shownTexts(), QStringList{message});
    QVERIFY(opened_.isEmpty());
  }

  // The board's 收车登记 and 维修取车 after another workstation recorded the
  // return or pick-up and moved the vehicle again: the board's save is
  // refused and the vehicle keeps the status of its open record.
  void boardSaveAfterOtherDesk_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    QTest::newRow("收车登记") << "N3" << "对不起,该出车记录已被其他用户收车,请刷新后再操作!" << "02";
    QTest::newRow("维修取车") << "N4" << "对不起,该维修记录已被其他用户取车,请刷新后再操作!" << "03";
  }
  void boardSaveAfterOtherDesk() {
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(QString, status);
    const bool trip = command == QLatin1String("N3");
    const qint64 id = Fixture::addCar(QStringLiteral("A1"));
    QVERIFY(id > 0);
    QVERIFY(Fixture::addBase(QStringLiteral("09"), QStringLiteral("01"), QStringLiteral("大修")));  // the repair kind picked
    const Daily::Store store(trip ? DailySpecs::dispatch() : DailySpecs::repairs());
    Daily::Record r;
    r.carId = id;
    r.date = QDate(2026, 12, 1);
    const Daily::Outcome first = store.add(Db(), r);
    QVERIFY2(first.ok, qPrintable(first.message));
    db::Connection other;
    QString error;
    QVERIFY2(other.open(m_db.params(), &error), qPrintable(error));
    QString shownInDialog;
    Modal::setHook([&](QDialog* d) {
      opened_ << d;
      // Meanwhile the other workstation closes the record and opens a new one.
      bool moved = false;
      if (trip) {
        moved = Trips::recordReturn(other.db(), first.key, id, true,
                                    {QDateTime(QDate(2026, 12, 1), QTime(18, 0)), 0, QStringLiteral("车库"), {}})
                    .ok;
      } else {
        moved = Trips::recordPickup(other.db(), first.key, id, true,
                                    {QDate(2026, 12, 2), QStringLiteral("01"), {}, {}, 30000, {}, QDate(2026, 12, 1), {}, {}})
                    .ok;
      }
      r.date = QDate(2026, 12, 3);
      moved = moved && store.add(other.db(), r).ok;
      if (!moved) return 97;
      if (auto* back = qobject_cast<TfrmCLSC*>(d)) {
        back->findChild<TNullableDateEdit*>(QStringLiteral("rzdtpSCDate"))->setDate(QDate(2026, 12, 2));
        back->RzBitBtn1Click();
      } else if (auto* pick = qobject_cast<TfrmWXQC*>(d)) {
        pick->findChild<TReferenceEdit*>(QStringLiteral("rzbedtWXLB"))->setReference(QStringLiteral("01"), QStringLiteral("大修"));
        pick->findChild<TNumericEdit*>(QStringLiteral("rznedtMoney"))->setText(QStringLiteral("20"));
        pick->RzBitBtn1Click();
      }
      return d->result();
    });
    Board b;
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    b->popupMenu()->hide();
    b->command(qPrintable(command))->trigger();
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(Dlg::shownTexts(), (QStringList{QStringLiteral("请确认是否进行保存"), message}));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {id}).toString().trimmed(), status);
    // The other workstation's return and cost stay.
    if (trip)
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cTFWZ FROM tCSCB WHERE AutoID=?"), {first.key}).toString(),
               QStringLiteral("车库"));
    else
      QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT dMoney FROM tWXB WHERE AutoID=?"), {first.key}).toDouble(), 300.0);
    // The board shows the vehicle under its status.
    b.selectTab(trip ? "TabSheet3" : "TabSheet4");
    QCOMPARE(b.plates(), QStringList{"A1"});
    db::forgetStatements(other.name());
  }

  // 出车登记 and 维修登记 on a vehicle shown as "04" that has an open record of
  // the other kind (opened by another workstation): the quick dialog's save
  // is refused naming the open record, nothing is added, the status stays.
  void boardAddWhileARecordIsOpen_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("出车登记 while in repair")
        << "N1" << "对不起，车牌号：A1 已有未取车的维修记录（送修日期：2026-12-01），不能进行登记操作!";
    QTest::newRow("维修登记 while out")
        << "N2" << "对不起，车牌号：A1 已有未收车的出车记录（出车时间：2026-12-01 08:00:00），不能进行登记操作!";
  }
  void boardAddWhileARecordIsOpen() {
    QFETCH(QString, command);
    QFETCH(QString, message);
    const bool dispatching = command == QLatin1String("N1");
    const qint64 id = Fixture::addCar(QStringLiteral("A1"));
    QVERIFY(id > 0);
    QVERIFY(Fixture::addDriver(QStringLiteral("D01"), QStringLiteral("李四")));
    QVERIFY(Fixture::addUnit(QStringLiteral("U02"), QStringLiteral("修理厂甲"), QString(), QStringLiteral("02")));
    db::Connection other;
    QString error;
    QVERIFY2(other.open(m_db.params(), &error), qPrintable(error));
    Daily::Record r;
    r.carId = id;
    r.date = QDate(2026, 12, 1);
    r.time = QTime(8, 0);
    const Daily::Outcome open =
        Daily::Store(dispatching ? DailySpecs::repairs() : DailySpecs::dispatch()).add(other.db(), r);
    QVERIFY2(open.ok, qPrintable(open.message));
    setStatus(QStringLiteral("A1"), QStringLiteral("04"));
    Modal::setHook([&](QDialog* d) {
      opened_ << d;
      d->show();
      if (auto* q = qobject_cast<TfrmCCDJQuick*>(d)) {
        q->dispatchFields()->plateLeft(true);
        q->findChild<TReferenceEdit*>(QStringLiteral("rzbedtHandler"))->setReference(QStringLiteral("D01"), QStringLiteral("李四"));
        q->RzBitBtn1Click();
      } else if (auto* q = qobject_cast<TfrmWXDJQuick*>(d)) {
        q->findChild<TReferenceEdit*>(QStringLiteral("rzbedtUnit"))->setReference(QStringLiteral("U02"), QStringLiteral("修理厂甲"));
        q->RzBitBtn1Click();
      }
      return d->result();
    });
    Board b;
    b->ListItemPopup(QStringLiteral("A1"), QPoint(1, 1));
    b->popupMenu()->hide();
    QVERIFY(b->command(qPrintable(command))->isEnabled());
    b->command(qPrintable(command))->trigger();
    QCOMPARE(opened_.size(), 1);
    QVERIFY2(!Dlg::shownTexts().isEmpty() && Dlg::shownTexts().last() == message,
             qPrintable(Dlg::shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tCSCB")).toInt() +
                 db::scalar(Db(), QStringLiteral("SELECT COUNT(*) FROM tWXB")).toInt(),
             1);
    QCOMPARE(db::scalar(Db(), QStringLiteral("SELECT cStatus FROM tCar WHERE AutoID=?"), {id}).toString().trimmed(),
             QStringLiteral("04"));
    db::forgetStatements(other.name());
  }

  // Brand, model and type filter by the picked key, even under edited text;
  // a typed brand without a pick matches nothing; the plate by typed text,
  // '%' and '_' literally, case ignored.
  void filters() {
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("01"), QStringLiteral("解放")));
    QVERIFY(Fixture::addBase(QStringLiteral("05"), QStringLiteral("02"), QStringLiteral("东风")));
    for (const auto& [plate, brand] : QList<std::pair<QString, QString>>{
             {"粤B100", "01"}, {"粤B1_0", "01"}, {"粤B1%0", "02"}, {"京A200", "02"}}) {
      QVERIFY(Fixture::addCar(plate) > 0);
      QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cPPM=? WHERE cCode=?"), {brand, plate}));
    }
    Board b;
    auto* brand = b->findChild<TReferenceEdit*>(QStringLiteral("rzbedtPP"));
    auto* plate = b->findChild<TReferenceEdit*>(QStringLiteral("CarCode"));
    brand->setReference(QStringLiteral("01"), QStringLiteral("解放"));
    b->CreateView();
    QCOMPARE(b.plates(), (QStringList{"粤B100", "粤B1_0"}));
    brand->setFocus();
    brand->selectAll();
    TestWidgets::typeKeys(brand, QStringLiteral("东风"));
    QCOMPARE(brand->helpKeyword(), QStringLiteral("01"));
    QTest::keyClick(brand, Qt::Key_Return);
    QCOMPARE(b.plates(), (QStringList{"粤B100", "粤B1_0"}));

    brand->clearReference();
    brand->setText(QStringLiteral("东风"));
    b->CreateView();
    QCOMPARE(b.plates(), QStringList{});
    brand->clearReference();

    plate->setText(QStringLiteral("b1_"));
    QTest::keyClick(plate, Qt::Key_Return);
    QCOMPARE(b.plates(), QStringList{"粤B1_0"});
    plate->setText(QStringLiteral("%"));
    b->CreateView();
    QCOMPARE(b.plates(), QStringList{"粤B1%0"});
    plate->setText(QStringLiteral("' OR 1=1 --"));
    b->CreateView();
    QCOMPARE(b.plates(), QStringList{});
    // Enter in an empty box moves on: brand → model.
    plate->clear();
    brand->setFocus();
    QTest::keyClick(brand, Qt::Key_Return);
    QVERIFY(b->findChild<QWidget*>(QStringLiteral("rzbedtXH"))->hasFocus());
    QVERIFY(Dlg::shownTexts().isEmpty());
  }

  // 关闭 and the tabs' close button close (and free) the board.
  void closing() {
    QVERIFY(Fixture::addCar(QStringLiteral("A1")) > 0);
    Board b;
    auto* tabs = b->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    emit tabs->tabCloseRequested(0);
    QTRY_VERIFY(b.f.isNull());
  }
};

QTEST_MAIN(TestCardStatus)
#include "tst_cardstatus_db.moc"
