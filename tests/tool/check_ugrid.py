"""The UGRID export of tarn as QGIS, ncdump and xarray read it: a mesh layer of the
regression study with its counts, depth on the vertices per record, velocity as a vector
on the faces, the static datasets and the CRS."""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import study_support as S  # noqa: E402

try:
    from qgis.core import QgsApplication, QgsMeshDatasetIndex, QgsMeshLayer, QgsMeshDatasetGroupMetadata
except ImportError:
    S.skip("python3-qgis is not installed")

tarn, regression = sys.argv[1], sys.argv[2]
work = S.run_study(tarn, regression)
study = os.path.join(work, "study")
nc = os.path.join(work, "flood.nc")
S.tarn_ok(tarn, "export", "ugrid", study, nc, "--epsg", "32616")
depths = S.depth_records(study)
vel = S.velocity_records(study)
maxd = S.maxima(study)
nodes, tris = S.mesh(study)
threshold = S.wet_depth(nc)
nrec = len(depths[0])
assert nrec == 6, nrec

# ncdump: the topology attributes
header = subprocess.run(["ncdump", "-h", nc], check=True, capture_output=True, text=True).stdout
for text in ['mesh2d:cf_role = "mesh_topology"', "mesh2d:topology_dimension = 2",
             'mesh2d:node_coordinates = "mesh2d_node_x mesh2d_node_y"',
             'mesh2d:face_node_connectivity = "mesh2d_face_nodes"', "mesh2d_face_nodes:start_index = 1",
             'mesh2d_node_x:standard_name = "projection_x_coordinate"', "double time(time)",
             'time:units = "seconds since', 'mesh2d_ucx:long_name = "flow velocity, x-component"',
             'mesh2d_ucy:long_name = "flow velocity, y-component"', "projected_coordinate_system:epsg = 32616"]:
    assert text in header, text

# QGIS: the file as an MDAL mesh layer
app = QgsApplication([], False)
app.initQgis()
layer = QgsMeshLayer(nc, "flood", "mdal")
assert layer.isValid(), layer.error().message()
assert layer.crs().authid() == "EPSG:32616", layer.crs().authid()
dp = layer.dataProvider()
assert dp.vertexCount() == len(nodes) and dp.faceCount() == len(tris), (dp.vertexCount(), dp.faceCount())
groups = {dp.datasetGroupMetadata(g).name(): g for g in range(dp.datasetGroupCount())}
ON_VERTICES, ON_FACES = QgsMeshDatasetGroupMetadata.DataOnVertices, QgsMeshDatasetGroupMetadata.DataOnFaces


def group(name, on, count, vector=False):
    assert name in groups, (name, sorted(groups))
    g = groups[name]
    m = dp.datasetGroupMetadata(g)
    assert m.dataType() == on, (name, m.dataType())
    assert m.isVector() == vector, name
    assert dp.datasetCount(g) == count, (name, dp.datasetCount(g))
    return g


g = group("water depth", ON_VERTICES, nrec)
for r in range(nrec):
    idx = QgsMeshDatasetIndex(g, r)
    assert abs(dp.datasetMetadata(idx).time() - (r + 1) * 600 / 3600) < 1e-9, dp.datasetMetadata(idx).time()
    values = dp.datasetValues(idx, 0, len(nodes))
    for i in range(len(nodes)):
        v = values.value(i).scalar()
        if S.dry(depths[i][r], threshold):
            assert math.isnan(v), (r, i, v)
        else:
            assert v == depths[i][r], (r, i, v, depths[i][r])
g = group("flow velocity", ON_FACES, nrec, vector=True)
values = dp.datasetValues(QgsMeshDatasetIndex(g, nrec - 1), 0, len(tris))
for e in range(len(tris)):
    speed, direction = vel[e][nrec - 1]
    v = values.value(e)
    assert abs(math.hypot(v.x(), v.y()) - speed) < 1e-12, (e, v.x(), v.y(), speed)
    if speed > 0:  # clockwise from north, negated in the file
        assert abs(math.degrees(math.atan2(v.x(), v.y())) % 360 - (-direction) % 360) < 1e-9, e
g = group("maximum water depth", ON_VERTICES, 1)
values = dp.datasetValues(QgsMeshDatasetIndex(g, 0), 0, len(nodes))
assert all(values.value(i).scalar() == maxd[i][0] for i in range(len(nodes)))
group("maximum water level", ON_VERTICES, 1)
group("Bed Elevation", ON_VERTICES, 1)
for name in ["maximum speed at the records", "maximum depth-velocity product", "total wet time",
             "first wet time", "last wet time"]:
    group(name, ON_FACES, 1)
app.exitQgis()

# xarray
import xarray  # noqa: E402
ds = xarray.open_dataset(nc)
assert ds["mesh2d_depth"].shape == (nrec, len(nodes))
assert ds["mesh2d_max_depth"].values.tolist() == [m[0] for m in maxd]
assert [float(t) for t in (ds["time"].values - ds["time"].values[0]) / 1e9] == [600.0 * r for r in range(nrec)]
print("ok")
