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
  int pageCount() const { return doc_ ? doc_->pageCount() : 0; }

  int currentPage() const { return page_ + 1; }  // 1-based; 0 without a document
  void setCurrentPage(int page);                 // 1-based, clamped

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
