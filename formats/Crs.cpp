// EPSG codes, checked by GDAL's own tables where the build has GDAL.
#include "Crs.h"

#ifdef TARN_HAVE_GDAL
#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_srs_api.h>
#endif

#include "Stop.h"

namespace tarn::crs {

namespace {

#ifdef TARN_HAVE_GDAL
// The WKT of EPSG, empty when GDAL does not know the code.
std::string gdal_wkt(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  CPLPushErrorHandler(CPLQuietErrorHandler);
  std::string out;
  if (OSRImportFromEPSG(srs, epsg) == OGRERR_NONE) {
    char* text = nullptr;
    if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text) out = text;
    CPLFree(text);
  }
  CPLPopErrorHandler();
  OSRDestroySpatialReference(srs);
  return out;
}
#endif

}  // namespace

void check_epsg(int epsg) {
  if (epsg == 0) return;
  bool known = epsg >= 1024 && epsg <= 32767;
#ifdef TARN_HAVE_GDAL
  known = epsg > 0 && !gdal_wkt(epsg).empty();
#endif
  if (!known)
    throw Stop(StopKind::Input, Channel::Messages,
               " --epsg " + std::to_string(epsg) + " is not an EPSG code of a coordinate reference system (e.g. 32616)");
}

std::string wkt(int epsg) {
#ifdef TARN_HAVE_GDAL
  if (epsg > 0) return gdal_wkt(epsg);
#endif
  (void)epsg;
  return {};
}

}  // namespace tarn::crs
