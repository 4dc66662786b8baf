// PNG pictures over the Qt canvas; SVG and PDF through a QPainter.
#include "png.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "AtomicFile.h"
#include "qt_canvas.h"
#include "vector_canvas.h"

namespace tarn::plot {

struct PictureSession::App {
  int argc = 1;
  char name[5] = "tarn";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
};

bool pictures_available() { return true; }

PictureSession::PictureSession() : app_(std::make_unique<App>()) {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  app_->app = std::make_unique<QGuiApplication>(app_->argc, app_->argv);
}

PictureSession::~PictureSession() = default;

void save_png(const std::string& path, int width, int height,
              const std::function<void(maps::Graphics&)>& draw) {
  maps::QtCanvas canvas(width, height);
  draw(canvas);
  canvas.flush();
  const QImage image = canvas.front();
  AtomicFile file(path, "the picture " + path);
  if (!image.save(QString::fromStdString(file.temp_path()), "PNG"))
    file.fail("Qt could not save it");
  file.commit();
}

namespace {

constexpr double DPI = 150;

void fit_page(QPdfWriter& pdf, int width, int height) {
  pdf.setResolution(static_cast<int>(DPI));
  pdf.setPageLayout(
      QPageLayout(QPageSize(QSizeF(width / DPI * 25.4, height / DPI * 25.4), QPageSize::Millimeter),
                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}  // namespace

void save_picture(const std::string& path, Format f, int width, int height,
                  const std::function<void(maps::Graphics&)>& draw) {
  if (f == Format::png) return save_png(path, width, height, draw);
  if (f == Format::svg) return save_svg(path, width, height, draw);
  PdfDocument doc(path);
  doc.page(width, height, draw);
  doc.commit();
}

struct PdfDocument::Writer {
  explicit Writer(const std::string& path)
      : file(path, "the document " + path), pdf(QString::fromStdString(file.temp_path())) {}
  AtomicFile file;
  QPdfWriter pdf;
  QPainter painter;
};

PdfDocument::PdfDocument(const std::string& path) : w_(std::make_unique<Writer>(path)) {
  w_->pdf.setCreator("tarn");
}

PdfDocument::~PdfDocument() {
  if (w_->painter.isActive()) w_->painter.end();
}

void PdfDocument::page(int width, int height, const std::function<void(maps::Graphics&)>& draw,
                       int content_width, int content_height) {
  if (!w_->painter.isActive()) {
    fit_page(w_->pdf, width, height);
    if (!w_->painter.begin(&w_->pdf)) w_->file.fail("Qt could not write it");
  } else {
    fit_page(w_->pdf, width, height);
    if (!w_->pdf.newPage()) w_->file.fail("Qt could not add a page");
  }
  QPainter& p = w_->painter;
  p.resetTransform();
  if (content_width > 0 && content_height > 0) {
    const double k = std::min(0.92 * width / content_width, 0.92 * height / content_height);
    p.translate((width - k * content_width) / 2, (height - k * content_height) / 2);
    p.scale(k, k);
  }
  VectorCanvas canvas(p);
  draw(canvas);
}

void PdfDocument::commit() {
  if (w_->painter.isActive() && !w_->painter.end()) w_->file.fail("Qt could not finish it");
  w_->file.commit();
}

}  // namespace tarn::plot
