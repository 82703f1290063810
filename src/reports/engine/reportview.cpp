/*
 * Implements a widget that shows one page of a ReportDocument, drawn by a PageRenderer over a
 * background margin of kBorder pixels. The page's size in millimetres is turned into pixels at the
 * screen's logical DPI and scaled by the zoom. setDocument, setZoom and setCurrentPage change
 * state and repaint. Size changes go through updateGeometry and resize(sizeHint()), so an
 * enclosing scroll area follows the page. setDocument, setCurrentPage and countChanged also emit
 * pageChanged with the 1-based page and the count known so far.
 */
#include "reports/engine/reportview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include "reports/engine/reportrender.h"

namespace rpt {

ReportView::ReportView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setBackgroundRole(QPalette::Dark);
}

ReportView::~ReportView() = default;

void ReportView::setDocument(std::shared_ptr<const ReportDocument> doc) {
  // The old renderer is dropped before doc_ is replaced, because it was built on the previous
  // document.
  renderer_.reset();
  doc_ = std::move(doc);
  if (doc_) renderer_ = std::make_unique<PageRenderer>(*doc_, false);
  page_ = doc_ && doc_->hasPage(0) ? 0 : -1;
  updateGeometry();
  resize(sizeHint());
  update();
  emit pageChanged(currentPage(), knownPageCount());
}

int ReportView::knownPageCount() const {
  if (!doc_) return 0;
  if (doc_->isCounted()) return doc_->pageCount();
  // While counting is unfinished, the count is the current page plus one more if it exists.
  // Example: page_ 2 gives 3, or 4 when index 3 exists. page_ -1 still gives 1.
  int known = qMax(page_ + 1, 1);
  if (doc_->hasPage(known)) ++known;
  return known;
}

void ReportView::setCurrentPage(int page) {
  if (!doc_ || !doc_->hasPage(0)) return;
  // Turns the 1-based page into an index. Zero or a negative page gives index 0. A page past the
  // end falls to the last page, which pageCount() counts.
  int p = qMax(page, 1) - 1;
  if (!doc_->hasPage(p)) p = doc_->pageCount() - 1;
  if (p == page_) return;
  page_ = p;
  update();
  emit pageChanged(currentPage(), knownPageCount());
}

void ReportView::countChanged() {
  update();
  emit pageChanged(currentPage(), knownPageCount());
}

void ReportView::setZoom(double zoom) {
  zoom = qBound(0.05, zoom, 8.0);
  if (qFuzzyCompare(zoom, zoom_)) return;
  zoom_ = zoom;
  updateGeometry();
  resize(sizeHint());
  update();
}

QSizeF ReportView::pagePixels() const {
  // Without a document, the size of an A4 sheet (210 × 297 mm).
  if (!doc_) return QSizeF(logicalDpiX() * 210 / 25.4, logicalDpiY() * 297 / 25.4);
  const QSizeF mm = doc_->tpl->page.pageSize();
  return QSizeF(mm.width() * logicalDpiX() / 25.4, mm.height() * logicalDpiY() / 25.4);
}

double ReportView::zoomToFitWidth(int width) const {
  const double w = pagePixels().width();
  if (w <= 0) return 1.0;
  // Example: a width of 800 and a page of 794 px give (800 - 24) / 794 ≈ 0.98. The result is never
  // below 0.1.
  return qMax(0.1, (width - 2.0 * kBorder) / w);
}

QSize ReportView::sizeHint() const {
  const QSizeF s = pagePixels() * zoom_;
  return QSize(qCeil(s.width()) + 2 * kBorder, qCeil(s.height()) + 2 * kBorder);
}

void ReportView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QSizeF s = pagePixels() * zoom_;
  const QRectF pageRect(kBorder, kBorder, s.width(), s.height());
  // The background and the page's shadow only around the page: the page
  // covers the pixels wholly inside it (blending the shadow under a whole
  // page cost more than drawing the page).
  const int left = qCeil(pageRect.left()), top = qCeil(pageRect.top());
  const QRect covered(left, top, qFloor(pageRect.right()) - left, qFloor(pageRect.bottom()) - top);
  p.setClipRegion(QRegion(event->rect()) - covered);
  p.fillRect(event->rect(), palette().color(QPalette::Dark));
  p.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 90));
  p.setClipping(false);
  p.fillRect(pageRect, Qt::white);
  // The white page is drawn before this check, so a view without a renderer or page shows a blank
  // sheet.
  if (!renderer_ || page_ < 0) return;
  p.setClipRect(pageRect);
  p.save();
  p.translate(pageRect.topLeft());
  // The renderer paints in zoom-1 pixels from the page's corner. restore() removes this transform
  // before the error text, which is placed in widget pixels.
  p.scale(zoom_, zoom_);
  const bool painted = renderer_->paint(p, page_);
  p.restore();
  if (!painted) {
    // The rows could not be read again: say so on the page.
    p.setPen(Qt::darkRed);
    p.drawText(pageRect.adjusted(20, 20, -20, -20), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
               doc_->errorString());
  }
}

}  // namespace rpt
