#pragma once
// Shows one page of a laid-out report at a zoom, painted by the same
// PageRenderer that prints and writes PDF.
#include <QWidget>
#include <memory>

#include "reports/engine/reportlayout.h"

namespace rpt {

class PageRenderer;

class ReportView : public QWidget {
  Q_OBJECT
 public:
  explicit ReportView(QWidget* parent = nullptr);
  ~ReportView() override;

  void setDocument(std::shared_ptr<const ReportDocument> doc);
  std::shared_ptr<const ReportDocument> document() const { return doc_; }
  // Counts the pages when they are not counted yet.
  int pageCount() const { return doc_ ? doc_->pageCount() : 0; }
  // The pages known so far: the count once it is done, else the pages seen
  // to exist (at least the current one and the one after it when there is one).
  int knownPageCount() const;
  bool isCounted() const { return !doc_ || doc_->isCounted(); }

  int currentPage() const { return page_ + 1; }  // 1-based; 0 without a document
  // 1-based, clamped; a page past the last shows the last (counting the pages).
  void setCurrentPage(int page);
  // Tells the view that the count went on: the page count it shows may change.
  void countChanged();

  double zoom() const { return zoom_; }  // 1.0 = real size on the screen
  void setZoom(double zoom);
  // The zoom at which the page with its border fills `width` pixels.
  double zoomToFitWidth(int width) const;

  QSize sizeHint() const override;
  static constexpr int kBorder = 12;  // pixels of background around the page

 signals:
  void pageChanged(int page, int count);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSizeF pagePixels() const;  // at zoom 1

  std::shared_ptr<const ReportDocument> doc_;
  std::unique_ptr<PageRenderer> renderer_;
  int page_ = -1;
  double zoom_ = 1.0;
};

}  // namespace rpt
