// Pictures drawn on the Qt canvas and saved as PNG, SVG or PDF, without a display: Qt's
// offscreen platform unless the user has chosen one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

namespace tarn::plot {

// Whether this build draws pictures (has Qt).
bool pictures_available();

// The Qt application that drawing text needs, for as long as pictures are made (one at a
// time in a program); offscreen unless QT_QPA_PLATFORM is set.
class PictureSession {
 public:
  PictureSession();
  ~PictureSession();
  PictureSession(const PictureSession&) = delete;
  PictureSession& operator=(const PictureSession&) = delete;

 private:
  struct App;
  std::unique_ptr<App> app_;
};

// Within a PictureSession: draws a WIDTH x HEIGHT picture with DRAW and writes it to PATH (through
// a temporary file). A Stop naming PATH when it cannot be written.
void save_png(const std::string& path, int width, int height,
              const std::function<void(maps::Graphics&)>& draw);

// The formats of a picture: PNG (pixels), SVG and PDF (Qt's writers: polygons and text kept).
enum class Format { png, svg, pdf };
const char* extension(Format f);  // "png", "svg", "pdf"
// "png", "svg,pdf"...: the formats named (--format), each once; a Stop naming --format.
std::vector<Format> parse_formats(const std::string& text);
// An SVG picture, as save_png.
void save_svg(const std::string& path, int width, int height,
              const std::function<void(maps::Graphics&)>& draw);
// save_png in format F; a PDF page is WIDTH x HEIGHT pixels at 150 dots per inch.
void save_picture(const std::string& path, Format f, int width, int height,
                  const std::function<void(maps::Graphics&)>& draw);

// A PDF of several pages, written through a temporary file beside PATH and renamed on
// commit(); without commit nothing is left. Pages are WIDTH x HEIGHT pixels at 150 dpi.
class PdfDocument {
 public:
  explicit PdfDocument(const std::string& path);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  // A page; DRAW draws a picture of CONTENT_WIDTH x CONTENT_HEIGHT pixels scaled to fit the
  // page and centred, or (0) the page's own pixels.
  void page(int width, int height, const std::function<void(maps::Graphics&)>& draw,
            int content_width = 0, int content_height = 0);
  void commit();

 private:
  struct Writer;
  std::unique_ptr<Writer> w_;
};

}  // namespace tarn::plot
