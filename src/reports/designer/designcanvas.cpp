/*
 * Draws a report template's bands stacked top to bottom at a millimetre scale, and lets the mouse
 * and keys select, move and resize its objects. geometry() lays out each present band as a caption
 * strip and an area; object rectangles, handles and hit tests are all derived from it, so it is
 * recomputed on each call. Edits go through the DesignDocument, whose changed signal leads back to
 * documentChanged. A drag opens one undo step on its first real move, and a move drag may end by
 * handing the objects to another band.
 */
#include "reports/designer/designcanvas.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/apppaths.h"
#include "reports/designer/designdocument.h"
#include "reports/engine/reportrender.h"

namespace rpt {

namespace {
constexpr int kOrigin = 16;         // pixels left of and above the page
constexpr int kCaptionHeight = 18;  // the strip naming a band
constexpr int kHandle = 6;          // size of a resize handle

QString bandCaption(BandKind k) {
  switch (k) {
    case BandKind::Title: return QStringLiteral("标题 Title");
    case BandKind::PageHeader: return QStringLiteral("页眉 PageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("列标题 ColumnHeader");
    case BandKind::Data: return QStringLiteral("数据 Data");
    case BandKind::Summary: return QStringLiteral("汇总 Summary");
    case BandKind::PageFooter: return QStringLiteral("页脚 PageFooter");
  }
  return {};
}
}  // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xB0, 0xB0, 0xB0));
  setPalette(pal);
}

void DesignCanvas::setDocument(DesignDocument* doc) {
  doc_ = doc;
  connect(doc_, &DesignDocument::changed, this, &DesignCanvas::documentChanged);
  // Runs at once, so that selection, current band and size match the new document.
  documentChanged();
}

void DesignCanvas::documentChanged() {
  // Indexes past the end (after removal or undo) leave the selection.
  const int n = doc_ ? doc_->tpl().objects.size() : 0;
  QList<int> kept;
  for (int i : selection_)
    if (i < n) kept << i;
  if (kept != selection_) {
    selection_ = kept;
    emit selectionChanged();
  }
  // A current band the document no longer has becomes -1, so currentBand() falls back to Data or
  // to the first present band.
  if (currentBand_ >= 0 && doc_ && !doc_->tpl().bands[currentBand_].present) {
    currentBand_ = -1;
    emit currentBandChanged();
  }
  updateGeometry();
  resize(sizeHint());
  update();
}

void DesignCanvas::setZoom(int percent) {
  // Pixels per millimetre: 96 dpi over 25.4 mm per inch, times the zoom clamped to 10–800 %; at
  // 100 % that is about 3.78.
  scale_ = 96 / 25.4 * std::clamp(percent, 10, 800) / 100.0;
  documentChanged();
}

void DesignCanvas::setSelection(const QList<int>& indexes) {
  selection_ = indexes;
  if (!selection_.isEmpty() && doc_) {
    const int b = doc_->tpl().objects.value(selection_.first()).band;
    if (b != currentBand_) {
      currentBand_ = b;
      emit currentBandChanged();
    }
  }
  emit selectionChanged();
  update();
}

BandKind DesignCanvas::currentBand() const {
  // Fallback order: the chosen band if present, else Data, else the first present band in kind
  // order, else Data.
  if (!doc_) return BandKind::Data;
  if (currentBand_ >= 0 && doc_->tpl().bands[currentBand_].present) return static_cast<BandKind>(currentBand_);
  if (doc_->tpl().band(BandKind::Data).present) return BandKind::Data;
  for (int i = 0; i < kBandKindCount; ++i)
    if (doc_->tpl().bands[i].present) return static_cast<BandKind>(i);
  return BandKind::Data;
}

void DesignCanvas::setCurrentBand(BandKind kind) {
  currentBand_ = static_cast<int>(kind);
  emit currentBandChanged();
  update();
}

QList<DesignCanvas::Geometry> DesignCanvas::geometry() const {
  QList<Geometry> out;
  if (!doc_) return out;
  const ReportTemplate& t = doc_->tpl();
  const int width = qRound(t.page.contentRect().width() * scale_);
  // Each band spans the content width; at scale 3.78 a 10 mm band starts its caption at 16, its
  // area at 34 with 38 px height, and the next caption at 16+18+38+4 = 76.
  int y = kOrigin;
  for (int i = 0; i < kBandKindCount; ++i) {
    const Band& b = t.bands[i];
    if (!b.present) continue;
    Geometry g{static_cast<BandKind>(i), QRect(kOrigin, y, width, kCaptionHeight), {}};
    y += kCaptionHeight;
    // At least one pixel high, so a zero-height band still has an area to click and drop into.
    const int h = std::max(1, qRound(b.height * scale_));
    g.area = QRect(kOrigin, y, width, h);
    y += h + 4;
    out << g;
  }
  return out;
}

QRect DesignCanvas::bandArea(BandKind band) const {
  // An absent band gives an empty rectangle, whose origin is 0,0.
  for (const Geometry& g : geometry())
    if (g.kind == band) return g.area;
  return {};
}

QPoint DesignCanvas::toWidget(BandKind band, QPointF mm) const {
  const QRect a = bandArea(band);
  return QPoint(qRound(a.left() + mm.x() * scale_), qRound(a.top() + mm.y() * scale_));
}

QSize DesignCanvas::sizeHint() const {
  const QList<Geometry> g = geometry();
  if (g.isEmpty()) return QSize(400, 300);
  // The size reaches the last band's bottom right plus the same margin as above and left of the
  // page.
  return QSize(g.last().area.right() + kOrigin + 1, g.last().area.bottom() + kOrigin + 1);
}

QRectF DesignCanvas::objectRectPx(int index) const {
  const ReportObject& o = doc_->tpl().objects[index];
  const QRect a = bandArea(static_cast<BandKind>(o.band));
  // normalized() makes width and height positive, so a rectangle stored with negative size still
  // hit-tests and paints.
  const QRectF r = o.rect.normalized();
  return QRectF(a.left() + r.x() * scale_, a.top() + r.y() * scale_, r.width() * scale_, r.height() * scale_);
}

QList<QPointF> DesignCanvas::handles(int index) const {
  const ReportObject& o = doc_->tpl().objects[index];
  const QRect a = bandArea(static_cast<BandKind>(o.band));
  // A line keeps its direction in rect: topLeft is one end and bottomRight the other, so width or
  // height may be negative; its only two handles are these ends.
  if (o.kind == ReportObject::Line)
    return {QPointF(a.left() + o.rect.left() * scale_, a.top() + o.rect.top() * scale_),
            QPointF(a.left() + o.rect.right() * scale_, a.top() + o.rect.bottom() * scale_)};
  const QRectF r = objectRectPx(index);
  // Clockwise from the top-left corner.
  return {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
          r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
}

int DesignCanvas::handleAt(QPoint p) const {
  if (selection_.size() != 1) return -1;
  const QList<QPointF> hs = handles(selection_.first());
  for (int i = 0; i < hs.size(); ++i)
    if (std::abs(hs[i].x() - p.x()) <= kHandle && std::abs(hs[i].y() - p.y()) <= kHandle) return i;
  return -1;
}

int DesignCanvas::objectAt(QPoint p) const {
  const auto& objs = doc_->tpl().objects;
  for (int i = objs.size() - 1; i >= 0; --i) {  // the top one first
    QRectF r = objectRectPx(i);
    // Lines get 3 extra pixels on each side, since their rectangle can be zero pixels wide or
    // high.
    if (objs[i].kind == ReportObject::Line) r.adjust(-3, -3, 3, 3);
    if (r.adjusted(-1, -1, 1, 1).contains(p)) return i;
  }
  return -1;
}

// Rounds to the nearest grid step while snapping: with a 2.5 mm grid, 6.4 mm becomes 7.5.
double DesignCanvas::snapValue(double mm) const { return snap_ ? std::round(mm / grid_) * grid_ : mm; }

void DesignCanvas::paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const {
  const double penPx = std::max(1.0, o.penWidth * scale_);
  switch (o.kind) {
    case ReportObject::Memo: {
      if (o.fill.isValid()) p.fillRect(r, o.fill);
      QFont f = makeFont(o.font);
      // Font size is in points; 25.4/72 turns it into millimetres and scale_ into pixels, so 9 pt
      // at 100 % is about 12 px.
      f.setPixelSize(std::max(1, int(std::lround(o.font.size * 25.4 / 72 * scale_))));
      p.setFont(f);
      p.setPen(o.color);
      int flags = int(o.align);
      if (o.wrap) flags |= Qt::TextWordWrap;
      p.save();
      // Text is clipped to its box, and the clip is undone before the frame lines, which lie on
      // the box edge.
      p.setClipRect(r);
      p.drawText(r.adjusted(1, 0, -1, 0), flags, o.text);
      p.restore();
      if (o.frame != FrameNone && o.penWidth > 0) {
        p.setPen(QPen(o.color, penPx));
        if (o.frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
      }
      if (o.frame != FrameAll) {  // the box's outline, so that it can be found
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
      }
      break;
    }
    case ReportObject::Line: {
      const QRect a = bandArea(static_cast<BandKind>(o.band));
      p.setPen(QPen(o.color, penPx));
      p.drawLine(QPointF(a.left() + o.rect.left() * scale_, a.top() + o.rect.top() * scale_),
                 QPointF(a.left() + o.rect.right() * scale_, a.top() + o.rect.bottom() * scale_));
      break;
    }
    case ReportObject::Rect:
      if (o.fill.isValid()) p.fillRect(r, o.fill);
      // A rectangle with no pen width still shows as a grey dotted outline.
      p.setPen(o.penWidth > 0 ? QPen(o.color, penPx) : QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
      break;
    case ReportObject::Picture: {
      // Relative file names are resolved under "image/" through AppPaths::file.
      const QString path = QDir::isAbsolutePath(o.file) ? o.file : AppPaths::file(QStringLiteral("image/") + o.file);
      QImageReader reader(path);
      const QImage img = reader.read();
      if (img.isNull()) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        p.drawRect(r);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
      } else if (o.stretch) {
        p.drawImage(r, img);
      } else {
        // Without stretch the image is scaled to fit inside r, keeping its aspect ratio, and
        // centred.
        QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), img);
      }
      break;
    }
  }
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  if (!doc_) return;
  QPainter p(this);
  const ReportTemplate& t = doc_->tpl();
  for (const Geometry& g : geometry()) {
    // Highlights the band currentBand() resolves to, so a fallback band is marked too.
    const bool current = static_cast<int>(g.kind) == static_cast<int>(currentBand());
    p.fillRect(g.caption, current ? QColor(0xC8, 0xD8, 0xF0) : QColor(0xE0, 0xE0, 0xE0));
    p.setPen(Qt::black);
    p.setFont(font());
    p.drawText(g.caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("%1  高 %2 毫米").arg(bandCaption(g.kind)).arg(t.band(g.kind).height));
    p.fillRect(g.area, Qt::white);
    // Dots are drawn every five grid steps, and only while one grid step is at least 6 pixels
    // wide.
    if (snap_ && grid_ * scale_ >= 6) {  // grid dots
      p.setPen(QColor(0xD0, 0xD0, 0xD0));
      for (double x = 0; x * scale_ < g.area.width(); x += grid_ * 5)
        for (double y = 0; y * scale_ < g.area.height(); y += grid_ * 5)
          p.drawPoint(QPointF(g.area.left() + x * scale_, g.area.top() + y * scale_));
    }
    p.save();
    p.setClipRect(g.area.adjusted(-1, -1, 1, 1));
    // Objects being moved are skipped here and drawn after all bands, without the band clip.
    for (int i : t.band(g.kind).objects)
      if (!(dragStarted_ && drag_ == Drag::Move && selection_.contains(i))) paintObject(p, t.objects[i], objectRectPx(i));
    p.restore();
  }
  // Objects being dragged show wherever they are, also over another band.
  if (dragStarted_ && drag_ == Drag::Move)
    for (int i : selection_)
      if (i < t.objects.size()) paintObject(p, t.objects[i], objectRectPx(i));
  // Selection.
  p.setPen(QPen(QColor(0x20, 0x60, 0xD0), 1));
  for (int i : selection_) {
    if (i >= t.objects.size()) continue;
    // Lines get no frame, only their two end handles.
    if (t.objects[i].kind != ReportObject::Line) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(objectRectPx(i));
    }
    for (const QPointF& h : handles(i))
      p.fillRect(QRectF(h.x() - kHandle / 2.0, h.y() - kHandle / 2.0, kHandle, kHandle), QColor(0x20, 0x60, 0xD0));
  }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  if (!doc_ || e->button() != Qt::LeftButton) return;
  setFocus();
  const QPoint pos = e->position().toPoint();
  pressPos_ = pos;
  dragStarted_ = false;
  drag_ = Drag::None;
  // A handle of the single selected object comes before the object under the cursor.
  handle_ = handleAt(pos);
  if (handle_ >= 0) {
    drag_ = Drag::Resize;
  } else if (const int hit = objectAt(pos); hit >= 0) {
    QList<int> sel = selection_;
    // Ctrl toggles the hit object; a plain click on an already selected object keeps the whole
    // selection, so it moves together.
    if (e->modifiers() & Qt::ControlModifier) {
      if (sel.contains(hit)) sel.removeAll(hit);
      else sel << hit;
    } else if (!sel.contains(hit)) {
      sel = {hit};
    }
    setSelection(sel);
    // A Ctrl click that just deselected the object starts no drag.
    drag_ = selection_.contains(hit) ? Drag::Move : Drag::None;
  } else {
    for (const Geometry& g : geometry()) {
      // For each band the bottom-edge test, within 3 pixels, comes before the band-select test.
      if (std::abs(pos.y() - g.area.bottom()) <= 3 && pos.x() >= g.area.left() && pos.x() <= g.area.right()) {
        drag_ = Drag::BandHeight;
        dragBand_ = g.kind;
        bandHeightAtPress_ = doc_->tpl().band(g.kind).height;
        break;
      }
      if (g.area.contains(pos) || g.caption.contains(pos)) {
        setCurrentBand(g.kind);
        break;
      }
    }
    // A click on empty space or on a band edge clears the selection.
    if (!selection_.isEmpty()) setSelection({});
  }
  rectsAtPress_.clear();
  // Rectangles at press are the base of each move, so every move event applies the total offset
  // since the press.
  for (int i : selection_) rectsAtPress_ << doc_->tpl().objects[i].rect;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!doc_) return;
  const QPoint pos = e->position().toPoint();
  if (drag_ == Drag::None || !(e->buttons() & Qt::LeftButton)) {
    // Cursor hints.
    if (handleAt(pos) >= 0) setCursor(Qt::SizeAllCursor);
    else {
      bool edge = false;
      for (const Geometry& g : geometry())
        edge = edge || (std::abs(pos.y() - g.area.bottom()) <= 3 && pos.x() >= g.area.left() && pos.x() <= g.area.right());
      setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    return;
  }
  const QPoint d = pos - pressPos_;
  if (!dragStarted_) {
    // Moves under 2 pixels (Manhattan) count as a click; the first larger one opens one undo step
    // for the whole drag.
    if (d.manhattanLength() < 2) return;
    dragStarted_ = true;
    doc_->beginStep();
  }
  const double dx = d.x() / scale_, dy = d.y() / scale_;
  if (drag_ == Drag::BandHeight) {
    QString why;
    // The band stays at least one grid step high while snapping, else 1 mm; the refusal reason is
    // not used.
    doc_->setBandHeight(dragBand_, std::max(snap_ ? grid_ : 1.0, snapValue(bandHeightAtPress_ + dy)), &why);
    return;
  }
  QList<QRectF> rects;
  if (drag_ == Drag::Move) {
    // The first selected object lands on the grid; the others keep their distance to it.
    const QRectF first = rectsAtPress_.first();
    // Worked: the first object at x 10.3 mm, dragged 4.1 mm on a 2.5 mm grid, snaps to 15.0, so
    // every selected object moves 4.7 mm.
    const double sx = snapValue(first.x() + dx) - first.x();
    const double sy = snapValue(first.y() + dy) - first.y();
    for (const QRectF& r : rectsAtPress_) rects << r.translated(sx, sy);
  } else {
    QRectF r = rectsAtPress_.first();
    const ReportObject& o = doc_->tpl().objects[selection_.first()];
    if (o.kind == ReportObject::Line) {
      QPointF a = r.topLeft(), b = r.bottomRight();
      // Handle 0 is the line's first end, handle 1 its second.
      QPointF& end = handle_ == 0 ? a : b;
      end = QPointF(snapValue(end.x() + dx), snapValue(end.y() + dy));
      r = QRectF(a, b);
    } else {
      double l = r.left(), t = r.top(), rt = r.right(), bt = r.bottom();
      // Handles run clockwise from top-left: 0, 6 and 7 move the left edge, 2, 3 and 4 the right,
      // 0, 1 and 2 the top, 4, 5 and 6 the bottom; min and max keep an edge from passing the
      // opposite one.
      if (handle_ == 0 || handle_ == 6 || handle_ == 7) l = std::min(snapValue(l + dx), rt);
      if (handle_ == 2 || handle_ == 3 || handle_ == 4) rt = std::max(snapValue(rt + dx), l);
      if (handle_ == 0 || handle_ == 1 || handle_ == 2) t = std::min(snapValue(t + dy), bt);
      if (handle_ == 4 || handle_ == 5 || handle_ == 6) bt = std::max(snapValue(bt + dy), t);
      r = QRectF(QPointF(l, t), QPointF(rt, bt));
    }
    rects << r;
  }
  // Passes false for step, since the drag opened its step with beginStep on its first move.
  doc_->setRects(selection_, rects, false);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*) {
  // Only a move that really started can change band; a click or a resize never does.
  const bool moved = drag_ == Drag::Move && dragStarted_;
  drag_ = Drag::None;
  dragStarted_ = false;
  if (moved) dropIntoBand();
  update();
}

