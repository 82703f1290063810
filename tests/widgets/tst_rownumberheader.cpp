// The record grids' row-number header (RecordGrid::RowNumberHeader) is as
// wide as the plain header Qt gives a table: for any row count, after the
// count changes and after the font changes; and RecordGrid::setUp puts it in
// place keeping how the grid's header was set.
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "widgets/listmodel.h"
#include "widgets/recordgrid.h"

namespace {

// The size the plain header measures over a model of n rows in a font.
QSize plainHint(int rows, const QFont& font) {
  QStandardItemModel model(rows, 1);
  QHeaderView plain(Qt::Vertical);
  plain.setFont(font);
  plain.setModel(&model);
  return plain.sizeHint();
}

QFont largerFont() {
  QFont f = QApplication::font();
  f.setPointSizeF(f.pointSizeF() * 2.5);
  return f;
}

}  // namespace

class TestRowNumberHeader : public QObject {
  Q_OBJECT

 private slots:
  void asWideAsThePlainHeader_data() {
    QTest::addColumn<int>("rows");
    for (int n : {1, 9, 10, 99, 100, 101, 150, 199, 200, 201, 999, 1000, 10001})
      QTest::newRow(qPrintable(QString::number(n))) << n;
  }
  void asWideAsThePlainHeader() {
    QFETCH(int, rows);
    QStandardItemModel model(rows, 1);
    RecordGrid::RowNumberHeader header;
    header.setModel(&model);
    QCOMPARE(header.sizeHint(), plainHint(rows, header.font()));
    QCOMPARE(header.sizeHint(), plainHint(rows, header.font()));  // kept
    // The font changed: measured again in the new font.
    const QSize before = header.sizeHint();
    header.setFont(largerFont());
    QCOMPARE(header.sizeHint(), plainHint(rows, largerFont()));
    QVERIFY(header.sizeHint().width() > before.width());
  }

  // The rows change under the same header (a list reopened): the width
  // follows the new count, up and down.
  void followsTheRowCount() {
    QStandardItemModel model(9, 1);
    RecordGrid::RowNumberHeader header;
    header.setModel(&model);
    for (int n : {9, 10, 10001, 99, 100, 1}) {
      model.setRowCount(n);
      QCOMPARE(header.sizeHint(), plainHint(n, header.font()));
    }
    // No rows: no width (the plain header answers 0 or -1, as it has measured before or not).
    model.setRowCount(0);
    QCOMPARE(std::max(0, header.sizeHint().width()), std::max(0, plainHint(0, header.font()).width()));
    // A hidden row: measured as the plain header measures.
    model.setRowCount(150);
    header.hideSection(120);
    QHeaderView plain(Qt::Vertical);
    plain.setModel(&model);
    plain.hideSection(120);
    QCOMPARE(header.sizeHint(), plain.sizeHint());
  }

  // In a grid: the view's row numbers take the plain header's width.
  void gridLeavesTheRowNumbersTheirWidth() {
    for (bool hidden : {false, true}) {
      QTableView view;
      if (hidden) view.verticalHeader()->hide();
      ListModel model;
      model.setColumns({{QStringLiteral("cCode"), QStringLiteral("车牌号")}});
      RecordGrid::setUp(&view, &model, {});
      auto* header = dynamic_cast<RecordGrid::RowNumberHeader*>(view.verticalHeader());
      QVERIFY(header);
      QCOMPARE(header->isHidden(), hidden);
      QVERIFY(header->sectionsClickable());
      QVERIFY(header->highlightSections());
      // Set up twice (a form reused): one header.
      RecordGrid::setUp(&view, &model, {});
      QCOMPARE(view.verticalHeader(), header);
    }
    QStandardItemModel model(10001, 3);
    QTableView plain;
    plain.setModel(&model);
    QTableView grid;
    grid.setVerticalHeader(new RecordGrid::RowNumberHeader(&grid));
    grid.setModel(&model);
    for (QTableView* v : {&plain, &grid}) {
      v->resize(400, 300);
      v->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QCOMPARE(grid.verticalHeader()->width(), plain.verticalHeader()->width());
    QCOMPARE(grid.viewport()->geometry(), plain.viewport()->geometry());
  }
};

QTEST_MAIN(TestRowNumberHeader)
#include "tst_rownumberheader.moc"
