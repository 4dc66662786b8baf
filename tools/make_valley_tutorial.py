#!/usr/bin/python3
"""Write the valley study's raw data, as an engineer would receive it, for the tutorial.

The hand-made example (tools/make_valley_study.py, examples/valley/) stands on a
carved valley.  This tool writes the same valley as outside data, in the study's
local plane (metres, no CRS):

  valley-dem.tif     ground in 5 m cells, linear over the example's triangles
  landuse.tif        land-use classes in the same cells (1 channel, 2 grass,
                     3 woodland, 4 landward face of the levee)
  boundary.geojson   the outline of the valley to mesh
  channel.geojson    the river's centreline, downstream (for finer triangles)
  levee.geojson      the levee crest and its tie-backs, crest levels as z,
                     the protected land on the right
  outlet.geojson     a line across the channel bed at the outlet
  section.geojson    the control section, across the valley at 3.30 km
  inflow.csv         the inflow hydrograph (time s, discharge m3/s)
  stage.csv          the imposed depth at the outlet (time s, depth m)
  build.sh           the tarn commands that make the study from them

It needs the stock python3 with GDAL's bindings (Debian python3-gdal) and the
terrain make_valley_study.py reads (Debian python-matplotlib-data).  Rerunning it
reproduces the files.

    /usr/bin/python3 tools/make_valley_tutorial.py [--out examples/valley/from-dem]
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_valley_study as mvs  # noqa: E402

try:
    from osgeo import gdal
except ImportError:
    sys.exit('GDAL bindings for Python are missing: apt-get install python3-gdal')

CELL = 5.0
NODATA = -9999.0
MARGIN = 2          # cells of ground carried past the outline
CHANNEL_STEP = 20.0  # vertex spacing of the centreline


def rasterise(study):
    """Ground and class of the cell centres inside the example's triangles."""
    xs = [nd.x for nd in study.nodes]
    ys = [nd.y for nd in study.nodes]
    x0 = CELL * (math.floor(min(xs) / CELL) - MARGIN - 1)
    y1 = CELL * (math.ceil(max(ys) / CELL) + MARGIN + 1)
    nx = int(math.ceil((max(xs) - x0) / CELL)) + MARGIN + 1
    ny = int(math.ceil((y1 - min(ys)) / CELL)) + MARGIN + 1
    ground = [[NODATA] * nx for _ in range(ny)]
    cls = [[0] * nx for _ in range(ny)]
    for t, c in zip(study.tris, study.cls):
        a, b, d = (study.nodes[i] for i in t)
        det = (b.y - d.y) * (a.x - d.x) + (d.x - b.x) * (a.y - d.y)
        lo_c = max(int(math.floor((min(a.x, b.x, d.x) - x0) / CELL)), 0)
        hi_c = min(int(math.ceil((max(a.x, b.x, d.x) - x0) / CELL)), nx - 1)
        lo_r = max(int(math.floor((y1 - max(a.y, b.y, d.y)) / CELL)), 0)
        hi_r = min(int(math.ceil((y1 - min(a.y, b.y, d.y)) / CELL)), ny - 1)
        for r in range(lo_r, hi_r + 1):
            py = y1 - (r + 0.5) * CELL
            for k in range(lo_c, hi_c + 1):
                px = x0 + (k + 0.5) * CELL
                l1 = ((b.y - d.y) * (px - d.x) + (d.x - b.x) * (py - d.y)) / det
                l2 = ((d.y - a.y) * (px - d.x) + (a.x - d.x) * (py - d.y)) / det
                l3 = 1.0 - l1 - l2
                if min(l1, l2, l3) < -1e-9 or ground[r][k] != NODATA:
                    continue
                ground[r][k] = round(l1 * a.z + l2 * b.z + l3 * d.z, 3)
                cls[r][k] = c
    # carry the ground a few cells past the outline, so that the mesh's edge
    # samples whole cells
    for _ in range(MARGIN):
        add = []
        for r in range(ny):
            for k in range(nx):
                if ground[r][k] != NODATA:
                    continue
                near = [(ground[i][j], cls[i][j]) for i, j in
                        ((r - 1, k), (r + 1, k), (r, k - 1), (r, k + 1))
                        if 0 <= i < ny and 0 <= j < nx and ground[i][j] != NODATA]
                if near:
                    add.append((r, k, round(sum(g for g, _ in near) / len(near), 3),
                                min(c for _, c in near)))
        for r, k, g, c in add:
            ground[r][k] = g
            cls[r][k] = c
    return (x0, y1, nx, ny), ground, cls


def write_tif(path, grid, rows, dtype, nodata):
    x0, y1, nx, ny = grid
    drv = gdal.GetDriverByName('GTiff')
    ds = drv.Create(path, nx, ny, 1, dtype, options=['COMPRESS=DEFLATE', 'PREDICTOR=2' if dtype != gdal.GDT_Float32 else 'PREDICTOR=3'])
    ds.SetGeoTransform((x0, CELL, 0.0, y1, 0.0, -CELL))
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(nodata)
    fmt = 'f' if dtype == gdal.GDT_Float32 else 'B'
    import struct
    band.WriteRaster(0, 0, nx, ny, b''.join(struct.pack('<%d%s' % (nx, fmt), *row) for row in rows))
    ds = None


