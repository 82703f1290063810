// The record grids' headers measure as the plain headers Qt gives a table:
// the row numbers (RecordGrid::RowNumberHeader) for any row count, after the
// count changes and after the font changes; the titles (RecordGrid::
// TitleHeader) after the columns, the sort indicator or the font change; and
// RecordGrid::setUp puts them in place keeping how the grid's headers were
// set.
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

class TestGridHeaders : public QObject {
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

  // The title row: as tall (and its widest title as wide) as the plain
  // header measures it, the columns and the font changing under it.
  void titlesAsThePlainHeader() {
    ListModel model;
    RecordGrid::TitleHeader header;
    header.setModel(&model);
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(&model);
    const auto columns = [](std::initializer_list<const char*> titles) {
      QList<ListModel::Column> out;
      for (const char* t : titles) out << ListModel::Column{QStringLiteral("c%1").arg(out.size()), QString::fromUtf8(t)};
      return out;
    };
    const QList<QList<ListModel::Column>> steps = {
        columns({"车牌号", "加油日期", "金额"}), columns({"车牌号", "加油日期", "金额"}),
        columns({"车牌号", "上次加油里程", "金额"}), columns({"A"}), columns({"车牌号", "出车时间", "驾驶员", "用车人"})};
    for (const auto& step : steps) {
      model.setColumns(step);
      QCOMPARE(header.sizeHint(), plain.sizeHint());
    }
    for (QHeaderView* h : {static_cast<QHeaderView*>(&header), &plain}) {
      h->setFont(largerFont());
      h->setSortIndicatorShown(true);
      h->setSortIndicator(1, Qt::DescendingOrder);
    }
    QCOMPARE(header.sizeHint(), plain.sizeHint());
    for (QHeaderView* h : {static_cast<QHeaderView*>(&header), &plain}) h->setSortIndicator(2, Qt::AscendingOrder);
    QCOMPARE(header.sizeHint(), plain.sizeHint());
    for (QHeaderView* h : {static_cast<QHeaderView*>(&header), &plain}) h->hideSection(0);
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
      auto* titles = dynamic_cast<RecordGrid::TitleHeader*>(view.horizontalHeader());
      QVERIFY(titles);
      QVERIFY(!titles->isHidden());
      QVERIFY(titles->sectionsClickable());
      QVERIFY(titles->highlightSections());
      QCOMPARE(titles->count(), 1);
      // Set up twice (a form reused): the same headers.
      RecordGrid::setUp(&view, &model, {});
      QCOMPARE(view.verticalHeader(), header);
      QCOMPARE(view.horizontalHeader(), titles);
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

QTEST_MAIN(TestGridHeaders)
#include "tst_gridheaders.moc"
