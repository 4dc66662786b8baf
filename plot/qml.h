// QGIS styles in the classes and palette of the maps: the renderer of a UGRID mesh layer's
// dataset and of a GeoTIFF band, so that QGIS draws what tarn plot draws.
#pragma once

#include <string>

#include "charts.h"

namespace tarn::plot {

// The style QGIS loads with the file at PATH: its extension replaced by .qml.
std::string style_path(const std::string& path);

// Discrete classes C (a value belongs to the first class whose upper bound it does not
// exceed; below the first bound no colour) with their labels; bounds times SCALE (the
// file's unit per unit of the classes). Written through a temporary file.
// The mesh layer's dataset group GROUP (QGIS's index, by name) is the active scalar one.
void write_mesh_style(const std::string& path, int group, const Classes& c, double scale = 1);
void write_raster_style(const std::string& path, const Classes& c, double scale = 1);

}  // namespace tarn::plot
