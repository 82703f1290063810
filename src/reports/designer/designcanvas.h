#pragma once
// The page of the report designer: the bands one under another, each with
// a caption strip, and their objects as they will print. Objects are
// selected with the mouse (Ctrl adds and removes), moved by dragging or
// with the arrow keys, resized by their handles (Shift+arrow keys) and by
// dragging a band's lower edge its height changes. Positions snap to the
// grid when snapping is on.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "reports/engine/reporttemplate.h"

namespace rpt {

class DesignDocument;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit DesignCanvas(QWidget* parent = nullptr);
  void setDocument(DesignDocument* doc);

  QList<int> selection() const { return selection_; }
  void setSelection(const QList<int>& indexes);
  // The band new objects go to: the one clicked last, else the data band,
  // else the first band there is.
  BandKind currentBand() const;
  void setCurrentBand(BandKind kind);

  bool snap() const { return snap_; }
  void setSnap(bool on) { snap_ = on; update(); }
  double gridStep() const { return grid_; }  // mm
  void setGridStep(double mm) { grid_ = mm > 0 ? mm : 1; update(); }

  double pixelsPerMm() const { return scale_; }
  // Per cent of the real size on a 96 dpi screen.
  void setZoom(int percent);
  // Where a point of a band (mm from the band's top-left corner) lies on
  // the widget; for tests and for placing.
  QPoint toWidget(BandKind band, QPointF mm) const;
  // The band area (without its caption) on the widget; empty when absent.
  QRect bandArea(BandKind band) const;

  QSize sizeHint() const override;

 signals:
  void selectionChanged();
  void currentBandChanged();
  // An edit that the document refused, with the reason.
  void refused(const QString& why);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  enum class Drag { None, Move, Resize, BandHeight };
  struct Geometry {
    BandKind kind;
    QRect caption;
    QRect area;
  };
  QList<Geometry> geometry() const;
  QRectF objectRectPx(int index) const;  // normalised, on the widget
  int objectAt(QPoint p) const;
  // Handle under p of the single selected object: 0..7 around a box, 0/1 the ends of a line; -1 none.
  int handleAt(QPoint p) const;
  QList<QPointF> handles(int index) const;
  double snapValue(double mm) const;
  void moveSelection(double dx, double dy, bool step);
  void resizeSelection(double dw, double dh);
  void paintObject(QPainter& p, const ReportObject& o, const QRectF& r) const;
  void documentChanged();
  void dropIntoBand();

  DesignDocument* doc_ = nullptr;
  QList<int> selection_;
  int currentBand_ = -1;
  bool snap_ = true;
  double grid_ = 1.0;
  double scale_ = 96 / 25.4;  // pixels per mm

  Drag drag_ = Drag::None;
  bool dragStarted_ = false;
  QPoint pressPos_;
  int handle_ = -1;
  BandKind dragBand_ = BandKind::Data;
  double bandHeightAtPress_ = 0;
  QList<QRectF> rectsAtPress_;
};

}  // namespace rpt
