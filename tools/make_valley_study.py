#!/usr/bin/env python3
"""Build the bundled valley flood study (examples/valley/) from a real DEM.

The terrain is the 3 arc-second elevation grid jacksboro_fault_dem.npz that
Debian ships in the package python-matplotlib-data:

    apt-get install -y --no-install-recommends python-matplotlib-data
    dpkg -L python-matplotlib-data | grep jacksboro

The grid holds int16 elevations in metres (236..1076 m; the reservoir that
fills the lower valleys is flat at 305 m) on a lon/lat lattice whose cell
size dx = dy = 1/1200 degree is about 74 m east-west and 92 m north-south.

The study reach is 4.85 km of the river that leaves the grid's west edge:
from row 166, column 36 north through a narrow valley, past the confluence
with its eastern tributary (row 139, column 42) and on north-west.  The tool
traces the thalweg, carves a prismatic channel with a monotone bed into the
smoothed valley floor, meshes the valley with a Delaunay triangulation of
offset rows that follow the channel, adds a levee with second-level nodes
and writes the mesh, event, stage, settings and run files.

Standard library only; deterministic (fixed seed): rerunning it reproduces
the files byte for byte.
"""

import argparse
import ast
import heapq
import math
import os
import random
import struct
import sys
import zipfile
import zlib

DEFAULT_DEM = '/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz'
SEED = 20240611

# Reach: first thalweg cell (row, col); the trace stops at column END_COL
# and the study keeps REACH_LENGTH metres of it.
START_CELL = (166, 36)
END_COL = 4
REACH_LENGTH = 4850.0

# Channel cross-section (distance from the centreline, m).
# The node spacing along the rows is short enough against the row gaps that
# every channel row is a chain of Delaunay edges, also around the bends:
# no triangle joins the wet bed rows to the dry bank rows.
BED_HALF = 8.0        # flat bed between the two bed rows
WATERLINE = 18.0      # base-flow waterline rows
BANK = 30.0           # bank-top rows; the levee stands on one of them
BANK_DEPTH = 2.0      # bank top above the bed
MIN_BED_SLOPE = 0.0004
ROW_STEP = 18.0       # node spacing along the channel rows
# The grid cannot resolve the narrow valley floors: where the smoothed
# ground stands above the bank, it is ramped down to the bank level over
# this distance from the bank top, so the channel lies in a sloping trough
# instead of a trench.
CARVE_WIDTH = 50.0

# Floodplain rows: the outer edge follows the valley side up to EDGE_RISE
# above the bank level, within [W_MIN, W_MAX] from the centreline.  Row
# gaps grow outward from FIRST_GAP by GAP_GROWTH.
EDGE_RISE = 9.0
W_MIN, W_MAX = 110.0, 420.0
FIRST_GAP = 14.0
GAP_GROWTH = 1.3
MAX_STEP = 64.0

# Roughness classes (Manning n).
MANNING = [0.035, 0.05, 0.08, 0.04]
CH, GRASS, WOOD, EMBANK = 1, 2, 3, 4
WOOD_RISE = 4.0       # ground this far above the bank level is woodland

# Flood event: discharge (m3/s) at the inlet; points at HYDRO_HOURS.
Q_BASE = 5.0
Q_PEAK = 400.0
T_PEAK_H = 7.0
HYDRO_HOURS = [0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 25]

# Levee on the right bank (looking downstream), stations in m from the top;
# crest FREEBOARD above the expected peak level.
LEVEE_SIDE = -1
LEVEE_FROM, LEVEE_TO = 3900.0, 4650.0
FREEBOARD = 1.0

# Control section station (m from the top of the reach).  Around it the
# mesh runs in lines across the valley, SECTION_STEP apart, so that the
# section's median-dual cells do not zigzag.
SECTION_AT = 3300.0
SECTION_STEP = 12.0
SECTION_HALF = 50.0   # the section spans the channel and this far out
SECTION_MAX_NODES = 12
SECTION_MAX_TRIANGLES = 50

N1_MAX = 33           # higher-numbered neighbours a matrix row can hold
STAGE_LAG_H = 0.75    # flood travel time from the inlet to the outlet


# ---------------------------------------------------------------- DEM input

def read_npy(data):
    """Decode one .npy member: returns (shape, flat list of values)."""
    if data[:6] != b'\x93NUMPY':
        raise ValueError('not an .npy array')
    major = data[6]
    if major == 1:
        hlen = struct.unpack('<H', data[8:10])[0]
        start = 10
    else:
        hlen = struct.unpack('<I', data[8:12])[0]
        start = 12
    header = ast.literal_eval(data[start:start + hlen].decode('latin1'))
    if header.get('fortran_order'):
        raise ValueError('Fortran-ordered arrays are not supported')
    descr = header['descr']
    codes = {'<i2': 'h', '<i4': 'i', '<i8': 'q', '<f4': 'f', '<f8': 'd',
             '|u1': 'B', '|i1': 'b', '<u2': 'H'}
    if descr not in codes:
        raise ValueError('unsupported dtype %s' % descr)
    shape = tuple(header['shape'])
    count = 1
    for k in shape:
        count *= k
    body = data[start + hlen:]
    values = struct.unpack('<%d%s' % (count, codes[descr]),
                           body[:count * struct.calcsize(codes[descr])])
    return shape, list(values)


def read_dem(path):
    arrays = {}
    with zipfile.ZipFile(path) as zf:
        for name in zf.namelist():
            arrays[name[:-4] if name.endswith('.npy') else name] = read_npy(zf.read(name))
    shape, elev = arrays['elevation']
    scal = {k: arrays[k][1][0] for k in ('dx', 'dy', 'xmin', 'xmax', 'ymin', 'ymax')}
    return shape, elev, scal


