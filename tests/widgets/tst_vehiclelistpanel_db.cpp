// The list panel of the vehicle, driver and record forms: fill, the
// refilling and the exact locate, the kept key and the browsing guard.
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QtTest>

#include "core/session.h"
#include "fixtures.h"
#include "testdb.h"
#include "widgets/dialogs.h"
#include "widgets/listitems.h"
#include "widgets/vehiclelistpanel.h"

namespace {

// Collects the shown text of every row in list order, so a test can compare the whole list with
// one QStringList; an empty panel gives an empty list.
QStringList texts(const VehicleListPanel& p) {
  QStringList out;
  for (int i = 0; i < p.count(); ++i) out << p.textAt(i);
  return out;
}

// Types into the locate box and presses Return as a user would, so the test goes through the box's
// key handling rather than calling locate directly.
void enter(VehicleListPanel& p, const QString& text) {
  p.locateBox()->setText(text);
  QTest::keyClick(p.locateBox(), Qt::Key_Return);
}

}  // namespace

// Each test gets a fresh database from init, which cleanup tears down, so rows one test adds
// (drivers, cards, the blank plate) never reach another.
class TestVehicleListPanel : public QObject {
  Q_OBJECT
  TestDb m_db;
  // The AutoID keys of the four cars init adds; tests compare keyAt, selectedKey and currentKey
  // with their decimal text.
  qint64 a_ = 0, b_ = 0, c_ = 0, d_ = 0;

 private slots:
  // Set once for the run; failedFillKeepsTheListAndTells later reads back the dialog texts through
  // Dlg::shownTexts.
  void initTestCase() { Dlg::setScripted(true); }
  void init() {
    QVERIFY(m_db.setUp());
    // Cleared for each test so Dlg::shownTexts lists only the messages that test caused.
    Dlg::clearShown();
    a_ = Fixture::addCar(QStringLiteral("粤B123"));
    // The plate holds a quote, a percent and an underscore, which refillingLocate types to check
    // they match literally, neither breaking the SQL nor acting as wildcards.
    b_ = Fixture::addCar(QStringLiteral("京A1'%_"));
    c_ = Fixture::addCar(QStringLiteral("京A1xy"));
    // The only all-Latin plate, so the order check expects it first.
    d_ = Fixture::addCar(QStringLiteral("AB-01"));
    QVERIFY(a_ > 0 && b_ > 0 && c_ > 0 && d_ > 0);
  }
  void cleanup() { m_db.tearDown(); }

  void fillListsInOrderWithHiddenKeys() {
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    QCOMPARE(p.count(), 4);
    // Latin before Chinese, then pinyin order (bei jing before yue).
    QCOMPARE(texts(p).first(), QStringLiteral("AB-01"));
    QCOMPARE(texts(p).last(), QStringLiteral("粤B123"));
    QCOMPARE(p.keyAt(p.count() - 1), QString::number(a_));
    // The item text in the hidden-key layout: the plate padded to 100 GBK bytes, then the key.
    const QString item = p.model()->index(p.count() - 1).data().toString();
    // Worked: 粤 takes 2 GBK bytes and "B123" 4, so 6 bytes of plate leave 100 − 6 = 94 spaces
    // before the key.
    QCOMPARE(item, QStringLiteral("粤B123") + QString(94, QLatin1Char(' ')) + QString::number(a_));
    QCOMPARE(ListItems::keyFromText(item), QString::number(a_));
    // The key is also kept in Qt::UserRole, so it can be read without parsing the padded text.
    QCOMPARE(p.model()->index(0).data(Qt::UserRole).toString(), p.keyAt(0));
    // Fill selects nothing; a row is only chosen by a click, a locate or selectKey.
    QVERIFY(!p.hasSelection());
    QVERIFY(p.findChild<QLineEdit*>(QStringLiteral("edtLocate")));
    QVERIFY(p.findChild<QListView*>(QStringLiteral("rzlstCard")));
  }

