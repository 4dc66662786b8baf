// Stand-in when the build has no Gmsh: the import says which package to install.
#include "gmsh_mesh.h"

namespace tarn {

ImportedMesh read_gmsh_mesh(const std::string&, const GmshImportOptions&) {
  import_error("this tarn was built without Gmsh: install the Debian package libgmsh-dev and rebuild to import .msh files");
}

bool have_gmsh() { return false; }

}  // namespace tarn
