// tarn export raster: a static result rasterised onto a grid, as a GeoTIFF.
#include <memory>

#include "Stop.h"
#include "classes.h"
#include "commands.h"
#include "crs.h"
#include "export.h"
#include "geotiff.h"
#include "places.h"
#include "qml.h"
#include "results.h"

namespace tarn::tool {

namespace {
struct RasterCommand {
  StudyAndOutput where;
  double cell = 0;
  std::string what = "maxdepth";
  int epsg = 0;
  std::string classes;
};
}  // namespace

void add_export_raster(CLI::App& exp, int& status) {
  auto o = std::make_shared<RasterCommand>();
  CLI::App* cmd =
      exp.add_subcommand("raster", "a static result on a grid of square cells, as a GeoTIFF");
  add_study_and_output(*cmd, o->where, "the GeoTIFF file to write");
  cmd->add_option("--cell", o->cell, "cell size (m)")->required();
  cmd->add_option("--what", o->what, "maxdepth, maxlevel, hazard or arrival (default: maxdepth)")
      ->check(CLI::IsMember({"maxdepth", "maxlevel", "hazard", "arrival"}));
  cmd->add_option("--epsg", o->epsg,
                  "coordinate reference system of the mesh coordinates (EPSG code)");
  cmd->add_option("--classes", o->classes, CLASSES_HELP);
  cmd->footer(
      "Node results (maxdepth, maxlevel) are linear inside each triangle; triangle results\n"
      "(hazard: depth x (velocity + 0.5); arrival: first wet time, s) are constant. Pixel\n"
      "centres fall on the mesh's leftmost x and topmost y; outside the mesh, and where a\n"
      "triangle was never wet for arrival, the value is no-data (-9999).\n"
      "Beside OUT it writes OUT's name with .qml, the style QGIS loads with the band: the\n"
      "classes and colours of tarn plot's maps (none for maxlevel).\n"
      "--epsg tags the file with the CRS the mesh's coordinates are in; the example valley\n"
      "is in a local plane and takes none.\n"
      "Examples: in the repository's root after 'make demo'; the third for a study of\n"
      "your own whose mesh is in UTM 33N.\n"
      "  tarn export raster build/demo-run maxdepth.tif --cell 5\n"
      "  tarn export raster build/demo-run arrival.tif --cell 10 --what arrival\n"
      "  tarn export raster study maxdepth.tif --cell 5 --epsg 32633");
  cmd->callback([o, &status] {
    if (!geotiff::available())
      throw Stop(StopKind::Input, Channel::Messages,
                 " this tarn was built without GDAL: install libgdal-dev (Debian) and rebuild for "
                 "GeoTIFF output");
    crs::check_epsg(o->epsg);
    const plot::ClassBounds bounds =
        o->classes.empty() ? plot::ClassBounds() : plot::with_classes({}, o->classes);
    geotiff::What what = geotiff::What::MaxDepth;
    geotiff::parse_what(o->what, what);
    const results::Study study = results::load_results(o->where.dir());
    crs::check_epsg(o->epsg, study.mesh.x, study.mesh.y);
    check_epsg_of_mesh(o->epsg, study.files[0]);
    geotiff::write(o->where.out(), geotiff::rasterise(study, what, o->cell), {o->epsg});
    const std::string style = plot::style_path(o->where.out());
    if (what == geotiff::What::MaxDepth)
      plot::write_raster_style(style, plot::classes_of(plot::Quantity::depth, bounds));
    if (what == geotiff::What::Hazard)
      plot::write_raster_style(style, plot::classes_of(plot::Quantity::hazard, bounds));
    if (what == geotiff::What::Arrival)  // seconds in the band, hours in the classes
      plot::write_raster_style(style, plot::classes_of(plot::Quantity::arrival, bounds), 3600);
    status = 0;
  });
}

}  // namespace tarn::tool
