// The grids' text cells (RecordGrid::TextCellDelegate) drawn where the
// style draws them: a cell's text starts, ends and sits where the style's
// own delegate puts it (left, right or centred; cut with "…" when it does
// not fit), and a selected row keeps the selection's colour.
#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <memory>

#include "widgets/recordgrid.h"

namespace {

// The box of the pixels in a cell that differ from its background (the
// pixel just inside its top left corner), the grid lines left out.
QRect inkOf(const QImage& shot, const QRect& cell) {
  const QRect inside = cell.adjusted(1, 1, -2, -2);
  const QRgb background = shot.pixel(inside.topLeft());
  QRect box;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (shot.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
  return box;
}

struct Grid {
  QStandardItemModel model{1, 1};
  QTableView view;
  Grid(const QString& text, Qt::Alignment align, int width, QAbstractItemDelegate* delegate) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(align);
    model.setItem(0, 0, item);
    view.setModel(&model);
    view.setItemDelegate(delegate);
    delegate->setParent(&view);
    view.setColumnWidth(0, width);
    view.resize(width + 80, 120);
    view.show();
  }
  QImage shot() { return view.viewport()->grab().toImage(); }
  QRect cell() const { return view.visualRect(model.index(0, 0)); }
};

// A delegate giving every row its own background and palette (row
// stripes), as the style's delegate would from the style option.
QPalette stripePalette(const QPalette& view) {
  QPalette p = view;
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}
const QColor kStripe(233, 240, 246);

class StripedCells : public RecordGrid::TextCellDelegate {
 protected:
  const QPalette& cellPalette(const QStyleOptionViewItem& option, const QModelIndex&, QBrush* background) const override {
    palette_ = stripePalette(option.palette);
    *background = kStripe;
    return palette_;
  }

 private:
  mutable QPalette palette_;
};

class StripedStyleCells : public QStyledItemDelegate {
 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->palette = stripePalette(option->palette);
    option->backgroundBrush = kStripe;
  }
};

// The darkest pixel of a box.
int darkest(const QImage& shot, const QRect& box) {
  int out = 255;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) out = qMin(out, qGray(shot.pixel(x, y)));
  return out;
}

}  // namespace

class TestTextCells : public QObject {
  Q_OBJECT

 private slots:
  void drawnWhereTheStyleDrawsIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("width");
    QTest::newRow("plate, left") << QStringLiteral("京A10001") << int(Qt::AlignLeft | Qt::AlignVCenter) << 140;
    QTest::newRow("amount, right") << QStringLiteral("12345.67") << int(Qt::AlignRight | Qt::AlignVCenter) << 140;
    QTest::newRow("centred") << QStringLiteral("合计") << int(Qt::AlignHCenter | Qt::AlignVCenter) << 140;
    QTest::newRow("cut short") << QStringLiteral("京A10001 京A10002 京A10003 京A10004")
                               << int(Qt::AlignLeft | Qt::AlignVCenter) << 90;
  }
  void drawnWhereTheStyleDrawsIt() {
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(int, width);
    Grid ours(text, Qt::Alignment(align), width, new RecordGrid::TextCellDelegate);
    Grid style(text, Qt::Alignment(align), width, new QStyledItemDelegate);
    QVERIFY(QTest::qWaitForWindowExposed(&ours.view));
    QVERIFY(QTest::qWaitForWindowExposed(&style.view));
    const QRect a = inkOf(ours.shot(), ours.cell());
    const QRect b = inkOf(style.shot(), style.cell());
    QVERIFY2(!a.isEmpty(), "no text drawn");
    const auto near = [](int x, int y) { return qAbs(x - y) <= 1; };
    QVERIFY2(near(a.left(), b.left()) && near(a.right(), b.right()) && near(a.top(), b.top()) &&
                 near(a.bottom(), b.bottom()),
             qPrintable(QStringLiteral("drawn at %1,%2-%3,%4, the style draws at %5,%6-%7,%8")
                            .arg(a.left()).arg(a.top()).arg(a.right()).arg(a.bottom())
                            .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
  }

  void selectedRowKeepsTheSelectionColour() {
    Grid ours(QStringLiteral("京A10001"), Qt::AlignLeft | Qt::AlignVCenter, 140, new RecordGrid::TextCellDelegate);
    Grid style(QStringLiteral("京A10001"), Qt::AlignLeft | Qt::AlignVCenter, 140, new QStyledItemDelegate);
    QVERIFY(QTest::qWaitForWindowExposed(&ours.view));
    QVERIFY(QTest::qWaitForWindowExposed(&style.view));
    ours.view.selectRow(0);
    style.view.selectRow(0);
    const QColor plain = ours.view.palette().color(QPalette::Base);
    const QRect cell = ours.cell();
    const QColor seen = ours.shot().pixelColor(cell.right() - 3, cell.top() + 2);
    QVERIFY(seen != plain);
    QCOMPARE(seen, style.shot().pixelColor(cell.right() - 3, cell.top() + 2));
  }

  // A row's own background and palette: the background where the row is
  // not selected, the selection's colour and the palette's selected text
  // colour where it is, as the style's delegate draws them.
  void rowsOwnBackgroundAndPalette() {
    for (bool selected : {false, true}) {
      Grid ours(QStringLiteral("京A10001"), Qt::AlignLeft | Qt::AlignVCenter, 140, new StripedCells);
      Grid style(QStringLiteral("京A10001"), Qt::AlignLeft | Qt::AlignVCenter, 140, new StripedStyleCells);
      QVERIFY(QTest::qWaitForWindowExposed(&ours.view));
      QVERIFY(QTest::qWaitForWindowExposed(&style.view));
      if (selected) {
        ours.view.selectRow(0);
        style.view.selectRow(0);
      }
      const QRect cell = ours.cell();
      const QImage a = ours.shot(), b = style.shot();
      const QColor seen = a.pixelColor(cell.right() - 3, cell.top() + 2);
      QCOMPARE(seen, b.pixelColor(cell.right() - 3, cell.top() + 2));
      QCOMPARE(seen == kStripe, !selected);
      const QRect ink = inkOf(a, cell);
      QVERIFY(!ink.isEmpty());
      QCOMPARE(darkest(a, ink) < 60, darkest(b, inkOf(b, style.cell())) < 60);
      if (selected) QVERIFY(darkest(a, ink) < 60);  // black text on the selection
    }
  }
};

QTEST_MAIN(TestTextCells)
#include "tst_textcells.moc"
