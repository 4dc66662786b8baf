// Stand-in when the build has no Qt: drawing a picture says what to install.
#include "Missing.h"
#include "png.h"

namespace tarn::plot {

// Reports to callers that no pictures can be drawn in this build.
bool pictures_available() { return false; }

struct PictureSession::App {};
// Starting a session, saving a PNG or any picture, and opening a PdfDocument each call
// built_without naming Qt; page and commit below do nothing.
PictureSession::PictureSession() { built_without(Library::Qt, "draw pictures"); }
PictureSession::~PictureSession() = default;

void save_png(const std::string&, int, int, const std::function<void(maps::Graphics&)>&) {
  built_without(Library::Qt, "draw pictures");
}

void save_picture(const std::string&, Format, int, int,
                  const std::function<void(maps::Graphics&)>&) {
  built_without(Library::Qt, "draw pictures");
}

struct PdfDocument::Writer {};
PdfDocument::PdfDocument(const std::string&) { built_without(Library::Qt, "write PDF documents"); }
PdfDocument::~PdfDocument() = default;
void PdfDocument::page(int, int, const std::function<void(maps::Graphics&)>&, int, int) {}
void PdfDocument::commit() {}

}  // namespace tarn::plot
