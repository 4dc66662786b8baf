// Stand-in when the build has Qt without its SVG module.
#include "Missing.h"
#include "png.h"

namespace tarn::plot {

void save_svg(const std::string&, int, int, const std::function<void(maps::Graphics&)>&) {
  built_without(Library::QtSvg, "write SVG pictures");
}

}  // namespace tarn::plot
