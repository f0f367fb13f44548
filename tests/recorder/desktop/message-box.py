#!/usr/bin/env python3
"""Reads the recorder's message box in a screen grab for the desktop runs.

The grab is raw RGB24 of the private display, as ffmpeg's x11grab writes it
with -f rawvideo -pix_fmt rgb24; the box is the window at X Y of W by H.

  message-box.py GRAB SCREEN_WIDTH X Y W H

prints "lines N icon M": N the lines of text shown between the title strip
and the buttons, right of the icon's place; M the pixels of the icon's
place that are not the box's background. The places are the box's own at
96 DPI.

The box's face has no leading at its size: one line's descenders and the
next line's tall letters may share rows. So a row counts as a gap between
lines when it holds few light pixels against the fullest row of the text,
and a run of rows starting within a line's height of the last line's start
(an accent, the dot over an i) belongs to that line.
"""
import sys

BACKGROUND = (0x1E, 0x25, 0x2B)


def main(argv):
    path, screen_width = argv[1], int(argv[2])
    bx, by, bw, bh = (int(v) for v in argv[3:7])
    with open(path, "rb") as f:
        data = f.read()

    def pixel(x, y):
        i = (y * screen_width + x) * 3
        return data[i], data[i + 1], data[i + 2]

    def light(p):
        return min(p) > 110

    # Text: right of the icon, from below the title strip to above the
    # buttons' row (they stand 15 + 22 pixels above the bottom).
    counts = [sum(1 for x in range(bx + 94, bx + bw - 10) if light(pixel(x, y)))
              for y in range(by + 40, by + bh - 37)]
    sparse = max(3, max(counts, default=0) // 8)
    lines, in_line, last_start = 0, False, None
    for row, count in enumerate(counts):
        if count > sparse:
            if not in_line and (last_start is None or row - last_start >= 8):
                lines += 1
                last_start = row
            in_line = True
        else:
            in_line = False
    icon = 0
    for y in range(by + 47, by + 47 + 64):
        for x in range(bx + 10, bx + 10 + 64):
            if max(abs(a - b) for a, b in zip(pixel(x, y), BACKGROUND)) > 24:
                icon += 1
    print("lines %d icon %d" % (lines, icon))


if __name__ == "__main__":
    main(sys.argv)
