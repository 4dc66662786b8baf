// tarn export: the parent of the format subcommands.
#include "Commands.h"
#include "Export.h"

namespace tarn::tool {

void add_export(CLI::App& app, int& status) {
  CLI::App* cmd = app.add_subcommand("export", "write the results of a finished run in another format");
  cmd->require_subcommand(1);
  cmd->footer(
      "Examples:\n"
      "  tarn export ugrid build/demo-run flood.nc --epsg 32616\n"
      "  tarn export vtu build/demo-run flood-vtu");
  add_export_ugrid(*cmd, status);
  add_export_vtu(*cmd, status);
}

}  // namespace tarn::tool
