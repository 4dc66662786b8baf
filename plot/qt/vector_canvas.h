// The abstract canvas over any QPainter: vector pictures (SVG, PDF) keep their polygons and
// their text as such. Pixel coordinates are the page's; world coordinates map the world
// window onto the viewport as in the PNG pictures.
#pragma once

#include <QFont>
#include <QPainter>

#include <string>
#include <vector>

#include "canvas.h"

namespace tarn::plot {

class VectorCanvas final : public maps::Graphics {
 public:
  explicit VectorCanvas(QPainter& painter);
  void setviewport(int x1, int y1, int x2, int y2) override;
  void setwindow(bool invert, double wx1, double wy1, double wx2, double wy2) override;
  void setcolorrgb(int colour) override;
  void polygon_w(int mode, const double* xy, int count) override;
  void rectangle(int mode, int x1, int y1, int x2, int y2) override;
  void moveto(int x, int y) override;
  void outgtext(std::string_view text) override;
  int initializefonts() override { return 1; }
  int setfont(std::string_view descriptor) override;
  int text_width(std::string_view text) override;
  void set_exit_behaviour(int) override {}
  void present() override {}

 private:
  QPointF world(double x, double y) const;
  QPainter& p_;
  QColor colour_;
  int vx1_ = 0, vy1_ = 0, vx2_ = 0, vy2_ = 0;
  bool window_ = false;
  double wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;
  int tx_ = 0, ty_ = 0;
  QFont font_;
};

}  // namespace tarn::plot
