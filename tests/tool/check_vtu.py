"""The VTU export of tarn as VTK reads it: every record file with its counts, cell type
and values, compressed and as text, and the .pvd naming existing files with increasing
times."""
import math
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(__file__))
import study_support as S  # noqa: E402

try:
    import vtk
except ImportError:
    S.skip("python3-vtk9 is not installed")

tarn, regression = sys.argv[1], sys.argv[2]
work = S.run_study(tarn, regression)
study = os.path.join(work, "study")
depths = S.depth_records(study)
vel = S.velocity_records(study)
nodes, tris = S.mesh(study)
nc = os.path.join(work, "flood.nc")
S.tarn_ok(tarn, "export", "ugrid", study, nc)
threshold = S.wet_depth(nc)
nrec = len(depths[0])

for flags in [[], ["--ascii"]]:
    out = os.path.join(work, "vtu" + "".join(flags))
    S.tarn_ok(tarn, "export", "vtu", study, out, *flags)
    root = ET.parse(os.path.join(out, "flood.pvd")).getroot()
    assert root.tag == "VTKFile" and root.get("type") == "Collection"
    sets = root.find("Collection").findall("DataSet")
    assert len(sets) == nrec, len(sets)
    times = [float(s.get("timestep")) for s in sets]
    assert times == sorted(times) and len(set(times)) == nrec, times
    for r, s in enumerate(sets):
        path = os.path.join(out, s.get("file"))
        assert os.path.isfile(path), path
        reader = vtk.vtkXMLUnstructuredGridReader()
        reader.SetFileName(path)
        errors = []
        reader.AddObserver("ErrorEvent", lambda obj, ev: errors.append(ev))
        reader.AddObserver("WarningEvent", lambda obj, ev: errors.append(ev))
        reader.Update()
        assert reader.GetErrorCode() == 0 and not errors, (path, reader.GetErrorCode(), errors)
        grid = reader.GetOutput()
        assert grid.GetNumberOfPoints() == len(nodes) and grid.GetNumberOfCells() == len(tris), path
        assert all(grid.GetCellType(e) == 5 for e in range(len(tris))), path
        for e in (0, len(tris) - 1):
            ids = grid.GetCell(e).GetPointIds()
            assert [ids.GetId(k) + 1 for k in range(3)] == list(tris[e]), (path, e)
        for i in range(len(nodes)):
            assert grid.GetPoint(i) == nodes[i], (path, i, grid.GetPoint(i), nodes[i])
        depth = grid.GetPointData().GetArray("depth")
        level = grid.GetPointData().GetArray("level")
        for i in range(len(nodes)):
            d = depths[i][r]
            if S.dry(d, threshold):
                assert math.isnan(depth.GetValue(i)) and math.isnan(level.GetValue(i)), (path, i)
            else:
                assert depth.GetValue(i) == d, (path, i, depth.GetValue(i), d)
                assert level.GetValue(i) == nodes[i][2] + d, (path, i)
        velocity = grid.GetCellData().GetArray("velocity")
        assert velocity.GetNumberOfComponents() == 3
        for e in range(len(tris)):
            u, v, w = velocity.GetTuple3(e)
            speed, direction = vel[e][r]
            assert w == 0 and abs(math.hypot(u, v) - speed) < 1e-12, (path, e)
            if speed > 0:
                assert abs(math.degrees(math.atan2(u, v)) % 360 - (-direction) % 360) < 1e-9, (path, e)
        assert grid.GetFieldData().GetArray("TimeValue").GetValue(0) == times[r]
print("ok")