class Terrain:
    """The DEM on a local metric plane (x east, y north), bilinear lookups."""

    def __init__(self, path):
        (self.nr, self.nc), elev, s = read_dem(path)
        nr, nc = self.nr, self.nc
        self.raw = [elev[r * nc:(r + 1) * nc] for r in range(nr)]
        # Row 0 is the northern edge: the file's "ymin" holds the larger
        # latitude.  Cell centres lie half a cell inside the extent.
        self.lon0, self.lat0 = s['xmin'], s['ymin']
        self.dlon = (s['xmax'] - s['xmin']) / nc
        self.dlat = (s['ymax'] - s['ymin']) / nr
        lat = math.radians(0.5 * (s['ymin'] + s['ymax']))
        self.m_lon = 111412.84 * math.cos(lat) - 93.5 * math.cos(3 * lat)
        self.m_lat = 111132.92 - 559.82 * math.cos(2 * lat) + 1.175 * math.cos(4 * lat)
        self.cx = abs(self.dlon) * self.m_lon
        self.cy = abs(self.dlat) * self.m_lat
        self.zmin = min(elev)
        self.zmax = max(elev)
        # One pass of a 3x3 binomial filter removes single-cell spikes.
        sm = [[0.0] * nc for _ in range(nr)]
        w = (1.0, 2.0, 1.0)
        for r in range(nr):
            for c in range(nc):
                acc = 0.0
                tot = 0.0
                for i in (-1, 0, 1):
                    rr = r + i
                    if not 0 <= rr < nr:
                        continue
                    row = self.raw[rr]
                    for j in (-1, 0, 1):
                        cc = c + j
                        if 0 <= cc < nc:
                            k = w[i + 1] * w[j + 1]
                            acc += k * row[cc]
                            tot += k
                sm[r][c] = acc / tot
        self.smooth = sm

    # Grid x/y of a cell centre: x grows with the column, y with the
    # latitude, both from the grid's south-west corner.
    def cell_xy(self, r, c):
        return (c + 0.5) * self.cx, (self.nr - r - 0.5) * self.cy

    def lonlat(self, x, y):
        return (self.lon0 + x / self.cx * self.dlon,
                self.lat0 + self.dlat * self.nr - y / self.cy * self.dlat)

    def z(self, x, y):
        c = x / self.cx - 0.5
        r = self.nr - 0.5 - y / self.cy
        c0 = min(max(int(math.floor(c)), 0), self.nc - 2)
        r0 = min(max(int(math.floor(r)), 0), self.nr - 2)
        fc = min(max(c - c0, 0.0), 1.0)
        fr = min(max(r - r0, 0.0), 1.0)
        g = self.smooth
        return ((g[r0][c0] * (1 - fc) + g[r0][c0 + 1] * fc) * (1 - fr)
                + (g[r0 + 1][c0] * (1 - fc) + g[r0 + 1][c0 + 1] * fc) * fr)

    def inside(self, x, y, margin):
        return (margin <= x <= self.nc * self.cx - margin
                and margin <= y <= self.nr * self.cy - margin)


def trace_thalweg(t):
    """Steepest-descent path over the pit-filled raw grid (priority flood)."""
    nr, nc = t.nr, t.nc
    g = t.raw
    down = [[None] * nc for _ in range(nr)]
    seen = [[False] * nc for _ in range(nr)]
    pq = []
    for r in range(nr):
        for c in range(nc):
            if r in (0, nr - 1) or c in (0, nc - 1):
                heapq.heappush(pq, (g[r][c], r, c))
                seen[r][c] = True
    while pq:
        e, r, c = heapq.heappop(pq)
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                rr, cc = r + dr, c + dc
                if (dr or dc) and 0 <= rr < nr and 0 <= cc < nc and not seen[rr][cc]:
                    seen[rr][cc] = True
                    down[rr][cc] = (r, c)
                    heapq.heappush(pq, (max(g[rr][cc], e), rr, cc))
    path = [START_CELL]
    r, c = START_CELL
    while c > END_COL and down[r][c] is not None:
        r, c = down[r][c]
        path.append((r, c))
    return path


# ------------------------------------------------------------- centreline

def resample(pts, step):
    out = [pts[0]]
    carry = 0.0
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        seg = math.hypot(x1 - x0, y1 - y0)
        d = step - carry
        while d <= seg:
            f = d / seg
            out.append((x0 + f * (x1 - x0), y0 + f * (y1 - y0)))
            d += step
        carry = seg - (d - step)
    return out


def gauss_smooth(pts, sigma_pts):
    """Gaussian smoothing with point reflection at both ends."""
    n = len(pts)
    half = int(3 * sigma_pts)
    w = [math.exp(-0.5 * (k / sigma_pts) ** 2) for k in range(-half, half + 1)]
    tot = sum(w)

    def at(i):
        if i < 0:
            a, b = pts[0], pts[-i]
            return 2 * a[0] - b[0], 2 * a[1] - b[1]
        if i >= n:
            a, b = pts[-1], pts[2 * (n - 1) - i]
            return 2 * a[0] - b[0], 2 * a[1] - b[1]
        return pts[i]

    out = []
    for i in range(n):
        sx = sy = 0.0
        for k, wk in zip(range(-half, half + 1), w):
            p = at(i + k)
            sx += wk * p[0]
            sy += wk * p[1]
        out.append((sx / tot, sy / tot))
    return out


class Centreline:
    """Arc-length parametrised smooth curve with unit tangent and left normal."""

    def __init__(self, pts, step):
        self.step = step
        self.p = pts
        n = len(pts)
        self.t = []
        for i in range(n):
            a = pts[max(i - 1, 0)]
            b = pts[min(i + 1, n - 1)]
            L = math.hypot(b[0] - a[0], b[1] - a[1])
            self.t.append(((b[0] - a[0]) / L, (b[1] - a[1]) / L))
        self.length = step * (n - 1)
        self.kappa = [0.0] * n
        for i in range(1, n - 1):
            (tx0, ty0), (tx1, ty1) = self.t[i - 1], self.t[i + 1]
            self.kappa[i] = (tx0 * ty1 - ty0 * tx1) / (2 * step)

    def frame(self, s):
        f = min(max(s / self.step, 0.0), len(self.p) - 1.000001)
        i = int(f)
        u = f - i
        p0, p1 = self.p[i], self.p[i + 1]
        t0, t1 = self.t[i], self.t[i + 1]
        tx, ty = t0[0] * (1 - u) + t1[0] * u, t0[1] * (1 - u) + t1[1] * u
        L = math.hypot(tx, ty)
        tx, ty = tx / L, ty / L
        return (p0[0] * (1 - u) + p1[0] * u, p0[1] * (1 - u) + p1[1] * u), (tx, ty), (-ty, tx)

    def point(self, s, n):
        (px, py), _, (nx, ny) = self.frame(s)
        return px + n * nx, py + n * ny

    def curvature(self, s):
        i = int(round(min(max(s / self.step, 0), len(self.p) - 1)))
        return self.kappa[i]


def moving_average(v, half):
    n = len(v)
    out = []
    for i in range(n):
        a, b = max(0, i - half), min(n, i + half + 1)
        out.append(sum(v[a:b]) / (b - a))
    return out


class Profile:
    """A function of the station s sampled every `step` metres."""

    def __init__(self, step, values):
        self.step = step
        self.v = values

    def __call__(self, s):
        f = min(max(s / self.step, 0.0), len(self.v) - 1.000001)
        i = int(f)
        u = f - i
        return self.v[i] * (1 - u) + self.v[i + 1] * u


# ------------------------------------------------------------------ reach

