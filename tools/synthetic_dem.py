#!/usr/bin/env python3
"""Write a synthetic valley DEM as an ESRI ASCII grid, for trying tarn import dem and
measuring it (docs/import.md):

    python3 tools/synthetic_dem.py valley.asc [--cells 520 500] [--cell 5]
    gdal_translate -q -a_srs EPSG:32616 valley.asc valley.tif

The valley falls 4 m/km towards +x and winds about y = 1250 m; its sides rise 3 %;
the lower-left corner is at x 600000, y 4050000 (UTM zone 16N). Standard library only.
"""

import argparse
import math


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--cells', type=int, nargs=2, default=[520, 500])
    ap.add_argument('--cell', type=float, default=5.0)
    a = ap.parse_args()
    nx, ny = a.cells
    cell = a.cell
    with open(a.out, 'w') as f:
        f.write('ncols %d\nnrows %d\nxllcorner 600000\nyllcorner 4050000\ncellsize %r\nNODATA_value -9999\n'
                % (nx, ny, cell))
        for r in range(ny):
            y = (ny - r - 0.5) * cell
            row = []
            for c in range(nx):
                x = (c + 0.5) * cell
                z = (300 + 0.004 * (nx * cell - x) + 0.03 * abs(y - 1250 - 200 * math.sin(x / 400))
                     + 0.5 * math.sin(x / 37) * math.cos(y / 53))
                row.append('%.3f' % z)
            f.write(' '.join(row) + '\n')


if __name__ == '__main__':
    main()
