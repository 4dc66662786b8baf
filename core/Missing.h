// Optional libraries a build may lack. A routine that needs one is built from a stand-in
// in the missing/ folder of its library; the stand-in stops with built_without.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

enum class Library { NetCdf, Gdal, Gmsh, Qt, QtSvg, Petsc };

// "this tarn was built without GDAL: install the Debian package libgdal-dev and rebuild
// to read GeoTIFF rasters"
std::string built_without_message(Library lib, std::string_view to_do);

// Stops the run (an input stop, on the message channel) with built_without_message,
// after PREFIX (a file's name and ": ", or empty).
[[noreturn]] void built_without(Library lib, std::string_view to_do, std::string_view prefix = {});

}  // namespace tarn
