// The picture formats tarn writes.
#include <algorithm>
#include <sstream>

#include "Stop.h"
#include "png.h"

namespace tarn::plot {

// pdf is returned after the switch so every value of Format yields an extension.
const char* extension(Format f) {
  switch (f) {
    case Format::png:
      return "png";
    case Format::svg:
      return "svg";
    case Format::pdf:
      break;
  }
  return "pdf";
}

// Fields between commas are matched exactly, with no trimming, and repeats are dropped in
// first-seen order: "pdf,png,pdf" gives pdf then png; a leading comma gives an empty field, which
// is refused.
std::vector<Format> parse_formats(const std::string& text) {
  std::vector<Format> v;
  std::stringstream s(text);
  for (std::string f; std::getline(s, f, ',');) {
    Format k;
    if (f == "png")
      k = Format::png;
    else if (f == "svg")
      k = Format::svg;
    else if (f == "pdf")
      k = Format::pdf;
    else
      throw Stop(StopKind::Input, Channel::Messages,
                 " --format " + text +
                     ": expected png, svg or pdf, or several separated by "
                     "commas (e.g. --format png,pdf), found \"" +
                     f + "\"");
    if (std::find(v.begin(), v.end(), k) == v.end()) v.push_back(k);
  }
  // Empty text yields no fields at all, so it needs its own message.
  if (v.empty())
    throw Stop(StopKind::Input, Channel::Messages,
               " --format " + text + ": expected png, svg or pdf");
  return v;
}

}  // namespace tarn::plot
