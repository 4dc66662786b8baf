// Drawing through a QPainter, for the SVG and PDF pictures.
#include "vector_canvas.h"

#include <QFontMetricsF>
#include <QPolygonF>

#include "qt_canvas.h"

namespace tarn::plot {

VectorCanvas::VectorCanvas(QPainter& painter) : p_(painter) {
  font_.setFamily("Arial");
  font_.setPixelSize(16);
}

void VectorCanvas::setviewport(int x1, int y1, int x2, int y2) {
  vx1_ = x1, vy1_ = y1, vx2_ = x2, vy2_ = y2;
  window_ = false;
}

void VectorCanvas::setwindow(bool, double wx1, double wy1, double wx2, double wy2) {
  // (wx1, wy1) is the viewport's upper left corner whichever way y grows
  window_ = true;
  wx1_ = wx1, wy1_ = wy1, wx2_ = wx2, wy2_ = wy2;
}

void VectorCanvas::setcolorrgb(int colour) {
  colour_ = QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

QPointF VectorCanvas::world(double x, double y) const {
  if (!window_) return {vx1_ + x, vy1_ + y};
  return {vx1_ + (x - wx1_) / (wx2_ - wx1_) * (vx2_ - vx1_),
          vy1_ + (y - wy1_) / (wy2_ - wy1_) * (vy2_ - vy1_)};
}

void VectorCanvas::polygon_w(int mode, const double* xy, int count) {
  QPolygonF poly;
  for (int k = 0; k < count; ++k) poly << world(xy[2 * k], xy[2 * k + 1]);
  if (mode == 3) {
    // a hairline of the fill's colour closes the seams between neighbouring triangles
    p_.setPen(QPen(colour_, 0.6));
    p_.setBrush(colour_);
    p_.drawPolygon(poly);
  } else {
    p_.setPen(QPen(colour_, 1.0));
    p_.setBrush(Qt::NoBrush);
    if (count == 2)
      p_.drawLine(poly[0], poly[1]);
    else
      p_.drawPolygon(poly);
  }
}

void VectorCanvas::rectangle(int mode, int x1, int y1, int x2, int y2) {
  const QRectF r(QPointF(vx1_ + std::min(x1, x2), vy1_ + std::min(y1, y2)),
                 QPointF(vx1_ + std::max(x1, x2) + 1, vy1_ + std::max(y1, y2) + 1));
  if (mode == 3) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour_);
    p_.drawRect(r);
  } else {
    p_.setPen(QPen(colour_, 1.0));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void VectorCanvas::moveto(int x, int y) { tx_ = x, ty_ = y; }

void VectorCanvas::outgtext(std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetricsF fm(font_, p_.device());
  p_.setFont(font_);
  p_.setPen(colour_);
  p_.drawText(QPointF(vx1_ + tx_, vy1_ + ty_ + fm.ascent()), s);
  tx_ += static_cast<int>(fm.horizontalAdvance(s));
}

int VectorCanvas::setfont(std::string_view descriptor) {
  QFont f;
  if (!maps::parse_font(descriptor, f)) return -1;
  font_ = f;
  return 0;
}

int VectorCanvas::text_width(std::string_view text) {
  const QFontMetricsF fm(font_, p_.device());
  return static_cast<int>(
      fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

}  // namespace tarn::plot
