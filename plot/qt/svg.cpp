// SVG pictures through Qt's SVG writer.
#include <QPainter>
#include <QSvgGenerator>

#include "AtomicFile.h"
#include "png.h"
#include "vector_canvas.h"

namespace tarn::plot {

void save_svg(const std::string& path, int width, int height,
              const std::function<void(maps::Graphics&)>& draw) {
  AtomicFile file(path, "the picture " + path);
  QSvgGenerator svg;
  svg.setFileName(QString::fromStdString(file.temp_path()));
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(150);
  QPainter p;
  if (!p.begin(&svg)) file.fail("Qt could not write it");
  VectorCanvas canvas(p);
  draw(canvas);
  if (!p.end()) file.fail("Qt could not finish it");
  file.commit();
}

}  // namespace tarn::plot
