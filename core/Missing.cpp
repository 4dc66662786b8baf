#include "Missing.h"

#include "Stop.h"

namespace tarn {

namespace {
struct Known {
  const char* name;
  const char* package;
};
Known known(Library lib) {
  switch (lib) {
    case Library::NetCdf:
      return {"netCDF", "libnetcdf-dev"};
    case Library::Gdal:
      return {"GDAL", "libgdal-dev"};
    case Library::Gmsh:
      return {"Gmsh", "libgmsh-dev"};
    case Library::Qt:
      return {"Qt 6", "qt6-base-dev"};
    case Library::QtSvg:
      return {"Qt 6 SVG", "qt6-svg-dev"};
    case Library::Petsc:
      return {"PETSc", "petsc-dev (with libmetis-dev and libopenmpi-dev)"};
  }
  return {"a library", "?"};
}
}  // namespace

std::string built_without_message(Library lib, std::string_view to_do) {
  const Known k = known(lib);
  return std::string("this tarn was built without ") + k.name + ": install the Debian package " +
         k.package + " and rebuild to " + std::string(to_do);
}

void built_without(Library lib, std::string_view to_do, std::string_view prefix) {
  throw Stop(StopKind::Input, Channel::Messages,
             " " + std::string(prefix) + built_without_message(lib, to_do));
}

}  // namespace tarn