void DesignCanvas::dropIntoBand() {
  // Objects of one band whose first one now has its centre over another
  // band go over to that band, where they were dropped.
  if (selection_.isEmpty()) return;
  const auto& objs = doc_->tpl().objects;
  const int from = objs[selection_.first()].band;
  // A selection spread over several bands stays where it is.
  for (int i : selection_)
    if (objs[i].band != from) return;
  const QPointF centre = objectRectPx(selection_.first()).center();
  for (const Geometry& g : geometry()) {
    // The source band is skipped, and each target area reaches 3 pixels into the gap below it.
    if (static_cast<int>(g.kind) == from || !g.area.adjusted(0, 0, 0, 3).contains(centre.toPoint())) continue;
    const QRect old = bandArea(static_cast<BandKind>(from));
    // Shifts the millimetres from the old band's top to the new one's: going from an area top of
    // 200 px to one of 100 px at scale 4 adds 25 mm.
    const double dy = (old.top() - g.area.top()) / scale_;
    QList<QRectF> rects;
    for (int i : selection_) {
      QRectF r = objs[i].rect.translated(0, dy);
      const double top = std::min(r.top(), r.bottom());
      // Only the vertical position snaps here, by each rectangle's upper edge.
      if (snap_) r.translate(0, snapValue(top) - top);
      rects << r;
    }
    QString why;
    const QList<int> now = doc_->moveToBand(selection_, g.kind, rects, &why);
    // An empty result means the document refused the move; its reason goes out with refused().
    if (now.isEmpty()) {
      doc_->undo();  // the drag, back where it started
      emit refused(why);
      return;
    }
    setSelection(now);
    return;
  }
}

