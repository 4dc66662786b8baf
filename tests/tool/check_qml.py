"""The QGIS styles tarn writes beside its exports, as QGIS loads them: the UGRID file's
mesh layer draws the maximum water depth in the classes and colours of tarn plot's maps,
and so does the GeoTIFF band (hazard and arrival too, arrival in seconds)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import study_support as S  # noqa: E402

try:
    from qgis.core import QgsApplication, QgsMeshDatasetIndex, QgsMeshLayer, QgsRasterLayer
except ImportError:
    S.skip("python3-qgis is not installed")

tarn, regression = sys.argv[1], sys.argv[2]
work = S.run_study(tarn, regression)
study = os.path.join(work, "study")
inf = float("inf")
# the maps' depth classes: upper bounds, colours (viridis, yellow to dark purple), labels
DEPTH = [(0.15, "#fde725", "0.05 - 0.15"), (0.3, "#abdc32", "0.15 - 0.3"), (0.5, "#5fc861", "0.3 - 0.5"),
         (1, "#2dae7f", "0.5 - 1"), (1.5, "#23908c", "1 - 1.5"), (2, "#2d728e", "1.5 - 2"),
         (3, "#3b528a", "2 - 3"), (5, "#472c7a", "3 - 5"), (inf, "#440154", "above 5")]


def items(shader):
    return [(i.value, i.color.name(), i.label) for i in shader.colorRampItemList() if i.color.alpha() > 0]


def first(shader):
    lowest = shader.colorRampItemList()[0]
    return lowest.value, lowest.color.alpha()


app = QgsApplication([], False)
app.initQgis()

nc = os.path.join(work, "flood.nc")
S.tarn_ok(tarn, "export", "ugrid", study, nc, "--quiet")
assert os.path.exists(os.path.join(work, "flood.qml"))
mesh = QgsMeshLayer(nc, "flood", "mdal")
assert mesh.isValid()
msg, ok = mesh.loadDefaultStyle()
assert ok, msg
settings = mesh.rendererSettings()
group = settings.activeScalarDatasetGroup()
name = mesh.datasetGroupMetadata(QgsMeshDatasetIndex(group, 0)).name()
assert name == "maximum water depth", name
shader = settings.scalarSettings(group).colorRampShader()
assert items(shader) == DEPTH, items(shader)
assert first(shader) == (0.05, 0), first(shader)  # shallower: no colour

for what, expected in [("maxdepth", DEPTH),
                       ("hazard", [(0.75, "#fde725", "below 0.75 low"), (1.25, "#35b779", "0.75 - 1.25 moderate"),
                                   (2, "#31688e", "1.25 - 2 significant"), (inf, "#440154", "above 2 extreme")])]:
    path = os.path.join(work, what + ".tif")
    S.tarn_ok(tarn, "export", "raster", study, path, "--cell", "5", "--what", what)
    layer = QgsRasterLayer(path, what)
    msg, ok = layer.loadDefaultStyle()
    assert ok, msg
    got = items(layer.renderer().shader().rasterShaderFunction())
    assert got == expected, (what, got)
# arrival from a classes file: the band in seconds, the classes in hours
classes = os.path.join(work, "classes.txt")
with open(classes, "w") as f:
    f.write("arrival 1 3 6\n")
path = os.path.join(work, "arrival.tif")
S.tarn_ok(tarn, "export", "raster", study, path, "--cell", "5", "--what", "arrival", "--classes", classes)
layer = QgsRasterLayer(path, "arrival")
msg, ok = layer.loadDefaultStyle()
assert ok, msg
got = [(v, label) for v, _, label in items(layer.renderer().shader().rasterShaderFunction())]
assert got == [(10800, "1 - 3"), (21600, "3 - 6"), (inf, "above 6")], got
del layer, mesh, settings, shader
app.exitQgis()
print("ok")
