// QGIS styles (.qml) of the result files.
#include "qml.h"

#include <cmath>
#include <filesystem>

#include "AtomicFile.h"
#include "Numbers.h"

namespace tarn::plot {

namespace {

std::string xml(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '&')
      o += "&amp;";
    else if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else if (c == '"')
      o += "&quot;";
    else
      o += c;
  }
  return o;
}

std::string hex(int colour) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", colour & 255, (colour >> 8) & 255,
                (colour >> 16) & 255);
  return s;
}

std::string value(double v) { return std::isinf(v) ? "inf" : num::shortest(v); }

// The colour ramp shader of the classes, indented by PAD.
std::string shader(const Classes& c, double scale, const std::string& pad) {
  const double lo = c.bounds.front() * scale;
  const double hi =
      (c.bounds.size() > 2 ? c.bounds[c.bounds.size() - 2] : c.bounds.front()) * scale;
  std::string s =
      pad + "<colorrampshader colorRampType=\"DISCRETE\" classificationMode=\"1\" clip=\"0\"" +
      " minimumValue=\"" + value(lo) + "\" maximumValue=\"" + value(hi) +
      "\" labelPrecision=\"6\">\n";
  s += pad + "  <item value=\"" + value(lo) + "\" color=\"#000000\" alpha=\"0\" label=\"\"/>\n";
  for (size_t i = 0; i < c.colours.size(); ++i)
    s += pad + "  <item value=\"" + value(c.bounds[i + 1] * scale) + "\" color=\"" +
         hex(c.colours[i]) + "\" alpha=\"255\" label=\"" + xml(c.labels[i]) + "\"/>\n";
  s += pad + "</colorrampshader>\n";
  return s;
}

void write(const std::string& path, const std::string& body) {
  AtomicFile f(path, "the QGIS style " + path);
  f.write(
      "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
      "<qgis version=\"3.22.0\" styleCategories=\"Symbology\">\n");
  f.write(body);
  f.write("</qgis>\n");
  f.commit();
}

}  // namespace

std::string style_path(const std::string& path) {
  return std::filesystem::path(path).replace_extension(".qml").string();
}

void write_mesh_style(const std::string& path, int group, const Classes& c, double scale) {
  const std::string g = num::integer(group);
  const double lo = c.bounds.front() * scale;
  const double hi =
      (c.bounds.size() > 2 ? c.bounds[c.bounds.size() - 2] : c.bounds.front()) * scale;
  write(path,
        "  <mesh-renderer-settings>\n"
        "    <active-dataset-group scalar=\"" +
            g +
            "\" vector=\"-1\"/>\n"
            "    <scalar-settings group=\"" +
            g + "\" min-val=\"" + value(lo) + "\" max-val=\"" + value(hi) +
            "\" opacity=\"1\" interpolation-method=\"none\">\n" + shader(c, scale, "      ") +
            "    </scalar-settings>\n"
            "  </mesh-renderer-settings>\n");
}

void write_raster_style(const std::string& path, const Classes& c, double scale) {
  const double lo = c.bounds.front() * scale;
  const double hi =
      (c.bounds.size() > 2 ? c.bounds[c.bounds.size() - 2] : c.bounds.front()) * scale;
  write(path,
        "  <pipe>\n"
        "    <rasterrenderer type=\"singlebandpseudocolor\" band=\"1\" opacity=\"1\" "
        "alphaBand=\"-1\" classificationMin=\"" +
            value(lo) + "\" classificationMax=\"" + value(hi) + "\">\n      <rastershader>\n" +
            shader(c, scale, "        ") +
            "      </rastershader>\n    </rasterrenderer>\n  </pipe>\n");
}

}  // namespace tarn::plot