void DesignCanvas::moveSelection(double dx, double dy, bool step) {
  QList<QRectF> rects;
  for (int i : selection_) rects << doc_->tpl().objects[i].rect.translated(dx, dy);
  doc_->setRects(selection_, rects, step);
}

void DesignCanvas::resizeSelection(double dw, double dh) {
  QList<QRectF> rects;
  for (int i : selection_) {
    QRectF r = doc_->tpl().objects[i].rect;
    // A line may get a negative size, which flips that end; other objects stop at zero.
    if (doc_->tpl().objects[i].kind == ReportObject::Line) {
      r.setWidth(r.width() + dw);
      r.setHeight(r.height() + dh);
    } else {
      r.setWidth(std::max(0.0, r.width() + dw));
      r.setHeight(std::max(0.0, r.height() + dh));
    }
    rects << r;
  }
  doc_->setRects(selection_, rects, true);
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  if (!doc_ || selection_.isEmpty()) {
    QWidget::keyPressEvent(e);
    return;
  }
  // A step of the grid while snapping, else 0.1 mm; with Ctrl always 0.1 mm.
  const double step = (e->modifiers() & Qt::ControlModifier) || !snap_ ? 0.1 : grid_;
  double dx = 0, dy = 0;
  switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: QWidget::keyPressEvent(e); return;
  }
  // Shift resizes by the same step instead of moving; other keys go on to QWidget.
  if (e->modifiers() & Qt::ShiftModifier) resizeSelection(dx, dy);
  else moveSelection(dx, dy, true);
}

}  // namespace rpt