  void refillingLocate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quote percent underscore literally") << QStringLiteral("1'%_") << QStringList{QStringLiteral("京A1'%_")};
    QTest::newRow("lower case finds upper") << QStringLiteral("粤b1") << QStringList{QStringLiteral("粤B123")};
    QTest::newRow("percent and underscore are no wildcards") << QStringLiteral("%_") << QStringList{QStringLiteral("京A1'%_")};
    // Blank input leaves all four rows; the empty expectation sends the check to the count branch
    // below.
    QTest::newRow("empty lists all") << QStringLiteral("  ") << QStringList{};
  }
  void refillingLocate() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    // Created after fill, so only the locate's signals are counted.
    QSignalSpy spy(&p, &VehicleListPanel::chosen);
    enter(p, typed);
    if (expected.isEmpty()) {
      QCOMPARE(p.count(), 4);
    } else {
      QCOMPARE(texts(p), expected);
    }
    // A refilling locate emits chosen once and makes the first row both the selected and the
    // current one.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(p.selectedKey(), p.keyAt(0));
    QCOMPARE(p.currentKey(), p.keyAt(0));
  }

  void locateWithoutMatchKeepsNone() {
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    QSignalSpy spy(&p, &VehicleListPanel::chosen);
    enter(p, QStringLiteral("无此车"));
    QCOMPARE(p.count(), 0);
    // With no match the selected key becomes "-999", and chosen carries that same text.
    QCOMPARE(p.selectedKey(), QStringLiteral("-999"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("-999"));
  }

  void exactLocateNeitherRefillsNorMatchesParts() {
    VehicleListPanel p;
    // Exact mode selects only a row whose whole text equals the typed text, and never refills.
    p.setSource(TestSession(), VehicleListPanel::vehicles(), VehicleListPanel::LocateMode::Exact);
    QVERIFY(p.fill());
    QSignalSpy spy(&p, &VehicleListPanel::chosen);
    enter(p, QStringLiteral("京A1"));  // only a part of two plates
    // A part match selects nothing and emits nothing.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(p.count(), 4);
    QVERIFY(!p.hasSelection());
    // Spaces around the text are trimmed and case ignored, so " 京a1XY " finds "京A1xy", whose key
    // is c_; all four rows stay.
    enter(p, QStringLiteral(" 京a1XY "));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(p.selectedKey(), QString::number(c_));
    QCOMPARE(p.currentText(), QStringLiteral("京A1xy"));
    QCOMPARE(p.count(), 4);
  }

  void notBrowsingIgnoresClicksAndEnter() {
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    // A row is selected first so the test can see the selection survive while not browsing.
    p.setSelectedKey(QString::number(a_));
    // With browsing off the group box is disabled and both clickRow and locate are ignored: no
    // signal, the same selected key, all four rows.
    p.setBrowsing(false);
    QVERIFY(!p.group()->isEnabled());
    QSignalSpy spy(&p, &VehicleListPanel::chosen);
    p.clickRow(0);
    p.locateBox()->setText(QStringLiteral("AB"));
    p.locate();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(p.selectedKey(), QString::number(a_));
    QCOMPARE(p.count(), 4);
    // Browsing again, the same click selects row 0 and emits chosen once.
    p.setBrowsing(true);
    p.clickRow(0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(p.selectedKey(), p.keyAt(0));
  }

  void selectKeyKeepsSelectionWhenAbsent() {
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    QVERIFY(p.selectKey(QString::number(b_)));
    QCOMPARE(p.currentKey(), QString::number(b_));
    // selectKey returns false for an absent key and leaves the current row as it was.
    QVERIFY(!p.selectKey(QStringLiteral("-999")));
    QCOMPARE(p.currentKey(), QString::number(b_));
  }

  // The first look-up after a refill scans, later ones use the index: both
  // give the first row of a key, trim the key, and forget the rows of the
  // list before a reset.
  void rowOfKeyAgreesBeforeAndAfterTheIndexIsBuilt() {
    HiddenKeyListModel m;
    const auto lookups = [&m](const QStringList& keys) {
      QList<int> rows;
      for (const QString& k : keys) rows << m.rowOfKey(k);
      return rows;
    };
    const QStringList asked{QStringLiteral("7"), QStringLiteral(" 9 "), QStringLiteral("5"), QStringLiteral("7")};
    // Key "7" sits at rows 1 and 3 and the lookups expect 1, the first; " 9 " trimmed is row 2.
    m.reset({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
            {QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("7")});
    QCOMPARE(lookups(asked), (QList<int>{1, 2, 0, 1}));
    QCOMPARE(lookups(asked), (QList<int>{1, 2, 0, 1}));
    // After this reset "5" is gone and "9" has moved from row 2 to row 0, so an index kept from
    // the old list would answer wrongly.
    m.reset({QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("9"), QStringLiteral("8")});
    QCOMPARE(m.rowOfKey(QStringLiteral("5")), -1);
    QCOMPARE(lookups(asked), (QList<int>{-1, 0, -1, -1}));
    // With no rows every key answers -1.
    m.reset({}, {});
    QCOMPARE(lookups(asked), (QList<int>{-1, -1, -1, -1}));
  }

  void driversByNameAndCardsDescending() {
    // Driver key 2 is 张三 and key 1 is 李四; ordered by name, 李四 (li) comes before 张三 (zhang), so
    // keyAt(0) is "1".
    QVERIFY(Fixture::addDriver(QStringLiteral("2"), QStringLiteral("张三")));
    QVERIFY(Fixture::addDriver(QStringLiteral("1"), QStringLiteral("李四")));
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::drivers());
    QVERIFY(p.fill());
    QCOMPARE(texts(p), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));
    QCOMPARE(p.keyAt(0), QStringLiteral("1"));

    // Cards list descending, so "123" comes before "12"; the exact locate of "12" then picks card
    // 12, not 123, which only starts with it.
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('12',0,0)")));
    QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tCard (Card,JE,LJJE) VALUES ('123',0,0)")));
    VehicleListPanel c;
    c.setSource(TestSession(), VehicleListPanel::cards(), VehicleListPanel::LocateMode::Exact);
    QVERIFY(c.fill());
    QCOMPARE(texts(c), (QStringList{QStringLiteral("123"), QStringLiteral("12")}));
    enter(c, QStringLiteral("12"));
    QCOMPARE(c.currentText(), QStringLiteral("12"));
  }

  // The list draws each item as the style draws its whole text (the plate,
  // the padding and "…" where the room ends), however wide the list: the
  // same pixels as the plain delegate given the whole hidden-key text, the
  // chosen item too, with its focus frame, and the list greyed while the
  // form adds or edits.
  void itemsDrawnAsTheirWholeText_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("browsing");
    QTest::newRow("narrow") << 60 << false << true;
    QTest::newRow("as in the forms") << 200 << false << true;
    QTest::newRow("as in the forms, focused") << 200 << true << true;
    QTest::newRow("as in the forms, while adding") << 200 << false << false;
    QTest::newRow("odd widths") << 137 << false << true;
    QTest::newRow("wide") << 481 << false << true;
    QTest::newRow("wider than the text") << 1400 << false << true;
  }
  void itemsDrawnAsTheirWholeText() {
    QFETCH(int, width);
    QFETCH(bool, focused);
    QFETCH(bool, browsing);
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    // The width decides where the style cuts the padded text with "…"; at 1400 the whole text
    // fits.
    p.resize(width, 300);
    p.show();
    if (focused) {
      QApplication::setActiveWindow(&p);
      p.list()->setFocus();
      QVERIFY(QTest::qWaitForWindowActive(&p));
      QTRY_VERIFY(p.list()->hasFocus());
    }
    // Set after the panel is shown; false greys the list as the forms do while adding or editing.
    p.setBrowsing(browsing);
    QVERIFY(p.selectKey(QString::number(c_)));
    QListView* list = p.list();
    // Grabbed with the panel's own delegate, then again with a plain QStyledItemDelegate; the own
    // delegate goes back before plain, a local, is destroyed, so the list never keeps a pointer to
    // a dead delegate.
    const QImage drawn = list->viewport()->grab().toImage();
    QAbstractItemDelegate* own = list->itemDelegate();
    QStyledItemDelegate plain;
    list->setItemDelegate(&plain);
    const QImage whole = list->viewport()->grab().toImage();
    list->setItemDelegate(own);
    QVERIFY(!drawn.isNull());
    QVERIFY(drawn == whole);
  }

  // The keys and shown texts as the driver reads them, trimmed (a blank
  // plate stays an item with an empty text).
  void fillReadsKeysAndTrimmedTexts() {
    // The stored plate gets spaces around it, so the panel must show the trimmed "京A1xy".
    QVERIFY(Fixture::sql(QStringLiteral("UPDATE tCar SET cCode=' 京A1xy  ' WHERE AutoID=?"), {c_}));
    // A plate of only spaces still becomes an item, with an empty text.
    const qint64 blank = Fixture::addCar(QStringLiteral("  "));
    QVERIFY(blank > 0);
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    QSqlQuery q(TestSession().db());
    // The expected texts and keys come straight from the table ordered by cCode, trimmed as the
    // panel trims them.
    QVERIFY(q.exec(QStringLiteral("SELECT AutoID,cCode FROM tCar ORDER BY cCode")));
    QStringList keys, shown;
    while (q.next()) {
      keys << q.value(0).toString().trimmed();
      shown << q.value(1).toString().trimmed();
    }
    QCOMPARE(texts(p), shown);
    QStringList listed;
    for (int i = 0; i < p.count(); ++i) listed << p.keyAt(i);
    QCOMPARE(listed, keys);
    QVERIFY(texts(p).contains(QStringLiteral("京A1xy")));
    QVERIFY(texts(p).contains(QString()));
    QVERIFY(listed.contains(QString::number(blank)));
  }

  void failedFillKeepsTheListAndTells() {
    VehicleListPanel p;
    p.setSource(TestSession(), VehicleListPanel::vehicles());
    QVERIFY(p.fill());
    // With tCar dropped the next fill returns false, keeps the four rows it had and shows exactly
    // one message.
    QVERIFY(TestDb::dropTable(QStringLiteral("tCar")));
    QVERIFY(!p.fill());
    QCOMPARE(p.count(), 4);
    QCOMPARE(Dlg::shownTexts(), QStringList{QStringLiteral("打开车辆表失败!")});
  }
};

// QTEST_MAIN creates the application and runs every private slot, with init before and cleanup
// after each test.
QTEST_MAIN(TestVehicleListPanel)
#include "tst_vehiclelistpanel_db.moc"
