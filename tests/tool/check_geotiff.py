"""The GeoTIFF export of tarn as GDAL reads it: size, transform, no-data and CRS read from
the file, the value at every node's position equal to the node's maximum depth, and no
data outside the mesh."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import study_support as S  # noqa: E402

try:
    from osgeo import gdal, osr
except ImportError:
    S.skip("python3-gdal is not installed")
gdal.UseExceptions()

tarn, regression = sys.argv[1], sys.argv[2]
work = S.run_study(tarn, regression)
study = os.path.join(work, "study")
nodes, tris = S.mesh(study)
maxd = S.maxima(study)
xs, ys = [n[0] for n in nodes], [n[1] for n in nodes]


def open_raster(name, *args):
    path = os.path.join(work, name)
    S.tarn_ok(tarn, "export", "raster", study, path, *args)
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    return ds, band, band.ReadAsArray(), band.GetNoDataValue(), ds.GetGeoTransform()


def value_at(array, gt, x, y):
    col = int(math.floor((x - gt[0]) / gt[1]))
    row = int(math.floor((y - gt[3]) / gt[5]))
    return array[row, col]


ds, band, a, nodata, gt = open_raster("maxdepth.tif", "--cell", "5", "--epsg", "32616")
assert nodata == -9999.0, nodata
assert gt == (min(xs) - 2.5, 5.0, 0.0, max(ys) + 2.5, 0.0, -5.0), gt
assert (ds.RasterXSize, ds.RasterYSize) == ((max(xs) - min(xs)) / 5 + 1, (max(ys) - min(ys)) / 5 + 1)
srs = osr.SpatialReference(wkt=ds.GetProjection())
assert srs.GetAuthorityCode(None) == "32616", ds.GetProjection()
for i, (x, y, _) in enumerate(nodes):
    assert abs(value_at(a, gt, x, y) - maxd[i][0]) <= 1e-6, (i, value_at(a, gt, x, y), maxd[i][0])

# cells that do not divide the mesh: pixel centres beyond it have no data
ds, band, a, nodata, gt = open_raster("maxdepth7.tif", "--cell", "7")
assert a[0, -1] == nodata and a[-1, -1] == nodata, (a[0, -1], a[-1, -1])
assert ds.GetProjection() == "", ds.GetProjection()

# arrival: the first wet time of each triangle, no data where never wet
ds, band, a, nodata, gt = open_raster("arrival.tif", "--cell", "5", "--what", "arrival")
with open(os.path.join(study, "wettimes.out")) as f:
    first = [S.fields(l.rstrip("\n"), 36, 12) for l in f]
values = set(float(v) for v in a.flatten())
assert values <= set(t[0] for t in first if t[0] > 0) | {nodata}, values
print("ok")