def feature(coords, kind='LineString', props=None):
    return {'type': 'Feature', 'properties': props or {},
            'geometry': {'type': kind, 'coordinates': coords}}


def write_geojson(path, features):
    with open(path, 'w') as f:
        json.dump({'type': 'FeatureCollection', 'features': features}, f, separators=(',', ':'))
        f.write('\n')


def xy(study, s, n):
    x, y = study.to_model(*study.reach.cl.point(s, n))
    return [round(x, 2), round(y, 2)]


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out', default=os.path.join(os.path.dirname(here), 'examples', 'valley', 'from-dem'))
    ap.add_argument('--terrain', default=mvs.DEFAULT_DEM)
    args = ap.parse_args(argv)
    if not os.path.exists(args.terrain):
        sys.exit('%s not found: apt-get install python-matplotlib-data' % args.terrain)
    os.makedirs(args.out, exist_ok=True)
    study = mvs.Study(mvs.Terrain(args.terrain))
    out = lambda name: os.path.join(args.out, name)  # noqa: E731

    grid, ground, cls = rasterise(study)
    write_tif(out('valley-dem.tif'), grid, ground, gdal.GDT_Float32, NODATA)
    write_tif(out('landuse.tif'), grid, cls, gdal.GDT_Byte, 0)

    outline = [[study.nodes[i].x, study.nodes[i].y] for i in study.boundary()]
    write_geojson(out('boundary.geojson'), [feature([outline + [outline[0]]], 'Polygon')])

    length = study.reach.length
    stations = [min(k * CHANNEL_STEP, length) for k in range(int(math.ceil(length / CHANNEL_STEP)) + 1)]
    write_geojson(out('channel.geojson'), [feature([xy(study, s, 0.0) for s in stations])])

    # the levee: upstream tie-back towards the river, the crest downstream,
    # the downstream tie-back away from it; the protected land lies right
    def crest_point(i):
        nd = study.nodes[i]
        return [nd.x, nd.y, nd.z2]
    def tie_back(end):
        # the raised nodes outward from the levee's end, then the point where
        # the ground rises to the crest
        ids = study.ties[end]
        raised = [i for i in ids if study.nodes[i].z2 != 0.0]
        pts = [crest_point(i) for i in raised]
        if len(raised) < len(ids):
            a, b = study.nodes[raised[-1]], study.nodes[ids[len(raised)]]
            crest = a.z2
            f = (crest - a.z) / (b.z - a.z)
            if f * math.hypot(b.x - a.x, b.y - a.y) < 5.0:
                return pts
            pts.append([round(a.x + f * (b.x - a.x), 2), round(a.y + f * (b.y - a.y), 2), crest])
        return pts
    line = tie_back(mvs.LEVEE_FROM)[::-1] + [crest_point(i) for i in study.levee_nodes] + tie_back(mvs.LEVEE_TO)
    write_geojson(out('levee.geojson'), [feature(line, props={'landward': 'right'})])

    write_geojson(out('outlet.geojson'), [feature([xy(study, length, mvs.BED_HALF), xy(study, length, -mvs.BED_HALF)])])
    write_geojson(out('section.geojson'), [feature([xy(study, mvs.SECTION_AT, mvs.SECTION_HALF - 7.0),
                                                    xy(study, mvs.SECTION_AT, -(mvs.SECTION_HALF - 7.0))])])

    with open(out('inflow.csv'), 'w') as f:
        f.write('time,discharge\n')
        for t, q in zip(study.hyd_t, study.hyd_q):
            f.write('%.0f,%.3f\n' % (t, q))
    with open(out('stage.csv'), 'w') as f:
        f.write('time,depth\n')
        for t, d in zip(study.hyd_t, study.stage_d):
            f.write('%.0f,%.3f\n' % (t, d))

    inlet = xy(study, 0.0, 0.0)
    manning = ','.join('%d=%.3f' % (k + 1, n) for k, n in enumerate(mvs.MANNING))
    with open(out('build.sh'), 'w') as f:
        f.write('''#!/bin/sh
# Builds the valley study from its DEM: tarn import dem, tarn new, tarn check.
# Usage: build.sh [TARN] [STUDY_DIR]  (defaults: tarn on the PATH, ./study)
set -eu
tarn=${1:-tarn}
out=${2:-study}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
"$tarn" import dem "$here/valley-dem.tif" "$out/valley.msh" --boundary "$here/boundary.geojson" \\
  --size 45 --refine "$here/channel.geojson:12" \\
  --embankment "$here/levee.geojson" \\
  --roughness "$here/landuse.tif" --manning %s
"$tarn" new "$out" --mesh "$out/valley.msh" \\
  --inflow %.2f,%.2f,4:"$here/inflow.csv" --stage "$here/outlet.geojson:$here/stage.csv" \\
  --section "$here/section.geojson" --duration 86400 --step 10
"$tarn" check "$out"
''' % (manning, inlet[0], inlet[1]))
    os.chmod(out('build.sh'), 0o755)
    print('DEM %d x %d cells of %.0f m; levee line of %d vertices; written to %s'
          % (grid[2], grid[3], CELL, len(line), args.out))


if __name__ == '__main__':
    main()
