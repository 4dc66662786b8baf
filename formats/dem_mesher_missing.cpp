// Stand-in when the build lacks Gmsh or GDAL: meshing a DEM says what to install.
#include "dem_mesher.h"

namespace tarn {

ImportedMesh mesh_dem(const Raster&, const DemMeshOptions&, DemMeshReport*) {
  import_error(std::string("this tarn was built without ") + (TARN_HAVE_GMSH ? "GDAL" : "Gmsh") +
               ": install the Debian packages libgmsh-dev and libgdal-dev and rebuild to mesh DEMs");
}

}  // namespace tarn
