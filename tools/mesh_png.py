#!/usr/bin/env python3
"""Draw a mesh file as a PNG: triangles coloured by ground elevation, their edges in
grey, second-level triangles in red and the nodes with a second elevation in black.

    python3 tools/mesh_png.py MESH.dat OUT.png [--size 1400] [--box X0,Y0,X1,Y1]

Standard library only.
"""

import argparse
import struct
import zlib


def read_mesh(path):
    with open(path) as f:
        vals = f.read().replace(',', ' ').split()
    nn, ne = int(vals[0]), int(vals[1])
    k = 2
    nodes = []
    for _ in range(nn):
        nodes.append(tuple(float(v) for v in vals[k:k + 4]))
        k += 4
    tris = []
    for _ in range(ne):
        a, b, c, cls, lev = (int(v) for v in vals[k:k + 5])
        tris.append((a - 1, b - 1, c - 1, cls, lev))
        k += 5
    return nodes, tris


def ramp(t):
    stops = [(0.0, (40, 110, 60)), (0.25, (120, 170, 80)), (0.5, (220, 210, 120)),
             (0.75, (190, 140, 80)), (1.0, (140, 100, 90))]
    t = min(max(t, 0.0), 1.0)
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if t <= b:
            f = (t - a) / (b - a)
            return tuple(int(ca[i] + (cb[i] - ca[i]) * f) for i in range(3))
    return stops[-1][1]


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('mesh')
    ap.add_argument('png')
    ap.add_argument('--size', type=int, default=1400)
    ap.add_argument('--box', default='')
    a = ap.parse_args()
    nodes, tris = read_mesh(a.mesh)
    if a.box:
        x0, y0, x1, y1 = (float(v) for v in a.box.split(','))
    else:
        x0 = min(n[0] for n in nodes); x1 = max(n[0] for n in nodes)
        y0 = min(n[1] for n in nodes); y1 = max(n[1] for n in nodes)
    scale = (a.size - 20) / max(x1 - x0, y1 - y0)
    w, h = int((x1 - x0) * scale) + 20, int((y1 - y0) * scale) + 20
    px = lambda x: (x - x0) * scale + 10
    py = lambda y: h - 10 - (y - y0) * scale
    zs = [n[2] for n in nodes]
    zlo, zhi = min(zs), max(zs)
    img = bytearray([255]) * (w * h * 3)

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            i = 3 * (y * w + x)
            img[i:i + 3] = bytes(c)

    for a_, b_, c_, cls, lev in tris:
        pts = [(px(nodes[v][0]), py(nodes[v][1])) for v in (a_, b_, c_)]
        zm = sum(nodes[v][2] for v in (a_, b_, c_)) / 3
        col = (220, 60, 50) if lev == 2 else ramp((zm - zlo) / max(zhi - zlo, 1e-9))
        ymin = max(int(min(p[1] for p in pts)), 0)
        ymax = min(int(max(p[1] for p in pts)) + 1, h - 1)
        for y in range(ymin, ymax + 1):
            yc = y + 0.5
            xs = []
            for i in range(3):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % 3]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            if len(xs) >= 2:
                for x in range(max(int(min(xs) + 0.5), 0), min(int(max(xs) + 0.5), w)):
                    put(x, y, col)
    # edges
    for a_, b_, c_, cls, lev in tris:
        for p, q in ((a_, b_), (b_, c_), (c_, a_)):
            if p > q:
                continue
            xa, ya, xb, yb = px(nodes[p][0]), py(nodes[p][1]), px(nodes[q][0]), py(nodes[q][1])
            n = int(max(abs(xb - xa), abs(yb - ya))) + 1
            for k in range(n + 1):
                t = k / n
                put(int(xa + t * (xb - xa)), int(ya + t * (yb - ya)), (90, 90, 90))
    for n in nodes:
        if n[3] != 0:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    put(int(px(n[0])) + dx, int(py(n[1])) + dy, (0, 0, 0))
    write_png(a.png, w, h, img)


if __name__ == '__main__':
    main()