class Reach:
    """Centreline, bank-level profile and valley half-widths of the study."""

    def __init__(self, terrain):
        t = terrain
        self.terrain = t
        self.cells = trace_thalweg(t)
        pts = [t.cell_xy(r, c) for r, c in self.cells]
        fine = gauss_smooth(resample(pts, 5.0), 24.0)
        # The coarse trace cuts corners: pull the line onto the lowest
        # ground of the smoothed grid, station by station.
        for _ in range(3):
            cl = Centreline(fine, 5.0)
            shift = []
            for i in range(len(fine)):
                s = i * 5.0
                best = min((t.z(*cl.point(s, n)), abs(n), n) for n in range(-200, 201, 5))
                shift.append(best[2])
            shift = moving_average(moving_average(shift, 30), 30)
            fine = [cl.point(i * 5.0, shift[i]) for i in range(len(fine))]
            fine = gauss_smooth(resample(fine, 5.0), 16.0)
        fine = fine[:int(REACH_LENGTH / 5.0) + 1]
        self.cl = Centreline(fine, 5.0)
        self.length = self.cl.length
        st = 10.0
        ns = int(self.length // st) + 1
        stations = [i * st for i in range(ns)]
        # Valley-floor level next to the river, made non-increasing.
        floor = []
        for s in stations:
            vals = sorted(t.z(*self.cl.point(s, d)) for d in (-45, -30, -15, 0, 15, 30, 45))
            floor.append(vals[len(vals) // 2])
        # Running minimum of the (smoothed) floor: the bank never stands
        # above the valley floor upstream of it, so narrow reaches end up
        # incised rather than filled.
        bank = moving_average(floor, 10)
        for i in range(1, ns):
            bank[i] = min(bank[i], bank[i - 1])
        bank = moving_average(moving_average(bank, 15), 15)
        for i in range(1, ns):
            bank[i] = min(bank[i], bank[i - 1] - MIN_BED_SLOPE * st)
        self.bank = Profile(st, bank)
        # Half-widths: out to where the valley side rises EDGE_RISE above
        # the bank level, smoothed, and kept inside the bend radius.
        widths = {}
        for side in (1, -1):
            w = []
            for s in stations:
                top = bank[int(round(s / st))] + EDGE_RISE
                d = W_MIN
                while d < W_MAX:
                    x, y = self.cl.point(s, side * d)
                    if not t.inside(x, y, 2 * t.cy) or t.z(x, y) > top:
                        break
                    d += 5.0
                w.append(d)
            w = moving_average(moving_average(w, 15), 15)
            for i, s in enumerate(stations):
                k = self.cl.curvature(s) * side
                if k > 0:
                    w[i] = min(w[i], 0.55 / k)
                x, y = self.cl.point(s, side * w[i])
                while not t.inside(x, y, 2 * t.cy):
                    w[i] -= 5.0
                    x, y = self.cl.point(s, side * w[i])
            widths[side] = Profile(st, moving_average(w, 5))
        self.width = widths
        self.stations = stations


# --------------------------------------------------------------- Delaunay

def orient(ax, ay, bx, by, cx, cy):
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)


def delaunay(xy):
    """Bowyer-Watson with neighbour walking; returns CCW triangles."""
    n = len(xy)
    xs = [p[0] for p in xy]
    ys = [p[1] for p in xy]
    cx0, cy0 = 0.5 * (min(xs) + max(xs)), 0.5 * (min(ys) + max(ys))
    big = 20.0 * max(max(xs) - min(xs), max(ys) - min(ys))
    pts = list(xy) + [(cx0 - big, cy0 - big), (cx0 + big, cy0 - big), (cx0, cy0 + big)]
    tri = [[n, n + 1, n + 2]]
    nbr = [[-1, -1, -1]]
    alive = [True]

    def circ(t):
        a, b, c = (pts[i] for i in tri[t])
        bx, by = b[0] - a[0], b[1] - a[1]
        cx, cy = c[0] - a[0], c[1] - a[1]
        d = 2.0 * (bx * cy - by * cx)
        ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d
        uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d
        return a[0] + ux, a[1] + uy, ux * ux + uy * uy

    cc = [circ(0)]
    last = 0
    for p in range(n):
        px, py = pts[p]
        # walk to the triangle that holds p
        t = last
        while not alive[t]:
            t -= 1
        steps = 0
        while True:
            steps += 1
            v = tri[t]
            moved = False
            for i in range(3):
                a, b = pts[v[(i + 1) % 3]], pts[v[(i + 2) % 3]]
                if orient(a[0], a[1], b[0], b[1], px, py) < 0 and nbr[t][i] >= 0:
                    t = nbr[t][i]
                    moved = True
                    break
            if not moved or steps > 4 * n + 10:
                break
        if moved:
            # the walk went round in circles: search every triangle
            t = next(k for k, v in enumerate(tri) if alive[k] and all(
                orient(*pts[v[i]], *pts[v[(i + 1) % 3]], px, py) >= 0 for i in range(3)))
        # cavity: triangles whose circumcircle holds p
        bad = {t}
        stack = [t]
        while stack:
            u = stack.pop()
            for w in nbr[u]:
                if w >= 0 and w not in bad:
                    x0, y0, r2 = cc[w]
                    if (px - x0) ** 2 + (py - y0) ** 2 < r2 * (1 - 1e-12):
                        bad.add(w)
                        stack.append(w)
        edges = []
        for u in bad:
            for i in range(3):
                w = nbr[u][i]
                if w < 0 or w not in bad:
                    edges.append((tri[u][(i + 1) % 3], tri[u][(i + 2) % 3], w, u))
        for u in bad:
            alive[u] = False
        link = {}
        for a, b, w, u in edges:
            k = len(tri)
            tri.append([a, b, p])
            nbr.append([-1, -1, w])
            alive.append(True)
            cc.append(circ(k))
            if w >= 0:
                j = nbr[w].index(u)
                nbr[w][j] = k
            link[(a, 'from')] = k
            link[(b, 'to')] = k
        for a, b, w, u in edges:
            k = link[(a, 'from')]
            # edge (b, p) is opposite a: shared with the triangle that starts at b
            nbr[k][0] = link[(b, 'from')]
            # edge (p, a) is opposite b: shared with the triangle that ends at a
            nbr[k][1] = link[(a, 'to')]
        last = len(tri) - 1
    out = []
    for k, v in enumerate(tri):
        if alive[k] and max(v) < n:
            out.append(tuple(v))
    return out


def point_in_polygon(x, y, poly):
    inside = False
    m = len(poly)
    j = m - 1
    for i in range(m):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def triangle_angles(a, b, c):
    def ang(p, q, r):
        ux, uy = q[0] - p[0], q[1] - p[1]
        vx, vy = r[0] - p[0], r[1] - p[1]
        d = math.hypot(ux, uy) * math.hypot(vx, vy)
        return math.degrees(math.acos(max(-1.0, min(1.0, (ux * vx + uy * vy) / d))))
    return ang(a, b, c), ang(b, c, a), ang(c, a, b)


def area2(a, b, c):
    """Twice the signed area, grouped as the simulator evaluates it."""
    (x1, y1), (x2, y2), (x3, y3) = a, b, c
    return (x2 * y3 - y2 * x3) - (x1 * y3 - y1 * x3) + x1 * y2 - y1 * x2


# ------------------------------------------------------------------- mesh

class Row:
    """A line of nodes at offset n(s) from the centreline."""

    def __init__(self, side, kind, offset, eta=None):
        self.side = side      # +1 left of the channel (looking downstream), -1 right
        self.kind = kind      # 'bed', 'water', 'bank', 'plain', 'edge'
        self.offset = offset  # fixed |n| for channel rows
        self.eta = eta        # fraction of the bank-to-edge span otherwise
        self.first = False    # first floodplain row: keeps the channel's step

    def n(self, reach, s):
        if self.eta is None:
            return self.side * self.offset
        w = reach.width[self.side](s)
        return self.side * (BANK + (w - BANK) * self.eta)


def floodplain_etas(reach, side):
    ws = sorted(reach.width[side](s) for s in reach.stations)
    span = ws[len(ws) // 2] - BANK
    k = max(2, int(round(math.log(1 + span * (GAP_GROWTH - 1) / FIRST_GAP)
                         / math.log(GAP_GROWTH))))
    tot = (GAP_GROWTH ** k - 1) / (GAP_GROWTH - 1)
    return [(GAP_GROWTH ** i - 1) / (GAP_GROWTH - 1) / tot for i in range(1, k + 1)]


def make_rows(reach):
    rows = []
    for side in (-1, 1):
        half = [Row(side, 'bed', BED_HALF), Row(side, 'water', WATERLINE),
                Row(side, 'bank', BANK)]
        etas = floodplain_etas(reach, side)
        for i, e in enumerate(etas):
            half.append(Row(side, 'edge' if i == len(etas) - 1 else 'plain', None, e))
        half[3].first = True
        rows.extend(reversed(half) if side < 0 else half)
    return rows      # ordered from the right edge to the left edge


def row_points(reach, rows, forced, bare):
    """Node stations along every row; alternate rows are offset by half a
    step.  Segments inside the interval `bare` get no interior stations."""
    L = reach.length
    out = []
    for ri, row in enumerate(rows):
        nb = [rows[j] for j in (ri - 1, ri + 1) if 0 <= j < len(rows)]

        def step(s, row=row, nb=nb):
            if row.eta is None or row.first:
                return ROW_STEP
            n0 = abs(row.n(reach, s))
            gaps = [abs(abs(r.n(reach, s)) - n0) for r in nb if r.side == row.side]
            g = sum(gaps) / len(gaps)
            return min(max(1.15 * g, ROW_STEP), MAX_STEP)

        stops = sorted(set([0.0, L] + [f for f in forced.get(ri, ())]))
        stations = []
        for a, b in zip(stops, stops[1:]):
            # cumulative count of steps over the segment
            k = max(int((b - a) / 4.0), 1)
            cum = [0.0]
            for j in range(k):
                s0 = a + (b - a) * j / k
                s1 = a + (b - a) * (j + 1) / k
                cum.append(cum[-1] + (s1 - s0) / step(0.5 * (s0 + s1)))
            m = max(1, int(round(cum[-1])))
            targets = [(j + 0.5 * (ri % 2)) * cum[-1] / m for j in range(m)]
            if ri % 2 and row.eta is not None and m >= 3:
                # no half steps beside the fixed stations out on the
                # floodplain, where the rows are far apart
                targets = targets[1:-1]
            if bare[0] <= a and b <= bare[1]:
                targets = []
            stations.append((a, True))
            for tgt in targets:
                if tgt <= 0.0:
                    continue
                j = 0
                while cum[j + 1] < tgt:
                    j += 1
                f = (tgt - cum[j]) / (cum[j + 1] - cum[j])
                stations.append((a + (b - a) * (j + f) / k, False))
        stations.append((L, True))
        out.append(stations)
    return out


def polygon_area(poly):
    a = 0.0
    for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
        a += x0 * y1 - x1 * y0
    return 0.5 * a


def edge_count(tris):
    e = {}
    for t in tris:
        for i in range(3):
            a, b = t[i], t[(i + 1) % 3]
            k = (min(a, b), max(a, b))
            e[k] = e.get(k, 0) + 1
    return e


def bed_level(reach, s):
    return reach.bank(s) - BANK_DEPTH


def slope_at(reach, s):
    a, b = max(s - 300.0, 0.0), min(s + 300.0, reach.length)
    return max((reach.bank(a) - reach.bank(b)) / (b - a), MIN_BED_SLOPE)


def base_depth(slope):
    """Normal depth of the base flow in the low-flow section (16 m bed,
    waterline rows 8 m further out)."""
    lo, hi = 0.01, 5.0
    for _ in range(60):
        h = 0.5 * (lo + hi)
        a = 2 * BED_HALF * h + (WATERLINE - BED_HALF) * h
        p = 2 * BED_HALF + 2 * math.hypot(WATERLINE - BED_HALF, h)
        q = a * (a / p) ** (2.0 / 3.0) * math.sqrt(slope) / MANNING[CH - 1]
        lo, hi = (h, hi) if q < Q_BASE else (lo, h)
    return 0.5 * (lo + hi)


def hydrograph(t_h):
    x = t_h / T_PEAK_H
    return Q_BASE + (Q_PEAK - Q_BASE) * (x * math.exp(1.0 - x)) ** 5


class Node:
    __slots__ = ('x', 'y', 's', 'n', 'row', 'kind', 'z', 'z2', 'h0', 'num')

    def __init__(self, x, y, s, n, row, kind):
        self.x, self.y, self.s, self.n, self.row, self.kind = x, y, s, n, row, kind
        self.z = self.z2 = self.h0 = 0.0
        self.num = 0


class Study:
    """The mesh with its levels, roughness, levee and boundary conditions."""

    def __init__(self, terrain):
        self.terrain = terrain
        self.reach = reach = Reach(terrain)
        self.rng = random.Random(SEED)
        self.rows = make_rows(reach)
        self.levee_row = next(i for i, r in enumerate(self.rows)
                              if r.kind == 'bank' and r.side == LEVEE_SIDE)
        # Every row gets a node at both levee ends (so the tie-backs are
        # lines of mesh edges) and at both ends of the section patch; the
        # two outline rows also on the patch's inner lines.
        d = SECTION_STEP
        forced = {i: [LEVEE_FROM, LEVEE_TO, SECTION_AT - 2 * d, SECTION_AT + 2 * d]
                  for i in range(len(self.rows))}
        for i in (0, len(self.rows) - 1):
            forced[i] += [SECTION_AT - d, SECTION_AT, SECTION_AT + d]
        self.stations = row_points(reach, self.rows, forced,
                                   (SECTION_AT - 2 * d, SECTION_AT + 2 * d))
        self._frame()
        self._nodes()
        self._triangulate()
        self._number()
        self._levels()
        self._boundaries()
        self._levee()
        self._classes()

    def _frame(self):
        """Local model axes: rotated so the reach at the control section
        runs along +y, origin near the south-west corner of the area."""
        _, (tx, ty), _ = self.reach.cl.frame(SECTION_AT)
        self.rot_deg = round(90.0 - math.degrees(math.atan2(ty, tx)))
        a = math.radians(self.rot_deg)
        self.ca, self.sa = math.cos(a), math.sin(a)
        xs, ys = [], []
        for ri, sts in enumerate(self.stations):
            for s, _ in sts:
                x, y = self._rot(*self.reach.cl.point(s, self.rows[ri].n(self.reach, s)))
                xs.append(x)
                ys.append(y)
        self.ox = 100.0 * math.floor(min(xs) / 100.0) - 100.0
        self.oy = 100.0 * math.floor(min(ys) / 100.0) - 100.0

    def _rot(self, x, y):
        return self.ca * x - self.sa * y, self.sa * x + self.ca * y

    def to_model(self, x, y):
        u, v = self._rot(x, y)
        return u - self.ox, v - self.oy

    def to_grid(self, u, v):
        u, v = u + self.ox, v + self.oy
        return self.ca * u + self.sa * v, -self.sa * u + self.ca * v

    def _nodes(self):
        reach = self.reach
        self.nodes = []
        self.row_nodes = []
        for ri, sts in enumerate(self.stations):
            row = self.rows[ri]
            ids = []
            for k, (s, fixed) in enumerate(sts):
                n = row.n(reach, s)
                if row.kind == 'plain' and not fixed:
                    # jitter interior floodplain nodes a little
                    ds = sts[min(k + 1, len(sts) - 1)][0] - sts[max(k - 1, 0)][0]
                    s += 0.08 * ds * (self.rng.random() - 0.5)
                    gap = abs(self.rows[ri + 1].n(reach, s) - self.rows[ri - 1].n(reach, s))
                    n += 0.06 * gap * (self.rng.random() - 0.5)
                x, y = self.to_model(*reach.cl.point(s, n))
                ids.append(len(self.nodes))
                self.nodes.append(Node(round(x, 2), round(y, 2), s, n, ri, row.kind))
            self.row_nodes.append(ids)
        # Section patch: the section line itself carries a node at every
        # row's offset; the lines either side carry the midpoints.
        self.section = []
        for k in (-1, 0, 1):
            s = SECTION_AT + k * SECTION_STEP
            ns = [r.n(reach, s) for r in self.rows]
            if k:
                # midpoints, plus the waterline and the bank tops so that
                # the wet channel and the banks stay closed lines
                ns = sorted([0.5 * (a + b) for a, b in zip(ns, ns[1:])]
                            + [-BANK, -WATERLINE, WATERLINE, BANK])
            else:
                ns = ns[1:-1]
            for n in ns:
                x, y = self.to_model(*reach.cl.point(s, n))
                if k == 0:
                    self.section.append(len(self.nodes))
                kind = 'chan' if abs(n) <= BANK + 1e-6 else 'plain'
                self.nodes.append(Node(round(x, 2), round(y, 2), s, n, -1, kind))

    def boundary(self):
        """Domain outline as node ids, counter-clockwise."""
        right, left = self.row_nodes[0], self.row_nodes[-1]
        first = [r[0] for r in self.row_nodes]
        last = [r[-1] for r in self.row_nodes]
        # right edge downstream, outlet right-to-left, left edge upstream,
        # inlet left-to-right
        loop = right[:-1] + last[:-1] + left[::-1][:-1] + first[::-1][:-1]
        return loop

    def _triangulate(self):
        pts = [(nd.x, nd.y) for nd in self.nodes]
        order = sorted(range(len(pts)), key=lambda i: (self.nodes[i].s, self.nodes[i].n))
        tris = delaunay([pts[i] for i in order])
        tris = [tuple(order[i] for i in t) for t in tris]
        loop = self.boundary()
        poly = [pts[i] for i in loop]
        if orient(*poly[0], *poly[1], *poly[2]) == 0 or polygon_area(poly) <= 0:
            raise SystemExit('domain outline is not counter-clockwise')
        keep = []
        for t in tris:
            cx = sum(pts[i][0] for i in t) / 3.0
            cy = sum(pts[i][1] for i in t) / 3.0
            if point_in_polygon(cx, cy, poly):
                keep.append(t)
        self.tris = keep
        edges = edge_count(keep)
        for a, b in zip(loop, loop[1:] + loop[:1]):
            if edges.get((min(a, b), max(a, b))) != 1:
                raise SystemExit('outline edge %d-%d missing from the mesh' % (a, b))
        for e, k in edges.items():
            if k > 2:
                raise SystemExit('edge shared by %d triangles' % k)
        used = set(i for t in keep for i in t)
        if len(used) != len(self.nodes):
            raise SystemExit('%d nodes outside the mesh' % (len(self.nodes) - len(used)))
        total = sum(area2(pts[a], pts[b], pts[c]) for a, b, c in keep) / 2.0
        if abs(total - polygon_area(poly)) > 1e-6 * total:
            raise SystemExit('triangles do not tile the domain')
        self.edges = edges

    def _number(self):
        order = sorted(range(len(self.nodes)), key=lambda i: (self.nodes[i].s, self.nodes[i].n))
        for k, i in enumerate(order):
            self.nodes[i].num = k + 1
        self.order = order

    def ground(self, s, n, kind):
        """Channel cross-section inside the banks, smoothed DEM outside."""
        r = self.reach
        if kind in ('bed', 'water', 'bank', 'chan'):
            d = abs(n)
            bed = bed_level(r, s)
            if d <= BED_HALF:
                return bed
            if d <= WATERLINE:
                return bed + self.h0 * (d - BED_HALF) / (WATERLINE - BED_HALF)
            f = min((d - WATERLINE) / (BANK - WATERLINE), 1.0)
            return bed + self.h0 + (BANK_DEPTH - self.h0) * f
        g = self.terrain.z(*r.cl.point(s, n))
        bank = r.bank(s)
        if g > bank:
            g = bank + (g - bank) * min((abs(n) - BANK) / CARVE_WIDTH, 1.0)
        return max(g, bank - 1.0)

    def _levels(self):
        r = self.reach
        self.h0 = round(base_depth((r.bank(0) - r.bank(r.length)) / r.length), 3)
        # Levels are written above a local datum some metres under the
        # outlet bed: small level values keep round-off in the solver low.
        self.datum = 10.0 * math.floor((bed_level(r, r.length) - 5.0) / 10.0)
        for nd in self.nodes:
            bed = round(bed_level(r, nd.s) - self.datum, 3)
            if nd.kind == 'water':
                nd.z = round(bed + self.h0, 3)   # the initial water level
            else:
                nd.z = round(self.ground(nd.s, nd.n, nd.kind) - self.datum, 3)
            # initial water: level bed + h0 across the low-flow channel
            if nd.kind in ('bed', 'chan') and abs(nd.n) < WATERLINE:
                nd.h0 = round(max(bed + self.h0 - nd.z, 0.0), 3)

    def section_profile(self, s, cut_side=0):
        """(n, ground, in-channel) across the valley at station s; with
        cut_side the floodplain beyond that bank's levee row is left out."""
        pts = []
        for row in self.rows:
            if cut_side and row.side == cut_side and row.eta is not None:
                continue
            n = row.n(self.reach, s)
            pts.append((n, self.ground(s, n, row.kind) - self.datum, row.eta is None))
        pts.sort()
        return pts

    def conveyance(self, prof, wse):
        k = 0.0
        for (n1, z1, c1), (n2, z2, c2) in zip(prof, prof[1:]):
            d1, d2 = wse - z1, wse - z2
            if d1 <= 0 and d2 <= 0:
                continue
            w = n2 - n1
            if d1 < 0 or d2 < 0:
                f = max(d1, d2) / (abs(d1) + abs(d2))
                w *= f
                d1, d2 = max(d1, 0.0), max(d2, 0.0)
            a = 0.5 * (d1 + d2) * w
            p = math.hypot(w, d1 - d2) if min(d1, d2) > 0 else math.hypot(w, max(d1, d2))
            man = MANNING[CH - 1] if (c1 and c2) else MANNING[GRASS - 1]
            k += a * (a / p) ** (2.0 / 3.0) / man
        return k

    def normal_level(self, s, q, cut_side=0):
        prof = self.section_profile(s, cut_side)
        lo = min(z for _, z, _ in prof)
        hi = lo + 30.0
        root = math.sqrt(slope_at(self.reach, s))
        for _ in range(60):
            m = 0.5 * (lo + hi)
            lo, hi = (m, hi) if self.conveyance(prof, m) * root < q else (lo, m)
        return 0.5 * (lo + hi)

    def _levee(self):
        r = self.reach
        side = LEVEE_SIDE
        lv = [i for i in self.row_nodes[self.levee_row]
              if LEVEE_FROM <= self.nodes[i].s <= LEVEE_TO]
        # Crest: the peak level expected along the levee plus freeboard.  The
        # expected level is the larger of the highest normal-depth rise above
        # the bank (floodplain behind the levee shut off) and the outlet's
        # peak stage carried upstream at the least bed slope.
        rise = max(self.normal_level(s, Q_PEAK, side) - (r.bank(s) - self.datum)
                   for s in range(int(LEVEE_FROM), int(LEVEE_TO) + 1, 50))
        out_peak = bed_level(r, r.length) - self.datum + max(self.stage_d)

        def design(s):
            return max(r.bank(s) - self.datum + rise,
                       out_peak + MIN_BED_SLOPE * (r.length - s))

        self.design_level = design
        self.crest = lambda s: design(s) + FREEBOARD
        for i in lv:
            nd = self.nodes[i]
            nd.z2 = round(max(self.crest(nd.s), nd.z + 0.3), 3)
        self.levee_nodes = lv
        # Tie-backs across the floodplain to ground above the crest.
        outward = [k for k in range(len(self.rows)) if self.rows[k].side == side
                   and self.rows[k].eta is not None]
        outward.sort(key=lambda k: abs(self.rows[k].n(r, 0.0)))
        ties = {}
        for end in (LEVEE_FROM, LEVEE_TO):
            crest = round(self.crest(end), 3)
            line = []
            for k in outward:
                i = next(j for j in self.row_nodes[k] if self.nodes[j].s == end)
                line.append(i)
            ties[end] = line
            for i in line:
                nd = self.nodes[i]
                if nd.z >= crest:
                    break
                nd.z2 = round(crest, 3)
        self.ties = ties
        # Protected area: levee, downstream tie-back, outer edge, upstream
        # tie-back.  Its triangles that touch a raised node are second-level.
        edge = [i for i in self.row_nodes[outward[-1]]
                if LEVEE_FROM <= self.nodes[i].s <= LEVEE_TO]
        ring = lv + ties[LEVEE_TO] + edge[::-1][1:-1] + ties[LEVEE_FROM][::-1]
        poly = [(self.nodes[i].x, self.nodes[i].y) for i in ring]
        for a, b in zip(ring, ring[1:] + ring[:1]):
            if (min(a, b), max(a, b)) not in self.edges:
                raise SystemExit('levee line %d-%d is not a mesh edge' % (a, b))
        self.flag = []
        for t in self.tris:
            f = 0
            if any(self.nodes[i].z2 != 0.0 for i in t):
                cx = sum(self.nodes[i].x for i in t) / 3.0
                cy = sum(self.nodes[i].y for i in t) / 3.0
                if point_in_polygon(cx, cy, poly):
                    f = 2
            self.flag.append(f)

    def _classes(self):
        r = self.reach
        self.cls = []
        for t, f in zip(self.tris, self.flag):
            if f == 2:
                c = EMBANK
            elif all(abs(self.nodes[i].n) <= BANK + 1e-9 for i in t):
                c = CH
            else:
                s = sum(self.nodes[i].s for i in t) / 3.0
                zc = sum(self.nodes[i].z for i in t) / 3.0
                c = WOOD if zc > r.bank(s) - self.datum + WOOD_RISE else GRASS
            self.cls.append(c)

    def _boundaries(self):
        r = self.reach
        L = r.length
        firsts = [ids[0] for ids in self.row_nodes]
        lasts = [ids[-1] for ids in self.row_nodes]
        self.inflow = [i for i in firsts if self.nodes[i].kind in ('bed', 'water')]
        self.stage = [i for i in lasts if self.nodes[i].kind == 'bed']
        # The section list: the line's nodes within SECTION_HALF of the
        # centreline, which spans the flooded width at the peak there.
        # Listed from the left bank to the right bank (looking downstream), so
        # that the recorded discharge is positive downstream.
        sec = [i for i in self.section if abs(self.nodes[i].n) <= SECTION_HALF]
        sec.sort(key=lambda i: -self.nodes[i].n)
        touching = [t for t in self.tris if any(i in sec for i in t)]
        if len(sec) > SECTION_MAX_NODES or len(touching) > SECTION_MAX_TRIANGLES:
            raise SystemExit('control section: %d nodes, %d triangles'
                             % (len(sec), len(touching)))
        self.section = sec
        self.section_tris = len(touching)
        # Imposed depth at the outlet: base-flow depth plus the rise of the
        # normal level there, the flood arriving STAGE_LAG_H after the inlet.
        self.hyd_t = [h * 3600.0 for h in HYDRO_HOURS]
        self.hyd_q = [hydrograph(h) for h in HYDRO_HOURS]
        self.hyd_q[-1] = self.hyd_q[-2] = Q_BASE
        lag = STAGE_LAG_H
        w0 = self.normal_level(L, Q_BASE)
        self.stage_d = []
        for h in HYDRO_HOURS:
            q = hydrograph(h - lag) if h >= lag else Q_BASE
            if h >= HYDRO_HOURS[-2]:
                q = Q_BASE
            self.stage_d.append(round(self.h0 + self.normal_level(L, q) - w0, 3))


# ---------------------------------------------------------------- preview

def write_png(path, width, height, rgb):
    raw = bytearray()
    stride = 3 * width
    for y in range(height):
        raw.append(0)
        raw.extend(rgb[y * stride:(y + 1) * stride])

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def ramp(t):
    stops = [(0.0, (40, 110, 60)), (0.25, (120, 170, 80)), (0.5, (220, 210, 120)),
             (0.75, (190, 140, 80)), (1.0, (140, 100, 90))]
    t = min(max(t, 0.0), 1.0)
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if t <= b:
            f = (t - a) / (b - a)
            return tuple(int(ca[i] + (cb[i] - ca[i]) * f) for i in range(3))
    return stops[-1][1]


def render(study, path, box=None, size=1600):
    nodes = study.nodes
    if box is None:
        xs = [nd.x for nd in nodes]
        ys = [nd.y for nd in nodes]
        box = (min(xs) - 20, min(ys) - 20, max(xs) + 20, max(ys) + 20)
    x0, y0, x1, y1 = box
    sc = size / max(x1 - x0, y1 - y0)
    w, h = int((x1 - x0) * sc) + 1, int((y1 - y0) * sc) + 1
    img = bytearray([255] * (3 * w * h))
    zs = [nd.z for nd in nodes]
    zlo, zhi = min(zs), min(max(zs), min(zs) + 30.0)

    def px(x, y):
        return (x - x0) * sc, (y1 - y) * sc

    def put(ix, iy, col):
        if 0 <= ix < w and 0 <= iy < h:
            k = 3 * (iy * w + ix)
            img[k:k + 3] = bytes(col)

    for t, c, f in zip(study.tris, study.cls, study.flag):
        p = [px(nodes[i].x, nodes[i].y) for i in t]
        z = [nodes[i].z if not (f == 2 and nodes[i].z2) else nodes[i].z2 for i in t]
        xa = max(int(min(q[0] for q in p)), 0)
        xb = min(int(max(q[0] for q in p)) + 1, w - 1)
        ya = max(int(min(q[1] for q in p)), 0)
        yb = min(int(max(q[1] for q in p)) + 1, h - 1)
        (ax, ay), (bx, by), (cx, cy) = p
        det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay)
        if det == 0:
            continue
        for iy in range(ya, yb + 1):
            for ix in range(xa, xb + 1):
                qx, qy = ix + 0.5, iy + 0.5
                l1 = ((bx - qx) * (cy - qy) - (cx - qx) * (by - qy)) / det
                l2 = ((cx - qx) * (ay - qy) - (ax - qx) * (cy - qy)) / det
                l3 = 1.0 - l1 - l2
                if min(l1, l2, l3) < -1e-9:
                    continue
                zz = l1 * z[0] + l2 * z[1] + l3 * z[2]
                col = ramp((zz - zlo) / (zhi - zlo))
                if c == CH:
                    d = (zz - zlo) / (zhi - zlo)
                    col = (int(40 + 120 * d), int(90 + 120 * d), 230)
                elif c == WOOD:
                    col = (int(col[0] * 0.75), int(col[1] * 0.85), int(col[2] * 0.75))
                elif c == EMBANK:
                    col = (210, 60, 50)
                put(ix, iy, col)
    # mesh edges
    for (a, b) in study.edges:
        (ax, ay), (bx, by) = px(nodes[a].x, nodes[a].y), px(nodes[b].x, nodes[b].y)
        n = int(max(abs(bx - ax), abs(by - ay))) + 1
        for k in range(n + 1):
            f = k / n
            ix, iy = int(ax + f * (bx - ax)), int(ay + f * (by - ay))
            if 0 <= ix < w and 0 <= iy < h:
                j = 3 * (iy * w + ix)
                img[j:j + 3] = bytes(int(v * 0.6) for v in img[j:j + 3])

    def mark(ids, col, r):
        for i in ids:
            cx, cy = px(nodes[i].x, nodes[i].y)
            for dy in range(-r, r + 1):
                for dx in range(-r, r + 1):
                    put(int(cx) + dx, int(cy) + dy, col)

    mark([i for i, nd in enumerate(nodes) if nd.z2], (150, 0, 0), 2)
    mark(study.inflow, (0, 200, 0), 3)
    mark(study.stage, (200, 0, 200), 3)
    mark(study.section, (255, 230, 0), 2)
    write_png(path, w, h, img)


# ------------------------------------------------------------ checks, files

def check(study):
    """Hard checks on the mesh as written; returns summary figures."""
    nodes = study.nodes
    worst = 180.0
    for t in study.tris:
        p = [(nodes[i].x, nodes[i].y) for i in t]
        if area2(*p) <= 0.0:
            raise SystemExit('triangle %s is not counter-clockwise' % (t,))
        worst = min(worst, min(triangle_angles(*p)))
    if worst < 15.0:
        raise SystemExit('sliver: smallest angle %.1f deg' % worst)
    higher = {}
    for a, b in study.edges:
        na, nb = nodes[a].num, nodes[b].num
        lo = min(na, nb)
        higher[lo] = higher.get(lo, 0) + 1
    most = max(higher.values())
    if most > N1_MAX:
        raise SystemExit('a node has %d higher-numbered neighbours' % most)
    band = max(abs(nodes[a].num - nodes[b].num) for a, b in study.edges)
    for ri, row in enumerate(study.rows):
        if row.kind == 'bed':
            zs = [nodes[i].z for i in study.row_nodes[ri]]
            if any(b >= a for a, b in zip(zs, zs[1:])):
                raise SystemExit('channel bed does not fall monotonically')
    # A triangle with initial water has no vertex above the water surface.
    r = study.reach
    for t in study.tris:
        if any(nodes[i].h0 > 0.0 for i in t):
            for i in t:
                level = bed_level(r, nodes[i].s) - study.datum + study.h0
                if nodes[i].z > level + 0.002:
                    raise SystemExit('triangle %s joins wet and high dry nodes' % (t,))
    return worst, most, band


def fmt_list(vals, fmt, per_line=10):
    lines = []
    for k in range(0, len(vals), per_line):
        lines.append(' '.join(fmt % v for v in vals[k:k + per_line]))
    return '\n'.join(lines)


def write_files(study, out):
    os.makedirs(out, exist_ok=True)
    nodes = study.nodes
    by_num = [nodes[i] for i in study.order]
    num = lambda i: nodes[i].num

    def save(name, text):
        with open(os.path.join(out, name), 'w', newline='\n') as f:
            f.write(text)

    lines = ['%d %d' % (len(nodes), len(study.tris))]
    for nd in by_num:
        lines.append('%.2f %.2f %.3f %.3f' % (nd.x, nd.y, nd.z, nd.z2))
    for t, c, f in zip(study.tris, study.cls, study.flag):
        lines.append('%d %d %d %d %d' % (num(t[0]), num(t[1]), num(t[2]), c, f))
    save('valley.msh', '\n'.join(lines) + '\n')

    ev = ['1', '%d %d' % (len(study.inflow), len(study.hyd_t)),
          ' '.join(str(num(i)) for i in study.inflow),
          fmt_list(study.hyd_q, '%.3f'), fmt_list(study.hyd_t, '%.1f')]
    save('flood.evt', '\n'.join(ev) + '\n')

    st = ['1', '%d %d' % (len(study.stage), len(study.hyd_t)),
          ' '.join(str(num(i)) for i in study.stage),
          fmt_list(study.stage_d, '%.3f'), fmt_list(study.hyd_t, '%.1f')]
    save('stage.bc', '\n'.join(st) + '\n')

    se = ['86400. 10. 360 1',
          '%d %s' % (len(MANNING), ' '.join('%.3f' % v for v in MANNING)),
          '1',
          '%d' % len(study.section),
          ' '.join(str(num(i)) for i in study.section),
          '0.05',
          '0.0']
    se += ['%.3f' % nd.h0 for nd in by_num]
    se += ['0. 0.'] * len(study.tris)
    save('run.set', '\n'.join(se) + '\n')

    save('mymodel.run', '\n'.join([
        'valley.msh', 'flood.evt', 'run.set', 'stage.bc', 'depths.out',
        'maxdepth.out', 'discharge.out', 'velocity.out', 'hvmax.out',
        'inundation.out', 'wettimes.out', 'report.txt']) + '\n')


def summary(study, worst, most, band):
    r = study.reach
    t = study.terrain
    nodes = study.nodes
    xs = [nd.x for nd in nodes]
    ys = [nd.y for nd in nodes]
    zs = [nd.z for nd in nodes]
    area = sum(area2(*[(nodes[i].x, nodes[i].y) for i in tr]) for tr in study.tris) / 2.0
    lon, lat = t.lonlat(*study.to_grid(0.0, 0.0))
    slope = (r.bank(0) - r.bank(r.length)) / r.length
    slopes = [slope_at(r, s) for s in r.stations]
    num = lambda ids: ' '.join(str(nodes[i].num) for i in ids)
    lv = [nodes[i] for i in study.levee_nodes]
    flagged = sum(1 for f in study.flag if f == 2)
    counts = [study.cls.count(c) for c in range(1, len(MANNING) + 1)]
    out = [
        'DEM: %d x %d cells, %.1f m x %.1f m, elevations %d..%d m'
        % (t.nr, t.nc, t.cx, t.cy, t.zmin, t.zmax),
        'reach: %.0f m of thalweg from cell %s, %d grid cells traced'
        % (r.length, START_CELL, len(r.cells)),
        'model axes: +y to azimuth %d deg, +x to %d deg; origin at lon %.5f lat %.5f'
        % (study.rot_deg % 360, (90 + study.rot_deg) % 360, lon, lat),
        'nodes %d, triangles %d, area %.2f km2' % (len(nodes), len(study.tris), area / 1e6),
        'extent x %.1f..%.1f m, y %.1f..%.1f m' % (min(xs), max(xs), min(ys), max(ys)),
        'elevations %.2f..%.2f m above datum %.0f m (%.1f..%.1f m)'
        % (min(zs), max(zs), study.datum, min(zs) + study.datum, max(zs) + study.datum),
        'channel: bed %.2f -> %.2f m, mean slope %.4f (local %.4f..%.4f), '
        'bank %.1f m, base-flow depth %.3f m'
        % (bed_level(r, 0) - study.datum, bed_level(r, r.length) - study.datum,
           slope, min(slopes), max(slopes), BANK_DEPTH, study.h0),
        'smallest angle %.1f deg, most higher-numbered neighbours %d, bandwidth %d'
        % (worst, most, band),
        'roughness classes (triangles): %s' % ', '.join(
            '%d: n=%.3f (%d)' % (k + 1, MANNING[k], counts[k]) for k in range(len(MANNING))),
        'levee: %d nodes, stations %.0f..%.0f m, crest %.2f..%.2f m (design peak %.2f..%.2f m), '
        '%d second-level triangles'
        % (len(lv), LEVEE_FROM, LEVEE_TO, min(nd.z2 for nd in lv), max(nd.z2 for nd in lv),
           study.design_level(LEVEE_TO), study.design_level(LEVEE_FROM), flagged),
        'tie-back nodes raised: %s' % ' '.join(
            str(nodes[i].num) for v in study.ties.values() for i in v if nodes[i].z2),
        'inflow nodes: %s; peak %.1f m3/s at %.1f h'
        % (num(study.inflow), max(study.hyd_q), T_PEAK_H),
        'stage nodes: %s; depth %.3f..%.3f m'
        % (num(study.stage), min(study.stage_d), max(study.stage_d)),
        'control section at %.0f m: nodes %s (%d triangles)'
        % (SECTION_AT, num(study.section), study.section_tris),
    ]
    return '\n'.join(out)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('dem', nargs='?', default=DEFAULT_DEM,
                    help='path of jacksboro_fault_dem.npz (default: %(default)s)')
    ap.add_argument('--out', default=os.path.join(os.path.dirname(here), 'examples', 'valley'),
                    help='output folder (default: examples/valley of this checkout)')
    ap.add_argument('--preview', default='/tmp/valley_preview.png',
                    help='PNG preview of the mesh; empty to skip (default: %(default)s)')
    args = ap.parse_args(argv)
    if not os.path.exists(args.dem):
        sys.exit('%s not found: apt-get install python-matplotlib-data' % args.dem)
    study = Study(Terrain(args.dem))
    worst, most, band = check(study)
    write_files(study, args.out)
    if args.preview:
        render(study, args.preview)
    print(summary(study, worst, most, band))
    print('written to %s' % args.out)


if __name__ == '__main__':
    main()
