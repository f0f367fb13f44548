#!/usr/bin/env python3
"""Reads regions of a screen grab for the desktop runs.

The grab is raw RGB24 of the private display (1600 x 1000, or the size
VELMORA_GRAB_SIZE gives as WIDTHxHEIGHT), as ffmpeg's x11grab writes it
with -f rawvideo -pix_fmt rgb24.

  pixels.py at GRAB X Y              the pixel as "r g b"
  pixels.py column GRAB X Y0 Y1      distinct colour runs down a column, one "y0 y1 r g b" a line
  pixels.py bounds GRAB X0 Y0 X1 Y1  the box "x0 y0 x1 y1" of pixels brighter than 40 inside the area
  pixels.py inner GRAB X0 Y0 X1 Y1   the same box inside the one-pixel line around the first one's
                                     edge (a canvas's picture inside its frame line), found row by row
  pixels.py differs A B X Y          exit 0 when the pixel differs by more than 24 in a channel
  pixels.py apart GRAB X1 Y1 X2 Y2   exit 0 when the two pixels differ by more than 24 in a channel
  pixels.py changed A B X0 Y0 X1 Y1 [LX0 LY0 LX1 LY1]
                                     exit 0 when any pixel inside the area differs by more than 24,
                                     leaving out the pixels of the second area when one is given
  pixels.py stirred A B X0 Y0 X1 Y1 [LX0 LY0 LX1 LY1]
                                     as changed, but only when more pixels differ than a text cursor
                                     covers at twice the scale (a blinking caret is no redraw)
  pixels.py lines GRAB X0 Y0 X1 Y1   the lines of light text on a dark ground inside the area, top to
                                     bottom, one "y0 y1 x0 x1" a line (rows with pixels brighter than 150)
  pixels.py holds GRAB X Y0 Y1 R G B exit 0 when a pixel down the column is within 8 of the colour
"""
import os
import sys

WIDTH, HEIGHT = (int(v) for v in os.environ.get("VELMORA_GRAB_SIZE", "1600x1000").split("x"))


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != WIDTH * HEIGHT * 3:
        sys.exit("%s: %d bytes, not a %dx%d grab" % (path, len(data), WIDTH, HEIGHT))
    return data


def pixel(data, x, y):
    i = (y * WIDTH + x) * 3
    return data[i], data[i + 1], data[i + 2]


def lit_box(data, x0, y0, x1, y1):
    """The box of pixels brighter than 40 in the area, or None; whole rows at a time."""
    lit = bytes(1 if v > 40 else 0 for v in range(256))
    left = top = None
    right = bottom = -1
    for y in range(y0, y1 + 1):
        row = data[(y * WIDTH + x0) * 3:(y * WIDTH + x1 + 1) * 3].translate(lit)
        first = row.find(1)
        if first < 0:
            continue
        last = row.rfind(1)
        left = first // 3 if left is None else min(left, first // 3)
        right = max(right, last // 3)
        top = y if top is None else top
        bottom = y
    return None if left is None else (x0 + left, top, x0 + right, bottom)


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def main(argv):
    what = argv[1]
    if what == "at":
        print("%d %d %d" % pixel(load(argv[2]), int(argv[3]), int(argv[4])))
    elif what == "column":
        data = load(argv[2])
        x, y0, y1 = int(argv[3]), int(argv[4]), int(argv[5])
        start, colour = y0, pixel(data, x, y0)
        for y in range(y0 + 1, y1 + 1):
            c = pixel(data, x, y)
            if distance(c, colour) > 8:
                print("%d %d %d %d %d" % ((start, y - 1) + colour))
                start, colour = y, c
        print("%d %d %d %d %d" % ((start, y1) + colour))
    elif what == "bounds":
        data = load(argv[2])
        x0, y0, x1, y1 = (int(v) for v in argv[3:7])
        xs, ys = [], []
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if max(pixel(data, x, y)) > 40:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            sys.exit("nothing shown in the area")
        print("%d %d %d %d" % (min(xs), min(ys), max(xs), max(ys)))
    elif what == "inner":
        data = load(argv[2])
        frame = lit_box(data, *(int(v) for v in argv[3:7]))
        inside = frame and lit_box(data, frame[0] + 3, frame[1] + 3, frame[2] - 3, frame[3] - 3)
        if not inside:
            sys.exit("nothing shown in the area")
        print("%d %d %d %d" % inside)
    elif what == "differs":
        a, b = load(argv[2]), load(argv[3])
        x, y = int(argv[4]), int(argv[5])
        sys.exit(0 if distance(pixel(a, x, y), pixel(b, x, y)) > 24 else 1)
    elif what in ("changed", "stirred"):
        a, b = load(argv[2]), load(argv[3])
        x0, y0, x1, y1 = (int(v) for v in argv[4:8])
        lx0, ly0, lx1, ly1 = (int(v) for v in argv[8:12]) if len(argv) >= 12 else (0, 0, -1, -1)
        # A caret is a line or two of pixels the height of a text line:
        # at 192 DPI about 3 x 40.
        allowed = 0 if what == "changed" else 160
        differing = 0
        for y in range(y0, y1 + 1):
            row = y * WIDTH * 3
            # The row's runs outside the area left out.
            runs = [(x0, x1)] if not ly0 <= y <= ly1 else [(x0, min(x1, lx0 - 1)), (max(x0, lx1 + 1), x1)]
            for first, last in runs:
                if first > last or a[row + first * 3:row + (last + 1) * 3] == b[row + first * 3:row + (last + 1) * 3]:
                    continue
                for x in range(first, last + 1):
                    if distance(pixel(a, x, y), pixel(b, x, y)) > 24:
                        differing += 1
                        if differing > allowed:
                            sys.exit(0)
        sys.exit(1)
    elif what == "apart":
        data = load(argv[2])
        x1, y1, x2, y2 = (int(v) for v in argv[3:7])
        sys.exit(0 if distance(pixel(data, x1, y1), pixel(data, x2, y2)) > 24 else 1)
    elif what == "lines":
        data = load(argv[2])
        x0, y0, x1, y1 = (int(v) for v in argv[3:7])
        band = None
        for y in range(y0, y1 + 2):
            xs = [x for x in range(x0, x1 + 1) if y <= y1 and min(pixel(data, x, y)) > 150]
            if xs and band is None:
                band = [y, y, min(xs), max(xs)]
            elif xs:
                band = [band[0], y, min(band[2], min(xs)), max(band[3], max(xs))]
            elif band is not None:
                print("%d %d %d %d" % tuple(band))
                band = None
    elif what == "holds":
        data = load(argv[2])
        x, y0, y1 = (int(v) for v in argv[3:6])
        colour = tuple(int(v) for v in argv[6:9])
        sys.exit(0 if any(distance(pixel(data, x, y), colour) <= 8 for y in range(y0, y1 + 1)) else 1)
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main(sys.argv)
