// tarn export ugrid: the results of a finished run as a UGRID NetCDF file.
#include <memory>

#include "Missing.h"
#include "Stop.h"
#include "classes.h"
#include "commands.h"
#include "crs.h"
#include "export.h"
#include "places.h"
#include "progress.h"
#include "qml.h"
#include "results.h"
#include "ugrid.h"

namespace tarn::tool {

namespace {
struct UgridCommand {
  StudyAndOutput where;
  bool quiet = false;
  int epsg = 0;
  std::string start;  // --start as given
  std::string classes;
};
}  // namespace

void add_export_ugrid(CLI::App& exp, int& status) {
  auto o = std::make_shared<UgridCommand>();
  CLI::App* cmd =
      exp.add_subcommand("ugrid", "UGRID-1.0 NetCDF file for QGIS (mesh layer) and xarray");
  add_study_and_output(*cmd, o->where, "the NetCDF file to write");
  cmd->add_option("--epsg", o->epsg,
                  "coordinate reference system of the mesh coordinates (EPSG code)");
  cmd->add_option("--start", o->start, START_HELP);
  cmd->add_option("--classes", o->classes, CLASSES_HELP);
  cmd->add_flag("-q,--quiet", o->quiet, "no progress");
  cmd->footer(
      "Undefined values are fill values (-999, no data in QGIS): the depth and level of dry\n"
      "nodes (a depth below the study's wet-depth threshold, or not above zero), the velocity\n"
      "of faces without water, the first and last wet times of faces never wet.\n"
      "Without --start the times count from a placeholder date, 2000-01-01 00:00:00.\n"
      "Beside OUT it writes OUT's name with .qml, the style QGIS loads with the file: the\n"
      "maximum water depth in the classes and colours of tarn plot's maps.\n"
      "Examples: in the repository's root after 'make demo'; the third for a study of\n"
      "your own whose mesh is in UTM 33N.\n"
      "  cd build/demo-run && tarn export ugrid flood.nc   # the study in the current folder\n"
      "  tarn export ugrid build/demo-run flood.nc --start 2024-01-05T06:00   # a local plane\n"
      "  tarn export ugrid study flood.nc --epsg 32633");
  cmd->callback([o, &status] {
    crs::check_epsg(o->epsg);
    const plot::ClassBounds bounds =
        o->classes.empty() ? plot::ClassBounds() : plot::with_classes({}, o->classes);
    ugrid::Options options;
    options.epsg = o->epsg;
    if (!o->start.empty()) options.start = ugrid::parse_start(o->start);
    if (!ugrid::available()) built_without(Library::NetCdf, "write UGRID files");
    take_signals();  // a signal stops the export after the record being written
    const results::Study study = results::load_results(o->where.dir());
    crs::check_epsg(o->epsg, study.mesh.x, study.mesh.y);
    check_epsg_of_mesh(o->epsg, study.files[0]);
    Progress progress(stdout, Progress::mode_for(stdout, o->quiet), "Exporting");
    ugrid::write(o->where.out(), study, options, [&](int done, int total) {
      progress.update(double(done) / total);
      check_signal("the UGRID file " + o->where.out() + " was not written");
    });
    progress.done();
    plot::write_mesh_style(plot::style_path(o->where.out()), ugrid::QGIS_MAX_DEPTH_GROUP,
                           plot::classes_of(plot::Quantity::depth, bounds));
    status = 0;
  });
}

}  // namespace tarn::tool
